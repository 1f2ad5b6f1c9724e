// simrun -driver; see driverrun.h.
#include "driverrun.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

#include "dynlib.h"
#include "folders.h"
#include "interrupt.h"
#include "obrecords.h"
#include "pty.h"
#include "report.h"
#include "tokens.h"

namespace velmora::simrun {

namespace {

constexpr uint32_t kClockHz = 20000000;
constexpr unsigned kEventWaitMs = 100;  // the longest wait for an event: Ctrl-C is looked at between waits
constexpr int kInterruptedStatus = 130;

// The driver's exports, bound by name.
struct Driver {
    platform::DynamicLibrary library;
    ObOpenFn open = nullptr;
    ObCloseFn close = nullptr;
    ObControlFn control = nullptr;
    ObWriteMemFn writeMem = nullptr;
    ObReadMemFn readMem = nullptr;
    ObSetEventFn setEvent = nullptr;
    ObGetEventFn getEvent = nullptr;
    ObGetClockCyclesFn getCycles = nullptr;
    ObSetClockCyclesFn setCycles = nullptr;
    ObOpenCommFn openComm = nullptr;
    ObSendCommFn sendComm = nullptr;
    ObCloseCommFn closeComm = nullptr;
    ObSetRunLimitFn setRunLimit = nullptr;
    ObGetRunEndFn getRunEnd = nullptr;

    bool load(const std::string& path, std::string& error) {
        if (!library.open(path)) {
            error = library.error();
            return false;
        }
        const bool ok = library.bind(open, "ob_Open") && library.bind(close, "ob_Close") &&
                        library.bind(control, "ob_Control") && library.bind(writeMem, "ob_WriteMem") &&
                        library.bind(readMem, "ob_ReadMem") && library.bind(setEvent, "ob_SetEvent") &&
                        library.bind(getEvent, "ob_GetEvent") && library.bind(getCycles, "tGetClockCycles") &&
                        library.bind(setCycles, "tSetClockCycles") && library.bind(openComm, "tOpenComm") &&
                        library.bind(sendComm, "tSendComm") && library.bind(closeComm, "tCloseComm") &&
                        library.bind(setRunLimit, "tSetRunLimit") && library.bind(getRunEnd, "tGetRunEnd");
        if (!ok) error = library.error();
        return ok;
    }
};

// Where each UART channel's output goes. The driver calls the sinks on its
// run thread while the main thread reports, so both hold the lock.
struct Uarts {
    std::mutex guard;
    std::ostream* text = nullptr;  // channels without a terminal
    char lastText = '\n';
    platform::PseudoTerminal terminals[2];

    void output(uint32_t channel, const char* data, int length) {
        if (length <= 0) return;
        std::lock_guard<std::mutex> g(guard);
        if (terminals[channel].isOpen()) {
            terminals[channel].write(data, static_cast<size_t>(length));
        } else if (text) {
            text->write(data, length);
            text->flush();
            lastText = data[length - 1];
        }
    }
};

Uarts* uarts = nullptr;
void sink0(const char* data, int length) { uarts->output(0, data, length); }
void sink1(const char* data, int length) { uarts->output(1, data, length); }

// What the driver reports goes to the error stream.
std::ostream* driverMessages = nullptr;
std::mutex driverMessageGuard;
void onDriverMessage(const char* text) {
    std::lock_guard<std::mutex> g(driverMessageGuard);
    if (driverMessages && text) *driverMessages << "simrun: " << text << "\n";
}

// The program counter and registers from the register-file record.
bool readRegisters(Driver& d, ObHandle* h, const std::string& cpu, uint32_t (&words)[22]) {
    uint8_t record[100] = {};
    ObControlBlock b{};
    b.code = OB_CTL_READ_ALL_REGISTERS;
    b.params[0] = platform::issueToken(record);
    const int rc = d.control(h, b);
    platform::releaseToken(b.params[0]);
    if (rc != 0) return false;
    std::string name = cpu;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool wideI = name == "VEXAR17";
    size_t at = 4;
    for (uint32_t r = 0; r < 22; ++r) {
        const uint32_t width = r == kObRegisterRecordI && wideI ? 2u : kObRegisterRecordWidths[r];
        words[r] = 0;
        for (uint32_t i = 0; i < width; ++i) words[r] |= uint32_t{record[at++]} << (8 * i);
    }
    std::memcpy(&words[21], record, 4);
    return true;
}

enum class Ending { Breakpoint, CycleBound, Interrupted, Halt, Lost, Failed };

// Input for one UART, handed over only as fast as the program takes it:
// the UART's input queue holds 127 bytes, and what it has no room for is
// held here and offered again once the program has read some, so nothing
// is lost however much comes at once. The reader holds one read's bytes at
// a time and reads on only when they are all taken, so a writer that runs
// ahead of the program waits in its pipe or terminal. Input that fits is
// handed over at once, as it comes: the program sees the same timing as
// with a plain send, and a run without input never waits here.
struct UartFeed {
    ObSendCommFn send = nullptr;
    const char* channel = "UART0";
    const std::atomic<bool>* stop = nullptr;
    std::atomic<uint64_t> taken{0};  // bytes the UART took
    std::atomic<uint64_t> held{0};   // bytes read and not yet taken
    std::atomic<bool> ended{false};  // the end of the input was read, after all it held was taken

    // False when the run ends first or no UART takes input.
    bool feed(const char* data, size_t size) {
        held = size;
        // A full queue is looked at again after a pause that grows from a
        // few tens of microseconds (about what a program reading at full
        // speed takes to make room) to a few milliseconds (a program that
        // does not read costs next to nothing).
        std::chrono::microseconds pause{20};
        while (size) {
            const int n = send(channel, data, static_cast<int>(std::min<size_t>(size, 1u << 16)));
            if (n < 0) return false;
            if (n > 0) {
                data += n;
                size -= static_cast<size_t>(n);
                held = size;
                taken += static_cast<uint64_t>(n);
                pause = std::chrono::microseconds{20};
                continue;
            }
            if (stop->load()) return false;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds{5000});
        }
        return true;
    }
};

}  // namespace

int runUnderDriver(const DriverRunOptions& options, const std::vector<ImageBlock>& blocks, std::ostream& out,
                   std::ostream& err) {
    const std::string bin = platform::installSubdir("bin");
    Driver d;
    std::string error;
    if (!d.load(bin + "/obVexaSim.so", error)) {
        err << "simrun: cannot use the simulator driver: " << error << "\n";
        return 1;
    }
    {
        std::lock_guard<std::mutex> g(driverMessageGuard);
        driverMessages = &err;
    }
    struct MessagesOff {
        ~MessagesOff() {
            std::lock_guard<std::mutex> g(driverMessageGuard);
            driverMessages = nullptr;
        }
    } messagesOff;

    const std::string openText = bin + "|SimCore=vexasim.so|SimUART=Tuart.so|SimTimer=Ttimer.so";
    ObConfigBlock config{};
    config.hostWord0 = 3;
    config.byteOrder = 2;
    config.linkKind = OB_LINK_NETWORK;
    config.scriptPath = platform::issueToken(openText.c_str());
    int openError = 0;
    ObHandle* h = d.open(&config, onDriverMessage, &openError);
    if (!h) {
        platform::releaseToken(config.scriptPath);
        err << "simrun: the simulator driver did not open (" << openError << ")\n";
        return 1;
    }

    Uarts bridge;
    bridge.text = &out;
    uarts = &bridge;
    ObUartSinkFn send[2] = {nullptr, nullptr};
    for (uint32_t n = 0; n < 2; ++n) {
        if (options.uartPty[n]) {
            if (!bridge.terminals[n].open()) {
                err << "simrun: " << bridge.terminals[n].error() << "\n";
                d.close(h);
                platform::releaseToken(config.scriptPath);
                return 1;
            }
            out << "UART" << n << ": " << bridge.terminals[n].path() << std::endl;
        }
        d.openComm(n ? "UART1" : "UART0", n ? sink1 : sink0, &send[n]);
    }

    // Ends the session whichever way the run ends.
    std::vector<std::thread> readers;
    std::atomic<bool> stopFeeding{false};
    UartFeed feeds[2];
    for (uint32_t n = 0; n < 2; ++n) {
        feeds[n].send = d.sendComm;
        feeds[n].channel = n ? "UART1" : "UART0";
        feeds[n].stop = &stopFeeding;
    }
    UartFeed& input = feeds[0];  // UART0's from the standard input, without a terminal
    const bool inputFromStandardInput = !options.uartPty[0] && !platform::standardInputIsTerminal();
    auto finish = [&] {
        stopFeeding = true;
        d.closeComm("ALL");
        for (auto& t : bridge.terminals) t.wake();
        for (auto& r : readers) r.join();
        d.close(h);
        platform::releaseToken(config.scriptPath);
        uarts = nullptr;
    };

    ObControlBlock connect{};
    connect.code = OB_CTL_CONNECT;
    ObTargetSettings settings{};
    settings.size = sizeof settings;
    std::strncpy(settings.cpuName, options.cpu.c_str(), sizeof settings.cpuName - 1);
    settings.clockFrequency = kClockHz;
    std::memcpy(connect.params, &settings, sizeof settings);
    bool ok = d.control(h, connect) == 0;
    if (!ok) err << "simrun: the simulator did not connect\n";
    size_t loaded = 0;
    for (size_t i = 0; ok && i < blocks.size(); ++i) {
        const ImageBlock& b = blocks[i];
        ok = d.writeMem(h, static_cast<int>(b.space), 0, b.address, static_cast<unsigned>(b.bytes.size()), 0,
                        b.bytes.data()) == 0;
        if (!ok) err << "simrun: the image did not load at " << hex(b.address, 6) << "\n";
        loaded += b.bytes.size();
    }
    for (size_t i = 0; ok && i < options.breakAddresses.size(); ++i) {
        ObEventSpec breakpoint{};
        breakpoint.kind = OB_KIND_BREAKPOINT;
        breakpoint.subKind = OB_BP_ADDRESS;
        breakpoint.eventNumber = static_cast<uint32_t>(i + 1);
        breakpoint.address = options.breakAddresses[i];
        ok = d.setEvent(h, &breakpoint) == 0;
        if (!ok) err << "simrun: the breakpoint at " << hex(options.breakAddresses[i], 6) << " was refused\n";
    }
    if (!ok) {
        finish();
        return 1;
    }
    {
        std::lock_guard<std::mutex> g(bridge.guard);
        out << "Loaded " << loaded << " bytes in " << blocks.size() << " block" << (blocks.size() == 1 ? "" : "s")
            << " from " << options.image << std::endl;  // before the run, which may be long
    }

    // The run ends in the engine, which counts its cycles: at a
    // breakpoint, at the first instruction boundary at or past the cycle
    // bound, or after the first pass of a HALT that runs with interrupts
    // disabled (which nothing would wake), each reported as a break event
    // whose cause the driver keeps. Only this thread calls the driver with
    // the handle, so nothing is inside it when the session closes.
    //
    // The driver's counter and run limit are 32 bits while a run may go on
    // for far more cycles. The run therefore goes in spans: each ends at a
    // run limit at most one span past the count it starts from, where the
    // count is read (it is still short of 2^32, so exact), added to the
    // cycles of the spans before, and set back to 0 for the next span,
    // which goes on from that instruction boundary as if nothing had
    // stopped. A bound that a single span reaches needs no second.
    platform::catchInterrupts();
    platform::clearInterruptRequest();
    uint64_t before = 0;  // the cycles of the spans already run
    auto go = [&](bool reset) {
        const uint64_t left = options.maxCycles - before;
        uint32_t count = 0;  // the reset clears the counter
        if (!reset) d.getCycles(&count);
        const uint64_t limit = std::min<uint64_t>(left, uint64_t(count) + options.span);
        if (!d.setRunLimit(static_cast<uint32_t>(limit), OB_HALT_STOP_WHEN_DEAD)) {
            err << "simrun: the simulator cannot limit its runs\n";
            return false;
        }
        ObControlBlock run{};
        run.code = OB_CTL_RUN;
        run.value1 = reset ? 1 : 0;  // reset, then go; or go on from the program counter
        if (d.control(h, run) != 0) {
            err << "simrun: the simulator did not start\n";
            return false;
        }
        return true;
    };
    // The first span starts from reset, which clears the counter.
    if (!go(true)) {
        finish();
        return 1;
    }
    // What terminals type reaches the program, from here on: the reset
    // empties the UART's input, so bytes typed before it wait in the
    // terminal until the program runs. Nor is the terminal read on until
    // the program has taken what came: what is typed beyond waits there.
    for (uint32_t n = 0; n < 2; ++n)
        if (bridge.terminals[n].isOpen() && send[n])
            readers.emplace_back([&terminal = bridge.terminals[n], &feed = feeds[n]] {
                std::string typed;
                while (terminal.read(typed, -1)) {
                    if (!typed.empty() && !feed.feed(typed.data(), typed.size())) break;
                    typed.clear();
                }
            });
    // UART0 without a terminal of its own reads simrun's standard input,
    // so that a pipe or a file feeds the program; a terminal at standard
    // input is left alone (-uart0 pty gives UART0 one).
    if (inputFromStandardInput && send[0])
        readers.emplace_back([&input, &stopFeeding] {
            char buffer[4096];
            while (!stopFeeding.load()) {
                const long n = platform::readStandardInput(buffer, sizeof buffer, kEventWaitMs);
                if (n == 0) {
                    input.ended = true;
                    break;
                }
                if (n < 0) continue;
                if (!input.feed(buffer, static_cast<size_t>(n))) break;
            }
        });

    Ending ending = Ending::Interrupted;
    uint32_t registers[22] = {};
    for (;;) {
        ObEventRecord event{};
        // A wait that ends with nothing answers OB_EVENT_NONE; a failed one
        // means the session is gone.
        if (d.getEvent(h, &event, kEventWaitMs, 1) != 0) {
            ending = Ending::Lost;
            break;
        }
        if (event.code == OB_EVENT_BREAK) {
            uint32_t end = OB_RUN_END_STOPPED;
            d.getRunEnd(&end);
            if (end == OB_RUN_END_HALT) {
                ending = Ending::Halt;
                break;
            }
            if (end != OB_RUN_END_CYCLE_LIMIT) {
                ending = Ending::Breakpoint;
                break;
            }
            uint32_t count = 0;
            d.getCycles(&count);
            if (before + count >= options.maxCycles) {
                ending = Ending::CycleBound;
                break;
            }
            // A span ended short of the bound. Where it stopped on a
            // breakpoint, the whole run would have stopped there.
            if (readRegisters(d, h, options.cpu, registers) &&
                std::find(options.breakAddresses.begin(), options.breakAddresses.end(), registers[21]) !=
                    options.breakAddresses.end()) {
                ending = Ending::Breakpoint;
                break;
            }
            if (platform::interruptRequested()) break;
            before += count;
            if (!d.setCycles(0)) {
                err << "simrun: the simulator's cycle counter cannot be set\n";
                ending = Ending::Failed;
                break;
            }
            if (!go(false)) {
                ending = Ending::Failed;
                break;
            }
            continue;
        }
        if (platform::interruptRequested()) {
            ObControlBlock stop{};
            stop.code = OB_CTL_RUN;
            stop.value2 = 1;
            d.control(h, stop);
            break;
        }
    }

    const bool haveRegisters = readRegisters(d, h, options.cpu, registers);
    uint32_t lastSpan = 0;
    d.getCycles(&lastSpan);
    const uint64_t cycles = before + lastSpan;
    d.closeComm("ALL");  // no more program output from here
    std::vector<std::vector<uint8_t>> dumps;
    for (auto [address, length] : options.dumps) {
        std::vector<uint8_t> bytes(length);
        void* buffer = bytes.data();
        if (length) d.readMem(h, 0, 0, address, length, 0, &buffer);
        dumps.push_back(std::move(bytes));
    }
    finish();

    if (bridge.lastText != '\n') out << "\n";
    const std::string at = hex(registers[21], 6);
    const bool breaks = !options.breakAddresses.empty();
    switch (ending) {
        case Ending::Breakpoint: out << "Breakpoint at " << at << " after " << cycles << " cycles\n"; break;
        case Ending::Halt: out << "HALT at " << at << " after " << cycles << " cycles\n"; break;
        case Ending::Interrupted: out << "Interrupted at " << at << " after " << cycles << " cycles\n"; break;
        case Ending::Lost:
        case Ending::Failed: out << "Stopped at " << at << " after " << cycles << " cycles\n"; break;
        case Ending::CycleBound:
            out << (breaks ? "No breakpoint within " : "No HALT within ") << options.maxCycles << " cycles; stopped at "
                << at << " after " << cycles << " cycles (the first instruction boundary at or past the bound)\n";
            break;
    }
    if (haveRegisters) printRegisters(out, registers);
    out << "Cycles: " << cycles << "\n";
    for (size_t i = 0; i < dumps.size(); ++i) printDump(out, options.dumps[i].first, dumps[i]);
    out.flush();
    switch (ending) {
        case Ending::Breakpoint: return 0;
        case Ending::Halt: return int(registers[4] & 0xFF);  // the program's status: HL's low byte
        case Ending::Interrupted: return kInterruptedStatus;
        case Ending::Lost: err << "simrun: the simulator driver's wait for the run's end failed\n"; return 1;
        case Ending::Failed: return 1;
        case Ending::CycleBound: {
            const char* what = !breaks                              ? "halt"
                               : options.breakAddresses.size() == 1 ? "reach its breakpoint"
                                                                    : "reach any of its breakpoints";
            err << "simrun: the program did not " << what << " within " << options.maxCycles << " cycles"
                << (options.maxCyclesGiven ? "" : " (the default bound; -max-cycles sets another)") << "\n";
            // Where a program that waits for input got it from.
            if (options.uartPty[0]) {
                err << "simrun: UART0's input was its pseudo-terminal\n";
            } else if (inputFromStandardInput) {
                err << "simrun: UART0's input was the standard input (" << input.taken.load() << " bytes";
                if (input.held.load()) err << ", " << input.held.load() << " more read and not yet taken";
                err << (input.ended.load() ? ", then its end" : "") << ")\n";
            } else {
                err << "simrun: UART0 had no input (the standard input is a terminal; -uart0 pty gives UART0 one)\n";
            }
            return 1;
        }
    }
    return 1;
}

}  // namespace velmora::simrun
