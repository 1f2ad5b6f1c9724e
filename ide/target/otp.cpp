// OTP operations through an OTP programmer tool. Each long operation is one
// command 272 with a sub-code; the driver then reports progress and the end
// as status events, which the event thread hands to the link's handshake
// while this thread waits, shows the progress and lets the user cancel.
#include <chrono>
#include <thread>

#include "controlblock.h"
#include "coreref.h"
#include "scopedtoken.h"
#include "targetmessages.h"
#include "xcpu.h"
#include "xttargetcomm.h"
#include "xustring.h"

namespace velmora::target {

namespace {

ObControlBlock otpBlock(uint32_t subCode, uint32_t word) { return controlBlock(OB_CTL_OTP, {subCode, word}); }

}  // namespace

// One long operation: the handshake is reset before the command, so that no
// status event of the operation is lost; the link mutex is held while the
// driver works.
bool XtTargetComm::otpLongOperation(uint32_t subCode, const char* title, const char* text, bool useExpected,
                                    uint32_t* checksum) {
    XuMutexLock lock(&m_mutex);
    m_otpStatus->reset(m_progress.get(), title, text, m_settings.memorySize);
    if (!m_api.control(otpBlock(subCode, 0))) {
        m_progress->end();
        return false;
    }
    // Without an event thread no status can come: the wait fails at once.
    if (!m_eventThreadRunning) m_otpStatus->abandon();
    const int outcome = m_otpStatus->waitForCompletion();
    if (outcome != kOtpCompleted) return otpCompare(outcome, useExpected);
    if (checksum) *checksum = m_otpStatus->record().checksum & static_cast<uint32_t>(getRomMaxAddress(6));
    return true;
}

bool XtTargetComm::otpBlankCheck() {
    return otpLongOperation(0, "OTP BlankCheck", "Blankchecking....", false, nullptr);
}

bool XtTargetComm::otpCopyToRam(uint32_t& checksum) {
    return otpLongOperation(1, "OTP Copy", "Copy OTP Contents to RAM Memory....", true, &checksum);
}

bool XtTargetComm::otpProgram() { return otpLongOperation(2, "OTP Programming", "Programming....", true, nullptr); }

bool XtTargetComm::otpVerify(uint32_t& checksum) {
    return otpLongOperation(3, "OTP Verify", "Verifying....", true, &checksum);
}

bool XtTargetComm::otpReadChecksum(uint32_t& checksum) {
    std::vector<uint8_t> saved;
    std::string prefix;
    // Reading the device overwrites the emulated ROM: without a copy of it
    // nothing is sent.
    if (!readRomImage(saved, prefix)) return false;
    const uint32_t size = static_cast<uint32_t>(saved.size());
    uint32_t sum = 0;
    if (!otpLongOperation(1, "Reading device", "Reading device....", true, &sum)) return false;
    checksum = sum;
    m_progress->begin("Calculate checksum", "Calculating OTP checksum....");
    m_progress->setProgress(50, "");
    writeMemoryByName(prefix, 0, size, saved.data());
    m_progress->setProgress(100, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_progress->end();
    return true;
}

bool XtTargetComm::otpSetParameters(uint32_t* optionWord) {
    ScopedToken token(optionWord);
    return controlLocked(otpBlock(4, token));
}

bool XtTargetComm::otpSubOperation5(uint32_t optionWord) { return controlLocked(otpBlock(5, optionWord)); }

bool XtTargetComm::control287(uint32_t optionWord, uint32_t config1, uint32_t config2, const char* algorithm,
                              uint32_t length) {
    CoreRef core;
    ScopedToken text(algorithm);
    return controlLocked(controlBlock(OB_CTL_EXTENDED_MEMORY, {config1, optionWord, config2, length, text}));
}

bool XtTargetComm::otpCompare(int outcome, bool useExpected) {
    std::string text;
    if (outcome == kOtpCancelled) {
        text = "User canceled.";
    } else if (outcome == kOtpFailed) {
        const ObDriverStatus record = m_otpStatus->record();
        uint8_t actual = 0;
        readMemory(6, record.step, 1, &actual);
        const unsigned expected = useExpected ? record.expected & 0xFF : 0xFF;
        text = XuString::format("Failed at 0x%0*X.\r\n Expected: 0x%02X, Actual: 0x%02X", getAddressDigits(6),
                                record.step, expected, unsigned(actual));
    } else {
        text = "Target not response. Timeout!";
    }
    openStatusCallback(text.c_str());
    return false;
}

}  // namespace velmora::target
