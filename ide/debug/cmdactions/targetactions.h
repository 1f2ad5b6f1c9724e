// The command actions that work on the target's memories and on the
// emulators: memory files (load, save, fill by a CPU's memory-space group),
// the flash CRC and the image checksum, the peripheral library's FBDS size,
// the flash programmer and the OTP operations, the emulator trace and the
// trigger events.
//
// Each install function fills the debugger command executor's rows of its
// codes (setExecutorOperation); installDebuggerCommandActions calls them.
// The actions report only through the output broker's category "Command"
// (kind 1 output, 2 warning, 3 error) and never throw.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::cmdactions {

// CRC, checksum, FBDS size, load, save and fill memory.
void installMemoryCommandActions();
// Flash, flash setup, options and help, OTP and OTP setup.
void installProgrammingCommandActions();
// Trace setup, set, get and clear, and the two trigger-event forms.
void installTraceCommandActions();

// --- memory files, CRC, checksum, FBDS ---
// The current CPU's memory-space group of the name (any letter case) with
// at least one space the CPU knows: the space that serves it and the
// group's lowest and highest address.
bool resolveMemorySpaceGroup(const std::string& group, int& spaceId, uint32_t& low, uint32_t& high);
// format 0 Intel hex, 1 binary, 2 text.
void cmdLoadMemory(const std::string& group, int format, const std::string& file, uint32_t address);
void cmdSaveMemory(const std::string& group, int format, const std::string& file, uint32_t start, uint32_t end);
void cmdFillMemory(const std::string& group, const std::string& pattern, uint32_t start, uint32_t end);
// 0xFFFFFFFF stands for an address not given.
void cmdCrc(uint32_t start, uint32_t end);
void cmdFileChecksum(const char* path);
void cmdShowFbdsSize();
void cmdSetFbdsSize(int32_t size);

// --- flash and OTP ---
// The parts of FLASH OPTIONS: an empty text or -1 leaves a setting as it is.
struct FlashOptionsRecord {
    std::string file, base, offset, manufacturer, device, serialAddress, serialNumber, increment;
    int64_t units = -1;
    int64_t memory = -1;  // 0 internal, 1 external, 2 both
    int64_t eraseBeforeBurn = -1, eraseInfoPage = -1, includeSerial = -1, serialSize = -1, infoPage = -1, nvds = -1,
            pageErase = -1, autoSelect = -1;
};
void cmdFlashOptions(const FlashOptionsRecord& record);
// operation 1 erase, 2 burn, 3 burn and verify, 4 verify, 5 read serial,
// 6 burn serial.
void cmdFlashOperation(int operation, bool repeat);
void cmdFlashSetup();
void cmdFlashHelp();
void cmdOtpSetup();
// operation 1 burn to 7 read options; a negative number is a part not
// given.
void cmdOtpOperation(int operation, const std::string& file, int64_t optionBits, int64_t serialNumber,
                     int64_t serialAddress, int64_t serialSize, int64_t increment, int64_t pad, bool repeat);

// --- trace and trigger events ---
void cmdShowTraceConfig();
void cmdSetTraceOptions(const std::string& filter, const std::string& breakOnFull);
void cmdSaveTrace(const std::string& file, int frames, const std::string& filter, bool withTimestamps);
void cmdClearTrace();
// The texts in the form's order after the event number (see traceactions.cpp).
void cmdSetTirraEvent(int number, const std::vector<std::string>& texts);
void cmdSetPellaEvent(const std::vector<std::string>& texts, int triggerIn, int action);

}  // namespace velmora::cmdactions
