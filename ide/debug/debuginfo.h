// The debug information of the loaded executable and the queries over it.
//
// When a session starts or an executable is loaded, the debugger reads the
// debug part of the linker's IEEE 695 absolute file (omfreader.h) into this
// model: source modules with their address ranges and line records, their
// functions with extents and locals, variables with their locations,
// structured types with their members, and the public symbols of the
// external part. The model is one global set of lists, rebuilt as a whole on
// each load and emptied on each free; all its records live in one arena and
// are given back together.
//
// A debug address is 32 bits: bits 28-31 carry the memory space's tag (its
// mask value in the CPU data), bits 0-27 the address within the space.
//
// The model has no lock: it changes only while a session starts or an
// executable is loaded, and the queries read it from the user-interface
// thread and the debugger's step thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "xumutex.h"

struct DebugSymbol;

enum DebugModuleKind : int32_t { kModuleHighLevel = 0, kModuleAssembler = 1 };

// Symbol kinds.
enum DebugSymbolKind : uint16_t {
    kSymFrameOffset = 1,   // attribute 1
    kSymKind2 = 2,         // attributes 4 and 5
    kSymStatic = 3,        // attribute 3; attribute 12 form 0
    kSymRegister = 4,      // attribute 2: value is the register number
    kSymGlobal = 5,        // attribute 8; attribute 12 forms 0 and 5 with selector 1
    kSymAddress = 6,       // attributes 6 and 19
    kSymStructMember = 8,  // member of a structure
    kSymParameter = 9,     // attribute 13: the locals collectLocalNames lists
    kSymStructTag = 10,
    kSymUnionMember = 11,
    kSymUnionTag = 12,
    kSymKind16 = 16,    // attribute 16
    kSymKind17 = 17,    // attribute 14
    kSymBitField = 18,  // width in the end field
    kSymKind23 = 23,    // attribute 12 form 5
    kSymBased = 24,     // attribute 12 form 3: base and base space set
    kSymFunction = 101,
};

// Dimensions of an array modifier, or the members and size of a structured
// type (one record serves either use).
struct DebugTypeInfo {
    DebugSymbol* members = nullptr;
    DebugSymbol* membersTail = nullptr;
    uint32_t size = 0;
    uint16_t dimensionCount = 0;
    uint16_t dimensions[7] = {};
};

struct DebugSymbol {
    const char* name = nullptr;
    uint32_t value = 0;  // address, frame offset, register number or constant, by kind
    // Base type code in bits 0-4, then up to nine 3-bit modifier codes from
    // bit 5 up; an assembler module's symbol holds its raw type index.
    uint32_t typeWord = 0;
    uint16_t kind = 0;
    uint16_t infoCount = 0;
    DebugTypeInfo* typeInfo = nullptr;
    DebugSymbol* locals = nullptr;  // a function's locals, most recently read first
    DebugSymbol* tag = nullptr;     // a symbol of structured type: the type's tag
    uint32_t start = 0;             // function: first address; member: offset
    uint32_t end = 0;               // function: last address; bit field: width in bits
    uint32_t firstLine = 0;
    uint32_t lastLine = 0;
    uint32_t base = 0;
    uint32_t baseSpace = 0;
    DebugSymbol* next = nullptr;
};

// A named address range of a module: start to start + size - 1.
struct DebugRange {
    const char* name = nullptr;
    uint32_t start = 0;
    uint32_t size = 0;
    uint16_t section = 0;
    DebugRange* next = nullptr;
};

struct DebugLine {
    uint32_t address = 0;
    uint32_t line = 0;
    DebugLine* next = nullptr;
};

struct DebugModule {
    const char* name = nullptr;  // full path of the module's source file
    int32_t kind = kModuleHighLevel;
    DebugRange* ranges = nullptr;  // most recently read first
    DebugLine* linesHead = nullptr;
    DebugLine* linesTail = nullptr;
    DebugSymbol* globalsHead = nullptr;
    DebugSymbol* globalsTail = nullptr;
    DebugSymbol* functionsHead = nullptr;
    DebugSymbol* functionsTail = nullptr;  // the function being read
    DebugModule* nextSibling = nullptr;
    DebugModule* firstChild = nullptr;  // nested modules are assembler modules
    int32_t depth = 0;
};

struct PublicSymbol {
    const char* name = nullptr;
    uint32_t value = 0;
    DebugSymbol* attached = nullptr;  // the module-level symbol of that name
    PublicSymbol* next = nullptr;
};

// The reader's type table.
struct DebugTypeNode {
    uint32_t index = 0;
    uint32_t typeWord = 0;
    uint16_t infoCount = 0;
    DebugTypeInfo* typeInfo = nullptr;
    DebugSymbol* tag = nullptr;
    DebugTypeNode* next = nullptr;
};

struct ForwardTypeRef {
    DebugSymbol* member = nullptr;
    uint32_t index = 0;
    ForwardTypeRef* next = nullptr;
    DebugTypeNode* node = nullptr;  // the type being defined, when there is no member
};

// The records' memory: chunks handed out from a cursor, given back all at
// once; the chunks are kept for the next load.
class DebugInfoArena {
public:
    DebugInfoArena() = default;
    ~DebugInfoArena();
    DebugInfoArena(const DebugInfoArena&) = delete;
    DebugInfoArena& operator=(const DebugInfoArena&) = delete;

    // n bytes rounded up to 8, zeroed; throws std::bad_alloc.
    void* allocate(std::size_t n);
    template <class T>
    T* make() {
        return new (allocate(sizeof(T))) T();
    }
    // A copy of the text with a terminator.
    const char* copyText(std::string_view text);
    void reset();
    std::size_t bytesInUse() const;

private:
    struct Chunk {
        char* data;
        std::size_t size;
    };
    std::vector<Chunk> m_chunks;
    std::size_t m_current = 0;  // index of the chunk being filled
    std::size_t m_used = 0;     // bytes used of it
};

// The one model of the process.
struct DebugInfoModel {
    DebugModule* root = nullptr;
    PublicSymbol* publics = nullptr;
    DebugTypeNode* types = nullptr;
    ForwardTypeRef* forwards = nullptr;
    DebugInfoArena arena;
    // The modules in the two search orders (finishDebugInformation).
    std::vector<DebugModule*> lookupOrder;
    std::vector<DebugModule*> pathOrder;
};

DebugInfoModel& debugInfoModel();

// Empties the model and gives its memory back.
void freeDebugInformation();
// After a load: the search orders and the public symbols' records.
void finishDebugInformation();

// --- loading ---
class Readers : public XuSingleton<Readers> {
public:
    virtual ~Readers();
    Readers(const Readers&) = delete;
    Readers& operator=(const Readers&) = delete;

    // Stores a non-empty name; an empty one is refused and the old kept.
    bool setExecutable(const std::string& name);
    std::string getLoadFileName() const;
    // Frees what is loaded and reads the executable's debug information;
    // false only when no executable is named (a file that cannot be read
    // is reported by the reader and counts as loaded).
    bool loadDebugInformation();
    bool isLoaded() const;
    // The end of a session: nothing loaded, no name.
    void clearLoadState();

    // The addresses of the source line that holds the address (first =
    // last = the address when none does).
    static void getLineAddressRange(uint32_t address, uint32_t& first, uint32_t& last);
    static bool getFunctionAddressRange(uint32_t address, uint32_t& first, uint32_t& last);
    // The line numbers of every line record of the module of the path;
    // false when no module has that path.
    static bool getCodeLines(const std::string& path, std::set<int>& lines);
    // The comma-separated items of the text into slots (at least 32, each
    // cleared first); two commas in a row leave an empty slot.
    static void splitCommaList(const std::string& text, std::vector<std::string>& slots);

private:
    friend class XuSingleton<Readers>;
    Readers() = default;

    mutable XuMutex m_mutex;
    bool m_loaded = false;
    std::string m_executable;
};

// --- address queries ---
bool lookupAddress(uint32_t address, DebugModule** module, DebugLine** line, DebugRange** range,
                   DebugSymbol** function);
bool getSourceLineOfAddress(uint32_t address, std::string& path, uint32_t& line);

// --- source queries ---
bool findModuleByPath(const std::string& path, DebugModule** module);
bool getAddressOfLine(uint32_t line, const std::string& path, uint32_t& address);
// With no module given, the module of the editor's active document.
bool getAddressOfLineInModule(uint32_t line, DebugModule* module, uint32_t& address);
bool getModuleOfActiveDocument(DebugModule** module);
bool getActiveEditorPosition(DebugModule** module, uint32_t& line);
bool getRunToCursorAddress(uint32_t& address);
bool showSourceLine(const std::string& path, uint32_t line);
void refreshStopLocation();

// --- symbol queries ---
// The debug name equals the text, or "_" or "$" followed by it; case counts.
bool debugNameEquals(const char* debugName, std::string_view text);
bool findFunctionInModule(const std::string& name, DebugModule** module, DebugSymbol** function, bool searchAll);
// symbol: in, the function whose locals come first (with its module); out,
// the symbol found.
bool findSymbolInScope(const std::string& name, DebugModule** module, DebugSymbol** symbol, bool searchAll);
bool findPublicSymbolRecord(const std::string& name, DebugSymbol** symbol);
// The first public symbol of exactly that value; empty when none.
void getPublicSymbolName(std::string& name, uint32_t address);
// The value of the public symbol of exactly that name; 0xFFFFFFFF when none.
void getPublicSymbolValue(const std::string& name, uint32_t& value);
DebugSymbol* findPrecedingFunction(DebugModule* module, DebugSymbol* function);
void collectLocalNames(std::vector<std::string>& names, DebugSymbol* function);

// --- debug addresses and the CPU's spaces ---
// The space bits of a memory space id (its mask shifted to bits 28-31),
// 0 for -1 or a space without a mask.
uint32_t spaceBitsOfSpace(int spaceId);
// The memory space whose mask the address's top bits carry; -1 when none.
int spaceOfDebugAddress(uint32_t debugAddress);
