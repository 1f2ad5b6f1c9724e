// The Special Function Registers windows: ten of them, each showing one of
// the CPU's further register groups (chosen in a box at the top, never the
// "standard" group) laid out, marked and edited as the Registers window
// does, with the address of the register under the mouse on a line of its
// own. Each window remembers its group across runs.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "registerbar.h"

// One register field of the display: from the first character of its name
// to two characters before the next field's name.
struct RegisterSpan {
    std::string name;
    int first = 0, last = 0;
};

class SpecialFunctionRegBar : public RegisterBar {
public:
    explicit SpecialFunctionRegBar(DebugBarManager& manager, const std::string& title = "Special Function Registers");
    ~SpecialFunctionRegBar() override;

    void clearData() override;
    void invalidate() override {}
    void fetchData(bool flag) override;
    void redisplay() override;
    void resetData() override;
    void onCreated() override;
    void resize(int width, int height) override;

    // Makes a group current, reads and shows it.
    virtual void selectGroup(const std::string& name);
    // The group box's choice (an entry of groupBox()).
    void onGroupSelected(int index);
    // The edit's notification: 0 Enter at the position, 2 the mouse over it.
    void onSfrEditNotify(int kind, int position);

    // What the window shows: the box's entries and selection, the address
    // line.
    const std::vector<std::string>& groupBox() const { return m_box; }
    int groupBoxSelection() const { return m_boxSelection; }
    const std::string& currentGroup() const { return m_currentGroup; }
    const std::string& addressText() const { return m_addressText; }
    const std::vector<RegisterSpan>& spans() const { return m_spans; }
    const std::string& savedGroup() const { return m_savedGroup; }

    // The shared group list (name to index in the CPU's description).
    static void loadGroups();
    static void clearGroups();
    static std::map<std::string, int> groups();

    // What the windows ask of the CPU; tests put their
    // own answers here (null: the current CPU's).
    static std::function<bool(std::vector<std::string>&)> cpuGroupNames;
    static std::function<bool(const std::string&, int&)> registerAddress;

private:
    void fillGroupList();
    void fetchGroup();
    void rebuildSpans();
    void selectBoxItemStartingWith(const std::string& text, bool startAfterFirst);
    void loadState();
    void saveState();

    std::string m_currentGroup, m_savedGroup, m_section;
    std::vector<std::string> m_box;
    int m_boxSelection = -1;
    std::string m_addressText;
    std::vector<RegisterSpan> m_spans;
    bool m_stateLoaded = false;
};
