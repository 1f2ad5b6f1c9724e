#include "targetflashdlg.h"

#include <cctype>
#include <cstdio>

#include "xcoreconfig.h"
#include "xflashdata.h"
#include "xpromptrouter.h"
#include "xustring.h"

namespace {

// Hexadecimal digits; anything else gives 0.
unsigned readHex(const std::string& text) {
    if (text.empty() || text.size() > 8) return 0;
    unsigned value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
        value =
            value * 16 + unsigned(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    return value;
}

template <typename T>
void take(T& field, const T& value, bool& changed) {
    if (field != value) {
        field = value;
        changed = true;
    }
}

}  // namespace

TargetFlashDialog::TargetFlashDialog(std::string cpuName, TargetFlashSettings* settings, XFlashData* data)
    : m_cpu(std::move(cpuName)), m_settings(settings), m_data(data) {
    for (int n = 1; n <= 8; ++n) unitEntries.push_back(std::to_string(n));
}

XFlashData* TargetFlashDialog::data() const {
    if (m_data) return m_data;
    CoreRef core;
    return core->getFlashData();
}

void TargetFlashDialog::onInitDialog() {
    XFlashData* flash = data();
    if (!flash || (!flash->isFlashSupported(0, "") && !flash->isFlashSupported(1, ""))) {
        const std::string text = "Unable to Run Flash Loader. No INTERNAL or EXTERNAL Database found";
        messages.push_back(text);
        CoreRef core;
        core->getPromptRouter()->showMessage(text, 0);
    }
    if (m_settings) {
        m_manufacturer = m_settings->manufacturer;
        m_device = m_settings->device;
        m_usingInternal = m_settings->usingInternal;
        m_usingExternal = m_settings->usingExternal;
        m_units = m_settings->units;
        m_autoSupported = m_settings->autoSelectSupported;
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", m_settings->externalAddress);
        baseText = hex;
        autoDetect = m_autoSupported && m_settings->externalAutoSelect;
    }
    internalShown = flash && flash->isFlashSupported(0, m_cpu);
    if (!internalShown) m_usingInternal = false;
    internalTicked = m_usingInternal;

    tree.clear();
    chosenManufacturer = chosenDevice = -1;
    externalShown = flash && flash->isFlashSupported(1, m_cpu);
    if (externalShown) {
        std::vector<std::string> makers;
        flash->getManufacturers(makers);
        for (const std::string& maker : makers) {
            Manufacturer m;
            m.name = maker;
            flash->getFlashDevices(maker, m.devices);
            for (std::size_t d = 0; d < m.devices.size(); ++d)
                if (m_usingExternal && chosenDevice < 0 && XuString::equalsNoCase(maker, m_manufacturer) &&
                    XuString::equalsNoCase(m.devices[d], m_device)) {
                    chosenManufacturer = int(tree.size());
                    chosenDevice = int(d);
                    m.expanded = true;
                }
            tree.push_back(std::move(m));
        }
    }
    // A device the database no longer lists is dropped.
    if (chosenDevice < 0) {
        m_usingExternal = false;
        m_manufacturer.clear();
        m_device.clear();
    }
    enableExternal();
    autoDetectShown = m_autoSupported;
}

void TargetFlashDialog::enableExternal() {
    externalControlsEnabled = m_usingExternal;
    if (m_usingExternal) {
        if (m_units < 1 || m_units > 8) m_units = 1;
        unitSelected = m_units - 1;
    }
}

void TargetFlashDialog::onInternalClicked() {
    m_usingInternal = !m_usingInternal;
    internalTicked = m_usingInternal;
}

void TargetFlashDialog::onDeviceClicked(int manufacturer, int device) {
    if (manufacturer < 0 || manufacturer >= int(tree.size())) return;
    const Manufacturer& m = tree[manufacturer];
    if (device < 0 || device >= int(m.devices.size())) return;
    if (m_usingExternal && manufacturer == chosenManufacturer && device == chosenDevice) {
        m_usingExternal = false;
        m_manufacturer.clear();
        m_device.clear();
        chosenManufacturer = chosenDevice = -1;
    } else {
        m_usingExternal = true;
        m_manufacturer = m.name;
        m_device = m.devices[device];
        chosenManufacturer = manufacturer;
        chosenDevice = device;
    }
    enableExternal();
}

void TargetFlashDialog::onUnitsSelected(int index) {
    if (index < 0 || index >= int(unitEntries.size())) return;
    unitSelected = index;
    m_units = index + 1;
}

void TargetFlashDialog::onAutoDetectClicked(bool checked) {
    autoDetect = checked;
    if (XFlashData* flash = data()) {
        flash->setExtFlashAutoSelect(checked);
        // The next flash operation identifies the device again.
        if (checked) flash->setExternalDeviceIdentified(false);
    }
}

void TargetFlashDialog::onOK() {
    if (!m_settings) return;
    TargetFlashSettings& s = *m_settings;
    bool& c = m_changed;
    take(s.externalAddress, readHex(baseText), c);
    take(s.manufacturer, m_manufacturer, c);
    take(s.device, m_device, c);
    take(s.usingInternal, m_usingInternal, c);
    take(s.usingExternal, m_usingExternal, c);
    take(s.units, m_units, c);
    take(s.autoSelectSupported, m_autoSupported, c);
    if (m_autoSupported) take(s.externalAutoSelect, autoDetect, c);
}
