// The linker's data model (see model.h).
#include "model.h"

#include <algorithm>
#include <cctype>

namespace velmora::link {

// Keeps the linker's side records for library spaces, segments and groups, with helpers for sorted
// ranges, node bit sets and section type names. A record is made on the first request for its
// library object and linked both ways: it points at the object, and the object's host field points
// back. Later requests follow host, so callers share one mutable record per object.
AddressRange new_value_pair(uint32_t low, uint32_t high) { return AddressRange{low, high}; }

void insert_range(std::vector<AddressRange>& list, AddressRange range) {
    // Searching for the upper bound puts a range after those with the same low address.
    // Overlapping ranges stay separate entries.
    auto at = std::upper_bound(list.begin(), list.end(), range,
                               [](const AddressRange& a, const AddressRange& b) { return a.low < b.low; });
    list.insert(at, range);
}

// Node 1 is the top bit of byte 0; node 10 gives byte 1, mask 0x40. Zero and numbers past the last
// byte are ignored.
void nodeset_add(NodeSet& set, uint32_t n) {
    if (n == 0 || (n - 1) / 8 >= set.bytes.size()) return;
    set.bytes[(n - 1) / 8] |= static_cast<uint8_t>(0x80 >> ((n - 1) % 8));
}

bool nodeset_has(const NodeSet& set, uint32_t n) {
    if (n == 0 || (n - 1) / 8 >= set.bytes.size()) return false;
    return set.bytes[(n - 1) / 8] & (0x80 >> ((n - 1) % 8));
}

bool nodeset_merge(NodeSet& set, const NodeSet& source) {
    bool changed = false;
    // Only the bytes both sets have are merged, so the target never grows.
    for (size_t i = 0; i < set.bytes.size() && i < source.bytes.size(); ++i) {
        uint8_t merged = set.bytes[i] | source.bytes[i];
        if (merged != set.bytes[i]) changed = true;
        set.bytes[i] = merged;
    }
    return changed;
}

bool nodeset_has_first(const NodeSet& set, uint32_t n) {
    // Zero nodes answers false, not vacuously true.
    if (n == 0) return false;
    for (uint32_t k = 1; k <= n; ++k)
        if (!nodeset_has(set, k)) return false;
    return true;
}

std::optional<int> section_type_of_name(const std::string& name) {
    auto at = [&](size_t i) {
        // Reading past the end gives NUL, which matches no letter, so short names need no length
        // checks.
        return i < name.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[i]))) : '\0';
    };
    auto third = [&](int p, int r, int d) -> std::optional<int> {
        switch (at(2)) {
            case 'P': return p;
            case 'R': return r;
            case 'D': return d;
            default: return std::nullopt;
        }
    };
    switch (at(0)) {
        case 'A': return at(1) == 'S' ? third(1, 2, 3) : std::nullopt;
        case 'Z':
            if (at(1) == 'C') return third(7, 8, 9);
            if (at(1) == 'M') return 18;
            return std::nullopt;
        case 'C':
            switch (at(1)) {
                case 'P': return 10;
                case 'R': return 11;
                case 'D': return 12;
                default: return std::nullopt;
            }
        case 'B': return 13;
        case 'E':
            // EA needs a known third letter: "ead" gives 6, while "EA" alone gives no type and
            // does not fall through to 14.
            if (at(1) == 'A') {
                if (at(2) == 'P') return 4;
                if (at(2) == 'R') return 5;
                if (at(2) == 'D') return 6;
                return std::nullopt;
            }
            if (at(1) == 'Z') return 16;
            return 14;
        case 'M': return 15;
        case 'T': return 17;
        default: return std::nullopt;
    }
}

LinkSpace& LinkModel::space(objlib::OmSpace* s) {
    if (!s->host) {
        // A deque keeps its elements in place as it grows at the end, so the host pointers stay
        // valid; a vector would move them.
        spaces_.emplace_back();
        spaces_.back().space = s;
        s->host = &spaces_.back();
    }
    return *static_cast<LinkSpace*>(s->host);
}

LinkSegment& LinkModel::segment(objlib::OmSegment* s) {
    if (!s->host) {
        segments_.emplace_back();
        segments_.back().segment = s;
        // Numbers follow the order of first requests, so an earlier lookup changes later segments'
        // numbers.
        segments_.back().number = next_segment_number++;
        s->host = &segments_.back();
    }
    return *static_cast<LinkSegment*>(s->host);
}

LinkGroup& LinkModel::group(objlib::OmGroup* g) {
    if (!g->host) {
        groups_.emplace_back();
        groups_.back().group = g;
        g->host = &groups_.back();
    }
    return *static_cast<LinkGroup*>(g->host);
}

void LinkModel::clear_type_limits() {
    for (auto& t : type_limits) t = SectionTypeLimit{};
}

CopyTarget& LinkModel::add_copy_target(objlib::OmSegment* seg, const std::string& space_name, uint8_t at_flag,
                                       uint32_t at_address) {
    auto& targets = segment(seg).copy_targets;
    for (auto& t : targets)
        if (objlib::OmContext::name_cmp(t.space_name, space_name) == 0) return t;
    CopyTarget t;
    t.space_name = space_name;
    t.at_flag = at_flag;
    t.at_address = at_address;
    // Inserting at the front shifts the other targets, so references returned earlier for this
    // segment must not be kept.
    targets.insert(targets.begin(), std::move(t));
    return targets.front();
}

}  // namespace velmora::link
