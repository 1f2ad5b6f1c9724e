// XtTargetComm: the run-time link of one target to its debug driver.
//
// Every XtTarget holds one (the model's base class installs this one through
// its factory); the IDE uses the link of the current target. The debugger,
// the flash and OTP programmer, the firmware upgrade and the debug windows
// reach the target only through its members, each of which calls the driver
// through the link's binding (XtObrinAPI).
//
// Threads: connect runs the driver's open on a worker thread while the
// calling thread shows progress and may cancel; a connected link has one
// event thread that waits for the driver's target events and turns them
// into the link's state. The link mutex, re-entrant for its owner,
// serialises the driver calls; the event thread's wait, the cancel request,
// the flash CRC, the trigger events and the simulator's cycle counter and
// UART channels go without it. Requests that let the target run wait for
// the stop event after releasing the mutex, since the event thread takes it
// to read the program counter before it signals the stop.
//
// The members are grouped by what they do; each group lives in its own
// source file (connection, settings record, run control, memory, registers,
// breakpoints, event thread, versions and trace, download, flash, OTP,
// firmware).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "event.h"
#include "flashloader.h"
#include "linkevents.h"
#include "obrecords.h"
#include "obrinapi.h"
#include "targetaddress.h"
#include "xttarget.h"
#include "xumutex.h"

class XStateGuard;
class XCpu;
class XDebugTool;

namespace velmora::target {

// One entry of the breakpoint table: slot 0 is the temporary breakpoint.
struct BreakpointSlot {
    int eventId = 0;
    int passCount = 0;
    int remaining = 0;
    uint32_t address = 0;  // low 28 bits
    bool active = false;
};

// One cached register, by name.
struct RegisterCacheEntry {
    int kind = 0;
    int index = 0;
    uint32_t value = 0;
    int bitSize = 0;
    std::string name;
};

// One register read by readRegisterGroup.
struct TargetRegisterValue {
    int kind = 0;
    int index = 0;
    uint32_t value = 0;
    int bitSize = 0;
    std::string name;
};

// Run states.
enum RunState : int {
    kDisconnected = 0,
    kConnecting = 1,
    kStopped = 2,
    kRunning = 3,
    kStepping = 4,
    kConnectedNoDebug = 5,
};

// Image format codes.
enum ImageFormat : int { kImageUnknown = 0, kImageIntelHex = 1, kImageSRecord = 2, kImageIeee695 = 3 };

// Tells the three programming-file formats apart by trying their readers.
int detectImageFormat(const std::string& path);
// The value of n bytes, most significant first when bigEndian.
uint32_t bytesToInt(const uint8_t* bytes, int n, bool bigEndian);

class XtTargetComm : public ::XtTargetComm {
public:
    using XtObrinAPI = velmora::target::XtObrinAPI;
    using XtEvent = velmora::target::XtEvent;
    using XtProgressAgent = velmora::target::XtProgressAgent;
    using XtOtpStatus = velmora::target::XtOtpStatus;

    XtTargetComm();
    ~XtTargetComm() override;
    XtTargetComm(const XtTargetComm&) = delete;
    XtTargetComm& operator=(const XtTargetComm&) = delete;

    // Makes every target made from now on hold an XtTargetComm.
    static void installFactory();
    // The link of a target, null when the target holds another kind.
    static XtTargetComm* of(XtTarget* target);

    // --- connection ---
    bool bindTarget(XtTarget* target) override;
    void resetState();
    // 0 connected, 1 failed, 2 cancelled.
    int connect(bool fullInitialisation);
    bool disconnect() override;
    bool isConnected() const override { return m_runState != kDisconnected; }
    bool resolveUsbDevice();
    bool checkDebuggerEnabled();
    // The switch that offers the mass erase when read protection locks the
    // debugger; on until the flash loader command turns it off.
    static std::atomic<bool>& massEraseOffered();
    // The open block of a tool kind into the link, with the text its
    // address field stands for; false with a text for a kind outside 0-12,
    // false without one when a value the kind needs cannot be read.
    bool buildOpenBlock(int kind, XCpu* cpu, XDebugTool* tool, std::string& error);
    const ObConfigBlock& openBlock() const { return m_openBlock; }
    const std::string& openText() const { return m_openText; }

    // --- settings record ---
    bool initializeAfterOpen(bool rebuild);
    const ObTargetSettings& targetSettings() const { return m_settings; }

    // --- run control ---
    bool reset(int mode);
    bool stop();
    bool go(bool waitForStop, uint32_t temporaryAddress = 0xFFFFFFFFu);
    bool stepInstructions(unsigned count);
    bool stepRange(uint32_t from, uint32_t to);
    void setRunState(int state);
    int runState() const { return m_runState; }
    bool getTargetStatus(int32_t& status);
    bool isSimulatorSession();
    bool isOtpProgrammerSession();
    bool isFlashIspSession();
    uint32_t stoppedProgramCounter() const { return m_programCounter; }
    bool registersStale() const { return m_registersStale; }

    // --- memory ---
    int spaceIdByPrefix(const std::string& prefix);
    bool readMemory(int spaceId, uint32_t address, uint32_t count, void* buffer);
    bool writeMemory(int spaceId, uint32_t address, uint32_t count, const void* buffer);
    bool readMemoryByName(const std::string& prefix, uint32_t address, uint32_t count, void* buffer);
    bool writeMemoryByName(const std::string& prefix, uint32_t address, uint32_t count, const void* buffer);
    bool verifyMemory(int spaceId, uint32_t address, uint32_t count, const uint8_t* expected, int& budget);
    bool verifyMemoryByName(const std::string& prefix, uint32_t address, uint32_t count, const uint8_t* expected,
                            int& budget);
    bool writeTargetMemory(int spaceId, uint32_t address, uint32_t count, const uint8_t* source, int flags);
    bool trimToMappedRam(uint32_t address, uint32_t& count);
    bool readFlashCrc(uint32_t& result, uint32_t start, uint32_t length);
    int getAddressDigits(int spaceId);
    int getRomMaxAddress(int spaceId);

    // --- registers ---
    bool findRegister(const std::string& name, int& kind, int& index, int& bitSize);
    bool initRegisterCache();
    bool refreshRegisterCache(bool skipBulk);
    bool readRegister(const std::string& name, uint32_t& value);
    bool writeRegister(const std::string& name, uint32_t value);
    bool readRegisterGroup(const std::string& group, std::vector<TargetRegisterValue>& list);

    // --- breakpoints and triggers ---
    // At a typed address: the driver takes the address within its space
    // (TargetAddress::driverAddress). The forms with a bare number take it
    // as an address of no space.
    bool setBreakpoint(const TargetAddress& at, int passCount, bool temporary);
    bool setComplexBreakpoint(const TargetAddress& at, int passCount, bool temporary, int conditionKind,
                              const void* conditionData);
    bool clearBreakpoint(const TargetAddress& at);
    bool setBreakpoint(uint32_t address, int passCount, bool temporary);
    bool setComplexBreakpoint(uint32_t address, int passCount, bool temporary, int conditionKind,
                              const void* conditionData);
    bool clearBreakpoint(uint32_t address);
    bool clearAllBreakpoints(bool temporary);
    int findBreakpoint(uint32_t address) const;
    bool setEventTrigger(int index, int action, const uint8_t* data, const uint8_t* mask, int count, int limit);
    bool clearEventTrigger(int index);
    const std::vector<BreakpointSlot>& breakpointTable() const { return m_breakpoints; }

    // --- versions, clocks, trace ---
    bool getVersionText(std::string& high, std::string& low);
    bool getClockCycles(uint32_t& count);
    bool setClockCycles(uint32_t count);
    bool getDebugClock(int& frequency) const;
    bool setDebugClock(int frequency, bool flag) override;
    bool enableTrace(bool on);
    bool setTraceOption(bool on, int value);
    bool clearTrace(bool reset);
    bool readTraceFrames(void* buffer, uint32_t first, uint32_t count, uint32_t* delivered);
    bool getTraceFrameCount(bool* enabled, uint32_t* count);
    bool isTraceEnabled() const { return m_traceEnabled; }

    // --- download and verify ---
    bool downloadFile(const std::string& path, int format, bool verifyEachBlock);
    bool verifyFile(const std::string& path, int format, int budget);
    bool isInternalFlashRange(uint32_t first, uint32_t last);
    bool isExternalFlashRange(uint32_t first, uint32_t last);

    // --- flash through the driver ---
    bool eraseFlashPages(uint32_t firstPage, uint32_t pageCount, uint8_t flag);
    bool massEraseFlash();
    bool programInternalFlash(uint32_t address, uint32_t count, const uint8_t* data, uint8_t flag);
    bool eraseExternalFlash(const uint32_t* sectorStarts, uint32_t sectorCount, uint8_t dataOnly,
                            const uint32_t* sequenceData, const uint32_t* sequenceAddresses, uint32_t sequenceLength,
                            uint32_t eraseVerifyValue, uint32_t eraseVerifyMask);
    bool programExternalFlash(uint32_t address, uint32_t count, const uint8_t* data, uint8_t dataOnly,
                              const uint32_t* sequenceData, const uint32_t* sequenceAddresses, uint32_t sequenceLength,
                              uint32_t unlockVerifyValue, uint32_t unlockVerifyMask);
    bool cancelOperation();
    // The packed 7-byte option record: three flag bytes and a 32-bit word.
    bool ispControl(const uint8_t record[7]);
    bool readFlashImage(uint32_t& sum);
    void writeOptionBits(uint32_t deviceWord, uint32_t& flags);
    void readOptionBits(uint32_t flags, uint32_t& deviceWord);

    // --- OTP ---
    bool otpBlankCheck();
    bool otpProgram();
    bool otpVerify(uint32_t& checksum);
    bool otpCopyToRam(uint32_t& checksum);
    bool otpReadChecksum(uint32_t& checksum);
    bool otpSetParameters(uint32_t* optionWord);
    bool otpSubOperation5(uint32_t optionWord);
    bool control287(uint32_t optionWord, uint32_t config1, uint32_t config2, const char* algorithm, uint32_t length);
    bool otpCompare(int outcome, bool useExpected);

    // --- debug-tool firmware ---
    bool checkFirmwareVersion(std::string& hardware, std::string& firmware);
    bool readFirmwareFileVersion(std::string& hardware, std::string& firmware, std::string& rest);
    bool upgradeFirmware(const std::string& path);
    bool upgradeToolFirmware(const std::string& path);
    bool ispCommand18();
    bool ispWriteBlock(uint16_t address, const uint8_t* data, uint32_t count);
    bool ispReadBlock(uint32_t checksum, uint32_t& programmerChecksum);

    // The session settings the debugger sets at session start.
    bool usePageErase = false;
    bool sessionOptionBitWarning = false;

    XtObrinAPI& api() { return m_api; }
    XtEvent& stopEvent() { return m_stopEvent; }
    XtProgressAgent& progressAgent() { return *m_progress; }
    XtOtpStatus& otpStatus() { return *m_otpStatus; }
    XuMutex& linkMutex() { return m_mutex; }
    XtTarget* target() const { return m_target; }
    const std::map<std::string, RegisterCacheEntry>& registerCache() const { return m_registerCache; }
    bool hasEventThread() const { return m_eventThreadRunning; }

    // How long disconnect waits for the event thread before it goes on.
    int eventThreadWaitMs = 2000;
    // The connect worker's polling interval.
    int connectPollMs = 500;
    // The pace of the display while the in-circuit programmer programs its
    // new firmware (100 steps).
    int firmwareStepMs = 40;
    // The pauses of a download before erasing and of a verification after
    // its last block.
    int downloadPauseMs = 100;

private:
    friend class EventLoop;

    // connection
    void connectWorker();
    void joinEventThread();
    bool startEventThread();
    // settings record
    bool buildSettings(ObTargetSettings& record);
    // run control
    bool waitForStop();
    // The end of a run or a step: stopped, unless the session has ended.
    void settleStopped();
    bool sendRun(uint32_t reset, uint32_t stopFlag);
    void markStopRequest();
    // registers
    int readSubKind(int kind, int family) const;
    // event thread
    void eventLoop();
    void handleBreak(int code, uint32_t& programCounter);
    // memory
    bool programInternalPiece(int spaceId, uint32_t address, uint32_t piece, const uint8_t* source, int flags,
                              uint32_t flashStart, int family);
    bool writeExternalPiece(int spaceId, uint32_t address, uint32_t& piece, const uint8_t* source, int flags);
    uint32_t internalFlashStart(int family) const;
    // download
    struct FlashImageRange;
    bool downloadIeee(const std::string& path, bool verify, int& percent, bool progressOpen);
    bool downloadRecords(const std::string& path, int format, int romSpace, bool verify, bool progressOpen,
                         std::string& readerError);
    // A control under the link mutex.
    bool controlLocked(const ObControlBlock& block);
    // The ROM space's bytes from 0 over the settings' memory size, with the
    // space's prefix; false when they cannot be read.
    bool readRomImage(std::vector<uint8_t>& bytes, std::string& prefix);
    // One register control (257 or 258) with its sub-kind, index or address
    // and value or result token.
    bool registerControl(uint32_t code, uint32_t subKind, uint32_t index, uint32_t value);
    // count bytes by register controls (258) from the address up, the
    // first the most significant.
    bool readBytes(uint32_t subKind, uint32_t address, int count, uint32_t& value);
    // firmware
    std::string versionText() const;
    // OTP
    bool otpLongOperation(uint32_t subCode, const char* title, const char* text, bool useExpected, uint32_t* checksum);

    std::unique_ptr<XStateGuard> m_runningGuard;
    int m_registerCount = 0;
    std::atomic<bool> m_registersStale{false};
    std::map<std::string, RegisterCacheEntry> m_registerCache;
    std::vector<std::string> m_registerNames;
    std::vector<BreakpointSlot> m_breakpoints;
    int m_ordinarySlots = 0;
    int m_firstOrdinarySlot = 1;
    std::atomic<uint32_t> m_programCounter{0};
    std::thread m_eventThread;
    std::atomic<bool> m_eventThreadRunning{false};
    velmora::platform::Event m_eventThreadEnded{velmora::platform::Event::Reset::Manual};
    std::atomic<int> m_runState{kDisconnected};
    bool m_traceEnabled = false;
    std::unique_ptr<XtProgressAgent> m_progress;
    int m_debugClock = 0;
    bool m_fullInitialisation = false;
    XuMutex m_mutex;
    ObTargetSettings m_settings{};
    ObConfigBlock m_openBlock{};
    std::string m_openText;  // what the open block's text token stands for
    XtEvent m_stopEvent;
    // Set with each stop the event thread or stop() reports; a wait that
    // wakes without it woke because the session ended.
    std::atomic<bool> m_stopReported{false};
    std::unique_ptr<XtOtpStatus> m_otpStatus;
    XtObrinAPI m_api;
    // connect worker
    std::thread m_worker;
    velmora::platform::Event m_workerDone{velmora::platform::Event::Reset::Manual};
    std::atomic<int> m_workerExit{0};
};

}  // namespace velmora::target
