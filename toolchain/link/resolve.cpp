// External resolution and library search, command pre-processing, re-reading
// symbol values at their bound addresses, and the undefined-symbol checks
// (see core.h).
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <set>

#include "core.h"

namespace velmora::link {

using objlib::GlobalSymbol;
using objlib::OmDirectoryEntry;
using objlib::OmGroup;
using objlib::OmModule;
using objlib::OmSegment;
using objlib::OmSpace;

namespace {

// Settles names and values around binding. resolve_externals walks the symbol table and has
// search_libraries find a member for a symbol that is referred to but undefined. A loaded member
// is appended to link_.modules, where note_new_libraries looks for further libraries, so loading
// and searching feed each other until nothing new turns up. preprocess_commands applies renaming,
// ordering and copying commands to segments, spaces and groups. reread_externals evaluates
// definitions again from the module files and needs the section bases bound, and
// check_undefined_symbols reports symbols left undefined or defined in the null space.
bool referenced(const GlobalSymbol& s) { return !s.references.empty(); }

}  // namespace

// ---- resolution

namespace {

// The index and the lookup must both build their keys here, or equal names would miss each other.
// Without case sensitivity foo_1 and Foo_1 share the key FOO_1. The unsigned char cast is needed
// because toupper is undefined for negative values other than EOF.
std::string name_key(const std::string& name, bool case_sensitive) {
    if (case_sensitive) return name;
    std::string key = name;
    for (auto& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace

// Returns a cached index, rebuilt when the number of directory entries or the case option has
// changed. It stores positions, and a change inside an entry that leaves the count alone goes
// unnoticed, so a place has to be checked again before use. A rebuild for the same library ends
// the life of the reference returned.
const LinkCore::LibraryIndex& LinkCore::library_index(OmModule* library) {
    auto& slot = library_indexes_[library];
    bool sensitive = link_.options.case_sensitive;
    if (slot && slot->entries == library->directories.size() && slot->case_sensitive == sensitive) return *slot;
    slot = std::make_unique<LibraryIndex>();
    slot->entries = library->directories.size();
    slot->case_sensitive = sensitive;
    for (uint32_t e = 0; e < library->directories.size(); ++e) {
        const auto& entry = library->directories[e];
        if (!entry) continue;
        for (uint32_t k = 0; k < entry->publics.size(); ++k) {
            const std::string& name = entry->publics[k].second;
            slot->by_name[name_key(name, sensitive)].push_back({e, k});
            // A public ~foo is listed twice, as ~foo in by_name and as foo in by_deferred_name, so
            // search_library can choose by the state of deferral_ without building another index.
            if (!name.empty() && name[0] == '~')
                slot->by_deferred_name[name_key(name.substr(1), sensitive)].push_back({e, k});
        }
    }
    return *slot;
}

// modules_seen_ is a cursor that persists between calls, so a module is examined once. This relies
// on link_.modules growing at its end only; a module inserted before the cursor would be missed.
bool LinkCore::note_new_libraries() {
    bool added = false;
    for (; modules_seen_ < link_.modules.size(); ++modules_seen_) {
        OmModule* m = link_.modules[modules_seen_];
        if (m->is_library()) {
            libraries_.push_back(m);
            added = true;
        }
    }
    return added;
}

void LinkCore::resolve_externals() {
    deferral_ = true;
    auto& lib = link_.lib;
    // Only a library provides a symbol, and a library comes only from the
    // modules loaded: without one there is nothing to search for.
    note_new_libraries();
    if (libraries_.empty()) {
        lib.tilde_mode = 0;
        return;
    }
    lib.tilde_mode = 1;
    // The symbols are tried in the order of a walk over the symbol table
    // (bucket by bucket, the newest first in each), and after every library
    // module loaded the walk starts again from the front. Only the symbols
    // that may still want a library are kept waiting: one defined or put off
    // stays so, and one no library provides stays unprovided while no
    // library is added; one not referred to is looked at again after a load.
    auto walk_order = [](const GlobalSymbol* a, const GlobalSymbol* b) {
        // Buckets go upward and serials downward: serials 7 and 9 in bucket 2 and serial 1 in
        // bucket 5 are visited as 9, 7, 1. The set keeps one element per pair of bucket and
        // serial, so a symbol's pair must be its own.
        return a->bucket != b->bucket ? a->bucket < b->bucket : a->serial > b->serial;
    };
    std::set<GlobalSymbol*, decltype(walk_order)> waiting(walk_order);
    std::vector<GlobalSymbol*> unreferenced, unprovided;
    lib.for_each_global_symbol([&](const GlobalSymbol& s) { waiting.insert(const_cast<GlobalSymbol*>(&s)); });
    uint64_t seen = lib.newest_symbol_serial();
    size_t libraries = libraries_.size();
    while (!waiting.empty()) {
        GlobalSymbol* s = *waiting.begin();
        waiting.erase(waiting.begin());
        // A symbol can gain its definition while it waits, because a module loaded for another
        // symbol may define it too.
        if (s->definition || deferred_set_.count(s)) continue;
        if (!referenced(*s)) {
            unreferenced.push_back(s);
            continue;
        }
        // The result is also true when the symbol was merely put off, so a new walk does not prove
        // that a module was loaded.
        if (!search_libraries(s)) {
            unprovided.push_back(s);
            continue;
        }
        // A new walk: what it meets that the last one did not look at yet.
        lib.for_each_global_symbol_after(seen,
                                         [&](const GlobalSymbol& n) { waiting.insert(const_cast<GlobalSymbol*>(&n)); });
        seen = lib.newest_symbol_serial();
        // The loaded module may refer to symbols that had no references before. The set sorts them
        // back into their place in the walk.
        waiting.insert(unreferenced.begin(), unreferenced.end());
        unreferenced.clear();
        note_new_libraries();
        if (libraries_.size() != libraries) {
            libraries = libraries_.size();
            waiting.insert(unprovided.begin(), unprovided.end());
            unprovided.clear();
        }
    }
    deferral_ = false;
    link_.lib.tilde_mode = 0;
    // With deferral_ off, search_library leaves by_deferred_name aside, so a symbol foo that was
    // put off is now matched against publics listed as foo and not against ~foo.
    for (GlobalSymbol* s : std::vector<GlobalSymbol*>(deferred_)) {
        if (s->definition) continue;
        if (!search_libraries(s)) break;
    }
    deferral_ = true;
}

// Libraries loaded since the last call are picked up first. The order in libraries_ then decides
// who is asked first, and the first success ends the search.
bool LinkCore::search_libraries(GlobalSymbol* symbol) {
    note_new_libraries();
    // By place: a library module loaded meanwhile may add a library.
    for (size_t i = 0; i < libraries_.size(); ++i)
        if (search_library(libraries_[i], symbol)) return true;
    return false;
}

// Returns true when the symbol got a definition or was put off, and false when no member listing
// the name led to either. The index is used only to collect places, before any member is loaded,
// since loading may reach back into the index cache.
bool LinkCore::search_library(OmModule* library, GlobalSymbol* symbol) {
    const LibraryIndex& index = library_index(library);
    const std::string key = name_key(symbol->name, index.case_sensitive);
    // The members that list the name, in directory order; in each only the
    // first public that names it counts. While deferral is on, a deferred
    // public counts by the name it puts off and never by its own.
    std::vector<std::pair<uint32_t, uint32_t>> places;
    auto add = [&](const std::unordered_map<std::string, LibraryIndex::Places>& by, bool deferred) {
        auto at = by.find(key);
        if (at == by.end()) return;
        for (auto [e, k] : at->second) {
            const auto& entry = library->directories[e];
            if (!entry || k >= entry->publics.size()) continue;
            const std::string& name = entry->publics[k].second;
            bool marked = !name.empty() && name[0] == '~';
            if (deferred || !(deferral_ && marked)) places.push_back({e, k});
        }
    };
    add(index.by_name, false);
    if (deferral_) add(index.by_deferred_name, true);
    // Sorting by entry and then by public gives directory order: (3,1), (1,4), (1,2) become (1,2),
    // (1,4), (3,1). The loop then takes (1,2), skips (1,4) because entry 1 is done, and goes on to
    // (3,1).
    std::sort(places.begin(), places.end());
    uint32_t done = UINT32_MAX;
    for (auto [e, k] : places) {
        if (e == done) continue;
        done = e;
        auto& entry = library->directories[e];
        if (!entry || entry->loaded || entry->deleted || entry->publics.empty()) continue;
        const std::string& name = entry->publics[k].second;
        if (deferral_ && !name.empty() && name[0] == '~') {
            deferred_.push_back(symbol);
            deferred_set_.insert(symbol);
            return true;
        }
        // Set before the load and left set if it fails, so a member is tried at most once here.
        // When the symbol is still undefined afterwards, the loop moves on to the next member.
        entry->loaded = true;
        load_library_module(entry.get());
        if (link_.options.trace && link_.command_log)
            std::fprintf(link_.command_log, "DEBUG Loading library Module: %s File: %s To resolve XREF: <%s>\n",
                         entry->member ? entry->member->module_name.c_str() : "", library->file_name.c_str(),
                         symbol->name.c_str());
        if (symbol->definition) return true;
    }
    return false;
}

// The local lib is the library module, not the object link_.lib. The member becomes a module of
// its own that opens the library's file again and reads from the entry's offset; entry and module
// then point at each other.
bool LinkCore::load_library_module(OmDirectoryEntry* entry) {
    if (!entry->library) {
        link_.link_warning(31, {"library structure"});
        return false;
    }
    if (entry->library->file_name.empty()) {
        link_.link_warning(31, {"library filename"});
        return false;
    }
    OmModule* lib = entry->library;
    // The counter goes up even if opening fails, so file numbers can have gaps.
    OmModule* m =
        link_.lib.open_module(++link_.file_counter, lib->file_name, lib->mode.empty() ? "rb" : lib->mode, lib->image);
    if (!m) {
        link_.lib.warning(2, lib->file_name.c_str());
        return false;
    }
    m->path = lib->path;
    m->directory = entry;
    entry->member = m;
    // The member starts where its directory entry says.
    link_.lib.om_seek(m, static_cast<long>(entry->offset));
    // Part 9 is read before is_library is asked. A member that is itself a library gets no further
    // parts here; others get parts 0 to 3 in order, and part 4 only with the debug option.
    link_.lib.set_part(9, m);
    if (!m->is_library()) {
        for (int part = 0; part <= 3; ++part) link_.lib.set_part(part, m);
        if (link_.options.debug) link_.lib.set_part(4, m);
    }
    // The stream is given back, so a loaded member holds no file open. Later passes get a stream
    // of their own through pass_stream.
    link_.lib.release_pass_stream(m->stream);
    m->stream = nullptr;
    m->open = false;
    // Appending comes last, so a member that failed to open never appears in the list. A member
    // that is a library is found here by the next note_new_libraries.
    link_.modules.push_back(m);
    return true;
}

// ---- pre-processing

void LinkCore::preprocess_commands() {
    auto& cmds = link_.model.commands;
    // Commands take effect in list order, so a name changed by one is seen changed by those after
    // it. erase returns the next command, which is why the cases that remove one continue past the
    // increment.
    for (auto it = cmds.begin(); it != cmds.end();) {
        switch (it->kind) {
            case CommandKind::Change:
                change_name(it->first_name, it->second_name);
                it = cmds.erase(it);
                continue;
            case CommandKind::Copy:
                add_copy(*it);
                it = cmds.erase(it);
                continue;
            // An Order command stays in the list after it is applied, while a Sequence command
            // does the same ordering and is removed.
            case CommandKind::Order: order_name(it->first_name); break;
            case CommandKind::Sequence:
                order_name(it->first_name);
                it = cmds.erase(it);
                continue;
            case CommandKind::Splittable: add_splittable(it->first_name); break;
            default: break;
        }
        ++it;
    }
}

void LinkCore::order_name(const std::string& name) {
    auto& model = link_.model;
    NameBinding b = lookup_name(name);
    switch (b.kind) {
        case NameBinding::Group: {
            auto& og = link_.lib.ordered_groups;
            // A group named twice keeps its first place in the order.
            if (std::find(og.begin(), og.end(), b.group) == og.end()) og.push_back(b.group);
            model.group(b.group).mark = 1;
            for (OmSpace* s : b.group->spaces) order_space(s);
            break;
        }
        case NameBinding::Space: order_space(b.space); break;
        case NameBinding::Segment:
            for (OmSegment* seg : segments_named(b.segment)) order_segment(seg);
            break;
        case NameBinding::Type:
            for (auto& s : link_.lib.spaces())
                for (auto& seg : s->segments) {
                    if (seg->bindings.empty()) continue;
                    // The first binding speaks for the whole segment: only its section's type is
                    // compared.
                    auto& f = seg->bindings.front();
                    auto* sec = f->module->section(f->section);
                    if (sec && sec->type == b.type) order_segment(seg.get());
                }
            break;
        default: break;
    }
}

void LinkCore::add_copy(const LinkCommand& c) {
    OmSegment* seg = link_.lib.find_segment(c.first_name.c_str());
    if (!seg) {
        link_.link_warning(38, {c.first_name});
        return;
    }
    OmSpace* space = link_.lib.find_space_by_name(c.second_name.c_str());
    if (!space) {
        link_.link_warning(40, {c.second_name});
        return;
    }
    // Kept as space and then segment, the reverse of the command. Both lookups have succeeded by
    // now, so a rejected command leaves no request for add_splittable to find.
    copy_requests_.insert(copy_requests_.begin(), {c.second_name, c.first_name});
    // Tells a given address of 0 apart from no address, since address is 0 in both cases.
    bool at = c.expression != nullptr;
    uint32_t address = at ? eval_link_expr(c.expression.get()) : 0;
    for (OmSegment* s : segments_named(c.first_name)) {
        auto& t = link_.model.add_copy_target(s, space->name, at ? 1 : 0, address);
        if (!c.ranges.empty())
            t.ranges = {
                AddressRange{eval_link_expr(c.ranges.front().low.get()), eval_link_expr(c.ranges.front().high.get())}};
    }
}

void LinkCore::add_splittable(const std::string& name) {
    // Only copies requested earlier in the command list are seen here. The warning does not stop
    // the command, and the segments are still marked splittable.
    for (auto& [space, segment] : copy_requests_)
        if (objlib::OmContext::name_cmp(segment, name) == 0) link_.link_warning(53, {name});
    OmSegment* seg = link_.lib.find_segment(name.c_str());
    if (!seg) {
        link_.link_warning(42, {"WARNING: Invalid segment \"" + name + "\" in SPLITTABLE command"});
        return;
    }
    for (OmSegment* s : segments_named(name)) splittable_.insert(splittable_.begin(), s);
}

// Hands the bindings over and leaves the source segment in place but empty. A move onto itself
// must return at once: the loop would append to the vector it is walking, and the clear would then
// drop everything.
void LinkCore::move_fragments(OmSegment* from, OmSegment* to) {
    if (from == to) return;
    OmSpace* target = to->space;
    for (auto& f : from->bindings) {
        auto* sec = f->module->section(f->section);
        if (sec && from->space != target) {
            // The section takes the target space's number in its own module.
            uint32_t n = link_.lib.local_space_number(f->module, target->name.c_str());
            if (n == 0) {
                uint16_t highest = 0;
                for (auto& e : f->module->space_map) highest = std::max(highest, e.local);
                // Local space numbers belong to one module, and 0 means the space has none there.
                // With 1, 2 and 5 in use the target gets 6; with an empty map it gets 1.
                n = highest + 1u;
                f->module->space_map.push_back({static_cast<uint16_t>(n), target, target->number});
            }
            sec->space_number = static_cast<uint16_t>(n);
        }
        if (sec) sec->name = to->name;
        // Has to come before the move on the next line, after which f no longer holds the binding.
        f->segment = to;
        to->bindings.push_back(std::move(f));
    }
    from->bindings.clear();
    auto& order = link_.model.space(from->space).binding_order;
    // Must be recorded before the erase below. The ordering then passes to the receiving segment,
    // which would otherwise lose it with the rename.
    bool was_ordered = std::find(order.begin(), order.end(), from) != order.end();
    order.erase(std::remove(order.begin(), order.end(), from), order.end());
    if (was_ordered) order_segment(to);
}

// What the first name denotes selects the action, and what the second denotes refines it. A space
// joins a group of the second name, or is renamed when neither group nor space has it; a group
// merges with another group. An unknown first name, or a space given another space's name, ends in
// warning 40.
void LinkCore::change_name(const std::string& first, const std::string& second) {
    NameBinding b = lookup_name(first);
    OmSpace* target = link_.lib.find_space_by_name(second.c_str());
    OmGroup* group = link_.lib.find_group(second.c_str());
    if (b.kind == NameBinding::Segment) {
        for (OmSegment* seg : segments_named(first)) {
            // A segment emptied by an earlier change still exists under its old name, so it can
            // turn up here with nothing left to move.
            if (seg->bindings.empty()) continue;
            if (target) {  // a move into another space
                move_fragments(seg, link_.lib.find_or_add_segment(target, seg->name));
                continue;
            }
            // A rename, or a merge into the segment of that name (moved first
            // into that segment's space).
            OmSegment* existing = link_.lib.find_segment(second.c_str());
            OmSpace* space = existing ? existing->space : seg->space;
            move_fragments(seg, link_.lib.find_or_add_segment(space, second));
        }
        return;
    }
    if (b.kind == NameBinding::Space && group) {
        if (b.space->group) link_.lib.remove_space_from_group(b.space->group, b.space);
        link_.lib.add_space_to_group(group, b.space);
        return;
    }
    if (b.kind == NameBinding::Space && !target) {
        b.space->name = second;
        return;
    }
    if (b.kind == NameBinding::Group && group && group != b.group) {
        // The second group's spaces join the first; its placement is taken
        // over when the first has none.
        auto& into = link_.model.group(b.group);
        auto& from = link_.model.group(group);
        // Walks a copy, since taking a space out of the group changes the list being walked.
        for (OmSpace* s : std::vector<OmSpace*>(group->spaces)) {
            link_.lib.remove_space_from_group(group, s);
            link_.lib.add_space_to_group(b.group, s);
        }
        if (from.located) {
            if (into.located) link_.link_warning(11, {b.group->name + " and " + group->name});
            else {
                into.located = true;
                into.low = into.high = from.low;
            }
        }
        if (!into.maxlength) into.maxlength = from.maxlength;
        for (auto& r : group->ranges) insert_range(b.group->ranges, r);
        group->ranges.clear();
        return;
    }
    link_.link_warning(40, {second});
}

// ---- symbols at their bound addresses

void LinkCore::reread_externals() {
    std::vector<objlib::OmVariable*> definitions;
    link_.lib.for_each_global_symbol([&](const GlobalSymbol& s) {
        // A definition without a file or an expression offset cannot be read again and keeps the
        // value it has.
        if (s.definition && s.definition->module && !s.definition->module->file_name.empty() &&
            s.definition->info().expr_offset > 0)
            definitions.push_back(s.definition);
    });
    // Each module file is opened once for all of its symbols.
    std::stable_sort(definitions.begin(), definitions.end(), [](auto* a, auto* b) { return a->module < b->module; });
    OmModule* open = nullptr;
    std::FILE* f = nullptr;
    std::FILE* saved = nullptr;
    // Gives the module its former stream back and does nothing when none is open. It must run
    // before moving to another module, or the earlier one would be left with a released stream.
    auto close = [&]() {
        if (!open) return;
        link_.lib.release_pass_stream(f);
        open->stream = saved;
        open = nullptr;
        f = nullptr;
    };
    for (auto* def : definitions) {
        if (def->module != open) {
            close();
            open = def->module;
            saved = open->stream;
            f = link_.lib.pass_stream(open);
            if (!f) {
                link_.link_warning(31, {open->file_name});
                open->stream = saved;
                open = nullptr;
                continue;
            }
            open->stream = f;
        }
        if (!f) continue;
        objlib::OmSymbolFields& fields = def->edit();
        // When the seek fails, the definition keeps its earlier value and its unresolved mark.
        if (!link_.lib.om_seek(open, fields.expr_offset)) continue;
        // Set for each definition, because neighbours in the sorted list share a module but not
        // necessarily a section.
        link_.lib.current_section = def->section;
        fields.unresolved = nullptr;
        def->value = link_.lib.om_eval_expr(open, &fields.unresolved);
    }
    close();
    if (auto text = link_.lib.resolve_pending()) link_.link_warning(55, {*text});
    reread_start_address();
}

// The start address a module gives is an expression of its sections' bases
// (or a plain number): the modules' trailers are read now that the bases are
// bound. The first module that gives one sets it.
void LinkCore::reread_start_address() {
    auto& lib = link_.lib;
    const std::vector<OmModule*> linked = link_.linked_modules();
    for (OmModule* m : linked) {
        objlib::OmVariable* w6 = lib.find_variable("W6", m);
        // A module whose W6 is absent or zero is passed over without opening its file.
        if (!w6 || w6->value == 0 || m->file_name.empty()) continue;
        std::FILE* f = lib.pass_stream(m);
        if (!f) {
            link_.link_warning(31, {m->file_name});
            continue;
        }
        std::FILE* saved = m->stream;
        OmModule* current = lib.current_module();
        int saved_part = lib.current_part;
        m->stream = f;
        m->at_eof = false;
        lib.set_part(6, m);
        // Reading part 6 is a detour: the current part, current module and stream go back to what
        // they were, so the caller's state does not depend on how many trailers were read.
        lib.current_part = saved_part;
        lib.set_current_module(current);
        lib.release_pass_stream(f);
        m->stream = saved;
    }
}

// ---- undefined symbols

void LinkCore::undefined_report(GlobalSymbol& s, int index, const std::string& segment) {
    // The module of the first reference is added when that reference is an external, stored as 'X'
    // plus 0x80: foo first referred to from main.o is reported as foo (main.o).
    std::string name = s.name;
    if (!s.references.empty()) {
        auto* ref = s.references.front();
        if (ref && static_cast<char>(ref->letter - 0x80) == 'X' && ref->module && !ref->module->file_name.empty())
            name = s.name + " (" + ref->module->file_name + ")";
    }
    if (index == 58) link_.link_warning(58, {name, segment});
    else link_.link_warning(24, {name});
}

void LinkCore::check_undefined_symbols() {
    OmSpace* null = link_.lib.null_space();
    // A missing module, binding or segment counts as outside the null space, so a reference from
    // an unbound section is treated below as one that needs the symbol.
    auto in_null = [&](OmModule* m, uint32_t section) {
        auto* b = m ? link_.lib.find_binding(m, section) : nullptr;
        return b && b->segment && b->segment->space == null;
    };
    std::vector<GlobalSymbol*> symbols;
    link_.lib.for_each_global_symbol([&](const GlobalSymbol& s) { symbols.push_back(const_cast<GlobalSymbol*>(&s)); });
    for (GlobalSymbol* s : symbols) {
        if (s->definition) {
            auto* def = s->definition;
            if (!in_null(def->module, def->section) || s->references.empty()) continue;
            bool counts = false;
            for (auto* ref : s->references) {
                // One section outside the null space is enough. A symbol in the null space used
                // from sections 1 and 2 is passed over if both are there too, and reported with 58
                // if section 2 is not.
                for (uint32_t sec : ref->info().sections)
                    if (!in_null(ref->module, sec)) counts = true;
                if (counts) break;
            }
            if (!counts) continue;
            auto* b = link_.lib.find_binding(def->module, def->section);
            undefined_report(*s, 58, b && b->segment ? b->segment->name : "");
            continue;
        }
        // A symbol without a definition is reported whether or not anything refers to it.
        undefined_report(*s, 24, {});
    }
}

}  // namespace velmora::link
