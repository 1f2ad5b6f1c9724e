// Module contexts: opening and closing, the variable table, the division of
// a module into its parts and the directory of a library file.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "files.h"
#include "objlib.h"

namespace velmora::objlib {

namespace {

std::string hex8(unsigned long v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08lX", v);
    return buf;
}

bool letter_allowed(char c) {
    constexpr uint32_t kAllowed = om::letter_set("ABFGILMNPRSWX");
    return om::letter_in(c, kAllowed);
}

// A variable's letter in upper case (the C library's rule for ASCII, the
// only rule the program runs under).
char upper_letter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A name that is a letter and a number written as a variable name is
// written (no leading zero, at most nine digits), as the letter in upper
// case and the number packed in one integer.
bool numbered_name(const std::string& name, uint64_t& key) {
    size_t n = name.size();
    if (n < 2 || n > 10 || (name[1] == '0' && n > 2)) return false;
    uint64_t number = 0;
    for (size_t i = 1; i < n; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        number = number * 10 + static_cast<uint64_t>(name[i] - '0');
    }
    key = static_cast<uint64_t>(static_cast<unsigned char>(upper_letter(name[0]))) << 32 | number;
    return true;
}

}  // namespace

OmContext::OmContext(OmHost& host) : host_(host) {}

OmContext::~OmContext() {
    for (auto& m : modules_) release_pass_stream(m->stream);
    close_pass_stream();
}

std::string OmContext::fold(const std::string& s) {
    std::string out = s;
    // Every symbol lookup folds its name: ASCII letters here, the C
    // library's rule only for the other bytes.
    for (auto& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z') c = static_cast<char>(u - 'a' + 'A');
        else if (u >= 0x80) c = static_cast<char>(std::toupper(u));
    }
    return out;
}

unsigned OmContext::om_hash(const std::string& name, unsigned n, bool case_sensitive) {
    if (name.size() > 3 && name.compare(0, 3, "__a") == 0) return 0;
    if (name.size() > 3 && name.compare(0, 3, "__b") == 0) return n - 1;
    uint32_t h = 0;
    for (char ch : name) {
        int c = static_cast<signed char>(ch);
        if (!case_sensitive) c = static_cast<signed char>(std::toupper(static_cast<unsigned char>(ch)));
        h = h * 16 + static_cast<uint32_t>(c);
        if (h & 0xF000) h = h ^ ((h & 0xF000) >> 8) ^ (h & 0xF000);
    }
    h %= (n - 1);
    return h == 0 ? 1 : h;
}

// ---- contexts

OmModule* OmContext::open_module(int file_number, const std::string& name, const std::string& mode,
                                 const std::shared_ptr<const std::string>& shared) {
    if (by_file_number_.count(file_number)) {
        fatal(18);
        return nullptr;
    }
    std::string path = name;
    std::shared_ptr<const std::string> image = shared;
    std::FILE* f = nullptr;
    if (shared) {
        // A member is read from its library's bytes in place.
        f = kept_stream();
        if (!f) f = platform::openBytesStream(shared);
    } else {
        f = open_file(name, mode.c_str(), &path, &image, true);
    }
    if (!f) return nullptr;
    auto owned = std::make_unique<OmModule>();
    OmModule* m = owned.get();
    modules_.push_back(std::move(owned));
    m->stream = f;
    m->image = std::move(image);
    if (m->image) {
        m->image_bytes = reinterpret_cast<const uint8_t*>(m->image->data());
        m->image_size = m->image->size();
    }
    m->file_number = file_number;
    m->file_name = name;
    m->path = path;
    m->mode = mode;
    m->open = true;
    by_file_number_[file_number] = m;
    OmModule* after = current_ && current_->next_module ? current_ : ring_;
    if (!after) {
        m->next_module = m->previous_module = m;
        ring_ = m;
    } else {
        m->next_module = after->next_module;
        m->previous_module = after;
        after->next_module->previous_module = m;
        after->next_module = m;
    }
    current_ = m;
    return m;
}

OmModule* OmContext::select_module(int file_number) {
    if (!ring_) return nullptr;
    OmModule* start = current_ && current_->next_module ? current_ : ring_;
    OmModule* p = start;
    do {
        if (p->file_number == file_number) {
            current_ = p;
            return p;
        }
        p = p->next_module;
    } while (p != start);
    return nullptr;
}

OmModule* OmContext::internal_module() {
    if (!internal_) {
        internal_ = std::make_unique<OmModule>();
        internal_->file_name = "_USER_DEF_";
        internal_->module_name = "_USER_DEF_";
        internal_->mode = "rb";
    }
    return internal_.get();
}

void OmContext::close_module(OmModule* m) {
    if (!m) {
        fatal(69);
        return;
    }
    release_pass_stream(m->stream);
    m->stream = nullptr;
    m->open = false;
    if (m->next_module) {
        OmModule* prev = m->previous_module;
        if (prev == m) {
            ring_ = nullptr;
            if (current_ == m) current_ = nullptr;
        } else {
            prev->next_module = m->next_module;
            m->next_module->previous_module = prev;
            if (ring_ == m) ring_ = prev;
            if (current_ == m) current_ = prev;
        }
        m->next_module = m->previous_module = nullptr;
        auto at = by_file_number_.find(m->file_number);
        if (at != by_file_number_.end() && at->second == m) by_file_number_.erase(at);
    }
    if (current_ == m) current_ = nullptr;
    for (OmModule** p = &libraries_; *p; p = &(*p)->next_library) {
        if (*p == m) {
            *p = m->next_library;
            break;
        }
    }
    for (auto& d : m->directories) {
        if (d->member && d->member != m) {
            OmModule* member = d->member;
            d->member = nullptr;
            if (member->directory == d.get()) member->directory = nullptr;
            close_module(member);
        }
    }
    release_module(m);
}

void OmContext::release_module(OmModule* m) {
    if (m->name_counted) {
        auto it = module_names_.find(m->module_name);
        if (it != module_names_.end() && --it->second == 0) module_names_.erase(it);
    }
    forget_module_symbols(m);
    remove_module_bindings(m);
    if (start_address.module == m) start_address = StartAddress{};
    if (data.module == m) {
        data.module = nullptr;
        data.copies.clear();
        data.copies_of = nullptr;
    }
    if (data.place.module == m) data.place = {};
    if (case_reference == m) case_reference = nullptr;
    functions_.erase(
        std::remove_if(functions_.begin(), functions_.end(), [m](const auto& f) { return f->module == m; }),
        functions_.end());
    if (m == internal_.get()) return;
    auto it = std::find_if(modules_.begin(), modules_.end(), [m](const auto& p) { return p.get() == m; });
    if (it != modules_.end()) modules_.erase(it);
}

// ---- variables

OmVariable* OmContext::find_variable(const std::string& name, OmModule* m) {
    if (!m) {
        fatal(71);
        return nullptr;
    }
    auto same = [&](const OmVariable* v) { return case_sensitive ? v->name == name : name_cmp(v->name, name) == 0; };
    uint64_t key;
    if (numbered_name(name, key)) {
        // Newest first along the chain of the name's letter and number.
        for (OmVariable* v = m->numbered_variables.newest(key); v; v = v->older)
            if (same(v)) return v;
        return nullptr;
    }
    OmVariable* found = nullptr;
    auto range = m->variable_index.equal_range(fold(name));
    for (auto it = range.first; it != range.second; ++it) {
        OmVariable* v = it->second;
        if (same(v) && (!found || v->serial > found->serial)) found = v;
    }
    return found;
}

namespace {

// find_variable(letter, number, m) for what is not packed, by the name's
// text: out of the line of the usual look-up, whose every call would
// otherwise make room for the text.
[[gnu::noinline, gnu::cold]] OmVariable* find_variable_by_text(OmContext& lib, char letter, uint32_t number,
                                                               OmModule* m) {
    char text[1 + 10] = {letter};
    const char* end = std::to_chars(text + 1, text + sizeof text, number).ptr;
    return lib.find_variable(std::string(text, static_cast<size_t>(end - text)), m);
}

}  // namespace

OmVariable* OmContext::find_variable(char letter, uint32_t number, OmModule* m) {
    // Names of up to nine digits are packed with their letter (numbered_name);
    // the text's look-up also reports a missing module.
    if (number > 999999999u || !m) [[unlikely]]
        return find_variable_by_text(*this, letter, number, m);
    const int upper = static_cast<unsigned char>(upper_letter(letter));
    for (OmVariable* v = m->numbered_variables.newest(static_cast<uint64_t>(upper) << 32 | number); v; v = v->older) {
        // The same number: the names differ at most in the letter's case.
        if (!case_sensitive || v->name[0] == letter) return v;
    }
    return nullptr;
}

OmVariable* OmContext::part_variable(int k, OmModule* m) {
    if (!m || k < 0 || k > 7) return find_variable('W', static_cast<uint32_t>(k), m);
    // Every pass asks for the parts' places again and again; they change
    // only when a W variable is added.
    auto& kept = m->part_variables;
    const uint32_t added = m->numbered_variables.added_w();
    if (kept.added != added || kept.case_sensitive != case_sensitive) {
        for (uint32_t i = 0; i < 8; ++i) kept.w[i] = find_variable('W', i, m);
        kept.added = added;
        kept.case_sensitive = case_sensitive;
    }
    return kept.w[k];
}

OmVariable* OmContext::section_place(uint32_t n, OmModule* m) {
    // Asked for at every hand-on of loaded data, mostly for the section
    // asked for the last time.
    auto& kept = data.place;
    if (kept.p && kept.module == m && kept.section == n && m && kept.added == m->numbered_variables.added_p() &&
        kept.case_sensitive == case_sensitive)
        return kept.p;
    OmVariable* p = numbered_variable('P', n, m);
    kept.p = nullptr;
    if (!p || !m) return p;
    kept.module = m;
    kept.section = n;
    kept.added = m->numbered_variables.added_p();
    kept.case_sensitive = case_sensitive;
    kept.p = p;
    return p;
}

OmVariable* OmContext::new_variable(const std::string& name, OmModule* m) {
    if (refuse_ahead()) return nullptr;
    if (!m) {
        fatal(71);
        return nullptr;
    }
    char letter = name.empty() ? 0 : upper_letter(name[0]);
    if (!letter_allowed(letter)) {
        fatal(27);
        return nullptr;
    }
    if (name.size() > 9) {
        fatal(87);
        return nullptr;
    }
    return make_variable(name, m);
}

OmVariable* OmContext::numbered_variable(char letter, uint32_t number, OmModule* m) {
    if (OmVariable* v = find_variable(letter, number, m)) return v;
    return new_numbered_variable(letter, number, m);
}

OmVariable* OmContext::new_numbered_variable(char letter, uint32_t number, OmModule* m) {
    if (refuse_ahead()) return nullptr;
    const char upper = upper_letter(letter);
    // The variable new_variable makes of the name's text, made from the
    // letter and the number (every module makes a few dozen).
    if (!m || !letter_allowed(upper) || number > 99999999u) return new_variable(letter + std::to_string(number), m);
    char text[9 + 1] = {letter};
    const char* end = std::to_chars(text + 1, text + sizeof text, number).ptr;
    OmVariable* v = start_variable(std::string_view(text, static_cast<size_t>(end - text)), m);
    m->numbered_variables.add(static_cast<uint64_t>(static_cast<unsigned char>(upper)) << 32 | number, v);
    return v;
}

// A variable's narrow fields share the words after its pointers.
static_assert(sizeof(void*) != 8 || sizeof(OmVariable) <= sizeof(std::string) + 40);

OmVariable* OmContext::start_variable(std::string_view name, OmModule* m) {
    OmVariable* v = m->variables.make();
    v->name = name;
    v->serial = ++next_serial_;
    v->letter = static_cast<uint8_t>(om::letter(upper_letter(name[0])));
    return v;
}

OmVariable* OmContext::make_variable(const std::string& name, OmModule* m) {
    OmVariable* v = start_variable(name, m);
    uint64_t key;
    if (numbered_name(name, key)) m->numbered_variables.add(key, v);
    else m->variable_index.emplace(fold(name), v);
    return v;
}

void OmContext::set_variable_value(OmVariable* v, uint32_t value) {
    if (!v) return;
    if (!letter_allowed(static_cast<char>(v->letter - 0x80))) {
        fatal(27);
        return;
    }
    // Read ahead, only numbers change: a base defined for the first time
    // is more than that.
    if (v->letter == om::letter('L') && !v->defined && refuse_ahead()) return;
    note_change(v->value);
    v->value = value;
    if (v->letter == om::letter('L')) v->defined = true;
}

uint32_t OmContext::variable_value(OmVariable* v, GlobalSymbol** unresolved) {
    if (!v) return 0;
    char letter = static_cast<char>(v->letter - 0x80);
    if (!letter_allowed(letter)) {
        fatal(27);
        return 0;
    }
    if (letter != 'X') return v->value;
    GlobalSymbol* s = variable_symbol(v);
    if (!s) {
        if (refuse_ahead()) return 0;
        keep_symbol(v, s = add_global_symbol(v->info().symbol_name));
    }
    OmSectionList& referred = v->edit().sections;
    if (referred.add(current_section) && reading_ahead_) ahead_referrals_.emplace_back(&referred, referred.size() - 1);
    if (s->definition && !s->definition->info().unresolved) return s->definition->value;
    if (unresolved) {
        *unresolved = s;
        unresolved_seen_ = true;
    }
    return v->value;
}

std::optional<std::string> OmContext::read_variable_name(OmModule* m) {
    int b = om_get_byte(m);
    if (b == om::kNoVariable) return std::nullopt;
    char letter = static_cast<char>(b - 0x80);
    if (b >= 0xC1 && b <= 0xDA && letter == 'G') return std::string("G");
    if (b >= 0xC1 && b <= 0xDA && letter_allowed(letter)) {
        uint32_t n = om_get_number(m);
        return std::string(1, letter) + std::to_string(n);
    }
    fatal(85);
    om_unget_byte(b, m);
    return std::nullopt;
}

// ---- parts

bool OmContext::seek(OmModule* m, long offset) {
    if (!m || !m->stream) {
        fatal(69);
        return false;
    }
    // A module kept in memory is read at its position (a seek before the
    // start fails as the stream's does).
    if (m->image ? offset < 0 : std::fseek(m->stream, offset, SEEK_SET) != 0) {
        fatal(16);
        return false;
    }
    m->read_position = m->write_position = offset;
    m->read_checksum = m->write_checksum = m->previous_read_checksum = 0;
    m->at_eof = false;
    m->handed_back.clear();
    return true;
}

long OmContext::locate_part(OmModule* m) {
    if (!m || !m->stream) {
        fatal(69);
        return -1;
    }
    long size = 0;
    if (m->image) {
        // The stream reads the bytes kept in memory: their count is the size.
        size = static_cast<long>(m->image->size());
    } else {
        long here = std::ftell(m->stream);
        if (std::fseek(m->stream, 0, SEEK_END) != 0) {
            fatal(16);
            return -1;
        }
        size = std::ftell(m->stream);
        if (std::fseek(m->stream, here < 0 ? 0 : here, SEEK_SET) != 0) {
            fatal(16);
            return -1;
        }
    }
    long member = m->directory ? static_cast<long>(m->directory->offset) : 0;
    long start = member;
    if (current_part != 9) {
        OmVariable* w = part_variable(current_part, m);
        if (!w) return -1;
        start = w->value;
        if (start != 0) start += member;
    }
    if (!seek(m, start)) return -1;
    if (current_part == 9) return size;
    long end = size;
    // The parts' places as part_variable keeps them, brought up to date
    // once for the eight of them.
    part_variable(0, m);
    for (int k = 0; k <= 7; ++k) {
        OmVariable* w = m->part_variables.w[k];
        if (!w || w->value == 0) continue;
        long at = static_cast<long>(w->value) + member;
        if (at > start && at < end) end = at;
    }
    return end;
}

int OmContext::part_at_position(OmModule* m) {
    long pos = !m || !m->stream ? -1 : m->image ? m->read_position : std::ftell(m->stream);
    if (pos < 0) {
        warning(17, "ftell failed, part set to 9");
        pos = 0;
    }
    long member = m && m->directory ? static_cast<long>(m->directory->offset) : 0;
    int best = 9;
    long best_at = -1;
    for (int k = 0; k <= 7; ++k) {
        OmVariable* w = m ? part_variable(k, m) : nullptr;
        if (!w || w->value == 0) continue;
        long at = static_cast<long>(w->value) + member;
        if (at <= pos && at > best_at) {
            best_at = at;
            best = k;
        }
    }
    return best;
}

void OmContext::set_part(int part, OmModule* m) {
    if (!m) {
        fatal(69);
        return;
    }
    current_ = m;
    current_part = part;
    if (part > 7 && part != 9) {
        warning(17, std::to_string(part));
        part = part_at_position(m);
        current_part = part;
    }
    if (m->header_count == 0 || part == 9) {
        int requested = part;
        current_part = 9;
        long end = locate_part(m);
        if (end < 0) return;
        read_header_part(m);
        if (m->is_library()) {
            for (int p = 0; p <= 1; ++p) {
                current_part = p;
                long e = locate_part(m);
                if (e >= 0) read_info_part(m, p, e);
            }
            current_part = 9;
            read_directory_blocks(m);
        }
        current_part = requested;
        if (requested == 9) return;
    }
    if (m->is_library() && part > 1) {
        read_directory_blocks(m);
        current_part = om::kPartRead;
        return;
    }
    // An absent part (its W value 0) has nothing to read.
    OmVariable* w = part_variable(part, m);
    if (!w || w->value == 0) return;
    long end = locate_part(m);
    if (end < 0) return;
    // No section is current until the part selects one.
    current_section = 0;
    switch (part) {
        case 0:
        case 1: read_info_part(m, part, end); break;
        case 2: read_section_part(m, end); break;
        case 3: read_external_part(m, end); break;
        case 4: read_debug_part(m, end); break;
        case 5: read_data_part(m, end); break;
        default: read_trailer_part(m, part, end); break;
    }
}

void OmContext::read_header_part(OmModule* m) {
    if (m->header_count != 0) {
        warning(11, std::to_string(m->header_count) + " of " + std::to_string(headers_read_));
    }
    m->header_count = ++headers_read_;
    while (!m->at_eof) {
        long at = m->read_position;
        uint8_t sum = m->read_checksum, prev = m->previous_read_checksum;
        int id = om_get_byte(m);
        if (m->at_eof) break;
        if (id == om::MB || id == om::AD) {
            dispatch_record(m, id);
        } else if (id == om::AS) {
            int letter = om_get_byte(m);
            if (letter != om::letter('W')) {
                fatal(38);
                if (m->image || std::fseek(m->stream, at, SEEK_SET) == 0) {
                    m->handed_back.clear();
                    m->read_position = at;
                    m->read_checksum = sum;
                    m->previous_read_checksum = prev;
                    m->at_eof = false;
                }
                return;
            }
            om_unget_byte(letter, m);
            dispatch_record(m, id);
        } else if (id < 0xE0 || id >= 0xFE) {
            fatal(38);
            om_unget_byte(id, m);
            return;
        } else {
            om_unget_byte(id, m);
            return;
        }
    }
}

void OmContext::read_info_part(OmModule* m, int part, long end) {
    if (m->is_library()) {
        // A library's own parts hold attribute records, each optionally
        // preceded by the name record of its attribute variable.
        while (!m->at_eof && m->read_position < end) {
            int b = om_get_byte(m);
            if ((b != om::AT && b != om::NN) || m->at_eof) {
                om_unget_byte(b, m);
                break;
            }
            dispatch_record(m, b);
        }
        return;
    }
    const int bad_record = part == 0 ? 19 : 20;
    const int bad_sequence = part == 0 ? 28 : 29;
    int state = 0;
    while (!m->at_eof && m->read_position < end) {
        long before = m->read_position;
        uint16_t code = read_record(m);
        int id = code >> 8, letter = code & 0xFF;
        if (id == om::NN) {
            if (state == 1) warning(bad_sequence, std::to_string(state));
            state = 1;
        } else if (id == om::AT) {
            if (letter != om::letter('N')) warning(bad_record, hex8(code));
            else if (state != 1) warning(bad_sequence, std::to_string(state));
            state = 2;
        } else if (id == om::AS) {
            if (letter != om::letter('N')) warning(bad_record, hex8(code));
            else if (state != 2) warning(bad_sequence, std::to_string(state));
            state = 3;
        } else if (id == om::CS) {
            state = 0;
        } else {
            warning(bad_record, hex8(code));
        }
        if (m->read_position == before) break;
    }
}

void OmContext::read_section_part(OmModule* m, long end) {
    int state = 0;
    while (!m->at_eof && m->read_position < end) {
        long before = m->read_position;
        uint16_t code = read_record(m);
        int id = code >> 8;
        char letter = static_cast<char>((code & 0xFF) - 0x80);
        auto check = [&](bool ok) {
            if (!ok) warning(30, std::to_string(state));
        };
        if (id == om::ST) {
            state = 1;
        } else if (id == om::SA) {
            check(state == 1);
            state = 2;
        } else if (id == om::AS && letter == 'S') {
            check(state >= 1 && state <= 4);
            state = 3;
        } else if (id == om::AS && (letter == 'L' || letter == 'R')) {
            check(state >= 1 && state <= 4);
            state = 4;
        } else if (id == om::AS && std::strchr("ABCEFM", letter) && letter) {
        } else if (id == om::CS || id == om::SPACE || id == om::COPY || id == om::GROUP) {
            state = 0;
        } else {
            warning(21, hex8(code));
        }
        if (m->read_position == before) break;
    }
}

void OmContext::read_external_part(OmModule* m, long end) {
    int p = 0, x = 0;
    while (!m->at_eof && m->read_position < end) {
        long before = m->read_position;
        uint16_t code = read_record(m);
        int id = code >> 8;
        char letter = static_cast<char>((code & 0xFF) - 0x80);
        auto warn = [&](bool bad, int state) {
            if (bad) warning(31, std::to_string(state));
        };
        if (id == om::NI) {
            warn(p == 2, p);
            p = 1, x = 0;
        } else if (id == om::NX) {
            warn(p == 2, p);
            x = 1, p = 0;
        } else if (id == om::AT && letter == 'I') {
            warn(p != 1, p);
            p = 2, x = 0;
        } else if (id == om::AT && letter == 'X') {
            warn(x != 1, x);
            x = 2, p = 0;
        } else if (id == om::AS && letter == 'I') {
            warn(p != 2, p);
            p = 3, x = 0;
        } else if (id == om::AS && letter == 'R') {
            warn(p != 0 && p != 1, p);
            p = x = 0;
        } else if (id == om::WX) {
            warn(x != 1 && x != 2, x);
            x = 3, p = 0;
        } else if (id == om::CS) {
            warn(p == 2, p);
            p = x = 0;
        } else if (id == om::SB) {
        } else {
            warning(22, hex8(code));
        }
        if (m->read_position == before) break;
    }
    if (p == 2) warning(31, std::to_string(p));
}

void OmContext::read_debug_part(OmModule* m, long end) {
    while (!m->at_eof && m->read_position < end) {
        long before = m->read_position;
        read_record(m);
        if (m->read_position == before) break;
    }
}

void OmContext::prefetch_external_values(const OmModule* m) const {
    m->numbered_variables.prefetch();
    // A kept symbol is looked at only while variable_symbol would trust it
    // (the table's stamp unchanged since): another may have gone since.
    const bool stamp_holds = stamp_case_sensitive_ == case_sensitive;
    for (const OmVariable* v : m->variables) {
        if (v->letter != om::letter('X')) continue;
        const OmSymbolFields& f = v->info();
        const GlobalSymbol* s = f.symbol;
        if (!s || !stamp_holds || f.symbol_stamp != symbol_epoch_) continue;
        const OmVariable* d = s->definition;
        if (!d) continue;
        __builtin_prefetch(d);
        __builtin_prefetch(&d->info());
    }
}

void OmContext::read_data_part(OmModule* m, long end) {
    // The data's values name the module's external variables again and
    // again, long after the module was read, when their memory has gone
    // cold: each value's look-up (variable, symbol, definition) would wait
    // for the memory in turn. Walked once here, the waits of all of them
    // overlap.
    prefetch_external_values(m);
    while (!m->at_eof && m->read_position < end && !ahead_failed_) {
        if (load_item_records(m, end)) continue;
        long before = m->read_position;
        uint16_t code = read_record(m);
        int id = code >> 8;
        char letter = static_cast<char>((code & 0xFF) - 0x80);
        bool ok = (id == om::AS && (letter == 'P' || letter == 'R' || letter == 'W')) || id == om::RB || id == om::LR ||
                  id == om::SB || id == om::LD || id == om::CS || id == om::RE || id == om::LT;
        if (!ok) warning(24, hex8(code));
        if (m->read_position == before) break;
    }
    flush_data();
}

void OmContext::read_trailer_part(OmModule* m, int part, long end) {
    while (!m->at_eof && m->read_position < end) {
        int b = om_get_byte(m);
        if (m->at_eof) break;
        om_unget_byte(b, m);
        if (b == om::MB || b == om::ME || b == om::BB) break;
        long before = m->read_position;
        uint16_t code = read_record(m);
        int id = code >> 8;
        char letter = static_cast<char>((code & 0xFF) - 0x80);
        bool ok = id == om::CS || (part == 6 && id == om::AS && letter == 'G');
        if (!ok) warning(part == 6 ? 25 : 26, hex8(code));
        if (m->read_position == before) break;
    }
}

bool OmContext::read_block_record(OmModule* m, int* depth) {
    long before = m->read_position;
    uint16_t code = read_record(m);
    int id = code >> 8;
    char letter = static_cast<char>((code & 0xFF) - 0x80);
    if (id == om::BB) ++*depth;
    else if (id == om::BE) --*depth;
    else if (id == om::AT && letter != 'N') warning(19, hex8(code));
    else if (id != om::NI && id != om::NX && id != om::CS && id != om::AT) warning(26, hex8(code));
    return m->read_position != before && !m->at_eof;
}

void OmContext::read_directory_blocks(OmModule* m) {
    bool one = current_part >= 2 && current_part <= 7;
    int saved_tilde = tilde_mode;
    if (tilde_mode == 2) tilde_mode = 0;
    reading_directory_ = true;
    long member = m->directory ? static_cast<long>(m->directory->offset) : 0;
    for (int k = one ? current_part : 2;; ++k) {
        OmVariable* w = find_variable("W" + std::to_string(k), m);
        if (!w) break;
        if (w->value != 0 && seek(m, static_cast<long>(w->value) + member)) {
            int b = om_get_byte(m);
            if (!m->at_eof) {
                om_unget_byte(b, m);
                if (b == om::BB) {
                    int depth = 0;
                    do {
                        if (!read_block_record(m, &depth)) break;
                    } while (depth > 0);
                } else {
                    read_record(m);
                }
            }
        }
        if (one) break;
    }
    reading_directory_ = false;
    tilde_mode = saved_tilde;
}

OmDirectoryEntry* OmContext::add_directory_entry(OmModule* library, OmModule* member, int number) {
    if (!library) {
        fatal(67);
        return nullptr;
    }
    if (!library->is_library()) warning(41, library->file_name);
    // A new entry goes before the first one of a higher number: after all of
    // them when none is higher than it, as is every entry of a library being
    // read (its members are not searched for each of thousands of them).
    auto& entries = library->directories;
    if (number == 0) {
        int k = std::max<int>(2, library->highest_directory_number + 1);
        for (;; ++k) {
            std::string name = "W" + std::to_string(k);
            OmVariable* w = find_variable(name, library);
            if (!w) {
                warning(37, name);
                break;
            }
            if (w->value != 0) break;
        }
        number = k;
    }
    auto entry = std::make_unique<OmDirectoryEntry>();
    entry->number = static_cast<uint16_t>(number);
    entry->library = library;
    entry->member = member;
    if (member) member->directory = entry.get();
    OmDirectoryEntry* raw = entry.get();
    library->last_directory = raw;
    auto at =
        number >= library->highest_directory_number
            ? entries.end()
            : std::find_if(entries.begin(), entries.end(), [number](const auto& d) { return d->number > number; });
    library->highest_directory_number = std::max(library->highest_directory_number, raw->number);
    entries.insert(at, std::move(entry));
    return raw;
}

}  // namespace velmora::objlib
