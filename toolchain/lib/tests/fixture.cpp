// Test helpers of the librarian; see fixture.h.
#include "fixture.h"

#include <unistd.h>

namespace velmora::lib::test {

// Opens the file twice over: once as a library for its slots and directory, then once more for
// each member still in use, to read that member's own header. What goes wrong ends up as text in
// messages, so callers test ok first.
ReadLibrary read_library(const std::string& path) {
    ReadLibrary out;
    ReadHost host;
    OmContext lib(host);
    OmModule* m = lib.open_module(1, path, "rb");
    if (!m) {
        out.messages = "cannot open " + path;
        return out;
    }
    lib.set_part(9, m);
    // Slots are probed as W0, W1 and so on until a name is missing, so the count covers the
    // unbroken run from W0; a value of zero marks a free slot.
    for (int k = 0;; ++k) {
        OmVariable* w = lib.find_variable("W" + std::to_string(k), m);
        if (!w) break;
        ++out.slots;
        if (w->value != 0) ++out.used_slots;
    }
    out.format_type = m->format_type;
    out.status = m->execution_status;
    out.date = m->creation_date;
    out.comments = m->comments;
    for (const auto& e : m->directories) {
        ReadMember r;
        r.slot = e->number;
        r.deleted = e->deleted;
        r.offset = e->offset;
        r.length = e->length;
        r.block_size = e->block_size;
        for (auto& p : e->publics) r.publics.push_back(p.second);
        for (auto& x : e->externals) r.externals.push_back(x.second);
        // The member's own header, read as the linker reads it; a removed
        // member's space may already hold another module.
        if (e->deleted) {
            out.members.push_back(r);
            continue;
        }
        // The number 100 + slot keeps the member apart from the library, open as number 1: slot 2
        // is opened as 102. The directory entry belongs to m, so m stays open until the loop is
        // done.
        OmModule* member = lib.open_module(100 + e->number, path, "rb");
        member->directory = e.get();
        lib.set_part(9, member);
        r.module_name = member->module_name;
        lib.close_module(member);
        out.members.push_back(r);
    }
    lib.close_module(m);
    out.messages = host.messages;
    out.ok = host.messages.empty();
    return out;
}

std::string write_module(const fs::path& folder, const std::string& file, const std::string& module_name,
                         const std::vector<std::string>& publics, const std::vector<std::string>& externals,
                         const std::string& code) {
    ReadHost host;
    OmContext lib(host);
    std::string path = (folder / file).string();
    OmModule* m = lib.open_module(1, path, "w+b");
    objlib::ObjectWriter w(lib, m);
    w.module_begin("VEXA24", module_name);
    w.address_descriptor(8, 3);
    w.part_placeholders();
    w.begin_part(2);
    w.space_record(1, "ROM");
    w.section_type(1, "CP", "CODE", 1);
    w.assign('S', 1, static_cast<uint32_t>(code.size()));
    w.begin_part(3);
    uint32_t index = 1;
    // Values count from 0 while indexes count from 1: the first public gets index 1 and value 0,
    // the second index 2 and value 1.
    for (auto& p : publics) {
        w.section_begin(1);
        w.public_name(index, p);
        w.attribute_i(index, 0, 0, 0);
        w.assign('I', index, index - 1);
        ++index;
    }
    index = 1;
    for (auto& x : externals) w.external_name(index++, x);
    w.begin_part(5);
    w.section_begin(1);
    // With empty code the section keeps size 0 and no load record is written.
    if (!code.empty()) w.load(std::vector<uint8_t>(code.begin(), code.end()), static_cast<uint32_t>(code.size()));
    w.begin_part(7);
    w.module_end();
    lib.close_module(m);
    EXPECT_EQ(host.messages, "");
    return path;
}

RunOutcome run_librarian(const fs::path& folder, const std::vector<std::string>& args,
                         const std::function<void(LibContext&)>& setup) {
    RunOutcome r;
    std::ostringstream out;
    auto here = fs::current_path();
    fs::current_path(folder);
    {
        // The context lives in its own block, so it is destroyed while the run's folder is still
        // current and before the output is taken. The interrupt check is set ahead of setup, which
        // may replace it.
        LibContext librarian(out);
        librarian.interrupt_pending = [] { return false; };
        if (setup) setup(librarian);
        try {
            librarian.lbr_main(args);
        } catch (const LibExit& e) {
            r.status = e.status;
        }
    }
    fs::current_path(here);
    r.output = out.str();
    return r;
}

}  // namespace velmora::lib::test
