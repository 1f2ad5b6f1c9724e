// obFakeDriver.so: a debug driver that keeps every record it is handed, for
// the tests of target communication where exact bytes or a driver's
// misbehaviour matter. It exports the eight ob_ functions (built without
// ob_GetEvent when FAKE_NO_GET_EVENT is defined) and, unless FAKE_NO_T_EXPORTS
// is defined, the simulator driver's UART and cycle-counter functions (of
// the UART's, tSendComm only without FAKE_NO_SEND_COMM, as older drivers).
// Each UART's input queue has a room the test sets; what the program has
// not read fills it, the send function drops what does not fit and
// tSendComm takes only what does.
//
// Its target is a little state held here: registers by index, bytes by
// sub-kind and address, memory by driver space, a status word, a CRC. Tests
// script results per command, queue target events (with texts and status
// records), hold ob_Open until a cancel arrives, and read back each call
// with the whole record it carried and the bytes its pointers pointed at.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "firmwarechecksum.h"
#include "obrecords.h"
#include "tokens.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

using velmora::platform::issueToken;
using velmora::platform::tokenTarget;

namespace {

struct Call {
    std::string what;
    std::vector<uint8_t> record;
    std::vector<uint8_t> payload;
    uint32_t args[4] = {};
};

// Event data the IDE reads: word 1 addresses the text or status record.
struct EventData {
    uint32_t word0 = 0;
    uint32_t payload = 0;
};

struct State {
    std::mutex guard;
    std::condition_variable changed;
    std::vector<Call> calls;
    std::map<uint32_t, int> results;  // control code, or the keys below
    int openError = 0;
    bool holdOpen = false;
    bool openCancelled = false;
    bool openPending = false;
    std::string version = "HW: 0102 FW: 0304, release";
    uint32_t targetId = 0x12345678;
    uint32_t byteOrder = 2;
    uint32_t bpFirst = 1, bpLast = 5;
    int32_t status = 0;
    uint32_t crc = 0;
    uint32_t optionWord = 0;
    uint32_t traceFrames = 0;
    uint32_t programmerChecksum = 0;
    bool programmerChecksumSet = false;
    uint32_t firmwareSum = velmora::target::kFirmwareChecksumStart;
    std::map<uint32_t, uint32_t> registers;
    std::map<uint32_t, std::map<uint32_t, uint8_t>> bytes;   // read sub-kind -> address -> byte
    std::map<uint32_t, std::map<uint32_t, uint8_t>> memory;  // driver space -> address -> byte
    uint8_t image[96] = {};
    std::deque<ObEventRecord> events;
    std::deque<std::unique_ptr<EventData>> eventData;
    std::deque<std::unique_ptr<std::string>> texts;
    std::deque<std::unique_ptr<ObDriverStatus>> statuses;
    std::vector<ObDriverStatus> otpScript;
    std::vector<uint32_t> stepPcs;
    // A byte that reads wrong for a number of reads.
    uint32_t flakySpace = 0, flakyAddress = 0, flakyReads = 0;
    uint8_t flakyValue = 0;
    size_t nextStep = 0;
    int clockResult = 1;
    // OTP sub-code 1 reads the device into the emulated ROM: this many
    // bytes of driver space 0 from address 0 become this value.
    uint32_t otpFillCount = 0;
    uint8_t otpFillValue = 0;
    // The version text the next open reports, once firmware was written.
    std::string nextVersion;
    bool firmwareWritten = false;
    uint32_t cycles = 0;
    int eventWaits = 0;  // calls of ob_GetEvent that reached a session
    ObUartSinkFn sinks[2] = {nullptr, nullptr};
    std::string uartSent[2];       // every byte the queue took
    std::size_t uartRead[2] = {};  // of those, the ones the program read
    std::size_t uartRoom = 1u << 30;
    int uartOffers = 0;       // calls of tSendComm
    bool uartClosed = false;  // tSendComm answers -1
    ObHandle handles[16] = {};
    char versionTexts[16][256] = {};
    bool open[16] = {};
    int nextHandle = 0;
};

State& state() {
    static State s;
    return s;
}

// Result keys besides the control codes.
constexpr uint32_t kWriteKey = 0x10001, kReadKey = 0x10002, kGetEventKey = 0x10003, kEventKey = 0x20000;

int resultOf(State& s, uint32_t key, int fallback = 0) {
    auto found = s.results.find(key);
    return found == s.results.end() ? fallback : found->second;
}

void record(State& s, const std::string& what, const void* rec, size_t size, std::vector<uint8_t> payload = {},
            std::initializer_list<uint32_t> args = {}) {
    Call c;
    c.what = what;
    if (rec) c.record.assign(static_cast<const uint8_t*>(rec), static_cast<const uint8_t*>(rec) + size);
    c.payload = std::move(payload);
    size_t i = 0;
    for (uint32_t a : args)
        if (i < 4) c.args[i++] = a;
    s.calls.push_back(std::move(c));
}

std::vector<uint8_t> bytesAt(uint32_t token, uint32_t count) {
    const auto* p = tokenTarget<const uint8_t>(token);
    return p ? std::vector<uint8_t>(p, p + count) : std::vector<uint8_t>();
}

void queueEvent(State& s, int32_t code, uint32_t data = 0) {
    ObEventRecord e{};
    e.code = code;
    e.data = data;
    s.events.push_back(e);
    s.changed.notify_all();
}

uint32_t eventDataFor(State& s, const void* payload) {
    auto d = std::make_unique<EventData>();
    d->payload = issueToken(payload);
    const uint32_t token = issueToken(d.get());
    s.eventData.push_back(std::move(d));
    return token;
}

int handleIndex(State& s, ObHandle* h) {
    for (int i = 0; i < 16; ++i)
        if (h == &s.handles[i]) return s.open[i] ? i : -1;
    return -1;
}

#ifndef FAKE_NO_T_EXPORTS
// Takes what the UART's queue has room for.
size_t uartTake(State& s, int uart, const char* text, int length) {
    const size_t queued = s.uartSent[uart].size() - s.uartRead[uart];
    const size_t room = queued >= s.uartRoom ? 0 : s.uartRoom - queued;
    const size_t n = std::min(room, static_cast<size_t>(std::max(length, 0)));
    s.uartSent[uart].append(text, n);
    return n;
}
void uartSend(int uart, const char* text, int length) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    uartTake(s, uart, text, length);
}
void uart0Send(const char* text, int length) { uartSend(0, text, length); }
void uart1Send(const char* text, int length) { uartSend(1, text, length); }
#endif

}  // namespace

FAKE_EXPORT ObHandle* ob_Open(const ObConfigBlock* config, ObStatusCallback callback, int* error) {
    State& s = state();
    std::unique_lock<std::mutex> g(s.guard);
    const char* text = config ? tokenTarget<const char>(config->scriptPath) : nullptr;
    std::vector<uint8_t> payload;
    if (text) payload.assign(text, text + std::strlen(text));
    record(s, "open", config, sizeof(ObConfigBlock), payload);
    if (s.holdOpen) {
        s.openPending = true;
        s.changed.notify_all();
        s.changed.wait(g, [&] { return !s.holdOpen || s.openCancelled; });
        s.openPending = false;
        if (s.openCancelled) {
            s.openCancelled = false;
            if (error) *error = 2;
            if (callback) callback("The open was cancelled.");
            return nullptr;
        }
    }
    if (s.openError != 0) {
        if (error) *error = s.openError;
        if (callback) callback("The fake cable does not answer.");
        return nullptr;
    }
    if (s.firmwareWritten && !s.nextVersion.empty()) {
        s.version = s.nextVersion;
        s.firmwareWritten = false;
    }
    const int i = s.nextHandle++ % 16;
    ObHandle& h = s.handles[i];
    h = ObHandle{};
    std::snprintf(s.versionTexts[i], 256, "%s", s.version.c_str());
    h.versionText = issueToken(s.versionTexts[i]);
    h.capabilityWord1 = h.capabilityWord2 = s.byteOrder;
    h.breakpointBase = s.bpFirst;
    h.breakpointCount = s.bpLast;
    if (config) h.config = *config;
    s.open[i] = true;
    s.events.clear();
    if (error) *error = 0;
    return &h;
}

FAKE_EXPORT int ob_Close(ObHandle* handle) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    const int i = handleIndex(s, handle);
    record(s, "close", nullptr, 0);
    if (i < 0) return 1;
    s.open[i] = false;
    s.changed.notify_all();
    return 0;
}

FAKE_EXPORT int ob_Control(ObHandle* handle, ObControlBlock block) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    const uint32_t* p = block.params;
    std::vector<uint8_t> payload;
    switch (block.code) {
        case 263: payload = bytesAt(p[2], p[3]); break;
        case 264: payload = bytesAt(p[1], 4 * p[2]); break;
        case 265: payload = bytesAt(p[2], p[3]); break;
        case 266: payload = bytesAt(p[0], p[1]); break;
        case 274:
            if (p[0] == 19) payload = bytesAt(p[3], p[2]);
            break;
        case 287: payload = bytesAt(p[4], p[3]); break;
        default: break;
    }
    record(s, "control", &block, sizeof block, payload);
    if (block.code == 270) {
        if (s.openPending) {
            s.openCancelled = true;
            s.changed.notify_all();
        }
        return resultOf(s, 270);
    }
    if (handleIndex(s, handle) < 0) return 1;
    // Sub-codes of 274 answer on their own (0x30000 + sub-code).
    const int result = block.code == 274 ? resultOf(s, 0x30000 + p[0], resultOf(s, 274)) : resultOf(s, block.code);
    if (result != 0) return result;
    switch (block.code) {
        case 257:
            if (p[0] == 0) s.registers[p[1]] = p[2];
            else s.bytes[p[0]][p[1]] = static_cast<uint8_t>(p[2]);
            break;
        case 258:
            if (auto* out = tokenTarget<uint32_t>(p[2]))
                *out = p[0] == 0 ? (s.registers.count(p[1]) ? s.registers[p[1]] : *out) : s.bytes[p[0]][p[1]];
            break;
        case 259:
            if (auto* out = tokenTarget<uint8_t>(p[0])) std::memcpy(out, s.image, sizeof s.image);
            break;
        case 260: handle->targetId = s.targetId; break;
        case 261:
            if (auto* out = tokenTarget<int32_t>(p[0])) *out = s.status;
            break;
        case 267:
            if (auto* out = tokenTarget<uint32_t>(p[3])) *out = s.traceFrames;
            break;
        case 272:
            if (p[0] == 4) {
                if (auto* out = tokenTarget<uint32_t>(p[1])) *out = s.optionWord;
            } else if (p[0] <= 3) {
                if (p[0] == 1)
                    for (uint32_t a = 0; a < s.otpFillCount; ++a) s.memory[0][a] = s.otpFillValue;
                for (const ObDriverStatus& st : s.otpScript) {
                    s.statuses.push_back(std::make_unique<ObDriverStatus>(st));
                    queueEvent(s, 263, eventDataFor(s, s.statuses.back().get()));
                }
            }
            break;
        case 273:
            if (auto* out = tokenTarget<uint32_t>(p[2])) *out = s.crc;
            break;
        case 274:
            if (p[0] == 18) s.firmwareSum = velmora::target::kFirmwareChecksumStart;
            if (p[0] == 19) {
                s.firmwareWritten = true;
                s.firmwareSum = p[1] == 0xFFFB ? velmora::target::addPlainBytes(s.firmwareSum, payload.data(), p[2])
                                               : velmora::target::addImageBytes(s.firmwareSum, payload.data(), p[2]);
            }
            if (p[0] == 20)
                if (auto* out = tokenTarget<uint32_t>(p[2]))
                    *out = s.programmerChecksumSet ? s.programmerChecksum : s.firmwareSum & 0xFFFF;
            break;
        default: break;
    }
    return 0;
}

FAKE_EXPORT int ob_WriteMem(ObHandle* handle, int space, int, unsigned address, unsigned count, int,
                            const void* buffer) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    record(s, "write", nullptr, 0, std::vector<uint8_t>(bytes, bytes + count),
           {static_cast<uint32_t>(space), address, count});
    if (handleIndex(s, handle) < 0) return 1;
    if (const int r = resultOf(s, kWriteKey)) return r;
    for (unsigned i = 0; i < count; ++i) s.memory[static_cast<uint32_t>(space)][address + i] = bytes[i];
    return 0;
}

FAKE_EXPORT int ob_ReadMem(ObHandle* handle, int space, int, unsigned address, unsigned count, int, void** bufferRef) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    record(s, "read", nullptr, 0, {}, {static_cast<uint32_t>(space), address, count});
    if (handleIndex(s, handle) < 0 || bufferRef == nullptr) return 1;
    if (const int r = resultOf(s, kReadKey)) return r;
    auto* out = static_cast<uint8_t*>(*bufferRef);
    auto& m = s.memory[static_cast<uint32_t>(space)];
    for (unsigned i = 0; i < count; ++i) {
        auto found = m.find(address + i);
        out[i] = found == m.end() ? 0xFF : found->second;
    }
    if (s.flakyReads > 0 && static_cast<uint32_t>(space) == s.flakySpace && s.flakyAddress >= address &&
        s.flakyAddress - address < count) {
        out[s.flakyAddress - address] = s.flakyValue;
        --s.flakyReads;
    }
    return 0;
}

FAKE_EXPORT int ob_SetEvent(ObHandle* handle, ObEventSpec* spec) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    record(s, "setEvent", spec, sizeof(ObEventSpec));
    if (handleIndex(s, handle) < 0 || spec == nullptr) return 1;
    const int result = resultOf(s, kEventKey + spec->kind, spec->kind == 257 ? 2 : 0);
    if (result != 0) return result;
    if (spec->kind == 1 || spec->kind == 257) {
        if (s.nextStep < s.stepPcs.size()) s.registers[21] = s.stepPcs[s.nextStep++];
        queueEvent(s, 2);
    }
    return 0;
}

FAKE_EXPORT void ob_ClearEvent(ObHandle* handle, int id) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    record(s, "clearEvent", nullptr, 0, {}, {static_cast<uint32_t>(id)});
    (void)handle;
}

#ifndef FAKE_NO_GET_EVENT
// Waits at most the time-out for an event, as a driver does; with nothing
// to report it answers 0 with code 0.
FAKE_EXPORT int ob_GetEvent(ObHandle* handle, ObEventRecord* event, unsigned timeoutMs, int) {
    if (timeoutMs < 100 || event == nullptr) return 1;
    State& s = state();
    std::unique_lock<std::mutex> g(s.guard);
    if (handleIndex(s, handle) < 0) return 1;
    ++s.eventWaits;
    // A broken session: the wait fails at once.
    if (const int failed = resultOf(s, kGetEventKey)) return failed;
    const bool woken = s.changed.wait_for(g, std::chrono::milliseconds(timeoutMs),
                                          [&] { return !s.events.empty() || handleIndex(s, handle) < 0; });
    if (handleIndex(s, handle) < 0) {
        *event = ObEventRecord{};
        event->code = 259;
        return 0;
    }
    if (!woken) {
        *event = ObEventRecord{};
        return 0;
    }
    *event = s.events.front();
    s.events.pop_front();
    return 0;
}
#endif

#ifndef FAKE_NO_T_EXPORTS
FAKE_EXPORT int tOpenComm(const char* name, ObUartSinkFn sink, ObUartSinkFn* send) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    const int uart = std::string(name) == "UART1" ? 1 : 0;
    record(s, "tOpenComm", name, std::strlen(name));
    s.sinks[uart] = sink;
    if (send) *send = uart == 0 ? uart0Send : uart1Send;
    return 1;
}

#ifndef FAKE_NO_SEND_COMM
FAKE_EXPORT int tSendComm(const char* name, const char* text, int length) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    ++s.uartOffers;
    const std::string n = name ? name : "";
    if (s.uartClosed || (n != "UART0" && n != "UART1")) return -1;
    return static_cast<int>(uartTake(s, n == "UART1" ? 1 : 0, text, length));
}
#endif

FAKE_EXPORT int tCloseComm(const char* name) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    record(s, "tCloseComm", name, std::strlen(name));
    s.sinks[std::string(name) == "UART1" ? 1 : 0] = nullptr;
    return 1;
}

FAKE_EXPORT int tGetClockCycles(uint32_t* cycles) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    if (cycles && s.clockResult) *cycles = s.cycles;
    return s.clockResult;
}

FAKE_EXPORT int tSetClockCycles(uint32_t cycles) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    if (s.clockResult) s.cycles = cycles;
    return s.clockResult;
}
#endif

// --- what the tests use ----------------------------------------------------

FAKE_EXPORT void obFake_Reset() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    s.calls.clear();
    s.results.clear();
    s.openError = 0;
    s.holdOpen = s.openCancelled = false;
    s.version = "HW: 0102 FW: 0304, release";
    s.targetId = 0x12345678;
    s.byteOrder = 2;
    s.bpFirst = 1;
    s.bpLast = 5;
    s.status = 0;
    s.crc = 0;
    s.optionWord = 0;
    s.traceFrames = 0;
    s.programmerChecksumSet = false;
    s.registers.clear();
    s.bytes.clear();
    s.memory.clear();
    std::memset(s.image, 0, sizeof s.image);
    s.events.clear();
    s.otpScript.clear();
    s.stepPcs.clear();
    s.nextStep = 0;
    s.flakyReads = 0;
    s.otpFillCount = 0;
    s.nextVersion.clear();
    s.firmwareWritten = false;
    s.clockResult = 1;
    s.cycles = 0;
    for (int u = 0; u < 2; ++u) {
        s.uartSent[u].clear();
        s.uartRead[u] = 0;
    }
    s.uartRoom = 1u << 30;
    s.uartOffers = 0;
    s.uartClosed = false;
}

// The result of a control code, or of writes (0x10001), reads (0x10002),
// the waits for an event (0x10003: non-zero fails them at once) and event
// kinds (0x20000 + kind).
FAKE_EXPORT void obFake_SetResult(unsigned key, int result) {
    std::lock_guard<std::mutex> g(state().guard);
    state().results[key] = result;
}

FAKE_EXPORT void obFake_SetOpenError(int error) {
    std::lock_guard<std::mutex> g(state().guard);
    state().openError = error;
}

// Holds ob_Open until a cancel (control 270) or obFake_HoldOpen(0).
FAKE_EXPORT void obFake_HoldOpen(int hold) {
    std::lock_guard<std::mutex> g(state().guard);
    state().holdOpen = hold != 0;
    state().changed.notify_all();
}

FAKE_EXPORT int obFake_OpenPending() {
    std::lock_guard<std::mutex> g(state().guard);
    return state().openPending ? 1 : 0;
}

FAKE_EXPORT void obFake_SetSession(const char* version, unsigned targetId, unsigned byteOrder, unsigned bpFirst,
                                   unsigned bpLast) {
    std::lock_guard<std::mutex> g(state().guard);
    State& s = state();
    s.version = version;
    s.targetId = targetId;
    s.byteOrder = byteOrder;
    s.bpFirst = bpFirst;
    s.bpLast = bpLast;
}

// What the target answers: the status word (261), the CRC (273), the OTP
// option word (272/4), the captured trace frames (267), a programmer
// checksum that differs from the one the received image gives (274/20).
FAKE_EXPORT void obFake_SetAnswers(int status, unsigned crc, unsigned optionWord, unsigned traceFrames) {
    std::lock_guard<std::mutex> g(state().guard);
    State& s = state();
    s.status = status;
    s.crc = crc;
    s.optionWord = optionWord;
    s.traceFrames = traceFrames;
}

FAKE_EXPORT void obFake_SetOtpFill(unsigned count, unsigned value) {
    std::lock_guard<std::mutex> g(state().guard);
    state().otpFillCount = count;
    state().otpFillValue = static_cast<uint8_t>(value);
}

FAKE_EXPORT void obFake_SetNextVersion(const char* text) {
    std::lock_guard<std::mutex> g(state().guard);
    state().nextVersion = text;
    state().firmwareWritten = false;
}

FAKE_EXPORT void obFake_SetProgrammerChecksum(unsigned checksum) {
    std::lock_guard<std::mutex> g(state().guard);
    state().programmerChecksum = checksum;
    state().programmerChecksumSet = true;
}

FAKE_EXPORT void obFake_SetRegister(unsigned index, unsigned value) {
    std::lock_guard<std::mutex> g(state().guard);
    state().registers[index] = value;
}

FAKE_EXPORT unsigned obFake_Register(unsigned index) {
    std::lock_guard<std::mutex> g(state().guard);
    return state().registers[index];
}

FAKE_EXPORT void obFake_SetByte(unsigned subKind, unsigned address, unsigned value) {
    std::lock_guard<std::mutex> g(state().guard);
    state().bytes[subKind][address] = static_cast<uint8_t>(value);
}

FAKE_EXPORT unsigned obFake_Byte(unsigned subKind, unsigned address) {
    std::lock_guard<std::mutex> g(state().guard);
    return state().bytes[subKind][address];
}

FAKE_EXPORT void obFake_SetImage(const uint8_t* image, int size) {
    std::lock_guard<std::mutex> g(state().guard);
    std::memcpy(state().image, image, static_cast<size_t>(std::min(size, 96)));
}

FAKE_EXPORT void obFake_Poke(unsigned space, unsigned address, const uint8_t* bytes, unsigned count) {
    std::lock_guard<std::mutex> g(state().guard);
    for (unsigned i = 0; i < count; ++i) state().memory[space][address + i] = bytes[i];
}

FAKE_EXPORT void obFake_Peek(unsigned space, unsigned address, uint8_t* bytes, unsigned count) {
    std::lock_guard<std::mutex> g(state().guard);
    auto& m = state().memory[space];
    for (unsigned i = 0; i < count; ++i) {
        auto found = m.find(address + i);
        bytes[i] = found == m.end() ? 0xFF : found->second;
    }
}

// The byte at the address reads as value for the next reads.
FAKE_EXPORT void obFake_SetFlaky(unsigned space, unsigned address, unsigned value, unsigned reads) {
    std::lock_guard<std::mutex> g(state().guard);
    State& s = state();
    s.flakySpace = space;
    s.flakyAddress = address;
    s.flakyValue = static_cast<uint8_t>(value);
    s.flakyReads = reads;
}

FAKE_EXPORT void obFake_PostEvent(int code) {
    std::lock_guard<std::mutex> g(state().guard);
    queueEvent(state(), code);
}

FAKE_EXPORT void obFake_PostMessage(const char* text) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    s.texts.push_back(std::make_unique<std::string>(text));
    queueEvent(s, 1, eventDataFor(s, s.texts.back()->c_str()));
}

FAKE_EXPORT void obFake_PostStatus(unsigned status, unsigned step, unsigned expected, unsigned checksum) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.guard);
    s.statuses.push_back(std::make_unique<ObDriverStatus>(ObDriverStatus{status, step, expected, checksum}));
    queueEvent(s, 263, eventDataFor(s, s.statuses.back().get()));
}

// Status records queued after each OTP command with sub-codes 0 to 3.
FAKE_EXPORT void obFake_SetOtpScript(const ObDriverStatus* records, int count) {
    std::lock_guard<std::mutex> g(state().guard);
    state().otpScript.assign(records, records + count);
}

// Program counters that single steps and range steps arrive at, in turn.
FAKE_EXPORT void obFake_SetStepPcs(const uint32_t* pcs, int count) {
    std::lock_guard<std::mutex> g(state().guard);
    state().stepPcs.assign(pcs, pcs + count);
    state().nextStep = 0;
}

FAKE_EXPORT void obFake_SetClock(int result, unsigned cycles) {
    std::lock_guard<std::mutex> g(state().guard);
    state().clockResult = result;
    state().cycles = cycles;
}

// Delivers text from a simulated UART; false when the host opened no channel.
FAKE_EXPORT int obFake_UartOutput(int uart, const char* text, int length) {
    ObUartSinkFn sink;
    {
        std::lock_guard<std::mutex> g(state().guard);
        sink = state().sinks[uart & 1];
    }
    if (sink == nullptr) return 0;
    sink(text, length);
    return 1;
}

FAKE_EXPORT int obFake_UartInput(int uart, char* out, int size) {
    std::lock_guard<std::mutex> g(state().guard);
    const std::string& sent = state().uartSent[uart & 1];
    if (out && size > 0) {
        const size_t n = std::min(sent.size(), static_cast<size_t>(size) - 1);
        std::memcpy(out, sent.data(), n);
        out[n] = 0;
    }
    return static_cast<int>(sent.size());
}

// The room of each UART's input queue, and whether tSendComm answers -1.
FAKE_EXPORT void obFake_SetUartRoom(unsigned room, int closed) {
    std::lock_guard<std::mutex> g(state().guard);
    state().uartRoom = room;
    state().uartClosed = closed != 0;
}

// The program reads up to size bytes from a UART's queue: the count read.
FAKE_EXPORT int obFake_ReadUart(int uart, char* out, int size) {
    std::lock_guard<std::mutex> g(state().guard);
    State& s = state();
    const std::string& sent = s.uartSent[uart & 1];
    size_t& read = s.uartRead[uart & 1];
    const size_t n = std::min(sent.size() - read, static_cast<size_t>(std::max(size, 0)));
    std::memcpy(out, sent.data() + read, n);
    read += n;
    return static_cast<int>(n);
}

FAKE_EXPORT int obFake_UartOffers() {
    std::lock_guard<std::mutex> g(state().guard);
    return state().uartOffers;
}

FAKE_EXPORT int obFake_EventWaits() {
    std::lock_guard<std::mutex> g(state().guard);
    return state().eventWaits;
}

FAKE_EXPORT int obFake_CallCount() {
    std::lock_guard<std::mutex> g(state().guard);
    return static_cast<int>(state().calls.size());
}

// Call i: its name, its record (returns the record's size), its payload
// (the bytes its pointers addressed) and up to four numbers.
FAKE_EXPORT int obFake_Call(int i, char* name, int nameSize, uint8_t* recordOut, int recordSize, uint8_t* payloadOut,
                            int payloadSize, uint32_t* args) {
    std::lock_guard<std::mutex> g(state().guard);
    const auto& calls = state().calls;
    if (i < 0 || static_cast<size_t>(i) >= calls.size()) return -1;
    const Call& c = calls[static_cast<size_t>(i)];
    if (name && nameSize > 0) std::snprintf(name, static_cast<size_t>(nameSize), "%s", c.what.c_str());
    if (recordOut && !c.record.empty())
        std::memcpy(recordOut, c.record.data(), std::min(c.record.size(), static_cast<size_t>(recordSize)));
    if (payloadOut && !c.payload.empty())
        std::memcpy(payloadOut, c.payload.data(), std::min(c.payload.size(), static_cast<size_t>(payloadSize)));
    if (args) std::memcpy(args, c.args, sizeof c.args);
    return static_cast<int>(c.payload.size());
}
