// ITraceDebugger: what the trace and trigger-event code asks of the
// debugger. The debugger core sits above this library; it implements the
// interface and installs itself with setTraceDebugger when it starts (and
// installs none when it goes). Tests install a fake.
//
// Out-values are written only on success: callers start them at 0, so a
// request that finds no session or no link fetches nothing. Without an
// installed debugger there is no session, address and disassembly texts are
// not made and the requests to the emulator do nothing.
#pragma once
#include <cstdint>
#include <string>

class ITraceDebugger {
public:
    virtual ~ITraceDebugger() = default;

    // A debug session runs (or is being started).
    virtual bool isSessionActive() = 0;
    virtual bool isTargetRunning() = 0;

    // Driver command 267 with start 0 and count 0: the number of captured
    // frames and the trace flag the link keeps. Either output may be null.
    virtual void getTraceInfo(bool* traceFlag, std::uint32_t* frameCount) = 0;
    // The same request; the low 16 bits of the frame count.
    virtual void getTraceFrameCount(std::uint16_t& count) = 0;
    // count frames of frameSize bytes from start into buffer (which holds
    // count * frameSize bytes). On success received is the smaller of count
    // and what the driver delivered and status 1; on failure status 0 and
    // received unchanged.
    virtual void readTraceFrames(std::uint8_t* buffer, std::uint16_t& received, int frameSize, std::uint16_t count,
                                 std::uint16_t start, std::uint16_t& status) = 0;
    // Driver command 268, sub-operation 0: clears the emulator's buffer.
    virtual void resetTraceBuffer() = 0;
    // Sends the trigger-event list's switches, and its events, to the
    // emulator.
    virtual void applyIceEventControl() = 0;
    virtual void downloadIceEvents() = 0;

    // The address as text with its memory space's prefix; false without a
    // current CPU.
    virtual bool formatAddress(std::uint32_t address, std::string& text) = 0;
    // An address text ("P#hex" or plain hexadecimal); space -1 without a
    // prefix. False, address unchanged, when it cannot be read.
    virtual bool parseAddress(const std::string& text, std::uint32_t& address, int* space) = 0;
    // count instructions at the address text, a line each: address, the
    // instruction's bytes as one word, mnemonic and operands. False,
    // nothing written, when the target is not connected.
    virtual bool disassembleAt(const std::string& address, std::string& text, int count) = 0;
};

// The installed debugger (not owned), or none.
void setTraceDebugger(ITraceDebugger* debugger);
// The installed debugger, or one that has no session and makes no texts.
ITraceDebugger& traceDebugger();
