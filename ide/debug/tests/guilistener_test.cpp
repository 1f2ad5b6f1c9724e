// The broadcast to the user interface, the headless listener and the debug
// context.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "core_test_util.h"
#include "debugcontext.h"
#include "debugger.h"
#include "guilistener.h"
#include "headlesslistener.h"

namespace {

// Answers every operation with a set result and counts the calls.
class Recorder : public IDebuggerGUIListener {
public:
    // The two values are separate on purpose: answer is what each operation returns, meaning
    // handled or passed on, while flag is what isMainWindowAvailable reports through its
    // reference.
    explicit Recorder(bool answer, bool flag = false) : answer(answer), flag(flag) {}
    bool answer;
    bool flag;
    int calls = 0;
    std::string lastPath;

    // Every override ends here, so calls counts how often the broadcast reached this listener,
    // whether it then accepted or refused.
    bool hit() {
        ++calls;
        return answer;
    }
    bool showSourceFile(const std::string& p, bool) override {
        lastPath = p;
        return hit();
    }
    bool showDisassemblyAt(uint32_t, bool) override { return hit(); }
    bool onSessionChanged(bool) override { return hit(); }
    bool showStatusText(const std::string&, bool) override { return hit(); }
    bool saveAllDocuments() override { return hit(); }
    bool postMessage(uint32_t, std::uintptr_t, std::intptr_t) override { return hit(); }
    bool createMessageTarget() override { return hit(); }
    bool postResetCommand() override { return hit(); }
    bool openSourceFile(const std::string&) override { return hit(); }
    // The out value is written before the answer is known, so a recorder that refuses has still
    // changed the caller's variable. A test that must tell two listeners apart should look at
    // calls, not at the text.
    bool getActiveDocumentPath(std::string& p) override {
        p = "doc";
        return hit();
    }
    bool activateSourceFile(const std::string&) override { return hit(); }
    bool getActiveLine(uint32_t& l) override {
        l = 3;
        return hit();
    }
    bool gotoLine(uint32_t) override { return hit(); }
    bool getDisassemblyAddress(uint32_t&) override { return hit(); }
    bool refreshDebugWindows(int) override { return hit(); }
    bool updateDebugViews(bool) override { return hit(); }
    bool onBreakpointsChanged() override { return hit(); }
    bool refreshCommandHistory() override { return hit(); }
    bool onConfigurationChanged() override { return hit(); }
    bool saveCommandHistory(const std::vector<std::string>&, int) override { return hit(); }
    bool loadCommandHistory(std::vector<std::string>&, int&) override { return hit(); }
    bool isMainWindowAvailable(bool& f) override {
        f = flag;
        return hit();
    }
    bool setDebugMode(bool) override { return hit(); }
    bool queryEditorLine(const std::string&, int& n) override {
        n = 12;
        return hit();
    }
    bool exitApplication() override { return hit(); }
    bool runCommandText(const std::string&) override { return hit(); }
    bool saveWorkspace() override { return hit(); }
};

// Ties a registration to a scope. The listener list outlives a test, and the no-listener test
// starts by asserting a count of zero, so a registration left behind would reach later tests.
// Declare it after its recorder: locals are destroyed in reverse, which takes the pointer off the
// list before the recorder dies.
struct Registered {
    explicit Registered(IDebuggerGUIListener* l) : listener(l) { registerGuiListener(l); }
    ~Registered() { unregisterGuiListener(listener); }
    IDebuggerGUIListener* listener;
};

}  // namespace

TEST(Broadcast, WithNoListenerEveryBroadcastAnswersFalse) {
    // Guards the premise of the whole test: with a listener left over from elsewhere the false
    // answers below would prove nothing.
    ASSERT_EQ(guiListenerCount(), 0u);
    std::string text;
    uint32_t n = 0;
    int count = 0;
    std::vector<std::string> list;
    EXPECT_FALSE(broadcastShowSourceFile("a.c", false));
    EXPECT_FALSE(broadcastPostMessage(1048, 0, 0));
    EXPECT_FALSE(broadcastGetActiveDocumentPath(text));
    EXPECT_FALSE(broadcastGetActiveLine(n));
    EXPECT_FALSE(broadcastQueryEditorLine("a.c", count));
    EXPECT_FALSE(broadcastIsMainWindowAvailable());
    EXPECT_FALSE(broadcastIsFileModified(list));
    EXPECT_FALSE(broadcastIsShuttingDown());
    EXPECT_FALSE(broadcastLoadCommandHistory(list, count));
    EXPECT_FALSE(Debugger::instance().postToUi(1049, 0, 0));
    // The instance() call above leaves a debugger behind, and tests that ask Debugger::exists()
    // would see it.
    Debugger::destroyInstance();
}

TEST(Broadcast, RegistrationKeepsEachListenerOnceInOrder) {
    Recorder a(true), b(true);
    EXPECT_FALSE(registerGuiListener(nullptr));
    EXPECT_TRUE(registerGuiListener(&a));
    // A repeated registration answers true but adds no entry: after a, a, b the count is 2 and b
    // sits at index 1.
    EXPECT_TRUE(registerGuiListener(&a));
    EXPECT_TRUE(registerGuiListener(&b));
    EXPECT_EQ(guiListenerCount(), 2u);
    EXPECT_EQ(findGuiListenerNode(&b), 1u);
    // Not found is reported as the list's length, here 2, one past the last valid index 1. Null
    // and an unregistered listener get the same answer.
    EXPECT_EQ(findGuiListenerNode(nullptr), 2u);
    Recorder absent(true);
    EXPECT_EQ(findGuiListenerNode(&absent), 2u);
    // Removing something that is not in the list counts as success and leaves the count at 2, so
    // an owner can unregister without tracking whether it ever registered. Null is treated alike
    // here, although registering null is refused.
    EXPECT_TRUE(unregisterGuiListener(&absent));
    EXPECT_TRUE(unregisterGuiListener(nullptr));
    EXPECT_EQ(guiListenerCount(), 2u);
    EXPECT_TRUE(unregisterGuiListener(&a));
    EXPECT_TRUE(unregisterGuiListener(&b));
    EXPECT_EQ(guiListenerCount(), 0u);
}

TEST(Broadcast, TheFirstListenerThatHandlesACallHidesItFromTheRest) {
    Recorder refuses(false), takes(true), later(true);
    // Registration order is the order of asking: refuses is called and passes on, takes accepts,
    // and later is not reached.
    Registered r1(&refuses), r2(&takes), r3(&later);
    EXPECT_TRUE(broadcastShowSourceFile("x.asm", true));
    EXPECT_EQ(refuses.calls, 1);
    EXPECT_EQ(takes.calls, 1);
    EXPECT_EQ(later.calls, 0);
    EXPECT_EQ(takes.lastPath, "x.asm");
    int count = 0;
    EXPECT_TRUE(broadcastQueryEditorLine("x.asm", count));
    EXPECT_EQ(count, 12);
}

TEST(Broadcast, AFlagBroadcastAnswersTheFlagNotTheHandling) {
    // The first recorder handles the question and says no, which settles it, so the second one's
    // yes is not heard. Further down, a recorder that passes lets the same yes through.
    Recorder handlesFalse(true, false), wouldSayTrue(true, true);
    {
        // The block drops both registrations at its end, so that in the second half passes stands
        // first in the list.
        Registered r1(&handlesFalse), r2(&wouldSayTrue);
        EXPECT_FALSE(broadcastIsMainWindowAvailable());
        EXPECT_EQ(wouldSayTrue.calls, 0);
    }
    Recorder passes(false, false);
    Registered r3(&passes), r4(&wouldSayTrue);
    EXPECT_TRUE(broadcastIsMainWindowAvailable());
}

TEST(Broadcast, SilentWhileASessionIsTornDown) {
    Recorder r(true);
    Registered reg(&r);
    // The flag is shared by the whole process and returned by reference. It has to be set back
    // within the test, or later broadcasts would stay silent too.
    Debugger::tearingDown() = true;
    EXPECT_FALSE(broadcastConfigurationChanged());
    EXPECT_FALSE(broadcastRunCommandText("GO"));
    EXPECT_EQ(r.calls, 0);
    Debugger::tearingDown() = false;
    EXPECT_TRUE(broadcastConfigurationChanged());
    EXPECT_TRUE(broadcastRunCommandText("GO"));
    // Without emulator support the question is not even asked.
    EXPECT_FALSE(broadcastIsIceSupported());
    // Two calls are the two broadcasts after the flag was cleared. Neither the silenced pair nor
    // the emulator question reached the recorder.
    EXPECT_EQ(r.calls, 2);
}

TEST(HeadlessListener, DocumentsAreTheFilesOnDisk) {
    coretest::FileDir dir;
    // The three files fix how lines are counted: a last line without a newline counts (three), a
    // newline ends a line rather than opening another (two), and an empty file has none.
    const std::string a = dir.write("a.asm", "one\ntwo\nthree");
    const std::string b = dir.write("b.asm", "one\n\n");
    const std::string empty = dir.write("e.asm", "");
    // No explicit registration follows: constructing the listener is enough for the broadcasts
    // below to reach it.
    HeadlessDebuggerListener ui;
    int lines = 0;
    EXPECT_TRUE(broadcastQueryEditorLine(a, lines));
    EXPECT_EQ(lines, 3);
    EXPECT_TRUE(broadcastQueryEditorLine(b, lines));
    EXPECT_EQ(lines, 2);
    EXPECT_TRUE(broadcastQueryEditorLine(empty, lines));
    EXPECT_EQ(lines, 0);
    EXPECT_FALSE(broadcastQueryEditorLine(dir.path("none.asm"), lines));

    std::string path;
    uint32_t line = 0;
    // Until a document has been activated there is neither a path nor a line to report, so both
    // questions answer false.
    EXPECT_FALSE(broadcastGetActiveDocumentPath(path));
    EXPECT_FALSE(broadcastGetActiveLine(line));
    EXPECT_FALSE(broadcastActivateSourceFile(dir.path("none.asm")));
    EXPECT_TRUE(broadcastActivateSourceFile(a));
    EXPECT_TRUE(broadcastGotoLine(2));
    EXPECT_TRUE(broadcastGetActiveDocumentPath(path));
    EXPECT_EQ(path, a);
    EXPECT_TRUE(broadcastGetActiveLine(line));
    EXPECT_EQ(line, 2u);
    ui.setActiveDocument(b, 7);
    EXPECT_TRUE(broadcastGetActiveLine(line));
    EXPECT_EQ(line, 7u);
    EXPECT_TRUE(broadcastIsMainWindowAvailable());
    ui.setMainWindowAvailable(false);
    EXPECT_FALSE(broadcastIsMainWindowAvailable());
    std::vector<std::string> modified{"stale"};
    EXPECT_FALSE(broadcastIsFileModified(modified));
    uint32_t address = 0;
    EXPECT_FALSE(broadcastGetDisassemblyAddress(address));
    ui.setDisassemblyAddress(0x123);
    EXPECT_TRUE(broadcastGetDisassemblyAddress(address));
    EXPECT_EQ(address, 0x123u);
}

TEST(HeadlessListener, PostedMessagesWaitForTheHostsThread) {
    HeadlessDebuggerListener ui;
    // The stop and another message with numbers of their own; the run-state
    // text is a heap text the listener takes over.
    std::thread worker([] {
        // The message alternates between 1048 and 1050, leaving 1049 for the text below, whose
        // lparam is a pointer. The index in wparam and its negative in lparam make a lost or
        // reordered message show up at once.
        for (uint32_t i = 0; i < 100; ++i) broadcastPostMessage(1048 + 2 * (i & 1), i, -static_cast<std::intptr_t>(i));
        // Ownership of the string goes with the message. The listener moves the text into the
        // message's text field and hands the lparam on as 0, so the receiver has nothing to
        // delete.
        broadcastPostMessage(1049, 0, reinterpret_cast<std::intptr_t>(new std::string("RUN")));
    });
    for (uint32_t i = 0; i < 100; ++i) {
        // The worker may not have posted yet, hence a wait; its limit turns a lost message into a
        // failed assertion instead of a hang.
        auto m = ui.waitMessage(std::chrono::seconds(10));
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->message, 1048 + 2 * (i & 1));
        EXPECT_EQ(m->wparam, i);
        EXPECT_EQ(m->lparam, -static_cast<std::intptr_t>(i));
    }
    auto runState = ui.waitMessage(std::chrono::seconds(10));
    ASSERT_TRUE(runState.has_value());
    EXPECT_EQ(runState->message, 1049u);
    EXPECT_EQ(runState->text, "RUN");
    EXPECT_EQ(runState->lparam, 0);
    // Joining first makes the empty queue below certain, since nobody is left who could post.
    worker.join();
    EXPECT_FALSE(ui.takeMessage().has_value());
    EXPECT_FALSE(ui.waitMessage(std::chrono::milliseconds(1)).has_value());
    std::vector<std::string> seen;
    // The notes are compared right after the broadcasts without waiting, so the sink has to run
    // before a broadcast returns.
    ui.setNoteSink([&](const std::string& n) { seen.push_back(n); });
    broadcastSessionChanged(true);
    broadcastRunCommandText("STEP");
    EXPECT_EQ(seen, (std::vector<std::string>{"session started", "command STEP"}));
    EXPECT_EQ(ui.takeCommandLines(), std::vector<std::string>{"STEP"});
    std::vector<std::string> history{"GO", "STOP"};
    int limit = 0;
    EXPECT_TRUE(broadcastSaveCommandHistory(history, 20));
    // Cleared so that the two entries found afterwards can only come from the listener. The limit
    // of 20 is stored with them and returned through the second argument.
    history.clear();
    EXPECT_TRUE(broadcastLoadCommandHistory(history, limit));
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(limit, 20);
}

TEST(DebugContext, TheScopeFollowsStopsUntilPinned) {
    DebugContextRef context;
    // Filled beforehand to show that getContext overwrites both strings, even when a new context
    // has only empty ones to give.
    std::string pc = "x", fp = "y";
    context->getContext(pc, fp);
    EXPECT_EQ(pc, "");
    EXPECT_EQ(fp, "");
    EXPECT_TRUE(context->isAutoFollow());
    // The result tells whether the stop moved the scope: true while following, false once pinned,
    // in which case the pair stays as it was.
    EXPECT_TRUE(context->followStop("C#000100", "D#FFBFF0"));
    EXPECT_EQ(context->getPcText(), "C#000100");
    // A caller's frame chosen: the scope stays there while pinned.
    context->setContext("C#000200", "D#FFBFE0");
    context->setAutoFollow(false);
    EXPECT_FALSE(context->followStop("C#000104", "D#FFBFF0"));
    EXPECT_EQ(context->getPcText(), "C#000200");
    // Replaces one half of the pair; the program counter text must survive it.
    context->setFramePointerText("D#FFBFD0");
    EXPECT_EQ(context->getPcText(), "C#000200");
    EXPECT_EQ(context->getFramePointerText(), "D#FFBFD0");
    // The next step's stop puts the scope back on the program counter.
    context->setAutoFollow(true);
    EXPECT_TRUE(context->followStop("C#000108", "D#FFBFF0"));
    context->getContext(pc, fp);
    EXPECT_EQ(pc, "C#000108");
    EXPECT_EQ(fp, "D#FFBFF0");
}

TEST(DebugContext, PairsAreReadWhole) {
    DebugContextRef context;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // Both halves get the same number, so a reader that mixed an old half with a new one would
        // see two different texts. Before the first write both are empty, which also compares
        // equal.
        for (int i = 0; !stop; ++i) context->setContext(std::to_string(i), std::to_string(i));
    });
    for (int i = 0; i < 20000; ++i) {
        std::string pc, fp;
        context->getContext(pc, fp);
        ASSERT_EQ(pc, fp);
    }
    // Must come before the join: the writer loops until it sees this flag.
    stop = true;
    writer.join();
}
