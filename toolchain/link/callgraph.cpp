// The call-graph pass (see callgraph.h).
#include "callgraph.h"

#include <algorithm>

namespace velmora::link {

CallNode* CallGraph::node_of(const objlib::CallGraphFunction* f) const {
    for (auto& n : nodes)
        if (n->function == f) return n.get();
    return nullptr;
}

CallNode* CallGraph::find_call_node(const std::string& name, const std::string* module_name) const {
    auto it = by_name_.find(name);
    if (it == by_name_.end()) return nullptr;
    // With init defined first in module A and then in B, a call from B finds B's node, while a
    // call from C matches neither and falls to A's, the front of the list.
    for (CallNode* n : it->second)
        if (module_name && n->function->module && n->function->module->module_name == *module_name) return n;
    return it->second.front();
}

CallNode* CallGraph::find_call_node(const CallNode& caller, const std::string& name) const {
    return find_call_node(name, caller.function->module ? &caller.function->module->module_name : nullptr);
}

// Everything from an earlier run goes first: the lists and levels hold bare pointers to nodes that
// the nodes vector owns, and those dangle once it is cleared.
void CallGraph::build_call_graph() {
    nodes.clear();
    functions.clear();
    levels.clear();
    space_levels.clear();
    recursion_present = false;
    by_name_.clear();
    // The library keeps its newest function first; the graph numbers them in
    // the order they were made.
    std::vector<objlib::CallGraphFunction*> made;
    for (auto& f : link_.lib.call_functions()) made.push_back(f.get());
    std::sort(made.begin(), made.end(), [](auto* a, auto* b) { return a->number < b->number; });
    for (auto* f : made) {
        auto n = std::make_unique<CallNode>();
        n->function = f;
        // Numbers start at 1 and follow the place in nodes, so number - 1 indexes per-node tables
        // such as found in link_call_edges().
        n->number = static_cast<uint32_t>(nodes.size() + 1);
        for (objlib::OmBinding* b : f->bindings) n->sections.push_back(SectionRef{b, 0, 0});
        functions.push_back(n.get());
        by_name_[f->name].push_back(n.get());
        nodes.push_back(std::move(n));
    }
    // The order matters: recursion is read from the closed callee sets, the sort needs the final
    // call counts, and the levels need both the recursive flags and the sorted list.
    link_call_edges();
    mark_recursion();
    sort_by_call_depth();
    assign_call_levels();
    for (auto& space : link_.lib.spaces()) {
        assign_frame_levels(space.get());
        compact_space_levels(space.get());
        auto it = space_levels.find(space.get());
        // A space gets an entry only when a levelled function has a section in it.
        if (it == space_levels.end()) continue;
        for (auto& record : it->second)
            for (CallNode* f : record.functions)
                for (auto& q : f->sections) share_frame_sizes(record, space.get(), q);
    }
}

void CallGraph::link_call_edges() {
    const auto n = static_cast<uint32_t>(nodes.size());
    for (auto& node : nodes) node->callees = NodeSet(n);
    std::vector<std::vector<CallNode*>> found(nodes.size());
    for (auto& node : nodes) {
        for (const std::string& name : node->function->calls) {
            CallNode* callee = find_call_node(*node, name);
            if (!callee) continue;  // listed under UNDEFINED FUNCTION CALLS
            if (callee == node.get()) {
                node->recursive = true;
                recursion_present = true;
            }
            // Counted per entry in the calls list, so a callee named twice by one function counts
            // twice and lists that caller twice.
            ++callee->call_count;
            nodeset_add(node->callees, callee->number);
            callee->callers.push_back(node.get());
            // The direct callees are kept apart because node->callees is about to grow into the
            // whole reachable set. The sets only grow and are bounded by the node count, so the
            // loop below ends even on cycles.
            found[node->number - 1].push_back(callee);
        }
    }
    // The closure: each set grows by the sets of its callees until nothing
    // changes, so it holds every function reachable from its node.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto& node : nodes)
            for (CallNode* callee : found[node->number - 1])
                if (nodeset_merge(node->callees, callee->callees)) changed = true;
    }
}

// Relies on the closure: a node in its own callee set lies on a cycle. With A calling B and B
// calling A, A's set {B} takes in B's {A} and so holds A itself.
void CallGraph::mark_recursion() {
    for (auto& node : nodes)
        if (nodeset_has(node->callees, node->number)) {
            node->recursive = true;
            recursion_present = true;
        }
}

void CallGraph::sort_by_call_depth() {
    // The key is the number of calls, not a depth. Being stable, the sort keeps creation order
    // among equals, and that order decides which root gets which level.
    std::stable_sort(functions.begin(), functions.end(),
                     [](const CallNode* a, const CallNode* b) { return a->call_count < b->call_count; });
}

// Keeps levels ascending by number. The insert may move the elements, so the returned reference
// holds only until the next level is added.
CallLevel& CallGraph::find_or_add_level(uint16_t number) {
    auto at = std::find_if(levels.begin(), levels.end(), [&](const CallLevel& l) { return l.number >= number; });
    if (at == levels.end() || at->number != number) at = levels.insert(at, CallLevel{number, {}});
    return *at;
}

void CallGraph::add_to_level(CallNode* node, uint16_t number) {
    node->level = number;
    auto& list = find_or_add_level(number).functions;
    // Goes behind those of equal call count, so equals stay in the order they were placed.
    auto pos =
        std::find_if(list.begin(), list.end(), [&](const CallNode* f) { return f->call_count > node->call_count; });
    list.insert(pos, node);
}

void CallGraph::assign_call_levels() {
    uint16_t next = 0;
    for (CallNode* node : functions)
        if (node->callers.empty() && node->level == 0) add_to_level(node, ++next);
    // Called functions start below all roots: with two roots on levels 1 and 2, base is 3, a
    // callee of a root gets 3 and that one's callee 4. Without roots base is 0 and the callers
    // alone decide.
    const uint16_t base = next ? static_cast<uint16_t>(next + 1) : 0;
    const auto all = static_cast<uint32_t>(nodes.size());
    for (;;) {
        bool blocked = false, progress = false;
        for (CallNode* node : functions) {
            if (node->level != 0) continue;
            uint32_t a = base;
            bool skip = false, recursive_caller = false;
            for (CallNode* caller : node->callers) {
                // A caller still without a level holds a plain function back until a later pass,
                // since its level must exceed that of each caller. Recursive functions don't wait,
                // and unplaced recursive callers hold nobody back; otherwise a cycle would block
                // itself.
                if (caller->level == 0 && !caller->recursive) {
                    blocked = true;
                    if (!node->recursive) {
                        skip = true;
                        break;
                    }
                    continue;
                }
                if (a == 0 || caller->level >= a) a = caller->level + 1u;
                if (caller->level != 0 && caller->recursive) recursive_caller = true;
            }
            if (skip || a == 0) continue;
            // A value of 1 arises only in a graph without roots, as base is otherwise at least 2.
            if (node->recursive && a == 1 &&
                !(recursive_caller || node->callers.empty() || nodeset_has_first(node->callees, all)))
                continue;
            add_to_level(node, static_cast<uint16_t>(a));
            progress = true;
        }
        // A pass that placed nothing would repeat itself for ever.
        if (!blocked || !progress) break;
    }
}

// The module's own space for the section's space number wins; the segment's space is asked only
// when that gives none.
objlib::OmSpace* CallGraph::space_of(const SectionRef& ref) {
    objlib::OmBinding* b = ref.fragment;
    objlib::OmSpace* space = nullptr;
    if (b && b->module) {
        const objlib::OmSection* s = b->module->section(b->section);
        if (s) space = link_.lib.local_space(b->module, s->space_number);
    }
    if (!space && b && b->segment) space = b->segment->space;
    if (!space) link_.lib.fatal(62);
    return space;
}

void CallGraph::assign_frame_levels(objlib::OmSpace* space) {
    for (auto& level : levels)
        for (CallNode* f : level.functions) {
            // Recursive functions get no frame level, so their sections keep level 0 here.
            if (f->recursive) continue;
            for (auto& ref : f->sections) {
                if (space_of(ref) != space) continue;
                // The same function may come here once per section in the space;
                // add_to_space_level() keeps it single.
                add_to_space_level(find_or_add_space_level(space, level.number), f);
                ref.level = level.number;
            }
        }
}

SpaceLevel& CallGraph::find_or_add_space_level(objlib::OmSpace* space, uint16_t number) {
    auto& records = space_levels[space];
    auto at = std::find_if(records.begin(), records.end(), [&](const SpaceLevel& r) { return r.number >= number; });
    if (at == records.end() || at->number != number) at = records.insert(at, SpaceLevel{number, 0, {}});
    return *at;
}

// Once per function; before the functions of equal call count.
void CallGraph::add_to_space_level(SpaceLevel& level, CallNode* f) {
    auto& list = level.functions;
    if (std::find(list.begin(), list.end(), f) != list.end()) return;
    auto pos =
        std::find_if(list.begin(), list.end(), [&](const CallNode* g) { return g->call_count >= f->call_count; });
    list.insert(pos, f);
}

// Only an empty record is taken out, moving each later one down by one. Numbers that never had a
// record stay skipped: filled records 2 and 5 keep their numbers.
void CallGraph::compact_space_levels(objlib::OmSpace* space) {
    auto it = space_levels.find(space);
    if (it == space_levels.end()) return;
    auto& records = it->second;
    for (size_t i = 0; i < records.size();) {
        if (!records[i].functions.empty()) {
            ++i;
            continue;
        }
        records.erase(records.begin() + static_cast<long>(i));
        for (size_t k = i; k < records.size(); ++k) {
            --records[k].number;
            // Each section holds a copy of its level number, which must follow the record's.
            for (CallNode* f : records[k].functions)
                for (auto& ref : f->sections)
                    if (space_of(ref) == space) ref.level = records[k].number;
        }
    }
}

// Expects q to be a section of one of the level's functions: the loop then matches q with itself
// too and sets its frame_size before the maximum is taken.
void CallGraph::share_frame_sizes(SpaceLevel& level, objlib::OmSpace*, SectionRef& q) {
    const objlib::OmSection* qs =
        q.fragment && q.fragment->module ? q.fragment->module->section(q.fragment->section) : nullptr;
    if (!qs) return;
    for (CallNode* f : level.functions)
        for (auto& r : f->sections) {
            const objlib::OmSection* rs =
                r.fragment && r.fragment->module ? r.fragment->module->section(r.fragment->section) : nullptr;
            // Sections of the same name each take their own size, not a common one.
            if (rs && rs->name == qs->name) r.frame_size = rs->size;
        }
    level.largest_frame = std::max(level.largest_frame, q.frame_size);
    objlib::OmSegment* segment = q.fragment->segment;
    if (!segment) segment = link_.lib.find_segment(qs->name.c_str(), space_of(q));
    if (segment && segment->space) append_binding_order(segment->space, segment);
}

// A segment keeps the place of its first appearance. As the records are walked in ascending order,
// one used on levels 1 and 4 stands with level 1.
void CallGraph::append_binding_order(objlib::OmSpace* space, objlib::OmSegment* segment) {
    auto& order = link_.model.space(space).binding_order;
    if (std::find(order.begin(), order.end(), segment) == order.end()) order.push_back(segment);
}

}  // namespace velmora::link
