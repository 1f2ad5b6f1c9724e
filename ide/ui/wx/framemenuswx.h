// The wx side of the frame's changing parts: the menu bar as the dynamic
// entries edit it, the Command Processor's command box, and the context menu
// of the docking area.
#pragma once
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <vector>

#include "framemenus.h"

class WxMenuBarEditor : public IMenuBarEditor {
public:
    explicit WxMenuBarEditor(wxFrame& frame) : m_frame(frame) {}
    int menuCount() override;
    int itemCount(int menu) override;
    int itemCommand(int menu, int position) override;
    std::string itemText(int menu, int position) override;
    void insertItem(int menu, int position, int command, const std::string& text) override;
    void insertSeparator(int menu, int position) override;
    void deleteItem(int menu, int position) override;
    void enableCommand(int command, bool enable) override;
    bool isCommandEnabled(int command) override;

private:
    wxMenu* menuAt(int menu);
    wxFrame& m_frame;
};

class WxCommandCombo : public ICommandComboView {
public:
    explicit WxCommandCombo(wxComboBox* box) : m_box(box) {}
    std::string text() override;
    void setText(const std::string& text) override;
    int count() override;
    std::string entry(int index) override;
    void insert(int index, const std::string& text) override;
    void remove(int index) override;
    void clear() override;
    bool exists() override;
    void focus() override;
    void forget() { m_box = nullptr; }

private:
    wxComboBox* m_box;
};

// The context menu's window menu, its commands sent to the frame.
wxMenu* buildContextMenu(const std::vector<ContextMenuEntry>& entries);
