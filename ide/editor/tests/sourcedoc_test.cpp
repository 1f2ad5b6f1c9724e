// The source documents and views through the control in memory: loading and
// saving in blocks, the language set-up by extension, read-only files and
// their question and refusal, the save and close questions, Save As, the
// title, moving to a line, the searches and the edit commands' enabling.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "bookmarkmap.h"
#include "editor_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace edtest;
using namespace edithost;

// Adds short helpers for files in the test's own folder; the frame, the prompts and the
// configuration come from EditorTest.
class SourceDocTest : public EditorTest {
protected:
    std::string file(const std::string& name, const std::string& text) { return dir.write(name, text); }
    static std::string read(const std::string& path) { return coretest::readFile(path); }
    // Takes the write permission from the owner too, so the file counts as read-only for the user
    // who runs the tests.
    static void makeReadOnly(const std::string& path) { ::chmod(path.c_str(), 0444); }
};

TEST_F(SourceDocTest, LoadsInBlocksWithoutEventsOrUndoAndSavesTheSameBytes) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\r\n";  // 10,890 bytes
    const std::string path = file("big.asm", text);
    SourceWindow w;
    ASSERT_TRUE(w.open(path));
    EXPECT_EQ(w.host.text(), text);
    const auto adds = w.host.messages(ADDTEXT);
    // Ten lines of 8 bytes, ninety of 9 and nine hundred of 10 make 9,890 bytes: two blocks of
    // 4,096 and a last one of 1,698.
    ASSERT_EQ(adds.size(), 3u);
    EXPECT_EQ(adds[0].wParam, 4096u);
    EXPECT_EQ(adds[2].wParam, text.size() - 8192);
    // No modification events while loading, the mask back afterwards.
    const auto masks = w.host.messages(SETMODEVENTMASK);
    ASSERT_GE(masks.size(), 2u);
    // The first mask sent is 0, that is, before text is added; otherwise loading would be reported
    // as editing and mark the document as modified.
    EXPECT_EQ(masks.front().wParam, 0u);
    EXPECT_EQ(w.host.modEventMask(), 0x7FFFF);
    // Collecting undo steps has to be on again after loading, or the user's first edits could not
    // be undone.
    EXPECT_TRUE(w.host.undoCollection());
    EXPECT_FALSE(w.doc->isModified());
    EXPECT_EQ(w.host.caret(), 0);
    EXPECT_FALSE(w.host.readOnly());

    // Saving fetches 4095 bytes at a time and writes exactly what it got.
    w.host.clearLog();
    // The caret stands at 0 after loading, so the typed text comes before the first line.
    w.host.type("; new\n");
    ASSERT_TRUE(w.doc->onCmdMsg(editorcmd::FILE_SAVE));
    EXPECT_EQ(read(path), "; new\n" + text);
    const auto ranges = w.host.messages(GETTEXTRANGE);
    // 9,896 bytes at 4,095 a time: 4,095, 4,095 and 1,706. The log was cleared before, so reads
    // made while loading do not count.
    EXPECT_EQ(ranges.size(), 3u);
    EXPECT_FALSE(w.doc->isModified());
    EXPECT_EQ(frame.touched, std::vector<std::string>({path}));
    EXPECT_EQ(frame.tracked, std::vector<std::string>({path}));
}

TEST_F(SourceDocTest, AnEmptyFileLoadsAndSavesAsEmpty) {
    const std::string path = file("empty.c", "");
    SourceWindow w;
    ASSERT_TRUE(w.open(path));
    // An empty file gives no block at all, not a block of length 0.
    EXPECT_FALSE(w.host.sent(ADDTEXT));
    ASSERT_TRUE(w.doc->doFileSave());
    EXPECT_EQ(read(path), "");
}

TEST_F(SourceDocTest, AMissingFileOpensNothing) {
    SourceWindow w;
    EXPECT_FALSE(w.open(dir.path("gone.c")));
    EXPECT_FALSE(w.host.sent(ADDTEXT));
}

TEST_F(SourceDocTest, TheExtensionChoosesTheLanguageIgnoringCase) {
    struct Case {
        const char* name;
        int lexer;
    };
    // Lexer 2 goes with C, 3 with assembly and 1 with all the rest, among them a name without an
    // extension.
    for (const Case& c :
         {Case{"a.H", 2}, Case{"b.c", 2}, Case{"c.asm", 3}, Case{"d.Inc", 3}, Case{"e.txt", 1}, Case{"makefile", 1}}) {
        SourceWindow w;
        ASSERT_TRUE(w.open(file(c.name, "x\n"))) << c.name;
        EXPECT_EQ(w.host.lexer(), c.lexer) << c.name;
        // The section must match the one the application gives for the same extension, spelled as
        // in the file name.
        EXPECT_EQ(config->currentSection, app.getEditorSection(fs::path(c.name).extension().string())) << c.name;
    }
    // A new document gets the default language.
    SourceWindow fresh;
    ASSERT_TRUE(fresh.makeNew());
    EXPECT_EQ(config->currentSection, EditorLangConfig::SECTION_DEFAULT);
    // rfind with position 0 can match only at the start, so this checks the beginning of the title
    // and leaves its end open.
    EXPECT_EQ(fresh.doc->getTitle().rfind("IDE", 0), 0u);
}

TEST_F(SourceDocTest, TheAssemblyLanguageGoesToTheControl) {
    SourceWindow w;
    ASSERT_TRUE(w.open(file("sum.asm", "        LDIR\n")));
    // Keyword sets 1, 2 and 3 (instructions, registers, directives).
    ASSERT_EQ(w.host.keywords().size(), 3u);
    // Blanks around both the list and the word make this a search for a whole word, which also
    // finds the first and the last one of the list.
    EXPECT_NE((" " + w.host.keywords().at(1) + " ").find(" LDIR "), std::string::npos);
    EXPECT_NE((" " + w.host.keywords().at(2) + " ").find(" HL "), std::string::npos);
    const std::string& words = w.host.keywords().at(1);
    // The lists are joined with single blanks between words; a blank at either end would mean an
    // empty entry.
    EXPECT_TRUE(words.empty() || (words.back() != ' ' && words.front() != ' '));
    // Tabs kept (ReplaceTabs=0), eight columns.
    const auto tabs = w.host.messages(SETUSETABS);
    // Checked before back(), which must not be called on an empty list. The last message is the
    // one that counts, as a later setting replaces an earlier one.
    ASSERT_FALSE(tabs.empty());
    // The setting and the message are opposites: tabs not replaced means tabs used.
    EXPECT_EQ(tabs.back().wParam, 1u);
    EXPECT_EQ(w.host.messages(SETTABWIDTH).back().wParam, 8u);
    // Not the C lexer: completion, call tips and the kernel's names off.
    EXPECT_EQ(w.host.messages(SET_AUTO_COMPLETION).back().wParam, 0u);
    EXPECT_EQ(w.host.messages(SET_CALLTIPS).back().wParam, 0u);
    EXPECT_EQ(w.host.messages(SET_KERNEL_COMPLETION).back().wParam, 0u);
    // The comment group's colour on style 1, the whole text coloured.
    EditorLanguage asmLanguage;
    ASSERT_TRUE(config->getLanguage(EditorLangConfig::SECTION_ASM, asmLanguage));
    EditorColorGroup comment;
    ASSERT_TRUE(asmLanguage.findColorGroup("Comment", comment));
    bool styled = false;
    for (const auto& m : w.host.messages(STYLESETFORE))
        if (m.wParam == 1 && static_cast<uint32_t>(m.lParam) == comment.foreground) styled = true;
    EXPECT_TRUE(styled);
    const auto colourise = w.host.messages(COLOURISE);
    // One pass over the text is enough, and it has to come after the styles and keywords are set;
    // -1 as the end stands for the end of the text.
    ASSERT_EQ(colourise.size(), 1u);
    EXPECT_EQ(colourise[0].lParam, -1);
}

// The language files name a face once, in [Default]: every style of every
// group then draws in it, so that a keyword, a register or a number takes
// the width of the plain text around it and the columns line up.
TEST_F(SourceDocTest, EveryStyleDrawsInTheDefaultFaceUnlessItsGroupNamesOne) {
    // The fonts as an empty profile leaves them: the files' own. The
    // shipped files name one in [Default] and no other group.
    for (auto& [section, language] : config->languages)
        for (EditorColorGroup& group : language.colorGroups) {
            // Undoes what the profile may have put over the files' fonts, so that the faces come
            // from the language files alone.
            group.fontFace = group.iniFaceName;
            group.fontAutomatic = false;
            // Two truths compared: the face is empty exactly when the group is not "Default".
            EXPECT_EQ(group.iniFaceName.empty(), group.displayName != "Default") << section << " " << group.displayName;
        }
    for (const char* name : {"scale.asm", "main.c"}) {
        SCOPED_TRACE(name);
        SourceWindow w;
        ASSERT_TRUE(w.open(file(name, "x\n")));
        EditorLanguage language;
        ASSERT_TRUE(config->getLanguage(std::string(), language));
        EditorColorGroup def;
        ASSERT_TRUE(language.findColorGroup("Default", def));
        ASSERT_FALSE(def.fontFace.empty());
        std::map<uintptr_t, std::string> faces;
        // A later message for the same style overwrites the earlier one, so the map ends with the
        // face the control would draw in.
        for (const auto& m : w.host.messages(STYLESETFONT)) faces[m.wParam] = m.text;
        std::size_t styles = 0;
        for (const EditorColorGroup& group : language.colorGroups)
            for (int32_t style : group.styleNumbers) {
                ++styles;
                EXPECT_EQ(faces[static_cast<uintptr_t>(style)], def.fontFace) << group.displayName << " " << style;
            }
        // Guards the loop above: without groups or styles it would have checked nothing and
        // passed.
        EXPECT_GT(styles, 8u);
        // Style 32 is the control's default style, which the other styles start from.
        EXPECT_EQ(faces[32], def.fontFace);
    }
    // A group that names a face of its own keeps it.
    EditorLanguage& c = config->languages[EditorLangConfig::SECTION_C];
    for (EditorColorGroup& group : c.colorGroups)
        if (group.displayName == "Comment") group.fontFace = "Serif";
    SourceWindow w;
    ASSERT_TRUE(w.open(file("other.c", "x\n")));
    std::map<uintptr_t, std::string> faces;
    for (const auto& m : w.host.messages(STYLESETFONT)) faces[m.wParam] = m.text;
    EXPECT_EQ(faces[1], "Serif");
    // Style 5 belongs to another group and must not take over the comment's face.
    EXPECT_EQ(faces[5], faces[32]);
}

// A split window's further panes show the same text: each is set up for
// the document's language when it comes and whenever the language is set up
// again, until it is removed.
TEST_F(SourceDocTest, TheFurtherPanesOfASplitWindowTakeTheLanguage) {
    SourceWindow w;
    ASSERT_TRUE(w.open(file("sum.asm", "        LDIR\n")));
    FakeEditHost paneHost;
    EditHostCtrl pane;
    pane.attach(&paneHost);
    w.doc->addPane(&pane);
    // Adding the same pane twice keeps one entry; a second one would set it up twice and outlast a
    // single removal.
    w.doc->addPane(&pane);
    ASSERT_EQ(w.doc->panes().size(), 1u);
    // The pane is set up as soon as it is added, without waiting for the next change of language.
    ASSERT_FALSE(paneHost.messages(SET_LANGUAGE).empty());
    EXPECT_EQ(paneHost.messages(SET_LANGUAGE).back().wParam, 3u);
    EXPECT_EQ(paneHost.keywords(), w.host.keywords());
    // With the log cleared, the message found below can only come from the new set-up.
    paneHost.clearLog();
    w.doc->configureEditor(EditorLangConfig::SECTION_C, ".c");
    ASSERT_FALSE(paneHost.messages(SET_LANGUAGE).empty());
    EXPECT_EQ(paneHost.messages(SET_LANGUAGE).back().wParam, 2u);
    // The document holds a plain pointer, and the pane is destroyed before the window declared
    // above it, so it has to be taken out while it still exists.
    w.doc->removePane(&pane);
    paneHost.clearLog();
    w.doc->configureEditor(EditorLangConfig::SECTION_ASM, ".asm");
    EXPECT_TRUE(paneHost.messages(SET_LANGUAGE).empty());
    EXPECT_TRUE(w.doc->panes().empty());
}

TEST_F(SourceDocTest, BracesFollowTheOperatorsAndWrappingNeedsTheFoldMarginOff) {
    SourceWindow w;
    ASSERT_TRUE(w.open(file("main.c", "int main(void) { return 0; }\n")));
    const auto bold = w.host.messages(STYLESETBOLD);
    bool brace34 = false, brace35 = false;
    for (const auto& m : bold) {
        if (m.wParam == 34 && m.lParam == 1) brace34 = true;
        if (m.wParam == 35 && m.lParam == 1) brace35 = true;
    }
    EXPECT_TRUE(brace34);
    EXPECT_TRUE(brace35);
    // The fake's colours read 0: the unmatched brace is red.
    uint32_t last35 = 0xFFFFFFFF;
    for (const auto& m : w.host.messages(STYLESETFORE))
        if (m.wParam == 35) last35 = static_cast<uint32_t>(m.lParam);
    EXPECT_EQ(last35, 255u);

    // Wrapping is asked for while the fold margin is on: the margin wins and the wrap mode sent is
    // 0.
    config->generalSettings.lineWrap = 1;
    config->generalSettings.fold.foldMargin = true;
    w.host.clearLog();
    // Changed settings reach the control only with a new set-up.
    w.doc->configureEditor(EditorLangConfig::SECTION_C, ".c");
    EXPECT_EQ(w.host.messages(SETWRAPMODE).back().wParam, 0u);
    config->generalSettings.fold.foldMargin = false;
    w.host.clearLog();
    w.doc->configureEditor(EditorLangConfig::SECTION_C, ".c");
    // The same wish for wrapping is granted now that the margin is off.
    EXPECT_EQ(w.host.messages(SETWRAPMODE).back().wParam, 1u);
    EXPECT_EQ(w.host.messages(SETWRAPSTARTINDENT).back().wParam, 4u);
    // The C lexer takes completion and call tips from the settings.
    EXPECT_EQ(w.host.messages(SET_AUTO_COMPLETION).back().wParam, 1u);
}

TEST_F(SourceDocTest, ARegistrationMissingGivesTheDefaults) {
    // The extension .c still names a section, but there is no language behind it. The set-up has
    // to fall back to plain text with a tab width of 4 instead of failing.
    config->languages.clear();
    SourceWindow w;
    ASSERT_TRUE(w.open(file("x.c", "x\n")));
    const auto language = w.host.messages(SET_LANGUAGE);
    ASSERT_EQ(language.size(), 1u);
    EXPECT_EQ(language[0].wParam, 1u);
    EXPECT_EQ(language[0].lParam, 1);
    EXPECT_EQ(w.host.messages(SETTABWIDTH).back().wParam, 4u);
    // Without a language there are no keywords or fonts to send, so the control keeps its own.
    EXPECT_FALSE(w.host.sent(SETKEYWORDS));
    EXPECT_FALSE(w.host.sent(STYLESETFONT));
}

TEST_F(SourceDocTest, SaveAsFromCToAssemblySwitchesTheLanguage) {
    const std::string c = file("prog.c", "x\n");
    SourceWindow w;
    ASSERT_TRUE(w.open(c));
    EXPECT_EQ(w.host.lexer(), 2);
    const std::string target = dir.path("prog.asm");
    // Each queued name answers one Save As dialog.
    frame.saveAnswers.push_back(target);
    ASSERT_TRUE(w.doc->onCmdMsg(editorcmd::FILE_SAVE_AS));
    EXPECT_EQ(frame.saveDialogs, std::vector<std::string>({"Save As|" + c}));
    EXPECT_EQ(w.doc->getPathName(), target);
    EXPECT_EQ(w.doc->getTitle(), "prog.asm");
    EXPECT_EQ(config->currentSection, EditorLangConfig::SECTION_ASM);
    // The lexer changes without the file being opened again: saving under a new extension sets the
    // language up anew.
    EXPECT_EQ(w.host.lexer(), 3);
    EXPECT_EQ(read(target), "x\n");
    EXPECT_EQ(frame.recent.back(), target);
    // Cancel changes nothing.
    frame.saveDialogs.clear();
    // No answer is left in the queue, which the dialog reports as Cancel.
    EXPECT_FALSE(w.doc->doSave(std::string(), true));
    EXPECT_EQ(w.doc->getPathName(), target);
}

TEST_F(SourceDocTest, AReadOnlyFileAsksBeforeTypingAndRefusesItsSave) {
    const std::string path = file("ro.asm", "  NOP\n");
    // Done before the file is opened, because opening is when the control is locked and the title
    // gets its addition.
    makeReadOnly(path);
    SourceWindow w;
    ASSERT_TRUE(w.open(path));
    EXPECT_TRUE(w.host.readOnly());
    EXPECT_EQ(w.title, "ro.asm   (read only)");

    // No: the text stays, and the next attempt asks again.
    frame.answers = {EDITOR_IDNO};
    w.host.type("X");
    EXPECT_EQ(w.host.text(), "  NOP\n");
    EXPECT_EQ(frame.boxes, std::vector<std::string>({"Do want to modify read only file"}));
    frame.answers = {EDITOR_IDYES};
    w.host.type("X");
    EXPECT_EQ(w.host.text(), "X  NOP\n");
    // Two boxes in all: the No was not remembered for the second attempt.
    EXPECT_EQ(frame.boxes.size(), 2u);
    // Yes unlocks only the text in the editor. The file on disk keeps its permission, which is why
    // the save below is refused.
    EXPECT_FALSE(w.host.readOnly());
    EXPECT_EQ(w.title, "ro.asm*");

    // Saving under its own name: refused, the file and the edits kept.
    ASSERT_TRUE(w.doc->onCmdMsg(editorcmd::FILE_SAVE));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "The file " + path + " is read-only.  \nPlease save it to a different filename");
    EXPECT_EQ(prompts.kinds[0], XPROMPT_WARNING);
    EXPECT_EQ(read(path), "  NOP\n");
    EXPECT_TRUE(w.doc->isModified());

    // Save As onto the read-only file: refused too, and the file stays.
    frame.saveAnswers.push_back(path);
    EXPECT_FALSE(w.doc->doSave(std::string(), true));
    // The refusal has to come before the target is removed or emptied, or the old contents would
    // be lost.
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(read(path), "  NOP\n");
    EXPECT_TRUE(w.doc->isModified());

    // A title of a modified read-only text.
    w.host.send(SETREADONLY, 1, 0);
    w.view->updateTitle();
    EXPECT_EQ(w.title, "ro.asm*   (read only)");
}

TEST_F(SourceDocTest, AFailedSaveAsLeavesTheChosenFileAsItWas) {
    const std::string path = file("a.c", "new text\n");
    SourceWindow w;
    ASSERT_TRUE(w.open(path));
    // A name in a folder that cannot be written.
    const fs::path locked = fs::path(dir.path()) / "locked";
    // The folder is still writable at this point, as the file in it has to be created before the
    // permission is taken away.
    fs::create_directories(locked);
    const std::string existing = (locked / "b.c").string();
    std::ofstream(existing) << "precious\n";
    ::chmod(locked.c_str(), 0555);
    // Permissions do not stop root, so the save would succeed and there would be no failure to
    // test.
    if (::access(locked.c_str(), W_OK) == 0) GTEST_SKIP() << "root writes everywhere";
    frame.saveAnswers.push_back(existing);
    EXPECT_FALSE(w.doc->doSave(std::string(), true));
    ::chmod(locked.c_str(), 0755);
    // The old contents must survive the failed attempt, and the document must keep its own path
    // and not move to the chosen one.
    EXPECT_EQ(read(existing), "precious\n");
    EXPECT_EQ(w.doc->getPathName(), path);
    ASSERT_FALSE(frame.boxes.empty());
    // Only the beginning is compared; what follows the first sentence may differ.
    EXPECT_EQ(frame.boxes.back().rfind("Failed to save document \"" + existing + "\".", 0), 0u);
}

TEST_F(SourceDocTest, TheCloseQuestionSavesDiscardsOrKeeps) {
    struct Case {
        int answer;
        int result;
        bool saved;
        bool closed;
    };
    for (const Case& c : {Case{XPROMPT_ANSWER_YES, XPROMPT_ANSWER_YES, true, true},
                          Case{XPROMPT_ANSWER_NO, XPROMPT_ANSWER_NO, false, true},
                          Case{XPROMPT_ANSWER_CANCEL, XPROMPT_ANSWER_CANCEL, false, false}}) {
        // Written anew for each case, since the Yes case changes the file.
        const std::string path = file("q.c", "old\n");
        SourceWindow w;
        ASSERT_TRUE(w.open(path));
        w.host.type("new ");
        prompts.questions.clear();
        prompts.answers = {c.answer};
        w.doc->onCmdMsg(editorcmd::FILE_CLOSE);
        EXPECT_EQ(prompts.questions, std::vector<std::string>({"Save changes to document [q.c]?"}));
        EXPECT_EQ(read(path), c.saved ? "new old\n" : "old\n") << c.answer;
        EXPECT_EQ(w.destroyed, c.closed) << c.answer;
        // The file is dropped from tracking exactly when the window closes; after Cancel it stays
        // tracked.
        EXPECT_EQ(frame.untracked.empty(), !c.closed);
        frame.untracked.clear();
    }
    // Unchanged: closes without a question.
    SourceWindow w;
    ASSERT_TRUE(w.open(file("same.c", "x\n")));
    prompts.questions.clear();
    w.doc->onCmdMsg(editorcmd::FILE_CLOSE);
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_TRUE(w.destroyed);
}

TEST_F(SourceDocTest, AYesWhoseSaveFailsKeepsTheWindowAndItsEdits) {
    const std::string path = file("ro.c", "x\n");
    SourceWindow w;
    ASSERT_TRUE(w.open(path));
    w.host.type("y");
    // Made read-only after opening and typing: the control is not locked and no question comes up,
    // so the trouble first shows when saving.
    makeReadOnly(path);
    prompts.answers = {XPROMPT_ANSWER_YES};
    // The user said Yes, but the save failed. The result turns into Cancel, because a caller that
    // saw Yes would close the window and lose the edits.
    EXPECT_EQ(w.doc->saveModifiedPrompt(false), XPROMPT_ANSWER_CANCEL);
    w.doc->onFileClose();
    EXPECT_FALSE(w.destroyed);
    EXPECT_TRUE(w.doc->isModified());
    EXPECT_EQ(read(path), "x\n");
}

TEST_F(SourceDocTest, GotoLineMovesToTheLineAndSelectsIt) {
    std::string text;
    for (int i = 1; i <= 40; ++i) text += "line" + std::to_string(i) + "\n";
    SourceWindow w;
    ASSERT_TRUE(w.open(file("g.asm", text)));
    w.view->gotoLine(17, true);
    EXPECT_EQ(w.host.send(LINEFROMPOSITION, w.host.caret(), 0), 16);
    EXPECT_EQ(w.view->getEditHostCtrl().getSelectedText(), "line17");
    w.view->updatePositionPane();
    // The caret stands behind the six characters of "line17", which is column 7 counted from 1.
    EXPECT_EQ(frame.position, "Ln 17, Col 7");
    // Outside the text nothing moves.
    w.view->gotoLine(0, false);
    // The text has 40 lines; 0 and 99 lie on either side of it and are ignored, not moved to the
    // nearest line.
    w.view->gotoLine(99, false);
    EXPECT_EQ(w.host.send(LINEFROMPOSITION, w.host.caret(), 0), 16);
    // The line comes to the middle of the window.
    const auto scrolls = w.host.messages(LINESCROLL);
    ASSERT_FALSE(scrolls.empty());
    // Works out to 1: the view moves down by one line.
    EXPECT_EQ(scrolls.front().lParam, 17 - 15 - 0 - 1);
}

TEST_F(SourceDocTest, FindForwardSkipsTheSelectedMatchAndWraps) {
    SourceWindow w;
    ASSERT_TRUE(w.open(file("f.asm", "LDIR\nLD A\nldir\n")));
    EXPECT_TRUE(w.view->findForward("ldir"));
    EXPECT_EQ(w.host.anchor(), 0);
    EXPECT_TRUE(w.view->findForward("ldir"));
    // The first match is still selected, so the search goes on behind it. The next one starts at
    // 10, after the 5 bytes of "LDIR" and the 5 of "LD A" with their line ends; "LD A" does not
    // match.
    EXPECT_EQ(w.host.anchor(), 10);
    EXPECT_TRUE(w.view->findForward("ldir"));
    // Nothing follows the match at 10, so the search starts again from the top.
    EXPECT_EQ(w.host.anchor(), 0);
    // The search below goes back from the match at 0, wraps to the end and gives 5, the "LD" of
    // the second line. The "ldir" at 10 is passed over, so that call tells capitals from small
    // letters.
    EXPECT_FALSE(w.view->findForward("xyz"));
    // Backwards from the first match wraps to the last.
    EXPECT_EQ(w.view->searchWrapping("LD", false, true, false, false), 5);
}

TEST_F(SourceDocTest, EditCommandsAreEnabledByTheControlsState) {
    SourceWindow w;
    ASSERT_TRUE(w.open(file("e.c", "abc\n")));
    // One state serves all the queries; each handled command writes "enabled" anew.
    CmdUiState s;
    ASSERT_TRUE(w.view->onCmdUi(editorcmd::EDIT_COPY, s));
    EXPECT_FALSE(s.enabled);
    EXPECT_TRUE(w.view->onCmdUi(editorcmd::EDIT_UNDO, s));
    // Loading has left no undo step behind, so a freshly opened file offers nothing to undo.
    EXPECT_FALSE(s.enabled);
    w.host.send(SETSEL, 0, 2);
    w.view->onCmdUi(editorcmd::EDIT_CUT, s);
    EXPECT_TRUE(s.enabled);
    ASSERT_TRUE(w.view->onCmdMsg(editorcmd::EDIT_CUT));
    // The selection from 0 to 2 covers "ab".
    EXPECT_EQ(w.host.text(), "c\n");
    w.view->onCmdUi(editorcmd::EDIT_UNDO, s);
    EXPECT_TRUE(s.enabled);
    w.view->onCmdUi(editorcmd::EDIT_PASTE, s);
    // The cut has filled the clipboard, and the text can be changed.
    EXPECT_TRUE(s.enabled);
    ASSERT_TRUE(w.view->onCmdMsg(editorcmd::EDIT_PASTE));
    // The cut left the caret at 0, so pasting there restores the text.
    EXPECT_EQ(w.host.text(), "abc\n");
    ASSERT_TRUE(w.view->onCmdMsg(editorcmd::INCREMENTAL_SEARCH));
    EXPECT_EQ(frame.incrementalSearches, 1);
    // An unknown command is reported as not handled.
    EXPECT_FALSE(w.view->onCmdMsg(12345));
}

TEST_F(SourceDocTest, TheIndexReportsGoToTheStatusLine) {
    SourceWindow w;
    ASSERT_TRUE(w.open(file("i.c", "x\n")));
    // Opening the file may have written to the status line already; only the three reports below
    // are to be compared.
    frame.statuses.clear();
    w.view->onIndexReport(EDITHOST_INDEXING_FILE, "/srv/src/main.c");
    w.view->onIndexReport(EDITHOST_INDEXES_CREATED, "");
    w.view->onIndexReport(EDITHOST_INDEXES_UPDATED, "");
    EXPECT_EQ(frame.statuses, std::vector<std::string>({"Indexing the file 'main.c' for Auto Completion",
                                                        "Creating the Indexes - Done", "Updating the Indexes - Done"}));
}

TEST_F(SourceDocTest, HintsRefreshTitleLanguageWhitespaceAndReload) {
    const std::string path = file("h.c", "one\ntwo\nthree\n");
    SourceWindow w;
    ASSERT_TRUE(w.open(path));
    // 109 toggles the white space view and remembers it for new views.
    w.doc->updateAllViews(nullptr, HINT_WHITESPACE);
    // The flag is static and shared by all views. The second hint turns it off again, so later
    // tests find it as it was.
    EXPECT_TRUE(IDEView::showWhitespace);
    w.doc->updateAllViews(nullptr, HINT_WHITESPACE);
    EXPECT_FALSE(IDEView::showWhitespace);
    // 110 applies the language again.
    w.host.clearLog();
    w.doc->updateAllViews(nullptr, HINT_LANGUAGE);
    EXPECT_TRUE(w.host.sent(SET_LANGUAGE));
    // 105 reads the file again and leaves the caret on line 2.
    std::ofstream(path) << "changed\nsecond\n";
    // The file was changed behind the editor's back; the hint drops the text in the control for
    // the one on disk.
    w.doc->updateAllViews(nullptr, HINT_RELOAD);
    EXPECT_EQ(w.host.text(), "changed\nsecond\n");
    // "changed" and its line end take 8 bytes, so 8 is the start of the second line.
    EXPECT_EQ(w.host.caret(), 8);
    // Replacing the text must not count as an edit, or closing would ask to save what was just
    // read.
    EXPECT_FALSE(w.doc->isModified());
    // Data of any hint but 105 is the cached program counter.
    int32_t pc = 0x1234;
    w.doc->updateAllViews(nullptr, 999, &pc);
    EXPECT_EQ(w.view->controller()->pcAddress, 0x1234);
}

TEST_F(SourceDocTest, BookmarksGoToTheTableAndComeBack) {
    // Held as the application holds it.
    BookmarkMapRef bookmarks;
    const std::string path = file("b.asm", "a\nb\nc\nd\n");
    {
        SourceWindow w;
        ASSERT_TRUE(w.open(path));
        // Lines count from 0 here: 2 is the line holding "c". The marker is known to the control
        // alone until the hint below copies it to the table.
        w.host.send(MARKERADD, 2, EDITHOST_MARKER_BOOKMARK);
        w.doc->updateAllViews(nullptr, HINT_STORE_BOOKMARKS);
    }
    // The window is gone by now, so the line comes from the table.
    EXPECT_EQ(bookmarks->linesOf(path), std::set<int32_t>({2}));
    bookmarks->linesOf(path) = {1, 3, 40};
    SourceWindow again;
    ASSERT_TRUE(again.open(path));
    // MARKERGET gives a bit for each marker on the line; 1 is the bit of marker 0, the bookmark.
    EXPECT_EQ(again.host.send(MARKERGET, 1, 0), 1);
    EXPECT_EQ(again.host.send(MARKERGET, 3, 0), 1);
    EXPECT_EQ(again.host.send(MARKERGET, 2, 0), 0);
    // Empties the shared table, so nothing is left for another holder.
    bookmarks->clear();
}

TEST(BookmarkMapTest, PathsAreExactKeysAndTheTableGoesWithItsLastHolder) {
    {
        BookmarkMapRef map;
        EXPECT_TRUE(map->linesOf("/a/x.c").empty());
        // Asking for the lines of an unknown path has already added an empty entry.
        EXPECT_EQ(map->count("/a/x.c"), 1u);
        map->linesOf("/a/x.c") = {4};
        // Differs from the path above in one capital letter and is still a key of its own.
        map->linesOf("/a/X.c") = {5};
        EXPECT_EQ(map->size(), 2u);
    }
    // The only holder went with the block above and took the table along, so this one starts
    // empty.
    BookmarkMapRef fresh;
    EXPECT_TRUE(fresh->empty());
}

TEST(FindStateTest, HistoryKeepsOneOfEachNewestFirst) {
    std::deque<std::string> history;
    // Sixteen entries for fifteen places: t0, the oldest, drops out when t15 comes in.
    for (int i = 0; i < 16; ++i) FindState::pushFront(history, "t" + std::to_string(i), 15);
    EXPECT_EQ(history.size(), 15u);
    EXPECT_EQ(history.front(), "t15");
    EXPECT_EQ(history.back(), "t1");
    // t5 is already in the list and moves to the front, so the length stays at 15 and no other
    // entry is pushed out.
    FindState::pushFront(history, "t5", 15);
    EXPECT_EQ(history.front(), "t5");
    EXPECT_EQ(history.size(), 15u);
}

}  // namespace
