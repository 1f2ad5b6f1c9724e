// The OTP operations over the current target's link.
#include "xotpops.h"

#include <memory>

#include "imagehex.h"
#include "targetmessages.h"
#include "xcoreconfig.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xflashdata.h"
#include "xpromptrouter.h"
#include "xttargetcomm.h"
#include "xttargetregistry.h"
#include "xustring.h"

using Link = velmora::target::XtTargetComm;

namespace {

// The programmer's memory is the target's code space.
const char* const kProgrammerSpace = "C";
const std::uint32_t kPadBlock = 512;
const std::size_t kLoadBlock = 4096;

std::string writeFailedText(std::uint32_t address) {
    return XuString::format("Writing to location 0x%04X failed.", address);
}

}  // namespace

XOtpOps::XOtpOps() = default;

XOtpOps::~XOtpOps() = default;

bool XOtpOps::targetLink(XtTarget*& target, Link*& link) {
    CoreRef core;
    target = core->getTargetRegistry()->getCurrentTarget();
    link = Link::of(target);
    if (link == nullptr) target = nullptr;
    return target != nullptr;
}

bool XOtpOps::deviceSpec(OptionBitsSpec& spec) {
    CoreRef core;
    return core->getOtpRegistry()->getOtpConfig()->getDeviceInfo(core->getOtpData()->deviceName, spec, std::string());
}

int XOtpOps::connect() {
    errorText.clear();
    algorithmLoaded = false;
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (!targetLink(target, link)) {
        errorText = "No Target Selected.";
        return NoConnection;
    }
    if (!link->isConnected()) {
        CoreRef core;
        core->getOtpData()->changeFlags = kOtpDeviceChanged;
        if (link->connect(true) != 0) return NoConnection;
    }
    return Success;
}

void XOtpOps::disconnect() {
    errorText.clear();
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (targetLink(target, link)) link->disconnect();
}

bool XOtpOps::describeTool(std::string& text) {
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (!targetLink(target, link) || !link->isConnected()) return false;
    CoreRef core;
    XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
    if (tool == nullptr) return false;
    int kind = tool->getKind();
    tool->getIntValue(XTOOLVAL_COMM_TYPE, kind);
    switch (kind) {
        case 6: text = "Ethernet Emulator"; break;
        case 7: text = "USB Emulator"; break;
        case 8: text = "Ethernet OTP Programmer"; break;
        case 9: text = "USB OTP Programmer"; break;
        default: break;
    }
    std::string hardware, firmware;
    link->checkFirmwareVersion(hardware, firmware);
    if (!firmware.empty()) text += ", FW Version " + firmware;
    return true;
}

int XOtpOps::prepare() {
    errorText.clear();
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (!targetLink(target, link)) {
        errorText = "Unable to Find Target";
        return Failure;
    }
    if (connect() != Success) {
        errorText = "Unable to Connect to Target";
        return Failure;
    }
    // connect forgot the algorithm: every operation sends it again.
    OptionBitsSpec spec;
    deviceSpec(spec);
    CoreRef core;
    const std::string file = core->getOtpData()->voltageMode == 1 ? spec.algorithmHighVcc : spec.algorithm;
    if (const int result = loadAlgorithm(file); result != Success) {
        algorithmLoaded = false;
        return result;
    }
    const std::uint32_t optionWord = getOptionWord();
    if (!link->control287(
            optionWord, static_cast<std::uint32_t>(spec.optionSize), static_cast<std::uint32_t>(spec.romSize),
            reinterpret_cast<const char*>(algorithmImage.data()), static_cast<std::uint32_t>(algorithmImage.size()))) {
        finish();
        algorithmLoaded = false;
        return Failure;
    }
    algorithmLoaded = true;
    core->getOtpData()->changeFlags = 0;
    return Success;
}

int XOtpOps::loadAlgorithm(const std::string& fileName) {
    if (fileName.empty()) {
        errorText = "No OTP algorithm found for this device.";
        return Failure;
    }
    if (connect() != Success) {
        errorText = "Unable to connect to target.";
        return Failure;
    }
    errorText.clear();
    IntelHexFile file(XCoreConfig::getDirectory(XCONFIG_DIRECTORY) + fileName);
    algorithmImage.clear();
    std::uint8_t data[256];
    for (;;) {
        std::uint32_t address = 0, count = 0;
        const int result = file.readRecord(address, data, count);
        if (result == ImageEnd) return Success;
        if (result == ImageError) {
            errorText = file.errorText();
            return Failure;
        }
        algorithmImage.insert(algorithmImage.end(), data, data + count);
    }
}

int XOtpOps::blankCheck() {
    if (const int result = prepare(); result != Success) return result;
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (!targetLink(target, link)) return Failure;
    if (link->otpBlankCheck()) return Success;
    finish();
    return Failure;
}

int XOtpOps::program(std::uint32_t& checksum) {
    if (const int result = prepare(); result != Success) return result;
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (!targetLink(target, link)) return Failure;
    CoreRef core;
    XOtpData* data = core->getOtpData();
    // A part burnt without its serial number cannot be given one later.
    if (data->serial->mode != 0)
        if (const int result = writeSerialNumber(); result != Success) return result;
    if (!link->otpProgram() || !link->otpSubOperation5(getOptionWord())) {
        finish();
        return Failure;
    }
    if (verifyOptionBits() != Success) return Failure;
    data->advanceSerial();
    return deviceChecksum(checksum);
}

int XOtpOps::verify(std::uint32_t& checksum) {
    if (const int result = prepare(); result != Success) return result;
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (!targetLink(target, link)) return Failure;
    if (link->otpVerify(checksum)) return verifyOptionBits() == Success ? Success : Failure;
    finish();
    return Failure;
}

int XOtpOps::deviceChecksum(std::uint32_t& checksum) {
    if (const int result = prepare(); result != Success) return result;
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (!targetLink(target, link)) return Failure;
    if (link->otpReadChecksum(checksum)) return Success;
    finish();
    return Failure;
}

int XOtpOps::copyToRam(std::uint32_t& checksum) {
    if (const int result = prepare(); result != Success) return result;
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (!targetLink(target, link)) return Failure;
    if (link->otpCopyToRam(checksum)) return Success;
    finish();
    return Failure;
}

int XOtpOps::memoryChecksum(std::uint32_t& checksum) {
    if (const int result = prepare(); result != Success) return result;
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (!targetLink(target, link)) return Failure;
    if (link->readFlashImage(checksum)) return Success;
    finish();
    return Failure;
}

int XOtpOps::readOptionBits(std::uint32_t& mask) {
    if (const int result = prepare(); result != Success) return result;
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (!targetLink(target, link)) return Failure;
    std::uint32_t word = 0xFFFFFFFFu;
    if (!link->otpSetParameters(&word)) {
        finish();
        return Failure;
    }
    mask = 0;
    link->writeOptionBits(word, mask);
    return Success;
}

int XOtpOps::verifyOptionBits() {
    std::uint32_t read = 0;
    if (const int result = readOptionBits(read); result != Success) return result;
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (!targetLink(target, link)) return Failure;
    // A target that wants nothing programmed wants no bit set.
    int wantedValue = 0;
    if (!target->getIntValue(XVAL_OPTION_BITS_MASK, wantedValue)) wantedValue = 0;
    const std::uint32_t wanted = static_cast<std::uint32_t>(wantedValue);
    if (read == wanted) return Success;
    OptionBitsSpec spec;
    deviceSpec(spec);
    errorText = "Optionbits programming failure:\r\n";
    for (std::size_t i = 0; i < spec.optionBits.size() && i < 32; ++i)
        if (((read ^ wanted) >> i & 1) != 0) errorText += "  -" + spec.optionBits[i].description + "\r\n";
    return Failure;
}

std::uint32_t XOtpOps::getOptionWord() {
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (!targetLink(target, link)) {
        errorText = "Unable to Find Target";
        return 0xFFFFFFFFu;
    }
    std::uint32_t word = 0xFFFFFFFFu;
    int mask = 0;
    if (target->getIntValue(XVAL_OPTION_BITS_MASK, mask)) link->readOptionBits(static_cast<std::uint32_t>(mask), word);
    return word;
}

int XOtpOps::writeProgrammerMemory(std::uint32_t address, const std::uint8_t* bytes, std::size_t count) {
    if (writeHexRecord(address, bytes, count)) return Success;
    errorText = writeFailedText(address);
    return Failure;
}

int XOtpOps::writeSerialNumber() {
    CoreRef core;
    const OtpSerial serial = *core->getOtpData()->serial;
    if (serial.size <= 0) return Success;
    // Most significant byte first; bytes beyond the 32-bit number are 0.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(serial.size));
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const std::size_t shift = 8 * (bytes.size() - 1 - k);
        bytes[k] = shift < 32 ? static_cast<std::uint8_t>(serial.value >> shift) : 0;
    }
    return writeProgrammerMemory(serial.address, bytes.data(), bytes.size());
}

bool XOtpOps::writeHexRecord(std::uint32_t address, const std::uint8_t* bytes, std::size_t count) {
    if (count == 0 || bytes == nullptr) return true;
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (!targetLink(target, link)) return false;
    return link->writeMemoryByName(kProgrammerSpace, address, static_cast<std::uint32_t>(count), bytes);
}

void XOtpOps::finish() { errorText = velmora::target::takeLastStatusText(); }

int XOtpOps::loadHexFile() {
    errorText.clear();
    XtTarget* target = nullptr;
    Link* link = nullptr;
    if (!targetLink(target, link)) {
        errorText = "Unable to Find Default target";
        return Failure;
    }
    if (prepare() != Success) {
        errorText = "Unable to Connect to Target";
        return Failure;
    }
    CoreRef core;
    const OtpLoadFileInfo info = *core->getOtpData()->loadFileInfo;
    if (info.path.empty()) {
        errorText = "No Intel Hex File Specified.";
        return Failure;
    }
    OptionBitsSpec spec;
    deviceSpec(spec);
    if (info.pad && spec.romSize > 0) {
        const std::uint32_t rom = static_cast<std::uint32_t>(spec.romSize);
        const std::vector<std::uint8_t> fill(kPadBlock, info.padValue);
        for (std::uint32_t at = 0; at < rom; at += kPadBlock)
            if (const int result = writeProgrammerMemory(at, fill.data(), std::min(kPadBlock, rom - at));
                result != Success)
                return result;
    }

    IntelHexFile file(info.path);
    std::unique_ptr<XPromptProgress> progress = core->getPromptRouter()->createProgress();
    if (progress) progress->begin(0, 100, "Load Hex File...", "", true, false);
    std::vector<std::uint8_t> buffer;
    std::uint32_t bufferStart = 0;
    // Writes the gathered bytes; false (with the text) when the write failed.
    auto writeBuffer = [&]() {
        if (buffer.empty()) return true;
        if (progress) progress->setText(XuString::format("Writing to location 0x%04X ....", bufferStart));
        if (writeProgrammerMemory(bufferStart, buffer.data(), buffer.size()) != Success) return false;
        if (progress) progress->setPos(file.progressPercent(), "");
        buffer.clear();
        return true;
    };
    int result = Success;
    std::uint8_t data[256];
    for (;;) {
        std::uint32_t address = 0, count = 0;
        const int read = file.readRecord(address, data, count);
        if (read == ImageError) {
            errorText = file.errorText();
            result = Failure;
            break;
        }
        if (read == ImageEnd) {
            if (!writeBuffer()) result = Failure;
            break;
        }
        if (count > 0) {
            if (!buffer.empty() && address != bufferStart + buffer.size() && !writeBuffer()) {
                result = Failure;
                break;
            }
            if (buffer.empty()) bufferStart = address;
            buffer.insert(buffer.end(), data, data + count);
            if (buffer.size() > kLoadBlock && !writeBuffer()) {
                result = Failure;
                break;
            }
        }
        bool canceled = false;
        if (progress && progress->isCanceled(canceled) && canceled) {
            errorText = "User Canceled";
            result = Cancelled;
            break;
        }
    }
    if (progress) {
        progress->end();
        progress->release();
    }
    return result;
}
