// "System Clocks Used in The Application": the list of system-clock
// frequencies an application uses, one of them marked as the default.
//
// The presenter holds the list as fields (rows in Hz as typed, the marked
// row); a view mirrors them.
#pragma once
#include <functional>
#include <string>
#include <vector>

class XtTarget;

class ConfigureKelbFreqDlg {
public:
    static constexpr unsigned kLargestSystemClock = 25000000;

    explicit ConfigureKelbFreqDlg(XtTarget* target) : m_target(target) {}

    // Fills the rows from a stored list ("," separated, empty places
    // dropped) and marks the first row reading as the default frequency.
    void load(const std::string& listText, int defaultFrequency);
    // The list text OK stores: the rows joined by ",", outer commas and
    // blanks trimmed.
    std::string listText() const;
    int markedFrequency() const;

    void onInitDialog();
    // Whether an edited row text is accepted; a refusal shows a message box.
    bool validateRowText(int row, const std::string& text);
    void addItem();
    void moveItemUp();
    void moveItemDown();
    void deleteSelected();
    bool onOK();

    std::vector<std::string> rows;
    int marked = 0;
    int selected = -1;
    // Message boxes shown: caption and text.
    std::vector<std::pair<std::string, std::string>> messages;

private:
    bool acceptRowText(const std::string& text);
    XtTarget* m_target;
};
