// Linker expressions, ranges, segment binding and late binding (see core.h).
#include <algorithm>
#include <climits>

#include "core.h"
#include "callgraph.h"
#include "mapfile.h"

namespace velmora::link {

using objlib::OmBinding;
using objlib::OmGroup;
using objlib::OmSegment;
using objlib::OmSpace;

// ---- free ranges

uint32_t align_up(uint32_t address, uint32_t alignment, uint32_t page_size) {
    // The sum is taken in 64 bits and the result is held at 0xFFFFFFFF, so rounding near the top
    // of the address space cannot wrap to a low address. up(0x1001, 0x100) gives 0x1100;
    // up(0xFFFFFFF8, 0x10) would be 0x100000000 and gives 0xFFFFFFFF.
    auto up = [](uint32_t a, uint32_t m) -> uint32_t {
        uint64_t r = (uint64_t{a} + m - 1) / m * m;
        return r > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(r);
    };
    // Page first, alignment second: when both are powers of two the result is a multiple of both,
    // whichever is larger. Testing for more than 1 also keeps a 0, which here means no demand, out
    // of the division.
    if (page_size > 1) address = up(address, page_size);
    if (alignment > 1) address = up(address, alignment);
    return address;
}

// Drops ranges whose high lies below their low and folds each range that starts inside another
// into it: 0x100-0x1FF and 0x180-0x2FF become 0x100-0x2FF. The order of the rest is kept.
void tidy_free_ranges(std::vector<AddressRange>& ranges) {
    // Every erase shifts the indices behind it, and a range that grew may now reach one already
    // passed over, so the scan starts again from the beginning until a whole pass changes nothing.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t a = 0; a < ranges.size() && !changed; ++a) {
            if (ranges[a].high < ranges[a].low) {
                ranges.erase(ranges.begin() + static_cast<long>(a));
                changed = true;
                break;
            }
            for (size_t b = 0; b < ranges.size(); ++b) {
                if (a == b || ranges[b].low < ranges[a].low) continue;
                if (ranges[b].low > ranges[a].high) continue;
                // Touching ranges (b starts at a's high + 1) stay apart.
                if (ranges[b].high > ranges[a].high) ranges[a].high = ranges[b].high;
                // The range a must have taken over b's high before this erase, or the part of b
                // beyond a would be lost from the list.
                ranges.erase(ranges.begin() + static_cast<long>(b));
                changed = true;
                break;
            }
        }
    }
}

// Adds low to high, both inclusive. An exact duplicate is ignored, and a range that holds low but
// ends no later than high is lengthened in place. Anything else is inserted without a final tidy,
// so an overlap with a later range stays in the list until the next tidy_free_ranges.
void add_free_range(std::vector<AddressRange>& ranges, uint32_t low, uint32_t high) {
    tidy_free_ranges(ranges);
    for (auto& r : ranges) {
        if (r.low == low && r.high == high) return;
        if (r.low <= low && r.high >= low && r.high <= high) {
            r.high = high;
            // The lengthened range may now reach over its successors, so they are merged before
            // returning.
            tidy_free_ranges(ranges);
            return;
        }
    }
    // Inserting before the first range that starts at or above low keeps a sorted list sorted by
    // start. find_fit takes the first range that fits, so this order is what makes it choose low
    // addresses first.
    auto at = std::find_if(ranges.begin(), ranges.end(), [&](const AddressRange& r) { return r.low >= low; });
    ranges.insert(at, AddressRange{low, high});
}

// First fit: returns the lowest aligned start in the first free range that holds the whole block,
// and inside one of the segment's ranges when it has some. The block must lie within a single free
// range, so two ranges that merely touch are not used together. Nothing is reserved here;
// place_range does that.
std::optional<uint32_t> find_fit(const std::vector<AddressRange>& free_ranges,
                                 const std::vector<AddressRange>& segment_ranges, uint32_t alignment,
                                 uint32_t page_size, uint32_t size) {
    // The last address is worked out in 64 bits, so a block that runs past 0xFFFFFFFF compares as
    // too long instead of wrapping to a small end. A block of size 0 needs only its start address
    // to lie in the range.
    auto end_of = [&](uint32_t c) -> uint64_t { return size == 0 ? c : uint64_t{c} + size - 1; };
    for (const auto& f : free_ranges) {
        if (segment_ranges.empty()) {
            uint32_t c = align_up(f.low, alignment, page_size);
            if (c >= f.low && end_of(c) <= f.high) return c;
            continue;
        }
        for (const auto& s : segment_ranges) {
            // The candidate is the later of the two aligned starts, and the block must then end
            // inside both ranges. With free 0x1000-0x1FFF, a segment range 0x1803-0x18FF,
            // alignment 4 and size 0x10, e is 0x1000 and g is 0x1804; g is taken and the block
            // ends at 0x1813.
            uint32_t e = align_up(f.low, alignment, page_size);
            uint32_t g = align_up(s.low, alignment, page_size);
            std::optional<uint32_t> c;
            if (e >= g && e <= s.high) c = e;
            else if (e < g && g <= f.high) c = g;
            if (c && end_of(*c) <= f.high && end_of(*c) <= s.high) return c;
        }
    }
    return std::nullopt;
}

// Here high is exclusive, while the ranges are inclusive: 0x100 to 0x200 is covered by
// 0x100-0x1FF. The block must fit in one range. No ranges means no restriction, and a high of 0 is
// accepted before high - 1 could wrap to 0xFFFFFFFF.
bool range_covers(uint32_t low, uint32_t high, const std::vector<AddressRange>& ranges) {
    if (ranges.empty() || high == 0) return true;
    for (const auto& r : ranges)
        if (low >= r.low && high - 1 <= r.high) return true;
    return false;
}

// ---- names and expressions

NameBinding LinkCore::lookup_name(const std::string& name) {
    // The first match wins, in the order group, space, segment, section type, so a segment that
    // shares its name with a group or space cannot be reached by name. order_remaining_segments
    // uses this very result to detect such segments and warn of them.
    NameBinding b;
    for (OmGroup* g : link_.lib.ordered_groups)
        if (objlib::OmContext::name_cmp(g->name, name) == 0) {
            b.kind = NameBinding::Group;
            b.group = g;
            return b;
        }
    if (OmGroup* g = link_.lib.find_group(name.c_str())) {
        b.kind = NameBinding::Group;
        b.group = g;
        return b;
    }
    if (OmSpace* s = link_.lib.find_space_by_name(name.c_str())) {
        b.kind = NameBinding::Space;
        b.space = s;
        return b;
    }
    if (OmSegment* seg = link_.lib.find_segment(name.c_str())) {
        b.kind = NameBinding::Segment;
        // A segment is kept by name and not by pointer because several spaces may each have a
        // segment of that name. Users of the binding call segments_named to reach them all, or
        // take the first as the representative.
        b.segment = seg->name;
        return b;
    }
    if (auto t = section_type_of_name(name)) {
        b.kind = NameBinding::Type;
        b.type = *t;
    }
    return b;
}

// The list follows the order of the spaces and, inside a space, of its segments. Copy segments
// carry the name of their source, so the flag decides which of the two sorts is meant; the two are
// never mixed in one list.
std::vector<OmSegment*> LinkCore::segments_named(const std::string& name, bool copies) {
    std::vector<OmSegment*> list;
    for (auto& s : link_.lib.spaces())
        for (auto& seg : s->segments)
            if (seg->is_copy == copies && objlib::OmContext::name_cmp(seg->name, name) == 0) list.push_back(seg.get());
    return list;
}

// A fragment without a module, or one whose section its module does not have, counts as size 0, so
// callers can use the result as their only test for content.
uint32_t LinkCore::fragment_size(const OmBinding* f) const {
    const objlib::OmSection* sec = f->module ? f->module->section(f->section) : nullptr;
    return sec ? sec->size : 0;
}

// Answers the questions about a named thing from the model as it stands at the moment of the call.
// The same expression can therefore give different values before and after binding, which is why
// apply_numeric_locates puts off some locates and late_bindings evaluates its commands last.
uint32_t LinkCore::of_value(ExprOp op, const std::string& name) {
    NameBinding b = lookup_name(name);
    auto& model = link_.model;
    auto lowest = [](const std::vector<AddressRange>& r) -> uint32_t {
        uint32_t v = UINT32_MAX;
        for (auto& x : r) v = std::min(v, x.low);
        return r.empty() ? 0 : v;
    };
    auto highest = [](const std::vector<AddressRange>& r) -> uint32_t {
        uint32_t v = 0;
        for (auto& x : r) v = std::max(v, x.high);
        return v;
    };
    // Sizes are compared as high - low, one less than the true length, so a range of a single
    // address has size 0. The flag any lets such a range still count as found. Of equally large
    // ranges the first one stays chosen.
    auto largest_free = [](const std::vector<AddressRange>& r, uint32_t& best, uint32_t& size, bool& any) {
        for (auto& x : r)
            if (!any || x.high - x.low > size) {
                any = true;
                size = x.high - x.low;
                best = x.low;
            }
    };
    // Base and top of things by kind.
    auto base_top = [&](bool top) -> uint32_t {
        switch (b.kind) {
            case NameBinding::Group: {
                auto& g = model.group(b.group);
                return top ? g.high : g.low;
            }
            case NameBinding::Space: {
                auto& s = model.space(b.space);
                return top ? s.high : s.low;
            }
            case NameBinding::Segment: {
                // Only the first segment of the name is asked, even if other spaces have one too.
                // A name whose segments are gone gives 0.
                auto segs = segments_named(b.segment);
                if (segs.empty()) return 0;
                auto& s = model.segment(segs.front());
                return top ? s.top : s.base;
            }
            case NameBinding::Type: {
                // A section type has no bounds of its own in the model, so they are gathered from
                // the fragments of that type in all ordered spaces. The flag any makes the first
                // one found set the value; starting from 0 alone would make every lowest base 0.
                bool any = false;
                uint32_t v = 0;
                for (OmSpace* sp : space_order)
                    for (OmSegment* seg : model.space(sp).binding_order) {
                        if (seg->is_copy) continue;
                        for (auto& f : seg->bindings) {
                            auto* sec = f->module->section(f->section);
                            if (!sec || sec->type != b.type) continue;
                            uint32_t x = top ? fragment_top(f.get()) : f->base;
                            if (!any || (top ? x > v : x < v)) v = x;
                            any = true;
                        }
                    }
                return v;
            }
            default: return 0;
        }
    };
    switch (op) {
        case ExprOp::BaseOf: return base_top(false);
        case ExprOp::TopOf: {
            // Tops are kept exclusive in the model, but the command language means the last
            // address used. A segment at 0x1000 with size 0x200 has the top 0x1200 and gives
            // 0x11FF here. A top of 0 stays 0 instead of wrapping.
            uint32_t t = base_top(true);
            return t == 0 ? 0 : t - 1;
        }
        // Both values are the exclusive model bounds, so no correction by 1 is needed: 0x1200 -
        // 0x1000 is 0x200.
        case ExprOp::LengthOf: return base_top(true) - base_top(false);
        case ExprOp::LowAddrOf:
        case ExprOp::HighAddrOf: {
            bool low = op == ExprOp::LowAddrOf;
            std::vector<AddressRange> r;
            if (b.kind == NameBinding::Group) r = b.group->ranges;
            else if (b.kind == NameBinding::Space) r = b.space->valid_ranges;
            else if (b.kind == NameBinding::Segment) {
                auto segs = segments_named(b.segment);
                if (!segs.empty()) r = model.segment(segs.front()).ranges;
            } else if (b.kind == NameBinding::Type) r = model.type_limits[static_cast<size_t>(b.type)].ranges;
            return low ? lowest(r) : highest(r);
        }
        case ExprOp::CopyBaseOf:
        case ExprOp::CopyTopOf: {
            bool top = op == ExprOp::CopyTopOf;
            std::vector<OmSegment*> copies;
            auto from_space = [&](OmSpace* sp) {
                for (OmSegment* seg : model.space(sp).binding_order)
                    if (seg->is_copy) copies.push_back(seg);
            };
            if (b.kind == NameBinding::Group)
                for (OmSpace* sp : b.group->spaces) from_space(sp);
            else if (b.kind == NameBinding::Space) from_space(b.space);
            else if (b.kind == NameBinding::Segment) copies = segments_named(b.segment, true);
            // As with section types, the result covers all the copies found: the lowest base or
            // the highest top. Without any copy the value is 0.
            bool any = false;
            uint32_t v = 0;
            for (OmSegment* c : copies) {
                auto& s = model.segment(c);
                uint32_t x = top ? s.top : s.base;
                if (!any || (top ? x > v : x < v)) v = x;
                any = true;
            }
            if (top) return v == 0 ? 0 : v - 1;
            return v;
        }
        case ExprOp::MaxLengthOf:
            switch (b.kind) {
                case NameBinding::Group: return model.group(b.group).maxlength;
                case NameBinding::Space: return model.space(b.space).maxlength;
                case NameBinding::Segment: {
                    auto segs = segments_named(b.segment);
                    return segs.empty() ? 0 : model.segment(segs.front()).maxlength;
                }
                case NameBinding::Type: return model.type_limits[static_cast<size_t>(b.type)].maxlength;
                default: return 0;
            }
        case ExprOp::FreeMemOf: {
            uint32_t best = 0, size = 0;
            bool any = false;
            if (b.kind == NameBinding::Group)
                for (OmSpace* sp : b.group->spaces) largest_free(sp->free_ranges, best, size, any);
            else if (b.kind == NameBinding::Space) largest_free(b.space->free_ranges, best, size, any);
            else if (b.kind == NameBinding::Segment) {
                auto segs = segments_named(b.segment);
                if (!segs.empty()) {
                    auto& ranges = model.segment(segs.front()).ranges;
                    std::vector<AddressRange> clipped;
                    for (auto& f : segs.front()->space->free_ranges) {
                        if (ranges.empty()) {
                            clipped.push_back(f);
                            continue;
                        }
                        for (auto& r : ranges)
                            if (f.low >= r.low && f.low <= r.high) {
                                clipped.push_back({f.low, std::min(f.high, r.high)});
                                break;
                            }
                    }
                    largest_free(clipped, best, size, any);
                }
            }
            // The answer is the start address of the largest free range, not its length. A 0 can
            // mean either that it starts at 0 or that nothing is free.
            return any ? best : 0;
        }
        default: return 0;
    }
}

// Evaluates the tree recursively in 32-bit arithmetic that wraps, writing the trace on the way. A
// null tree, as from a bound that was not given, is reported with warning 17 and counts as 0, so
// binding goes on with a usable number.
uint32_t LinkCore::eval_link_expr(const LinkExpr* e) {
    if (!e) {
        link_.link_warning(17);
        return 0;
    }
    auto l = [&]() { return eval_link_expr(e->left.get()); };
    auto r = [&]() { return eval_link_expr(e->right.get()); };
    // Binary operators trace between their operands.
    auto binary = [&](const char* text, auto op) -> uint32_t {
        // The left value is fetched in a statement of its own, because C++ does not fix the order
        // in which function arguments are evaluated and the trace would otherwise come out
        // shuffled.
        uint32_t a = l();
        trace("%s", text);
        return op(a, r());
    };
    switch (e->op) {
        case ExprOp::Number: {
            auto v = static_cast<uint32_t>(e->value);
            trace("Numeric (%s) ", link_.lib.format_address(v).c_str());
            return v;
        }
        case ExprOp::Plus: return binary(" ADD ", [](uint32_t a, uint32_t b) { return a + b; });
        case ExprOp::Minus: return binary(" SUB ", [](uint32_t a, uint32_t b) { return a - b; });
        case ExprOp::Times: return binary(" MUL ", [](uint32_t a, uint32_t b) { return a * b; });
        case ExprOp::Divide:
            return binary(" DIV ", [&](uint32_t x, uint32_t y) -> uint32_t {
                // Division is signed, although values travel as unsigned: 0xFFFFFFF8 divided by 2
                // is -8 / 2 and gives 0xFFFFFFFC.
                auto a = static_cast<int32_t>(x), b = static_cast<int32_t>(y);
                // Division by zero, or the one quotient that does not fit,
                // gives an invalid-expression message and 0 instead of a trap.
                if (b == 0 || (a == INT32_MIN && b == -1)) {
                    link_.link_warning(17);
                    return 0;
                }
                return static_cast<uint32_t>(a / b);
            });
        case ExprOp::Negate: trace(" USB "); return 0u - l();
        case ExprOp::And: return binary(" AND ", [](uint32_t a, uint32_t b) { return a & b; });
        case ExprOp::Or: return binary(" OR ", [](uint32_t a, uint32_t b) { return a | b; });
        case ExprOp::Xor: return binary(" XOR ", [](uint32_t a, uint32_t b) { return a ^ b; });
        // Shift counts are cut to 0..31, since C++ leaves a shift by 32 or more undefined for a
        // 32-bit value. A count of 33 shifts by 1.
        case ExprOp::ShiftLeft: return binary(" SHL ", [](uint32_t a, uint32_t b) { return a << (b & 31); });
        case ExprOp::ShiftRight:
            return binary(" SHR ", [](uint32_t a, uint32_t b) {
                // The cast to a signed type makes the shift copy the sign bit: 0x80000000 shifted
                // right by 4 gives 0xF8000000, in keeping with the signed division.
                return static_cast<uint32_t>(static_cast<int32_t>(a) >> (b & 31));
            });
        case ExprOp::Not: trace(" ~"); return ~l();
        default: {
            uint32_t v = of_value(e->op, e->name);
            const char* text = nullptr;
            switch (e->op) {
                case ExprOp::BaseOf: text = "Base of"; break;
                case ExprOp::TopOf: text = "Top of"; break;
                case ExprOp::LowAddrOf: text = "Lowaddr of"; break;
                case ExprOp::HighAddrOf: text = "Highaddr of"; break;
                case ExprOp::CopyBaseOf: text = "Copy Base of"; break;
                case ExprOp::CopyTopOf: text = "Copy Top of"; break;
                case ExprOp::FreeMemOf: text = "Freemem"; break;
                default: break;
            }
            if (e->op == ExprOp::LengthOf) {
                // The length alone does not show where it came from, so the base is asked for
                // again and the top rebuilt as length plus base. The trace then shows both terms
                // of the subtraction; the returned value is not affected.
                uint32_t base = of_value(ExprOp::BaseOf, e->name);
                trace("Length Top of <%s> (%s)  - Base of <%s> (%s) ", e->name.c_str(),
                      link_.lib.format_address(v + base).c_str(), e->name.c_str(),
                      link_.lib.format_address(base).c_str());
            } else if (e->op == ExprOp::MaxLengthOf) {
                trace("Maxlength (%ld)", static_cast<long>(v));
            } else if (text) {
                trace("%s <%s> (%s) ", text, e->name.c_str(), link_.lib.format_address(v).c_str());
            }
            return v;
        }
    }
}

// Takes a range whose bounds are already evaluated. For a segment name it goes to every segment of
// that name, in whatever space. Ranges that arrive while a space is being bound steer the
// placement; those added by late_bindings can no longer move anything and serve its final checks.
void LinkCore::add_range(const NameBinding& b, uint32_t low, uint32_t high) {
    std::string lo = link_.lib.format_address(low), hi = link_.lib.format_address(high);
    if (b.kind == NameBinding::Group)
        trace("\nDEBUG Range <%s> (%s | %s) *Simplified*\n", b.group->name.c_str(), lo.c_str(), hi.c_str());
    else if (b.kind == NameBinding::Segment)
        trace("\nDEBUG Range <%s> (%s | %s) *Simplified*\n", b.segment.c_str(), lo.c_str(), hi.c_str());
    else if (b.kind == NameBinding::Type)
        trace("\nDEBUG Range <%d %s> (%s | %s) *Simplified*\n", b.type,
              objlib::OmContext::section_type_text(b.type).c_str(), lo.c_str(), hi.c_str());
    switch (b.kind) {
        case NameBinding::Group: insert_range(b.group->ranges, {low, high}); break;
        case NameBinding::Space: insert_range(b.space->valid_ranges, {low, high}); break;
        case NameBinding::Segment:
            for (OmSegment* s : segments_named(b.segment)) insert_range(link_.model.segment(s).ranges, {low, high});
            break;
        case NameBinding::Type:
            insert_range(link_.model.type_limits[static_cast<size_t>(b.type)].ranges, {low, high});
            break;
        default: break;
    }
}

// Pins a group, space or segment to an address. Low and high, or base and top, are set equal,
// which the rest of the code reads as nothing placed yet. place_range then leaves the bounds of a
// located group or space alone and lets a fixed segment grow only at its top.
void LinkCore::set_location(const NameBinding& b, uint32_t address) {
    auto& model = link_.model;
    switch (b.kind) {
        case NameBinding::Group: {
            auto& g = model.group(b.group);
            if (g.located && g.low != 0) link_.link_warning(14, {b.group->name});
            g.located = true;
            g.low = g.high = address;
            break;
        }
        case NameBinding::Space: {
            auto& s = model.space(b.space);
            if (s.located) link_.link_warning(14, {b.space->name});
            s.located = true;
            s.low = s.high = address;
            break;
        }
        case NameBinding::Segment: {
            auto segs = segments_named(b.segment);
            // A second location for the same thing is reported with warning 14, but the new
            // address still replaces the old one.
            if (!segs.empty() && model.segment(segs.front()).fixed) link_.link_warning(14, {b.segment});
            for (OmSegment* seg : segs) {
                for (auto& f : seg->bindings) {
                    auto* sec = f->module->section(f->section);
                    if (!sec || sec->type != 13) continue;
                    auto* v = link_.lib.numbered_variable('B', f->section, f->module);
                    if (v) link_.lib.set_variable_value(v, address);
                }
                auto& s = model.segment(seg);
                s.fixed = 1;
                // bind_located_segments starts laying out the fragments at this base, so it has to
                // be set before that runs.
                s.base = s.top = address;
            }
            break;
        }
        case NameBinding::Type: link_.link_warning(4, {std::to_string(b.type)}); break;
        default: break;
    }
}

// ---- binding

void LinkCore::complete_order() {
    // Completes the orders that commands may have begun. What already carries a mark keeps its
    // earlier place; the rest follow, first each group with its member spaces, then the spaces of
    // no group. bind_spaces works through space_order, so this decides which space gets its
    // addresses first.
    auto& model = link_.model;
    for (auto& g : link_.lib.groups()) {
        auto& lg = model.group(g.get());
        if (!lg.mark) {
            link_.lib.ordered_groups.push_back(g.get());
            lg.mark = 1;
        }
        for (OmSpace* s : g->spaces) order_space(s);
    }
    for (auto& s : link_.lib.spaces()) order_space(s.get());
    // The marks serve only this ordering and are cleared for the next user.
    for (auto& g : link_.lib.groups()) model.group(g.get()).mark = 0;
    for (auto& s : link_.lib.spaces()) model.space(s.get()).mark = 0;
}

void LinkCore::order_space(OmSpace* space) {
    auto& ls = link_.model.space(space);
    // The mark makes a second call harmless, which complete_order needs: a space in a group is met
    // once through the group and once more in the list of all spaces.
    if (ls.mark) return;
    ls.mark = 1;
    space_order.push_back(space);
}

void LinkCore::order_segment(OmSegment* segment) {
    auto& ls = link_.model.segment(segment);
    if (ls.mark) return;
    ls.mark = 1;
    link_.model.space(segment->space).binding_order.push_back(segment);
}

void LinkCore::order_remaining_segments(OmSpace* space) {
    // The rest follow in the order they were made. A segment whose name
    // designates a group or a space cannot be ordered by name (commands that
    // name it reach the group or space): the user is told, and it is bound
    // after the others all the same.
    std::vector<OmSegment*> unnamed;
    for (auto& seg : space->segments) {
        if (link_.model.segment(seg.get()).mark) continue;
        // Copy segments are left out of the name test, as they are never ordered under their own
        // name here and simply follow in turn.
        if (!seg->is_copy && lookup_name(seg->name).kind != NameBinding::Segment) unnamed.push_back(seg.get());
        else order_segment(seg.get());
    }
    for (OmSegment* seg : unnamed) {
        link_.link_warning(23, {seg->name});
        order_segment(seg);
    }
    // The marks are cleared only after both groups are in the order; order_segment relies on them
    // until then to add each segment once.
    for (auto& seg : space->segments) link_.model.segment(seg.get()).mark = 0;
}

std::string LinkCore::address_text(uint32_t a, const OmSpace* space) {
    const char* prefix =
        space && space->second_name && !space->second_name->empty() ? space->second_name->c_str() : nullptr;
    return link_.lib.format_address(a, prefix);
}

// Publishes the base of a fragment as the variable R with its section number in the fragment's
// module. It has to be called again whenever the base changes, as shift_frame_tree does after
// layout_frame_tree. A module without that variable is a fatal error.
void LinkCore::set_section_base_variable(OmBinding* f) {
    auto* v = link_.lib.numbered_variable('R', f->section, f->module);
    if (!v) {
        link_.lib.fatal(71);
        return;
    }
    link_.lib.set_variable_value(v, f->base);
    if (tracing())
        trace("DEBUG Set Rn Segment: <%s>  Module: <%s>  R%02ld (%s)\n", f->segment ? f->segment->name.c_str() : "",
              f->module->module_name.c_str(), static_cast<long>(f->section),
              address_text(f->base, f->segment ? f->segment->space : nullptr).c_str());
}

// Records an overlap from low up to but not including high. The segment must not be null;
// place_range keeps to this by calling here only when it is not just reserving.
void LinkCore::note_overlap(OmSpace*, OmSegment* segment, uint32_t low, uint32_t high) {
    auto& placed = link_.model.placed;
    auto it = std::find_if(placed.begin(), placed.end(), [&](const PlacedSegment& p) {
        return objlib::OmContext::name_cmp(p.name, segment->name) == 0;
    });
    if (it == placed.end()) {
        placed.push_back(PlacedSegment{segment->name});
        it = placed.end() - 1;
    }
    // There is one entry per segment name, so a later overlap replaces the bounds of an earlier
    // one. The overlay list, when there is one, receives every overlap.
    it->set = true;
    it->low = low;
    it->high = high;
    if (overlays_) overlays_->push_back(OverlayRecord{nullptr, segment, low, high});
    // Overlays that the user asked for are laid down with overlaying_ set. They are recorded above
    // like the others but must not raise the warning that makes an image unusable.
    if (link_.options.warn_overlap && !overlaying_)
        link_.placement_warning("Segment overlap occurs while binding the segment '" + segment->name + "'");
}

// Takes base up to the exclusive top out of the space's free ranges and widens the bounds of
// group, space and segment. With reserve_only just the free ranges change: no bounds, no overlap
// report, and the segment may be null. A block that meets memory already taken is still placed,
// and reported through note_overlap.
void LinkCore::place_range(OmSpace* space, OmSegment* segment, uint32_t base, uint32_t top, bool reserve_only) {
    auto& model = link_.model;
    // From here b is the last address of the block. A top of 0xFFFFFFFF stands for a block that
    // reaches the end of the address space, so 1 is not taken off; for an empty block b is simply
    // its base.
    uint32_t b = top == 0xFFFFFFFFu ? top : top - 1;
    if (top == base) b = base;
    if (!reserve_only) {
        if (space->group) {
            auto& g = model.group(space->group);
            if (!g.located) {
                // Equal low and high mean that nothing is placed yet, so the first block sets the
                // low bound. Taking the minimum with the initial value instead would hold the
                // bound down at that value. The same test serves the space and the segment below.
                g.low = g.low == g.high ? base : std::min(g.low, base);
                g.high = std::max(g.high, top);
            }
        }
        auto& s = model.space(space);
        if (!s.located) {
            s.low = s.low == s.high ? base : std::min(s.low, base);
            s.high = std::max(s.high, top);
        }
        auto& ls = model.segment(segment);
        if (!ls.fixed) ls.base = ls.base == ls.top ? base : std::min(ls.base, base);
        ls.top = std::max(ls.top, top);
    }
    // An empty block has now marked its place in the bounds but takes no memory, so the free
    // ranges stay as they are.
    if (top == base) return;
    trace("DEBUG Space: <%s> Segment: <%s>\n", space->name.c_str(), segment ? segment->name.c_str() : "");
    if (tracing())
        trace("DEBUG        Place Range (%s | %s)\n", address_text(base, space).c_str(),
              address_text(b, space).c_str());
    auto& free = space->free_ranges;
    bool touched = false;
    for (size_t i = 0; i < free.size(); ++i) {
        auto& r = free[i];
        if (tracing())
            trace("DEBUG        Valid Range (%s | %s)\n", address_text(r.low, space).c_str(),
                  address_text(r.high, space).c_str());
        if (base >= r.low && base <= r.high) {
            trace("DEBUG        TEST1 Segment base is in range.\n");
            touched = true;
            if (base == r.low) {
                if (b >= r.high) {
                    // The part up to this range's end was free; what lies beyond it was not, and
                    // that makes the overlap.
                    if (b > r.high && !reserve_only) note_overlap(space, segment, r.high, top);
                    free.erase(free.begin() + static_cast<long>(i));
                } else {
                    r.low = top;
                }
            } else if (b < r.high) {
                // A block inside the range splits it: placing 0x1400 to 0x1500 in 0x1000-0x1FFF
                // leaves 0x1000-0x13FF and 0x1500-0x1FFF. The upper piece is made before r.high is
                // changed, and r is not used after the insert, which may move the elements and
                // leave the reference dangling.
                AddressRange upper{top, r.high};
                r.high = base - 1;
                free.insert(free.begin() + static_cast<long>(i) + 1, upper);
            } else {
                uint32_t old_high = r.high;
                // base lies above r.low in this branch, so base - 1 cannot wrap below 0. The front
                // of the range stays free.
                r.high = base - 1;
                if (b > old_high && !reserve_only) note_overlap(space, segment, old_high + 1, top);
            }
            break;
        }
        if (b >= r.low && b <= r.high) {
            trace("DEBUG        TEST2 Only segment top is in range.\n");
            touched = true;
            // Only the tail of the block lies in free memory, so the stretch from its base to the
            // start of this range is the overlap.
            if (!reserve_only) note_overlap(space, segment, base, r.low);
            if (b == r.high) free.erase(free.begin() + static_cast<long>(i));
            else r.low = top;
            break;
        }
        if (base < r.low && b > r.high) {
            trace("DEBUG        TEST3 Segment spans range.\n");
            touched = true;
            if (!reserve_only) note_overlap(space, segment, base, top);
            free.erase(free.begin() + static_cast<long>(i));
            break;
        }
    }
    if (!touched) trace("DEBUG        TEST4 Segment is not in range.\n");
    // No free range was met. If the block still meets a valid range, that memory is in use already
    // and this is an overlap. A block outside all valid ranges is not an overlap; late_bindings
    // reports it as an out of range address. The null space makes no claim on memory and is left
    // out.
    if (!touched && !reserve_only && space != link_.lib.null_space()) {
        for (auto& v : space->valid_ranges)
            if (base <= v.high && b >= v.low) {
                note_overlap(space, segment, base, top);
                break;
            }
    }
    tidy_free_ranges(free);
}

// Gives a fragment its final address and tells everyone concerned: the bound set, so that no later
// step places it again, its R variable, the ROM total and the free ranges. Stack frames do not
// come through here; layout_frame_tree and shift_frame_tree do the same work for them in two
// stages.
void LinkCore::bind_fragment(OmSpace* space, OmSegment* segment, OmBinding* f, uint32_t base) {
    f->base = f->current = base;
    bound_.insert(f);
    set_section_base_variable(f);
    uint32_t size = fragment_size(f);
    if (space->name == "ROM") rom_total += size;
    place_range(space, segment, base, base + size, false);
}

// Tells whether a command's name reaches into this space. For segments and section types it
// searches the binding order, so the orders must be complete before it is asked.
bool LinkCore::concerns_space(const LinkCommand& c, OmSpace* space) {
    NameBinding b = lookup_name(c.first_name);
    switch (b.kind) {
        case NameBinding::Space: return b.space == space;
        case NameBinding::Group: return space->group == b.group;
        case NameBinding::Segment:
            for (OmSegment* seg : link_.model.space(space).binding_order)
                if (!seg->is_copy && objlib::OmContext::name_cmp(seg->name, b.segment) == 0) return true;
            return false;
        case NameBinding::Type:
            for (OmSegment* seg : link_.model.space(space).binding_order)
                for (auto& f : seg->bindings)
                    if (auto* sec = f->module->section(f->section); sec && sec->type == b.type) return true;
            return false;
        default: return false;
    }
}

// Runs twice for each space. The early pass takes all locates of groups and spaces, and those of
// segments given as a plain number. The late pass takes segments located by a formula, which may
// refer to things that are bound only in between. Each command is erased once applied, so no later
// pass repeats it.
void LinkCore::apply_numeric_locates(OmSpace* space, bool late) {
    auto& cmds = link_.model.commands;
    for (auto it = cmds.begin(); it != cmds.end();) {
        bool locate = it->kind == CommandKind::Locate, fix = it->kind == CommandKind::FixRange;
        if ((!locate && !fix) || !concerns_space(*it, space)) {
            ++it;
            continue;
        }
        NameBinding b = lookup_name(it->first_name);
        const LinkExpr* e =
            locate ? it->expression.get() : (it->ranges.empty() ? nullptr : it->ranges.front().low.get());
        bool plain = e && e->op == ExprOp::Number;
        // With late false this passes over formulas, and with late true over plain numbers. For a
        // fixed range only the lower bound decides which pass it belongs to.
        if (b.kind == NameBinding::Segment && plain == late) {
            ++it;
            continue;
        }
        uint32_t address = 0, upper = 0;
        if (locate) address = eval_link_expr(e);
        else if (!it->ranges.empty()) {
            uint32_t a = eval_link_expr(it->ranges.front().low.get());
            uint32_t c = eval_link_expr(it->ranges.front().high.get());
            // The two bounds may be written in either order; the smaller one is the address.
            address = std::min(a, c);
            upper = std::max(a, c);
        }
        set_location(b, address);
        if (b.kind == NameBinding::Segment && fix)
            for (OmSegment* seg : segments_named(b.segment)) link_.model.segment(seg).top = upper + 1;
        if (b.kind == NameBinding::Group) {
            auto& r = b.group->ranges;
            // Locating a group also cuts off its ranges below the address. With ranges 0-0xFF and
            // 0x200-0x4FF and the address 0x300, only 0x300-0x4FF remains. A group without ranges
            // receives one from the address upwards, since an empty list would mean no
            // restriction.
            if (r.empty()) r.push_back({address, 0xFFFFFFFFu});
            std::vector<AddressRange> kept;
            for (auto x : r) {
                if (x.high < address) continue;
                if (x.low < address) x.low = address;
                kept.push_back(x);
            }
            r = kept;
        }
        it = cmds.erase(it);
        // Binding at once, and not after the loop, lets the formula of the next command use the
        // addresses this one has just produced.
        if (late) bind_located_segments(space);
    }
}

// Turns the order and range commands that concern this space into ranges, and erases those that
// are used up. Commands that do not apply stay for the other spaces, and in the end for
// late_bindings.
void LinkCore::apply_space_ranges(OmSpace* space) {
    auto& cmds = link_.model.commands;
    for (auto it = cmds.begin(); it != cmds.end();) {
        if (it->kind == CommandKind::Order) {
            NameBinding b = lookup_name(it->first_name);
            bool group = b.kind == NameBinding::Group && space->group == b.group;
            if (group || (b.kind == NameBinding::Space && b.space == space)) {
                auto at = std::find(space_order.begin(), space_order.end(), space);
                // An ordered space starts where the one before it in space_order ends. high is
                // exclusive, so it is directly the next address: a predecessor ending at 0x2000
                // gives a range from 0x2000 up. This works only because bind_spaces binds the
                // spaces in that same order.
                uint32_t start =
                    at == space_order.begin() ? link_.model.space(space).low : link_.model.space(*(at - 1)).high;
                if (group && b.group->ranges.empty()) b.group->ranges.push_back({start, 0xFFFFFFFFu});
                insert_range(space->valid_ranges, {start, 0xFFFFFFFFu});
                trace("DEBUG Order <%s> *Range implied* Numeric (%s) : Numeric (%s)\n", it->first_name.c_str(),
                      link_.lib.format_address(start).c_str(), link_.lib.format_address(0xFFFFFFFFu).c_str());
                // An order command for a group is kept, because each of its member spaces needs it
                // in its own turn. One that names a single space has done its work.
                if (!group) {
                    it = cmds.erase(it);
                    continue;
                }
            }
            ++it;
            continue;
        }
        if (it->kind != CommandKind::Range) {
            ++it;
            continue;
        }
        NameBinding b = lookup_name(it->first_name);
        // A group's range command is taken by whichever space comes first, member or not, because
        // the loop below hands the ranges to all the member spaces at once. After that the command
        // can be erased.
        bool mine = b.kind == NameBinding::Group || (b.kind == NameBinding::Space && b.space == space) ||
                    (b.kind == NameBinding::Segment && concerns_space(*it, space));
        if (b.kind == NameBinding::Type)
            for (OmSegment* seg : link_.model.space(space).binding_order)
                for (auto& f : seg->bindings)
                    if (auto* sec = f->module->section(f->section); sec && sec->type == b.type) mine = true;
        if (!mine) {
            ++it;
            continue;
        }
        trace("DEBUG Range <%s> ", it->first_name.c_str());
        bool first = true;
        for (auto& r : it->ranges) {
            if (!first) trace("\n             ");
            first = false;
            uint32_t low = eval_link_expr(r.low.get());
            trace(" : ");
            uint32_t high = eval_link_expr(r.high.get());
            add_range(b, low, high);
            // find_fit sees only free ranges, and those are built from the valid ranges of a
            // space, so the group's range is entered in each member as well.
            if (b.kind == NameBinding::Group)
                for (OmSpace* member : b.group->spaces) insert_range(member->valid_ranges, {low, high});
        }
        it = cmds.erase(it);
    }
}

// Works out what is free in a space before anything is bound in it: its valid ranges, cut off
// below its location, narrowed to its group and reduced by what the group's other spaces hold. It
// must follow the early locates, whose addresses it uses.
void LinkCore::build_free_ranges(OmSpace* space) {
    apply_space_ranges(space);
    auto& s = link_.model.space(space);
    if (space->group) {
        auto& g = link_.model.group(space->group);
        // A group's location applies to members that would start lower, so the space's own bounds
        // move up to it.
        if (g.located && g.low > s.low) s.low = s.high = g.low;
    }
    space->free_ranges.clear();
    for (auto& r : space->valid_ranges) {
        if (s.located && r.low < s.low) {
            // A range that starts below the location is shortened to begin there: 0-0xFFFF with a
            // location of 0x2000 leaves 0x2000-0xFFFF. A range that ends at or below it is
            // dropped.
            if (s.low < r.high) add_free_range(space->free_ranges, s.low, r.high);
        } else {
            add_free_range(space->free_ranges, r.low, r.high);
        }
    }
    // Without valid ranges the space is not restricted, and everything from its location, or from
    // 0, up to the end of the address space is free.
    if (space->valid_ranges.empty()) add_free_range(space->free_ranges, s.located ? s.low : 0, 0xFFFFFFFFu);
    if (space->group) {
        reduce_to_group_ranges(space);
        // The spaces of one group share one address range: what the member
        // spaces bound before this one hold is not free here.
        for (OmSpace* other : space->group->spaces) {
            // Only members that have been through bind_spaces are considered; the fragments of the
            // others have no final address yet. Their blocks are taken with reserve_only, so this
            // space's bounds do not stretch over memory that belongs to another space.
            if (other == space || !bound_spaces_.count(other)) continue;
            for (OmSegment* seg : link_.model.space(other).binding_order) {
                if (seg->is_copy) {
                    for (auto& e : seg->copy_entries)
                        if (uint32_t n = e.binding ? fragment_size(e.binding) : 0)
                            place_range(space, seg, e.address, e.address + n, true);
                    continue;
                }
                for (auto& f : seg->bindings)
                    if (bound_.count(f.get()) && fragment_size(f.get()))
                        place_range(space, seg, f->base, fragment_top(f.get()), true);
            }
        }
    }
}

// Intersects every free range with every range of the group. Free 0-0xFFF and 0x2000-0x2FFF with a
// group range of 0x800-0x27FF leave 0x800-0xFFF and 0x2000-0x27FF. If nothing is left the list is
// empty, and find_fit then finds no place at all.
void LinkCore::reduce_to_group_ranges(OmSpace* space) {
    auto& free = space->free_ranges;
    const auto& group = space->group->ranges;
    // A group without ranges does not narrow its spaces.
    if (free.empty() || group.empty()) return;
    std::vector<AddressRange> kept;
    for (auto& r : free)
        for (auto& g : group) {
            uint32_t lo = std::max(r.low, g.low), hi = std::min(r.high, g.high);
            if (lo <= hi) kept.push_back({lo, hi});
        }
    // The pieces go back through add_free_range, since overlapping group ranges can produce pieces
    // that overlap or repeat.
    free.clear();
    for (auto& r : kept) add_free_range(free, r.low, r.high);
    tidy_free_ranges(free);
}

// Binds the fragments of section types 1 to 6 at the address they already carry in base, without
// asking find_fit. They cannot give way to others, so this runs before the steps that have a
// choice; a collision shows up as an overlap in place_range.
void LinkCore::bind_absolute_segments(OmSpace* space) {
    for (OmSegment* seg : link_.model.space(space).binding_order) {
        if (seg->is_copy) continue;
        for (auto& f : seg->bindings) {
            auto* sec = f->module->section(f->section);
            if (bound_.count(f.get()) || !sec || sec->size == 0 || sec->type < 1 || sec->type > 6) continue;
            uint32_t base = align_up(f->base, sec->alignment, 0);
            trace("DEBUG Binding Absolute Segment: <%s>  Module: <%s>\n", seg->name.c_str(),
                  f->module->module_name.c_str());
            // An address that does not meet the section's own alignment is rounded up, and warning
            // 0 tells the user that it is no longer the one asked for.
            if (base != f->base) link_.link_warning(0, {seg->name});
            link_.model.segment(seg).fixed = 1;
            bind_fragment(space, seg, f.get(), base);
        }
    }
}

// Lays the fragments of each fixed segment one after another from its base, with padding for
// alignment: from 0x1000, sizes 5 and 8 with alignment 4 land at 0x1000 and 0x1008. Free ranges
// are not consulted. The late locates call this repeatedly, and the test for bound fragments keeps
// earlier ones in place.
void LinkCore::bind_located_segments(OmSpace* space) {
    for (OmSegment* seg : link_.model.space(space).binding_order) {
        auto& ls = link_.model.segment(seg);
        if (seg->is_copy || !ls.fixed) continue;
        uint32_t cursor = ls.base;
        for (auto& f : seg->bindings) {
            auto* sec = f->module->section(f->section);
            if (bound_.count(f.get()) || !sec || sec->size == 0) continue;
            trace("DEBUG Binding Located Segment: <%s> Module: <%s>\n", seg->name.c_str(),
                  f->module->module_name.c_str());
            uint32_t base = align_up(cursor, sec->alignment, 0);
            bind_fragment(space, seg, f.get(), base);
            cursor = base + sec->size;
        }
    }
}

bool LinkCore::is_splittable(const OmSegment* segment) const {
    return std::find(splittable_.begin(), splittable_.end(), segment) != splittable_.end();
}

// Finds the fragment whose base this one must share, by matching its section name to an overlay
// command. Asking changes state: the first fragment of a name becomes the holder and gets null. It
// must be asked only once per fragment, as the holder would be given itself the second time.
OmBinding* LinkCore::overlay_holder(OmBinding* f) {
    auto* sec = f->module->section(f->section);
    if (!sec) return nullptr;
    for (auto& c : link_.model.commands) {
        if (c.kind != CommandKind::Overlay || objlib::OmContext::name_cmp(c.first_name, sec->name) != 0) continue;
        auto held = overlay_members_.find(&c);
        if (held == overlay_members_.end()) {
            // The key is the address of the command, so the map is of use only as long as the
            // command list; late_bindings clears the two together.
            overlay_members_[&c] = f;  // the first one is bound as usual; the others share its base
            return nullptr;
        }
        return held->second;
    }
    return nullptr;
}

// Finds room for the fragments of a segment that have no address yet. A normal segment is kept
// together: its whole size is sought once and the fragments follow each other. In a splittable one
// every fragment looks for its own place. Fragments that overlay another are bound at the very
// end.
void LinkCore::bind_relocatable_segment(OmSpace* space, OmSegment* seg) {
    auto& ls = link_.model.space(space);
    std::vector<OmBinding*> counted;
    std::vector<std::pair<OmBinding*, OmBinding*>> followers;  // (fragment, the one it overlays)
    // Overlaid fragments take the base of the first of their name once that
    // one is bound, instead of following one another.
    struct Followers {
        LinkCore& core;
        OmSpace* space;
        OmSegment* seg;
        std::vector<std::pair<OmBinding*, OmBinding*>>& list;
        // Working in the destructor covers every return below, including the one for a segment
        // with nothing but followers. By then the loop has bound a holder that lies in this same
        // segment, so its base is final. The object is declared after the list and so is destroyed
        // before it.
        ~Followers() {
            core.overlaying_ = true;  // requested: listed in the map, no warning
            for (auto [f, holder] : list) core.bind_fragment(space, seg, f, holder->base);
            core.overlaying_ = false;
        }
    } bind_followers{*this, space, seg, followers};
    for (auto& f : seg->bindings) {
        auto* sec = f->module->section(f->section);
        if (bound_.count(f.get()) || !sec) continue;
        // An empty section is passed over unless it is flagged as present all the same; such a one
        // must still receive an address, and it marks segment and space as open.
        if (sec->size == 0 && !sec->empty_but_present) continue;
        if (OmBinding* holder = overlay_holder(f.get())) {
            followers.emplace_back(f.get(), holder);
            continue;
        }
        if (sec->empty_but_present) link_.model.segment(seg).contains_open = ls.contains_open = true;
        counted.push_back(f.get());
    }
    if (counted.empty()) return;
    bool split = is_splittable(seg);
    uint32_t size = 0;
    if (!split) {
        uint32_t end = 0, bits = 8;
        for (OmBinding* f : counted) {
            auto* sec = f->module->section(f->section);
            // Adds up the segment as if it began at 0, padding included: sizes 5 and 8 with
            // alignment 4 give 5, then 8 + 8 = 16. find_fit is then asked for 16 and not 13.
            end = align_up(end, sec->alignment, 0) + sec->size;
            bits = sec->mau_size ? sec->mau_size : 8;
        }
        // Section sizes count addressable units of the given number of bits, and this turns them
        // into bytes, rounded up: 17 units of 4 bits are 68 bits and give 9. The product is formed
        // in 64 bits so that a large segment does not overflow. A unit size of 0 counts as 8 bits.
        size = static_cast<uint32_t>((uint64_t{end} * bits + 7) / 8);
        if (size == 0 && !link_.model.segment(seg).contains_open) return;
    }
    bool placed = false;
    uint32_t next = 0;
    for (OmBinding* f : counted) {
        auto* sec = f->module->section(f->section);
        trace("DEBUG Binding Relocatable Segment: <%s> Module: <%s>\n", seg->name.c_str(),
              f->module->module_name.c_str());
        std::optional<uint32_t> at;
        if (split || !placed) {
            at = find_fit(space->free_ranges, link_.model.segment(seg).ranges, sec->alignment, 0,
                          split ? sec->size : size);
            // With no room anywhere the fragment goes to the end of the space, so that linking
            // continues and place_range and late_bindings can report what is wrong with that
            // address. placed stays false, so the next fragment searches again.
            if (!at) at = ls.high;
            else if (!split) placed = true;
        } else {
            at = align_up(next, sec->alignment, 0);
        }
        bind_fragment(space, seg, f, *at);
        next = *at + sec->size;
    }
}

void LinkCore::bind_relocatable_segments(OmSpace* space) {
    for (OmSegment* seg : link_.model.space(space).binding_order)
        if (!seg->is_copy) bind_relocatable_segment(space, seg);
}

// Binds the segments of each address list so that every one lies above the one before it. A
// position is carried along in running, and bind_relocatable_segment does the actual work.
// Commands that do not name a segment are dropped with warning 42.
void LinkCore::order_by_address(OmSpace* space) {
    auto& cmds = link_.model.commands;
    uint32_t running = 0;
    for (auto it = cmds.begin(); it != cmds.end();) {
        if (it->kind != CommandKind::OrderByAddress) {
            ++it;
            continue;
        }
        if (it->first_name.empty()) {  // the end of one list
            // The next list starts from 0 again. The end marker is not erased, because the passes
            // for other spaces walk the same commands and need it too.
            running = 0;
            ++it;
            continue;
        }
        const std::string name = it->first_name;
        NameBinding b = lookup_name(name);
        std::string complaint;
        if (b.kind == NameBinding::Group)
            complaint = "Order by address command not valid for groups; command ignored for group " + name;
        else if (b.kind == NameBinding::Space)
            complaint = "Order by address command not valid for spaces; command ignored for space " + name;
        else if (b.kind != NameBinding::Segment)
            complaint = "No segment " + name + " defined; order by address command ignored for " + name;
        if (!complaint.empty()) {
            link_.link_warning(42, {complaint});
            it = cmds.erase(it);
            continue;
        }
        OmSegment* seg = nullptr;
        for (OmSegment* x : link_.model.space(space).binding_order)
            if (!x->is_copy && objlib::OmContext::name_cmp(x->name, name) == 0) seg = x;
        if (!seg) {  // another space's segment: that space's pass binds it
            ++it;
            continue;
        }
        auto& ls = link_.model.segment(seg);
        // The range from running upwards is what enforces the order: after a segment that ends at
        // 0x1200 the next is sought from 0x1200, even if there is a hole at 0x400.
        ls.ranges = {AddressRange{running, 0xFFFFFFFFu}};
        bind_relocatable_segment(space, seg);
        // The helper range must not outlive the binding, or of_value and the checks in
        // late_bindings would take it for a range that the user gave.
        ls.ranges.clear();
        for (auto& f : seg->bindings)
            if (bound_.count(f.get())) running = std::max(running, fragment_top(f.get()));
        it = cmds.erase(it);
    }
}

// ---- compiled stacks

// Code sections that a function lists are never laid over one another: only
// its data sections are frames.
static bool is_frame(const objlib::OmSection* sec) {
    return sec && sec->type != 1 && sec->type != 4 && sec->type != 7 && sec->type != 10;
}

// Lays out the frames of a function and, recursively, of what it calls, with addresses counted
// from 0, and returns the end of the highest frame. All callees of one function start at the same
// offset, so functions that are never active together share memory. shift_frame_tree later moves
// the result to its real place.
uint32_t LinkCore::layout_frame_tree(OmSpace* space, CallNode* node, uint32_t offset, uint16_t colour, int depth) {
    uint32_t end = offset, next = offset;
    for (auto& ref : node->sections) {
        OmBinding* f = ref.fragment;
        if (!f || !f->segment || f->segment->space != space || !is_frame(f->module->section(f->section))) continue;
        uint32_t size = fragment_size(f);
        bool bound = bound_.count(f) != 0;
        // A function reached by several paths must lie above all its callers, so a frame moves up
        // when a later path arrives with a higher offset. If main has 8 bytes, a has 4 and b has
        // 6, and both call c, then c is put at 12 through a and moved to 14 through b.
        if (!bound || (f->mark == colour && f->base < offset)) {
            if (size) {
                if (node->recursive) {
                    link_.link_warning(36);
                    link_.console() << "function " << node->name() << "\r";
                }
                auto* sec = f->module->section(f->section);
                // The largest alignment in the tree is remembered, because colour_frames aligns
                // the start of the whole tree to it. Frames aligned to a power of two relative to
                // 0 then stay aligned after the shift.
                tree_alignment_ = std::max(tree_alignment_, sec ? sec->alignment : 0);
                f->base = f->current = align_up(offset, sec ? sec->alignment : 0, 0);
                set_section_base_variable(f);
                // Callees' frames start above this one; a frame whose size
                // the graph did not record counts with its section size.
                next = f->base + (ref.frame_size ? ref.frame_size : size);
            } else {
                f->base = f->current = offset;
            }
            f->mark = colour;
            bound_.insert(f);
            end = std::max(end, f->base + size);
        } else if (f->mark != colour && size && warned_reentrant_.insert(node).second) {
            // The frame already belongs to another root's tree, so its function can be active
            // twice at once. The frame stays where it is, and each function is reported only once.
            link_.link_warning(50, {node->name()});
        }
    }
    // A recursive function's callees are not laid out again (the recursion
    // would not end); the depth guard protects against a graph that loops
    // without being marked.
    if (node->recursive || depth > 10000) return end;
    for (const std::string& name : node->function->calls)
        if (CallNode* callee = graph->find_call_node(*node, name))
            end = std::max(end, layout_frame_tree(space, callee, next, colour, depth + 1));
    return end;
}

// Gives stack frames their memory, one call tree at a time. Each function without callers that
// counts as a starting point is the root of a tree, and each tree receives a block of its own,
// because different roots may interrupt one another while frames inside a tree may overlap.
void LinkCore::colour_frames(OmSpace* space) {
    if (!graph) return;
    auto levels = graph->space_levels.find(space);
    if (levels == graph->space_levels.end()) return;
    auto frame_of = [&](const CallNode* n) {
        uint32_t size = 0;
        for (auto& r : n->sections)
            if (r.fragment && r.fragment->segment && r.fragment->segment->space == space &&
                is_frame(r.fragment->module->section(r.fragment->section)))
                size = std::max(size, fragment_size(r.fragment));
        return size;
    };
    // Larger callee frames first.
    for (auto& node : graph->nodes) {
        auto& calls = node->function->calls;
        for (size_t i = 0; i < calls.size(); ++i)
            for (size_t j = i + 1; j < calls.size(); ++j) {
                CallNode* a = graph->find_call_node(*node, calls[i]);
                CallNode* b = graph->find_call_node(*node, calls[j]);
                // The order is changed in the graph's own call lists, so it also holds for later
                // readers of the graph. Names without a node in the graph are not compared and
                // stay where they are.
                if (a && b && frame_of(b) > frame_of(a)) std::swap(calls[i], calls[j]);
            }
    }
    // Each tree has its own colour, by which its fragments are recognised. Counting starts at 2
    // because a mark of 1 is given to frames that are finished.
    uint16_t colour = 2;
    for (auto& level : levels->second) {
        for (CallNode* node : level.functions) {
            if (!node->callers.empty()) continue;
            const std::string& name = node->name();
            // Only the function _n_main and those whose name begins with _i_ are roots; rfind with
            // position 0 tests just the beginning of the name.
            if (name != "_n_main" && name.rfind("_i_", 0) != 0) {
                // An uncalled function's frame takes no memory.
                for (auto& r : node->sections)
                    if (r.fragment && !bound_.count(r.fragment) &&
                        is_frame(r.fragment->module->section(r.fragment->section))) {
                        r.fragment->base = r.fragment->current = 0;
                        r.fragment->mark = 1;
                        bound_.insert(r.fragment);
                        no_memory_.insert(r.fragment);
                        break;
                    }
                continue;
            }
            tree_alignment_ = 0;
            // The size of a tree is known only after its layout, so it is laid out from 0 first,
            // then a free block is sought for it, and finally the frames are moved there.
            uint32_t size = layout_frame_tree(space, node, 0, colour, 0);
            auto at = find_fit(space->free_ranges, {}, tree_alignment_, 0, size);
            if (at && size) {
                // The whole tree is reserved as one block before the next root is handled. No
                // single segment owns it, so null is passed, which place_range allows when it only
                // reserves. The bounds are brought up to date by shift_frame_tree.
                place_range(space, nullptr, *at, *at + size, true);
                shift_frame_tree(space, colour, *at);
            }
            ++colour;
        }
    }
}

// Turns the relative bases of one tree into real ones by adding its start: a frame at 8 in a tree
// placed at 0x100 ends up at 0x108. It also widens the bounds of space and segment, which the
// plain reservation left out.
void LinkCore::shift_frame_tree(OmSpace* space, uint16_t colour, uint32_t address) {
    auto& ls = link_.model.space(space);
    std::unordered_set<OmBinding*> done;
    for (auto& node : graph->nodes)
        for (auto& r : node->sections) {
            OmBinding* f = r.fragment;
            if (!f || f->mark != colour || !f->segment || f->segment->space != space ||
                !is_frame(f->module->section(f->section)) || !done.insert(f).second)
                continue;
            uint32_t size = fragment_size(f);
            f->base = f->current = f->base + address;
            uint32_t top = f->base + size;
            if (ls.low == ls.high || f->base < ls.low) ls.low = f->base;
            ls.high = std::max(ls.high, top);
            // The fragment leaves the colour of its tree, so the start is not added twice when
            // another function lists it too. A later tree that reaches it finds a foreign mark and
            // warns instead of moving it.
            f->mark = 1;
            // The R variable still holds the base relative to 0 and is set again with the real
            // one.
            if (size) set_section_base_variable(f);
            auto& seg = link_.model.segment(f->segment);
            if (seg.base == seg.top || f->base < seg.base) seg.base = f->base;
            seg.top = std::max(seg.top, top);
        }
}

// Finds a place for each copy segment and repeats the layout of its source there. The source's
// fragments are not moved; each gets a copy entry with its second address. This needs final source
// addresses, so bind_spaces calls it only after every space has been bound.
void LinkCore::bind_copy_segments(OmSpace* space) {
    auto& model = link_.model;
    for (OmSegment* copy : model.space(space).binding_order) {
        if (!copy->is_copy) continue;
        OmSegment* source = link_.lib.find_segment(copy->name.c_str());
        if (!source) continue;
        trace("DEBUG Binding Copy Segment: <%s>\n", copy->name.c_str());
        auto& src = model.segment(source);
        auto& lc = model.segment(copy);
        uint32_t end = src.base, bits = 8;
        for (auto& f : source->bindings)
            if (fragment_size(f.get())) {
                end = fragment_top(f.get());
                auto* sec = f->module->section(f->section);
                bits = sec && sec->mau_size ? sec->mau_size : 8;
            }
        uint32_t size = static_cast<uint32_t>((uint64_t{end - src.base} * bits + 7) / 8);
        uint32_t address;
        // A fixed address is used as it stands, otherwise the first fitting free block, and
        // without one the end of the space.
        if (lc.fixed) address = lc.base;
        else if (auto at = find_fit(space->free_ranges, lc.ranges, 1, 1, size)) address = *at;
        else address = model.space(space).high;
        lc.base = lc.top = address;
        for (auto& f : source->bindings) {
            uint32_t n = fragment_size(f.get());
            if (!n) continue;
            // Each fragment keeps its distance from the start of the segment, gaps included. With
            // a source base of 0x8000 and the copy at 0x200, the fragment at 0x8010 is copied to
            // 0x210.
            uint32_t at = address + (f->base - src.base);
            place_range(space, copy, at, at + n, false);
            link_.lib.add_copy_entry(copy, f.get(), at);
        }
        // The top covers the whole computed size, even where place_range has seen less.
        lc.top = std::max(lc.top, address + size);
    }
}

// A space in which no segment takes up any room is moved to the lowest address of its valid
// ranges, unless it was located. Otherwise set_space_base_variables would publish a low bound that
// has nothing to do with the memory the user gave the space.
void LinkCore::settle_empty_space(OmSpace* space) {
    auto& ls = link_.model.space(space);
    for (auto& seg : space->segments) {
        auto& s = link_.model.segment(seg.get());
        if (s.base != s.top) return;
    }
    if (ls.located || space->valid_ranges.empty()) return;
    uint32_t low = UINT32_MAX;
    for (auto& r : space->valid_ranges) low = std::min(low, r.low);
    ls.low = ls.high = low;
}

// Publishes the start of the space as variable L with the section's space number, in every module
// that has a fragment here. It has to wait for the copy segments and settle_empty_space, since
// both can still change the low bound.
void LinkCore::set_space_base_variables(OmSpace* space) {
    auto& ls = link_.model.space(space);
    for (OmSegment* seg : ls.binding_order) {
        if (seg->is_copy) continue;
        for (auto& f : seg->bindings) {
            auto* sec = f->module->section(f->section);
            if (!sec) continue;
            auto* v = link_.lib.numbered_variable('L', sec->space_number, f->module);
            if (!v) {
                link_.lib.fatal(71);
                return;
            }
            link_.lib.set_variable_value(v, ls.low);
            if (tracing())
                trace("DEBUG Set Ln Segment: <%s> \tL%02d (%s)  Module: <%s>\n", seg->name.c_str(),
                      static_cast<int>(sec->space_number), address_text(ls.low, space).c_str(),
                      f->module->module_name.c_str());
        }
    }
}

// Gives everything an address. First the orders are completed and copy segments created, then each
// space is bound from the least to the most movable contents, and lastly come the steps that need
// all spaces finished. Without loaded modules there is nothing to do.
void LinkCore::bind_spaces() {
    if (link_.modules.empty()) return;
    trace("\n###################\n# Binding Process #\n###################\n\n");
    auto& model = link_.model;
    // The call-graph pass may have put frame segments in order already.
    for (auto& s : link_.lib.spaces())
        for (OmSegment* seg : model.space(s.get()).binding_order) model.segment(seg).mark = 1;
    complete_order();
    // This needs the group and space lists from complete_order, because a segment's name is looked
    // up among the groups and spaces to see whether it can be reached.
    for (OmSpace* s : space_order) order_remaining_segments(s);
    // Copy segments: one per copy target, in the target space.
    for (OmSpace* s : std::vector<OmSpace*>(space_order)) {
        // The loops run over copies of the lists, because the body inserts copy segments into
        // binding orders and may lengthen space_order, which would invalidate the iterators.
        for (OmSegment* seg : std::vector<OmSegment*>(model.space(s).binding_order)) {
            if (seg->is_copy) continue;
            for (auto& t : model.segment(seg).copy_targets) {
                OmSpace* target = link_.lib.find_space_by_name(t.space_name.c_str());
                if (!target) continue;
                bool exists = false;
                for (auto& c : target->segments)
                    if (c->is_copy && objlib::OmContext::name_cmp(c->name, seg->name) == 0) exists = true;
                if (exists) {
                    trace("DEBUG Predefined Copy Segment: <%s>\n", seg->name.c_str());
                    continue;
                }
                trace("DEBUG Create Copy Segment: <%s>\n", seg->name.c_str());
                OmSegment* copy = link_.lib.find_or_add_copy_segment(target, seg->name);
                auto& lc = model.segment(copy);
                lc.base = lc.top = t.at_address;
                lc.fixed = t.at_flag;
                lc.maxlength = model.segment(seg).maxlength;
                lc.ranges = t.ranges;
                auto& order = model.space(target).binding_order;
                if (std::find(order.begin(), order.end(), copy) == order.end()) {
                    // A copy with a fixed address goes to the front, so that it is placed before
                    // copies that can take any free block.
                    if (order.empty() || t.at_flag) order.insert(order.begin(), copy);
                    else order.push_back(copy);
                }
                if (std::find(space_order.begin(), space_order.end(), target) == space_order.end())
                    space_order.push_back(target);
            }
        }
    }
    for (OmSpace* s : space_order) {
        if (s == link_.lib.null_space()) continue;
        trace("DEBUG Binding Space: <%s>\n", s->name.c_str());
        // The order of these steps matters. Plain locates come first because the free ranges
        // depend on them. Absolute and located segments follow, as they have no choice of address.
        // Only then can formulas refer to them, and frames, ordered segments and finally the
        // remaining ones fill what is still free.
        apply_numeric_locates(s, false);
        build_free_ranges(s);
        bind_absolute_segments(s);
        bind_located_segments(s);
        apply_numeric_locates(s, true);
        if (link_.options.colour) colour_frames(s);
        order_by_address(s);
        bind_relocatable_segments(s);
        // From now on build_free_ranges treats the contents of this space as taken when it
        // prepares another space of the same group.
        bound_spaces_.insert(s);
    }
    // A second loop is needed because a copy's source may lie in a space that comes later in the
    // order than the copy itself.
    for (OmSpace* s : space_order) {
        bind_copy_segments(s);
        // What was moved to NULL is left out of the image.
        if (s == link_.lib.null_space())
            for (OmSegment* seg : model.space(s).binding_order)
                if (!seg->is_copy)
                    for (auto& f : seg->bindings)
                        if (auto* sec = f->module->section(f->section)) sec->size = 0;
        settle_empty_space(s);
    }
    // A loop of its own, run when no step can lower the start of a space any more.
    for (OmSpace* s : space_order) set_space_base_variables(s);
    splittable_.clear();
}

// ---- late binding

std::string LinkCore::check_address(uint32_t a, const OmSpace* space) {
    const char* prefix =
        space && space->second_name && !space->second_name->empty() ? space->second_name->c_str() : nullptr;
    return link_.lib.format_address(a, prefix,
                                    space ? std::optional<uint32_t>(link_.lib.space_highest_end(space)) : std::nullopt);
}

// Carries out the commands that had to wait for final addresses, in the order given, and then
// checks the finished layout against ranges and maximum lengths. Nothing is moved any more:
// violations are only reported.
void LinkCore::late_bindings() {
    trace("\n########################\n# Late Binding Process #\n########################\n\n");
    auto& model = link_.model;
    for (auto& c : model.commands) {
        switch (c.kind) {
            case CommandKind::Locate:
            case CommandKind::FixRange: trace("DEBUG Locate <%s> not bound\n", c.first_name.c_str()); break;
            case CommandKind::Define: {
                trace("DEBUG Define <%s> ", c.first_name.c_str());
                uint32_t v = eval_link_expr(c.expression.get());
                trace("\n");
                auto* s = link_.lib.find_global_symbol(c.first_name);
                // Defining a symbol again with the value it already has is accepted silently.
                // Otherwise a new public variable is made, and failing to make it is fatal.
                if (s && s->definition && s->definition->value == v) break;
                if (!link_.lib.new_public_variable(0, c.first_name, v)) link_.lib.fatal(71);
                break;
            }
            case CommandKind::MaxLength: {
                trace("DEBUG Maxlength <%s> ", c.first_name.c_str());
                uint32_t v = eval_link_expr(c.expression.get());
                trace("\n");
                NameBinding b = lookup_name(c.first_name);
                if (b.kind == NameBinding::Group) model.group(b.group).maxlength = v;
                else if (b.kind == NameBinding::Space) model.space(b.space).maxlength = v;
                else if (b.kind == NameBinding::Segment)
                    for (OmSegment* seg : segments_named(b.segment)) model.segment(seg).maxlength = v;
                else if (b.kind == NameBinding::Type) model.type_limits[static_cast<size_t>(b.type)].maxlength = v;
                break;
            }
            case CommandKind::StartAddress: {
                auto& sa = link_.lib.start_address;
                sa.set = true;
                trace("DEBUG Start Address ");
                sa.value = eval_link_expr(c.expression.get());
                trace("\n");
                // A start address from a command replaces the one held so far, so its origin is
                // changed with it: a fixed text instead of a module name, and no module.
                sa.module_name = "*User Defined*";
                sa.module = nullptr;
                break;
            }
            case CommandKind::Range: {
                trace("DEBUG Range <%s> ", c.first_name.c_str());
                NameBinding b = lookup_name(c.first_name);
                for (size_t i = 0; i < c.ranges.size(); ++i) {
                    if (i) trace("\n             ");
                    uint32_t low = eval_link_expr(c.ranges[i].low.get());
                    trace(" : ");
                    // The range was not claimed while the spaces were bound. It is entered all the
                    // same, because the checks below compare the final addresses with it.
                    add_range(b, low, eval_link_expr(c.ranges[i].high.get()));
                }
                trace("\n");
                break;
            }
            default: break;
        }
    }
    // The limits have all been moved into the model by now, so the commands are no longer needed.
    model.commands.clear();
    overlay_members_.clear();

    auto length_check = [&](uint32_t length, const std::string& name, uint32_t maxlength) {
        // A maximum length of 0 means that none was set.
        if (maxlength && maxlength < length)
            link_.link_warning(
                1, {std::to_string(length) + " is larger than " + name + " maxlength " + std::to_string(maxlength)});
    };
    for (OmGroup* g : link_.lib.ordered_groups) {
        // Each bound is passed as an empty block, so that an exclusive end is accepted: with the
        // range 0x1000-0x1FFF a high of 0x2000 passes, because the address before it is inside. A
        // bound of 0 passes as well.
        auto& lg = model.group(g);
        for (uint32_t x : {lg.low, lg.high})
            if (!range_covers(x, x, g->ranges))
                link_.placement_warning(g->name + " has an out of range address of " + check_address(x, nullptr));
        length_check(lg.high - lg.low, g->name, lg.maxlength);
    }
    for (OmSpace* s : space_order) {
        // What was moved to the null space is not part of the image, so its addresses are not
        // checked.
        if (s == link_.lib.null_space()) continue;
        auto& ls = model.space(s);
        for (uint32_t x : {ls.low, ls.high})
            if (!range_covers(x, x, s->valid_ranges))
                link_.placement_warning(s->name + " has an out of range address of " + check_address(x, s));
        length_check(ls.high - ls.low, s->name, ls.maxlength);
        for (OmSegment* seg : ls.binding_order) {
            auto& lseg = model.segment(seg);
            // A block must lie within one range of the space and, separately, within one range of
            // its segment; an empty list restricts nothing. Blocks that take no room are not
            // checked.
            auto check = [&](uint32_t base, uint32_t top) {
                if (base == top) return;
                if (!range_covers(base, top, s->valid_ranges) || !range_covers(base, top, lseg.ranges))
                    link_.placement_warning(seg->name + " has an out of range address of " + check_address(base, s) +
                                            " to " + check_address(top, s));
                length_check(top - base, seg->name, lseg.maxlength);
            };
            // A copy segment is checked as one extent, while others are checked fragment by
            // fragment, since the fragments of a splittable segment can lie far apart with foreign
            // memory between them.
            if (seg->is_copy) check(lseg.base, lseg.top);
            else
                for (auto& f : seg->bindings) check(f->base, fragment_top(f.get()));
        }
    }
    // For a section type the limit applies to the distance from the lowest base to the highest top
    // across all spaces, not to the sum of the sizes. Fragments at 0x100 to 0x140 and 0x400 to
    // 0x420 measure 0x320, though they hold only 0x60.
    for (int t = 1; t <= 18; ++t) {
        uint32_t maxlength = model.type_limits[static_cast<size_t>(t)].maxlength;
        if (!maxlength) continue;
        bool any = false;
        uint32_t low = 0, high = 0;
        for (OmSpace* s : space_order)
            for (OmSegment* seg : model.space(s).binding_order)
                if (!seg->is_copy)
                    for (auto& f : seg->bindings)
                        if (auto* sec = f->module->section(f->section); sec && sec->type == t) {
                            low = any ? std::min(low, f->base) : f->base;
                            high = any ? std::max(high, fragment_top(f.get())) : fragment_top(f.get());
                            any = true;
                        }
        if (any && high - low > maxlength)
            link_.link_warning(1, {std::to_string(high - low) + " is larger than section type maxlength " +
                                   std::to_string(maxlength)});
    }
}

}  // namespace velmora::link
