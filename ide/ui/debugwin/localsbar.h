// The Locals window: the locals of the function in the current evaluation
// scope as a fixed watch tree (values editable, names not), and above it
// the call-stack frames, one of which the user picks as the scope. The
// names come from "SHOW WATCH FUNCTION"; a local that stays in scope keeps
// its element, and so its expansion, from stop to stop.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "debugbar.h"
#include "watchbar.h"

class WatchElementList;

class LocalsBar : public BaseDebugBar {
public:
    explicit LocalsBar(DebugBarManager& manager, const std::string& title = "Locals");
    ~LocalsBar() override;

    // The list lives across sessions: starting or ending one leaves it.
    void clearData() override {}
    void invalidate() override {}
    void resetData() override {}
    void fetchData(bool flag) override;
    void redisplay() override;

    // The command's words into the list: "#name(...)" stands for name; new
    // names are appended in the command's order, missing ones removed.
    bool syncLocals(const std::string& text);
    // The frame selector's choice: that frame becomes the scope.
    void onFrameSelected(int index);
    // The radix the options page or the window's menu chose (16 or 10).
    void showValuesInRadix(int radix);
    // The function of the call stack's current frame: its line up to "(".
    static std::string frameFunction(const std::string& stackText, int frame);

    WatchCtrl& control() { return m_control; }
    WatchElementList* locals() const { return m_locals.get(); }
    // What the frame selector shows: one entry per call-stack line and the
    // selected one (-1: none).
    const std::vector<std::string>& frames() const { return m_frames; }
    int selectedFrame() const { return m_selectedFrame; }

private:
    WatchCtrl m_control{true};
    std::unique_ptr<WatchElementList> m_locals;
    std::vector<std::string> m_frames;
    int m_selectedFrame = -1;
    // The function whose locals the last fetch read ("" before any):
    // values are marked changed only against a fetch in the same one.
    std::string m_context;
};
