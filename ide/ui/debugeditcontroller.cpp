// The source view's debugging, bookmark and editing commands and its markers.
#include "debugeditcontroller.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "bookmarkmap.h"
#include "breakpoint.h"
#include "breakpointmanager.h"
#include "cmdoutput.h"
#include "commandtable.h"
#include "debugger.h"
#include "debuginfo.h"
#include "editorframe.h"
#include "editorlangconfig.h"
#include "editorview.h"
#include "idedoc.h"
#include "mainframe.h"
#include "project.h"
#include "projectfile.h"
#include "uiproject.h"
#include "uiseams.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "fileregistry.h"
#include "xpromptrouter.h"
#include "xttarget.h"
#include "xttargetregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xoutputbroker.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// Command ids of the source view: the frame's (commandtable.h) where the
// frame's menus, bars and keys reach the view, the view's own otherwise.
enum : int {
    // Carries out the source view's commands and keeps its breakpoint, bookmark, program-counter
    // and code-line markers in step with the debugger and the text. Commands enter at onCmdMsg,
    // which tests the session state and then acts, often on the caret's line. EditControllerSite
    // stands between the controller and the frame, project and debugger, so another site can be
    // passed in. Text edits enter at onTextLinesChanged, which shifts the stored line numbers,
    // while refreshBreakpointMarkers redraws from BreakpointManager. Editor lines and stored
    // bookmarks count from 0, breakpoint and debug-information lines from 1, hence the many
    // conversions by one.
    CMD_DEBUG_CLOCK_SYSTEM = 111,
    CMD_DEBUG_CLOCK_OSCILLATOR = 112,
    CMD_OPEN_INCLUDE = ID_OPEN_INCLUDE,
    CMD_SHOW_WHITESPACE = ID_SHOW_WHITESPACE,
    CMD_NEXT_BOOKMARK_SELECT = ID_NEXT_BOOKMARK_SELECT,
    CMD_PREVIOUS_BOOKMARK_SELECT = ID_PREVIOUS_BOOKMARK_SELECT,
    CMD_STEP_INTO = ID_DEBUG_STEP_INTO,
    CMD_STEP_OVER = ID_DEBUG_STEP_OVER,
    CMD_STEP_OUT = ID_DEBUG_STEP_OUT,
    CMD_RUN_TO_CURSOR = ID_DEBUG_RUN_TO_CURSOR,
    CMD_STOP_DEBUGGING = ID_DEBUG_STOP,
    CMD_DELETE = ID_EDIT_DELETE_SELECTION,
    CMD_TOGGLE_BREAKPOINT = ID_DEBUG_BREAKPOINT,
    CMD_REMOVE_ALL_BREAKPOINTS = ID_DEBUG_REMOVE_ALL_BREAKPOINTS,
    CMD_GO = ID_DEBUG_GO,
    CMD_ADD_FILE_TO_PROJECT = 32895,
    CMD_UPDATE_ALL_DEPENDENCIES = ID_BUILD_UPDATE_DEPENDENCIES,
    CMD_RESET = ID_DEBUG_RESET,
    CMD_BREAK = ID_DEBUG_BREAK,
    CMD_SHOW_PC = 32908,
    CMD_UPDATE_COMPLETION = editorcmd::UPDATE_COMPLETION_DATABASE,
    CMD_GO_TO_DEFINITION = editorcmd::GOTO_DEFINITION,
    CMD_EDIT_BREAKPOINTS = ID_EDIT_BREAKPOINTS,
    CMD_GO_TO_DISASSEMBLY = 32932,
    CMD_ENABLE_BREAKPOINT = ID_DEBUG_ENABLE_BREAKPOINT,
    CMD_SET_NEXT_INSTRUCTION = ID_DEBUG_SET_NEXT,
    CMD_BLOCK_COMMENT = ID_BLOCK_COMMENT,
    CMD_BLOCK_UNCOMMENT = ID_BLOCK_UNCOMMENT,
    CMD_TOGGLE_LINE_COMMENT = ID_TOGGLE_LINE_COMMENT,
    CMD_BACKSPACE = 45010,
    CMD_KIT_TOGGLE_BREAKPOINT = ID_EDIT_TOGGLE_BREAKPOINT,
    CMD_TOGGLE_BOOKMARK = ID_TOGGLE_BOOKMARK,
    CMD_NEXT_BOOKMARK = ID_NEXT_BOOKMARK,
    CMD_PREVIOUS_BOOKMARK = ID_PREVIOUS_BOOKMARK,
    CMD_REMOVE_ALL_BOOKMARKS = ID_REMOVE_ALL_BOOKMARKS,
    CMD_COPY = ID_EDIT_COPY,
    CMD_CUT = ID_EDIT_CUT,
    CMD_PASTE = ID_EDIT_PASTE,
    CMD_PASTE_RING = ID_EDIT_PASTE_SPECIAL,
    CMD_UNDO = ID_EDIT_UNDO,
    CMD_REDO = ID_EDIT_REDO,
};

const char* const kBlanks = " ";
const char* const kWhite = " \t\r\n";

unsigned bit(int marker) { return 1u << marker; }

// Lets the state queries below answer "no" while there is no debugger, without calling instance()
// just to ask.
Debugger* debuggerIfAny() { return Debugger::exists() ? &Debugger::instance() : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// BreakpointGroupMap

int BreakpointGroupMap::allocateId() {
    int id = 1;
    while (m_groups.count(id)) ++id;
    // Indexing creates an empty set, which reserves the id; without it the next call would return
    // the same one.
    m_groups[id];
    return id;
}

void BreakpointGroupMap::removeId(int id) { m_groups.erase(id); }

// Returns a copy, so the caller may go on iterating while the groups change. An unknown id,
// including the 0 of an untagged line, gives an empty set.
std::set<int> BreakpointGroupMap::numbersOf(int id) const {
    auto it = m_groups.find(id);
    return it == m_groups.end() ? std::set<int>() : it->second;
}

// Does not create a missing group: false tells refreshBreakpointMarkers that a line's tag is stale
// and needs a new id. Adding a number twice has no effect, as the group is a set.
bool BreakpointGroupMap::addNumber(int id, int number) {
    auto it = m_groups.find(id);
    if (it == m_groups.end()) return false;
    it->second.insert(number);
    return true;
}

// Empties the groups but keeps their ids, so that a refresh can refill them and the lines' tags
// stay valid.
void BreakpointGroupMap::clearSets() {
    for (auto& group : m_groups) group.second.clear();
}

// ---------------------------------------------------------------------------
// The site of the running IDE

namespace {
// Not owned here: whoever sets it must reset it to null before the object goes away. While it is
// null, trackPopupMenu below returns 0.
IEditPopupMenus* g_popupMenus = nullptr;
}

IEditPopupMenus* editPopupMenus() { return g_popupMenus; }
void setEditPopupMenus(IEditPopupMenus* menus) { g_popupMenus = menus; }

bool EditControllerSite::hasMainWindow() { return mainFrame() != nullptr; }

// The frame's active view may be of another kind, so the comparison is with the source view it
// reports; no frame or no active view gives false.
bool EditControllerSite::isActiveView(IDEView* view) {
    MainFrame* frame = mainFrame();
    IView* active = frame ? frame->getActiveView() : nullptr;
    return active && active->sourceView() == view;
}

bool EditControllerSite::canUseBreakpoints() {
    MainFrame* frame = mainFrame();
    return frame && frame->canUseBreakpoints();
}

// The :: is needed here: without it the call would find this member again and recurse without end.
// clearAllBreakpoints below needs it for the same reason.
bool EditControllerSite::isCommandsRunning() { return ::isCommandsRunning(); }

bool EditControllerSite::projectOpen() { return isProjectOpen(); }

std::deque<std::string> EditControllerSite::clipboardRing() {
    MainFrame* frame = mainFrame();
    return frame ? frame->clipboardRing() : std::deque<std::string>();
}

void EditControllerSite::addClipboardText(const std::string& text) {
    if (MainFrame* frame = mainFrame()) frame->addClipboardText(text);
}

bool EditControllerSite::isDisassemblyFocused() {
    MainFrame* frame = mainFrame();
    return frame && frame->isDisassemblyFocused();
}

void EditControllerSite::showDisassemblyWindow() {
    if (MainFrame* frame = mainFrame()) frame->showDisassemblyWindow(true);
}

void EditControllerSite::openSourceLocation(const std::string& path) {
    if (IEditorFrame* frame = editorFrame()) frame->openSourceLocation(path, true);
}

// Despite the name nothing is queued: the frame's onCommand is called directly, before this
// returns. Without a frame the command is dropped.
void EditControllerSite::postCommand(int command) {
    if (MainFrame* frame = mainFrame()) frame->onCommand(command);
}

int EditControllerSite::trackPopupMenu(IDEView* view, const std::vector<EditMenuEntry>& entries, int x, int y,
                                       bool returnCommand) {
    IEditPopupMenus* menus = editPopupMenus();
    // 0 is also what a caller must take as "nothing chosen", so menu entries that can be picked
    // need ids other than 0.
    return menus ? menus->trackPopupMenu(view, entries, x, y, returnCommand) : 0;
}

void EditControllerSite::warn(const std::string& text) {
    CoreRef core;
    core->getOutputBroker()->postLine("Notice", text, 2);
}

bool EditControllerSite::debuggingAllowed() {
    CoreRef core;
    XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
    return tool && tool->isDebuggingAllowed();
}

bool EditControllerSite::sessionActive() {
    Debugger* d = debuggerIfAny();
    return d && d->sessionActive.load();
}

bool EditControllerSite::sessionStarting() {
    Debugger* d = debuggerIfAny();
    return d && d->sessionStarting.load();
}

bool EditControllerSite::targetRunning() {
    Debugger* d = debuggerIfAny();
    return d && d->isTargetRunning();
}

// Goes by the debugger's breakpointsActivated flag; until it is set during a session,
// refreshBreakpointMarkers shows the breakpoints as not in effect.
bool EditControllerSite::codeLoaded() {
    Debugger* d = debuggerIfAny();
    return d && d->breakpointsActivated.load();
}

bool EditControllerSite::sourceLineOfAddress(uint32_t address, std::string& path, uint32_t& line) {
    return getSourceLineOfAddress(address, path, line);
}

bool EditControllerSite::codeLines(const std::string& path, std::set<int>& lines) {
    return Readers::getCodeLines(path, lines);
}

// Without a debugger the result is 0xFFFFFFFF, which updatePcMarker stores as -1 and takes as "not
// known", so that it asks again on its next pass.
uint32_t EditControllerSite::readPc() {
    Debugger* d = debuggerIfAny();
    return d ? d->stopAddress() : 0xFFFFFFFFu;
}

bool EditControllerSite::evaluate(const std::string& expression, std::string& value) {
    Debugger* d = debuggerIfAny();
    return d && d->evaluateExpressionText(expression, value);
}

// These actions take the debugger's instance without the exists() test that the queries make. The
// state checks belong to the caller; onCmdMsg makes them before it gets here.
bool EditControllerSite::go() { return Debugger::instance().go(); }
bool EditControllerSite::runToCursor() { return Debugger::instance().runToCursor(nullptr); }
bool EditControllerSite::requestStep(int kind) { return Debugger::instance().requestStep(kind); }
bool EditControllerSite::halt() { return Debugger::instance().halt(); }
bool EditControllerSite::reset() { return Debugger::instance().reset(); }
void EditControllerSite::endSession() { Debugger::instance().endSession(); }
void EditControllerSite::clearAllBreakpoints() { ::clearAllBreakpoints(); }

// Goes from line to address to address text, since setPC takes text. The line counts from 1. A
// line without an address, or an address that cannot be formatted, leaves the program counter
// alone and returns false.
bool EditControllerSite::setNextInstruction(const std::string& path, uint32_t line) {
    uint32_t address = 0;
    if (!getAddressOfLine(line, path, address)) return false;
    std::string text;
    Debugger& d = Debugger::instance();
    if (!d.formatAddress(address, text)) return false;
    d.setPC(text);
    return true;
}

void EditControllerSite::editBreakpoints() { postCommand(CMD_EDIT_BREAKPOINTS); }

// Looks the path up in the active project's registry. fileType and external are written only when
// the result is true, so callers have to give them starting values.
bool EditControllerSite::projectFileOf(const std::string& path, int& fileType, bool& external) {
    Project* project = projectOpen() ? activeProject() : nullptr;
    if (!project || !project->getFileRegistry()) return false;
    File entry = project->getFileRegistry()->getFile(path);
    if (!entry.checkValid()) return false;
    fileType = entry.getFileType();
    external = entry.isExternal();
    return true;
}

bool EditControllerSite::addToProject(const std::string& path) {
    Project* project = projectOpen() ? activeProject() : nullptr;
    if (!project || !project->getFileRegistry()) return false;
    File entry(path);
    if (!project->getFileRegistry()->addFile(entry, true)) return false;
    // Runs only after the registry has accepted the file, so a refused file triggers no dependency
    // update.
    postCommand(CMD_UPDATE_ALL_DEPENDENCIES);
    return true;
}

void EditControllerSite::showMessage(const std::string& text, int kind) {
    CoreRef core;
    core->getPromptRouter()->showMessage(text, kind);
}

// Tells whether the context menu should offer the two debug clocks: it needs an active session, a
// tool that is not a simulator, a target with clock type 1 and a PLL, and two frequencies that
// differ. The frequencies may already be written when the result is false, so use them only on
// true.
bool EditControllerSite::debugClockChoice(int& systemHz, int& oscillatorHz, int& currentHz) {
    if (!sessionActive()) return false;
    CoreRef core;
    XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
    if (!tool || tool->isSimulator(true)) return false;
    XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
    int clockType = 0;
    if (!target || !target->getClockType(clockType) || clockType != 1 || !target->hasPll()) return false;
    if (!target->getIntValue(XVAL_FREQUENCY, systemHz) || !target->getIntValue(XVAL_PLL_OSC_FREQUENCY, oscillatorHz))
        return false;
    if (systemHz == oscillatorHz) return false;
    // 0 stands for an unknown current clock. It is no failure: the choice is still offered, and
    // atoi takes just the leading number of the text, so "8000000 Hz" would give 8000000.
    currentHz = 0;
    std::string text;
    if (Debugger* d = debuggerIfAny(); d && d->getDebugClockText(text)) currentHz = std::atoi(text.c_str());
    return true;
}

bool EditControllerSite::updateDebugClock(bool useSystemFrequency) {
    CoreRef core;
    XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
    return target && target->updateDebugClock(useSystemFrequency);
}

EditControllerSite& defaultEditControllerSite() {
    // Built on first use and shared by each controller that was given no site of its own, so it
    // must hold no state that belongs to one view.
    static EditControllerSite site;
    return site;
}

// ---------------------------------------------------------------------------
// Texts

std::string dataTipText(const std::string& word, const std::string& valueText) {
    std::string value = XuString::trimmed(valueText, kBlanks);
    if (value.empty()) return std::string();
    std::string prefix;
    if (value[0] == '&') {
        // The address part ends at the first '[', '*', '{' or blank, or at the end of the text.
        // From "&tab [0]*abc def" the prefix becomes "tab" and the value "[0]*abc def".
        const std::size_t end = std::min(value.find_first_of("[*{ "), value.size());
        prefix = value.substr(0, end);
        value.erase(0, end);
        XuString::trimLeft(prefix, "&");
        XuString::trimLeft(value, "* ");
    }
    // The copy without blanks serves only the tests below, so that "{ [" and "{[" are recognised
    // alike; the shown text is still cut from value.
    std::string packed = value;
    packed.erase(std::remove(packed.begin(), packed.end(), ' '), packed.end());
    // The order of the cases matters: a value that opens with a brace is folded whole, even when
    // it also holds an "[0]" that would suit the next case.
    if (!XuString::trimmed(value, kBlanks).empty() && XuString::trimmed(value, kBlanks)[0] == '{') {
        value = "{...}";
    } else if (packed.find("[0]") != std::string::npos || packed.find("{[") != std::string::npos) {
        const std::size_t star = value.find('*');
        std::string pointed;
        if (star != std::string::npos) {
            // Takes the text from after the star up to the next blank. In "[0]*abc def" the star
            // is at 3 and the blank at 7, so four characters, "abc ", are taken and trimmed, and
            // the value becomes "[0]->abc, ...".
            const std::size_t blank = value.find(' ', star);
            pointed = value.substr(star + 1, blank == std::string::npos ? std::string::npos : blank - star);
        }
        value = "[0]->" + XuString::trimmed(pointed, kBlanks) + ", ...";
    } else if (!packed.empty() && packed[0] == '@' && packed.find_first_of("[]") == std::string::npos) {
        // A plain address keeps only its first word: "@1F00 x" becomes "0x1F00". With no blank
        // after the digits the text stays as it is, without the '@' and without a "0x".
        XuString::trim(value, kBlanks);
        XuString::trimLeft(value, "@");
        const std::size_t blank = value.find(' ');
        if (blank != std::string::npos) value = "0x" + value.substr(0, blank);
    }
    XuString::trimLeft(prefix, "@");
    XuString::trimRight(prefix, kBlanks);
    return word + "(" + prefix + ")=" + value;
}

// Returns the file name of an include line, or "" when the line is none. The marker is what must
// stand before the word "include", blanks aside: "#" for C, nothing for other languages. With "#",
// the line #include "a.h" gives a.h, while a commented-out include fails because more than the
// marker precedes the word.
std::string includeNameOf(const std::string& lineText, const std::string& marker) {
    const std::size_t at = lineText.find("include");
    if (at == std::string::npos) return std::string();
    if (XuString::trimmed(lineText.substr(0, at), kWhite) != marker) return std::string();
    // Quotes are tried first and angle brackets only if no quote follows the word; the closing
    // sign has to match the opening one.
    std::size_t open = lineText.find('"');
    char close = '"';
    if (open == std::string::npos || open < at) {
        open = lineText.find('<');
        close = '>';
        if (open == std::string::npos || open < at) return std::string();
    }
    const std::size_t end = lineText.find(close, open + 1);
    // An unclosed name and an empty one are both refused, so callers need to test only for an
    // empty result.
    if (end == std::string::npos || end == open + 1) return std::string();
    return lineText.substr(open + 1, end - open - 1);
}

std::string ringMenuLabel(const std::string& text) {
    // Texts of up to 30 chars stay whole; one of 31 becomes its first 30 and three dots. The
    // trimming comes afterwards, so leading blanks use up part of the 30.
    std::string label = text.size() <= 30 ? text : text.substr(0, 30) + "...";
    return XuString::trimmed(label, kWhite);
}

// ---------------------------------------------------------------------------
// DebugEditController

DebugEditController::DebugEditController(IDEView* view, EditControllerSite* site)
    : IdeEditController(view), m_site(site ? site : &defaultEditControllerSite()) {}

std::string DebugEditController::path() const {
    IDEDoc* doc = document();
    return doc ? doc->getPathName() : std::string();
}

// Chooses the marker by the editor section registered for the file's extension, compared without
// regard to case. An unknown extension or a missing application gives "", as for any language
// other than C.
std::string DebugEditController::languageMarker() const {
    IEditorApplication* app = editorApplication();
    const std::string section = app ? app->getEditorSection(XuPath::extensionOf(path())) : std::string();
    return XuString::lowerCopy(section) == XuString::lowerCopy(EditorLangConfig::SECTION_C) ? "#" : "";
}

// With a selection the answer is the line where the selection starts, not where the caret blinks.
// contextMenu uses the same rule for a click inside the selection, so the menu and the commands it
// starts agree on the line. Counts from 0.
long DebugEditController::caretLine() const {
    EditHostCtrl& c = m_view->getEditHostCtrl();
    const long start = c.getSelectionStart(), end = c.getSelectionEnd();
    return c.lineFromPosition(start != end ? start : c.getCurrentPos());
}

// Rebuilds the breakpoint markers and line groups of this document from the manager. The
// breakpoints are first gathered by line, then each line of the text is visited once to set or
// clear its markers and its tag. The tag is the id of a group in m_groups, which lists the
// breakpoint numbers on that line for toggleBreakpointEnabled and the context menu.
void DebugEditController::refreshBreakpointMarkers() {
    IDEDoc* doc = document();
    if (!doc || !site().projectOpen()) return;
    const std::string file = doc->getPathName();
    std::multimap<int32_t, std::pair<int, bool>> onLine;  // line -> number, in effect
    BreakpointManager* manager = BreakpointManager::acquire();
    // Until the code is on the target during a session no breakpoint counts as in effect, even if
    // it is enabled and valid.
    const bool beforeDownload = site().sessionActive() && !site().codeLoaded();
    for (int number : manager->getAll()) {
        Breakpoint* b = manager->getBreakpoint(number);
        if (!b || b->lineNumber <= 0) continue;
        // Equal strings settle the common case; isSameFile is asked only when the spelling of the
        // paths differs.
        if (b->pathName != file && !XuPath::isSameFile(b->pathName, file)) continue;
        const bool inEffect = !beforeDownload && b->enabled && b->valid;
        onLine.emplace(b->lineNumber, std::make_pair(number, inEffect));
    }
    BreakpointManager::release();
    EditHostCtrl& c = m_view->getEditHostCtrl();
    const long lines = c.getLineCount();
    if (lines <= 0) return;
    // Has to come before the loop: addNumber refills the sets, and old numbers left in them would
    // make removed breakpoints look present.
    m_groups.clearSets();
    std::set<int32_t> used;
    c.markerDeleteAll(EDITHOST_MARKER_BREAKPOINT);
    c.markerDeleteAll(EDITHOST_MARKER_BREAKPOINT_OFF);
    for (long i = 0; i < lines; ++i) {
        auto range = onLine.equal_range(static_cast<int32_t>(i + 1));
        if (range.first == range.second) {
            // A line that lost its last breakpoint gives its group id back, and the tag is cleared
            // with it so that it cannot point at a group given to another line later.
            if (int32_t tag = doc->getLineTag(i)) {
                m_groups.removeId(tag);
                doc->setLineTag(i, 0);
            }
            continue;
        }
        doc->setMarker(i, EDITHOST_MARKER_BREAKPOINT, true);
        // A line keeps its group; a tag whose group is gone or that another
        // line took in this pass gets a new one.
        int32_t tag = doc->getLineTag(i);
        if (tag == 0 || used.count(tag) || !m_groups.addNumber(tag, range.first->second.first)) {
            tag = m_groups.allocateId();
            doc->setLineTag(i, tag);
        }
        used.insert(tag);
        bool inEffect = true;
        for (auto it = range.first; it != range.second; ++it) {
            m_groups.addNumber(tag, it->second.first);
            // With several breakpoints on a line the last one visited decides whether the off
            // marker is shown.
            inEffect = it->second.second;
        }
        doc->setMarker(i, EDITHOST_MARKER_BREAKPOINT_OFF, !inEffect);
    }
}

// Turns an edit into a shift of the stored lines. An unmodified document and a change that leaves
// the line count as last seen are passed over. firstLine is the edited line counted from 1; delta
// is negative when lines were deleted.
void DebugEditController::onTextLinesChanged(const EditHostNotification& n) {
    IDEDoc* doc = document();
    if (!doc || !doc->isModified()) return;
    EditHostCtrl& c = m_view->getEditHostCtrl();
    const long lines = c.getLineCount();
    if (lines == lineCountSeen) return;
    const int firstLine = static_cast<int>(c.lineFromPosition(static_cast<long>(n.position))) + 1;
    const int delta = static_cast<int>(n.linesAdded);
    shiftBreakpoints(firstLine, delta);
    shiftBookmarks(firstLine, delta);
    // Recorded only after both shifts, so that the next notification with the same count does not
    // move the lines a second time.
    lineCountSeen = lines;
}

void DebugEditController::shiftBreakpoints(int firstLine, int delta) {
    IDEDoc* doc = document();
    if (!doc) return;
    const std::string file = doc->getPathName();
    BreakpointManager* manager = BreakpointManager::acquire();
    // The numbers are collected beforehand because the loop removes breakpoints while it runs;
    // each one is looked up again and skipped if it is gone.
    std::vector<int> numbers;
    manager->getNumbersInFile(file, numbers);
    for (int number : numbers) {
        Breakpoint* b = manager->getBreakpoint(number);
        if (!b || b->lineNumber <= firstLine) continue;
        const int moved = b->lineNumber + delta;
        const bool marked = moved >= 1 && doc->hasMarker(moved - 1, EDITHOST_MARKER_BREAKPOINT);
        if (delta < 0) {
            if (moved > firstLine && marked) b->setLine(moved);
            else manager->removeBreakpoint(number, true);
        } else if (marked) {
            b->setLine(moved);
        }
    }
    // The markers of deleted lines join the line where the deletion began;
    // that line gets a breakpoint unless it has one (a second would take
    // another hardware slot each time).
    if (delta < 0 && firstLine >= 1 && doc->hasMarker(firstLine - 1, EDITHOST_MARKER_BREAKPOINT) &&
        !manager->findAtLine(file, firstLine))
        manager->addBreakpoint(Breakpoint(file, firstLine));
    // Announced once after all moves, while the manager is still held.
    manager->onChanged(true);
    BreakpointManager::release();
}

// Does for the stored bookmarks what shiftBreakpoints does for breakpoints, but these lines count
// from 0. With firstLine 10 and delta 2, a bookmark at 9 stays and one at 11 moves to 13 if the
// marker is there; otherwise it is dropped.
void DebugEditController::shiftBookmarks(int firstLine, int delta) {
    IDEDoc* doc = document();
    if (!doc || m_view->getEditHostCtrl().getLineCount() <= 0) return;
    const std::string file = doc->getPathName();
    BookmarkMapRef bookmarks;
    const std::set<int32_t> old = bookmarks->linesOf(file);
    std::set<int32_t> moved;
    for (int32_t line : old) {
        if (line <= firstLine - 1) moved.insert(line);
        else if (doc->hasMarker(line + delta, EDITHOST_MARKER_BOOKMARK)) moved.insert(line + delta);
    }
    // Markers from deleted lines can gather on the edited line. As moved is a set, a bookmark
    // already kept there is not entered twice.
    if (delta < 0 && doc->hasMarker(firstLine - 1, EDITHOST_MARKER_BOOKMARK)) moved.insert(firstLine - 1);
    // The old entry goes first, so a file whose bookmarks have all vanished leaves no empty entry
    // in the map.
    bookmarks->erase(file);
    if (!moved.empty()) (*bookmarks)[file] = moved;
}

// Shows the stop position in this view. It first takes the old marks away, then sets new ones only
// if the session is active, the target stands still and the address belongs to a line of this very
// document.
void DebugEditController::updatePcMarker() {
    IDEDoc* doc = document();
    if (!doc || !site().hasMainWindow()) return;
    EditHostCtrl& c = m_view->getEditHostCtrl();
    const long lines = c.getLineCount();
    if (lines <= 0) return;
    const bool session = site().sessionActive();
    // Once the marks are gone, repeated calls outside a session have nothing to clear and end
    // here.
    if (!session && pcMarksCleared) return;
    c.markerDeleteAll(EDITHOST_MARKER_PC_LINE);
    c.markerDeleteAll(EDITHOST_MARKER_PC);
    if (!session || site().targetRunning()) {
        pcMarksCleared = true;
        return;
    }
    // 0 and -1 both mean that the address is not known yet. Any other value is reused without
    // asking the debugger again, so whoever makes the position stale must reset it.
    if (pcAddress == 0 || pcAddress == -1) pcAddress = static_cast<int32_t>(site().readPc());
    std::string file;
    uint32_t line = 0;
    if (!site().sourceLineOfAddress(static_cast<uint32_t>(pcAddress), file, line)) return;
    // The line comes from debug information and may not fit the text as it is now, so it must lie
    // within 1 and the line count.
    if (!XuPath::isSameFile(file, doc->getPathName()) || line < 1 || static_cast<long>(line) > lines) return;
    doc->setMarker(static_cast<long>(line) - 1, EDITHOST_MARKER_PC, true);
    bool highlight = false;
    {
        EditorLangConfig* config = EditorLangConfig::acquire();
        // The setting is copied out so that the configuration can be released before the view is
        // moved.
        highlight = config->getHighlightPCline();
        EditorLangConfig::release();
    }
    doc->setMarker(static_cast<long>(line) - 1, EDITHOST_MARKER_PC_LINE, highlight);
    gotoLine(static_cast<int>(line), false);
    // Set only when a mark has really been placed; it makes the first call after the session ends
    // clear the marks once more.
    pcMarksCleared = false;
    site().openSourceLocation(doc->getPathName());
}

// Marks the lines that have code, once per session view: codeLinesMarked stops repeated work. If
// no line information is found the flag stays false, so a later activation tries again.
void DebugEditController::markCodeLines() {
    IDEDoc* doc = document();
    if (!doc || codeLinesMarked || doc->getPathName().empty()) return;
    std::set<int> code;
    if (!site().codeLines(doc->getPathName(), code)) return;
    const long lines = m_view->getEditHostCtrl().getLineCount();
    for (long i = 0; i < lines; ++i)
        if (code.count(static_cast<int>(i + 1))) doc->setMarker(i, EDITHOST_MARKER_CODELINE, true);
    codeLinesMarked = true;
}

void DebugEditController::clearCodeLines() {
    if (!document() || !codeLinesMarked || m_view->getEditHostCtrl().getLineCount() <= 0) return;
    m_view->getEditHostCtrl().markerDeleteAll(EDITHOST_MARKER_CODELINE);
    codeLinesMarked = false;
}

// Activation is where the code-line marks follow the session: they appear while one is active and
// go at the first activation after it has ended.
void DebugEditController::onActivate() {
    if (site().sessionActive()) markCodeLines();
    else clearCodeLines();
}

// Removes all breakpoints on the caret's line if there is one, and otherwise adds one. It does
// nothing when debugging is not allowed or breakpoints cannot be used at the moment.
void DebugEditController::toggleBreakpoint() {
    EditorWaitCursor wait;
    IDEDoc* doc = document();
    if (!doc || !site().debuggingAllowed() || !site().canUseBreakpoints()) return;
    const std::string file = doc->getPathName();
    const int32_t line = static_cast<int32_t>(caretLine()) + 1;
    BreakpointManager* manager = BreakpointManager::acquire();
    if (manager->findAtLine(file, line)) {
        // A line can hold several breakpoints, so the loop runs until none is found. The copy
        // keeps the search pattern alive while the manager removes the original, and the break
        // prevents an endless loop when a removal fails.
        while (Breakpoint* b = manager->findAtLine(file, line))
            if (!manager->removeMatching(Breakpoint(*b), true)) break;
    } else {
        manager->addBreakpoint(Breakpoint(file, line));
    }
    BreakpointManager::release();
}

// Works on the line's group, so it relies on the tags that refreshBreakpointMarkers has set; a
// line without a tag gives no numbers and nothing happens.
void DebugEditController::toggleBreakpointEnabled() {
    IDEDoc* doc = document();
    if (!doc || !site().debuggingAllowed() || !site().canUseBreakpoints()) return;
    const std::set<int> numbers = m_groups.numbersOf(doc->getLineTag(caretLine()));
    BreakpointManager* manager = BreakpointManager::acquire();
    bool first = true;
    for (int number : numbers) {
        Breakpoint* b = manager->getBreakpoint(number);
        if (!b) continue;
        // Only the first existing breakpoint is toggled and the rest are disabled, so at most one
        // on the line ends up enabled. If 2 is off and 5 is on, the result is 2 on and 5 off.
        if (first) b->toggleEnabled();
        else b->disable();
        first = false;
    }
    if (!numbers.empty()) manager->onChanged(true);
    BreakpointManager::release();
}

void DebugEditController::toggleBookmark() {
    EditHostCtrl& c = m_view->getEditHostCtrl();
    // Collapses the selection to its start, so the bookmark goes to the line that caretLine names
    // even if the caret stood at the far end.
    if (c.getSelectionStart() != c.getSelectionEnd()) c.gotoPos(c.getSelectionStart());
    c.toggleBookmark();
    storeBookmarks();
}

// Takes the markers off by the stored line list, so the map's entry may be erased only after the
// loop. The lines count from 0 like the editor's and need no conversion.
void DebugEditController::removeAllBookmarks() {
    IDEDoc* doc = document();
    if (!doc) return;
    BookmarkMapRef bookmarks;
    for (int32_t line : bookmarks->linesOf(doc->getPathName()))
        m_view->getEditHostCtrl().markerDelete(line, EDITHOST_MARKER_BOOKMARK);
    bookmarks->erase(doc->getPathName());
    if (m_view->hasMarks()) m_view->clearMarks();
}

void DebugEditController::openIncludeFile() {
    IDEDoc* doc = document();
    if (!doc || !site().hasMainWindow()) return;
    EditHostCtrl& c = m_view->getEditHostCtrl();
    const long line = c.lineFromPosition(c.getCurrentPos());
    const long end = c.getLineEndPosition(line);
    // Walks back from the line's end until the position before belongs to another line, which
    // gives the text without its line break.
    long start = end;
    while (start > 0 && c.lineFromPosition(start - 1) == line) --start;
    const std::string text = c.getTextRange(start, end);
    if (text.empty() || text.find("include") == std::string::npos) return;
    const std::string name = XuString::trimmed(includeNameOf(text, languageMarker()), kWhite);
    if (name.empty()) return;
    // The folders are searched in this order: the document's own, the project's, then the user,
    // assembler and standard include paths. The first two are joined without a slash, so they are
    // relied on to end in one.
    std::vector<std::string> candidates{XuPath::directoryOf(doc->getPathName()) + name};
    if (Project* project = site().projectOpen() ? activeProject() : nullptr) {
        candidates.push_back(project->getDirectory(true) + name);
        for (const std::string& list : {project->getUserIncludePath(nullptr, false, std::string()),
                                        project->getAsmIncludePath(nullptr, false, std::string()),
                                        project->getStdIncludePath(nullptr, false, std::string())}) {
            std::vector<std::string> folders;
            // Each list is split at semicolons and its parts are trimmed: "inc; lib" with a.h
            // gives inc/a.h and lib/a.h. Empty parts are skipped, as they would turn into a path
            // from the root.
            XuString::tokenize(list, folders, ";");
            for (std::string folder : folders) {
                XuString::trim(folder, kBlanks);
                if (!folder.empty()) candidates.push_back(folder + "/" + name);
            }
        }
    }
    for (const std::string& candidate : candidates) {
        std::error_code error;
        // The form with an error code reports a missing or unreadable path as false instead of
        // throwing, so the search goes on to the next candidate.
        if (std::filesystem::is_regular_file(candidate, error)) {
            if (IEditorApplication* app = editorApplication()) app->openDocumentFile(candidate);
            return;
        }
    }
    site().warn("Unable to locate the file '" + name + "'.");
}

void DebugEditController::checkModified() {
    IDEDoc* doc = document();
    if (!doc) return;
    // The title is refreshed only when the modified state flips, not at each edit; modifiedSeen
    // remembers the state shown last.
    if (doc->isModified() != modifiedSeen) {
        modifiedSeen = doc->isModified();
        m_view->updateTitle();
    }
}

void DebugEditController::pasteFromRing(int screenX, int screenY) {
    EditHostCtrl& c = m_view->getEditHostCtrl();
    c.scrollCaret();
    // A copy of the ring is kept, so the ids in the menu still match the texts when
    // addClipboardText changes the frame's ring below.
    const std::deque<std::string> ring = site().clipboardRing();
    if (ring.empty()) return;
    std::vector<EditMenuEntry> entries;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        // Ids are the ring positions plus one, because 0 is the result for "nothing chosen" and
        // the id of a separator. Choosing id 3 pastes ring[2].
        entries.push_back({static_cast<int>(i + 1), ringMenuLabel(ring[i])});
        entries.push_back({});
    }
    const int chosen = site().trackPopupMenu(m_view, entries, screenX, screenY, true);
    if (chosen < 1 || chosen > static_cast<int>(ring.size())) return;
    const std::string text = ring[chosen - 1];
    // The chosen text becomes the clipboard's content first, since paste takes its text from
    // there.
    c.copyText(static_cast<long>(text.size()), text.c_str());
    site().addClipboardText(text);
    c.paste();
    checkModified();
}

// Builds the menu for the line at the given position from the document, project and session state.
// It only describes the entries; onCmdMsg tests the state again when a command arrives. The braces
// hold id, text, enabled and checked, and an empty pair is a separator.
std::vector<EditMenuEntry> DebugEditController::contextMenu(long position) {
    std::vector<EditMenuEntry> menu;
    IDEDoc* doc = document();
    if (!doc) return menu;
    EditHostCtrl& c = m_view->getEditHostCtrl();
    const long selStart = c.getSelectionStart(), selEnd = c.getSelectionEnd();
    long pos = position;
    // A click inside the selection counts as one at its start, which is the line the commands will
    // use.
    if (selStart != selEnd && position >= selStart && position < selEnd) pos = selStart;
    const long line = c.lineFromPosition(pos);
    long start = c.getLineEndPosition(line);
    while (start > 0 && c.lineFromPosition(start - 1) == line) --start;
    const std::string text = c.getTextRange(start, start + c.lineLength(line));
    const bool project = site().projectOpen();
    const bool scripts = site().isCommandsRunning();
    // Adds a separator only if the menu has an entry and does not already end in one; needed where
    // the entries before it are optional.
    auto separator = [&] {
        if (!menu.empty() && menu.back().id != 0) menu.push_back({});
    };
    int fileType = -1;
    bool external = false;
    // fileType and external are meaningful only if this is true; an unsaved document without a
    // path is never looked up.
    const bool registered =
        project && !doc->getPathName().empty() && site().projectFileOf(doc->getPathName(), fileType, external);
    const bool cSource = registered && (fileType == 0 || fileType == 2);
    if (!text.empty()) {
        menu.push_back({CMD_TOGGLE_LINE_COMMENT, "Toggle Line Comment"});
        menu.push_back({CMD_BLOCK_COMMENT, "Block Comment"});
        menu.push_back({CMD_BLOCK_UNCOMMENT, "Block UnComment"});
        if (cSource) menu.push_back({CMD_UPDATE_COMPLETION, "Update Code Completion &Database"});
        std::string word;
        // The cast is required because isalpha is undefined for negative char values, which
        // letters beyond ASCII can have.
        if (wordAt(pos, word) && !word.empty() && (std::isalpha(static_cast<unsigned char>(word[0])) || word[0] == '_'))
            menu.push_back({CMD_GO_TO_DEFINITION, "Go to Defition of " + word});
    }
    if (cSource) separator();
    if (text.find("include") != std::string::npos) {
        const std::string name = includeNameOf(text, languageMarker());
        if (!name.empty()) {
            menu.push_back({CMD_OPEN_INCLUDE, "Open &File ' " + name + " '"});
            menu.push_back({});
        }
    }
    // Offered for files the project does not know and for those it lists as external; a running
    // command script greys it.
    if (project && !doc->getPathName().empty() && (!registered || external)) {
        menu.push_back({CMD_ADD_FILE_TO_PROJECT, "&Add File To Project", !scripts});
        menu.push_back({});
    }
    menu.push_back({CMD_CUT, "Cu&t", selStart != selEnd});
    menu.push_back({CMD_COPY, "&Copy", selStart != selEnd});
    menu.push_back({CMD_PASTE, "&Paste", c.canPaste()});
    menu.push_back({CMD_SHOW_WHITESPACE, "Show &Whitespace", true, c.getViewWs() != 0});
    const bool session = site().sessionActive(), running = site().targetRunning();
    if (session) {
        menu.push_back({});
        menu.push_back({CMD_GO_TO_DISASSEMBLY, "Go &To Disassembly", !running});
        menu.push_back({CMD_SHOW_PC, "Show &PC", !running});
        int systemHz = 0, oscillatorHz = 0, currentHz = 0;
        if (site().debugClockChoice(systemHz, oscillatorHz, currentHz)) {
            // An unknown clock arrives as 0 and matches no oscillator frequency, so the system
            // entry is then the one ticked.
            const bool oscillator = currentHz == oscillatorHz;
            menu.push_back({});
            menu.push_back({CMD_DEBUG_CLOCK_OSCILLATOR,
                            XuString::format("Use Oscillator Frequency (%d Hz)", oscillatorHz), !running, oscillator});
            menu.push_back({CMD_DEBUG_CLOCK_SYSTEM, XuString::format("Use System Frequency (%d Hz)", systemHz),
                            !running, !oscillator});
        }
    }
    if (project) {
        const bool breakpoints = site().canUseBreakpoints();
        menu.push_back({});
        const unsigned markers = c.markerGet(line);
        if (markers & (bit(EDITHOST_MARKER_BREAKPOINT) | bit(EDITHOST_MARKER_BREAKPOINT_OFF))) {
            const std::set<int> numbers = m_groups.numbersOf(doc->getLineTag(line));
            if (!numbers.empty()) {
                BreakpointManager* manager = BreakpointManager::acquire();
                // The set is ordered, so this is the lowest number in the group, the same one
                // toggleBreakpointEnabled reaches first. The label thus tells what the command
                // will do to it.
                Breakpoint* b = manager->getBreakpoint(*numbers.begin());
                const bool enabled = b && b->enabled;
                BreakpointManager::release();
                menu.push_back(
                    {CMD_ENABLE_BREAKPOINT, enabled ? "&Disable Breakpoint" : "&Enable Breakpoint", breakpoints});
            }
            menu.push_back({CMD_TOGGLE_BREAKPOINT, "Remove &Breakpoint", breakpoints});
        } else {
            menu.push_back({CMD_TOGGLE_BREAKPOINT, "Insert &Breakpoint", breakpoints});
        }
        menu.push_back({CMD_EDIT_BREAKPOINTS, "Ed&it Breakpoints", breakpoints});
        menu.push_back({});
        menu.push_back({CMD_RESET, "&Reset", !running && !scripts});
        if (session) menu.push_back({CMD_STOP_DEBUGGING, "&Stop Debugging", !scripts});
        menu.push_back({CMD_GO, "&Go", !running && !scripts});
        menu.push_back({CMD_RUN_TO_CURSOR, "Run To &Cursor", !running && !scripts});
        if (session) {
            menu.push_back({CMD_BREAK, "&Break", running && !scripts});
            menu.push_back({CMD_STEP_INTO, "Step &Into", !running && !scripts});
            menu.push_back({CMD_STEP_OVER, "Step &Over", !running && !scripts});
            menu.push_back({CMD_STEP_OUT, "Step O&ut", !running && !scripts});
            menu.push_back({CMD_SET_NEXT_INSTRUCTION, "Set &Next Instruction", !running && !scripts});
        }
    }
    menu.push_back({});
    const bool bookmarked = c.markerGet(line) & bit(EDITHOST_MARKER_BOOKMARK);
    menu.push_back({CMD_TOGGLE_BOOKMARK, bookmarked ? "Remove Book&mark" : "Insert Book&mark"});
    menu.push_back({CMD_NEXT_BOOKMARK, "Ne&xt Bookmark"});
    menu.push_back({CMD_PREVIOUS_BOOKMARK, "Pre&vious Bookmark"});
    menu.push_back({CMD_REMOVE_ALL_BOOKMARKS, "&Remove All Bookmarks"});
    return menu;
}

void DebugEditController::showContextMenu(int clientX, int clientY, int screenX, int screenY) {
    if (!document()) return;
    EditHostCtrl& c = m_view->getEditHostCtrl();
    const long pos = c.positionFromPoint(clientX, clientY);
    m_view->definitionPosition = pos;
    const long selStart = c.getSelectionStart(), selEnd = c.getSelectionEnd();
    // A click outside the selection moves the caret there, because commands such as the breakpoint
    // toggle act on the caret's line. A click inside it leaves the selection for Cut and Copy.
    if (selStart == selEnd || pos < selStart || pos >= selEnd) c.gotoPos(pos);
    const std::vector<EditMenuEntry> menu = contextMenu(pos);
    // The caret style is changed to 0 while the menu is up and put back afterwards; any early
    // return added in between would have to restore it too.
    const int caret = c.getCaretStyle();
    c.setCaretStyle(0);
    site().trackPopupMenu(m_view, menu, screenX, screenY, false);
    c.setCaretStyle(caret);
}

// Shows the value of the word under the mouse. This needs the active view, an active session, a
// halted target and the option for data tips; a word that starts with a digit is a number and is
// not evaluated.
void DebugEditController::onDwellStart(long position) {
    EditHostCtrl& c = m_view->getEditHostCtrl();
    if (!site().isActiveView(m_view)) {
        c.callTipCancel();
        return;
    }
    // Tips stay on when there is no core or it has no options to ask.
    bool tips = true;
    if (XuSingleton<Core>::exists()) {
        Core* core = Core::acquire();
        tips = !core->getAppOptions() || core->getAppOptions()->showDataTip;
        Core::release();
    }
    if (!site().sessionActive() || !tips || site().targetRunning()) return;
    std::string word;
    if (!wordAt(position, word) || word.empty() || std::isdigit(static_cast<unsigned char>(word[0]))) return;
    std::string value;
    if (!site().evaluate(word, value) || value.empty()) return;
    const std::string tip = dataTipText(word, value);
    if (tip.empty()) return;
    c.callTipCancel();
    c.callTipShow(position, tip);
    c.callTipSetHlt(0, static_cast<long>(tip.size()));
}

// True means that the command belongs to this view, even when the state forbids it and nothing is
// done; false leaves it to others. Without a document no command is taken.
bool DebugEditController::onCmdMsg(int command) {
    IDEDoc* doc = document();
    if (!doc) return false;
    EditHostCtrl& c = m_view->getEditHostCtrl();
    EditControllerSite& s = site();
    auto runnable = [&] { return s.debuggingAllowed(); };
    // A session that is still starting counts as not stopped, so no run or step request can
    // overtake its start.
    auto stopped = [&] { return !s.sessionStarting() && !s.targetRunning(); };
    switch (command) {
        case CMD_UNDO:
            c.undo();
            checkModified();
            return true;
        case CMD_REDO:
            c.redo();
            checkModified();
            return true;
        case CMD_PASTE:
            c.paste();
            checkModified();
            return true;
        case CMD_DELETE:
            c.deleteSelection();
            checkModified();
            return true;
        case CMD_BACKSPACE: checkModified(); return false;
        case CMD_CUT:
        case CMD_COPY: {
            // The text has to be read before the cut, which empties the selection. An empty
            // selection adds nothing to the ring.
            const std::string selected = c.getSelectedText();
            if (!selected.empty()) s.addClipboardText(selected);
            if (command == CMD_CUT) {
                c.cut();
                checkModified();
            } else {
                c.copy();
            }
            return true;
        }
        case CMD_PASTE_RING: {
            c.scrollCaret();
            int x = c.getCaretX(), y = c.getCaretY();
            // The caret position is relative to the view while the popup needs screen coordinates;
            // without a menu host the values stay unconverted.
            if (IEditPopupMenus* menus = editPopupMenus()) menus->clientToScreen(x, y);
            pasteFromRing(x, y);
            return true;
        }
        case CMD_BLOCK_COMMENT: c.blockComment(); return true;
        case CMD_BLOCK_UNCOMMENT: c.blockUncomment(); return true;
        case CMD_TOGGLE_LINE_COMMENT: c.toggleLineComment(); return true;
        case CMD_SHOW_WHITESPACE:
            // The setting is shared by all source views, so the editor frame is told to update
            // each of them; with no frame only this view toggles.
            if (IEditorFrame* frame = editorFrame()) frame->updateAllViews(HINT_WHITESPACE, nullptr, true);
            else toggleWhitespace();
            return true;
        case CMD_TOGGLE_BOOKMARK: toggleBookmark(); return true;
        case CMD_NEXT_BOOKMARK: c.nextBookmark(); return true;
        case CMD_PREVIOUS_BOOKMARK: c.previousBookmark(); return true;
        case CMD_NEXT_BOOKMARK_SELECT: c.nextBookmarkSelect(); return true;
        case CMD_PREVIOUS_BOOKMARK_SELECT: c.previousBookmarkSelect(); return true;
        case CMD_REMOVE_ALL_BOOKMARKS: removeAllBookmarks(); return true;
        case CMD_TOGGLE_BREAKPOINT:
        case CMD_KIT_TOGGLE_BREAKPOINT: toggleBreakpoint(); return true;
        case CMD_ENABLE_BREAKPOINT: toggleBreakpointEnabled(); return true;
        case CMD_EDIT_BREAKPOINTS: return false;  // the frame's dialog
        case CMD_REMOVE_ALL_BREAKPOINTS:
            if (s.canUseBreakpoints()) s.clearAllBreakpoints();
            return true;
        case CMD_GO:
            if (runnable() && !s.isCommandsRunning() && stopped()) s.go();
            return true;
        case CMD_RUN_TO_CURSOR:
            if (runnable() && stopped()) s.runToCursor();
            return true;
        case CMD_STEP_INTO:
        case CMD_STEP_OVER:
            if (runnable() && s.hasMainWindow() && !s.isCommandsRunning() && stopped()) {
                // With the disassembly in focus a step goes by instruction, otherwise by source
                // line.
                const bool disassembly = s.isDisassemblyFocused();
                s.requestStep(command == CMD_STEP_INTO
                                  ? (disassembly ? Debugger::kStepIntoInstruction : Debugger::kStepInto)
                                  : (disassembly ? Debugger::kStepOverInstruction : Debugger::kStepOver));
            }
            return true;
        case CMD_STEP_OUT:
            if (runnable() && !s.isCommandsRunning() && stopped()) s.requestStep(Debugger::kStepOut);
            return true;
        case CMD_BREAK:
            // There is no stopped() test here, because a running target is exactly what this
            // command has to halt.
            if (runnable() && !s.isCommandsRunning()) s.halt();
            return true;
        case CMD_RESET:
            if (runnable() && !s.isCommandsRunning()) s.reset();
            return true;
        case CMD_STOP_DEBUGGING:
            if (runnable() && !s.isCommandsRunning()) s.endSession();
            return true;
        case CMD_SET_NEXT_INSTRUCTION:
            if (runnable() && s.sessionActive() && stopped())
                s.setNextInstruction(doc->getPathName(), static_cast<uint32_t>(caretLine()) + 1);
            return true;
        case CMD_SHOW_PC:
            if (s.sessionActive()) {
                std::string file;
                uint32_t line = 0;
                // Uses the address already stored in pcAddress and asks the debugger for nothing
                // new. An address without a source line opens nothing.
                if (s.sourceLineOfAddress(static_cast<uint32_t>(pcAddress), file, line)) {
                    s.openSourceLocation(file);
                    if (IEditorFrame* frame = editorFrame()) frame->updateAllViews(HINT_STOP_LOCATION, nullptr, true);
                }
            }
            return true;
        case CMD_GO_TO_DISASSEMBLY:
            if (s.hasMainWindow()) s.showDisassemblyWindow();
            return true;
        case CMD_DEBUG_CLOCK_SYSTEM:
        case CMD_DEBUG_CLOCK_OSCILLATOR: s.updateDebugClock(command == CMD_DEBUG_CLOCK_SYSTEM); return true;
        case CMD_OPEN_INCLUDE: openIncludeFile(); return true;
        case CMD_ADD_FILE_TO_PROJECT: {
            if (!s.hasMainWindow() || !s.projectOpen()) return true;
            const std::string file = doc->getPathName();
            if (file.empty() || isValidProjectFilePath(file)) s.addToProject(file);
            else
                s.showMessage(XuString::format("Velmora was unable to add the file to the project. The file name "
                                               "contains unsupported characters -- %s.",
                                               "(, ), $, &, +, [, ], and comma"),
                              2);
            return true;
        }
        default: return false;
    }
}

// Answers for just two commands; false leaves the state of any other untouched. The tick for
// whitespace comes from the static setting, so it is the same in each view.
bool DebugEditController::onCmdUi(int command, CmdUiState& state) {
    switch (command) {
        case CMD_DELETE: state.enabled = true; return true;
        case CMD_SHOW_WHITESPACE:
            state.enabled = true;
            state.checked = IDEView::showWhitespace;
            return true;
        default: return false;
    }
}
