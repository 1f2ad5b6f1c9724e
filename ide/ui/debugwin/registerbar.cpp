// The Registers and Clock windows.
#include "registerbar.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "debugaccess.h"
#include "debugstate.h"

namespace {

const char* const kBreak = "__brk__";
constexpr uint32_t kRed = 0xFF0000;

std::string trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

int escapedLength(const std::string& text, int& added) {
    std::string e = text;
    MaskedEdit::escapeForMask(e);
    added = static_cast<int>(e.size() - text.size());
    return static_cast<int>(e.size());
}

}  // namespace

// ---------------------------------------------------------------------------
// RegisterBar

RegisterBar::RegisterBar(DebugBarManager& manager, const std::string& title)
    : RegisterBar(manager, title, "RegisterBar") {}

RegisterBar::RegisterBar(DebugBarManager& manager, const std::string& title, const std::string& className)
    : BaseDebugBar(manager, title, className) {
    m_toolTip = "Registers";
    m_edit.setAutoAdvance(false);
    m_edit.notify = [this](int kind, int position) { onEditNotify(kind, position); };
    m_edit.afterEnter = [this] { this->manager().fetchVisibleBars(true); };
}

void RegisterBar::clearData() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    m_entries.clear();
    m_ranges.clear();
}

void RegisterBar::fetchData(bool) {
    if (debugwin::sessionEnding() || debugwin::targetRunning()) return;
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    std::string text;
    if (!DebugAccess::current().readRegisterGroupText(text, 0)) return;
    parseRegisterText(text);
}

void RegisterBar::parseRegisterText(const std::string& text) {
    if (text.empty()) {
        m_entries.clear();
        return;
    }
    const bool first = m_entries.empty();
    std::size_t k = 0;
    std::size_t line = 0;
    std::vector<int> widths(1, 0);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t eq = text.find('=', pos);
        if (eq == std::string::npos) break;
        const std::string name = trim(text.substr(pos, eq - pos));
        std::size_t v = eq + 1;
        while (v < text.size() && text[v] == ' ') ++v;
        std::size_t e = v;
        while (e < text.size() && text[e] != ' ' && text[e] != '\n' && text[e] != '\r') ++e;
        const std::string value = trim(text.substr(v, e - v));
        if (first || k >= m_entries.size()) {
            m_entries.push_back({name, value, false, 0});
        } else {
            m_entries[k].changed = m_entries[k].value != value;
            m_entries[k].value = value;
        }
        const std::string& shownName = m_entries[k].name;
        widths[line] = std::max(widths[line], static_cast<int>(shownName.size() + value.size() + 1));
        ++k;
        pos = e;
        if (e < text.size() && (text[e] == '\n' || text[e] == '\r')) {
            if (first || k >= m_entries.size()) m_entries.push_back({kBreak, "", false, 0});
            else m_entries[k] = {kBreak, "", false, 0};
            ++k;
            ++line;
            widths.push_back(0);
        }
        while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r' || text[pos] == ' ')) ++pos;
    }
    std::size_t counter = 0;
    for (RegisterEntry& entry : m_entries) {
        if (entry.name == kBreak) ++counter;
        entry.fieldWidth = counter < widths.size() ? widths[counter] : 0;
    }
}

std::string RegisterBar::buildMask() {
    const int columns = m_edit.visibleColumns();
    std::string mask;
    int lineLength = 0, hidden = 0;
    m_ranges.resize(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const RegisterEntry& entry = m_entries[i];
        std::string item;
        if (entry.name == kBreak) {
            if (lineLength > 0) item = "\n";
            lineLength = 0;
            const int at = static_cast<int>(mask.size()) - hidden + 1;
            m_ranges[i] = {at, at};
            mask += item;
            continue;
        }
        std::string name = entry.name;
        int added = 0;
        escapedLength(entry.name, added);
        MaskedEdit::escapeForMask(name);
        item = name + "=";
        const int pad =
            entry.fieldWidth - static_cast<int>(entry.value.size()) - static_cast<int>(entry.name.size()) - 1;
        if (pad > 0) item.append(pad, ' ');
        const int prefix = static_cast<int>(item.size()) - added;
        item.append(entry.value.size(), 'H');
        const int shown = static_cast<int>(item.size()) - added;
        if (lineLength + shown > columns && !mask.empty() && lineLength > 0) {
            mask += "\n";
            lineLength = 0;
        }
        const int first = static_cast<int>(mask.size()) - hidden + prefix;
        m_ranges[i] = {first, first + static_cast<int>(entry.value.size())};
        lineLength += shown;
        hidden += added;
        mask += item;
        if (i + 1 < m_entries.size()) {
            if (lineLength + 2 <= columns) mask += "  ";
            lineLength += 2;
        }
    }
    return mask;
}

std::string RegisterBar::buildValueText() const {
    std::string text;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (i) text += ' ';
        text += m_entries[i].value;
    }
    return text;
}

void RegisterBar::markChangedValues() {
    if (m_ranges.size() != m_entries.size()) return;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].changed) m_edit.setCharColour(m_ranges[i].first, m_ranges[i].second, kRed);
}

void RegisterBar::redisplay() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    if (!m_entries.empty()) {
        m_edit.setMask(buildMask());
        m_edit.setText(buildValueText(), 0, false, true);
        markChangedValues();
    } else {
        m_edit.setPlainText(unavailableText("Register "));
    }
    invalidateWindow();
}

void RegisterBar::resize(int width, int height) {
    redisplay();
    BaseDebugBar::resize(width, height);
}

void RegisterBar::onEditNotify(int kind, int position) {
    if (kind != 0 || debugwin::targetRunning()) return;
    const std::string& text = m_edit.text();
    if (text.empty()) return;
    int at = std::min(position, static_cast<int>(text.size()) - 1);
    while (at >= 0 && text[at] != '=') --at;
    if (at < 0) return;
    int from = at - 1;
    while (from >= 0 && text[from] != ' ' && text[from] != '\n') --from;
    std::string name = text.substr(from + 1, at - from - 1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\n')) name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '\n')) name.erase(0, 1);
    const std::string value = m_edit.fieldText(m_edit.fieldStart(position));
    DebugAccess::current().writeRegisterText(name, trim(value));
}

// ---------------------------------------------------------------------------
// ClockBar

double ClockBar::secondsPerClock = 0;

ClockBar::ClockBar(DebugBarManager& manager, const std::string& title) : BaseDebugBar(manager, title, "ClockBar") {
    m_toolTip = "Clock";
    m_edit.setAutoAdvance(true);
    m_edit.notify = [this](int kind, int position) { onEditNotify(kind, position); };
    m_edit.afterEnter = [this] { this->manager().fetchVisibleBars(true); };
}

void ClockBar::clearData() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    const double frequency = DebugAccess::current().clockFrequency();
    // Without a frequency the time cannot be told: it reads 0.
    secondsPerClock = frequency > 0 ? 1.0 / frequency : 0.0;
}

std::string ClockBar::secondsText(double seconds) {
    std::string text;
    if (seconds == 0 || !std::isfinite(seconds)) {
        text = "0";
    } else {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.14e", seconds);
        std::string s = buffer;
        const std::size_t e = s.find('e');
        std::string mantissa = s.substr(0, e);
        const int exponent = std::atoi(s.c_str() + e + 1);
        if (exponent >= -4 && exponent <= 6) {
            std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, 14 - exponent), seconds);
            text = buffer;
            if (text.find('.') != std::string::npos) {
                while (text.back() == '0') text.pop_back();
                if (text.back() == '.') text.pop_back();
            }
        } else {
            if (mantissa.find('.') != std::string::npos) {
                while (mantissa.back() == '0') mantissa.pop_back();
                if (mantissa.back() == '.') mantissa.pop_back();
            }
            std::snprintf(buffer, sizeof buffer, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
            text = mantissa + buffer;
        }
    }
    if (text.size() > 9) {
        const std::size_t e = text.find('E');
        text = e != std::string::npos ? text.substr(0, 5) + text.substr(e) : text.substr(0, 8);
    }
    return text;
}

void ClockBar::fetchData(bool) {
    if (debugwin::sessionEnding()) return;
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    uint32_t count = 0;
    if (!DebugAccess::current().getClockCycles(count)) {
        setItemsFromText(std::string());
        return;
    }
    const long cycles = static_cast<int32_t>(count);
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "clocks = %4ld\rsecs = %s", cycles,
                  secondsText(static_cast<double>(cycles) * secondsPerClock).c_str());
    setItemsFromText(buffer);
}

void ClockBar::setItemsFromText(const std::string& source) {
    std::string text = source;
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    const bool first = m_items.empty();
    if (text.find('=') == std::string::npos) {
        m_items.clear();
        return;
    }
    std::size_t pos = 0;
    std::size_t i = 0;
    while (true) {
        const std::size_t eq = text.find('=', pos);
        if (eq == std::string::npos) break;
        std::string name = trim(text.substr(pos, eq - pos));
        std::size_t v = eq + 1;
        while (v < text.size() && text[v] == ' ') ++v;
        std::size_t e = v;
        while (e < text.size() && text[e] != ' ') ++e;
        std::string value = text.substr(v, e - v);
        if (i == 0 && value.size() < 10) value.append(10 - value.size(), ' ');
        if (first) {
            std::string lower = name;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == "secs") name = "seconds";
            m_items.push_back({name, value, false});
        } else if (i < m_items.size()) {
            m_items[i].changed = m_items[i].value != value;
            m_items[i].value = value;
        }
        ++i;
        pos = e;
    }
}

std::string ClockBar::buildMaskText() {
    const int width = m_edit.visibleColumns();
    std::string mask;
    int lineLength = 0;
    int shownLength = 0;  // displayed characters so far
    m_spans.clear();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const ClockItem& item = m_items[i];
        std::string name = item.name;
        MaskedEdit::escapeForMask(name);
        std::string lower = item.name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = item.value;
        if (lower == "seconds") MaskedEdit::escapeForMask(value);
        else value = std::string(item.value.size(), '#');
        const std::string piece = name + "=" + value;
        const int displayed = static_cast<int>(item.name.size() + 1 + item.value.size());
        if (!mask.empty() && width < lineLength + displayed) {
            mask += "\n";
            ++shownLength;
            lineLength = 0;
        }
        const int start = shownLength + static_cast<int>(item.name.size()) + 1;
        m_spans.emplace_back(start, start + static_cast<int>(item.value.size()));
        mask += piece;
        shownLength += displayed;
        lineLength += displayed;
        if (i + 1 < m_items.size() && width >= lineLength + 2) {
            mask += "  ";
            shownLength += 2;
            lineLength += 2;
        }
    }
    return mask;
}

std::string ClockBar::buildValueText() const {
    std::string text;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (i) text += ' ';
        text += m_items[i].value;
    }
    return text;
}

void ClockBar::redisplay() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    if (!m_items.empty()) {
        m_edit.setMask(buildMaskText());
        // Blanks keep their positions: the counter is padded to its field.
        m_edit.setText(buildValueText(), 0, false, false);
        if (m_spans.size() == m_items.size())
            for (std::size_t i = 0; i < m_items.size(); ++i)
                if (m_items[i].changed) m_edit.setCharColour(m_spans[i].first, m_spans[i].second, kRed);
    } else {
        m_edit.setPlainText("Clock not supported.");
    }
    invalidateWindow();
}

void ClockBar::resize(int width, int height) {
    redisplay();
    BaseDebugBar::resize(width, height);
}

void ClockBar::onEditNotify(int kind, int position) {
    if (kind != 0) return;
    const std::string field = m_edit.fieldText(m_edit.fieldStart(position));
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    unsigned long value = 0;
    while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])))
        value = value * 10 + static_cast<unsigned long>(field[i++] - '0');
    DebugAccess::current().setClockCycles(std::to_string(value));
}
