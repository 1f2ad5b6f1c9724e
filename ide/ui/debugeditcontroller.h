// DebugEditController: the source view's controller once the debugger is
// there. On top of the editor's own controller it keeps the breakpoint
// markers of the view in step with the breakpoint manager (the groups of
// breakpoints that share a line, the marker of one not in effect), moves
// breakpoints and bookmarks with inserted and deleted lines, shows the
// program counter's line and the lines that carry code during a session,
// and answers the editor's debugging, bookmark, clipboard-ring, comment and
// include-file commands and its context menu.
//
// What it needs of the main frame and of the debugger goes through
// EditControllerSite, whose defaults reach the real ones; the headless tests
// give it their own.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ideview.h"

// Per-line groups of breakpoint numbers: a line that carries breakpoints has
// a group id (>= 1) as its tag in the document.
class BreakpointGroupMap {
public:
    // The smallest free id, given a new empty set.
    int allocateId();
    void removeId(int id);
    std::set<int> numbersOf(int id) const;
    bool addNumber(int id, int number);
    // Empties every set, keeps the ids.
    void clearSets();
    std::size_t size() const { return m_groups.size(); }

private:
    std::map<int, std::set<int>> m_groups;
};

// One entry of a popup menu the controller builds: a separator when id is 0.
struct EditMenuEntry {
    int id = 0;
    std::string text;
    bool enabled = true;
    bool checked = false;
};

// Shows the controller's popup menus; the wx layer installs one.
class IEditPopupMenus {
public:
    virtual ~IEditPopupMenus() = default;
    virtual int trackPopupMenu(IDEView* view, const std::vector<EditMenuEntry>& entries, int x, int y,
                               bool returnCommand) = 0;
    // A point of the focused control's window on the screen.
    virtual void clientToScreen(int& /*x*/, int& /*y*/) {}
};
IEditPopupMenus* editPopupMenus();
void setEditPopupMenus(IEditPopupMenus* menus);

// What the controller asks of the main frame and the debugger.
class EditControllerSite {
public:
    virtual ~EditControllerSite() = default;
    // --- the frame ---
    virtual bool hasMainWindow();
    virtual bool isActiveView(IDEView* view);
    virtual bool canUseBreakpoints();
    virtual bool isCommandsRunning();
    virtual bool projectOpen();
    virtual std::deque<std::string> clipboardRing();
    virtual void addClipboardText(const std::string& text);
    virtual bool isDisassemblyFocused();
    virtual void showDisassemblyWindow();
    virtual void openSourceLocation(const std::string& path);
    virtual void postCommand(int command);
    // Shows the menu at the screen point; with returnCommand the chosen id
    // comes back (0 for none), otherwise the choice arrives as a command.
    virtual int trackPopupMenu(IDEView* view, const std::vector<EditMenuEntry>& entries, int x, int y,
                               bool returnCommand);
    // A warning on the output's "Notice" page.
    virtual void warn(const std::string& text);
    // --- the debugger ---
    virtual bool debuggingAllowed();
    virtual bool sessionActive();
    virtual bool sessionStarting();
    virtual bool targetRunning();
    // The executable was downloaded in this session.
    virtual bool codeLoaded();
    virtual bool sourceLineOfAddress(uint32_t address, std::string& path, uint32_t& line);
    virtual bool codeLines(const std::string& path, std::set<int>& lines);
    virtual uint32_t readPc();
    virtual bool evaluate(const std::string& expression, std::string& value);
    virtual bool go();
    virtual bool runToCursor();
    virtual bool requestStep(int kind);
    virtual bool halt();
    virtual bool reset();
    virtual void endSession();
    virtual void clearAllBreakpoints();
    // Moves the program counter to the first address of the file's line.
    virtual bool setNextInstruction(const std::string& path, uint32_t line);
    virtual void editBreakpoints();
    // The file's entry in the active project: false when it has none.
    virtual bool projectFileOf(const std::string& path, int& fileType, bool& external);
    // Adds the file to the active project; true when it was added.
    virtual bool addToProject(const std::string& path);
    // A message box of the given kind (2: a warning).
    virtual void showMessage(const std::string& text, int kind);
    // --- the debug clock ---
    // The two clock frequencies a session on real hardware may choose
    // between, and the one the target link uses now (0 when unknown). False
    // when there is no choice: no session, a simulator, another clock type,
    // no PLL, or both frequencies equal.
    virtual bool debugClockChoice(int& systemHz, int& oscillatorHz, int& currentHz);
    // The current target sends the system (true) or oscillator (false)
    // frequency to the link; false without a current target.
    virtual bool updateDebugClock(bool useSystemFrequency);
};

// The site of the running IDE.
EditControllerSite& defaultEditControllerSite();

// The data tip for a word whose value text the debugger gave: word, the
// value's address prefix in parentheses, "=", the value shortened for a
// tip. Empty when the value is empty.
std::string dataTipText(const std::string& word, const std::string& value);
// The name an include line names, exactly as written between its quotes or
// angle brackets; empty when the line names none. marker is what must stand
// before "include" ("#" in C sources, nothing in assembly).
std::string includeNameOf(const std::string& lineText, const std::string& marker);
// A clipboard-ring entry as its menu lists it.
std::string ringMenuLabel(const std::string& text);

class DebugEditController : public IdeEditController {
public:
    explicit DebugEditController(IDEView* view, EditControllerSite* site = nullptr);

    bool onCmdMsg(int command) override;
    bool onCmdUi(int command, CmdUiState& state) override;

    void refreshBreakpointMarkers() override;
    void updatePcMarker() override;
    void markCodeLines() override;
    void clearCodeLines() override;
    void onTextLinesChanged(const EditHostNotification& notification) override;
    void toggleBreakpoint() override;
    void onActivate() override;
    void shiftBreakpoints(int firstLine, int delta);
    void shiftBookmarks(int firstLine, int delta);

    void toggleBreakpointEnabled();
    void toggleBookmark();
    void removeAllBookmarks();
    void openIncludeFile();
    void pasteFromRing(int screenX, int screenY);
    void checkModified();
    // The context menu's entries for a click at the text position (the
    // selection start stands for a click inside the selection).
    std::vector<EditMenuEntry> contextMenu(long position);
    void showContextMenu(int clientX, int clientY, int screenX, int screenY) override;
    // The data tip for the mouse resting at a text position: shown, or the
    // shown one cancelled.
    void onDwellStart(long position) override;

    const BreakpointGroupMap& groups() const { return m_groups; }

private:
    EditControllerSite& site() const { return *m_site; }
    std::string path() const;
    std::string languageMarker() const;
    long caretLine() const;

    EditControllerSite* m_site;
    BreakpointGroupMap m_groups;
};
