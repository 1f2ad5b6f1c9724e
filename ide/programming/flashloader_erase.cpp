// Erasing flash: the internal flash whole, page by page or only where the
// flash files and the serial number lie, its information page, and the
// selected pages of external chips by their "Erase" sequence, in batches.
#include <algorithm>

#include "xcoreconfig.h"
#include "xflashloader.h"
#include "xstateregistry.h"
#include "xttargetcomm.h"
#include "xustring.h"

using Link = velmora::target::XtTargetComm;

namespace {

std::string rangeText(const char* format, std::uint32_t start, std::uint32_t end) {
    return XuString::format(format, static_cast<unsigned long>(start), static_cast<unsigned long>(end));
}

}  // namespace

bool XFlashLoader::erase(bool disconnectWhenScripted) {
    lastError = kNone;
    XStateGuard programming("programming");
    XFlashData* d = data();
    if (!d->isUsingInternalFlash() && !d->isUsingExternalFlash()) return fail("No flash device selected.");
    if (!connect()) return false;
    // Nothing is erased after a failed inspection, which is no success.
    bool result = inspectFlash();
    if (result) {
        const bool internal = d->isUsingInternalFlash(), external = d->isUsingExternalFlash();
        if (internal && d->isInternalFlashSelected()) {
            const int fam = family();
            if ((d->isEraseInfoPage() && d->hasInfoPage()) || !d->hasMassErase()) {
                result = fam == 2 ? massEraseInternal() : eraseInternalAllPages();
            } else {
                result = massEraseInternal();
                if (fam == 2 && result) result = eraseInfoPage();
            }
        }
        if (external && d->isExternalFlashSelected()) result = result && eraseExternalPages();
        if (!internal && !external) result = fail("No flash device selected.");
    }
    if (!result && lastError != kCancelled) disconnect();
    if (commandsRunning() && disconnectWhenScripted) disconnect();
    return result;
}

bool XFlashLoader::eraseInternalPages() {
    lastError = kNone;
    XStateGuard programming("programming");
    XFlashData* d = data();
    if (!d->isUsingInternalFlash() && !d->isUsingExternalFlash()) return fail("No flash device selected.");
    if (!connect()) return false;
    bool result = inspectFlash();
    if (result && d->isUsingInternalFlash() && d->isInternalFlashSelected()) {
        Link* l = link();
        if (l == nullptr) return noTarget();
        Progress progress(!quiet, 0, 100, "Erasing internal Flash", "");
        const std::uint32_t base = d->getInternalFlashBase(), size = d->getFlashSize(), page = d->getFlashPageSize();
        const std::uint32_t step = page + 1;
        const std::uint32_t pages = static_cast<std::uint32_t>((std::uint64_t{size} + page + 1) / step);
        const bool serial = (d->isSnEnabled() || commandsRunning()) && d->isIncludeSerial();
        auto needed = [&](std::uint32_t i) {
            const std::uint32_t start = base + i * step, end = start + page;
            return d->rangeHasFileData(start, end) || (serial && d->isSerialAddressInRange(start, end + 1));
        };
        for (std::uint32_t i = 0; i < pages && result;) {
            if (!needed(i)) {
                ++i;
                continue;
            }
            std::uint32_t n = 1;
            while (i + n < pages && needed(i + n)) ++n;
            const std::uint32_t start = base + i * step, end = start + n * step - 1;
            progress.setText(rangeText("Erasing internal flash Address 0x%06lX -- 0x%06lX", start, end));
            if (!l->eraseFlashPages(i, n, 0)) {
                message(rangeText("Failed to erase internal flash address 0x%06lX -- 0x%06lX", start, end));
                result = false;
            }
            i += n;
        }
        progress.end();
        if (result && family() == 2 && !d->isEraseInfoPage()) result = eraseInfoPage();
        if (result) message("Internal flash erase complete.");
    }
    if (result && d->isUsingExternalFlash() && d->isExternalFlashSelected()) result = eraseExternalPages();
    if (result && !d->isUsingInternalFlash() && !d->isUsingExternalFlash()) result = fail("No flash device selected.");
    if (!result && lastError != kCancelled) disconnect();
    return result;
}

bool XFlashLoader::massEraseInternal() {
    Link* l = link();
    if (l == nullptr) return noTarget();
    if (l->massEraseFlash()) {
        message("Internal flash erase complete.");
        return true;
    }
    return fail("Failed to erase internal flash. Flash may be protected.");
}

bool XFlashLoader::eraseInternalAllPages() {
    Link* l = link();
    if (l == nullptr) return noTarget();
    XFlashData* d = data();
    const std::uint32_t page = d->getFlashPageSize();
    if (page == 0) return fail("Internal flash erase failed, page size unknown.");
    // Both values are the highest offset (size minus one): the count is of
    // the sizes themselves.
    const std::uint32_t count = static_cast<std::uint32_t>((std::uint64_t{d->getFlashSize()} + 1) / (page + 1ull));
    if (!l->eraseFlashPages(0, count, 0)) {
        errorText(0);
        return fail("Internal flash erase failed.");
    }
    if (d->getCpuValue("flashIrq").empty()) {
        message("Internal flash erase complete.");
        return true;
    }
    std::uint8_t status = 0;
    if (!readFlashRegister("flashIrq", status)) status = 0;
    if ((status & 0x02) != 0) return fail("Failed to erase internal flash. Flash may be protected");
    message("Internal flash erase complete.");
    return true;
}

bool XFlashLoader::eraseInfoPage() {
    Link* l = link();
    if (l == nullptr) return noTarget();
    XFlashData* d = data();
    if (d->isEraseInfoPage()) return true;
    const bool usingInternal = d->isUsingInternalFlash();
    d->setUsingInternalFlash(true);
    unlockFlashController();
    bool ok = true;
    if (family() == 2) {
        ok = l->eraseFlashPages(3, 1, 1);
    } else {
        // A pair of keys the CPU lacks is a step it does not need; a write
        // that reached the target and failed is a failure.
        for (const auto& [reg, value] : {std::pair{"flashPage", "enableInfoPage"}, {"flashPgctl", "eraseCmd"}}) {
            if (d->getCpuValue(reg).empty() || d->getCpuValue(value).empty()) continue;
            if (!writeFlashRegisterFromKey(reg, value)) {
                ok = false;
                break;
            }
        }
    }
    d->setUsingInternalFlash(usingInternal);
    return ok;
}

bool XFlashLoader::eraseExternalPages() {
    XFlashData* d = data();
    if (d->pages().empty()) {
        message("External flash page list not available.");
        return fail("Check flash device setting.");
    }
    const std::uint64_t capacity =
        static_cast<std::uint64_t>(std::max(d->countPages(true), 0)) * std::max(d->getExtFlashUnits(), 0);
    std::vector<std::uint32_t> starts, ends;
    try {
        starts.reserve(capacity);
        ends.reserve(capacity);
    } catch (const std::exception&) {
        return fail("Out of memory.");
    }
    for (const FlashPage& p : d->pages()) {
        if (starts.size() >= capacity) break;
        if (p.key == 0 || p.used != 1 || !p.selected) continue;
        starts.push_back(p.start);
        ends.push_back(p.end);
    }
    if (starts.empty()) return true;
    return eraseExternalRange(starts.data(), ends.data(), static_cast<std::uint32_t>(starts.size()));
}

bool XFlashLoader::eraseExternalRange(const std::vector<std::uint32_t>& starts,
                                      const std::vector<std::uint32_t>& ends) {
    const size_t count = std::min(starts.size(), ends.size());
    if (count == 0) return true;
    return eraseExternalRange(starts.data(), ends.data(), static_cast<std::uint32_t>(count));
}

bool XFlashLoader::eraseExternalRange(const std::uint32_t* starts, const std::uint32_t* ends, std::uint32_t count) {
    const std::uint32_t batch = count > 4 ? count / 4 : 1;
    Link* l = link();
    if (l == nullptr) return noTarget();
    XFlashData* d = data();
    Progress progress(!quiet, 0, static_cast<int>(count), "Erasing External Flash", "");
    const std::uint64_t span = std::uint64_t{d->getDeviceSize()} + 1;
    const std::uint64_t firstChip = static_cast<std::uint32_t>(d->getExtFlashAddress());
    const std::uint64_t lastEnd = firstChip + span * static_cast<std::uint32_t>(std::max(d->getExtFlashUnits(), 0));
    std::vector<FlashSequenceStep> sequence;
    if (!d->getSequence("Erase", sequence)) return fail("Failed to read erase sequence algorithm.");
    std::vector<std::uint32_t> bytes, addresses;
    bool noAddresses = true;
    for (const FlashSequenceStep& s : sequence) {
        bytes.push_back(static_cast<std::uint32_t>(XuString::parseInt(s.data, 16)));
        if (s.address.empty()) continue;
        noAddresses = false;
        addresses.push_back(XuString::equalsNoCase(s.address, "XXX")
                                ? static_cast<std::uint32_t>(firstChip)
                                : static_cast<std::uint32_t>(firstChip + XuString::parseInt(s.address, 16)));
    }
    const std::uint32_t entries = static_cast<std::uint32_t>(noAddresses ? bytes.size() : addresses.size());
    const std::uint32_t mask =
        static_cast<std::uint32_t>(XuString::parseInt(d->getDeviceValue("eraseVerifyMask", true), 16));
    const std::uint32_t value =
        static_cast<std::uint32_t>(XuString::parseInt(d->getDeviceValue("eraseVerifyValue", true), 16));

    const std::uint32_t firstStart = starts[0];
    std::uint64_t chipUsed = firstChip;
    bool cancelled = false;
    while (count > 0) {
        std::uint32_t n = std::min(batch, count);
        if (!noAddresses) {
            // The sequence addresses the chip being erased; a batch never
            // crosses into the next chip.
            std::uint64_t chip = firstChip;
            while (span > 0 && chip + span <= starts[0] && chip + span < lastEnd) chip += span;
            for (std::uint32_t& a : addresses) a = static_cast<std::uint32_t>(a + (chip - chipUsed));
            chipUsed = chip;
            if (ends[n - 1] >= chip + span) {
                std::uint32_t inside = 1;
                while (inside < n && starts[inside] < chip + span) ++inside;
                n = inside;
            }
        }
        progress.setText(rangeText("Erasing External Flash Address 0x%06lX -- 0x%06lX", starts[0], ends[n - 1]));
        if (!l->eraseExternalFlash(starts, n, noAddresses ? 1 : 0, bytes.data(), addresses.data(), entries, value,
                                   mask)) {
            progress.end();
            errorText(255);
            lastError = kFailed;
            return false;
        }
        progress.step(static_cast<int>(n));
        if (progress.isCanceled()) {
            message("Operation canceled by user.");
            lastError = kCancelled;
            cancelled = true;
            break;
        }
        starts += n;
        ends += n;
        count -= n;
    }
    if (!cancelled && progress.isCanceled()) {
        message("Operation canceled by user.");
        lastError = kCancelled;
        cancelled = true;
    }
    progress.end();
    if (!cancelled) message("External flash erase complete.");
    prepareRead(firstStart);
    return !cancelled;
}
