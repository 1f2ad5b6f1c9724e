#include "kelbfreqdlg.h"

#include <cstdio>
#include <cstdlib>

#include "xttarget.h"

namespace {
int readDecimal(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }
}  // namespace

void ConfigureKelbFreqDlg::load(const std::string& listText, int defaultFrequency) {
    rows.clear();
    std::string current;
    for (char c : listText + ",") {
        if (c == ',') {
            if (!current.empty()) rows.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    marked = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (readDecimal(rows[i]) == defaultFrequency) {
            marked = static_cast<int>(i);
            break;
        }
}

std::string ConfigureKelbFreqDlg::listText() const {
    std::string text;
    for (const auto& row : rows) text += row + ",";
    auto first = text.find_first_not_of(" ,");
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(" ,");
    return text.substr(first, last - first + 1);
}

int ConfigureKelbFreqDlg::markedFrequency() const {
    if (marked < 0 || marked >= static_cast<int>(rows.size())) return 0;
    return readDecimal(rows[marked]);
}

void ConfigureKelbFreqDlg::onInitDialog() {
    std::string list;
    int frequency = 0;
    if (m_target) {
        m_target->getStringValue(XVAL_FREQUENCIES, list);
        m_target->getIntValue(XVAL_FREQUENCY, frequency);
    }
    load(list, frequency);
}

bool ConfigureKelbFreqDlg::validateRowText(int row, const std::string& text) {
    bool refused = !acceptRowText(text);
    if (!refused) {
        if (row >= 0 && row < static_cast<int>(rows.size())) rows[row] = text;
        return true;
    }
    // A refused row that was just added (still empty) goes away again.
    if (row >= 0 && row < static_cast<int>(rows.size()) && rows[row].empty()) {
        rows.erase(rows.begin() + row);
        if (selected >= static_cast<int>(rows.size())) selected = static_cast<int>(rows.size()) - 1;
    }
    return false;
}

bool ConfigureKelbFreqDlg::acceptRowText(const std::string& text) {
    int value = readDecimal(text);
    char buffer[160];
    if (static_cast<unsigned>(value) > kLargestSystemClock) {
        std::snprintf(buffer, sizeof buffer, "%i HZ is invalid. System clock should be equal to or less than %i HZ",
                      value, static_cast<int>(kLargestSystemClock));
        messages.emplace_back("Frequency Input Error", buffer);
        return false;
    }
    for (const auto& other : rows)
        if (readDecimal(other) == value) {
            std::snprintf(buffer, sizeof buffer, "%i HZ already exists!", value);
            messages.emplace_back("Warning", buffer);
            return false;
        }
    return true;
}

void ConfigureKelbFreqDlg::addItem() {
    int at = selected >= 0 && selected < static_cast<int>(rows.size()) ? selected + 1 : static_cast<int>(rows.size());
    rows.insert(rows.begin() + at, std::string());
    selected = at;
}

void ConfigureKelbFreqDlg::moveItemUp() {
    if (selected <= 0 || selected >= static_cast<int>(rows.size())) return;
    std::swap(rows[selected], rows[selected - 1]);
    --selected;
}

void ConfigureKelbFreqDlg::moveItemDown() {
    if (selected < 0 || selected + 1 >= static_cast<int>(rows.size())) return;
    std::swap(rows[selected], rows[selected + 1]);
    ++selected;
}

void ConfigureKelbFreqDlg::deleteSelected() {
    if (selected < 0 || selected >= static_cast<int>(rows.size())) return;
    rows.erase(rows.begin() + selected);
    if (selected >= static_cast<int>(rows.size())) selected = static_cast<int>(rows.size()) - 1;
}

bool ConfigureKelbFreqDlg::onOK() {
    if (m_target) {
        m_target->setStringValue(XVAL_FREQUENCIES, listText(), true);
        m_target->setIntValue(XVAL_FREQUENCY, markedFrequency(), true);
    }
    return true;
}
