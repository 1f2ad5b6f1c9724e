// Simulated instructions per second of a program run under the simulator
// driver as the IDE runs it: bin/obVexaSim.so loaded by path, the simulator
// connected with both UARTs and all four timers open, two of the timers
// counting, and a counting loop run from reset to a breakpoint on the
// driver's run thread (goal: 20 million instructions a second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "dynlib.h"
#include "folders.h"
#include "obrecords.h"
#include "tokens.h"

namespace {

using velmora::platform::DynamicLibrary;

// Starts timer 0 (divide by 4) and timer 1 (divide by 16) in continuous
// mode from FFFFh, then adds -1 to HL until it passes zero: 2 x (n + 1)
// instructions after 13 of set-up. The loop's end is a jump to itself.
std::vector<uint8_t> countingLoop(uint32_t n) {
    return {
        0x5B,
        0xC3,
        0x05,
        0x00,
        0x00,  // JP.LIL start
        0x3E,
        0xFF,  // start: LD A,FFh
        0xED,
        0x39,
        0x63,  // OUT0 (63h),A   timer 0 reload
        0xED,
        0x39,
        0x64,  // OUT0 (64h),A
        0x3E,
        0x07,  // LD A,07h       run, load, continuous
        0xED,
        0x39,
        0x60,  // OUT0 (60h),A
        0x3E,
        0xFF,  // LD A,FFh
        0xED,
        0x39,
        0x68,  // OUT0 (68h),A   timer 1 reload
        0xED,
        0x39,
        0x69,  // OUT0 (69h),A
        0x3E,
        0x0F,  // LD A,0Fh       and divide by 16
        0xED,
        0x39,
        0x65,  // OUT0 (65h),A
        0x21,
        uint8_t(n),
        uint8_t(n >> 8),
        uint8_t(n >> 16),  // LD HL,n
        0x11,
        0xFF,
        0xFF,
        0xFF,  // LD DE,FFFFFFh
        0x19,  // loop: ADD HL,DE
        0x38,
        0xFD,  // JR C,loop
        0x18,
        0xFE,  // done: JR done
    };
}
constexpr uint32_t kDoneAddress = 0x2A;
constexpr double kSetUpInstructions = 13;

struct Driver {
    DynamicLibrary library;
    ObOpenFn open = nullptr;
    ObCloseFn close = nullptr;
    ObControlFn control = nullptr;
    ObWriteMemFn writeMem = nullptr;
    ObSetEventFn setEvent = nullptr;
    ObGetEventFn getEvent = nullptr;
    std::string text;
    ObConfigBlock config{};
    ObHandle* handle = nullptr;

    bool start(std::string& error) {
        const std::string bin = velmora::platform::installSubdir("bin");
        if (!library.open(bin + "/obVexaSim.so")) {
            error = library.error();
            return false;
        }
        open = library.function<ObOpenFn>("ob_Open");
        close = library.function<ObCloseFn>("ob_Close");
        control = library.function<ObControlFn>("ob_Control");
        writeMem = library.function<ObWriteMemFn>("ob_WriteMem");
        setEvent = library.function<ObSetEventFn>("ob_SetEvent");
        getEvent = library.function<ObGetEventFn>("ob_GetEvent");
        text = bin + "|SimCore=vexasim.so|SimUART=Tuart.so|SimTimer=Ttimer.so";
        config.hostWord0 = 3;
        config.byteOrder = 2;
        config.scriptPath = velmora::platform::issueToken(text.c_str());
        int rc = -1;
        handle = open(&config, nullptr, &rc);
        if (!handle) {
            error = "the driver did not open";
            return false;
        }
        ObControlBlock connect{};
        connect.code = OB_CTL_CONNECT;
        ObTargetSettings settings{};
        settings.size = sizeof settings;
        std::strcpy(settings.cpuName, "VexaR26");
        settings.clockFrequency = 20000000;
        std::memcpy(connect.params, &settings, sizeof settings);
        if (control(handle, connect) != 0) {
            error = "the simulator did not connect";
            return false;
        }
        return true;
    }
    bool load(uint32_t n) {
        const std::vector<uint8_t> code = countingLoop(n);
        ObEventSpec breakpoint{};
        breakpoint.kind = OB_KIND_BREAKPOINT;
        breakpoint.subKind = OB_BP_ADDRESS;
        breakpoint.eventNumber = 1;
        breakpoint.address = kDoneAddress;
        return writeMem(handle, 1, 0, 0, uint32_t(code.size()), 0, code.data()) == 0 &&
               setEvent(handle, &breakpoint) == 0;
    }
    // Reset and go; back when the program reached the breakpoint.
    bool runToBreakpoint() {
        ObControlBlock run{};
        run.code = OB_CTL_RUN;
        run.value1 = 1;
        if (control(handle, run) != 0) return false;
        // The driver's wait ends with its time-out; a minute is ample.
        ObEventRecord event{};
        return getEvent(handle, &event, 60000, 1) == 0 && event.code == OB_EVENT_BREAK;
    }
    ~Driver() {
        if (handle) close(handle);
        velmora::platform::releaseToken(config.scriptPath);
    }
};

void BM_LoopUnderTheDriver(benchmark::State& state) {
    Driver driver;
    std::string error;
    const uint32_t n = uint32_t(state.range(0));
    if (!driver.start(error) || !driver.load(n)) {
        state.SkipWithError(error.empty() ? "the program did not load" : error.c_str());
        return;
    }
    for (auto _ : state)
        if (!driver.runToBreakpoint()) {
            state.SkipWithError("the program did not reach its breakpoint");
            return;
        }
    state.SetItemsProcessed(int64_t(double(state.iterations()) * (2.0 * (n + 1) + kSetUpInstructions)));
}
BENCHMARK(BM_LoopUnderTheDriver)->Arg(1 << 20)->Arg(1 << 22)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
