// Data loading: SB, AS P, LD, LR/LT and RE records put the loaded bits of the
// current section into the host's data buffer, which is handed to the host
// run by run through its data callback.
#include <algorithm>
#include <cstring>

#include "files.h"
#include "ieee695.h"
#include "objlib.h"

namespace velmora::objlib {

namespace ieee = velmora::formats::ieee695;

namespace {

// What append_bits does for whole bytes that start on a byte of the buffer:
// copied a buffer's room at a time, a buffer filled is handed on at once.
void append_whole_bytes(OmContext& lib, const uint8_t* bytes, size_t n) {
    auto& data = lib.data;
    const size_t size = data.buffer.size();
    size_t from = 0;
    while (from < n) {
        if (data.write >= size) {
            lib.flush_data();
            continue;
        }
        size_t room = size - data.write;
        size_t take = std::min(n - from, room);
        std::memcpy(data.buffer.data() + data.write, bytes + from, take);
        data.write += take;
        from += take;
        if (take == room) lib.flush_data();
    }
    data.source_pos = n;
    data.repeat = 0;
}

}  // namespace

void OmContext::set_data_buffer_size(size_t bytes) {
    data.buffer.assign(bytes, 0);
    data.write = 0;
    data.bit = 7;
}

uint32_t OmContext::section_mau(bool warn) {
    OmModule* m = data.module;
    OmSection* sec = m ? m->section(data.section) : nullptr;
    uint32_t mau = sec ? sec->mau_size : 0;
    if (mau == 0 && m) mau = m->mau_size;
    if (mau == 0) {
        if (warn) warning(49, std::to_string(data.section));
        mau = 1;
    }
    return mau;
}

void OmContext::choose_mau_size() {
    uint32_t mau = section_mau(true);
    if (data.mau_size != 0 && data.mau_size != mau) flush_data();
    data.mau_size = mau;
}

OmBinding* OmContext::fragment_at(OmBinding* binding, uint32_t address) {
    OmBinding* frag = binding;
    for (OmBinding* f = binding; f; f = f->next_fragment.get())
        if (f->base <= address) frag = f;
    return frag;
}

OmBinding* OmContext::add_fragment(OmBinding* binding, uint32_t base) {
    if (!binding) return nullptr;
    OmBinding* at = binding;
    while (at->next_fragment && at->next_fragment->base <= base) at = at->next_fragment.get();
    auto f = std::make_unique<OmBinding>();
    f->module = binding->module;
    f->section = binding->section;
    f->segment = binding->segment;
    f->base = f->current = base;
    f->next_fragment = std::move(at->next_fragment);
    at->next_fragment = std::move(f);
    return at->next_fragment.get();
}

void OmContext::set_copy_list(OmBinding* binding) {
    if (binding == data.copies_of) return;
    data.copies.clear();
    data.copies_of = binding;
    if (!binding) return;
    for (OmSegment* seg : copy_segments_)
        for (auto& e : seg->copy_entries)
            if (e.binding == binding) data.copies.push_back({seg->space, e.address, e.address});
}

void OmContext::flush_data() {
    if (!data.module) return;
    if (data.write == 0 && data.bit == 7) {
        data.handed_on = 0;
        return;
    }
    uint32_t mau = data.mau_size ? data.mau_size : section_mau(true);
    uint32_t bits = static_cast<uint32_t>(data.write * 8 + 7 - data.bit);
    uint32_t n = bits / mau;
    OmVariable* p = section_place(data.section, data.module);
    if (!p) fatal(71);
    OmBinding* binding = find_binding(data.module, data.section);
    OmBinding* frag = nullptr;
    OmSpace* space = nullptr;
    bool hooked_address = false;
    if (!binding) {
        warning(44, "in buffer handler");
    } else {
        frag = fragment_at(binding, data.current_address);
        auto hooked = host_.next_address(frag->current, n);
        note_change(frag->current);
        frag->current = hooked ? *hooked : frag->current + n;
        hooked_address = hooked.has_value();
        if (p) {
            note_change(p->value);
            p->value = frag->current;
        }
        if (binding->segment) space = binding->segment->space;
    }
    if (!data.copies.empty()) space = data.copies.front().space;
    data.handed_on += n;
    DataRun run;
    run.start = data.buffer.data();
    run.end = data.buffer.data() + data.write;
    run.bit_position = data.bit;
    run.address = data.run_address;
    run.output_kind = output_kind;
    run.copies = &data.copies;
    run.space = space;
    run.output_stream = output_stream;
    run.module = data.module;
    host_.data_run(*this, run);
    // The buffer is emptied here rather than trusted to the host, so a host
    // that forgets cannot leave the loader spinning on a full buffer.
    data.write = 0;
    data.bit = 7;
    data.run_address += data.handed_on;
    data.handed_on = 0;
    for (auto& c : data.copies) c.current += n;
    if (frag && hooked_address) data.run_address = frag->current;
}

void OmContext::copy_bits(uint32_t n) {
    auto& d = data;
    while (n > 0) {
        if (d.bit == 7 && d.source_bit == 7 && n >= 8) {
            d.buffer[d.write++] = d.source[d.source_pos++];
            n -= 8;
            continue;
        }
        int sb = (d.source[d.source_pos] >> d.source_bit) & 1;
        d.buffer[d.write] = static_cast<uint8_t>((d.buffer[d.write] & ~(1 << d.bit)) | (sb << d.bit));
        if (--d.source_bit < 0) d.source_bit = 7, ++d.source_pos;
        if (--d.bit < 0) d.bit = 7, ++d.write;
        --n;
    }
}

void OmContext::append_bits(uint32_t count) {
    uint32_t reps = data.repeat > 1 ? data.repeat : 1;
    size_t size = data.buffer.size();
    for (uint32_t r = 0; r < reps && size; ++r) {
        data.source_pos = 0;
        data.source_bit = 7;
        uint32_t remaining = count;
        while (remaining) {
            uint32_t room = data.write >= size ? 0 : static_cast<uint32_t>((size - data.write - 1) * 8 + data.bit + 1);
            if (room == 0) {
                flush_data();
                if (data.write >= size) return;  // nothing emptied the buffer
                continue;
            }
            if (remaining < room) {
                copy_bits(remaining);
                remaining = 0;
            } else {
                copy_bits(room);
                remaining -= room;
                flush_data();
            }
        }
    }
    data.repeat = 0;
}

void OmContext::load_literal_bits(OmModule* m, uint32_t count) {
    if (!m || !m->stream) {
        fatal(69);
        return;
    }
    size_t bytes = (static_cast<size_t>(count) + 7) / 8;
    if (data.buffer.empty()) {
        warning(3);
        for (size_t i = 0; i < bytes && !m->at_eof; ++i) om_get_byte(m);
        return;
    }
    choose_mau_size();
    size_t keep = bytes;
    if (bytes > data.buffer.size()) {
        fatal(82);
        keep = data.buffer.size();
        count = static_cast<uint32_t>(keep * 8);
    }
    size_t have = 0;
    const uint8_t* buffered = keep == bytes && bytes > 0 && !m->at_eof ? bytes_ahead(m, have) : nullptr;
    if (buffered && have >= bytes) {
        // Taken at once.
        data.source.assign(buffered, buffered + bytes);
        take_ahead(m, buffered, bytes);
    } else {
        data.source.assign(keep, 0);
        for (size_t i = 0; i < bytes && !m->at_eof; ++i) {
            int b = om_get_byte(m);
            // Bytes beyond the buffer are read and dropped, so the stream
            // stays in step with the records.
            if (i < keep) data.source[i] = static_cast<uint8_t>(b);
        }
    }
    if (count % 8 == 0 && data.bit == 7 && data.repeat <= 1 && data.module) {
        append_whole_bytes(*this, data.source.data(), keep);
        return;
    }
    append_bits(count);
}

void OmContext::load_value_bits(uint32_t value, uint32_t count) {
    if (data.buffer.empty()) {
        warning(3);
        return;
    }
    choose_mau_size();
    if (count > 32 || count > 8 * data.buffer.size()) {
        fatal(82);
        return;
    }
    size_t bytes = (count + 7) / 8;
    data.source.assign(bytes, 0);
    for (size_t i = 0; i < bytes; ++i) data.source[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    append_bits(count);
}

// Checks section n of m and finds its P variable (made when missing) and
// its binding. Returns null, after any error is reported, when one is missing.
OmBinding* OmContext::bound_section(OmModule* m, uint32_t n, OmVariable** p) {
    if (!section_checks(m, n)) return nullptr;
    *p = numbered_variable('P', n, m);
    if (!*p) {
        fatal(71);
        return nullptr;
    }
    OmBinding* binding = find_binding(m, n);
    if (!binding) {
        fatal(70);
        return nullptr;
    }
    return binding;
}

void OmContext::read_sb(OmModule* m) {
    uint32_t n = om_get_number(m);
    flush_data();
    data.module = m;
    data.section = n;
    current_section = n;
    if (n == 0) {
        data.copies.clear();
        data.copies_of = nullptr;
        return;
    }
    OmVariable* p = nullptr;
    OmBinding* binding = bound_section(m, n, &p);
    if (!binding) return;
    data.current_address = binding->current;
    note_change(p->value);
    p->value = binding->current;
    data.run_address = binding->current;
    set_copy_list(binding);
}

void OmContext::read_set_location(OmModule* m) {
    uint32_t n = om_read_value(m);
    uint32_t a = om_read_value(m);
    // Hand on what was loaded before the address moves, so the run is
    // charged to the place it was loaded at.
    flush_data();
    data.current_address = a;
    data.module = m;
    data.section = n;
    current_section = n;
    OmVariable* p = nullptr;
    OmBinding* binding = bound_section(m, n, &p);
    if (!binding) return;
    OmBinding* frag = fragment_at(binding, a);
    set_copy_list(frag);
    uint32_t delta = a - frag->current;
    note_change(frag->current);
    frag->current = a;
    note_change(p->value);
    p->value = a;
    data.run_address = a;
    for (auto& c : data.copies) c.current += delta;
}

void OmContext::read_ld(OmModule* m) {
    uint32_t n = om_get_number(m);
    OmSection* sec = m->section(data.section);
    uint32_t mau = sec && sec->mau_size ? sec->mau_size : m->mau_size;
    if (mau == 0) mau = 8;
    uint32_t reps = data.repeat > 1 ? data.repeat : 1;
    OmBinding* binding = data.module == m ? find_binding(m, data.section) : nullptr;
    OmBinding* frag = binding ? fragment_at(binding, data.current_address) : nullptr;
    while (frag && frag->next_fragment && frag->current == frag->next_fragment->base) frag = frag->next_fragment.get();
    uint32_t first = n, held = 0;
    if (frag && frag->next_fragment && reps == 1) {
        uint32_t room = frag->next_fragment->base - frag->current;
        if (n > room) first = room, held = n - room;
    }
    load_literal_bits(m, first * mau);
    if (held && frag) {
        // The first part belongs to this fragment: hand it on before the
        // address moves to the next one.
        flush_data();
        OmBinding* next = frag->next_fragment.get();
        note_change(next->current);
        next->current = next->base;
        data.current_address = next->base;
        data.run_address = next->base;
        set_copy_list(next);
        load_literal_bits(m, held * mau);
        data.current_address += held;
    } else {
        data.current_address += first * reps;
    }
}

namespace {

// The bracketed values of one run of records already looked over and
// evaluated, kept by their bytes (the terms, the width, the closing byte):
// a call of the same external routine from many places names the same
// value again and again. Only values of numbers and external variables
// evaluated without a message are kept, which nothing in the run changes
// (see ExternalMemo).
class RunValues {
public:
    struct Value {
        uint8_t bytes[22];
        uint8_t length;  // of bytes
        uint8_t terms;
        uint32_t value;
        int kind;
        bool known;
    };
    // The value whose bytes begin p[0..have), or null. (Valid until the
    // next keep.)
    const Value* find(const uint8_t* p, size_t have) const {
        if (have < kKey) return nullptr;
        const size_t s = slot(p);
        if (!(used_[s / 64] >> (s % 64) & 1)) return nullptr;
        const Value& v = slots_[s];
        if (v.length > have || !same_bytes(v.bytes, p, v.length)) return nullptr;
        return &v;
    }
    // Keeps the value of terms p[0..terms) with the width and closing byte
    // after them.
    void keep(const uint8_t* p, size_t terms, uint32_t value, int kind, bool known) {
        const size_t length = terms + 2;
        if (length > sizeof(Value::bytes) || length < kKey) return;
        const size_t s = slot(p);
        used_[s / 64] |= uint64_t(1) << (s % 64);
        Value& v = slots_[s];
        std::memcpy(v.bytes, p, length);
        v.length = static_cast<uint8_t>(length);
        v.terms = static_cast<uint8_t>(terms);
        v.value = value;
        v.kind = kind;
        v.known = known;
    }

private:
    // Whether a[0..n) and b[0..n) hold the same bytes, for n of kKey up to
    // the longest value kept: by words that overlap where n is no multiple
    // of their size, never reading past either's n bytes (these are short,
    // and a call of the library's comparison costs more than the comparison).
    static bool same_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
        static_assert(kKey >= 4 && sizeof(Value::bytes) <= 24);
        auto word4 = [](const uint8_t* x) {
            uint32_t w;
            std::memcpy(&w, x, 4);
            return w;
        };
        auto word8 = [](const uint8_t* x) {
            uint64_t w;
            std::memcpy(&w, x, 8);
            return w;
        };
        if (n < 8) return word4(a) == word4(b) && word4(a + n - 4) == word4(b + n - 4);
        uint64_t differ = (word8(a) ^ word8(b)) | (word8(a + n - 8) ^ word8(b + n - 8));
        if (n > 16) differ |= word8(a + 8) ^ word8(b + 8);
        return differ == 0;
    }
    // The slot of the value that begins with p[0..kKey): the first terms
    // and the numbers they hold.
    static constexpr size_t kKey = 6;
    static size_t slot(const uint8_t* p) {
        // Put together from two loads in registers: bytes stored into a
        // word in memory and read back as the word wait for the stores.
        static_assert(kKey == 6);
        uint32_t low;
        uint16_t high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 2);
        uint64_t key = low | static_cast<uint64_t>(high) << 32;
        key *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(key >> (64 - kSlotBits));
    }
    // A run names a few dozen values at most (a module's calls of a few
    // routines, each address cut into bytes): slots enough that two of them
    // seldom share one (with 64, a value in three was evaluated again, its
    // slot taken by another).
    static constexpr unsigned kSlotBits = 8;
    static constexpr size_t kSlots = size_t(1) << kSlotBits;
    // Which slots hold a value: a run starts with four words cleared
    // instead of a mark stored into each of its 256 slots, most of which
    // it never uses.
    uint64_t used_[kSlots / 64] = {};
    Value slots_[kSlots];
};

// Records of one run already loaded whose values were all steady (see
// RunValues), kept by their bytes with the bytes they loaded: a module
// calls each of a few routines from many places, with records alike byte
// for byte, whose loading is then a copy of the bytes and the checks of
// each value's range again.
class RunRecords {
public:
    static constexpr size_t kLongest = 64;     // bytes of a record kept
    static constexpr size_t kMostLoaded = 15;  // bytes loaded by one (copy_few's most)
    static constexpr size_t kMostValues = 8;
    struct Value {
        uint32_t value;
        int kind;
        bool known;
        uint8_t width;   // in bits
        uint8_t open;    // the opening bracket
        uint8_t offset;  // of its bytes among those loaded
    };
    struct Record {
        uint8_t bytes[kLongest];
        uint8_t length;  // of bytes, from the identifier on
        uint8_t loaded_length;
        uint8_t values;
        uint8_t loaded[kMostLoaded];
        Value value[kMostValues];
    };
    // The record kept whose bytes p[0..have) begin with, ending before
    // p[have - 1], or null.
    const Record* find(const uint8_t* p, size_t have) const {
        if (have < kKey) return nullptr;
        const size_t s = slot(p);
        if (!(used_ >> s & 1)) return nullptr;
        const Record& r = slots_[s];
        if (r.length >= have || !same_bytes(r.bytes, p, r.length)) return nullptr;
        return &r;
    }
    // A slot for the record p[0..length), for the caller to fill and then
    // to keep; null when the record is too short or too long to be kept.
    // What the slot held before is no longer found.
    Record* start(const uint8_t* p, size_t length) {
        if (length < kKey || length > kLongest) return nullptr;
        const size_t s = slot(p);
        used_ &= ~(uint64_t(1) << s);
        Record& r = slots_[s];
        std::memcpy(r.bytes, p, length);
        r.length = static_cast<uint8_t>(length);
        return &r;
    }
    // The record started is found from now on.
    void keep(const Record* r) { used_ |= uint64_t(1) << (r - slots_); }

private:
    static constexpr size_t kKey = 8;
    static constexpr unsigned kSlotBits = 6;
    static size_t slot(const uint8_t* p) {
        uint64_t key;
        std::memcpy(&key, p, 8);
        key *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(key >> (64 - kSlotBits));
    }
    // a[0..n) against b[0..n), n at least 8: by words, the last one
    // overlapping the one before.
    static bool same_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
        auto word = [](const uint8_t* x) {
            uint64_t w;
            std::memcpy(&w, x, 8);
            return w;
        };
        uint64_t differ = word(a + n - 8) ^ word(b + n - 8);
        for (size_t k = 0; k + 8 < n; k += 8) differ |= word(a + k) ^ word(b + k);
        return differ == 0;
    }
    uint64_t used_ = 0;
    Record slots_[size_t(1) << kSlotBits];
};

// Whether the low w bits of x (w of 1 to 31), taken as signed, give x
// again.
inline bool sign_extends(uint32_t x, uint32_t w) {
    const uint32_t limit = 1u << w;
    const uint32_t low = x & (limit - 1);
    const uint32_t ext = (low & (1u << (w - 1))) ? (low | ~(limit - 1)) : low;
    return ext == x;
}

// A value too wide for w bits either way (unsigned or signed).
inline bool out_of_width(uint32_t x, uint32_t w) { return w < 32 && x >= (1u << w) && !sign_extends(x, w); }

// Copies n (1 to 15) bytes, exactly those, by a few loads and stores that
// overlap instead of a call or a loop.
inline void copy_few(uint8_t* to, const uint8_t* from, size_t n) {
    if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else {
        const uint8_t first = from[0];
        if (n >= 2) {
            uint16_t tail;
            std::memcpy(&tail, from + n - 2, 2);
            std::memcpy(to + n - 2, &tail, 2);
        }
        to[0] = first;
    }
}

// The plain literal records from p[at] on (LR, one literal item of whole
// bytes, then another LR at once) copied into buffer[write..): each while
// its bytes end before the buffer's last byte and its next identifier
// comes before `last`, stopping at the first record of another kind, at one
// followed by another kind of record, at one that would fill the buffer, or
// at one that reaches `last` (which the caller's loop takes as it takes any
// other). p[at] comes before `last`. The place of the record it stopped at;
// `write` and `address` moved past the bytes copied. (Everything it needs
// is a local here, kept in registers, where the loader's own loop keeps its
// many values in memory; the address moves as `write` does, once at the
// end.)
inline size_t copy_literal_records(const uint8_t* p, size_t at, size_t last, uint8_t* buffer, size_t size,
                                   size_t& write_io, uint32_t& address_io) {
    size_t write = write_io;
    for (;;) {
        // The count's bytes straight from the count (a table's look-up
        // would be one more load in the chain from one record to the next).
        const unsigned b = p[at + 1];
        const size_t n = b >> 3;
        const size_t next = at + 2 + n;
        if ((b & 0x87) != 0 || b == 0 || next >= last || write + n >= size || p[next] != om::LR) break;
        copy_few(buffer + write, p + at + 2, n);
        write += n;
        at = next;
    }
    address_io += static_cast<uint32_t>(write - write_io);
    write_io = write;
    return at;
}

}  // namespace

bool OmContext::load_item_records(OmModule* m, long end) {
    // Load records of the usual items only, all of the record among the
    // bytes at hand up to the next record's identifier (bytes_ahead), loaded
    // into a buffer filled byte by byte in a section of 8-bit units whose
    // unit stays as it is: literal items of whole bytes, and values in
    // brackets of the usual terms (eval_bytes) with their width in whole
    // bytes and their closing bracket. Such records are taken straight from
    // those bytes, one after another while the part goes on, doing what
    // read_record, read_lr, load_literal_bits and load_value_bits do for
    // them: an item's units are counted before its bytes are loaded, a
    // buffer filled is handed on at once, the warnings of a value out of
    // range come where read_lr gives them. The first other record is left
    // to them; a record is looked over whole before anything of it is done.
    auto& d = data;
    if (!m->stream || m->at_eof || d.buffer.size() < 4 || d.module != m || d.mau_size != 8 || d.bit != 7 ||
        d.repeat > 1 || d.write >= d.buffer.size())
        return false;
    const OmSection* sec = m->section(d.section);
    const uint32_t unit = sec && sec->mau_size ? sec->mau_size : m->mau_size;
    if (unit != 8) return false;
    // A value of several units would have them reordered (read_lr).
    const bool swaps = m->address_order == 0;
    size_t have = 0;
    const uint8_t* p = bytes_ahead(m, have);
    if (!p) return false;
    const size_t size = d.buffer.size();
    uint8_t* buffer = d.buffer.data();
    long position = m->read_position;
    const size_t starts = end > position ? static_cast<size_t>(end - position) : 0;
    // Hands the bytes on to the buffer at `write`, handing it on whenever it
    // is full (with the address past the item, as the item's loading has
    // it); the next place to write. (The hot positions are kept out of the
    // helper's reach, so that the byte stores need not be taken to change
    // them.)
    auto load = [this, &d, buffer, size](const uint8_t* bytes, size_t n, size_t write, uint32_t address) {
        if (write + n < size) {
            std::memcpy(buffer + write, bytes, n);
            return write + n;
        }
        while (n) {
            const size_t take = std::min(n, size - write);
            std::memcpy(buffer + write, bytes, take);
            write += take;
            bytes += take;
            n -= take;
            if (write == size) {
                d.write = write;
                d.current_address = address;
                flush_data();
                write = d.write;
            }
        }
        return write;
    };
    size_t write = d.write;
    uint32_t address = d.current_address;
    // Where the record's brackets end their terms, as they are looked over,
    // and their values when known already.
    constexpr size_t kMostBrackets = 8;
    size_t terms_of[kMostBrackets];
    bool known_of[kMostBrackets];
    StackEntry value_of[kMostBrackets];
    ExternalMemo memo;
    RunValues values;
    RunRecords records;
    size_t at = 0;
    bool any = false;
    // A record starts before the part's end and has its first item at hand.
    const size_t last = std::min(starts, have - 1);
    while (at < last && p[at] == om::LR) {
        // Most records are one literal item: taken at once, while they last.
        const size_t first = at;
        for (;;) {
            // Records followed by another such record, whose bytes leave
            // room in the buffer: copied in a loop of their own, which has
            // nothing else to keep.
            at = copy_literal_records(p, at, last, buffer, size, write, address);
            if (at >= last) break;
            // A byte count of whole bytes: a number of one byte, a multiple
            // of 8, not 0.
            const unsigned b = p[at + 1];
            if (ieee::numberBytes(static_cast<uint8_t>(b)) != 0 || (b & 7) != 0 || b == 0) break;
            const size_t n = b / 8u, next = at + 2 + n;
            if (n > size || next >= have) break;
            // The next record's identifier, kept: most often another such
            // record, which needs no other look.
            const uint8_t id = p[next];
            if (id != om::LR && !om::is_record_id(id)) break;
            address += static_cast<uint32_t>(n);
            if (write + n < size) {
                // A few bytes: copied as such, not as a block.
                const uint8_t* from = p + at + 2;
                uint8_t* to = buffer + write;
                switch (n) {
                    case 1: to[0] = from[0]; break;
                    case 2: std::memcpy(to, from, 2); break;
                    case 3: std::memcpy(to, from, 3); break;
                    case 4: std::memcpy(to, from, 4); break;
                    default: std::memcpy(to, from, n); break;
                }
                write += n;
            } else {
                write = load(p + at + 2, n, write, address);
            }
            at = next;
            if (at >= last || id != om::LR) break;
        }
        if (at != first) {
            any = true;
            continue;
        }
        if (const RunRecords::Record* r = records.find(p + at, have - at)) {
            // The same bytes as a record loaded before: the same items of
            // the same values, looked over and evaluated already.
            const size_t next = at + r->length;
            if (om::is_record_id(p[next]) && write + r->loaded_length < size) {
                copy_few(buffer + write, r->loaded, r->loaded_length);
                for (size_t k = 0; k < r->values; ++k) {
                    const RunRecords::Value& v = r->value[k];
                    stack_.clear();
                    stack_.push_back({v.value, v.kind, v.known});
                    last_known_ = v.known;
                    d.write = write + v.offset;
                    d.current_address = address + v.offset;
                    const uint32_t x = v.value, w = v.width;
                    auto hook = host_.out_of_range(x, static_cast<int>(w));
                    if (hook ? *hook : out_of_width(x, w)) warning(15);
                    if (v.open == om::kOpenSigned && w < 32 && !sign_extends(x, w)) warning(15);
                    if (v.open == om::kOpenUnsigned && w < 32 && (x >> w) != 0) warning(15);
                }
                write += r->loaded_length;
                address += r->loaded_length;
                at = next;
                any = true;
                continue;
            }
        }
        // The record's items, looked over: a record that is not all of the
        // usual items is left whole, nothing of it evaluated.
        size_t next = at + 1, brackets = 0;
        bool usual = true;
        do {
            const uint8_t b = p[next];
            if (ieee::numberBytes(b) == 0) {
                const size_t n = b / 8u;
                if (b == 0 || (b & 7) != 0 || n > size || next + n >= have) usual = false;
                else next += 1 + n;
            } else if ((b == om::kOpenSigned || b == om::kOpenUnsigned || b == om::kOpenUnchecked) &&
                       brackets < kMostBrackets) {
                // The bracket's terms, its width and its closing byte.
                const RunValues::Value* known = values.find(p + next + 1, have - next - 1);
                const size_t terms = known ? known->terms : usual_terms(p + next + 1, have - next - 1);
                const size_t k = next + 1 + terms;
                const int close = b == om::kOpenSigned     ? om::kCloseSigned
                                  : b == om::kOpenUnsigned ? om::kCloseUnsigned
                                                           : om::kCloseUnchecked;
                if (terms == 0 || k + 2 >= have || p[k] == 0 || p[k] > 32 || (p[k] & 7) != 0 || p[k + 1] != close ||
                    (swaps && p[k] > 8)) {
                    usual = false;
                } else {
                    known_of[brackets] = known;
                    if (known) value_of[brackets] = {known->value, known->kind, known->known};
                    terms_of[brackets++] = terms;
                    next = k + 2;
                }
            } else {
                usual = false;
            }
        } while (usual && next < have && !om::is_record_id(p[next]));
        if (!usual || next >= have) break;
        // Loaded, item by item; kept for the same record again when every
        // value is steady and the bytes loaded are few.
        RunRecords::Record* kept = records.start(p + at, next - at);
        size_t loaded = 0, bracket = 0;
        for (size_t item = at + 1; item < next;) {
            const uint8_t b = p[item];
            if (ieee::numberBytes(b) == 0) {
                const size_t n = b / 8u;
                if (kept && loaded + n <= RunRecords::kMostLoaded) std::memcpy(kept->loaded + loaded, p + item + 1, n);
                loaded += n;
                address += static_cast<uint32_t>(n);
                write = load(p + item + 1, n, write, address);
                item += 1 + n;
                continue;
            }
            const size_t terms = terms_of[bracket];
            StackEntry value;
            bool steady = true;
            if (known_of[bracket]) {
                value = value_of[bracket];
            } else {
                memo.steady = true;
                value = eval_terms(m, p + item + 1, terms, nullptr, &memo);
                steady = memo.steady;
                if (steady) values.keep(p + item + 1, terms, value.value, value.kind, value.known);
            }
            const uint32_t v = value.value;
            stack_.clear();
            stack_.push_back(value);
            last_known_ = value.known;
            const uint32_t w = p[item + 1 + terms];
            if (kept) {
                if (steady && bracket < RunRecords::kMostValues)
                    kept->value[bracket] = {
                        value.value, value.kind, value.known, static_cast<uint8_t>(w), b, static_cast<uint8_t>(loaded)};
                else kept = nullptr;
            }
            ++bracket;
            d.write = write;
            d.current_address = address;
            auto hook = host_.out_of_range(v, static_cast<int>(w));
            if (hook ? *hook : out_of_width(v, w)) warning(15);
            address += w / 8;
            uint8_t bytes[4];
            for (uint32_t k = 0; k < w / 8; ++k) bytes[k] = static_cast<uint8_t>(v >> (w - 8 - 8 * k));
            if (kept && loaded + w / 8 <= RunRecords::kMostLoaded) std::memcpy(kept->loaded + loaded, bytes, w / 8);
            loaded += w / 8;
            write = load(bytes, w / 8, write, address);
            if (b == om::kOpenSigned && w < 32 && !sign_extends(v, w)) warning(15);
            if (b == om::kOpenUnsigned && w < 32 && (v >> w) != 0) warning(15);
            item += 1 + terms + 2;
        }
        if (kept && loaded <= RunRecords::kMostLoaded) {
            kept->loaded_length = static_cast<uint8_t>(loaded);
            kept->values = static_cast<uint8_t>(bracket);
            records.keep(kept);
        }
        at = next;
        any = true;
    }
    d.write = write;
    d.current_address = address;
    if (!any) return false;
    current_ = m;
    d.repeat = 0;
    d.source_pos = 0;
    d.source_bit = 7;
    // The bytes' sum, kept to its byte as reading them one by one keeps it.
    uint8_t sum = m->read_checksum;
    for (size_t k = 0; k < at; ++k) sum = static_cast<uint8_t>(sum + p[k]);
    m->read_checksum = sum;
    m->read_position = position + static_cast<long>(at);
    // What the look at the next record's identifier leaves behind.
    m->last_byte = p[at];
    m->previous_read_checksum = sum;
    skip_ahead(m, at);
    return true;
}

void OmContext::read_lr(OmModule* m) {
    for (long last = -1; list_continues(m, last);) {
        // The byte list_continues looked at, as peek_byte would give it again.
        int b = m->stream ? m->last_byte : peek_byte(m);
        uint32_t mau = data.mau_size ? data.mau_size : 8;
        if (ieee::isNumberStart(b)) {
            uint32_t n = om_get_number(m);
            data.current_address += n / mau;
            load_literal_bits(m, n);
            continue;
        }
        if (b != om::kOpenSigned && b != om::kOpenUnsigned && b != om::kOpenUnchecked) {
            fatal(42);
            return;
        }
        int open = om_get_byte(m);
        uint32_t v = om_read_value(m);
        OmSection* sec = m->section(data.section);
        uint32_t smau = sec && sec->mau_size ? sec->mau_size : (m->mau_size ? m->mau_size : 8);
        uint32_t w, maus;
        int next = peek_byte(m);
        if (!m->at_eof && ieee::isNumberStart(next)) {
            w = om_get_number(m);
            maus = w / smau;
        } else {
            maus = m->maus_per_address;
            w = maus * smau;
        }
        int close = om_get_byte(m);
        if (w > 32) {
            fatal(42);
            skip_to_record(m);
            return;
        }
        if (w == 0) {
            skip_to_record(m);
            return;
        }
        uint32_t limit = w < 32 ? (1u << w) : 0;
        auto sign_extends = [&](uint32_t x) {
            uint32_t low = x & (limit - 1);
            uint32_t ext = (low & (1u << (w - 1))) ? (low | ~(limit - 1)) : low;
            return ext == x;
        };
        auto hook = host_.out_of_range(v, static_cast<int>(w));
        if (hook ? *hook : (w < 32 && v >= limit && !sign_extends(v))) warning(15);
        data.current_address += w / mau;
        uint32_t left = w == 32 ? v : v << (32 - w);
        if (m->address_order == 0 && maus > 1) {
            uint32_t s = smau;
            for (uint32_t k = 0; k + 1 < maus && (k + 2) * s <= 32; k += 2) {
                uint32_t field = s >= 32 ? ~0u : (1u << s) - 1;
                uint32_t hi_shift = 32 - (k + 1) * s, lo_shift = 32 - (k + 2) * s;
                uint32_t a = (left >> hi_shift) & field, c = (left >> lo_shift) & field;
                left &= ~((field << hi_shift) | (field << lo_shift));
                left |= (c << hi_shift) | (a << lo_shift);
            }
            if (maus % 2) warning(16);
        }
        load_value_bits(left, w);
        if (open == om::kOpenSigned && w < 32 && !sign_extends(v)) warning(15);
        if (open == om::kOpenUnsigned && w < 32 && (v >> w) != 0) warning(15);
        int expected = open == om::kOpenSigned     ? om::kCloseSigned
                       : open == om::kOpenUnsigned ? om::kCloseUnsigned
                                                   : om::kCloseUnchecked;
        if (close != expected) {
            fatal(42);
            om_unget_byte(close, m);
            return;
        }
    }
}

}  // namespace velmora::objlib
