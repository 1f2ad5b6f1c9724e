// Rebuilding a library: the file is written afresh into "<base>.$$$" beside
// it, with the slots it needs, its own parts (version, type, case setting,
// time, carried-over command texts, status), and every module that was not
// removed, each behind its directory block; then it takes the library's
// place by a rename, so a failure on the way leaves the library as it was.
// Modules keep their slots; removed modules and their space are dropped.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "librarian.h"
#include "outputtime.h"

namespace velmora::lib {

namespace fs = std::filesystem;
namespace om = objlib::om;

namespace {

// Slot numbers are 16-bit: W0 to W65535 at most.
constexpr long kMaxSlots = 65536;

}  // namespace

OmDirectoryEntry* LibContext::lbr_find_entry(int slot) {
    for (const auto& e : library_->directories)
        if (e->number == slot) return e.get();
    return nullptr;
}

void LibContext::lbr_remove_entry(OmDirectoryEntry* e) {
    auto& list = library_->directories;
    member_names_.erase(e);
    if (library_->last_directory == e) library_->last_directory = nullptr;
    list.erase(std::find_if(list.begin(), list.end(), [e](const auto& p) { return p.get() == e; }));
}

void LibContext::lbr_rebuild(long reserve) {
    if (!library_) return;
    if (options.debug) out_ << "Rebuild " << reserve << "\n" << std::flush;
    long count = 0, used = 0;
    for (OmVariable* w; count < kMaxSlots && (w = slot_variable(static_cast<int>(count))); ++count)
        if (w->value != 0) ++used;
    long wanted = std::min(std::min(reserve, kMaxSlots) + used + (used == 0 ? 2 : 0), kMaxSlots);
    for (long k = count; k < wanted; ++k)
        lib.set_variable_value(lib.new_variable("W" + std::to_string(k), library_), 0);
    const int total = static_cast<int>(std::max(count, wanted));

    const std::string& path = library_->path;
    const std::string temp = sibling_with_extension(path, ".$$$");
    if (temp == path) lib.fatal(69);
    rebuild_stream_ = std::fopen(temp.c_str(), "w+b");
    if (!rebuild_stream_) lib.fatal(69);
    partial_files_.push_back(temp);
    std::FILE* t = rebuild_stream_;
    auto here = [&]() { return static_cast<uint32_t>(std::ftell(t)); };
    auto slot_record = [&](int k, uint32_t value) {
        lib.om_put_byte(om::AS, t);
        lib.om_put_byte(om::letter('W'), t);
        lib.om_put_number32(static_cast<uint32_t>(k), t);
        lib.om_put_number32(value, t);
    };
    auto attribute = [&](uint32_t n, uint32_t kind, std::initializer_list<uint32_t> values) {
        lib.om_put_byte(om::NN, t);
        lib.om_put_number32(n, t);
        lib.om_put_name("ATN_" + std::to_string(n), t);
        lib.om_put_byte(om::AT, t);
        lib.om_put_byte(om::letter('N'), t);
        for (uint32_t v : {n, 0u, kind}) lib.om_put_number32(v, t);
        for (uint32_t v : values) lib.om_put_number32(v, t);
    };

    // Header, its slot records filled in at the end.
    lib.om_put_byte(om::MB, t);
    lib.om_put_name(library_->processor_name, t);
    lib.om_put_name(library_name_, t);
    lib.om_put_byte(om::AD, t);
    lib.om_put_number32(0, t);
    lib.om_put_number32(0, t);
    const long slots_at = static_cast<long>(here());
    for (int k = 0; k < total; ++k) slot_record(k, 0);

    lib.set_variable_value(slot_variable(0), here());
    attribute(37, 37, {1, 0});
    attribute(38, 38, {4});
    attribute(39, 39, {lib.case_sensitive ? 2u : 1u});
    lib.set_variable_value(slot_variable(1), here());
    const std::tm tm = platform::outputTime();
    attribute(50, 50,
              {static_cast<uint32_t>(tm.tm_year + 1900), static_cast<uint32_t>(tm.tm_mon + 1),
               static_cast<uint32_t>(tm.tm_mday), static_cast<uint32_t>(tm.tm_hour), static_cast<uint32_t>(tm.tm_min),
               static_cast<uint32_t>(tm.tm_sec)});
    // Command texts the library carried, as the linker writes such texts and
    // the object library reads them back: attribute 51 after six numbers.
    uint32_t n = 150;
    for (const std::string& text : library_->comments) {
        attribute(n++, 51, {0, 0, 0, 0, 0, 0});
        lib.om_put_name(text, t);
    }
    attribute(52, 52, {static_cast<uint32_t>(library_->execution_status)});

    // The modules, in slot order.
    std::unordered_map<int, OmDirectoryEntry*> by_slot;
    for (const auto& e : library_->directories) by_slot[e->number] = e.get();
    const long old_size = file_size(library_->stream);
    bool any = false;
    for (int k = 2; k < total; ++k) {
        OmVariable* w = slot_variable(k);
        if (!w || w->value == 0) continue;
        auto found = by_slot.find(k);
        OmDirectoryEntry* e = found == by_slot.end() ? nullptr : found->second;
        if (!e || e->deleted) {
            // A removed module goes; so does a slot whose block could not
            // be read, rather than point into the old file.
            if (e) lbr_remove_entry(e);
            lib.set_variable_value(w, 0);
            continue;
        }
        if (std::fseek(t, 0, SEEK_END) != 0) lib.fatal(16);
        const uint32_t block = here();
        write_directory_block(t, e, e->block_size, 0);
        const uint32_t module_at = here();
        if (module_at - block != e->block_size)
            lbr_warning(
                2, "library block size " + std::to_string(module_at - block) + " != " + std::to_string(e->block_size));
        put32_at(t, static_cast<long>(block) + 12, module_at);
        copy_bytes(library_->stream, static_cast<long>(e->offset), old_size - static_cast<long>(e->offset), t,
                   static_cast<long>(module_at), e->length, 256, true);
        e->offset = module_at;
        lib.set_variable_value(w, block);
        any = true;
    }
    if (std::fseek(t, 0, SEEK_END) != 0) lib.fatal(16);
    if (!any) lib.om_put_byte(om::ME, t);
    if (std::fseek(t, slots_at, SEEK_SET) != 0) lib.fatal(16);
    for (int k = 0; k < total; ++k) slot_record(k, slot_variable(k)->value);

    bool ok = std::fflush(t) == 0 && !std::ferror(t);
    ok = std::fclose(t) == 0 && ok;
    rebuild_stream_ = nullptr;
    if (!ok) lib.fatal(56);
    // The new file takes the library's place; the old one stays until then.
    close_library_stream();
    std::error_code ec;
    auto perms = fs::status(path, ec).permissions();
    if (!ec) fs::permissions(temp, perms, ec);
    fs::rename(temp, path, ec);
    if (ec) lib.fatal(69);
    partial_files_.erase(std::remove(partial_files_.begin(), partial_files_.end(), temp), partial_files_.end());
    rollback_.modified = true;
    library_->stream = lib.om_open_file(path, "r+b");
    if (!library_->stream) lib.fatal(69);
    library_->open = true;
    lib.om_seek(library_, 0);
    first_slot_value_ = slots_at + 7;
}

}  // namespace velmora::lib
