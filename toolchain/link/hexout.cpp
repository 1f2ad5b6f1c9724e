// The S-record and Intel hex writers and the output checksums (see hexout.h).
#include "hexout.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE2__) && defined(__x86_64__)
#define VELMORA_HEX_SSE2 1
#include <emmintrin.h>
#endif

#include "files.h"
#include "hexrecords.h"

namespace velmora::link {

namespace {

std::string printf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_text(const char* format, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

const char kHexDigits[] = "0123456789ABCDEF";

std::string extended_address_record(uint16_t upper) {
    return hex_record(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
}

}  // namespace

namespace {

// The two hex digits of every byte value, so a byte is one copy of two.
struct HexPairs {
    char pair[256][2];
    HexPairs() {
        for (int b = 0; b < 256; ++b) {
            pair[b][0] = kHexDigits[b >> 4];
            pair[b][1] = kHexDigits[b & 15];
        }
    }
};
const HexPairs kHexPairs;

#if defined(VELMORA_HEX_SSE2)
// The 32 hex digits of 16 bytes, high digit first, stored at p; the bytes'
// sum is added to `sum` (each half of it holds the sum of eight bytes).
inline void hex_digits16(char* p, const uint8_t* bytes, __m128i& sum) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(v, _mm_setzero_si128()));
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low4);
    const __m128i low = _mm_and_si128(v, low4);
    // '0' + n, and 7 more for the letters (n of 10 and above).
    auto digits = [](__m128i n) {
        const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(n, _mm_set1_epi8(9)), _mm_set1_epi8(7));
        return _mm_add_epi8(_mm_add_epi8(n, _mm_set1_epi8('0')), letters);
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), digits(_mm_unpacklo_epi8(high, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), digits(_mm_unpackhi_epi8(high, low)));
}

inline uint64_t sum_of(__m128i sum) {
    return static_cast<uint64_t>(_mm_cvtsi128_si64(sum)) +
           static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
}
#endif

// The sum of n bytes, sixteen at a time where the machine adds them so.
uint64_t byte_sum(const uint8_t* bytes, size_t n) {
    uint64_t total = 0;
    size_t i = 0;
#if defined(VELMORA_HEX_SSE2)
    __m128i sum = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16)
        sum = _mm_add_epi64(
            sum, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), _mm_setzero_si128()));
    total = sum_of(sum);
#endif
    for (; i < n; ++i) total += bytes[i];
    return total;
}

}  // namespace

char* format_hex_record(char* p, uint8_t type, uint16_t address, const uint8_t* data, size_t n) {
    // ':', then count, address, type, the data and the checksum as pairs of
    // hex digits, then the line end: two digits a byte.
    const uint8_t head[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                             type};
    *p++ = ':';
    uint8_t sum = 0;
    for (uint8_t b : head) {
        std::memcpy(p, kHexPairs.pair[b], 2);
        p += 2;
        sum = static_cast<uint8_t>(sum + b);
    }
    size_t i = 0;
#if defined(VELMORA_HEX_SSE2)
    // Sixteen bytes at a time, their digits and their sum together.
    if (n >= 16) {
        __m128i sixteens = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16, p += 32) hex_digits16(p, data + i, sixteens);
        sum = static_cast<uint8_t>(sum + sum_of(sixteens));
    }
#endif
    // The sum of the rest on its own, so that it is taken many bytes at once.
    for (size_t k = i; k < n; ++k) sum = static_cast<uint8_t>(sum + data[k]);
    // Four bytes at a time: their eight digits made side by side in one
    // word, each nibble in a byte of its own, turned into characters at once.
    // (The words are laid out with their low byte first.)
    for (; std::endian::native == std::endian::little && i + 4 <= n; i += 4) {
        uint32_t four;
        std::memcpy(&four, data + i, 4);
        uint64_t spread = four;  // byte k of `four` to byte 2k
        spread = (spread | spread << 16) & 0x0000FFFF0000FFFFull;
        spread = (spread | spread << 8) & 0x00FF00FF00FF00FFull;
        const uint64_t nibbles = (spread >> 4 & 0x000F000F000F000Full) | (spread & 0x000F000F000F000Full) << 8;
        // '0' + n, and 7 more for the letters (n of 10 and above).
        const uint64_t letters = ((nibbles + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
        const uint64_t digits = nibbles + 0x3030303030303030ull + letters * 7;
        std::memcpy(p, &digits, 8);
        p += 8;
    }
    for (; i < n; ++i) {
        std::memcpy(p, kHexPairs.pair[data[i]], 2);
        p += 2;
    }
    std::memcpy(p, kHexPairs.pair[static_cast<uint8_t>(-sum)], 2);
    p[2] = '\n';
    return p + 3;
}

void append_hex_record(std::string& out, uint8_t type, uint16_t address, const uint8_t* data, size_t n) {
    const size_t at = out.size();
    out.resize(at + hex_record_length(n));
    format_hex_record(out.data() + at, type, address, data, n);
}

std::string hex_record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    std::string out;
    append_hex_record(out, type, address, data.data(), data.size());
    return out;
}

// ---- output files

bool OutputFile::create(const std::string& name) {
    discard();
    if (name.empty()) return false;
    name_ = name;
    std::string tmpl = name + ".XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return false;
    file_ = fdopen(fd, "w+b");
    if (!file_) {
        close(fd);
        unlink(tmpl.c_str());
        return false;
    }
    temp_ = tmpl;
    constexpr size_t kBuffer = size_t(1) << 16;
    if (!buffer_) buffer_ = std::make_unique<char[]>(kBuffer);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBuffer);
    // An output is an ordinary file of the user: the permissions a plain
    // creation would give, not mkstemp's private ones.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return true;
}

bool OutputFile::commit() {
    if (!file_) return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok) ok = platform::moveIntoPlace(temp_, name_);
    if (!ok) std::remove(temp_.c_str());
    temp_.clear();
    return ok;
}

void OutputFile::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) std::remove(temp_.c_str());
    temp_.clear();
}

// ---- common record pieces

std::string TextOutput::srecord_header_text(const OmModule& first) {
    std::string text = printf_text("%-18.18s", first.module_name.c_str());
    text += printf_text("%1d", first.format_version & 15);
    text += printf_text(":%2d", first.format_revision & 15);
    text += printf_text("%-8.8s", first.processor_name.c_str());
    return text;
}

void TextOutput::put(std::FILE* f, const std::string& text) { put(f, text.data(), text.size()); }

void TextOutput::put(std::FILE* f, const char* text, size_t n) {
    if (!f) return;
    if (std::fwrite(text, 1, n, f) != n) write_error_ = true;
}

void TextOutput::put_hex_byte(std::string& out, uint8_t b) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
    record_sum_ = static_cast<uint8_t>(record_sum_ + b);
}

void TextOutput::put_data_bytes(std::string& out, const uint8_t* bytes, size_t n, uint32_t& sum) {
    for (size_t i = 0; i < n; ++i) {
        put_hex_byte(out, bytes[i]);
        sum += bytes[i];
    }
}

uint32_t TextOutput::mau_bytes() const {
    OmModule* first = nullptr;
    for (OmModule* m : link_.modules)
        if (!m->is_library()) {
            first = m;
            break;
        }
    uint32_t mau = first ? first->mau_size : 8;
    return mau / 8;
}

void TextOutput::fail_output(const std::string& name, int warning_index) {
    link_.link_warning(warning_index, {name});
    link_.link_exit(-1);
}

// ---- the data pass

namespace {

// Reading threads for the data pass: a few, beside this one and the line
// thread, where the machine has the cores for them.
unsigned data_pass_threads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 2 ? std::min(4u, cores - 2) : 0;
}

}  // namespace

void TextOutput::data_pass(const std::function<void(const DataRun&)>& hook) {
    auto& lib = link_.lib;
    // Every fragment and every copy starts writing at its own base again.
    for (auto& space : lib.spaces())
        for (auto& seg : space->segments) {
            for (auto& b : seg->bindings)
                for (objlib::OmBinding* f = b.get(); f; f = f->next_fragment.get()) f->current = f->base;
            for (auto& c : seg->copy_entries) c.current = c.address;
        }
    const std::vector<OmModule*> linked = link_.linked_modules();
    auto saved_hook = link_.output_data;
    link_.output_data = [this, &hook](LinkContext&, const DataRun& run) {
        if (hook) {
            if (run.end != run.start || run.bit_position != 7) hook(run);
        } else {
            output_data_callback(run);
        }
    };
    struct Restore {
        LinkContext& link;
        std::function<void(LinkContext&, const DataRun&)> hook;
        ~Restore() { link.output_data = std::move(hook); }
    } restore{link_, saved_hook};
    auto open = [this, &lib](OmModule* m) {
        std::FILE* f = lib.pass_stream(m);
        if (!f) {
            link_.link_warning(31, {m->file_name});
            return false;
        }
        m->stream = f;
        m->open = true;
        m->at_eof = false;
        lib.set_current_module(m);
        return true;
    };
    auto close = [&lib](OmModule* m) {
        bool still_open = m->open && m->stream;
        lib.release_pass_stream(m->stream);
        m->stream = nullptr;
        m->open = false;
        if (!still_open) lib.fatal(17);
    };
    // The modules' data are read on a few threads while the records are
    // made here in turn (the line thread formats them meanwhile).
    lib.read_data_parts(linked, data_pass_threads(), open, close, [this] {
        if (link_.before_model_changes) link_.before_model_changes();
    });
    for (auto& space : lib.spaces())
        for (auto& seg : space->segments)
            for (auto& c : seg->copy_entries) {
                const objlib::OmSection* s =
                    c.binding && c.binding->module ? c.binding->module->section(c.binding->section) : nullptr;
                c.current = c.address + (s ? s->size : 0);
            }
}

void TextOutput::output_data_callback(const DataRun& run) {
    if (run.end == run.start && run.bit_position == 7) return;
    int kind = run.output_kind;
    if ((kind >= 100 && kind <= 109) || (kind >= 700 && kind <= 703)) write_output_record(run);
    // The whole-MAU test and the emptying of the buffer are the driver's and
    // the library's (LinkContext::data_run, OmContext::flush_data).
}

void TextOutput::write_output_record(const DataRun& run) {
    size_t n = static_cast<size_t>(run.end - run.start) + (run.bit_position != 7 ? 1 : 0);
    if (run.space && run.space == link_.lib.null_space() &&
        (run.output_kind == kSrecData || run.output_kind == kHexData))
        return;  // moved out of the image
    if (run.output_kind >= 100 && run.output_kind <= 109) write_srecord_run(run, n);
    else write_hex_run(run, n);
}

// ---- S-records

void TextOutput::write_srecord_run(const DataRun& run, size_t n) {
    auto* f = static_cast<std::FILE*>(run.output_stream);
    auto record = [&](char type, int address_bytes, uint32_t address, const uint8_t* data, size_t count, bool counted) {
        record_sum_ = 0;
        std::string out = "S";
        out += type;
        put_hex_byte(out, static_cast<uint8_t>(address_bytes + count + 1));
        for (int i = address_bytes - 1; i >= 0; --i) put_hex_byte(out, static_cast<uint8_t>(address >> (8 * i)));
        if (counted) put_data_bytes(out, data, count, srec_checksum);
        else
            for (size_t i = 0; i < count; ++i) put_hex_byte(out, data[i]);
        uint8_t sum = static_cast<uint8_t>(~record_sum_);
        out += kHexDigits[sum >> 4];
        out += kHexDigits[sum & 15];
        out += "\n";
        put(f, out);
    };
    auto width = [](uint32_t address) { return address >= 0x1000000 ? 4 : (address & 0xFF0000) ? 3 : 2; };
    switch (run.output_kind) {
        case kSrecHeader: record('0', 2, 0, run.start, n, true); break;
        case kSrecEnd: {
            int w = width(run.address);
            record(static_cast<char>('0' + 11 - w), w, run.address, nullptr, 0, false);
            break;
        }
        default: {
            auto data_record = [&](uint32_t address) {
                int w = width(address);
                record(static_cast<char>('0' + w - 1), w, address, run.start, n, true);
            };
            if (run.copies && !run.copies->empty())
                for (auto& c : *run.copies) data_record(c.current);
            else data_record(run.address);
        }
    }
}

void TextOutput::write_srecords() {
    auto& o = link_.options;
    if (!o.srec) return;
    auto& lib = link_.lib;
    lib.address_format = 3;
    OutputFile file;
    if (!file.create(o.srec_name)) {
        link_.link_warning(51, {o.srec_name});
        link_.output_not_written(o.srec_name);
        return;
    }
    srec_checksum = 0;
    write_error_ = false;
    OmModule* first = nullptr;
    OmModule* with_section = nullptr;
    for (OmModule* m : link_.modules) {
        if (m->is_library()) continue;
        if (!first) first = m;
        if (!with_section && !m->sections.empty()) with_section = m;
    }
    if (first && with_section) {
        uint32_t mau = first->mau_size ? first->mau_size : 8;
        size_t capacity = mau <= 8 ? 64 : (64 / ((mau + 7) / 8)) * ((mau + 7) / 8);
        lib.set_data_buffer_size(capacity ? capacity : 64);
        std::string header = srecord_header_text(*first);
        DataRun head;
        head.start = reinterpret_cast<const uint8_t*>(header.data());
        head.end = head.start + header.size();
        head.output_kind = kSrecHeader;
        head.output_stream = file.get();
        write_output_record(head);

        lib.output_kind = kSrecData;
        lib.output_stream = file.get();
        data_pass();

        if (mau >= 8) {
            DataRun end;
            static const uint8_t kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
            end.start = kBlanks;
            end.end = kBlanks + std::min<uint32_t>(mau / 8, 8);
            end.address = lib.start_address.set ? lib.start_address.value : 0;
            end.output_kind = kSrecEnd;
            end.output_stream = file.get();
            write_output_record(end);
        }
        lib.output_stream = nullptr;
    }
    if (write_error_ || !file.commit()) fail_output(o.srec_name, 41);
    link_.remember_output_file(o.srec_name);
}

namespace {

// The lines of records in address order, each cut to `size` bytes and
// added to where the one before it ends, written to `out`: entries[0],
// entries[1] and on while has(k) says that entry k is there (a list still
// being made may wait for it). False when a record's contents cannot be
// had; `failed` is set when a write fails.
template <class Has>
bool write_hex_lines(HexRecordSource& source, const HexRecordEntry* entries, Has&& has, uint32_t size, std::FILE* out,
                     bool& failed) {
    auto put = [&](const char* text, size_t n) {
        if (out && std::fwrite(text, 1, n, out) != n) failed = true;
    };
    // The lines are made in one buffer and written a large piece at a time.
    constexpr size_t kPiece = size_t(1) << 16;
    const size_t longest = hex_record_length(std::max<size_t>(size, 2));
    std::unique_ptr<char[]> buffer(new char[kPiece + 2 * longest]);
    char* const text = buffer.get();
    char* end = text;
    auto write_text = [&](size_t above) {
        if (static_cast<size_t>(end - text) <= above) return;
        put(text, static_cast<size_t>(end - text));
        end = text;
    };
    uint16_t last_upper = 0;
    auto upper_for = [&](uint32_t address) {
        uint16_t upper = static_cast<uint16_t>(address >> 16);
        if (upper != last_upper) {
            const uint8_t value[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
            end = format_hex_record(end, 4, 0, value, 2);
            last_upper = upper;
        }
    };
    // A record's data: where they lie in memory, else read into `into`.
    struct Bytes {
        const uint8_t* at = nullptr;
        size_t size = 0;
    };
    auto fetch = [&](const HexRecordEntry& e, std::vector<uint8_t>& into, Bytes& b) {
        if (const uint8_t* at = source.bytes_at(e)) {
            b = {at, e.count};
            return true;
        }
        if (!source.data(e, into)) return false;
        b = {into.data(), into.size()};
        return true;
    };
    std::vector<uint8_t> read, next_read, record;
    std::string rest;
    for (size_t i = 0; has(i); ++i) {
        const HexRecordEntry& e = entries[i];
        if (e.type != 0) {
            if (!source.rest(e, rest)) return false;
            upper_for(e.address);
            write_text(0);
            const std::string line = printf_text(":%02X%04X%02X", e.count, e.address & 0xFFFF, e.type) + rest;
            put(line.data(), line.size());
            continue;
        }
        Bytes bytes;
        if (!fetch(e, read, bytes)) return false;
        size_t offset = 0;
        size_t current = i;
        while (offset < bytes.size) {
            uint32_t address = entries[current].address + static_cast<uint32_t>(offset);
            // A record stays inside its 64 KB page, so each byte lands at
            // its own address whatever the record length.
            auto room = [&](uint32_t at, size_t have) {
                size_t page = 0x10000 - (at & 0xFFFF);
                return std::min<size_t>(size, page) - have;
            };
            size_t take = std::min(bytes.size - offset, room(address, 0));
            // The record's bytes as they lie, until a record that follows
            // on adds to them.
            const uint8_t* line = bytes.at + offset;
            size_t length = take;
            offset += take;
            while (offset == bytes.size && has(current + 1) && entries[current + 1].type == 0 &&
                   entries[current + 1].address == address + length && room(address, length) > 0) {
                if (line != record.data() || length != record.size()) record.assign(line, line + length);
                ++current;
                if (!fetch(entries[current], next_read, bytes)) return false;
                read.swap(next_read);  // `bytes` may lie in either; both stay
                offset = std::min(bytes.size, room(address, record.size()));
                record.insert(record.end(), bytes.at, bytes.at + offset);
                line = record.data();
                length = record.size();
            }
            upper_for(address);
            end = format_hex_record(end, 0, static_cast<uint16_t>(address), line, length);
            write_text(kPiece);
        }
        i = current;
    }
    write_text(0);
    return true;
}

}  // namespace

// Makes the lines of the kept records on a thread of its own while they
// come in address order, as the sorted writer makes them of the whole list
// (a record's line may take in the records after it, so a line is made
// once the record after it has come, or the last has). The thread reads
// the store where it lies: its room is made before the records come, and a
// record that would outgrow it, or that comes before the one kept last,
// ends the writing; the records are then sorted and written as before.
class HexLineWriter {
public:
    HexLineWriter(const HexRecordStore& store, std::FILE* out, uint32_t size) : store_(store), out_(out), size_(size) {}
    ~HexLineWriter() { give_up(); }
    HexLineWriter(const HexLineWriter&) = delete;
    HexLineWriter& operator=(const HexLineWriter&) = delete;

    // Starts the thread over the store's room as it is; false when no
    // thread could be made.
    bool start() {
        entries_ = store_.entries.data();
        bytes_ = store_.bytes.data();
        entry_room_ = store_.entries.capacity();
        byte_room_ = store_.bytes.capacity();
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return false;
        }
        started_ = true;
        return true;
    }
    bool started() const { return started_; }
    // Before a record of n bytes at `address` is kept.
    void admit(uint32_t address, size_t n) {
        if (!thread_.joinable()) return;
        const size_t count = store_.entries.size();
        if (count >= entry_room_ || n > byte_room_ - store_.bytes.size() || (count > 0 && address < last_address_)) {
            give_up();
            return;
        }
        last_address_ = address;
    }
    // After it is kept: the store holds `count` records. They are handed
    // on a few hundred at a time.
    void added(size_t count) {
        if (count % kBatch != 0 || !thread_.joinable()) return;
        published_.store(count);
        if (waiting_.load()) wake();
    }
    // Every record is kept, `count` of them: true when the thread made the
    // lines of them all (`failed` set when a write failed).
    bool finish(size_t count, bool& failed) {
        if (!thread_.joinable()) return false;
        published_.store(count);
        done_.store(true);
        wake();
        thread_.join();
        failed = failed_;
        return made_;
    }
    // No more lines: the thread ends and what it made is let go.
    void give_up() {
        if (!thread_.joinable()) return;
        stop_.store(true);
        wake();
        thread_.join();
    }

private:
    static constexpr size_t kBatch = 256;
    // Taken under the lock, so that the thread between its look at the
    // counts and its wait cannot miss the news.
    void wake() {
        { std::lock_guard<std::mutex> lock(mutex_); }
        ready_.notify_one();
    }
    void run() {
        class Kept : public HexRecordSource {
        public:
            explicit Kept(const uint8_t* bytes) : bytes_(bytes) {}
            bool data(const HexRecordEntry& e, std::vector<uint8_t>& out) override {
                out.assign(bytes_ + e.data_position, bytes_ + e.data_position + e.count);
                return true;
            }
            const uint8_t* bytes_at(const HexRecordEntry& e) override { return bytes_ + e.data_position; }
            bool rest(const HexRecordEntry&, std::string&) override { return false; }

        private:
            const uint8_t* bytes_;
        } source(bytes_);
        size_t seen = 0;
        // Whether record k is there, waiting until it is handed on or the
        // last has come; never once the writing is given up.
        auto has = [&](size_t k) {
            for (;;) {
                if (stop_.load(std::memory_order_relaxed)) return false;
                if (k < seen) return true;
                const bool done = done_.load();
                seen = published_.load();
                if (k < seen) return true;
                if (done) return false;
                std::unique_lock<std::mutex> lock(mutex_);
                waiting_.store(true);
                ready_.wait(lock, [&] { return stop_.load() || done_.load() || published_.load() > k; });
                waiting_.store(false);
            }
        };
        made_ = write_hex_lines(source, entries_, has, size_, out_, failed_) && !stop_.load();
    }

    const HexRecordStore& store_;
    std::FILE* const out_;
    const uint32_t size_;
    const HexRecordEntry* entries_ = nullptr;
    const uint8_t* bytes_ = nullptr;
    size_t entry_room_ = 0, byte_room_ = 0;
    uint32_t last_address_ = 0;
    bool started_ = false;
    std::thread thread_;
    std::atomic<size_t> published_{0};
    std::atomic<bool> done_{false}, stop_{false}, waiting_{false};
    std::mutex mutex_;
    std::condition_variable ready_;
    // The thread's, read once it has ended.
    bool made_ = false, failed_ = false;
};

// ---- Intel hex

void TextOutput::put_marker(std::FILE* f, const objlib::OmSpace* space) {
    if (!kept_) put(f, printf_text("%%%08X\n", space ? static_cast<unsigned>(space->number) : 0u));
    last_marker_ = space;
}

void TextOutput::put_upper_address(std::FILE* f, uint32_t address) {
    if (link_.options.intel32) {
        uint16_t upper = static_cast<uint16_t>(address >> 16);
        if (upper != last_upper_) {
            if (!kept_) put(f, extended_address_record(upper));
            last_upper_ = upper;
        }
    } else if (address >= 0x10000 && !intel16_warned_) {
        intel16_warned_ = true;
        link_.placement_warning(printf_text("Address %X is out of range for Intel-16 output format\n", address));
    }
}

void TextOutput::write_hex_data_record(std::FILE* f, uint32_t address, const uint8_t* bytes, size_t n) {
    put_upper_address(f, address);
    intel_checksum += static_cast<uint32_t>(byte_sum(bytes, n));
    if (!kept_) {
        put(f, hex_record(0, static_cast<uint16_t>(address), std::vector<uint8_t>(bytes, bytes + n)));
        return;
    }
    // Kept as the record's text would be read back: its count field holds
    // eight bits, and without extended address records (16-bit hex) only the
    // low 16 bits of the address are known.
    HexRecordEntry e;
    e.count = static_cast<uint8_t>(n);
    e.address = link_.options.intel32 ? address : address & 0xFFFF;
    e.data_position = static_cast<long>(kept_->bytes.size());
    e.space_marker = last_marker_ ? last_marker_->number : 0u;
    if (lines_) lines_->admit(e.address, e.count);
    kept_->bytes.insert(kept_->bytes.end(), bytes, bytes + e.count);
    kept_->entries.push_back(e);
    if (lines_) lines_->added(kept_->entries.size());
}

void TextOutput::write_pending_hex() {
    if (pending_.empty()) return;
    write_hex_data_record(pending_file_, pending_start_, pending_.data(), pending_.size());
    pending_.clear();
}

void TextOutput::write_hex_run(const DataRun& run, size_t n) {
    auto* f = static_cast<std::FILE*>(run.output_stream);
    if (run.output_kind == kHexEnd) {
        write_pending_hex();
        put(f, ":00000001FF\n");
        return;
    }
    if (run.output_kind != kHexData) return;
    if (!marker_written_) {
        put_marker(f, run.space);
        marker_written_ = true;
    }
    bool copies = run.copies && !run.copies->empty();
    uint32_t mau = link_.lib.data.mau_size ? link_.lib.data.mau_size : 8;
    uint32_t maus = std::max<uint32_t>(1, static_cast<uint32_t>(n * 8 / mau));
    if (pending_.empty()) {
        pending_start_ = run.address;
        pending_file_ = f;
        pending_bit_ = run.bit_position;
    }
    bool continues = pending_.empty() ||
                     (run.address == pending_last_ + 1 && f == pending_file_ && run.bit_position == pending_bit_);
    if (continues && !copies && run.space == last_marker_ && pending_.size() + n <= 64) {
        if (pending_.empty() && n == 64) {
            // A whole record, which no later run can join: made at once
            // (the next run would make it before anything else).
            write_hex_data_record(f, run.address, run.start, n);
            return;
        }
        pending_.insert(pending_.end(), run.start, run.start + n);
        pending_last_ = run.address + maus - 1;
        return;
    }
    write_pending_hex();
    if (run.space != last_marker_) put_marker(f, run.space);
    if (!copies) {
        pending_.assign(run.start, run.start + n);
        pending_start_ = run.address;
        pending_last_ = run.address + maus - 1;
        pending_file_ = f;
        pending_bit_ = run.bit_position;
        return;
    }
    for (auto& c : *run.copies) write_hex_data_record(f, c.current, run.start, n);
}

void TextOutput::write_intel_hex() {
    auto& o = link_.options;
    if (!o.intel && !o.intel32) return;
    auto& lib = link_.lib;
    lib.address_format = 3;
    OutputFile file;
    if (o.hex_name.empty() || !file.create(o.hex_name)) {
        link_.link_warning(51, {o.hex_name});
        link_.output_not_written(o.hex_name);
        return;
    }
    intel_checksum = 0;
    write_error_ = false;
    pending_.clear();
    marker_written_ = false;
    last_marker_ = nullptr;
    last_upper_ = 0;

    HexRecordStore store;
    HexLineWriter lines(store, file.get(), sorted_record_size());
    struct Keep {
        HexRecordStore*& kept;
        HexLineWriter*& lines;
        ~Keep() {
            kept = nullptr;
            lines = nullptr;
        }
    } keep{kept_, lines_};
    kept_ = &store;
    OmModule* first = nullptr;
    bool any = false;
    for (OmModule* m : link_.modules) {
        if (m->is_library()) continue;
        if (!first) first = m;
        for (auto& s : m->sections)
            if (s && s->size != 0) any = true;
        if (any) break;
    }
    if (first && any) {
        uint32_t mau = first->mau_size ? first->mau_size : 8;
        size_t capacity = mau <= 8 ? 64 : (64 / ((mau + 7) / 8)) * ((mau + 7) / 8);
        lib.set_data_buffer_size(capacity ? capacity : 64);
        // The records are kept until they are sorted: room for what the
        // sections hold is made once, instead of by doubling, where every
        // larger block is fresh memory the system must hand over page by
        // page. A section's size is only what its module claims, so the
        // room made ahead is bounded; beyond it the store grows as before.
        uint64_t bytes = 0, records = 0;
        for (OmModule* m : link_.modules) {
            if (m->is_library()) continue;
            for (auto& s : m->sections) {
                if (!s || s->size == 0) continue;
                uint32_t unit = s->mau_size ? s->mau_size : (m->mau_size ? m->mau_size : 8);
                bytes += (uint64_t(s->size) * unit + 7) / 8;
                ++records;
            }
        }
        constexpr uint64_t kAhead = 16u << 20;
        bytes = std::min(bytes, kAhead);
        store.bytes.reserve(static_cast<size_t>(bytes));
        store.entries.reserve(
            static_cast<size_t>(std::min(kAhead / sizeof(HexRecordEntry), bytes / capacity + records)));
        // The lines of a few pages of records are made as they come, on a
        // thread of their own, while the records come in address order.
        constexpr size_t kLinesAlong = 32u << 10;
        if (!o.pad_hex && store.bytes.capacity() >= kLinesAlong && lines.start()) lines_ = &lines;
        lib.output_kind = kHexData;
        lib.output_stream = nullptr;
        data_pass();
    }
    DataRun end;
    end.output_kind = kHexEnd;
    write_hex_run(end, 0);
    kept_ = nullptr;

    if (!o.quiet) link_.console() << "Sorting Intel Hex records...\n" << std::flush;
    bool failed = false;
    const bool made = lines.finish(store.entries.size(), failed);
    lines_ = nullptr;
    if (made) {
        // The records came in order: their lines are written already.
        if (failed) write_error_ = true;
        if (!close_sorted_output(file, o.hex_name)) link_.link_exit(-1);
        link_.remember_output_file(o.hex_name);
        return;
    }
    // What the thread wrote before a record came out of order goes with
    // the file it went to; the sorted records go to a new one.
    if (lines.started() && !file.create(o.hex_name)) {
        link_.link_warning(51, {o.hex_name});
        link_.output_not_written(o.hex_name);
        return;
    }
    // An unsorted file is no hex file: when sorting fails the link fails and
    // no ".hex" is left.
    class Kept : public HexRecordSource {
    public:
        explicit Kept(const HexRecordStore& s) : s_(s) {}
        bool data(const HexRecordEntry& e, std::vector<uint8_t>& out) override {
            auto at = s_.bytes.begin() + e.data_position;
            out.assign(at, at + e.count);
            return true;
        }
        const uint8_t* bytes_at(const HexRecordEntry& e) override { return s_.bytes.data() + e.data_position; }
        bool rest(const HexRecordEntry&, std::string&) override { return false; }

    private:
        const HexRecordStore& s_;
    } source(store);
    if (!write_sorted_records(source, store.entries, file, o.hex_name)) link_.link_exit(-1);
    link_.remember_output_file(o.hex_name);
}

// ---- sorting

bool TextOutput::read_hex_records(std::FILE* f, std::vector<HexRecordEntry>& entries) {
    uint32_t marker = 0, upper = 0;
    char line[1024];
    std::rewind(f);
    // Where each line starts, counted as the lines are read (asking the
    // stream for its place would cost a system call a record).
    long line_start = 0;
    for (size_t len = 0; std::fgets(line, sizeof line, f); line_start += static_cast<long>(len)) {
        len = std::strlen(line);
        if (line[0] == '%') {
            marker = static_cast<uint32_t>(std::strtoul(line + 1, nullptr, 16));
            continue;
        }
        if (line[0] != ':') continue;
        // The record's leading fields (and a type 4 record's value); its
        // data is read by position when it is written out.
        const std::string_view text(line, len);
        formats::IntelHexHead head;
        if (!formats::decodeIntelHexHead(text, head)) return false;
        if (head.type == 1) continue;
        if (head.type == 4) {
            if (!formats::decodeIntelHexAddressValue(text, upper)) return false;
            continue;
        }
        HexRecordEntry e;
        e.count = static_cast<uint8_t>(head.count);
        e.address = head.type == 0 ? (upper << 16) | head.address : head.address;
        e.type = static_cast<uint8_t>(head.type);
        e.data_position = line_start + static_cast<long>(formats::kIntelHexDataAt);
        e.space_marker = marker;
        entries.push_back(e);
    }
    return !std::ferror(f);
}

namespace {

// The temporary file read back by position through a few small windows of
// it: the records are taken in address order, which visits each section's
// records in file order but the sections in another, so a window serves a
// section's records with one read.
class TempReader {
public:
    explicit TempReader(std::FILE* f) : windows_(fileno(f), 8, 4096) {}
    // The byte at `at`, or -1 past the end or when the file cannot be read.
    int at(long at) {
        const uint8_t* p = windows_.bytes(at, 1);
        return p ? *p : -1;
    }
    // The `n` bytes from `at` on, or null when they are not all there.
    const char* span(long at, size_t n) { return reinterpret_cast<const char*>(windows_.bytes(at, n)); }

private:
    platform::WindowedReader windows_;
};

bool read_data(TempReader& f, const HexRecordEntry& e, std::vector<uint8_t>& out) {
    out.resize(e.count);
    const size_t length = 2 * size_t(e.count);
    const char* text = f.span(e.data_position, length);
    for (size_t i = 0; i < e.count; ++i) {
        long at = e.data_position + static_cast<long>(2 * i);
        int hi = formats::strictHexDigit(text ? static_cast<unsigned char>(text[2 * i]) : f.at(at));
        int lo = formats::strictHexDigit(text ? static_cast<unsigned char>(text[2 * i + 1]) : f.at(at + 1));
        if (hi < 0 || lo < 0) {
            out.resize(i);
            return false;
        }
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

// The rest of a record's text as read: data and checksum.
bool read_rest(TempReader& f, const HexRecordEntry& e, std::string& out) {
    out.clear();
    int c;
    for (long at = e.data_position; (c = f.at(at)) >= 0 && c != '\n'; ++at) out += static_cast<char>(c);
    out += "\n";
    return true;
}

// The records of a temporary text file.
class TempRecords : public HexRecordSource {
public:
    explicit TempRecords(std::FILE* f) : temp_(f) {}
    bool data(const HexRecordEntry& e, std::vector<uint8_t>& out) override { return read_data(temp_, e, out); }
    bool rest(const HexRecordEntry& e, std::string& out) override { return read_rest(temp_, e, out); }

private:
    TempReader temp_;
};

}  // namespace

bool TextOutput::open_sorted_output(OutputFile& file, const std::string& hex_name) {
    if (!file.create(hex_name)) {
        link_.link_warning(51, {hex_name});
        link_.output_not_written(hex_name);
        return false;
    }
    write_error_ = false;
    return true;
}

uint32_t TextOutput::sorted_record_size() const {
    uint32_t size = link_.options.record_size;
    return size == 0 || size > 255 ? 64 : size;
}

bool TextOutput::close_sorted_output(OutputFile& file, const std::string& hex_name) {
    put(file.get(), ":00000001FF\n");
    if (write_error_ || !file.commit()) {
        link_.link_warning(41, {hex_name});
        return false;
    }
    return true;
}

bool TextOutput::write_sorted_hex(HexRecordSource& source, std::vector<HexRecordEntry>& entries, OutputFile& file,
                                  const std::string& hex_name) {
    bool failed = false;
    const bool made = write_hex_lines(
        source, entries.data(), [&](size_t k) { return k < entries.size(); }, sorted_record_size(), file.get(), failed);
    if (failed) write_error_ = true;
    if (!made) return false;
    return close_sorted_output(file, hex_name);
}

bool TextOutput::write_padded_hex(HexRecordSource& source, std::vector<HexRecordEntry>& entries, OutputFile& file,
                                  const std::string& hex_name) {
    auto& lib = link_.lib;
    std::FILE* out = file.get();
    const uint32_t size = sorted_record_size();
    const uint8_t pad = link_.options.pad_byte;
    const objlib::OmSpace* pad_space = lib.find_space_by_name("ROM");
    auto inside = [](const objlib::OmSpace* s, uint32_t a) {
        if (!s) return false;
        for (auto& r : s->valid_ranges)
            if (r.low <= a && a <= r.high) return true;
        return false;
    };
    auto space_of = [&](const HexRecordEntry& e) -> const objlib::OmSpace* {
        return lib.find_space_by_number(e.space_marker);
    };
    uint16_t last_upper = 0;
    std::vector<uint8_t> record, bytes;
    std::string rest;
    uint32_t record_address = 0;
    auto flush = [&]() {
        if (record.empty()) return;
        uint16_t upper = static_cast<uint16_t>(record_address >> 16);
        if (upper != last_upper) {
            put(out, extended_address_record(upper));
            last_upper = upper;
        }
        put(out, hex_record(0, static_cast<uint16_t>(record_address), record));
        record.clear();
    };
    auto add = [&](uint32_t address, uint8_t b) {
        bool contiguous = !record.empty() && address == record_address + record.size();
        if (!contiguous || record.size() >= size || (address & 0xFFFF) == 0) {
            flush();
            record_address = address;
        }
        record.push_back(b);
    };
    // Pads every address of [from, to) that lies in the pad space.
    auto pad_to = [&](uint64_t from, uint64_t to) {
        for (uint64_t a = from; a < to; ++a) {
            uint32_t address = static_cast<uint32_t>(a);
            if (inside(pad_space, address)) {
                add(address, pad);
                intel_checksum += pad;
            } else {
                flush();
                // Skip to the next valid address of the pad space below `to`.
                uint64_t next = to;
                if (pad_space)
                    for (auto& r : pad_space->valid_ranges)
                        if (r.low > address && r.low < next) next = r.low;
                a = next - 1;
            }
        }
    };
    uint64_t at = 0;
    for (const HexRecordEntry& e : entries) {
        if (e.type != 0) {
            if (e.type != 5) continue;
            flush();
            if (!source.rest(e, rest)) return false;
            put(out, printf_text(":%02X%04X%02X", e.count, e.address & 0xFFFF, e.type) + rest);
            continue;
        }
        if (e.address > at) pad_to(at, e.address);
        if (!source.data(e, bytes)) return false;
        for (size_t k = 0; k < bytes.size(); ++k) add(e.address + static_cast<uint32_t>(k), bytes[k]);
        at = std::max<uint64_t>(at, static_cast<uint64_t>(e.address) + bytes.size());
        if (const objlib::OmSpace* s = space_of(e)) pad_space = s;
    }
    uint64_t end = static_cast<uint64_t>(link_.options.pad_length) + 1;
    if (end > at) pad_to(at, end);
    flush();
    return close_sorted_output(file, hex_name);
}

bool TextOutput::sort_hex_file(const std::string& temp_name, const std::string& hex_name) {
    std::FILE* temp = std::fopen(temp_name.c_str(), "r");
    if (!temp) {
        link_.link_warning(32, {temp_name});
        return false;
    }
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{temp};
    std::vector<HexRecordEntry> entries;
    try {
        if (!read_hex_records(temp, entries)) {
            link_.link_warning(32, {temp_name});
            return false;
        }
    } catch (const std::bad_alloc&) {
        link_.link_warning(42, {"*** Could not allocate memory ***"});
        return false;
    }
    OutputFile file;
    if (!open_sorted_output(file, hex_name)) return false;
    TempRecords source(temp);
    return write_sorted_records(source, entries, file, hex_name);
}

namespace {

// Sorts the records by address, those of one address in the order they
// were made: a radix sort a byte of the address at a time from the lowest,
// each pass keeping the order of the one before, so the time grows with the
// number of records alone. A byte all records share needs no pass.
void sort_by_address(std::vector<HexRecordEntry>& entries) {
    // Records made in the order of their addresses (a link whose modules
    // lie one after another as they are read) are in order already, which
    // a stable sort leaves as it is: no copy of them is made.
    auto before = [](const HexRecordEntry& a, const HexRecordEntry& b) { return a.address < b.address; };
    if (std::is_sorted(entries.begin(), entries.end(), before)) return;
    std::vector<HexRecordEntry> sorted(entries.size());
    for (int shift = 0; shift < 32; shift += 8) {
        size_t start[256 + 1] = {};
        for (const HexRecordEntry& e : entries) ++start[(e.address >> shift & 0xFF) + 1];
        if (std::find(std::begin(start), std::end(start), entries.size()) != std::end(start)) continue;
        for (size_t b = 1; b <= 256; ++b) start[b] += start[b - 1];
        for (const HexRecordEntry& e : entries) sorted[start[e.address >> shift & 0xFF]++] = e;
        entries.swap(sorted);
    }
}

}  // namespace

bool TextOutput::write_sorted_records(HexRecordSource& source, std::vector<HexRecordEntry>& entries, OutputFile& file,
                                      const std::string& hex_name) {
    sort_by_address(entries);
    if (link_.options.pad_hex) return write_padded_hex(source, entries, file, hex_name);
    return write_sorted_hex(source, entries, file, hex_name);
}

// ---- checksums

void TextOutput::write_output_checksums(std::ostream& out) const {
    auto& o = link_.options;
    if (o.warn_fatal && link_.warnings() > 0) return;
    if (o.unresolved_fatal && link_.undefined() > 0) return;
    bool intel = o.intel || o.intel32;
    if (!intel && !o.srec && !o.omf695) return;
    auto base = [](const std::string& name) {
        auto cut = name.find_last_of("/\\");
        return cut == std::string::npos ? name : name.substr(cut + 1);
    };
    out << "\nOUTPUT CHECKSUM\n"
        << "===============\n";
    auto line = [&](const std::string& name, uint32_t sum) {
        out << printf_text("%-20s %0*X\n", base(name).c_str(), 6, sum & 0xFFFFFF);
    };
    if (intel) line(o.hex_name, intel_checksum);
    if (o.srec) line(o.srec_name, srec_checksum);
    if (o.omf695) line(o.lod_name, ieee_checksum);
    out << "\n";
}

}  // namespace velmora::link
