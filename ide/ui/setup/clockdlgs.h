// "Setup Target" clock dialogs of the Tirra flash family: the target clock
// from the CPU's preset frequencies or as a free megahertz entry, with or
// without a choice between the internal and the external clock source.
//
// The presenters hold their controls' state as fields; a view mirrors them.
// OK writes into the target only after the free entry has been accepted.
#pragma once
#include <functional>
#include <string>
#include <vector>

class XtTarget;

struct PresetRadio {
    std::string caption;
    bool shown = false, enabled = false, checked = false;
};

// Target clock from the external-clock presets or a free entry.
class ConfigureIceWFreq {
public:
    static constexpr int kPresets = 4;
    explicit ConfigureIceWFreq(XtTarget* target) : m_target(target) {}

    // Frequency in Hz and the preset list (Hz texts) as the CPU gives them.
    void load(long long frequency, const std::vector<std::string>& presetHertz);
    void onInitDialog();
    void updateControls();
    void onPreset(int index);
    void onOther();
    void onEditKillFocus();
    // False (focus to the edit, nothing written) for a refused free entry.
    bool onOK();
    long long hertzToWrite() const;

    std::string caption;
    std::string current;  // "%6.3f" MHz
    std::vector<std::string> presets;
    PresetRadio radios[kPresets];
    bool other = false;
    bool otherChecked = false;
    bool editEnabled = false;
    std::string editText;
    bool focusInEdit = false;
    std::function<void(const std::string&)> showError;  // default: the prompt router

private:
    XtTarget* m_target;
};

// Target clock source (internal or external) and frequency.
class ConfigureIceWInternalFreq {
public:
    static constexpr int kPresets = 8;
    explicit ConfigureIceWInternalFreq(XtTarget* target) : m_target(target) {}

    struct Cpu {
        bool hasInternal = false, hasExternal = false;
        std::vector<std::string> internalHertz, externalHertz;
        long long internalDefault = 0, externalDefault = 0;
    };
    // Frequency in Hz, clock type number (2 internal) and the CPU's clock data.
    void load(long long frequency, int clockType, const Cpu& cpu);
    void onInitDialog();
    void updateControls();
    void onPreset(int index);
    void onOther();
    void onInternal();
    void onExternal();
    void onEditKillFocus();
    bool onOK();
    long long hertzToWrite() const;
    int clockTypeToWrite() const { return source == "internal" ? 2 : 3; }

    std::string caption;
    std::string current, alternate;  // "%2.5f" MHz
    std::string source;              // "internal" or "external"
    std::vector<std::string> sources;
    std::vector<std::string> internalPresets, externalPresets;
    bool internalEnabled = true, externalEnabled = true;
    bool internalChecked = false, externalChecked = false;
    PresetRadio radios[kPresets];
    bool other = false;
    bool otherChecked = false;
    bool editEnabled = false;
    std::string editText;
    bool focusInEdit = false;
    std::function<void(const std::string&)> showError;  // default: the prompt router

private:
    const std::vector<std::string>& activePresets() const;
    XtTarget* m_target;
};
