// The linker core: external resolution and library search, the commands that
// reshape spaces and segments, linker expressions and ranges, segment binding
// and locating, late binding, re-evaluating symbols at their bound addresses,
// and the undefined-symbol checks. The driver runs the passes in this order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "link.h"

namespace velmora::link {

struct OverlayRecord;
struct CallNode;
class CallGraph;

// What a command name designates.
struct NameBinding {
    enum Kind { None = 0, Group = 1, Space = 2, Segment = 3, Type = 4 } kind = None;
    objlib::OmGroup* group = nullptr;
    objlib::OmSpace* space = nullptr;
    std::string segment;  // the name of the segment(s)
    int type = 0;         // section type 1..18
};

// ---- free ranges and placement helpers
uint32_t align_up(uint32_t address, uint32_t alignment, uint32_t page_size);
void tidy_free_ranges(std::vector<AddressRange>& ranges);
void add_free_range(std::vector<AddressRange>& ranges, uint32_t low, uint32_t high);
std::optional<uint32_t> find_fit(const std::vector<AddressRange>& free_ranges,
                                 const std::vector<AddressRange>& segment_ranges, uint32_t alignment,
                                 uint32_t page_size, uint32_t size);
bool range_covers(uint32_t low, uint32_t high, const std::vector<AddressRange>& ranges);

class LinkCore {
public:
    explicit LinkCore(LinkContext& link, std::vector<OverlayRecord>* overlays = nullptr)
        : link_(link), overlays_(overlays) {}

    // The passes, in driver order.
    void resolve_externals();
    void preprocess_commands();
    void bind_spaces();
    void reread_externals();
    void reread_start_address();
    void late_bindings();
    void check_undefined_symbols();

    // Expressions and names.
    NameBinding lookup_name(const std::string& name);
    uint32_t eval_link_expr(const LinkExpr* expr);
    void add_range(const NameBinding& b, uint32_t low, uint32_t high);
    void set_location(const NameBinding& b, uint32_t address);

    // Library search.
    bool search_libraries(objlib::GlobalSymbol* symbol);
    bool search_library(objlib::OmModule* library, objlib::GlobalSymbol* symbol);
    bool load_library_module(objlib::OmDirectoryEntry* entry);

    // Pre-processing.
    void order_name(const std::string& name);
    void add_copy(const LinkCommand& command);
    void add_splittable(const std::string& name);
    void change_name(const std::string& first, const std::string& second);

    // Binding parts, exposed for the tests.
    uint32_t fragment_size(const objlib::OmBinding* f) const;
    uint32_t fragment_top(const objlib::OmBinding* f) const {
        return no_memory_.count(f) ? f->base : f->base + fragment_size(f);
    }
    std::vector<objlib::OmSpace*> space_order;
    // The call graph whose thread roots get compiled stacks (frame colouring).
    const CallGraph* graph = nullptr;
    uint32_t rom_total = 0;

private:
    void complete_order();
    void order_space(objlib::OmSpace* space);
    void move_fragments(objlib::OmSegment* from, objlib::OmSegment* to);
    void order_segment(objlib::OmSegment* segment);
    void order_remaining_segments(objlib::OmSpace* space);
    void apply_numeric_locates(objlib::OmSpace* space, bool late);
    void apply_space_ranges(objlib::OmSpace* space);
    void build_free_ranges(objlib::OmSpace* space);
    void reduce_to_group_ranges(objlib::OmSpace* space);
    void bind_absolute_segments(objlib::OmSpace* space);
    void bind_located_segments(objlib::OmSpace* space);
    void bind_relocatable_segments(objlib::OmSpace* space);
    void bind_relocatable_segment(objlib::OmSpace* space, objlib::OmSegment* segment);
    objlib::OmBinding* overlay_holder(objlib::OmBinding* f);
    void order_by_address(objlib::OmSpace* space);
    void colour_frames(objlib::OmSpace* space);
    uint32_t layout_frame_tree(objlib::OmSpace* space, CallNode* node, uint32_t offset, uint16_t colour, int depth);
    void shift_frame_tree(objlib::OmSpace* space, uint16_t colour, uint32_t address);
    void bind_copy_segments(objlib::OmSpace* space);
    void settle_empty_space(objlib::OmSpace* space);
    void set_space_base_variables(objlib::OmSpace* space);
    void bind_fragment(objlib::OmSpace* space, objlib::OmSegment* segment, objlib::OmBinding* f, uint32_t base);
    void set_section_base_variable(objlib::OmBinding* f);
    void place_range(objlib::OmSpace* space, objlib::OmSegment* segment, uint32_t base, uint32_t top,
                     bool reserve_only);
    void note_overlap(objlib::OmSpace* space, objlib::OmSegment* segment, uint32_t low, uint32_t high);
    bool concerns_space(const LinkCommand& c, objlib::OmSpace* space);
    bool is_splittable(const objlib::OmSegment* segment) const;
    std::vector<objlib::OmSegment*> segments_named(const std::string& name, bool copies = false);
    uint32_t of_value(ExprOp op, const std::string& name);
    std::string check_address(uint32_t a, const objlib::OmSpace* space);
    void undefined_report(objlib::GlobalSymbol& s, int index, const std::string& segment);

    // The binding trace (TRACE) goes into the command log, which the map
    // reproduces.
    template <class... A>
    void trace(const char* format, A... args) {
        if (tracing()) std::fprintf(link_.command_log, format, args...);
    }
    // Whether the trace is written: lines whose arguments cost something to
    // make (address texts) are made only then.
    bool tracing() const { return link_.options.trace && link_.command_log; }
    std::string address_text(uint32_t a, const objlib::OmSpace* space);

    LinkContext& link_;
    std::vector<OverlayRecord>* overlays_;
    std::unordered_set<const objlib::OmBinding*> bound_;
    // Symbols a deferred ("~name") public put off, oldest first.
    std::vector<objlib::GlobalSymbol*> deferred_;
    std::unordered_set<const objlib::GlobalSymbol*> deferred_set_;
    // The libraries among the loaded modules, in load order, and how many of
    // the loaded modules were looked at for them.
    std::vector<objlib::OmModule*> libraries_;
    size_t modules_seen_ = 0;
    bool note_new_libraries();
    // A library's directory read once into a table of its publics: a search
    // for a symbol looks its name up instead of comparing it with every
    // public of every member. Made when the library is first searched.
    struct LibraryIndex {
        size_t entries = 0;  // the directory's size when the table was made
        bool case_sensitive = true;
        // (directory slot, place in the entry's list of publics), in
        // directory order, by the name as it is, and by the name a deferred
        // ("~name") public puts off.
        using Places = std::vector<std::pair<uint32_t, uint32_t>>;
        std::unordered_map<std::string, Places> by_name, by_deferred_name;
    };
    const LibraryIndex& library_index(objlib::OmModule* library);
    std::unordered_map<const objlib::OmModule*, std::unique_ptr<LibraryIndex>> library_indexes_;
    bool deferral_ = true;
    std::vector<std::pair<std::string, std::string>> copy_requests_;  // newest first
    std::vector<objlib::OmSegment*> splittable_;                      // newest first
    std::unordered_map<const LinkCommand*, objlib::OmBinding*> overlay_members_;
    bool overlaying_ = false;
    uint32_t tree_alignment_ = 0;
    std::unordered_set<const objlib::OmBinding*> no_memory_;  // uncalled functions' frames
    std::unordered_set<const CallNode*> warned_reentrant_;
    std::unordered_set<const objlib::OmSpace*> bound_spaces_;
};

}  // namespace velmora::link
