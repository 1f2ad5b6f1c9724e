// The peripheral library's description: loading "norb.config", merging the
// CPU's schemes over the scheme "default", and the availability tests.
#include <atomic>
#include <mutex>

#include "featuresupport.h"
#include "norbdata.h"
#include "xupath.h"
#include "xustring.h"

// Parses the description once per object, merges it into tables for one CPU and answers from them
// whether that CPU can use the library. load() reads the scheme "default" first and then lays the
// CPU's own schemes over it in the order the device map lists them. The support tests call load()
// themselves, so callers need no set-up, while setCpu() drops the parsed document so that the next
// load() merges again. The free availability functions build a short-lived NorbDataImpl, and two
// of them keep their answers in mutex-guarded caches keyed by upper-cased CPU name.
const char* const NORB_AUTO = "Auto";

namespace {

const char* const kDescriptionFile = "norb.config";
const char* const kDefaultScheme = "default";
const char* const kSchemeSeparators = ",:;";

std::atomic<bool> g_fbdsSwitch{false};

// The per-CPU answers, kept until the process ends.
struct AnswerCache {
    std::mutex mutex;
    std::map<std::string, bool> answers;
};
AnswerCache& uartCache() {
    static AnswerCache cache;
    return cache;
}
AnswerCache& fbdsCache() {
    static AnswerCache cache;
    return cache;
}

// A list text: pieces between ";" without the separators around folder
// names.
std::vector<std::string> subpathList(const std::string& text) {
    std::vector<std::string> out;
    for (std::string piece : features::split(text, ";")) {
        XuPath::toSlashes(piece);
        XuString::trim(piece, "/");
        if (!piece.empty()) out.push_back(piece);
    }
    return out;
}

// The device entry of an upper-cased CPU name, a null handle when none.
XuXmlElement findDevice(const XuXml& document, const std::string& upperName) {
    std::vector<XuXmlElement> devices;
    document.getRoot().getChild("device-map").getChildrenNamed("device", devices);
    // The comparison is exact, so an entry is found only when the description spells the CPU name
    // in upper case.
    for (const XuXmlElement& d : devices)
        if (d.getAttribute("name") == upperName) return d;
    return XuXmlElement();
}

std::string upperCpu(const std::string& name) {
    std::string upper = name.empty() ? features::currentCpuName() : name;
    return XuString::toUpper(upper);
}

// Looks the answer up under the lock but parses the description with the lock released, so a slow
// load does not hold up other callers. Two threads may then work out the same answer; emplace()
// keeps the first one stored and both return it. When ask throws, nothing is stored and the next
// call tries again.
template <class Ask>
bool cachedAnswer(AnswerCache& cache, const std::string& cpuName, Ask ask) {
    // Tested before the cache, so a missing description gives false without being remembered.
    if (!isNorbInstalled()) return false;
    const std::string key = upperCpu(cpuName);
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        const auto it = cache.answers.find(key);
        if (it != cache.answers.end()) return it->second;
    }
    NorbDataImpl data(key);
    const bool answer = ask(data);
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.answers.emplace(key, answer).first->second;
}

}  // namespace

bool isNorbInstalled() { return !features::descriptionPath(kDescriptionFile).empty(); }

bool isFbdsEnabled() { return g_fbdsSwitch.load(); }

void setFbdsEnabledForTests(bool on) { g_fbdsSwitch.store(on); }

void clearNorbCachesForTests() {
    for (AnswerCache* cache : {&uartCache(), &fbdsCache()}) {
        std::lock_guard<std::mutex> lock(cache->mutex);
        cache->answers.clear();
    }
}

bool isNorbUartSupportedForCpu(const std::string& cpuName) {
    try {
        return cachedAnswer(uartCache(), cpuName, [](NorbDataImpl& data) { return data.supportsUarts(); });
    } catch (const std::exception&) {
        return false;
    }
}

bool isNorbFbdsAvailableForCpu(const std::string& cpuName) {
    // Comes before the cache, so switching off takes effect even for CPUs already answered, and no
    // answer is stored while the switch is off.
    if (!isFbdsEnabled()) return false;
    try {
        return cachedAnswer(fbdsCache(), cpuName, [](NorbDataImpl& data) { return data.load() && data.fbdsAvailable; });
    } catch (const std::exception&) {
        return false;
    }
}

bool isNorbAvailableForCpu(const std::string& cpuName) {
    try {
        NorbDataImpl data{std::string()};
        if (!data.load()) return false;
        // A CPU outside the device map would otherwise get the scheme "default" from
        // getSchemeNames() and could pass the tests below.
        if (findDevice(data, upperCpu(cpuName)).isNull()) return false;
        return isNorbUartSupportedForCpu(cpuName) || isNorbFbdsAvailableForCpu(cpuName);
    } catch (const std::exception&) {
        return false;
    }
}

std::string uartNameFromDisplay(const std::string& text) {
    const std::size_t note = text.find("(requires");
    if (note == std::string::npos) return text;
    return XuString::trimmed(text.substr(0, note), " \t");
}

// ---------------------------------------------------------------------------
// NorbDataImpl: loading and merging

NorbDataImpl::NorbDataImpl(const std::string& cpu) : cpuName(cpu) {}

NorbDataImpl::~NorbDataImpl() = default;

XuXmlElement NorbDataImpl::findScheme(const std::string& name) const {
    std::vector<XuXmlElement> schemes;
    getRoot().getChildrenNamed("scheme", schemes);
    for (const XuXmlElement& s : schemes)
        if (s.getAttribute("name") == name) return s;
    return XuXmlElement();
}

// Returns at once when the document is already loaded. On failure the document is cleared, so a
// later call tries again.
bool NorbDataImpl::load() {
    if (isLoaded()) return true;
    const std::string path = features::descriptionPath(kDescriptionFile);
    if (path.empty() || features::loadDescription(*this, path) != 0) {
        clear();
        return false;
    }
    ports.clear();
    defaultPorts.clear();
    uarts.clear();
    defaultUarts.clear();
    const XuXmlElement defaults = findScheme(kDefaultScheme);
    if (defaults.isNull()) {
        clear();
        return false;
    }
    readScheme(defaults);
    const std::vector<std::string> names = features::split(getSchemeNames(cpuName), kSchemeSeparators);
    // Saved after "default" and before the CPU's schemes: updateDefines() removes the defines of
    // these tables, and supportsUarts() requires both to be filled.
    defaultPorts = ports;
    defaultUarts = uarts;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const XuXmlElement scheme = findScheme(names[i]);
        if (scheme.isNull()) continue;
        // The CPU's first scheme replaces the default tables; when it is
        // missing, the later ones add to them.
        if (i == 0) {
            ports.clear();
            uarts.clear();
        }
        readScheme(scheme);
    }
    // A CPU whose schemes name no ports or no UARTs keeps the default table; the two are decided
    // separately.
    if (ports.empty()) ports = defaultPorts;
    if (uarts.empty()) uarts = defaultUarts;
    return true;
}

// Once the document is loaded the result is never empty: a CPU with no device entry, or an entry
// with no schemes, gets "default". load() calls this itself, but only after parsing, when the
// guard no longer leads back into load().
std::string NorbDataImpl::getSchemeNames(const std::string& cpu) {
    if (!isLoaded() && !load()) return std::string();
    std::string upper = cpu;
    const std::string schemes = findDevice(*this, XuString::toUpper(upper)).getAttribute("scheme");
    return schemes.empty() ? kDefaultScheme : schemes;
}

// Lays one scheme over what earlier ones left, so the call order decides. Define names change only
// where the scheme gives a text, port and UART entries replace those of the same name, and lists
// are replaced as a whole.
bool NorbDataImpl::readScheme(const XuXmlElement& scheme) {
    const XuXmlElement defines = scheme.getChild("defines");
    const std::pair<const char*, std::string*> defineNames[] = {
        {"norbdevinit", &devInitDefine}, {"port-used", &portUsedDefine},   {"uart-used", &uartUsedDefine},
        {"fbds-size", &fbdsSizeDefine},  {"fbds-start", &fbdsStartDefine}, {"fbds-end", &fbdsEndDefine}};
    for (const auto& [element, member] : defineNames) {
        const std::string text = defines.getChild(element).getText();
        if (!text.empty()) *member = text;
    }

    // Not inherited: each scheme read resets this, so the last one read decides, and one without
    // an "available" element leaves it false.
    fbdsAvailable = false;
    const XuXmlElement fbds = scheme.getChild("fbds");
    std::vector<XuXmlElement> children;
    fbds.getChildren(children);
    for (const XuXmlElement& c : children) {
        if (c.getName() == "sizes") {
            fbdsSizes.clear();
            for (const std::string& n : features::split(c.getText(), ",;:"))
                fbdsSizes.push_back(XuString::toInt(n, 10));
        } else if (c.getName() == "available") {
            fbdsAvailable = XuString::equalsNoCase(c.getText(), "true");
        }
    }

    children.clear();
    scheme.getChild("ports").getChildren(children);
    for (const XuXmlElement& p : children) ports[p.getAttribute("name")] = p.getAttribute("define");
    children.clear();
    scheme.getChild("uarts").getChildren(children);
    for (const XuXmlElement& u : children)
        uarts[u.getAttribute("name")] = NorbUart{u.getAttribute("define"), u.getAttribute("portdep")};

    const XuXmlElement files = scheme.getChild("files");
    if (files.isNull()) return true;
    children.clear();
    files.getChildren(children);
    for (const XuXmlElement& c : children) {
        const std::string name = c.getName();
        if (name == "libdummy-subpathname") {
            libDummySubpath = c.getText();
        } else if (name == "source-files") {
            sourceFiles = subpathList(c.getText());
        } else if (name == "fileset") {
            const std::pair<const char*, std::vector<std::string>*> lists[] = {{"include-subpaths", &includeSubpaths},
                                                                               {"lib-subpaths", &libSubpaths},
                                                                               {"source-subpaths", &sourceSubpaths}};
            for (const auto& [element, member] : lists) {
                std::vector<XuXmlElement> entries;
                c.getChildrenNamed(element, entries);
                // A fileset that lacks this element keeps the list read so far; otherwise its
                // entries replace that list, even one from the same scheme.
                if (entries.empty()) continue;
                member->clear();
                for (const XuXmlElement& e : entries)
                    for (const std::string& piece : subpathList(e.getText())) member->push_back(piece);
            }
        }
    }
    return true;
}

// The first of the CPU's schemes with a "nouarts" element decides, then "default"; with none
// anywhere the answer is yes. For schemes "a,b" where a has no such element and b says "true", the
// result is false whatever "default" says.
bool NorbDataImpl::supportsUarts() {
    if (!load()) return false;
    if (defaultPorts.empty() || defaultUarts.empty()) return false;
    const auto decides = [](const XuXmlElement& nouarts) { return !XuString::equalsNoCase(nouarts.getText(), "true"); };
    for (const std::string& name : features::split(getSchemeNames(cpuName), kSchemeSeparators)) {
        const XuXmlElement nouarts = findScheme(name).getChild("nouarts");
        if (!nouarts.isNull()) return decides(nouarts);
    }
    const XuXmlElement nouarts = findScheme(kDefaultScheme).getChild("nouarts");
    return nouarts.isNull() || decides(nouarts);
}

bool NorbDataImpl::isSupported() {
    if (!load()) return false;
    return supportsUarts() || fbdsAvailable;
}

// ---------------------------------------------------------------------------
// NorbData: construction and the CPU

NorbData::NorbData() : impl(std::make_unique<NorbDataImpl>(features::currentCpuName())) {}

NorbData::NorbData(const std::string& cpuName) : impl(std::make_unique<NorbDataImpl>(std::string())) {
    setCpu(cpuName.empty() ? features::currentCpuName() : cpuName);
}

NorbData::~NorbData() = default;

std::string NorbData::getCpu() const { return impl ? impl->cpuName : std::string(); }

void NorbData::setCpu(const std::string& cpuName) {
    if (!impl || cpuName == impl->cpuName) return;
    impl->cpuName = cpuName;
    if (impl->isLoaded()) impl->clear();
}

// May parse the description although it is const, because constness does not reach through the
// pointer to impl.
bool NorbData::isUsable() const { return impl && impl->enabled && impl->isSupported(); }

bool NorbData::isEnabled() const { return impl && impl->enabled; }
