// "Configure Target" for the Pella emulator family: target voltage, clock
// source and frequency, and the part's programming option bits.
//
// The presenter holds its controls' state as fields; a view mirrors them.
// OK checks the free frequency entry before it writes anything, so a
// refusal followed by Cancel leaves the target as it was.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "clockdlgs.h"

class XtTarget;

class ConfigurePellaICEDlg {
public:
    static constexpr int kPresets = 8;
    explicit ConfigurePellaICEDlg(XtTarget* target) : m_target(target) {}

    struct Values {
        long long frequency = 0;
        int clockType = 3;
        std::string voltage;
        unsigned optionBits = 0;
        std::vector<std::string> voltages;
        std::vector<std::string> internalHertz, externalHertz;
        long long internalDefault = 0, externalDefault = 0;
        std::vector<std::string> optionBitNames;  // empty: no option-bits description
    };
    void load(const Values& values);
    // Reads the target; the option-bit rows are the names the caller put
    // into optionBitNames (the device database's description of the part).
    void onInitDialog();
    std::vector<std::string> optionBitNames;
    void updateControls();
    void onPreset(int index);
    void onOther();
    void onInternal();
    void onExternal();
    void onVoltageSelected(int index);
    void onEditKillFocus();
    // False (focus to the edit, nothing written) for a refused free entry.
    bool onOK();

    // What OK writes, valid after onOK returned true.
    long long frequencyToWrite = 0;
    int clockTypeToWrite = 3;
    unsigned optionBitsToWrite = 0;
    std::string voltageToWrite;  // empty: unchanged

    std::string caption;
    std::string source;  // "internal" or "external"
    std::string current, sourceDefault, internalDefault, externalDefault;
    std::vector<std::string> internalPresets, externalPresets;
    std::string voltage;
    std::string storedVoltage;
    std::vector<std::string> voltageEntries;
    int voltageSelected = -1;
    bool internalChecked = false, externalChecked = false, externalShown = true;
    PresetRadio radios[kPresets];
    bool other = false, otherShown = false, otherChecked = false, editEnabled = false;
    std::string editText;
    std::vector<std::pair<std::string, bool>> optionRows;  // name, ticked
    bool focusInEdit = false;
    std::function<void(const std::string&)> showError;  // default: the prompt router

private:
    XtTarget* m_target;
    bool m_busy = false;
};
