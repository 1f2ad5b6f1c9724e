// The IDE's services taken down in their order: a session on the simulator
// ends before the caller's work after it, then the debugger goes and the
// debug information is empty; the destructor runs the order only when it
// never ran; a configuration held here is released once; a state held for
// the run is there before the configuration comes and gone only after it.
#include "ideservices.h"

#include <algorithm>

#include "session_fixture.h"
#include "stackmanager.h"
#include "xstateregistry.h"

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

namespace {

// Hears the held state's end and looks at the configuration's holders then.
class StateEnd : public XIStateRegistryListener {
public:
    explicit StateEnd(std::string name) : m_name(std::move(name)) {}
    void stateChanged(const std::string& name, bool active) override {
        if (name != m_name || active) return;
        ++ends;
        configHoldersAtEnd = XCoreConfig::referenceCount();
    }
    int ends = 0;
    std::uint32_t configHoldersAtEnd = 0;

private:
    std::string m_name;
};

}  // namespace

TEST_F(Services, AHeldStateIsThereBeforeTheConfigurationAndLeftOnlyAfterIt) {
    const std::string name = "commands running";
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    ASSERT_FALSE(states->isStateActive(name));
    StateEnd end(name);
    states->addListener(&end);
    const std::uint32_t configHolders = XCoreConfig::referenceCount();
    const std::uint32_t stateHolders = XuSingleton<XStateRegistry>::referenceCount();
    {
        IdeServices::Options options;
        options.core = IdeServices::Core::Configuration;
        options.heldState = name;
        IdeServices services(options);
        EXPECT_TRUE(states->isStateActive(name));
        EXPECT_EQ(XCoreConfig::referenceCount(), configHolders + 1);
        services.shutDown();
        EXPECT_FALSE(states->isStateActive(name));
        EXPECT_EQ(end.ends, 1);
        // The configuration had gone when the state was left.
        EXPECT_EQ(end.configHoldersAtEnd, configHolders);
        EXPECT_EQ(XuSingleton<XStateRegistry>::referenceCount(), stateHolders);
    }
    // Left once: the end of the services leaves nothing more.
    EXPECT_EQ(end.ends, 1);
    EXPECT_EQ(XuSingleton<XStateRegistry>::referenceCount(), stateHolders);
    states->removeListener(&end);
    XuSingleton<XStateRegistry>::release();
}
