// The pages of the real-time kernel (Tavik) and the peripheral library
// (Norb). Neither stores options itself: both edit the dialog's feature
// data, which the dialog writes into the working copies after the pages and
// applies to the project's files on OK. Switching the kernel on switches
// the library off.
#pragma once
#include "toolsettings.h"

enum : int {
    IDC_TAVIK_ENABLE = 1742,
    IDC_TAVIK_CONFIG_GROUP = 1748,
    IDC_TAVIK_PI = 1743,
    IDC_TAVIK_NPI = 1744,
    IDC_TAVIK_MINI = 1745,
    IDC_TAVIK_COMPONENTS_GROUP = 1749,
    IDC_TAVIK_TREE = 1750,
    IDC_TAVIK_INNER = 1752,
    IDC_TAVIK_OUTER = 1751,

    IDC_NORB_PORTS = 1466,
    IDC_NORB_USE = 1464,
    IDC_NORB_UARTS = 1467,
    IDC_NORB_INNER = 1465,
    IDC_NORB_OUTER = 1610,
};

extern const char* const kTavikEnableQuestion;
extern const char* const kTavikDisableQuestion;
extern const char* const kTavikNotice;
extern const char* const kNorbTavikNotice;
extern const char* const kPlaceIsrIntoPram;

class TavikPage : public ToolSettingsPage {
public:
    struct Feature {
        std::string name;
        bool checked = false;
    };
    struct Component {
        std::string name;
        std::vector<Feature> features;
    };

    TavikPage();

    // Takes the dialog's kernel data; false without it.
    bool OnInitDialog();
    bool initPage() override;
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration*) override { return true; }
    bool validate() override { return m_data != nullptr; }
    void onTavikEnabled(bool on) override;
    void onCpuChanged(const std::string& oldCpu, const std::string& newCpu) override;
    void onCreateNewLinkFileChanged(bool on) override;
    void onStartupModuleChanged() override { refreshDefines(); }
    bool updateInfoText() override;

    void reloadTree();
    void refreshTreeMarks();
    void updateControls();
    void refreshDefines();

    // The check box was clicked; enabled holds its new mark.
    void onEnableClicked();
    void onMiniClicked();
    void onDebugVariantClicked();
    // A click on a feature item flips its mark; component items ignore it.
    void onTreeClick(int component, int feature);

    bool enabled = false, mini = false, debugPi = true;
    std::vector<Component> tree;
    int selectedComponent = -1;

private:
    TavikData* m_data = nullptr;
    bool m_busy = false;
};

class NorbPage : public ToolSettingsPage {
public:
    struct Port {
        std::string name;
        bool checked = false;
    };
    struct Uart {
        std::string text;  // as shown: the name and the port it needs
        bool checked = false;
        bool hasPram = false;
        bool pramChecked = false;
    };

    NorbPage();

    bool OnInitDialog();
    bool initPage() override;
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration*) override { return true; }
    bool validate() override { return m_data != nullptr; }
    void onNorbEnabled(bool on) override;
    void onTavikEnabled(bool on) override;
    void onCpuChanged(const std::string& oldCpu, const std::string& newCpu) override;
    void onDebugToolChanged(const std::string& name) override;
    void onCreateNewLinkFileChanged(bool on) override;
    void onStartupModuleChanged() override;
    bool updateInfoText() override;

    bool supportsPramIsrs() const;
    void fillLists();
    void updateControls();
    void showSelection();

    void onUseNorbClicked();
    // The port's box changed to checked.
    void onPortChanged(int index, bool checked);
    void onUartClicked(int index);
    void onPramClicked(int index);

    bool useNorb = false;
    std::vector<Port> ports;
    std::vector<Uart> uarts;

private:
    NorbData* m_data = nullptr;
    bool m_updating = false;
};

// Registers the kernel and library pages' makers with the dialog.
void registerFeaturePages();
