// The Registers window and the Clock window: both show NAME=VALUE fields
// in a masked edit, the values that changed since the last stop in red,
// and write back what the user types (a register on Enter, the cycle
// counter on Enter).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "debugbar.h"
#include "maskededit.h"

struct RegisterEntry {
    std::string name;  // "__brk__" for a line break
    std::string value;
    bool changed = false;
    int fieldWidth = 0;
};

class RegisterBar : public BaseDebugBar {
public:
    RegisterBar(DebugBarManager& manager, const std::string& title = "Registers");

    void clearData() override;
    void fetchData(bool flag) override;
    void redisplay() override;
    void resize(int width, int height) override;

    // The group text NAME=VALUE ... CR into the entries: the first parse
    // after a clear builds them, later ones update values and changed flags.
    void parseRegisterText(const std::string& text);
    // The layout for the edit's visible width; rewrites the value ranges.
    std::string buildMask();
    std::string buildValueText() const;
    void markChangedValues();
    // The edit's notification (kind 0: Enter at the position).
    void onEditNotify(int kind, int position);

    const std::vector<RegisterEntry>& entries() const { return m_entries; }
    const std::vector<std::pair<int, int>>& valueRanges() const { return m_ranges; }
    MaskedEdit& edit() { return m_edit; }

protected:
    // For windows that lay out other register groups the same way.
    RegisterBar(DebugBarManager& manager, const std::string& title, const std::string& className);

private:
    std::vector<RegisterEntry> m_entries;
    std::vector<std::pair<int, int>> m_ranges;
    MaskedEdit m_edit;
};

struct ClockItem {
    std::string name, value;
    bool changed = false;
};

class ClockBar : public BaseDebugBar {
public:
    explicit ClockBar(DebugBarManager& manager, const std::string& title = "Clock");

    void clearData() override;
    void fetchData(bool flag) override;
    void redisplay() override;
    void resize(int width, int height) override;

    // "clocks = %4ld\rsecs = %s" into the items.
    void setItemsFromText(const std::string& text);
    std::string buildMaskText();
    std::string buildValueText() const;
    void onEditNotify(int kind, int position);
    // The seconds as the window shows them: at most 15 significant digits,
    // shortened to fit 9 characters.
    static std::string secondsText(double seconds);

    const std::vector<ClockItem>& items() const { return m_items; }
    MaskedEdit& edit() { return m_edit; }
    static double secondsPerClock;

private:
    std::vector<ClockItem> m_items;
    std::vector<std::pair<int, int>> m_spans;
    MaskedEdit m_edit;
};
