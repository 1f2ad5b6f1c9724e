// The records that cross the debug-driver library boundary.
//
// Every debug driver (USB cable, Ethernet cable, serial cable, pod, the
// simulator front end) exports the same eleven functions, and the IDE's
// target communication binds them by name. The records they exchange keep
// their fixed sizes and field offsets, since host and driver are built apart:
// all integers are 32-bit little-endian, and a field that holds a pointer or
// handle holds a 32-bit token of the process-wide table in platform/tokens.h
// (the IDE, its drivers and the simulator share one process).
//
// The simulator's command record keeps its fixed header here too, so the
// simulator, its driver and the IDE agree on one layout.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tokens.h"

// A 32-bit pointer field of a boundary record.
using ObToken = velmora::platform::Token;

// Results of the handle functions.
enum ObResult : int32_t {
  OB_OK = 0,
  OB_FAILED = 1,         // bad or closed handle, refused argument, device error
  OB_NOT_SUPPORTED = 2,  // also an unknown control code or event kind
  OB_NO_MEMORY = 3,
};

// Codes of ob_Control (word 0 of ObControlBlock).
enum ObControlCode : uint32_t {
  OB_CTL_RUN = 4,          // flags at 4 (reset) and 8 (stop)
  OB_CTL_BREAKPOINTS = 6,  // word 4: restore (non-zero) or clear all
  OB_CTL_GO_FROM = 80,     // word 4: start address
  OB_CTL_WRITE_REGISTER = 257,
  OB_CTL_READ_REGISTER = 258,
  OB_CTL_READ_ALL_REGISTERS = 259,
  OB_CTL_CONNECT = 260,  // ObTargetSettings from offset 100
  OB_CTL_TARGET_STATUS = 261,
  OB_CTL_ERASE_INTERNAL_FLASH = 262,
  OB_CTL_PROGRAM_INTERNAL_FLASH = 263,
  OB_CTL_ERASE_EXTERNAL_FLASH = 264,
  OB_CTL_PROGRAM_EXTERNAL_FLASH = 265,
  OB_CTL_UPGRADE_FIRMWARE = 266,
  OB_CTL_READ_TRACE = 267,
  OB_CTL_TRACE_CONTROL = 268,
  OB_CTL_DEBUG_CLOCK = 269,
  OB_CTL_CANCEL = 270,
  OB_CTL_OTP = 272,
  OB_CTL_CHECK_MEMORY = 273,
  OB_CTL_EXTENDED = 274,
  OB_CTL_EXTENDED_MEMORY = 287,
};

// Codes of ObEventRecord word 0.
enum ObEventCode : int32_t {
  OB_EVENT_NONE = 0,  // a bounded wait ended with nothing: hosts pass it over and wait again
  OB_EVENT_MESSAGE = 1,
  OB_EVENT_BREAK = 2,
  OB_EVENT_HALT = 256,  // the target executed HALT or SLEEP
  OB_EVENT_RESET = 257,
  OB_EVENT_POWER_LOST = 258,
  OB_EVENT_CLOSED = 259,  // the handle was closed while the host waited
  OB_EVENT_BREAK_260 = 260,
  OB_EVENT_BREAK_MATCH = 261,
  OB_EVENT_PC_OUT_OF_RANGE = 262,
  OB_EVENT_STATUS = 263,
};

// Event kinds of ObEventSpec word 0 and breakpoint sub-kinds of word 4.
enum ObEventKind : uint32_t {
  OB_KIND_STEP = 1,
  OB_KIND_BREAKPOINT = 16,
  OB_KIND_TRIGGER = 256,
  OB_KIND_STEP_RANGE = 257,
};
enum ObBreakpointKind : uint32_t {
  OB_BP_COMPLEX_0 = 0,
  OB_BP_COMPLEX_1 = 1,
  OB_BP_COMPLEX_2 = 2,
  OB_BP_ADDRESS = 3,
  OB_BP_TRACE_TRIGGER = 256,
};

// Link kinds of ObConfigBlock word 4.
enum ObLinkKind : uint32_t {
  OB_LINK_NETWORK = 0,
  OB_LINK_SERIAL = 1,
  OB_LINK_USB = 3,
  OB_LINK_NONE = 4,
};

// The open record, host to driver (argument of ob_Open).
struct ObConfigBlock {
  uint32_t hostWord0;  // 3 from the host
  uint32_t hostWord1;  // 0 from the host
  uint32_t byteOrder;  // 1 big-endian, 2 little-endian
  ObToken scriptPath;  // zero-terminated command-script path; its folder holds the settings
  uint32_t linkKind;   // ObLinkKind
  // Link data by kind. USB: bytes 20-274 the cable's serial-number text.
  // Serial: byte 21 the COM port, 24-27 the baud rate, 28 data bits, 29 = 1.
  // Network: bytes 20-35 the peer's address text, 36-39 its port.
  uint8_t linkData[256];
};
static_assert(sizeof(ObConfigBlock) == 276);
static_assert(offsetof(ObConfigBlock, byteOrder) == 8);
static_assert(offsetof(ObConfigBlock, scriptPath) == 12);
static_assert(offsetof(ObConfigBlock, linkKind) == 16);
static_assert(offsetof(ObConfigBlock, linkData) == 20);

// The control record, host to driver, passed to ob_Control by value.
struct ObControlBlock {
  uint32_t code;    // ObControlCode
  uint32_t value1;  // reset flag (4), restore flag (6), start address (80)
  uint32_t value2;  // stop flag (4)
  uint8_t unused12[88];
  // Parameters from offset 100: words, or a record handed over by address
  // (control 260 carries ObTargetSettings here).
  uint32_t params[284];
};
static_assert(sizeof(ObControlBlock) == 1236);
static_assert(offsetof(ObControlBlock, value1) == 4);
static_assert(offsetof(ObControlBlock, value2) == 8);
static_assert(offsetof(ObControlBlock, params) == 100);

// The event record, host to driver (argument of ob_SetEvent).
struct ObEventSpec {
  uint32_t kind;         // ObEventKind
  uint32_t eventNumber;  // breakpoint number in the host's numbering; trigger parameter 1
  uint32_t bpParameter;  // trigger parameter 2
  uint32_t address;      // breakpoint address; trigger: start of a record
  uint32_t subKind;      // ObBreakpointKind
  uint32_t data1;
  uint32_t data2;
  uint8_t triggerRecord[16];
  uint32_t triggerParameter5;
  uint32_t rangeEnd;  // end address of a range step
  uint32_t complexParameter;
};
static_assert(sizeof(ObEventSpec) == 56);
static_assert(offsetof(ObEventSpec, subKind) == 16);
static_assert(offsetof(ObEventSpec, triggerRecord) == 28);
static_assert(offsetof(ObEventSpec, triggerParameter5) == 44);
static_assert(offsetof(ObEventSpec, rangeEnd) == 48);
static_assert(offsetof(ObEventSpec, complexParameter) == 52);

// The event record, driver to host (filled by ob_GetEvent).
struct ObEventRecord {
  int32_t code;  // ObEventCode
  uint32_t word1;
  ObToken data;  // codes 1 and 263: the event's data
  uint8_t rest[88];
};
static_assert(sizeof(ObEventRecord) == 100);
static_assert(offsetof(ObEventRecord, data) == 8);

// The status record of event 263.
struct ObDriverStatus {
  uint32_t status;    // 1 failed, 2 progress, 3 finished
  uint32_t step;      // current step, or the failing address
  uint32_t expected;  // for a failure the expected byte
  uint32_t checksum;
};
static_assert(sizeof(ObDriverStatus) == 16);

// The target description of control 260 (from offset 100 of the control
// record). The fields named are those of the Vexa family that drivers read;
// the rest belongs to the host and differs by CPU family.
struct ObTargetSettings {
  uint32_t size;  // 1136
  char cpuName[32];
  uint32_t clockIsPll;
  uint32_t clockFrequency;
  uint32_t debugClock;  // 44
  uint32_t memorySize;  // 48
  uint8_t adlMode;      // 52
  uint8_t pad53[3];
  uint32_t resetPc;           // 56
  uint32_t splStack;          // 60
  uint32_t spsStack;          // 64
  uint32_t hintUpperOff;      // 68
  uint32_t agentRamAddress;   // 72: flash-agent RAM in external RAM
  uint32_t agentRamSize;      // 76
  uint8_t useInternalRam;     // 80: non-zero places the flash agent in internal RAM
  uint8_t useMaccRam;         // 81
  uint8_t ramPage;            // 82
  uint8_t useFlashRam;        // 83
  uint8_t waitStates;         // 84
  uint8_t flashPage;          // 85
  uint8_t chipSelects[4][4];  // 86: lower, upper, control, bus mode
  uint8_t familyData[1034];   // 102-1135: other families' fields
};
static_assert(sizeof(ObTargetSettings) == 1136);
static_assert(offsetof(ObTargetSettings, debugClock) == 44);
static_assert(offsetof(ObTargetSettings, adlMode) == 52);
static_assert(offsetof(ObTargetSettings, resetPc) == 56);
static_assert(offsetof(ObTargetSettings, hintUpperOff) == 68);
static_assert(offsetof(ObTargetSettings, agentRamAddress) == 72);
static_assert(offsetof(ObTargetSettings, agentRamSize) == 76);
static_assert(offsetof(ObTargetSettings, useInternalRam) == 80);
static_assert(offsetof(ObTargetSettings, flashPage) == 85);
static_assert(offsetof(ObTargetSettings, chipSelects) == 86);
static_assert(100 + sizeof(ObTargetSettings) == sizeof(ObControlBlock));

// The session handle that ob_Open allocates and ob_Close frees. The host
// passes it back unchanged and reads a few fields directly.
struct ObHandle {
  ObToken apiVersion;        // "obAPIv1.0 ..."
  ObToken versionText;       // 256-byte buffer: the cable's version text
  uint32_t capabilityWord1;  // read by the IDE as the device's byte order
  uint32_t capabilityWord2;
  uint32_t targetId;  // after control 260: device id << 16 | revision
  uint32_t lastEventNumber;
  uint32_t reserved[9];
  uint32_t breakpointBase;   // first breakpoint number of the host's numbering
  uint32_t breakpointCount;  // last breakpoint number when breakpointBase is 1
  ObConfigBlock config;      // copy of the open record
  ObToken device;            // 0 once ob_Close has begun
  uint32_t reserved2;
};
static_assert(sizeof(ObHandle) == 352);
static_assert(offsetof(ObHandle, versionText) == 4);
static_assert(offsetof(ObHandle, capabilityWord1) == 8);
static_assert(offsetof(ObHandle, targetId) == 16);
static_assert(offsetof(ObHandle, lastEventNumber) == 20);
static_assert(offsetof(ObHandle, breakpointBase) == 60);
static_assert(offsetof(ObHandle, breakpointCount) == 64);
static_assert(offsetof(ObHandle, config) == 68);
static_assert(offsetof(ObHandle, device) == 344);

// The simulator's command record: this fixed header, then the packed
// arguments of the command up to `size` bytes from the record's start.
struct SimCommand {
  uint32_t size;             // the whole record in bytes
  ObToken commandEvent;      // the host posts a command (command thread only)
  ObToken acknowledgeEvent;  // the thread signals it after every command
  ObToken doneEvent;         // a command ended with the processor stopped; also ends the thread
  uint32_t errorFlag;        // set when an argument read overran the record
  uint32_t code;             // command code, 0 to 170
  uint32_t reserved1;        // 1 from the host
  uint32_t reserved2;        // 0 from the host
  uint32_t cursor;           // offset of the next argument
};
static_assert(sizeof(SimCommand) == 36);
static_assert(offsetof(SimCommand, code) == 20);
static_assert(offsetof(SimCommand, cursor) == 32);

// The host's status callback: one zero-terminated text, from any thread.
typedef void (*ObStatusCallback)(const char* text);

// The exports of every debug driver.
extern "C" {
ObHandle* ob_Open(const ObConfigBlock* config, ObStatusCallback callback, int* error);
int ob_Close(ObHandle* handle);
int ob_Control(ObHandle* handle, ObControlBlock block);
int ob_WriteMem(ObHandle* handle, int space, int reserved1, unsigned address, unsigned count, int reserved2,
                const void* buffer);
int ob_ReadMem(ObHandle* handle, int space, int reserved1, unsigned address, unsigned count, int reserved2,
               void** bufferRef);
int ob_SetEvent(ObHandle* handle, ObEventSpec* event);
void ob_ClearEvent(ObHandle* handle, int eventNumber);
int ob_GetEvent(ObHandle* handle, ObEventRecord* event, unsigned timeoutMs, int wait);
int ob_GetLastError(ObHandle* handle, char* buffer, int size);
int tGetDllInfo(char** version, char** build);
int tGetVersionString(char** text);
}

// The same exports as the pointer types a host binds by name.
using ObOpenFn = decltype(&ob_Open);
using ObCloseFn = decltype(&ob_Close);
using ObControlFn = decltype(&ob_Control);
using ObWriteMemFn = decltype(&ob_WriteMem);
using ObReadMemFn = decltype(&ob_ReadMem);
using ObSetEventFn = decltype(&ob_SetEvent);
using ObClearEventFn = decltype(&ob_ClearEvent);
using ObGetEventFn = decltype(&ob_GetEvent);
using ObGetLastErrorFn = decltype(&ob_GetLastError);
using ObGetDllInfoFn = decltype(&tGetDllInfo);
using ObGetVersionStringFn = decltype(&tGetVersionString);

// --- The simulator driver's further exports ------------------------------
// obVexaSim also exports the simulator's cycle counter, its run limits and
// its two UARTs.
// A UART's output reaches the host's sink as texts of one byte; the host
// feeds typed input through the send function tOpenComm hands back, which
// drops what the UART's input queue has no room for, or offers it with
// tSendComm, which loses nothing.
typedef void (*ObUartSinkFn)(const char* text, int length);

extern "C" {
int tGetClockCycles(uint32_t* cycles);
int tSetClockCycles(uint32_t cycles);
int tOpenComm(const char* name, ObUartSinkFn sink, ObUartSinkFn* send);
int tCloseComm(const char* name);
// Puts bytes into the named UART's input queue ("UART0" or "UART1", in any
// case), in order, as far as it has room, and answers how many it took: 0
// while it is full (the host keeps the rest and offers it again once the
// program has read), -1 for another name or while no UART model takes
// input. Older drivers lack it; their hosts use tOpenComm's send function.
int tSendComm(const char* name, const char* text, int length);
// The run limits of the next runs: a cycle limit (0: none), reached at the
// first instruction boundary at or past it, and halt stops (OB_HALT_STOP_*).
// A run ended by one stops as at a breakpoint (event 2); tGetRunEnd tells
// which (OB_RUN_END_*).
int tSetRunLimit(uint32_t cycles, uint32_t haltStops);
int tGetRunEnd(uint32_t* end);
}

enum ObHaltStop : uint32_t {
  OB_HALT_STOP_WHEN_DEAD = 1,  // a HALT or SLP with interrupts disabled, which nothing wakes
  OB_HALT_STOP_ALWAYS = 2,     // every HALT or SLP
};
enum ObRunEnd : uint32_t {
  OB_RUN_END_NONE = 0,     // no run has ended since the last go
  OB_RUN_END_STOPPED = 1,  // a breakpoint or a stop
  OB_RUN_END_CYCLE_LIMIT = 2,
  OB_RUN_END_HALT = 3,
};

using ObGetClockCyclesFn = decltype(&tGetClockCycles);
using ObSetClockCyclesFn = decltype(&tSetClockCycles);
using ObOpenCommFn = decltype(&tOpenComm);
using ObCloseCommFn = decltype(&tCloseComm);
using ObSendCommFn = decltype(&tSendComm);
using ObSetRunLimitFn = decltype(&tSetRunLimit);
using ObGetRunEndFn = decltype(&tGetRunEnd);

// The register-file record of OB_CTL_READ_ALL_REGISTERS on the simulator:
// word 0 the program counter, then from byte 4 the registers A, F, BC, DE,
// HL, A', F', BC', DE', HL', IX, IY, I, R, ADL, MADL, MBASE, IEF1, IEF2,
// SPL, SPS and PC packed, each in this many low bytes (I in two on the
// VexaR17), zero up to byte 95.
inline constexpr uint8_t kObRegisterRecordWidths[22] = {1, 1, 3, 3, 3, 1, 1, 3, 3, 3, 3,
                                                        3, 1, 1, 1, 1, 1, 1, 1, 3, 2, 3};
inline constexpr uint32_t kObRegisterRecordI = 12;
inline constexpr uint32_t kObRegisterRecordPacked = 92;
