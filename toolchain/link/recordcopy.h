// Copying a module's records into the IEEE 695 outputs. Into the
// relocatable output every section-relative variable is renumbered into the
// output's numbering (each module's sections, publics and externals get
// numbers of their own there) and section selections are offset by the
// module's section base, so the output stays relocatable. Into the absolute
// output the debug records' values are evaluated at the addresses binding
// fixed. Debug blocks of a section whose segment went to the space "NULL"
// are left out with everything inside them.
#pragma once

#include <unordered_map>
#include <optional>
#include <vector>

#include "ieeeout.h"
#include "link.h"

namespace velmora::link {

class RecordCopier {
public:
    explicit RecordCopier(LinkContext& link) : link_(link) {}
    // The IEEE 695 writer's hook: copies part 4 (debug) of a module into
    // either output, part 5 (data) into the relocatable one; true when
    // anything was written.
    bool copy_module_part(IeeeOutput& out, objlib::OmModule* m, int part);

private:
    bool copy_data_part(objlib::OmModule* m, long end);
    bool copy_debug_part(objlib::OmModule* m, long end);
    // The data part into the absolute output: sections selected at their
    // bound addresses (or at their copies'), relocation items evaluated and
    // packed into the field widths they name, a repeat count applied to the
    // load that follows it.
    bool copy_located_data(objlib::OmModule* m, long end);
    void select_section(objlib::OmModule* m, uint32_t n, std::optional<uint32_t> address);
    void relocate_located(objlib::OmModule* m);
    void emit_located(const std::vector<uint8_t>& bytes, uint32_t maus);
    bool copy_debug_record(objlib::OmModule* m, int id);
    void copy_block_begin(objlib::OmModule* m);
    void copy_attribute(objlib::OmModule* m);
    // One value: a number at its bound address in the absolute output, the
    // renumbered expression in the relocatable one.
    void copy_value(objlib::OmModule* m);
    void put_value(objlib::OmModule* m) { link_.lib.om_put_number(link_.lib.om_read_value(m), file_); }
    bool item_follows(objlib::OmModule* m, long end);
    bool number_follows(objlib::OmModule* m, long end);
    // Writes unless the enclosing debug block is left out.
    void emit(int b) {
        if (!suppressed_) put(b);
    }
    void emit_number(uint32_t v) {
        if (!suppressed_) link_.lib.om_put_number(v, file_);
    }
    void emit_name(const std::string& s) {
        if (!suppressed_) link_.lib.om_put_name(s, file_);
    }
    void copy_expression(objlib::OmModule* m);
    void copy_number(objlib::OmModule* m);
    int peek(objlib::OmModule* m);
    void put(int b) { link_.lib.om_put_byte(b, file_); }
    uint32_t public_number(objlib::OmModule* m, uint32_t index);

    LinkContext& link_;
    std::FILE* file_ = nullptr;
    IeeeOutput::ModuleNumbers numbers_;
    bool located_ = false;
    IeeeOutput* out_ = nullptr;
    // The section being loaded in located mode.
    struct Located {
        objlib::OmModule* module = nullptr;
        uint32_t section = 0;
        objlib::OmBinding* fragment = nullptr;
        uint32_t address = 0;
        objlib::OmSpace* space = nullptr;
        uint32_t mau = 8;
        std::vector<objlib::OmCopyRecord> copies;
    } here_;
    uint32_t repeat_ = 0;
    std::unordered_map<uint32_t, uint32_t> section_next_;
    bool copies_indexed_ = false;
    std::unordered_map<const objlib::OmBinding*, std::vector<objlib::OmCopyRecord>>
        copies_of_;  // where each section's data continues
    long end_ = 0;   // where the part being copied ends
    // Debug blocks: the depth, and per level whether it is left out.
    int depth_ = 0;
    bool suppressed_ = false;
    bool level_suppressed_[11] = {};
    uint32_t case_attribute_ = 0;  // the value of attribute 39, for 53
};

}  // namespace velmora::link
