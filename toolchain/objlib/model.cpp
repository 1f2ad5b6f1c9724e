// The global model that reading builds: address spaces, their segments,
// groups of spaces, the binding of every module section to its segment and
// copy segments, with the module-local numbering of spaces and groups.
#include <algorithm>

#include "objlib.h"

namespace velmora::objlib {

namespace {

const char kDefaultSpace[] = "* Default *";

template <class T>
T* mapped(const std::vector<OmMapEntry>& map, uint32_t local) {
    for (auto& e : map)
        if (e.local == local) return static_cast<T*>(e.entry);
    return nullptr;
}

}  // namespace

OmSpace* OmContext::find_space_by_name(const char* name) {
    if (!name) return nullptr;
    for (auto& s : spaces_)
        if (name_cmp(s->name.c_str(), name) == 0) return s.get();
    return nullptr;
}

OmSpace* OmContext::find_space_by_number(uint32_t number) {
    for (auto& s : spaces_)
        if (s->number == number) return s.get();
    return nullptr;
}

int OmContext::space_id(const std::string& name, const std::optional<std::string>& second) {
    if (OmSpace* s = find_space_by_name(name.c_str())) return s->number;
    if (spaces_.empty()) next_space_number_ = 1;
    auto s = std::make_unique<OmSpace>();
    s->number = static_cast<uint16_t>(next_space_number_++);
    s->name = name;
    s->second_name = second;
    if (name == "NULL") null_space_ = s.get();
    spaces_.push_back(std::move(s));
    return spaces_.back()->number;
}

OmSpace* OmContext::define_space(uint32_t local, const char* name, const char* second) {
    if (!current_) {
        fatal(69);
        return nullptr;
    }
    return map_space(current_, local, name, second, true);
}

OmSpace* OmContext::map_space(OmModule* m, uint32_t local, const char* name, const char* second, bool warn_zero) {
    std::string given = name ? name : kDefaultSpace;
    if (local == 0 && warn_zero) warning(14, "0");
    if (OmSpace* s = mapped<OmSpace>(m->space_map, local)) {
        if (s->name == kDefaultSpace) {
            if (given != kDefaultSpace) s->name = given;
            return s;
        }
        if (name_cmp(s->name, given) == 0) fatal(10);
        return nullptr;
    }
    if (given != kDefaultSpace) {
        for (auto& e : m->space_map) {
            if (e.local != 0 && name_cmp(static_cast<OmSpace*>(e.entry)->name, given) == 0) {
                fatal(9);
                return nullptr;
            }
        }
    }
    // The space of the name, made when there is none (as space_id makes
    // it): found once, not again by the number space_id gives.
    OmSpace* s = find_space_by_name(given.c_str());
    if (!s) {
        std::optional<std::string> sec;
        if (second) sec = second;
        space_id(given, sec);
        s = spaces_.back().get();
    }
    const int number = s->number;
    // A module maps a few spaces (three, most often): room for four made
    // with the first, not grown one by one.
    if (m->space_map.empty()) m->space_map.reserve(4);
    m->space_map.push_back({static_cast<uint16_t>(local), s, static_cast<uint16_t>(number)});
    return s;
}

OmSpace* OmContext::local_space(OmModule* m, uint32_t local) {
    return m ? mapped<OmSpace>(m->space_map, local) : nullptr;
}

const std::string* OmContext::local_space_name(OmModule* m, uint32_t local) {
    OmSpace* s = local_space(m, local);
    return s ? &s->name : nullptr;
}

uint32_t OmContext::local_space_number(OmModule* m, const char* name) {
    if (!m || !name) return 0;
    for (auto& e : m->space_map)
        if (name_cmp(static_cast<OmSpace*>(e.entry)->name.c_str(), name) == 0) return e.local;
    return 0;
}

OmSpace* OmContext::space_of_segment_name(const char* name) {
    for (auto& s : spaces_)
        for (auto& seg : s->segments)
            if (!seg->is_copy && name_cmp(seg->name.c_str(), name) == 0) return s.get();
    return nullptr;
}

uint32_t OmContext::list_max_value(const std::vector<OmRange>& ranges) {
    uint32_t best = 0;
    for (auto& r : ranges) best = std::max(best, r.high);
    return best;
}

uint32_t OmContext::space_highest_end(const OmSpace* space) const {
    if (!space) return 0;
    uint32_t best = std::max(list_max_value(space->valid_ranges), list_max_value(space->free_ranges));
    if (space->group) best = std::max(best, list_max_value(space->group->ranges));
    return best;
}

OmSegment* OmContext::find_segment(const char* name, const OmSpace* space) {
    return name ? find_named_segment(name, space) : nullptr;
}

OmSegment* OmContext::find_named_segment(const std::string& name, const OmSpace* space) {
    auto it = segment_index_.find(fold(name));
    if (it == segment_index_.end()) return nullptr;
    // The first in space order, and within a space the first made. A
    // segment in the space asked for is in it by its name too; a space's
    // place is looked for only when another segment of the name competes
    // (a name is mostly one segment's).
    auto place = [this](const OmSpace* s) {
        size_t at = 0;
        while (at < spaces_.size() && spaces_[at].get() != s) ++at;
        return at;
    };
    OmSegment* best = nullptr;
    size_t best_at = SIZE_MAX;  // best's space's place, once looked for
    for (OmSegment* seg : it->second) {
        if (space && seg->space != space && name_cmp(seg->space->name, space->name) != 0) continue;
        if (!best) {
            best = seg;
            continue;
        }
        if (best_at == SIZE_MAX) best_at = place(best->space);
        const size_t at = place(seg->space);
        if (at < best_at) best = seg, best_at = at;
    }
    return best;
}

OmSegment* OmContext::find_or_add_segment(OmSpace* space, const std::string& name) {
    if (!space) return nullptr;
    if (OmSegment* seg = find_named_segment(name, space)) return seg;
    auto seg = std::make_unique<OmSegment>();
    seg->number = static_cast<uint16_t>(next_segment_number_++);
    seg->name = name;
    seg->space = space;
    segment_index_[fold(name)].push_back(seg.get());
    space->segments.push_back(std::move(seg));
    return space->segments.back().get();
}

OmSegment* OmContext::find_or_add_copy_segment(OmSpace* space, const std::string& name) {
    if (!space) return nullptr;
    for (auto& seg : space->segments)
        if (seg->is_copy && seg->name == name) return seg.get();
    auto seg = std::make_unique<OmSegment>();
    seg->number = static_cast<uint16_t>(next_segment_number_++);
    seg->name = name;
    seg->is_copy = true;
    seg->space = space;
    copy_segments_.push_back(seg.get());
    space->segments.push_back(std::move(seg));
    return space->segments.back().get();
}

const std::string* OmContext::add_copy_name(OmSegment* copy, const std::string& space_name) {
    if (!copy) return nullptr;
    for (auto& n : copy->copy_names)
        if (name_cmp(n, space_name) == 0) return &n;
    copy->copy_names.insert(copy->copy_names.begin(), space_name);
    return &copy->copy_names.front();
}

OmCopyEntry* OmContext::add_copy_entry(OmSegment* copy, OmBinding* binding, uint32_t address) {
    if (!copy || !binding) return nullptr;
    for (auto& e : copy->copy_entries) {
        if (e.binding->module == binding->module && e.binding->section == binding->section) {
            e.address = e.current = address;
            return &e;
        }
    }
    copy->copy_entries.push_back({binding, address, address});
    return &copy->copy_entries.back();
}

OmSection* OmContext::ensure_section(OmModule* m, uint32_t number) {
    if (!m) {
        fatal(69);
        return nullptr;
    }
    if (number > om::kMaxSection) {
        fatal(48);
        return nullptr;
    }
    if (number >= m->sections.size()) m->sections.resize(std::min<size_t>(number + 10, om::kMaxSection + 1));
    if (!m->sections[number]) {
        m->sections[number] = std::make_unique<OmSection>();
        m->sections[number]->mau_size = m->mau_size;
    }
    return m->sections[number].get();
}

OmBinding* OmContext::bind_section(OmModule* m, uint32_t number, const char* name) {
    OmSection* sec = ensure_section(m, number);
    if (!sec) return nullptr;
    OmSpace* space = local_space(m, sec->space_number);
    if (!space) space = map_space(m, sec->space_number, nullptr, nullptr, true);
    if (!space) return nullptr;
    std::string segname = name ? name : "Segment_" + std::to_string(number);
    OmSegment* seg = find_or_add_segment(space, segname);
    if (!seg) return nullptr;
    sec->name = seg->name;
    sec->segment_number = seg->number;
    auto b = std::make_unique<OmBinding>();
    b->module = m;
    b->section = number;
    b->segment = seg;
    OmBinding* binding = b.get();
    seg->bindings.push_back(std::move(b));
    if (!sec->binding) sec->binding = binding;

    if (m->is_library() && !m->directory) {
        OmSpace* mine = local_space(m, sec->space_number);
        for (auto& s : spaces_) {
            for (auto& other_seg : s->segments) {
                if (other_seg->is_copy || name_cmp(other_seg->name, sec->name) != 0) continue;
                for (auto& other : other_seg->bindings) {
                    if (other.get() == binding) continue;
                    OmModule* om = other->module;
                    if (!om || !om->is_library() || om->directory) continue;
                    if (om == m && m->format_type != 3) warning(39, sec->name + " in Module: " + m->file_name);
                    OmSection* osec = om->section(other->section);
                    OmSpace* theirs = osec ? local_space(om, osec->space_number) : nullptr;
                    if (theirs != mine) warning(42, sec->name);
                }
            }
        }
    }
    return binding;
}

OmBinding* OmContext::find_binding(OmModule* m, uint32_t number) {
    const OmSection* sec = m ? m->section(number) : nullptr;
    return sec ? sec->binding : nullptr;
}

void OmContext::remove_module_bindings(OmModule* m) {
    for (auto& sec : m->sections)
        if (sec) sec->binding = nullptr;
    if (data.copies_of && data.copies_of->module == m) {
        data.copies_of = nullptr;
        data.copies.clear();
    }
    // Copy entries may point at bindings of any space: drop them all before
    // any binding goes.
    for (auto& s : spaces_) {
        for (auto& seg : s->segments) {
            auto& cp = seg->copy_entries;
            cp.erase(std::remove_if(cp.begin(), cp.end(), [m](const OmCopyEntry& e) { return e.binding->module == m; }),
                     cp.end());
        }
    }
    for (auto& s : spaces_) {
        for (auto& seg : s->segments) {
            auto& bs = seg->bindings;
            bs.erase(std::remove_if(bs.begin(), bs.end(), [m](const auto& b) { return b->module == m; }), bs.end());
        }
        auto& segs = s->segments;
        for (auto& seg : segs) {
            if (!seg->bindings.empty() || !seg->copy_entries.empty()) continue;
            if (seg->is_copy) {
                copy_segments_.erase(std::remove(copy_segments_.begin(), copy_segments_.end(), seg.get()),
                                     copy_segments_.end());
            } else {
                auto it = segment_index_.find(fold(seg->name));
                if (it != segment_index_.end()) {
                    auto& v = it->second;
                    v.erase(std::remove(v.begin(), v.end(), seg.get()), v.end());
                    if (v.empty()) segment_index_.erase(it);
                }
            }
        }
        segs.erase(std::remove_if(segs.begin(), segs.end(),
                                  [](const auto& seg) { return seg->bindings.empty() && seg->copy_entries.empty(); }),
                   segs.end());
    }
    m->space_map.clear();
    m->group_map.clear();
    // A space is freed when it holds no segment and no open module still maps
    // it (freeing a mapped space would leave that module's map dangling).
    auto still_mapped = [this](const OmSpace* sp) {
        for (auto& mod : modules_)
            for (auto& e : mod->space_map)
                if (e.entry == sp) return true;
        if (internal_)
            for (auto& e : internal_->space_map)
                if (e.entry == sp) return true;
        return false;
    };
    for (auto it = spaces_.begin(); it != spaces_.end();) {
        OmSpace* sp = it->get();
        if (sp->segments.empty() && !still_mapped(sp)) {
            if (sp->group) {
                auto& v = sp->group->spaces;
                v.erase(std::remove(v.begin(), v.end(), sp), v.end());
            }
            if (null_space_ == sp) null_space_ = nullptr;
            it = spaces_.erase(it);
        } else {
            ++it;
        }
    }
    if (spaces_.empty()) next_space_number_ = next_segment_number_ = 1;
}

// ---- groups

int OmContext::group_id(const std::string& name, const std::optional<std::string>& second) {
    for (auto& g : groups_)
        if (name_cmp(g->name, name) == 0) return g->number;
    auto g = std::make_unique<OmGroup>();
    g->number = static_cast<uint16_t>(groups_.empty() ? 1 : groups_.back()->number + 1);
    g->name = name;
    g->second_name = second;
    groups_.push_back(std::move(g));
    return groups_.back()->number;
}

OmGroup* OmContext::define_group(uint32_t local, const char* name, const char* second) {
    OmModule* m = current_;
    if (!m) {
        fatal(69);
        return nullptr;
    }
    std::string given = name ? name : "* Default_" + std::to_string(local) + " *";
    if (local == 0) warning(14, "0");
    if (OmGroup* g = mapped<OmGroup>(m->group_map, local)) {
        if (name_cmp(g->name, given) == 0) fatal(20);
        return nullptr;
    }
    for (auto& e : m->group_map) {
        if (name_cmp(static_cast<OmGroup*>(e.entry)->name, given) == 0) {
            fatal(19);
            return nullptr;
        }
    }
    std::optional<std::string> sec;
    if (second) sec = second;
    int number = group_id(given, sec);
    OmGroup* g = find_group_by_number(static_cast<uint32_t>(number));
    if (!g) {
        fatal(66);
        return nullptr;
    }
    m->group_map.push_back({static_cast<uint16_t>(local), g, static_cast<uint16_t>(number)});
    return g;
}

OmGroup* OmContext::find_group(const char* name) {
    if (!name) return nullptr;
    for (OmGroup* g : ordered_groups)
        if (name_cmp(g->name.c_str(), name) == 0) return g;
    for (auto& g : groups_)
        if (name_cmp(g->name.c_str(), name) == 0) return g.get();
    return nullptr;
}

OmGroup* OmContext::find_group_by_number(uint32_t number) {
    for (auto& g : groups_)
        if (g->number == number) return g.get();
    return nullptr;
}

OmGroup* OmContext::local_group(OmModule* m, uint32_t local) {
    return m ? mapped<OmGroup>(m->group_map, local) : nullptr;
}

const std::string* OmContext::local_group_name(OmModule* m, uint32_t local) {
    OmGroup* g = local_group(m, local);
    return g ? &g->name : nullptr;
}

uint32_t OmContext::local_group_number(OmModule* m, const char* name) {
    if (!m || !name) return 0;
    for (auto& e : m->group_map)
        if (name_cmp(static_cast<OmGroup*>(e.entry)->name.c_str(), name) == 0) return e.local;
    return 0;
}

void OmContext::add_space_to_group(OmGroup* group, OmSpace* space) {
    if (!group) {
        fatal(66);
        return;
    }
    if (!space) {
        fatal(62);
        return;
    }
    space->group = group;
    if (std::find(group->spaces.begin(), group->spaces.end(), space) == group->spaces.end())
        group->spaces.push_back(space);
}

void OmContext::remove_space_from_group(OmGroup* group, OmSpace* space) {
    if (!group || !space) return;
    auto& v = group->spaces;
    v.erase(std::remove(v.begin(), v.end(), space), v.end());
    if (space->group == group) space->group = nullptr;
    if (!v.empty()) return;
    ordered_groups.erase(std::remove(ordered_groups.begin(), ordered_groups.end(), group), ordered_groups.end());
    auto drop_maps = [group](OmModule* mod) {
        auto& gm = mod->group_map;
        gm.erase(std::remove_if(gm.begin(), gm.end(), [group](const OmMapEntry& e) { return e.entry == group; }),
                 gm.end());
    };
    for (auto& mod : modules_) drop_maps(mod.get());
    if (internal_) drop_maps(internal_.get());
    groups_.erase(std::remove_if(groups_.begin(), groups_.end(), [group](const auto& g) { return g.get() == group; }),
                  groups_.end());
}

// ---- records

void OmContext::read_space_record(OmModule* m) {
    uint32_t n = om_get_number(m);
    std::optional<std::string> s1, s2;
    uint32_t g = 0;
    if (!list_ends(m, true)) s1 = om_get_name(m);
    if (!list_ends(m, true)) s2 = om_get_name(m);
    if (!list_ends(m, true)) g = om_get_number(m);
    OmSpace* space = map_space(m, n, s1 ? s1->c_str() : nullptr, s2 ? s2->c_str() : nullptr, true);
    OmGroup* group = local_group(m, g);
    if (!group && g != 0) group = define_group(g, nullptr, s2 ? s2->c_str() : nullptr);
    if (group && space) add_space_to_group(group, space);
}

void OmContext::read_group_record(OmModule* m) {
    uint32_t n = om_get_number(m);
    std::optional<std::string> s1, s2;
    if (!list_ends(m, true)) s1 = om_get_name(m);
    if (!list_ends(m, true)) s2 = om_get_name(m);
    define_group(n, s1 ? s1->c_str() : nullptr, s2 ? s2->c_str() : nullptr);
}

void OmContext::read_copy_record(OmModule* m) {
    std::string s = om_get_name(m);
    OmSpace* space = find_space_by_name(s.c_str());
    OmSegment* copy = nullptr;
    bool first = true;
    for (long last = -1; list_continues(m, last);) {
        uint32_t k = om_get_number(m);
        uint32_t v = om_read_value(m);
        current_section = k;
        OmBinding* binding = find_binding(m, k);
        if (!binding) {
            fatal(70);
            exit_program(-1);
            return;
        }
        if (first) {
            OmSection* sec = m->section(k);
            copy = find_or_add_copy_segment(space, sec ? sec->name : std::string());
            first = false;
        }
        if (!copy) {
            fatal(70);
            exit_program(-1);
            return;
        }
        if (!add_copy_name(copy, space->name) || !add_copy_entry(copy, binding, v)) {
            fatal(64);
            exit_program(-1);
            return;
        }
    }
}

}  // namespace velmora::objlib
