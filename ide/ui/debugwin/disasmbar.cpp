// The Disassembly window's listing, pane, marks, scrolling and commands;
// the debugger's side of it at the end of the file.
#include "disasmbar.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "breakpoint.h"
#include "breakpointmanager.h"
#include "cmdoutput.h"
#include "commandtable.h"
#include "debugger.h"
#include "debuginfo.h"
#include "debugstate.h"
#include "mainframe.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xcpuregistry.h"
#include "xoutputbroker.h"

namespace {

// Turns the debugger's disassembly text into the rows of the Disassembly pane and handles that
// pane's scrolling, marks and commands. A fetch finds the program counter and loads a stretch of
// instructions into one shared listing, keyed by address; a redisplay then builds the pane rows
// from it, puts source lines between them and marks breakpoints and the program counter. A listing
// that has been loaded again must pass through fillPane before its line numbers fit the pane.
// Scrolling past either end loads a new stretch that overlaps the old one. Questions to the
// debugger, the CPU and the breakpoint list go through DisasmTarget, whose current object can be
// replaced.
std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Drops a space prefix: C#0012 gives 0012. Text without a hash comes back whole, so callers can
// pass either form.
std::string afterHash(const std::string& text) {
    const std::size_t hash = text.find('#');
    return hash == std::string::npos ? text : text.substr(hash + 1);
}

// Hexadecimal digits up to the first other character.
uint32_t readHex(const std::string& text) {
    // Text that starts with no hexadecimal digit gives 0, so a caller cannot tell it from a real
    // zero. Beyond eight digits only the low 32 bits remain.
    uint32_t value = 0;
    for (char c : text) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                  : -1;
        if (d < 0) break;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return value;
}

// Writes no leading zeros and no prefix. Listing keys depend on the upper-case form, so the
// default must stay as it is.
std::string hexText(uint32_t value, bool lowerCase = false) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, lowerCase ? "%x" : "%X", value);
    return buffer;
}

// Replaces the debugger-backed target while it is not null. It is a plain pointer that nothing
// here deletes, so the object must outlive its use.
DisasmTarget* g_target = nullptr;

// Commands of the pane.
enum : int {
    CMD_STEP_INTO = 32792,
    CMD_STEP_OVER = 32793,
    CMD_STEP_OUT = 32794,
    CMD_RUN_TO_CURSOR = 32795,
    CMD_STOP_DEBUGGING = 32797,
    // Two ids toggle a breakpoint, this one and CMD_PANE_TOGGLE_BREAKPOINT; onCommand treats them
    // alike, while the context menu sends only this one.
    CMD_TOGGLE_BREAKPOINT = ID_DEBUG_BREAKPOINT,
    CMD_REMOVE_ALL_BREAKPOINTS = 32859,
    CMD_GO = 32892,
    CMD_RESET = 32906,
    CMD_BREAK = 32907,
    CMD_SHOW_PC = 32908,
    CMD_GO_TO_SOURCE = 32909,
    CMD_EDIT_BREAKPOINTS = 32926,
    CMD_ENABLE_BREAKPOINT = 32987,
    CMD_SET_NEXT_INSTRUCTION = 32990,
    CMD_SOURCE_ANNOTATION = 40191,
    CMD_SOURCE_LINE_NUMBERS = 40192,
    CMD_SAVE_TO_FILE = 40193,
    CMD_PANE_TOGGLE_BREAKPOINT = ID_EDIT_TOGGLE_BREAKPOINT,
    CMD_COPY = 57634,
    CMD_PRINT = 57607,
};

}  // namespace

// ---------------------------------------------------------------------------
// The listing

std::string DisasmPane::text() const {
    std::string out;
    for (const DisasmPaneLine& line : lines) {
        if (!out.empty()) out += '\n';
        out += line.text;
    }
    return out;
}

// One listing serves the whole process. A second controller would work on the same data, and
// making one empties it.
DisasmListing& DisasmListing::instance() {
    static DisasmListing listing;
    return listing;
}

void DisasmListing::reset() {
    // Equal ends make an empty range: no address passes the test in loadListing, so the next load
    // really asks the debugger. The program counter text and the ADL state are not touched here.
    first = end = 0xFFFFFFFF;
    lineText.clear();
    lines.clear();
    order.clear();
    hexDigitsPerUnit = 1;
    changed = true;
}

std::string DisasmListing::keyOf(uint32_t address) { return hexText(address); }

// Must give the same form as keyOf, or look-ups by text miss lines stored by address. C#0012ab
// becomes 12AB, and 0000 becomes 0, just as keyOf(0) does; empty text also ends up as 0.
std::string DisasmListing::keyOfText(const std::string& addressText) {
    std::string digits = upper(trim(afterHash(addressText)));
    const std::size_t nonZero = digits.find_first_not_of('0');
    return nonZero == std::string::npos ? "0" : digits.substr(nonZero);
}

// The last range, file and opcode choice of the save command, kept for the process rather than per
// controller. Both ends at 0xFFFFFFFF mean that nothing has been chosen yet.
uint32_t DisasmEditController::s_saveStart = 0xFFFFFFFF;
uint32_t DisasmEditController::s_saveEnd = 0xFFFFFFFF;
std::string DisasmEditController::s_saveFile;
bool DisasmEditController::s_saveOpcodes = false;

DisasmEditController::DisasmEditController() {
    listing().reset();
    DisasmCpu c;
    // One hexadecimal digit holds four bits, so a unit of 8 bits takes 2 digits and one of 16 bits
    // takes 4.
    if (cpu(c)) listing().hexDigitsPerUnit = c.unitBits / 4;
}

bool DisasmEditController::cpu(DisasmCpu& c) const { return DisasmTarget::current().cpu(c); }

// Prepares for a new session's CPU. The listing is emptied even when there is no CPU, but the
// prefix, the top address and the scroll range then keep their former values.
void DisasmEditController::initCodeSpace() {
    listing().reset();
    DisasmCpu c;
    if (!cpu(c)) return;
    m_codePrefix = c.prefix + "#";
    m_top = c.upper;
    // Family 3 is listed at even addresses only, so the top is made even too; showAddress and
    // pageUp clear the same bit.
    if (c.family == 3) m_top &= ~1u;
    // For family 0 the listing may run on into PRAM. With an upper end of 7FFF and a PRAM end of
    // FFFF, the top becomes FFFF.
    if (c.family == 0 && c.hasPram) m_top = std::max(m_top, c.pramUpper);
    // With the maximum equal to the top, scroll positions are plain addresses. The two differ only
    // if the maximum is set to something else later, and then scrollPositionOf and thumb scale
    // between them.
    m_pane.scrollMaximum = m_top;
    m_pane.scrollPosition = 0;
    listing().hexDigitsPerUnit = c.unitBits / 4;
}

uint32_t DisasmEditController::scrollPositionOf(uint32_t address) const {
    // This also keeps a top of 0 away from the division below.
    if (m_pane.scrollMaximum == m_top || m_top == 0) return address;
    // With a maximum of 1000 and a top of 4000, address 2000 lands at 500. The product can exceed
    // 32 bits, hence the floating type.
    return static_cast<uint32_t>(static_cast<long double>(m_pane.scrollMaximum) * address / m_top);
}

// Loads instructions from the given address unless the listing already covers it. Only the listing
// changes; the pane keeps its old rows until fillPane runs, which the changed flag set at the end
// brings about.
void DisasmEditController::loadListing(const std::string& addressText, bool force) {
    DisasmListing& l = listing();
    DisasmTarget& target = DisasmTarget::current();
    std::string digits = trim(afterHash(addressText));
    const uint32_t requested = readHex(digits);
    DisasmCpu c;
    const bool haveCpu = cpu(c);
    // A family 1 CPU decodes the same bytes differently by its ADL state. When that state has
    // changed, the loaded text is wrong even for an address in range, so the load is forced.
    if (haveCpu && c.family == 1) {
        std::string adlText;
        if (target.readRegister("ADL", adlText)) {
            const bool adl = readHex(adlText) != 0;
            if (adl != l.adl) {
                l.adl = adl;
                force = true;
            }
        }
    }
    // The end is exclusive: a listing from 100 to 180 is used again for 17F but not for 180.
    if (!force && l.first <= requested && requested < l.end) return;
    std::string text;
    uint32_t first = 0xFFFFFFFF, end = 0xFFFFFFFF;
    l.lines.clear();
    l.lineText.clear();
    l.order.clear();
    if (target.disassembleAt(addressText, text, kListingSize, first, end)) {
        l.first = first;
        l.end = end;
    } else {
        // A failed read leaves an empty range, so the next call tries again. With the text cleared
        // too, the loop below finds nothing and fillPane shows its message.
        l.first = l.end = 0xFFFFFFFF;
        text.clear();
    }
    const int width = (haveCpu ? c.maxInstructionSize : 6) / 2;
    int n = 0;
    std::size_t at = 0;
    std::string lastKey;
    // Each line ends with a carriage return, and text after the last one is ignored. From C#0012
    // 3E05 | LD A, 5 the loop takes address 0012, bytes 3E05, mnemonic LD and operands A, 5.
    for (std::size_t cr = text.find('\r', at); cr != std::string::npos; at = cr + 1, cr = text.find('\r', at)) {
        const std::string line = text.substr(at, cr - at);
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const std::string address = upper(trim(afterHash(line.substr(0, blank))));
        const uint32_t value = readHex(address);
        // Instructions above the code space are left out. A top of 0 means that no limit is known,
        // so everything is kept.
        if (value > m_top && m_top != 0) break;
        const std::size_t bytesEnd = line.find(' ', blank + 1);
        const std::string bytes =
            trim(line.substr(blank + 1, bytesEnd == std::string::npos ? std::string::npos : bytesEnd - blank - 1));
        std::string mnemonic, operands;
        const std::size_t bar = line.find('|');
        // Without a bar the line still gets a row, with address and bytes but no mnemonic or
        // operands.
        if (bar != std::string::npos) {
            const std::size_t m = line.find_first_not_of(' ', bar + 1);
            if (m != std::string::npos) {
                const std::size_t mEnd = line.find(' ', m);
                mnemonic = trim(line.substr(m, mEnd == std::string::npos ? std::string::npos : mEnd - m));
                if (mEnd != std::string::npos) operands = trim(line.substr(mEnd + 1));
            }
        }
        char buffer[512];
        // The address must stay the first word of the row, because lineAddress reads it back from
        // there. Text beyond the buffer is cut off.
        std::snprintf(buffer, sizeof buffer, "%5s %-*s %-4s %s", address.c_str(), width, bytes.c_str(),
                      mnemonic.c_str(), operands.c_str());
        ++n;
        const std::string key = DisasmListing::keyOfText(address);
        l.lineText[key] = buffer;
        // The number counts instructions from 1 for now. fillPane replaces it with the pane row
        // once it knows how many source lines stand above.
        l.lines[key] = DisasmListing::Line{n, value};
        lastKey = key;
    }
    // This keeps the plain instruction numbers apart from the ones in lines, which fillPane
    // overwrites. Rebuilding the pane from the same listing therefore starts from unshifted
    // numbers each time.
    for (const auto& [key, line] : l.lines) l.order[line.number] = key;
    // Stored in key form, so lineDown can look it up in lines without converting it.
    l.lastAddressText = lastKey;
    l.changed = true;
}

// What data means depends on the flags: the address for an annotation row, the breakpoint number
// for a row with a breakpoint, and otherwise 0.
void DisasmEditController::appendLine(const std::string& text, uint32_t flags, uint32_t data) {
    m_pane.lines.push_back(DisasmPaneLine{text, flags, data});
}

// Adds the source lines that belong above one instruction and returns how many rows that made,
// which fillPane needs to shift its line numbers. lastShown carries the last source line from call
// to call.
int DisasmEditController::addSourceAnnotation(uint32_t address, uint32_t& lastShown) {
    DisasmTarget& target = DisasmTarget::current();
    DisasmSource source;
    // Only the first instruction of a source line gets source text. The later ones have a line
    // address below their own and add nothing.
    if (!target.sourceOf(address, source) || source.lineAddress != address) return 0;
    std::vector<std::string> file;
    if (!target.readSourceLines(source.path, file)) return 0;
    int added = 0;
    uint32_t firstLine = 0;
    // At the start of a function the text begins after the preceding function, so comments and
    // declarations between the two are shown, under a heading with the file's path.
    if (address == source.functionStart && source.hasPreceding) {
        char header[1200];
        std::snprintf(header, sizeof header, "------------ %s ------------", source.path.c_str());
        appendLine(header, kDisasmAnnotation, address);
        ++added;
        firstLine = source.firstLineOfFunction;
    } else {
        firstLine = lastShown ? lastShown + 1 : source.line;
    }
    const bool numbers = target.lineNumbers();
    for (uint32_t n = std::max<uint32_t>(firstLine, 1); n <= source.line; ++n) {
        // The file on disk may be shorter than the debug information says; the missing lines are
        // passed over.
        if (n > file.size()) continue;
        const std::string& text = file[n - 1];
        appendLine(numbers ? std::to_string(n) + ":\t" + text : " " + text, kDisasmAnnotation, address);
        ++added;
    }
    lastShown = source.line;
    return added;
}

// Brings the pane in step with the listing. Rows are built again only when the pane is empty or
// the listing has changed; otherwise just the marks are renewed, which keeps the scroll position
// cheap to hold after a step.
void DisasmEditController::fillPane() {
    DisasmListing& l = listing();
    if (m_pane.lines.empty() || l.changed) {
        m_pane.lines.clear();
        // Counts each rebuild of the rows, the message row included; changes to marks alone do not
        // count.
        ++m_pane.textRevision;
        if (l.lineText.empty()) {
            // The changed flag stays set on this path, so the next call tries to build the rows
            // again.
            appendLine("Disassembly information is not available.", 0, 0);
            m_pane.caretLine = std::min(m_pane.caretLine, 0);
            return;
        }
        DisasmTarget& target = DisasmTarget::current();
        const bool annotate = target.annotation();
        int annotations = 0;
        uint32_t lastShown = 0;
        for (const auto& [index, key] : l.order) {
            DisasmListing::Line& line = l.lines[key];
            if (annotate) annotations += addSourceAnnotation(line.address, lastShown);
            appendLine(l.lineText[key], 0, 0);
            // From here on the number is the pane row, counted from 1. The third instruction with
            // four source lines above it gets 3 + 4 = 7 and stands at index 6.
            line.number = index + annotations;
        }
        // The marks need the final row numbers, so they come after the loop and not inside it.
        markBreakpoints();
        markProgramCounter();
        l.changed = false;
        // The new text may have fewer rows than the old one, so the caret is brought back into
        // range.
        m_pane.caretLine = std::clamp(m_pane.caretLine, 0, m_pane.lineCount() - 1);
        return;
    }
    markProgramCounter();
    markBreakpoints();
}

// Sets the breakpoint marks afresh from the breakpoint list. Breakpoints outside the listing are
// passed over, and of two on the same row the later one in the list supplies the number.
void DisasmEditController::markBreakpoints() {
    DisasmListing& l = listing();
    std::map<int, int> marks;
    for (const DisasmBreakpoint& b : DisasmTarget::current().breakpoints()) {
        auto it = l.lines.find(DisasmListing::keyOfText(b.addressText));
        if (it != l.lines.end()) marks[it->second.number] = b.number;
    }
    for (DisasmPaneLine& line : m_pane.lines)
        if (line.flags & kDisasmBreakpoint) {
            // Only rows with the mark lose their data; annotation rows keep their address there.
            line.flags &= ~kDisasmBreakpoint;
            line.data = 0;
        }
    for (const auto& [number, breakpoint] : marks) {
        // The listing may have been loaded again while the pane still has its old rows, so a
        // number need not be a valid row.
        if (number < 1 || number > m_pane.lineCount()) continue;
        DisasmPaneLine& line = m_pane.lines[number - 1];
        line.flags |= kDisasmBreakpoint;
        line.data = static_cast<uint32_t>(breakpoint);
    }
}

// Scrolls no further than needed to show row n, counted from 1. A row above the view becomes the
// top one and a row below it the bottom one: with 20 lines per page, n = 50 gives index 49 and a
// first visible row of 30.
void DisasmEditController::showLine(int n, bool moveCaret) {
    const int index = n - 1;
    if (index < m_pane.firstVisible) m_pane.firstVisible = std::max(0, index);
    else if (index > m_pane.lastVisible()) m_pane.firstVisible = std::max(0, index - m_pane.linesPerPage + 1);
    if (moveCaret) m_pane.caretLine = std::clamp(index, 0, std::max(0, m_pane.lineCount() - 1));
}

// Takes an index counted from 0, unlike showLine, hence the + 1 in the call.
void DisasmEditController::gotoLine(int line) {
    m_pane.caretLine = std::clamp(line, 0, std::max(0, m_pane.lineCount() - 1));
    showLine(m_pane.caretLine + 1, false);
}

// Gives the program counter's row counted from 1, or 0 when it is not in the pane. The text is
// kept in the listing and looked up only when empty, so whoever moves the program counter must
// clear or replace it.
int DisasmEditController::programCounterLine() {
    DisasmTarget& target = DisasmTarget::current();
    DisasmListing& l = listing();
    if (l.pcText.empty()) {
        // The text recorded for the stop comes first; the register is read only when there is
        // none.
        l.pcText = target.stopPcText();
        if (l.pcText.empty()) target.readPC(l.pcText);
    }
    auto it = l.lines.find(DisasmListing::keyOfText(l.pcText));
    if (it == l.lines.end()) return 0;
    const int e = it->second.number;
    return e < 1 || e > m_pane.lineCount() ? 0 : e;
}

void DisasmEditController::markProgramCounter() {
    DisasmTarget& target = DisasmTarget::current();
    if (!target.sessionActive()) return;
    // At most one row may carry the arrow, so it is removed everywhere before the new row is
    // known. If the program counter is outside the listing, no arrow remains.
    for (DisasmPaneLine& line : m_pane.lines) line.flags &= ~kDisasmProgramCounter;
    const int e = programCounterLine();
    if (e == 0) return;
    m_pane.lines[e - 1].flags |= kDisasmProgramCounter;
    // On the last visible row one more row is scrolled in, so the next instruction can be seen.
    // With rows 0 to 19 showing and e = 20, row 21 is asked for and the view starts at index 1.
    showLine(e - 1 == m_pane.lastVisible() && e < m_pane.lineCount() ? e + 1 : e, false);
    if (caretFollows) m_pane.caretLine = e - 1;
}

void DisasmEditController::scrollToProgramCounter() {
    DisasmTarget& target = DisasmTarget::current();
    if (!target.sessionActive() || m_pane.lines.empty()) return;
    const int e = programCounterLine();
    if (e == 0) return;
    showLine(e, caretFollows);
}

void DisasmEditController::refresh() {
    fillPane();
    scrollToProgramCounter();
}

void DisasmEditController::showAddress(uint32_t address) {
    DisasmCpu c;
    if (cpu(c) && c.family == 3) address &= ~1u;
    // Forced, so the listing starts at the address itself even when the old one covered it.
    loadListing(DisasmTarget::current().formatAddress(address), true);
    fillPane();
    auto it = listing().lines.find(DisasmListing::keyOf(address));
    // The address is found only if an instruction starts there. Otherwise the new text is shown
    // but the caret and the scroll position stay as they were.
    if (it != listing().lines.end() && it->second.number > 0 && it->second.number <= m_pane.lineCount()) {
        gotoLine(it->second.number - 1);
        m_pane.scrollPosition = scrollPositionOf(address);
    }
}

// Gives the address of the instruction at an index, or of the next one below when the row is
// source text. It reads the row's first word, so it depends on the row format made in loadListing.
// False means that no instruction follows.
bool DisasmEditController::lineAddress(int line, uint32_t& address) {
    if (listing().lineText.empty()) return false;  // the "not available" line
    for (int i = std::max(0, line); i < m_pane.lineCount(); ++i) {
        if (m_pane.lines[i].flags & kDisasmAnnotation) continue;
        std::string text = m_pane.lines[i].text;
        const std::size_t a = text.find_first_not_of(" \t");
        if (a == std::string::npos) return false;
        text = text.substr(a);
        text = text.substr(0, text.find(' '));
        return DisasmTarget::current().parseAddress(text, address);
    }
    return false;
}

void DisasmEditController::addressEntered(const std::string& typed) {
    DisasmTarget& target = DisasmTarget::current();
    DisasmCpu c;
    if (!cpu(c)) return;
    std::string text = typed;
    const std::size_t hash = text.find('#');
    if (hash != std::string::npos) {
        // A prefix is optional, but a typed one must be that of the code space, in either case. An
        // address in another space would otherwise be shown as code.
        if (upper(text.substr(0, hash + 1)) != upper(c.prefix + "#")) {
            target.postError("Invalid address prefix");
            return;
        }
        text = text.substr(hash + 1);
    }
    const uint32_t address = readHex(trim(text));
    uint32_t lower = c.lower, top = c.upper;
    // For these families code may also lie in RAM, so the upper limit moves to the end of RAM
    // while the lower one stays.
    if ((c.family == 1 || c.family == 3) && c.hasRam) top = c.ramUpper;
    // Family 0 has two separate ranges. PRAM is tried only when the address misses the first, and
    // an address between the two is refused.
    if (c.family == 0 && (address < lower || address > top) && c.hasPram) {
        lower = c.pramLower;
        top = c.pramUpper;
    }
    if (address < lower || address > top) {
        target.postError("Address out of range");
        return;
    }
    showAddress(address);
}

// --- scrolling ---

void DisasmEditController::lineUp() {
    if (m_pane.lines.empty()) return;
    if (m_pane.firstVisible > 0) {
        uint32_t a = 0;
        // The scroll position follows instructions only; moving onto a source line leaves it
        // alone.
        if (!(m_pane.lines[m_pane.firstVisible - 1].flags & kDisasmAnnotation) &&
            lineAddress(m_pane.firstVisible - 1, a))
            m_pane.scrollPosition = scrollPositionOf(a);
        --m_pane.firstVisible;
        m_pane.caretLine = m_pane.firstVisible;
        return;
    }
    uint32_t a = 0;
    // Nothing lies above address 0, and going on would make the subtraction below wrap round.
    if (!lineAddress(0, a) || a == 0) return;
    DisasmCpu c;
    cpu(c);
    int annotated = 0;
    if (m_pane.lines[0].flags & kDisasmAnnotation) {
        auto it = listing().lines.find(DisasmListing::keyOf(a));
        // Counts the source rows above the first instruction: if it stands on row 4, there are 3.
        if (it != listing().lines.end()) annotated = it->second.number - 1;
    }
    uint32_t s = a - (c.family == 3 ? 2 : 1);
    DisasmSource source;
    const bool found = DisasmTarget::current().sourceOf(s, source);
    // One address back may be in the middle of an instruction. The start of its source line is a
    // sure instruction start, so decoding begins there when it is known.
    if (found) s = source.lineAddress;
    loadListing(m_codePrefix + hexText(s), false);
    fillPane();
    int h = 1;
    auto it = listing().lines.find(DisasmListing::keyOf(a));
    // Puts the row just above the former top row first. With 3 source rows, and the old first
    // instruction now on row 9, h is 9 - 4 = 5, so index 4 becomes the top and the source rows
    // follow from index 5.
    if (found && it != listing().lines.end() && it->second.number > 1) h = it->second.number - (annotated + 1);
    m_pane.scrollPosition = scrollPositionOf(a);
    m_pane.firstVisible = std::max(0, h - 1);
    m_pane.caretLine = m_pane.firstVisible;
}

// Moves the view down one row, loading further instructions when the last row is already showing.
// The caret goes to the bottom row.
void DisasmEditController::lineDown() {
    if (m_pane.lines.empty()) return;
    const int last = m_pane.lastVisible();
    if (last + 1 < m_pane.lineCount()) {
        ++m_pane.firstVisible;
        m_pane.caretLine = m_pane.lastVisible();
        uint32_t a = 0;
        if (lineAddress(m_pane.lastVisible(), a)) m_pane.scrollPosition = scrollPositionOf(a);
        return;
    }
    // The end of the code space is reached. An empty listing, whose end is 0xFFFFFFFF, stops here
    // as well.
    if (listing().end > m_top) return;
    // Copied before the load, which replaces it; the old last instruction is needed afterwards to
    // find the place again.
    const std::string r = listing().lastAddressText;
    const int oldCount = m_pane.lineCount();
    uint32_t a = 0, from = 0;
    lineAddress(oldCount - 1, a);
    if (!lineAddress(std::max(0, m_pane.firstVisible - 1), from)) return;
    // The new listing starts just above the visible rows, so the old page is still in it. The
    // address lies within the present range, so without force nothing would be loaded.
    loadListing(hexText(from), true);
    fillPane();
    auto it = listing().lines.find(r);
    if (it != listing().lines.end()) {
        const int g = it->second.number;
        // g counts from 1, so used as an index it means the row after the old last instruction,
        // the first new one.
        m_pane.caretLine = std::min(g, m_pane.lineCount() - 1);
        showLine(m_pane.caretLine + 1, false);
        if (g < oldCount) m_pane.scrollPosition = scrollPositionOf(a);
    }
}

void DisasmEditController::pageDown() {
    if (m_pane.lines.empty()) return;
    const int b = std::min(m_pane.lastVisible(), m_pane.lineCount() - 1);
    uint32_t a = 0;
    // Another full page must be left below the last visible row. With 100 rows and 20 per page, a
    // view from 60 to 79 moves to 80, while one from 70 to 89 loads a new listing.
    if (m_pane.lineCount() >= b + m_pane.linesPerPage) {
        m_pane.firstVisible =
            std::min(m_pane.firstVisible + m_pane.linesPerPage, std::max(0, m_pane.lineCount() - m_pane.linesPerPage));
        m_pane.caretLine = m_pane.firstVisible;
    } else if (lineAddress(b, a) && a < m_top) {
        int d = 0;
        if (m_pane.lines[b].flags & kDisasmAnnotation) {
            auto it = listing().lines.find(DisasmListing::keyOf(a));
            // When the last visible row is source text, d is the distance down to its instruction.
            // The same distance is taken off after the load, so the caret returns to that source
            // line.
            if (it != listing().lines.end()) d = it->second.number - b - 1;
        }
        // The last visible instruction becomes the first of the new listing, so the two pages
        // overlap by it.
        loadListing(hexText(a), true);
        fillPane();
        m_pane.firstVisible = 0;
        m_pane.caretLine = 0;
        auto it = listing().lines.find(DisasmListing::keyOf(a));
        if (d >= 1 && it != listing().lines.end()) m_pane.caretLine = std::max(0, it->second.number - d - 1);
    } else {
        return;
    }
    if (lineAddress(m_pane.lastVisible(), a)) m_pane.scrollPosition = scrollPositionOf(a);
}

void DisasmEditController::pageUp() {
    if (m_pane.lines.empty()) return;
    const int b = std::min(m_pane.lastVisible(), m_pane.lineCount() - 1);
    uint32_t a = 0;
    if (b - m_pane.linesPerPage >= 1 && m_pane.firstVisible > 0) {
        m_pane.firstVisible = std::max(0, m_pane.firstVisible - m_pane.linesPerPage);
        m_pane.caretLine = m_pane.firstVisible;
    } else if (lineAddress(m_pane.firstVisible, a)) {
        DisasmCpu c;
        cpu(c);
        // Going back a page assumes one address per row, or two for family 3. Longer instructions
        // make the new listing start less than a page earlier.
        const int64_t step = c.family == 3 ? 2 * m_pane.linesPerPage : m_pane.linesPerPage;
        // Signed and wider than an address, so going below 0 shows as a negative value: 10 - 20 is
        // caught and becomes 0 and does not wrap to a huge address.
        int64_t s = static_cast<int64_t>(a) - step;
        if (c.family == 3) s &= ~int64_t(1);
        if (s < 0) {
            s = 0;
        } else {
            DisasmSource source;
            // As in lineUp, the start of a source line avoids decoding from the middle of an
            // instruction.
            if (DisasmTarget::current().sourceOf(static_cast<uint32_t>(s), source)) s = source.lineAddress;
        }
        loadListing(hexText(static_cast<uint32_t>(s)), true);
        fillPane();
        m_pane.firstVisible = 0;
        m_pane.caretLine = 0;
    } else {
        return;
    }
    if (lineAddress(m_pane.lastVisible(), a)) m_pane.scrollPosition = scrollPositionOf(a);
}

void DisasmEditController::thumb(uint32_t position) {
    if (m_pane.scrollMaximum == 0) return;
    // The reverse of scrollPositionOf: with a maximum of 1000 and a top of 4000, position 500
    // gives address 2000.
    uint32_t h = static_cast<uint32_t>(static_cast<long double>(position) * m_top / m_pane.scrollMaximum);
    const uint32_t twoPages = 2u * static_cast<uint32_t>(m_pane.linesPerPage);
    // Near the end the start is moved back two pages of addresses, so there is enough code left to
    // fill the view. With a top of FFFF and 20 lines per page, the latest start is FFD7.
    if (m_top - h < twoPages) h = m_top > twoPages ? m_top - twoPages : 0;
    DisasmSource source;
    if (DisasmTarget::current().sourceOf(h, source)) h = source.lineAddress;
    loadListing(m_codePrefix + hexText(h, true), false);
    fillPane();
    m_pane.firstVisible = 0;
    m_pane.caretLine = 0;
    m_pane.scrollPosition = scrollPositionOf(h);
}

// --- commands ---

std::vector<DisasmEditController::MenuItem> DisasmEditController::contextMenu() {
    DisasmTarget& t = DisasmTarget::current();
    const bool running = t.targetRunning();
    const bool scripts = t.isCommandsRunning();
    const bool breakpoints = t.canUseBreakpoints();
    std::vector<MenuItem> menu;
    menu.push_back({CMD_COPY, "&Copy", true});
    menu.push_back({});
    menu.push_back({CMD_GO_TO_SOURCE, "&Go to source"});
    menu.push_back({CMD_SHOW_PC, "&Show PC"});
    menu.push_back({});
    const DisasmPaneLine* line =
        m_pane.caretLine >= 0 && m_pane.caretLine < m_pane.lineCount() ? &m_pane.lines[m_pane.caretLine] : nullptr;
    if (line && (line->flags & kDisasmBreakpoint)) {
        bool enabled = false;
        // The row's mark may be older than the breakpoint list. If the number no longer exists,
        // the entry to enable or disable it is left out.
        if (t.breakpointEnabled(static_cast<int>(line->data), enabled))
            menu.push_back(
                {CMD_ENABLE_BREAKPOINT, enabled ? "&Disable Breakpoint" : "&Enable Breakpoint", breakpoints});
        menu.push_back({CMD_TOGGLE_BREAKPOINT, "Remove &Breakpoint", breakpoints});
    } else {
        menu.push_back({CMD_TOGGLE_BREAKPOINT, "Insert &Breakpoint", breakpoints});
    }
    menu.push_back({CMD_EDIT_BREAKPOINTS, "Ed&it Breakpoints", breakpoints});
    menu.push_back({});
    // Stepping, going and resetting need a target at rest and no command script running. Break is
    // the opposite case: it needs a running target.
    const bool stopped = !running && !scripts;
    menu.push_back({CMD_RESET, "&Reset", stopped});
    menu.push_back({CMD_STOP_DEBUGGING, "&Stop Debugging", !scripts});
    menu.push_back({CMD_GO, "&Go", stopped});
    menu.push_back({CMD_RUN_TO_CURSOR, "Run To &Cursor", stopped});
    menu.push_back({CMD_BREAK, "&Break", running && !scripts});
    menu.push_back({CMD_STEP_INTO, "Step &Into", stopped});
    menu.push_back({CMD_STEP_OVER, "Step &Over", stopped});
    menu.push_back({CMD_STEP_OUT, "Step O&ut", stopped});
    menu.push_back({CMD_SET_NEXT_INSTRUCTION, "Set &Next Instruction", stopped});
    menu.push_back({});
    const bool annotation = t.annotation();
    menu.push_back({CMD_SOURCE_ANNOTATION, "Source &Annotation", true, annotation});
    // Line numbers belong to source rows, so the choice is offered only while these are shown.
    if (annotation) menu.push_back({CMD_SOURCE_LINE_NUMBERS, "Source &Line Numbers", true, t.lineNumbers()});
    menu.push_back({CMD_PRINT, "&Print"});
    menu.push_back({});
    menu.push_back({CMD_SAVE_TO_FILE, "Save to File"});
    return menu;
}

void DisasmEditController::toggleBreakpointAtCaret() {
    DisasmTarget& t = DisasmTarget::current();
    if (!t.sessionActive() || !t.canUseBreakpoints()) return;
    uint32_t address = 0;
    if (!caretAddress(address)) return;
    t.toggleBreakpointAt(address);
    // Renews the marks at once; the window itself still has to be repainted by the caller.
    markBreakpoints();
}

void DisasmEditController::marginDoubleClick(int line) {
    m_pane.caretLine = std::clamp(line, 0, std::max(0, m_pane.lineCount() - 1));
    toggleBreakpointAtCaret();
}

// Carries out a pane command. True means that the command belongs to the pane, even if the present
// state kept it from doing anything; false is returned only for unknown ids, so the caller can
// pass those on.
bool DisasmEditController::onCommand(int command) {
    DisasmTarget& t = DisasmTarget::current();
    const bool busy = t.sessionStarting() || t.targetRunning();
    uint32_t address = 0;
    switch (command) {
        case CMD_STEP_INTO:
            if (!busy) t.requestStep(0);
            return true;
        case CMD_STEP_OVER:
            if (!busy) t.requestStep(1);
            return true;
        case CMD_STEP_OUT:
            if (!busy) t.requestStep(4);
            return true;
        case CMD_RUN_TO_CURSOR:
            if (!busy && caretAddress(address)) t.runToCursor(t.formatAddress(address));
            return true;
        case CMD_SET_NEXT_INSTRUCTION:
            if (t.sessionActive() && !busy && caretAddress(address)) {
                t.setPC(t.formatAddress(address));
                // The new program counter moves the arrow.
                listing().pcText.clear();
                std::string pc;
                // Read directly from the register, because programCounterLine would first take the
                // text recorded at the last stop, which is from before the change.
                if (t.readPC(pc)) listing().pcText = pc;
                markProgramCounter();
            }
            return true;
        case CMD_GO:
            if (!busy) t.go();
            return true;
        case CMD_BREAK: t.halt(); return true;
        case CMD_RESET: t.reset(); return true;
        case CMD_STOP_DEBUGGING: t.stopDebugging(); return true;
        case CMD_TOGGLE_BREAKPOINT:
        case CMD_PANE_TOGGLE_BREAKPOINT: toggleBreakpointAtCaret(); return true;
        case CMD_ENABLE_BREAKPOINT:
            if (t.canUseBreakpoints()) {
                // From a source row the command applies to the next instruction below. The loop
                // ends at the first instruction, whether or not it has a breakpoint.
                for (int i = std::max(0, m_pane.caretLine); i < m_pane.lineCount(); ++i) {
                    if (m_pane.lines[i].flags & kDisasmAnnotation) continue;
                    bool enabled = false;
                    if ((m_pane.lines[i].flags & kDisasmBreakpoint) &&
                        t.breakpointEnabled(static_cast<int>(m_pane.lines[i].data), enabled))
                        t.toggleBreakpointEnabled(static_cast<int>(m_pane.lines[i].data));
                    break;
                }
            }
            return true;
        case CMD_REMOVE_ALL_BREAKPOINTS:
            if (t.canUseBreakpoints()) t.clearAllBreakpoints();
            markBreakpoints();
            return true;
        case CMD_COPY:
            if (copySelection) copySelection();
            return true;
        case CMD_EDIT_BREAKPOINTS:
            if (editBreakpoints) editBreakpoints();
            markBreakpoints();
            return true;
        case CMD_SOURCE_ANNOTATION:
            t.setAnnotation(!t.annotation());
            // The instructions stay the same and only the rows differ, so the pane is built again
            // from the loaded listing without asking the debugger.
            listing().changed = true;
            fillPane();
            return true;
        case CMD_SOURCE_LINE_NUMBERS:
            t.setLineNumbers(!t.lineNumbers());
            listing().changed = true;
            fillPane();
            return true;
        case CMD_GO_TO_SOURCE:
            if (t.sessionActive() && caretAddress(address)) t.showSource(address);
            return true;
        case CMD_SHOW_PC:
            if (t.sessionActive()) {
                std::string pc;
                uint32_t pcAddress = 0;
                if (!t.readPC(pc) || !t.parseAddress(pc, pcAddress)) return true;
                listing().pcText = pc;
                // A listed program counter needs only scrolling; otherwise a new listing is loaded
                // at its address.
                if (listing().lines.count(DisasmListing::keyOf(pcAddress))) scrollToProgramCounter();
                else showAddress(pcAddress);
            }
            return true;
        case CMD_SAVE_TO_FILE: {
            // The first use offers the whole code space, from 0 to the top. Later uses offer the
            // previous choice.
            if (s_saveStart == 0xFFFFFFFF && s_saveEnd == 0xFFFFFFFF) {
                s_saveStart = 0;
                s_saveEnd = m_top;
            }
            SaveChoice choice{hexText(s_saveStart), hexText(s_saveEnd), s_saveFile, s_saveOpcodes};
            // A cancelled question ends here, before the remembered choice is overwritten.
            if (!askSaveRange || !askSaveRange(choice)) return true;
            s_saveStart = readHex(choice.start);
            s_saveEnd = readHex(choice.end);
            s_saveFile = choice.fileName;
            s_saveOpcodes = choice.opcodes;
            t.saveDisassembly(s_saveStart, s_saveEnd, s_saveFile, s_saveOpcodes);
            return true;
        }
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// The bar

DisasmBar::DisasmBar(DebugBarManager& manager, const std::string& title) : BaseDebugBar(manager, title, "DisasmBar") {
    m_toolTip = "Disassembly";
}

void DisasmBar::clearData() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    m_controller.initCodeSpace();
}

// Updates the listing but not the pane rows, which redisplay builds. While the target runs or the
// session ends it does nothing, so the last listing stays on view.
void DisasmBar::fetchData(bool force) {
    DisasmTarget& t = DisasmTarget::current();
    if (t.sessionEnding() || t.targetRunning()) return;
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    DisasmListing& l = m_controller.listing();
    // Replaced on every fetch, so the arrow moves to the new stop even when the listing already
    // covers it and is not loaded again.
    l.pcText = t.stopPcText();
    if (l.pcText.empty()) t.readPC(l.pcText);
    m_controller.loadListing(l.pcText, force);
}

void DisasmBar::redisplay() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    m_controller.refresh();
    invalidateWindow();
    if (isVisible() && focusOnShow) {
        // The request counts once. It is cleared before the call, so a redisplay caused by the
        // focus change does not ask for the focus again.
        focusOnShow = false;
        if (focusView) focusView();
    }
}

void DisasmBar::breakpointsChanged() {
    {
        // Held only while the marks change; the window is told to repaint after the lock has been
        // released.
        std::lock_guard<std::recursive_mutex> lock(dataLock());
        m_controller.markBreakpoints();
    }
    invalidateWindow();
}

bool DisasmBar::ownsFocus() {
    if (window() && window()->hasFocus()) return true;
    return false;
}

// The manager's Disassembly operations for the shell.
namespace {
// Null when no bar has that title or when the bar is of another class; the callers below then do
// nothing or answer false.
DisasmBar* disasmBarOf(DebugBarManager& manager) { return dynamic_cast<DisasmBar*>(manager.findBar("Disassembly")); }
}  // namespace

void DebugBarManager::showDisassembly(bool focus) {
    DisasmBar* bar = disasmBarOf(*this);
    if (!bar) return;
    // Set before the window is shown, so that a redisplay finds the request. If the bar is not
    // visible yet, the flag stays for a later one.
    bar->focusOnShow = focus;
    showBar(bar, true);
    bar->fetchData(false);
    bar->redisplay();
    if (focus && bar->focusView) bar->focusView();
}

bool DebugBarManager::disassemblyOwnsFocus() {
    DisasmBar* bar = disasmBarOf(*this);
    return bar && bar->isVisible() && bar->ownsFocus();
}

void DebugBarManager::showAddress(unsigned long address) {
    if (DisasmBar* bar = disasmBarOf(*this)) {
        bar->showAddress(static_cast<uint32_t>(address));
        bar->redisplay();
    }
}

bool DebugBarManager::sendDisassemblyCommand(int command) {
    DisasmBar* bar = disasmBarOf(*this);
    // The command goes to the pane only when the user is working in it. False leaves it to the
    // shell.
    if (!bar || !bar->isVisible() || !bar->ownsFocus()) return false;
    const bool handled = bar->sendCommandToView(command);
    // The pane repaints what the command changed; the caret stays.
    if (handled) bar->repaint();
    return handled;
}

// ---------------------------------------------------------------------------
// The debugger's side

DisasmTarget& DisasmTarget::current() {
    static DisasmTarget debuggers;
    // Without a replacement the calls go to the real debugger through one static object. Passing
    // null to setCurrent returns to it.
    return g_target ? *g_target : debuggers;
}

void DisasmTarget::setCurrent(DisasmTarget* target) { g_target = target; }

namespace {

XCpu* theCpu() {
    if (!XCoreConfig::exists()) return nullptr;
    return currentCpu();
}

int codeSpaceId(XCpu* cpu) {
    int id = 0;
    // Finds the code space in three steps: by the name of the ROM type, then by the CPU's pointer
    // space, and if both fail as 6. Breakpoints, source look-ups and address texts use the same
    // id, so they agree on the space.
    std::string romType;
    if (!(cpu->getStringValue(XVAL_ROM_TYPE, romType) && memorySpaceIdFromName(romType, id)) &&
        !cpu->getPointerSpaceName(6, id))
        id = 6;
    return id;
}

// The IDE's options live as long as the core.
AppOptions* options() {
    if (!XuSingleton<Core>::exists()) return nullptr;
    Core* core = Core::acquire();
    AppOptions* o = core->getAppOptions();
    Core::release();
    return o;
}

}  // namespace

// False means only that there is no CPU. A memory space that cannot be found leaves its fields as
// the caller set them, so pass a fresh DisasmCpu.
bool DisasmTarget::cpu(DisasmCpu& c) {
    XCpu* cpu = theCpu();
    if (!cpu) return false;
    c.family = currentFamilyNumber();
    XCpuMemorySpace space;
    if (cpu->getMemorySpace(codeSpaceId(cpu), space)) {
        c.prefix = space.getPrefix();
        space.getRange(c.lower, c.upper);
        c.unitBits = space.getMauSize();
    }
    if (!cpu->getIntValue(XVAL_MAX_INSTRUCTION_SIZE, c.maxInstructionSize)) c.maxInstructionSize = 6;
    XCpuMemorySpace ram, pram;
    uint32_t lower = 0;
    c.hasRam = cpu->getMemorySpace(5, ram) && ram.getRange(lower, c.ramUpper);
    c.hasPram = cpu->getMemorySpace(4, pram) && pram.getRange(c.pramLower, c.pramUpper);
    return true;
}

bool DisasmTarget::sessionActive() { return debugwin::sessionActive(); }
bool DisasmTarget::sessionStarting() { return Debugger::exists() && Debugger::instance().sessionStarting.load(); }
bool DisasmTarget::sessionEnding() { return debugwin::sessionEnding(); }
bool DisasmTarget::targetRunning() { return debugwin::targetRunning(); }

bool DisasmTarget::disassembleAt(const std::string& at, std::string& text, int count, uint32_t& first, uint32_t& end) {
    return Debugger::instance().disassembleAt(at, text, count, first, end);
}

bool DisasmTarget::readPC(std::string& text) { return Debugger::instance().readPC(text); }
std::string DisasmTarget::stopPcText() {
    return Debugger::exists() ? Debugger::instance().stopPcText() : std::string();
}

bool DisasmTarget::readRegister(const std::string& name, std::string& text) {
    return Debugger::instance().readRegisterText(name, text);
}

std::string DisasmTarget::formatAddress(uint32_t address) {
    XCpu* cpu = theCpu();
    std::string text = hexText(address);
    if (cpu) Debugger::instance().formatAddressText(text, address, codeSpaceId(cpu));
    return text;
}

bool DisasmTarget::parseAddress(const std::string& text, uint32_t& address) {
    int space = -1;
    return Debugger::instance().parseAddressText(text, address, space);
}

bool DisasmTarget::sourceOf(uint32_t address, DisasmSource& source) {
    XCpu* cpu = theCpu();
    if (!cpu || !Readers::acquire()->isLoaded()) {
        Readers::release();
        return false;
    }
    Readers::release();
    // The debug information stores addresses with the space in the upper bits. They are added for
    // the look-up and masked off again from the results, which callers compare with plain
    // addresses.
    const uint32_t debugAddress = spaceBitsOfSpace(codeSpaceId(cpu)) | address;
    DebugModule* module = nullptr;
    DebugLine* line = nullptr;
    DebugRange* range = nullptr;
    DebugSymbol* function = nullptr;
    if (!lookupAddress(debugAddress, &module, &line, &range, &function) || !module || !line || !module->name)
        return false;
    source.path = module->name;
    source.line = line->line;
    source.lineAddress = line->address & 0x0FFFFFFF;
    if (function) {
        source.functionStart = function->start & 0x0FFFFFFF;
        DebugSymbol* preceding = findPrecedingFunction(module, function);
        source.hasPreceding = preceding != nullptr;
        source.firstLineOfFunction = !preceding || preceding == function ? 1 : preceding->lastLine + 1;
    } else {
        source.functionStart = 0xFFFFFFFF;
    }
    // Code outside a function counts as having no source, although path, line and address have
    // been filled in by then. Callers must go by the result.
    return function != nullptr;
}

bool DisasmTarget::readSourceLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so lines ending in CR LF still carry the CR; without
        // this it would show up in the pane.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

bool DisasmTarget::annotation() {
    AppOptions* o = options();
    return o && o->disasmSourceAnnotation;
}
bool DisasmTarget::lineNumbers() {
    AppOptions* o = options();
    return o && o->disasmSourceLineNumbers;
}
void DisasmTarget::setAnnotation(bool on) {
    if (AppOptions* o = options()) o->disasmSourceAnnotation = on;
}
void DisasmTarget::setLineNumbers(bool on) {
    if (AppOptions* o = options()) o->disasmSourceLineNumbers = on;
}

std::vector<DisasmBreakpoint> DisasmTarget::breakpoints() {
    std::vector<DisasmBreakpoint> out;
    BreakpointManager* manager = BreakpointManager::acquire();
    for (int number : manager->getAll()) {
        const Breakpoint* b = manager->getBreakpoint(number);
        if (!b) continue;
        DisasmBreakpoint mark;
        mark.number = number;
        // A breakpoint counts as enabled here only if it is also valid, whereas breakpointEnabled
        // reports the user's setting alone.
        mark.enabled = b->enabled && b->valid;
        Debugger::instance().formatAddress(b->address, mark.addressText);
        out.push_back(mark);
    }
    // Each acquire needs its release, so an early return added above would have to release as
    // well.
    BreakpointManager::release();
    return out;
}

bool DisasmTarget::breakpointsActivated() {
    // Without a session the answer is true, and the debugger object is not asked for.
    return !sessionActive() || Debugger::instance().breakpointsActivated.load();
}

bool DisasmTarget::canUseBreakpoints() {
    MainFrame* frame = mainFrame();
    return frame && frame->canUseBreakpoints();
}

bool DisasmTarget::isCommandsRunning() { return ::isCommandsRunning(); }

void DisasmTarget::toggleBreakpointAt(uint32_t address) {
    XCpu* cpu = theCpu();
    if (!cpu) return;
    const uint32_t debugAddress = spaceBitsOfSpace(codeSpaceId(cpu)) | address;
    BreakpointManager* manager = BreakpointManager::acquire();
    if (Breakpoint* b = manager->findByAddress(debugAddress)) {
        // The copy keeps the search value independent of the breakpoint that the next call takes
        // out of the list.
        const Breakpoint copy(*b);
        manager->removeMatching(copy, true);
    } else {
        manager->addBreakpoint(Breakpoint(debugAddress));
    }
    BreakpointManager::release();
}

bool DisasmTarget::breakpointEnabled(int number, bool& enabled) {
    BreakpointManager* manager = BreakpointManager::acquire();
    const Breakpoint* b = manager->getBreakpoint(number);
    // For an unknown number enabled is left untouched and the result is false.
    if (b) enabled = b->enabled;
    BreakpointManager::release();
    return b != nullptr;
}

void DisasmTarget::toggleBreakpointEnabled(int number) {
    BreakpointManager* manager = BreakpointManager::acquire();
    if (Breakpoint* b = manager->getBreakpoint(number)) b->toggleEnabled();
    BreakpointManager::release();
}

void DisasmTarget::clearAllBreakpoints() { ::clearAllBreakpoints(); }
bool DisasmTarget::requestStep(int kind) { return Debugger::instance().requestStep(kind); }
bool DisasmTarget::runToCursor(const std::string& text) { return Debugger::instance().runToCursor(&text); }
void DisasmTarget::setPC(const std::string& text) { Debugger::instance().setPC(text); }
bool DisasmTarget::go() { return Debugger::instance().go(); }
bool DisasmTarget::halt() { return Debugger::instance().halt(); }
bool DisasmTarget::reset() { return Debugger::instance().reset(); }
void DisasmTarget::stopDebugging() { Debugger::instance().endSession(); }

bool DisasmTarget::saveDisassembly(uint32_t start, uint32_t end, const std::string& fileName, bool opcodes) {
    return Debugger::instance().saveDisassembly(start, end, fileName, opcodes);
}

bool DisasmTarget::showSource(uint32_t address) {
    XCpu* cpu = theCpu();
    if (!cpu) return false;
    std::string path;
    uint32_t line = 0;
    // The source look-up also needs the space bits; an address without line information opens
    // nothing and gives false.
    if (!getSourceLineOfAddress(spaceBitsOfSpace(codeSpaceId(cpu)) | address, path, line)) return false;
    return showSourceLine(path, line);
}

void DisasmTarget::postError(const std::string& text) {
    // Without the core's configuration there is no output to write to, so the message is dropped.
    if (!XCoreConfig::exists()) return;
    CoreRef core;
    core->getOutputBroker()->postLine("Debugger", text, 3);
}
