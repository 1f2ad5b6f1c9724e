// The Special Function Registers windows.
#include "sfrbar.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "debugaccess.h"
#include "debugger.h"
#include "debugstate.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xcpuregistry.h"
#include "xttarget.h"

namespace {

// Guards g_groupIndex, the one group list that every window shares. Where a window also holds its
// dataLock(), that lock is taken first and this one second; new code must keep this order or two
// threads can block each other.
std::mutex g_groupLock;
std::map<std::string, int> g_groupIndex;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && lower(text.substr(0, prefix.size())) == lower(prefix);
}

bool currentCpuGroupNames(std::vector<std::string>& names) {
    if (!XCoreConfig::exists()) return false;
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    XCpu* cpu = cpus ? cpus->getCurrentCpu() : nullptr;
    return cpu && cpu->getRegisterGroupNames(names);
}

// False means only that there is no core or no CPU to ask. A name the CPU doesn't know still
// returns true, with address 0, so the address line then reads 0x00.
bool currentRegisterAddress(const std::string& name, int& address) {
    if (!XCoreConfig::exists()) return false;
    XtTarget* target = getActiveTarget();
    XCpu* cpu = target ? target->getCpu() : nullptr;
    if (!cpu) return false;
    XCpuRegister reg;
    address = cpu->getRegister(name, reg) ? reg.getAddress() : 0;
    return true;
}

}  // namespace

std::function<bool(std::vector<std::string>&)> SpecialFunctionRegBar::cpuGroupNames;
std::function<bool(const std::string&, int&)> SpecialFunctionRegBar::registerAddress;

SpecialFunctionRegBar::SpecialFunctionRegBar(DebugBarManager& manager, const std::string& title)
    : RegisterBar(manager, title, "SpecialFunctionRegBar") {
    m_toolTip = "Special Function Registers";
    // Enter and mouse moves both arrive here; onSfrEditNotify hands Enter on to the inherited
    // onEditNotify.
    edit().notify = [this](int kind, int position) { onSfrEditNotify(kind, position); };
}

SpecialFunctionRegBar::~SpecialFunctionRegBar() {
    // After resetData the current group is empty and m_savedGroup already holds the choice, so the
    // test keeps it from being overwritten with nothing.
    if (!m_currentGroup.empty()) m_savedGroup = m_currentGroup;
    saveState();
}

// ---------------------------------------------------------------------------
// The shared group list

void SpecialFunctionRegBar::loadGroups() {
    std::lock_guard<std::mutex> lock(g_groupLock);
    // A filled list is kept until clearGroups. A failed query leaves it empty, so the next
    // clearData asks again. The hook runs with g_groupLock held and the mutex isn't recursive, so
    // it must not call groups() or clearGroups().
    if (!g_groupIndex.empty()) return;
    std::vector<std::string> names;
    const bool known = cpuGroupNames ? cpuGroupNames(names) : currentCpuGroupNames(names);
    if (!known) return;
    // A name given twice keeps its last position.
    for (std::size_t i = 0; i < names.size(); ++i) g_groupIndex[names[i]] = static_cast<int>(i);
}

void SpecialFunctionRegBar::clearGroups() {
    std::lock_guard<std::mutex> lock(g_groupLock);
    g_groupIndex.clear();
}

// Returns a copy, so callers can walk the list without the lock while another window clears it.
std::map<std::string, int> SpecialFunctionRegBar::groups() {
    std::lock_guard<std::mutex> lock(g_groupLock);
    return g_groupIndex;
}

void SpecialFunctionRegBar::fillGroupList() {
    m_box.clear();
    for (const auto& entry : groups())
        if (lower(entry.first) != "standard") m_box.push_back(entry.first);
    // The box sorts itself, without regard to case.
    std::stable_sort(m_box.begin(), m_box.end(),
                     [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    // redisplay calls this with no current group and so goes straight to the first entry.
    // selectGroup then calls redisplay again; the nesting ends there because a group is now
    // current, or because the box is empty.
    if (!m_currentGroup.empty()) {
        selectBoxItemStartingWith(m_currentGroup, true);
        if (m_boxSelection >= 0 && startsWithNoCase(m_box[m_boxSelection], m_currentGroup)) return;
    }
    m_boxSelection = m_box.empty() ? -1 : 0;
    if (!m_box.empty()) selectGroup(m_box[0]);
}

// The box's own prefix search, from after the start item round to it.
void SpecialFunctionRegBar::selectBoxItemStartingWith(const std::string& text, bool startAfterFirst) {
    const std::size_t n = m_box.size();
    // Without a match the first item stays selected, so a caller that needs a real match must test
    // the item itself, as fillGroupList does.
    m_boxSelection = n ? 0 : -1;
    for (std::size_t k = 0; k < n; ++k) {
        // With three items and startAfterFirst the order tried is 1, 2, 0; otherwise it is 0, 1,
        // 2.
        const std::size_t i = startAfterFirst ? (k + 1) % n : k;
        if (startsWithNoCase(m_box[i], text)) {
            m_boxSelection = static_cast<int>(i);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Choosing, reading and showing a group

void SpecialFunctionRegBar::selectGroup(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    // Choosing the group already shown reads nothing. The second test lets an empty name through
    // when no group is current, so clearData still gets a default group if none was saved.
    if (name == m_currentGroup && !m_currentGroup.empty()) return;
    const std::map<std::string, int> map = groups();
    if (map.count(name)) {
        m_currentGroup = name;
    } else {
        // Group 0 is the Registers window's.
        for (const auto& entry : map)
            if (entry.second > 0) {
                // The map is ordered by name, so the fallback is the first name with an index
                // above 0, not the group with the lowest index. If there is none, m_currentGroup
                // keeps its value.
                m_currentGroup = entry.first;
                break;
            }
    }
    // The box is sorted, so a name comes before longer names that begin with it, and the search
    // from item 0 meets it first.
    selectBoxItemStartingWith(m_currentGroup, false);
    // Drops the old group's entries so that the next parse builds new ones. The qualifier matters:
    // a plain clearData() would run this class's override, which clears the current group and
    // calls selectGroup again, without end.
    RegisterBar::clearData();
    if (isVisible()) fetchGroup();
    redisplay();
}

void SpecialFunctionRegBar::onGroupSelected(int index) {
    if (index < 0 || index >= static_cast<int>(m_box.size())) return;
    m_boxSelection = index;
    selectGroup(m_box[static_cast<std::size_t>(index)]);
}

void SpecialFunctionRegBar::fetchData(bool) {
    if (debugwin::sessionEnding() || debugwin::targetRunning() || !isVisible()) return;
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    fetchGroup();
}

// Both callers, selectGroup and fetchData, hold dataLock(). The running test is repeated here
// because selectGroup doesn't make it.
void SpecialFunctionRegBar::fetchGroup() {
    if (m_currentGroup.empty()) {
        RegisterBar::clearData();
        return;
    }
    if (debugwin::targetRunning()) return;
    const std::map<std::string, int> map = groups();
    auto it = map.find(m_currentGroup);
    // Another window's resetData may have emptied the shared list while this window still has a
    // group. The fallback is 1, since 0 belongs to the Registers window.
    const unsigned index = it == map.end() ? 1u : static_cast<unsigned>(it->second);
    std::string text;
    // A failed read leaves the values shown.
    if (!DebugAccess::current().readRegisterGroupText(text, index)) return;
    parseRegisterText(text);
}

void SpecialFunctionRegBar::redisplay() {
    if (!isVisible()) return;
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    if (m_currentGroup.empty()) fillGroupList();
    if (!entries().empty()) {
        // The order counts: rebuildSpans reads the edit's text while it is still the bare
        // template, before setText puts the values in, and markChangedValues needs the value
        // ranges that buildMask has just rewritten.
        edit().setMask(buildMask());
        rebuildSpans();
        edit().setText(buildValueText(), 0, false, true);
        markChangedValues();
    } else {
        // The message has no fields, so old spans must not give addresses for positions in it.
        m_spans.clear();
        edit().setPlainText(unavailableText("Register "));
    }
    invalidateWindow();
}

// Each field from its name to two before the next name; the template shows
// blanks where the values go.
void SpecialFunctionRegBar::rebuildSpans() {
    m_spans.clear();
    const std::string& text = edit().text();
    const int size = static_cast<int>(text.size());
    int start = 0;
    while (start < size) {
        const std::size_t eq = text.find('=', static_cast<std::size_t>(start));
        if (eq == std::string::npos) break;
        RegisterSpan span;
        span.name = text.substr(static_cast<std::size_t>(start), eq - static_cast<std::size_t>(start));
        span.first = start;
        // For the 12 characters "ACC=   B=   " the first pass stops at 7, the B, and gives ACC the
        // span 0 to 5. The second stops at 11, the last character, and gives B the span 7 to 9.
        // Position 6 belongs to neither.
        int at = static_cast<int>(eq) + 1;
        while (at < size - 1 && (text[at] == ' ' || text[at] == '\n')) ++at;
        span.last = at - 2;
        m_spans.push_back(span);
        if (at >= size - 1) break;
        start = at;
    }
}

void SpecialFunctionRegBar::onSfrEditNotify(int kind, int position) {
    if (debugwin::targetRunning()) return;
    if (kind == 0) {
        onEditNotify(0, position);
        return;
    }
    if (kind != 2) return;
    for (const RegisterSpan& span : m_spans) {
        if (position < span.first || position > span.last) continue;
        int address = 0;
        const bool cpu =
            registerAddress ? registerAddress(span.name, address) : currentRegisterAddress(span.name, address);
        if (!cpu) return;  // no CPU: the line stays
        char buffer[64];
        // At least two digits: 5 gives 0x05, 224 gives 0xE0, and larger addresses print in full.
        std::snprintf(buffer, sizeof buffer, "%s 0x%02X", " Address:", static_cast<unsigned>(address));
        m_addressText = buffer;
        invalidateWindow();
        return;
    }
    // The mouse is between fields or past the last one, so a blank replaces the old address.
    m_addressText = " ";
    invalidateWindow();
}

// ---------------------------------------------------------------------------
// Sessions, layout and settings

void SpecialFunctionRegBar::clearData() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    // Must come before selectGroup, which looks the saved name up in this list.
    loadGroups();
    // The saved group is chosen below; the box is filled without choosing.
    m_box.clear();
    for (const auto& entry : groups())
        if (lower(entry.first) != "standard") m_box.push_back(entry.first);
    std::stable_sort(m_box.begin(), m_box.end(),
                     [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    // Without this, selectGroup would return early when the saved group is also the current one,
    // and nothing would be read.
    m_currentGroup.clear();
    selectGroup(m_savedGroup);
}

void SpecialFunctionRegBar::resetData() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    // Keeps the choice for the next clearData. A second reset in a row finds no current group and
    // leaves the saved one alone.
    if (!m_currentGroup.empty()) m_savedGroup = m_currentGroup;
    m_currentGroup.clear();
    clearGroups();
    // Qualified again, because the override would load the list just cleared and choose a group.
    RegisterBar::clearData();
    m_spans.clear();
}

void SpecialFunctionRegBar::resize(int width, int height) {
    invalidateWindow();
    // The mask is laid out for the visible width, so a new size needs a new layout; an empty
    // window has none.
    if (width > 0 && height > 0) redisplay();
    BaseDebugBar::resize(width, height);
}

void SpecialFunctionRegBar::onCreated() { loadState(); }

void SpecialFunctionRegBar::loadState() {
    // The flag is set only once the core exists, so a call made too early can be repeated. The
    // section name ends in barId(), which keeps the windows' groups apart: bar 3 uses
    // "SpecialFunctionRegBar-3" in an ini file.
    if (m_stateLoaded || !XuSingleton<Core>::exists()) return;
    m_stateLoaded = true;
    Core* core = Core::acquire();
    if (AppOptions* options = core->getAppOptions()) {
        const bool registry = !options->hasIniFile();
        m_section =
            (registry ? "Debugger\\SpecialFunctionRegBar-" : "SpecialFunctionRegBar-") + std::to_string(barId());
        m_savedGroup = options->getString(m_section, "GroupName", "", registry, std::string());
    }
    Core::release();
}

void SpecialFunctionRegBar::saveState() {
    // Only loadState sets m_section. While it is empty the stored group was never read, and
    // writing now would replace it with an unread value.
    if (m_section.empty() || !XuSingleton<Core>::exists()) return;
    Core* core = Core::acquire();
    if (AppOptions* options = core->getAppOptions())
        options->setString(m_section, "GroupName", m_savedGroup, !options->hasIniFile(), std::string());
    Core::release();
}
