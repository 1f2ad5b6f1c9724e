// BaseEditCtrl: the base of the small rich-edit fields of the debug windows
// (address box, masked memory and clock fields, the UART text, plain boxes):
// a rich multi-line text control with a fixed-pitch 10 point font, the
// metrics of its font, a context menu holding only "&Print", and printing of
// its whole text with one-inch margins. RichEditPrintout is that print job.
#pragma once
#include <wx/font.h>
#include <wx/print.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "richeditprint.h"

class RichEditPrintout : public wxPrintout {
public:
    RichEditPrintout(const wxString& title, const std::string& text, const wxFont& font);
    void OnPreparePrinting() override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool OnPrintPage(int page) override;
    int pageCount() const { return static_cast<int>(m_starts.size()); }
    const RichEditPage& page() const { return m_page; }

private:
    wxFont printFont() const;

    std::string m_text;
    wxFont m_font;
    RichEditPage m_page;
    std::vector<std::string> m_printed;
    std::vector<std::size_t> m_starts;
    int m_lineHeight = 1;
};

class BaseEditCtrl : public wxTextCtrl {
public:
    BaseEditCtrl() = default;
    // Creates the field (rich and multi-line besides the given style) and
    // gives it the default font; false when either fails.
    bool create(wxWindow* parent, wxWindowID id, long style = 0, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    // "Courier" 10 point (the system's fixed-pitch face stands in).
    virtual bool applyDefaultFont();
    void setFontAndHeight(const wxFont& font, bool redraw);
    int charHeight() const { return m_charHeight; }
    int charWidth() const { return m_charWidth; }

    // The window told of edits (the subclass's), and the print job's name.
    wxWindow* owner() const { return m_owner; }
    void setOwner(wxWindow* owner) { m_owner = owner; }
    const std::string& printTitle() const { return m_printTitle; }
    void setPrintTitle(const std::string& title) { m_printTitle = title; }

    // The whole text through the print dialog; nothing for an empty field.
    void printText();
    // The context menu's one item.
    static const char* printMenuText() { return "&Print"; }

protected:
    // P and F1 print (whatever modifier is held); true when the key was
    // taken. A field with keys of its own (the address box) overrides it.
    virtual bool preTranslateKey(wxKeyEvent& event);

private:
    void onRightUp(wxMouseEvent& event);

    wxWindow* m_owner = nullptr;
    std::string m_printTitle;
    int m_charHeight = 0;
    int m_charWidth = 0;
};

// Sets a window's text; an absent text empties it.
void setWindowTextFromString(wxWindow* window, const char* text);

// The keys that print a debug window's field: P and F1, no modifier asked.
bool isPrintKey(const wxKeyEvent& event);
// The text through the print dialog as the field's print job (one-inch
// margins, the field's font); nothing for an empty text.
void printFieldText(wxWindow* parent, const std::string& title, const std::string& text, const wxFont& font);
// The field prints on its keys, before the main window's own use of them
// (F1 is its help, Ctrl+P its File > Print); title and text are asked
// when the key comes.
void bindPrintKeys(wxWindow* field, std::function<std::string()> title, std::function<std::string()> text);
