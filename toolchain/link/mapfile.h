// The link map: the text report of a link. The command list, where every
// space, segment and module section went, the external definitions with
// their addresses and cross references, undefined symbols, the start
// address, the modules' command records, the call graph and the output
// checksums. The assembler's re-listing reads SEGMENTS WITHIN MODULES and
// EXTERNAL DEFINITIONS back, so their layout is fixed to the character.
// SPACE ALLOCATION is also printed on the console after every link.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "callgraph.h"
#include "hexout.h"
#include "ieeeout.h"
#include "link.h"

namespace velmora::link {

// An address interval the binding laid over another (SEGMENT OVERLAYS).
struct OverlayRecord {
    const objlib::OmSpace* space = nullptr;      // a space record, or
    const objlib::OmSegment* segment = nullptr;  // a segment record
    uint32_t low = 0, high = 0;
};

class LinkMap {
public:
    // The checksums, the call graph and the overlay records are optional:
    // their sections are left out when they are absent.
    LinkMap(LinkContext& link, const TextOutput* text = nullptr, const CallGraph* graph = nullptr,
            std::vector<OverlayRecord>* overlays = nullptr);
    ~LinkMap();
    LinkMap(const LinkMap&) = delete;
    LinkMap& operator=(const LinkMap&) = delete;

    // The whole map; nothing when the map is off or no module was loaded.
    void write_link_map();

    // SEGMENTS WITHIN MODULES and EXTERNAL DEFINITIONS (with the cross
    // reference) are most of a large map's work. A link of many modules
    // makes their text on a thread of its own while the outputs are
    // written: nothing that pass changes is what they print (their rows are
    // the sections' bindings and bases, the defined symbols with their
    // values and references, the modules' names), and write_link_map puts
    // the text in its place. start_sections begins that just before the
    // outputs; outputs_written notes, once they are done, whether anything
    // was logged or a symbol made meanwhile (a data part with records of
    // another part, which may change what the map prints); the text is
    // used only when nothing was, and no base of a row it printed moved.
    // Otherwise, or when the thread could not be made or met a name that
    // the library refuses (whose message belongs in its place in the map),
    // the sections are written as they always were.
    void start_sections();
    void outputs_written();
    // Waits for the thread, if any (the model may change freely after it).
    void settle_sections();
    // Tests only: off, every map is written section after section; and how
    // many maps took those sections' text from the thread.
    static void set_sections_alongside(bool on);
    static unsigned sections_made_alongside();
    // SPACE ALLOCATION into any stream (the map, and the console).
    void write_space_allocation(std::ostream& out);
    void write_segments_within_space(std::ostream& out);
    void write_segments_within_modules(std::ostream& out);
    void write_module_segments(std::ostream& out, const OmModule* module);
    void write_external_definitions(std::ostream& out);
    void write_undefined_references(std::ostream& out);
    void write_undefined_function_calls(std::ostream& out);

    // The name the map gets: the one the commands set, else the first
    // module's file name with ".map" for its extension.
    std::string map_name();

    // The figures of a space's row: size of its ranges, used, unused.
    struct Usage {
        uint32_t size = 0, used = 0;
        int32_t unused = 0;
    };
    Usage space_usage(const objlib::OmSpace* space);
    uint32_t segment_used_size(const objlib::OmSegment* segment);
    // A defined symbol's address as the map prints it (11 characters).
    std::string symbol_address_text(const objlib::OmVariable* definition);

private:
    char title() const { return link_.options.heading ? '\f' : '\n'; }
    const char* prefix_of(const objlib::OmSpace* space) const;
    std::string address(uint32_t value, const objlib::OmSpace* space);
    // The ordered lists the map prints (names compared without regard to
    // case; equal names keep the later one first).
    struct ListedSection {
        const objlib::OmSection* section;
        const objlib::OmBinding* binding;
    };
    std::vector<const objlib::OmSpace*> spaces_by_name();
    std::vector<const objlib::OmSegment*> segments_by_name(const objlib::OmSpace* space);
    std::vector<ListedSection> sections_by_name(const OmModule* module);
    void sections_by_name(const OmModule* module, std::vector<ListedSection>& rows);
    // write_module_segments with the text and the rows of the module before
    // (their room is used again).
    void write_module_segments(std::ostream& out, const OmModule* module, std::string& text,
                               std::vector<ListedSection>& rows);
    // What address() and symbol_address_text() give, appended to `line`.
    void append_address(std::string& line, uint32_t value, const objlib::OmSpace* space);
    void append_symbol_address(std::string& line, const objlib::OmVariable* definition);
    std::vector<const OmModule*> modules_by_name();
    std::vector<const objlib::GlobalSymbol*> defined_symbols_in_order();
    std::vector<const objlib::GlobalSymbol*> undefined_symbols_by_name();
    bool in_null_space(const objlib::OmVariable* definition);
    const objlib::OmSpace* space_of_definition(const objlib::OmVariable* definition);
    void write_header(std::ostream& out);
    void write_command_list(std::ostream& out);
    void write_overlays(std::ostream& out);
    void write_start_address(std::ostream& out);
    void write_command_instructions(std::ostream& out);
    void write_call_graph(std::ostream& out);
    std::string module_base(const OmModule* m);
    // The library's name of a module's file, asked for on the thread only
    // when the library takes the path without a message.
    void check_name_on_thread(const std::string& path) const;

    struct Alongside;
    void make_sections(Alongside& a);
    // The prepared sections, when they may be used (after the thread).
    Alongside* usable_sections();

    LinkContext& link_;
    const TextOutput* text_;
    const CallGraph* graph_;
    std::vector<OverlayRecord>* overlays_;
    // The highest end of the space an address was last appended for: the
    // ranges do not change while one table is written, which forgets it
    // first.
    const objlib::OmSpace* highest_space_ = nullptr;
    uint32_t highest_end_ = 0;
    // The map made on the thread: addresses as the map writes them (the
    // library's format is set for the map only when it is written, and is
    // not read there), and every row's binding with the base it printed.
    bool on_thread_ = false;
    std::vector<std::pair<const objlib::OmBinding*, uint32_t>>* printed_bases_ = nullptr;
    std::unique_ptr<Alongside> alongside_;
};

// Everything of the outputs that the driver runs, in the order of a link:
// the call-graph pass before binding (when colour is on), then the S-record,
// Intel hex, IEEE 695 object and absolute files (while the map's two
// largest sections are made on a thread, LinkMap::start_sections), then
// (after the undefined-symbol checks) the map, and at the very end the SPACE
// ALLOCATION and OUTPUT CHECKSUM sections on the console. Each output is
// written beside its name and put in place only when complete; created
// outputs are remembered for the fatal-option deletion.
class LinkOutputs {
public:
    explicit LinkOutputs(LinkContext& link)
        : text(link), graph(link), ieee(link, text, &graph), map(link, &text, &graph, &overlays), link_(link) {}

    void build_call_graph() { graph.build_call_graph(); }
    void write_outputs();
    void write_link_map() { map.write_link_map(); }
    void write_console_summary(std::ostream& out);

    TextOutput text;
    CallGraph graph;
    IeeeOutput ieee;
    std::vector<OverlayRecord> overlays;  // the binding adds its overlay records here
    LinkMap map;

private:
    LinkContext& link_;
};

// The map's date text, 24 characters and a line end; SOURCE_DATE_EPOCH,
// when set, gives the time (as UTC) so that maps are reproducible.
std::string map_date_text();

}  // namespace velmora::link
