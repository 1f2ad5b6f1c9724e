#include "pellaicedlg.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "setupchecks.h"
#include "xcoreconfig.h"
#include "xpromptrouter.h"
#include "xttarget.h"

namespace {
bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string mhz(long long hertz) { return megahertzText(static_cast<double>(hertz), "%2.5f"); }

std::vector<std::string> presetTexts(const std::vector<std::string>& hertz) {
    std::vector<std::string> out;
    for (const auto& h : hertz) out.push_back(megahertzText(std::strtod(h.c_str(), nullptr), "%2.5f"));
    return out;
}
}  // namespace

void ConfigurePellaICEDlg::load(const Values& v) {
    current = mhz(v.frequency);
    source = v.clockType == 2 ? "internal" : "external";
    voltage = storedVoltage = v.voltage;
    internalPresets = presetTexts(v.internalHertz);
    externalPresets = presetTexts(v.externalHertz);
    internalDefault = mhz(v.internalDefault);
    externalDefault = mhz(v.externalDefault);
    sourceDefault = source == "external" ? externalDefault : internalDefault;
    externalShown = !equalsNoCase(voltage, "standalone");
    updateControls();
    optionRows.clear();
    for (size_t j = 0; j < v.optionBitNames.size(); ++j)
        optionRows.emplace_back(v.optionBitNames[j], (v.optionBits >> (j % 32)) & 1u);
    voltageEntries = v.voltages;
    std::sort(voltageEntries.begin(), voltageEntries.end());
    voltageSelected = voltageEntries.empty() ? -1 : 0;
    for (size_t i = 0; i < voltageEntries.size(); ++i)
        if (voltageEntries[i] == voltage) voltageSelected = static_cast<int>(i);
}

void ConfigurePellaICEDlg::onInitDialog() {
    Values v;
    if (m_target) {
        caption = "Configure Target -- " + m_target->getName();
        int value = 0;
        if (m_target->getIntValue(XVAL_FREQUENCY, value)) v.frequency = value;
        m_target->getClockType(v.clockType);
        m_target->getStringValue(XVAL_VOLTAGE, v.voltage);
        if (m_target->getIntValue(XVAL_OPTION_BITS_MASK, value)) v.optionBits = static_cast<unsigned>(value);
        m_target->getListValue(XVAL_VOLTAGES, v.voltages);
        m_target->getListValue(XVAL_INTERNAL_FREQ_OPTIONS, v.internalHertz);
        m_target->getListValue(XVAL_EXTERNAL_FREQ_OPTIONS, v.externalHertz);
        if (m_target->getIntValue(XVAL_INTERNAL_DEFAULT_FREQ, value)) v.internalDefault = value;
        if (m_target->getIntValue(XVAL_EXTERNAL_DEFAULT_FREQ, value)) v.externalDefault = value;
    }
    v.optionBitNames = optionBitNames;
    load(v);
}

void ConfigurePellaICEDlg::updateControls() {
    if (m_busy) return;
    m_busy = true;
    bool internal = equalsNoCase(source, "internal");
    internalChecked = internal;
    externalChecked = !internal;
    const auto& list = internal ? internalPresets : externalPresets;
    int n = std::min<int>(static_cast<int>(list.size()), kPresets);
    int match = -1, defaultIndex = -1;
    for (int i = 0; i < kPresets; ++i) {
        if (i >= n) {
            radios[i] = {radios[i].caption, false, false, false};
            continue;
        }
        bool equal = equalsNoCase(list[i], current) && (internal || !other);
        radios[i] = {list[i], true, true, equal};
        if (equal) match = i;
        if (internal && equalsNoCase(list[i], sourceDefault)) defaultIndex = i;
    }
    if (internal) {
        // No free entry for the internal clock: fall back to its default preset.
        if (match < 0 && n > 0) {
            int pick = defaultIndex >= 0 ? defaultIndex : 0;
            radios[pick].checked = true;
            current = list[pick];
        }
        otherShown = false;
        other = false;
    } else {
        otherShown = true;
        if (match >= 0) {
            otherChecked = false;
            editEnabled = false;
            other = false;
        } else {
            otherChecked = true;
            editEnabled = true;
            editText = current;
            other = true;
        }
    }
    m_busy = false;
}

void ConfigurePellaICEDlg::onPreset(int index) {
    const auto& list = equalsNoCase(source, "internal") ? internalPresets : externalPresets;
    if (index >= 0 && index < static_cast<int>(list.size())) current = list[index];
    other = false;
    updateControls();
}

void ConfigurePellaICEDlg::onOther() {
    other = true;
    updateControls();
}

void ConfigurePellaICEDlg::onExternal() {
    other = false;
    source = "external";
    sourceDefault = externalDefault;
    updateControls();
}

void ConfigurePellaICEDlg::onInternal() {
    other = false;
    source = "internal";
    sourceDefault = internalDefault;
    updateControls();
}

void ConfigurePellaICEDlg::onVoltageSelected(int index) {
    if (index < 0 || index >= static_cast<int>(voltageEntries.size())) return;
    voltageSelected = index;
    voltage = voltageEntries[index];
    if (equalsNoCase(voltage, "standalone")) {
        onInternal();
        externalShown = false;
    } else {
        externalShown = true;
    }
}

void ConfigurePellaICEDlg::onEditKillFocus() {
    editText = normaliseMegahertzEntry(editText);
    current = editText;
}

bool ConfigurePellaICEDlg::onOK() {
    if (other) {
        onEditKillFocus();
        std::string refusal = checkMegahertzEntry(current);
        if (!refusal.empty()) {
            if (showError) {
                showError(refusal);
            } else {
                CoreRef core;
                core->getPromptRouter()->showMessage(refusal, 2);
            }
            focusInEdit = true;
            return false;
        }
    }
    if (voltageSelected >= 0) voltage = voltageEntries[voltageSelected];
    voltageToWrite = equalsNoCase(voltage, storedVoltage) ? std::string() : voltage;
    optionBitsToWrite = 0;
    for (size_t j = 0; j < optionRows.size(); ++j)
        if (optionRows[j].second) optionBitsToWrite |= 1u << (j % 32);
    frequencyToWrite = megahertzTextToHertz(current);
    clockTypeToWrite = equalsNoCase(source, "internal") ? 2 : 3;
    if (m_target) {
        if (!voltageToWrite.empty()) m_target->setStringValue(XVAL_VOLTAGE, voltageToWrite, true);
        m_target->setUnsignedValue(XVAL_OPTION_BITS_MASK, optionBitsToWrite, true);
        m_target->setIntValue(XVAL_FREQUENCY, static_cast<int>(frequencyToWrite), true);
        m_target->setClockType(clockTypeToWrite, true);
    }
    return true;
}
