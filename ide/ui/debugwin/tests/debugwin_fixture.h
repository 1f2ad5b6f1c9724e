// What the debug windows' headless tests share: windows that record what
// is posted to them, and a target of the test's own in the debugger's place
// (registers, a byte-addressed memory with its write calls, the counter).
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debugaccess.h"
#include "debugbar.h"

namespace debugwintest {

// The posted work of every fake window, run by pump().
struct PostQueue {
    std::deque<std::function<void()>> work;
    void pump() {
        // Runs until nothing is left, so work posted by other work runs in the same call. Work
        // that posts itself again without end would keep pump() from returning.
        while (!work.empty()) {
            // Taken out of the queue before it is called, because the call may post to the same
            // deque and must not run from an element stored in it.
            auto w = std::move(work.front());
            work.pop_front();
            w();
        }
    }
};

class FakeWindow : public IDebugBarWindow {
public:
    // Keeps a reference, so the queue has to outlive the window.
    explicit FakeWindow(PostQueue& queue) : m_queue(queue) {}
    bool exists() const override { return alive; }
    // A window that is gone counts as hidden, even if shown was left true.
    bool isShown() const override { return alive && shown; }
    void show(bool s) override { shown = s; }
    void post(std::function<void()> work) override {
        // Counts what was ever posted; running the work does not lower it. Tests compare it before
        // and after a call.
        ++posts;
        m_queue.work.push_back(std::move(work));
    }
    void invalidate() override { ++paints; }
    bool alive = true;
    bool shown = false;
    int posts = 0, paints = 0;

private:
    PostQueue& m_queue;
};

// The cast is not checked: it holds for bars whose window came from FakeManager's maker, and the
// bar must already have one.
inline FakeWindow& fakeOf(BaseDebugBar* bar) { return *static_cast<FakeWindow*>(bar->window()); }

// A manager whose windows are fake and whose main window exists.
struct FakeManager {
    // Declared before the manager and so destroyed after it, since the windows made for the
    // manager's bars refer to this queue.
    PostQueue queue;
    DebugBarManager manager;
    int layoutsSaved = 0, layoutsLoaded = 0;
    // The hooks capture this, so a FakeManager has to stay where it was built; in a copy they
    // would still point at the first one.
    FakeManager() {
        manager.hasMainWindow = [] { return true; };
        manager.saveLayout = [this] { ++layoutsSaved; };
        manager.loadLayout = [this] { ++layoutsLoaded; };
        manager.setWindowMaker([this](BaseDebugBar&) { return std::make_unique<FakeWindow>(queue); });
    }
};

// A small target: registers by name, bytes by address (one space), the
// clock counter; every memory write is recorded as (address text, values).
class FakeTarget : public DebugAccess {
public:
    // Left empty, it makes readRegisterGroupText fail and leave the caller's text as it was.
    std::string registerText;
    std::map<std::string, std::string> writtenRegisters;
    std::map<uint32_t, uint8_t> memory;
    std::vector<std::pair<std::string, std::string>> writes;
    std::vector<std::string> commands;
    uint32_t clock = 0;
    bool hasClock = true;
    double frequency = 20000000;
    std::string stackText;
    int selectedFrame = -1;
    std::vector<std::pair<std::string, int>> shownLines;

    // Makes itself the current target for as long as it lives. The destructor sets null rather
    // than the target before it, so two of them must not overlap.
    FakeTarget() { DebugAccess::setCurrent(this); }
    ~FakeTarget() override { DebugAccess::setCurrent(nullptr); }

    bool readRegisterGroupText(std::string& text, unsigned) override {
        if (registerText.empty()) return false;
        text = registerText;
        return true;
    }
    bool writeRegisterText(const std::string& name, const std::string& value) override {
        writtenRegisters[name] = value;
        return true;
    }
    bool getClockCycles(uint32_t& count) override {
        // Filled in even when hasClock is false; the return value alone tells that there is no
        // counter.
        count = clock;
        return hasClock;
    }
    bool setClockCycles(const std::string& text) override {
        // Base 0 goes by the prefix: "0x10" is 16, and "023" would be octal 19. The clock test
        // gets 23, so the bar does not hand on a typed "023" unchanged.
        clock = static_cast<uint32_t>(std::stoul(text, nullptr, 0));
        return true;
    }
    double clockFrequency() override { return frequency; }
    static uint32_t addressOf(const std::string& text) {
        // Whatever stands before the # is dropped, so the spaces share one set of bytes: "D#0040"
        // and "C#0040" both mean 0x40.
        const std::size_t hash = text.find('#');
        return static_cast<uint32_t>(std::stoul(hash == std::string::npos ? text : text.substr(hash + 1), nullptr, 16));
    }
    bool readUnits(const std::string& address, std::string& values, unsigned count, int) override {
        const uint32_t at = addressOf(address);
        values.clear();
        char buffer[8];
        for (unsigned i = 0; i < count; ++i) {
            // count() is asked first because operator[] would insert the missing byte. An address
            // never written reads as 00.
            std::snprintf(buffer, sizeof buffer, "%02X ", memory.count(at + i) ? memory[at + i] : 0);
            values += buffer;
        }
        return true;
    }
    bool writeUnits(const std::string& address, const std::string& values, unsigned count, int) override {
        writes.emplace_back(address, values);
        uint32_t at = addressOf(address);
        // Unit i starts at character i * 3, two digits and a blank: in "a1 B2 " unit 1 is at 3.
        for (unsigned i = 0; i < count; ++i)
            memory[at + i] = static_cast<uint8_t>(std::stoul(values.substr(i * 3, 2), nullptr, 16));
        return true;
    }
    // The memory actions: each call as one line of text.
    std::vector<std::string> memoryCalls;
    bool haveCpuAndTool = true, crcOffered = false;
    int crcBlock = 0;
    bool fillMemory(int space, const std::string& value, uint32_t start, uint32_t end) override {
        memoryCalls.push_back("fill " + std::to_string(space) + " " + value + " " + hex(start) + "-" + hex(end));
        // The counter has 64 bits because end is included: with end at FFFFFFFF a 32-bit one would
        // wrap to 0 and the loop would not finish.
        for (uint64_t a = start; a <= end; ++a)
            memory[static_cast<uint32_t>(a)] = static_cast<uint8_t>(std::stoul(value, nullptr, 16));
        return true;
    }
    bool saveMemory(int format, int space, const std::string& file, int firstColumn, int lineWidth, uint32_t start,
                    uint32_t end) override {
        memoryCalls.push_back("save " + std::to_string(format) + " " + std::to_string(space) + " " + file + " " +
                              std::to_string(firstColumn) + "/" + std::to_string(lineWidth) + " " + hex(start) + "-" +
                              hex(end));
        return true;
    }
    bool loadMemory(int format, int space, const std::string& file, uint32_t start, uint32_t end) override {
        memoryCalls.push_back("load " + std::to_string(format) + " " + std::to_string(space) + " " + file + " " +
                              hex(start) + "-" + hex(end));
        return true;
    }
    bool crcFacts(bool& offered, int& block) override {
        offered = crcOffered;
        block = crcBlock;
        return haveCpuAndTool;
    }
    static std::string hex(uint32_t v) {
        char buffer[12];
        std::snprintf(buffer, sizeof buffer, "%X", v);
        return buffer;
    }
    std::string runCommand(const std::string& line) override {
        commands.push_back(line);
        return std::string();
    }
    void clearCallStack() override {}
    void refreshCallStack() override {}
    std::string callStackText(int) override { return stackText; }
    bool callStackEmpty() override { return stackText.empty(); }
    void selectFrame(int index) override { selectedFrame = index; }
    int currentFrame() override { return selectedFrame; }
    std::string framePath(int index) override { return "f" + std::to_string(index) + ".c"; }
    int frameLine(int index) override { return 10 + index; }
    bool showSourceLine(const std::string& path, int line) override {
        shownLines.emplace_back(path, line);
        return true;
    }
    void openSourceLocation(const std::string&) override {}
};

}  // namespace debugwintest
