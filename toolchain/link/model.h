// The linker's data model: what the linker knows about the program being
// linked. Spaces, segments and the fragments modules contribute are the
// object-module library's records (made while modules are read); the linker
// keeps its own facts about each of them in the records below, found through
// the library record's host field. Groups, ranges, commands and expressions
// come from the command language.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objlib.h"

namespace velmora::link {

using AddressRange = objlib::OmRange;  // low and high, both inclusive

AddressRange new_value_pair(uint32_t low, uint32_t high);
// Inserts a range into a list kept sorted by low address.
void insert_range(std::vector<AddressRange>& list, AddressRange range);

// The linker's facts about an address space.
struct LinkSpace {
    objlib::OmSpace* space = nullptr;
    bool located = false;
    uint32_t low = 0, high = 0, maxlength = 0;
    std::vector<objlib::OmSegment*> binding_order;
    uint16_t mark = 0;
    bool contains_open = false;
};

struct CopyTarget {
    std::string space_name;
    uint8_t at_flag = 0;
    uint32_t at_address = 0;
    std::vector<AddressRange> ranges;
};

// The linker's facts about a segment.
struct LinkSegment {
    objlib::OmSegment* segment = nullptr;
    uint32_t number = 0;
    uint32_t base = 0, top = 0;
    uint16_t fixed = 0;
    uint32_t maxlength = 0;
    std::vector<AddressRange> ranges;
    std::vector<CopyTarget> copy_targets;  // newest first
    uint16_t mark = 0;
    bool contains_open = false;
};

// The linker's facts about a group of spaces.
struct LinkGroup {
    objlib::OmGroup* group = nullptr;
    bool located = false;
    std::string prefix;
    uint32_t low = 0, high = 0, maxlength = 0;
    uint16_t mark = 0;
};

// Operators of linker expressions, with the codes the command language uses.
enum class ExprOp : uint16_t {
    Plus = 0,
    Minus = 1,
    Times = 2,
    Divide = 3,
    Negate = 4,
    And = 5,
    Or = 6,
    Xor = 7,
    ShiftLeft = 8,
    ShiftRight = 9,
    Not = 10,
    BaseOf = 100,
    CopyBaseOf = 101,
    CopyTopOf = 102,
    FreeMemOf = 103,
    HighAddrOf = 104,
    LengthOf = 105,
    LowAddrOf = 106,
    MaxLengthOf = 107,
    Number = 108,
    TopOf = 109
};

struct LinkExpr {
    ExprOp op = ExprOp::Number;
    std::string name;  // operand of the OF operators
    int32_t value = 0;
    std::unique_ptr<LinkExpr> left, right;
    bool parenthesized = false;  // written in parentheses (no node of its own)
};

struct RangeSpec {
    std::unique_ptr<LinkExpr> low, high;
};

// Kinds of recorded commands, with their codes.
enum class CommandKind : uint16_t {
    Change = 10,
    Copy = 11,
    Order = 13,
    Sequence = 14,
    Overlay = 15,
    Splittable = 16,
    Disperse = 17,
    Define = 20,
    Locate = 21,
    MaxLength = 22,
    StartAddress = 23,
    Range = 24,
    FixRange = 25,
    OrderByAddress = 110
};

struct LinkCommand {
    CommandKind kind = CommandKind::Change;
    std::string first_name, second_name;
    std::vector<RangeSpec> ranges;
    std::unique_ptr<LinkExpr> expression;
};

struct PlacedSegment {
    std::string name;
    bool set = false;
    uint32_t low = 0, high = 0;
};

struct SectionTypeLimit {
    uint32_t maxlength = 0;
    std::vector<AddressRange> ranges;
};

// A bit set over call-graph node numbers 1..n.
struct NodeSet {
    explicit NodeSet(uint32_t nodes) : bytes(nodes / 8 + 1, 0) {}
    std::vector<uint8_t> bytes;
};
void nodeset_add(NodeSet& set, uint32_t n);
bool nodeset_has(const NodeSet& set, uint32_t n);
bool nodeset_merge(NodeSet& set, const NodeSet& source);  // true when any byte changed
bool nodeset_has_first(const NodeSet& set, uint32_t n);   // nodes 1..n all present

// The section type a command name designates (1..18), by its first letters.
std::optional<int> section_type_of_name(const std::string& name);

class LinkModel {
public:
    LinkSpace& space(objlib::OmSpace* s);
    LinkSegment& segment(objlib::OmSegment* s);
    LinkGroup& group(objlib::OmGroup* g);
    void clear_type_limits();
    // The segment's copy target for a space; made and put first when absent.
    CopyTarget& add_copy_target(objlib::OmSegment* segment, const std::string& space_name, uint8_t at_flag,
                                uint32_t at_address);

    std::vector<LinkCommand> commands;
    std::vector<PlacedSegment> placed;
    std::array<SectionTypeLimit, 19> type_limits;
    uint32_t next_segment_number = 1;

private:
    std::deque<LinkSpace> spaces_;
    std::deque<LinkSegment> segments_;
    std::deque<LinkGroup> groups_;
};

}  // namespace velmora::link
