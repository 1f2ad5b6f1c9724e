// Shared set-up of the tests of command scripts: the command actions'
// fixture with the script operations in the test's interpreter (and in the
// process's, where handed-over lines run), a recording command clock, and
// the output of a line by kind.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "cmdactions_fixture.h"
#include "commandclock.h"

namespace scripttest {

// Records each pass of a wait and sleeps only a moment; onPass runs at
// each pass (a test looks at the world meanwhile).
class RecordingClock : public velmora::cmdactions::CommandClock {
public:
    void sleep(std::chrono::milliseconds duration) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_passes.push_back(static_cast<int>(duration.count()));
        }
        if (onPass) onPass();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<int> passes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_passes;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_passes.clear();
    }
    std::function<void()> onPass;

private:
    std::mutex m_mutex;
    std::vector<int> m_passes;
};

// Installs the clock for its lifetime.
struct ClockInstalled {
    explicit ClockInstalled(velmora::cmdactions::CommandClock& clock)
        : previous(velmora::cmdactions::setCommandClock(&clock)) {}
    ~ClockInstalled() { velmora::cmdactions::setCommandClock(previous); }
    velmora::cmdactions::CommandClock* previous;
};

inline CommandOperations scriptOperations() {
    CommandOperations operations;
    velmora::cmdactions::addExpressionOperations(operations);
    velmora::cmdactions::addScriptOperations(operations);
    return operations;
}

class ScriptTest : public cmdactionstest::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        interp.setOperations(scriptOperations());
        installCommandActions(scriptOperations());
    }
    // The Command page's lines of a line with their broker kinds.
    std::vector<std::pair<std::string, int>> posted(const std::string& line) {
        broker.clear();
        interp.interpretCommand(line.c_str());
        std::vector<std::pair<std::string, int>> out;
        for (const auto& l : broker.all())
            if (l.category == "Command") out.emplace_back(l.text, l.kind);
        return out;
    }
};

}  // namespace scripttest
