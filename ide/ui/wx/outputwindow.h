// The output bar's window: a tab strip at the bottom over six read-only text
// panes (wxStyledTextCtrl), each showing its pane presenter's text model.
#pragma once
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stc/stc.h>

#include "outputbar.h"

class OutputPaneWindow : public wxStyledTextCtrl, public IOutputPaneView {
public:
    OutputPaneWindow(wxWindow* parent, OutputBar& bar, int index, unsigned childId);

    // The pane's name: its caption and " Output" (the print job's name).
    std::string paneName() const;
    void appendText(const std::string& text) override;
    void clear() override;
    int caretLine() override;
    int caretColumn() override;
    bool hasSelection() override;
    int selectionFirstLine() override;
    void markLine(int line, int startColumn, int endColumn) override;
    void selectLine(int line) override;
    void setFocus() override;

private:
    BaseOutputCtrl* pane() const { return m_bar.getPane(m_index); }
    void onContextMenu(wxContextMenuEvent& event);
    // Ctrl+P and Ctrl+F1 print; Ctrl(+Shift)+Left and Right move by words;
    // Shift+Tab goes back to the previous tab stop.
    bool onControllerKey(wxKeyEvent& event);

    OutputBar& m_bar;
    int m_index;
};

class OutputBarWindow : public wxPanel, public IOutputBarView {
public:
    OutputBarWindow(wxWindow* parent, OutputBar& bar);

    IOutputPaneView* createPaneView(int index, const std::string& caption, unsigned childId) override;
    void activateTab(int index) override;
    int activeTab() override;

    wxNotebook* notebook() const { return m_tabs; }
    OutputPaneWindow* paneWindow(int index) const;

private:
    OutputBar& m_bar;
    wxNotebook* m_tabs;
};
