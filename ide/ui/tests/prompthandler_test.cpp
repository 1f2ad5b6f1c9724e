// The main frame's prompt handler, the progress dialog, the status bar and
// the path dialogs: what the user is asked and shown, and what command
// scripts get instead.
#include <gtest/gtest.h>

#include <thread>

#include "dialogs.h"
#include "headless.h"
#include "idestatus.h"
#include "progressdlg.h"
#include "prompthandler.h"
#include "ui_fixture.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"

namespace {

using namespace uitest;

// Overrides just the one query the declining path needs; the rest of the interface keeps its own
// defaults.
struct EndingSession : IDebuggerState {
    bool isEndingSession() override { return true; }
};

class PromptHandlerTest : public ::testing::Test {
protected:
    struct Commands : XIOutputBrokerListener {
        // Keeps the posts of the "Command" category as text and kind, in order of arrival. Other
        // categories are passed over but still answered with true.
        bool messagePosted(const std::string& category, const XOutputMessage& m) override {
            if (category == "Command") lines.push_back({m.text, m.kind});
            return true;
        }
        void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}
        std::vector<std::pair<std::string, int>> lines;
    };
    void SetUp() override {
        ide = std::make_unique<HeadlessIde>(false);
        ide->config()->getOutputBroker()->addListener(&commands);
    }
    // The listener leaves the broker before the IDE that owns the broker is reset. The debugger
    // state is global, so it is cleared here to keep one test's state from reaching the next.
    void TearDown() override {
        ide->config()->getOutputBroker()->removeListener(&commands);
        ide.reset();
        setDebuggerState(nullptr);
    }
    // Puts the state registry into "commands running" for as long as the returned guard lives, so
    // callers limit the state with a block. The singleton's acquire is paired with its release at
    // once; the guard alone carries the state on.
    std::unique_ptr<XStateGuard> commandsRunning() {
        auto guard =
            std::make_unique<XStateGuard>(XuSingleton<XStateRegistry>::acquire()->enterState("commands running"));
        XuSingleton<XStateRegistry>::release();
        return guard;
    }

    Installation install;
    ToolkitScope ui;
    std::unique_ptr<HeadlessIde> ide;
    Commands commands;
    MainFramePromptRouterHandler handler;
};

TEST_F(PromptHandlerTest, QuestionsWhileScriptsRunKeepThePresetAnswer) {
    int answer = XPROMPT_ANSWER_NO;
    {
        auto running = commandsRunning();
        // The call reports success although no box is shown: the caller's preset answer stands as
        // the reply, so a caller must fill it in before asking.
        EXPECT_TRUE(handler.askQuestion("Replace?", XPROMPT_YES_NO, &answer, false));
        EXPECT_EQ(answer, XPROMPT_ANSWER_NO);
        EXPECT_TRUE(ui.toolkit.boxes.empty());
        // Forced: the box shows even then.
        ui.toolkit.answers = {IDYES};
        EXPECT_TRUE(handler.askQuestion("Really?", XPROMPT_YES_NO, &answer, true));
        EXPECT_EQ(answer, XPROMPT_ANSWER_YES);
        ASSERT_EQ(ui.toolkit.boxes.size(), 1u);
        EXPECT_EQ(ui.toolkit.styles[0], MB_YESNO | MB_ICONQUESTION);
    }
    // The buttons' answers.
    const std::pair<int, int> answers[] = {{IDOK, XPROMPT_ANSWER_OK},
                                           {IDCANCEL, XPROMPT_ANSWER_CANCEL},
                                           {IDRETRY, XPROMPT_ANSWER_RETRY},
                                           {IDNO, XPROMPT_ANSWER_NO}};
    // One scripted button at a time, always with the same kind of question, since the translation
    // depends on the button and not on the buttons offered. IDYES is covered by the forced
    // question above.
    for (const auto& [button, code] : answers) {
        ui.toolkit.answers = {button};
        EXPECT_TRUE(handler.askQuestion("?", XPROMPT_YES_NO_CANCEL, &answer, false));
        EXPECT_EQ(answer, code);
    }
    // Prompt kinds 3 and 4 are refused by the return value, so the caller can tell a refusal from
    // an answer.
    EXPECT_FALSE(handler.askQuestion("?", 3, &answer, false));
    EXPECT_FALSE(handler.askQuestion("?", 4, &answer, false));
}

TEST_F(PromptHandlerTest, MessagesWhileScriptsRunGoToTheCommandPage) {
    {
        auto running = commandsRunning();
        EXPECT_TRUE(handler.showMessage("it failed", XPROMPT_ERROR));
        EXPECT_TRUE(handler.showMessage("take care", XPROMPT_WARNING));
        EXPECT_TRUE(handler.showMessage("fyi", XPROMPT_INFORMATION));
    }
    EXPECT_TRUE(ui.toolkit.boxes.empty());
    ASSERT_EQ(commands.lines.size(), 3u);
    // The text gets a line end of its own. Kinds run 3 for an error, 2 for a warning and 1 for
    // information.
    EXPECT_EQ(commands.lines[0], std::make_pair(std::string("it failed\r\n"), 3));
    EXPECT_EQ(commands.lines[1].second, 2);
    EXPECT_EQ(commands.lines[2].second, 1);
    // The guard is gone with the block above, so the same call now opens a box instead of posting
    // a line.
    EXPECT_TRUE(handler.showMessage("shown", XPROMPT_WARNING));
    ASSERT_EQ(ui.toolkit.boxes.size(), 1u);
    EXPECT_EQ(ui.toolkit.styles[0], MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(PromptHandlerTest, EverythingIsDeclinedWhileASessionEnds) {
    EndingSession ending;
    setDebuggerState(&ending);
    int answer = 0;
    bool canceled = false;
    std::string text;
    EXPECT_FALSE(handler.showMessage("x", 0));
    // Even a forced question is declined here: the ending session outranks the force flag that
    // overrides running scripts.
    EXPECT_FALSE(handler.askQuestion("x", XPROMPT_YES_NO, &answer, true));
    EXPECT_FALSE(handler.promptText("/", text, canceled));
    EXPECT_FALSE(handler.beginProgress(1, 0, 10, "t", "x", true, false));
    EXPECT_TRUE(ui.toolkit.boxes.empty());
}

TEST_F(PromptHandlerTest, FilePromptsAndTheirFilters) {
    // One entry lacks its pattern and the other its name, so both are dropped and the list falls
    // back to all files.
    XPromptFileFilters none = {{"Targets", ""}, {"", "*.ttgt"}};
    const std::string text = MainFramePromptRouterHandler::filterText(none);
    // The length is given because the text has embedded zeros, at which a plain C string would
    // end: 15 characters and a zero, then 5 characters and a zero, make 22.
    EXPECT_EQ(text, std::string("All Files (*.*)\0*.*;*\0", 22));
    std::string path;
    bool canceled = false;
    // A single path is queued. The first prompt uses it up, and the second finds the queue empty,
    // which the fake toolkit reports as a cancelled dialog.
    ui.toolkit.filePaths = {"/tmp/a.ttgt"};
    EXPECT_TRUE(handler.promptFileName("Open Target", true, false, {{"Target Files", "*.ttgt"}}, path, canceled));
    EXPECT_FALSE(canceled);
    EXPECT_EQ(path, "/tmp/a.ttgt");
    EXPECT_EQ(ui.toolkit.fileDialogs.back(), "Open Target");
    ASSERT_EQ(ui.toolkit.lastFilters.size(), 1u);
    EXPECT_EQ(ui.toolkit.lastFilters[0].patterns, "*.ttgt");
    EXPECT_EQ(ui.toolkit.lastFlags & OFN_FILEMUSTEXIST, static_cast<unsigned>(OFN_FILEMUSTEXIST));
    // Cancelling is not a failure: the return value says the prompt was handled, and canceled says
    // how it ended.
    EXPECT_TRUE(handler.promptFileName("Save", false, true, none, path, canceled));
    EXPECT_TRUE(canceled);  // nothing chosen
    // A folder prompt gives the chosen folder trimmed.
    ui.toolkit.folderAnswer = install.root.string();
    std::string folder;
    // The trailing slash and blank are trimmed from the start folder as well, as the recorded
    // browse start shows below.
    EXPECT_TRUE(handler.promptText(install.root.string() + "/ ", folder, canceled));
    EXPECT_FALSE(canceled);
    EXPECT_EQ(folder, install.root.string());
    EXPECT_EQ(ui.toolkit.browseStarts.back(), install.root.string());
}

TEST_F(PromptHandlerTest, OneProgressAtATime) {
    EXPECT_TRUE(handler.beginProgress(1000, 10, 20, "Programming", "erasing", true, false));
    FakeProgressView* view = ui.toolkit.lastProgress;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->visible);
    // A second id is refused while 1000 is still open. The unchanged lastProgress proves that no
    // second view was even created.
    EXPECT_FALSE(handler.beginProgress(1001, 0, 5, "Other", "", false, false));
    EXPECT_EQ(ui.toolkit.lastProgress, view);
    EXPECT_TRUE(handler.setProgressPos(1000, 15, "writing"));
    // The percentage is relative to the range: (15 - 10) of (20 - 10) is 50.
    EXPECT_EQ(view->title, "Programming [50%]");
    EXPECT_EQ(view->text, "writing");
    // Starts as true so that the false checked below must have been written by the call.
    bool canceled = true;
    EXPECT_TRUE(handler.isProgressCanceled(1000, canceled));
    EXPECT_FALSE(canceled);
    // Cancelling just sets a flag that the running work has to poll. The progress stays open,
    // under the same id, until endProgress.
    handler.progressDialog()->onCancel();  // Escape or Cancel
    EXPECT_TRUE(handler.isProgressCanceled(1000, canceled));
    EXPECT_TRUE(canceled);
    EXPECT_TRUE(handler.resetProgressCancel(1000));
    EXPECT_TRUE(handler.endProgress(1000));
    // Once ended, the id no longer names a progress, so late updates are refused.
    EXPECT_FALSE(handler.setProgressText(1000, "gone"));
}

TEST(ProgressDialog, TitlePercentRangeAndLayout) {
    ToolkitScope ui;
    ProgressDlg dialog("Flash", false);
    FakeProgressView* view = ui.toolkit.lastProgress;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(dialog.setRange(10, 20));
    EXPECT_TRUE(dialog.setPos(10));
    // At the low end of the range, 0 percent, the title stays bare.
    EXPECT_EQ(dialog.titleText(), "Flash");
    EXPECT_TRUE(dialog.setPos(15));
    EXPECT_EQ(view->title, "Flash [50%]");
    // An empty range is refused, and so is position 25, which lies outside 10 to 20. Both leave
    // the earlier values in place, so the position is still 15.
    EXPECT_FALSE(dialog.setRange(5, 5));
    EXPECT_FALSE(dialog.setPos(25));
    EXPECT_EQ(dialog.getPos(), 15);
    dialog.setText("same");
    // The view counts its setText calls, so an equal count shows that repeating the same text is
    // not passed on to the window.
    const int texts = view->texts;
    dialog.setText("same");
    EXPECT_EQ(view->texts, texts);
    dialog.onCancel();
    // The cancelled mark takes the place of the percentage; the two are not shown together.
    EXPECT_EQ(dialog.titleText(), "Flash [cancelled]");
    // Without Cancel the bar takes the whole width.
    UiRect text, bar, button;
    ProgressDlg::computeLayout({0, 0, 400, 60}, 60, 20, false, text, bar, button);
    // A margin of 2 surrounds everything: the bar ends at 60 - 2 = 58 and, being 20 high, starts
    // at 38. With a button, that begins at 398 - 60 = 338, the bar stops 2 before it at 336, and
    // the text above ends at 36.
    EXPECT_EQ(bar, (UiRect{2, 38, 398, 58}));
    ProgressDlg::computeLayout({0, 0, 400, 60}, 60, 20, true, text, bar, button);
    EXPECT_EQ(button, (UiRect{338, 38, 398, 58}));
    EXPECT_EQ(bar, (UiRect{2, 38, 336, 58}));
    EXPECT_EQ(text, (UiRect{2, 2, 398, 36}));
}

TEST(StatusBar, CaretPositionAndPanes) {
    ToolkitScope ui;
    IDEStatus status;
    FakeStatusView view;
    ASSERT_TRUE(status.onCreate(&view));
    EXPECT_EQ(view.position, "Ln 1, Col 1");
    EXPECT_EQ(view.minHeight, 25);
    // The column comes first and the line second, the reverse of the order shown on the bar.
    status.setLineCol(7, 120);
    EXPECT_EQ(view.position, "Ln 120, Col 7");
    // One negative value is enough to reset both numbers to 1, whichever of the two it is.
    status.setLineCol(-1, 5);
    EXPECT_EQ(view.position, "Ln 1, Col 1");
    status.setLineCol(3, -1);
    EXPECT_EQ(view.position, "Ln 1, Col 1");
    // Without the emulator trace system there is no connection pane.
    EXPECT_EQ(status.paneIndex(STATUS_CONNECTION), -1);
    // The pane is absent, index -1, so this call has nowhere to write; the indicator list checked
    // next has no entry for it.
    status.setPaneTextById(STATUS_CONNECTION, "connected");
    EXPECT_EQ(status.indicators(), (std::vector<int>{0, 440, 59144, 103, 59137, 59140, 109}));
    status.resetLineCol();
    EXPECT_FALSE(view.incSearch);  // no active view: the search box goes
}

TEST(PathDialogs, StartFoldersAndResults) {
    ToolkitScope ui;
    coretest::FileDir dir;
    BrowseDialog browse;
    browse.initialFolder = dir.path() + "/ ";
    EXPECT_EQ(browse.startFolder(), dir.path());
    browse.rootFolder = dir.path() + "/no such folder";
    // The missing root is found before the toolkit is asked, which is why the start list stays
    // empty.
    EXPECT_FALSE(browse.run());
    EXPECT_TRUE(ui.toolkit.browseStarts.empty());  // nothing shown
    browse.rootFolder.clear();
    ui.toolkit.folderAnswer = dir.path();
    EXPECT_TRUE(browse.run());
    EXPECT_EQ(browse.result, dir.path());
    // The folder chooser: a missing start shows nothing; a pick gets its "/".
    DirSelectDlg select(DirSelectDlg::MODE_BROWSE, "Folder", dir.path() + "/missing");
    EXPECT_EQ(select.doModal(), IDCANCEL);
    DirSelectDlg good(DirSelectDlg::MODE_BROWSE, "Folder", dir.path());
    EXPECT_EQ(good.doModal(), IDOK);
    EXPECT_EQ(good.getPath(), dir.path() + "/");
    EXPECT_EQ(HtmDlg("C:\\dev\\VexaP53.html").url(), "file://C:/dev/VexaP53.html");
    // Control texts set before the dialog shows are applied in id order.
    struct Window : FileDialog::Window {
        void setControlText(int id, const std::string& t) override { seen.push_back(std::to_string(id) + t); }
        std::vector<std::string> seen;
    } window;
    // Filters come as name and pattern pairs separated by "|", with "||" closing the list, so this
    // text gives two entries.
    FileDialog dialog(true, "", "", 0, "A (*.a)|*.a|All Files (*.*)|*.*||");
    ASSERT_EQ(dialog.filters.size(), 2u);
    EXPECT_EQ(dialog.filters[1].patterns, "*.*");
    // The texts are set in the order 1, 0 and must come out as 0, 1. Once onInitDialog has run, a
    // further text goes straight to the window.
    dialog.setControlText(1, "&Add");
    dialog.setControlText(0, "zero");
    dialog.setWindow(&window);
    dialog.onInitDialog();
    EXPECT_EQ(window.seen, (std::vector<std::string>{"0zero", "1&Add"}));
    dialog.setControlText(2, "now");
    EXPECT_EQ(window.seen.back(), "2now");
}

}  // namespace

// A worker thread (a firmware upgrade's connection) gets no window made or
// pumped on it: its message is shown later by the user-interface thread, and
// its questions and progress are declined.
TEST_F(PromptHandlerTest, RequestsFromAnotherThreadMakeNoWindowThere) {
    // Each flag starts as the opposite of what is expected, so a call that never ran on the worker
    // would fail the test.
    bool shown = false, asked = true, progress = true;
    int answer = XPROMPT_ANSWER_NO;
    std::thread worker([&] {
        shown = handler.showMessage("Connection lost", XPROMPT_ERROR);
        asked = handler.askQuestion("Retry?", XPROMPT_YES_NO, &answer, true);
        progress = handler.beginProgress(1, 0, 10, "Connecting", "", true, false);
    });
    // The worker writes the variables above by reference, so they may be read only after the join.
    worker.join();
    // A message counts as accepted once it is queued, though no box is up yet. A question or a
    // progress needs a reply at once, so those are refused, even the forced question, and the
    // preset answer stays.
    EXPECT_TRUE(shown);
    EXPECT_FALSE(asked);
    EXPECT_EQ(answer, XPROMPT_ANSWER_NO);
    EXPECT_FALSE(progress);
    EXPECT_EQ(ui.toolkit.lastProgress, nullptr);
    EXPECT_TRUE(ui.toolkit.boxes.empty());
    // Runs on the test's own thread, the one the fake toolkit was made on and takes for the
    // user-interface thread.
    ui.toolkit.runPending();
    ASSERT_EQ(ui.toolkit.boxes.size(), 1u);
    EXPECT_EQ(ui.toolkit.boxes[0], "Connection lost");
    EXPECT_EQ(ui.toolkit.styles[0], MB_OK | MB_ICONSTOP);
}
