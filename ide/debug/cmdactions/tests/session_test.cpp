// The guarded operations in a debug session of the debugger: run control
// refused while the target runs or a session starts, breakpoints at
// addresses, and the simulator's UART input.
#include "cmdactions.h"
#include "cmdinterpreter.h"
#include "guarded.h"
#include "session_fixture.h"

using namespace velmora::cmdactions;
using Strings = std::vector<std::string>;

namespace {

class GuardedSession : public debugtest::SessionTest {};

}  // namespace

TEST_F(GuardedSession, GoIsRefusedWhileTheTargetRunsOrASessionStarts) {
    Project* project = makeDemo();
    ASSERT_NE(project, nullptr);
    project->setModified(false);
    d().runState = Debugger::RUN;
    cmdGo();
    d().runState = Debugger::STOP;
    d().sessionStarting = true;
    cmdGo();
    d().sessionStarting = false;
    EXPECT_FALSE(d().sessionActive);
    EXPECT_FALSE(has("Starting debug session [project:demo, configuration:Debug]...", "Debugger") ||
                 has("Starting debug session [project:demo, configuration:Debug]...", "Notice"));
    // Otherwise it starts the session and runs.
    cmdGo();
    EXPECT_TRUE(d().sessionActive);
    EXPECT_TRUE(has("Starting debug session [project:demo, configuration:Debug]..."));
    d().halt();
    ASSERT_TRUE(waitStopped());
}

TEST_F(GuardedSession, BreakpointsAtAddressesAndTheUart) {
    Project* project = makeDemo();
    ASSERT_NE(project, nullptr);
    project->setModified(false);
    CommandOperations operations;
    addExpressionOperations(operations);
    CommandInterpreter interp;
    interp.setOperations(operations);
    broker.clear();
    interp.interpretCommand("UART 0 << \"abc\"");
    EXPECT_EQ(broker.texts("Command"), Strings{"No debug session."});

    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    // The address goes as eight hexadecimal digits; the simulator takes no
    // breakpoint with a condition, so the one removed was set plainly.
    EXPECT_FALSE(cmdSetBreakpoint(0, 0x16, nullptr));
    ASSERT_TRUE(link().setBreakpoint(0x16, 0, false));
    ASSERT_TRUE(cmdClearBreakpoint(0x16));
    EXPECT_EQ(link().findBreakpoint(0x16), -1);
    broker.clear();
    interp.interpretCommand("UART 0 << \"abc\"");
    EXPECT_EQ(broker.texts("Command"), Strings{});
}
