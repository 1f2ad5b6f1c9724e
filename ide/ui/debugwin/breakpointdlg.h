// The Breakpoints dialog as a plain presenter: a snapshot of every
// breakpoint with its enabled state as it will be applied, the ones marked
// for removal, and OK applying both (Cancel applies nothing).
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

class Breakpoint;

class BreakpointDlg {
public:
    struct Row {
        int number = -1;
        std::string text;
        bool checked = false;
        bool selected = false;
        bool focused = false;
    };

    // "[%03d] " and the address text (else "%04x" of the address), the
    // path and line, or the path and symbol.
    static std::string rowText(int number, const Breakpoint& breakpoint);

    // Fills the rows from the breakpoint manager.
    void initDialog();
    std::vector<Row>& rows() { return m_rows; }
    const std::set<int>& removals() const { return m_removals; }

    void enableAll(bool enable);
    // The selected rows, marked for removal and taken out of the list.
    void removeSelected();
    void removeAll();
    // The focused row's source line: when goToSource shows it (path, line;
    // true when the file is open there and has the line), the dialog runs
    // its OK and true is answered; otherwise the dialog stays open.
    std::function<bool(const std::string& path, int line)> goToSource;
    bool goToCode();
    // Applies the removals, then each row's enabled state.
    void onOk();

private:
    std::vector<Row> m_rows;
    std::set<int> m_removals;
};
