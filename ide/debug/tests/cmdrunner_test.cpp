// The command runner: its history and limit, the run of a line with its echo,
// the state "commands running" and the answer, and the stop request; the
// print command is a recorder's.
#include <gtest/gtest.h>

#include "cmdinterpreter.h"
#include "cmdrunner.h"
#include "debug_fixture.h"
#include "print_recorder.h"
#include "xstateregistry.h"

namespace {

// The headless listener, counting the refreshes of the history list.
class HistoryListener : public HeadlessDebuggerListener {
public:
    // Counts the calls and reports success, so a test can tell how often the runner asked for its
    // history list to be redrawn.
    bool refreshCommandHistory() override {
        ++refreshes;
        return true;
    }
    int refreshes = 0;
};

// The fixture swaps the base's listener for the counting one, and its tests read the count through
// history.
class Runner : public debugtest::DebugTest {
protected:
    void SetUp() override {
        DebugTest::SetUp();
        listener.reset();  // the counting one takes its place
        history = std::make_unique<HistoryListener>();
    }
    void TearDown() override {
        // The counting listener goes before the base's TearDown destroys the debugger and the IDE;
        // listener is already null there, so its reset does nothing.
        history.reset();
        DebugTest::TearDown();
    }
    // Copies the history, newest first, into a vector that compares directly with a Strings
    // literal.
    static std::vector<std::string> lines(const CmdRunner& r) { return {r.getHistory().begin(), r.getHistory().end()}; }
    std::unique_ptr<HistoryListener> history;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(Runner, HistoryMovesToTheFrontAndKeepsItsLimit) {
    CmdRunner runner;
    EXPECT_EQ(runner.getHistoryLimit(), 15);
    for (const char* line : {"a", "b", "c"}) runner.addToHistory(line);
    // Before this call the history reads c, b, a; adding "a" again moves the old entry to the
    // front and makes no second one.
    runner.addToHistory("a");
    EXPECT_EQ(lines(runner), (Strings{"a", "c", "b"}));
    runner.addToHistory("A");  // letter case counts
    EXPECT_EQ(lines(runner).size(), 4u);

    runner.clearHistory();
    EXPECT_EQ(history->refreshes, 1);
    for (int i = 0; i < 15; ++i) runner.addToHistory("line " + std::to_string(i));
    runner.addToHistory("new");
    ASSERT_EQ(runner.getHistory().size(), 15u);
    EXPECT_EQ(runner.getHistory().front(), "new");
    EXPECT_EQ(runner.getHistory().back(), "line 1");  // line 0 went
    EXPECT_EQ(history->refreshes, 1);                 // adding broadcasts nothing
}

TEST_F(Runner, TheLimitsOfTheHistoryLimit) {
    CmdRunner runner;
    runner.setHistoryLimit(80);
    EXPECT_EQ(runner.getHistoryLimit(), 50);
    // The history is still empty here, so a changed limit drops no entry and asks for no refresh.
    EXPECT_EQ(history->refreshes, 0);
    for (int i = 0; i < 12; ++i) runner.addToHistory(std::to_string(i));
    // Of the twelve entries 11 to 0 the five newest stay. Entries were dropped, which is why one
    // refresh follows.
    runner.setHistoryLimit(5);
    EXPECT_EQ(lines(runner), (Strings{"11", "10", "9", "8", "7"}));
    EXPECT_EQ(history->refreshes, 1);
    runner.clearHistory();
    for (int i = 0; i < 3; ++i) runner.addToHistory(std::to_string(i));
    // The clearing above has raised the count too, so the check compares with the count taken here
    // instead of a fixed number. Three entries fit in five: nothing is cut and nothing refreshed.
    const int before = history->refreshes;
    runner.setHistoryLimit(5);
    EXPECT_EQ(lines(runner).size(), 3u);
    EXPECT_EQ(history->refreshes, before);
    // Below 0 counts as 0: the history empties once and stays empty.
    runner.setHistoryLimit(-3);
    EXPECT_EQ(runner.getHistoryLimit(), 0);
    EXPECT_TRUE(runner.getHistory().empty());
    runner.addToHistory("x");
    EXPECT_TRUE(runner.getHistory().empty());
}

TEST_F(Runner, TheHistoryComesFromAndGoesBackToTheUserInterface) {
    // Stored before the runner is made, because the runner takes its entries and its limit from
    // the listener when it is constructed.
    history->saveCommandHistory({"older", "oldest"}, 8);
    {
        // The inner scope ends the runner before the stored history is read back, so the check
        // covers what is left once it is gone.
        CmdRunner runner;
        EXPECT_EQ(lines(runner), (Strings{"older", "oldest"}));
        EXPECT_EQ(runner.getHistoryLimit(), 8);
        runner.addToHistory("newest");
    }
    std::vector<std::string> stored;
    int limit = 0;
    history->loadCommandHistory(stored, limit);
    EXPECT_EQ(stored, (Strings{"newest", "older", "oldest"}));
    EXPECT_EQ(limit, 8);
    // Stored values out of range are taken as the nearest limit.
    history->saveCommandHistory({"1", "2", "3"}, -4);
    CmdRunner cut;
    EXPECT_EQ(cut.getHistoryLimit(), 0);
    EXPECT_TRUE(cut.getHistory().empty());
}

TEST_F(Runner, ALineRunsWithItsEchoAndAnswer) {
    debugtest::PrintRecorder print;
    bool running = false;
    // The recorder calls this while the line is being run, the one moment at which the test can
    // see the state "commands running" set; after run returns it is off again.
    print.answerFor = [&](const debugtest::PrintRecorder::Asked& asked) {
        XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
        running = states->isStateActive("commands running");
        XuSingleton<XStateRegistry>::release();
        if (asked.expression == "quiet") return std::string();
        return asked.expression == "n" ? std::string("&D#FFA000 *000002 ") : std::string("Symbol not defined");
    };
    CmdRunner runner;
    // An answer left from before is no part of this line's.
    CommandInterpreter::process().resultText() = "stale";
    runner.run("? n");
    EXPECT_TRUE(running);
    // The exact list also proves that "stale" was dropped: it would otherwise appear in the
    // answer.
    EXPECT_EQ(broker.texts("Command"), (Strings{"COMMAND: ? n", "&D#FFA000 *000002 "}));
    EXPECT_TRUE(CommandInterpreter::process().isCommandOutputToWindow());
    broker.clear();
    runner.run("? nothing");
    const auto all = broker.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].text, "COMMAND: ? nothing");
    EXPECT_EQ(all[0].kind, 1);
    EXPECT_EQ(all[1].category, "Command");
    // The recorder answered "Symbol not defined", but the window gets this text instead, as kind 3
    // where the echo is kind 1.
    EXPECT_EQ(all[1].text, "Invalid expression");
    EXPECT_EQ(all[1].kind, 3);
    // A line that failed enters the history like one that succeeded.
    EXPECT_EQ(lines(runner), (Strings{"? nothing", "? n"}));
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    EXPECT_FALSE(states->isStateActive("commands running"));
    XuSingleton<XStateRegistry>::release();
    // A line that answers nothing posts only its echo.
    broker.clear();
    runner.run("? quiet");
    EXPECT_EQ(broker.texts("Command"), (Strings{"COMMAND: ? quiet"}));
}

TEST_F(Runner, StopPostsItsEchoAndTheRequestStaysUntilTheNextRun) {
    debugtest::PrintRecorder print;
    print.answers = {{"n", "*01 "}};
    CmdRunner runner;
    CommandInterpreter::process().resultText() = "left over";
    // Nothing is running here: stop still posts its echo, raises the abort request and empties the
    // captured output.
    runner.stop();
    EXPECT_EQ(broker.texts("Command"), (Strings{"COMMAND: Stopping Command"}));
    EXPECT_TRUE(isCommandAbortRequested());
    EXPECT_EQ(capturedCommandOutput(), "");
    runner.run("? n");
    EXPECT_FALSE(isCommandAbortRequested());
    // The expression reached the print command, so the earlier request was withdrawn before the
    // line ran and did not abort it.
    EXPECT_EQ(print.expressions(), (Strings{"n"}));
}
