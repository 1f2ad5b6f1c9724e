// The places where the windows of later parts of the IDE plug into the
// shell. Each is an interface with a stand-in that answers "nothing there":
// no debug session, no source documents, no debug windows, no dialog of a
// later part. The part that brings the real thing registers it at start-up;
// until then the shell behaves as the stand-in says (a command whose dialog
// has no maker stays disabled, opening a source document does nothing).
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

class MainFrame;
class IDEView;

// ---------------------------------------------------------------------------
// The debugger, as far as the shell asks it.
class IDebuggerState {
public:
    virtual ~IDebuggerState() = default;
    virtual bool isSessionActive() { return false; }
    virtual bool isStartingSession() { return false; }
    virtual bool isEndingSession() { return false; }
    virtual bool isTearingDown() { return false; }
    virtual bool isTargetRunning() { return false; }
    // The emulator trace and event system exists for the target family.
    virtual bool isIceSupportedByFamily() { return false; }
    // ... and, with checkTool, the current debug tool offers trace.
    virtual bool isIceSupported(bool /*checkTool*/) { return false; }
    // Ends the session (the target halted and disconnected); returns once
    // isSessionActive() reads false.
    virtual void endSession() {}
    virtual void clearAllBreakpoints() {}
    // The run control the Debug menu drives. startSession's modes: 0
    // connect as the options say, 3 the full start before a run.
    virtual bool startSession(int /*mode*/) { return false; }
    // Starts a session when none runs, then runs the target; "Target Not
    // Available" on the Debugger page without a target.
    virtual bool go() { return false; }
    // To the active editor's caret line.
    virtual bool runToCursor() { return false; }
    // Kinds: 0 instruction into, 1 instruction over, 2 source into, 3 source
    // over, 4 out.
    virtual bool requestStep(int /*kind*/) { return false; }
    virtual bool halt() { return false; }
    virtual bool reset() { return false; }
    // The project's executable (an empty file name), in the given mode.
    virtual bool loadExecutable(int /*mode*/) { return false; }
    virtual bool verifyExecutable(int /*mode*/) { return false; }
    // Every breakpoint of the breakpoint manager disabled.
    virtual void disableAllBreakpoints() {}
    // Trigger events: the dialog's changes sent to a stopped target.
    virtual void applyIceEventControl() {}
    virtual void downloadIceEvents() {}
};
IDebuggerState* debuggerState();
void setDebuggerState(IDebuggerState* state);  // null: the stand-in

// ---------------------------------------------------------------------------
// Source documents and their views (the editor windows).
class IView {
public:
    virtual ~IView() = default;
    // Moves the view to a line as the user counts lines (from 1).
    virtual void gotoLine(int line, bool select) = 0;
    virtual void focus() = 0;
    virtual bool isMinimized() { return false; }
    virtual void restore() {}
    virtual bool isEditorView() { return true; }
    // The source editor's view presenter behind the window, or null.
    virtual IDEView* sourceView() { return nullptr; }
};

class IDocument {
public:
    virtual ~IDocument() = default;
    virtual std::string getTitle() = 0;
    virtual std::string getPathName() = 0;
    virtual bool isModified() = 0;
    // Clearing sets the editor's save point.
    virtual void setModified(bool modified) = 0;
    virtual bool save() = 0;
    virtual void updateAllViews(int hint, void* data) = 0;
    // "Save changes to document [%s]?" for a modified document: 2 yes (and
    // saved), 4 no, 1 cancel; 2 when not modified.
    virtual int saveModifiedPrompt(int flag) = 0;
    virtual IView* firstView() = 0;
};

class IDocumentHost {
public:
    virtual ~IDocumentHost() = default;
    // False for the stand-in: there are no source documents to open.
    virtual bool available() { return false; }
    // Opens the file as a document when it exists; the document or null.
    virtual IDocument* openDocumentFile(const std::string& /*path*/) { return nullptr; }
    virtual std::vector<IDocument*> documents() { return {}; }
    virtual IDocument* activeDocument() { return nullptr; }
    virtual IView* activeView() { return nullptr; }
    // The source template's save-all-modified, asking the user.
    virtual void saveAllModified() {}
    // Every document is asked to close; false when one refused.
    virtual bool closeAllDocuments() { return true; }
    // A new untitled document (File > New File); null when none can be made.
    virtual IDocument* newDocument() { return nullptr; }
    // The commands of the active view and document (and the document
    // manager's own) get the first chance: true when one was taken, and what
    // a command's entry shows.
    virtual bool routeCommand(int /*command*/) { return false; }
    virtual bool commandState(int /*command*/, bool& /*enabled*/, bool& /*checked*/) { return false; }
};
IDocumentHost* documentHost();
void setDocumentHost(IDocumentHost* host);  // null: the stand-in

// ---------------------------------------------------------------------------
// The debug windows' manager.
class IDebugBarManager {
public:
    virtual ~IDebugBarManager() = default;
    virtual bool createDebugBars(bool /*flag*/) { return true; }
    virtual bool hasBar(const std::string& /*title*/) { return false; }
    virtual bool isBarVisible(const std::string& /*title*/) { return false; }
    virtual bool isBarIdVisible(int /*id*/) { return false; }
    virtual void showBarById(int /*id*/, bool /*show*/) {}
    virtual void toggleBar(const std::string& /*title*/) {}
    // The first live debug window of a menu command id is visible (the
    // pressed state of its tool-bar button).
    virtual bool isCommandBarVisible(int /*commandId*/) { return false; }
    virtual void saveDebugLayout() {}
    // The Disassembly window.
    virtual void showDisassembly(bool /*focus*/) {}
    virtual bool disassemblyOwnsFocus() { return false; }
    virtual void showAddress(unsigned long /*address*/) {}
    // A frame command for the Disassembly window while it holds the focus;
    // true when the window took it.
    virtual bool sendDisassemblyCommand(int /*command*/) { return false; }
};
IDebugBarManager* debugBarManager();
void setDebugBarManager(IDebugBarManager* manager);  // null: the stand-in

// ---------------------------------------------------------------------------
// Help: context ids of the help book.
class IHelpBrowser {
public:
    virtual ~IHelpBrowser() = default;
    virtual bool showContext(unsigned /*id*/) { return false; }
    virtual bool showHelpFile() { return false; }
};
IHelpBrowser* helpBrowser();
void setHelpBrowser(IHelpBrowser* browser);  // null: the stand-in

// ---------------------------------------------------------------------------
// Dialogs of later parts, by the command that opens them (40003 and 32876
// project settings, 32904 configurations, 32903 select configuration, 32901
// IDE options, 32899 new project, ...). A maker runs its dialog modally for
// the frame and returns the dialog's result; a command without one is
// disabled.
//
// Dialogs that answer with entries (New Project's path and project data,
// Set Active Configuration's chosen name) fill a DialogAnswer; their makers
// are registered as answer makers.
struct DialogAnswer {
    std::string path;                    // New Project: the project file
    std::string text;                    // Select Configuration: the chosen name
    std::string type;                    // New Project: the project type text
    std::string parameter1, parameter2;  // New Project: the project parameters
    unsigned long address = 0;           // Show CRC: the CRC block's address
    bool flag = false;                   // Show CRC: no debug session is active
};

class DialogMakers {
public:
    using Maker = std::function<int(MainFrame& frame)>;
    using AnswerMaker = std::function<int(MainFrame& frame, DialogAnswer& answer)>;
    static void registerMaker(int command, Maker maker);
    static void registerAnswerMaker(int command, AnswerMaker maker);
    static void unregisterMaker(int command);
    static bool hasMaker(int command);
    // The maker's result; -1 without a maker.
    static int run(int command, MainFrame& frame);
    static int run(int command, MainFrame& frame, DialogAnswer& answer);
};

// The new-project wizard's maker: runs it for a parked project; true when
// it finished (or was not needed).
class IWizardRunner {
public:
    virtual ~IWizardRunner() = default;
    virtual bool runNewProjectWizard(MainFrame& frame, void* project) = 0;
};
IWizardRunner* wizardRunner();
void setWizardRunner(IWizardRunner* runner);

// The command language: runs a command script (message 1027) or a command
// text (message 1050). Without it nothing runs.
class ICommandRunner {
public:
    virtual ~ICommandRunner() = default;
    virtual void runCommandFile(const std::string& path) = 0;
    virtual void runCommandText(const std::string& text) = 0;
};
ICommandRunner* commandRunner();
void setCommandRunner(ICommandRunner* runner);
