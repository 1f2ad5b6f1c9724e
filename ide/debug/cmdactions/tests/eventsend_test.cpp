// The EVENT command over a real target link: the emulator's driver is the
// driver core's test driver, which records the trace controls (command 268)
// that sending the event switches makes. An enabled event list gets the
// changed event sent at once; a disabled one keeps the change in the list
// and sends nothing. A VDB debug tool counts as the simulator: the trace and
// event commands say so and touch nothing.
#include "cmdactions.h"
#include "cmdinterpreter.h"
#include "debugger.h"
#include "dynlib.h"
#include "executor.h"
#include "headlesslistener.h"
#include "iceevent.h"
#include "iceevents.h"
#include "targetactions.h"
#include "trace_fixture.h"
#include "xdebugtoolregistry.h"
#include "xttargetcomm.h"

namespace ca = velmora::cmdactions;

namespace {

// The IDE's listener says the emulator's events are shown, which the
// headless one leaves unsaid.
struct EventsShown : HeadlessDebuggerListener {
    bool isIceSupported(bool& supported) override {
        supported = true;
        return true;
    }
};

class EventSend : public tracetest::TraceTest {
protected:
    void SetUp() override {
        tracetest::TraceSetup setup;
        setup.group = "Tirra";
        start(setup);
        env.install.link("obVexaUsb.so", targettest::buildPath("tests/obTestDriver.so"));
        auto usb = std::make_shared<targettest::FakeUsb>();
        usb->productId = 17;
        usb->serials = {"EMU000123"};
        env.config->getDebugToolRegistry()->setUsbEnumerator(usb);
        ASSERT_TRUE(driver.open(targettest::buildPath("tests/obTestDriver.so"))) << driver.error();
        driver.function<void (*)()>("obTest_Clear")();
        link = velmora::target::XtTargetComm::of(env.config->getTargetRegistry()->getCurrentTarget());
        ASSERT_NE(link, nullptr);
        link->connectPollMs = 5;
        link->downloadPauseMs = 0;
        ASSERT_EQ(link->connect(true), 0);
        // The debugger asks its listener whether the events may go out.
        listener = std::make_unique<EventsShown>();
        CommandOperations operations;
        ca::addExpressionOperations(operations);
        ca::addScriptOperations(operations);
        interp.setOperations(operations);
        ca::installTraceCommandActions();
        env.config->getOutputBroker()->addListener(&output);
    }
    void TearDown() override {
        for (int code : {103, 108, 109, 110, 111, 112}) ca::setExecutorOperation(code, nullptr);
        if (env.config) env.config->getOutputBroker()->removeListener(&output);
        if (link) link->disconnect();
        if (Debugger::exists()) Debugger::destroyInstance();
        listener.reset();
        TraceTest::TearDown();
    }
    std::string controls() {
        char text[1024] = {};
        driver.function<int (*)(char*, int)>("obTest_TraceControls")(text, sizeof text);
        return text;
    }
    void enableList(bool on) {
        IceEvents* events = IceEvents::acquire();
        events->setEnabled(on);
        IceEvents::release();
    }
    TirraIceEvent& event0() {
        IceEvents* events = IceEvents::acquire();
        TirraIceEvent* event = events->getTirraEvent(0);
        IceEvents::release();
        return *event;
    }

    velmora::platform::DynamicLibrary driver;
    velmora::target::XtTargetComm* link = nullptr;
    std::unique_ptr<EventsShown> listener;
    targettest::OutputLog output;
    CommandInterpreter interp;
};

}  // namespace

TEST_F(EventSend, ADisabledListSendsNothingAndAnEnabledOneSendsAtOnce) {
    enableList(false);
    const std::string before = controls();
    interp.interpretCommand("EVENT WHEN PC = \"1234\" PCMASK = \"FFFF\" THEN BREAK ON");
    EXPECT_EQ(event0().getDataFieldText(7), "1234");
    EXPECT_EQ(controls(), before);

    enableList(true);
    const std::string enabled = controls();
    interp.interpretCommand("EVENT WHEN PC = \"2345\" THEN BREAK OFF");
    EXPECT_EQ(event0().getDataFieldText(7), "2345");
    // The trace switches go out with the events: break on full off, as
    // set, and the free-running trace off while the events steer it.
    EXPECT_EQ(controls().substr(enabled.size()), "5 -1\n3 0\n");
}

TEST_F(EventSend, OnAVdbToolTheTraceAndEventCommandsSayOnlyTheSimulatorsMessage) {
    XDebugToolRegistry* tools = env.config->getDebugToolRegistry();
    ASSERT_NE(tools->createToolIn("Vdb", (env.install.root / "debugTools").string() + "/", 4, true), nullptr);
    ASSERT_TRUE(tools->setCurrentTool("Vdb"));
    const std::string before = controls();
    for (const char* line : {"TRACE SETUP", "TRACE SET BREAKONFULL ON", "TRACE CLEAR",
                             "EVENT WHEN PC = \"1234\" THEN BREAK ON", "EVENT WHEN PORT1 = \"5A\" THEN BREAK"}) {
        SCOPED_TRACE(line);
        output.clear();
        interp.interpretCommand(line);
        std::vector<std::pair<std::string, int>> lines;
        for (const auto& l : output.lines())
            if (l.category == "Command") lines.emplace_back(l.text, l.kind);
        EXPECT_EQ(lines, (std::vector<std::pair<std::string, int>>{
                             {"Trace functions are unavailable when active debug tool is simulator.", 3}}));
    }
    EXPECT_EQ(event0().getDataFieldText(7), "0000");
    EXPECT_EQ(controls(), before);
}
