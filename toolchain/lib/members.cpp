// The modules of a library: carrying out the pending operators on a file,
// and adding, removing, replacing and extracting modules.
//
// A removed module keeps its bytes and its directory block (flagged deleted)
// until a rebuild; an added module takes the smallest such hole it fits in,
// else goes to the end of the file behind its new directory block. Module
// data is stored in whole 256-byte blocks whose last byte is 0xE1.
#include <strings.h>

#include "files.h"
#include "librarian.h"

namespace velmora::lib {

namespace om = objlib::om;

namespace {

// Keys match without regard to letter case, so UART.obj finds a member stored as uart.
bool same_key(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Rounds up to whole 256-byte blocks: 0 stays 0, 1 and 256 give 256, 257 gives 512. It holds for n
// up to 0xFFFFFF00, beyond which the 32-bit sum wraps.
uint32_t round_up_256(uint32_t n) { return (n + 255u) & ~255u; }

}  // namespace

// Carries out whatever operators are pending on one name. A replace is pending_remove and
// pending_add set together, so it passes the first branch and needs the source file.
void LibContext::lbr_operate(std::string name) {
    if (!library_) return;
    if (!has_extension(name)) name += ".obj";
    // A remove on its own and an extract work from the name alone; no object file is opened, so
    // none has to exist.
    if ((pending_remove && !pending_add) || pending_extract) {
        if (pending_remove) lbr_remove_module(nullptr, name);
        else lbr_extract_module(name);
        pending_remove = pending_extract = false;
        return;
    }
    OmModule* source = lbr_open_source(name);
    if (!source) {
        lbr_warning(10, name);
        // lbr_library_complete sees this flag, puts the library back as it was and fails the run.
        module_missing_ = true;
        return;
    }
    if (source->is_library()) {
        lbr_copy_library_members(source);
        pending_add = pending_remove = pending_extract = false;
    } else {
        // In a replace the old module must go first: lbr_add_module ignores a module it can still
        // find. The space just freed is then a candidate hole for the new one. pending_add stays
        // set meanwhile, which keeps lbr_remove_module quiet when there was nothing to remove.
        if (pending_remove) {
            lbr_remove_module(source, name);
            pending_remove = false;
        }
        if (pending_add) {
            for (int part : {0, 1, 2, 3, 6}) lib.set_part(part, source);
            lbr_add_module(source, nullptr, name);
            pending_add = false;
        }
    }
    close_source(source);
}

// Returns null if the file can't be opened. The result may be library_ itself, so callers must
// hand it to close_source and not close it directly.
OmModule* LibContext::lbr_open_source(const std::string& name) {
    OmModule* m = lib.open_module(++next_file_number_, name, "rb");
    if (!m) return nullptr;
    if (same_file(m->path, library_->path)) {
        // The library itself: its open context serves.
        lib.close_module(m);
        // lbr_copy_library_members compares the current module with its source, so the library has
        // to be current here.
        lib.set_current_module(library_);
        return library_;
    }
    lib.set_part(9, m);
    if (m->execution_status != 0) lbr_warning(4, std::to_string(m->execution_status) + " in " + name);
    // The only other open module is the library itself, whose processor
    // ("LIBRARY") is never compared with a module's.
    return m;
}

void LibContext::close_source(OmModule* m) {
    if (m == library_) return;
    lib.close_module(m);
}

// Reads a member's name from the library once and then serves it from member_names_, keyed by
// entry address; whoever drops an entry must erase its name too, as lbr_remove_entry does. A
// member whose start can't be read is cached with an empty name.
const std::string& LibContext::lbr_member_name(const OmDirectoryEntry* e) {
    auto it = member_names_.find(e);
    if (it != member_names_.end()) return it->second;
    // The module name is the second name of the member's module-begin record.
    std::string name;
    if (lib.om_seek(library_, static_cast<long>(e->offset)) && lib.om_get_byte(library_) == om::MB) {
        lib.om_get_name(library_);
        name = lib.om_get_name(library_);
    }
    return member_names_[e] = name;
}

// Tries the file name's key over the whole directory first, then the key of the source's own
// module name. For dir/uart2.obj holding module uart.c, a member uart2 wins over a member uart,
// wherever each stands. Without a source only the file name counts.
OmDirectoryEntry* LibContext::lbr_find_module(OmModule* source, const std::string& name) {
    for (const std::string& key : {module_key(name), source ? module_key(source->module_name) : std::string()}) {
        if (key.empty()) continue;
        for (const auto& e : library_->directories)
            if (!e->deleted && same_key(module_key(lbr_member_name(e.get())), key)) return e.get();
    }
    return nullptr;
}

// Slots 0 and 1 point to the library's own parts, as lbr_rebuild writes them, so modules start at
// 2. A value of 0 means free; a deleted module's slot still holds its block offset and is not
// reused before a rebuild. -1 means that the slots have run out.
int LibContext::lbr_free_slot() {
    for (int k = 2;; ++k) {
        OmVariable* w = slot_variable(k);
        if (!w) return -1;
        if (w->value == 0) return k;
    }
}

// Picks the shortest deleted entry that still fits, the first one on a tie: for 768 bytes and
// holes of 512, 1024 and 768 it takes the last. The entry being placed is passed as except, so
// that it can't become its own hole.
OmDirectoryEntry* LibContext::lbr_best_hole(uint32_t length, const OmDirectoryEntry* except) {
    OmDirectoryEntry* best = nullptr;
    for (const auto& e : library_->directories) {
        if (!e->deleted || e.get() == except || e->length < length) continue;
        if (!best || e->length < best->length) best = e.get();
    }
    return best;
}

// Fills the entry with pairs of variable name and symbol name; write_directory_block later writes
// the digits behind the variable's first character as its number.
void LibContext::lbr_collect_symbols(OmModule* source, OmDirectoryEntry* e) {
    lib.for_each_global_symbol([&](const objlib::GlobalSymbol& s) {
        if (s.definition && s.definition->module == source) e->publics.emplace_back(s.definition->name, s.name);
        for (OmVariable* ref : s.references) {
            if (ref->module != source) continue;
            e->externals.emplace_back(ref->name, s.name);
            // One external record per symbol is enough, however many references the module has.
            break;
        }
    });
}

// A member counts with the length in its directory entry, since its stream is the whole library.
// For other modules file_size leaves the stream at its end, so the caller must seek before reading
// or writing.
uint32_t LibContext::lbr_module_size(OmModule* m) {
    if (m->directory) return m->directory->length;
    if (!m->stream) return 0;
    return static_cast<uint32_t>(file_size(m->stream));
}

// Gives the member a context and stream of its own on the source library's file. The caller closes
// it; null means that the open failed and was already warned about.
OmModule* LibContext::lbr_member_context(OmModule* source, OmDirectoryEntry* e) {
    OmModule* m = lib.open_module(++next_file_number_, source->path, "rb");
    if (!m) {
        lib.warning(2, source->path);
        return nullptr;
    }
    m->directory = e;  // its parts lie behind the member's offset
    lib.set_part(9, m);
    return m;
}

// Places the module in steps that depend on each other: find a slot, write the directory block at
// the end of the file, choose a place for the data, patch the block, copy the data. member is null
// for a plain object file, else the module's entry in the library it comes from.
void LibContext::lbr_add_module(OmModule* source, OmDirectoryEntry* member, const std::string& name) {
    if (lbr_find_module(source, name)) {
        lbr_note("Module: " + (source ? source->module_name : name) + " already exists in the library, add ignored.");
        return;
    }
    const std::string module_name = source->module_name;
    const uint32_t size = lbr_module_size(source);
    const long source_offset = member ? static_cast<long>(member->offset) : 0;
    int slot = lbr_free_slot();
    if (slot < 0) {
        lbr_rebuild(options.rebuild_reserve);
        slot = lbr_free_slot();
        if (slot < 0) lib.fatal(71);
    }
    // Taken only now because lbr_rebuild closes the library's stream and opens a new one.
    std::FILE* f = library_->stream;
    OmDirectoryEntry* e = lib.add_directory_entry(library_, nullptr, slot);
    lbr_collect_symbols(source, e);
    e->length = round_up_256(size);
    const long block = file_size(f);
    // Must come before lbr_patch_directory_block, which finds the block through this slot's value.
    lbr_patch_header_slot(slot, static_cast<uint32_t>(block));
    if (std::fseek(f, block, SEEK_SET) != 0) lib.fatal(16);
    // Size and offset are written as 0 because neither is known yet; the fixed-width numbers let
    // them be patched without moving the records behind them.
    write_directory_block(f, e, 0, 0);
    e->block_size = static_cast<uint32_t>(file_size(f) - block);
    OmDirectoryEntry* hole = lbr_best_hole(e->length, e);
    if (hole) {
        e->offset = hole->offset;
        // The module takes the front of the hole: 768 bytes put into a hole of 1024 at 4096 leave
        // a hole of 256 at 4864. Since lbr_best_hole returns no shorter entry, left is never below
        // 0.
        hole->offset += e->length;
        long left = static_cast<long>(hole->length) - static_cast<long>(e->length);
        if (left < 0) lbr_warning(8, "block " + std::to_string(hole->number) + " size " + std::to_string(left));
        hole->length = static_cast<uint32_t>(left);
        lbr_patch_directory_block(hole);
    } else {
        e->offset = static_cast<uint32_t>(block + e->block_size);
    }
    lbr_patch_directory_block(e);
    member_names_[e] = module_name;
    // A source of 600 bytes is stored as 768: bytes 600 to 766 become zero and byte 767 the end
    // mark.
    copy_bytes(source->stream, source_offset, static_cast<long>(size), f, static_cast<long>(e->offset), e->length, 256,
               true);
    // With the data in a hole, the new directory block is last in the file and needs an end record
    // behind it. Otherwise the module's own end mark closes the file.
    if (hole) {
        if (std::fseek(f, 0, SEEK_END) != 0) lib.fatal(16);
        lib.om_put_byte(om::ME, f);
    }
    if (std::fflush(f) != 0) lib.fatal(56);
}

// Only sets the deleted flag, in memory and in the file; the entry stays in the directory, where
// lbr_best_hole can offer its space.
void LibContext::lbr_remove_module(OmModule* source, const std::string& name) {
    OmDirectoryEntry* e = lbr_find_module(source, name);
    if (e) {
        lbr_mark_deleted(e);
        if (std::fflush(library_->stream) != 0) lib.fatal(56);
    } else if (!pending_add) {
        lbr_note("Module: " + (source ? source->module_name : name) + " is not in the library.");
    }
}

void LibContext::lbr_extract_module(const std::string& name) {
    // Extracting changes nothing, so a library that was created just for this is taken away again
    // by lbr_library_complete.
    only_looked_ = true;
    const std::string key = module_key(name);
    bool found = false;
    for (const auto& e : library_->directories) {
        if (e->deleted || !same_key(module_key(lbr_member_name(e.get())), key)) continue;
        // Set before the write, so a failed write is reported as warning 10 and not also as a
        // missing module.
        found = true;
        // The stored module with its padding, into "<key>.obj" in the
        // current folder; an existing file is replaced whole or not at all.
        const std::string out = key + ".obj";
        std::string bytes(e->length, '\0');
        if (std::fseek(library_->stream, static_cast<long>(e->offset), SEEK_SET) != 0) lib.fatal(16);
        size_t got = std::fread(bytes.data(), 1, bytes.size(), library_->stream);
        // A read cut short by the end of the file is accepted, and the rest stays zero; only a
        // stream error ends the run.
        if (got < bytes.size() && std::ferror(library_->stream)) lib.fatal(78);
        poll_interrupt(true);
        if (!platform::writeFileAtomic(out, bytes)) {
            lbr_warning(10, out);
            continue;
        }
        if (options.warn && !options.warnings_name.empty()) {
            std::string text = "Created Module: " + out + "\n";
            out_ << text << std::flush;
            if (wrn_) std::fputs(text.c_str(), wrn_);
        }
    }
    if (!found) lbr_warning(7, key);
}

void LibContext::lbr_copy_library_members(OmModule* source) {
    if (lib.current_module() != source) lbr_warning(3, source->file_name);
    if (source == library_ && pending_add) {
        // Its members would be read from the file being changed.
        lbr_warning(0, "Library " + library_name_ + " cannot be added to itself");
        return;
    }
    // By slot number: a rebuild along the way drops entries.
    std::vector<int> slots;
    for (const auto& e : source->directories)
        if (!e->deleted) slots.push_back(e->number);
    for (int slot : slots) {
        OmDirectoryEntry* e = nullptr;
        // Looked up afresh for each slot, since an entry pointer kept from before could be stale.
        for (const auto& d : source->directories)
            if (d->number == slot) e = d.get();
        if (!e || e->deleted) continue;
        OmModule* member = lbr_member_context(source, e);
        if (!member) continue;
        for (int part : {0, 1, 2, 3, 6}) lib.set_part(part, member);
        std::string member_name = member->module_name;
        if (pending_remove) lbr_remove_module(member, member_name);
        // Passing e gives lbr_add_module the offset at which this member's data starts in the
        // source library.
        if (pending_add) lbr_add_module(member, e, member_name);
        lib.close_module(member);
    }
}

}  // namespace velmora::lib
