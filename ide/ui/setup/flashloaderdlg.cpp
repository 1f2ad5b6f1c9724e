#include "flashloaderdlg.h"

#include <algorithm>
#include <cstdio>

#include "debugger.h"
#include "flashserial.h"
#include "model_services.h"
#include "project.h"
#include "toolsettings.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xflashdata.h"
#include "xflashloader.h"
#include "xttarget.h"
#include "xttargetcomm.h"
#include "xttargetregistry.h"
#include "xustring.h"

using Link = velmora::target::XtTargetComm;

namespace {

XFlashData* data() {
    CoreRef core;
    return core->getFlashData();
}

XtTarget* currentTarget() {
    CoreRef core;
    return core->getTargetRegistry()->getCurrentTarget();
}

int family() {
    CoreRef core;
    return core->getCpuRegistry()->getFamilyNumber();
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string line(std::uint32_t first, std::uint32_t last, const char* kind, const std::string& name) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%06x -- %06x %s", first, last, kind);
    std::string text = buf;
    if (!name.empty()) text += " " + name;
    return upper(text);
}

bool sameText(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

}  // namespace

FlashLoaderDlg::FlashLoaderDlg() = default;

FlashLoaderDlg::~FlashLoaderDlg() = default;

FlashLoaderDlg::Opening FlashLoaderDlg::open() {
    if (!currentTarget()) return NoTarget;
    {
        CoreRef core;
        if (!core->getCpuRegistry()->isFlashSupported()) {
            XModelServices::get().showMessage(0, "Flash operations are not supported for the current CPU");
            return NoFlash;
        }
    }
    XFlashData* d = data();
    d->loadDeviceFiles();
    if (!d->isFlashSupported(0, "") && !d->isFlashSupported(1, "")) {
        XModelServices::get().showMessage(0, "Unable to Run Flash Loader. No INTERNAL or EXTERNAL Database found");
        return NoDatabase;
    }
    if (Debugger::exists()) Debugger::instance().setupBasicTypeSizes();
    m_loader = std::make_unique<XFlashLoader>();
    d->clearMessages();
    if (m_loader->connect()) {
        takeMessages();
        return Opened;
    }
    // No window yet: every message goes to the output as a plain line.
    d->addMessage("Communication Failure");
    for (const std::string& text : d->getMessages())
        if (!text.empty()) XModelServices::get().post("Notice", kOutputPlain, text + "\n");
    d->clearMessages();
    m_loader.reset();
    return ConnectFailed;
}

void FlashLoaderDlg::finish() {
    if (XtTarget* target = currentTarget()) target->save(false);
    if (m_loader) m_loader->disconnect();
    data()->setPageListValid(false);
}

bool FlashLoaderDlg::initDialog() {
    XFlashData* d = data();
    XCpu* cpu = nullptr;
    {
        CoreRef core;
        cpu = core->getCpuRegistry()->getCurrentCpu();
    }
    if (!cpu) return false;
    eraseBeforeBurn = d->isEraseBeforeBurn();
    usePageErase = d->isUsePageErase();
    serialEnabled = d->isSnEnabled();
    eraseInfoPage = d->isEraseInfoPage();
    std::string processor;
    d->getProcessorName(processor);
    title = "Flash Loader Processor ( " + processor + " )";
    {
        const int digits = cpu->getAddressDigits(6);
        operations.memoryAddress = std::string(static_cast<size_t>(std::max(1, digits)), '0');
    }
    m_hasInfoPage = d->hasInfoPage();
    m_hasNvds = d->activeCpuHasNvds();
    useInfoPage = d->isUseInfoPage();
    useNvds = d->isUseNvds();
    if (m_hasInfoPage && m_hasNvds) {
        // One place at most: a stored pair that names both shows neither.
        infoPageShown = nvdsShown = true;
        const bool info = useInfoPage && !useNvds, nvds = useNvds && !useInfoPage;
        useInfoPage = info;
        useNvds = nvds;
        eraseInfoPageShown = info;
    } else {
        infoPageShown = eraseInfoPageShown = d->isFlashSupported(0, "") && m_hasInfoPage;
        nvdsShown = m_hasNvds;
    }
    optionBitsShown = cpu->hasUserOptions();
    d->setPageListValid(false);
    internalAvailable = d->isFlashSupported(0, "");
    if (internalAvailable) {
        if (family() == 0 || family() == 2) {
            d->setUsingInternalFlash(true);
            d->setUsingExternalFlash(false);
        }
        crcShown = cpu->hasCrcBlock();
    } else {
        d->setUsingInternalFlash(false);
    }
    autoDetectShown = d->activeTargetSupportsExtFlashAutoSelect();
    autoDetect = false;
    if (autoDetectShown) d->getExtFlashAutoSelect(autoDetect);
    fillDeviceTree();
    loadSerialControls();
    refresh();
    operations.flushMessages(false);
    return true;
}

void FlashLoaderDlg::markChanged() {
    if (Project* project = settingsActiveProject()) project->setModified(true);
}

void FlashLoaderDlg::loadSerialControls() {
    XFlashData* d = data();
    serialButtonsEnabled = serialEnabled && (d->isUsingInternalFlash() || d->isUsingExternalFlash() ||
                                             (d->isUseInfoPage() && m_hasInfoPage));
    std::int32_t size = 0;
    d->getSnSize(size);
    if (size < 1 || size > 8) {
        size = 1;
        d->setSnSize(size);
    }
    serialSize = size;
    std::int32_t format = 0;
    d->getSnFormat(format);
    serialDecimal = format != 0;
    XuInt96 value;
    d->getSn(value);
    serialText = flashserial::showSerial(value, serialDecimal, serialSize);
    std::int32_t address = 0;
    d->getSnAddress(address);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(address));
    serialAddressText = buf;
    XuInt96 step;
    d->getSnStep(step);
    step.toDecimalString(serialStepText);
    includeSerial = d->isIncludeSerial();
}

void FlashLoaderDlg::serialEnableClicked(bool on) {
    if (operations.busy()) {
        serialEnabled = data()->isSnEnabled();
        return;
    }
    serialEnabled = on;
    storeSettings();
    refresh();
    loadSerialControls();
    markChanged();
}

void FlashLoaderDlg::serialFormatClicked(bool decimal) {
    storeSettings();
    XFlashData* d = data();
    std::int32_t format = 0;
    d->getSnFormat(format);
    if ((format != 0) == decimal) return;
    d->setSnFormat(decimal ? 1 : 0);
    // The field still holds the number in the format it was shown in.
    d->setSn(flashserial::readSerial(serialText, !decimal, serialSize));
    markChanged();
    loadSerialControls();
}

void FlashLoaderDlg::serialSizeChosen(int size) {
    serialSize = size < 1 || size > 8 ? 1 : size;
    storeSettings();
    loadSerialControls();
}

void FlashLoaderDlg::serialCommitted() {
    storeSettings();
    loadSerialControls();
    markChanged();
}

void FlashLoaderDlg::serialAddressLeft() {
    if (operations.busy()) return;
    const auto address = static_cast<std::int32_t>(flashserial::readHexField(serialAddressText, 31));
    std::int32_t stored = 0;
    data()->getSnAddress(stored);
    if (address == stored) return;
    markChanged();
    data()->setSnAddress(address);
    refresh();
}

void FlashLoaderDlg::infoPageClicked(bool on) {
    if (operations.busy()) return;
    XFlashData* d = data();
    useInfoPage = on;
    if (m_hasInfoPage && m_hasNvds && on && useNvds) {
        useNvds = false;
        d->setUseInfoPage(true);
        d->setUseNvds(false);
        return;
    }
    storeSettings();
    refresh();
    loadSerialControls();
    markChanged();
}

void FlashLoaderDlg::nvdsClicked(bool on) {
    XFlashData* d = data();
    useNvds = on;
    if (m_hasInfoPage && m_hasNvds && on && useInfoPage) {
        useInfoPage = false;
        d->setUseInfoPage(false);
    }
    d->setUseNvds(on);
}

void FlashLoaderDlg::includeSerialClicked(bool on) {
    includeSerial = on;
    data()->setIncludeSerial(on);
}

std::string FlashLoaderDlg::storedFile() const {
    std::string path;
    data()->getFlashFiles(path);
    return path;
}

void FlashLoaderDlg::refresh() {
    XFlashData* d = data();
    internalInUse = d->isUsingInternalFlash();
    externalInUse = d->isUsingExternalFlash();
    if (internalInUse || externalInUse) {
        XFlashLoader inspector;
        inspector.quiet = true;
        inspector.gatherTargetInfo(autoDetect);
        // Each chip of a multi-unit device reports its identity; the same
        // line once per unit says nothing more and reads like a fault.
        const size_t first = messages.size();
        takeMessages();
        for (size_t i = first + 1; i < messages.size();) {
            if (std::find(messages.begin() + static_cast<std::ptrdiff_t>(first),
                          messages.begin() + static_cast<std::ptrdiff_t>(i),
                          messages[i]) != messages.begin() + static_cast<std::ptrdiff_t>(i))
                messages.erase(messages.begin() + static_cast<std::ptrdiff_t>(i));
            else ++i;
        }
        if (autoDetect) autoSelectDevice();
        d->setPageListValid(true);
        operations.flushMessages(true);
    }
    std::int32_t offset = 0;
    d->getOffset(offset);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(offset));
    offsetText = buf;

    blocks.clear();
    if (internalInUse) {
        const std::uint32_t base = d->getInternalFlashBase(), last = base + d->getFlashSize();
        bool selected = false;
        if (!m_deselectAll) {
            std::int32_t snValue = 0;
            const bool haveSn = d->getSnAddress(snValue);
            const auto sn = static_cast<std::uint32_t>(snValue);
            const bool serialInside = d->isSnEnabled() && haveSn && sn >= base && sn <= last;
            selected = m_selectAll || d->fileDataMeetsRange(base, last) || serialInside;
        }
        d->setPageSelected(0, selected);
        blocks.push_back({line(base, last, "INT", ""), 0, true, selected});
    }
    if (externalInUse) {
        // Runs of ranges that are no flash become one greyed line each.
        FlashBlockLine run;
        bool pending = false;
        auto close = [&] {
            if (pending) blocks.push_back(run);
            pending = false;
        };
        const bool serialOn = d->isSnEnabled();
        std::int32_t sn = 0;
        const bool haveSn = d->getSnAddress(sn);
        bool infoPage = false;
        d->getUseInfoPage(infoPage);
        std::uint32_t runStart = 0;
        for (const FlashPage& p : std::vector<FlashPage>(d->pages().begin(), d->pages().end())) {
            if (p.key == 0 && internalInUse) continue;
            if (p.used != 0) {
                bool selected = false;
                if (p.used == 1) {
                    if (m_selectAll) selected = true;
                    else if (m_deselectAll) selected = false;
                    else if (d->fileDataMeetsRange(p.start, p.end)) selected = true;
                    else
                        selected = serialOn && haveSn && !(infoPage && d->hasInfoPage()) &&
                                   d->isSerialAddressInRange(p.start, p.end);
                    d->setPageSelected(p.key, selected);
                } else {
                    selected = p.selected;
                }
                close();
                blocks.push_back({line(p.start, p.end, "EXT", p.name), p.key, true, selected});
                continue;
            }
            if (pending && sameText(run.text.substr(run.text.rfind(' ') + 1), p.name)) {
                run.text = line(runStart, p.end, "EXT", p.name);
                continue;
            }
            close();
            pending = true;
            runStart = p.start;
            run = {line(p.start, p.end, "EXT", p.name), p.key, false, false};
            if (m_warnOutside && d->rangeHasFileData(p.start, p.end) && !d->fileBlocks().empty()) {
                addMessage("Warning: File contains address outside of flash memory range");
                operations.flushMessages(true);
            }
        }
        close();
        m_warnOutside = false;
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const FlashBlockLine& a, const FlashBlockLine& b) { return a.text < b.text; });

    const std::string file = storedFile();
    const bool inUse = internalInUse || externalInUse;
    eraseEnabled = memoryEnabled = inUse;
    programEnabled = inUse && !file.empty();
    if (file.empty()) {
        fileName.clear();
        folder.clear();
    } else {
        fileName = modelpath::fileNameOf(file);
        folder = modelpath::directoryOf(file);
    }
    checksumShown = internalInUse && family() == 2;
}

void FlashLoaderDlg::fillDeviceTree() {
    XFlashData* d = data();
    deviceTree.clear();
    chosenMaker = chosenDevice = -1;
    baseControlsEnabled = false;
    externalAvailable = d->isFlashSupported(1, "");
    if (!externalAvailable) {
        d->setUsingExternalFlash(false);
        return;
    }
    const std::string storedMaker = d->getExtFlashManufacturer(), storedDevice = d->getExtFlashDevice();
    const bool inUse = d->isUsingExternalFlash();
    std::vector<std::string> makers;
    d->getManufacturers(makers);
    for (const std::string& name : makers) {
        FlashMaker maker{name, {}, false};
        d->getFlashDevices(name, maker.devices);
        for (size_t i = 0; i < maker.devices.size(); ++i)
            if (inUse && chosenMaker < 0 && sameText(name, storedMaker) && sameText(maker.devices[i], storedDevice)) {
                chosenMaker = static_cast<int>(deviceTree.size());
                chosenDevice = static_cast<int>(i);
                maker.expanded = true;
            }
        deviceTree.push_back(std::move(maker));
    }
    if (chosenMaker >= 0) {
        showChosenBase();
    } else {
        // A device the database no longer has is no device at all.
        d->setUsingExternalFlash(false);
        d->setExtFlashManufacturer("");
        d->setExtFlashDevice("");
    }
}

void FlashLoaderDlg::showChosenBase() {
    XFlashData* d = data();
    // Base and units belong to the external flash in use: a device ticked by
    // auto-detection while only the internal flash is used stays greyed.
    baseControlsEnabled = chosenMaker >= 0 && d->isUsingExternalFlash();
    if (chosenMaker < 0) return;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(d->getExtFlashAddress()));
    flashBaseText = buf;
    units = d->getExtFlashUnits();
    if (units < 1 || units > 8) {
        units = 1;
        d->setExtFlashUnits(units);
    }
}

void FlashLoaderDlg::deviceClicked(int maker, int device) {
    if (operations.busy() || (autoDetect && !m_autoSelecting)) return;
    if (maker < 0 || maker >= static_cast<int>(deviceTree.size())) return;
    const FlashMaker& m = deviceTree[static_cast<size_t>(maker)];
    if (device >= static_cast<int>(m.devices.size())) return;
    if (device >= 0) {
        XFlashData* d = data();
        const bool internal = d->isUsingInternalFlash(), external = d->isUsingExternalFlash();
        const bool same = maker == chosenMaker && device == chosenDevice;
        const auto choose = [&] {
            chosenMaker = maker;
            chosenDevice = device;
            d->setUsingExternalFlash(true);
            d->setExtFlashManufacturer(m.name);
            d->setExtFlashDevice(m.devices[static_cast<size_t>(device)]);
        };
        if (!internal && !external) {
            choose();
            d->setUsingInternalFlash(false);
        } else if (!same || !external) {
            choose();
        } else if (internal) {
            // Both in use and the ticked one again: back to internal only;
            // the names stay for the next time.
            chosenMaker = chosenDevice = -1;
            d->setUsingExternalFlash(false);
        } else {
            chosenMaker = chosenDevice = -1;
            d->setUsingExternalFlash(false);
            d->setExtFlashManufacturer("");
            d->setExtFlashDevice("");
        }
        showChosenBase();
        storeSettings();
        d->setPageListValid(false);
        refresh();
        operations.flushMessages(false);
        loadSerialControls();
    }
    markChanged();
}

void FlashLoaderDlg::autoSelectDevice() {
    XFlashData* d = data();
    const std::string maker = d->getExtFlashManufacturer(), device = d->getExtFlashDevice();
    if (chosenMaker >= 0 &&
        deviceTree[static_cast<size_t>(chosenMaker)].devices[static_cast<size_t>(chosenDevice)] == device)
        return;
    for (size_t i = 0; i < deviceTree.size(); ++i) {
        if (deviceTree[i].name != maker) continue;
        for (size_t k = 0; k < deviceTree[i].devices.size(); ++k) {
            if (deviceTree[i].devices[k] != device) continue;
            m_autoSelecting = true;
            deviceTree[i].expanded = true;
            chosenMaker = static_cast<int>(i);
            chosenDevice = static_cast<int>(k);
            showChosenBase();
            markChanged();
            addMessage("External flash device \"" + device + "\" selected during auto-detection.\n");
            m_autoSelecting = false;
            return;
        }
        return;
    }
}

void FlashLoaderDlg::flashBaseLeft() {
    if (operations.busy()) return;
    const std::uint32_t base = flashserial::readHexField(flashBaseText, 31);
    XFlashData* d = data();
    if (base == static_cast<std::uint32_t>(d->getExtFlashAddress())) return;
    markChanged();
    d->setExtFlashAddress(base);
    d->setPageListValid(false);
    refresh();
}

void FlashLoaderDlg::unitsChosen(int count) {
    if (operations.busy()) return;
    XFlashData* d = data();
    if (count == d->getExtFlashUnits()) return;
    units = count;
    markChanged();
    d->setExtFlashUnits(count);
    d->setPageListValid(false);
    refresh();
}

void FlashLoaderDlg::autoDetectClicked(bool on) {
    XFlashData* d = data();
    if (!d->activeTargetSupportsExtFlashAutoSelect()) {
        autoDetect = false;
        refresh();
        return;
    }
    autoDetect = on;
    d->setExtFlashAutoSelect(on);
    if (!on) return;
    d->setPageListValid(false);
    refresh();
}

void FlashLoaderDlg::serialStepLeft() { markChanged(); }

void FlashLoaderDlg::toggleInternalFlash() {
    XFlashData* d = data();
    if (!internalAvailable) return;
    if (d->isFlashSupported(1, "")) {
        d->setUsingInternalFlash(!d->isUsingInternalFlash());
        storeSettings();
        d->setPageListValid(false);
        refresh();
    } else {
        d->setUsingInternalFlash(true);
        internalInUse = true;
    }
}

void FlashLoaderDlg::selectBlock(std::size_t index, bool selected) {
    if (index >= blocks.size() || !blocks[index].enabled) return;
    blocks[index].selected = selected;
    data()->setPageSelected(blocks[index].key, selected);
}

void FlashLoaderDlg::selectAll(bool on) {
    (on ? m_selectAll : m_deselectAll) = true;
    refresh();
    m_selectAll = m_deselectAll = false;
}

void FlashLoaderDlg::fileFieldsLeft(bool force) {
    std::string joined = folder;
    if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined += '/';
    joined += fileName;
    if (!force && sameText(joined, storedFile())) return;
    data()->setFlashFiles(joined);
    m_warnOutside = true;
    refresh();
}

void FlashLoaderDlg::offsetLeft() {
    const auto offset = static_cast<std::int32_t>(flashserial::readHexField(offsetText, 7));
    std::int32_t stored = 0;
    data()->getOffset(stored);
    if (offset == stored) return;
    data()->setOffset(offset);
    refresh();
}

void FlashLoaderDlg::storeSettings() {
    XFlashData* d = data();
    std::string joined = folder;
    if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined += '/';
    joined += fileName;
    if (!sameText(joined, storedFile()) && !fileName.empty()) d->setFlashFiles(joined);
    d->setOffset(static_cast<std::int32_t>(flashserial::readHexField(offsetText, 7)));
    d->setEraseBeforeBurn(eraseBeforeBurn);
    d->setUsePageErase(usePageErase);
    d->setEraseInfoPage(eraseInfoPage);
    d->setSnSize(serialSize);
    std::int32_t format = 0;
    d->getSnFormat(format);
    d->setSn(flashserial::readSerial(serialText, format != 0, serialSize));
    d->setSnAddress(static_cast<std::int32_t>(flashserial::readHexField(serialAddressText, 31)));
    XuInt96 step;
    if (!step.parseDecimal(serialStepText.substr(0, 15))) step = XuInt96();
    d->setSnStep(step);
    d->setUseInfoPage(useInfoPage);
    d->setUseNvds(useNvds);
    d->setIncludeSerial(includeSerial);
    d->setSnEnable(serialEnabled);
    d->setIncludeOptionBits(true);
}

void FlashLoaderDlg::takeMessages() {
    XFlashData* d = data();
    for (const std::string& text : d->getMessages()) messages.push_back(text);
    d->clearMessages();
}

#define FLASH_CALL(expr)         \
    if (!m_loader) return false; \
    const bool ok = (expr);      \
    takeMessages();              \
    return ok

bool FlashLoaderDlg::programFlash(bool verify) { FLASH_CALL(m_loader->programFlash(verify)); }
bool FlashLoaderDlg::erase() { FLASH_CALL(m_loader->erase(false)); }
bool FlashLoaderDlg::verifyFiles() { FLASH_CALL(m_loader->verifyFiles()); }
bool FlashLoaderDlg::readSerialNumber() { FLASH_CALL(m_loader->readSerialNumber()); }
bool FlashLoaderDlg::burnSerialNumber() { FLASH_CALL(m_loader->burnSerialNumber(true)); }
bool FlashLoaderDlg::calculateChecksum() {
    std::uint32_t sum = 0;
    FLASH_CALL(m_loader->calculateChecksum(sum));
}
#undef FLASH_CALL

bool FlashLoaderDlg::hasProgramRange() {
    std::uint32_t low = 0, high = 0;
    return data()->getProgramRange(low, high);
}

bool FlashLoaderDlg::hasTarget() { return currentTarget() != nullptr; }

bool FlashLoaderDlg::readFlashCrc(std::uint32_t& crc) {
    Link* link = Link::of(currentTarget());
    return link && link->readFlashCrc(crc, 0, 0);
}
