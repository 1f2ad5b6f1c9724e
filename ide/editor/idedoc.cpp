// The source document.
#include "idedoc.h"

#include <algorithm>

#include "editordebugger.h"
#include "editorframe.h"
#include "editorlangconfig.h"
#include "fileregistry.h"
#include "files.h"
#include "ideview.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xupath.h"
#include "xustring.h"

namespace vp = velmora::platform;

namespace {

// Not owned here, and null until one is set, so each user tests it first.
IEditorBreakpoints* g_breakpoints = nullptr;

IEditorFrame* frame() { return editorFrame(); }

// The cast gives null for a null project or one of another type; callers must handle that.
Project* openProject() {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
}

void status(const std::string& text) {
    if (IEditorFrame* f = frame()) f->setStatusMessage(text, false);
}

}  // namespace

IEditorBreakpoints* editorBreakpoints() { return g_breakpoints; }
void setEditorBreakpoints(IEditorBreakpoints* breakpoints) { g_breakpoints = breakpoints; }

bool IDEDoc::onNewDocument() {
    if (!CEditorDoc::onNewDocument()) return false;
    setUpLanguage(std::string());
    return true;
}

bool IDEDoc::onOpenDocument(const std::string& path) {
    if (IEditorFrame* f = frame()) f->trackDocumentFile(path);
    if (!vp::isRegularFile(path)) return false;
    if (!CEditorDoc::onOpenDocument(path)) return false;
    CEditorView* view = getView();
    EditHostCtrl& c = view->getEditHostCtrl();
    // Hands the control the state its margin already shows: a width of 40 gives true, 0 gives
    // false.
    c.setNumberMargin(c.getMarginWidthN(EDITHOST_MARGIN_NUMBERS) > 0);
    std::string longForm;
    // The path as given goes to the recent files when no long form is found.
    if (IEditorFrame* f = frame()) f->addRecentFile(XuPath::longPathName(path, longForm) > 0 ? longForm : path);
    // The loaded text: a control without a document failed the load.
    if (c.getDocPointer() == 0) return false;
    if (isReadOnlyFile(path)) setReadOnly(true);
    setUpLanguage(path);
    updateCompletionDatabase(path);
    return true;
}

void IDEDoc::setUpLanguage(const std::string& path) {
    std::string extension;
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of("/\\");
    // A dot counts only after the last separator: "src/main.cpp" gives ".cpp", "a.tar.gz" gives
    // ".gz", and "dir.d/readme" gives no extension. An empty path, as for a new document, gives
    // none either.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) extension = path.substr(dot);
    IEditorApplication* app = editorApplication();
    const std::string section = app ? app->getEditorSection(extension) : EditorLangConfig::SECTION_DEFAULT;
    configureEditor(section, extension);
}

void IDEDoc::configureEditor(const std::string& section, const std::string&) {
    CEditorView* view = getView();
    if (!view) return;
    // Remembered so that a pane added later gets the same language as the main view.
    m_section = section;
    applyLanguage(view->getEditHostCtrl(), section);
    for (EditHostCtrl* pane : m_panes) applyLanguage(*pane, section);
}

// Keeps a bare pointer that configureEditor uses at each language change, so a pane must be taken
// out with removePane before it is destroyed. Null and a pane already listed are ignored.
void IDEDoc::addPane(EditHostCtrl* pane) {
    if (!pane || std::find(m_panes.begin(), m_panes.end(), pane) != m_panes.end()) return;
    m_panes.push_back(pane);
    applyLanguage(*pane, m_section.empty() ? std::string(EditorLangConfig::SECTION_DEFAULT) : m_section);
}

void IDEDoc::removePane(EditHostCtrl* pane) {
    m_panes.erase(std::remove(m_panes.begin(), m_panes.end(), pane), m_panes.end());
}

void IDEDoc::applyLanguage(EditHostCtrl& c, const std::string& section) {
    // Paired with the release at the end; a return added between them would have to release as
    // well.
    EditorLangConfig* config = EditorLangConfig::acquire();

    // An empty mask keeps the control from sending modification notifications while it is set up;
    // the saved mask goes back after the recolouring.
    const int mask = c.getModEventMask();
    c.setModEventMask(0);
    // The calls below do not name the section, so it has to be selected before they are made.
    config->setCurrentLanguage(section);
    // A section that is not registered gives the language files' defaults
    // (tab size 4, tabs replaced, indentation on) and no colour groups.
    EditorLanguage language;
    config->getLanguage(std::string(), language);
    const int lexer = config->getLexer();
    c.setLanguage(lexer, config->getIgnoreBackslash());
    std::map<std::string, int32_t> groups;
    config->getKeywordGroups(groups);
    for (const auto& [group, set] : groups) {
        std::vector<std::string> words;
        config->getKeywords(group, words);
        std::string text;
        // The words go as one list parted by single spaces: "if" and "else" become "if else".
        for (const std::string& word : words) text += word + " ";
        while (!text.empty() && text.back() == ' ') text.pop_back();
        c.setKeyWords(set, text);
    }
    c.setUseTabs(!language.replaceTabs);
    c.setAutoIndent(language.autoIndent);
    c.setTabWidth(language.tabSize);
    c.setIndent(language.tabSize);
    // Resets the styles, so it must come before the groups set theirs; later it would wipe them.
    c.styleClearAll();

    EditorColorGroup def;
    const bool hasDefault = language.findColorGroup("Default", def);
    if (hasDefault) {
        c.styleSetFont(32, def.fontFace);
        c.styleSetSize(32, def.fontSize);
        c.styleSetBold(32, def.fontBold);
        c.styleSetItalic(32, def.fontItalic);
        c.styleSetFore(33, 0);
        c.styleSetBold(33, false);
        c.styleSetFont(33, def.fontFace);
        c.styleSetSize(33, def.fontSize);
        c.styleSetItalic(33, false);
    }
    for (const EditorColorGroup& group : language.colorGroups) {
        // An automatic font takes face, size, bold and italic from the default group together,
        // while an empty face borrows only the face. A group with no face and size 12 under a
        // default of size 10 draws in the default's face at 12.
        const bool defaultFont = group.fontAutomatic && hasDefault;
        // A group that names no face of its own draws in the default
        // group's: the language files name the face once, so a keyword or
        // a number keeps the columns of the plain text around it.
        const std::string face = defaultFont || (group.fontFace.empty() && hasDefault) ? def.fontFace : group.fontFace;
        const int size = defaultFont ? def.fontSize : group.fontSize;
        const bool italic = defaultFont ? def.fontItalic : group.fontItalic;
        const bool bold = defaultFont ? def.fontBold : group.fontBold;
        // Each colour is decided on its own, so a group can keep its foreground and take the
        // default background. Without a default group its own values are used.
        const uint32_t fore = group.foregroundAutomatic && hasDefault ? def.foreground : group.foreground;
        const uint32_t back = group.backgroundAutomatic && hasDefault ? def.background : group.background;
        const bool isOperator = XuString::equalsNoCase(group.displayName, "Operator");
        for (int32_t style : group.styleNumbers) {
            c.styleSetFont(style, face);
            c.styleSetSize(style, size);
            c.styleSetBold(style, bold);
            c.styleSetItalic(style, italic);
            c.styleSetFore(style, fore);
            c.styleSetBack(style, back);
            if (!isOperator) continue;
            // The braces take the operators' look, bold; an unmatched one is
            // red, or black when the operators are red already.
            for (int brace : {34, 35}) {
                c.styleSetFont(brace, face);
                c.styleSetSize(brace, size);
                c.styleSetBold(brace, true);
                c.styleSetItalic(brace, italic);
                c.styleSetFore(brace, fore);
            }
            // The low byte is the red part, read back after the loop has set it: 0x800000 gives
            // 255, red, while 0x0000FF and white, 0xFFFFFF, give 0, black.
            c.styleSetFore(35, (c.styleGetFore(35) & 0xFF) == 255 ? 0 : 255);
            c.styleSetBack(35, back);
        }
        if (XuString::equalsNoCase(group.displayName, "Text Selection")) {
            // Automatic colours give white text on black here, not the default group's colours.
            c.setSelFore(true, group.foregroundAutomatic ? 0xFFFFFF : group.foreground);
            c.setSelBack(true, group.backgroundAutomatic ? 0 : group.background);
        }
    }

    // These two variables carry all four rules in turn, so each rule must be handed to the control
    // before the next is read.
    int32_t style = 0;
    std::string words;
    config->getStatementStart(style, words);
    c.setStatementStartRule(style, words);
    config->getStatementEnd(style, words);
    c.setStatementEndRule(style, words);
    config->getBlockStart(style, words);
    c.setBlockStartRule(style, words);
    config->getBlockEnd(style, words);
    c.setBlockEndRule(style, words);
    c.setIndentLookBack(config->getLookBack());
    c.setNumberMargin(config->getNumberMargin());
    const EditorFoldSettings foldSettings = config->getFoldSettings();
    const EditHostFoldRecord fold{foldSettings.foldMargin ? 1 : 0, foldSettings.foldStyle,
                                  static_cast<uint8_t>(foldSettings.foldComments ? 1 : 0),
                                  static_cast<uint8_t>(foldSettings.foldPreprocessor ? 1 : 0)};
    c.setFoldSettings(fold, XuString::equalsNoCase(section, EditorLangConfig::SECTION_HTML));
    c.setEdgeMode(config->getLineLengthMargin() ? 1 : 0);
    c.setAutoInsertBraces(config->getAutoInsertBraces());
    c.setEdgeColumn(config->getLeftMargin());
    // 65001 is the code page number of UTF-8.
    c.setCodePage(config->getUnicode() ? 65001 : 0);
    // The other branch switches the features off explicitly, because the same control may have had
    // lexer 2 before, for instance until a save under a new extension.
    if (lexer == 2) {
        c.setAutoCompletion(config->getAutocompletion());
        c.setCallTips(config->getCallTips());
        IEditorFrame* f = frame();
        c.setKernelCompletion(f && f->isTavikUsedByProject());
    } else {
        c.setAutoCompletion(false);
        c.setCallTips(false);
        c.setKernelCompletion(false);
    }
    c.setIndentationGuides(config->getIndentationGuide());
    // The fold margin wins over line wrap: with both configured, the text is not wrapped. The else
    // branch also undoes the wrapping of an earlier language.
    if (config->getLineWrap() && !foldSettings.foldMargin) {
        c.setLayoutCache(2);
        c.setWrapMode(1);
        c.setWrapVisualFlags(2);
        c.setWrapVisualFlagsLocation(0);
        c.setWrapStartIndent(language.tabSize);
    } else {
        c.setLayoutCache(1);
        c.setWrapMode(0);
        c.setWrapVisualFlags(0);
    }
    c.markerSetBack(EDITHOST_MARKER_PC_LINE, config->getHighlightPClineColor());
    // Colours the whole text again, which needs the lexer, keywords and styles set above; it runs
    // before the mask is restored so that its changes stay silent.
    c.colourise(0, -1);
    c.setModEventMask(mask);
    if (hasDefault) c.setCaretFore(def.foreground);
    EditorLangConfig::release();
}

// Takes one of three ways: without a project the file is added alone; with a project whose
// database is built, the file is added to it; otherwise the database is cleared and filled from
// the project's files.
void IDEDoc::updateCompletionDatabase(const std::string& path) {
    CEditorView* view = getView();
    if (!view) return;
    EditHostCtrl& c = view->getEditHostCtrl();
    Project* project = openProject();
    if (!project) {
        if (c.isCompletionCandidate(path)) c.addCompletionFiles(path, 1);
        return;
    }
    std::string folder = project->getDirectory(true);
    XuPath::addTrailingSeparator(folder);
    // Relative paths are resolved against the project's folder; one that cannot be resolved is
    // used as it stands.
    const auto absolute = [&](const std::string& p) {
        std::string out;
        return XuPath::makeAbsolute(p, folder, out) ? out : p;
    };
    if (project->isIntellisenseBuilt()) {
        if (c.isCompletionCandidate(path)) {
            status("Creating intellisense database for " + XuPath::fileNameOf(path) + "...");
            c.addCompletionFiles(absolute(path), 1);
        }
        return;
    }
    c.clearCompletionDatabase();
    FileRegistry* files = project->getFileRegistry();
    // Returns before the built flag is set, so a project that is still empty gets its database at
    // a later call, once it has files.
    if (files->getFileCount() == 0) return;
    status("Creating intellisense database...");
    std::vector<std::string> members;
    files->getFilesByFilterKey(members, std::string());
    completionFileList.clear();
    // The list is parted by tabs, with the last one removed: two files give "first\tsecond" and a
    // count of 2.
    for (const std::string& member : members) completionFileList += absolute(member) + "\t";
    if (!completionFileList.empty()) completionFileList.pop_back();
    if (!members.empty()) c.addCompletionFiles(completionFileList, static_cast<int>(members.size()));
    project->setIntellisenseBuilt(true);
}

bool IDEDoc::onSaveDocument(const std::string& path) {
    // Only an existing file can be refused here, so saving under a new name passes. The refusal
    // comes before breakpoints or text are touched.
    if (vp::isRegularFile(path) && isReadOnlyFile(path)) {
        CoreRef core;
        core->getPromptRouter()->showMessage(
            "The file " + path + " is read-only.  \nPlease save it to a different filename", XPROMPT_WARNING);
        return false;
    }
    // m_pathName is still the name from before this save, which differs from path when saving
    // under another name.
    if (IEditorBreakpoints* b = editorBreakpoints()) b->saveLineNumbers(m_pathName);
    if (!CEditorDoc::onSaveDocument(path)) return false;
    // The cast serves as a test: a missing view or one of another kind skips the update.
    if (dynamic_cast<IDEView*>(getView())) getView()->updateCompletionDatabase(true);
    return true;
}

bool IDEDoc::doSave(const std::string& path, bool replace) {
    if (!CEditorDoc::doSave(path, replace)) return false;
    // Chosen again from the name after the save, since a new extension can mean another language.
    // None of these steps runs when the save fails.
    setUpLanguage(m_pathName);
    updateAllViews(nullptr, HINT_SAVED);
    if (IEditorFrame* f = frame()) f->touchDocumentFile(m_pathName);
    updateAllViews(nullptr, HINT_TITLE);
    if (IEditorBreakpoints* b = editorBreakpoints()) b->activateAll();
    updateAllViews(nullptr, HINT_STORE_BOOKMARKS);
    return true;
}

// An unmodified document counts as saved. Bookmarks and breakpoint lines are stored even when the
// save failed; only the result tells the caller.
bool IDEDoc::saveModified() {
    bool saved = true;
    if (isModified()) saved = doFileSave();
    updateAllViews(nullptr, HINT_STORE_BOOKMARKS);
    if (IEditorBreakpoints* b = editorBreakpoints()) b->saveLineNumbers(m_pathName);
    return saved;
}

// The control holds the modified state, so a document without a view reports no changes and closes
// without a question.
bool IDEDoc::isModified() {
    CEditorView* view = getView();
    return view && view->getEditHostCtrl().getModify();
}

// Yes means the caller may go on: nothing was changed, or the save succeeded. No comes back
// without saving, and quiet saves without asking.
int IDEDoc::saveModifiedPrompt(bool quiet) {
    if (!isModified()) return XPROMPT_ANSWER_YES;
    int answer = XPROMPT_ANSWER_YES;
    if (!quiet) {
        CoreRef core;
        core->getPromptRouter()->askQuestion(XuString::format("Save changes to document [%s]?", m_title.c_str()),
                                             XPROMPT_YES_NO_CANCEL, &answer, false);
    }
    if (answer != XPROMPT_ANSWER_YES) return answer;
    // A save that failed keeps the document open with its edits.
    return saveModified() ? XPROMPT_ANSWER_YES : XPROMPT_ANSWER_CANCEL;
}

void IDEDoc::onFileClose() {
    // Only cancel stops the close, and a failed save counts as cancel; after a no the frames close
    // and the edits are dropped.
    if (saveModifiedPrompt(false) == XPROMPT_ANSWER_CANCEL) return;
    if (m_site) m_site->closeFrames();
}

void IDEDoc::onCloseDocument() {
    const std::string path = m_pathName;
    if (IEditorBreakpoints* b = editorBreakpoints()) b->restoreLineNumbers(path);
    updateAllViews(nullptr, HINT_STORE_BOOKMARKS);
    if (IEditorFrame* f = frame()) f->untrackDocumentFile(path);
    // The base class closes last, after the steps that use the path and the views.
    CEditorDoc::onCloseDocument();
}

bool IDEDoc::onCmdMsg(int command) {
    if (command == editorcmd::FILE_CLOSE) {
        onFileClose();
        return true;
    }
    return CEditorDoc::onCmdMsg(command);
}

void IDEDoc::setReadOnly(bool readOnly) {
    if (CEditorView* view = getView()) view->getEditHostCtrl().setReadOnly(readOnly);
}

long IDEDoc::getLineCount() {
    CEditorView* view = getView();
    return view ? view->getEditHostCtrl().getLineCount() : 0;
}

bool IDEDoc::hasMarker(long line, int marker) {
    if (getLineCount() < line) return false;
    // The control returns one bit per marker: a mask of 8 holds marker 3, as 8 >> 3 is 1, but not
    // marker 2, as 8 >> 2 is 2 with its low bit clear.
    return (getView()->getEditHostCtrl().markerGet(line) >> (marker % 32)) & 1u;
}

bool IDEDoc::setMarker(long line, int marker, bool on) {
    if (getLineCount() < line) return false;
    EditHostCtrl& c = getView()->getEditHostCtrl();
    if (on) return c.markerAdd(line, marker) != 0;
    c.markerDelete(line, marker);
    // Success is read back from the control, so removing a marker the line never had also gives
    // true.
    return !hasMarker(line, marker);
}

int32_t IDEDoc::setLineTag(long line, int32_t value) {
    if (getLineCount() < line) return 0;
    // Indexing makes a missing entry with value 0, so the first call for a line returns 0: setting
    // 5 and then 7 returns 0 and then 5.
    int32_t& slot = lineTags[static_cast<int32_t>(line)];
    const int32_t old = slot;
    slot = value;
    return old;
}

int32_t IDEDoc::getLineTag(long line) {
    if (getLineCount() < line) return 0;
    // Looks the line up without indexing, so reading adds no entry; an untagged line and one
    // tagged 0 give the same answer.
    auto it = lineTags.find(static_cast<int32_t>(line));
    return it == lineTags.end() ? 0 : it->second;
}
