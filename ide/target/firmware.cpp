// The debug tool's version texts and its firmware. Most drivers take the
// whole firmware file in one command and upgrade their tool themselves; the
// in-circuit flash programmer is upgraded by the IDE, which streams an Intel
// hex image to it in blocks, adds the tool's serial number and compares a
// checksum with the programmer's before it reconnects to read the new
// version.
#include <chrono>
#include <fstream>
#include <thread>

#include "controlblock.h"
#include "coreref.h"
#include "firmwarechecksum.h"
#include "versiontext.h"
#include "imagehex.h"
#include "scopedtoken.h"
#include "targetmessages.h"
#include "tokens.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xttargetcomm.h"
#include "xttargetregistry.h"
#include "xuexception.h"
#include "xustring.h"

namespace velmora::target {

namespace {

// Version queries take the tool's versions from one text behind the driver's handle, except for
// kind 12, whose revision comes from the USB registry. An upgrade either hands the whole file to
// the driver in one control call or, in a flash programmer session, runs a fixed sequence:
// connect, keep the old version, issue command 18, send the image and then the serial number with
// command 19, compare sums with command 20, wait, reconnect and read the version again. The
// running checksum has to cover the same bytes as those sent. The control commands here go through
// controlLocked and so share the link's mutex.
const char* const kDefaultUsbGuid = "1A080713-89EA-43ad-BB80-D3F847AD0554";
constexpr uint32_t kTransferBlock = 2048;

// The part of text from position from up to before, both kept inside text.
std::string cut(const std::string& text, size_t from, size_t before = std::string::npos) {
    // A start past the end gives an empty string where substr would throw, so callers can cut at
    // fixed offsets in short texts. An end that is npos or lies before the start means "to the end
    // of the text".
    if (from >= text.size()) return std::string();
    if (before == std::string::npos || before < from) return text.substr(from);
    return text.substr(from, before - from);
}

// Kind 12 reads its firmware revision from the USB device registry.
bool usbRevision(XDebugTool* tool, std::string& revision) {
    std::string productText, serial, guid = kDefaultUsbGuid, text;
    if (!tool->getStringValue(XTOOLVAL_USB_PRODUCT_ID, productText)) return false;
    // The serial number is optional: the answer is ignored and an empty serial goes into the
    // search. A missing product ID, in contrast, ends the lookup above.
    tool->getStringValue(XTOOLVAL_SERIAL_NUMBER, serial);
    if (tool->getStringValue(XTOOLVAL_USB_DRIVER_GUID, text) && !text.empty()) guid = text;
    CoreRef core;
    // The product ID is held as decimal text and cut to the 16 bits of a USB product ID: "4660"
    // becomes 1234h.
    const unsigned productId = static_cast<unsigned>(XuString::toInt(productText, 10)) & 0xFFFF;
    return core->getDebugToolRegistry()->findUsbDevicesDetailed(guid, productId, serial, revision);
}

// The current tool and its kind; false when there is none or its kind
// cannot be read.
bool currentToolKind(XDebugTool*& tool, int& kind) {
    CoreRef core;
    tool = core->getDebugToolRegistry()->getCurrentTool();
    return tool != nullptr && tool->getIntValue(XTOOLVAL_COMM_TYPE, kind);
}

}  // namespace

// "HW:1.0 FW:2.1" gives "1.0 " and "2.1": the hardware part ends where "FW:" begins, and just its
// left side is trimmed. A label that is absent leaves its output empty.
void splitVersionText(const std::string& text, std::string& hardware, std::string& firmware) {
    hardware.clear();
    firmware.clear();
    const size_t hw = text.find("HW:"), fw = text.find("FW:");
    if (hw != std::string::npos) XuString::trimLeft(hardware = cut(text, hw + 3, fw), " ");
    if (fw != std::string::npos) XuString::trimLeft(firmware = cut(text, fw + 3), " ");
}

void parseVersionText(const std::string& text, bool programmer, std::string& hardware, std::string& firmware,
                      std::string& rest) {
    hardware.clear();
    firmware.clear();
    std::string copy = text;
    size_t at = copy.find("HW:");
    if (at != std::string::npos) {
        const size_t fw = copy.find("FW:", at);
        hardware = cut(copy, at, fw);
        // The erase relies on hardware still holding the "HW:" label and its untrimmed spaces,
        // because its size is the length to remove. The label and spaces may be dropped only
        // afterwards; the firmware part below follows the same order.
        copy.erase(at, hardware.size());
        XuString::trim(hardware = cut(hardware, 3), " ");
    }
    at = copy.find("FW:");
    if (at != std::string::npos) {
        firmware = cut(copy, at, copy.find(',', at));
        copy.erase(at, firmware.size());
        XuString::trim(firmware = cut(firmware, 3), " ");
    }
    // rest is assigned only when some text remains; otherwise the caller's string is left as it
    // was.
    if (!copy.empty()) {
        XuString::trim(copy, ", \t");
        rest = copy;
    }
    if (programmer) {
        // The programmer's firmware version: four characters one after the
        // word "version".
        const size_t version = rest.find("version");
        // The offset 8 skips the seven letters of "version" and one separator, and the cut at 12
        // keeps four characters.
        if (version != std::string::npos) XuString::trim(firmware = cut(rest, version + 8, version + 12), " ,");
    }
}

std::string XtTargetComm::versionText() const {
    const ObHandle* h = m_api.handle();
    const char* text = h ? velmora::platform::tokenTarget<const char>(h->versionText) : nullptr;
    return text ? std::string(text) : std::string();
}

bool XtTargetComm::checkFirmwareVersion(std::string& hardware, std::string& firmware) {
    XDebugTool* tool = nullptr;
    int kind = 0;
    if (!currentToolKind(tool, kind)) return false;
    // This path fills firmware alone and needs no open driver handle; hardware keeps the caller's
    // value.
    if (kind == 12) return usbRevision(tool, firmware);
    if (m_api.handle() == nullptr) return false;
    splitVersionText(versionText(), hardware, firmware);
    return true;
}

bool XtTargetComm::readFirmwareFileVersion(std::string& hardware, std::string& firmware, std::string& rest) {
    XDebugTool* tool = nullptr;
    int kind = 0;
    if (!currentToolKind(tool, kind)) return false;
    if (kind == 12) return usbRevision(tool, firmware);
    if (m_api.handle() == nullptr) return false;
    // Kind 11 is the one whose firmware version is taken from the remaining text instead of the
    // "FW:" part.
    parseVersionText(versionText(), kind == 11, hardware, firmware, rest);
    return true;
}

bool XtTargetComm::upgradeFirmware(const std::string& path) {
    if (isFlashIspSession()) return upgradeToolFirmware(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // Refuses an empty file as well as a failed tellg, which answers -1, before the length is used
    // as a size.
    if (length <= 0) return false;
    std::vector<char> image;
    try {
        image.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    in.seekg(0);
    if (!in.read(image.data(), length)) return false;
    // The control block carries a 32-bit token in place of the pointer, so image and token must
    // both outlive the control call.
    ScopedToken token(image.data());
    return controlLocked(controlBlock(OB_CTL_UPGRADE_FIRMWARE, {token, static_cast<uint32_t>(length)}));
}

bool XtTargetComm::upgradeToolFirmware(const std::string& path) {
    CoreRef core;
    if (core->getCpuRegistry()->getFamilyNumber() != 4 || core->getTargetRegistry()->getCurrentTarget() == nullptr ||
        core->getDebugToolRegistry()->getCurrentTool() == nullptr)
        return false;
    XStateGuard programming("programming");
    std::unique_ptr<XPromptProgress> progress = core->getPromptRouter()->createProgress();
    if (!progress) return false;
    bool result = false;
    try {
        // Throwing from one helper lets each failed step leave the sequence for the catch below,
        // which posts the text, if there is one, followed by the failure message.
        auto fail = [](const std::string& text = std::string()) { throw XuException(0, 2, "XtTargetComm", text); };
        if (connect(false) != 0) fail();
        std::string hardware, oldFirmware, rest;
        if (!readFirmwareFileVersion(hardware, oldFirmware, rest)) return false;

        // Without a serial number the five bytes stay FFh. Otherwise each pair of hex digits makes
        // one byte: "A1B2C3D4E5" becomes A1h, B2h, C3h, D4h, E5h.
        uint8_t serial[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        std::string serialText;
        if (core->getDebugToolRegistry()->getCurrentTool()->getStringValue(XTOOLVAL_SERIAL_NUMBER, serialText) &&
            !serialText.empty())
            for (size_t i = 0; i < 5; ++i)
                serial[i] = static_cast<uint8_t>(XuString::parseInt(cut(serialText, 2 * i, 2 * i + 2), 16));
        progress->begin(0, 100, "Firmware Upgrading...", "", true, false);
        progress->setText("Initializing the upgrade process...");
        if (!ispCommand18()) fail();
        progress->setText("Downloading firmware:\r" + path);
        IntelHexFile hex(path);
        if (!hex.errorText().empty()) fail();
        uint32_t checksum = kFirmwareChecksumStart;
        std::vector<uint8_t> block(kTransferBlock + 1);
        for (;;) {
            uint32_t address = 0, length = 0;
            const int r = hex.readBlock(address, block.data(), length, static_cast<int>(kTransferBlock + 1));
            if (r == ImageEnd) break;
            if (r != ImageData) fail();
            // The sum runs across blocks, so the block boundaries do not affect it. From A55Ah,
            // the bytes 10h, FFh, 20h subtract EFh, nothing and DFh, giving A38Ch in the low 16
            // bits.
            checksum = addImageBytes(checksum, block.data(), length);
            if (!ispWriteBlock(static_cast<uint16_t>(address), block.data(), length)) fail();
            progress->setPos(hex.progressPercent(), "");
        }
        // The five bytes fill FFFBh to FFFFh, the top of the 16-bit address space. They enter the
        // sum at plain value, unlike image bytes, so an FFh here does count.
        if (!ispWriteBlock(0xFFFB, serial, 5)) fail();
        checksum = addPlainBytes(checksum, serial, 5) & 0xFFFF;
        uint32_t programmer = 0;
        // A mismatch ends the upgrade only when a value was read back; a refused command 20 does
        // not. Both sides are compared in their low 16 bits.
        if (ispReadBlock(checksum, programmer) && (programmer & 0xFFFF) != checksum)
            fail("Firmware Checksum does not match.");
        progress->setText("Programming the firmware Image...");
        // The bar here follows time, not reported progress: no command is sent during the 100
        // steps of firmwareStepMs each, and the disconnect comes after them.
        for (int position = 0; position < 100; ++position) {
            progress->setPos(position, "");
            std::this_thread::sleep_for(std::chrono::milliseconds(firmwareStepMs));
        }
        disconnect();
        if (connect(false) != 0) fail();
        std::string newFirmware;
        if (!readFirmwareFileVersion(hardware, newFirmware, rest)) return false;
        // Programming the same version again still counts as success; only the message differs.
        postTargetMessage(newFirmware == oldFirmware
                              ? XuString::format("The same firmware version, %s was programmed.", newFirmware.c_str())
                              : std::string("Firmware upgrade succeeded."),
                          1);
        result = true;
    } catch (const XuException& e) {
        postTargetMessage(e.getMessage() + " Firmware Upgrade failed.", 3);
    }
    // Success and a failure raised through fail() both end disconnected, so the caller has to
    // connect again before using the link.
    disconnect();
    setRunState(kDisconnected);
    progress->end();
    return result;
}

bool XtTargetComm::ispCommand18() {
    if (!isFlashIspSession()) return false;
    // The first parameter of an extended control selects the command; 19 and 20 below use the same
    // layout with their arguments after it.
    return controlLocked(controlBlock(OB_CTL_EXTENDED, {18}));
}

bool XtTargetComm::ispWriteBlock(uint16_t address, const uint8_t* data, uint32_t count) {
    if (!isFlashIspSession()) return false;
    ScopedToken token(data);
    return controlLocked(controlBlock(OB_CTL_EXTENDED, {19, address, count, token}));
}

bool XtTargetComm::ispReadBlock(uint32_t checksum, uint32_t& programmerChecksum) {
    if (!isFlashIspSession()) return false;
    // The driver writes through the token into this local, so the caller's value changes only when
    // the command succeeds.
    uint32_t result = 0;
    ScopedToken token(&result);
    if (!controlLocked(controlBlock(OB_CTL_EXTENDED, {20, checksum & 0xFFFF, token}))) return false;
    programmerChecksum = result;
    return true;
}

}  // namespace velmora::target
