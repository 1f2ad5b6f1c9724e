// The output bar: which page each category's messages reach, their
// prefixes, which pages come to the front, the sink that carries other
// threads' lines, the pages cleared when a build or a session starts.
#include <gtest/gtest.h>

#include <thread>

#include "headless.h"
#include "ui_fixture.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xstateregistry.h"

namespace {

using namespace uitest;

// A debugger state that a test can switch by hand, to see how the bar acts during a session.
struct SessionState : IDebuggerState {
    bool isSessionActive() override { return session; }
    bool session = false;
};

class OutputBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ide = std::make_unique<HeadlessIde>(false);
        bar = std::make_unique<OutputBar>();
        ASSERT_TRUE(bar->onCreate(&view));
        // Creating the bar already brings a page forward. Clearing the record leaves only the
        // activations that a test causes.
        view.activations.clear();
    }
    // The bar goes before the IDE whose broker feeds it. The debugger state is reset because tests
    // register a local variable that no longer exists here.
    void TearDown() override {
        bar.reset();
        ide.reset();
        setDebuggerState(nullptr);
    }
    // Posts through the broker, as other parts of the IDE do, so the routing to the pages is
    // tested too.
    void post(const std::string& category, const std::string& text, int kind) {
        ide->config()->getOutputBroker()->postLine(category, text, kind);
    }
    const std::string& page(int i) { return view.panes.at(i)->text; }

    Installation install;
    ToolkitScope ui;
    std::unique_ptr<HeadlessIde> ide;
    FakeOutputBarView view;
    std::unique_ptr<OutputBar> bar;
};

TEST_F(OutputBarTest, SixPagesInOrderTheBuildPageInFront) {
    EXPECT_EQ(view.captions, (std::vector<std::string>{"Build", "Debug", "Find in Files 1", "Find in Files 2",
                                                       "Messages", "Command"}));
    EXPECT_EQ(view.active, PANE_BUILD);
    EXPECT_EQ(bar->getPane(0)->paneName(), "Build Output");
}

TEST_F(OutputBarTest, CategoriesReachTheirPages) {
    // "Build" must match in case, as "build" lands on Messages, while the find categories match in
    // either case. Unknown categories fall back to Messages.
    struct Case {
        const char* category;
        int page;
    } cases[] = {{"Build", PANE_BUILD},     {"build", PANE_MESSAGES}, {"Debugger", PANE_DEBUG},
                 {"FIND1", PANE_FIND1},     {"find2", PANE_FIND2},    {"Command", PANE_COMMAND},
                 {"Notice", PANE_MESSAGES}, {"Other", PANE_MESSAGES}, {"Target Communication", PANE_MESSAGES}};
    for (const Case& c : cases) post(c.category, std::string("to ") + c.category, 1);
    EXPECT_EQ(page(PANE_BUILD), "");  // nothing before the message loop runs
    ui.toolkit.runPending();
    for (const Case& c : cases)
        EXPECT_NE(page(c.page).find(std::string("to ") + c.category), std::string::npos) << c.category;
    SessionState state;
    state.session = true;
    setDebuggerState(&state);
    // The same category went to Messages above; an active session sends it to Debug instead.
    post("Target Communication", "in session", 1);
    ui.toolkit.runPending();
    EXPECT_NE(page(PANE_DEBUG).find("in session"), std::string::npos);
}

TEST_F(OutputBarTest, KindsGivePrefixesAndBringTheMessagesPageForward) {
    post("Notice", "plain", 1);
    EXPECT_TRUE(view.activations.empty());
    post("Notice", "careful", 2);
    // From the thread that made the bar: at once.
    EXPECT_EQ(view.activations, (std::vector<int>{PANE_MESSAGES}));
    post("Notice", "bad", 3);
    post("Notice", "worse", 8);
    post("Notice", "odd", 5);
    ui.toolkit.runPending();
    EXPECT_EQ(page(PANE_MESSAGES), "plain\r\n[WARNING] careful\r\n[ERROR] bad\r\n[CRITICAL] worse\r\nodd\r\n");
    // Five lines but four activations: kind 1 leaves the front page alone, while kind 5 brings
    // Messages forward even though it gets no prefix.
    EXPECT_EQ(view.activations.size(), 4u);
    // From another thread the page comes forward through the sink.
    view.activations.clear();
    // Joining at once means the line has been posted before the checks, so the empty record shows
    // that the activation is waiting in the queue.
    std::thread([this] { post("Notice", "from a worker", 2); }).join();
    EXPECT_TRUE(view.activations.empty());
    ui.toolkit.runPending();
    EXPECT_EQ(view.activations, (std::vector<int>{PANE_MESSAGES}));
}

TEST_F(OutputBarTest, BuildingClearsTheBuildPageAndBringsItForwardOutsideASession) {
    post("Build", "old", 1);
    ui.toolkit.runPending();
    view.activate(PANE_COMMAND);
    {
        // The guard holds the state until the end of the block. The release below only balances
        // the acquire.
        XStateGuard building = XuSingleton<XStateRegistry>::acquire()->enterState("building");
        XuSingleton<XStateRegistry>::release();
        // The page is cleared on entering the state, before the loop runs; coming to the front is
        // checked only after it has run.
        EXPECT_EQ(page(PANE_BUILD), "");
        ui.toolkit.runPending();
        EXPECT_EQ(view.active, PANE_BUILD);
    }
    // During a session it is cleared but stays behind.
    SessionState state;
    state.session = true;
    setDebuggerState(&state);
    post("Build", "old again", 1);
    ui.toolkit.runPending();
    view.activate(PANE_COMMAND);
    {
        XStateGuard building = XuSingleton<XStateRegistry>::acquire()->enterState("building");
        XuSingleton<XStateRegistry>::release();
        ui.toolkit.runPending();
        EXPECT_EQ(page(PANE_BUILD), "");
        EXPECT_EQ(view.active, PANE_COMMAND);
    }
}

TEST_F(OutputBarTest, OtherThreadsLinesKeepTheirOrder) {
    std::thread worker([this] {
        for (int i = 0; i < 500; ++i) post("Build", "line " + std::to_string(i), 1);
    });
    worker.join();
    ui.toolkit.runPending();
    std::string expected;
    for (int i = 0; i < 500; ++i) expected += "line " + std::to_string(i) + "\r\n";
    // The exact text of all 500 lines is compared, so a lost, doubled or swapped line fails.
    EXPECT_EQ(bar->getPane(PANE_BUILD)->model().text(), expected);
}

TEST_F(OutputBarTest, PaneNavigationAndIndicesOutOfRange) {
    view.activate(PANE_COMMAND);
    bar->activateNextPane();
    EXPECT_EQ(view.active, PANE_BUILD);  // F8 on Command wraps to Build
    // Valid indices are 0 to 5. Numbers outside must be ignored on each route: writing, direct
    // activation, activation through the sink, and getPane, which returns null.
    bar->writeToPane(7, "nowhere", false);
    bar->activatePane(-1, false);
    EXPECT_EQ(view.active, PANE_BUILD);
    bar->activatePane(9, true);  // the sink's handler ignores it
    ui.toolkit.runPending();
    EXPECT_EQ(view.active, PANE_BUILD);
    EXPECT_EQ(bar->getPane(6), nullptr);
}

TEST_F(OutputBarTest, PipedTextGoesToTheCurrentFindPage) {
    bar->onPipedOutput("before any search\n");  // no page yet: dropped
    // Piped text has no category, so this field alone decides which find page receives it.
    bar->currentFindPane = PANE_FIND2;
    bar->postPipedOutput("a.c:1:x\n");
    ui.toolkit.runPending();
    // Piped text arrives unchanged, with its own line end, whereas posted lines get "\r\n" added.
    EXPECT_EQ(page(PANE_FIND2), "a.c:1:x\n");
    EXPECT_EQ(page(PANE_FIND1), "");
}

TEST_F(OutputBarTest, QueuedTextsOfADestroyedBarAreDropped) {
    // Posted from a worker so that the line waits in the queue; the bar is then destroyed with
    // that request still pending.
    std::thread([this] { post("Build", "never shown", 1); }).join();
    bar.reset();
    ui.toolkit.runPending();  // the queued request finds no bar
    SUCCEED();
}

}  // namespace
