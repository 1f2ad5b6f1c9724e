// The flash programmer's inspection of the target: whether the internal
// flash takes part, which external chip answers on each chip select, and
// the page list of the external chips with what is usable and selected.
#include <cstdio>

#include <algorithm>

#include "xcoreconfig.h"
#include "xflashloader.h"
#include "xstateregistry.h"
#include "xtcsdata.h"
#include "xttargetcomm.h"
#include "xustring.h"

using Link = velmora::target::XtTargetComm;

namespace {

int chipSelectNumber(const std::string& name) {
    int n = -1;
    if (std::sscanf(name.c_str(), "CS%d", &n) != 1) return -1;
    return n;
}

}  // namespace

bool XFlashLoader::inspectFlash() {
    bool autoSelect = false;
    if (!data()->getExtFlashAutoSelect(autoSelect)) autoSelect = false;
    return gatherTargetInfo(autoSelect);
}

bool XFlashLoader::gatherTargetInfo(bool autoSelect) {
    XStateGuard programming("programming");
    XFlashData* d = data();
    d->scanFlashFiles();
    if (!connect()) return false;
    d->setExternalFlashSelected(d->isUsingExternalFlash());
    if (d->isPageListValid() && !commandsRunning()) return true;
    unlockFlashController();
    d->clearPages();

    const bool internal = d->isUsingInternalFlash();
    const std::uint32_t base = d->getInternalFlashBase(), size = d->getFlashSize();
    std::int32_t snAddressValue = -1, snSizeValue = 0;
    if (!d->getSnAddress(snAddressValue)) snAddressValue = -1;
    if (!d->getSnSize(snSizeValue)) snSizeValue = 0;
    const std::uint32_t snAddress = static_cast<std::uint32_t>(snAddressValue);
    const std::uint32_t snEnd = snAddress + static_cast<std::uint32_t>(snSizeValue);
    const bool serials = d->isSnEnabled();
    if (internal) {
        bool selected = false;
        if (d->rangeHasFileData(base, base + size)) selected = true;
        else if (serials) selected = d->isRangeProgrammable(0, snAddress, snEnd);
        d->setInternalFlashSelected(selected);
        std::uint32_t low = 0, high = 0xFFFFFF;
        if (!d->getCheckedRange(low, high)) {
            low = 0;
            high = 0xFFFFFF;
        }
        std::int32_t offsetValue = 0;
        d->getOffset(offsetValue);
        const std::uint32_t offset = static_cast<std::uint32_t>(offsetValue);
        // The files fit the internal flash: the external flash is not needed
        // for them, only perhaps for the serial number.
        if (high > low && d->isRangeProgrammable(0, low + offset, high + offset) &&
            !(serials && !d->isRangeProgrammable(0, snAddress, snEnd)))
            d->setExternalFlashSelected(false);
    }
    if (!autoSelect && !d->isUsingExternalFlash()) return true;

    std::string manufacturer = d->getExtFlashManufacturer(), device = d->getExtFlashDevice();
    const std::uint32_t externalBase = static_cast<std::uint32_t>(d->getExtFlashAddress());
    if (!autoSelect) {
        if (manufacturer.empty() || device.empty()) return fail("Could not determine flash device selection");
    } else {
        if (!scanDevices(externalBase, manufacturer, device)) return fail("Could not determine flash device selection");
        d->setExtFlashManufacturer(manufacturer);
        d->setExtFlashDevice(device);
        d->setExternalDeviceIdentified(true);
    }

    Progress progress(!quiet, 0, 100, "Gathering Information From Target", "Inspecting Target Flash ");
    const int fam = family();
    std::int32_t key = 1;
    bool found = false, warned = false;
    std::string lastName;
    std::uint32_t span = d->getDeviceSize() + 1;
    const int units = d->getExtFlashUnits();
    for (int n = 0; n == 0 || n < units; ++n) {
        const std::uint32_t chipStart = externalBase + static_cast<std::uint32_t>(n) * span;
        bool identified = false;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
        d->getExternalPageRanges(ranges);
        int visited = 0;
        for (size_t r = 0; r < ranges.size();) {
            std::uint32_t start = chipStart + ranges[r].first, end = chipStart + ranges[r].second;
            if (start > chipStart + span - 1) break;
            if (progress.isCanceled()) {
                message("Operation canceled by user.");
                d->clearPages();
                lastError = kCancelled;
                return false;
            }
            const std::string name = chipSelectNameAt(start);
            if (!XuString::equalsNoCase(name, lastName)) {
                identified = false;
                lastName = name;
            }
            bool usable = false;
            if (!name.empty()) {
                bool inside = false;
                if (internal) {
                    const std::uint32_t first = base, last = base + size;
                    if (first < start && start < last && last < end) start = last + 1;
                    else if (start < first && end >= first) end = first - 1;
                    else if (start >= first && end <= last) inside = true;
                }
                XtCsDataDraxi select;
                if (inside || !isChipSelectEnabled(name)) {
                } else if (fam == 1 &&
                           (!select.load(target(), chipSelectNumber(name)) || start < select.getLower() * 65536u ||
                            end > select.getUpper() * 65536u + 0xFFFF)) {
                } else if (identified) {
                    usable = true;
                } else if (!warned) {
                    if (identifyDevice(start, manufacturer, device)) {
                        identified = usable = true;
                        d->setExternalDeviceIdentified(true);
                    } else {
                        std::string otherMaker, otherDevice;
                        if (scanDevices(start, otherMaker, otherDevice) && autoSelect) {
                            // Another chip answers here: its pages from its first.
                            manufacturer = otherMaker;
                            device = otherDevice;
                            d->setExtFlashManufacturer(manufacturer);
                            d->setExtFlashDevice(device);
                            d->setExternalDeviceIdentified(true);
                            d->getExternalPageRanges(ranges);
                            span = d->getDeviceSize() + 1;
                            identified = true;
                            r = 0;
                            visited = 0;
                            continue;
                        }
                        message(XuString::format("Warning: Page 0x%06lX not found", static_cast<unsigned long>(start)));
                        warned = true;
                    }
                }
            }
            if (!usable) {
                d->addPage(key, start, end, 0, false, name);
            } else {
                found = true;
                if (d->rangeHasFileData(start, end) || d->isSerialAddressInRange(start, end)) {
                    d->addPage(key, start, end, 1, true, name);
                    d->setExternalFlashSelected(true);
                } else {
                    d->addPage(key, start, end, 1, serials && d->isRangeProgrammable(1, snAddress, snEnd), name);
                }
            }
            ++key;
            ++visited;
            progress.setPos(static_cast<int>(visited * 100 / ranges.size()));
            ++r;
        }
    }
    progress.end();
    if (!found) {
        message("No external flash pages found.");
        lastError = kFailed;
        return !d->isExternalFlashSelected();
    }
    return true;
}

bool XFlashLoader::identifyDevice(std::uint32_t base, const std::string& manufacturer, const std::string& device) {
    XFlashData* d = data();
    std::string expectedMaker, expectedDevice;
    std::vector<FlashSequenceStep> makerSteps, deviceSteps;
    if (!d->readManufacturerId(manufacturer, device, expectedMaker, &makerSteps) ||
        !d->readDeviceId(manufacturer, device, expectedDevice, &deviceSteps))
        return identifyByIdKeys(base, manufacturer, device);
    std::vector<FlashSequenceStep> identify;
    if (!d->readSequence(manufacturer, device, "Identify", identify)) return false;
    const std::uint32_t readArray = static_cast<std::uint32_t>(
        XuString::parseInt(d->getManufacturerDeviceValue(manufacturer, device, "readArray"), 16));
    if (!runSequence(identify, base)) return false;
    XtTarget* t = target();
    Link* l = Link::of(t);
    if (l == nullptr) return false;
    int bus = 1, value = 0;
    // Only a bus selected as 8 bits wide reads bytes; none and 16 bits read
    // words.
    if (t->getIntValue(XVAL_EXTERNAL_BUS_SELECT, value)) t->getExternalBusSelect(bus);
    const bool bytes = bus == 1;
    const std::string label = romLabel();
    std::uint8_t pair[2] = {0, 0};
    auto readCodes = [&](const std::vector<FlashSequenceStep>& steps) {
        std::string text;
        for (const FlashSequenceStep& s : steps) {
            const std::uint32_t at = base + static_cast<std::uint32_t>(XuString::parseInt(s.address, 16));
            // A failed read leaves the bytes read before.
            l->readMemoryByName(label, at, bytes ? 1 : 2, pair);
            text += bytes ? XuString::format("%02X", pair[0]) : XuString::format("%02X%02X", pair[0], pair[1]);
        }
        return text;
    };
    const std::string makerText = readCodes(makerSteps), deviceText = readCodes(deviceSteps);
    const std::uint8_t command[2] = {static_cast<std::uint8_t>(readArray), static_cast<std::uint8_t>(readArray >> 8)};
    l->writeMemoryByName(label, base, bytes ? 1 : 2, command);
    if (!XuString::equalsNoCase(deviceText, expectedDevice) || !XuString::equalsNoCase(makerText, expectedMaker))
        return false;
    message(XuString::format("Found Manuf 0x%s Device ID 0x%s (%s %s)", makerText.c_str(), deviceText.c_str(),
                             manufacturer.c_str(), device.c_str()));
    return true;
}

bool XFlashLoader::identifyByIdKeys(std::uint32_t base, const std::string& manufacturer, const std::string& device) {
    XFlashData* d = data();
    std::vector<FlashSequenceStep> identify;
    if (!d->readSequence(manufacturer, device, "Identify", identify) || !runSequence(identify, base)) return false;
    auto key = [&](const char* name) { return d->getManufacturerDeviceValue(manufacturer, device, name); };
    const std::uint32_t readArray = static_cast<std::uint32_t>(XuString::parseInt(key("readArray"), 16));
    const std::uint32_t offset = static_cast<std::uint32_t>(XuString::parseInt(key("readDeviceOffset"), 16));
    const std::string expectedDevice = key("Device_ID"), expectedMaker = key("Manuf_ID");
    XtTarget* t = target();
    Link* l = Link::of(t);
    if (l == nullptr) return false;
    int bus = 1, value = 0;
    if (t->getIntValue(XVAL_EXTERNAL_BUS_SELECT, value)) t->getExternalBusSelect(bus);
    const bool bytes = bus == 1;
    bool bigEndian = false;
    t->getBoolValue(XVAL_BIG_ENDIAN, bigEndian);
    const std::string label = romLabel();
    std::uint8_t pair[2] = {0, 0};
    auto code = [&](std::uint32_t at) {
        l->readMemoryByName(label, at, bytes ? 1 : 2, pair);
        return XuString::format("%02X", bytes ? pair[0] : bigEndian ? pair[1] : pair[0]);
    };
    const std::string makerText = code(base), deviceText = code(base + offset);
    const std::uint8_t command[2] = {static_cast<std::uint8_t>(readArray), static_cast<std::uint8_t>(readArray >> 8)};
    l->writeMemoryByName(label, base + offset, bytes ? 1 : 2, command);
    if (!XuString::equalsNoCase(deviceText, expectedDevice) || !XuString::equalsNoCase(makerText, expectedMaker))
        return false;
    message(XuString::format("Found Manuf 0x%s Device ID 0x%s (%s %s)", makerText.c_str(), deviceText.c_str(),
                             manufacturer.c_str(), device.c_str()));
    return true;
}

bool XFlashLoader::scanDevices(std::uint32_t base, std::string& manufacturer, std::string& device) {
    XFlashData* d = data();
    std::vector<std::string> makers;
    if (!d->getManufacturers(makers)) return false;
    for (const std::string& maker : makers) {
        std::vector<std::string> devices;
        if (!d->getFlashDevices(maker, devices)) continue;
        for (const std::string& candidate : devices)
            if (identifyDevice(base, maker, candidate)) {
                manufacturer = maker;
                device = candidate;
                return true;
            }
    }
    return false;
}

std::string XFlashLoader::chipSelectNameAt(std::uint32_t address) {
    XtTarget* t = target();
    if (t == nullptr) return std::string();
    const std::uint32_t page = address >> 16;
    const int fam = family();
    if (fam == 1) {
        for (int i = 0;; ++i) {
            XtCsDataDraxi select;
            if (!select.load(t, i)) break;
            if (select.getLower() <= page && page <= select.getUpper() && (select.controlRegister & 0x08) != 0)
                return select.getName();
        }
    } else if (fam == 3) {
        for (int i = 5; i >= 0; --i) {
            XtCsDataMorva select;
            if (select.load(t, i) && select.enabled && select.getLower() <= page && page <= select.getUpper())
                return select.getName();
        }
    }
    return std::string();
}

bool XFlashLoader::isChipSelectEnabled(const std::string& name) {
    XtTarget* t = target();
    const int n = chipSelectNumber(name);
    if (t == nullptr || n < 0) return false;
    const int fam = family();
    if (fam == 1) {
        XtCsDataDraxi select;
        return select.load(t, n) && select.controlRegister != 0;
    }
    if (fam == 3) {
        XtCsDataMorva select;
        return select.load(t, n) && select.enabled;
    }
    return false;
}
