// The record reader: dispatch by record identifier and the records that
// belong to the module itself (header, address descriptor, sections, names,
// attributes, checksums, blocks). Data, model and symbol records are decoded
// in data.cpp, model.cpp and symbols.cpp.
#include <cctype>
#include <new>

#include "files.h"
#include "ieee695.h"
#include "objlib.h"

namespace velmora::objlib {

namespace ieee = velmora::formats::ieee695;

namespace {

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

int OmContext::look_at_byte(OmModule* m) {
    // Looking for an optional field at the very end of the file is not a
    // read past it: the list simply ends there.
    if (m && m->stream && !m->at_eof) {
        // What reading the byte with om_get_byte and handing it back with
        // om_unget_byte leave behind; a byte kept in memory or already
        // buffered is only looked at.
        int c;
        if (m->image && !m->handed_back.empty()) {
            c = static_cast<unsigned char>(m->handed_back.back());
        } else if (m->image) {
            size_t n = 0;
            const uint8_t* ahead = bytes_ahead(m, n);
            c = ahead ? *ahead : EOF;
        } else if ((c = platform::bufferedByte(m->stream)) < 0) {
            c = getc_unlocked(m->stream);
            if (c == EOF) std::clearerr(m->stream);
            else if (std::ungetc(c, m->stream) == EOF) fatal(84);
        }
        if (c == EOF) {
            m->at_eof = true;
            return 0;
        }
        m->last_byte = c;
        m->previous_read_checksum = m->read_checksum;
        return c;
    }
    int b = om_get_byte(m);
    if (!m->at_eof) om_unget_byte(b, m);
    return b;
}

void OmContext::skip_to_record(OmModule* m) {
    while (!list_ends(m)) om_get_byte(m);
}

bool OmContext::section_checks(OmModule* m, uint32_t n) {
    if (n >= m->sections.size()) {
        fatal(48);
        return false;
    }
    if (!m->sections[n]) {
        fatal(49);
        return false;
    }
    return true;
}

uint16_t OmContext::read_record(OmModule* m) {
    if (!m) return 0;
    current_ = m;
    int id = om_get_byte(m);
    if (m->at_eof) return 0;
    try {
        return dispatch_record(m, id);
    } catch (const std::bad_alloc&) {
        fatal(60);
        exit_program(-1);
        return static_cast<uint16_t>(id << 8);
    }
}

uint16_t OmContext::dispatch_record(OmModule* m, int id) {
    uint16_t code = static_cast<uint16_t>(id << 8);
    // Read ahead, a data part's records are those of data and places in it:
    // any other would reach beyond the module.
    if (reading_ahead_ && id != om::AS && id != om::LR && id != om::LT && id != om::SB && id != om::LD &&
        id != om::CS && id != om::RE && id != om::RB) {
        ahead_failed_ = true;
        return code;
    }
    switch (id) {
        case om::MB: read_mb(m); break;
        case om::ME: break;
        case om::AS: {
            int letter = om_get_byte(m);
            code |= static_cast<uint16_t>(letter);
            if (reading_ahead_ && letter != om::letter('P')) {
                ahead_failed_ = true;
                break;
            }
            read_as(m, letter);
            break;
        }
        case om::RB: {
            int c = om_get_byte(m);
            if (c < 71 || c > 90) {
                fatal(42);
                om_unget_byte(c, m);
                break;
            }
            om_read_value(m);
            break;
        }
        case om::LR:
        case om::LT: read_lr(m); break;
        case om::SB: read_sb(m); break;
        case om::ST: read_st(m); break;
        case om::SA: read_sa(m); break;
        case om::NI: read_ni(m); break;
        case om::NX: read_external_name(m); break;
        case om::AD: read_ad(m); break;
        case om::LD: read_ld(m); break;
        case om::CS: read_cs(m, false); break;
        case om::CR: read_cs(m, true); break;
        case om::NN: read_nn(m); break;
        case om::AT: {
            int letter = om_get_byte(m);
            code |= static_cast<uint16_t>(letter);
            if (letter == om::letter('I')) read_ati(m);
            else if (letter == om::letter('N')) read_atn(m);
            else if (letter == om::letter('X')) read_atx(m);
            else {
                fatal(42);
                om_unget_byte(letter, m);
            }
            break;
        }
        case om::TY:
            om_get_number(m);
            om_get_byte(m);
            om_get_number(m);
            break;
        case om::WX: read_wx(m); break;
        case om::RE: data.repeat = om_get_number(m); break;
        case om::BB: read_bb(m); break;
        case om::BE:
            if (!list_ends(m)) om_read_value(m);
            break;
        case om::SPACE: read_space_record(m); break;
        case om::COPY: read_copy_record(m); break;
        case om::GROUP: read_group_record(m); break;
        default: fatal(42); break;
    }
    return code;
}

void OmContext::read_mb(OmModule* m) {
    std::string processor = om_get_name(m);
    std::string name = om_get_name(m);
    if (m->name_counted) {
        auto it = module_names_.find(m->module_name);
        if (it != module_names_.end() && --it->second == 0) module_names_.erase(it);
        m->name_counted = false;
    }
    m->processor_name = processor;
    m->module_name = name;
    if (m->is_library()) {
        bool chained = false;
        OmModule** p = &libraries_;
        for (; *p; p = &(*p)->next_library)
            if (*p == m) chained = true;
        if (!chained) *p = m;
    } else if (!m->directory && module_names_.count(name)) {
        warning(38, name);
    }
    module_names_[name]++;
    m->name_counted = true;
}

void OmContext::read_ad(OmModule* m) {
    uint32_t a = om_read_value(m);
    uint32_t b = om_read_value(m);
    if (a == 0 && !m->is_library()) {
        // A module's unit of no bits: every size and ratio in units would
        // divide by zero, whichever output and wherever the module comes in
        // the link. (A library's own header has 0 and 0: it holds no data.)
        // A host that goes on keeps the units the module had.
        fatal(39);
    } else {
        m->mau_size = a;
        if (data.mau_size == 0 && current_) data.mau_size = current_->mau_size;
    }
    m->maus_per_address = b;
    m->address_order = 1;
    int order = om_get_byte(m);
    if (order == om::letter('L')) m->address_order = 0;
    else if (order == om::letter('M')) m->address_order = 1;
    else om_unget_byte(order, m);
}

void OmContext::read_as(OmModule* m, int letter) {
    char c = static_cast<char>(letter - 0x80);
    if (letter < 0xC1 || letter > 0xDA) c = 0;
    switch (c) {
        case 'W': {
            uint32_t a = om_read_value(m);
            uint32_t b = om_read_value(m);
            set_variable_value(numbered_variable('W', a, m), b);
            return;
        }
        case 'A':
        case 'B':
        case 'M':
        case 'F':
        case 'L':
        case 'R':
        case 'S': {
            uint32_t a = om_read_value(m);
            uint32_t b = om_read_value(m);
            if (!section_checks(m, a)) return;
            OmSection* sec = m->sections[a].get();
            auto set = [&](char name, uint32_t number, uint32_t value) {
                set_variable_value(numbered_variable(name, number, m), value);
            };
            if (c == 'A' || c == 'B' || c == 'M') {
                set(c, a, b);
            } else if (c == 'F') {
                int32_t ratio = static_cast<int32_t>(b);
                if (ratio == 0) {
                    // A ratio of 0 has no meaning and would divide by zero.
                    fatal(39);
                    return;
                }
                if (ratio < 0) sec->mau_size = static_cast<uint32_t>(-static_cast<int64_t>(ratio)) * sec->mau_size;
                else sec->mau_size = m->mau_size / static_cast<uint32_t>(ratio);
                set('F', a, sec->mau_size);
            } else if (c == 'L') {
                set('L', sec->space_number, b);
                OmBinding* binding = find_binding(m, a);
                if (!binding) binding = bind_section(m, a, nullptr);
                if (!binding) {
                    fatal(70);
                    return;
                }
                OmSpace* space = binding->segment ? binding->segment->space : nullptr;
                if (!space) space = map_space(m, sec->space_number, nullptr, nullptr, true);
                if (!space) {
                    fatal(62);
                    return;
                }
                if (!space->highest_known || b > space->highest_base) space->highest_base = b;
                space->highest_known = true;
            } else if (c == 'R') {
                set('R', a, b);
                OmBinding* binding = find_binding(m, a);
                if (!binding) {
                    fatal(70);
                    return;
                }
                binding->base = binding->current = b;
                OmSegment* seg = binding->segment ? find_segment(sec->name.c_str(), binding->segment->space) : nullptr;
                if (!seg) {
                    fatal(70);
                    return;
                }
                if (seg->placement == 0 || !seg->has_absolute_fragments) {
                    seg->lowest_base = seg->highest_base = b;
                    seg->placement = 1;
                    seg->has_absolute_fragments = true;
                } else {
                    if (b < seg->lowest_base) seg->lowest_base = b;
                    if (b > seg->highest_base) seg->highest_base = b;
                }
            } else {  // S
                set('S', a, b);
                if (b == 0xFFFFFFFFu) {
                    sec->empty_but_present = true;
                    b = 0;
                }
                sec->size = b;
                if (sec->size_limit > 1 && sec->size_limit < sec->size) fatal(91);
            }
            return;
        }
        case 'N': {
            uint32_t n = om_read_value(m);
            uint32_t v = om_read_value(m);
            if (n == 0) return;
            OmVariable* var = find_variable('N', n, m);
            if (!var) {
                fatal(1);
                return;
            }
            set_variable_value(var, v);
            return;
        }
        case 'G': read_start_address(m); return;
        case 'I': read_asi(m); return;
        case 'C': read_call_called(m); return;
        case 'E': read_call_entry(m); return;
        case 'P': read_set_location(m); return;
        default: fatal(55); return;
    }
}

void OmContext::read_start_address(OmModule* m) {
    if (find_variable("G", m)) {
        warning(10, "G");
        warning(47, m->module_name);
    }
    OmVariable* g = find_variable("G", m);
    if (!g) g = new_variable("G", m);
    bool bracket = peek_byte(m) == om::kOpenUnchecked;
    if (bracket) om_get_byte(m);
    uint32_t v = om_read_value(m);
    uint32_t section = 0;
    if (!list_ends(m, true)) section = om_get_number(m);
    if (bracket) {
        int b = om_get_byte(m);
        if (b != om::kCloseUnchecked) {
            fatal(42);
            om_unget_byte(b, m);
        }
    }
    if (start_address.set) {
        if (start_address.module_name != m->module_name) warning(47, m->module_name);
        return;
    }
    set_variable_value(g, v);
    start_address.set = true;
    start_address.value = v;
    start_address.module_name = m->module_name;
    start_address.module = m;
    start_address.section = section;
}

void OmContext::read_st(OmModule* m) {
    uint32_t n = om_get_number(m);
    if (n > om::kMaxSection) {
        // A section number beyond what a module can hold: refuse it rather
        // than grow the table to it.
        fatal(48);
        skip_to_record(m);
        return;
    }
    current_section = n;
    OmSection* sec = m->section(n);
    if (sec) warning(43, sec->name);
    else sec = ensure_section(m, n);
    if (!sec) {
        fatal(70);
        return;
    }
    int type = read_section_type(m);
    if (type > 0) sec->type = type;
    std::optional<std::string> name;
    bool has_space = false;
    uint32_t space = 0;
    long last = -1;
    for (int field = 0; list_continues(m, last); ++field) {
        int b = peek_byte(m);
        if (field == 0) {
            name = om_get_name(m);
            continue;
        }
        if (b == om::kLongName1 || b == om::kLongName2) {
            fatal(42);
            om_get_name(m);
            continue;
        }
        uint32_t v = om_read_value(m);
        if (field == 1) sec->st_first = v;
        else if (field == 2) sec->st_second = v;
        else if (field == 3) space = v, has_space = true;
        else fatal(42);
    }
    if (has_space) {
        if (space > 0xFFFF) space = 0xFFFF;
        if (!local_space(m, space)) map_space(m, space, nullptr, nullptr, true);
        sec->space_number = static_cast<uint16_t>(space);
    } else if (!local_space(m, 0)) {
        map_space(m, 0, "_OMF_DEFAULT", nullptr, false);
    }
    // An empty name is no name: the segment is then named after the section.
    bind_section(m, n, name && !name->empty() ? name->c_str() : nullptr);
}

int OmContext::read_section_type(OmModule* m) {
    auto next = [&]() { return static_cast<char>(om_get_byte(m) - 0x80); };
    auto fail = [&](int message, char c) {
        fatal(message);
        om_unget_byte(c + 0x80, m);
        return -1;
    };
    char c1 = next();
    switch (c1) {
        case 'A': {
            char c2 = next();
            if (c2 != 'S') return fail(43, c2);
            char c3 = next();
            if (c3 == 'P') return 1;
            if (c3 == 'R') return 2;
            if (c3 == 'D') return 3;
            return fail(44, c3);
        }
        case 'B': return 13;
        case 'C': {
            char c2 = next();
            if (c2 == 'P') return 10;
            if (c2 == 'R') return 11;
            if (c2 == 'D') return 12;
            return fail(46, c2);
        }
        case 'E': {
            char c2 = next();
            if (c2 == 'A') {
                char c3 = next();
                if (c3 == 'P') return 4;
                if (c3 == 'R') return 5;
                if (c3 == 'D') return 6;
                return fail(47, c3);
            }
            if (c2 == 'Z') return 16;
            om_unget_byte(c2 + 0x80, m);
            return 14;
        }
        case 'M': return 15;
        case 'T': return 17;
        case 'Z': {
            char c2 = next();
            if (c2 == 'C') {
                char c3 = next();
                if (c3 == 'P') return 7;
                if (c3 == 'R') return 8;
                if (c3 == 'D') return 9;
                return fail(50, c3);
            }
            if (c2 == 'M') return 18;
            return fail(51, c2);
        }
        default: return fail(45, c1);
    }
}

void OmContext::read_sa(OmModule* m) {
    uint32_t n = om_get_number(m);
    if (!section_checks(m, n)) {
        skip_to_record(m);
        return;
    }
    OmSection* sec = m->sections[n].get();
    int field = 0;
    for (long last = -1; list_continues(m, last);) {
        int b = peek_byte(m);
        if (!ieee::isNumberStart(b) && b <= ieee::kLongName2) {
            om_get_byte(m);
            continue;
        }
        uint32_t v = om_read_value(m);
        if (field == 0) sec->alignment = v;
        else if (field == 1) sec->size_limit = v;
        else fatal(42);
        ++field;
    }
}

void OmContext::read_nn(OmModule* m) {
    uint32_t n = om_get_number(m);
    std::string s = om_get_name(m);
    OmVariable* v = find_variable('N', n, m);
    if (v) {
        warning(10, v->info().symbol_name);
    } else {
        v = new_numbered_variable('N', n, m);
        if (!v) return;
    }
    v->edit().symbol_name = s;
}

void OmContext::read_atn(OmModule* m) {
    uint32_t i = om_get_number(m);
    uint32_t j = om_get_number(m);
    uint32_t k = om_get_number(m);
    OmVariable scratch;
    OmVariable* v = &scratch;
    if (i != 0) {
        v = find_variable('N', i, m);
        if (!v && m->is_library()) v = new_numbered_variable('N', i, m);
        if (!v) {
            fatal(5);
            skip_to_record(m);
            return;
        }
    }
    OmSymbolFields& fields = v->edit();
    fields.attr_type = j;
    fields.attr_number = k;
    if (fields.attributes) *fields.attributes = OmAttributeValues{};
    else fields.attributes = std::make_unique<OmAttributeValues>();
    OmAttributeValues& values = *fields.attributes;
    int count = 0;
    for (long last = -1; list_continues(m, last);) {
        int b = peek_byte(m);
        bool long_name = b == om::kLongName1 || b == om::kLongName2;
        if (count == 6 && ieee::isNameStart(b)) {
            values.text = om_get_name(m);
            count = 7;
        } else if (long_name || count >= 6) {
            fatal(42);
            if (long_name) om_get_name(m);
            else om_get_byte(m);
        } else if (ieee::isNumberStart(b) || (b >= om::kSeparator && b <= 0xDA)) {
            values.values[count++] = om_read_value(m);
        } else {
            om_get_byte(m);
        }
    }
    const uint32_t* x = values.values;
    switch (k) {
        case 37:
            m->format_version = static_cast<int>(x[0]);
            m->format_revision = static_cast<int>(x[1]);
            break;
        case 38:
            m->format_type = static_cast<int>(x[0]);
            if (m->format_type == 3) absolute_module_read = true;
            break;
        case 39:
            if (!(case_sensitive || case_reference)) break;
            if (x[0] == 1) {
                if (!case_reference) {
                    m->file_name = upper(m->file_name);
                    m->processor_name = upper(m->processor_name);
                    if (m->name_counted) {
                        auto it = module_names_.find(m->module_name);
                        if (it != module_names_.end() && --it->second == 0) module_names_.erase(it);
                        module_names_[upper(m->module_name)]++;
                    }
                    m->module_name = upper(m->module_name);
                    case_reference = m;
                    case_sensitive = false;
                } else if (case_sensitive) {
                    warning(4, m->file_name);
                }
            } else {
                if (!case_reference) {
                    case_reference = m;
                    case_sensitive = true;
                } else if (!case_sensitive) {
                    warning(4, m->file_name);
                }
            }
            break;
        case 50: {
            // "MM/DD/YYYY hh:mm:ss", each field at least that many digits
            // (every module has one: made without a formatting call).
            std::string& date = m->creation_date;
            date.clear();
            auto field = [&](uint32_t v, size_t width, const char* after) {
                char digits[10];
                size_t n = 0;
                do digits[n++] = static_cast<char>('0' + v % 10);
                while (v /= 10);
                date.append(width > n ? width - n : 0, '0');
                while (n) date += digits[--n];
                date += after;
            };
            field(x[1] & 0xFF, 2, "/");
            field(x[2] & 0xFF, 2, "/");
            field(x[0] & 0xFFFF, 4, " ");
            field(x[3] & 0xFF, 2, ":");
            field(x[4] & 0xFF, 2, ":");
            field(x[5] & 0xFF, 2, "");
            break;
        }
        case 51: m->comments.push_back(values.text.value_or("")); break;
        case 52: m->execution_status = static_cast<int>(x[0]); break;
        default: break;
    }
}

void OmContext::read_cs(OmModule* m, bool reset) {
    char mode = m->mode.empty() ? 0 : static_cast<char>(std::tolower(static_cast<unsigned char>(m->mode[0])));
    if (mode != 'r' && mode != 'w') {
        fatal(reset ? 41 : 40);
        if (!reset) om_get_number(m);
        return;
    }
    uint8_t& sum = mode == 'r' ? m->read_checksum : m->write_checksum;
    if (reset) {
        sum = 0;
        if (mode == 'r') m->previous_read_checksum = 0;
        return;
    }
    uint32_t expected = static_cast<uint8_t>(sum ^ 0xFF);
    sum = 0;
    if (mode == 'r') m->previous_read_checksum = 0;
    uint32_t n = om_get_number(m);
    if (n != expected) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "(%08lX not equal %08lX)", static_cast<unsigned long>(n),
                      static_cast<unsigned long>(expected));
        warning(6, buf);
    }
}

void OmContext::read_bb(OmModule* m) {
    int type = om_get_byte(m);
    uint32_t n = om_get_number(m);
    auto numbers = [&](int most) {
        for (int i = 0; i < most && !list_ends(m); ++i) om_get_number(m);
    };
    switch (type) {
        case 1:
        case 2:
        case 3: om_get_name(m); break;
        case 4:
        case 6:
        case 11:
            om_get_name(m);
            om_get_number(m);
            om_get_number(m);
            om_read_value(m);
            if (!list_ends(m)) om_get_number(m);
            break;
        case 5:
            om_get_name(m);
            numbers(5);
            break;
        case 10:
            om_get_name(m);
            om_get_name(m);
            om_get_number(m);
            if (!list_ends(m)) {
                if (!ieee::isNumberStart(peek_byte(m))) om_get_name(m);
                numbers(5);
            }
            break;
        case 20: {
            if (m->directory && m->directory->member && m->directory->member != m) warning(36, m->file_name);
            OmDirectoryEntry* e = add_directory_entry(m, nullptr, 0);
            if (!e) {
                fatal(67);
                for (int i = 0; i < 4; ++i) om_read_value(m);
                break;
            }
            e->block_size = n;
            uint32_t flag = om_get_number(m);
            e->member_flag = static_cast<uint16_t>(flag);
            // A removed member keeps its bytes and its block until the
            // library is rebuilt: its flag keeps the linker away from it.
            e->deleted = flag != 0;
            e->offset = om_get_number(m);
            e->length = om_get_number(m);
            break;
        }
        default:
            fatal(42);
            om_unget_byte(type, m);
            break;
    }
}

}  // namespace velmora::objlib
