// OptionsPageEditor: the "Editor" page of the IDE options. For each editor
// language ("file type") it edits the tab and indent settings and the
// colours and fonts of the language's colour groups, on a copy of the
// languages taken when the page is made. apply, after the options' OK,
// puts the copy back into EditorLangConfig, pushes fonts, colours, tab size
// and auto-indent into the read-only panes' configurations of the same
// names, and tells every open view to take its settings again (hints 102
// and 110). Cancel leaves EditorLangConfig as it was.
//
// The page window (IOptionsPageEditorView) holds the controls; the page
// reads and writes their values as one record, as a dialog's data exchange
// does. "Advanced Editor Options" opens through the maker the options
// dialogs register.
//
// AddFileGroupDlg is the small dialog that asks for the name of a new file
// extension group.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editorlangconfig.h"

// Control ids of the page.
enum : int {
    IDC_EDITOR_FILE_TYPE = 1254,
    IDC_EDITOR_ADVANCED = 1703,
    IDC_EDITOR_TAB_SIZE = 1028,
    IDC_EDITOR_INSERT_SPACES = 1015,
    IDC_EDITOR_KEEP_TABS = 1016,
    IDC_EDITOR_AUTO_INDENT = 1005,
    IDC_EDITOR_SAMPLE_GROUP = 1751,
    IDC_EDITOR_RESET_ALL = 1649,
    IDC_EDITOR_SELECT_FONT = 1027,
    IDC_EDITOR_DEFAULT_FONT = 1749,
    IDC_EDITOR_FONT_LABEL = 1650,
    IDC_EDITOR_SIZE_LABEL = 1651,
    IDC_EDITOR_STYLE_GROUP = 1670,
    IDC_EDITOR_STYLES = 1245,
    IDC_EDITOR_FOREGROUND_LABEL = 1664,
    IDC_EDITOR_BACKGROUND_LABEL = 1665,
    IDC_EDITOR_DEFAULT_FOREGROUND = 1647,
    IDC_EDITOR_DEFAULT_BACKGROUND = 1648,
    IDC_EDITOR_FOREGROUND = 1246,
    IDC_EDITOR_BACKGROUND = 1247,
    IDC_EDITOR_COLOUR_GROUP = 1752,
    IDC_EDITOR_SAMPLE = 1753,
};

// A font as the page keeps it.
struct EditorFontRecord {
    std::string face;
    int32_t size = 0;
    bool italic = false;
    bool bold = false;
    bool operator==(const EditorFontRecord& o) const {
        return face == o.face && size == o.size && italic == o.italic && bold == o.bold;
    }
};

// Colours (0x00BBGGRR) and the automatic flags: byte 0 of flags the
// automatic foreground, byte 1 the automatic background.
struct EditorColourRecord {
    uint32_t foreground = 0;
    uint32_t background = 0xFFFFFF;
    uint32_t flags = 0;
    bool foregroundAutomatic() const { return (flags & 0xFF) != 0; }
    bool backgroundAutomatic() const { return (flags & 0xFF00) != 0; }
};

// The values of the page's controls, read and written together.
struct OptionsPageEditorValues {
    int autoIndent = 0;
    int tabSize = 3;
    int insertSpaces = 0;
    int keepTabs = 1;
    std::string fontLabel = "Font: ";
    std::string sizeLabel = "Size: ";
    int useDefaultForeground = 0;
    int useDefaultBackground = 0;
    int useDefaultFont = 0;
};

// The colour swatches' frames: a plain frame, none, one that shows pressed.
enum : int { FRAME_PLAIN = 0, FRAME_NONE = 1, FRAME_PUSH = 2 };

class IOptionsPageEditorView {
public:
    virtual ~IOptionsPageEditorView() = default;
    // The file types of combo box 1254, and its selection.
    virtual void setFileTypes(const std::vector<std::string>& names) = 0;
    virtual void selectFileType(int index) = 0;
    // The colour groups of list 1245 (filled with its redrawing off), and
    // the selected entry.
    virtual void setColourItems(const std::vector<std::string>& names) = 0;
    virtual void selectColourItem(int index) = 0;
    // The data exchange: the values into the controls, and back (false when
    // a field cannot be read: the tab size must be a number).
    virtual void showValues(const OptionsPageEditorValues& values) = 0;
    virtual bool readValues(OptionsPageEditorValues& values) = 0;
    virtual void enableControl(int id, bool enabled) = 0;
    // The check box in the caption of "Default Font" (1749).
    virtual void showDefaultFontCheck(bool visible) = 0;
    // A colour swatch (1246, 1247) and the sample (1753).
    virtual void setSwatch(int id, uint32_t colour, int frameStyle) = 0;
    virtual void setSample(const EditorFontRecord& font, uint32_t textColour, uint32_t backColour, int frameStyle) = 0;
    // The system's font and colour dialogs, started from the value; true on
    // OK with the choice in it.
    virtual bool chooseFont(EditorFontRecord& font) = 0;
    virtual bool chooseColour(uint32_t& colour) = 0;
    virtual void repaint() = 0;
};

class OptionsPageEditor {
public:
    // The working copy of the languages, taken now.
    OptionsPageEditor();

    bool onInitDialog(IOptionsPageEditorView* view);
    // The page's OK: the visible settings into the copy; false when the
    // controls could not be read (the sheet stays open).
    bool OnOK();
    // After the sheet's OK: the copy becomes the editor's settings.
    void apply();

    // Command handlers.
    void onSelectFont();
    void onFileTypeChanged(int index);
    void onForegroundColour();
    void onBackgroundColour();
    void onUseDefaultColour();
    // List 1245: an entry's state changed (selected or not).
    int onStyleSelected(int index, bool selected);
    void onAdvanced();
    void onDefaultFont();

    // The steps, as the handlers use them.
    void fillFileTypes();
    void loadGeneral(const EditorLanguage& language);
    void loadColourList(const EditorLanguage& language);
    void loadStyle();
    void showFont(const EditorFontRecord& font, bool useDefault, bool allowOwn);
    void loadColours(const EditorColourRecord& colours);
    void updateColourButtons();
    void updateSample();
    bool saveCurrent();
    void storeGeneral();
    void storeStyle();

    // The page's state.
    OptionsPageEditorValues values;
    std::string shownFace;
    int32_t shownSize = 0;
    int shownBold = 0;
    int shownItalic = 0;
    bool pageInitialised = false;
    std::map<std::string, EditorLanguage> languages;
    EditorFontRecord currentFont;
    EditorColourRecord ownColours;
    EditorColourRecord defaultColours;
    EditorFontRecord defaultFont;
    bool isDefaultItem = false;
    // The entries shown in the combo box and the list.
    std::vector<std::string> fileTypes;
    std::vector<std::string> styleNames;

    // Kept between openings of the options during one run.
    static int lastFileTypeIndex;
    static int lastStyleIndex;

private:
    EditorLanguage* currentLanguage();
    void showValues();
    bool readValues();

    IOptionsPageEditorView* m_view = nullptr;
};

// "Advanced Editor Options": the options dialogs register the maker that
// runs it modally; the page's button is off without one.
using AdvancedEditorOptionsMaker = std::function<int()>;
void setAdvancedEditorOptionsMaker(AdvancedEditorOptionsMaker maker);
bool hasAdvancedEditorOptionsMaker();

// The memory windows reload their changed-value colour after the editor's
// colours change; they register how.
void setChangedValueColourLoader(std::function<void()> loader);

// The page's notion of the group the sample and the defaults come from.
bool isDefaultColourGroup(const EditorColorGroup& group);

class AddFileGroupDlg {
public:
    // The window: the name box and the end of the dialog.
    class View {
    public:
        virtual ~View() = default;
        virtual std::string nameText() = 0;
        virtual void endDialog(bool ok) = 0;
    };
    class Host {
    public:
        virtual ~Host() = default;
        // Runs the dialog modally; true on OK.
        virtual bool runAddFileGroupDlg(AddFileGroupDlg& dialog) = 0;
    };
    static void setHost(Host* host);

    explicit AddFileGroupDlg(void* parent = nullptr) : parent(parent) {}
    // 1 (OK) or 2 (Cancel); Cancel without a host.
    int doModal();
    void onInitDialog(View* view) { m_view = view; }
    // The name as typed, no trimming and no check.
    void onOK();
    void onCancel();

    std::string groupName;
    void* parent;

private:
    View* m_view = nullptr;
};
