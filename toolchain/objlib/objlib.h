// The IEEE 695 object-module library.
//
// Reads and writes IEEE 695 object modules and libraries for the assembler,
// the linker and the librarian: numbers, names and bytes with the running
// position and checksum; module contexts with their variables, parts and
// library directories; expressions; records; data loading into a host buffer;
// the global model of spaces, segments, groups and section bindings; public
// and external symbols and the call graph; message texts and address texts.
//
// All process-wide state of the library lives in one OmContext per program
// (tests make their own). The library never prints and never ends the
// program: every message goes by number to the host's callbacks (OmHost),
// and the host decides what to print and whether to exit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files.h"

namespace velmora::objlib {

class OmContext;
struct OmModule;
struct OmSpace;
struct OmSegment;
struct OmGroup;
struct OmBinding;
struct OmVariable;
struct GlobalSymbol;
struct OmDirectoryEntry;

// Byte classes of the stream.
namespace om {
constexpr int kSeparator = 0x90;
constexpr int kFalse = 0xA0, kTrue = 0xA1, kAbs = 0xA2, kNeg = 0xA3, kNot = 0xA4;
constexpr int kPlus = 0xA5, kMinus = 0xA6, kDiv = 0xA7, kMul = 0xA8, kMax = 0xA9;
constexpr int kMin = 0xAA, kMod = 0xAB, kLess = 0xAC, kGreater = 0xAD, kEqual = 0xAE;
constexpr int kNotEqual = 0xAF, kAnd = 0xB0, kOr = 0xB1, kXor = 0xB2, kExtract = 0xB3;
constexpr int kInsert = 0xB4, kError = 0xB5, kIf = 0xB6, kElse = 0xB7, kEnd = 0xB8;
constexpr int kFunction = 0xB9;
constexpr int kOpenSigned = 0xBA, kCloseSigned = 0xBB, kOpenUnsigned = 0xBC;
constexpr int kCloseUnsigned = 0xBD, kOpenUnchecked = 0xBE, kCloseUnchecked = 0xBF;
constexpr int kNoVariable = 0xC0;
constexpr int kLongName1 = 0xDE, kLongName2 = 0xDF;
// Variable letter bytes: 'A' + 0x80 ... 'Z' + 0x80.
constexpr int letter(char c) { return c + 0x80; }
// A set of upper-case letters, a bit each, and whether c is in one.
constexpr uint32_t letter_set(const char* letters) {
    uint32_t set = 0;
    for (; *letters; ++letters) set |= 1u << (*letters - 'A');
    return set;
}
constexpr bool letter_in(char c, uint32_t set) { return c >= 'A' && c <= 'Z' && (set >> (c - 'A') & 1); }
// Record identifiers.
constexpr int MB = 0xE0, ME = 0xE1, AS = 0xE2, RB = 0xE3, LR = 0xE4, SB = 0xE5, ST = 0xE6;
constexpr int SA = 0xE7, NI = 0xE8, NX = 0xE9, AD = 0xEC, LD = 0xED, CS = 0xEE;
constexpr int CR = 0xEF, NN = 0xF0, AT = 0xF1, TY = 0xF2, WX = 0xF4, RE = 0xF7;
constexpr int BB = 0xF8, BE = 0xF9, LT = 0xFA, SPACE = 0xFB, COPY = 0xFC, GROUP = 0xFD;
constexpr bool is_record_id(int b) { return b >= 0xE0 && b <= 0xFD; }
// Number of fatal and warning messages of the library's own tables.
constexpr int kLastFatal = 92;
constexpr int kLastWarning = 50;
// Largest section number a module may use; a section table never grows past it.
constexpr uint32_t kMaxSection = 0xFFFF;
constexpr int kSymbolBuckets = 50;
constexpr int kPartRead = 99999;
}  // namespace om

// The values of an attribute (N) variable's AT record: made only for the
// variables that have one.
struct OmAttributeValues {
    uint32_t values[6] = {0, 0, 0, 0, 0, 0};
    std::optional<std::string> text;
};

// The sections an external variable is referred from, each once, in the
// order first referred from. Most externals are referred from one section
// or two: those are kept in place, and only a longer list is made on the
// heap (a list of its own for every external of every module was most of
// a link's small allocations), in less room than a vector takes.
class OmSectionList {
public:
    OmSectionList() = default;
    OmSectionList(const OmSectionList&) = delete;
    OmSectionList& operator=(const OmSectionList&) = delete;
    ~OmSectionList() {
        if (capacity_) delete[] heap_;
    }
    const uint32_t* begin() const { return capacity_ ? heap_ : few_; }
    const uint32_t* end() const { return begin() + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Back to its first n (a reading undone).
    void shrink_to(size_t n) {
        if (n < size_) size_ = static_cast<uint32_t>(n);
    }
    // Adds n unless the list has it; whether it was added.
    bool add(uint32_t n) {
        if (std::find(begin(), end(), n) != end()) return false;
        const uint32_t room = capacity_ ? capacity_ : kFew;
        if (size_ == room) {
            uint32_t* more = new uint32_t[2 * room];
            std::copy(begin(), end(), more);
            if (capacity_) delete[] heap_;
            heap_ = more;
            capacity_ = 2 * room;
        }
        (capacity_ ? heap_ : few_)[size_++] = n;
        return true;
    }

private:
    static constexpr uint32_t kFew = 2;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;  // of heap_; 0 while the list is in few_
    union {
        uint32_t few_[kFew] = {};
        uint32_t* heap_;
    };
};

// What a public (I), an external (X) or an attribute variable (N) carries
// beyond a variable's name and value; the fields a letter does not use stay
// at their defaults.
struct OmSymbolFields {
    // I and X: the symbol's name, and the global symbol it names kept from
    // the lookup that found it (the two set together), with the symbol
    // table's stamp then, so that a reference is not looked up by its name
    // at every evaluation. N: the attribute's name.
    std::string symbol_name;
    GlobalSymbol* symbol = nullptr;
    GlobalSymbol* unresolved = nullptr;  // I: symbol not yet known when evaluated
    long expr_offset = 0;                // I: file offset of the value's expression
    OmSectionList sections;              // X: referring section numbers
    uint32_t symbol_stamp = 0;
    uint32_t attr_type = 0, attr_number = 0, attr_third = 0;
    uint32_t unit_offset = 0;     // host fields of placed symbols
    uint32_t area = 0;            // the host's token for the area it placed the symbol in
    uint32_t default_number = 0;  // X: WX default number
    bool placed = false;
    // N: the values of its AT record, when it had one
    std::unique_ptr<OmAttributeValues> attributes;
    uint32_t attr_value(int i) const { return attributes ? attributes->values[i] : 0; }
};

// One IEEE 695 variable (W3, I100005, L2, G ...). One record serves every
// letter. A module holds one for every part, section, space, symbol and
// attribute it names, most of them a name and a value: what only symbols
// and attributes carry is made for those alone.
struct OmVariable {
    // Kept to 72 bytes (a module makes a few dozen, a link some tens of
    // thousands): the pointers first, then the narrow fields together.
    std::string name;
    OmVariable* older = nullptr;  // the older variable of its letter and number, which it hides
    OmModule* module = nullptr;   // I and X: defining or referring module
    uint32_t serial = 0;          // creation order, newest wins a lookup
    uint32_t value = 0;
    uint32_t section = 0;  // I: the section of its value
    uint8_t letter = 0;    // the name's first character + 0x80 (0xC1..0xDA for a letter)
    bool defined = false;  // L: the base has been set
    // The fields of a symbol or an attribute, all at their defaults until
    // one is set through edit().
    const OmSymbolFields& info() const { return symbolic_ ? *symbolic_ : kNoSymbolFields; }
    OmSymbolFields& edit() {
        if (!symbolic_) symbolic_ = std::make_unique<OmSymbolFields>();
        return *symbolic_;
    }

private:
    inline static const OmSymbolFields kNoSymbolFields{};
    std::unique_ptr<OmSymbolFields> symbolic_;
};

// The variables of one module. They are made in blocks, so that a module of
// many variables costs a few allocations and each variable stays where it
// was made; a walk meets them in the order made. An object module names a
// few dozen: blocks of 32 first, which hold most modules' variables in one
// and leave little made and never used, larger ones after.
class OmVariables {
public:
    OmVariable* make() {
        if (used_ == capacity_) {
            capacity_ = order_.size() < 64 ? 32 : 64;
            blocks_.push_back(std::make_unique<OmVariable[]>(capacity_));
            used_ = 0;
            // Room in the walk's order for the whole block at once (still
            // doubling, so that a library of many variables copies little).
            if (order_.capacity() < order_.size() + capacity_)
                order_.reserve(std::max(2 * order_.capacity(), order_.size() + capacity_));
        }
        OmVariable* v = &blocks_.back()[used_++];
        order_.push_back(v);
        return v;
    }
    std::vector<OmVariable*>::const_iterator begin() const { return order_.begin(); }
    std::vector<OmVariable*>::const_iterator end() const { return order_.end(); }
    size_t size() const { return order_.size(); }

private:
    std::vector<std::unique_ptr<OmVariable[]>> blocks_;
    std::vector<OmVariable*> order_;
    size_t used_ = 0, capacity_ = 0;
};

// Variables named by a letter and a number (almost all of them), by the
// two packed in one integer: an open-addressed table of the newest variable
// of each key; each variable links to the older one of its key it hides.
class OmNumberedVariables {
public:
    // Asks for the table's memory ahead of its look-ups (a hint only).
    void prefetch() const {
        constexpr size_t kSlotsPerLine = 64 / sizeof(Slot);
        for (size_t i = 0; i < slots_.size(); i += kSlotsPerLine) __builtin_prefetch(&slots_[i]);
    }
    OmVariable* newest(uint64_t key) const {
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t i = spread(key) & mask;; i = (i + 1) & mask) {
            if (!slots_[i].variable) return nullptr;
            if (slots_[i].key == key) return slots_[i].variable;
        }
    }
    void add(uint64_t key, OmVariable* v) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        Slot& s = find_slot(key);
        if (!s.variable) {
            s.key = key;
            ++used_;
        }
        v->older = s.variable;
        s.variable = v;
        const uint64_t letter = key >> 32;
        if (letter == 'W') ++added_w_;
        else if (letter == 'P') ++added_p_;
    }
    // How many variables of the letter W (the parts' places) and of the
    // letter P (the sections' places) were added: a look-up of one kept
    // from before is still what a look-up gives while its count stays.
    uint32_t added_w() const { return added_w_; }
    uint32_t added_p() const { return added_p_; }

private:
    struct Slot {
        uint64_t key = 0;
        OmVariable* variable = nullptr;
    };
    static size_t spread(uint64_t key) {
        key *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(key ^ (key >> 29));
    }
    Slot& find_slot(uint64_t key) {
        const size_t mask = slots_.size() - 1;
        size_t i = spread(key) & mask;
        while (slots_[i].variable && slots_[i].key != key) i = (i + 1) & mask;
        return slots_[i];
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
        for (const Slot& s : old)
            if (s.variable) find_slot(s.key) = s;
    }
    std::vector<Slot> slots_;
    size_t used_ = 0;
    uint32_t added_w_ = 0, added_p_ = 0;
};

struct OmSection {
    std::string name;  // the segment's name
    int type = 196;
    uint32_t st_first = 0, st_second = 0;
    uint16_t space_number = 0;
    uint16_t segment_number = 0;
    uint32_t alignment = 0, size_limit = 0, size = 0;
    uint32_t mau_size = 0;
    bool empty_but_present = false;
    // The section's binding to its segment (the first one made for it).
    OmBinding* binding = nullptr;
};

// A module-local number mapped to a global space or group.
struct OmMapEntry {
    uint16_t local = 0;
    void* entry = nullptr;  // the OmSpace or OmGroup; its name is always current
    uint16_t global = 0;
};

struct OmDirectoryEntry {
    uint16_t number = 0;  // the W number
    OmModule* member = nullptr;
    OmModule* library = nullptr;
    uint32_t block_size = 0;
    uint16_t member_flag = 0;
    uint32_t offset = 0, length = 0;
    bool deleted = false, loaded = false;
    // (variable name "I12"/"X5", symbol name)
    std::vector<std::pair<std::string, std::string>> publics, externals;
};

struct OmModule {
    OmDirectoryEntry* directory = nullptr;
    std::FILE* stream = nullptr;
    int file_number = 0;
    std::string file_name, mode;
    std::string path;  // where the file was found along the search folders
    // The bytes of a file opened for reading, as they were when it was
    // opened: the passes that read the module again read them (a library's
    // members share the library's).
    std::shared_ptr<const std::string> image;
    const uint8_t* image_bytes = nullptr;  // image's bytes and their count
    size_t image_size = 0;
    bool open = false;
    OmVariables variables;  // owner of every variable
    // Variables by name, letter case folded: names of a letter and a number
    // (almost all of them) by the two packed in one integer, others by the
    // folded text.
    OmNumberedVariables numbered_variables;
    // W0..W7 as find_variable gives them, found again once a W variable is
    // added or the letter case rule changes (part_variable).
    struct PartVariables {
        uint32_t added = ~0u;
        bool case_sensitive = true;
        OmVariable* w[8] = {};
    } part_variables;
    std::unordered_multimap<std::string, OmVariable*> variable_index;
    long read_position = 0, write_position = 0;
    uint8_t read_checksum = 0, write_checksum = 0, previous_read_checksum = 0;
    int last_byte = ' ';
    bool at_eof = false;  // the stream ended inside the current read
    // Read from `image`: bytes handed back that are not the ones there, to
    // be read again first (the last one first), as a stream would give
    // back what it was handed. A seek forgets them.
    std::string handed_back;
    bool name_counted = false;  // its module name is in the context's census
    OmModule* next_library = nullptr;
    OmModule* next_module = nullptr;
    OmModule* previous_module = nullptr;
    std::vector<OmMapEntry> group_map, space_map;
    int header_count = 0;
    std::string processor_name, module_name;
    uint32_t mau_size = 1, maus_per_address = 0;
    int address_order = 1;
    int format_version = 1, format_revision = 0, format_type = 2;
    std::string creation_date;
    std::vector<std::string> comments;
    int execution_status = 0;
    std::vector<std::unique_ptr<OmSection>> sections;
    std::vector<std::unique_ptr<OmDirectoryEntry>> directories;  // for a library, slot order
    uint16_t highest_directory_number = 0;                       // the highest number of its entries
    OmDirectoryEntry* last_directory = nullptr;                  // the entry added last
    bool is_library() const { return processor_name == "LIBRARY"; }
    OmSection* section(uint32_t n) const { return n < sections.size() ? sections[n].get() : nullptr; }
};

struct OmRange {
    uint32_t low = 0, high = 0;
};

struct OmCopyRecord {
    OmSpace* space = nullptr;
    uint32_t start = 0;
    uint32_t current = 0;
};

struct OmBinding {
    OmModule* module = nullptr;
    uint32_t section = 0;
    uint32_t base = 0;
    uint32_t current = 0;
    uint16_t mark = 0;  // call-graph colour
    OmSegment* segment = nullptr;
    std::unique_ptr<OmBinding> next_fragment;  // host-made fragments, in address order
};

struct OmCopyEntry {
    OmBinding* binding = nullptr;
    uint32_t address = 0, current = 0;
};

struct OmSegment {
    uint16_t number = 0;
    std::string name;
    uint32_t lowest_base = 0, highest_base = 0;
    int placement = 0;  // 0 none, 1 after an AS R; hosts set others (9 ...)
    bool has_absolute_fragments = false;
    bool is_copy = false;
    std::vector<std::string> copy_names;
    std::vector<OmCopyEntry> copy_entries;
    std::vector<std::unique_ptr<OmBinding>> bindings;
    OmSpace* space = nullptr;
    void* host = nullptr;
};

struct OmSpace {
    uint16_t number = 0;
    std::string name;
    std::optional<std::string> second_name;
    OmGroup* group = nullptr;
    bool highest_known = false;
    uint32_t highest_base = 0;
    std::vector<OmRange> valid_ranges, free_ranges;  // host-owned
    std::vector<std::unique_ptr<OmSegment>> segments;
    void* host = nullptr;
};

struct OmGroup {
    uint16_t number = 0;
    std::string name;
    std::optional<std::string> second_name;
    std::vector<OmSpace*> spaces;
    std::vector<OmRange> ranges;  // host-owned
    uint32_t host_flags = 0;
    void* host = nullptr;
};

struct GlobalSymbol {
    std::string name;
    uint64_t serial = 0;  // creation order: a bucket lists the newest first
    OmVariable* definition = nullptr;
    std::vector<OmVariable*> references;
    GlobalSymbol* next = nullptr;
    unsigned bucket = 0;
    // Its place in the index by name: the name folded, and the older symbol
    // of that folded name, which it comes before.
    std::string key;
    GlobalSymbol* older = nullptr;
};

// The global symbols by their names folded: an open-addressed table of the
// newest symbol of each folded name, which links to the older ones.
class OmSymbolIndex {
public:
    GlobalSymbol* newest(const std::string& key) const {
        if (slots_.empty()) return nullptr;
        const size_t hash = hash_of(key), mask = slots_.size() - 1;
        for (size_t i = hash & mask; slots_[i].newest; i = (i + 1) & mask)
            if (slots_[i].hash == hash && slots_[i].newest->key == key) return slots_[i].newest;
        return nullptr;
    }
    // s->key set; s goes before the symbols of its key.
    void add(GlobalSymbol* s);
    void remove(GlobalSymbol* s);
    void clear() {
        slots_.clear();
        used_ = 0;
    }

private:
    struct Slot {
        size_t hash = 0;
        GlobalSymbol* newest = nullptr;
    };
    static size_t hash_of(const std::string& key) { return std::hash<std::string>{}(key); }
    size_t slot_of(const std::string& key) const;  // its slot, or the empty one it would take
    std::vector<Slot> slots_;
    size_t used_ = 0;
};

struct CallGraphFunction {
    uint32_t number = 0;
    std::string name;
    OmModule* module = nullptr;
    std::vector<std::string> calls;
    std::vector<OmBinding*> bindings;
    uint16_t mark = 0;
    void* host = nullptr;
};

// One run of loaded data handed to the host.
struct DataRun {
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;  // the write position: bytes [start, end) are full
    int bit_position = 7;          // next free bit of *end (7 = the byte is empty)
    uint32_t address = 0;          // run address, in MAUs
    int output_kind = 0;
    const std::vector<OmCopyRecord>* copies = nullptr;
    OmSpace* space = nullptr;
    void* output_stream = nullptr;
    OmModule* module = nullptr;
};

// The services a host program supplies. The library calls nothing else of it.
class OmHost {
public:
    virtual ~OmHost() = default;
    // Fatal message `index`; normally prints fatal_text(index) and ends the
    // program. When it returns, the library goes on as safely as it can.
    virtual void fatal(OmContext& lib, int index) = 0;
    // Warning `index` with an optional text; prints and returns.
    virtual void warning(OmContext& lib, int index, const char* text) = 0;
    // Ends the program; called where the library cannot go on.
    virtual void exit_program(int code) = 0;
    // A run of loaded data; the library empties its buffer afterwards.
    virtual void data_run(OmContext& lib, const DataRun& run) = 0;
    // Optional: the address after `count` MAUs from `address`.
    virtual std::optional<uint32_t> next_address(uint32_t /*address*/, uint32_t /*count*/) { return std::nullopt; }
    // Optional: whether `value` is out of range for `width` bits.
    virtual std::optional<bool> out_of_range(uint32_t /*value*/, int /*width*/) { return std::nullopt; }
    // Expression function 5.
    virtual uint32_t function5(uint32_t a, uint32_t b) = 0;
    // Places a public symbol whose attribute number is 21.
    virtual void place_attribute21(OmContext& lib, OmVariable* symbol) = 0;
};

// Process-wide state of the library for one program.
class OmContext {
public:
    // The values an expression may hold at once on its evaluation stack.
    static constexpr size_t kStackLimit = 25;
    explicit OmContext(OmHost& host);
    ~OmContext();
    OmContext(const OmContext&) = delete;
    OmContext& operator=(const OmContext&) = delete;

    OmHost& host() { return host_; }

    // ---- host settings
    std::optional<std::string> search_dir1, search_dir2;
    // Files opened for reading are read whole into memory, and a module
    // keeps its file's bytes for reading again (reopen_module_file): for a
    // host that reads every module several times (the linker). Off, a file
    // is read part by part as it is asked for (the librarian, which opens a
    // large library once for each member it copies).
    bool read_whole_files = false;
    char path_separator = '/';
    int address_format = 0;
    bool case_sensitive = true;
    bool call_graph = false;
    int tilde_mode = 0;
    void set_data_buffer_size(size_t bytes);
    int output_kind = 0;            // handed back in each DataRun
    void* output_stream = nullptr;  // handed back in each DataRun

    // ---- messages (counts, texts, reporting)
    void fatal(int index);
    void warning(int index, const char* text = nullptr);
    void warning(int index, const std::string& text) { warning(index, text.c_str()); }
    void exit_program(int code) { host_.exit_program(code); }
    std::string fatal_text(int index);
    std::string warning_text(int index, const char* text = nullptr);
    int fatal_count() const { return fatal_texts_; }
    int warning_count() const { return warning_texts_; }
    int fatals_reported() const { return fatals_reported_; }
    std::string format_address(uint32_t address, const char* space_name = nullptr,
                               std::optional<uint32_t> highest = std::nullopt) const;
    std::string format_address_padded(uint32_t address, const char* space_name = nullptr,
                                      std::optional<uint32_t> highest = std::nullopt) const;
    static std::string section_type_text(int type);
    std::string segment_type_text(const OmSegment* segment) const;

    // ---- record layer
    void om_put_byte(int byte, std::FILE* stream);
    void om_put_number(uint32_t value, std::FILE* stream);
    void om_put_number32(uint32_t value, std::FILE* stream);
    void om_put_name(std::string_view name, std::FILE* stream);
    int om_get_byte(OmModule* m) {
        // A byte of a module kept in memory is read here, in line: every
        // record is read a byte at a time.
        if (m && m->image_bytes && m->stream && m->handed_back.empty() &&
            static_cast<size_t>(m->read_position) < m->image_size) {
            const int c = m->image_bytes[m->read_position];
            m->last_byte = c;
            ++m->read_position;
            m->previous_read_checksum = m->read_checksum;
            m->read_checksum = static_cast<uint8_t>(m->read_checksum + c);
            return c;
        }
        return read_byte(m);
    }
    long om_unget_byte(int byte, OmModule* m);
    uint32_t om_get_number(OmModule* m);
    std::string om_get_name(OmModule* m);
    // Opens name as given, else under search_dir1, else under search_dir2;
    // opened_as (when given) receives the path that was opened.
    // A file opened for reading ("r", "rb") is read whole into memory when
    // read_whole_files is set; `image` (when given) receives those bytes.
    std::FILE* om_open_file(const std::string& name, const char* mode, std::string* opened_as = nullptr,
                            std::shared_ptr<const std::string>* image = nullptr);
    // A new stream over a module's file as it was read when the module was
    // opened (opened again when its bytes were not kept).
    std::FILE* reopen_module_file(OmModule* m);
    // The stream a pass over m's parts sets as m->stream, given back by
    // release_pass_stream (as is the stream of a module opened, whichever it
    // is). A module whose bytes are kept is read from them, never through
    // its stream, which only says that the module is open: one stream the
    // context keeps serves all of those, at their opening (of a file read
    // ahead, or of a library's member) and at every pass (a stream made and
    // closed for every module each time was most of what opening and
    // reading a small module again cost). Others get reopen_module_file's.
    std::FILE* pass_stream(OmModule* m);
    // Closes f unless it is the context's own stream of pass_stream.
    void release_pass_stream(std::FILE* f);
    // Closes the context's own stream of pass_stream (a later pass or
    // opening makes it again): for a host that ends without destroying its
    // context, once no module is being read.
    void close_pass_stream();
    // Reads these files (as om_open_file would first try each name) into
    // memory ahead of their opening, on a thread of its own: for a host that
    // opens many files one after another while read_whole_files is set.
    // Replaces the files read ahead before.
    void prefetch_files(std::vector<std::string> names);
    // No more reading ahead; bytes read ahead and not taken are let go.
    void end_prefetch();
    static int name_cmp(const char* a, const char* b);
    static int name_cmp(const std::string& a, const std::string& b) { return name_cmp(a.c_str(), b.c_str()); }
    int base_file_name(const char* path, std::string& out);
    int module_name_from_path(const char* path, std::string& out);

    // ---- module contexts, variables, parts
    // `shared` (when given) holds the file's bytes already read: a library
    // member reads the library's.
    OmModule* open_module(int file_number, const std::string& name, const std::string& mode,
                          const std::shared_ptr<const std::string>& shared = nullptr);
    OmModule* select_module(int file_number);
    void close_module(OmModule* m);
    OmModule* internal_module();
    OmModule* current_module() const { return current_; }
    void set_current_module(OmModule* m) { current_ = m; }
    OmModule* libraries() const { return libraries_; }
    OmVariable* find_variable(const std::string& name, OmModule* m);
    // The variable named by a letter and a number (W5, I12), as the name's
    // text would find it, without making the text.
    OmVariable* find_variable(char letter, uint32_t number, OmModule* m);
    // find_variable('W', k, m): the variable of part k's place.
    OmVariable* part_variable(int k, OmModule* m);
    // numbered_variable('P', n, m): the variable of section n's place.
    OmVariable* section_place(uint32_t n, OmModule* m);
    OmVariable* new_variable(const std::string& name, OmModule* m);
    // The variable of a letter and a number, made when the module has none.
    OmVariable* numbered_variable(char letter, uint32_t number, OmModule* m);
    // A new variable of a letter and a number: new_variable of the name's
    // text, with its checks and messages, without making the text.
    OmVariable* new_numbered_variable(char letter, uint32_t number, OmModule* m);
    void set_variable_value(OmVariable* v, uint32_t value);
    uint32_t variable_value(OmVariable* v, GlobalSymbol** unresolved = nullptr);
    std::optional<std::string> read_variable_name(OmModule* m);
    void set_part(int part, OmModule* m);
    // Positions the module's stream for reading at a file offset (fatal 16
    // when the seek fails).
    bool om_seek(OmModule* m, long offset) { return seek(m, offset); }
    long locate_part(OmModule* m);
    int part_at_position(OmModule* m);
    OmDirectoryEntry* add_directory_entry(OmModule* library, OmModule* member, int number);
    static unsigned om_hash(const std::string& name, unsigned n, bool case_sensitive);
    int current_part = 0;
    int headers_read() const { return headers_read_; }

    // ---- expressions
    uint32_t om_eval_expr(OmModule* m, GlobalSymbol** unresolved = nullptr);
    uint32_t om_read_value(OmModule* m) { return om_eval_expr(m, nullptr); }
    void skip_to_term(int term, OmModule* m);
    uint32_t extract_bits(uint32_t value, uint32_t lo, uint32_t hi);
    uint32_t insert_bits_value(uint32_t value, uint32_t field, uint32_t lo, uint32_t hi);
    bool last_value_known() const { return last_known_; }

    // ---- records
    uint16_t read_record(OmModule* m);
    uint32_t current_section = 0;
    // The start address (AS G) of the program, with the module that gave it.
    struct StartAddress {
        bool set = false;
        uint32_t value = 0;
        std::string module_name;
        OmModule* module = nullptr;
        uint32_t section = 0;
    } start_address;
    bool absolute_module_read = false;
    OmModule* case_reference = nullptr;

    // ---- data loading
    void flush_data();
    void load_literal_bits(OmModule* m, uint32_t count);
    void load_value_bits(uint32_t value, uint32_t count);
    void append_bits(uint32_t count);
    void set_copy_list(OmBinding* binding);
    OmBinding* add_fragment(OmBinding* binding, uint32_t base);
    struct DataState {
        std::vector<uint8_t> buffer;
        size_t write = 0;  // index of the next byte
        int bit = 7;
        std::vector<uint8_t> source;
        size_t source_pos = 0;
        int source_bit = 7;
        uint32_t mau_size = 0;
        OmModule* module = nullptr;
        uint32_t section = 0;
        uint32_t current_address = 0;
        uint32_t run_address = 0;
        uint32_t handed_on = 0;
        uint32_t repeat = 0;
        std::vector<OmCopyRecord> copies;
        OmBinding* copies_of = nullptr;
        // The P variable of `section` of `module` as numbered_variable
        // gives it, while no P variable is added to the module (flush_data).
        struct {
            OmModule* module = nullptr;
            uint32_t section = 0, added = 0;
            bool case_sensitive = true;
            OmVariable* p = nullptr;
        } place;
    } data;

    // ---- the data parts of many modules
    // Reads the data part of each module in turn, as this loop would:
    //     for (m : modules) if (open(m)) { set_part(5, m); flush_data(); close(m); }
    // with the same runs handed to the host in the same order, the same
    // messages and the same state left. When every module is kept in memory
    // and nothing is copied, the parts are read ahead on up to `threads`
    // threads, each in a context of its own that changes nothing but the
    // module's own variables, bindings and reading place; here the runs
    // read are handed on in turn. A module whose reading ahead would do
    // anything else (give a message, make a variable or a symbol, meet a
    // record no data part has) is put back as it was, and from it on every
    // module is read here. The host's next_address, out_of_range and
    // function5 are called from those threads too. `reading_here` (when
    // given) is called once before the first module read here: such a
    // reading may change anything a record can, as reading ahead never does.
    void read_data_parts(const std::vector<OmModule*>& modules, unsigned threads,
                         const std::function<bool(OmModule*)>& open, const std::function<void(OmModule*)>& close,
                         const std::function<void()>& reading_here = {});
    // How many modules the last read_data_parts read ahead and handed on
    // (for tests and measurements).
    size_t data_parts_read_ahead() const { return read_ahead_count_; }

    // ---- spaces, segments, groups, bindings
    OmSpace* find_space_by_name(const char* name);
    OmSpace* find_space_by_number(uint32_t number);
    OmSpace* null_space() const { return null_space_; }
    int space_id(const std::string& name, const std::optional<std::string>& second);
    OmSpace* define_space(uint32_t local, const char* name, const char* second);
    OmSpace* local_space(OmModule* m, uint32_t local);
    const std::string* local_space_name(OmModule* m, uint32_t local);
    uint32_t local_space_number(OmModule* m, const char* name);
    OmSpace* space_of_segment_name(const char* name);
    uint32_t space_highest_end(const OmSpace* space) const;
    OmSegment* find_segment(const char* name, const OmSpace* space = nullptr);
    // find_segment of a name the caller has as a string already.
    OmSegment* find_named_segment(const std::string& name, const OmSpace* space = nullptr);
    OmSegment* find_or_add_segment(OmSpace* space, const std::string& name);
    OmSegment* find_or_add_copy_segment(OmSpace* space, const std::string& name);
    const std::string* add_copy_name(OmSegment* copy, const std::string& space_name);
    OmCopyEntry* add_copy_entry(OmSegment* copy, OmBinding* binding, uint32_t address);
    OmSection* ensure_section(OmModule* m, uint32_t number);
    OmBinding* bind_section(OmModule* m, uint32_t number, const char* name);
    OmBinding* find_binding(OmModule* m, uint32_t number);
    static uint32_t list_max_value(const std::vector<OmRange>& ranges);
    int group_id(const std::string& name, const std::optional<std::string>& second);
    OmGroup* define_group(uint32_t local, const char* name, const char* second);
    OmGroup* find_group(const char* name);
    OmGroup* find_group_by_number(uint32_t number);
    OmGroup* local_group(OmModule* m, uint32_t local);
    const std::string* local_group_name(OmModule* m, uint32_t local);
    uint32_t local_group_number(OmModule* m, const char* name);
    void add_space_to_group(OmGroup* group, OmSpace* space);
    void remove_space_from_group(OmGroup* group, OmSpace* space);
    const std::vector<std::unique_ptr<OmSpace>>& spaces() const { return spaces_; }
    const std::vector<std::unique_ptr<OmGroup>>& groups() const { return groups_; }
    std::vector<OmGroup*> ordered_groups;  // the host's binding order of groups

    // ---- symbols and the call graph
    GlobalSymbol* find_global_symbol(const std::string& name);
    GlobalSymbol* add_global_symbol(const std::string& name);
    // Forgets every global symbol with its references, and the symbols the
    // host defined itself (a new link starts); variables of modules still
    // open lose their links to them.
    void clear_global_symbols();
    OmVariable* new_public_variable(uint32_t number, const std::string& name, uint32_t value);
    std::optional<std::string> resolve_pending();
    const std::vector<OmBinding*>* function_bindings(const std::string& name);
    CallGraphFunction* find_call_function(const std::string& name, const std::string& module_name);
    uint16_t binding_colour(const OmBinding* binding);
    const std::vector<std::unique_ptr<CallGraphFunction>>& call_functions() const { return functions_; }
    template <class F>
    void for_each_global_symbol(F f) const {
        for (auto* head : symbol_buckets_)
            for (auto* s = head; s; s = s->next) f(*s);
    }
    // The global symbols made after the one of serial `after`, newest first,
    // and the serial of the newest: what a pass that went over them all
    // has yet to see.
    template <class F>
    void for_each_global_symbol_after(uint64_t after, F f) const {
        for (auto it = symbols_.rbegin(); it != symbols_.rend() && (*it)->serial > after; ++it) f(**it);
    }
    uint64_t newest_symbol_serial() const { return next_symbol_serial_; }

private:
    friend struct Records;
    friend struct Parts;
    // A context reading a data part ahead for another (read_data_parts):
    // whatever would reach beyond the module is not done, and the reading
    // is marked as failed instead.
    bool reading_ahead_ = false;
    bool ahead_failed_ = false;
    size_t read_ahead_count_ = 0;
    bool refuse_ahead() {
        if (!reading_ahead_) return false;
        ahead_failed_ = true;
        return true;
    }
    // What a reading ahead changed of its module, as it was before: put
    // back, newest first, when the module is read here after all.
    std::vector<std::pair<uint32_t*, uint32_t>> ahead_changes_;
    std::vector<std::pair<OmSectionList*, size_t>> ahead_referrals_;
    void note_change(uint32_t& field) {
        if (reading_ahead_) ahead_changes_.emplace_back(&field, field);
    }
    // messages
    void report_fatal(int index);
    // module internals
    OmVariable* make_variable(const std::string& name, OmModule* m);
    // A new variable of that name, not yet findable by it.
    OmVariable* start_variable(std::string_view name, OmModule* m);
    void read_header_part(OmModule* m);
    void read_info_part(OmModule* m, int part, long end);
    void read_section_part(OmModule* m, long end);
    void read_external_part(OmModule* m, long end);
    void read_debug_part(OmModule* m, long end);
    void read_data_part(OmModule* m, long end);
    // Asks for the memory of m's external variables, of the symbols they
    // name and of those symbols' definitions, all at once (hints only).
    void prefetch_external_values(const OmModule* m) const;
    void read_trailer_part(OmModule* m, int part, long end);
    void read_directory_blocks(OmModule* m);
    void release_module(OmModule* m);
    bool seek(OmModule* m, long offset);
    uint16_t dispatch_record(OmModule* m, int id);
    int peek_byte(OmModule* m) {
        // A byte of a module kept in memory is looked at here, in line.
        if (m && m->image_bytes && m->stream && !m->at_eof && m->handed_back.empty() &&
            static_cast<size_t>(m->read_position) < m->image_size) {
            const int c = m->image_bytes[m->read_position];
            m->last_byte = c;
            m->previous_read_checksum = m->read_checksum;
            return c;
        }
        return look_at_byte(m);
    }
    // peek_byte for the rest: a stream's byte, a byte handed back, the end.
    int look_at_byte(OmModule* m);
    bool list_ends(OmModule* m, bool brackets = false);
    bool list_continues(OmModule* m, long& last);
    void skip_to_record(OmModule* m);
    // om_get_byte for the rest: a stream's byte, a byte handed back, the end.
    int read_byte(OmModule* m);
    // The bytes after the module's position that can be had at once, `n`
    // of them (null when none): the rest of a module kept in memory, else
    // what its stream has buffered. skip_ahead takes the first n past the
    // stream as reads would; the caller moves the position and the sums (a
    // module kept in memory is read where its position is).
    const uint8_t* bytes_ahead(OmModule* m, size_t& n);
    void skip_ahead(OmModule* m, size_t n);
    // Takes the first n bytes ahead as reading them one by one would:
    // position, sums, last byte.
    void take_ahead(OmModule* m, const uint8_t* bytes, size_t n);
    // The same, then a look at the byte after them, as reading an item and
    // the byte that ends it leaves things (the caller knows there is one).
    void take_ahead_and_look(OmModule* m, const uint8_t* bytes, size_t n);
    void read_mb(OmModule* m);
    void read_ad(OmModule* m);
    void read_sa(OmModule* m);
    void read_nn(OmModule* m);
    void read_cs(OmModule* m, bool reset);
    OmSpace* map_space(OmModule* m, uint32_t local, const char* name, const char* second, bool warn_zero);
    bool read_block_record(OmModule* m, int* depth);
    // records
    bool section_checks(OmModule* m, uint32_t n);
    OmBinding* bound_section(OmModule* m, uint32_t n, OmVariable** p);
    void read_st(OmModule* m);
    int read_section_type(OmModule* m);
    void read_as(OmModule* m, int letter);
    void read_atn(OmModule* m);
    void read_bb(OmModule* m);
    void read_start_address(OmModule* m);
    using NameList = std::vector<std::pair<std::string, std::string>>;
    // The variable's name is its letter and number (I5, X12), made as text
    // only for a library's list.
    GlobalSymbol* module_symbol(OmModule* m, NameList OmDirectoryEntry::*list, char letter, uint32_t number,
                                const std::string& s);
    void read_ni(OmModule* m);
    void read_external_name(OmModule* m);
    void read_ati(OmModule* m);
    void read_asi(OmModule* m);
    void read_atx(OmModule* m);
    void read_wx(OmModule* m);
    void read_call_entry(OmModule* m);
    void read_call_called(OmModule* m);
    void read_space_record(OmModule* m);
    void read_group_record(OmModule* m);
    void read_copy_record(OmModule* m);
    void read_sb(OmModule* m);
    void read_set_location(OmModule* m);
    void read_ld(OmModule* m);
    void read_lr(OmModule* m);
    bool load_item_records(OmModule* m, long end);
    OmVariable* public_variable(uint32_t n, OmModule* m);
    void duplicate_warning(GlobalSymbol* s, OmModule* m);
    // data
    uint32_t section_mau(bool warn);
    void choose_mau_size();
    void copy_bits(uint32_t count);
    OmBinding* fragment_at(OmBinding* binding, uint32_t address);
    // expressions
    struct StackEntry {
        uint32_t value = 0;
        int kind = 0;
        bool known = true;
    };
    void push(uint32_t v, int kind, bool known);
    StackEntry pop();
    bool read_term(OmModule* m, GlobalSymbol** unresolved);
    // om_eval_expr for an expression of the usual terms, read straight from
    // the bytes at hand; false, with nothing read, for any other.
    bool eval_from_bytes(OmModule* m, GlobalSymbol** unresolved, uint32_t& value);
    // The length of the expression of the usual terms at p[0..have), the
    // byte after it among them (0: not one), and its value: without reading
    // the bytes from the module.
    static size_t usual_terms(const uint8_t* p, size_t have);
    // The value of the external variable an expression named last, while
    // nothing can change it (the loading of one run of records): its later
    // mentions are not looked up and evaluated again, which would change
    // nothing more.
    // eval_terms clears `steady` when the value could come out otherwise if
    // evaluated again later in the run: a variable other than an external
    // one, or one not found, or a message given.
    struct ExternalMemo {
        uint32_t number = 0;
        OmVariable* variable = nullptr;
        uint32_t value = 0;
        bool steady = true;
    };
    StackEntry eval_terms(OmModule* m, const uint8_t* p, size_t length, GlobalSymbol** unresolved,
                          ExternalMemo* memo = nullptr);
    // symbols
    // The global symbol a variable names, as a lookup by its symbol_name
    // would find it (null when none is known): the one it keeps while the
    // table is as it was then.
    GlobalSymbol* variable_symbol(OmVariable* v);
    void keep_symbol(OmVariable* v, GlobalSymbol* s) {
        OmSymbolFields& f = v->edit();
        f.symbol = s;
        f.symbol_stamp = symbol_stamp();
    }
    // Changes whenever a lookup by name could find another symbol than it
    // found before: a symbol forgotten, the table cleared, or a symbol added
    // under another letter-case rule than the last stamp's. (A symbol added
    // under the same rule changes no earlier lookup: a name gets a symbol
    // of its own only when no symbol answers to it.)
    uint32_t symbol_stamp() {
        if (stamp_case_sensitive_ != case_sensitive) {
            stamp_case_sensitive_ = case_sensitive;
            ++symbol_epoch_;
        }
        return symbol_epoch_;
    }
    std::optional<std::string> resolve_symbol(GlobalSymbol* s, std::vector<GlobalSymbol*>& chain);
    std::string cyclic_text(GlobalSymbol* repeated, const std::vector<GlobalSymbol*>& chain);
    void forget_module_symbols(OmModule* m);
    void remove_module_bindings(OmModule* m);
    static std::string fold(const std::string& s);

    OmHost& host_;
    std::unique_ptr<platform::FilePrefetch> prefetch_;
    // The stream of every open module whose bytes are kept (kept_stream):
    // made once, closed by close_pass_stream.
    std::FILE* kept_stream_ = nullptr;
    std::FILE* kept_stream();
    // om_open_file; with read_in_place, for a caller that keeps the bytes
    // (image) and reads them in place, a file read ahead gets kept_stream().
    std::FILE* open_file(const std::string& name, const char* mode, std::string* opened_as,
                         std::shared_ptr<const std::string>* image, bool read_in_place);
    int fatal_texts_ = 0, warning_texts_ = 0, fatals_reported_ = 0;
    OmModule* current_ = nullptr;
    OmModule* ring_ = nullptr;  // any member of the ring of open contexts
    OmModule* libraries_ = nullptr;
    std::unique_ptr<OmModule> internal_;
    std::vector<std::unique_ptr<OmModule>> modules_;  // owner of open contexts
    int headers_read_ = 0;
    std::unordered_map<std::string, int> module_names_;  // open modules by module name
    bool reading_directory_ = false;
    uint32_t next_serial_ = 0;  // of variables (a link makes far fewer than 2^32)
    // expressions
    std::vector<StackEntry> stack_;
    int if_depth_ = -1;
    bool abort_ = false;
    bool last_known_ = true;
    bool unresolved_seen_ = false;
    // model
    std::vector<std::unique_ptr<OmSpace>> spaces_;
    std::vector<std::unique_ptr<OmGroup>> groups_;
    OmSpace* null_space_ = nullptr;
    int next_space_number_ = 1, next_segment_number_ = 1;
    // Non-copy segments by folded name, and the copy segments: the linker
    // reads thousands of modules, so lookups must not walk every segment.
    std::unordered_map<std::string, std::vector<OmSegment*>> segment_index_;
    std::vector<OmSegment*> copy_segments_;
    std::unordered_map<int, OmModule*> by_file_number_;
    // symbols
    GlobalSymbol* symbol_buckets_[om::kSymbolBuckets] = {};
    std::vector<std::unique_ptr<GlobalSymbol>> symbols_;
    OmSymbolIndex symbol_index_;
    uint64_t next_symbol_serial_ = 0;
    uint32_t symbol_epoch_ = 1;
    bool stamp_case_sensitive_ = true;
    uint32_t next_host_number_ = 100001;
    std::vector<std::unique_ptr<CallGraphFunction>> functions_;  // front = most recent
    uint32_t next_function_number_ = 1;
};

// A value onto the evaluation stack, which every expression's value goes
// through (most are a lone number).
inline void OmContext::push(uint32_t v, int kind, bool known) {
    if (stack_.size() >= kStackLimit) [[unlikely]] {
        fatal(80);
        abort_ = true;
        return;
    }
    stack_.push_back({v, kind, known});
}

// The ends of a record's lists, looked for after every field of every
// record.
inline bool OmContext::list_ends(OmModule* m, bool brackets) {
    int b = peek_byte(m);
    if (m->at_eof || om::is_record_id(b)) return true;
    return brackets && (b == om::kCloseSigned || b == om::kCloseUnsigned || b == om::kCloseUnchecked);
}

inline bool OmContext::list_continues(OmModule* m, long& last) {
    // A field that could not be read leaves the position where it was: the
    // list ends there, and the record reader moves on from that byte.
    if (m->read_position == last) return false;
    last = m->read_position;
    return !list_ends(m);
}

// The look at the bytes ahead and their taking, here where every reader of
// numbers, names and values inlines them: they are asked for at almost every
// item of a module, each time for a few bytes.
inline const uint8_t* OmContext::bytes_ahead(OmModule* m, size_t& n) {
    if (!m->image) return platform::bufferedSpan(m->stream, n);
    // Bytes handed back come first: none is had at once before them.
    const size_t at = static_cast<size_t>(m->read_position);
    n = at < m->image_size && m->handed_back.empty() ? m->image_size - at : 0;
    return n ? m->image_bytes + at : nullptr;
}

inline void OmContext::skip_ahead(OmModule* m, size_t n) {
    if (!m->image) platform::skipBuffered(m->stream, n);
}

inline void OmContext::take_ahead_and_look(OmModule* m, const uint8_t* bytes, size_t n) {
    uint8_t sum = m->read_checksum;
    for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    m->read_checksum = m->previous_read_checksum = sum;
    m->read_position += static_cast<long>(n);
    m->last_byte = bytes[n];
    skip_ahead(m, n);
}

inline void OmContext::take_ahead(OmModule* m, const uint8_t* bytes, size_t n) {
    uint8_t sum = m->read_checksum, before = sum;
    for (size_t i = 0; i < n; ++i) {
        before = sum;
        sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    m->previous_read_checksum = before;
    m->read_checksum = sum;
    m->read_position += static_cast<long>(n);
    if (n) m->last_byte = bytes[n - 1];
    skip_ahead(m, n);
}

}  // namespace velmora::objlib
