// The memory view logic and the memory windows.
#include "memorydisplay.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "configuration.h"
#include "debugaccess.h"
#include "debugstate.h"
#include "project.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xcpuregistry.h"
#include "xappoptions.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xustring.h"

namespace {

// Ignores case for single-byte characters. The casts keep bytes above 0x7F from reaching tolower
// as negative numbers, which is undefined.
bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The character column's view of the two digits at the given place: "41" gives 'A', "0A" gives
// '.'. A missing digit or a dash counts as 0, so an unread cell also shows '.'.
char shownByte(const std::string& text, std::size_t at) {
    auto digit = [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) ? std::strtol(std::string(1, c).c_str(), nullptr, 16) : 0;
    };
    const int high = at < text.size() ? static_cast<int>(digit(text[at])) : 0;
    const int low = at + 1 < text.size() ? static_cast<int>(digit(text[at + 1])) : 0;
    const int byte = high * 16 + low;
    return byte >= 0x20 && byte <= 0x7F ? static_cast<char>(byte) : '.';
}

// Guards the count of bars that use the shared table, and the filling and clearing that go with
// it.
std::mutex& sharedLock() {
    static std::mutex lock;
    return lock;
}
// Raised by each MemoryBar::loadSpacesFromLinker and lowered by each resetData, so the two calls
// must stay paired.
int g_spaceListUsers = 0;

}  // namespace

// ---------------------------------------------------------------------------
// MemoryDisplayBase

MemoryDisplayBase::MemoryDisplayBase() : m_table(&sharedSpaces()) {}

// One table serves every display in the program; the constructor points m_table at it.
SpaceTable& MemoryDisplayBase::sharedSpaces() {
    static SpaceTable table;
    return table;
}

// The pointer leads into the shared table and lasts only as long as the entry. Fetch it again
// after anything that may change the chosen space or clear the table.
const DisplaySpace* MemoryDisplayBase::currentSpace() const {
    auto it = m_table->find(m_spaceName);
    return it == m_table->end() ? nullptr : &it->second;
}

int MemoryDisplayBase::addressDigits() const {
    const DisplaySpace* s = currentSpace();
    // Rounds up to whole digits: 16 bits give 15 / 4 + 1 = 4, and 17 bits give 5.
    return s ? (s->addressBits - 1) / 4 + 1 : 0;
}

int MemoryDisplayBase::digitsPerUnit() const {
    const DisplaySpace* s = currentSpace();
    return s ? s->unitBits / 4 : 2;
}

void MemoryDisplayBase::showError(const std::string& text) {
    if (!XCoreConfig::exists()) return;
    CoreRef core;
    core->getPromptRouter()->showMessage(text, XPROMPT_ERROR);
}

// Fills the table once, from the CPU's memory space groups, narrowed or widened by the active
// configuration's linker options. A table that already has entries is left alone, so new linker
// settings show only after resetData has emptied it.
void MemoryDisplayBase::loadSpacesFromLinker() {
    std::lock_guard<std::recursive_mutex> lock(m_cellMutex);
    if (!m_table->empty() || !XCoreConfig::exists()) return;
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    XCpu* cpu = cpus ? cpus->getCpu(m_cpuName) : nullptr;
    XProjectRegistry* projects = core->getProjectRegistry();
    Project* project =
        projects ? dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath())) : nullptr;
    Configuration* configuration = project ? project->getActiveConfiguration() : nullptr;
    // cpu can be set only when cpus is, so the registry needs no further test below.
    if (!cpu || !configuration) return;
    const int family = cpus->getFamilyNumber();
    std::vector<std::string> groups;
    cpu->getMemorySpaceGroupNames(groups);
    for (const std::string& group : groups) {
        std::vector<int> ids;
        std::string displayPrefix, workingPrefix;
        if (!cpu->getMemorySpaceGroup(group, ids, displayPrefix, workingPrefix)) continue;
        DisplaySpace entry;
        // The '#' belongs to the stored prefix: address parsing cuts a text just after its '#' and
        // compares that whole piece.
        entry.displayPrefix = displayPrefix + "#";
        entry.workingPrefix = workingPrefix + "#";
        bool found = false;
        // The flash data storage group needs the peripheral library, which
        // offers none here: it is left out.
        if (equalsNoCase(group, "FBDS")) continue;
        for (int id : ids) {
            XCpuMemorySpace space;
            if (!cpu->getMemorySpace(id, space)) continue;
            uint32_t lower = 0, upper = 0;
            space.getRange(lower, upper);
            std::string option;
            // Without a linker option the space keeps the range the CPU reports.
            if (configuration->getOption("Linker", space.getName(), option) && !option.empty()) {
                std::vector<std::string> tokens;
                XuString::tokenize(option, tokens, ",:;");
                bool firstToken = true;
                for (const std::string& token : tokens) {
                    std::vector<std::string> parts;
                    XuString::tokenize(token, parts, "-");
                    // A piece that is not a low-high pair is skipped, and the first good pair
                    // still counts as the first.
                    if (parts.size() != 2) continue;
                    const uint32_t low = static_cast<uint32_t>(std::strtoul(parts[0].c_str(), nullptr, 16));
                    const uint32_t high = static_cast<uint32_t>(std::strtoul(parts[1].c_str(), nullptr, 16));
                    // A lower bound of 0 stays 0 whatever the linker says, except for family 1.
                    // With "2000-23FF,3000-37FF" a space starting at 0 becomes 0-37FF; one
                    // starting at 100 becomes 2000-37FF, gap included.
                    const bool keepLower = lower == 0 && family != 1;
                    // The first pair replaces the CPU's upper limit, even with a smaller one;
                    // later pairs can only widen the range.
                    if (firstToken) {
                        upper = high;
                        if (!keepLower) lower = low;
                        firstToken = false;
                    } else {
                        if (high > upper) upper = high;
                        if (low < lower && !keepLower) lower = low;
                    }
                }
            }
            entry.members[id] = space.getName();
            // Spaces of one group are shown as a single range, so the entry takes the lowest
            // start, the highest end and the widest address and unit among its members.
            if (!found) {
                entry.lower = lower;
                entry.upper = upper;
                entry.addressBits = space.getAddressSize();
                entry.unitBits = space.getMauSize();
            } else {
                entry.lower = std::min(entry.lower, lower);
                entry.upper = std::max(entry.upper, upper);
                entry.addressBits = std::max(entry.addressBits, space.getAddressSize());
                entry.unitBits = std::max(entry.unitBits, space.getMauSize());
            }
            found = true;
            // A bare "#" means the group named no prefix, so the space lends its own.
            if (entry.displayPrefix == "#") entry.displayPrefix = space.getPrefix() + "#";
            if (entry.workingPrefix == "#") entry.workingPrefix = space.getPrefix() + "#";
        }
        // A group in which no space could be read gets no entry.
        if (!found) continue;
        std::string name = group;
        // The capitalized name is the table's key, so lookups by m_spaceName need this spelling;
        // selectSpace accepts other spellings and stores the key.
        XuString::capitalize(name);
        (*m_table)[name] = entry;
    }
}

// Rebuilds the list of visible names and repairs the choice on the way: the start is pulled into
// the chosen space's range, or the table's first entry is taken when the chosen name is not among
// the visible ones.
void MemoryDisplayBase::fillSpaceList() {
    std::lock_guard<std::recursive_mutex> lock(m_cellMutex);
    m_spaceList.clear();
    bool matched = false;
    for (const auto& [name, space] : *m_table) {
        if (!space.visible) continue;
        m_spaceList.push_back(name);
        if (name == m_spaceName) {
            matched = true;
            m_start = std::clamp(m_start, space.lower, space.upper);
        }
    }
    if (!matched && !m_table->empty()) {
        m_spaceName = m_table->begin()->first;
        m_start = m_table->begin()->second.lower;
    }
}

// Does nothing when the named space is already chosen. An unknown or empty name ends up at the
// table's first entry, so a display with a filled table always comes out with a space.
void MemoryDisplayBase::selectSpace(const std::string& name) {
    if (!currentSpace()) {
        // The first choice: the named space, else the first.
        if (m_table->empty()) return;
    } else if (name == m_spaceName && !name.empty()) {
        return;
    }
    // Must come before the name changes, since writeEdits builds its target addresses from the
    // current space and m_start.
    writeEdits();
    std::string chosen = m_table->empty() ? std::string() : m_table->begin()->first;
    for (const auto& entry : *m_table)
        if (equalsNoCase(entry.first, name)) chosen = entry.first;
    m_spaceName = chosen;
    // A start that also lies within the new space is kept, so switching can stay at the same
    // address.
    if (const DisplaySpace* s = currentSpace())
        if (m_start < s->lower || m_start > s->upper) m_start = s->lower;
    // Without this the next fetch would compare the new space's values with the old ones and mark
    // them as changed.
    clearCells();
    lockedFetch(false);
    redisplay();
}

// Anything but "16" and "8" becomes "Auto". An empty text is never taken as unchanged, so it
// always leads to a fetch.
void MemoryDisplayBase::setRowSize(const std::string& text) {
    if (text == m_rowSize && !text.empty()) return;
    m_rowSize = text == "16" ? "16" : text == "8" ? "8" : "Auto";
    // Edits go out before their cells are dropped; the new row size takes effect in fetchRows,
    // which works out m_unitsPerRow.
    writeEdits();
    clearCells();
    lockedFetch(false);
    redisplay();
}

// A printf format that pads to the space's width, "%04X" for 16 address bits. It is empty without
// a table and unpadded while no space is chosen.
std::string MemoryDisplayBase::addressFormat() const {
    if (m_table->empty()) return std::string();
    if (!currentSpace()) return "%X";
    return "%0" + std::to_string(addressDigits()) + "X";
}

// The display form is what the user reads and types; the working form is what goes to DebugAccess.
// With the prefix "C#" and four digits, 0x1F becomes "C#001F".
std::string MemoryDisplayBase::formatAddress(uint32_t address, bool working) const {
    const DisplaySpace* s = currentSpace();
    if (!s) return std::string();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*X", addressDigits(), address);
    return (working ? s->workingPrefix : s->displayPrefix) + buffer;
}

namespace {
// At most digits hexadecimal digits; an unreadable text gives 0.
uint32_t scanHex(const std::string& text, int digits) {
    uint32_t value = 0;
    int n = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // Stops at the first character that is no hex digit or when the width is used up: with four
    // digits "12345" is read as 0x1234. A width of 0 or less sets no limit.
    for (; i < text.size() && (digits <= 0 || n < digits); ++i, ++n) {
        const char c = text[i];
        if (!std::isxdigit(static_cast<unsigned char>(c))) break;
        value = value * 16 + static_cast<uint32_t>(
                                 std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    return value;
}
}  // namespace

// Reads an address without complaint or range check: an empty text gives the space's last address,
// and a prefix other than the current space's gives its first. The prefix must match in case here,
// unlike in parseAddressEntry.
uint32_t MemoryDisplayBase::parseAddressText(const std::string& text) const {
    const DisplaySpace* s = currentSpace();
    if (m_table->empty() || !s) return 0;
    if (text.empty()) return s->upper;
    std::string rest = text;
    const std::size_t hash = text.find('#');
    if (hash != std::string::npos) {
        if (text.substr(0, hash + 1) != s->displayPrefix) return s->lower;
        rest = text.substr(hash + 1);
    }
    return scanHex(rest, addressDigits());
}

// Takes the address box. A prefix that belongs to another space switches to that space first; the
// number is then read at that space's width and must lie in its range.
bool MemoryDisplayBase::parseAddressEntry() {
    if (!currentSpace()) return false;
    std::string text = m_addressBox;
    const std::size_t hash = text.find('#');
    if (hash != std::string::npos) {
        const std::string prefix = text.substr(0, hash + 1);
        if (!equalsNoCase(prefix, currentSpace()->displayPrefix)) {
            std::string other;
            for (const auto& [name, space] : *m_table)
                if (equalsNoCase(space.displayPrefix, prefix)) other = name;
            if (other.empty()) {
                showError("Invalid address prefix");
                // Fetching and drawing again puts the window back in step with the unchanged
                // address.
                lockedFetch(false);
                redisplay();
                return false;
            }
            selectSpace(other);
        }
        text = text.substr(hash + 1);
    }
    // Looked up anew because selectSpace may have changed the current space.
    const DisplaySpace* s = currentSpace();
    const long long value = scanHex(text, addressDigits());
    // Both limits are included. An address outside leaves m_start alone, but a space chosen by its
    // prefix stays chosen.
    if (value >= static_cast<long long>(s->lower) && value <= static_cast<long long>(s->upper)) {
        if (static_cast<uint32_t>(value) != m_start) {
            m_start = static_cast<uint32_t>(value);
            clearCells();
            lockedFetch(false);
            redisplay();
        }
        return true;
    }
    showError("Address out of range");
    return false;
}

// Does nothing at the end of a session or without spaces. It makes a first choice if there is
// none, sends pending edits and then reads the rows.
void MemoryDisplayBase::fetch(bool redisplayAfter) {
    if (debugwin::sessionEnding() || m_table->empty()) return;
    if (!currentSpace()) {
        // Only the choice is made here; the list is the redisplay's.
        std::lock_guard<std::recursive_mutex> lock(m_cellMutex);
        for (const auto& entry : *m_table)
            if (entry.second.visible) {
                m_spaceName = entry.first;
                m_start = entry.second.lower;
                break;
            }
        if (!currentSpace()) return;
    }
    // Must precede the read: fetchRows overwrites the cell texts and resets their edited marks,
    // which would lose what the user typed.
    writeEdits();
    fetchRows(m_start);
    if (redisplayAfter) {
        lockedFetch(false);
        redisplay();
    }
}

// Reads one window of memory from the address into m_cells. While the target runs the old cells
// stay. A failed read empties them, and redisplay then shows the unavailable text.
void MemoryDisplayBase::fetchRows(uint32_t address) {
    std::lock_guard<std::recursive_mutex> lock(m_cellMutex);
    const DisplaySpace* s = currentSpace();
    if (!s || debugwin::targetRunning()) return;
    if (address > s->upper || address < s->lower) address = s->lower;
    const bool moved = address != m_start;
    m_start = address;
    m_addressText = formatAddress(m_start, false);
    const std::string readAddress = formatAddress(m_start, true);
    // The width left for units after the prefix, the address digits and the two blanks behind
    // them.
    const int available = std::max(1, m_columns - static_cast<int>(s->displayPrefix.size()) - addressDigits() - 2);
    int perRow = (m_rowSize.empty() || m_rowSize == "Auto") ? available / charsPerUnit() : std::atoi(m_rowSize.c_str());
    // At least one unit per row even in a very narrow window; other methods divide by this number.
    perRow = std::max(1, perRow);
    m_unitsPerRow = perRow;
    // One row fewer than the window has, as the column header takes the first. A window of one row
    // reads nothing.
    long long count = static_cast<long long>(m_rows - 1) * perRow;
    if (count <= 0) return;
    // The count is cut at the end of the space. With one byte per unit, a start of FFF0 and an
    // upper limit of FFFF, 128 wanted units become 16.
    const int bpu = bytesPerUnit();
    if (static_cast<unsigned long long>(m_start) + static_cast<unsigned long long>(bpu) * count > s->upper)
        count = (static_cast<long long>(s->upper) - m_start + 1) / bpu;
    std::string values;
    const bool ok = count > 0 && !s->flashStorage &&
                    DebugAccess::current().readUnits(readAddress, values, static_cast<unsigned>(count), s->unitBits);
    // Blanks are dropped so that unit i begins at digit i * dpu however the answer was spaced.
    std::string digits;
    for (char c : values)
        if (c != ' ') digits += c;
    if (!ok || digits.empty()) {
        m_cells.clear();
        return;
    }
    // After a move the old cells belong to other addresses and must not serve for the comparison
    // below.
    if (moved) m_cells.clear();
    const int dpu = digitsPerUnit();
    // Rounded up to whole rows, which the mask and the position sums count on: 20 units at 16 per
    // row give 32 cells, the last 12 filled with dashes.
    const std::size_t total = static_cast<std::size_t>((count + perRow - 1) / perRow * perRow);
    m_cells.resize(total);
    for (std::size_t i = 0; i < total; ++i) {
        MemoryCell& cell = m_cells[i];
        if (static_cast<long long>(i) < count) {
            const std::string text =
                digits.size() >= (i + 1) * dpu ? digits.substr(i * dpu, dpu) : std::string(dpu, '-');
            // Changed means different from the previous fetch; a cell still holding "?" has
            // nothing to be compared with.
            cell.changed = cell.text != "?" && cell.text != text;
            cell.text = text;
        } else {
            cell.text = std::string(dpu, '-');
            cell.changed = false;
        }
        cell.edited = false;
    }
}

void MemoryDisplayBase::clearCells() {
    std::lock_guard<std::recursive_mutex> lock(m_cellMutex);
    m_cells.clear();
}

// Just the cell texts with a blank between them. Addresses, header and line breaks come from the
// mask, so the cells here and in buildMaskText must be walked in the same order.
std::string MemoryDisplayBase::buildDataText() const {
    std::string text;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        if (i) text += ' ';
        text += m_cells[i].text;
    }
    return text;
}

// Lays out the header and one line per row, and records in each cell where it stands in the shown
// text. Colouring, edits and mouse positions use these records, so this must run after each fetch
// and before them.
std::string MemoryDisplayBase::buildMaskText() {
    const DisplaySpace* s = currentSpace();
    if (!s || m_unitsPerRow <= 0) return std::string();
    const int dpu = digitsPerUnit();
    const int a = m_unitsPerRow;
    auto literal = [](std::string text) {
        MaskedEdit::escapeForMask(text);
        return text;
    };
    std::string mask;
    // Counts shown characters and not mask characters, because the backslashes added by
    // escapeForMask take no place on the screen.
    int shown = 0;  // displayed characters so far
    // Indents the column numbers to stand over the units. With a two-character prefix, four
    // address digits and 16 two-digit units the trimmed header is 8 + 15 * 3 + 1 = 54 long, so the
    // first cell starts at 54 + 1 + 8 = 63.
    std::string header(s->displayPrefix.size() + addressDigits() + 2, ' ');
    for (int j = 0; j < a; ++j) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%-*X ", dpu, j);
        header += buffer;
    }
    while (!header.empty() && header.back() == ' ') header.pop_back();
    mask += literal(header);
    shown += static_cast<int>(header.size());
    const std::size_t rows = m_cells.size() / a;
    for (std::size_t r = 0; r < rows; ++r) {
        mask += "\n";
        ++shown;
        // Addresses wrap past the end of the space: with an upper limit of FFFF, FFF8 + 16 is
        // shown as 0008. The sum is made in 64 bits because an upper limit of FFFFFFFF plus one
        // would be 0 in 32.
        const uint64_t modulus = static_cast<uint64_t>(s->upper) + 1;
        const uint32_t rowAddress = static_cast<uint32_t>((static_cast<uint64_t>(m_start) + r * a) % modulus);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%0*X", addressDigits(), rowAddress);
        const std::string address = s->displayPrefix + buffer + "  ";
        mask += literal(address);
        shown += static_cast<int>(address.size());
        std::string chars;
        for (int j = 0; j < a; ++j) {
            MemoryCell& cell = m_cells[r * a + j];
            cell.start = shown;
            cell.end = shown + dpu;
            // A cell of dashes has no value, so it gets literal blanks the user cannot type over;
            // the others get hex input positions.
            const bool none = cell.text.find_first_not_of('-') == std::string::npos;
            mask += none ? std::string(dpu, ' ') : std::string(dpu, 'H');
            mask += ' ';
            shown += dpu + 1;
            for (int b = 0; b + 1 < dpu + 1; b += 2) chars += shownByte(cell.text, b);
        }
        mask += ' ';
        ++shown;
        // Must be escaped: a byte that shows as 'H' or '#' would otherwise turn into an input
        // position.
        mask += literal(chars);
        shown += static_cast<int>(chars.size());
    }
    return mask;
}

// The place of a cell's character in the column at the right, or -1 for an index outside the
// cells. With 16 two-digit units the row's first cell gives 16 * 3 + start + 1 = start + 49: past
// all units and the extra blank.
int MemoryDisplayBase::asciiPosition(int i) const {
    if (m_cells.empty() || i < 0 || i >= static_cast<int>(m_cells.size())) return -1;
    const int a = m_unitsPerRow;
    return (a - i % a) * (static_cast<int>(m_cells[i].text.size()) + 1) + m_cells[i].start + (i % a) + 1;
}

uint32_t MemoryDisplayBase::addressOfPosition(int p) const {
    // The recorded cell positions are the reliable source for any width.
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        if (p >= m_cells[i].start && p < m_cells[i].end) return m_start + static_cast<uint32_t>(i);
    const DisplaySpace* s = currentSpace();
    if (!s || m_unitsPerRow <= 0) return 0;
    const int a = m_unitsPerRow;
    const int c = static_cast<int>(s->displayPrefix.size()) + 2 + addressDigits();
    const int g = digitsPerUnit() + 1;
    const int h = c + a * g;
    // The full width of a row: address part, units, extra blank, characters and line break. With c
    // = 8 and 16 one-byte units it is 8 + 48 + 16 + 2 = 74.
    const int e = c + a * g + a * (s->unitBits / 8) + 2;
    if (p < h) return 0;
    const int l = (p - h) / e;
    const int m = std::clamp((p - h) % e, c, h - 1);
    return static_cast<uint32_t>((m - c + 1) / g + l * a) + m_start;
}

// Colours the column numbers in the header and each row's address. It depends on the cell
// positions from buildMaskText: with c = 8 and a first cell at 63, the address run is 55 to 61,
// just short of the two blanks.
void MemoryDisplayBase::colourAddressColumns() {
    const DisplaySpace* s = currentSpace();
    if (!s) return;
    const int c = static_cast<int>(s->displayPrefix.size()) + addressDigits() + 2;
    const int g = digitsPerUnit() + 1;
    for (int j = 0; j < m_unitsPerRow; ++j) m_edit.setCharColour(c + g * j, c + g * j + digitsPerUnit(), kBlue);
    for (std::size_t i = 0; i < m_cells.size(); i += m_unitsPerRow)
        m_edit.setCharColour(m_cells[i].start - c, m_cells[i].start - 2, kBlue);
}

// Marks changed and edited cells both as digits and in the character column. Neighbours are joined
// into one run, which also colours the blanks between them.
void MemoryDisplayBase::colourChangedRuns() {
    std::lock_guard<std::recursive_mutex> lock(m_cellMutex);
    const int a = m_unitsPerRow;
    if (a <= 0) return;
    const int n = static_cast<int>(m_cells.size());
    int i = 0;
    while (i < n) {
        if (!(m_cells[i].changed || m_cells[i].edited)) {
            ++i;
            continue;
        }
        // A run ends with its row, since the next cell lies beyond the character column and the
        // next address.
        int last = i;
        while (last + 1 < n && (last + 1) % a != 0 && (m_cells[last + 1].changed || m_cells[last + 1].edited)) ++last;
        const int hexFrom = m_cells[i].start, hexTo = m_cells[last].end;
        const int charFrom = asciiPosition(i), charTo = asciiPosition(last) + 1;
        // The two parts touch when the run fills the row. With 16 two-digit units the digits end
        // at start + 47 and the characters begin at start + 49, so one run covers both.
        if (charFrom <= hexTo + 2) {
            m_edit.setCharColour(hexFrom, charTo, changedColour);
        } else {
            m_edit.setCharColour(hexFrom, hexTo, changedColour);
            m_edit.setCharColour(charFrom, charTo, changedColour);
        }
        i = last + 1;
    }
}

// Takes the field under the position into its cell and marks it for writeEdits; nothing goes to
// the target yet. Positions that lead to no cell are ignored.
void MemoryDisplayBase::onCellEdited(int position) {
    const std::string field = m_edit.fieldText(m_edit.fieldStart(position));
    const long long index = static_cast<long long>(addressOfPosition(position)) - m_start;
    if (index < 0 || index >= static_cast<long long>(m_cells.size())) return;
    MemoryCell& cell = m_cells[static_cast<std::size_t>(index)];
    // The same value typed again, or only in another case, is no edit and causes no write.
    if (equalsNoCase(field, cell.text)) return;
    cell.text = field;
    cell.edited = true;
    const int at = asciiPosition(static_cast<int>(index));
    // Keeps the character column in step with the typed digits without building the whole mask
    // again.
    if (at >= 0) m_edit.setCharAt(at, shownByte(field, 0));
    colourChangedRuns();
    m_pending = true;
}

// Handles the edit control's notifications. Enter takes in the field and writes at once, a changed
// field is only kept as pending, and a mouse move updates the status address.
void MemoryDisplayBase::onAddressMessage(int kind, int position) {
    if (kind == 0) {
        onCellEdited(position);
        writeEdits();
    } else if (kind == 1) {
        onCellEdited(position);
        colourAddressColumns();
    } else if (kind == 2) {
        std::string status;
        // Only from the first cell to the last is there an address to report; elsewhere the status
        // becomes empty.
        if (!m_cells.empty() && position >= m_cells.front().start && position <= m_cells.back().end) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "0x%0*X", addressDigits(), addressOfPosition(position));
            status = buffer;
        }
        // The callback runs only when the text differs, so moving the mouse within one cell causes
        // no repeated updates.
        if (status != m_statusText) {
            m_statusText = status;
            if (statusChanged) statusChanged();
        }
    }
}

// Clears the status address once; further calls find it empty and do nothing.
void MemoryDisplayBase::mouseOverWindow() {
    if (m_statusText.empty()) return;
    m_statusText.clear();
    if (statusChanged) statusChanged();
}

void MemoryDisplayBase::writeEdits() {
    // While the target runs the edits stay pending, so a later call can still write them.
    if (!m_pending || debugwin::targetRunning()) return;
    const DisplaySpace* s = currentSpace();
    if (!s) return;
    const int dpu = digitsPerUnit();
    std::string run;
    uint32_t runAddress = 0;
    bool lastFailed = false;
    // Writes the collected neighbours in one call. Each unit takes its digits and a blank, so with
    // two-digit units "12 34 " has 6 / 3 = 2 units.
    auto flush = [&] {
        if (run.empty()) return;
        const unsigned count = static_cast<unsigned>(run.size() / (dpu + 1));
        lastFailed = !DebugAccess::current().writeUnits(formatAddress(runAddress, true), run, count, s->unitBits);
        run.clear();
    };
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        MemoryCell& cell = m_cells[i];
        if (cell.edited) {
            // Only the first cell of a run sets the address; the following ones are adjacent to
            // it.
            if (run.empty()) runAddress = m_start + static_cast<uint32_t>(i);
            run += cell.text + " ";
            // A written cell turns from edited to changed, so it keeps its colour and is not sent
            // a second time.
            cell.changed = true;
            cell.edited = false;
        } else {
            // An unedited cell breaks the run, so its address is not written.
            flush();
        }
    }
    if (!run.empty() && !lastFailed) flush();
    m_pending = false;
}

void MemoryDisplayBase::pageUp() {
    const DisplaySpace* s = currentSpace();
    if (!s || m_start == s->lower) return;
    // Before m_start moves, because the addresses of the edits are counted from it.
    writeEdits();
    // Three quarters of the window, so some rows stay in view: 20 rows of 16 units move by 15 * 16
    // = 240.
    const long long step = static_cast<long long>((m_rows * 3) / 4) * m_unitsPerRow;
    // Worked out in signed 64 bits, as a start near 0 minus the step would wrap in 32.
    m_start = static_cast<uint32_t>(std::max(static_cast<long long>(m_start) - step, static_cast<long long>(s->lower)));
    clearCells();
    lockedFetch(false);
    redisplay();
}

void MemoryDisplayBase::pageDown() {
    const DisplaySpace* s = currentSpace();
    if (!s) return;
    writeEdits();
    const long long step = static_cast<long long>((m_rows * 3) / 4) * m_unitsPerRow;
    // Near the end of the space the window stays where it is instead of moving to a shorter step.
    if (static_cast<long long>(m_start) + step < static_cast<long long>(s->upper)) {
        m_start = static_cast<uint32_t>(m_start + step);
        clearCells();
        lockedFetch(false);
        redisplay();
    }
}

// ---------------------------------------------------------------------------
// MemoryBar

MemoryBar::MemoryBar(DebugBarManager& manager, const std::string& title) : BaseDebugBar(manager, title, "MemoryBar") {
    m_toolTip = title;
    m_edit.setAutoAdvance(true);
    // The control reports from the view, so the data lock is taken here for the whole handling of
    // a notification.
    m_edit.notify = [this](int kind, int position) {
        std::lock_guard<std::recursive_mutex> lock(dataLock());
        onAddressMessage(kind, position);
    };
    // Enter may have written memory that other bars show too, so all visible ones are fetched. The
    // constructor's parameter hides the manager() method, hence the explicit this.
    m_edit.afterEnter = [this] { this->manager().fetchVisibleBars(true); };
}

MemoryBar::~MemoryBar() { saveSettings(); }

void MemoryBar::saveSettings() {
    // The section name is set by loadSettings, so a bar that never loaded its settings writes
    // none.
    if (m_section.empty() || !XuSingleton<Core>::exists()) return;
    Core* core = Core::acquire();
    if (AppOptions* options = core->getAppOptions()) {
        const bool registry = !options->hasIniFile();
        options->setString(m_section, "Space", m_savedSpace, registry, std::string());
        options->setString(m_section, "StartAddress", m_savedStartAddress, registry, std::string());
        options->setString(m_section, "ColumnSize", m_savedColumnSize, registry, std::string());
    }
    // Balances the acquire above; a return put in between would have to release as well.
    Core::release();
}

int MemoryBar::spaceListUsers() {
    std::lock_guard<std::mutex> lock(sharedLock());
    return g_spaceListUsers;
}

void MemoryBar::loadSettings() {
    if (!XuSingleton<Core>::exists()) return;
    Core* core = Core::acquire();
    if (AppOptions* options = core->getAppOptions()) {
        const bool registry = !options->hasIniFile();
        // The bar's number is part of the section, so several memory bars keep separate settings.
        // Bar 3 uses "MemoryBar-3" with an ini file and "Debugger\MemoryBar-3" otherwise.
        m_section = (registry ? "Debugger\\MemoryBar-" : "MemoryBar-") + std::to_string(barId());
        m_savedSpace = options->getString(m_section, "Space", "", registry, std::string());
        m_savedStartAddress = options->getString(m_section, "StartAddress", "", registry, std::string());
        m_savedColumnSize = options->getString(m_section, "ColumnSize", "", registry, std::string());
    }
    Core::release();
}

void MemoryBar::loadSpacesFromLinker() {
    std::lock_guard<std::mutex> lock(sharedLock());
    // Counted even when another bar has filled the table already, because resetData lowers the
    // count in any case.
    ++g_spaceListUsers;
    MemoryDisplayBase::loadSpacesFromLinker();
}

// Starts the bar for a session. The order matters: the CPU name is needed to load the spaces, a
// space must be chosen before the saved address can be read, and the row size comes last.
void MemoryBar::clearData() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    if (XCoreConfig::exists()) {
        CoreRef core;
        std::string name;
        if (XCpuRegistry* cpus = core->getCpuRegistry()) cpus->getCurrentCpuName(name);
        setCpuName(name);
    }
    loadSpacesFromLinker();
    // Forgetting the old choice makes selectSpace treat the saved space as a first choice and not
    // as unchanged.
    m_spaceName.clear();
    selectSpace(m_savedSpace);
    // Tested for empty because parseAddressText turns an empty text into the last address of the
    // space.
    if (!m_savedStartAddress.empty()) m_start = parseAddressText(m_savedStartAddress);
    setRowSize(m_savedColumnSize);
}

void MemoryBar::invalidate() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    // Only pending edits are sent here; the cells keep their values for the comparison at the next
    // fetch.
    writeEdits();
}

void MemoryBar::fetchData(bool) {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    fetch(false);
}

// Takes no lock of its own; fetchRows locks m_cellMutex around the cells.
void MemoryBar::lockedFetch(bool redisplayAfter) { fetch(redisplayAfter); }

void MemoryBar::redisplay() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    if (spaces().empty()) {
        m_edit.setPlainText(unavailableText("Memory "));
        invalidateWindow();
        return;
    }
    // First, as it may change the space or pull m_start into range, and the address text is made
    // from both.
    fillSpaceList();
    m_addressText = formatAddress(m_start, false);
    if (!m_cells.empty()) {
        // The mask comes first: it records the cell positions and defines the input positions that
        // setText fills. The colours follow because they need those positions.
        m_edit.setMask(buildMaskText());
        m_edit.setText(buildDataText(), 0, false, true);
        colourChangedRuns();
        colourAddressColumns();
    } else {
        m_edit.setPlainText(unavailableText("Memory "));
    }
    invalidateWindow();
}

// Ends the bar's session: edits are written, the current view is kept for the settings, and the
// last bar to leave empties the shared table.
void MemoryBar::resetData() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    writeEdits();
    m_savedSpace = m_spaceName;
    // Without a space the address would format as an empty text and replace the saved one.
    if (currentSpace()) m_savedStartAddress = formatAddress(m_start, false);
    m_savedColumnSize = m_rowSize;
    // Also now: the program's windows may outlive the settings.
    saveSettings();
    std::lock_guard<std::mutex> shared(sharedLock());
    // The next session then finds an empty table and loads it from the linker options of that
    // time. Setting the count to 0 covers a reset without a load.
    if (--g_spaceListUsers <= 0) {
        g_spaceListUsers = 0;
        spaces().clear();
    }
}

void MemoryBar::resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    BaseDebugBar::resize(width, height);
    {
        std::lock_guard<std::recursive_mutex> lock(dataLock());
        // The layout uses one column fewer than the edit control reports; the number decides how
        // many units fit in an "Auto" row.
        setVisibleSize(m_edit.visibleColumns() - 1, m_edit.visibleRows());
    }
    lockedFetch(false);
    redisplay();
}

// ---------------------------------------------------------------------------
// The context menu and its actions

namespace {
// Kept for the program's run, as the user last chose them.
std::string g_fillValue = "FF";
int g_saveFormat = 1;
int g_loadFormat = 1;

// Pads with zeros to the given width, so 0xFF with four digits becomes "00FF". The buffer has room
// for the eight digits a 32-bit value can need.
std::string hexText(uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
    return buffer;
}

// A text without hex digits gives 0 and no error, so the dialog must have checked it first.
uint32_t hexValue(const std::string& text) { return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16)); }
}  // namespace

// A group of several spaces is represented by its first member; -1 means there is no space to
// name.
int MemoryDisplayBase::currentSpaceId() const {
    const DisplaySpace* s = currentSpace();
    return s && !s->members.empty() ? s->members.begin()->first : -1;
}

bool MemoryDisplayBase::isSpaceProtected() const {
    const DisplaySpace* s = currentSpace();
    // No chosen space counts as protected, which keeps fill and load off the menu.
    return !s || s->flashStorage;
}

// A running target or an ending session turns the actions off but keeps the menu; if the CRC facts
// cannot be had, the menu is not shown at all. Saving stays possible for a protected space, as it
// only reads.
MemoryMenuState MemoryDisplayBase::contextMenu() const {
    MemoryMenuState menu;
    if (debugwin::targetRunning() || debugwin::sessionEnding()) {
        menu.fill = menu.save = menu.load = false;
        return menu;
    }
    bool crcOffered = false;
    int block = 0;
    if (!DebugAccess::current().crcFacts(crcOffered, block)) {
        menu.shown = false;
        return menu;
    }
    const int id = currentSpaceId();
    // Only code, ROM and external ROM have a flash CRC.
    menu.crc = crcOffered && (id == 0 || id == 6 || id == 12);
    if (isSpaceProtected()) menu.fill = menu.load = false;
    return menu;
}

void MemoryDisplayBase::forgetDialogAnswers() {
    // The same values the variables start with; change them together.
    g_fillValue = "FF";
    g_saveFormat = 1;
    g_loadFormat = 1;
}

// Offers the whole space as the range and the last value used, then fills and reads the window
// again. False means cancelled, not possible now, or failed.
bool MemoryDisplayBase::fillMemory(MemoryDialogs& dialogs) {
    const DisplaySpace* s = currentSpace();
    if (m_table->empty() || !s || debugwin::targetRunning()) return false;
    FillMemoryRequest request;
    request.startText = hexText(s->lower, addressDigits());
    request.endText = hexText(s->upper, addressDigits());
    request.addressDigits = addressDigits();
    request.valueDigits = digitsPerUnit();
    request.lower = s->lower;
    request.upper = s->upper;
    request.value = g_fillValue;
    if (!dialogs.askFill(request)) return false;
    for (char& c : request.value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Remembered once the user has accepted, whether or not the fill succeeds.
    g_fillValue = request.value;
    dialogs.setStatus("Filling memory...");
    const bool ok = DebugAccess::current().fillMemory(currentSpaceId(), request.value, hexValue(request.startText),
                                                      hexValue(request.endText));
    dialogs.setStatus("Updating display...");
    // Read back from the target, so the window shows what memory holds now and colours the cells
    // that differ.
    lockedFetch(false);
    redisplay();
    dialogs.setStatus(std::string());
    return ok;
}

bool MemoryDisplayBase::saveMemoryToFile(MemoryDialogs& dialogs) {
    const DisplaySpace* s = currentSpace();
    if (m_table->empty() || !s) return false;
    SaveMemoryRequest request;
    request.format = g_saveFormat;
    request.startText = hexText(s->lower, addressDigits());
    request.endText = hexText(s->upper, addressDigits());
    request.addressDigits = addressDigits();
    request.lower = s->lower;
    request.upper = s->upper;
    // A text file keeps the window's rows: one unit per value.
    request.valuesPerLine = std::max(1, m_unitsPerRow > 0 ? m_unitsPerRow : 16);
    if (!dialogs.askSave(request)) return false;
    g_saveFormat = request.format;
    const uint32_t start = hexValue(request.startText), end = hexValue(request.endText);
    const int perLine = std::max(1, request.valuesPerLine);
    // A value in the file takes its digits and a blank, so two-digit units are 3 characters wide.
    const int width = digitsPerUnit() + 1;
    // Shifts the first line so that the file's columns match the window's. With m_start 100 and 16
    // per line, a start of 105 gives 5, or 15 characters; a start of FD gives (16 - 3) % 16 = 13.
    // The outer remainder turns a full 16 into 0.
    const uint32_t offset = start >= m_start ? (start - m_start) % static_cast<uint32_t>(perLine)
                                             : (perLine - (m_start - start) % static_cast<uint32_t>(perLine)) % perLine;
    const bool ok = DebugAccess::current().saveMemory(request.format, currentSpaceId(), request.fileName,
                                                      width * static_cast<int>(offset), width * perLine, start, end);
    dialogs.setStatus(std::string());
    return ok;
}

bool MemoryDisplayBase::loadMemoryFromFile(MemoryDialogs& dialogs) {
    const DisplaySpace* s = currentSpace();
    if (m_table->empty() || !s) return false;
    LoadMemoryRequest request;
    request.format = g_loadFormat;
    request.startText = hexText(s->lower, addressDigits());
    request.addressDigits = addressDigits();
    request.lower = s->lower;
    request.upper = s->upper;
    if (!dialogs.askLoad(request)) return false;
    g_loadFormat = request.format;
    // The dialog supplies only a start, so the space's upper limit goes along as the end.
    const bool ok = DebugAccess::current().loadMemory(request.format, currentSpaceId(), request.fileName,
                                                      hexValue(request.startText), s->upper);
    dialogs.setStatus("Updating Display...");
    lockedFetch(false);
    redisplay();
    dialogs.setStatus(std::string());
    return ok;
}

void MemoryDisplayBase::showCrc(MemoryDialogs& dialogs) {
    bool offered = false;
    int block = 0;
    // The dialog opens only if the target's facts can be read and name a block size above 0;
    // otherwise nothing happens.
    if (DebugAccess::current().crcFacts(offered, block) && block > 0) dialogs.showCrc(block);
}
