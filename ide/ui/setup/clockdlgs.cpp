#include "clockdlgs.h"

#include <cstdlib>

#include "setupchecks.h"
#include "xcoreconfig.h"
#include "xpromptrouter.h"
#include "xttarget.h"

namespace {
void routerError(const std::string& text) {
    CoreRef core;
    core->getPromptRouter()->showMessage(text, 2);
}

std::vector<std::string> presetTexts(const std::vector<std::string>& hertz, const char* format) {
    std::vector<std::string> out;
    for (const auto& h : hertz) out.push_back(megahertzText(std::strtod(h.c_str(), nullptr), format));
    return out;
}

// Validates the free entry; a refusal is shown and moves the focus there.
bool acceptEntry(const std::string& text, const std::function<void(const std::string&)>& sink, bool& focus) {
    std::string refusal = checkMegahertzEntry(text);
    if (refusal.empty()) return true;
    (sink ? sink : routerError)(refusal);
    focus = true;
    return false;
}

int targetInt(XtTarget* target, int id) {
    int value = 0;
    if (target) target->getIntValue(id, value);
    return value;
}

std::vector<std::string> targetList(XtTarget* target, int id) {
    std::vector<std::string> out;
    if (target) target->getListValue(id, out);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
void ConfigureIceWFreq::load(long long frequency, const std::vector<std::string>& presetHertz) {
    current = megahertzText(static_cast<double>(frequency), "%6.3f");
    presets = presetTexts(presetHertz, "%6.3f");
    updateControls();
}

void ConfigureIceWFreq::onInitDialog() {
    if (m_target) caption = "Configure Target -- " + m_target->getName();
    load(targetInt(m_target, XVAL_FREQUENCY), targetList(m_target, XVAL_EXTERNAL_FREQ_OPTIONS));
}

void ConfigureIceWFreq::updateControls() {
    bool any = false;
    for (int i = 0; i < kPresets; ++i) {
        PresetRadio& r = radios[i];
        if (i < static_cast<int>(presets.size())) {
            r = {presets[i], true, true, !other && presets[i] == current};
            any = any || r.checked;
        } else {
            r = {r.caption, false, false, false};
        }
    }
    if (any) {
        other = false;
        otherChecked = false;
        editEnabled = false;
    } else {
        other = true;
        editText = current;
        editEnabled = true;
        otherChecked = true;
    }
}

void ConfigureIceWFreq::onPreset(int index) {
    if (index >= 0 && index < static_cast<int>(presets.size())) current = presets[index];
    other = false;
    updateControls();
}

void ConfigureIceWFreq::onOther() {
    other = true;
    updateControls();
}

void ConfigureIceWFreq::onEditKillFocus() { editText = normaliseMegahertzEntry(editText); }

long long ConfigureIceWFreq::hertzToWrite() const { return megahertzTextToHertz(current); }

bool ConfigureIceWFreq::onOK() {
    if (other) {
        if (!acceptEntry(editText, showError, focusInEdit)) return false;
        current = editText;
    }
    if (m_target) m_target->setIntValue(XVAL_FREQUENCY, static_cast<int>(hertzToWrite()), true);
    return true;
}

// ---------------------------------------------------------------------------
void ConfigureIceWInternalFreq::load(long long frequency, int clockType, const Cpu& cpu) {
    current = megahertzText(static_cast<double>(frequency), "%2.5f");
    source = clockType == 2 ? "internal" : "external";
    internalPresets = presetTexts(cpu.internalHertz, "%2.5f");
    externalPresets = presetTexts(cpu.externalHertz, "%2.5f");
    sources.clear();
    if (cpu.hasInternal) sources.push_back("internal");
    if (cpu.hasExternal) sources.push_back("external");
    long long otherDefault = source != "external" ? cpu.externalDefault : cpu.internalDefault;
    alternate = megahertzText(static_cast<double>(otherDefault), "%2.5f");
    updateControls();
}

void ConfigureIceWInternalFreq::onInitDialog() {
    Cpu cpu;
    int clockType = 3;
    if (m_target) {
        caption = "Configure Target -- " + m_target->getName();
        m_target->getClockType(clockType);
        cpu.hasInternal = m_target->hasInternalClock();
        cpu.hasExternal = m_target->hasExternalClock();
    }
    cpu.internalHertz = targetList(m_target, XVAL_INTERNAL_FREQ_OPTIONS);
    cpu.externalHertz = targetList(m_target, XVAL_EXTERNAL_FREQ_OPTIONS);
    cpu.internalDefault = targetInt(m_target, XVAL_INTERNAL_DEFAULT_FREQ);
    cpu.externalDefault = targetInt(m_target, XVAL_EXTERNAL_DEFAULT_FREQ);
    load(targetInt(m_target, XVAL_FREQUENCY), clockType, cpu);
}

const std::vector<std::string>& ConfigureIceWInternalFreq::activePresets() const {
    return source == "external" ? externalPresets : internalPresets;
}

void ConfigureIceWInternalFreq::updateControls() {
    // Source radios follow what the CPU offers; none is ever re-enabled.
    if (sources.empty()) {
        internalEnabled = false;
        externalChecked = true;
        internalChecked = false;
    } else if (sources.size() == 1) {
        if (sources[0] == "external") {
            internalEnabled = false;
            externalChecked = true;
            internalChecked = false;
        } else {
            externalEnabled = false;
            internalChecked = true;
            externalChecked = false;
        }
    } else {
        externalChecked = source == "external";
        internalChecked = !externalChecked;
    }
    const auto& list = activePresets();
    for (int i = 0; i < kPresets; ++i) {
        if (i < static_cast<int>(list.size())) radios[i] = {list[i], true, true, false};
        else radios[i] = {radios[i].caption, false, false, false};
    }
    int match = -1;
    if (!other)
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == current) match = static_cast<int>(i);
    otherChecked = false;
    editEnabled = false;
    other = false;
    if (match < 0) {
        other = true;
        otherChecked = true;
        editEnabled = true;
        editText = current;
    } else {
        radios[match < kPresets ? match : 0].checked = true;
    }
}

void ConfigureIceWInternalFreq::onPreset(int index) {
    const auto& list = activePresets();
    if (index >= 0 && index < static_cast<int>(list.size())) current = list[index];
    other = false;
    updateControls();
}

void ConfigureIceWInternalFreq::onOther() {
    other = true;
    updateControls();
}

void ConfigureIceWInternalFreq::onExternal() {
    source = "external";
    other = false;
    if (!internalPresets.empty()) std::swap(current, alternate);
    updateControls();
}

void ConfigureIceWInternalFreq::onInternal() {
    source = "internal";
    other = false;
    if (!externalPresets.empty()) std::swap(current, alternate);
    updateControls();
}

void ConfigureIceWInternalFreq::onEditKillFocus() {
    editText = normaliseMegahertzEntry(editText);
    current = editText;
}

long long ConfigureIceWInternalFreq::hertzToWrite() const { return megahertzTextToHertz(current); }

bool ConfigureIceWInternalFreq::onOK() {
    if (other) {
        onEditKillFocus();
        if (!acceptEntry(current, showError, focusInEdit)) return false;
    }
    if (m_target) {
        m_target->setIntValue(XVAL_FREQUENCY, static_cast<int>(hertzToWrite()), true);
        m_target->setClockType(clockTypeToWrite(), true);
    }
    return true;
}
