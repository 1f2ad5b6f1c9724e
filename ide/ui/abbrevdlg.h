// AbbrevDlg: the modeless "Abbreviations" dialog and the expansion of the
// abbreviation under the caret (Ctrl+B).
//
// Abbreviations live in the user's "Abbrev.ini" (the per-user folder; it
// starts as a copy of the installation's config/Abbrev.ini when there is
// one): one section per abbreviation, its lines the expansion's lines, read
// and written through the profile engine (lines whole, empty lines and
// comments skipped). The presenter is plain C++ over IAbbrevDlgView.
#pragma once
#include <string>
#include <vector>

class IDEView;

// The dialog's controls.
enum : int {
    ABBREV_BUTTON_ADD = 1246,
    ABBREV_BUTTON_INSERT = 1247,
    ABBREV_BUTTON_REMOVE = 1713,
    ABBREV_BUTTON_SAVE = 1718,
};

constexpr std::size_t kAbbrevNameLimit = 24;
constexpr std::size_t kAbbrevExpansionLimit = 3072;

class IAbbrevDlgView {
public:
    virtual ~IAbbrevDlgView() = default;
    virtual void setNames(const std::vector<std::string>& names) = 0;
    // -1 selects nothing.
    virtual void selectName(int index) = 0;
    virtual int selectedName() const = 0;
    virtual std::string nameText() const = 0;
    virtual std::string expansionText() const = 0;
    virtual void setExpansionText(const std::string& text) = 0;
    virtual void enableButton(int button, bool on) = 0;
    virtual void focusName() = 0;
    virtual void hide() = 0;
    // A message box with the exclamation icon; yesNo asks, answering true for Yes.
    virtual bool message(const std::string& text, bool yesNo) = 0;
};

// The characters the abbreviation box refuses: the space and punctuation.
bool isRefusedAbbrevChar(unsigned char c);

class AbbrevDlg {
public:
    AbbrevDlg() = default;

    // The window's view, set while the window exists.
    void setView(IAbbrevDlgView* view) { m_view = view; }
    IAbbrevDlgView* view() const { return m_view; }
    // The file, made when missing; "" (after the message) when it cannot be.
    std::string getAbbrevFilePath();
    std::vector<std::string> names() const { return m_names; }

    bool fillNames();
    // The expansion's lines, each followed by "\r\n"; false when the
    // abbreviation yields nothing.
    bool readExpansion(const std::string& name, std::string& text);
    bool writeExpansion(const std::string& name, const std::string& text);
    void loadAbbreviations();

    // The dialog's events.
    void onListOpened();
    void onListClosedWithoutSelection();
    void onNameChosen();
    void onNameEdited();
    void onNameFocusLost();
    void onExpansionEdited();
    void onExpansionLimit();
    void onAdd();
    void onSave();
    void onRemove();
    void onInsertInFile();

    // Ctrl+B: the word around the caret of the active source view replaced
    // by its expansion in one undo step, when it is an abbreviation.
    void expandAtCaret();

    // What the dialog asks of the frame; the test gives its own.
    IDEView* (*activeSourceView)() = nullptr;

    bool expansionModified = false;
    bool nameMatches = false;

private:
    bool sourceViewActive() const { return activeSourceView && activeSourceView(); }
    void insertInto(IDEView* view, const std::string& expansion);
    IAbbrevDlgView* m_view = nullptr;
    std::vector<std::string> m_names;
    std::string m_path;
};
