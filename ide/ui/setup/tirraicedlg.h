// The Tirra emulator set-up: device package of the emulated part, target
// voltage of the emulator and the emulator clock. Its tables come from the
// family's tools INI ("Device Packages") and "iceboxes.ini" (pinout and
// voltage tables by emulator); it writes nothing into the target itself.
//
// The presenter holds its controls' state as fields; a view mirrors them.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ConfigureTirraIceDlg {
public:
    struct Package {
        int number = 0;
        std::string description;
    };

    explicit ConfigureTirraIceDlg(std::string cpuName) : m_cpu(std::move(cpuName)) {}

    // Table readers over the INI value texts.
    // "number;unused;description": at least three fields; spaces removed
    // from the description. False for an entry with fewer fields.
    static bool parsePackage(const std::string& value, Package& out);
    // "a:b;c:d" pairs of integers.
    static std::map<int, int> parsePinouts(const std::string& value);
    // "label:number" pairs in file order.
    static std::vector<std::pair<std::string, int>> parseVoltages(const std::string& value);

    // Fills the dialog from the tables (package key to value text, the
    // emulator's pinout and voltage texts); nothing without a CPU name.
    void load(const std::map<std::string, std::string>& packageEntries, const std::string& pinoutText,
              const std::string& voltageText);
    // Reads the tables from the installation (the family's tools INI and
    // "iceboxes.ini" of the configuration folder) and loads them.
    void onInitDialog();
    void updateControls();
    void onClock(int index);  // 0 18.432, 1 16.000, 2 8.000, 3 other
    void onPackageSelected(int index);
    void onEditKillFocus();
    bool onOK();

    // Inputs and outputs.
    std::string emulatorName, packageName, packageDescription, clockText, caption;
    int voltageNumber = 0, pinoutNumber = 0;

    // Controls.
    bool packageListShown = false, packageStaticShown = false;
    std::vector<std::string> packageEntries;
    int packageSelected = -1;
    std::vector<std::pair<std::string, int>> voltages;
    int voltageSelected = -1;
    bool clockChecked[4] = {};
    bool other = false, editEnabled = false;
    std::string editText;
    bool focusInEdit = false;
    std::function<void(const std::string&)> showError;  // default: the prompt router

private:
    std::string m_cpu;
    std::map<std::string, Package> m_packages;
    std::map<int, int> m_pinouts;
};
