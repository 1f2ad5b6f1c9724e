// The state registry's wait for a state to end: at once for a state that is
// not active, woken when the last guard of the state goes (after its
// listeners heard), still waiting while a listener enters the state again,
// woken when a listener throws, and woken when the registry itself goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "xstateregistry.h"

using namespace std::chrono_literals;

namespace {

// Holds the registry for the test, as the IDE's services do.
class StateWait : public ::testing::Test {
protected:
    void SetUp() override { registry = XuSingleton<XStateRegistry>::acquire(); }
    void TearDown() override { XuSingleton<XStateRegistry>::release(); }
    XStateRegistry* registry = nullptr;
};

// Records the order of what happened, and may enter the state again once.
class Listener : public XIStateRegistryListener {
public:
    void stateChanged(const std::string& name, bool active) override {
        if (name != "waited") return;
        if (!active) heardEnd = true;
        if (!active && again.exchange(false)) guard = std::make_unique<XStateGuard>(name);
    }
    std::atomic<bool> heardEnd{false};
    std::atomic<bool> again{false};
    std::unique_ptr<XStateGuard> guard;
};

}  // namespace

TEST_F(StateWait, AnInactiveStateIsNoWait) {
    XStateRegistry::waitWhileActive("never entered");
    EXPECT_TRUE(XStateRegistry::waitWhileActive("never entered", 0ms));
    { XStateGuard g = registry->enterState("waited"); }
    EXPECT_TRUE(XStateRegistry::waitWhileActive("waited", 0ms));
}

TEST_F(StateWait, TheWaitEndsWithTheLastGuardAfterTheListenersHeard) {
    Listener listener;
    registry->addListener(&listener);
    auto first = std::make_unique<XStateGuard>(registry->enterState("waited"));
    auto second = std::make_unique<XStateGuard>(registry->enterState("waited"));
    std::atomic<bool> released{false};
    std::atomic<bool> heardBeforeReturn{false};
    std::thread waiter([&] {
        XStateRegistry::waitWhileActive("waited");
        EXPECT_TRUE(released.load());
        heardBeforeReturn = listener.heardEnd.load();
    });
    // One guard of two leaves the state active; another state ending wakes
    // the waiter only to wait again.
    first.reset();
    { XStateGuard other = registry->enterState("other"); }
    EXPECT_FALSE(XStateRegistry::waitWhileActive("waited", 1ms));
    released = true;
    second.reset();
    waiter.join();
    EXPECT_TRUE(heardBeforeReturn.load());
    registry->removeListener(&listener);
}

TEST_F(StateWait, AListenerThatEntersTheStateAgainKeepsItActive) {
    Listener listener;
    listener.again = true;
    registry->addListener(&listener);
    auto guard = std::make_unique<XStateGuard>(registry->enterState("waited"));
    guard.reset();
    EXPECT_TRUE(registry->isStateActive("waited"));
    EXPECT_FALSE(XStateRegistry::waitWhileActive("waited", 1ms));
    std::thread waiter([] { XStateRegistry::waitWhileActive("waited"); });
    listener.guard.reset();
    waiter.join();
    EXPECT_FALSE(registry->isStateActive("waited"));
    registry->removeListener(&listener);
}

// Listener failures pass to the code that left the state; its waiters go
// on all the same.
TEST_F(StateWait, AListenerThatThrowsStillEndsTheWait) {
    class Throwing : public XIStateRegistryListener {
    public:
        void stateChanged(const std::string& name, bool active) override {
            if (name == "thrown" && !active) throw std::runtime_error("listener");
        }
    } listener;
    registry->addListener(&listener);
    registry->increment("thrown");
    EXPECT_FALSE(XStateRegistry::waitWhileActive("thrown", 0ms));
    EXPECT_THROW(registry->decrement("thrown"), std::runtime_error);
    EXPECT_FALSE(registry->isStateActive("thrown"));
    EXPECT_TRUE(XStateRegistry::waitWhileActive("thrown", 0ms));
    registry->removeListener(&listener);
}

TEST(StateWaitWithoutRegistry, TheRegistrysEndEndsTheWait) {
    XStateRegistry* registry = XuSingleton<XStateRegistry>::acquire();
    if (XuSingleton<XStateRegistry>::referenceCount() != 1) {
        XuSingleton<XStateRegistry>::release();
        GTEST_SKIP() << "the registry is held elsewhere in this program";
    }
    registry->increment("orphaned");
    std::thread waiter([] { XStateRegistry::waitWhileActive("orphaned"); });
    // The state's count goes with the registry; so does the wait.
    XuSingleton<XStateRegistry>::release();
    waiter.join();
    EXPECT_TRUE(XStateRegistry::waitWhileActive("orphaned", 0ms));
}
