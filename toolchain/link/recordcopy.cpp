// Copying module records into the IEEE 695 outputs (see recordcopy.h).
#include "recordcopy.h"

#include <algorithm>

#include "ieee695.h"

namespace velmora::link {

using objlib::OmModule;
namespace om = objlib::om;
namespace ieee = formats::ieee695;

// Copies a module's data or debug part record by record into a relocatable or an absolute output.
// copy_module_part sets the output, numbering and stream for the call, then starts one of three
// loops. Each loop reads an id byte, and the handler must consume exactly that record's operands,
// because the next byte is taken as an id. Relocatable data keeps its expressions with their
// indexes renumbered; absolute data is evaluated, packed into bytes and sent on from here_, the
// current load point. The debug loop serves both outputs and tracks its blocks in depth_ and
// suppressed_.
int RecordCopier::peek(OmModule* m) {
    int b = link_.lib.om_get_byte(m);
    if (m->at_eof) return -1;
    link_.lib.om_unget_byte(b, m);
    return b;
}

// The value passes through unchanged, so this suits plain numbers only; section, public and
// external indexes have to be renumbered by the caller.
void RecordCopier::copy_number(OmModule* m) { link_.lib.om_put_number(link_.lib.om_get_number(m), file_); }

// The position of a public symbol among the module's publics, counted by
// section and then in the order the module made them.
uint32_t RecordCopier::public_number(OmModule* m, uint32_t index) {
    std::vector<objlib::OmVariable*> publics;
    // Variables hold their letter with 0x80 added, so an 'I' is stored as 0xC9.
    for (auto& v : m->variables)
        if (static_cast<char>(v->letter - 0x80) == 'I') publics.push_back(v);
    // Sections are compared first, then serials: I7 in section 2 with serial 1 and I4 in section 1
    // with serial 9 sort as I4, I7. With first_public 20 they become 20 and 21.
    std::stable_sort(publics.begin(), publics.end(), [](auto* a, auto* b) {
        return a->section != b->section ? a->section < b->section : a->serial < b->serial;
    });
    std::string name = "I" + std::to_string(index);
    for (size_t i = 0; i < publics.size(); ++i)
        if (publics[i]->name == name) return numbers_.first_public + static_cast<uint32_t>(i);
    link_.lib.fatal(71);
    return numbers_.first_public;
}

// The first item without a separator behind it ends the expression, so a closing bracket or record
// id that follows is still unread for the caller. A byte that starts no item is put back for the
// same reason.
void RecordCopier::copy_expression(OmModule* m) {
    for (;;) {
        int b = link_.lib.om_get_byte(m);
        if (m->at_eof) return;
        if (ieee::isNumberStart(b)) {
            link_.lib.om_unget_byte(b, m);
            copy_number(m);
        } else if (b >= 0xC1 && b <= 0xDA) {
            char letter = static_cast<char>(b - 0x80);
            put(b);
            // G is written alone; the other letters accepted here carry an index, which is
            // renumbered before it goes out.
            if (letter != 'G') {
                uint32_t index = link_.lib.om_get_number(m);
                switch (letter) {
                    case 'I': index = public_number(m, index); break;
                    // Externals count from 1 within the module: with first_external 30, X1 becomes
                    // 30 and X4 becomes 33.
                    case 'X': index = numbers_.first_external + index - 1; break;
                    case 'A':
                    case 'B':
                    case 'F':
                    case 'L':
                    case 'M':
                    case 'N':
                    case 'P':
                    case 'R':
                    case 'S':
                    case 'W': index += numbers_.section_offset; break;
                    default: link_.lib.fatal(85); break;
                }
                link_.lib.om_put_number(index, file_);
            }
        } else if (b == om::kFunction) {
            // The byte after kFunction is taken along unexamined, so it is never tested as an item
            // of its own.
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

// The result tells whether a record was begun, not whether the part was copied whole: wrote is set
// once an id other than ME is read, and the failing cases return it as it stands.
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
                // The count is in units of mau bits, rounded up to whole bytes: 3 units of 4 bits
                // take (12 + 7) / 8 = 2 bytes, 3 units of 16 bits take 6. The product is formed in
                // 64 bits so that a large count cannot wrap.
                uint64_t bytes = (uint64_t{count} * mau + 7) / 8;
                for (uint64_t i = 0; i < bytes && !m->at_eof; ++i) put(lib.om_get_byte(m));
                break;
            }
            case om::LR:
            case om::LT:
                put(id);
                // These records hold a run of items without a count, so the loop goes on until a
                // record id or the end of the file comes next. The byte is only peeked at, which
                // leaves the id for the outer loop.
                for (;;) {
                    int b = peek(m);
                    if (b < 0 || om::is_record_id(b)) break;
                    if (ieee::isNumberStart(b)) {  // literal bits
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
                    // A width behind a separator has already gone out as an item of the
                    // expression; this takes one that follows the expression directly.
                    if (ieee::isNumberStart(peek(m))) copy_number(m);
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
                // The second expression is optional. A record id in its place belongs to the next
                // record and must stay unread.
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

// ---- data part, located

namespace {
// Pads with zeros to eight digits: an id of 0xE5, which the caller shifts left by 8, prints as
// 0000E500.
std::string hex8(unsigned long v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08lX", v);
    return buf;
}
}  // namespace

// Makes section n the load point. here_ is cleared before the binding is checked, so for a section
// without a binding the fragment stays null and emit_located drops the data meant for it.
void RecordCopier::select_section(OmModule* m, uint32_t n, std::optional<uint32_t> address) {
    auto& lib = link_.lib;
    objlib::OmBinding* binding = lib.find_binding(m, n);
    here_ = Located{};
    here_.module = m;
    here_.section = n;
    if (!binding) {
        lib.fatal(70);
        return;
    }
    // A section selected again goes on where its data stopped.
    auto next = section_next_.find(n);
    // An address given wins, then the place where this section stopped earlier, then its bound
    // base. With base 0x1000 and 0x20 units loaded, a return without an address resumes at 0x1020.
    uint32_t a = address ? *address : next != section_next_.end() ? next->second : binding->base;
    objlib::OmBinding* frag = binding;
    // The last fragment in the chain whose base is not above the address is taken; if none
    // qualifies, the first stays. Bases 0x100, 0x200 and 0x300 with address 0x250 give the one at
    // 0x200.
    for (objlib::OmBinding* f = binding; f; f = f->next_fragment.get())
        if (f->base <= a) frag = f;
    here_.fragment = frag;
    here_.address = a;
    here_.space = frag->segment ? frag->segment->space : nullptr;
    const objlib::OmSection* sec = m->section(n);
    // The section's own unit size goes before the module's, and 8 stands in when both are zero, so
    // relocate_located can divide by it.
    here_.mau = sec && sec->mau_size ? sec->mau_size : m->mau_size ? m->mau_size : 8;
    // A copied section's data is written at its copies only.
    if (!copies_indexed_) {
        // Copies are fixed once binding is done: looked up once per link,
        // not once per section selected.
        copies_indexed_ = true;
        for (auto& space : lib.spaces())
            for (auto& seg : space->segments)
                if (seg->is_copy)
                    for (auto& e : seg->copy_entries)
                        if (e.binding) copies_of_[e.binding].push_back({seg->space, e.address, e.address});
    }
    if (auto it = copies_of_.find(frag); it != copies_of_.end())
        for (const objlib::OmCopyRecord& c : it->second) {
            // The offset within the fragment is kept: base 0x1000, address 0x1010 and a copy at
            // 0x8000 give 0x8010.
            uint32_t at = c.start + (a - frag->base);
            here_.copies.push_back({c.space, at, at});
        }
    if (!here_.copies.empty()) here_.space = here_.copies.front().space;
    // The variable P with the section number appended holds the load address. It is made here if
    // the module has none, and emit_located moves it on after a load, so a lookup finds the
    // current place.
    std::string pname = "P" + std::to_string(n);
    objlib::OmVariable* p = lib.find_variable(pname, m);
    if (!p) p = lib.new_variable(pname, m);
    if (p) p->value = a;
}

// The run owns nothing: it points into the caller's vector and into here_.copies. The address
// moves by maus, counted in units and not in bytes, so 4 bytes of 16-bit units advance it by 2.
void RecordCopier::emit_located(const std::vector<uint8_t>& bytes, uint32_t maus) {
    if (bytes.empty() || !here_.fragment) return;
    // Counts of 0 and 1 both mean a single pass. Clearing repeat_ at once keeps the count of an RE
    // record from reaching a second load.
    uint32_t reps = repeat_ > 1 ? repeat_ : 1;
    repeat_ = 0;
    for (uint32_t r = 0; r < reps; ++r) {
        DataRun run;
        run.start = bytes.data();
        run.end = bytes.data() + bytes.size();
        run.address = here_.address;
        run.copies = &here_.copies;
        run.space = here_.space;
        run.module = here_.module;
        out_->located_run(run, here_.mau);
        here_.address += maus;
        for (auto& c : here_.copies) c.current += maus;
    }
    section_next_[here_.section] = here_.address;
    if (objlib::OmVariable* p = link_.lib.find_variable("P" + std::to_string(here_.section), here_.module))
        p->value = here_.address;
}

// Builds one load out of the record's literals and evaluated fields. Bits fill acc from the top
// down and carry over between items, so a 12-bit literal and a 4-bit field make exactly two bytes.
// Nothing is emitted before the record ends; a malformed item returns earlier and drops the bits
// collected.
void RecordCopier::relocate_located(OmModule* m) {
    auto& lib = link_.lib;
    std::vector<uint8_t> bytes;
    uint8_t acc = 0;
    int free_bits = 8;
    uint64_t bits = 0;
    auto push_bit = [&](int bit) {
        acc = static_cast<uint8_t>(acc | (bit << (free_bits - 1)));
        if (--free_bits == 0) {
            bytes.push_back(acc);
            acc = 0;
            free_bits = 8;
        }
        ++bits;
    };
    const objlib::OmSection* sec = m->section(here_.section);
    uint32_t smau = sec && sec->mau_size ? sec->mau_size : (m->mau_size ? m->mau_size : 8);
    while (item_follows(m, end_)) {
        int b = peek(m);
        if (ieee::isNumberStart(b)) {  // literal bits, most significant first
            uint32_t n = lib.om_get_number(m);
            for (uint32_t i = 0; i < (n + 7) / 8 && !m->at_eof; ++i) {
                int byte = lib.om_get_byte(m);
                // The second test stops inside the last byte: 12 bits occupy two bytes, and only
                // the upper four bits of the second are taken.
                for (uint32_t k = 0; k < 8 && i * 8 + k < n; ++k) push_bit((byte >> (7 - k)) & 1);
            }
            continue;
        }
        if (b != om::kOpenSigned && b != om::kOpenUnsigned && b != om::kOpenUnchecked) {
            lib.fatal(42);
            return;
        }
        int open = lib.om_get_byte(m);
        uint32_t v = lib.om_read_value(m);
        uint32_t w, maus;
        // A width given is in bits. Without one the field is as wide as an address: 4 units of 8
        // bits make w = 32.
        if (number_follows(m, end_)) {
            w = lib.om_get_number(m);
            maus = w / smau;
        } else {
            maus = m->maus_per_address;
            w = maus * smau;
        }
        int close = lib.om_get_byte(m);
        int expected = open == om::kOpenSigned     ? om::kCloseSigned
                       : open == om::kOpenUnsigned ? om::kCloseUnsigned
                                                   : om::kCloseUnchecked;
        if (w > 32 || close != expected) {
            lib.fatal(42);
            return;
        }
        if (w == 0) continue;
        if (w < 32) {
            // The bits above the field must be all zeros or all ones, which admits unsigned and
            // sign-extended values. For w = 8, 0xFFFFFF80 leaves 0xFFFFFF and passes, while 0x180
            // leaves 1 and draws the warning.
            uint32_t above = v >> w;
            uint32_t ones = (w == 0 ? ~0u : ~0u >> w);
            if (above != 0 && above != ones) lib.warning(15);
        }
        // Moves the field to the top of the word, so the bit loop below can start at bit 31 for
        // any width: 0x1234 with w = 16 becomes 0x12340000. The case of 32 is split off because
        // the shift count is then zero and v already fills the word.
        uint32_t left = w == 32 ? v : v << (32 - w);
        // A module that keeps its least significant unit first gets its
        // fields in that order.
        if (m->address_order == 0 && maus > 1) {
            uint32_t s = smau;
            // Neighbouring units trade places in the left-aligned word: with two 8-bit units,
            // 0x12340000 becomes 0x34120000. With an odd number of units the last has no partner
            // and stays where it is.
            for (uint32_t k = 0; k + 1 < maus && (k + 2) * s <= 32; k += 2) {
                uint32_t field = s >= 32 ? ~0u : (1u << s) - 1;
                uint32_t hi_shift = 32 - (k + 1) * s, lo_shift = 32 - (k + 2) * s;
                uint32_t a = (left >> hi_shift) & field, c = (left >> lo_shift) & field;
                left &= ~((field << hi_shift) | (field << lo_shift));
                left |= (c << hi_shift) | (a << lo_shift);
            }
            if (maus % 2) lib.warning(16);
        }
        for (uint32_t k = 0; k < w; ++k) push_bit((left >> (31 - k)) & 1);
    }
    if (free_bits != 8) bytes.push_back(acc);  // padded with zero bits
    // bits does not include the padding, so the address moves by the units really given: 24 bits
    // in 8-bit units advance it by 3.
    emit_located(bytes, static_cast<uint32_t>(bits / here_.mau));
}

bool RecordCopier::copy_located_data(OmModule* m, long end) {
    auto& lib = link_.lib;
    end_ = end;
    here_ = Located{};
    // Section numbers belong to one module, so a resume address left from another module would
    // place this module's data wrongly.
    section_next_.clear();
    repeat_ = 0;
    bool wrote = false;
    while (m->read_position < end) {
        int id = lib.om_get_byte(m);
        if (m->at_eof || id == om::ME) break;
        wrote = true;
        switch (id) {
            case om::SB: select_section(m, lib.om_get_number(m), std::nullopt); break;
            case om::AS: {
                int letter = lib.om_get_byte(m);
                char c = static_cast<char>(letter - 0x80);
                if (c == 'P') {
                    uint32_t n = lib.om_read_value(m);
                    uint32_t a = lib.om_read_value(m);
                    select_section(m, n, a);
                } else if (c == 'R' || c == 'L') {
                    // Located runs go through out_, while this record is written straight to
                    // file_. Flushing first keeps runs read earlier ahead of it in the output.
                    out_->flush_located_data();
                    uint32_t a = lib.om_read_value(m), b = lib.om_read_value(m);
                    put(om::AS);
                    put(letter);
                    lib.om_put_number(a, file_);
                    lib.om_put_number(b, file_);
                } else if (c == 'W') {  // part pointers are the output's own
                    // Both operands are read although nothing is written; left in the stream, they
                    // would be taken for record ids.
                    lib.om_read_value(m);
                    lib.om_read_value(m);
                } else {
                    lib.fatal(55);
                    return wrote;
                }
                break;
            }
            case om::LD: {
                uint32_t n = lib.om_get_number(m);
                uint64_t count = (uint64_t{n} * here_.mau + 7) / 8;
                std::vector<uint8_t> bytes;
                bytes.reserve(static_cast<size_t>(count));
                for (uint64_t i = 0; i < count && !m->at_eof; ++i)
                    bytes.push_back(static_cast<uint8_t>(lib.om_get_byte(m)));
                emit_located(bytes, n);
                break;
            }
            case om::LR:
            case om::LT: relocate_located(m); break;
            case om::RE: repeat_ = lib.om_get_number(m); break;
            case om::RB: {
                int letter = lib.om_get_byte(m);
                if (letter < om::letter('G') || letter > om::letter('Z')) {
                    lib.fatal(42);
                    return wrote;
                }
                out_->flush_located_data();
                put(id);
                put(letter);
                put_value(m);
                if (item_follows(m, end_)) put_value(m);
                break;
            }
            case om::CS: lib.om_get_number(m); break;
            case om::CR: break;
            default: lib.warning(24, hex8(static_cast<unsigned long>(id) << 8)); return wrote;
        }
    }
    out_->flush_located_data();
    return wrote;
}

// ---- debug part

void RecordCopier::copy_value(OmModule* m) {
    // Whichever way is taken, the value is consumed from the module. That keeps the reader in step
    // inside a suppressed block, where nothing is written.
    if (suppressed_) link_.lib.om_read_value(m);
    else if (located_) put_value(m);
    else copy_expression(m);
}

// Whether another item of the current record follows (no record begins).
bool RecordCopier::item_follows(OmModule* m, long end) {
    // The bound is tested before peeking, because the byte at end lies outside the part and could
    // pass for an item.
    if (m->read_position >= end) return false;
    int b = peek(m);
    return b >= 0 && !om::is_record_id(b);
}

bool RecordCopier::number_follows(OmModule* m, long end) {
    if (m->read_position >= end) return false;
    int b = peek(m);
    return ieee::isNumberStart(b);
}

void RecordCopier::copy_attribute(OmModule* m) {
    auto& lib = link_.lib;
    // Separate declarators are initialized from left to right, so the three reads follow the order
    // in the record. As arguments of one call their order would not be fixed.
    uint32_t symbol = lib.om_get_number(m), type = lib.om_get_number(m), attribute = lib.om_get_number(m);
    emit(om::AT);
    emit(om::letter('N'));
    emit_number(symbol);
    emit_number(type);
    emit_number(attribute);
    auto value = [&] {
        uint32_t v = lib.om_read_value(m);
        emit_number(v);
    };
    auto number = [&] { emit_number(lib.om_get_number(m)); };
    // Only the low byte is kept: 0x1FF goes out as 0xFF.
    auto small = [&] { emit_number(lib.om_get_number(m) & 0xFF); };
    auto text = [&] { emit_name(lib.om_get_name(m)); };
    switch (attribute) {
        case 1:
        case 2:
        case 13:
        case 14: value(); break;
        case 6:
            if (number_follows(m, end_)) number();
            break;
        case 7:
            value();
            value();
            if (number_follows(m, end_)) number();
            break;
        case 9:
            value();
            if (number_follows(m, end_)) number();
            break;
        case 10:
            number();
            value();
            break;
        case 12:
            value();
            small();
            small();
            number();
            number();
            break;
        // An equate carries two numbers; a third item, a number or a name,
        // only when one follows before the next record.
        case 16:
            small();
            small();
            if (number_follows(m, end_)) number();
            else if (item_follows(m, end_)) text();
            break;
        case 19:
            number();
            if (number_follows(m, end_)) small();
            break;
        case 37:
        case 62:
        case 63:
        case 64:
            small();
            small();
            break;
        case 38:
        case 52: small(); break;
        case 39:
            // Remembered because attribute 53 writes this value in place of its own number, which
            // is read and dropped. Before the first 39 it is 0.
            case_attribute_ = lib.om_get_number(m) & 0xFF;
            emit_number(case_attribute_);
            break;
        // The creation time: its numbers as they stand (a year takes more
        // than one byte, so they are read as numbers, not as raw bytes).
        case 50:
            for (int i = 0; i < 6 && number_follows(m, end_); ++i) number();
            break;
        case 51:
        case 55:
        case 65: text(); break;
        case 53:
            lib.om_get_number(m);
            emit_number(case_attribute_);
            break;
        case 54:
            small();
            small();
            small();
            if (item_follows(m, end_)) text();
            break;
        case 56: lib.om_get_number(m); break;
        default: break;
    }
}

// Pushes a level that the matching BE record pops. The state in force is stored for the new level
// first, so a nested block starts out written or suppressed as its parent is.
void RecordCopier::copy_block_begin(OmModule* m) {
    auto& lib = link_.lib;
    int type = lib.om_get_byte(m);
    uint32_t size = lib.om_get_number(m);
    ++depth_;
    if (depth_ > 9) {
        link_.console() << "excess nesting of debug blocks\n";
        suppressed_ = false;
    } else {
        level_suppressed_[depth_] = suppressed_;
    }
    // Called only when the case knows whether the block is suppressed. Type 11 has to look up its
    // section's space first, and a header already written could not be taken back.
    auto head = [&] {
        emit(om::BB);
        emit(type);
        emit_number(size);
    };
    auto numbers = [&](int most) {
        for (int i = 0; i < most && number_follows(m, end_); ++i) emit_number(lib.om_get_number(m));
    };
    switch (type) {
        // A block inside a block that is left out stays out with it.
        case 1:
        case 2:
        case 3:
            head();
            // The name is read while the argument is evaluated, so a suppressed block still
            // consumes its operands; the test inside emit_name holds back the writing alone.
            emit_name(lib.om_get_name(m));
            break;
        case 4:
        case 6:
            head();
            emit_name(lib.om_get_name(m));
            emit_number(lib.om_get_number(m) & 0xFFFF);
            emit_number(lib.om_get_number(m) & 0xFFFF);
            copy_value(m);
            if (number_follows(m, end_)) emit_number(lib.om_get_number(m));
            break;
        case 5:
            head();
            emit_name(lib.om_get_name(m));
            numbers(6);
            break;
        case 10:
            head();
            emit_name(lib.om_get_name(m));
            emit_name(lib.om_get_name(m));
            emit_number(lib.om_get_number(m) & 0xFF);
            // A third name is optional here, and whatever does not start a number is taken as that
            // name.
            if (item_follows(m, end_) && !ieee::isNumberStart(peek(m))) emit_name(lib.om_get_name(m));
            numbers(6);
            break;
        case 11: {
            // A section block: named by the section's present name, and
            // left out with everything in it when the section's segment
            // was moved out of the image.
            lib.om_get_name(m);
            uint32_t kind = lib.om_get_number(m) & 0xFF;
            uint32_t section = lib.om_get_number(m);
            objlib::OmBinding* b = lib.find_binding(m, section);
            const objlib::OmSpace* space = b && b->segment ? b->segment->space : nullptr;
            // The first test matters: without it a section that has no space would compare equal
            // to a null space that is itself a null pointer.
            if (space && space == lib.null_space()) suppressed_ = true;
            // Overwrites the state saved on entry, since the BE of an inner block restores from
            // this slot.
            if (depth_ <= 9) level_suppressed_[depth_] = suppressed_;
            head();
            const objlib::OmSection* sec = m->section(section);
            emit_name(sec ? sec->name : std::string());
            emit_number(kind);
            // With section_offset 4, section 2 is written as 6 in the relocatable output and as 2
            // in the absolute one.
            emit_number(located_ ? section : section + numbers_.section_offset);
            copy_value(m);
            if (number_follows(m, end_)) lib.om_get_number(m);
            uint32_t letter = 255;
            if (space && space->second_name && !space->second_name->empty()) {
                const char* p = space->second_name->c_str();
                if (*p == '"') ++p;
                // The first character of the second name stands for the space, with a leading
                // quote skipped: "D gives 68. Without such a name 255 is written.
                letter = static_cast<uint8_t>(*p);
            }
            emit_number(letter);
            break;
        }
        default:
            put(om::BB);
            lib.fatal(42);
            break;
    }
}

// One record of a debug part; false when the part cannot be read further.
bool RecordCopier::copy_debug_record(OmModule* m, int id) {
    auto& lib = link_.lib;
    switch (id) {
        case om::BB: copy_block_begin(m); return true;
        case om::BE:
            emit(om::BE);
            if (item_follows(m, end_)) copy_value(m);
            if (depth_ > 0) --depth_;
            // Runs after the BE itself was emitted under the block's own state, then restores the
            // parent's. If level 1 is written and level 2 suppressed, closing level 2 writes no BE
            // and sets suppressed_ back to false.
            suppressed_ = depth_ > 0 && depth_ <= 9 ? level_suppressed_[depth_] : false;
            return true;
        case om::NN:
            emit(om::NN);
            emit_number(lib.om_get_number(m));
            emit_name(lib.om_get_name(m));
            return true;
        case om::AT: {
            int letter = lib.om_get_byte(m);
            if (letter != om::letter('N')) {
                put(id);
                lib.fatal(42);
                return false;
            }
            copy_attribute(m);
            return true;
        }
        case om::TY:
            emit(om::TY);
            emit_number(lib.om_get_number(m));
            emit(lib.om_get_byte(m));
            emit_number(lib.om_get_number(m));
            return true;
        // A checksum belongs to the bytes of the file it was read from: it
        // is not carried into another file.
        case om::CS: lib.om_get_number(m); return true;
        case om::CR: return true;
        case om::AS: {
            int letter = lib.om_get_byte(m);
            switch (static_cast<char>(letter - 0x80)) {
                case 'N':
                    emit(om::AS);
                    emit(letter);
                    emit_number(lib.om_get_number(m));
                    copy_value(m);
                    return true;
                case 'L':
                case 'R':
                    emit(om::AS);
                    emit(letter);
                    copy_value(m);
                    copy_value(m);
                    return true;
                // Part pointers are the output's own.
                case 'W':
                    lib.om_read_value(m);
                    lib.om_read_value(m);
                    return true;
                default:
                    put(om::AS);
                    put(letter);
                    lib.fatal(55);
                    return false;
            }
        }
        default:
            put(id);
            lib.fatal(42);
            return false;
    }
}

// File positions are compared because records can be read without any output, as in a part made up
// of suppressed blocks or dropped records.
bool RecordCopier::copy_debug_part(OmModule* m, long end) {
    depth_ = 0;
    suppressed_ = false;
    end_ = end;
    long start = std::ftell(file_);
    while (m->read_position < end) {
        int id = link_.lib.om_get_byte(m);
        if (m->at_eof || id == om::ME) break;
        if (!copy_debug_record(m, id)) break;
    }
    suppressed_ = false;
    return std::ftell(file_) != start;
}

bool RecordCopier::copy_module_part(IeeeOutput& out, OmModule* m, int part) {
    if (!out.file()) return false;
    if (part != 4 && part != 5) return false;
    file_ = out.file();
    out_ = &out;
    located_ = out.absolute();
    numbers_ = out.numbers(m);
    auto& lib = link_.lib;
    std::FILE* f = lib.pass_stream(m);
    if (!f) {
        link_.link_warning(31, {m->file_name});
        return false;
    }
    // The module is borrowed for this pass: its stream, the current module and the current part
    // are saved here and put back below. No return lies between, and an early exit added there
    // would leave m->stream pointing at a released file.
    std::FILE* saved = m->stream;
    OmModule* saved_module = lib.current_module();
    m->stream = f;
    m->at_eof = false;
    lib.set_current_module(m);
    int saved_part = lib.current_part;
    lib.current_part = part;
    long end = lib.locate_part(m);
    bool wrote = false;
    objlib::OmVariable* w = lib.find_variable("W" + std::to_string(part), m);
    // The part must have been located and its W variable, W4 or W5, must not be zero; otherwise
    // nothing is copied and the saved state is still restored.
    if (end > 0 && w && w->value != 0) {
        wrote = part == 4 ? copy_debug_part(m, end) : located_ ? copy_located_data(m, end) : copy_data_part(m, end);
    }
    lib.current_part = saved_part;
    lib.set_current_module(saved_module);
    lib.release_pass_stream(f);
    m->stream = saved;
    return wrote;
}

}  // namespace velmora::link
