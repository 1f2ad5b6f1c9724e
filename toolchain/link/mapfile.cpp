// The link map (see mapfile.h).
#include "mapfile.h"
#include "outputtime.h"
#include "printf.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <streambuf>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace velmora::link {

namespace {

// An ostream over a C stream, unbuffered, so that the map's own text and the
// messages the link logs into the same file while it is written stay in
// their order.
class FileBuf : public std::streambuf {
public:
    // The stream is borrowed, not owned: this class does not close it, so the file must stay open
    // for as long as the ostream built on this buffer writes. No put area is set up, which is what
    // sends characters straight through to the C stream.
    explicit FileBuf(std::FILE* f) : f_(f) {}

protected:
    // Takes a single character when there is no put area to hold it. Called with EOF there is
    // nothing to write, and 0 is returned because EOF would mean failure. A failed fputc returns
    // EOF, which makes the ostream go bad.
    int overflow(int c) override {
        if (c == EOF) return 0;
        return std::fputc(c, f_) == EOF ? EOF : c;
    }
    // Takes whole strings in one fwrite rather than a character at a time. A short count from
    // fwrite is passed on as it is, and the ostream turns it into its bad state.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<size_t>(n), f_));
    }

private:
    std::FILE* f_;
};

// An ostream's text appended to a string (the sections made on a thread).
class StringBuf : public std::streambuf {
public:
    // Keeps a reference, so the string must outlive this buffer. Text already in it is kept and
    // new text goes after it.
    explicit StringBuf(std::string& text) : text_(text) {}

protected:
    int overflow(int c) override {
        if (c != EOF) text_ += static_cast<char>(c);
        return c == EOF ? 0 : c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text_.append(s, static_cast<size_t>(n));
        return n;
    }

private:
    std::string& text_;
};

// A name the library would refuse (with a message) met on the thread.
struct RefusedOnThread {};

// The switch for making sections on a thread, and below it a count of the maps that used such
// sections. Relaxed order is enough for both, since no other data is published through them.
std::atomic<bool> g_alongside{true};
std::atomic<unsigned> g_made_alongside{0};

// What "%-W.Ws" makes of `text` at the end of `line`: at most `width`
// characters of it, blanks after them up to `width`. The map has a line of
// these for every module's section and every symbol, so they are made here
// rather than through a formatting call each.
void append_field(std::string& line, const char* text, size_t width) {
    // strnlen looks at no more than `width` characters, so n never exceeds width and the
    // subtraction below cannot wrap. "main" in a field of 6 gives n = 4 and two blanks; a name of
    // 40 in a field of 32 is cut to 32 with none.
    size_t n = strnlen(text, width);
    line.append(text, n);
    line.append(width - n, ' ');
}

// What "%8lx" makes of `value`: lower-case hex digits, blanks before them up
// to eight characters.
void append_hex8(std::string& line, unsigned long value) {
    // Two hex digits for a byte, so the widest unsigned long fits. The digits come out lowest
    // first and are copied back to front. 0x1a3 is stored as 3, a, 1, then written as five blanks
    // and "1a3".
    char digits[2 * sizeof value];
    size_t n = 0;
    // The body runs once even for zero, which therefore prints as "0" and not as an empty field.
    do {
        digits[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value);
    // A value of more than eight digits gets no blanks and is written in full, so it widens the
    // column rather than losing digits.
    if (n < 8) line.append(8 - n, ' ');
    while (n) line += digits[--n];
}

// Turns the library's three-way comparison into the strict "less" the sort needs: equal names give
// false both ways round.
bool name_less(const std::string& a, const std::string& b) { return objlib::OmContext::name_cmp(a, b) < 0; }

// Sorted by name without regard to case; among equal names the later one
// first, as insertion before the first entry that is not smaller gives.
// `name` gives a reference to the entry's name: a comparison copies nothing.
template <class T, class Name>
void sort_by_name(std::vector<T>& list, Name name) {
    if (list.size() < 2) return;
    // The reversal puts later entries in front, and the stable sort keeps that order among equal
    // names. Entries b1, a, b2 (both b's of equal name) become b2, a, b1 and then a, b2, b1. An
    // unstable sort would lose this rule.
    std::reverse(list.begin(), list.end());
    std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) { return name_less(name(a), name(b)); });
}

// Appends text of a known length (a literal's, without its end).
template <size_t N>
void append_text(std::string& line, const char (&text)[N]) {
    // N counts the literal's closing zero, hence N - 1. Passing a partly filled char array would
    // append the whole array, as the length comes from the type and not from the contents.
    line.append(text, N - 1);
}

// What "%d" makes of `value`.
void append_decimal(std::string& line, int value) {
    char digits[12];
    size_t n = 0;
    // The negation is done in unsigned arithmetic because the smallest int has no positive
    // counterpart, and negating it as an int would overflow. For -45 the magnitude is 45, the
    // digits are stored as 5, 4, and "-" is written before they are read back.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) line += '-';
    while (n) line += digits[--n];
}

}  // namespace

// The text ends in its own newline, which write_header relies on to put PROCESSOR on the next
// line.
std::string map_date_text() {
    const std::tm tm = velmora::platform::outputTime();
    char buf[64];
    std::strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y\n", &tm);
    return buf;
}

// ---- the outputs of a link

void LinkOutputs::write_outputs() {
    // Started first so that the sections are made while the outputs are written. Their text counts
    // as usable only after outputs_written, the last step here, has compared the link's state with
    // what it was at this point.
    map.start_sections();
    // The map's thread reads the model while the text outputs are made from
    // data parts read ahead (which change nothing it reads); anything else
    // waits for it first.
    link_.before_model_changes = [this] { map.settle_sections(); };
    // Clears the hook on the way out even when an output ends by an exception. The hook captures
    // this object, so it must not stay behind in the link context, which may live longer.
    struct Forget {
        LinkContext& link;
        ~Forget() { link.before_model_changes = nullptr; }
    } forget{link_};
    text.write_srecords();
    text.write_intel_hex();
    if (link_.options.object || link_.options.omf695) map.settle_sections();
    ieee.write_ieee_output();      // the relocatable variant (OBJECT)
    ieee.write_absolute_output();  // then the absolute one (OMF695)
    map.outputs_written();
}

void LinkOutputs::write_console_summary(std::ostream& out) {
    map.write_space_allocation(out);
    text.write_output_checksums(out);
}

// ---- helpers

const char* LinkMap::prefix_of(const objlib::OmSpace* space) const {
    // Null stands for "no prefix", whether the space itself is missing, has no second name or has
    // an empty one. The pointer returned points into the space's own string and is good only while
    // that string is unchanged.
    if (!space || !space->second_name || space->second_name->empty()) return nullptr;
    return space->second_name->c_str();
}

// Gives the address as a string of its own, in whatever address format the library is set to. The
// space's highest end is passed along because it decides the number of digits.
std::string LinkMap::address(uint32_t value, const objlib::OmSpace* space) {
    if (!space) return link_.lib.format_address_padded(value);
    return link_.lib.format_address_padded(value, prefix_of(space), link_.lib.space_highest_end(space));
}

void LinkMap::append_address(std::string& line, uint32_t value, const objlib::OmSpace* space) {
    // on_thread_ is tested first so that the thread never reads address_format here:
    // write_link_map may be setting it at that moment. The thread can take format 3 for granted,
    // as that is the format the map is written in.
    if (!on_thread_ && link_.lib.address_format != 3) {
        line += address(value, space);
        return;
    }
    // What format_address_padded makes of it, without a text of its own:
    // the space's prefix letter and a colon, upper-case digits as many as
    // the space's highest address needs (eight without a space), blanks
    // before them up to eleven characters.
    char text[16];
    // The text holds at most two characters of prefix and eight digits, ten in all, so the buffer
    // suffices. For prefix "x", a highest end of 0xFFFF and value 0x12 it becomes "x:0012", with
    // five blanks before it.
    size_t n = 0;
    int width = 8;
    if (space) {
        if (const char* p = prefix_of(space)) {
            // A prefix kept in quotes gives its first character after the quote, so that the
            // letter is printed and not the quote mark.
            if (*p == '"') ++p;
            text[n++] = *p;
            text[n++] = ':';
        }
        // Neighbouring lines often lie in the same space, so its highest end is kept from one call
        // to the next. The kept value goes stale if the space grows, which is why the sections and
        // symbol_address_text set highest_space_ to null before they start.
        if (space != highest_space_) {
            highest_space_ = space;
            highest_end_ = link_.lib.space_highest_end(space);
        }
        // Two hex digits for each byte the highest end needs. Above 0xFFFFFF the width stays at
        // the eight it was set to at the start.
        if (highest_end_ < 256) width = 2;
        else if (highest_end_ <= 0xFFFF) width = 4;
        else if (highest_end_ <= 0xFFFFFF) width = 6;
    }
    // Counts the digits the value itself needs, at least one. The limit of 8 comes before the
    // shift is evaluated, since shifting a 32-bit value by 32 is undefined.
    int digits = 1;
    while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
    // The space's width is a minimum, not a limit: 0x1234 in a space of two digits is still
    // written with four.
    if (digits < width) digits = width;
    for (int i = digits - 1; i >= 0; --i) text[n++] = "0123456789ABCDEF"[(value >> (4 * i)) & 15];
    if (n < 11) line.append(11 - n, ' ');
    line.append(text, n);
}

// Throws where the library would issue a message, because a message from the thread would land in
// the log out of order. make_sections catches it and gives up its text, and the main thread then
// writes the sections and lets the library speak.
void LinkMap::check_name_on_thread(const std::string& path) const {
    // What base_file_name refuses: a base name (after the last separator
    // of either kind) of 128 characters or more.
    size_t cut = path.find_last_of("/\\");
    // For "src/a.obj" the last separator is at 3 and the size is 9, which leaves 5 characters.
    // Without a separator the whole path is the base name.
    size_t length = cut == std::string::npos ? path.size() : path.size() - cut - 1;
    if (length >= 128) throw RefusedOnThread{};
}

std::string LinkMap::module_base(const OmModule* m) {
    // Must come before the library call below, which could otherwise issue its message from the
    // thread.
    if (on_thread_) check_name_on_thread(m->file_name);
    std::string base;
    link_.lib.base_file_name(m->file_name.c_str(), base);
    return base;
}

std::vector<const objlib::OmSpace*> LinkMap::spaces_by_name() {
    std::vector<const objlib::OmSpace*> list;
    for (auto& s : link_.lib.spaces()) {
        auto& ls = link_.model.space(s.get());
        // A space is listed if it has any extent, or if the model marks it as containing something
        // open even though its low and high are equal.
        if (ls.low != ls.high || ls.contains_open) list.push_back(s.get());
    }
    sort_by_name(list, [](const objlib::OmSpace* s) -> const std::string& { return s->name; });
    return list;
}

std::vector<const objlib::OmSegment*> LinkMap::segments_by_name(const objlib::OmSpace* space) {
    std::vector<const objlib::OmSegment*> list;
    // The order in which segments were bound is preferred; a space with no such order falls back
    // to its own segment list. The const_cast is needed because the model is looked up by
    // non-const pointer.
    auto& order = link_.model.space(const_cast<objlib::OmSpace*>(space)).binding_order;
    std::vector<const objlib::OmSegment*> all;
    if (!order.empty()) all.assign(order.begin(), order.end());
    else
        for (auto& seg : space->segments) all.push_back(seg.get());
    for (auto* seg : all) {
        auto& ls = link_.model.segment(const_cast<objlib::OmSegment*>(seg));
        // This writes to the link model itself, not to a copy, so the size tests and the printing
        // that follow see the same end.
        if (ls.top == 0) ls.top = ls.base;  // a segment never bound ends where it begins
        if (ls.base != ls.top || ls.contains_open) list.push_back(seg);
    }
    sort_by_name(list, [](const objlib::OmSegment* s) -> const std::string& { return s->name; });
    return list;
}

LinkMap::Usage LinkMap::space_usage(const objlib::OmSpace* space) {
    Usage u;
    // Ranges include both ends, hence the + 1: 0x100 to 0x1FF counts as 256 bytes.
    for (auto& r : space->valid_ranges) u.size += r.high - r.low + 1;
    auto& order = link_.model.space(const_cast<objlib::OmSpace*>(space)).binding_order;
    std::vector<objlib::OmSegment*> segments(order.begin(), order.end());
    if (segments.empty())
        for (auto& seg : space->segments) segments.push_back(seg.get());
    // Frames of one call level share their addresses: all segments holding
    // frames count once, as one interval from the lowest base to the
    // highest top.
    bool frames = false;
    // These hold a value only once `frames` is true. The first frame segment sets both outright,
    // as starting from a low of 0 would stretch the interval down to address 0.
    uint32_t frame_low = 0, frame_high = 0;
    for (auto* seg : segments) {
        auto& ls = link_.model.segment(seg);
        if (ls.base == ls.top) continue;
        bool has_frame = false;
        // One binding with a nonzero mark makes the whole segment count as frames, and its full
        // extent then goes into the shared interval.
        for (auto& b : seg->bindings)
            if (b->mark != 0) has_frame = true;
        if (has_frame) {
            frame_low = frames ? std::min(frame_low, ls.base) : ls.base;
            frame_high = frames ? std::max(frame_high, ls.top) : ls.top;
            frames = true;
        } else {
            u.used += segment_used_size(seg);
        }
    }
    // Frame segments at 0x20 to 0x30 and 0x28 to 0x40 add 0x40 - 0x20 = 32 bytes, not the 16 + 24
    // = 40 of their separate sizes. The tops are exclusive, so no 1 is added.
    if (frames) u.used += frame_high - frame_low;
    // Signed on purpose, as more can be used than the valid ranges hold: a size of 256 with 260
    // used gives -4.
    u.unused = static_cast<int32_t>(u.size - u.used);
    return u;
}

uint32_t LinkMap::segment_used_size(const objlib::OmSegment* segment) {
    auto& ls = link_.model.segment(const_cast<objlib::OmSegment*>(segment));
    // A copy segment counts with its whole extent, without a look at its bindings.
    if (segment->is_copy) return ls.top - ls.base;
    // Sections are gathered into runs from start to end. A section that begins where the current
    // run ends, rounded up to its alignment, extends the run; any other closes it into `total` and
    // opens a new one. Both run ends start at the base, so the first closing adds nothing.
    uint32_t total = 0, start = ls.base, end = ls.base;
    for (auto& first : segment->bindings)
        for (const objlib::OmBinding* b = first.get(); b; b = b->next_fragment.get()) {
            // A binding without a module, or whose section cannot be found, counts as size 0 and
            // so adds nothing to the total.
            const objlib::OmSection* s = b->module ? b->module->section(b->section) : nullptr;
            uint32_t size = s ? s->size : 0;
            // An alignment of 0 or 1 is taken as 1, which also keeps the division below from
            // dividing by zero.
            uint32_t align = s && s->alignment > 1 ? s->alignment : 1;
            // Rounds the run's end up to the section's alignment: an end of 0x103 with alignment 4
            // gives 0x104.
            uint32_t aligned = (end + align - 1) / align * align;
            // The run grows by the section's size alone, so alignment gaps are left out. Three
            // bytes at 0x100 followed by four bytes at 0x104 with alignment 4 give 7, though they
            // reach up to 0x108.
            if (size != 0 && b->base == aligned) {
                end += size;
            } else {
                total += end - start;
                start = b->base;
                end = b->base + size;
            }
        }
    return total + (end - start);
}

const objlib::OmSpace* LinkMap::space_of_definition(const objlib::OmVariable* d) {
    // Null is an ordinary answer here, for a symbol without a module or one whose section has no
    // binding or segment. Callers then print the address without a prefix.
    if (!d || !d->module) return nullptr;
    objlib::OmBinding* b = link_.lib.find_binding(d->module, d->section);
    if (b && b->segment) return b->segment->space;
    return nullptr;
}

bool LinkMap::in_null_space(const objlib::OmVariable* d) {
    const objlib::OmSpace* s = space_of_definition(d);
    // The test of `s` comes first so that a symbol without a space is not taken for one in the
    // null space when the library has none either.
    return s && s == link_.lib.null_space();
}

std::string LinkMap::symbol_address_text(const objlib::OmVariable* d) {
    // Drops the space remembered from an earlier call, so that its highest end is asked for afresh
    // and not taken from a time when the space may have been smaller.
    highest_space_ = nullptr;
    std::string text;
    append_symbol_address(text, d);
    return text;
}

void LinkMap::append_symbol_address(std::string& line, const objlib::OmVariable* d) {
    // A missing definition still fills the column, as address 0, so the line keeps its layout.
    if (!d) {
        append_address(line, 0, nullptr);
        return;
    }
    // Symbols of this pseudo module hold a plain value that belongs to no section, so the space
    // lookup is left out and eight digits are printed without a prefix.
    if (d->module && d->module->file_name == "_USER_DEF_") {
        append_address(line, d->value, nullptr);
        return;
    }
    append_address(line, d->value, space_of_definition(d));
}

std::vector<const objlib::GlobalSymbol*> LinkMap::defined_symbols_in_order() {
    std::vector<const objlib::GlobalSymbol*> list;
    link_.lib.for_each_global_symbol([&](const objlib::GlobalSymbol& s) {
        // Symbols in the null space are left out here, so the count printed under the external
        // definitions leaves them out too.
        if (s.definition && !in_null_space(s.definition)) list.push_back(&s);
    });
    bool by_name = link_.options.sort == SortKey::Name;
    bool up = link_.options.sort_ascending;
    // The keys are the names themselves, or the address texts made once.
    std::vector<std::string> addresses;
    if (!by_name) {
        addresses.reserve(list.size());
        // Comparing texts works as an address order in format 3: the texts are filled up to eleven
        // characters, a blank sorts before digits and letters, and 0 to 9 sort before A to F.
        // Addresses with a prefix letter are grouped by that letter when their widths agree.
        for (auto* s : list) addresses.push_back(symbol_address_text(s->definition));
    }
    std::vector<std::pair<const std::string*, const objlib::GlobalSymbol*>> keyed;
    keyed.reserve(list.size());
    // The keys are pointers. The names belong to the symbols and the address texts are complete by
    // now, so neither moves while they are sorted.
    for (size_t i = 0; i < list.size(); ++i) keyed.emplace_back(by_name ? &list[i]->name : &addresses[i], list[i]);
    // Each symbol goes before the first entry that is not smaller (not
    // greater, descending): equal keys keep the later one first.
    std::reverse(keyed.begin(), keyed.end());
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        int c = by_name ? objlib::OmContext::name_cmp(*a.first, *b.first) : a.first->compare(*b.first);
        // Descending order turns the comparison round instead of reversing the result, so that
        // equal keys keep the order set up by the reversal above.
        return up ? c < 0 : c > 0;
    });
    // The list is refilled in place. The keyed pairs point to the symbols and not into this
    // vector, so clearing it does them no harm.
    list.clear();
    for (auto& k : keyed) list.push_back(k.second);
    return list;
}

std::string LinkMap::map_name() {
    // A name given by option is used as it stands, without the cutting and checking below.
    if (!link_.options.map_name.empty()) return link_.options.map_name;
    if (link_.modules.empty()) return {};
    const std::string& file = link_.modules.front()->file_name;
    // After the fatal message an empty name is returned, which the caller treats as "no map can be
    // written".
    if (file.size() > 511) {
        link_.lib.fatal(37);
        return {};
    }
    if (!file.empty() && file[0] == ' ') return {};
    // The extension is cut from the file's own name, not from a folder
    // name such as "./" or "build.d/".
    size_t slash = file.find_last_of('/');
    // Where the file's own name begins. For "out.d/main.obj" this is 6, the dot is found at 10,
    // the stem is "out.d/main" and the result "out.d/main.map". As the first dot counts,
    // "main.rel.obj" also gives "main.map".
    size_t from = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = file.find('.', from);
    std::string stem = file.substr(0, dot == std::string::npos ? file.size() : dot);
    // The file's own name is cut to 79 characters; the folder part before it keeps its full
    // length.
    if (stem.size() - from > 79) stem.resize(from + 79);
    // A name with nothing before its dot, such as "lib/.obj", leaves only the folder and gives no
    // map name.
    if (stem.empty() || stem.size() == from) return {};
    return stem + ".map";
}

// ---- the sections made alongside the outputs

struct LinkMap::Alongside {
    // A std::thread that is destroyed while still joinable ends the program, so settle_sections
    // has to run before this struct goes away.
    std::thread thread;
    std::string modules, externals;  // the two sections' text
    // The base that was printed for each listed section. usable_sections compares these with the
    // bindings again before the text is used.
    std::vector<std::pair<const objlib::OmBinding*, uint32_t>> bases;
    bool made = false;  // the thread's, read once it is joined
    // The main thread's: what the link had logged and made when the thread
    // began, and whether that was still so when the outputs were written.
    long log_at = -1;
    int warnings = 0, errors = 0;
    uint64_t symbols = 0;
    // Both stay false until outputs_written has run, so sections that were never compared with the
    // link's state are not used.
    bool checked = false, unchanged = false;
};

LinkMap::LinkMap(LinkContext& link, const TextOutput* text, const CallGraph* graph,
                 std::vector<OverlayRecord>* overlays)
    : link_(link), text_(text), graph_(graph), overlays_(overlays) {}

// The thread reads through this object and its link context, so it has to end before either is
// taken apart, also when the link ends early without writing a map.
LinkMap::~LinkMap() { settle_sections(); }

void LinkMap::set_sections_alongside(bool on) { g_alongside.store(on, std::memory_order_relaxed); }

// Counts the maps that took their sections from a thread, not the threads started: a text made and
// then thrown away is not counted.
unsigned LinkMap::sections_made_alongside() { return g_made_alongside.load(std::memory_order_relaxed); }

void LinkMap::start_sections() {
    // A thread pays for itself only over many modules (a small link's
    // sections take microseconds).
    constexpr size_t kFewest = 32;
    // A second call changes nothing while sections are held, and the LinkMap working on the thread
    // never starts a thread of its own.
    if (alongside_ || on_thread_ || !g_alongside.load(std::memory_order_relaxed)) return;
    // Without a command log there is no position to compare later, so no message could be noticed
    // and the text could not be used.
    if (!link_.options.map || !link_.command_log || link_.modules.size() < kFewest) return;
    auto a = std::make_unique<Alongside>();
    // Every message of the link goes to the command log until the map is
    // opened.
    a->log_at = std::ftell(link_.command_log);
    // A log that cannot tell its position is as good as none: the sections are then written in
    // turn by write_link_map.
    if (a->log_at < 0) return;
    a->warnings = link_.warnings();
    a->errors = link_.errors();
    a->symbols = link_.lib.newest_symbol_serial();
    try {
        // The thread gets the plain pointer, which stays valid when the unique_ptr is moved into
        // alongside_ below, since the object itself does not move.
        a->thread = std::thread([this, p = a.get()] { make_sections(*p); });
    } catch (const std::system_error&) {
        // When the system gives no thread this is no error of the link: alongside_ stays null and
        // the map is written without one.
        return;
    }
    alongside_ = std::move(a);
}

void LinkMap::make_sections(Alongside& a) {
    // The map's date is local time: the zone's file is read at the first
    // conversion, here rather than while the main thread writes the map.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    try {
        // A LinkMap of its own gives the thread its own remembered space and list of printed
        // bases, so it shares neither with the main thread. No overlays are passed, as the two
        // sections do not use them.
        LinkMap side(link_, text_, graph_);
        side.on_thread_ = true;
        // Must be set before the sections are written, as write_module_segments records the bases
        // only when this pointer is there.
        side.printed_bases_ = &a.bases;
        StringBuf modules(a.modules);
        std::ostream to_modules(&modules);
        side.write_segments_within_modules(to_modules);
        StringBuf externals(a.externals);
        std::ostream to_externals(&externals);
        side.write_external_definitions(to_externals);
        // A stream swallows an exception thrown while it appends, such as lack of memory, and only
        // goes bad. Hence the test: otherwise a text cut short would pass as complete.
        a.made = to_modules.good() && to_externals.good();
    } catch (...) {
        // A name the library refuses, or no room: written as it goes.
        a.made = false;
    }
}

void LinkMap::outputs_written() {
    if (!alongside_) return;
    Alongside& a = *alongside_;
    a.checked = true;
    // Any message moves the log's position or raises a count, and a new symbol raises the serial.
    // If one of them differs, the text may have been made from an older state of the link.
    a.unchanged = link_.command_log && std::ftell(link_.command_log) == a.log_at && link_.warnings() == a.warnings &&
                  link_.errors() == a.errors && link_.lib.newest_symbol_serial() == a.symbols;
}

void LinkMap::settle_sections() {
    // May be called any number of times, since a joined thread is no longer joinable. The text
    // stays in alongside_ until write_link_map drops it.
    if (alongside_ && alongside_->thread.joinable()) alongside_->thread.join();
}

LinkMap::Alongside* LinkMap::usable_sections() {
    if (!alongside_) return nullptr;
    // The join comes before `made` and the texts are read; it is what makes the thread's writes
    // visible here.
    settle_sections();
    Alongside& a = *alongside_;
    // Three separate conditions: the thread finished its text, outputs_written was reached, and
    // nothing it compares had changed by then. A null result is no failure, as the caller then
    // writes both sections itself.
    if (!a.made || !a.checked || !a.unchanged) return nullptr;
    // A data part may place a section again (an AS R record) without a
    // message.
    for (const auto& [binding, base] : a.bases)
        if (binding->base != base) return nullptr;
    return &a;
}

// ---- the map

void LinkMap::write_link_map() {
    if (!link_.options.map || link_.modules.empty()) return;
    std::string name = map_name();
    if (name.empty()) {
        // Covers the cases in which map_name gives nothing. The link goes on without a map.
        link_.link_warning(32, {name});
        return;
    }
    OutputFile file;
    if (!file.create(name)) {
        link_.link_warning(32, {name});
        link_.output_not_written(name);
        link_.fail_if_unusable();
    }
    FileBuf buf(file.get());
    std::ostream out(&buf);
    // While the map is written, map_file points to it so that messages can go into the same file.
    // The earlier value is put back by Restore if a section ends by an exception.
    std::FILE* saved = link_.map_file;
    link_.map_file = file.get();
    struct Restore {
        LinkContext& link;
        std::FILE* saved;
        ~Restore() { link.map_file = saved; }
    } restore{link_, saved};

    // Must be set before the first section. append_address builds its text itself in this format
    // alone, and the thread's text assumes it too, so another value here would mix two layouts in
    // one map.
    link_.lib.address_format = 3;
    write_header(out);
    write_command_list(out);
    write_overlays(out);
    write_segments_within_space(out);
    // Waits for the thread if it is still at work, so from here on it no longer reads the link.
    if (Alongside* a = usable_sections()) {
        // The two texts go out in the same order and place as the calls in the other branch, so
        // the map reads the same either way.
        out << a->modules;
        out << a->externals;
        g_made_alongside.fetch_add(1, std::memory_order_relaxed);
    } else {
        write_segments_within_modules(out);
        write_external_definitions(out);
    }
    // Frees the texts, or drops those found unusable. usable_sections has already joined the
    // thread, so destroying it is allowed.
    alongside_.reset();
    write_undefined_references(out);
    write_undefined_function_calls(out);
    write_start_address(out);
    write_command_instructions(out);
    write_call_graph(out);
    if (text_) text_->write_output_checksums(out);
    // The counts are taken last so that messages raised while the map was being written are in
    // them.
    out << "\n\nEND OF LINK MAP:\n"
        << "================\n"
        << link_.errors() << " Errors\n"
        << link_.warnings() << " Warnings\n";
    out.flush();
    // Put back by hand before the commit, so that a warning about a failed commit goes where
    // messages went before the map was opened. Restore doing the same again later changes nothing.
    link_.map_file = saved;
    if (!file.commit()) {
        link_.link_warning(41, {name});
        link_.link_exit(-1);
    }
}

void LinkMap::write_header(std::ostream& out) {
    // There is a first module: write_link_map returns early when the list is empty.
    const OmModule* first = link_.modules.front();
    out << "\nIEEE 695 OMF Linker Version 6.25 (19073001)\n"
        << "Part of the Velmora embedded-development suite.\n\n"
        << "LINK MAP:\n\n"
        << "DATE:      " << map_date_text() << "PROCESSOR: " << first->processor_name << "\n"
        << "FILES:     ";
    // The file list as one text: a link names thousands of files.
    std::string files;
    int on_line = 0;
    for (const OmModule* m : link_.modules) {
        if (m->directory) continue;  // taken from a library
        if (on_line >= 3) {
            append_text(files, "\n           ");
            on_line = 0;
        }
        const std::string& f = m->file_name;
        // Names of up to 15 characters fill a column of 15 + 8 = 23, three to a line; a longer one
        // is written uncut on a line of its own.
        if (f.size() < 16) {
            // "%-15.15s        "
            append_field(files, f.c_str(), 15);
            files.append(8, ' ');
            ++on_line;
        } else {
            // The break is left out when the line is still empty, as at the start. Setting on_line
            // to 3 makes the next name begin a new line, so "a.obj", a long name and "b.obj" take
            // three lines.
            if (on_line != 0) append_text(files, "\n           ");
            files += f;
            on_line = 3;
        }
    }
    files += '\n';
    out << files;
}

void LinkMap::write_command_list(std::ostream& out) {
    out << "\n\nCOMMAND LIST:\n"
        << "=============\n";
    std::FILE* log = link_.command_log;
    if (!log) return;
    // What has been logged but is still in the C buffer has to reach the file before it is read
    // back from the start.
    std::fflush(log);
    long here = std::ftell(log);
    std::rewind(log);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, log)) > 0) out.write(chunk, static_cast<std::streamsize>(n));
    // Reading to the end set the end-of-file mark. It is cleared and the old position restored so
    // that later messages go on at the end of the log; C also requires such a repositioning
    // between reading and writing.
    std::clearerr(log);
    if (here >= 0) std::fseek(log, here, SEEK_SET);
}

void LinkMap::write_overlays(std::ostream& out) {
    if (!overlays_ || overlays_->empty()) return;
    out << "\nSEGMENT OVERLAYS:\n"
        << "=================\n"
        << "\nName                                        Base         Top     Length\n"
        << "------------------------------------ ----------- ----------- ----------\n";
    for (auto& r : *overlays_) {
        const objlib::OmSpace* space = r.space;
        // For a segment's record the space is taken from where its first binding was placed. The
        // segment's own space is used if there is no binding or that one leads to no space.
        if (r.segment) {
            space = nullptr;
            if (!r.segment->bindings.empty() && r.segment->bindings.front()->segment)
                space = r.segment->bindings.front()->segment->space;
            if (!space) space = r.segment->space;
        }
        std::string low = space ? address(r.low, space) : link_.lib.format_address_padded(r.low);
        std::string high = space ? address(r.high, space) : link_.lib.format_address_padded(r.high);
        const char* kind = r.segment ? "Section: %-27.27s %s %s" : "Space: %-29.29s %s %s";
        const char* name = r.segment ? r.segment->name.c_str() : r.space ? r.space->name.c_str() : "";
        out << platform::formatText(kind, name, low.c_str(), high.c_str());
        // Catches the lengths that high - low + 1 would show as zero. In 32 bits the range from 0
        // to 0xFFFFFFFF is such a case, so the largest number that fits is printed instead.
        if (r.low == r.high + 1) out << "  ffffffffh\n";
        else out << platform::formatText("%10lxh\n", static_cast<unsigned long>(r.high - r.low + 1));
    }
    // Empties the caller's own list, so the same overlays are not reported again by a later call.
    overlays_->clear();
}

void LinkMap::write_space_allocation(std::ostream& out) {
    out << platform::formatText("%c\nSPACE ALLOCATION:\n", title()) << "=================\n";
    for (auto& g : link_.lib.groups()) {
        // The heading waits for the first space with any extent, so a group without one does not
        // appear at all.
        bool first = true;
        auto& lg = link_.model.group(g.get());
        const char* prefix = lg.prefix.empty() ? nullptr : lg.prefix.c_str();
        // Taken over the whole group, so its spaces are printed with the same number of digits,
        // unlike the table further down, which uses each space's own highest end.
        uint32_t limit = objlib::OmContext::list_max_value(g->ranges);
        for (const objlib::OmSpace* s : g->spaces) {
            auto& ls = link_.model.space(const_cast<objlib::OmSpace*>(s));
            if (ls.low == ls.high) continue;
            if (first) {
                out << platform::formatText("\nGroup: %-29.29s        Base         Top      Size      Used    Unused\n",
                                            g->name.c_str())
                    << "------------------------------------ ----------- ----------- --------- --------- ---------\n";
                first = false;
            }
            Usage u = space_usage(s);
            // Two lines for a space, hex and then decimal. `high` is exclusive, hence the - 1 for
            // the Top column. The unused size goes through uint32_t for the hex line, as a
            // negative long would print sixteen digits where long has 64 bits: -4 shows as
            // fffffffc there and as -4 below.
            out << platform::formatText("Space: %-29.29s %11s %11s %8lXH %8lXH %8lXH\n", s->name.c_str(),
                                        link_.lib.format_address_padded(ls.low, prefix, limit).c_str(),
                                        link_.lib.format_address_padded(ls.high - 1, prefix, limit).c_str(),
                                        static_cast<unsigned long>(u.size), static_cast<unsigned long>(u.used),
                                        static_cast<unsigned long>(static_cast<uint32_t>(u.unused)))
                << platform::formatText("       %-29.29s %11s %11s(%9lu %9lu %9ld)\n", "", "", "",
                                        static_cast<unsigned long>(u.size), static_cast<unsigned long>(u.used),
                                        static_cast<long>(u.unused));
        }
    }
    out << "\nSpace                     Base         Top      Size      Used    Unused\n"
        << "------------------ ----------- ----------- --------- --------- ---------\n";
    // The same figures again without groups, sorted by name, with the prefix each space has
    // itself. Spaces that belong to no group appear here as well.
    for (const objlib::OmSpace* s : spaces_by_name()) {
        auto& ls = link_.model.space(const_cast<objlib::OmSpace*>(s));
        Usage u = space_usage(s);
        out << platform::formatText("%-18.18s %11s %11s %8lXH %8lXH %8lXH\n", s->name.c_str(),
                                    address(ls.low, s).c_str(), address(ls.high - 1, s).c_str(),
                                    static_cast<unsigned long>(u.size), static_cast<unsigned long>(u.used),
                                    static_cast<unsigned long>(static_cast<uint32_t>(u.unused)))
            << platform::formatText("%-18.18s %11s %11s(%9lu %9lu %9ld)\n", "", "", "",
                                    static_cast<unsigned long>(u.size), static_cast<unsigned long>(u.used),
                                    static_cast<long>(u.unused));
    }
}

void LinkMap::write_segments_within_space(std::ostream& out) {
    write_space_allocation(out);
    out << "\n\nSEGMENTS WITHIN SPACE:\n"
        << "======================";
    for (const objlib::OmSpace* s : spaces_by_name()) {
        out << platform::formatText("\n\n%-18.18s                Type        Base         Top      Size\n",
                                    s->name.c_str())
            << "------------------ ------------------- ----------- ----------- ---------\n";
        for (const objlib::OmSegment* seg : segments_by_name(s)) {
            auto& ls = link_.model.segment(const_cast<objlib::OmSegment*>(seg));
            std::string type = link_.lib.segment_type_text(seg);
            // The size is what the sections use, so it can be smaller than the distance from Base
            // to Top when there are gaps between them.
            out << platform::formatText("%-18.18s %-20.20s%s %s %8lxh\n", seg->name.c_str(), type.c_str(),
                                        address(ls.base, s).c_str(), address(ls.top - 1, s).c_str(),
                                        static_cast<unsigned long>(segment_used_size(seg)));
        }
    }
}

void LinkMap::write_segments_within_modules(std::ostream& out) {
    out << platform::formatText("%c\nSEGMENTS WITHIN MODULES:\n", title()) << "========================";
    std::string text;
    std::vector<ListedSection> rows;
    // The text and the rows are reused from module to module to save allocations; the remembered
    // space is reset once here and then serves all the modules.
    highest_space_ = nullptr;
    for (const OmModule* m : modules_by_name()) write_module_segments(out, m, text, rows);
}

std::vector<const OmModule*> LinkMap::modules_by_name() {
    std::vector<const OmModule*> modules;
    for (const OmModule* m : link_.linked_modules()) modules.push_back(m);
    sort_by_name(modules, [](const OmModule* m) -> const std::string& { return m->module_name; });
    return modules;
}

std::vector<LinkMap::ListedSection> LinkMap::sections_by_name(const OmModule* m) {
    std::vector<ListedSection> rows;
    sections_by_name(m, rows);
    return rows;
}

void LinkMap::sections_by_name(const OmModule* m, std::vector<ListedSection>& rows) {
    rows.clear();
    for (uint32_t n = 0; n < m->sections.size(); ++n) {
        const objlib::OmSection* s = m->section(n);
        // A section of size zero is left out unless it is marked as empty but present.
        if (!s || (s->size == 0 && !s->empty_but_present)) continue;
        const objlib::OmBinding* b = link_.lib.find_binding(const_cast<OmModule*>(m), n);
        // A section that was not placed in a segment has no address to show.
        if (!b || !b->segment) continue;
        rows.push_back({s, b});
    }
    sort_by_name(rows, [](const ListedSection& r) -> const std::string& { return r.section->name; });
}

void LinkMap::write_module_segments(std::ostream& out, const OmModule* m) {
    std::string text;
    std::vector<ListedSection> rows;
    // Done here because the overload below does not reset it: that one is meant to be called many
    // times in a row.
    highest_space_ = nullptr;
    write_module_segments(out, m, text, rows);
}

void LinkMap::write_module_segments(std::ostream& out, const OmModule* m, std::string& text,
                                    std::vector<ListedSection>& rows) {
    sections_by_name(m, rows);
    // A module with no listed section leaves no trace in the map, not even its heading.
    if (rows.empty()) return;
    // "\n\nModule: %s (File: %s) Version: %d:%d " (Library for a member),
    // then the table's head; with the rows, one piece of text per module.
    // The base name is asked for before the text is written, as the name's
    // message (when the library refuses it) comes before the module's text.
    const std::string base = module_base(m);
    text.clear();
    append_text(text, "\n\nModule: ");
    // Appended through c_str so that the text ends at the first zero character, as "%s" would have
    // it.
    text += m->module_name.c_str();
    if (m->directory) append_text(text, " (Library: ");
    else append_text(text, " (File: ");
    text += base.c_str();
    append_text(text, ") Version: ");
    append_decimal(text, m->format_version);
    text += ':';
    append_decimal(text, m->format_revision);
    append_text(text,
                " \n\n    Name                                           Base         Top      Size\n"
                "    --------------------------------------- ----------- ----------- ---------\n");
    std::string& line = text;
    std::string renamed;
    for (auto& r : rows) {
        const objlib::OmSegment* seg = r.binding->segment;
        const std::string* name = &seg->name;
        // When a section went into a segment of another name both are shown: section "code" in
        // segment "rom" reads "rom (was code)". The field below still cuts this to 30 characters.
        if (seg->name != r.section->name) {
            renamed = seg->name + " (was " + r.section->name + ")";
            name = &renamed;
        }
        // "    Segment: %-30.30s %s %s %8lxh\n"
        append_text(line, "    Segment: ");
        append_field(line, name->c_str(), 30);
        line += ' ';
        // Read once, so that the base recorded for the later comparison is the very one that is
        // printed.
        const uint32_t base = r.binding->base;
        if (printed_bases_) printed_bases_->emplace_back(r.binding, base);
        append_address(line, base, seg->space);
        line += ' ';
        append_address(line, base + r.section->size - 1, seg->space);
        line += ' ';
        append_hex8(line, static_cast<unsigned long>(r.section->size));
        append_text(line, "h\n");
    }
    out << text;
}

void LinkMap::write_external_definitions(std::ostream& out) {
    out << platform::formatText("%c\nEXTERNAL DEFINITIONS:\n", title()) << "=====================";
    auto symbols = defined_symbols_in_order();
    if (symbols.empty()) {
        out << platform::formatText("\n%d external symbol(s).\n", 0);
        return;
    }
    out << "\n\nSymbol                               Address Module          Segment\n"
        << "-------------------------------- ----------- --------------- --------------------------------\n";
    // A module's name is made once, not for every symbol it defines and
    // every reference it makes (a name the library refuses is asked for
    // again each time, as its message is).
    std::unordered_map<const OmModule*, std::string> names;
    std::string refused;
    // Returns a reference that may be to `refused`, which the next call overwrites, so the result
    // has to be used before module_of is called again.
    auto module_of = [&](const objlib::OmVariable* d) -> const std::string& {
        static const std::string none;
        if (!d || !d->module) return none;
        auto at = names.find(d->module);
        if (at != names.end()) return at->second;
        if (on_thread_) check_name_on_thread(d->module->file_name);
        if (!link_.lib.module_name_from_path(d->module->file_name.c_str(), refused)) return refused;
        // Only an accepted name is remembered. A refused one returns above without an entry, which
        // is why its message comes again.
        return names.emplace(d->module, refused).first->second;
    };
    std::string line;
    highest_space_ = nullptr;
    for (const objlib::GlobalSymbol* s : symbols) {
        const objlib::OmVariable* d = s->definition;
        // `d` is never null in this loop, since defined_symbols_in_order lists only symbols with a
        // definition.
        bool user = d->module && d->module->file_name == "_USER_DEF_";
        objlib::OmBinding* b = d->module ? link_.lib.find_binding(d->module, d->section) : nullptr;
        // "%-32.32s %s " and then "%-15.15s %-32.32s" or "(User Defined)"
        line.clear();
        append_field(line, s->name.c_str(), 32);
        line += ' ';
        // A symbol that is not user defined but whose section has no place in a segment takes the
        // other branch and is shown as user defined.
        if (!user && b && b->segment) {
            append_symbol_address(line, d);
            line += ' ';
            append_field(line, module_of(d).c_str(), 15);
            line += ' ';
            append_field(line, b->segment->name.c_str(), 32);
        } else {
            // The thread makes the text itself and so stays clear of the library's format setting,
            // which the main thread may be changing.
            if (on_thread_) append_address(line, d->value, nullptr);
            else line += link_.lib.format_address_padded(d->value);
            line += " (User Defined)";
        }
        line += "\n";
        out << line;
    }
    out << platform::formatText("\n%d external symbol(s).\n", static_cast<int>(symbols.size()));
    if (!link_.options.xref) return;
    out << platform::formatText("%c\nSYMBOL CROSS REFERENCE:\n", title()) << "=======================\n"
        << "Name                              "
        << "Use         Module\n"
        << "--------------------------------- "
        << "----------- -------------------------\n";
    // The references lie in every module, each one's memory cold since its
    // module was read: asked for all at once first, so that the walk below
    // does not wait for them one after another.
    for (const objlib::GlobalSymbol* s : symbols)
        for (const objlib::OmVariable* r : s->references) __builtin_prefetch(&r->module);
    for (const objlib::GlobalSymbol* s : symbols) {
        const objlib::OmVariable* d = s->definition;
        bool user = d->module && d->module->file_name == "_USER_DEF_";
        // "%-34.33sDefined     %s\n", then a line for every reference
        line.clear();
        // A field of 33 and the blank that begins " Defined" together make the 34 columns of
        // "%-34.33s".
        append_field(line, s->name.c_str(), 33);
        line += " Defined     ";
        line += user ? "LINKER" : module_of(d).c_str();
        line += '\n';
        for (const objlib::OmVariable* r : s->references) {
            line += "                                  Referenced  ";
            line += module_of(r);
            line += '\n';
        }
        out << line;
    }
}

std::vector<const objlib::GlobalSymbol*> LinkMap::undefined_symbols_by_name() {
    std::vector<const objlib::GlobalSymbol*> undefined;
    link_.lib.for_each_global_symbol([&](const objlib::GlobalSymbol& s) {
        if (!s.definition) undefined.push_back(&s);
    });
    sort_by_name(undefined, [](const objlib::GlobalSymbol* s) -> const std::string& { return s->name; });
    return undefined;
}

void LinkMap::write_undefined_references(std::ostream& out) {
    std::vector<const objlib::GlobalSymbol*> undefined;
    // Undefined symbols that nothing refers to are dropped first, so that the heading is not
    // printed over an empty list.
    for (const objlib::GlobalSymbol* s : undefined_symbols_by_name())
        if (!s->references.empty()) undefined.push_back(s);
    if (undefined.empty()) return;
    out << platform::formatText("%c\nUNDEFINED SYMBOL CROSS REFERENCE:\n", title())
        << "=================================\n"
        << "Name                              "
        << "Use         Module\n"
        << "--------------------------------- "
        << "----------- -------------------------\n";
    for (const objlib::GlobalSymbol* s : undefined) {
        out << platform::formatText("%-34.33sUNDEFINED\n", s->name.c_str());
        for (const objlib::OmVariable* r : s->references) {
            // A fresh string for each reference, so that one without a module shows an empty name
            // and not the name from the line before.
            std::string name;
            if (r && r->module) link_.lib.module_name_from_path(r->module->file_name.c_str(), name);
            out << "                                  Referenced  " << name << "\n";
        }
    }
}

void LinkMap::write_undefined_function_calls(std::ostream& out) {
    if (!graph_) return;
    bool first = true;
    for (const CallNode* f : graph_->functions)
        for (const std::string& callee : f->function->calls) {
            const CallNode* n = graph_->find_call_node(*f, callee);
            // A callee counts as defined only when its node has a section. A node without one is a
            // function known by name but without code in the link.
            if (n && !n->sections.empty()) continue;
            if (first) {
                out << platform::formatText("%c\nUNDEFINED FUNCTION CALLS:\n", title())
                    << "=========================\n";
                first = false;
            }
            out << platform::formatText("Function: %-20.20s calls undefined Function: %s\n", f->name().c_str(),
                                        callee.c_str());
        }
}

void LinkMap::write_start_address(std::ostream& out) {
    auto& start = link_.lib.start_address;
    if (!start.set) return;
    // Stays null for a start address without a module or whose section was not placed, and the
    // value is then printed without a prefix.
    const objlib::OmSpace* space = nullptr;
    if (start.module) {
        objlib::OmBinding* b = link_.lib.find_binding(start.module, start.section);
        if (b && b->segment) space = b->segment->space;
    }
    std::string text = space
                           ? link_.lib.format_address(start.value, prefix_of(space), link_.lib.space_highest_end(space))
                           : link_.lib.format_address(start.value);
    out << "\n\nSTART ADDRESS:\n"
        << "==============\n";
    if (objlib::OmContext::name_cmp(start.module_name, "*User Defined*") == 0)
        out << platform::formatText("(%s) is user defined.\n", text.c_str());
    else out << platform::formatText("(%s) set in module %s.\n", text.c_str(), start.module_name.c_str());
}

void LinkMap::write_command_instructions(std::ostream& out) {
    bool first = true;
    for (const OmModule* m : link_.modules) {
        if (m->comments.empty()) continue;
        if (first) {
            out << "\n\nCOMMAND LINE INSTRUCTIONS:\n"
                << "==========================\n"
                << platform::formatText(m->directory ? "Module: %s (Library: %s) Version: %d:%d\n\n"
                                                     : "Module: %s (File: %s) Version: %d:%d\n\n",
                                        m->module_name.c_str(), module_base(m).c_str(), m->format_version,
                                        m->format_revision);
            first = false;
        }
        // The numbering starts again at 1 for each module.
        int n = 0;
        for (const std::string& c : m->comments) out << platform::formatText("Command%2d: (%s)\n", ++n, c.c_str());
    }
}

void LinkMap::write_call_graph(std::ostream& out) {
    if (!graph_ || graph_->levels.empty()) return;
    out << "\nCALL GRAPH\n==========\n"
        << "Depth Address    CF T Function                       Calls Function\n"
        << "----- ---------- -- - ------------------------------ --------------------------------\n";
    for (const CallLevel& level : graph_->levels)
        for (const CallNode* f : level.functions) {
            // Stays empty for a function without sections, which leaves its address column blank.
            std::string where;
            if (!f->sections.empty()) {
                const objlib::OmBinding* b = f->sections.front().fragment;
                const objlib::OmSpace* space = b && b->segment ? b->segment->space : nullptr;
                where = space ? link_.lib.format_address(b->base, prefix_of(space), link_.lib.space_highest_end(space))
                              : link_.lib.format_address(b ? b->base : 0);
            }
            char mark = ' ';
            // Marks only functions nobody calls: those named "main" or beginning with "_i_" get
            // the plus sign, others the star. The legend at the end explains both. rfind with
            // position 0 tests the beginning of the name alone.
            if (f->callers.empty()) mark = f->name().rfind("_i_", 0) == 0 || f->name() == "main" ? '+' : '*';
            out << platform::formatText("%5d %-10.10s %2d %c %-30.30s ->", level.number, where.c_str(),
                                        static_cast<int>(f->call_count), mark, f->name().c_str());
            const auto& calls = f->function->calls;
            if (calls.empty()) out << "\n";
            for (size_t i = 0; i < calls.size(); ++i) {
                // Later calls go on lines of their own, with "->" under the first one: 5 + 1 + 10
                // + 1 + 2 + 1 + 1 + 1 + 30 + 1 = 53 columns come before it in the format above.
                if (i) out << std::string(53, ' ') << "->";
                out << calls[i] << "\n";
            }
        }
    out << "\n    + Thread\n    * Unused function\n";
}

}  // namespace velmora::link
