// The peripheral library's options of a configuration: reading and writing
// them, and keeping the port and UART selection valid against the CPU's
// tables and consistent with itself (a UART brings the port it needs).
#include <set>

#include "configuration.h"
#include "featuresupport.h"
#include "norbdata.h"
#include "optionvalues.h"
#include "xustring.h"

namespace {

// Appends a name to a ","-joined text.
void appendName(std::string& text, const std::string& name) {
    if (!text.empty()) text += ",";
    text += name;
}

bool containsName(const std::string& text, const std::string& name) {
    for (const std::string& n : features::split(text, ","))
        if (n == name) return true;
    return false;
}

// The text without the entries equal to name ignoring case.
std::string withoutName(const std::string& text, const std::string& name) {
    std::string out;
    for (const std::string& n : features::split(text, ","))
        if (!XuString::equalsNoCase(n, name)) appendName(out, n);
    return out;
}

template <class Table>
bool findIgnoringCase(const Table& table, std::string& name) {
    for (const auto& entry : table)
        if (XuString::equalsNoCase(entry.first, name)) {
            name = entry.first;
            return true;
        }
    return false;
}

// Checks each piece of a selection text against a table: the names found,
// as the table writes them, each once; the others reported.
template <class Find>
std::string checkedSelection(const std::string& text, const char* warning, Find find) {
    std::string out;
    for (std::string piece : features::split(text, ",")) {
        XuString::trim(piece, " ");
        if (piece.empty()) continue;
        std::string name = piece;
        if (!find(name)) {
            features::postOptionWarning(XuString::format(warning, piece.c_str()));
            continue;
        }
        if (!containsName(out, name)) appendName(out, name);
    }
    return out;
}

}  // namespace

bool NorbDataImpl::findPort(std::string& name) const { return findIgnoringCase(ports, name); }

bool NorbDataImpl::findUart(std::string& name) const { return findIgnoringCase(uarts, name); }

void NorbDataImpl::keepUartsOfSelectedPorts() {
    std::string kept;
    for (const std::string& uart : features::split(uartsText, ",")) {
        const auto it = uarts.find(uart);
        const std::string port = it == uarts.end() ? std::string() : it->second.portDependency;
        if (port.empty() || containsName(portsText, port)) appendName(kept, uart);
    }
    uartsText = kept;
}

void NorbDataImpl::addPortsOfSelectedUarts() {
    std::set<std::string> selected;
    for (const std::string& p : features::split(portsText, ",")) selected.insert(p);
    for (const std::string& uart : features::split(uartsText, ",")) {
        const auto it = uarts.find(uart);
        if (it == uarts.end() || it->second.portDependency.empty()) continue;
        if (selected.insert(it->second.portDependency).second) appendName(portsText, it->second.portDependency);
    }
}

void NorbDataImpl::setPorts(const std::string& text) {
    load();
    portsText.clear();
    portsText = checkedSelection(text, "'%s' not a valid port option -- ignored.",
                                 [this](std::string& name) { return findPort(name); });
    keepUartsOfSelectedPorts();
}

void NorbDataImpl::setUarts(const std::string& text) {
    load();
    uartsText.clear();
    uartsText = checkedSelection(text, "'%s' not a valid uart option -- ignored.",
                                 [this](std::string& name) { return findUart(name); });
    addPortsOfSelectedUarts();
}

void NorbDataImpl::addPort(const std::string& name) {
    std::string text = portsText;
    appendName(text, name);
    setPorts(text);
}

void NorbDataImpl::removePort(const std::string& name) { setPorts(withoutName(portsText, name)); }

void NorbDataImpl::addUart(const std::string& displayText) {
    std::string text = uartsText;
    appendName(text, uartNameFromDisplay(displayText));
    setUarts(text);
}

void NorbDataImpl::removeUart(const std::string& displayText) {
    setUarts(withoutName(uartsText, uartNameFromDisplay(displayText)));
}

bool NorbDataImpl::readConfiguration(const Configuration* cfg) {
    // Loaded first, so that the description's storage values never replace
    // the configuration's.
    load();
    enabled = false;
    if (!cfg) {
        definesEnabled = false;
        return false;
    }
    bool result = true;
    const auto readBool = [&](const char* tool, const char* key, bool& member, bool required) {
        if (!cfg->getOptionBool(tool, key, member)) {
            member = false;
            if (required) result = false;
        }
    };
    readBool(tools::LINKER, "createnew", createNew, true);
    readBool(tools::MIDDLEWARE, "usenorb", enabled, true);
    definesEnabled = enabled;
    std::string text;
    if (cfg->getOption(tools::MIDDLEWARE, "norbports", text)) setPorts(text);
    else result = false;
    if (cfg->getOption(tools::MIDDLEWARE, "norbuarts", text)) setUarts(text);
    else result = false;
    if (!cfg->getOption(tools::GENERAL, "outputdir", outputDir)) result = false;
    readBool(tools::LINKER, "map", linkerMap, true);
    fbdsMapAddress.clear();
    cfg->getOption(tools::LINKER, "rom", linkerRom);
    pramIsrsPresent = cfg->getOption(tools::MIDDLEWARE, "norbpramisrs", pramIsrsText);
    fbdsSize = 0;
    int size = 0;
    fbdsAvailable = cfg->getOptionInt(tools::MIDDLEWARE, "norbfbdssize", size);
    fbdsSize = fbdsAvailable ? size : 0;
    fbdsEnabled = fbdsSize > 0;
    if (!cfg->getOption(tools::MIDDLEWARE, "norbfbdsstart", fbdsStart)) fbdsAvailable = false;
    if (!cfg->getOption(tools::MIDDLEWARE, "norbfbdsend", fbdsEnd)) fbdsAvailable = false;
    return result;
}

bool NorbDataImpl::writeConfiguration(Configuration* cfg) {
    if (!cfg) return false;
    bool result = cfg->setOptionBool(tools::MIDDLEWARE, "usenorb", enabled);
    result = cfg->setOption(tools::MIDDLEWARE, "norbports", portsText) && result;
    result = cfg->setOption(tools::MIDDLEWARE, "norbuarts", uartsText) && result;
    result = cfg->setOption(tools::MIDDLEWARE, "norbpramisrs", pramIsrsText) && result;
    cfg->setOptionInt(tools::MIDDLEWARE, "norbfbdssize", fbdsEnabled && fbdsAvailable ? fbdsSize : 0);
    cfg->setOption(tools::MIDDLEWARE, "norbfbdsstart", fbdsStart);
    cfg->setOption(tools::MIDDLEWARE, "norbfbdsend", fbdsEnd);
    return result;
}

void NorbDataImpl::setEnabled(bool on) {
    enabled = on && isSupported();
    if (supportsUarts()) definesEnabled = enabled;
    if (fbdsAvailable) {
        fbdsEnabled = enabled;
        if (enabled && fbdsSize == 0 && !fbdsSizes.empty()) fbdsSize = fbdsSizes.front();
    }
}

// ---------------------------------------------------------------------------
// NorbData forwarding

bool NorbData::readConfiguration(const Configuration* cfg) { return impl && impl->readConfiguration(cfg); }

bool NorbData::writeConfiguration(Configuration* cfg) const { return impl && impl->writeConfiguration(cfg); }

void NorbData::setEnabled(bool on) {
    if (impl) impl->setEnabled(on);
}

bool NorbData::getCreateNew() const { return impl && impl->createNew; }

void NorbData::setCreateNew(bool on) {
    if (impl) impl->createNew = on;
}

void NorbData::addPort(const std::string& name) {
    if (impl) impl->addPort(name);
}

void NorbData::removePort(const std::string& name) {
    if (impl) impl->removePort(name);
}

void NorbData::getPorts(std::vector<std::string>& out) const {
    out.clear();
    if (impl) out = features::split(impl->portsText, ",");
}

void NorbData::addUart(const std::string& displayText) {
    if (impl) impl->addUart(displayText);
}

void NorbData::removeUart(const std::string& displayText) {
    if (impl) impl->removeUart(displayText);
}

void NorbData::getUarts(std::vector<std::string>& out) const {
    out.clear();
    if (impl) out = features::split(impl->uartsText, ",");
}
