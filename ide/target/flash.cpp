// The IDE's side of the driver's flash commands: erasing internal flash by
// pages or completely, programming it (asking before the option-bit bytes
// are overwritten), erasing and programming external flash with the
// device's command sequences, cancelling the driver's current operation,
// the in-circuit programmer's option word, the byte sum of the ROM space,
// and the two directions of the option-bit translation.
#include <cstring>
#include <stdexcept>

#include "coreref.h"
#include "scopedtoken.h"
#include "targetmessages.h"
#include "xcpu.h"
#include "xpromptrouter.h"
#include "xttargetcomm.h"
#include "xustring.h"

namespace velmora::target {

namespace {

std::mutex& loaderFactoryLock() {
    static std::mutex m;
    return m;
}

XFlashLoaderFactory& loaderFactory() {
    static XFlashLoaderFactory f;
    return f;
}

// The CPU's user options; false when it has none. More than 32 options, or
// a bit position outside the 32-bit word, is refused.
bool userOptions(XtTarget* target, std::vector<XCpuOptionBit>& bits) {
    XCpu* cpu = target ? target->getCpu() : nullptr;
    XCpuUserOptions options;
    if (cpu == nullptr || !cpu->getUserOptions(options)) return false;
    if (options.bits.size() > 32) throw std::out_of_range("more than 32 user options");
    for (const XCpuOptionBit& b : options.bits)
        if (b.bitPosition < 0 || b.bitPosition >= 32) throw std::out_of_range("option bit position");
    bits = options.bits;
    return true;
}

}  // namespace

void setFlashLoaderFactory(XFlashLoaderFactory factory) {
    std::lock_guard<std::mutex> lock(loaderFactoryLock());
    loaderFactory() = std::move(factory);
}

std::unique_ptr<XIFlashLoader> makeFlashLoader() {
    XFlashLoaderFactory factory;
    {
        std::lock_guard<std::mutex> lock(loaderFactoryLock());
        factory = loaderFactory();
    }
    return factory ? factory() : nullptr;
}

bool XtTargetComm::eraseFlashPages(uint32_t firstPage, uint32_t pageCount, uint8_t flag) {
    if (isSimulatorSession()) return false;
    ObControlBlock block{};
    block.code = OB_CTL_ERASE_INTERNAL_FLASH;
    block.params[0] = firstPage;
    block.params[1] = pageCount;
    block.params[2] = flag;
    XuMutexLock lock(&m_mutex);
    return m_api.control(block);
}

bool XtTargetComm::massEraseFlash() {
    if (isSimulatorSession()) return false;
    XuMutexLock lock(&m_mutex);
    ObControlBlock block{};
    block.code = OB_CTL_ERASE_INTERNAL_FLASH;
    block.params[0] = 0;
    block.params[1] = 0xFFFFFFFFu;
    if (!m_api.control(block)) return false;
    if (currentFamily() != 1) return true;
    // The Vexa CPUs keep their information page after the main pages.
    block.params[0] = 128;
    block.params[1] = 1;
    return m_api.control(block);
}

bool XtTargetComm::programInternalFlash(uint32_t address, uint32_t count, const uint8_t* data, uint8_t flag) {
    if (isSimulatorSession()) return false;
    const int family = currentFamily();
    const int lastOptionAddress = family == 0 ? 1 : family == 3 ? 3 : -1;
    if (sessionOptionBitWarning && lastOptionAddress >= 0 && address + count != 0 &&
        address <= static_cast<uint32_t>(lastOptionAddress)) {
        const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(lastOptionAddress) - address + 1);
        bool touches = false;
        for (uint32_t i = 0; i < n; ++i) touches = touches || data[i] != 0xFF;
        if (touches) {
            std::string question;
            XuString::formatInto(question,
                                 "The operation will program the Flash Option bits location (%d-%d)\nwith data other "
                                 "than \"FF\". You may lose your ability to\nconnect to the target again if "
                                 "improper option bits are \nprogrammed. Please review the Product Specification "
                                 "for \nOption Bits information or the FAQ\n\nDo you want to continue ?",
                                 0, lastOptionAddress);
            int answer = XPROMPT_ANSWER_NO;
            promptTarget(question, XPROMPT_YES_NO, answer);
            if (answer != XPROMPT_ANSWER_YES) {
                postTargetMessage("Unable to write Option Bits. Flash programming canceled.", 1);
                return false;
            }
        }
    }
    ScopedToken token(data);
    ObControlBlock block{};
    block.code = OB_CTL_PROGRAM_INTERNAL_FLASH;
    block.params[0] = flag;
    block.params[1] = address;
    block.params[2] = token;
    block.params[3] = count;
    XuMutexLock lock(&m_mutex);
    return m_api.control(block);
}

bool XtTargetComm::eraseExternalFlash(const uint32_t* sectorStarts, uint32_t sectorCount, uint8_t dataOnly,
                                      const uint32_t* sequenceData, const uint32_t* sequenceAddresses,
                                      uint32_t sequenceLength, uint32_t eraseVerifyValue,
                                      uint32_t eraseVerifyMask) {
    if (isSimulatorSession()) return false;
    ScopedToken starts(sectorStarts), data(sequenceData), addresses(dataOnly ? nullptr : sequenceAddresses);
    ObControlBlock block{};
    block.code = OB_CTL_ERASE_EXTERNAL_FLASH;
    block.params[0] = dataOnly;
    block.params[1] = starts;
    block.params[2] = sectorCount;
    block.params[3] = data;
    block.params[4] = addresses;
    block.params[5] = sequenceLength;
    block.params[6] = eraseVerifyValue;
    block.params[7] = eraseVerifyMask;
    XuMutexLock lock(&m_mutex);
    return m_api.control(block);
}

bool XtTargetComm::programExternalFlash(uint32_t address, uint32_t count, const uint8_t* data, uint8_t dataOnly,
                                        const uint32_t* sequenceData, const uint32_t* sequenceAddresses,
                                        uint32_t sequenceLength, uint32_t unlockVerifyValue,
                                        uint32_t unlockVerifyMask) {
    if (count == 0) return true;
    if (isSimulatorSession()) return false;
    ScopedToken bytes(data), sequence(sequenceData), addresses(dataOnly ? nullptr : sequenceAddresses);
    ObControlBlock block{};
    block.code = OB_CTL_PROGRAM_EXTERNAL_FLASH;
    block.params[0] = dataOnly;
    block.params[1] = address;
    block.params[2] = bytes;
    block.params[3] = count;
    block.params[4] = dataOnly ? static_cast<uint32_t>(sequence) : 0;
    block.params[5] = dataOnly ? 0 : static_cast<uint32_t>(sequence);
    block.params[6] = addresses;
    block.params[7] = sequenceLength;
    block.params[8] = unlockVerifyValue;
    block.params[9] = unlockVerifyMask;
    XuMutexLock lock(&m_mutex);
    return m_api.control(block);
}

bool XtTargetComm::cancelOperation() {
    ObControlBlock block{};
    block.code = OB_CTL_CANCEL;
    return m_api.control(block);
}

bool XtTargetComm::ispControl(const uint8_t record[7]) {
    ObControlBlock block{};
    block.code = OB_CTL_EXTENDED;
    block.params[0] = 17;
    std::memcpy(reinterpret_cast<uint8_t*>(block.params) + 4, record, 7);
    XuMutexLock lock(&m_mutex);
    return m_api.control(block);
}

bool XtTargetComm::readFlashImage(uint32_t& sum) {
    const uint32_t n = m_settings.memorySize;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    XCpu* cpu = m_target ? m_target->getCpu() : nullptr;
    const std::string prefix = cpu ? cpu->getRomSpacePrefix() : std::string();
    // A read that fails gives no sum: the caller's value stays and the
    // answer is false.
    if (!readMemoryByName(prefix, 0, n, buffer.data())) return false;
    uint32_t total = 0;
    for (uint8_t b : buffer) total += b;
    sum = total & static_cast<uint32_t>(getRomMaxAddress(6));
    return true;
}

void XtTargetComm::writeOptionBits(uint32_t deviceWord, uint32_t& flags) {
    std::vector<XCpuOptionBit> bits;
    if (!userOptions(m_target, bits)) return;
    uint32_t result = 0;
    for (size_t k = 0; k < bits.size(); ++k)
        if ((deviceWord >> bits[k].bitPosition & 1) == 0) result |= 1u << k;
    flags = result;
}

void XtTargetComm::readOptionBits(uint32_t flags, uint32_t& deviceWord) {
    std::vector<XCpuOptionBit> bits;
    if (!userOptions(m_target, bits)) return;
    uint32_t word = 0xFFFFFFFFu;
    for (size_t k = 0; k < bits.size(); ++k) {
        const uint32_t bit = 1u << bits[k].bitPosition;
        if (flags >> k & 1)
            word &= ~bit;
        else
            word |= bit;
    }
    deviceWord = word;
}

}  // namespace velmora::target
