// The library file: opening or creating it, its backup, closing it, undoing a
// failed run's changes, the fixed-size fields the librarian patches in place,
// and the listing.
//
// The librarian writes every number of a library in the five-byte form, so
// each slot record of the header is 12 bytes long and each directory block
// has its size, deleted flag, module offset and module length at fixed
// offsets 2, 7, 12 and 17: they are patched where they lie.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "librarian.h"

namespace velmora::lib {

namespace fs = std::filesystem;
namespace om = objlib::om;

std::string file_part(const std::string& path) {
    auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool has_extension(const std::string& path) { return file_part(path).find('.') != std::string::npos; }

std::string module_key(const std::string& name) {
    std::string base = file_part(name);
    auto dot = base.rfind('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

std::string sibling_with_extension(const std::string& path, const std::string& ext) {
    size_t base = path.size() - file_part(path).size();
    auto dot = path.rfind('.');
    if (dot == std::string::npos || dot < base) dot = path.size();
    return path.substr(0, dot) + ext;
}

long LibContext::file_size(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) lib.fatal(16);
    long size = std::ftell(f);
    if (size < 0) lib.fatal(16);
    return size;
}

void LibContext::put32_at(std::FILE* f, long offset, uint32_t value) {
    if (std::fseek(f, offset, SEEK_SET) != 0) lib.fatal(16);
    lib.om_put_number32(value, f);
}

// ---- opening, creating, closing

void LibContext::lbr_open_library(std::string name) {
    lbr_banner();
    if (!has_extension(name)) name += ".lib";
    if (name.size() > 1024) {
        emit("Library Name:\n");
        lib.fatal(52);
    }
    OmModule* m = lib.open_module(++next_file_number_, name, "r+b");
    bool created = false;
    if (m) {
        if (file_size(m->stream) == 0) lbr_write_empty_library(m);
        lib.set_part(9, m);
        if (!m->is_library()) {
            // Not a library: left exactly as it is, and the run fails.
            lbr_warning(6, name);
            lib.close_module(m);
            lbr_exit(-1);
        }
    } else {
        m = lbr_create_library(name);
        created = true;
        lib.set_part(9, m);
    }
    library_ = m;
    library_name_ = name;
    member_names_.clear();
    module_missing_ = only_looked_ = false;
    if (lbr_module_size(m) == 0) lib.fatal(69);
    // A module said to lie past the end of the file means a damaged
    // directory: changing the library would copy or fill that much.
    const uint64_t size = lbr_module_size(m);
    for (const auto& e : m->directories)
        if (uint64_t{e->offset} + e->length > size) lib.fatal(61);
    find_slot_area();
    // Named again in the same run, a library keeps the backup of its first
    // opening: a failed run puts back the library it found.
    if (!created && !rollback_.path.empty() && same_file(rollback_.path, m->path)) return;
    Rollback r;
    r.path = m->path;
    r.created = created;
    r.backup = sibling_with_extension(m->path, ".bak");
    rollback_ = r;
    make_backup();
}

OmModule* LibContext::lbr_create_library(const std::string& name) {
    OmModule* m = lib.open_module(++next_file_number_, name, "w+b");
    if (!m) {
        lbr_warning(14, "Could not create Library: " + name + ".");
        lbr_exit(1);
    }
    Rollback r;
    r.path = m->path;
    r.created = true;
    rollback_ = r;
    if (!options.quiet) created_note_ = "Library: " + name + " was created.";
    lbr_write_empty_library(m);
    return m;
}

void LibContext::lbr_write_empty_library(OmModule* m) {
    std::FILE* f = m->stream;
    if (std::fseek(f, 0, SEEK_SET) != 0) lib.fatal(16);
    lib.om_put_byte(om::MB, f);
    lib.om_put_name("LIBRARY", f);
    lib.om_put_name(m->file_name, f);
    lib.om_put_byte(om::AD, f);
    lib.om_put_number32(0, f);
    lib.om_put_number32(0, f);
    lib.om_put_byte(om::ME, f);
    if (std::fflush(f) != 0) lib.fatal(56);
}

void LibContext::find_slot_area() {
    // Behind the module-begin and address-descriptor records; the value of a
    // slot record lies 7 bytes into it.
    OmModule* m = library_;
    lib.om_seek(m, 0);
    lib.om_get_byte(m);
    lib.om_get_name(m);
    lib.om_get_name(m);
    int b = lib.om_get_byte(m);
    if (b == om::AD) {
        lib.om_read_value(m);
        lib.om_read_value(m);
        int order = lib.om_get_byte(m);
        if (order != om::letter('L') && order != om::letter('M')) lib.om_unget_byte(order, m);
    } else {
        lib.om_unget_byte(b, m);
    }
    first_slot_value_ = m->read_position + 7;
}

void LibContext::make_backup() {
    Rollback& r = rollback_;
    // A library named like its own backup has none: making one would empty it.
    std::FILE* b = r.backup == r.path ? nullptr : std::fopen(r.backup.c_str(), "wb");
    if (!b) {
        lib.warning(1, r.backup);
        return;
    }
    partial_files_.push_back(r.backup);
    long size = file_size(library_->stream);
    bool ok = true;
    try {
        copy_bytes(library_->stream, 0, size, b, 0, static_cast<uint32_t>(size), 2048, false);
    } catch (const LibExit&) {
        std::fclose(b);
        throw;
    }
    ok = std::fflush(b) == 0 && !std::ferror(b);
    ok = std::fclose(b) == 0 && ok;
    partial_files_.pop_back();
    if (!ok) {
        std::remove(r.backup.c_str());
        lib.warning(1, r.backup);
        return;
    }
    r.backup_made = true;
}

bool LibContext::lbr_library_complete() {
    if (!library_) return true;
    // A library that does not hold what the commands named, or one made
    // only to look into it, is put back as it was and the run fails.
    if (module_missing_ || (only_looked_ && rollback_.created && !rollback_.modified)) {
        ++errors_;
        emit(module_missing_
                 ? "ERROR: Library \"" + library_name_ + "\" left as it was: a module named for it was not found.\n"
                 : "ERROR: Library \"" + library_name_ + "\" does not exist.\n");
        abandon_changes();
        library_ = nullptr;
        created_note_.clear();
        return false;
    }
    if (!created_note_.empty()) lbr_note(created_note_);
    created_note_.clear();
    return true;
}

void LibContext::lbr_close_library() {
    if (!library_) return;
    if (!lbr_library_complete()) lbr_exit(-errors_);
    if (library_->stream && std::fflush(library_->stream) != 0) lib.fatal(56);
    lib.clear_global_symbols();
    lib.close_module(library_);
    library_ = nullptr;
    member_names_.clear();
}

void LibContext::close_library_stream() {
    if (library_ && library_->stream) {
        std::fclose(library_->stream);
        library_->stream = nullptr;
        library_->open = false;
    }
}

void LibContext::abandon_changes() {
    ending_ = true;
    if (rebuild_stream_) {
        std::fclose(rebuild_stream_);
        rebuild_stream_ = nullptr;
    }
    close_library_stream();
    for (const auto& f : partial_files_) std::remove(f.c_str());
    partial_files_.clear();
    Rollback& r = rollback_;
    if (r.path.empty()) return;
    if (r.created) {
        std::remove(r.path.c_str());
        if (r.backup_made) std::remove(r.backup.c_str());
        r.backup_made = false;
        return;
    }
    if (!r.backup_made || !r.modified) return;
    // The backup is a copy of the library as it was found: it takes the
    // library's place whole, with the library's permissions.
    std::error_code ec;
    auto perms = fs::status(r.path, ec).permissions();
    if (!ec) fs::permissions(r.backup, perms, ec);
    fs::rename(r.backup, r.path, ec);
    if (ec) {
        r.backup_kept = true;
        lbr_warning(0, "Library \"" + r.path + "\" could not be restored; its backup is \"" + r.backup + "\"");
        return;
    }
    r.backup_made = false;
}

// ---- copying and patching

void LibContext::copy_bytes(std::FILE* from, long from_offset, long available, std::FILE* to, long to_offset,
                            uint32_t count, size_t block, bool mark_end) {
    std::vector<char> buffer(block);
    if (available < 0) available = 0;
    bool shared = from == to;
    auto seek = [&](std::FILE* f, long at) {
        if (std::fseek(f, at, SEEK_SET) != 0) lib.fatal(16);
    };
    if (!shared) {
        seek(from, from_offset);
        seek(to, to_offset);
    }
    for (uint32_t done = 0; done < count;) {
        size_t n = std::min<size_t>(block, count - done);
        std::fill(buffer.begin(), buffer.end(), 0);
        long left = available - static_cast<long>(done);
        if (left > 0) {
            if (shared) seek(from, from_offset + static_cast<long>(done));
            size_t want = std::min<size_t>(n, static_cast<size_t>(left));
            if (std::fread(buffer.data(), 1, want, from) < want && std::ferror(from)) lib.fatal(78);
        }
        if (mark_end && done + n == count) buffer[n - 1] = static_cast<char>(om::ME);
        if (shared) seek(to, to_offset + static_cast<long>(done));
        if (std::fwrite(buffer.data(), 1, n, to) != n) lib.fatal(56);
        done += static_cast<uint32_t>(n);
        poll_interrupt(true);
    }
}

OmVariable* LibContext::slot_variable(int slot) { return lib.find_variable("W" + std::to_string(slot), library_); }

long LibContext::block_offset(const OmDirectoryEntry* e) {
    OmVariable* w = slot_variable(e->number);
    return w ? static_cast<long>(w->value) : 0;
}

void LibContext::lbr_patch_header_slot(int slot, uint32_t value) {
    OmVariable* w = slot_variable(slot);
    if (w) lib.set_variable_value(w, value);
    put32_at(library_->stream, first_slot_value_ + 12L * slot, value);
    rollback_.modified = true;
}

void LibContext::lbr_patch_directory_block(const OmDirectoryEntry* e) {
    long at = block_offset(e);
    put32_at(library_->stream, at + 2, e->block_size);
    put32_at(library_->stream, at + 12, e->offset);
    put32_at(library_->stream, at + 17, e->length);
    rollback_.modified = true;
}

void LibContext::lbr_mark_deleted(OmDirectoryEntry* e) {
    e->deleted = true;
    put32_at(library_->stream, block_offset(e) + 7, 1);
    rollback_.modified = true;
}

void LibContext::write_directory_block(std::FILE* f, const OmDirectoryEntry* e, uint32_t size, uint32_t offset) {
    auto number_of = [](const std::string& variable) {
        return static_cast<uint32_t>(std::strtoul(variable.c_str() + 1, nullptr, 10));
    };
    lib.om_put_byte(om::BB, f);
    lib.om_put_byte(20, f);
    lib.om_put_number32(size, f);
    lib.om_put_number32(0, f);
    lib.om_put_number32(offset, f);
    lib.om_put_number32(e->length, f);
    for (const auto& [variable, name] : e->publics) {
        lib.om_put_byte(om::NI, f);
        lib.om_put_number32(number_of(variable), f);
        lib.om_put_name(name, f);
    }
    for (const auto& [variable, name] : e->externals) {
        lib.om_put_byte(om::NX, f);
        lib.om_put_number32(number_of(variable), f);
        lib.om_put_name(name, f);
    }
    lib.om_put_byte(om::BE, f);
}

// ---- listing

void LibContext::lbr_list() {
    if (!library_) return;
    only_looked_ = true;
    if (!options.warn) return;
    std::string text = "\n\nLIST OF LIBRARY MODULES:\n------------------------\n";
    long count = 0;
    for (const auto& e : library_->directories) {
        if (e->deleted) continue;
        text += "Module: " + lbr_member_name(e.get()) + "\n";
        // The symbol records as the directory block holds them.
        lib.om_seek(library_, block_offset(e.get()) + 22);
        for (;;) {
            int code = lib.om_get_byte(library_);
            if (code != om::NI && code != om::NX) break;
            lib.om_get_number(library_);
            text += (code == om::NI ? "        XDEF: " : "        XREF: ") + lib.om_get_name(library_) + "\n";
        }
        ++count;
    }
    text += "Library: " + library_name_ + " contains " + std::to_string(count) + " modules\n";
    if (!options.warnings_name.empty() && wrn_) std::fputs(text.c_str(), wrn_);
    out_ << text << std::flush;
}

}  // namespace velmora::lib
