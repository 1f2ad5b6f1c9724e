// The editor options page and the file extension group dialog.
#include "optionspageeditor.h"

#include <algorithm>

#include "editorframe.h"
#include "editorkit.h"
#include "xustring.h"

// Lets the user edit fonts, colours and tab settings per file type on a private copy of the
// language settings, taken when the page is built. Selecting a file type or style loads it into
// the page's working fields and the view; leaving it, or pressing OK, stores those fields back
// into the copy. Until apply runs, the shared configuration is untouched; apply then replaces it,
// carries the settings into the kit's languages and has the open views refresh. The two selection
// indices are static, so the page reopens where it was left. The file group dialog at the end is
// separate and runs through an installed host.
int OptionsPageEditor::lastFileTypeIndex = -1;
// An index into styleNames that is kept when the file type changes, so it may lie beyond the new
// list. loadStyle and storeStyle check the range and do nothing in that case.
int OptionsPageEditor::lastStyleIndex = 0;

namespace {

const char* const kEditorPrefix = "Editor\\";

// Being a local static, the maker is constructed on first use, so one may be installed even during
// the static initialisation of another source file.
AdvancedEditorOptionsMaker& advancedMaker() {
    static AdvancedEditorOptionsMaker maker;
    return maker;
}

std::function<void()>& changedValueColourLoader() {
    static std::function<void()> loader;
    return loader;
}

// Borrowed: it is never deleted here and has to stay alive while dialogs may be opened.
AddFileGroupDlg::Host* g_groupHost = nullptr;

EditorFontRecord fontOf(const EditorColorGroup& g) { return {g.fontFace, g.fontSize, g.fontItalic, g.fontBold}; }

EditorColourRecord coloursOf(const EditorColorGroup& g) {
    EditorColourRecord c;
    c.foreground = g.foreground;
    c.background = g.background;
    // Bit 0 marks an automatic foreground and bit 8 an automatic background; with both automatic
    // the flags are 0x0101.
    c.flags = (g.foregroundAutomatic ? 0x01u : 0u) | (g.backgroundAutomatic ? 0x0100u : 0u);
    return c;
}

// The result points into the language's own vector and is valid only until its groups are added,
// removed or replaced. Case is ignored and the first match wins.
const EditorColorGroup* findGroup(const EditorLanguage& language, const std::string& displayName) {
    for (const EditorColorGroup& g : language.colorGroups)
        if (XuString::equalsNoCase(g.displayName, displayName)) return &g;
    return nullptr;
}

}  // namespace

void setAdvancedEditorOptionsMaker(AdvancedEditorOptionsMaker maker) { advancedMaker() = std::move(maker); }
bool hasAdvancedEditorOptionsMaker() { return static_cast<bool>(advancedMaker()); }
void setChangedValueColourLoader(std::function<void()> loader) { changedValueColourLoader() = std::move(loader); }

bool isDefaultColourGroup(const EditorColorGroup& group) {
    return XuString::equalsNoCase(group.displayName, "Default") || XuString::equalsNoCase(group.section, "Text");
}

// ---------------------------------------------------------------------------
// Building and showing

OptionsPageEditor::OptionsPageEditor() {
    // Black on white until the first style is loaded.
    ownColours.foreground = 0;
    ownColours.background = 0xFFFFFF;
    EditorLangConfig* config = EditorLangConfig::acquire();
    // A full copy, so that edits which are never applied leave the shared settings alone.
    languages = config->languages;
    EditorLangConfig::release();
}

void OptionsPageEditor::showValues() {
    if (m_view) m_view->showValues(values);
}

bool OptionsPageEditor::readValues() {
    if (!m_view) return true;
    // The view reads into a copy, so a refused read cannot leave the page's values half changed.
    // Without a view the present values count as read.
    OptionsPageEditorValues read = values;
    if (!m_view->readValues(read)) return false;
    values = read;
    return true;
}

EditorLanguage* OptionsPageEditor::currentLanguage() {
    if (lastFileTypeIndex < 0 || lastFileTypeIndex >= static_cast<int>(fileTypes.size())) return nullptr;
    // fillFileTypes cut the prefix off for display, so it goes back on for the lookup: "C Files"
    // becomes the key "Editor\C Files". The pointer leads into the page's own map, which is how
    // the store methods change the copy.
    auto it = languages.find(kEditorPrefix + fileTypes[lastFileTypeIndex]);
    return it == languages.end() ? nullptr : &it->second;
}

bool OptionsPageEditor::onInitDialog(IOptionsPageEditorView* view) {
    m_view = view;
    // The button for the advanced options is usable only when something was installed to open
    // them.
    if (m_view) m_view->enableControl(IDC_EDITOR_ADVANCED, hasAdvancedEditorOptionsMaker());
    fillFileTypes();
    pageInitialised = true;
    return true;
}

void OptionsPageEditor::fillFileTypes() {
    fileTypes.clear();
    for (const auto& [section, language] : languages) {
        std::string name = section;
        if (name.rfind(kEditorPrefix, 0) == 0) name = name.substr(std::string(kEditorPrefix).size());
        fileTypes.push_back(name);
    }
    if (m_view) m_view->setFileTypes(fileTypes);
    // An index remembered from an earlier page is kept as long as it still fits the list.
    if (lastFileTypeIndex < 0 || lastFileTypeIndex >= static_cast<int>(fileTypes.size())) {
        // "C Files" first; without it the first file type.
        lastFileTypeIndex = fileTypes.empty() ? -1 : 0;
        for (std::size_t i = 0; i < fileTypes.size(); ++i)
            if (XuString::equalsNoCase(fileTypes[i], "C Files")) lastFileTypeIndex = static_cast<int>(i);
    }
    if (lastFileTypeIndex < 0) return;
    if (m_view) m_view->selectFileType(lastFileTypeIndex);
    if (EditorLanguage* language = currentLanguage()) {
        loadGeneral(*language);
        loadColourList(*language);
    }
    // The two boxes are opposites; this also holds when no language was found to load.
    values.keepTabs = values.insertSpaces ? 0 : 1;
    showValues();
}

// Fills the values without showing them; the callers do that once everything is loaded.
void OptionsPageEditor::loadGeneral(const EditorLanguage& language) {
    values.autoIndent = language.autoIndent ? 1 : 0;
    values.insertSpaces = language.replaceTabs ? 1 : 0;
    values.keepTabs = values.insertSpaces ? 0 : 1;
    values.tabSize = language.tabSize;
}

void OptionsPageEditor::loadColourList(const EditorLanguage& language) {
    styleNames.clear();
    for (const EditorColorGroup& g : language.colorGroups) {
        styleNames.push_back(g.displayName);
        // The whole list is walked before loadStyle runs, because any style may fall back on the
        // default font and colours.
        if (isDefaultColourGroup(g)) {
            defaultColours = coloursOf(g);
            defaultFont = fontOf(g);
        }
    }
    if (m_view) {
        m_view->setColourItems(styleNames);
        // Should the view report this selection back, onStyleSelected ignores it, since the index
        // is the current one.
        m_view->selectColourItem(lastStyleIndex);
    }
    loadStyle();
    showValues();
}

void OptionsPageEditor::loadStyle() {
    EditorLanguage* language = currentLanguage();
    if (!language || lastStyleIndex < 0 || lastStyleIndex >= static_cast<int>(styleNames.size())) return;
    const std::string& entry = styleNames[lastStyleIndex];
    const EditorColorGroup* group = findGroup(*language, entry);
    if (!group) return;
    // isDefaultItem has to be settled before showFont and loadColours, as both use it to decide
    // which of the default boxes are offered.
    if (XuString::equalsNoCase(entry, "Default")) {
        isDefaultItem = true;
        defaultFont = fontOf(*group);
        defaultColours = coloursOf(*group);
    } else {
        isDefaultItem = false;
    }
    showFont(fontOf(*group), group->fontAutomatic, !group->fontDefaultOnly);
    loadColours(coloursOf(*group));
    // Comes last, because the sample is drawn from the values the two calls above have set.
    updateSample();
}

void OptionsPageEditor::showFont(const EditorFontRecord& font, bool useDefault, bool allowOwn) {
    // The style's own font is remembered even while the default is on show, so that clearing the
    // box later can bring it back.
    currentFont = font;
    const EditorFontRecord& shown = useDefault ? defaultFont : currentFont;
    values.fontLabel = "Font: " + shown.face;
    if (shown.bold) values.fontLabel += ", Bold";
    if (shown.italic) values.fontLabel += ", Italic";
    values.sizeLabel = "Size: " + std::to_string(shown.size);
    // The shown fields hold what the labels say. onSelectFont starts the chooser from them, and
    // storeStyle takes them as the style's font when the default box is clear.
    shownFace = shown.face;
    shownSize = shown.size;
    shownBold = shown.bold ? 1 : 0;
    shownItalic = shown.italic ? 1 : 0;
    // A style that may not have its own font is always set to use the default.
    values.useDefaultFont = allowOwn ? (useDefault ? 1 : 0) : 1;
    showValues();
    if (m_view) {
        m_view->showDefaultFontCheck(allowOwn && !isDefaultItem);
        m_view->repaint();
    }
}

// The automatic flags become check box values first, because updateColourButtons picks its colours
// by those values.
void OptionsPageEditor::loadColours(const EditorColourRecord& colours) {
    ownColours = colours;
    values.useDefaultForeground = colours.foregroundAutomatic() ? 1 : 0;
    values.useDefaultBackground = colours.backgroundAutomatic() ? 1 : 0;
    showValues();
    updateColourButtons();
}

void OptionsPageEditor::updateColourButtons() {
    if (!m_view) return;
    // A default colour is drawn with a plain frame and an own colour with a button frame, which
    // tells the user whether a click opens the chooser.
    m_view->setSwatch(IDC_EDITOR_FOREGROUND,
                      values.useDefaultForeground ? defaultColours.foreground : ownColours.foreground,
                      values.useDefaultForeground ? FRAME_PLAIN : FRAME_PUSH);
    m_view->enableControl(IDC_EDITOR_FOREGROUND_LABEL, !values.useDefaultForeground);
    m_view->setSwatch(IDC_EDITOR_BACKGROUND,
                      values.useDefaultBackground ? defaultColours.background : ownColours.background,
                      values.useDefaultBackground ? FRAME_PLAIN : FRAME_PUSH);
    m_view->enableControl(IDC_EDITOR_BACKGROUND_LABEL, !values.useDefaultBackground);
    // The Default style is what the others fall back on, so it is not offered a fallback itself.
    m_view->enableControl(IDC_EDITOR_DEFAULT_FOREGROUND, !isDefaultItem);
    m_view->enableControl(IDC_EDITOR_DEFAULT_BACKGROUND, !isDefaultItem);
}

void OptionsPageEditor::updateSample() {
    if (!m_view) return;
    const EditorFontRecord& font = values.useDefaultFont ? defaultFont : currentFont;
    const uint32_t text = values.useDefaultForeground ? defaultColours.foreground : ownColours.foreground;
    const uint32_t back = values.useDefaultBackground ? defaultColours.background : ownColours.background;
    m_view->setSample(font, text, back, FRAME_NONE);
}

// ---------------------------------------------------------------------------
// The user's changes

int OptionsPageEditor::onStyleSelected(int index, bool selected) {
    if (selected && index != lastStyleIndex) {
        // Must come before the index changes: storeStyle writes to the style at lastStyleIndex,
        // and afterwards the old style's settings would land on the new one.
        storeStyle();
        lastStyleIndex = index;
        loadStyle();
    }
    return 0;
}

void OptionsPageEditor::onSelectFont() {
    EditorFontRecord font{shownFace, shownSize, shownItalic != 0, shownBold != 0};
    // Cancelling leaves font, labels and sample as they were.
    if (!m_view || !m_view->chooseFont(font)) return;
    currentFont = font;
    // Passing false clears the default font box, since choosing a font means the style now has its
    // own.
    showFont(currentFont, false, true);
    updateSample();
}

void OptionsPageEditor::onForegroundColour() {
    if (!m_view) return;
    // While the default is in use, a click just redraws the swatch; the box has to be cleared
    // before a colour can be chosen.
    if (values.useDefaultForeground) {
        m_view->setSwatch(IDC_EDITOR_FOREGROUND, defaultColours.foreground, FRAME_PLAIN);
    } else {
        // The chooser works on a local, so cancelling keeps the style's colour.
        uint32_t colour = ownColours.foreground;
        if (m_view->chooseColour(colour)) {
            ownColours.foreground = colour;
            m_view->setSwatch(IDC_EDITOR_FOREGROUND, colour, FRAME_PUSH);
        }
    }
    updateSample();
}

void OptionsPageEditor::onBackgroundColour() {
    if (!m_view) return;
    // Same rule as for the foreground: no chooser while the default is in use.
    if (values.useDefaultBackground) {
        m_view->setSwatch(IDC_EDITOR_BACKGROUND, defaultColours.background, FRAME_PLAIN);
    } else {
        uint32_t colour = ownColours.background;
        if (m_view->chooseColour(colour)) {
            ownColours.background = colour;
            m_view->setSwatch(IDC_EDITOR_BACKGROUND, colour, FRAME_PUSH);
        }
    }
    updateSample();
}

void OptionsPageEditor::onUseDefaultColour() {
    // The boxes' new state is fetched before anything is redrawn. The own colours are not touched,
    // so clearing a box brings the earlier colour back.
    readValues();
    updateColourButtons();
    updateSample();
}

void OptionsPageEditor::onDefaultFont() {
    readValues();
    // Switches between the default and the remembered own font; currentFont itself stays the same
    // either way.
    showFont(currentFont, values.useDefaultFont != 0, true);
    updateSample();
}

void OptionsPageEditor::onFileTypeChanged(int index) {
    if (index == lastFileTypeIndex) return;
    // Stored while lastFileTypeIndex still names the old file type, as currentLanguage goes by
    // that index.
    saveCurrent();
    lastFileTypeIndex = index;
    if (EditorLanguage* language = currentLanguage()) {
        loadGeneral(*language);
        loadColourList(*language);
        showValues();
    }
}

void OptionsPageEditor::onAdvanced() {
    // The page takes nothing back from it.
    if (AdvancedEditorOptionsMaker& maker = advancedMaker()) maker();
}

// ---------------------------------------------------------------------------
// Storing

bool OptionsPageEditor::saveCurrent() {
    // When the view refuses its fields nothing is stored, and OnOK hands the false on to its
    // caller.
    if (!readValues()) return false;
    storeGeneral();
    storeStyle();
    return true;
}

void OptionsPageEditor::storeGeneral() {
    EditorLanguage* language = currentLanguage();
    if (!language) return;
    language->autoIndent = values.autoIndent != 0;
    language->replaceTabs = values.insertSpaces != 0;
    // Keep Tabs only mirrors Insert Spaces: it is not stored.
    language->tabSize = values.tabSize;
}

void OptionsPageEditor::storeStyle() {
    readValues();
    EditorLanguage* language = currentLanguage();
    if (!language || lastStyleIndex < 0 || lastStyleIndex >= static_cast<int>(styleNames.size())) return;
    const std::string& entry = styleNames[lastStyleIndex];
    if (XuString::equalsNoCase(entry, "Default")) {
        // The styles loaded after this one should show the new default colours at once.
        defaultColours = ownColours;
        defaultFont = currentFont;
    }
    EditorColourRecord colours = ownColours;
    // The flags are rebuilt from the check boxes, because those in ownColours date from when the
    // style was loaded. With just the background box ticked they become 0x0100. The colours are
    // stored even when automatic, so they are there if the box is cleared later.
    colours.flags = (values.useDefaultForeground ? 0x01u : 0u) | (values.useDefaultBackground ? 0x0100u : 0u);
    // With the default font in use the shown fields hold the default's data, which must not
    // replace the style's own font; currentFont is then stored unchanged beside the flag.
    if (values.useDefaultFont == 0) {
        currentFont.face = shownFace;
        currentFont.size = shownSize;
        currentFont.bold = shownBold != 0;
        currentFont.italic = shownItalic != 0;
    }
    language->setColorGroupStyle(entry, colours.foreground, colours.background, colours.foregroundAutomatic(),
                                 colours.backgroundAutomatic(), values.useDefaultFont != 0, currentFont.face,
                                 currentFont.size, currentFont.italic, currentFont.bold);
}

bool OptionsPageEditor::OnOK() { return saveCurrent(); }

void OptionsPageEditor::apply() {
    // A page that was never shown has nothing to apply.
    if (!pageInitialised) return;
    EditorLangConfig* config = EditorLangConfig::acquire();
    // Replaces the whole map, and does so before the views are told, because they set themselves
    // up again from the configuration.
    config->languages = languages;
    for (const auto& [section, language] : languages) {
        KitLanguageConfig* kit = KitLanguages::find(section);
        if (!kit) continue;
        const EditorColorGroup* defaults = findGroup(language, "Default");
        // Stands in for a language without a "Default" group, so the code below can use def
        // without testing it.
        const EditorColorGroup fallback;
        const EditorColorGroup& def = defaults ? *defaults : fallback;
        kit->setAutoIndent(language.autoIndent);
        kit->setBold(def.fontBold);
        kit->setItalic(def.fontItalic);
        kit->setFaceName(def.fontFace);
        kit->setSize(def.fontSize);
        kit->setTabSize(language.tabSize);
        std::vector<KitColourItem>& items = kit->colourItems();
        // The shorter list sets the count, but each group is looked up by the item's name, so the
        // two lists need not be in the same order.
        const std::size_t n = std::min(items.size(), language.colorGroups.size());
        for (std::size_t i = 0; i < n; ++i) {
            KitColourItem& item = items[i];
            const EditorColorGroup* group = findGroup(language, item.name);
            // An item without a group of its name: black on white.
            const EditorColorGroup plain;
            const EditorColorGroup& g = group ? *group : plain;
            // An automatic colour is resolved here: if Default has foreground 0x000080, an item
            // with an automatic foreground gets 0x000080 and keeps its automatic flag.
            item.foreground = g.foregroundAutomatic ? def.foreground : (group ? g.foreground : 0);
            item.background = g.backgroundAutomatic ? def.background : (group ? g.background : 0xFFFFFF);
            item.foregroundAutomatic = group && g.foregroundAutomatic;
            item.backgroundAutomatic = group && g.backgroundAutomatic;
        }
        KitLanguages::runChangeHandler(section);
        kit->takeChanges();
    }
    if (IEditorFrame* frame = editorFrame()) {
        // 102 is HINT_TITLE and 110 is HINT_LANGUAGE. The null data matters: a source view would
        // take anything else as a new program counter address.
        frame->updateAllViews(102, nullptr, false);
        frame->updateAllViews(110, nullptr, false);
    }
    // An optional hook, called when the new settings are already in place.
    if (changedValueColourLoader()) changedValueColourLoader()();
    EditorLangConfig::release();
}

// ---------------------------------------------------------------------------
// AddFileGroupDlg

void AddFileGroupDlg::setHost(Host* host) { g_groupHost = host; }

int AddFileGroupDlg::doModal() {
    // Without a host the dialog cannot run, and the result is the same as for a cancel.
    if (!g_groupHost) return 2;
    const bool ok = g_groupHost->runAddFileGroupDlg(*this);
    // The view belongs to the run that has just ended, so the pointer is dropped; groupName stays
    // for the caller to read.
    m_view = nullptr;
    return ok ? 1 : 2;
}

void AddFileGroupDlg::onOK() {
    // The name is fetched before endDialog, while the view is still open. onCancel leaves
    // groupName as it was.
    if (m_view) groupName = m_view->nameText();
    if (m_view) m_view->endDialog(true);
}

void AddFileGroupDlg::onCancel() {
    if (m_view) m_view->endDialog(false);
}
