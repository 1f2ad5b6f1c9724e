// The wx windows of the editor options: the "Editor" page (its controls as
// the page lays them out, the colour swatches and the sample as buttons
// that paint themselves), the options sheet that hosts it until the IDE's
// options hold all their pages, and the file extension group dialog.
#pragma once
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/propdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

#include "controlswx.h"
#include "optionspageeditor.h"

// A button that shows colours and a caption: the swatches and the sample.
// Frame styles: FRAME_PLAIN a plain frame, FRAME_NONE none, FRAME_PUSH a
// frame that shows pressed while the button is held.
class OptionsPageButtonWindow : public wxControl {
public:
    OptionsPageButtonWindow(wxWindow* parent, int id, const wxString& caption, const wxPoint& position,
                            const wxSize& size);
    void setBackColour(uint32_t colour);
    void setTextColour(uint32_t colour);
    // Stored; the next paint shows it.
    void setFrameStyle(int style) { m_frameStyle = style; }
    void setSampleFont(const EditorFontRecord& font);

    uint32_t backColour() const { return m_back; }
    uint32_t textColour() const { return m_text; }
    int frameStyle() const { return m_frameStyle; }
    const wxFont& sampleFont() const { return m_font; }

private:
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);

    uint32_t m_back = 0xFFFFFF;
    uint32_t m_text = 0;
    int m_frameStyle = FRAME_PUSH;
    wxFont m_font;
    bool m_held = false;
};

class OptionsPageEditorWindow : public wxPanel, public IOptionsPageEditorView {
public:
    OptionsPageEditorWindow(wxWindow* parent, OptionsPageEditor& page);
    ~OptionsPageEditorWindow() override;

    // IOptionsPageEditorView
    void setFileTypes(const std::vector<std::string>& names) override;
    void selectFileType(int index) override;
    void setColourItems(const std::vector<std::string>& names) override;
    void selectColourItem(int index) override;
    void showValues(const OptionsPageEditorValues& values) override;
    bool readValues(OptionsPageEditorValues& values) override;
    void enableControl(int id, bool enabled) override;
    void showDefaultFontCheck(bool visible) override;
    void setSwatch(int id, uint32_t colour, int frameStyle) override;
    void setSample(const EditorFontRecord& font, uint32_t textColour, uint32_t backColour, int frameStyle) override;
    bool chooseFont(EditorFontRecord& font) override;
    bool chooseColour(uint32_t& colour) override;
    void repaint() override;

    // Places the default font's box around its controls as well.
    bool Layout() override;

    OptionsPageEditor& page() { return m_page; }
    wxChoice* fileTypes() const { return m_fileTypes; }
    wxListCtrl* styles() const { return m_styles; }
    wxTextCtrl* tabSize() const { return m_tabSize; }
    wxRadioButton* insertSpaces() const { return m_insertSpaces; }
    wxRadioButton* keepTabs() const { return m_keepTabs; }
    OptionsPageButtonWindow* foreground() const { return m_foreground; }
    OptionsPageButtonWindow* background() const { return m_background; }
    OptionsPageButtonWindow* sample() const { return m_sample; }
    CheckableGroupBoxWindow* defaultFontBox() const { return m_defaultFont.get(); }

private:
    wxPoint at(int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); }
    wxSize sized(int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); }

    OptionsPageEditor& m_page;
    wxChoice* m_fileTypes = nullptr;
    wxTextCtrl* m_tabSize = nullptr;
    wxRadioButton* m_insertSpaces = nullptr;
    wxRadioButton* m_keepTabs = nullptr;
    wxCheckBox* m_autoIndent = nullptr;
    wxStaticText* m_fontLabel = nullptr;
    wxStaticText* m_sizeLabel = nullptr;
    wxListCtrl* m_styles = nullptr;
    wxCheckBox* m_defaultForeground = nullptr;
    wxCheckBox* m_defaultBackground = nullptr;
    OptionsPageButtonWindow* m_foreground = nullptr;
    OptionsPageButtonWindow* m_background = nullptr;
    OptionsPageButtonWindow* m_sample = nullptr;
    std::unique_ptr<CheckableGroupBoxWindow> m_defaultFont;
    wxSizer* m_fontArea = nullptr;  // the room of the default font's box
    bool m_filling = false;
};

// The options sheet with the Editor page: OK stores the page (a page that
// refuses keeps the sheet open), then the page's settings are applied.
class EditorOptionsSheet : public wxPropertySheetDialog {
public:
    explicit EditorOptionsSheet(wxWindow* parent);
    OptionsPageEditorWindow* editorPage() const { return m_window; }
    OptionsPageEditor& page() { return m_page; }
    // Shows the sheet modally; wxID_OK after the settings were applied.
    int run();

private:
    OptionsPageEditor m_page;
    OptionsPageEditorWindow* m_window = nullptr;
};

class AddFileGroupWindow : public wxDialog, public AddFileGroupDlg::View {
public:
    AddFileGroupWindow(wxWindow* parent, AddFileGroupDlg& dialog);
    std::string nameText() override;
    void endDialog(bool ok) override;
    wxTextCtrl* nameBox() const { return m_name; }

private:
    AddFileGroupDlg& m_dialog;
    wxTextCtrl* m_name = nullptr;
};

// Runs the file extension group dialog as a window.
class WxAddFileGroupHost : public AddFileGroupDlg::Host {
public:
    bool runAddFileGroupDlg(AddFileGroupDlg& dialog) override;
    static AddFileGroupWindow* running();
};
