// Copying a module's data part into the relocatable IEEE 695 output: the
// records are copied with every section-relative variable renumbered into
// the output's numbering (each module's sections, publics and externals get
// numbers of their own there) and section selections offset by the module's
// section base, so the output stays relocatable.
#pragma once

#include "ieeeout.h"
#include "link.h"

namespace velmora::link {

class RecordCopier {
public:
    explicit RecordCopier(LinkContext& link) : link_(link) {}
    // The IEEE 695 writer's hook: copies part 5 of a module into the
    // relocatable output; true when anything was written. Other parts
    // (debug information) are not copied.
    bool copy_module_part(IeeeOutput& out, objlib::OmModule* m, int part);

private:
    bool copy_data_part(objlib::OmModule* m, long end);
    void copy_expression(objlib::OmModule* m);
    void copy_number(objlib::OmModule* m);
    int peek(objlib::OmModule* m);
    void put(int b) { link_.lib.om_put_byte(b, file_); }
    uint32_t public_number(objlib::OmModule* m, uint32_t index);

    LinkContext& link_;
    std::FILE* file_ = nullptr;
    IeeeOutput::ModuleNumbers numbers_;
};

}  // namespace velmora::link
