// The Project Settings dialog and the contract of its pages.
//
// ToolSettings edits deep copies (the working copies) of every configuration
// of the active project, one at a time: the pages load from and store into
// the copy of the configuration chosen in the Configuration combo. Nothing
// reaches the project before OK, which copies the working copies back,
// brings the peripheral-library and kernel files up to date, offers a
// rebuild and saves changed targets and debug tools. Cancel reloads those
// and drops the copies.
//
// The dialog is also the hub through which pages talk: a page calls one of
// the broadcast services and every page hears the matching hook.
//
// Presenters hold the state of their controls as fields; a view, when one is
// attached, copies the fields into its controls (show) and back (gather).
// Without a view the fields are the controls, which is how the tests drive
// the pages.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Configuration;
class NorbData;
class Project;
class TavikData;
class ToolSettings;

// Template ids of the pages; the key of each in the dialog's page map and
// the base of its help context.
enum : int {
    PAGE_GENERAL = 248,
    PAGE_ASSEMBLER = 175,
    PAGE_CODEGEN = 184,
    PAGE_LISTING = 183,
    PAGE_PREPROCESS = 182,
    PAGE_CADVANCED = 187,
    PAGE_CDEPRECATED = 188,
    PAGE_LIBRARIAN = 177,
    PAGE_NORB = 185,
    PAGE_FBDS = 449,
    PAGE_TAVIK = 460,
    PAGE_LINK_COMMANDS = 257,
    PAGE_LINK_OBJECTS = 255,
    PAGE_LINK_SPACES = 3935,
    PAGE_LINK_WARNINGS = 191,
    PAGE_LINK_OUTPUT = 256,
    PAGE_DEBUGGER = 260,
};

// The help context of a page: this base plus its template id.
constexpr unsigned kSettingsHelpBase = 0x20000;

extern const char* const kReduceOptNotice;
extern const char* const kLinkerFileNotice;
extern const char* const kRebuildQuestion;

// The active project of the project registry, or null.
Project* settingsActiveProject();
// The stored path text when it names the same place as the new one (the
// relative form "./Debug/" and "Debug/" alike), otherwise the new text: an
// unchanged path is no change of the option.
std::string keepEquivalentPath(const std::string& stored, const std::string& fresh, const std::string& base);
// A message through the prompt router (0 information, 1 warning, 2 error).
void settingsMessage(const std::string& text, int kind);

// A drop-down list's entries and selection.
struct ChoiceList {
    std::vector<std::string> entries;
    int selected = -1;
    bool sorted = false;

    void clear() {
        entries.clear();
        selected = -1;
    }
    // Sorted lists keep their entries in alphabetical order (letter case
    // ignored); the selection stays on its entry.
    void add(const std::string& text);
    // The first entry beginning with text (letter case ignored); -1 when
    // none does.
    int findPrefix(const std::string& text) const;
    int findExact(const std::string& text) const;  // letter case ignored
    // Selects the prefix match, else the first entry; false when none
    // matched.
    bool selectPrefix(const std::string& text);
    // Selects the prefix match only when there is one.
    bool selectIfPresent(const std::string& text);
    std::string text() const { return selected >= 0 && selected < int(entries.size()) ? entries[selected] : ""; }
};

// What a page's window does for the presenter.
class IPageView {
public:
    virtual ~IPageView() = default;
    // Controls into the page's fields.
    virtual void gather() = 0;
    // The page's fields (values, lists, shown and enabled states) into the
    // controls.
    virtual void show() = 0;
};

// A page of the Project Settings dialog.
class ToolSettingsPage {
public:
    ToolSettingsPage(int templateId, std::string title);
    virtual ~ToolSettingsPage() = default;
    ToolSettingsPage(const ToolSettingsPage&) = delete;
    ToolSettingsPage& operator=(const ToolSettingsPage&) = delete;

    int templateId() const { return m_templateId; }
    // "C::Listing Files" places the page under a node "C".
    const std::string& title() const { return m_title; }

    virtual bool initPage() = 0;
    virtual bool loadOptions(Configuration* configuration) = 0;
    virtual bool storeOptions(Configuration* configuration) = 0;
    virtual bool validate() = 0;
    virtual void onNorbEnabled(bool) {}
    virtual void onTavikEnabled(bool) {}
    virtual void onUseCRuntimeChanged(bool) {}
    virtual void onCpuChanged(const std::string& /*oldCpu*/, const std::string& /*newCpu*/) {}
    virtual void onCpuFamilyChanged() {}
    virtual void onDebugToolChanged(const std::string&) {}
    virtual void onCreateNewLinkFileChanged(bool) {}
    virtual void onReduceOptChanged(bool) {}
    virtual void onAsmListingChanged(bool) {}
    virtual void onAsmSourceRequired(bool) {}
    virtual void onLinkConfigChanged(const std::string&) {}
    virtual void onStartupModuleChanged() {}
    virtual void onDefineNotice(const std::string& /*name*/, bool /*add*/) {}
    // Help topic kSettingsHelpBase + template id; false when the help
    // browser could not show it (the caller then shows its own help).
    virtual bool onHelp();
    // The page's notice when it comes to the front; the default clears the
    // message area.
    virtual bool updateInfoText();

    // Page activation: the notice.
    bool OnSetActive() { return updateInfoText(); }

    ToolSettings* getToolSettings() const { return m_dialog; }
    void setInfoText(const std::string& text);
    void showReduceOptNotice() { setInfoText(kReduceOptNotice); }
    void showLinkerFileNotice() { setInfoText(kLinkerFileNotice); }

    // Shown and enabled states of the page's controls by control id; a
    // control not listed is shown and enabled.
    bool isShown(int id) const { return !m_hidden.count(id); }
    bool isEnabled(int id) const { return !m_disabled.count(id); }
    void showControl(int id, bool shown);
    void enableControl(int id, bool enabled);

    void attachView(IPageView* view) { m_view = view; }
    IPageView* view() const { return m_view; }
    // The owner window of the modal dialogs the page opens (the view's
    // window), or null.
    void* owner = nullptr;

protected:
    friend class ToolSettings;
    void gather() {
        if (m_view) m_view->gather();
    }
    void show() {
        if (m_view) m_view->show();
    }
    // The shared forms of initPage.
    bool initWithUpdate();
    bool initFromCurrentToolList();
    bool initAndShowData();

private:
    int m_templateId;
    std::string m_title;
    ToolSettings* m_dialog = nullptr;
    IPageView* m_view = nullptr;
    std::set<int> m_hidden, m_disabled;
};

// What the dialog's window does for the presenter.
class IToolSettingsView {
public:
    virtual ~IToolSettingsView() = default;
    // The combo's entries and its selection changed.
    virtual void configurationsChanged() = 0;
    // The message area's text.
    virtual void setMessage(const std::string& text) = 0;
    virtual void activatePage(int templateId) = 0;
    virtual void enablePage(int templateId, bool enabled) = 0;
    virtual void endDialog(int result) = 0;
    // The dialog's own controls into its fields (update-data).
    virtual void gather() {}
};

enum : int { SETTINGS_RUNNING = 0, SETTINGS_OK = 1, SETTINGS_CANCEL = 2 };

class ToolSettings {
public:
    using PageMaker = std::function<std::unique_ptr<ToolSettingsPage>()>;

    ToolSettings();
    virtual ~ToolSettings();
    ToolSettings(const ToolSettings&) = delete;
    ToolSettings& operator=(const ToolSettings&) = delete;

    // Pages that other parts of the IDE bring (peripheral library, kernel,
    // linker, debugger): made when the page set calls for their template id.
    static void registerPageMaker(int templateId, PageMaker maker);
    static void unregisterPageMaker(int templateId);

    // Framework operations.
    bool OnInitDialog(IToolSettingsView* view = nullptr);
    void OnOK();
    void OnCancel();
    void OnDestroy();
    void OnTimer(int id);
    // The combo's selection ended on an entry.
    void onConfigurationSelected(int index);
    // Help for the active page; false when none could be shown.
    bool onHelp();

    // Services for the pages.
    Configuration* getCurrentToolList();
    Configuration* getToolList(const std::string& name);
    void getConfigurationNames(std::vector<std::string>& names) const;
    NorbData* getNorbData() const { return m_norb.get(); }
    TavikData* getTavikData() const { return m_tavik.get(); }
    bool isStaticLibraryProject() const;
    void setMessageText(const std::string& text) { m_messageText = text; }
    bool showPage(int templateId);
    bool enablePage(ToolSettingsPage* page, bool enabled);
    int rememberActivePage(ToolSettingsPage* page = nullptr);
    void changeCpu(const std::string& oldCpu, const std::string& newCpu);
    void changeCpuFamily();
    void setDebugToolName(const std::string& name);
    void setCreateNewLinkFile(bool on);
    void broadcastNorbEnabled(bool on);
    void broadcastTavikEnabled(bool on);
    void broadcastUseCRuntime(bool on);
    void broadcastReduceOpt(bool on);
    void broadcastAsmListingChanged(bool on);
    virtual void broadcastAsmSourceRequired(bool on);
    void broadcastLinkConfig(const std::string& type);
    void broadcastStartupModuleChanged();
    void broadcastPageNotice(const std::string& name, bool add);
    void refreshNorbDefinePages();
    void refreshTavikDefinePages();
    void setMultiThreadDefine(bool on);
    // The range text the Address Spaces page shows for a space; false when
    // it has no such row.
    bool getAddressSpaceRange(const std::string& space, std::string& text);

    // Internal operations, open to the view and the tests.
    bool createPages();
    bool addPage(std::unique_ptr<ToolSettingsPage> page, int templateId);
    void initAllPages();
    bool storeAllPages(Configuration* copy);
    bool validateAllPages();
    void storePages(Configuration* copy);
    void selectConfiguration(const std::string& name);
    // Copies the copy's option values into the target's options of the same
    // tool and name; changed is raised when a value differed. The highest
    // change-action of the differing options, 0 when none differed.
    static int copyBackConfiguration(const Configuration* copy, Configuration* target, bool& changed);
    void updateNorbPageState();
    void updateTavikPageState();
    void saveTargetsAndDebugTools();
    static void loadLastPage();
    static void saveLastPage();

    // The page of a template id, or null (no entry is left behind).
    ToolSettingsPage* page(int templateId) const;
    // The pages in ascending template-id order.
    std::vector<ToolSettingsPage*> pages() const;
    // The pages in the order they were added (the tree's order).
    const std::vector<ToolSettingsPage*>& pagesInTreeOrder() const { return m_treeOrder; }

    // State shown by the view.
    std::vector<std::string> combo;  // sorted, letter case ignored
    int comboSelection = -1;
    std::string shownMessage;  // the message area's text
    int activePage = 0;        // the template id of the page in front
    std::set<int> disabledPages;
    int result = SETTINGS_RUNNING;
    std::string cpuName;
    std::string debugToolName;
    std::string currentName;
    const std::string& messageText() const { return m_messageText; }
    unsigned ticks() const { return m_ticks; }

    // Posts the rebuild the user agreed to (the main frame's message 1025
    // with the level); set by whoever runs the dialog.
    std::function<void(int level)> postRebuild;

    static int rememberedPageId;

private:
    void forEach(const std::function<void(ToolSettingsPage&)>& call);
    int comboIndexOf(const std::string& name) const;

    IToolSettingsView* m_view = nullptr;
    std::vector<std::unique_ptr<ToolSettingsPage>> m_owned;
    std::map<int, ToolSettingsPage*> m_pages;
    std::vector<ToolSettingsPage*> m_treeOrder;
    std::map<std::string, std::unique_ptr<Configuration>> m_copies;
    std::unique_ptr<NorbData> m_norb;
    std::unique_ptr<TavikData> m_tavik;
    std::string m_messageText;
    unsigned m_ticks = 0;
};
