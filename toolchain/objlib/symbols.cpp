// Public and external symbols of all modules read, resolution of public
// values that wait for externals, and the call graph the compiler records.
#include <algorithm>

#include "ieee695.h"
#include "objlib.h"

namespace velmora::objlib {

namespace ieee = velmora::formats::ieee695;

namespace {

std::string after_last_separator(const std::string& s) {
    auto cut = s.find_last_of("/\\");
    return cut == std::string::npos ? s : s.substr(cut + 1);
}

}  // namespace

size_t OmSymbolIndex::slot_of(const std::string& key) const {
    const size_t hash = hash_of(key), mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].newest && !(slots_[i].hash == hash && slots_[i].newest->key == key)) i = (i + 1) & mask;
    return i;
}

void OmSymbolIndex::add(GlobalSymbol* s) {
    if (2 * (used_ + 1) > slots_.size()) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
        for (const Slot& o : old)
            if (o.newest) slots_[slot_of(o.newest->key)] = o;
    }
    Slot& slot = slots_[slot_of(s->key)];
    if (!slot.newest) {
        slot.hash = hash_of(s->key);
        ++used_;
    }
    s->older = slot.newest;
    slot.newest = s;
}

void OmSymbolIndex::remove(GlobalSymbol* s) {
    if (slots_.empty()) return;
    size_t i = slot_of(s->key);
    GlobalSymbol** p = &slots_[i].newest;
    while (*p && *p != s) p = &(*p)->older;
    if (!*p) return;
    *p = s->older;
    if (slots_[i].newest) return;
    // The key's last symbol gone: the slots after it that probed past it
    // move back, so that no probe stops short of them.
    const size_t mask = slots_.size() - 1;
    for (size_t j = (i + 1) & mask; slots_[j].newest; j = (j + 1) & mask) {
        const size_t home = slots_[j].hash & mask;
        const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (stays) continue;
        slots_[i] = slots_[j];
        slots_[j] = Slot{};
        i = j;
    }
    --used_;
}

GlobalSymbol* OmContext::find_global_symbol(const std::string& name) {
    if (refuse_ahead()) return nullptr;
    // Newest first among those of the same folded name.
    for (GlobalSymbol* s = symbol_index_.newest(fold(name)); s; s = s->older)
        if (case_sensitive ? s->name == name : name_cmp(s->name, name) == 0) return s;
    return nullptr;
}

GlobalSymbol* OmContext::add_global_symbol(const std::string& name) {
    if (refuse_ahead()) return nullptr;
    symbol_stamp();  // a rule other than the last stamp's ends the symbols kept
    auto s = std::make_unique<GlobalSymbol>();
    s->name = name;
    s->serial = ++next_symbol_serial_;
    s->bucket = om_hash(name, om::kSymbolBuckets, case_sensitive);
    s->next = symbol_buckets_[s->bucket];
    symbol_buckets_[s->bucket] = s.get();
    s->key = fold(name);
    symbol_index_.add(s.get());
    symbols_.push_back(std::move(s));
    return symbols_.back().get();
}

GlobalSymbol* OmContext::variable_symbol(OmVariable* v) {
    const OmSymbolFields& f = v->info();
    if (f.symbol && f.symbol_stamp == symbol_stamp()) return f.symbol;
    GlobalSymbol* s = find_global_symbol(f.symbol_name);
    if (s) keep_symbol(v, s);
    return s;
}

void OmContext::forget_module_symbols(OmModule* m) {
    std::vector<GlobalSymbol*> touched;
    for (auto& v : m->variables) {
        char letter = static_cast<char>(v->letter - 0x80);
        if ((letter != 'I' && letter != 'X') || v->info().symbol_name.empty()) continue;
        GlobalSymbol* s = variable_symbol(v);
        if (!s) continue;
        if (s->definition == v) s->definition = nullptr;
        auto& refs = s->references;
        refs.erase(std::remove(refs.begin(), refs.end(), v), refs.end());
        touched.push_back(s);
    }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (GlobalSymbol* s : touched) {
        if (s->definition || !s->references.empty()) continue;
        ++symbol_epoch_;
        for (GlobalSymbol** p = &symbol_buckets_[s->bucket]; *p; p = &(*p)->next) {
            if (*p == s) {
                *p = s->next;
                break;
            }
        }
        symbol_index_.remove(s);
        symbols_.erase(std::find_if(symbols_.begin(), symbols_.end(), [s](const auto& p) { return p.get() == s; }));
    }
}

void OmContext::clear_global_symbols() {
    for (auto& m : modules_)
        for (auto& v : m->variables)
            if (v->info().unresolved || v->info().symbol) {
                v->edit().unresolved = nullptr;
                v->edit().symbol = nullptr;
            }
    ++symbol_epoch_;
    if (data.place.module == internal_.get()) data.place = {};
    internal_.reset();
    for (auto& head : symbol_buckets_) head = nullptr;
    symbol_index_.clear();
    symbols_.clear();
}

void OmContext::duplicate_warning(GlobalSymbol* s, OmModule* m) {
    OmModule* old = s->definition && s->definition->module ? s->definition->module : nullptr;
    std::string text = "Public symbol " + s->name + " is already defined in " +
                       after_last_separator(old ? old->module_name : "") + ", loaded from " +
                       after_last_separator(old ? old->file_name : "") + ".  Using version in " +
                       after_last_separator(m->module_name) + ", loaded from " + after_last_separator(m->file_name);
    warning(9, text);
}

OmVariable* OmContext::new_public_variable(uint32_t number, const std::string& name, uint32_t value) {
    GlobalSymbol* s = find_global_symbol(name);
    if (!s) s = add_global_symbol(name);
    OmModule* internal = internal_module();
    if (s->definition) duplicate_warning(s, internal);
    if (number == 0) number = next_host_number_++;
    std::string vname = "I" + std::to_string(number);
    OmVariable* v = find_variable(vname, internal);
    if (v) warning(10, v->name);
    else v = new_variable(vname, internal);
    if (!v) return nullptr;
    v->value = value;
    OmSymbolFields& fields = v->edit();
    fields.symbol_name = s->name;
    keep_symbol(v, s);
    v->section = 0;
    v->module = internal;
    fields.attr_type = 0;
    fields.attr_number = 20;
    fields.attr_third = 0;
    s->definition = v;
    return v;
}

OmVariable* OmContext::public_variable(uint32_t n, OmModule* m) {
    return find_variable('I', n, current_section ? m : internal_module());
}

// In a library the name s is only listed, under the variable's name, in
// the list of the directory entry added last, and null is returned;
// otherwise the global symbol named s is returned, made when missing.
GlobalSymbol* OmContext::module_symbol(OmModule* m, NameList OmDirectoryEntry::*list, char letter, uint32_t number,
                                       const std::string& s) {
    if (m->is_library()) {
        if (!m->last_directory) {
            fatal(67);
            return nullptr;
        }
        (m->last_directory->*list).emplace_back(letter + std::to_string(number), s);
        return nullptr;
    }
    GlobalSymbol* sym = find_global_symbol(s);
    if (!sym) sym = add_global_symbol(s);
    return sym;
}

void OmContext::read_ni(OmModule* m) {
    uint32_t n = om_get_number(m);
    std::string s = om_get_name(m);
    if (tilde_mode != 0 && !s.empty() && s[0] == '~') s.erase(0, 1);
    GlobalSymbol* sym = module_symbol(m, &OmDirectoryEntry::publics, 'I', n, s);
    if (!sym) return;
    if (sym->definition) duplicate_warning(sym, m);
    if (!current_section) {
        new_public_variable(n, s, 0);
        return;
    }
    OmVariable* v = find_variable('I', n, m);
    if (v) {
        duplicate_warning(sym, m);
    } else {
        v = new_numbered_variable('I', n, m);
        if (!v) {
            fatal(71);
            exit_program(-1);
            return;
        }
    }
    v->module = m;
    v->section = current_section;
    v->edit().symbol_name = sym->name;
    keep_symbol(v, sym);
    sym->definition = v;
}

void OmContext::read_external_name(OmModule* m) {
    uint32_t n = om_get_number(m);
    std::string s = om_get_name(m);
    GlobalSymbol* sym = module_symbol(m, &OmDirectoryEntry::externals, 'X', n, s);
    if (!sym) return;
    OmVariable* v = find_variable('X', n, m);
    // A variable named again may be among the symbol's references already;
    // a new one cannot be, and a symbol many modules refer to is not
    // searched once for each of them.
    bool listed = false;
    if (v) {
        warning(10, v->name);
        listed = std::find(sym->references.begin(), sym->references.end(), v) != sym->references.end();
    } else {
        v = new_numbered_variable('X', n, m);
        if (!v) {
            fatal(71);
            exit_program(-1);
            return;
        }
    }
    v->module = m;
    v->edit().symbol_name = sym->name;
    keep_symbol(v, sym);
    if (!listed) {
        // A symbol most often has a few modules referring to it: room for
        // four made with the first, not grown one by one.
        if (sym->references.empty()) sym->references.reserve(4);
        sym->references.push_back(v);
    }
}

void OmContext::read_ati(OmModule* m) {
    uint32_t n = om_get_number(m);
    uint32_t f[3] = {0, 0, 0};
    for (int i = 0; i < 3 && !list_ends(m); ++i) f[i] = om_read_value(m);
    OmVariable* v = public_variable(n, m);
    if (!v) {
        fatal(4);
        return;
    }
    OmSymbolFields& fields = v->edit();
    fields.attr_type = f[0];
    fields.attr_number = f[1];
    fields.attr_third = f[2];
}

void OmContext::read_asi(OmModule* m) {
    uint32_t n = om_get_number(m);
    OmVariable* v = public_variable(n, m);
    if (!v) {
        fatal(0);
        om_read_value(m);
        return;
    }
    OmSymbolFields& fields = v->edit();
    fields.expr_offset = m->read_position;
    fields.unresolved = nullptr;
    v->value = om_eval_expr(m, &fields.unresolved);
    if (fields.attr_number == 21) host_.place_attribute21(*this, v);
}

void OmContext::read_atx(OmModule* m) {
    uint32_t n = om_get_number(m);
    OmVariable* v = find_variable('X', n, m);
    if (!v) fatal(6);
    int field = 0;
    for (long last = -1; list_continues(m, last);) {
        if (!ieee::isNumberStart(peek_byte(m))) {
            om_get_byte(m);
            continue;
        }
        uint32_t x = om_read_value(m);
        if (field == 0 && v) v->edit().attr_type = x;
        else if (field == 2 && v) v->edit().attr_number = x;
        else if (field >= 3) fatal(42);
        ++field;
    }
}

void OmContext::read_wx(OmModule* m) {
    uint32_t n = om_get_number(m);
    uint32_t a = om_get_number(m);
    OmVariable* v = find_variable('X', n, m);
    if (!v) fatal(88);
    if (v && a != 0) v->edit().default_number = a;
    if (!list_ends(m)) {
        uint32_t value = om_read_value(m);
        if (v) v->value = value;
    }
}

void OmContext::read_call_entry(OmModule* m) {
    std::string s = om_get_name(m);
    for (long last = -1; list_continues(m, last);) {
        uint32_t k = om_get_number(m);
        if (!call_graph) continue;
        if (!section_checks(m, k)) continue;
        OmBinding* binding = find_binding(m, k);
        if (!binding) {
            fatal(70);
            continue;
        }
        binding->mark = 1;
        auto it = std::find_if(functions_.begin(), functions_.end(),
                               [&](const auto& f) { return f->name == s && f->module == m; });
        if (it != functions_.end()) {
            std::rotate(functions_.begin(), it, it + 1);
        } else {
            auto f = std::make_unique<CallGraphFunction>();
            f->number = next_function_number_++;
            f->name = s;
            f->module = m;
            functions_.insert(functions_.begin(), std::move(f));
        }
        auto& bs = functions_.front()->bindings;
        if (std::find(bs.begin(), bs.end(), binding) == bs.end()) bs.push_back(binding);
    }
}

void OmContext::read_call_called(OmModule* m) {
    std::string s = om_get_name(m);
    if (!call_graph || functions_.empty()) return;
    auto& calls = functions_.front()->calls;
    if (std::find(calls.begin(), calls.end(), s) == calls.end()) calls.push_back(s);
}

const std::vector<OmBinding*>* OmContext::function_bindings(const std::string& name) {
    for (auto& f : functions_)
        if (f->name == name) return &f->bindings;
    return nullptr;
}

CallGraphFunction* OmContext::find_call_function(const std::string& name, const std::string& module_name) {
    CallGraphFunction* first = nullptr;
    for (auto& f : functions_) {
        if (f->name != name) continue;
        if (f->module && f->module->module_name == module_name) return f.get();
        if (!first) first = f.get();
    }
    return first;
}

uint16_t OmContext::binding_colour(const OmBinding* binding) {
    for (auto& f : functions_) {
        if (std::find(f->bindings.begin(), f->bindings.end(), binding) == f->bindings.end()) continue;
        if (binding->mark == 0 && f->mark == 0) {
            OmSection* sec = binding->module ? binding->module->section(binding->section) : nullptr;
            warning(40, sec && !sec->name.empty() ? sec->name : std::to_string(binding->section));
        }
        return binding->mark;
    }
    return 0;
}

// ---- resolving public values that wait for externals

std::string OmContext::cyclic_text(GlobalSymbol* repeated, const std::vector<GlobalSymbol*>& chain) {
    std::string text = "Cyclic chain of references detected: " + repeated->name;
    size_t line = text.size();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        std::string part = " depends on " + (*it)->name;
        if (line + part.size() > 62) {
            text += "\n" + std::string(17, ' ');
            line = 17;
        }
        text += part;
        line += part.size();
        if (*it == repeated) break;
    }
    return text + "\n";
}

std::optional<std::string> OmContext::resolve_symbol(GlobalSymbol* s, std::vector<GlobalSymbol*>& chain) {
    if (!s->definition) return std::nullopt;
    if (std::find(chain.begin(), chain.end(), s) != chain.end()) return cyclic_text(s, chain);
    OmVariable* def = s->definition;
    if (!def->info().unresolved) return std::nullopt;
    OmSymbolFields& fields = def->edit();
    chain.push_back(s);
    auto text = resolve_symbol(fields.unresolved, chain);
    chain.pop_back();
    if (text) return text;
    fields.unresolved = nullptr;
    OmModule* m = def->module;
    if (!m || m->file_name.empty()) return std::nullopt;
    std::FILE* f = pass_stream(m);
    if (!f) return std::nullopt;
    // Evaluate in the defining module's context; the module's own reading
    // state is put back afterwards.
    std::FILE* saved_stream = m->stream;
    long saved_pos = m->read_position;
    uint8_t saved_sum = m->read_checksum, saved_prev = m->previous_read_checksum;
    bool saved_eof = m->at_eof;
    std::string saved_handed_back = std::move(m->handed_back);
    uint32_t saved_section = current_section;
    m->stream = f;
    if (seek(m, fields.expr_offset)) {
        current_section = def->section;
        def->value = om_eval_expr(m, &fields.unresolved);
    }
    release_pass_stream(f);
    m->stream = saved_stream;
    m->read_position = saved_pos;
    m->read_checksum = saved_sum;
    m->previous_read_checksum = saved_prev;
    m->at_eof = saved_eof;
    m->handed_back = std::move(saved_handed_back);
    current_section = saved_section;
    return std::nullopt;
}

std::optional<std::string> OmContext::resolve_pending() {
    if (!unresolved_seen_) return std::nullopt;
    auto pending = [this]() {
        size_t n = 0;
        for (auto* head : symbol_buckets_)
            for (auto* s = head; s; s = s->next)
                if (s->definition && s->definition->info().unresolved) ++n;
        return n;
    };
    size_t before = pending();
    while (before) {
        for (auto* head : symbol_buckets_) {
            for (auto* s = head; s; s = s->next) {
                if (!s->definition || !s->definition->info().unresolved) continue;
                std::vector<GlobalSymbol*> chain;
                if (auto text = resolve_symbol(s, chain)) return text;
            }
        }
        size_t after = pending();
        if (after >= before) break;
        before = after;
    }
    return std::nullopt;
}

}  // namespace velmora::objlib
