// The editor options page, its sheet and the file extension group dialog.
#include "optionspageeditorwx.h"

#include <wx/button.h>
#include <wx/bookctrl.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/fontdlg.h>
#include <wx/msgdlg.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/valtext.h>

#include "wxtoolkit.h"

namespace {

// The pair wx and std8 converts between the page's UTF-8 strings and wx text. Every string that
// crosses between the two in this file goes through one of them.
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
std::string std8(const wxString& text) { return std::string(text.utf8_str()); }

// Builds a wx font from a record that may be incomplete. A size of zero or less takes the
// fallback's point size, and an empty face leaves the choice to the system within the fixed-width
// family. Of a longer face name only the first 31 bytes are used.
wxFont fontOf(const EditorFontRecord& record, const wxFont& fallback) {
    wxFontInfo info(record.size > 0 ? record.size : fallback.GetPointSize());
    info.Family(wxFONTFAMILY_MODERN).Bold(record.bold).Italic(record.italic);
    if (!record.face.empty()) info.FaceName(wx(record.face.substr(0, 31)));
    return wxFont(info);
}

// The group dialog now running, or null. It points to a window on the stack of runAddFileGroupDlg,
// which sets it and puts the earlier value back; nobody may delete it or keep it.
AddFileGroupWindow* g_groupWindow = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// OptionsPageButtonWindow

OptionsPageButtonWindow::OptionsPageButtonWindow(wxWindow* parent, int id, const wxString& caption,
                                                 const wxPoint& position, const wxSize& size)
    : wxControl(parent, id, position, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
    SetLabel(caption);
    // onPaint covers the whole client area itself, so the system need not erase it first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_font = GetFont();
    Bind(wxEVT_PAINT, &OptionsPageButtonWindow::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &OptionsPageButtonWindow::onMouse, this);
    Bind(wxEVT_LEFT_UP, &OptionsPageButtonWindow::onMouse, this);
    // The second press of two quick clicks arrives as a double click and not as another LEFT_DOWN.
    // Without this line, every second fast click would be lost.
    Bind(wxEVT_LEFT_DCLICK, &OptionsPageButtonWindow::onMouse, this);
    // The system can take the mouse away, for example when another window comes up. The press is
    // then dropped without a click, and the button is drawn released.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        m_held = false;
        Refresh();
    });
}

void OptionsPageButtonWindow::setBackColour(uint32_t colour) {
    m_back = colour;
    Refresh();
}

void OptionsPageButtonWindow::setTextColour(uint32_t colour) {
    m_text = colour;
    Refresh();
}

// The fallback is the control's own font, not the sample font set last, so a record without a size
// gives the same result whatever was shown before.
void OptionsPageButtonWindow::setSampleFont(const EditorFontRecord& font) {
    m_font = fontOf(font, GetFont());
    Refresh();
}

// Paints from back to front: the parent's background, the native button if there is a frame, the
// colour over its middle, then the caption. The sample and the two swatches are all drawn here and
// differ only in frame, colours and caption.
void OptionsPageButtonWindow::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    wxRect all(GetClientSize());
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    if (m_frameStyle != FRAME_NONE) {
        // Only the FRAME_PUSH style shows the pressed look while the mouse is held. The disabled
        // look is added for any frame style.
        const int flags = m_frameStyle == FRAME_PUSH && m_held ? static_cast<int>(wxCONTROL_PRESSED) : 0;
        wxRendererNative::Get().DrawPushButton(this, dc, all, IsEnabled() ? flags : flags | wxCONTROL_DISABLED);
    }
    // Leaves a rim of 2 pixels on which the frame stays visible: a control of 40 by 20 gets a
    // colour field of 36 by 16 starting at (2, 2).
    const wxRect inner = wxRect(all).Deflate(2);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColourOf(m_back)));
    dc.DrawRectangle(inner);
    const wxString caption = GetLabel();
    if (caption.empty()) return;
    dc.SetFont(m_font);
    dc.SetTextForeground(wxColourOf(m_text));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Keeps a large sample font from running over the frame. In a field 36 wide, a caption of 20
    // starts 8 pixels in; one of 50 starts at -7, so about the same amount is cut off at both
    // ends.
    dc.SetClippingRegion(inner);
    const wxSize extent = dc.GetTextExtent(caption);
    dc.DrawText(caption, inner.x + (inner.width - extent.x) / 2, inner.y + (inner.height - extent.y) / 2);
}

// Turns a press and release into a wxEVT_BUTTON with this control's id, so the page can bind it
// like a real button. The mouse is captured on the press, so the release arrives even when it
// happens outside; only a release inside the control counts as a click.
void OptionsPageButtonWindow::onMouse(wxMouseEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
        m_held = true;
        if (!HasCapture()) CaptureMouse();
        Refresh();
    } else if (type == wxEVT_LEFT_UP && m_held) {
        m_held = false;
        // The capture is given back before the click is sent, because the handler may open a modal
        // colour dialog, which could not get the mouse otherwise.
        if (HasCapture()) ReleaseMouse();
        Refresh();
        if (wxRect(GetClientSize()).Contains(event.GetPosition())) {
            wxCommandEvent click(wxEVT_BUTTON, GetId());
            click.SetEventObject(this);
            ProcessWindowEvent(click);
        }
    }
}

// ---------------------------------------------------------------------------
// OptionsPageEditorWindow

OptionsPageEditorWindow::OptionsPageEditorWindow(wxWindow* parent, OptionsPageEditor& page)
    : wxPanel(parent, wxID_ANY), m_page(page) {
    SetName("Editor");
    // Every control is a child of the page itself (the default font's box
    // finds the controls over it among the page's children); sizers place
    // them, each at least as large as its text needs.
    const int gap = FromDIP(6);
    // A new flags object for each use: Border changes the object it is called on, so a shared one
    // would carry borders over to other controls.
    auto centred = [] { return wxSizerFlags().CentreVertical(); };

    // File type and the advanced options.
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticText(this, wxID_ANY, "File Type:"), centred().Border(wxRIGHT, gap));
    m_fileTypes = new wxChoice(this, IDC_EDITOR_FILE_TYPE);
    m_fileTypes->SetMinSize(wxSize(sized(122, 14).x, -1));
    top->Add(m_fileTypes, wxSizerFlags(1).CentreVertical().Border(wxRIGHT, gap));
    auto* advanced = new wxButton(this, IDC_EDITOR_ADVANCED, "Advanced &Editor Options (all file types)...");
    top->Add(advanced, centred());

    // Tabs.
    auto* tabs = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, "Tabs"), wxVERTICAL);
    auto* tabRow = new wxBoxSizer(wxHORIZONTAL);
    tabRow->Add(new wxStaticText(this, wxID_ANY, "&Tab Size:"), centred().Border(wxRIGHT, gap));
    // The validator lets only digits be typed. It does not stop an empty box or a number that is
    // too large; readValues checks for those.
    m_tabSize = new wxTextCtrl(this, IDC_EDITOR_TAB_SIZE, "", wxDefaultPosition, wxDefaultSize, 0,
                               wxTextValidator(wxFILTER_DIGITS));
    // Makes the box wide enough for four digits, borders included. It is a matter of looks and
    // does not limit what can be entered.
    m_tabSize->SetMinSize(wxSize(m_tabSize->GetSizeFromTextSize(m_tabSize->GetTextExtent("0000").x).x, -1));
    tabRow->Add(m_tabSize, centred().Border(wxRIGHT, 2 * gap));
    auto* tabKinds = new wxBoxSizer(wxVERTICAL);
    // Opens the radio group that Keep Tabs joins, so setting either button clears the other;
    // showValues relies on this.
    m_insertSpaces = new wxRadioButton(this, IDC_EDITOR_INSERT_SPACES, "&Insert Spaces", wxDefaultPosition,
                                       wxDefaultSize, wxRB_GROUP);
    m_keepTabs = new wxRadioButton(this, IDC_EDITOR_KEEP_TABS, "&Keep Tabs");
    tabKinds->Add(m_insertSpaces);
    tabKinds->Add(m_keepTabs, wxSizerFlags().Border(wxTOP, 2));
    tabRow->Add(tabKinds, centred());
    tabs->Add(tabRow, wxSizerFlags().Border(wxALL, gap));
    m_autoIndent = new wxCheckBox(this, IDC_EDITOR_AUTO_INDENT, "&Auto Indent");
    tabs->Add(m_autoIndent, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap));

    // The colour groups.
    auto* styleGroup = new wxStaticBoxSizer(new wxStaticBox(this, IDC_EDITOR_STYLE_GROUP, "Syntax Style:"), wxVERTICAL);
    m_styles = new wxListCtrl(this, IDC_EDITOR_STYLES, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER | wxBORDER_SUNKEN);
    m_styles->AppendColumn("Color", wxLIST_FORMAT_LEFT, 200);
    // Room for the longest style names and several rows of them.
    m_styles->SetMinSize(wxSize(m_styles->GetTextExtent("Preprocessor Directives").x + FromDIP(40),
                                8 * m_styles->GetCharHeight() + FromDIP(12)));
    m_styles->SetSize(m_styles->GetMinSize());
    styleGroup->Add(m_styles, wxSizerFlags(1).Expand().Border(wxALL, gap));

    // Colours.
    auto* colours = new wxStaticBoxSizer(new wxStaticBox(this, IDC_EDITOR_COLOUR_GROUP, "Color Style"), wxVERTICAL);
    auto* colourGrid = new wxFlexGridSizer(3, gap, gap);
    // The height is the larger of the dialog's usual size and a line of text with some room, so
    // that the swatches do not shrink below the labels beside them when the font is large.
    const wxSize swatch(sized(28, 13).x, std::max(sized(28, 13).y, GetCharHeight() + FromDIP(8)));
    colourGrid->Add(new wxStaticText(this, IDC_EDITOR_FOREGROUND_LABEL, "Foreground:"), centred());
    m_foreground = new OptionsPageButtonWindow(this, IDC_EDITOR_FOREGROUND, "", wxDefaultPosition, swatch);
    m_foreground->SetMinSize(swatch);
    colourGrid->Add(m_foreground, centred());
    m_defaultForeground = new wxCheckBox(this, IDC_EDITOR_DEFAULT_FOREGROUND, "Use Default");
    colourGrid->Add(m_defaultForeground, centred());
    colourGrid->Add(new wxStaticText(this, IDC_EDITOR_BACKGROUND_LABEL, "Background:"), centred());
    m_background = new OptionsPageButtonWindow(this, IDC_EDITOR_BACKGROUND, "", wxDefaultPosition, swatch);
    m_background->SetMinSize(swatch);
    colourGrid->Add(m_background, centred());
    m_defaultBackground = new wxCheckBox(this, IDC_EDITOR_DEFAULT_BACKGROUND, "Use Default");
    colourGrid->Add(m_defaultBackground, centred());
    colours->Add(colourGrid, wxSizerFlags().Border(wxALL, gap));

    // The font: the box's caption check box chooses the default font, and
    // the controls over the box work while it is unticked.
    // Made at a size that holds its caption's check box; the sizer sets
    // the size it keeps.
    m_defaultFont = std::make_unique<CheckableGroupBoxWindow>(this, IDC_EDITOR_DEFAULT_FONT, "Default Font",
                                                              wxDefaultPosition, sized(135, 60));
    // The box carries a check box in its caption: its controls are placed
    // by a sizer of their own, and the box around them after each layout
    // (see Layout).
    auto* font = new wxBoxSizer(wxVERTICAL);
    m_fontLabel = new wxStaticText(this, IDC_EDITOR_FONT_LABEL, "Font: Courier, Bold, Italic", wxDefaultPosition,
                                   wxDefaultSize, wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    // As wide as a long face's name with its style.
    m_fontLabel->SetMinSize(wxSize(GetTextExtent("Font: DejaVu Sans Mono, Bold, Italic").x, -1));
    m_sizeLabel = new wxStaticText(this, IDC_EDITOR_SIZE_LABEL, "Size: 10");
    font->Add(m_fontLabel, wxSizerFlags().Expand());
    font->Add(m_sizeLabel, wxSizerFlags().Expand().Border(wxTOP, gap));
    font->Add(new wxButton(this, IDC_EDITOR_SELECT_FONT, "Select F&ont..."), wxSizerFlags().Border(wxTOP, gap));
    m_fontArea = new wxBoxSizer(wxVERTICAL);
    // Height kept free for the check box in the box's caption, inserted below as a spacer at the
    // top of the font area. With a button 20 high and a gap of 6 this makes 23 pixels. Without it
    // the font label would lie under the check box.
    const int caption = m_defaultFont->button()->GetBestSize().y + gap / 2;
    m_fontArea->Add(font, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap));
    m_fontArea->Insert(0, 0, caption);

    // The sample.
    auto* sampleGroup = new wxStaticBoxSizer(new wxStaticBox(this, IDC_EDITOR_SAMPLE_GROUP, "Sample"), wxVERTICAL);
    auto* reset = new wxButton(this, IDC_EDITOR_RESET_ALL, "Reset All");
    reset->Hide();
    reset->Disable();
    m_sample = new OptionsPageButtonWindow(this, IDC_EDITOR_SAMPLE, "Sample Text", wxDefaultPosition, sized(121, 38));
    m_sample->SetMinSize(sized(121, 38));
    m_sample->setFrameStyle(FRAME_NONE);
    sampleGroup->Add(m_sample, wxSizerFlags(1).Expand().Border(wxALL, gap));

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(tabs, wxSizerFlags().Expand());
    left->Add(styleGroup, wxSizerFlags(1).Expand().Border(wxTOP, gap));
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(colours, wxSizerFlags().Expand());
    right->Add(m_fontArea, wxSizerFlags().Expand().Border(wxTOP, gap));
    right->Add(sampleGroup, wxSizerFlags(1).Expand().Border(wxTOP, gap));
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(left, wxSizerFlags(1).Expand().Border(wxRIGHT, gap));
    columns->Add(right, wxSizerFlags(1).Expand());
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(top, wxSizerFlags().Expand().Border(wxALL, gap));
    whole->Add(columns, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap));
    SetSizer(whole);
    // The page's smallest size is what its texts need; the boxes below find
    // their controls by place, so the page is laid out before they look.
    SetMinSize(whole->GetMinSize());
    SetSize(whole->GetMinSize());
    Layout();

    // The box is set up only after the layout above and starts unticked. The check mark that
    // matches the settings comes later, through showValues.
    CCheckableGroupBox& box = m_defaultFont->box();
    box.setStyle(CCheckableGroupBox::STYLE_CHECKBOX);
    box.setGroupId(1);
    box.enableWhenUnchecked = true;
    box.setCheck(0);

    // The user's actions go to the page.
    m_fileTypes->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        if (!m_filling) m_page.onFileTypeChanged(e.GetSelection());
    });
    m_styles->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        if (!m_filling) m_page.onStyleSelected(static_cast<int>(e.GetIndex()), true);
    });
    // Command events travel from a child up to its parent, so binding on the panel by id catches
    // the real buttons and the drawn colour swatches alike.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.onSelectFont(); }, IDC_EDITOR_SELECT_FONT);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.onForegroundColour(); }, IDC_EDITOR_FOREGROUND);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.onBackgroundColour(); }, IDC_EDITOR_BACKGROUND);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.onAdvanced(); }, IDC_EDITOR_ADVANCED);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.onDefaultFont(); }, IDC_EDITOR_DEFAULT_FONT);
    // Both boxes lead to the same method, which is not told which one was clicked.
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_page.onUseDefaultColour(); }, IDC_EDITOR_DEFAULT_FOREGROUND);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_page.onUseDefaultColour(); }, IDC_EDITOR_DEFAULT_BACKGROUND);
    (void)advanced;

    // Must stay last: the page is given this window and may call any of the methods below, and
    // those use the controls without testing that they exist.
    m_page.onInitDialog(this);
}

// Runs the sizers first, because the font area's position and size are known only afterwards, and
// then fits the static box around that area. The box is in no sizer, so without this step it would
// keep its old place when the sheet is resized.
bool OptionsPageEditorWindow::Layout() {
    const bool done = wxPanel::Layout();
    // Layout is virtual and can be called by wx before the font controls are made; both pointers
    // are still null then. An area without size, as before the first real layout, is skipped as
    // well.
    if (m_fontArea && m_defaultFont) {
        const wxRect area(m_fontArea->GetPosition(), m_fontArea->GetSize());
        if (area.width > 0 && area.height > 0) m_defaultFont->staticBox()->SetSize(area);
    }
    return done;
}

OptionsPageEditorWindow::~OptionsPageEditorWindow() {
    // The box's helper goes before the windows it looks at.
    m_defaultFont.reset();
}

// Clearing the list also drops its selection, so selectFileType has to follow if an entry is to be
// shown as chosen.
void OptionsPageEditorWindow::setFileTypes(const std::vector<std::string>& names) {
    m_filling = true;
    m_fileTypes->Clear();
    for (const std::string& name : names) m_fileTypes->Append(wx(name));
    m_filling = false;
}

void OptionsPageEditorWindow::selectFileType(int index) {
    m_filling = true;
    m_fileTypes->SetSelection(index);
    m_filling = false;
}

// Item i is names[i], and that index is what the page receives in onStyleSelected. The selection
// is gone after the rebuild until selectColourItem sets one.
void OptionsPageEditorWindow::setColourItems(const std::vector<std::string>& names) {
    m_filling = true;
    m_styles->Freeze();
    m_styles->DeleteAllItems();
    for (std::size_t i = 0; i < names.size(); ++i) m_styles->InsertItem(static_cast<long>(i), wx(names[i]));
    m_styles->Thaw();
    m_filling = false;
}

// An index outside the list is ignored: with five items, 0 to 4 are accepted. A list control
// reports a selection made by code just like one made by the user, so m_filling is set to keep it
// from the page. The item gets the focus too, so that the arrow keys go on from there.
void OptionsPageEditorWindow::selectColourItem(int index) {
    if (index < 0 || index >= m_styles->GetItemCount()) return;
    m_filling = true;
    m_styles->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_styles->EnsureVisible(index);
    m_filling = false;
}

// Shows one set of values without changing the file type or the selected style. m_filling is not
// needed for the wx controls here: SetValue on check boxes and radio buttons and ChangeValue on
// the text send no events.
void OptionsPageEditorWindow::showValues(const OptionsPageEditorValues& values) {
    m_autoIndent->SetValue(values.autoIndent != 0);
    m_tabSize->ChangeValue(wxString::Format("%d", values.tabSize));
    // Only insertSpaces decides. values.keepTabs is not looked at, since the radio group clears
    // the other button.
    if (values.insertSpaces) m_insertSpaces->SetValue(true);
    else m_keepTabs->SetValue(true);
    m_fontLabel->SetLabel(wx(values.fontLabel));
    m_sizeLabel->SetLabel(wx(values.sizeLabel));
    m_defaultForeground->SetValue(values.useDefaultForeground != 0);
    m_defaultBackground->SetValue(values.useDefaultBackground != 0);
    m_defaultFont->box().setCheck(values.useDefaultFont ? 1 : 0);
}

// The tab size is checked before anything is written, so on false the caller's values are
// unchanged. The user has then seen the message and finds the wrong text selected, ready to be
// typed over.
bool OptionsPageEditorWindow::readValues(OptionsPageEditorValues& values) {
    const wxString text = m_tabSize->GetValue().Strip(wxString::both);
    long size = 0;
    // The number ends up in an int, so 2147483647 is the largest accepted. 2147483648 is refused
    // by the comparison where long has 64 bits, and by ToLong itself where it has 32.
    if (text.empty() || !text.IsNumber() || !text.ToLong(&size) || size > 0x7FFFFFFF) {
        wxMessageDialog box(wxGetTopLevelParent(this), "Please enter an integer.", "Velmora",
                            wxOK | wxICON_EXCLAMATION);
        box.ShowModal();
        m_tabSize->SetFocus();
        m_tabSize->SelectAll();
        return false;
    }
    values.tabSize = static_cast<int>(size);
    values.autoIndent = m_autoIndent->GetValue() ? 1 : 0;
    values.insertSpaces = m_insertSpaces->GetValue() ? 1 : 0;
    values.keepTabs = m_keepTabs->GetValue() ? 1 : 0;
    values.useDefaultForeground = m_defaultForeground->GetValue() ? 1 : 0;
    values.useDefaultBackground = m_defaultBackground->GetValue() ? 1 : 0;
    // Only a check state of exactly 1 counts as ticked.
    values.useDefaultFont = m_defaultFont->box().getCheck() == 1 ? 1 : 0;
    return true;
}

void OptionsPageEditorWindow::enableControl(int id, bool enabled) {
    // The id is looked up among this window's descendants, and an id that is not found is passed
    // over silently.
    if (wxWindow* control = FindWindow(id)) control->Enable(enabled);
}

void OptionsPageEditorWindow::showDefaultFontCheck(bool visible) { m_defaultFont->box().showButton(visible); }

void OptionsPageEditorWindow::setSwatch(int id, uint32_t colour, int frameStyle) {
    // Every id other than the foreground's means the background swatch.
    OptionsPageButtonWindow* swatch = id == IDC_EDITOR_FOREGROUND ? m_foreground : m_background;
    swatch->setFrameStyle(frameStyle);
    swatch->setBackColour(colour);
}

// The setters ask for a repaint one by one, but Refresh only marks the control as out of date, so
// the sample is normally painted once, with all the new values together.
void OptionsPageEditorWindow::setSample(const EditorFontRecord& font, uint32_t textColour, uint32_t backColour,
                                        int frameStyle) {
    m_sample->setFrameStyle(frameStyle);
    m_sample->setSampleFont(font);
    m_sample->setTextColour(textColour);
    m_sample->setBackColour(backColour);
}

// Lets the user change the font and returns true only if one was accepted. The record is written
// after the last test, so cancelling leaves it as it was.
bool OptionsPageEditorWindow::chooseFont(EditorFontRecord& font) {
    wxFontData data;
    data.SetInitialFont(fontOf(font, GetFont()));
    // A record carries a face, a size, bold and italic; underline, strike-out and colour would
    // have nowhere to go, so the dialog does not offer them.
    data.EnableEffects(false);
    data.SetAllowSymbols(false);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK) return false;
    const wxFont chosen = dialog.GetFontData().GetChosenFont();
    if (!chosen.IsOk()) return false;
    // Only the plain bold weight counts as bold; a semi-bold font is stored as not bold. A slanted
    // style, on the other hand, is stored as italic.
    font.bold = chosen.GetWeight() == wxFONTWEIGHT_BOLD;
    font.italic = chosen.GetStyle() != wxFONTSTYLE_NORMAL;
    font.size = chosen.GetPointSize();
    font.face = std8(chosen.GetFaceName());
    return true;
}

// colour is both the starting value and the result, converted by wxColourOf and back by
// colourValueOf. It is written only after OK.
bool OptionsPageEditorWindow::chooseColour(uint32_t& colour) {
    wxColourData data;
    data.SetColour(wxColourOf(colour));
    data.SetChooseFull(true);
    wxColourDialog dialog(this, &data);
    dialog.SetTitle("Color");
    if (dialog.ShowModal() != wxID_OK) return false;
    colour = colourValueOf(dialog.GetColourData().GetColour());
    return true;
}

void OptionsPageEditorWindow::repaint() { Refresh(); }

// ---------------------------------------------------------------------------
// EditorOptionsSheet

EditorOptionsSheet::EditorOptionsSheet(wxWindow* parent) {
    // The dialog is made with Create here in the body, since the book control that the page needs
    // as its parent exists only after this call. Without a parent the sheet belongs to the
    // toolkit's top window.
    Create(parent ? parent : WxToolkit::topWindow(), wxID_ANY, "Options");
    CreateButtons(wxOK | wxCANCEL);
    m_window = new OptionsPageEditorWindow(GetBookCtrl(), m_page);
    GetBookCtrl()->AddPage(m_window, "Editor", true);
    // Comes after AddPage so that the dialog takes its size from the page, whose smallest size was
    // fixed in its constructor.
    LayoutDialog();
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // A page that cannot store its settings keeps the sheet open.
            if (m_page.OnOK()) EndModal(wxID_OK);
        },
        wxID_OK);
}

// Works in two steps: OK first lets the page store its settings through OnOK, and apply runs only
// after the sheet has closed with wxID_OK. Cancelling reaches neither.
int EditorOptionsSheet::run() {
    const int result = ShowModal();
    if (result == wxID_OK) m_page.apply();
    return result;
}

// ---------------------------------------------------------------------------
// AddFileGroupWindow

AddFileGroupWindow::AddFileGroupWindow(wxWindow* parent, AddFileGroupDlg& dialog)
    : wxDialog(parent, wxID_ANY, "Add File Extension Group", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_dialog(dialog) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Group Name:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    // The name box widens with the dialog; the buttons keep to the bottom
    // right corner.
    m_name = new wxTextCtrl(this, 1248, "", wxDefaultPosition, ConvertDialogToPixels(wxSize(160, 12)));
    top->Add(m_name, 0, wxEXPAND | wxALL, 10);
    top->AddStretchSpacer();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    // OK, Cancel and the close box all go to m_dialog, and no event is skipped, so the window
    // stays open until m_dialog answers with endDialog. That lets it look at nameText and keep the
    // window up.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_dialog.onOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_dialog.onCancel(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_dialog.onCancel(); });
    CentreOnParent();
    m_name->SetFocus();
}

std::string AddFileGroupWindow::nameText() { return std8(m_name->GetValue()); }

void AddFileGroupWindow::endDialog(bool ok) {
    // onInitDialog runs before ShowModal, so a request to close can come when no modal loop is
    // running. It is ignored then, as EndModal would not be valid.
    if (IsModal()) EndModal(ok ? wxID_OK : wxID_CANCEL);
}

// Runs the dialog modally and returns true only for OK. The window lives on this stack frame, so
// dialog must not use the window pointer it got in onInitDialog once this call has returned.
bool WxAddFileGroupHost::runAddFileGroupDlg(AddFileGroupDlg& dialog) {
    // The cast is not checked at run time, so whoever sets dialog.parent must store a wxWindow
    // pointer there.
    wxWindow* parent = dialog.parent ? static_cast<wxWindow*>(dialog.parent) : WxToolkit::topWindow();
    AddFileGroupWindow window(parent, dialog);
    dialog.onInitDialog(&window);
    // The earlier value is kept and restored, not replaced by null, so that when one group dialog
    // opens over another, running() gives the outer one again after the inner one closes.
    AddFileGroupWindow* outer = g_groupWindow;
    g_groupWindow = &window;
    const int result = window.ShowModal();
    g_groupWindow = outer;
    return result == wxID_OK;
}

AddFileGroupWindow* WxAddFileGroupHost::running() { return g_groupWindow; }
