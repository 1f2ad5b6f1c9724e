// TRACE and EVENT commands on test installations of the two emulators'
// families: the lines run through the interpreter with the command
// actions installed, and the trace settings and events are read back from
// the trace data and the trigger-event list.
#include "cmdactions.h"
#include "cmdinterpreter.h"
#include "debug_fixture.h"
#include "executor.h"
#include "iceevent.h"
#include "iceevents.h"
#include "targetactions.h"
#include "trace_fixture.h"

namespace ca = velmora::cmdactions;
using Strings = std::vector<std::string>;

namespace {

class TraceEvents : public tracetest::TraceTest {
protected:
    void begin(const std::string& group) {
        tracetest::TraceSetup setup;
        setup.group = group;
        // The Pella emulator's events and trace come with the OTP database.
        env.install.write("config/OtpDevice.xml", "<OtpDevices/>\n");
        start(setup);
        env.config->getOutputBroker()->addListener(&broker);
        CommandOperations operations;
        ca::addExpressionOperations(operations);
        ca::addScriptOperations(operations);
        interp.setOperations(operations);
        ca::installTraceCommandActions();
    }
    void TearDown() override {
        // Later tests of this program see the rows as they were.
        for (int code : {103, 108, 109, 110, 111, 112}) ca::setExecutorOperation(code, nullptr);
        if (env.config) env.config->getOutputBroker()->removeListener(&broker);
        TraceTest::TearDown();
    }
    Strings run(const std::string& line) {
        broker.clear();
        interp.interpretCommand(line.c_str());
        return broker.texts("Command");
    }
    TirraIceEvent& tirra(int index) {
        IceEvents* events = IceEvents::acquire();
        TirraIceEvent* event = events->getTirraEvent(index);
        IceEvents::release();
        return *event;
    }
    PellaIceEvent& pella() {
        IceEvents* events = IceEvents::acquire();
        PellaIceEvent* event = events->getPellaEvent(0);
        IceEvents::release();
        return *event;
    }

    debugtest::BrokerLines broker;
    CommandInterpreter interp;
};

TEST_F(TraceEvents, TirraEventsTakeTheirConditionsAndActions) {
    begin("Tirra");
    EXPECT_EQ(run("EVENT WHEN PC = \"1234\" PCMASK = \"FFFF\" THEN BREAK ON"), Strings{});
    TirraIceEvent& e0 = tirra(0);
    EXPECT_EQ(e0.getDataFieldText(7), "1234");
    EXPECT_EQ(e0.getMaskFieldText(7), "FFFF");
    EXPECT_EQ(e0.getMaskFieldText(3), "0000");
    EXPECT_EQ(e0.getMaskFieldText(4), "0000");
    EXPECT_EQ(e0.getAction() & 0x01, 0x01);
    EXPECT_TRUE(e0.isModified());

    EXPECT_EQ(run("EVENT : 3 WHEN REGREAD ON THEN TRACE WHILETRUE"), Strings{});
    TirraIceEvent& e3 = tirra(3);
    EXPECT_EQ(e3.getDataFieldText(3), "0001");
    EXPECT_EQ(e3.getMaskFieldText(3), "0001");
    EXPECT_EQ(e3.getAction() & 0x0E, 0x08);

    EXPECT_EQ(run("EVENT : 4 WHEN THEN"), Strings{"Invalid Event number 4"});

    EXPECT_EQ(run("EVENT WHEN PC DISABLE THEN TRIGGEROUT PULSE"), Strings{});
    EXPECT_EQ(e0.getDataFieldText(7), "0000");
    EXPECT_EQ(e0.getMaskFieldText(7), "0000");
    EXPECT_EQ(e0.getAction() & 0x60, 0x60);
    EXPECT_EQ(e0.getAction() & 0x01, 0x01);  // the other bits kept
    run("EVENT WHEN THEN TRIGGEROUT TOGGLE ARMNEXTEVENT ON");
    EXPECT_EQ(e0.getAction() & 0xE0, 0xC0);

    // The other emulator's form.
    EXPECT_EQ(run("EVENT WHEN PORT1 = \"5A\" THEN BREAKONLIMIT"), Strings{"Command unavailable."});
}

TEST_F(TraceEvents, PellaEventTakesPortsTriggerInputAndBufferLimit) {
    begin("Pella");
    EXPECT_EQ(run("EVENT WHEN PORT1 = \"5A\" PORT1MASK = \"FF\" TRIGGERIN : 1 THEN BREAKONLIMIT : 100"), Strings{});
    PellaIceEvent& e = pella();
    EXPECT_EQ(e.getDataFieldText(12), "005A");
    EXPECT_EQ(e.getMaskFieldText(12), "00FF");
    EXPECT_EQ(e.getDataFieldText(5), "0001");
    EXPECT_EQ(e.getMaskFieldText(5), "0001");
    int16_t action = 0;
    uint16_t limit = 0;
    e.getActionAndLimit(action, limit);
    EXPECT_EQ(limit, 64);
    EXPECT_EQ(e.getAction() & 0x03, 0x02);

    EXPECT_EQ(run("EVENT WHEN TRIGGERIN OFF THEN BREAK"), Strings{});
    EXPECT_EQ(e.getMaskFieldText(5), "0000");
    EXPECT_EQ(e.getAction() & 0x03, 0x01);
    e.getActionAndLimit(action, limit);
    EXPECT_EQ(limit, 64);

    EXPECT_EQ(run("EVENT : 1 WHEN REGREAD ON THEN"), Strings{"Command unavailable."});
}

TEST_F(TraceEvents, TraceSettingsShowAndChange) {
    begin("Pella");
    const std::string head = "Trace Configuration => breakOnFull:";
    const Strings first = run("TRACE SETUP");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].substr(first[0].size() - 11), " filter:raw");
    EXPECT_EQ(run("TRACE SET BREAKONFULL OFF FILTER DISASM"), Strings{});
    EXPECT_EQ(run("TRACE SETUP"), Strings{head + "OFF filter:disasm"});
    run("TRACE SET BREAKONFULL ON");
    EXPECT_EQ(run("TRACE SETUP"), Strings{head + "ON filter:disasm"});
    EXPECT_EQ(run("TRACE SET FILTER RAW"), Strings{});
    EXPECT_EQ(run("TRACE SETUP"), Strings{head + "ON filter:raw"});
}

TEST_F(TraceEvents, TraceGetFetchesTheFramesAndWritesTheTable) {
    begin("Pella");
    debugger.pellaFrames = tracetest::join({tracetest::pellaFrame(1, 0x100, 10), tracetest::pellaFrame(1, 0x102, 20)});
    const std::string file = (env.install.root / "work" / "t.txt").string();
    EXPECT_EQ(run("TRACE GET FRAMES = \"100\" FILTER RAW \"" + file + "\" TIMESTAMP OFF"), Strings{});
    ASSERT_TRUE(std::filesystem::exists(file));
    {
        tracetest::TraceDataRef data;
        EXPECT_EQ(data->frameCount(), 2u);
    }
    EXPECT_EQ(run("TRACE CLEAR"), Strings{});
    tracetest::TraceDataRef data;
    EXPECT_TRUE(data->isEmpty());
}

}  // namespace
