// The Watch window and its list control.
#include "watchbar.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "debugaccess.h"
#include "debugcontext.h"
#include "debugstate.h"
#include "project.h"
#include "stackmanager.h"
#include "watchelement.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"

namespace {

// Splits the label at spaces and compares its first word, lower-cased, with word, which must
// therefore be given in lower case. The number of words comes back in words even when the answer
// is false; displayValue reads it after a failed test. Runs of spaces make no empty words: "HEX
// count" against "hex" gives true and 2.
bool firstWordIs(const std::string& label, const char* word, std::size_t& words) {
    std::vector<std::string> tokens;
    std::string current;
    for (char c : label) {
        if (c == ' ') {
            if (!current.empty()) tokens.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) tokens.push_back(current);
    words = tokens.size();
    if (tokens.empty()) return false;
    const std::string& first = tokens[0];
    // Equal lengths keep word[i] in range below and stop "hexa" from passing for "hex".
    if (first.size() != std::strlen(word)) return false;
    for (std::size_t i = 0; i < first.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(first[i])) != word[i]) return false;
    return true;
}

// For changes to the watch list itself: addWatch, deleteRow and endEdit call it, but writing a
// value to the target does not. Without a core, a registry or an active project of type Project it
// does nothing.
void markProjectModified() {
    if (!XCoreConfig::exists()) return;
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    if (!projects) return;
    if (auto* project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath())))
        project->setModified(true);
}

// The kept text is the half-open range from a to b. For a text of blanks a runs up to b, and the
// result is empty.
std::string trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

}  // namespace

// ---------------------------------------------------------------------------
// WatchCtrl

bool WatchCtrl::isPlainValueText(const std::string& text) {
    // The test works by exclusion and looks for no digits: "1F" and "0x1F" pass, "1.5" does not.
    return !text.empty() && text.find("Expression") == std::string::npos && text.find('.') == std::string::npos &&
           text.find('#') == std::string::npos;
}

// Texts that are no plain number, failed values, decimal elements and parents come back unchanged.
// The others may get a "0x" and then their character: a char value "41" with hex on becomes
// "0x41", is read back as 65 and ends as "0x41 'A'".
std::string WatchCtrl::displayValue(const WatchElement& element, bool hex) {
    const std::string& v = element.getValueText();
    if (!isPlainValueText(v) || !element.valueValid() || element.showDecimal() || element.hasChildren()) return v;
    std::string a = v;
    // A char value that already carries a quoted character is cut to its first two characters,
    // since the character is added again below: "41 'A'" becomes "41".
    if (element.hasCharValue() && v.find('\'') != std::string::npos) a = v.substr(0, 2);
    const std::string label = element.getLabel();
    std::size_t words = 0;
    bool prefix;
    // A leading "dec" or "hex" in the label overrides the option, but only when another word
    // follows; a watch on a variable named just "hex" follows the option. This decides the prefix
    // alone, the digits are not converted.
    if (firstWordIs(label, "dec", words) && words >= 2) prefix = false;
    else if (words >= 2 && firstWordIs(label, "hex", words)) prefix = true;
    else prefix = hex;
    if (prefix && label.find("...") == std::string::npos) a = "0x" + a;
    if (element.hasCharValue() || (element.hasArrayElements() && v.size() <= 2)) {
        const std::string digits = a.rfind("0x", 0) == 0 ? a.substr(2) : a;
        const long c = std::strtol(digits.c_str(), nullptr, hex ? 16 : 10);
        // Only printable ASCII gets its character; control codes and values from 0x7F up stay bare
        // numbers.
        if (c >= 0x20 && c < 0x7F) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%s '%c'", a.c_str(), static_cast<int>(c));
            a = buffer;
        }
    }
    return a;
}

// Marks are kept by full expression and not by row number, so they stay with their watch when rows
// are sorted, expanded or removed.
bool WatchCtrl::isValueChanged(const WatchElement& element) const {
    return m_changed.count(element.buildFullExpression()) != 0;
}

// The changed mark is tested first. It can meet a failed value, because an evaluation without
// marking keeps the old marks; such a row is red, not olive.
uint32_t WatchCtrl::valueColour(const WatchElement& element) const {
    if (isValueChanged(element)) return 0xFF0000;
    if (!element.valueValid()) return 0x808000;
    return 0;
}

// Without a list there is still one row, so row 0 is then the new-watch row.
int WatchCtrl::rowCount() const { return list ? list->countRows() + 1 : 1; }

// Expressions can be edited at the top level only, and not in a fixed list. A value can be edited
// when it is a leaf and no string; the address column never, except that the new-watch row does
// not look at the column.
bool WatchCtrl::canEdit(int row, int column) const {
    if (!list) return false;
    if (isNewWatchRow(row)) return !m_fixedList;
    const WatchElement* element = list->findByRow(row);
    if (!element) return false;
    if (column == 0) return !m_fixedList && element->getDepth() == 0;
    if (column == 1) return !element->hasChildren() && !element->hasStringValue();
    return false;
}

std::string WatchCtrl::editText(int row, int column, bool hex) const {
    if (!list || isNewWatchRow(row)) return std::string();
    const WatchElement* element = list->findByRow(row);
    if (!element) return std::string();
    if (column == 0) return element->getExpression();
    const std::string& v = element->getValueText();
    if (!isPlainValueText(v)) return v;
    char buffer[32];
    // An element shown in decimal ignores the hex option here, and endEdit likewise leaves its
    // typed value unconverted.
    if (element->showDecimal()) {
        std::snprintf(buffer, sizeof buffer, "%ld", std::strtol(v.c_str(), nullptr, 10));
        return buffer;
    }
    // The text is read as hexadecimal with or without a prefix, so "1f" is offered as "0x1F".
    if (hex) {
        std::snprintf(buffer, sizeof buffer, "0x%lX", std::strtoul(v.c_str(), nullptr, 16));
        return buffer;
    }
    return v;  // decimal already
}

// Text in the new-watch row appends a watch, text in column 0 replaces the expression, and another
// column writes to the target. Empty text in column 0 removes the row's watch. The early returns
// leave before touched(), so nothing is repainted for them.
void WatchCtrl::endEdit(int row, int column, const std::string& text, bool hex) {
    if (!list) return;
    if (!text.empty() || column != 0) {
        if (isNewWatchRow(row)) {
            if (text.empty() || m_fixedList) return;
            list->append(WatchElement(text, std::string()));
            markProjectModified();
            list->evaluateAll(false);
        } else {
            WatchElement* element = list->findByRow(row);
            if (!element) return;
            if (column == 0) {
                if (text != element->getExpression()) {
                    element->setExpression(trimmed(text));
                    element->evaluate(true);
                    markProjectModified();
                }
            } else {
                std::string value = text;
                // Everything up to the first '#' is dropped, and the mark makes the rest
                // hexadecimal whatever the option says.
                const std::size_t hash = value.find('#');
                if (hash != std::string::npos) value = value.substr(hash + 1);
                // The command gets such a value in decimal: "0x1F" loses its x, "01F" is read as
                // 31, and "31" is sent.
                if (isPlainValueText(value) && !element->showDecimal() &&
                    (hex || element->isPointer() || hash != std::string::npos)) {
                    std::string digits;
                    for (char c : value)
                        if (c != 'x' && c != 'X') digits += c;
                    value = std::to_string(std::strtoll(digits.c_str(), nullptr, 16));
                }
                // Auto-follow is off only while the command runs and then gets back the setting it
                // had, on or off. The acquire is paired with the release below, so no return may
                // come between them.
                DebugContextInfo* context = DebugContextInfo::acquire();
                const bool follow = context->isAutoFollow();
                context->setAutoFollow(false);
                DebugAccess::current().clearCallStack();
                DebugAccess::current().runCommand("set " + element->buildFullExpression() + " = " + value);
                context->setAutoFollow(follow);
                DebugContextInfo::release();
                if (afterWrite) afterWrite();
            }
        }
    } else if (!isNewWatchRow(row)) {
        list->removeByRow(row);
        markProjectModified();
    }
    touched();
}

// Takes the text as it is; dropText trims it first. The list's own evaluateAll is called, not the
// control's, so the red marks stay as they are.
bool WatchCtrl::addWatch(const std::string& text) {
    if (!list) return false;
    list->append(WatchElement(text, std::string()));
    markProjectModified();
    list->evaluateAll(false);
    touched();
    return true;
}

bool WatchCtrl::dropText(const std::string& text) {
    // Without a line break end is npos and the whole text is taken. "  a + b \r\nc" gives "a + b";
    // a text that begins with a line break adds nothing.
    const std::size_t end = text.find_first_of("\r\n");
    const std::string line = trimmed(text.substr(0, end));
    if (line.empty()) return false;
    return addWatch(line);
}

bool WatchCtrl::deleteRow(int row) {
    if (!list || isNewWatchRow(row)) return false;
    const WatchElement* element = list->findByRow(row);
    if (!element || element->getDepth() != 0) return false;
    const bool removed = list->removeByRow(row);
    if (removed) markProjectModified();
    touched();
    return removed;
}

bool WatchCtrl::toggleExpanded(int row) {
    if (!list) return false;
    WatchElement* element = list->findByRow(row);
    // A pointer may be expanded even while it has no children.
    if (!element || !(element->hasChildren() || element->isPointer())) return false;
    element->setExpanded(!element->isExpanded());
    element->setNeedsRedraw(true);
    list->countRows();
    touched();
    return true;
}

void WatchCtrl::evaluateAll(bool markChanges) {
    if (!list) return;
    if (!markChanges) {
        list->evaluateAll(true);
        list->countRows();
        return;
    }
    // A forced evaluation rebuilds every value, so what changed is told
    // here against the values of the last one.
    const int before = list->countRows();
    // Only values that could be read are remembered, so a row that is new, or that failed last
    // time, is not marked when it first shows a value. With "n" going from "5" to "6", "n" is
    // marked.
    std::map<std::string, std::string> last;
    for (int row = 0; row < before; ++row)
        if (const WatchElement* e = list->findByRow(row))
            if (e->valueValid()) last[e->buildFullExpression()] = e->getValueText();
    list->evaluateAll(true);
    m_changed.clear();
    // The rows are counted again, since the evaluation may have changed the tree; expressions, not
    // row numbers, link the two passes.
    const int rows = list->countRows();
    for (int row = 0; row < rows; ++row)
        if (const WatchElement* e = list->findByRow(row)) {
            const std::string expression = e->buildFullExpression();
            auto it = last.find(expression);
            if (it != last.end() && it->second != e->getValueText() && e->valueValid()) m_changed.insert(expression);
        }
}

// Missing and negative wishes count as 0. A total of 300 with wishes 50, 40 and 60 leaves 150, so
// each column gets 50 more: 100, 90 and 110.
std::vector<int> WatchCtrl::fitColumns(int total, const std::vector<int>& wanted) {
    std::vector<int> widths(3, 0);
    if (total <= 0) return widths;
    int sum = 0;
    for (int c = 0; c < 3; ++c) sum += c < static_cast<int>(wanted.size()) ? std::max(0, wanted[c]) : 0;
    if (sum <= total) {
        const int share = (total - sum) / 3;
        for (int c = 0; c < 3; ++c)
            widths[c] = (c < static_cast<int>(wanted.size()) ? std::max(0, wanted[c]) : 0) + share;
        // What the division by three leaves over goes to the last column, so the widths add up to
        // total.
        widths[2] += total - sum - 3 * share;
        return widths;
    }
    // The value column gets its wish, held between a third and a half of the width: of 300 with a
    // wish of 200 it gets 150, and the others 75 each.
    const int value = wanted.size() > 1 ? std::clamp(wanted[1], total / 3, total / 2) : total / 3;
    widths[1] = value;
    widths[0] = (total - value) / 2;
    widths[2] = total - value - widths[0];
    return widths;
}

std::vector<int> WatchCtrl::columnWidths(int total, const std::vector<int>& wanted) {
    if (total < 0) return m_lastWidths;
    // This must come before the test for a negative width, so that a forgotten width falls through
    // to fitColumns in the same call.
    if (m_column0Width >= total) m_column0Width = -1;
    if (m_column0Width < 0) {
        m_lastWidths = fitColumns(total, wanted);
    } else {
        const int rest = (total - m_column0Width) / 2;
        m_lastWidths = {m_column0Width, rest, rest};
    }
    return m_lastWidths;
}

void WatchCtrl::sortByExpression(int direction) {
    // Set before the list is checked: the direction is remembered for the next click even when
    // there is nothing to sort, while sortedDirection changes only with a real sort.
    m_sortDescendingNext = direction;
    if (!list) return;
    list->sort(direction);
    m_sortedDirection = direction;
    list->countRows();
    touched();
}

void WatchCtrl::headerClicked() {
    // Copied first, because sortByExpression sets the member to the direction it sorts in; the
    // flip has to come after that call.
    const int direction = m_sortDescendingNext;
    sortByExpression(direction);
    m_sortDescendingNext = direction == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// WatchBar

WatchBar::WatchBar(DebugBarManager& manager, const std::string& title) : BaseDebugBar(manager, title, "WatchBar") {
    m_toolTip = "Watch";
    // The this-> is needed, as the constructor's parameter of the same name hides the method.
    m_control.afterWrite = [this] { this->manager().fetchVisibleBars(false); };
    m_control.changed = [this] { invalidateWindow(); };
}

// Null is refused and the list in use stays. The control holds a bare pointer, so the list must
// live as long as it is shown.
bool WatchBar::setList(WatchElementList* list) {
    if (!list) return false;
    m_control.list = list;
    return true;
}

// Empties nothing: it points the control at the active project's watch list. Without an active
// project the control keeps the list it had.
void WatchBar::clearData() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    if (!XCoreConfig::exists()) return;
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    auto* project = projects ? dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath())) : nullptr;
    if (project) setList(watchElementsOf(project->getWatchElementList()));
}

void WatchBar::fetchData(bool) {
    // While the target runs or the session ends nothing is read, so the values and marks of the
    // last evaluation stay.
    if (debugwin::sessionEnding() || debugwin::targetRunning()) return;
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    m_control.evaluateAll();
}

void WatchBar::redisplay() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    ++m_redisplays;
    invalidateWindow();
}

// Hexadecimal is the answer when there is no core or no options. The flag is copied out before the
// core is released.
bool WatchBar::hexadecimalDisplay() {
    if (!XuSingleton<Core>::exists()) return true;
    Core* core = Core::acquire();
    AppOptions* options = core->getAppOptions();
    const bool hex = options ? options->hexadecimalDisplay : true;
    Core::release();
    return hex;
}

// Any radix but 16 counts as decimal. The option is set first, as the evaluation and the repaint
// follow it; while the target runs only the repaint happens.
void WatchBar::showValuesInRadix(int radix) {
    if (XuSingleton<Core>::exists()) {
        Core* core = Core::acquire();
        if (AppOptions* options = core->getAppOptions()) options->hexadecimalDisplay = radix == 16;
        Core::release();
    }
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    if (!debugwin::targetRunning()) m_control.evaluateAll(false);
    invalidateWindow();
}
