// The linker's IEEE 695 outputs: the absolute file (".lod") that the
// debugger, the simulator and the programmers load, and the relocatable
// object variant (".obj") that keeps sections, groups, spaces, copies and the
// call graph. One writer builds both, part by part: the header with its
// eight part pointers, the attribute and environment parts, the data part,
// the section part, the public symbols, the start address and the module
// end. Each part pointer is patched with the offset at which its part begins,
// or left 0 when the part is empty.
//
// Records that come from the modules (debug information, the data of both
// variants) are copied by the record copier, which the driver installs: into
// the absolute file at the addresses binding fixed, into the relocatable one
// renumbered. The located bytes become section selects, set-locations and
// load records of at most 64 bytes. Without a copier the absolute data part
// is written from the located data the object library hands back while it
// re-reads every module (the same pass as the text outputs).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "callgraph.h"
#include "hexout.h"
#include "link.h"

namespace velmora::link {

class IeeeOutput {
public:
    IeeeOutput(LinkContext& link, TextOutput& text, const CallGraph* graph = nullptr)
        : link_(link), text_(text), graph_(graph) {}

    // The variant the absolute flag selects; nothing when its format is off.
    void write_ieee_output();
    void write_absolute_output();

    // One entry per space that received data, in order of first use.
    struct AbsoluteSection {
        uint8_t space_index = 0;
        uint8_t prefix = 0;
        uint16_t mau_bits = 0;
        std::string space_name;
    };
    std::vector<AbsoluteSection> absolute_sections;

    // Copies one module's part (4 debug, 5 data) into the output; installed
    // by the driver when the record copier is in the build. Without it the
    // relocatable variant has no debug and no data part.
    std::function<bool(IeeeOutput&, OmModule*, int part)> copy_module_part;

    // Module numbering, done once before the first file.
    struct ModuleNumbers {
        uint32_t section_offset = 0, first_public = 0, first_external = 0;
    };
    const ModuleNumbers& numbers(const OmModule* m);

    std::FILE* file() const { return out_; }
    // Located bytes for the absolute data part: written at the run's
    // address, or at each of its copies' addresses instead.
    void located_run(const DataRun& run, uint32_t mau_bits) { absolute_run(run, mau_bits); }
    void flush_located_data() { flush_data(); }
    bool absolute() const { return absolute_; }

private:
    void write_module_header(const OmModule* first, const std::string& name);
    void write_adx_part(const OmModule* first);
    void write_environment_part(const OmModule* first);
    void write_debug_part();
    void write_data_part();
    void write_section_part();
    void write_external_part();
    void write_trailer_part();
    void write_module_end();

    void remember_part_slot(int part, long position);
    void patch_part_pointer(int part, uint32_t value);
    long here();
    void byte(int b);
    void number(uint32_t v);
    void name(const std::string& s);
    void attribute_name(uint32_t n, uint32_t kind);
    void number_modules();
    std::vector<OmModule*> linked_modules() const;

    // Absolute data part: located runs into SB, AS P and LD records.
    void absolute_run(const DataRun& run, uint32_t mau_bits);
    void put_data_byte(uint8_t b);
    void flush_data();
    uint8_t section_index(const objlib::OmSpace* space, uint32_t mau_bits);

    LinkContext& link_;
    TextOutput& text_;
    const CallGraph* graph_;
    std::FILE* out_ = nullptr;
    bool absolute_ = false;
    std::array<long, 8> slots_{};
    bool numbered_ = false;
    std::unordered_map<const OmModule*, ModuleNumbers> numbering_;
    ModuleNumbers user_numbers_;
    // absolute data state
    std::vector<uint8_t> pending_;
    uint32_t pending_mau_bits_ = 8;
    const objlib::OmSpace* last_sb_space_ = nullptr;
    int current_index_ = -1;
    uint32_t current_address_ = 0;
    bool address_known_ = false;
};

}  // namespace velmora::link
