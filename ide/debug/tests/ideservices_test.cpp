// The IDE's services taken down in their order: a session on the simulator
// ends before the caller's work after it, then the debugger goes and the
// debug information is empty; the destructor runs the order only when it
// never ran; a configuration held here is released once.
#include "ideservices.h"

#include <algorithm>

#include "session_fixture.h"
#include "stackmanager.h"

using namespace debugtest;

namespace {

class Services : public SessionTest {};

}  // namespace

TEST_F(Services, TheSessionEndsBeforeTheCallersWorkThenTheDebuggerAndItsInformationGo) {
    ASSERT_NE(makeDemo(), nullptr);
    IdeServices::Options options;
    options.holdCallStack = true;
    options.endSessionFirst = true;
    options.emptyDebugInformation = true;
    IdeServices services(options);
    ASSERT_NE(services.callStack(), nullptr);
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    Readers* readers = Readers::acquire();
    ASSERT_TRUE(readers->isLoaded());
    ASSERT_TRUE(isTargetConnected(getActiveTarget()));

    bool debuggerThere = false, sessionOver = false, connected = true;
    services.shutDown([&] {
        debuggerThere = Debugger::exists();
        sessionOver = debuggerThere && !Debugger::instance().sessionActive;
        connected = isTargetConnected(getActiveTarget());
    });
    EXPECT_TRUE(debuggerThere);
    EXPECT_TRUE(sessionOver);
    EXPECT_FALSE(connected);
    EXPECT_FALSE(Debugger::exists());
    EXPECT_FALSE(readers->isLoaded());
    EXPECT_TRUE(readers->getLoadFileName().empty());
    Readers::release();
    EXPECT_EQ(services.callStack(), nullptr);
}

TEST_F(Services, TheDestructorRunsTheOrderOnlyWhenItNeverRan) {
    {
        IdeServices services{IdeServices::Options()};
        Debugger::instance();
    }
    EXPECT_FALSE(Debugger::exists());
    {
        IdeServices services{IdeServices::Options()};
        services.shutDown();
        // Made after the order ran: the end of the services leaves it.
        Debugger::instance();
    }
    EXPECT_TRUE(Debugger::exists());
}

TEST_F(Services, AConfigurationHeldHereIsReleasedOnceAndTheCallersStays) {
    IdeServices::Options options;
    options.core = IdeServices::Core::Configuration;
    auto services = std::make_unique<IdeServices>(options);
    EXPECT_EQ(services->config(), ide->config());
    services->shutDown();
    EXPECT_EQ(services->config(), nullptr);
    services->shutDown();
    services.reset();
    // One release for the one acquire: the fixture's configuration is the
    // one still there, its broker still handing lines to the fixture's
    // listener (a configuration made afresh would have none).
    CoreRef core;
    EXPECT_EQ(core.get(), ide->config());
    core->getOutputBroker()->postLine("Debugger", "still the same broker", 1);
    const std::vector<std::string> lines = debuggerLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "still the same broker"), lines.end());
}
