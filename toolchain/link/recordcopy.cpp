// Copying module records into the relocatable output (see recordcopy.h).
#include "recordcopy.h"

#include <algorithm>

namespace velmora::link {

using objlib::OmModule;
namespace om = objlib::om;

int RecordCopier::peek(OmModule* m) {
    int b = link_.lib.om_get_byte(m);
    if (m->at_eof) return -1;
    link_.lib.om_unget_byte(b, m);
    return b;
}

void RecordCopier::copy_number(OmModule* m) { link_.lib.om_put_number(link_.lib.om_get_number(m), file_); }

// The position of a public symbol among the module's publics, counted by
// section and then in the order the module made them.
uint32_t RecordCopier::public_number(OmModule* m, uint32_t index) {
    std::vector<objlib::OmVariable*> publics;
    for (auto& v : m->variables)
        if (static_cast<char>(v->letter - 0x80) == 'I') publics.push_back(v.get());
    std::stable_sort(publics.begin(), publics.end(), [](auto* a, auto* b) {
        return a->section != b->section ? a->section < b->section : a->serial < b->serial;
    });
    std::string name = "I" + std::to_string(index);
    for (size_t i = 0; i < publics.size(); ++i)
        if (publics[i]->name == name) return numbers_.first_public + static_cast<uint32_t>(i);
    link_.lib.fatal(71);
    return numbers_.first_public;
}

void RecordCopier::copy_expression(OmModule* m) {
    for (;;) {
        int b = link_.lib.om_get_byte(m);
        if (m->at_eof) return;
        if (b <= 0x84) {
            link_.lib.om_unget_byte(b, m);
            copy_number(m);
        } else if (b >= 0xC1 && b <= 0xDA) {
            char letter = static_cast<char>(b - 0x80);
            put(b);
            if (letter != 'G') {
                uint32_t index = link_.lib.om_get_number(m);
                switch (letter) {
                    case 'I': index = public_number(m, index); break;
                    case 'X': index = numbers_.first_external + index - 1; break;
                    case 'A': case 'B': case 'F': case 'L': case 'M': case 'N': case 'P': case 'R':
                    case 'S': case 'W': index += numbers_.section_offset; break;
                    default: link_.lib.fatal(85); break;
                }
                link_.lib.om_put_number(index, file_);
            }
        } else if (b == om::kFunction) {
            put(b);
            put(link_.lib.om_get_byte(m));
        } else if (b >= om::kFalse && b <= om::kCloseUnchecked) {
            put(b);
        } else {
            link_.lib.om_unget_byte(b, m);
            return;
        }
        if (peek(m) != om::kSeparator) return;
        put(link_.lib.om_get_byte(m));
    }
}

bool RecordCopier::copy_data_part(OmModule* m, long end) {
    bool wrote = false;
    auto& lib = link_.lib;
    while (m->read_position < end) {
        int id = lib.om_get_byte(m);
        if (m->at_eof || id == om::ME) break;
        wrote = true;
        switch (id) {
            // Section numbers are written already offset by the module's
            // section base: a plain number every reader takes.
            case om::SB:
                put(id);
                lib.om_put_number(lib.om_get_number(m) + numbers_.section_offset, file_);
                break;
            case om::AS: {
                int letter = lib.om_get_byte(m);
                put(id);
                put(letter);
                if (letter == om::letter('P')) lib.om_put_number(lib.om_get_number(m) + numbers_.section_offset, file_);
                else copy_expression(m);
                copy_expression(m);
                break;
            }
            case om::LD: {
                put(id);
                uint32_t count = lib.om_get_number(m);
                lib.om_put_number(count, file_);
                OmModule* mm = m;
                uint32_t mau = mm->mau_size ? mm->mau_size : 8;
                uint64_t bytes = (uint64_t{count} * mau + 7) / 8;
                for (uint64_t i = 0; i < bytes && !m->at_eof; ++i) put(lib.om_get_byte(m));
                break;
            }
            case om::LR:
            case om::LT:
                put(id);
                for (;;) {
                    int b = peek(m);
                    if (b < 0 || om::is_record_id(b)) break;
                    if (b <= 0x84) {  // literal bits
                        uint32_t bits = lib.om_get_number(m);
                        lib.om_put_number(bits, file_);
                        for (uint32_t i = 0; i < (bits + 7) / 8 && !m->at_eof; ++i) put(lib.om_get_byte(m));
                        continue;
                    }
                    if (b != om::kOpenSigned && b != om::kOpenUnsigned && b != om::kOpenUnchecked) {
                        lib.fatal(42);
                        return wrote;
                    }
                    put(lib.om_get_byte(m));
                    copy_expression(m);
                    if (int n = peek(m); n >= 0 && n <= 0x84) copy_number(m);
                    put(lib.om_get_byte(m));  // the closing bracket
                }
                break;
            case om::RE:
                put(id);
                copy_expression(m);
                break;
            case om::RB: {
                put(id);
                int letter = lib.om_get_byte(m);
                if (letter < om::letter('G') || letter > om::letter('Z')) {
                    lib.fatal(42);
                    return wrote;
                }
                put(letter);
                copy_expression(m);
                if (int n = peek(m); n >= 0 && !om::is_record_id(n)) copy_expression(m);
                break;
            }
            default:
                put(id);
                lib.fatal(42);
                return wrote;
        }
    }
    return wrote;
}

bool RecordCopier::copy_module_part(IeeeOutput& out, OmModule* m, int part) {
    if (part != 5 || out.absolute() || !out.file()) return false;
    file_ = out.file();
    numbers_ = out.numbers(m);
    auto& lib = link_.lib;
    std::FILE* f = lib.om_open_file(m->file_name, "rb");
    if (!f) {
        link_.link_warning(31, {m->file_name});
        return false;
    }
    std::FILE* saved = m->stream;
    m->stream = f;
    m->at_eof = false;
    int saved_part = lib.current_part;
    lib.current_part = 5;
    long end = lib.locate_part(m);
    bool wrote = false;
    if (end > 0 && lib.find_variable("W5", m) && lib.find_variable("W5", m)->value != 0) {
        m->read_position = std::ftell(f);
        wrote = copy_data_part(m, end);
    }
    lib.current_part = saved_part;
    std::fclose(f);
    m->stream = saved;
    return wrote;
}

}  // namespace velmora::link
