#include "tirraicedlg.h"

#include <algorithm>
#include <cstdlib>

#include "setupchecks.h"
#include "xcoreconfig.h"
#include "xinstall.h"
#include "xpromptrouter.h"
#include "xuinifile.h"

namespace {
const char* const kClocks[3] = {"18.432", "16.000", "8.000"};

std::vector<std::string> fields(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::string current;
    for (char c : text + separator) {
        if (c == separator) {
            if (!current.empty()) out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return out;
}
}  // namespace

bool ConfigureTirraIceDlg::parsePackage(const std::string& value, Package& out) {
    auto parts = fields(value, ';');
    if (parts.size() < 3) return false;
    out.number = std::atoi(parts[0].c_str());
    out.description = parts[2];
    out.description.erase(std::remove(out.description.begin(), out.description.end(), ' '), out.description.end());
    return true;
}

std::map<int, int> ConfigureTirraIceDlg::parsePinouts(const std::string& value) {
    std::map<int, int> out;
    for (const auto& piece : fields(value, ';')) {
        auto colon = piece.find(':');
        if (colon == std::string::npos) continue;
        out[std::atoi(piece.substr(0, colon).c_str())] = std::atoi(piece.substr(colon + 1).c_str());
    }
    return out;
}

std::vector<std::pair<std::string, int>> ConfigureTirraIceDlg::parseVoltages(const std::string& value) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& piece : fields(value, ';')) {
        auto colon = piece.find(':');
        if (colon == std::string::npos) continue;
        out.emplace_back(piece.substr(0, colon), std::atoi(piece.substr(colon + 1).c_str()));
    }
    return out;
}

void ConfigureTirraIceDlg::load(const std::map<std::string, std::string>& entries, const std::string& pinoutText,
                                const std::string& voltageText) {
    if (m_cpu.empty()) return;
    m_pinouts = parsePinouts(pinoutText);
    m_packages.clear();
    for (const auto& [name, value] : entries) {
        Package p;
        if (parsePackage(value, p)) m_packages[name] = p;
    }
    packageEntries.clear();
    if (m_packages.size() < 2) {
        packageListShown = false;
        packageStaticShown = true;
        if (m_packages.size() == 1) {
            const auto& [name, p] = *m_packages.begin();
            packageName = name;
            pinoutNumber = m_pinouts[p.number];
            packageDescription = p.description;
        }
    } else {
        packageListShown = true;
        packageStaticShown = false;
        for (const auto& entry : m_packages) packageEntries.push_back(entry.first);
        auto it = std::find(packageEntries.begin(), packageEntries.end(), packageName);
        packageSelected = it == packageEntries.end() ? 0 : static_cast<int>(it - packageEntries.begin());
    }
    voltages = parseVoltages(voltageText);
    voltageSelected = voltages.empty() ? -1 : 0;
    for (size_t i = 0; i < voltages.size(); ++i)
        if (voltages[i].second == voltageNumber) {
            voltageSelected = static_cast<int>(i);
            break;
        }
    if (clockText != kClocks[0] && clockText != kClocks[1] && clockText != kClocks[2]) {
        other = true;
        editText = clockText;
    }
    updateControls();
}

void ConfigureTirraIceDlg::onInitDialog() {
    std::map<std::string, std::string> packages;
    std::string pinouts, voltageTable;
    if (const std::string tools = getToolsIniFile(); !tools.empty()) {
        XuIniFile ini(tools);
        std::vector<std::string> keys;
        ini.getKeyNames("Device Packages", keys);
        for (const auto& key : keys) ini.readString("Device Packages", key, "", packages[key]);
    }
    if (!emulatorName.empty()) {
        XuIniFile boxes(installFolder(2), "iceboxes.ini");
        boxes.readString("PinoutTable", emulatorName, "", pinouts);
        boxes.readString("VoltageTable", emulatorName, "", voltageTable);
    }
    load(packages, pinouts, voltageTable);
}

void ConfigureTirraIceDlg::updateControls() {
    for (int i = 0; i < 3; ++i) clockChecked[i] = clockText == kClocks[i];
    clockChecked[3] = other;
    editEnabled = other;
}

void ConfigureTirraIceDlg::onClock(int index) {
    if (index >= 0 && index < 3) {
        clockText = kClocks[index];
        other = false;
    } else {
        clockText = "?";
        other = true;
    }
    updateControls();
}

void ConfigureTirraIceDlg::onPackageSelected(int index) {
    if (index >= 0 && index < static_cast<int>(packageEntries.size())) {
        packageSelected = index;
        packageName = packageEntries[index];
    }
}

void ConfigureTirraIceDlg::onEditKillFocus() { editText = normaliseMegahertzEntry(editText); }

bool ConfigureTirraIceDlg::onOK() {
    if (packageListShown && packageSelected >= 0) packageName = packageEntries[packageSelected];
    const Package& p = m_packages[packageName];
    pinoutNumber = m_pinouts[p.number];
    packageDescription = p.description;
    if (voltageSelected >= 0) voltageNumber = voltages[voltageSelected].second;
    if (other) {
        std::string refusal = checkMegahertzEntry(editText, false);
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
        clockText = editText;
    }
    return true;
}
