// The symbol report (omfsymbols.h): its walk over the section and debug
// parts of a load file and its output.
#include "omfsymbols.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "cmdinterpreter.h"
#include "cmdoutput.h"
#include "ieee695.h"
#include "objlib.h"
#include "registertable.h"
#include "xupath.h"

namespace ol = velmora::objlib;
namespace ieee = velmora::formats::ieee695;

namespace velmora::cmdactions {

namespace {

// The library reports by number; the walk looks at the stream's own state.
class QuietHost : public ol::OmHost {
public:
    void fatal(ol::OmContext&, int) override {}
    void warning(ol::OmContext&, int, const char*) override {}
    void exit_program(int) override {}
    void data_run(ol::OmContext&, const ol::DataRun&) override {}
    uint32_t function5(uint32_t, uint32_t) override { return 0; }
    void place_attribute21(ol::OmContext&, ol::OmVariable*) override {}
};

// Letters of section types and attribute names: 'A' to 'Z'.
bool isLetterByte(int b) { return b >= 0xC1 && b <= 0xDA; }
constexpr int kLetterC = 0xC3;

// The type-sequence states: -1 is an error, -2 the end.
constexpr int E = -1, D = -2;
constexpr int kTypeStates[10][7] = {
    {1, E, 6, 5, E, E, E}, {E, 2, E, E, E, E, E}, {E, E, E, E, E, 3, E}, {4, E, E, E, E, E, E}, {E, 8, 6, 5, 8, E, E},
    {E, E, 6, 5, 8, E, E}, {E, E, E, E, E, 7, E}, {E, E, 6, 5, 8, E, E}, {4, E, E, E, E, 9, D}, {4, E, E, E, E, 9, D},
};

int typeClass(uint32_t code) {
    switch (code) {
        case 0: return 6;
        case 8:
        case 9: return 1;
        case 96: return 2;
        case 32:
        case 64:
        case 128:
        case 160:
        case 192:
        case 224: return 3;
        default: return 4;
    }
}

struct FlagMessage {
    uint32_t flag;
    const char* text;
};
const FlagMessage kFlagMessages[] = {
    {OmfSymbolReport::kBadRecord, "INTERNAL ERROR (1) - Bad omf record encountered. Address=%08lx"},
    {OmfSymbolReport::kNestingOverflow, "INTERNAL ERROR (2) - Block nesting stack overflow. Address=%08lx"},
    {OmfSymbolReport::kBlockMismatch, "INTERNAL ERROR (3) - Block begin/end mismatch. Address=%08lx"},
    {OmfSymbolReport::kBadString, "INTERNAL ERROR (4) - Bad omf string encountered. Address=%08lx"},
    {OmfSymbolReport::kBadSymbolIndex, "INTERNAL ERROR (6) - Bad symbol index encountered. Address=%08lx"},
    {OmfSymbolReport::kBadTypeDefinition, "INTERNAL ERROR (8) - Bad type definition encountered. Address=%08lx"},
};

std::string formatted(const char* format, const std::string& a) {
    const int n = std::snprintf(nullptr, 0, format, a.c_str());
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, a.c_str());
    return out;
}

}  // namespace

// One read of a file: the record layer over the library's readers and the
// state of the two parts.
class OmfSymbolReport::Walk {
public:
    Walk(OmfSymbolReport& report, ol::OmContext& lib, ol::OmModule* file)
        : m_report(report), m_lib(lib), m_file(file) {}

    bool readHeader() {
        std::string processor, module;
        uint32_t bits = 0, units = 0;
        if (!expectByte(ol::om::MB) || !readName(processor) || !readName(module)) return false;
        if (processor.empty() || module.empty()) return fail(kBadRecord);
        if (!expectByte(ol::om::AD) || !readNumber(bits) || !readNumber(units)) return false;
        // The linker may add the byte order after the two numbers.
        if (peek() == 0xCC || peek() == 0xCD) take();
        for (int i = 0; i < 8; ++i)
            if (!expectByte(ol::om::AS) || !expectByte(0xD7) || !expectByte(i) || !readNumber(m_parts[i])) return false;
        return true;
    }

    bool readSectionPart() {
        return readPart(m_parts[2], [this] { return sectionRecord(); });
    }

    bool readDebugPart() {
        m_blocks.clear();
        const bool ok = readPart(m_parts[4], [this] { return debugRecord(); });
        finishEntry();
        return ok;
    }

    long position() const { return m_file->read_position; }

private:
    // --- the record layer ---
    bool fail(uint32_t flag) {
        m_report.m_flags |= flag;
        return false;
    }
    int peek() const {
        if (!m_file->image_bytes || !m_file->handed_back.empty()) return -1;
        const std::size_t at = static_cast<std::size_t>(m_file->read_position);
        return at < m_file->image_size ? m_file->image_bytes[at] : -1;
    }
    int take() { return m_lib.om_get_byte(m_file); }
    bool readByte(int& byte) {
        if (peek() < 0) return fail(kBadRecord);
        byte = take();
        return true;
    }
    bool expectByte(int want) {
        int byte = 0;
        return readByte(byte) && (byte == want || fail(kBadRecord));
    }
    bool isNumberNext() const { return ieee::isNumberStart(peek()); }
    bool isNameNext() const { return ieee::isShortNameStart(peek()); }
    // A number of at most 8 bytes after the first (the low 32 bits kept),
    // all of them in the file.
    bool readNumber(uint32_t& value) {
        if (peek() < 0) return fail(kBadRecord);
        const std::size_t at = static_cast<std::size_t>(position());
        std::size_t used = 0;
        if (ieee::decodeNumber(m_file->image_bytes + at, m_file->image_size - at, value, used, 8) != ieee::Item::Ok)
            return fail(kBadRecord);
        for (std::size_t i = 0; i < used; ++i) take();
        return true;
    }
    // A name whose characters are all in the file.
    bool readName(std::string& name) {
        name.clear();
        const int b = peek();
        if (b < 0) return fail(kBadRecord);
        if (!ieee::isNameStart(b)) {
            take();
            return fail(kBadString);
        }
        const std::size_t at = static_cast<std::size_t>(position());
        std::size_t head = 0;
        uint32_t length = 0;
        if (ieee::decodeNameLength(m_file->image_bytes + at, m_file->image_size - at, length, head) != ieee::Item::Ok ||
            at + head + length > m_file->image_size)
            return fail(kBadRecord);
        name = m_lib.om_get_name(m_file);
        return true;
    }
    // A number when one follows, as a signed byte; else 0.
    bool readOptionalByteNumber(int8_t& value) {
        value = 0;
        if (!isNumberNext()) return true;
        uint32_t n = 0;
        if (!readNumber(n)) return false;
        value = static_cast<int8_t>(n & 0xFF);
        return true;
    }
    bool skipOptionalNumbers(int most) {
        uint32_t unused = 0;
        for (int i = 0; i < most && isNumberNext(); ++i)
            if (!readNumber(unused)) return false;
        return true;
    }
    bool skipNumbers(int count) {
        uint32_t unused = 0;
        for (int i = 0; i < count; ++i)
            if (!readNumber(unused)) return false;
        return true;
    }
    bool checkIndex(uint32_t index, uint32_t current) {
        return index == 0 || index == current || fail(kBadSymbolIndex);
    }

    // Reads a part from its offset to the next part's; a part at 0 is
    // missing.
    template <class Record>
    bool readPart(uint32_t start, Record record) {
        if (start == 0) {
            m_report.m_flags |= kNoDebugInfo;
            return true;
        }
        if (start > m_file->image_size || !m_lib.om_seek(m_file, static_cast<long>(start))) return fail(kBadRecord);
        uint32_t end = 0xFFFFFFFFu;
        for (uint32_t w : m_parts)
            if (w > start && w < end) end = w;
        while (static_cast<uint64_t>(position()) < end) {
            if (peek() < 0) {
                // A part that runs to the end of the file ends there.
                if (end == 0xFFFFFFFFu) return true;
                return fail(kBadRecord);
            }
            if (!record()) return false;
        }
        return true;
    }

    // --- the section part ---
    bool sectionRecord() {
        int record = 0;
        if (!readByte(record)) return false;
        switch (record) {
            case ol::om::ST: return sectionType();
            case ol::om::AS:
            case ol::om::SA:
            case ol::om::SPACE:
            case ol::om::COPY:
            case ol::om::GROUP: return skipFields();
            default: return fail(kBadRecord);
        }
    }
    // Letters, then numbers and names until a byte that starts neither.
    bool skipFields() {
        while (isLetterByte(peek())) take();
        for (;;) {
            const int b = peek();
            if (b < 0) return true;
            if (ieee::isNumberStart(b)) {
                uint32_t unused = 0;
                if (!readNumber(unused)) return false;
            } else if (b == ieee::kLongName1 || b == ieee::kLongName2) {
                std::string unused;
                if (!readName(unused)) return false;
            } else {
                return true;
            }
        }
    }
    bool sectionType() {
        uint32_t index = 0;
        if (!readNumber(index)) return false;
        const bool stored = index < static_cast<uint32_t>(kSectionSlots);
        if (stored) {
            m_report.m_sections[index].used = true;
            m_report.m_highestSection = std::max(m_report.m_highestSection, static_cast<int>(index));
        }
        // The type letters; a "C" takes one more byte.
        while (isLetterByte(peek())) {
            const int letter = take();
            if (letter == kLetterC && peek() >= 0) take();
        }
        if (!ieee::isNameStart(peek())) return true;
        std::string name;
        if (!readName(name)) return false;
        uint32_t numbers[3] = {0, 0, 0};
        for (int i = 0; i < 3 && isNumberNext(); ++i)
            if (!readNumber(numbers[i])) return false;
        if (!stored) return true;
        Section& slot = m_report.m_sections[index];
        slot.name = name.substr(0, 19);
        slot.number = static_cast<int8_t>(numbers[2] & 0xFF);
        m_defaultGroup = static_cast<int16_t>(index);
        return true;
    }

    // --- the debug part ---
    bool debugRecord() {
        int record = 0;
        if (!readByte(record)) return false;
        switch (record) {
            case ol::om::BB: return blockBegin();
            case ol::om::BE: return blockEnd();
            case ol::om::NN: return nameRecord();
            case ol::om::AT: return attributeRecord();
            case ol::om::AS: return valueRecord();
            case ol::om::TY: return typeSequence();
            case ol::om::CS: {
                uint32_t unused = 0;
                return readNumber(unused) && expectByte(ol::om::CR);
            }
            default: return fail(kBadRecord);
        }
    }

    bool blockBegin() {
        uint32_t type = 0;
        if (!readNumber(type)) return false;
        if (type != 11) {
            if (m_blocks.size() >= kMostBlocks) return fail(kNestingOverflow);
            m_blocks.push_back(static_cast<uint8_t>(type));
        }
        uint32_t unused = 0;
        std::string name, second;
        int8_t byte = 0;
        switch (type) {
            case 1:
            case 2: return readNumber(unused) && readName(name);
            case 3:
                if (!readNumber(unused) || !readName(name)) return false;
                m_moduleFile = name;
                m_procedure.clear();
                return true;
            case 10:
                if (!readNumber(unused) || !readName(name) || !readName(second) || !readNumber(unused)) return false;
                // The linker writes the optional name only in a long form, so
                // that it cannot be taken for one of the numbers after it.
                if ((peek() == ieee::kLongName1 || peek() == ieee::kLongName2) && !readName(second)) return false;
                if (!skipOptionalNumbers(6)) return false;
                m_moduleFile = name;
                m_procedure.clear();
                return true;
            case 4:
            case 6:
                if (!readNumber(unused) || !readName(name) || !skipNumbers(3) || !readOptionalByteNumber(byte))
                    return false;
                m_procedure = name + (type == 4 ? "G" : "(L) ");
                return true;
            case 5:
                if (!readNumber(unused) || !readName(name) || !skipOptionalNumbers(6)) return false;
                m_inLineBlock = true;
                return true;
            case 11: {
                // The linker writes the section's name before its numbers.
                if (!readNumber(unused) || !readName(name) || !skipNumbers(3) || !readOptionalByteNumber(byte))
                    return false;
                m_moduleSection = 0;
                for (int i = kSectionSlots - 1; i >= 0; --i)
                    if (m_report.m_sections[static_cast<std::size_t>(i)].used &&
                        m_report.m_sections[static_cast<std::size_t>(i)].number == byte) {
                        m_moduleSection = static_cast<int16_t>(i);
                        break;
                    }
                return true;
            }
            default: return fail(kBadRecord);
        }
    }

    bool blockEnd() {
        m_inLineBlock = false;
        if (!m_blocks.empty() && m_blocks.back() == 10 && isNumberNext()) {
            uint32_t unused = 0;
            return readNumber(unused);
        }
        if (m_blocks.empty()) return fail(kBlockMismatch);
        const uint8_t type = m_blocks.back();
        m_blocks.pop_back();
        if (type == 3 || type == 10) m_moduleFile.clear();
        if (type == 4 || type == 6) {
            m_procedure.clear();
            uint32_t unused = 0;
            return readNumber(unused);
        }
        return true;
    }

    void finishEntry() {
        if (m_current && !m_current->name.empty()) m_report.m_entries.push_back(std::move(*m_current));
        m_current.reset();
    }

    bool nameRecord() {
        uint32_t index = 0;
        std::string name;
        if (!readNumber(index) || !readName(name)) return false;
        m_symbolIndex = index;
        finishEntry();
        m_current.emplace();
        m_current->name = std::move(name);
        m_current->group = m_defaultGroup;
        m_current->file = m_moduleFile;
        m_current->procedure = m_procedure;
        m_pendingSection = 0;
        return true;
    }

    Entry& current() {
        if (!m_current) m_current.emplace();
        return *m_current;
    }

    bool attributeRecord() {
        uint32_t index = 0, type = 0, attribute = 0, n = 0;
        if (!expectByte(0xCE) || !readNumber(index) || !checkIndex(index, m_symbolIndex) || !readNumber(type) ||
            !readNumber(attribute))
            return false;
        Entry& entry = current();
        int8_t byte = 0;
        std::string name;
        switch (attribute) {
            case 1:
            case 13:
                if (!readNumber(n)) return false;
                entry.frameOrRegister = static_cast<int32_t>(n);
                entry.group = kFrameGroup;
                break;
            case 2:
            case 14:
                if (!readNumber(n)) return false;
                entry.frameOrRegister = static_cast<int32_t>(n);
                entry.group = kRegisterGroup;
                break;
            case 3:
            case 4:
            case 8: break;
            case 5: entry.value = 0; break;
            case 6:
                if (!readOptionalByteNumber(byte)) return false;
                break;
            case 7:
                if (!skipNumbers(2) || !readOptionalByteNumber(byte) || !skipOptionalNumbers(1)) return false;
                break;
            case 12: {
                uint32_t form = 0;
                if (!readNumber(n) || !readNumber(form) || !readNumber(n) || !readOptionalByteNumber(byte) ||
                    !skipOptionalNumbers(1))
                    return false;
                if (form != 0 && form != 3 && form != 5) return fail(kBadRecord);
                m_pendingSection = byte;
                break;
            }
            case 16:
                if (!readNumber(n) || !skipOptionalNumbers(2)) return false;
                if (isNameNext() && !readName(name)) return false;
                break;
            case 19:
                entry.group = m_moduleSection;
                if (!readNumber(n) || !skipOptionalNumbers(1)) return false;
                break;
            case 9:
            case 10:
            case 11:
            case 36:
            case 62:
            case 63:
            case 64:
            case 65: break;
            default: return fail(kBadRecord);
        }
        entry.kind = attribute == 19 ? -19 : static_cast<int32_t>(attribute);
        return true;
    }

    bool valueRecord() {
        uint32_t index = 0, value = 0;
        if (!expectByte(0xCE) || !readNumber(index) || !checkIndex(index, m_symbolIndex) || !readNumber(value))
            return false;
        if (m_inLineBlock) return true;
        Entry& entry = current();
        if (m_pendingSection != 0) {
            for (int i = 0; i <= m_report.m_highestSection; ++i) {
                const Section& slot = m_report.m_sections[static_cast<std::size_t>(i)];
                if (slot.used && slot.number == m_pendingSection) {
                    entry.group = static_cast<int16_t>(i);
                    break;
                }
            }
        }
        entry.value = value;
        return true;
    }

    // A type definition and the records that belong to it, checked by the
    // state table and otherwise skipped.
    bool typeSequence() {
        uint32_t unused = 0, a = 0;
        if (!readNumber(unused) || !expectByte(0xCE) || !readNumber(a)) return false;
        int state = 0;
        for (;;) {
            int record = 0;
            if (!readByte(record)) return false;
            int cls = 0;
            uint32_t index = 0;
            if (record == ol::om::TY) {
                uint32_t code = 0;
                if (!readNumber(code) || !expectByte(0xCE) || !readNumber(index)) return false;
                if (index != 0 && index != a) return fail(kBadSymbolIndex);
                cls = typeClass(code);
            } else if (record == ol::om::NN) {
                std::string name;
                if (!readNumber(a) || !readName(name)) return false;
                cls = 0;
            } else if (record == ol::om::AS) {
                uint32_t value = 0;
                if (!expectByte(0xCE) || !readNumber(index) || !checkIndex(index, a) || !readNumber(value))
                    return false;
                cls = 5;
            } else {
                return fail(kBadRecord);
            }
            const int next = kTypeStates[state][cls];
            if (next == E) return fail(kBadTypeDefinition);
            if (next == D) return true;
            state = next;
        }
    }

    OmfSymbolReport& m_report;
    ol::OmContext& m_lib;
    ol::OmModule* m_file;
    uint32_t m_parts[8] = {};
    std::vector<uint8_t> m_blocks;
    std::optional<Entry> m_current;
    std::string m_moduleFile;
    std::string m_procedure;
    int16_t m_moduleSection = 0;
    int16_t m_defaultGroup = 0;
    uint32_t m_symbolIndex = 0;
    bool m_inLineBlock = false;
    int8_t m_pendingSection = 0;
};

OmfSymbolReport::OmfSymbolReport(std::string fileName) : m_fileName(std::move(fileName)) {}

void OmfSymbolReport::emit(const std::string& line, bool error) {
    if (m_sink) return m_sink(line, error);
    CommandInterpreter& interp = CommandInterpreter::current();
    if (interp.isCommandCaptured()) {
        for (char c : line) {
            if (c == '\n') interp.resultText() += "\r\n";
            else interp.resultText() += c;
        }
        interp.resultText() += "\r\n";
        return;
    }
    if (error) commandPrintf(COMMAND_ERROR, "%s", line.c_str());
    else commandPrintf(COMMAND_OUTPUT, "%s\n", line.c_str());
}

std::string OmfSymbolReport::sectionName(int index) const {
    if (index < 0 || index >= static_cast<int>(m_sections.size())) return std::string();
    const Section& s = m_sections[static_cast<std::size_t>(index)];
    return s.used ? s.name : std::string();
}

void OmfSymbolReport::reportFlags(long position) {
    char text[160];
    for (const FlagMessage& m : kFlagMessages) {
        if (!(m_flags & m.flag)) continue;
        std::snprintf(text, sizeof text, m.text, static_cast<unsigned long>(position));
        emit(text, true);
    }
    if (m_flags & kNoDebugInfo) emit("No debug information found", true);
}

bool OmfSymbolReport::readFile() {
    m_flags = 0;
    m_entries.clear();
    m_sections.assign(kSectionSlots, Section());
    m_highestSection = -1;
    std::string path = m_fileName;
    XuPath::toSlashes(path);
    if (!path.empty() && XuPath::extensionOf(XuPath::fileNameOf(path)).empty()) path += ".lod";
    std::string full;
    if (path.empty() || !XuPath::makeAbsolute(path, XuPath::currentDirectory(true), full)) {
        emit(formatted("Bad filename \"%s\"", m_fileName), true);
        return false;
    }
    QuietHost host;
    ol::OmContext lib(host);
    lib.read_whole_files = true;
    ol::OmModule* file = XuFile::exists(full) ? lib.open_module(1, full, "rb") : nullptr;
    if (!file || !file->image_bytes) {
        if (file) lib.close_module(file);
        emit(formatted("Can't open file \"%s\"", full), true);
        return false;
    }
    Walk walk(*this, lib, file);
    const bool ok = walk.readHeader() && walk.readSectionPart() && walk.readDebugPart();
    const long position = walk.position();
    lib.close_module(file);
    if (!ok) {
        if (!(m_flags & ~kNoDebugInfo)) m_flags |= kBadRecord;
        reportFlags(position);
        return false;
    }
    if (m_flags & kNoDebugInfo) emit("No debug information found", true);
    return true;
}

void OmfSymbolReport::sortEntries(std::vector<Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.group != b.group) return a.group > b.group;
        return a.value > b.value;
    });
}

std::string OmfSymbolReport::headingOf(int16_t group, int line) const {
    static const char* const kUnderline = "======== ========                        ====               =========";
    if (group == kFrameGroup) {
        const char* lines[] = {"\n======== FRAME-BASED VARIABLES ======================================",
                               "VARIABLE  OFFSET                         FILE               PROCEDURE", kUnderline};
        return lines[line];
    }
    if (group == kRegisterGroup) {
        const char* lines[] = {"\n======== REGISTER VARIABLES =========================================",
                               "VARIABLE REGISTER                        FILE               PROCEDURE", kUnderline};
        return lines[line];
    }
    const std::string name = sectionName(group);
    if (!name.empty()) {
        if (line == 0) return formatted("\n======== SPACE: %-8s ============================================", name);
        return line == 1 ? "VARIABLE LOCATION                        FILE               PROCEDURE" : kUnderline;
    }
    const char* lines[] = {"\n======== PROCEDURES ====================================================",
                           "VARIABLE LOCATION                        FILE",
                           "======== ========                        ===="};
    return lines[line];
}

std::string OmfSymbolReport::lineOf(const Entry& e) const {
    char buffer[64];
    std::string line = formatted("%-31s ", e.name);
    if (e.group == kFrameGroup) {
        if (e.frameOrRegister < 0)
            std::snprintf(buffer, sizeof buffer, "-%07lx ",
                          static_cast<unsigned long>(-static_cast<int64_t>(e.frameOrRegister)));
        else std::snprintf(buffer, sizeof buffer, "%08lx ", static_cast<unsigned long>(e.frameOrRegister));
        line += buffer;
    } else if (e.group == kRegisterGroup) {
        const DebugRegister* reg = nullptr;
        line += findDebugRegisterByNumber(e.frameOrRegister, &reg) && reg ? formatted("%-8s ", reg->name)
                                                                          : std::string("UNKNOWN ");
    } else {
        std::snprintf(buffer, sizeof buffer, "%08lx ", static_cast<unsigned long>(e.value));
        line += buffer;
    }
    if (!e.file.empty()) {
        const std::size_t cut = e.file.find_last_of("/\\:");
        line += formatted("%-18s ", cut == std::string::npos ? e.file : e.file.substr(cut + 1));
    }
    const bool named = e.group == kFrameGroup || e.group == kRegisterGroup || !sectionName(e.group).empty();
    if (!e.procedure.empty() && named) line += formatted("%-18s", e.procedure);
    return line;
}

void OmfSymbolReport::writeReport() {
    m_entries.clear();
    if (m_fileName.empty()) return;
    if (!m_sink) CommandInterpreter::current().clearResultText();
    readFile();
    std::vector<Entry> entries;
    entries.swap(m_entries);
    sortEntries(entries);
    bool first = true;
    int16_t group = 0;
    for (const Entry& e : entries) {
        if (first || e.group != group) {
            for (int i = 0; i < 3; ++i) emit(headingOf(e.group, i), false);
            group = e.group;
            first = false;
        }
        emit(lineOf(e), false);
    }
}

void dumpOmfSymbols(const std::string& fileName) {
    OmfSymbolReport report(fileName);
    report.writeReport();
}

}  // namespace velmora::cmdactions
