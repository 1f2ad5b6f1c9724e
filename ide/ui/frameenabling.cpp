// The main frame's enabling table, the reader of its conditions and the
// frame's answers to the views: enabled, checked and pressed.
#include "frameenabling.h"

#include <map>
#include <sstream>
#include <stdexcept>

#include "edithostctrl.h"
#include "fileregistry.h"
#include "iceevents.h"
#include "ideview.h"
#include "mainframe.h"
#include "outputbar.h"
#include "project.h"
#include "prompthandler.h"
#include "uiproject.h"
#include "uiseams.h"
#include "workspacebar.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xprojectregistry.h"
#include "xstateregistry.h"
#include "xttargetregistry.h"

namespace {

// Decides whether a frame command is enabled, checked or pressed, mostly from a table of short
// condition texts. Each text is parsed once into terms, each a set of required and a set of
// refused conditions, and an index leads from a command to its rule. For a query, conditionsOf
// collects the conditions that the rule mentions, readFrameConditions reads them from the project,
// the core, the debugger and the views, and termsHold compares the two. The active view and
// document are asked before the table, and a command without a rule is enabled if a dialog maker
// exists for it. No answer is cached, so the state is read anew at each query.
struct RuleText {
    std::vector<int> ids;
    const char* text;
};

// "debugready" stands for "tool allowed target project". An empty text is
// always enabled.
const std::vector<RuleText>& ruleTexts() {
    // Words in a text must all hold, a leading exclamation mark refuses a condition, and a bar
    // starts an alternative. A command should stand in one row only: the index keeps the first row
    // that names it, so a later one would have no effect.
    static const std::vector<RuleText> table = {
        // Debug menu.
        {{ID_DEBUG_GO, ID_DEBUG_STEP_INTO, ID_DEBUG_STEP_OUT, ID_DEBUG_STEP_OVER, ID_DEBUG_RUN_TO_CURSOR},
         "debugready !commands !building !running"},
        {{ID_DEBUG_RESET}, "debugready !commands !building"},
        {{ID_DEBUG_SET_NEXT}, "debugready !commands !building session !running"},
        {{ID_DEBUG_BREAK}, "debugready !commands !building session running"},
        {{ID_DEBUG_STOP}, "debugready !commands !building session"},
        {{ID_DEBUG_CONNECT}, "tool allowed target !building !commands activeproject !session !simulator"},
        {{ID_DEBUG_DOWNLOAD},
         "tool target !building !commands !starting !running !ending activeproject !simulator allowed"},
        {{ID_DEBUG_VERIFY},
         "!building !commands !starting !running !ending session activeproject tool !simulator allowed"},
        // Breakpoints and bookmarks.
        {{ID_DEBUG_BREAKPOINT, ID_DEBUG_ENABLE_BREAKPOINT, ID_DEBUG_DISABLE_ALL_BREAKPOINTS,
          ID_DEBUG_REMOVE_ALL_BREAKPOINTS, 32791},
         "breakpoints"},
        {{ID_EDIT_BREAKPOINTS}, "breakpoints maker"},
        // Editing, windows and panes.
        {{ID_GOTO_LINE}, "view !commands"},
        {{ID_WINDOW_NEW}, "editor"},
        {{ID_PANE_RUN_STATE}, "project session"},
        {{ID_PANE_OVERTYPE}, "editor overtype"},
        {{ID_WINDOW_CLOSE, ID_WINDOW_CLOSE_ALL}, "view"},
        {{ID_FILE_SAVE_ALL, ID_FILE_SAVE}, "view modified"},
        // Build menu.
        {{ID_BUILD_COMPILE}, "project !building !commands view"},
        {{ID_BUILD_BUILD, ID_BUILD_REBUILD_ALL, ID_BUILD_CLEAN, ID_BUILD_UPDATE_DEPENDENCIES},
         "project !commands !building files"},
        {{ID_BUILD_STOP}, "project building"},
        {{ID_BUILD_MANAGE_CONFIGURATIONS, ID_BUILD_SET_CONFIGURATION}, "project !building !debugging maker"},
        // File and Project menus.
        {{ID_PROJECT_EXPORT_MAKEFILE, ID_FILE_SAVE_PROJECT, ID_FILE_CLOSE_PROJECT}, "project !building !commands"},
        {{ID_FILE_NEW_PROJECT}, "!building !commands maker"},
        {{ID_FILE_OPEN_PROJECT}, "!building !commands"},
        {{ID_PROJECT_ADD_FILES}, "project !building !commands"},
        {{ID_PROJECT_SETTINGS, ID_PROJECT_SETTINGS_DIALOG}, "project !building !session !commands maker"},
        {{ID_EXPORT_PROJECT}, "project !commands"},
        {{ID_IMPORT_PROJECT}, "!commands"},
        {{ID_PROJECT_REMOVE_SELECTED}, "selectedfiles"},
        {{ID_REMOVE_FILE}, "project"},
        // Debug windows.
        {{ID_DEBUG_WINDOW_REGISTERS, ID_DEBUG_WINDOW_SFR, ID_DEBUG_WINDOW_CLOCK, ID_DEBUG_WINDOW_MEMORY,
          ID_DEBUG_WINDOW_WATCH, ID_DEBUG_WINDOW_LOCALS, ID_DEBUG_WINDOW_CALL_STACK, ID_DEBUG_WINDOW_DISASSEMBLY,
          ID_DEBUG_WINDOW_SYMBOLS},
         "debugready session"},
        {{ID_DEBUG_WINDOW_TRACE}, "showtrace | debugready !commands session !running ice"},
        {{ID_DEBUG_WINDOW_UART}, "debugready session simulator"},
        // The Edit menu's emulator entries.
        {{ID_EDIT_EVENT_SYSTEM}, "project tool !simulator allowed ice !running"},
        {{ID_EDIT_CLEAR_TRACE}, "ice project !commands !session !running"},
        // The Tools menu's dynamic entries.
        {{ID_TOOLS_FLASH_LOADER}, "!commands !running !session maker"},
        {{ID_TOOLS_TRACE_AND_EVENTS}, "!commands !running"},
        {{ID_TOOLS_OTP}, "!commands !running maker"},
        {{ID_TOOLS_CRC}, "!commands !running maker"},
        {{ID_TOOLS_FIRMWARE_UPGRADE}, "!commands !running !session maker"},
        {{ID_TOOLS_CONVERTER}, "!commands !running"},
        {{ID_TOOLS_FILE_CHECKSUM}, "maker"},
        {{ID_TOOLS_OPTIONS}, "maker"},
        // Always there.
        {{ID_VIEW_STATUS_BAR,  ID_VIEW_STATUS_BAR_PANE,
          ID_TOOLS_CUSTOMIZE,  ID_VIEW_WORKSPACE,
          ID_VIEW_OUTPUT,      ID_WORKBOOK_MODE,
          ID_APP_EXIT,         ID_NEXT_MESSAGE,
          ID_PREVIOUS_MESSAGE, ID_NEXT_OUTPUT_PANE,
          ID_REDRAW_NORMAL,    ID_REDRAW_OPTIMIZED,
          ID_HELP_INDEX,       ID_HELP_HOTKEYS,
          ID_HELP_F1,          ID_CONTEXT_HELP,
          ID_APP_ABOUT,        ID_COMMAND_RUN,
          ID_COMMAND_STOP,     TOOLBAR_FILE,
          TOOLBAR_BUILD,       TOOLBAR_FIND,
          TOOLBAR_DEBUG,       TOOLBAR_DEBUG_WINDOWS,
          TOOLBAR_COMMAND,     TOOLBAR_BOOKMARKS},
         ""},
        {{40130, 40131, 40132, 40133, 40134, 40135, 40136, 40137}, "!commands"},
    };
    return table;
}

// Maps the words of the rule texts to conditions. A new word needs an entry here and a read in
// readFrameConditions; without the read its condition would stay false. The shorthand debugready
// is not listed because the parser expands it.
const std::map<std::string, FrameCondition>& words() {
    static const std::map<std::string, FrameCondition> table = {
        {"project", COND_PROJECT},
        {"building", COND_BUILDING},
        {"commands", COND_COMMANDS},
        {"debugging", COND_DEBUGGING},
        {"session", COND_SESSION},
        {"starting", COND_STARTING},
        {"ending", COND_ENDING},
        {"running", COND_RUNNING},
        {"tool", COND_TOOL},
        {"allowed", COND_ALLOWED},
        {"simulator", COND_SIMULATOR},
        {"target", COND_TARGET},
        {"activeproject", COND_ACTIVE_PROJECT},
        {"view", COND_VIEW},
        {"editor", COND_EDITOR},
        {"files", COND_FILES},
        {"ice", COND_ICE},
        {"showtrace", COND_SHOW_TRACE},
        {"breakpoints", COND_BREAKPOINTS},
        {"modified", COND_MODIFIED},
        {"selectedfiles", COND_SELECTED_FILES},
        {"maker", COND_MAKER},
        {"overtype", COND_OVERTYPE},
    };
    return table;
}

// The answer is copied out before the registry is released, so nothing is read through the pointer
// afterwards.
bool stateActive(const char* name) {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    const bool on = states->isStateActive(name);
    XuSingleton<XStateRegistry>::release();
    return on;
}

bool anyDocumentModified() {
    for (IDocument* document : documentHost()->documents())
        if (document->isModified()) return true;
    return false;
}

// No view, or a view without a source editor, counts as not overtyping.
bool editorInOvertype(IView* view) {
    IDEView* source = view ? view->sourceView() : nullptr;
    return source && source->getEditHostCtrl().getOvertype();
}

}  // namespace

std::vector<EnablingTerm> parseEnablingRule(const std::string& text) {
    // Parsing starts with one empty term. An empty text leaves it empty, and a term that asks for
    // nothing always holds, which is what makes such commands always enabled. For the same reason
    // a bar at the end of a text would enable its commands unconditionally.
    std::vector<EnablingTerm> terms(1);
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        // The bar is recognised only as a word of its own, with blanks around it. Written without
        // blanks, as in "ice|view", it would be part of one unknown word and throw.
        if (word == "|") {
            terms.emplace_back();
            continue;
        }
        const bool negated = word[0] == '!';
        const std::string name = negated ? word.substr(1) : word;
        std::vector<FrameCondition> conditions;
        if (name == "debugready") {
            conditions = {COND_TOOL, COND_ALLOWED, COND_TARGET, COND_PROJECT};
            // Refusing the four conditions would mean that none of them may hold, whereas the
            // negation of debugready means that at least one fails. One term cannot express that,
            // so the text is rejected.
            if (negated) throw std::invalid_argument("a negated debugready");
        } else {
            auto it = words().find(name);
            // A misspelt word stops the parse with an exception instead of being ignored, since
            // ignoring it would quietly loosen the rule.
            if (it == words().end()) throw std::invalid_argument("unknown condition " + name);
            conditions = {it->second};
        }
        // Adds to the term opened last. The text "showtrace | debugready !commands session
        // !running ice" gives two terms: the first requires showtrace alone; the second requires
        // tool, allowed, target, project, session and ice and refuses commands and running.
        for (FrameCondition c : conditions) (negated ? terms.back().refused : terms.back().required).set(c);
    }
    return terms;
}

const std::vector<EnablingRule>& enablingRules() {
    // Built on first use, so an error in a text shows up as an exception at the first query. The
    // vector does not change afterwards, and the index can keep pointers to its elements.
    static const std::vector<EnablingRule> rules = [] {
        std::vector<EnablingRule> out;
        for (const RuleText& r : ruleTexts()) out.push_back(EnablingRule{r.ids, r.text, parseEnablingRule(r.text)});
        return out;
    }();
    return rules;
}

const EnablingRule* enablingRuleOf(int command) {
    static const std::map<int, const EnablingRule*> index = [] {
        std::map<int, const EnablingRule*> out;
        // The rules must be walked by reference, because the addresses stored here are handed out
        // to callers. The emplace call leaves an existing entry alone, so the first rule for a
        // command wins.
        for (const EnablingRule& rule : enablingRules())
            for (int id : rule.ids) out.emplace(id, &rule);
        return out;
    }();
    auto it = index.find(command);
    return it == index.end() ? nullptr : it->second;
}

// Joins required and refused conditions of the terms, because a refused condition has to be read
// just as a required one does. The result limits the reading to what the rule needs.
FrameConditions conditionsOf(const std::vector<EnablingTerm>& terms) {
    FrameConditions all;
    for (const EnablingTerm& t : terms) all |= t.required | t.refused;
    return all;
}

// One term that holds is enough, and conditions that a term does not mention have no influence.
// With project and building set, "project !building" fails and "project building" holds. A list
// without terms never holds, unlike a list with one empty term.
bool termsHold(const std::vector<EnablingTerm>& terms, const FrameConditions& conditions) {
    for (const EnablingTerm& t : terms)
        if ((conditions & t.required) == t.required && (conditions & t.refused).none()) return true;
    return false;
}

// Lists the debug window commands whose button stays down while their window is visible.
bool isPressedCommand(int command) {
    switch (command) {
        case ID_DEBUG_WINDOW_REGISTERS:
        case ID_DEBUG_WINDOW_CLOCK:
        case ID_DEBUG_WINDOW_WATCH:
        case ID_DEBUG_WINDOW_LOCALS:
        case ID_DEBUG_WINDOW_CALL_STACK:
        case ID_DEBUG_WINDOW_DISASSEMBLY:
        case ID_DEBUG_WINDOW_SYMBOLS:
        case ID_DEBUG_WINDOW_TRACE:
        case ID_DEBUG_WINDOW_UART: return true;
        default: return false;  // Memory and Special Function Registers open one more window each
    }
}

// Reads the conditions asked for and leaves the others false, except that the groups below may
// fill in neighbours as a by-product. A caller should therefore look only at the bits it asked
// for. The command matters for the maker condition alone.
FrameConditions readFrameConditions(MainFrame* frame, const FrameConditions& wanted, int command) {
    FrameConditions c;
    auto want = [&](FrameCondition x) { return wanted.test(x); };
    IDebuggerState* debugger = debuggerState();
    if (want(COND_PROJECT)) c[COND_PROJECT] = isProjectOpen();
    if (want(COND_BUILDING)) c[COND_BUILDING] = stateActive("building");
    if (want(COND_COMMANDS)) c[COND_COMMANDS] = isCommandsRunning();
    if (want(COND_DEBUGGING)) c[COND_DEBUGGING] = stateActive("debugging");
    if (want(COND_SESSION)) c[COND_SESSION] = debugger->isSessionActive();
    if (want(COND_STARTING)) c[COND_STARTING] = debugger->isStartingSession();
    if (want(COND_ENDING)) c[COND_ENDING] = debugger->isEndingSession();
    if (want(COND_RUNNING)) c[COND_RUNNING] = debugger->isTargetRunning();
    // These conditions share one reference to the core, which is held for the whole block and
    // taken only if one of them is wanted.
    if (want(COND_TOOL) || want(COND_ALLOWED) || want(COND_SIMULATOR) || want(COND_TARGET) ||
        want(COND_ACTIVE_PROJECT)) {
        CoreRef core;
        XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
        c[COND_TOOL] = tool != nullptr;
        // Without a current tool, allowed and simulator both stay false. A rule that only refused
        // simulator would then hold with no tool at all, which is why the rules with !simulator
        // also require tool.
        if (tool && want(COND_ALLOWED)) c[COND_ALLOWED] = tool->isDebuggingAllowed();
        if (tool) c[COND_SIMULATOR] = tool->isSimulator(true);
        c[COND_TARGET] = core->getTargetRegistry()->getCurrentTarget() != nullptr;
        XProjectRegistry* projects = core->getProjectRegistry();
        c[COND_ACTIVE_PROJECT] = projects->getProject(projects->getActiveProjectPath()) != nullptr;
    }
    if (want(COND_VIEW) || want(COND_EDITOR) || want(COND_OVERTYPE)) {
        // Without a frame the document host is asked for the active view, so the view conditions
        // can still be answered.
        IView* view = frame ? frame->getActiveView() : documentHost()->activeView();
        c[COND_VIEW] = view != nullptr;
        c[COND_EDITOR] = view && view->isEditorView();
        if (want(COND_OVERTYPE)) c[COND_OVERTYPE] = editorInOvertype(view);
    }
    if (want(COND_FILES)) {
        Project* project = activeProject();
        // False without an active project and also for a project with no files, so the build
        // commands that need files are disabled in both cases.
        c[COND_FILES] = project && project->getFileRegistry()->getFileCount() > 0;
    }
    if (want(COND_ICE)) c[COND_ICE] = debugger->isIceSupported(true);
    if (want(COND_SHOW_TRACE)) c[COND_SHOW_TRACE] = Core::supportSwitchOn("ShowTrace");
    // The answer comes from canUseBreakpoints, which combines several states of its own. Without a
    // frame it is false.
    if (want(COND_BREAKPOINTS)) c[COND_BREAKPOINTS] = frame && frame->canUseBreakpoints();
    if (want(COND_MODIFIED)) c[COND_MODIFIED] = anyDocumentModified();
    if (want(COND_SELECTED_FILES)) {
        WorkspaceBar* bar = frame ? frame->getWorkspaceBar() : nullptr;
        c[COND_SELECTED_FILES] = bar && bar->hasSelectedFiles();
    }
    // Depends on the command itself, so commands that share one rule can still get different
    // answers.
    if (want(COND_MAKER)) c[COND_MAKER] = DialogMakers::hasMaker(command);
    return c;
}

// ---------------------------------------------------------------------------
// The frame's answers

bool MainFrame::isCommandEnabled(int command) {
    // Copy goes to the Disassembly window while it holds the focus (its
    // pane copies its selection), whatever the active view could copy.
    if (command == ID_EDIT_COPY && isDisassemblyFocused()) return true;
    // The active view and document, and the document manager, come first.
    bool enabled = false, checked = false;
    // A true result means that the documents know the command, and their answer is final even when
    // it is disabled; the table is then not consulted. The checked state is not needed here.
    if (documentHost()->commandState(command, enabled, checked)) return enabled;
    const EnablingRule* rule = enablingRuleOf(command);
    if (!rule) return DialogMakers::hasMaker(command);
    // With a project, a target and an allowed tool, a session whose target is running, and neither
    // a build nor commands under way, ID_DEBUG_BREAK is enabled because it requires running, while
    // ID_DEBUG_GO is disabled because it refuses it.
    return termsHold(rule->terms, readFrameConditions(this, conditionsOf(rule->terms), command));
}

bool MainFrame::isCommandChecked(int command) {
    switch (command) {
        case ID_VIEW_WORKSPACE: return m_view && m_view->isControlBarVisible(WorkspaceBar::kBarId);
        case ID_VIEW_OUTPUT: return m_view && m_view->isControlBarVisible(OutputBar::kBarId);
        // The two redraw entries compare the same setting with 0 and 1, so at most one of them is
        // checked at a time.
        case ID_REDRAW_NORMAL: return redrawOptimization == 0;
        case ID_REDRAW_OPTIMIZED: return redrawOptimization == 1;
        case ID_WORKBOOK_MODE: return m_workbookMode;
        case ID_VIEW_STATUS_BAR:
        case ID_VIEW_STATUS_BAR_PANE: return m_view && m_view->isStatusBarShown();
        case ID_EDIT_EVENT_SYSTEM: {
            // A disabled entry is shown unchecked whatever the stored setting says. The active
            // project is looked up as well, because the rule requires only an open project and not
            // an active one.
            if (!isCommandEnabled(command)) return false;
            CoreRef core;
            XProjectRegistry* projects = core->getProjectRegistry();
            if (!projects->getProject(projects->getActiveProjectPath())) return false;
            IceEvents* events = IceEvents::acquire();
            // Copied before the release so that the events object is not used once the reference
            // has been given back.
            const bool on = events->isEnabled();
            IceEvents::release();
            return on;
        }
        default:
            // The tool bar commands double as the ids of their control bars. A new tool bar must
            // have an id between TOOLBAR_FILE and TOOLBAR_BOOKMARKS, or it would always be shown
            // as unchecked.
            if (command >= static_cast<int>(TOOLBAR_FILE) && command <= static_cast<int>(TOOLBAR_BOOKMARKS))
                return m_view && m_view->isControlBarVisible(static_cast<unsigned>(command));
            return false;
    }
}

bool MainFrame::isCommandPressed(int command) {
    // Goes from the fixed list to the rule and then to the window, so a debug window that is
    // visible while its command is disabled is not shown as pressed.
    return isPressedCommand(command) && isCommandEnabled(command) && debugBarManager()->isCommandBarVisible(command);
}

bool MainFrame::canUseBreakpoints() {
    // Breakpoints need the main window and an open project, and are refused while commands are
    // running, whatever the processor family or tool.
    if (!m_view || !isProjectOpen() || isCommandsRunning()) return false;
    CoreRef core;
    const int family = core->getCpuRegistry()->getFamilyNumber();
    XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
    // For families 1, 2 and 3 a running target makes no difference; for the others this branch is
    // taken only while the target is stopped. No tool chosen counts as permission, so breakpoints
    // can be set before a tool is selected.
    if (family == 1 || family == 2 || family == 3 || !debuggerState()->isTargetRunning())
        return !tool || tool->isDebuggingAllowed();
    // Families 0, 4 and 99 while the target runs: only the simulator takes
    // breakpoints then.
    if (!tool) return true;
    // With family 4 and a running target, a tool that is not a simulator gives false here, while
    // family 1 in the same state has already been answered above by whether its tool allows
    // debugging.
    if (!tool->isSimulator(true)) return false;
    return tool->isDebuggingAllowed();
}
