// The debug-information reader of IEEE 695 absolute files.
//
// One OmfReader reads one file: the header first (module begin, address
// descriptor, the eight part offsets W0..W7), then the debug part at W4 and
// the external part at W3, each ending where the next part begins. Every
// record reader answers false at the first malformed byte with a flag set;
// the caller posts the flags' messages with the file position reached.
//
// The file's bytes, numbers (up to four bytes) and names come through the
// object-module library's readers over the whole file held in memory; what
// those readers do not take as this format has it (a number of more than
// four bytes, a bad length byte of a name, the end of the file) is decided
// here before they are asked.
#include "omfreader.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "basictypes.h"
#include "configuration.h"
#include "debugger.h"
#include "debuginfo.h"
#include "fileregistry.h"
#include "ieee695.h"
#include "objlib.h"
#include "project.h"
#include "registertable.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xupath.h"
#include "xustring.h"

namespace ol = velmora::objlib;
namespace ieee = velmora::formats::ieee695;

namespace {

// Cleared at the start of each readOmfFile and set once the reader has finished. A file name that
// cannot be used or a file that cannot be opened leaves it 0, because those cases are told only by
// a message.
uint32_t g_lastFlags = 0;

// Limit on the blocks open at one time: the 51st begin fails with kOmfNestingOverflow. Section
// blocks (type 11) are not counted because they are never put on the stack.
constexpr std::size_t kMaxBlocks = 50;

// The library reports by number; the reader looks at the stream's own
// state instead, so the host only keeps quiet.
class QuietHost : public ol::OmHost {
public:
    void fatal(ol::OmContext&, int) override {}
    void warning(ol::OmContext&, int, const char*) override {}
    void exit_program(int) override {}
    void data_run(ol::OmContext&, const ol::DataRun&) override {}
    uint32_t function5(uint32_t, uint32_t) override { return 0; }
    void place_attribute21(ol::OmContext&, ol::OmVariable*) override {}
};

// One open block. Only the entry on top of the stack is consulted, and its skip flag makes line
// records inside it be read but not stored.
struct BlockEntry {
    uint8_t type = 0;
    bool skip = false;
    // The block made a nested module current: its end returns to the
    // module below it on the module stack.
    bool pushedModule = false;
};

// The last path component, either separator.
std::string_view fileNamePart(std::string_view path) {
    // Both separators are searched together, so the rightmost of either kind wins:
    // "src/lib\main.c" gives "main.c". A path without a separator is its own file name.
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Linux file names: the letter case counts.
bool sameFileName(std::string_view a, std::string_view b) { return fileNamePart(a) == fileNamePart(b); }

// Null when the registry's active project is not a Project, so callers test the result before
// using it.
Project* activeProject() {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
}

// Entries of the type-definition state table: bit 15 error, bit 14 done,
// bit 13 perform the action in bits 4-7, bit 12 take the state in bits 0-3.
constexpr uint16_t E = 0x8000, D = 0x4000;
constexpr uint16_t S(int state) { return uint16_t(0x1000 | state); }
// An entry packs both steps: A(5, 4) is 0x3000 | 0x50 | 4 = 0x3054, which means run action 5, then
// go to state 4. S(1) is 0x1001 and changes the state only.
constexpr uint16_t A(int action, int state) { return uint16_t(0x3000 | (action << 4) | state); }
// Rows: states 0-9. Columns: item classes 0 name, 1 structure code (8 or
// 9), 2 array modifier 0x60, 3 other modifier, 4 other code, 5 value,
// 6 code 0.
constexpr uint16_t kTypeStates[10][7] = {
    {S(1), E, A(2, 6), A(3, 5), E, E, E},
    {E, A(1, 2), E, E, E, E, E},
    {E, E, E, E, E, A(4, 3), E},
    {A(5, 4), E, E, E, E, E, E},
    {E, A(6, 8), A(2, 6), A(3, 5), A(6, 8), E, E},
    {E, E, A(2, 6), A(3, 5), A(6, 8), E, E},
    {E, E, E, E, E, A(7, 7), E},
    {E, E, A(2, 6), A(3, 5), A(6, 8), E, E},
    {A(5, 4), E, E, E, E, A(8, 9), D},
    {A(5, 4), E, E, E, E, A(9, 9), D},
};

// Picks the column of kTypeStates. A structure with one plain member runs: name (state 1), code 8
// (action 1, state 2), value (action 4, state 3), name (action 5, state 4), code (action 6, state
// 8), value (action 8, state 9), code 0 (done). Codes of 256 and more, which are type indices,
// fall into class 4.
int typeItemClass(uint32_t code) {
    switch (code) {
        case 8:
        case 9: return 1;
        case 0x60: return 2;
        case 0x20:
        case 0x40:
        case 0x80:
        case 0xA0:
        case 0xC0:
        case 0xE0: return 3;
        case 0: return 6;
        default: return 4;
    }
}

// Copies a type's links from the type table into a member or a type node.
template <class T>
void copyType(const DebugTypeNode& from, T& to) {
    // A plain structure or union is reached through its tag. The target may already own type
    // information with its array dimensions, which must not be replaced, so the source's is taken
    // only when the target has none.
    if (from.typeWord == 8 || from.typeWord == 9) {
        to.tag = from.tag;
        if (!to.typeInfo) {
            to.typeInfo = from.typeInfo;
            to.infoCount = from.infoCount;
        }
    } else {
        to.typeInfo = from.typeInfo;
        to.infoCount = from.infoCount;
    }
    // OR keeps the modifier bits the target has gathered: a target holding 0x20 that takes
    // structure 8 becomes 0x28.
    to.typeWord |= from.typeWord;
}

// A reader serves one load. The records depend on each other, so the name index, symbol, attribute
// and space bits of the last record stay in fields for the next one. The records it makes live in
// the model's arena and outlast the reader.
class OmfReader {
public:
    OmfReader(ol::OmContext& lib, ol::OmModule* file, DebugInfoModel& model)
        : m_lib(lib), m_file(file), m_model(model) {
        // -1 means not asked yet, since 0 is a valid answer. The cache elements are 64 bits wide
        // so that every 32-bit answer stays distinct from -1.
        m_spaceCache.fill(-1);
    }

    // The order matters: the header part fills m_w, which the debug and external parts need to
    // find their start. The first failure stops the chain, and the records linked so far stay in
    // the model.
    bool read() {
        return readModuleBegin() && readAddressDescriptor() && readHeaderPart() && readDebugPart() &&
               readExternalPart();
    }
    uint32_t flags() const { return m_flags; }
    long position() const { return m_file->read_position; }

private:
    // --- primitives ---
    bool fail(uint32_t flag) {
        // Flags add up and the result is always false, which lets callers write "condition ||
        // fail(flag)" as their return value.
        m_flags |= flag;
        return false;
    }
    std::size_t fileSize() const { return m_file->image_size; }
    // The next byte without taking it; -1 at the end of the file.
    int peek() const {
        // This looks straight into the image at read_position and would miss bytes handed back to
        // the library, so with any of those pending it answers -1, the same as at the end.
        if (!m_file->image_bytes || !m_file->handed_back.empty()) return -1;
        const std::size_t at = static_cast<std::size_t>(m_file->read_position);
        return at < m_file->image_size ? m_file->image_bytes[at] : -1;
    }
    bool atEnd() const { return peek() < 0; }
    bool readByte(int& byte) {
        // The end is tested before the library is asked, so a truncated record fails here with
        // kOmfBadRecord.
        if (atEnd()) return fail(kOmfBadRecord);
        byte = m_lib.om_get_byte(m_file);
        return !m_file->at_eof || fail(kOmfBadRecord);
    }
    bool expectByte(int want) {
        int byte = 0;
        if (!readByte(byte)) return false;
        return byte == want || fail(kOmfBadRecord);
    }
    // Nothing is consumed by this test, so an optional field that is absent leaves its byte for
    // whoever reads next.
    bool isNumberNext() const { return ieee::isNumberStart(peek()); }
    // A number of any length, of which the low 32 bits are kept.
    bool readNumber(uint32_t& value) {
        // The first byte is read here and the decoder pulls the rest through the lambda, so
        // truncation within the number also sets kOmfBadRecord. A first byte that starts no number
        // fails without a flag of its own; readOmfFile then supplies kOmfBadRecord.
        int first = 0;
        if (!readByte(first)) return false;
        auto next = [this](uint32_t& byte) {
            int b = 0;
            if (!readByte(b)) return false;
            byte = static_cast<uint32_t>(b);
            return true;
        };
        return ieee::decodeNumber(static_cast<uint8_t>(first), next, value, ieee::kAnyLength) == ieee::Item::Ok;
    }
    bool readName(const char*& name) {
        const int length = peek();
        if (length < 0) return fail(kOmfBadRecord);
        if (!ieee::isNameStart(length)) {
            int byte = 0;
            // The bad length byte is taken so that the reported position lies just behind it. It
            // cannot fail here, because peek has already seen the byte.
            readByte(byte);
            return fail(kOmfBadString);
        }
        const std::string text = m_lib.om_get_name(m_file);
        if (m_file->at_eof) return fail(kOmfBadRecord);
        try {
            // The text read is a local string, so the name is copied into the arena, where symbols
            // can keep pointing to it after this call.
            name = m_model.arena.copyText(text);
        } catch (const std::bad_alloc&) {
            return fail(kOmfOutOfMemory);
        }
        return true;
    }
    bool checkIndex(uint32_t index, uint32_t current) {
        // Index 0 is accepted for whatever name is current; any other index must repeat the one
        // given by the last name record.
        return index == 0 || index == current || fail(kOmfBadSymbolIndex);
    }
    // The space bits of a prefix letter, asked once per letter and load.
    uint32_t spaceBits(int letter) {
        letter &= 0xFF;
        // A cached 0 counts as an answer too, so a letter that names no memory space posts its
        // message once per load and not at every use.
        if (m_spaceCache[letter] < 0) m_spaceCache[letter] = parseOmfAddressSpace(letter);
        return static_cast<uint32_t>(m_spaceCache[letter]);
    }
    // An optional prefix: present when a number is next.
    bool readOptionalPrefix(std::optional<uint32_t>& bits) {
        // An absent prefix is kept apart from one that yields 0, because callers differ in the
        // substitute: some fall back to m_spaceBits, others to 0.
        bits.reset();
        if (!isNumberNext()) return true;
        uint32_t letter = 0;
        if (!readNumber(letter)) return false;
        bits = spaceBits(static_cast<int>(letter & 0xFF));
        return true;
    }
    // Takes at most the given count of numbers and stops without error at the first item that is
    // not a number. A number beyond the count stays unread.
    bool skipOptionalNumbers(int most) {
        uint32_t unused = 0;
        for (int i = 0; i < most && isNumberNext(); ++i)
            if (!readNumber(unused)) return false;
        return true;
    }
    template <class T>
    T* make() {
        return m_model.arena.make<T>();
    }
    // The default -1 for b can never equal an 8-bit block type, so one argument tests for just
    // that type. An empty stack matches nothing.
    bool topIs(int a, int b = -1) const {
        return !m_blocks.empty() && (m_blocks.back().type == a || m_blocks.back().type == b);
    }
    bool topSkipped() const { return !m_blocks.empty() && m_blocks.back().skip; }
    // Where the part that starts at an offset ends: the next part's offset.
    uint32_t partEnd(uint32_t start) const {
        // The offsets need not be in ascending order: with W3 = 0x100, W4 = 0x300 and W5 = 0x900,
        // the part at 0x300 ends at 0x900. Absent parts hold 0 and can never be chosen. With no
        // later part the end stays 0xFFFFFFFF, which moreInPart takes as "up to the end of the
        // file".
        uint32_t end = 0xFFFFFFFFu;
        for (uint32_t w : m_w)
            if (w > start && w < end) end = w;
        return end;
    }
    // True while the part has records left; the end of the file ends a
    // part that runs to it, and is a truncation anywhere else.
    bool moreInPart(uint32_t end, bool& ok) {
        // The limit is tested between records only. The ok argument is changed just for a
        // truncation, which lets the caller tell a regular end from a failure although both return
        // false.
        if (static_cast<uint64_t>(position()) >= end) return false;
        if (!atEnd()) return true;
        if (end != 0xFFFFFFFFu) ok = fail(kOmfBadRecord);
        return false;
    }
    bool seekPart(uint32_t offset) {
        // An offset equal to the file size passes; moreInPart then decides whether an empty part
        // is allowed there.
        if (offset > fileSize()) return fail(kOmfBadRecord);
        return m_lib.om_seek(m_file, static_cast<long>(offset)) || fail(kOmfBadRecord);
    }

    // --- header ---
    bool readModuleBegin() {
        // Both names are read only to get past them.
        const char* processor = nullptr;
        const char* module = nullptr;
        return expectByte(ol::om::MB) && readName(processor) && readName(module);
    }
    // The two numbers are read and dropped. The byte after them is optional: it is taken only if
    // it is 0xCC or 0xCD, otherwise it already belongs to the first offset record.
    bool readAddressDescriptor() {
        uint32_t bits = 0, units = 0;
        if (!expectByte(ol::om::AD) || !readNumber(bits) || !readNumber(units)) return false;
        const int order = peek();
        int byte = 0;
        if (order == 0xCC || order == 0xCD) readByte(byte);
        return true;
    }
    bool readHeaderPart() {
        // All eight assignments must come in the order 0 to 7, each one as AS, 0xD7, its own
        // number and the offset. A missing or swapped one fails the file.
        for (int i = 0; i < 8; ++i)
            if (!expectByte(ol::om::AS) || !expectByte(0xD7) || !expectByte(i) || !readNumber(m_w[i])) return false;
        return true;
    }

    // --- debug part ---
    bool readDebugPart() {
        // Offset 0 means the part is absent. That sets a flag but counts as success, so the
        // external part and its public symbols are still read.
        const uint32_t start = m_w[4];
        if (start == 0) {
            m_flags |= kOmfNoDebugInfo;
            return true;
        }
        if (!seekPart(start)) return false;
        // Without a current module the first module block of this file is placed by the model's
        // root and not by a module of an earlier state.
        m_current = nullptr;
        m_blocks.clear();
        m_moduleStack.clear();
        const uint32_t end = partEnd(start);
        bool ok = true;
        while (ok && moreInPart(end, ok)) ok = readDebugRecord();
        m_moduleStack.clear();
        return ok;
    }

    // The record byte picks the reader, which must consume exactly its record's fields, since the
    // next byte is taken as a record byte again. Checksum records are read over without comparing
    // the sum.
    bool readDebugRecord() {
        int record = 0;
        if (!readByte(record)) return false;
        switch (record) {
            case ol::om::AS: return readAsn();
            case ol::om::CS: {
                uint32_t unused = 0;
                return readNumber(unused) && expectByte(ol::om::CR);
            }
            case ol::om::NN: return readNn();
            case ol::om::AT: return readAtn();
            case ol::om::TY: return readTypeDefinition();
            case ol::om::BB: return readBlockBegin();
            case ol::om::BE: return readBlockEnd();
            default: return fail(kOmfBadRecord);
        }
    }

    bool readAsn() {
        uint32_t index = 0, value = 0;
        if (!expectByte(0xCE) || !readNumber(index) || !checkIndex(index, m_nameIndex) || !readNumber(value))
            return false;
        // What the value means depends on the attribute read last. For 3, 6, 8 and 19 it is an
        // offset joined with the current space bits. For 7 and 12 the record already holds its
        // space bits and the offset is ORed in: 0x20000000 | 0x1234 gives 0x20001234. For the
        // others it is stored as it stands.
        switch (m_lastAttribute) {
            case 7:
                if (m_current && !topSkipped() && m_lastLine) m_lastLine->address |= value;
                return true;
            case 3:
            case 6:
            case 8:
            case 19:
                if (m_symbol) m_symbol->value = m_spaceBits | value;
                return true;
            case 12:
                if (m_symbol) m_symbol->value |= value;
                return true;
            default:
                if (m_symbol) m_symbol->value = value;
                return true;
        }
    }

    // A name record opens a symbol which the attribute and assignment records after it fill in.
    bool readNn() {
        uint32_t index = 0;
        const char* name = nullptr;
        if (!readNumber(index) || !readName(name)) return false;
        m_nameIndex = index;
        // Cleared before the early return: after an empty name, or with no current module, the
        // following attributes and values are read but touch no older symbol.
        m_symbol = nullptr;
        if (!*name || !m_current) return true;
        return guard([&] {
            DebugSymbol* s = make<DebugSymbol>();
            s->name = name;
            DebugModule* m = m_current;
            // Outside a high-level function block the symbol joins the module's globals at the
            // tail, in file order. Inside a block of type 4 or 6 it becomes a local of the
            // function begun last.
            if (m->kind == kModuleAssembler || !topIs(4, 6) || !m->functionsTail) {
                (m->globalsTail ? m->globalsTail->next : m->globalsHead) = s;
                m->globalsTail = s;
            } else {
                // Locals are put in front, so their list runs from the newest to the oldest.
                s->next = m->functionsTail->locals;
                m->functionsTail->locals = s;
            }
            m_symbol = s;
            return true;
        });
    }

    bool readAtn() {
        uint32_t index = 0, typeIndex = 0, attribute = 0;
        if (!expectByte(0xCE) || !readNumber(index) || !checkIndex(index, m_nameIndex) || !readNumber(typeIndex) ||
            !readNumber(attribute))
            return false;
        // Remembered for the next assignment record. The last line is forgotten at the same time,
        // so a value after an attribute that made no line changes none.
        m_lastAttribute = attribute;
        m_lastLine = nullptr;
        // Line attributes describe no symbol, so their type index is ignored. An assembler
        // module's symbols keep the raw index without a lookup; in other modules an index of 256
        // or more must already be defined.
        if (m_current && m_symbol && attribute != 7) {
            if (m_current->kind == kModuleAssembler) m_symbol->typeWord = typeIndex;
            else if (!resolveSymbolType(*m_symbol, typeIndex)) return false;
        }
        return readVariableAttribute(attribute);
    }

    // Every branch reads its fields even when there is no symbol to fill, because the position
    // must reach the next record either way.
    bool readVariableAttribute(uint32_t attribute) {
        DebugSymbol* s = m_symbol;
        uint32_t n = 0;
        std::optional<uint32_t> prefix;
        switch (attribute) {
            case 1:
            case 2:
            case 13:
            case 14:
                if (!readNumber(n)) return false;
                if (s) {
                    s->kind = attribute == 1    ? kSymFrameOffset
                              : attribute == 2  ? kSymRegister
                              : attribute == 13 ? kSymParameter
                                                : kSymKind17;
                    // The number is the symbol's value itself for these four kinds; an assignment
                    // record that follows replaces it.
                    s->value = n;
                }
                return true;
            case 3:
                if (s) s->kind = kSymStatic;
                return true;
            case 4:
            case 5:
                if (s) s->kind = kSymKind2;
                return true;
            case 6:
                if (!readOptionalPrefix(prefix)) return false;
                if (s) {
                    s->kind = kSymAddress;
                    s->value = prefix.value_or(m_spaceBits);
                }
                return true;
            case 7: return readLineAttribute();
            case 8:
                if (s) s->kind = kSymGlobal;
                return true;
            // These attributes carry no further fields and leave the symbol as it is.
            case 9:
            case 10:
            case 11:
            case 36:
            case 62:
            case 63:
            case 64:
            case 65: return true;
            case 12: return readLocationAttribute();
            case 16:
                if (!readNumber(n) || !skipOptionalNumbers(2)) return false;
                if (s) s->kind = kSymKind16;
                return true;
            case 19:
                if (!readNumber(n) || !skipOptionalNumbers(1)) return false;
                if (s) s->kind = kSymAddress;
                return true;
            // The length of an attribute not listed here is unknown, so the next record could not
            // be found and reading has to stop.
            default: return fail(kOmfBadRecord);
        }
    }

    // All fields are consumed before the decision to keep the line. Only lines directly inside a
    // block of type 5 or 10 are stored, and not when that block is skipped.
    bool readLineAttribute() {
        uint32_t line = 0, column = 0;
        std::optional<uint32_t> prefix;
        if (!readNumber(line) || !readNumber(column) || !readOptionalPrefix(prefix) || !skipOptionalNumbers(1))
            return false;
        if (!m_current || !topIs(5, 10) || topSkipped()) return true;
        return guard([&] {
            DebugLine* l = make<DebugLine>();
            // Only the space bits are known at this point; readAsn ORs in the offset through
            // m_lastLine. The line therefore has to be linked and remembered before the assignment
            // record comes.
            l->address = prefix.value_or(m_spaceBits);
            l->line = line;
            DebugModule* m = m_current;
            (m->linesTail ? m->linesTail->next : m->linesHead) = l;
            m->linesTail = l;
            m_lastLine = l;
            return true;
        });
    }

    bool readLocationAttribute() {
        uint32_t offset = 0, form = 0, selector = 0;
        std::optional<uint32_t> prefix;
        if (!readNumber(offset) || !readNumber(form) || !readNumber(selector) || !readOptionalPrefix(prefix) ||
            !skipOptionalNumbers(1))
            return false;
        DebugSymbol* s = m_symbol;
        const uint32_t bits = prefix.value_or(0);
        // Each form leaves only space bits or 0 in the value, because readAsn ORs the assigned
        // number into it for this attribute.
        switch (form) {
            case 0:
                if (s) {
                    s->kind = selector == 1 ? kSymGlobal : kSymStatic;
                    s->value = bits;
                }
                return true;
            case 3:
                if (s) {
                    s->kind = kSymBased;
                    // The selector is a prefix letter here: the base address is the offset
                    // combined with that letter's space, while the record's own prefix goes to
                    // baseSpace.
                    s->base = offset | spaceBits(static_cast<int>(selector & 0xFF));
                    s->baseSpace = bits;
                    s->value = 0;
                }
                return true;
            case 5:
                if (s) {
                    s->kind = selector == 1 ? kSymGlobal : kSymKind23;
                    s->value = bits;
                }
                return true;
            default: return fail(kOmfBadRecord);
        }
    }

    // --- blocks ---
    DebugModule* newModule(int32_t kind, const std::string& path) {
        DebugModule* m = make<DebugModule>();
        m->kind = kind;
        // The module's own block is already on the stack, so an outermost module has depth 1.
        // readAssemblerModule compares depths to tell a nested module from a following one.
        m->depth = static_cast<int32_t>(m_blocks.size());
        m->name = m_model.arena.copyText(path);
        return m;
    }
    // A new module after the current one at its level (the root without one).
    void placeAfterCurrent(DebugModule* m) {
        // m_current stays set after its block has ended, so consecutive modules chain up in file
        // order. Inserting keeps whatever sibling followed the current one.
        if (m_current) {
            m->nextSibling = m_current->nextSibling;
            m_current->nextSibling = m;
        } else if (!m_model.root) {
            m_model.root = m;
        } else {
            // A root without a current module means that the model already held modules before
            // this debug part; the new one goes to the end of their chain.
            DebugModule* last = m_model.root;
            while (last->nextSibling) last = last->nextSibling;
            last->nextSibling = m;
        }
        m_current = m;
    }

    bool readBlockBegin() {
        uint32_t type = 0;
        if (!readNumber(type)) return false;
        // Section blocks stay off the stack because readBlockEnd recognizes their end by the
        // number that follows it. Other blocks are pushed before their fields are read, so
        // m_blocks.back() below is this block. Narrowing the type does no harm: a type above 255
        // fails in the switch.
        if (type != 11) {
            if (m_blocks.size() >= kMaxBlocks) return fail(kOmfNestingOverflow);
            m_blocks.push_back({static_cast<uint8_t>(type), false, false});
        }
        uint32_t unused = 0;
        const char* name = nullptr;
        switch (type) {
            case 1:
            case 2: return readNumber(unused) && readName(name);
            case 3: {
                if (!readNumber(unused) || !readName(name)) return false;
                // A space set in an earlier module must not carry over to symbols of this one that
                // have no prefix.
                m_spaceBits = 0;
                std::string path = name;
                // On success the path becomes the canonical source path and serves as the module's
                // name. On failure the block is marked and no module is made for it.
                if (!resolveModuleSourcePath(path)) {
                    m_blocks.back().skip = true;
                    return true;
                }
                return guard([&] {
                    placeAfterCurrent(newModule(kModuleHighLevel, path));
                    return true;
                });
            }
            case 4:
            case 6: return readFunctionBlock(type);
            case 5:
                if (!readNumber(unused) || !readName(name) || !skipOptionalNumbers(6)) return false;
                // Lines count only if they come from the module's own source file: for a module
                // "/work/main.c" a block named "main.c" is kept and one named "defs.h" is skipped.
                // Without a module nothing needs marking, as readLineAttribute drops the lines
                // itself.
                if (m_current) m_blocks.back().skip = !sameFileName(name, m_current->name);
                return true;
            case 10: return readAssemblerModule();
            case 11: return readSectionBlock();
            default: return fail(kOmfBadRecord);
        }
    }

    // Makes two records, a range and a function symbol, both starting at the space bits ORed with
    // the offset. Their size is not known until readBlockEnd.
    bool readFunctionBlock(uint32_t type) {
        uint32_t unused = 0, typeIndex = 0, start = 0;
        const char* name = nullptr;
        std::optional<uint32_t> prefix;
        if (!readNumber(unused) || !readName(name) || !readNumber(unused) || !readNumber(typeIndex) ||
            !readNumber(start) || !readOptionalPrefix(prefix))
            return false;
        m_spaceBits = prefix.value_or(0);
        DebugModule* m = m_current;
        if (!m) return true;
        // An assembler label of the function's name is the function itself.
        if (type == 4 && m->globalsTail && std::strcmp(m->globalsTail->name, name) == 0) removeLastGlobal(m);
        return guard([&] {
            DebugRange* r = make<DebugRange>();
            r->name = m_model.arena.copyText(name);
            r->start = m_spaceBits | start;
            r->section = static_cast<uint16_t>(typeIndex);
            // Ranges go in front of the list, because the end of the block finds its range at the
            // head.
            r->next = m->ranges;
            m->ranges = r;
            DebugSymbol* f = make<DebugSymbol>();
            f->name = name;
            f->kind = kSymFunction;
            // The type is resolved before the function is linked, so one with an unknown type
            // index never enters the list.
            if (!resolveSymbolType(*f, typeIndex)) return false;
            f->start = m_spaceBits | start;
            (m->functionsTail ? m->functionsTail->next : m->functionsHead) = f;
            m->functionsTail = f;
            return true;
        });
    }

    // The list is singly linked, so the walk from the head finds the element before the tail. When
    // the tail is the only element there is none, and both ends become null.
    static void removeLastGlobal(DebugModule* m) {
        DebugSymbol* before = nullptr;
        for (DebugSymbol* s = m->globalsHead; s && s != m->globalsTail; s = s->next) before = s;
        if (before) {
            before->next = nullptr;
            m->globalsTail = before;
        } else {
            m->globalsHead = m->globalsTail = nullptr;
        }
    }

    bool readAssemblerModule() {
        uint32_t unused = 0;
        const char* name = nullptr;
        if (!readNumber(unused) || !readName(name) || !readNumber(unused) || !skipOptionalNumbers(6)) return false;
        std::string path = name;
        if (!resolveModuleSourcePath(path)) {
            m_blocks.back().skip = true;
            return true;
        }
        return guard([&] {
            const int32_t depth = static_cast<int32_t>(m_blocks.size());
            // Deeper than the current module means nested: inside a module of depth 1 the stack
            // now holds 2 entries. At the same depth or above, the module becomes a sibling.
            if (m_current && depth > m_current->depth) {
                DebugModule* nested = nullptr;
                DebugModule* last = nullptr;
                for (DebugModule* c = m_current->firstChild; c; c = c->nextSibling) {
                    // A nested module of the same path is used again, so several blocks of one
                    // source file collect in a single child instead of making duplicates.
                    if (!nested && path == c->name) nested = c;
                    last = c;
                }
                if (!nested) {
                    nested = newModule(kModuleAssembler, path);
                    (last ? last->nextSibling : m_current->firstChild) = nested;
                }
                // The outer module is saved and the block marked together: readBlockEnd pops the
                // module stack only for a marked block, which keeps the two stacks in step.
                m_moduleStack.push_back(m_current);
                m_blocks.back().pushedModule = true;
                m_current = nested;
            } else {
                placeAfterCurrent(newModule(kModuleAssembler, path));
            }
            return true;
        });
    }

    bool readSectionBlock() {
        uint32_t unused = 0, section = 0, start = 0;
        const char* name = nullptr;
        std::optional<uint32_t> prefix;
        if (!readNumber(unused) || !readName(name) || !readNumber(unused) || !readNumber(section) ||
            !readNumber(start) || !readOptionalPrefix(prefix))
            return false;
        m_spaceBits = prefix.value_or(0);
        if (!m_current) return true;
        return guard([&] {
            DebugRange* r = make<DebugRange>();
            r->name = name;
            r->start = m_spaceBits | start;
            r->section = static_cast<uint16_t>(section);
            // Put at the head, where the number after the section's end record finds it to store
            // the size.
            r->next = m_current->ranges;
            m_current->ranges = r;
            return true;
        });
    }

    bool readBlockEnd() {
        // Inside an assembler module a number after the BE ends the section
        // read last, which is no block of the stack.
        if (topIs(10) && isNumberNext()) {
            uint32_t size = 0;
            if (!readNumber(size)) return false;
            // The head of the list is the section begun last, since readSectionBlock puts each new
            // range in front.
            if (m_current && m_current->ranges) m_current->ranges->size = size;
            return true;
        }
        if (m_blocks.empty()) return fail(kOmfBlockMismatch);
        // Copied before the pop, which destroys the entry, as its type and mark are still needed.
        const BlockEntry block = m_blocks.back();
        m_blocks.pop_back();
        switch (block.type) {
            case 4:
            case 6: {
                uint32_t size = 0;
                if (!readNumber(size)) return false;
                if (m_current && m_current->functionsTail) {
                    DebugSymbol* f = m_current->functionsTail;
                    // The end is the last address inside the function: start 0x10000100 and size
                    // 0x20 give 0x1000011F. readFunctionBlock must have put the function at the
                    // tail, and its range at the head, before this.
                    f->end = f->start - 1 + size;
                    if (m_current->ranges) m_current->ranges->size = size;
                }
                return true;
            }
            case 10:
                if (block.pushedModule && !m_moduleStack.empty()) {
                    m_current = m_moduleStack.back();
                    m_moduleStack.pop_back();
                }
                return true;
            case 5: assignFunctionLines(m_current); return true;
            // References to types not yet defined wait until the end of a block of type 1, when
            // all of its type definitions have been read.
            case 1: return resolveForwardTypes();
            case 3:
                // The type indices of a module end with it.
                m_model.types = nullptr;
                return true;
            default: return true;
        }
    }

    static void assignFunctionLines(DebugModule* m) {
        if (!m) return;
        for (DebugSymbol* f = m->functionsHead; f; f = f->next) {
            for (DebugLine* l = m->linesHead; l; l = l->next) {
                if (l->address == f->start) f->firstLine = l->line;
                if (f->start <= l->address && l->address <= f->end && l->line > f->lastLine) f->lastLine = l->line;
            }
        }
    }

    // --- types ---
    DebugTypeNode* findType(uint32_t index) const {
        // New nodes are put in front, so if an index is defined twice the later definition is
        // found.
        for (DebugTypeNode* t = m_model.types; t; t = t->next)
            if (t->index == index) return t;
        return nullptr;
    }

    bool resolveSymbolType(DebugSymbol& s, uint32_t index) {
        // One symbol can receive several attributes, so what an earlier one resolved is cleared
        // first.
        s.tag = nullptr;
        s.typeWord = 0;
        s.infoCount = 0;
        s.typeInfo = nullptr;
        // Indices below 256 are type codes themselves and need no table entry. Higher ones must be
        // defined already, as symbols get no forward reference.
        if (index < 256) {
            s.typeWord = index;
            return true;
        }
        const DebugTypeNode* node = findType(index);
        if (!node) return fail(kOmfBadTypeIndex);
        s.typeWord = node->typeWord;
        // Bits 5 to 7 hold the first modifier. Only a modified type passes on its own type
        // information; a plain structure is described through its tag. A word of 0x28 has modifier
        // 1 over base 8 and takes both.
        if ((s.typeWord >> 5) & 7) {
            s.infoCount = node->infoCount;
            s.typeInfo = node->typeInfo;
        }
        const uint32_t base = s.typeWord & 0x1F;
        if (base == 8 || base == 9) s.tag = node->tag;
        return true;
    }

    bool resolveForwardTypes() {
        return guard(
            [&] {
                for (ForwardTypeRef* ref = m_model.forwards; ref; ref = ref->next) {
                    DebugTypeNode* node = findType(ref->index);
                    if (!node) {
                        node = make<DebugTypeNode>();
                        node->index = ref->index;
                        node->typeWord = 1;
                        node->next = m_model.types;
                        m_model.types = node;
                    }
                    if (ref->member) copyType(*node, *ref->member);
                    else if (ref->node) copyType(*node, *ref->node);
                }
                // The references are dropped once all are filled in, so a later block end does not
                // apply them a second time.
                m_model.forwards = nullptr;
                return true;
            },
            kOmfBadTypeIndex);
    }

    bool readTypeDefinition() {
        uint32_t typeIndex = 0, nameIndex = 0;
        if (!readNumber(typeIndex) || !expectByte(0xCE) || !readNumber(nameIndex)) return false;
        return guard([&] {
            DebugTypeNode* node = make<DebugTypeNode>();
            node->index = typeIndex;
            node->next = m_model.types;
            // The node is listed before its contents are read so that a type can refer to itself.
            // In structure 257, a member with modifier 0x20 and code 257 finds this node, whose
            // tag action 1 has set by then, and ends with type word 0x28.
            m_model.types = node;
            TypeBuilder b{node};
            int state = 0;
            // Each pass reads one item, sorts it into a class and follows the table. The loop ends
            // at a code 0 in state 8 or 9, or at the first failure.
            while (true) {
                int item = 0;
                if (!readByte(item)) return false;
                int itemClass = 0;
                uint32_t code = 0, value = 0, index = 0;
                switch (item) {
                    case ol::om::NN: {
                        const char* name = nullptr;
                        if (!readNumber(index) || !readName(name)) return false;
                        // The name index moves on so that the type and assignment items after this
                        // name pass checkIndex. No symbol is made here, unlike in readNn.
                        m_nameIndex = index;
                        b.name = name;
                        itemClass = 0;
                        break;
                    }
                    case ol::om::TY:
                        if (!readNumber(code) || !expectByte(0xCE) || !readNumber(index) ||
                            !checkIndex(index, m_nameIndex))
                            return false;
                        itemClass = typeItemClass(code);
                        break;
                    case ol::om::AS:
                        if (!expectByte(0xCE) || !readNumber(index) || !checkIndex(index, m_nameIndex) ||
                            !readNumber(value))
                            return false;
                        itemClass = 5;
                        break;
                    default: return fail(kOmfBadRecord);
                }
                const uint16_t entry = kTypeStates[state][itemClass];
                // Error and end are tested before anything else, as such entries name no action or
                // state. The action runs before the state changes.
                if (entry & 0x8000) return fail(kOmfBadTypeDefinition);
                if (entry & 0x4000) return true;
                if ((entry & 0x2000) && !typeAction((entry >> 4) & 0xF, b, code, value)) return false;
                if (entry & 0x1000) state = entry & 0xF;
            }
        });
    }

    // What one definition carries from item to item. While member is null, modifiers, dimensions
    // and codes apply to the type itself; after action 5 they apply to the newest member.
    struct TypeBuilder {
        DebugTypeNode* node;
        DebugSymbol* member = nullptr;
        const char* name = "";
        int modifiers = 1;  // the next modifier's place
    };

    template <class T>
    static void storeModifier(T& target, uint32_t code, int& counter) {
        // Nine 3-bit modifiers fit above the base code; a tenth is dropped.
        if (counter <= 9) {
            // The counter starts at 1 and each place is three bits wide: the first modifier goes
            // to bits 5 to 7, the second to bits 8 to 10, the ninth to bits 29 to 31. Code 0x40 is
            // modifier 2, so in the first place it gives 0x40 again.
            const int shift = counter * 3 + 2;
            target.typeWord = (target.typeWord & ~(7u << shift)) | (((code >> 5) & 7u) << shift);
        }
        ++counter;
    }

    template <class T>
    void arrayModifier(T& target, uint32_t code, int& counter) {
        // The type information is made once and shared by all dimensions of the target;
        // addDimension then fills in the sizes that follow each array modifier.
        if (!target.typeInfo) {
            target.typeInfo = make<DebugTypeInfo>();
            ++target.infoCount;
        }
        storeModifier(target, code, counter);
    }

    template <class T>
    void addDimension(T& target, uint32_t value) {
        if (!target.typeInfo) {
            target.typeInfo = make<DebugTypeInfo>();
            ++target.infoCount;
        }
        DebugTypeInfo& info = *target.typeInfo;
        // Room for seven: an eighth dimension is dropped.
        if (info.dimensionCount < 7) info.dimensions[info.dimensionCount++] = static_cast<uint16_t>(value);
    }

    bool typeAction(int action, TypeBuilder& b, uint32_t code, uint32_t value) {
        DebugTypeNode& node = *b.node;
        DebugSymbol* member = b.member;
        switch (action) {
            // The members and the size hang on the tag's type information. The actions for sizes
            // and members check for it, so this one has to come first.
            case 1: {
                DebugTypeInfo* info = make<DebugTypeInfo>();
                DebugSymbol* tag = make<DebugSymbol>();
                tag->name = b.name;
                tag->typeWord = code;
                tag->kind = code == 8 ? kSymStructTag : kSymUnionTag;
                tag->typeInfo = info;
                node.tag = tag;
                node.infoCount = 1;
                node.typeWord = code;
                b.modifiers = 1;
                return true;
            }
            case 2:
                if (member) arrayModifier(*member, code, b.modifiers);
                else arrayModifier(node, code, b.modifiers);
                return true;
            case 3:
                if (member) storeModifier(*member, code, b.modifiers);
                else storeModifier(node, code, b.modifiers);
                return true;
            case 4:
                if (node.tag && node.tag->typeInfo) node.tag->typeInfo->size = value;
                return true;
            case 5: {
                // A member outside a structured type has no list to join.
                if (!node.tag || !node.tag->typeInfo) return fail(kOmfBadTypeDefinition);
                DebugSymbol* m = make<DebugSymbol>();
                m->name = b.name;
                m->kind = node.tag->typeWord == 8 ? kSymStructMember : kSymUnionMember;
                DebugTypeInfo& info = *node.tag->typeInfo;
                (info.membersTail ? info.membersTail->next : info.members) = m;
                info.membersTail = m;
                b.member = m;
                // The modifier places start again for each member; otherwise those of one member
                // would push the next member's bits too high.
                b.modifiers = 1;
                return true;
            }
            case 6: return baseCode(b, code);
            case 7:
                if (member) addDimension(*member, value);
                else addDimension(node, value);
                return true;
            case 8:
                if (member) member->start = value;
                return true;
            case 9:
                // A second value after a member is valid only for a bit field, whose kind baseCode
                // has set before. Anything else is reported as an extra assignment.
                if (!member || member->kind != kSymBitField) return fail(kOmfExtraAsn);
                member->end = value & 0xFFFFu;
                return true;
            default: return fail(kOmfBadTypeDefinition);
        }
    }

    bool baseCode(TypeBuilder& b, uint32_t code) {
        DebugTypeNode& node = *b.node;
        DebugSymbol* member = b.member;
        // A code below 256 is ORed in beneath the modifiers gathered so far: 0x20 and code 12 make
        // 0x2C. For a bit field the word is replaced by the chosen type instead.
        if (code < 256) {
            if (!member) {
                node.typeWord |= code;
            } else if (code == 16 || code == 25) {
                member->kind = kSymBitField;
                member->typeWord = bitFieldType(code);
            } else {
                member->typeWord |= code;
            }
            return true;
        }
        if (const DebugTypeNode* known = findType(code)) {
            if (member) copyType(*known, *member);
            else copyType(*known, node);
            return true;
        }
        // The type is not defined yet, so the place to fill is noted, either a member or a node
        // and never both. resolveForwardTypes completes it later.
        ForwardTypeRef* ref = make<ForwardTypeRef>();
        ref->member = member;
        ref->index = code;
        ref->node = member ? nullptr : &node;
        ref->next = m_model.forwards;
        m_model.forwards = ref;
        return true;
    }

    // A bit field takes the type whose size the bit-field size equals.
    uint32_t bitFieldType(uint32_t code) {
        // The target's sizes are asked for at the first bit field and kept for the rest of the
        // load.
        if (!m_sizesRead) {
            getBasicTypeSizes(m_sizes);
            m_sizesRead = true;
        }
        const int32_t bits = m_sizes.bitfieldSize;
        // Without the target's sizes nothing can be compared.
        if (bits <= 0) return code;
        // The first match wins, so where long and int have the same size the result is 15. With a
        // bit-field size of 16, long 32 and int 16 it is 14.
        if (bits == m_sizes.longSize) return 15;
        if (bits == m_sizes.intSize) return 14;
        if (bits == m_sizes.charSize) return 12;
        return code;
    }

    // --- external part ---
    bool readExternalPart() {
        // A part at offset 0 is absent, which is no error. Otherwise a public symbol is built from
        // three records: the name makes it, the attribute sets the space and the assignment gives
        // the address.
        const uint32_t start = m_w[3];
        if (start == 0) return true;
        if (!seekPart(start)) return false;
        const uint32_t end = partEnd(start);
        uint32_t currentIndex = 0;
        PublicSymbol* current = nullptr;
        bool ok = true;
        while (ok && moreInPart(end, ok)) {
            int record = 0;
            uint32_t index = 0, value = 0, unused = 0;
            if (!readByte(record)) return false;
            switch (record) {
                case ol::om::NI: {
                    const char* name = nullptr;
                    if (!readNumber(index) || !readName(name)) return false;
                    currentIndex = index;
                    ok = guard([&] {
                        PublicSymbol* p = make<PublicSymbol>();
                        p->name = name;
                        // Put in front, so the list of public symbols runs from the last name read
                        // to the first.
                        p->next = m_model.publics;
                        m_model.publics = p;
                        current = p;
                        return true;
                    });
                    break;
                }
                case ol::om::AT: {
                    std::optional<uint32_t> prefix;
                    ok = expectByte(0xC9) && readNumber(index) && checkIndex(index, currentIndex) &&
                         readNumber(unused) && readNumber(unused) && readOptionalPrefix(prefix);
                    // An attribute without a prefix sets 0, so that the space of the symbol before
                    // does not stick to this one.
                    if (ok) m_spaceBits = prefix.value_or(0);
                    break;
                }
                case ol::om::AS:
                    ok = expectByte(0xC9) && readNumber(index) && checkIndex(index, currentIndex) && readNumber(value);
                    // Space bits 0x20000000 and value 0x400 give 0x20000400. An assignment before
                    // the first name has no symbol and is dropped.
                    if (ok && current) current->value = m_spaceBits | value;
                    break;
                case ol::om::SB: ok = readNumber(unused); break;
                case ol::om::CS: ok = readNumber(unused) && expectByte(ol::om::CR); break;
                default: return fail(kOmfBadRecord);
            }
        }
        return ok;
    }

    // Runs a step that makes records; no memory for them fails the record.
    template <class F>
    bool guard(F step, uint32_t flag = kOmfOutOfMemory) {
        // Exceptions for lack of memory end here and become a flag, so the record readers deal
        // with true and false only. Records linked before the exception stay in the model.
        try {
            return step();
        } catch (const std::bad_alloc&) {
            return fail(flag);
        }
    }

    ol::OmContext& m_lib;
    // Opened and closed by readOmfFile. The reader must not use it after close_module, which also
    // holds for position().
    ol::OmModule* m_file;
    DebugInfoModel& m_model;
    uint32_t m_flags = 0;
    // Part offsets from the start of the file, where 0 means no such part.
    uint32_t m_w[8] = {};
    std::vector<BlockEntry> m_blocks;
    std::vector<DebugModule*> m_moduleStack;
    DebugModule* m_current = nullptr;
    uint32_t m_nameIndex = 0;
    // The symbol that attributes and assignments apply to; null while they are to be read without
    // effect.
    DebugSymbol* m_symbol = nullptr;
    uint32_t m_lastAttribute = 0;
    DebugLine* m_lastLine = nullptr;  // the line record the last line attribute made
    // The address space of the last block or external attribute, in the top four bits of an
    // address. Records without a prefix of their own may fall back to it.
    uint32_t m_spaceBits = 0;
    std::array<int64_t, 256> m_spaceCache;
    BasicTypeSizes m_sizes;
    bool m_sizesRead = false;
};

}  // namespace

// --- reporting ---

void reportDebugInfoError(const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine("Debugger", text, kind);
}

void reportOmfError(uint32_t flags, long position) {
    static const std::pair<uint32_t, const char*> kMessages[] = {
        {kOmfBadRecord, "INTERNAL ERROR (1) - Bad omf record encountered. Address=%08lx"},
        {kOmfNestingOverflow, "INTERNAL ERROR (2) - Block nesting stack overflow. Address=%08lx"},
        {kOmfBlockMismatch, "INTERNAL ERROR (3) - Block begin/end mismatch. Address=%08lx"},
        {kOmfBadString, "INTERNAL ERROR (4) - Bad omf string encountered. Address=%08lx"},
        {kOmfOutOfMemory, "INTERNAL ERROR (5) - OMF reader is out of memory. Address=%08lx"},
        {kOmfBadSymbolIndex, "INTERNAL ERROR (6) - Bad symbol index encountered. Address=%08lx"},
        {kOmfBadTypeIndex, "INTERNAL ERROR (7) - Bad type table index encountered. Address=%08lx"},
        {kOmfBadTypeDefinition, "INTERNAL ERROR (8) - Bad type definition encountered. Address=%08lx"},
        {kOmfExtraAsn, "INTERNAL ERROR (9) - Extra ASN record encountered. Address=%08lx"},
    };
    // Every flag that is set gets its own line, all with the same position. kOmfNoDebugInfo has no
    // entry and is left to reportOmfStatus.
    for (const auto& [flag, format] : kMessages) {
        if (!(flags & flag)) continue;
        char text[128];
        std::snprintf(text, sizeof text, format, static_cast<unsigned long>(position));
        reportDebugInfoError(text, 3);
    }
}

void reportOmfStatus(uint32_t flags) {
    if (flags & kOmfNoDebugInfo) reportDebugInfoError("No debug information found", 2);
}

// Turns a prefix letter into bits that can be ORed with an offset. Failures post a message and
// give 0, so loading goes on with an address that has no space bits.
uint32_t parseOmfAddressSpace(int letter) {
    // What lies outside every space (a linker define) carries 0 or 255.
    if (letter == 0 || letter == 255) return 0;
    XCpu* cpu = currentCpu();
    if (!cpu) {
        reportDebugInfoError("Could not access the current CPU.", 3);
        return 0;
    }
    XCpuMemorySpace space;
    if (!cpu->findMemorySpace(std::string(1, static_cast<char>(letter)), space)) {
        reportDebugInfoError("Illegal address prefix specified.", 3);
        return 0;
    }
    // The space's tag takes the top four bits and leaves 28 for the offset: tag 2 becomes
    // 0x20000000.
    return (static_cast<uint32_t>(space.getAddressTag()) & 0xFu) << 28;
}

// --- module source paths ---

File findProjectFileOfModule(const std::string& name) {
    Project* project = activeProject();
    if (!project) return File();
    return project->getFileRegistry()->getFile(name);
}

// Tries the project's own files, then the path relative to the output directory, then the search
// folders, and takes the first hit. The path is changed only on success.
bool resolveModuleSourcePath(std::string& path) {
    const std::string asRead = path;
    File file = findProjectFileOfModule(asRead);
    if (file.checkValid()) {
        path = XuPath::canonical(file.getPathName());
        return true;
    }
    Project* project = activeProject();
    if (!project) return false;
    std::string candidate = asRead;
    XuPath::toSlashes(candidate);
    std::string outputDir;
    // A relative name in the file is taken from the output directory, which may itself be relative
    // to the project directory. Without that option the name is tested as written.
    if (Configuration* c = project->getActiveConfiguration(); c && c->getOption("General", "outputdir", outputDir)) {
        std::string folder;
        XuPath::addTrailingSeparator(outputDir);
        if (XuPath::makeAbsolute(outputDir, project->getDirectory(true), folder)) {
            std::string absolute;
            if (XuPath::makeAbsolute(candidate, folder, absolute)) candidate = absolute;
        }
    }
    if (XuFile::exists(candidate)) {
        path = XuPath::canonical(candidate);
        return true;
    }
    std::vector<std::string> folders, library;
    getStandardSourceSearchPaths(folders);
    project->getLibrarySourceSearchPaths(library);
    // Library folders come after the standard ones, so a file present in both is taken from the
    // standard folder.
    folders.insert(folders.end(), library.begin(), library.end());
    std::string name = asRead;
    XuPath::toSlashes(name);
    // For families other than 1 any directory in the name is dropped, and only the bare file name
    // is looked for in each folder.
    if (currentFamilyNumber() != 1) name = std::string(fileNamePart(name));
    for (const std::string& folder : folders) {
        std::string absolute;
        if (XuPath::makeAbsolute(name, folder, absolute) && XuFile::exists(absolute)) {
            path = XuPath::canonical(absolute);
            return true;
        }
    }
    return false;
}

// --- loading ---

uint32_t lastDebugErrorFlags() { return g_lastFlags; }

void readOmfFile(const std::string& name) {
    g_lastFlags = 0;
    std::string path = name;
    XuPath::toSlashes(path);
    // A name without an extension gets the default one: "app" becomes "app.lod".
    if (!path.empty() && XuPath::extensionOf(path).empty()) path += ".lod";
    std::string full;
    if (path.empty() || !XuPath::makeAbsolute(path, XuPath::currentDirectory(true), full)) {
        reportDebugInfoError("Bad filename \"" + name + "\"", 3);
        return;
    }
    QuietHost host;
    ol::OmContext lib(host);
    // The reader's peek works on the file's image in memory, so the library has to load the whole
    // file. The test for image_bytes below depends on this.
    lib.read_whole_files = true;
    ol::OmModule* file = lib.open_module(1, full, "rb");
    if (!file || !file->image_bytes) {
        reportDebugInfoError("Can't open file \"" + full + "\"", 3);
        return;
    }
    DebugInfoModel& model = debugInfoModel();
    OmfReader reader(lib, file, model);
    const bool ok = reader.read();
    g_lastFlags = reader.flags();
    // Taken before the file is closed, since position() reads it from the open module.
    const long position = reader.position();
    lib.close_module(file);
    // Runs after a failure as well, because the records read up to that point remain in the model.
    finishDebugInformation();
    if (!ok) {
        // Every failure names its reason.
        uint32_t flags = reader.flags();
        // A failure may come without a flag, as from a malformed number, or with nothing but the
        // note that debug information is absent. Neither has an error message, so kOmfBadRecord is
        // added.
        if (!(flags & ~kOmfNoDebugInfo)) flags |= kOmfBadRecord;
        g_lastFlags = flags;
        reportOmfError(flags, position);
        return;
    }
    if (reader.flags() & kOmfNoDebugInfo) reportOmfStatus(reader.flags());
}

// The old model is emptied first because reading only adds to it. The register table is rebuilt
// even when the load failed.
void loadDebugInfoFile(const std::string& name) {
    freeDebugInformation();
    readOmfFile(name);
    rebuildRegisterTable();
}
