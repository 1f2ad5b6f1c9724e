// The IDE's side of the driver's flash commands: erasing internal flash by
// pages or completely, programming it (asking before the option-bit bytes
// are overwritten), erasing and programming external flash with the
// device's command sequences, cancelling the driver's current operation,
// the in-circuit programmer's option word, the byte sum of the ROM space,
// and the two directions of the option-bit translation.
#include <cstring>
#include <stdexcept>

#include "controlblock.h"
#include "coreref.h"
#include "scopedtoken.h"
#include "targetmessages.h"
#include "xcpu.h"
#include "xpromptrouter.h"
#include "xttargetcomm.h"
#include "xustring.h"

namespace velmora::target {

namespace {

// Turns flash requests into driver control blocks and converts option bits between the device's
// word and a packed list of flags. Most requests first refuse a simulator session, then wrap their
// buffers in tokens that live until the control call returns, and send the block under the link's
// mutex; cancelling skips that mutex. The ROM sum reads memory by name instead of using a flash
// command. The flash loader factory is process-wide state with a lock of its own, separate from
// the link's.
std::mutex& loaderFactoryLock() {
    static std::mutex m;
    return m;
}

// The reference is to be used only while loaderFactoryLock is held, as both users below do.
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
    // The flags are one 32-bit word with a bit per option, and shifting by 32 or more is undefined
    // in C++. Both checks come before bits is assigned, so a throw leaves the caller's list
    // unchanged.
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
        // The factory is copied under the lock and called after its release, so a slow factory
        // blocks nobody and one that calls setFlashLoaderFactory does not deadlock. With no
        // factory set the answer is null.
        factory = loaderFactory();
    }
    return factory ? factory() : nullptr;
}

// Holds the mutex for exactly one command. A sequence that must not be interleaved has to take the
// mutex itself, as massEraseFlash does.
bool XtTargetComm::controlLocked(const ObControlBlock& block) {
    XuMutexLock lock(&m_mutex);
    return m_api.control(block);
}

bool XtTargetComm::eraseFlashPages(uint32_t firstPage, uint32_t pageCount, uint8_t flag) {
    if (isSimulatorSession()) return false;
    return controlLocked(controlBlock(OB_CTL_ERASE_INTERNAL_FLASH, {firstPage, pageCount, flag}));
}

bool XtTargetComm::massEraseFlash() {
    if (isSimulatorSession()) return false;
    // One hold covers both erases, so no other command sent under the mutex can fall between them.
    // If the first fails, the second is not tried.
    XuMutexLock lock(&m_mutex);
    if (!m_api.control(controlBlock(OB_CTL_ERASE_INTERNAL_FLASH, {0, 0xFFFFFFFFu}))) return false;
    if (currentFamily() != 1) return true;
    // The Vexa CPUs keep their information page after the main pages.
    return m_api.control(controlBlock(OB_CTL_ERASE_INTERNAL_FLASH, {128, 1}));
}

bool XtTargetComm::programInternalFlash(uint32_t address, uint32_t count, const uint8_t* data, uint8_t flag) {
    if (isSimulatorSession()) return false;
    const int family = currentFamily();
    // The last option-bit address is 1 for family 0 and 3 for family 3; -1 means the family gets
    // no question.
    const int lastOptionAddress = family == 0 ? 1 : family == 3 ? 3 : -1;
    if (sessionOptionBitWarning && lastOptionAddress >= 0 && address + count != 0 &&
        address <= static_cast<uint32_t>(lastOptionAddress)) {
        // Looks only at the bytes that fall on option bits. For family 3, address 2 and count 10,
        // n is min(10, 3 - 2 + 1) = 2, so data[0] and data[1] are checked. If those are all FFh,
        // no question is asked.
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
            // Starts as No, so a prompt that leaves the answer unset cancels the programming. The
            // question is asked before controlLocked takes the mutex, so this method does not hold
            // it while the user decides.
            int answer = XPROMPT_ANSWER_NO;
            promptTarget(question, XPROMPT_YES_NO, answer);
            if (answer != XPROMPT_ANSWER_YES) {
                postTargetMessage("Unable to write Option Bits. Flash programming canceled.", 1);
                return false;
            }
        }
    }
    ScopedToken token(data);
    return controlLocked(controlBlock(OB_CTL_PROGRAM_INTERNAL_FLASH, {flag, address, token, count}));
}

bool XtTargetComm::eraseExternalFlash(const uint32_t* sectorStarts, uint32_t sectorCount, uint8_t dataOnly,
                                      const uint32_t* sequenceData, const uint32_t* sequenceAddresses,
                                      uint32_t sequenceLength, uint32_t eraseVerifyValue, uint32_t eraseVerifyMask) {
    if (isSimulatorSession()) return false;
    // With dataOnly set the sequence has no addresses, and the token is made from a null pointer
    // whatever the caller passed.
    ScopedToken starts(sectorStarts), data(sequenceData), addresses(dataOnly ? nullptr : sequenceAddresses);
    return controlLocked(controlBlock(
        OB_CTL_ERASE_EXTERNAL_FLASH,
        {dataOnly, starts, sectorCount, data, addresses, sequenceLength, eraseVerifyValue, eraseVerifyMask}));
}

bool XtTargetComm::programExternalFlash(uint32_t address, uint32_t count, const uint8_t* data, uint8_t dataOnly,
                                        const uint32_t* sequenceData, const uint32_t* sequenceAddresses,
                                        uint32_t sequenceLength, uint32_t unlockVerifyValue,
                                        uint32_t unlockVerifyMask) {
    // Nothing to program counts as success, even in a simulator session, because this test comes
    // first.
    if (count == 0) return true;
    if (isSimulatorSession()) return false;
    ScopedToken bytes(data), sequence(sequenceData), addresses(dataOnly ? nullptr : sequenceAddresses);
    const uint32_t seq = sequence;
    // The sequence token goes into one of two slots: the fifth parameter when dataOnly is set, the
    // sixth, followed by the addresses, when it is not. The unused slot is 0.
    return controlLocked(controlBlock(OB_CTL_PROGRAM_EXTERNAL_FLASH,
                                      {dataOnly, address, bytes, count, dataOnly ? seq : 0u, dataOnly ? 0u : seq,
                                       addresses, sequenceLength, unlockVerifyValue, unlockVerifyMask}));
}

// Takes no mutex: controlLocked holds it for the whole of a running command, so a locked cancel
// would wait for the very operation it is meant to stop.
bool XtTargetComm::cancelOperation() { return m_api.control(controlBlock(OB_CTL_CANCEL)); }

bool XtTargetComm::ispControl(const uint8_t record[7]) {
    ObControlBlock block = controlBlock(OB_CTL_EXTENDED, {17});
    // The seven bytes are copied raw to offsets 4 to 10, directly behind the 32-bit command number
    // 17, instead of taking a parameter each.
    std::memcpy(reinterpret_cast<uint8_t*>(block.params) + 4, record, 7);
    return controlLocked(block);
}

bool XtTargetComm::readRomImage(std::vector<uint8_t>& bytes, std::string& prefix) {
    try {
        bytes.resize(m_settings.memorySize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    XCpu* cpu = m_target ? m_target->getCpu() : nullptr;
    // Without a CPU the prefix is empty and the read is still attempted; its result decides the
    // answer.
    prefix = cpu ? cpu->getRomSpacePrefix() : std::string();
    return readMemoryByName(prefix, 0, static_cast<uint32_t>(bytes.size()), bytes.data());
}

bool XtTargetComm::readFlashImage(uint32_t& sum) {
    std::vector<uint8_t> buffer;
    std::string prefix;
    // A read that fails gives no sum: the caller's value stays and the
    // answer is false.
    if (!readRomImage(buffer, prefix)) return false;
    uint32_t total = 0;
    for (uint8_t b : buffer) total += b;
    // The total is masked with the highest ROM address: if that is FFFFh, a total of 12345h gives
    // 2345h.
    sum = total & static_cast<uint32_t>(getRomMaxAddress(6));
    return true;
}

// Goes from the device word to the flags, where a 0 bit in the device means the option is set.
// With options at bits 3 and 5, FFFFFFF7h gives flags 1: option 0 set, option 1 clear. A CPU
// without options leaves flags untouched.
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
    // Starts from all ones, so bits that belong to no option stay 1. This reverses the example
    // above: flags 1 clears bit 3 and yields FFFFFFF7h.
    uint32_t word = 0xFFFFFFFFu;
    for (size_t k = 0; k < bits.size(); ++k) {
        const uint32_t bit = 1u << bits[k].bitPosition;
        // If two options share a bit position, the later one in the list decides the bit.
        if (flags >> k & 1) word &= ~bit;
        else word |= bit;
    }
    deviceWord = word;
}

}  // namespace velmora::target
