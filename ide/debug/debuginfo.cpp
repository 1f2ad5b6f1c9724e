// The debug information model: its arena, loading through Readers, and the
// address, source and symbol queries.
//
// Searches over all modules go in one of two orders, worked out once per
// load (the tree is not walked recursively: a file may nest deeply):
//  - lookup order (address look-up, functions and globals of all modules):
//    a module's later siblings first, then the module, then its nested
//    modules; with top-level modules A, B, C the search meets C first, so a
//    later module wins;
//  - path order (modules by file): the module, its later siblings, then the
//    nested modules; the earlier module wins.
#include "debuginfo.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "debugger.h"
#include "guilistener.h"
#include "omfreader.h"
#include "targetaddress.h"
#include "xcpu.h"
#include "xupath.h"

// --- arena ---

namespace {
// Keeps one program-wide tree of modules, functions, symbols and source lines in linked records,
// and answers queries by address, file and name by walking those lists.
// Readers::loadDebugInformation drops the previous tree and calls loadDebugInfoFile for the new
// one. finishDebugInformation must follow once the tree is complete, because the searches over all
// modules walk the two flat orders it builds and not the tree itself. Addresses are debug
// addresses with a space tag in bits 28-31, and the last functions here convert between tag and
// CPU memory space.
constexpr std::size_t kChunkBytes = 64 * 1024;
}

DebugInfoArena::~DebugInfoArena() {
    for (Chunk& c : m_chunks) std::free(c.data);
}

// Bump allocation: the next bytes of the current chunk are handed out and never given back singly.
// Chunks are separate malloc blocks, so a pointer stays valid when m_chunks grows. The memory is
// zeroed here because chunks are used again after reset and still hold old records.
void* DebugInfoArena::allocate(std::size_t n) {
    // Rounds up to a multiple of 8 to keep the next block aligned: 13 becomes 16, 16 stays 16. A
    // request for 0 bytes still takes 8, so its pointer is distinct.
    n = (n + 7) & ~std::size_t(7);
    if (n == 0) n = 8;
    while (m_current < m_chunks.size()) {
        Chunk& c = m_chunks[m_current];
        if (c.size - m_used >= n) {
            char* p = c.data + m_used;
            m_used += n;
            std::memset(p, 0, n);
            return p;
        }
        // The rest of a chunk too small for this request is given up until the next reset; later
        // requests start from the following chunk.
        ++m_current;
        m_used = 0;
    }
    // A request above 64 KB gets a chunk of exactly its size, which is then full at once.
    const std::size_t size = n > kChunkBytes ? n : kChunkBytes;
    char* data = static_cast<char*>(std::malloc(size));
    if (!data) throw std::bad_alloc();
    m_chunks.push_back({data, size});
    m_current = m_chunks.size() - 1;
    m_used = n;
    std::memset(data, 0, n);
    return data;
}

const char* DebugInfoArena::copyText(std::string_view text) {
    char* p = static_cast<char*>(allocate(text.size() + 1));
    // The view of an empty text may hold a null pointer, which memcpy must not be given even for 0
    // bytes.
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    return p;
}

// Keeps the chunks for the next load and only rewinds. All pointers handed out before are dead
// from here on, since allocate will give the same bytes away again.
void DebugInfoArena::reset() {
    m_current = 0;
    m_used = 0;
}

// Chunks before the current one count in full, with any tail that was skipped. One passed chunk of
// 65536 bytes and 24 bytes used in the second give 65560.
std::size_t DebugInfoArena::bytesInUse() const {
    std::size_t total = 0;
    for (std::size_t i = 0; i < m_current && i < m_chunks.size(); ++i) total += m_chunks[i].size;
    return total + m_used;
}

// --- the model ---

DebugInfoModel& debugInfoModel() {
    static DebugInfoModel model;
    return model;
}

// Every root and both orders are dropped together with the arena, so that no query can reach a
// record whose memory is about to be reused. Callers holding module, line or symbol pointers must
// let go of them first.
void freeDebugInformation() {
    DebugInfoModel& m = debugInfoModel();
    m.root = nullptr;
    m.publics = nullptr;
    m.types = nullptr;
    m.forwards = nullptr;
    m.lookupOrder.clear();
    m.pathOrder.clear();
    m.arena.reset();
}

namespace {

std::vector<DebugModule*> siblingsFrom(DebugModule* first) {
    std::vector<DebugModule*> chain;
    for (DebugModule* m = first; m; m = m->nextSibling) chain.push_back(m);
    return chain;
}

// Each frame is one sibling chain, taken from its back. A module's nested chain is pushed on top
// and so is finished before the module's earlier siblings. With A, B, C at the top and C1, C2
// inside C the result is C, C2, C1, B, A.
void buildLookupOrder(DebugModule* root, std::vector<DebugModule*>& out) {
    struct Frame {
        std::vector<DebugModule*> chain;
        std::size_t left;
    };
    std::vector<Frame> stack;
    if (root) {
        std::vector<DebugModule*> chain = siblingsFrom(root);
        // Counted before the move: the initialiser's parts are evaluated left to right, so a size
        // asked there would be that of the emptied vector.
        const std::size_t n = chain.size();
        stack.push_back({std::move(chain), n});
    }
    while (!stack.empty()) {
        // This reference may dangle after the push_back at the end of the loop, so the frame's
        // count is taken down before that and the frame is not touched afterwards.
        Frame& top = stack.back();
        if (top.left == 0) {
            stack.pop_back();
            continue;
        }
        DebugModule* m = top.chain[--top.left];
        out.push_back(m);
        if (m->firstChild) {
            std::vector<DebugModule*> chain = siblingsFrom(m->firstChild);
            const std::size_t n = chain.size();
            stack.push_back({std::move(chain), n});
        }
    }
}

// Writes out a whole sibling chain before any nested one. The pending chains are taken last in,
// first out: A holding A1 and B holding B1 give A, B, B1, A1.
void buildPathOrder(DebugModule* root, std::vector<DebugModule*>& out) {
    std::vector<DebugModule*> pending;
    if (root) pending.push_back(root);
    while (!pending.empty()) {
        DebugModule* first = pending.back();
        pending.pop_back();
        for (DebugModule* m = first; m; m = m->nextSibling) out.push_back(m);
        for (DebugModule* m = first; m; m = m->nextSibling)
            if (m->firstChild) pending.push_back(m->firstChild);
    }
}

// The public symbols get the module-level record of their name (the
// evaluator's last resort for a name outside every scope): a global whose
// name is the public's, or the public's without its leading "_".
void attachPublicSymbols(DebugInfoModel& model) {
    // The keys are views of the symbols' own names, not copies; the map lives only for this call,
    // while the records stay put.
    std::unordered_map<std::string_view, DebugSymbol*> globals;
    // Lookup order: the first record of a name is the one a search finds.
    for (DebugModule* m : model.lookupOrder)
        for (DebugSymbol* s = m->globalsHead; s; s = s->next)
            if (s->name && *s->name) globals.emplace(s->name, s);
    if (globals.empty()) return;
    for (PublicSymbol* p = model.publics; p; p = p->next) {
        if (!p->name) continue;
        std::string_view name = p->name;
        auto it = globals.find(name);
        // The exact name has been tried first, so "_main" prefers a global "_main" to "main". A
        // leading "$" is dropped in the same way, and the length test keeps a bare "_" from
        // turning into an empty name.
        if (it == globals.end() && name.size() > 1 && (name[0] == '_' || name[0] == '$'))
            it = globals.find(name.substr(1));
        if (it != globals.end()) p->attached = it->second;
    }
}

}  // namespace

// A module linked into the tree after this call is in neither order and stays invisible to the
// searches until it runs again. The lookup order has to be built before the public symbols are
// attached, as that step walks it.
void finishDebugInformation() {
    DebugInfoModel& m = debugInfoModel();
    m.lookupOrder.clear();
    m.pathOrder.clear();
    buildLookupOrder(m.root, m.lookupOrder);
    buildPathOrder(m.root, m.pathOrder);
    attachPublicSymbols(m);
}

// --- Readers ---

Readers::~Readers() {
    // The model is shared by the whole program, so the end of a Readers object empties it for
    // everyone.
    freeDebugInformation();
    m_executable.clear();
}

bool Readers::setExecutable(const std::string& name) {
    if (name.empty()) return false;
    XuMutexLock lock(&m_mutex);
    m_executable = name;
    return true;
}

std::string Readers::getLoadFileName() const {
    XuMutexLock lock(&m_mutex);
    return m_executable;
}

bool Readers::loadDebugInformation() {
    std::string name;
    {
        XuMutexLock lock(&m_mutex);
        if (m_executable.empty()) return false;
        name = m_executable;
        if (m_loaded) {
            freeDebugInformation();
            m_loaded = false;
        }
    }
    // Runs on the copied name with the mutex released, so getLoadFileName and isLoaded do not wait
    // for a long load; isLoaded gives false until it is over.
    loadDebugInfoFile(name);
    XuMutexLock lock(&m_mutex);
    m_loaded = true;
    return true;
}

bool Readers::isLoaded() const {
    XuMutexLock lock(&m_mutex);
    return m_loaded;
}

// Forgets only the name and the flag. The model's records are left alone, and the next load fails
// until setExecutable names a file.
void Readers::clearLoadState() {
    XuMutexLock lock(&m_mutex);
    m_loaded = false;
    m_executable.clear();
}

// Both ends are inclusive. An address without a line record yields itself twice; otherwise first
// is the line's start, which may lie below the address asked for.
void Readers::getLineAddressRange(uint32_t address, uint32_t& first, uint32_t& last) {
    DebugModule* module = nullptr;
    DebugLine* line = nullptr;
    DebugRange* range = nullptr;
    DebugSymbol* function = nullptr;
    if (!lookupAddress(address, &module, &line, &range, &function)) {
        first = last = address;
        return;
    }
    first = line->address;
    if (module->kind == kModuleAssembler) {
        last = first;
    } else if (function) {
        DebugLine* next = line->next;
        // A line ends just before the next record: lines at 0x100 and 0x108 give 0x100 to 0x107.
        // When the next record lies outside the function, the line runs to the function's end.
        if (next && next->address >= function->start && next->address <= function->end) last = next->address - 1;
        else last = function->end;
    } else if (range) {
        // The range was hit by the address, so its size is at least 1 and the subtraction cannot
        // run below its start.
        last = range->start + range->size - 1;
    } else {
        last = first;
    }
}

bool Readers::getFunctionAddressRange(uint32_t address, uint32_t& first, uint32_t& last) {
    DebugModule* module = nullptr;
    DebugLine* line = nullptr;
    DebugSymbol* function = nullptr;
    if (!lookupAddress(address, &module, &line, nullptr, &function) || !module || !function) return false;
    first = function->start;
    last = function->end;
    return true;
}

bool Readers::getCodeLines(const std::string& path, std::set<int>& lines) {
    DebugModule* module = nullptr;
    if (!findModuleByPath(path, &module)) return false;
    // Adds to what the set already holds; several records of one line collapse into one entry.
    for (DebugLine* l = module->linesHead; l; l = l->next) lines.insert(static_cast<int>(l->line));
    return true;
}

// Leaves at least 32 slots, the unused ones empty, so a caller can index the first 32 without a
// size check. "a,,b" gives "a", "" and "b" in slots 0 to 2; blanks are not trimmed, and a longer
// list grows the vector.
void Readers::splitCommaList(const std::string& text, std::vector<std::string>& slots) {
    if (slots.size() < 32) slots.resize(32);
    for (std::string& s : slots) s.clear();
    std::size_t slot = 0, from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        if (slot == slots.size()) slots.emplace_back();
        slots[slot++] = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
}

// --- address queries ---

namespace {

// The function's end address belongs to it. Where functions overlap, the first in the list wins.
DebugSymbol* functionAt(DebugModule* m, uint32_t address) {
    for (DebugSymbol* f = m->functionsHead; f; f = f->next)
        if (f->start <= address && address <= f->end) return f;
    return nullptr;
}

DebugLine* lineAt(DebugModule* m, DebugSymbol* function, uint32_t address, int family) {
    // Assembler lines match only at their exact address, with no search for the line an address
    // falls into. For family 3 the space tags are left out of the comparison.
    if (m->kind == kModuleAssembler) {
        for (DebugLine* l = m->linesHead; l; l = l->next) {
            const bool same =
                family == 3 ? velmora::target::withoutSpaceTag(l->address) == velmora::target::withoutSpaceTag(address)
                            : l->address == address;
            if (same) return l;
        }
        return nullptr;
    }
    for (DebugLine* l = m->linesHead; l; l = l->next) {
        if (l->address > address) continue;
        // Passes over records of other functions, so an address never takes a neighbour's line.
        if (function && (l->address < function->start || l->address > function->end)) continue;
        const DebugLine* next = l->next;
        // A record covers the addresses up to its successor: with records at 0x100 and 0x108,
        // 0x104 gives the first and 0x108 the second. The last record, or one whose successor lies
        // before this function, has no upper limit here.
        if (!next || address < next->address || (function && next->address < function->start)) return l;
    }
    return nullptr;
}

}  // namespace

bool lookupAddress(uint32_t address, DebugModule** module, DebugLine** line, DebugRange** range,
                   DebugSymbol** function) {
    // True needs both a range and a line. When a range was hit but no line found, the module,
    // range and function outputs can stay filled although the result is false, so callers must
    // test the result first.
    if (module) *module = nullptr;
    if (line) *line = nullptr;
    if (range) *range = nullptr;
    if (function) *function = nullptr;
    DebugInfoModel& model = debugInfoModel();
    if (model.lookupOrder.empty()) return false;
    const int family = currentFamilyNumber();
    for (DebugModule* m : model.lookupOrder) {
        DebugRange* hit = nullptr;
        uint32_t tested = address;
        for (DebugRange* r = m->ranges; r; r = r->next) {
            if (!r->name || !*r->name) continue;
            uint32_t a = address;
            // An untagged address takes on the range's space tag: for a range starting at
            // 0x10000100, 0x0110 is tested as 0x10000110. The function and line searches then use
            // that tagged value, not the caller's.
            if (family == 0 || family == 3) a |= r->start & 0xF0000000u;
            // Summed in 64 bits, since a range reaching 0xFFFFFFFF would otherwise wrap its end to
            // 0 and match nothing.
            if (r->start <= a && uint64_t(a) < uint64_t(r->start) + r->size) {
                hit = r;
                tested = a;
                break;
            }
        }
        if (!hit) continue;
        if (module) *module = m;
        if (range) *range = hit;
        // The line search always takes the function into account, whether or
        // not the caller asks for it, so that every caller gets one answer.
        DebugSymbol* f = functionAt(m, tested);
        if (function) *function = f;
        if (DebugLine* l = lineAt(m, f, tested, family)) {
            if (line) *line = l;
            return true;
        }
    }
    return false;
}

bool getSourceLineOfAddress(uint32_t address, std::string& path, uint32_t& line) {
    DebugModule* module = nullptr;
    DebugLine* record = nullptr;
    if (!lookupAddress(address, &module, &record, nullptr, nullptr) || !module || !record) return false;
    path = module->name ? module->name : "";
    line = record->line;
    return true;
}

// --- source queries ---

bool findModuleByPath(const std::string& path, DebugModule** module) {
    if (module) *module = nullptr;
    if (path.empty()) return false;
    for (DebugModule* m : debugInfoModel().pathOrder) {
        if (m->name && XuPath::isSameFile(m->name, path)) {
            if (module) *module = m;
            return true;
        }
    }
    return false;
}

bool getAddressOfLine(uint32_t line, const std::string& path, uint32_t& address) {
    address = 0xFFFFFFFFu;
    DebugModule* module = nullptr;
    // A path that names no module has no line: the editor's document is not
    // asked in its place.
    if (!findModuleByPath(path, &module)) return false;
    return getAddressOfLineInModule(line, module, address);
}

// Only a record of exactly this line counts, not the nearest one with code; of several, the first
// in the list gives the address. A null module means the active document's, which is why callers
// with a path must resolve it first.
bool getAddressOfLineInModule(uint32_t line, DebugModule* module, uint32_t& address) {
    address = 0xFFFFFFFFu;
    if (!module && !getModuleOfActiveDocument(&module)) return false;
    for (DebugLine* l = module->linesHead; l; l = l->next) {
        if (l->line == line) {
            address = l->address;
            return true;
        }
    }
    return false;
}

bool getModuleOfActiveDocument(DebugModule** module) {
    if (module) *module = nullptr;
    // Without debug information no document can have a module, so the windows are not asked.
    if (!debugInfoModel().root) return false;
    std::string path;
    if (!broadcastGetActiveDocumentPath(path) || path.empty()) return false;
    return findModuleByPath(path, module);
}

bool getActiveEditorPosition(DebugModule** module, uint32_t& line) {
    DebugModule* m = nullptr;
    getModuleOfActiveDocument(&m);
    uint32_t caret = 0;
    if (!broadcastGetActiveLine(caret)) caret = 0;
    if (module) *module = m;
    line = caret;
    return m != nullptr && caret != 0;
}

bool getRunToCursorAddress(uint32_t& address) {
    address = 0xFFFFFFFFu;
    uint32_t disassembly = 0;
    // A disassembly address takes precedence over the editor's caret.
    if (broadcastGetDisassemblyAddress(disassembly)) {
        address = disassembly;
        return true;
    }
    DebugModule* module = nullptr;
    uint32_t line = 0;
    if (!getActiveEditorPosition(&module, line)) return false;
    // The result is read from the address itself, which stays 0xFFFFFFFF when the caret's line has
    // no code.
    getAddressOfLineInModule(line, module, address);
    return address != 0xFFFFFFFFu;
}

bool showSourceLine(const std::string& path, uint32_t line) {
    if (line == 0) return false;
    // The file must be activated first, as the line request carries no path; if that fails, the
    // line is not sent.
    return broadcastActivateSourceFile(path) && broadcastGotoLine(line);
}

void refreshStopLocation() { Debugger::instance().showStopLocation(true, true); }

// --- symbol queries ---

bool debugNameEquals(const char* debugName, std::string_view text) {
    if (!debugName) return false;
    std::string_view name = debugName;
    if (name == text) return true;
    // The prefix is dropped only on the debug information's side: "_main" answers to "main", but
    // "main" does not answer to "_main". The size test comes first and ensures there is a
    // character to look at.
    return name.size() == text.size() + 1 && (name[0] == '_' || name[0] == '$') && name.substr(1) == text;
}

bool findFunctionInModule(const std::string& name, DebugModule** module, DebugSymbol** function, bool searchAll) {
    if (function) *function = nullptr;
    // The module is input and output: the one passed in is searched first. After a failed search
    // of all modules it is null; without searchAll it keeps its value.
    DebugModule* given = module ? *module : nullptr;
    if (given) {
        for (DebugSymbol* f = given->functionsHead; f; f = f->next) {
            if (debugNameEquals(f->name, name)) {
                if (function) *function = f;
                return true;
            }
        }
    }
    if (!searchAll) return false;
    if (module) *module = nullptr;
    for (DebugModule* m : debugInfoModel().lookupOrder) {
        for (DebugSymbol* f = m->functionsHead; f; f = f->next) {
            if (debugNameEquals(f->name, name)) {
                if (module) *module = m;
                if (function) *function = f;
                return true;
            }
        }
    }
    return false;
}

bool findSymbolInScope(const std::string& name, DebugModule** module, DebugSymbol** symbol, bool searchAll) {
    // Module and symbol carry the scope in, the symbol being the enclosing function, so both are
    // read before the output is cleared. Locals win over the module's globals, and these over
    // other modules'. On failure the symbol is null and the module unchanged.
    DebugModule* m = module ? *module : nullptr;
    DebugSymbol* function = symbol ? *symbol : nullptr;
    if (symbol) *symbol = nullptr;
    auto found = [&](DebugModule* in, DebugSymbol* s) {
        if (module) *module = in;
        if (symbol) *symbol = s;
        return true;
    };
    if (m && function) {
        // The caller's symbol need not be a function of this module. Only its pointer is compared
        // until it is found in the list, and its locals are read only then.
        bool belongs = false;
        for (DebugSymbol* f = m->functionsHead; f && !belongs; f = f->next) belongs = f == function;
        if (belongs)
            for (DebugSymbol* s = function->locals; s; s = s->next)
                if (debugNameEquals(s->name, name)) return found(m, s);
    }
    if (m)
        for (DebugSymbol* s = m->globalsHead; s; s = s->next)
            if (debugNameEquals(s->name, name)) return found(m, s);
    if (!searchAll) return false;
    for (DebugModule* any : debugInfoModel().lookupOrder)
        for (DebugSymbol* s = any->globalsHead; s; s = s->next)
            if (debugNameEquals(s->name, name)) return found(any, s);
    return false;
}

bool findPublicSymbolRecord(const std::string& name, DebugSymbol** symbol) {
    if (symbol) *symbol = nullptr;
    for (PublicSymbol* p = debugInfoModel().publics; p; p = p->next) {
        // A public symbol that got no module-level record is passed over, even if its name fits.
        if (p->attached && debugNameEquals(p->name, name)) {
            if (symbol) *symbol = p->attached;
            return true;
        }
    }
    return false;
}

void getPublicSymbolName(std::string& name, uint32_t address) {
    name.clear();
    for (PublicSymbol* p = debugInfoModel().publics; p; p = p->next) {
        // Only an exact address counts, not the nearest symbol below; the name stays empty
        // otherwise.
        if (p->value == address) {
            name = p->name ? p->name : "";
            return;
        }
    }
}

void getPublicSymbolValue(const std::string& name, uint32_t& value) {
    value = 0xFFFFFFFFu;
    for (PublicSymbol* p = debugInfoModel().publics; p; p = p->next) {
        // The name must match in full here, with no leading "_" or "$" dropped, unlike in
        // findPublicSymbolRecord.
        if (p->name && name == p->name) {
            value = p->value;
            return;
        }
    }
}

DebugSymbol* findPrecedingFunction(DebugModule* module, DebugSymbol* function) {
    if (!module || !function) return nullptr;
    DebugSymbol* before = nullptr;
    for (DebugSymbol* f = module->functionsHead; f; f = f->next) {
        // The module's first function has none before it and is returned itself; null means the
        // function is not in this module.
        if (f == function) return before ? before : f;
        before = f;
    }
    return nullptr;
}

// Takes only the parameters among the locals and appends them. A nameless one adds an empty text,
// so the positions still match the parameter order in the list.
void collectLocalNames(std::vector<std::string>& names, DebugSymbol* function) {
    if (!function) return;
    for (DebugSymbol* s = function->locals; s; s = s->next)
        if (s->kind == kSymParameter) names.emplace_back(s->name ? s->name : "");
}

// --- spaces ---

uint32_t spaceBitsOfSpace(int spaceId) {
    if (spaceId < 0) return 0;
    XCpu* cpu = currentCpu();
    XCpuMemorySpace space;
    if (!cpu || !cpu->getMemorySpace(spaceId, space) || !space.hasAddressTag()) return 0;
    // Tag 1 gives 0x10000000. The 0 returned above for an unknown or untagged space is also what
    // tag 0 gives, so callers cannot tell them apart.
    return (static_cast<uint32_t>(space.getAddressTag()) & 0xFu) << 28;
}

int spaceOfDebugAddress(uint32_t debugAddress) {
    XCpu* cpu = currentCpu();
    if (!cpu) return -1;
    // 0x10000100 has tag 1. The first space in the CPU's order with that tag wins, and -1 means
    // that none has it.
    const uint32_t tag = debugAddress >> 28;
    std::vector<int> ids;
    cpu->getMemorySpaceIds(ids);
    for (int id : ids) {
        XCpuMemorySpace space;
        if (cpu->getMemorySpace(id, space) && space.hasAddressTag() &&
            (static_cast<uint32_t>(space.getAddressTag()) & 0xFu) == tag)
            return id;
    }
    return -1;
}
