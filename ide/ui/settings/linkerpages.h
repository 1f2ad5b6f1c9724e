// The linker pages of the Project Settings dialog: where the linker command
// file comes from (Commands, with its directives dialog), the address
// ranges of the memory spaces (Address Spaces) and how warnings are treated
// (Warnings). The Commands page is the one source of the linker-file mode
// and the link configuration; the other linker pages grey themselves while
// an existing command file is used.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "toolsettings.h"

enum : int {
    IDC_SPACES_LIST = 1245,
    IDC_SPACES_FRAME = 1580,

    IDC_LINKCMD_CONFIG_LABEL = 1559,
    IDC_LINKCMD_CONFIG = 1560,
    IDC_LINKCMD_GENERATE_FRAME = 1563,
    IDC_LINKCMD_GENERATE = 1087,
    IDC_LINKCMD_ADD_DIRECTIVES = 1089,
    IDC_LINKCMD_EDIT = 1270,
    IDC_LINKCMD_EXISTING_FRAME = 1564,
    IDC_LINKCMD_EXISTING = 1088,
    IDC_LINKCMD_FILE = 1552,
    IDC_LINKCMD_BROWSE = 1553,
    IDC_LINKCMD_CONFIG_FRAME = 1587,

    IDC_WARN_FRAME = 1583,
    IDC_WARN_ALL_FATAL = 1567,
    IDC_WARN_UNDEF_FATAL = 1039,
    IDC_WARN_OVERLAP = 1040,
};

extern const char* const kRDataNotice;
extern const char* const kUseExistingNotice;

// The range text as the C library reads "%X": leading blanks skipped,
// reading stops at the first non-digit, nothing readable is 0.
std::uint32_t readHexAddress(const std::string& text);

class LinkAddressSpacesPage_List : public ToolSettingsPage {
public:
    struct Row {
        std::string name;
        std::string ranges;  // as shown: one blank, then the option's text
        bool hasInUse = false;
        bool inUse = false;
    };

    LinkAddressSpacesPage_List();
    ~LinkAddressSpacesPage_List() override;

    bool initPage() override { return initWithUpdate(); }
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration* configuration) override;
    bool validate() override;
    void onCpuChanged(const std::string& oldCpu, const std::string& newCpu) override;
    void onCreateNewLinkFileChanged(bool generate) override;
    void onLinkConfigChanged(const std::string& type) override;
    bool updateInfoText() override;

    // Leaving the page: stored without checks.
    bool OnKillActive();
    // The deferred rebuild after activation; false without a configuration.
    bool onRefresh();
    void fillSpaceList(Configuration* configuration);
    bool getSpaceRangeText(const std::string& space, std::string& text);

    // Each range within lower..upper (separated by "-" or ":").
    static bool checkRangesWithin(const std::string& text, std::uint32_t lower, std::uint32_t upper);
    // Each range within one of the pairs; a text without ranges fails.
    static bool checkRangesInList(const std::string& text,
                                  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges);
    // Each range "a-b" with a not above b.
    static bool checkRangeSyntax(const std::string& text);
    // A space's default range text after a CPU change: its default-ranges
    // text, else its default bounds as wide as its address size in digits.
    static std::string defaultRangeText(const std::string& rangesText, std::uint32_t lower, std::uint32_t upper,
                                        int addressBits);
    // The overlap entries of (space name, range text) pairs; empty when none.
    static std::string rangesOverlap(const std::vector<std::pair<std::string, std::string>>& spaces);

    std::vector<Row> rows;
    std::string cpuName;
    std::string linkConfigType;
    bool generate = true;

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// "Additional Linker Directives": the box shows CR LF line breaks, the
// stored text has line feeds.
class LinkerDirectivesDlg {
public:
    void setText(const std::string& stored);
    std::string getText() const;
    // Runs the dialog through the installed host; true on OK (text holds
    // what the box held).
    bool doModal();

    std::string text;  // the box's text
    // The window that runs the dialog; set by the window layer or a test.
    static std::function<bool(LinkerDirectivesDlg&)> host;
};

class LinkCommandsPage : public ToolSettingsPage {
public:
    LinkCommandsPage();
    ~LinkCommandsPage() override;

    bool initPage() override;
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration* configuration) override;
    bool validate() override { return true; }
    void onCpuChanged(const std::string& oldCpu, const std::string& newCpu) override;
    void onLinkConfigChanged(const std::string& type) override;
    bool updateInfoText() override;

    void announceCreateNewLinkFile(bool on);
    void announceLinkConfig(const std::string& type);
    void fillLinkConfigs();
    void updateControls();

    void OnAlwaysGenerate();
    void OnUseExisting();
    void OnAdditionalDirectives();
    void OnLinkConfigSelChange();
    void OnEditDirectives();
    void OnBrowse();
    void OnApplyCreateNew(bool on) { announceCreateNewLinkFile(on); }

    int useAddDirectives = 0;
    std::string linkCtlFile;                         // absolute while shown
    std::map<std::string, std::string> linkConfigs;  // type -> display name
    std::string linkConfig;
    bool hasLinkConfigs = false;
    bool createNew = true;
    std::string directives;
    ChoiceList configList;  // the names offered, in type-list order
    bool configRowShown = false;

private:
    std::string typeOfSelection() const;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class LinkWarningsPage : public ToolSettingsPage {
public:
    LinkWarningsPage();

    bool initPage() override;
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration* configuration) override;
    bool validate() override { return true; }
    void onCreateNewLinkFileChanged(bool on) override;
    bool updateInfoText() override;
    void OnTreatAllWarningsAsFatal();

    int warnOverlap = 0, warnIsFatal = 0, undefIsFatal = 0;
    bool createNew = true;

private:
    void applyRule() { enableControl(IDC_WARN_UNDEF_FATAL, createNew && warnIsFatal == 0); }
};

// Registers the linker pages' makers with the dialog.
void registerLinkerPages();
