// The call-graph pass: object modules tell, for each function, which
// functions it calls and which sections are its own (code and frame). The
// pass links the graph, finds recursion, gives every function a call level
// (each uncalled function, a thread root or an unused function, a level of
// its own; a called function one level below its deepest caller), collects
// per address space the functions of each level with their frame sizes, and
// puts the segments of those sections into the binding order level by level,
// so that frames of functions that can never be active together can share
// addresses. The binding reads the levels; the map prints them (CALL GRAPH)
// and the IEEE 695 object output writes the graph.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "link.h"

namespace velmora::link {

struct CallNode;

// One section that belongs to a function.
struct SectionRef {
    objlib::OmBinding* fragment = nullptr;  // module and section index
    uint16_t level = 0;                     // the frame level in its space
    uint32_t frame_size = 0;
};

// One function of the graph.
struct CallNode {
    objlib::CallGraphFunction* function = nullptr;
    uint32_t number = 0;      // 1..N in creation order
    NodeSet callees{0};       // every function reachable from this one
    uint32_t call_count = 0;  // call sites that call this function
    bool recursive = false;
    std::vector<CallNode*> callers;
    std::vector<SectionRef> sections;
    uint16_t level = 0;  // 0: none yet
    const std::string& name() const { return function->name; }
};

struct CallLevel {
    uint16_t number = 0;
    std::vector<CallNode*> functions;  // ascending by call count
};

struct SpaceLevel {
    uint16_t number = 0;
    uint32_t largest_frame = 0;
    std::vector<CallNode*> functions;  // those with a section in the space
};

class CallGraph {
public:
    explicit CallGraph(LinkContext& link) : link_(link) {}

    // The whole pass.
    void build_call_graph();
    // Its steps, in the order used.
    void link_call_edges();
    void mark_recursion();
    void sort_by_call_depth();
    void assign_call_levels();
    void assign_frame_levels(objlib::OmSpace* space);
    void compact_space_levels(objlib::OmSpace* space);
    void share_frame_sizes(SpaceLevel& level, objlib::OmSpace* space, SectionRef& q);

    // The node of a function; null when the graph has none for it.
    CallNode* node_of(const objlib::CallGraphFunction* f) const;
    // The node of a function of that name in the module of that name, else
    // the first of that name; null when none (a null module name: the first).
    CallNode* find_call_node(const std::string& name, const std::string* module_name) const;
    // The callee a caller's call names, looked for in the caller's module first.
    CallNode* find_call_node(const CallNode& caller, const std::string& name) const;

    std::vector<std::unique_ptr<CallNode>> nodes;  // creation order
    std::vector<CallNode*> functions;              // the function list
    std::vector<CallLevel> levels;                 // ascending by number
    std::map<const objlib::OmSpace*, std::vector<SpaceLevel>> space_levels;
    bool recursion_present = false;

private:
    objlib::OmSpace* space_of(const SectionRef& ref);
    CallLevel& find_or_add_level(uint16_t number);
    void add_to_level(CallNode* node, uint16_t level);
    SpaceLevel& find_or_add_space_level(objlib::OmSpace* space, uint16_t number);
    void add_to_space_level(SpaceLevel& level, CallNode* f);
    void append_binding_order(objlib::OmSpace* space, objlib::OmSegment* segment);

    LinkContext& link_;
    // Nodes by function name, each list in creation order.
    std::unordered_map<std::string, std::vector<CallNode*>> by_name_;
};

}  // namespace velmora::link
