// The data parts of many modules, read ahead on several threads
// (read_data_parts).
//
// A module's data part, once every module is bound, reads the module's own
// records, variables and bindings and the values of the symbols it refers
// to, and changes nothing but the module's variables, its bindings' places
// and its reading place. So the parts of different modules can be read at
// once, each in a context of its own, and their runs handed to the host
// afterwards in the modules' order. A reading context of that kind refuses
// everything that would reach beyond its module (a message, a new variable
// or symbol, a record other than those of data), and the module is then
// read here as it always was.
#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include "objlib.h"

namespace velmora::objlib {

namespace {

// One module's data part as read ahead: the runs to hand on with the
// state they were handed on in, the state the reading left, and what the
// reading changed as it was before, to put back when the module is read
// here instead.
struct AheadModule {
    std::atomic<uint8_t> state{0};  // 0: not read yet, 1: read
    bool usable = false;
    bool remembered = false;  // the module as it was is kept below (and may have changed since)
    bool part_present = false;

    struct Run {
        size_t at = 0, full = 0;  // where its bytes are in `bytes`, and how many are whole
        int bit_position = 7;
        uint32_t address = 0;
        OmSpace* space = nullptr;
        // the context's data state at its hand-on
        uint32_t mau_size = 0, section = 0, run_address = 0, handed_on = 0, current_section = 0;
    };
    std::vector<uint8_t> bytes;
    std::vector<Run> runs;

    struct End {
        OmModule* module = nullptr;
        uint32_t section = 0, current_address = 0, run_address = 0, handed_on = 0, mau_size = 0, repeat = 0;
        OmBinding* copies_of = nullptr;
        uint32_t current_section = 0;
        int current_part = 0;
        bool last_known = true;
    } end;

    // What the reading changed, as it was before.
    std::vector<std::pair<uint32_t*, uint32_t>> changes;
    std::vector<std::pair<OmSectionList*, size_t>> referrals;
    struct Place {
        std::FILE* stream = nullptr;
        bool open = false, at_eof = false;
        long read_position = 0, write_position = 0;
        uint8_t read_checksum = 0, write_checksum = 0, previous_read_checksum = 0;
        int last_byte = ' ';
        std::string handed_back;
    } place;

    void remember(const OmModule* m) {
        place = {m->stream,         m->open,          m->at_eof,         m->read_position,
                 m->write_position, m->read_checksum, m->write_checksum, m->previous_read_checksum,
                 m->last_byte,      m->handed_back};
        remembered = true;
    }

    // The module as it was before the reading (which adds no variable,
    // section or fragment: only numbers change, and lists grow).
    void put_back(OmModule* m) const {
        if (!remembered) return;
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) *it->first = it->second;
        for (auto it = referrals.rbegin(); it != referrals.rend(); ++it) it->first->shrink_to(it->second);
        m->stream = place.stream;
        m->open = place.open;
        m->at_eof = place.at_eof;
        m->read_position = place.read_position;
        m->write_position = place.write_position;
        m->read_checksum = place.read_checksum;
        m->write_checksum = place.write_checksum;
        m->previous_read_checksum = place.previous_read_checksum;
        m->last_byte = place.last_byte;
        m->handed_back = place.handed_back;
    }
};

}  // namespace

void OmContext::read_data_parts(const std::vector<OmModule*>& modules, unsigned threads,
                                const std::function<bool(OmModule*)>& open, const std::function<void(OmModule*)>& close,
                                const std::function<void()>& reading_here) {
    read_ahead_count_ = 0;
    bool announced = false;
    auto read_here = [&](OmModule* m) {
        if (!announced && reading_here) reading_here();
        announced = true;
        if (!open(m)) return;
        set_part(5, m);
        flush_data();
        close(m);
    };
    // Threads pay for themselves only over many modules; a module read
    // from a stream, a copy segment (whose list the reading looks up) or
    // a module named twice keeps the whole pass here.
    constexpr size_t kFewest = 32;
    bool ahead =
        threads > 0 && modules.size() >= kFewest && copy_segments_.empty() && !data.buffer.empty() && !reading_ahead_;
    if (ahead) {
        for (const OmModule* m : modules)
            if (!m || !m->image || m->header_count == 0 || m->is_library()) {
                ahead = false;
                break;
            }
        std::vector<const OmModule*> named(modules.begin(), modules.end());
        std::sort(named.begin(), named.end());
        if (std::adjacent_find(named.begin(), named.end()) != named.end()) ahead = false;
    }
    // A module kept in memory is read from its bytes; its stream only says
    // that it is open, and all of them share the context's own.
    std::FILE* kept = ahead ? kept_stream() : nullptr;
    if (!kept) {
        for (OmModule* m : modules) read_here(m);
        return;
    }

    const size_t n = modules.size();
    auto slots = std::make_unique<AheadModule[]>(n);
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};

    // What a reading context hands the host: runs kept for later, messages
    // and the rest refused. The optional hooks are the host's own.
    class Keeper : public OmHost {
    public:
        explicit Keeper(OmHost& host) : host_(host) {}
        AheadModule* module = nullptr;
        OmContext* reader = nullptr;
        void fatal(OmContext& lib, int) override { lib.ahead_failed_ = true; }
        void warning(OmContext& lib, int, const char*) override { lib.ahead_failed_ = true; }
        void exit_program(int) override {
            if (reader) reader->ahead_failed_ = true;
        }
        void data_run(OmContext& lib, const DataRun& run) override {
            if (!module || (run.copies && !run.copies->empty())) {
                lib.ahead_failed_ = true;
                return;
            }
            AheadModule::Run r;
            r.at = module->bytes.size();
            r.full = static_cast<size_t>(run.end - run.start);
            module->bytes.insert(module->bytes.end(), run.start, run.end + (run.bit_position != 7 ? 1 : 0));
            r.bit_position = run.bit_position;
            r.address = run.address;
            r.space = run.space;
            r.mau_size = lib.data.mau_size;
            r.section = lib.data.section;
            r.run_address = lib.data.run_address;
            r.handed_on = lib.data.handed_on;
            r.current_section = lib.current_section;
            module->runs.push_back(r);
        }
        std::optional<uint32_t> next_address(uint32_t address, uint32_t count) override {
            return host_.next_address(address, count);
        }
        std::optional<bool> out_of_range(uint32_t value, int width) override {
            return host_.out_of_range(value, width);
        }
        uint32_t function5(uint32_t a, uint32_t b) override { return host_.function5(a, b); }
        void place_attribute21(OmContext& lib, OmVariable*) override { lib.ahead_failed_ = true; }

    private:
        OmHost& host_;
    };

    auto work = [&]() {
        std::unique_ptr<Keeper> keeper;
        std::unique_ptr<OmContext> reader;
        try {
            keeper = std::make_unique<Keeper>(host_);
            reader = std::make_unique<OmContext>(*keeper);
        } catch (...) {
            // The module this thread takes is not read ahead: from it on,
            // every module is read by the context itself.
            stop.store(true, std::memory_order_relaxed);
            const size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i < n) {
                slots[i].state.store(1, std::memory_order_release);
                slots[i].state.notify_all();
            }
            return;
        }
        keeper->reader = reader.get();
        // A context of its own, reading as this one reads: the same rules,
        // the same outputs, and the symbols this one's variables keep still
        // theirs (the same stamp), so that no look-up by name is needed.
        OmContext& r = *reader;
        r.reading_ahead_ = true;
        r.case_sensitive = case_sensitive;
        r.tilde_mode = tilde_mode;
        r.call_graph = call_graph;
        r.address_format = address_format;
        r.path_separator = path_separator;
        r.read_whole_files = read_whole_files;
        r.output_kind = output_kind;
        r.output_stream = output_stream;
        r.symbol_epoch_ = symbol_epoch_;
        r.stamp_case_sensitive_ = stamp_case_sensitive_;
        r.set_data_buffer_size(data.buffer.size());
        while (!stop.load(std::memory_order_relaxed)) {
            const size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= n) break;
            AheadModule& a = slots[i];
            OmModule* m = modules[i];
            try {
                a.remember(m);
                m->stream = kept;
                m->open = true;
                m->at_eof = false;
                r.ahead_failed_ = false;
                auto& d = r.data;
                d.write = 0;
                d.bit = 7;
                d.repeat = 0;
                d.module = nullptr;
                d.section = 0;
                d.current_address = d.run_address = d.handed_on = 0;
                d.mau_size = 8;
                d.copies.clear();
                d.copies_of = nullptr;
                d.place.p = nullptr;
                r.current_section = 0;
                keeper->module = &a;
                const OmVariable* w = r.part_variable(5, m);
                a.part_present = w && w->value != 0;
                r.ahead_changes_.clear();
                r.ahead_referrals_.clear();
                r.set_current_module(m);
                r.set_part(5, m);
                r.flush_data();
                a.usable = !r.ahead_failed_ && d.write == 0 && d.bit == 7;
                a.end = {d.module, d.section,   d.current_address, d.run_address,  d.handed_on,  d.mau_size,
                         d.repeat, d.copies_of, r.current_section, r.current_part, r.last_known_};
            } catch (...) {
                a.usable = false;
            }
            a.changes.swap(r.ahead_changes_);
            a.referrals.swap(r.ahead_referrals_);
            keeper->module = nullptr;
            if (!a.usable) stop.store(true, std::memory_order_relaxed);
            a.state.store(1, std::memory_order_release);
            a.state.notify_all();
        }
    };

    std::vector<std::thread> workers;
    // The host may end the reading by throwing (a message that ends the
    // program): the threads end first, whichever way this function is left.
    struct Ending {
        std::atomic<bool>& stop;
        std::vector<std::thread>& workers;
        ~Ending() {
            stop.store(true, std::memory_order_relaxed);
            for (auto& t : workers)
                if (t.joinable()) t.join();
        }
    } ending{stop, workers};
    try {
        workers.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
    } catch (const std::system_error&) {
        // Those made read; with none, everything is read here.
    } catch (const std::bad_alloc&) {
    }
    auto end_workers = [&]() {
        stop.store(true, std::memory_order_relaxed);
        for (auto& t : workers) t.join();
        workers.clear();
    };
    size_t i = 0;
    if (!workers.empty()) {
        for (; i < n; ++i) {
            AheadModule& a = slots[i];
            // Every module before one that was not read was taken by a
            // thread, which reads it to the end.
            for (uint8_t s = a.state.load(std::memory_order_acquire); s != 1;
                 s = a.state.load(std::memory_order_acquire))
                a.state.wait(s, std::memory_order_acquire);
            // The reading ahead began from an empty buffer, no repeat, and
            // bytes of 8 bits: it holds only where this context is so.
            const bool as_begun = data.write == 0 && data.bit == 7 && data.repeat == 0 &&
                                  (data.mau_size ? data.mau_size : 8) == 8 && data.copies.empty();
            if (!a.usable || !as_begun) break;
            OmModule* m = modules[i];
            if (!open(m)) {
                a.put_back(m);
                continue;
            }
            for (const AheadModule::Run& r : a.runs) {
                data.module = m;
                data.section = r.section;
                data.mau_size = r.mau_size;
                data.run_address = r.run_address;
                data.handed_on = r.handed_on;
                current_section = r.current_section;
                current_ = m;
                DataRun run;
                run.start = a.bytes.data() + r.at;
                run.end = run.start + r.full;
                run.bit_position = r.bit_position;
                run.address = r.address;
                run.output_kind = output_kind;
                run.copies = &data.copies;
                run.space = r.space;
                run.output_stream = output_stream;
                run.module = m;
                host_.data_run(*this, run);
            }
            current_ = m;
            current_part = a.end.current_part;
            if (a.part_present) {
                data.module = a.end.module;
                data.section = a.end.section;
                data.current_address = a.end.current_address;
                data.run_address = a.end.run_address;
                data.handed_on = a.end.handed_on;
                data.mau_size = a.end.mau_size;
                data.repeat = a.end.repeat;
                data.write = 0;
                data.bit = 7;
                data.copies.clear();
                data.copies_of = a.end.copies_of;
                data.place.p = nullptr;
                current_section = a.end.current_section;
                last_known_ = a.end.last_known;
            }
            flush_data();
            close(m);
            ++read_ahead_count_;
        }
        end_workers();
        // What was read ahead and not handed on is put back, and read here.
        for (size_t j = i; j < n; ++j)
            if (slots[j].state.load(std::memory_order_acquire) == 1) slots[j].put_back(modules[j]);
    }
    for (; i < n; ++i) read_here(modules[i]);
}

}  // namespace velmora::objlib
