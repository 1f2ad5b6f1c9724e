// Output broker, prompt router and state registry.
#include <gtest/gtest.h>

#include <thread>

#include "xoutputbroker.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"

namespace {

// Logs both broker callbacks into one list, so a test can check how posts and removals interleave
// as well as how many there were. A post of "a" with kind 1 to "Build" is logged as "post Build a
// 1".
struct Recorder : XIOutputBrokerListener {
    std::vector<std::string> events;
    XOutputBroker* repostTo = nullptr;
    bool messagePosted(const std::string& category, const XOutputMessage& m) override {
        events.push_back("post " + category + " " + m.text + " " + std::to_string(m.kind));
        // Logging comes before the repost, so the outer message stands ahead of the inner one in
        // the list. The text check ends the recursion, because the nested message is "inner" and
        // does not match.
        if (repostTo != nullptr && m.text == "outer") repostTo->post(category, "inner", 1);
        return true;
    }
    void messagesRemoved(XOutputBroker*, const std::string& category, unsigned count) override {
        events.push_back("removed " + category + " " + std::to_string(count));
    }
};

}  // namespace

// The limit is 1000 messages per category. The post that passes it is stored and announced first,
// then the oldest are cut until 800 remain: 1001 - 201 = 800.
TEST(XOutputBroker, TrimsAfterTheLimit) {
    XOutputBroker broker;
    Recorder rec;
    EXPECT_FALSE(broker.addListener(nullptr));
    EXPECT_TRUE(broker.addListener(&rec));
    EXPECT_TRUE(broker.addListener(&rec));  // still one entry
    // Posting goes through the NOTICE constant and counting through the literal "Notice", so the
    // two must name the same category.
    for (int i = 1; i <= 1000; ++i) broker.post(XOutputBroker::NOTICE, std::to_string(i), 3);
    EXPECT_EQ(broker.messageCount("Notice"), 1000u);
    // Exactly 1000 events show two things: the listener added twice hears each message once, and
    // reaching the limit without passing it removes nothing.
    EXPECT_EQ(rec.events.size(), 1000u);
    broker.post("Notice", "1001", 3);
    ASSERT_EQ(rec.events.size(), 1002u);
    EXPECT_EQ(rec.events[1000], "post Notice 1001 3");
    EXPECT_EQ(rec.events[1001], "removed Notice 201");
    EXPECT_EQ(broker.messageCount("Notice"), 800u);
    // 800 + 200 is 1000 again, which still fits. The next post makes 1001 and triggers a second
    // cut to 800, so trimming happens in steps of 201 and not on each post past the limit.
    for (int i = 0; i < 200; ++i) broker.post("Notice", "x", 1);
    EXPECT_EQ(broker.messageCount("Notice"), 1000u);
    broker.post("Notice", "x", 1);
    EXPECT_EQ(broker.messageCount("Notice"), 800u);

    // Case matters; the empty name is a category too.
    broker.post("notice", "y", 1);
    broker.post("", "z", 1);
    EXPECT_EQ(broker.messageCount("notice"), 1u);
    EXPECT_EQ(broker.messageCount(""), 1u);
    EXPECT_EQ(XOutputBroker::TARGET_COMMUNICATION, "Target Communication");
}

TEST(XOutputBroker, StoresWithoutListenersAndCompletesLines) {
    XOutputBroker broker;
    broker.post("Build", "a", 1);
    EXPECT_EQ(broker.messageCount("Build"), 1u);
    Recorder rec;
    // Removing a listener that is not registered, or a null one, counts as success, whereas
    // addListener refuses null.
    EXPECT_TRUE(broker.removeListener(&rec));  // never added
    EXPECT_TRUE(broker.removeListener(nullptr));
    broker.addListener(&rec);
    struct Case {
        const char* in;
        // The completion rules as input and expected text. A trailing "\r" gains just the "\n" and
        // is not doubled, and text that already ends in "\n" is left alone, so "text\n" gets no
        // "\r". A bare "\n" is the exception and becomes "\r\n".
        const char* out;
    } cases[] = {{"", "\r\n"},           {"\r", "\r\n"},       {"\n", "\r\n"},    {"text", "text\r\n"},
                 {"text\r", "text\r\n"}, {"text\n", "text\n"}, {"a\r\n", "a\r\n"}};
    for (const Case& c : cases) {
        // Clearing per case makes events[0] belong to the current input. The size check then shows
        // that a completed line goes out as one message, not as text plus a separate line end.
        rec.events.clear();
        broker.postLine("Build", c.in, 2);
        ASSERT_EQ(rec.events.size(), 1u);
        EXPECT_EQ(rec.events[0], std::string("post Build ") + c.out + " 2") << c.in;
    }
    broker.removeListener(&rec);
    rec.events.clear();
    broker.post("Build", "gone", 1);
    EXPECT_TRUE(rec.events.empty());
}

// A listener may call post from inside its own callback. A broker that held a non-recursive lock
// while notifying would hang here.
TEST(XOutputBroker, ListenerMayPostAgainAndPostersRace) {
    XOutputBroker broker;
    Recorder rec;
    rec.repostTo = &broker;
    broker.addListener(&rec);
    broker.post("Debugger", "outer", 1);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"post Debugger outer 1", "post Debugger inner 1"}));
    EXPECT_EQ(broker.messageCount("Debugger"), 2u);

    // The recorder appends to a plain vector without a lock, so it has to be gone before several
    // threads start posting.
    broker.removeListener(&rec);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) broker.post("Build", "line", 1);
        });
    // The threads use the broker by reference, and the count is settled only once the last of them
    // has finished.
    for (auto& t : threads) t.join();
    // 2000 posts trim to 800 at posts 1001, 1202, 1403, 1604 and 1805; the
    // last 195 follow. Any lost or doubled post would show.
    EXPECT_EQ(broker.messageCount("Build"), 995u);
}

namespace {

// Logs each request as one string and answers with the takes flag. A refused request is logged
// too, which lets a test see which handlers were asked and not just which one accepted.
struct Handler : XIPromptRouterHandler {
    bool takes = true;
    std::vector<std::string> calls;
    int answerWith = 4;
    bool take(const std::string& what) {
        calls.push_back(what);
        return takes;
    }
    bool showMessage(const std::string& text, int kind) override {
        return take("message " + text + " " + std::to_string(kind));
    }
    bool askQuestion(const std::string& text, int kind, int* answer, bool force) override {
        // The answer is written only when the question is taken, so a refusing handler leaves the
        // caller's value as it was. A null answer pointer is tolerated.
        if (takes && answer) *answer = answerWith;
        return take("ask " + text + " " + std::to_string(kind) + (force ? " force" : ""));
    }
    bool promptText(const std::string& prompt, std::string& text, bool& canceled) override {
        if (takes) {
            text = "/chosen";
            canceled = false;
        }
        return take("text " + prompt);
    }
    bool promptFileName(const std::string& title, bool, bool save, const XPromptFileFilters& filters, std::string& path,
                        bool&) override {
        if (takes) path = "/f.hex";
        return take("file " + title + (save ? " save " : " open ") + std::to_string(filters.size()));
    }
    bool beginProgress(int id, int low, int high, const std::string& title, const std::string&, bool, bool) override {
        return take("begin " + std::to_string(id) + " " + std::to_string(low) + "-" + std::to_string(high) + " " +
                    title);
    }
    bool setProgressStep(int id, int step) override {
        return take("stepsize " + std::to_string(id) + " " + std::to_string(step));
    }
    // The text follows the id with no space between, so step 1000 with an empty text is logged as
    // "step 1000".
    bool stepProgress(int id, const std::string& text) override { return take("step " + std::to_string(id) + text); }
    bool setProgressPos(int id, int pos, const std::string&) override {
        return take("pos " + std::to_string(id) + " " + std::to_string(pos));
    }
    bool setProgressText(int id, const std::string& text) override {
        return take("settext " + std::to_string(id) + " " + text);
    }
    bool isProgressCanceled(int id, bool& canceled) override {
        // Set whether or not the request is taken. The progress test starts from false and looks
        // for this true to come back through the handle.
        canceled = true;
        return take("canceled? " + std::to_string(id));
    }
    bool resetProgressCancel(int id) override { return take("reset " + std::to_string(id)); }
    bool endProgress(int id) override { return take("end " + std::to_string(id)); }
};

}  // namespace

// A request goes to the handlers in the order they were added and stops at the first that takes
// it. With no taker the call returns false and the caller's variables keep their values.
TEST(XPromptRouter, RoutesUntilTaken) {
    XPromptRouter router;
    int answer = XPROMPT_ANSWER_YES;
    std::string text = "default";
    bool canceled = true;
    EXPECT_FALSE(router.showMessage("hi", XPROMPT_WARNING));
    EXPECT_FALSE(router.askQuestion("sure?", XPROMPT_YES_NO, &answer, false));
    EXPECT_FALSE(router.promptText("Select project output directory", text, canceled));
    // 2 is the value of XPROMPT_ANSWER_YES, which was put in at the start, so the unanswered
    // question did not touch it.
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(text, "default");
    EXPECT_TRUE(canceled);

    Handler first, second;
    // The first handler refuses, which forces the question on to the second one.
    first.takes = false;
    EXPECT_FALSE(router.addHandler(nullptr));
    EXPECT_FALSE(router.removeHandler(nullptr));
    EXPECT_TRUE(router.addHandler(&first));
    EXPECT_TRUE(router.addHandler(&second));
    EXPECT_TRUE(router.addHandler(&first));
    EXPECT_TRUE(router.askQuestion("sure?", XPROMPT_YES_NO, &answer, true));
    // One logged call, although the handler was added twice: the repeated add succeeds without
    // making a second entry.
    EXPECT_EQ(first.calls, std::vector<std::string>{"ask sure? 1 force"});
    EXPECT_EQ(second.calls, std::vector<std::string>{"ask sure? 1 force"});
    // The Handler default of 4 is the value of XPROMPT_ANSWER_NO. It can only have come from the
    // second handler, since the first refused and wrote nothing.
    EXPECT_EQ(answer, XPROMPT_ANSWER_NO);

    first.takes = true;
    first.calls.clear();
    second.calls.clear();
    std::string path;
    EXPECT_TRUE(router.promptFileName("Open", true, false, {{"Hex (*.hex)", "*.hex"}}, path, canceled));
    EXPECT_EQ(path, "/f.hex");
    EXPECT_EQ(first.calls, std::vector<std::string>{"file Open open 1"});
    // The first handler now takes the request, so the second must not even be asked.
    EXPECT_TRUE(second.calls.empty());

    Handler stranger;
    // Removing a handler that was never added succeeds, unlike removing null.
    EXPECT_TRUE(router.removeHandler(&stranger));
    EXPECT_TRUE(router.removeHandler(&first));
    EXPECT_TRUE(router.showMessage("m", XPROMPT_ERROR));
    EXPECT_EQ(second.calls.back(), "message m 2");
    EXPECT_TRUE(first.calls.size() == 1u);
}

// The router numbers its progress handles from 1000, and each call on a handle reaches the handler
// with that id. A handle is bound from its creation until an end is taken, or until it is deleted.
TEST(XPromptRouter, ProgressHandles) {
    XPromptRouter router;
    Handler h;
    router.addHandler(&h);
    auto p1 = router.createProgress();
    auto p2 = router.createProgress();
    EXPECT_EQ(p1->id(), 1000);
    EXPECT_EQ(p2->id(), 1001);
    EXPECT_TRUE(p1->begin(0, 100, "Flashing Memory...", "", true, false));
    EXPECT_TRUE(p1->setStep(5));
    EXPECT_TRUE(p1->step(""));
    EXPECT_TRUE(p1->setPos(50, ""));
    EXPECT_TRUE(p1->setText("half"));
    bool canceled = false;
    EXPECT_TRUE(p1->isCanceled(canceled));
    EXPECT_TRUE(canceled);
    EXPECT_TRUE(p1->resetCancel());
    EXPECT_TRUE(p1->end());
    // The taken end unbinds the handle. From here its calls return false without reaching the
    // handler, and deleting it sends no second end.
    EXPECT_FALSE(p1->isBound());
    const std::size_t before = h.calls.size();
    EXPECT_FALSE(p1->end());  // nothing is sent a second time
    EXPECT_FALSE(p1->step("x"));
    EXPECT_EQ(h.calls.size(), before);
    p1.reset();
    EXPECT_EQ(h.calls.size(), before);

    // Deleting a handle with its display still open ends it.
    p2->begin(0, 10, "t", "", false, false);
    p2.reset();
    EXPECT_EQ(h.calls.back(), "end 1001");

    // An end nobody takes leaves the handle bound; deleting asks once more.
    auto p3 = router.createProgress();
    h.takes = false;
    EXPECT_FALSE(p3->end());
    EXPECT_TRUE(p3->isBound());
    h.calls.clear();
    p3.reset();
    // The handle was bound although begin was never called on it. Its id continues from 1001, so
    // the ids of the deleted handles are not handed out again.
    EXPECT_EQ(h.calls, std::vector<std::string>{"end 1002"});
}

namespace {

struct StateLog : XIStateRegistryListener {
    std::vector<std::string> events;
    void stateChanged(const std::string& name, bool active) override {
        events.push_back(name + (active ? " on" : " off"));
    }
};

// Holds the registry for the test's life, as the core configuration does.
class StateRegistryTest : public ::testing::Test {
protected:
    // Pairs with the release in TearDown. The tests also make guards from a name alone, which
    // reach the registry without being given a pointer to it.
    void SetUp() override { registry = XuSingleton<XStateRegistry>::acquire(); }
    void TearDown() override {
        // The log is a member of the fixture, so the registry must drop it before the fixture
        // goes. A test that never added it passes through here as well, which makes this a removal
        // of an unknown listener.
        registry->removeListener(&log);
        XuSingleton<XStateRegistry>::release();
    }
    XStateRegistry* registry = nullptr;
    StateLog log;
};

}  // namespace

// A state is active while at least one guard holds it. Listeners hear the first entry and the last
// exit, so the inner guard here changes nothing they can see.
TEST_F(StateRegistryTest, CountsNestedEntries) {
    EXPECT_FALSE(registry->addListener(nullptr));
    EXPECT_TRUE(registry->addListener(&log));
    EXPECT_TRUE(registry->addListener(&log));
    EXPECT_TRUE(registry->removeListener(nullptr));
    EXPECT_FALSE(registry->isStateActive("never used"));
    {
        XStateGuard a = registry->enterState("building");
        {
            XStateGuard b = registry->enterState("building");
            EXPECT_TRUE(registry->isStateActive("building"));
            EXPECT_FALSE(registry->isStateActive("Building"));
        }
        EXPECT_TRUE(registry->isStateActive("building"));
        EXPECT_EQ(log.events, std::vector<std::string>{"building on"});
    }
    EXPECT_FALSE(registry->isStateActive("building"));
    EXPECT_EQ(log.events, (std::vector<std::string>{"building on", "building off"}));
    { XStateGuard again("building"); }
    EXPECT_EQ(log.events.size(), 4u);  // re-entry is told again

    // Leaving a state that is not active tells nobody.
    log.events.clear();
    // "building" has been entered and is back at zero, while "nothing" was never entered. Both
    // must be left as they are, without an "off" event.
    registry->decrement("building");
    registry->decrement("nothing");
    EXPECT_TRUE(log.events.empty());
}

TEST_F(StateRegistryTest, CopiedGuardsAndAddressOrder) {
    StateLog logs[2];
    // Registered against the order of their addresses, as are the two tagged listeners below. The
    // tag order at the end therefore shows notification by address and not by time of
    // registration.
    registry->addListener(&logs[1]);
    registry->addListener(&logs[0]);
    std::vector<std::string> order;
    struct Ordered : XIStateRegistryListener {
        std::vector<std::string>* order;
        std::string tag;
        void stateChanged(const std::string&, bool) override { order->push_back(tag); }
    } pair[2];
    pair[0].order = pair[1].order = &order;
    pair[0].tag = "low";
    pair[1].tag = "high";
    registry->addListener(&pair[1]);
    registry->addListener(&pair[0]);
    {
        // The original lives on the heap so that it can be destroyed before its copy. The count
        // runs 1 on entry, 2 with the copy, 1 after the reset and 0 at the end of the block, which
        // gives one "on" and one "off".
        auto first = std::make_unique<XStateGuard>("commands running");
        XStateGuard copy(*first);
        first.reset();
        EXPECT_TRUE(registry->isStateActive("commands running"));
    }
    EXPECT_FALSE(registry->isStateActive("commands running"));
    EXPECT_EQ(logs[0].events, (std::vector<std::string>{"commands running on", "commands running off"}));
    EXPECT_EQ(order, (std::vector<std::string>{"low", "high", "low", "high"}));
    // These listeners are locals of the test and TearDown removes just the log, so they have to be
    // taken out here. It also keeps their unlocked vectors away from the threads below.
    for (auto* l : {&logs[0], &logs[1]}) registry->removeListener(l);
    registry->removeListener(&pair[0]);
    registry->removeListener(&pair[1]);

    // Guards on several threads.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // Each pass enters and leaves the state, 800 times over the four threads. A lost
            // update could leave the count above zero and the state active after the joins.
            for (int i = 0; i < 200; ++i) XStateGuard g("target running");
        });
    for (auto& t : threads) t.join();
    EXPECT_FALSE(registry->isStateActive("target running"));
}
