// The simulator behind the simulator driver's device.
//
// SimTarget is what ObSimDevice drives; SimCoreTarget implements it over
// the simulator library, which it loads by the name the open text gives and
// whose exports it binds by name. Every operation answers 0, or 9 when the
// simulator export it needs is not bound. Failures of the binding itself
// are thrown as TargetException with a code of the driver's own table
// (SimErrorTexts).
//
// The simulation runs on a run thread of the SimCoreTarget: go hands it a
// run, it calls resume_target, which returns when the program stops, and
// posts the resulting target signal (stopped, reset, halted) to the
// driver's devices. Exactly one signal ends each run: the run thread's when
// resume_target ran, else stop's own. Breakpoint changes while the program
// runs pause the run thread (no signal) and let it go on afterwards.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "dynlib.h"
#include "event.h"
#include "peripheralmodel.h"

namespace velmora::simdriver {

// A failure of the binding, keyed into SimErrorTexts.
class TargetException : public std::exception {
 public:
  explicit TargetException(uint32_t code, const char* text = nullptr) : code_(code), text_(text) {}
  const char* what() const noexcept override { return "simulator binding failed"; }
  uint32_t code() const { return code_; }
  const char* text() const { return text_; }

 private:
  uint32_t code_;
  const char* text_;
};

// Codes of the driver's own table.
enum SimErrorCode : uint32_t {
  SIM_INVALID_PARAMETER = 1,
  SIM_COMMAND_FAILED = 9,
  SIM_LOAD_FAILED = 10,
  SIM_PERIPHERAL_LOAD_FAILED = 11,
  SIM_PROCEDURE_MISSING = 12,
  SIM_BAD_SPACE = 13,
};

// The register file as get_regfile_target gives it: A, F, BC, DE, HL, A',
// F', BC', DE', HL', IX, IY, I, R, ADL, MADL, MBASE, IEF1, IEF2, SPL, SPS, PC.
constexpr uint32_t kRegisterFileWords = 22;
constexpr uint32_t kProgramCounterRegister = 21;

// The simulator status as the driver reads it: 0 stopped, 3 halted, 4 in
// reset, anything else running.
enum SimStatus : uint32_t { SIM_STATUS_STOPPED = 0, SIM_STATUS_HALTED = 3, SIM_STATUS_RESET = 4 };

class SimTarget {
 public:
  virtual ~SimTarget() = default;
  virtual int initTarget(const char* cpuName, uint32_t clockHz) = 0;
  virtual int bind(const std::string& openText) = 0;
  virtual int unbind() = 0;
  virtual int reset() = 0;
  // Ends a run (pending or in progress); returns once the simulator stands.
  virtual int stop() = 0;
  virtual int go() = 0;
  virtual int step(uint32_t count) = 0;
  virtual int setRegister(uint32_t file, uint32_t reg, uint32_t value) = 0;
  virtual int getRegister(uint32_t file, uint32_t reg, uint32_t* value) = 0;
  virtual int readRegisterFile(uint32_t (&words)[kRegisterFileWords]) = 0;
  virtual int writeMemory(uint32_t space, uint32_t address, uint32_t count, const void* buffer) = 0;
  virtual int readMemory(uint32_t space, uint32_t address, uint32_t count, void* buffer) = 0;
  virtual int isHalted(bool* halted) = 0;
  virtual int isStopped(bool* stopped) = 0;
  virtual int setBreakpoint(uint32_t address) = 0;
  virtual int cancelBreakpoint(uint32_t address) = 0;
  // Stops a run without signalling its end; true when a run was pending or
  // in progress and should go on (goOn) once the caller is done.
  virtual bool pause() = 0;
  virtual int goOn() = 0;
};

class SimCoreTarget : public SimTarget {
 public:
  // Starts the run thread.
  SimCoreTarget();
  // Ends the run thread (stopping a run first) and releases the library.
  ~SimCoreTarget() override;

  int initTarget(const char* cpuName, uint32_t clockHz) override;
  int bind(const std::string& openText) override;
  int unbind() override;
  int reset() override;
  int stop() override;
  int go() override;
  int step(uint32_t count) override;
  int setRegister(uint32_t file, uint32_t reg, uint32_t value) override;
  int getRegister(uint32_t file, uint32_t reg, uint32_t* value) override;
  int readRegisterFile(uint32_t (&words)[kRegisterFileWords]) override;
  int writeMemory(uint32_t space, uint32_t address, uint32_t count, const void* buffer) override;
  int readMemory(uint32_t space, uint32_t address, uint32_t count, void* buffer) override;
  int isHalted(bool* halted) override;
  int isStopped(bool* stopped) override;
  int setBreakpoint(uint32_t address) override;
  int cancelBreakpoint(uint32_t address) override;
  bool pause() override;
  int goOn() override;

  // Stops any run and ends the run thread; no signal is posted. What close
  // does before the simulator is terminated and released.
  void shutdown();

  const std::string& cpuName() const { return cpuName_; }
  const std::string& uartModel() const { return uartModel_; }

  // The simulator's exports, bound by name.
  struct Exports {
    void* (*Tperipheral_open)(const char*, uint32_t, void*) = nullptr;
    uint32_t (*Tperipheral_close)(const char*, uint32_t) = nullptr;
    void* DoCommand = nullptr;  // bound, never called
    void (*init_target)(const char*, const char*) = nullptr;
    void (*reset_target)() = nullptr;
    void* upload_target = nullptr;  // bound, never called
    int (*resume_target)() = nullptr;
    void (*stop_target)() = nullptr;
    void (*set_bp_target)(uint32_t, int32_t, uint32_t) = nullptr;
    void (*cancel_bp_target)(uint32_t) = nullptr;
    int (*stepinto_target)(unsigned) = nullptr;
    uint32_t (*get_mau_target)(uint32_t, uint32_t, uint32_t, uint8_t*) = nullptr;
    uint32_t (*set_mau_target)(uint32_t, uint32_t, uint32_t, const uint8_t*) = nullptr;
    void (*get_register_target)(uint32_t, uint32_t, uint32_t*) = nullptr;
    void (*set_register_target)(uint32_t, uint32_t, uint32_t) = nullptr;
    uint32_t* (*get_cycles_target)(uint32_t*) = nullptr;
    void (*set_cycles_target)(uint32_t) = nullptr;
    uint32_t* (*get_status_target)(uint32_t*) = nullptr;
    void (*get_regfile_target)(uint32_t, uint32_t*) = nullptr;
    void (*terminate_target)() = nullptr;  // bound by initTarget
    // Bound when the library has it: the run limits of resume_target.
    void (*set_run_limit_target)(uint64_t, uint32_t) = nullptr;
  };

 private:
  void runThreadBody();
  // Ends a pending or running run; with pausing set the run thread posts
  // nothing. Answers whether resume_target ran, and in pausedRun whether it
  // ended because of this call (a run to go on with).
  bool endRun(bool pausing, bool* pausedRun);
  void releaseLibrary();

  std::string uartModel_;
  std::string cpuName_;
  platform::DynamicLibrary library_;
  Exports x_;

  platform::Event runEvent_{platform::Event::Reset::Automatic};
  platform::Event quitEvent_{platform::Event::Reset::Automatic};
  std::mutex runGuard_;
  std::condition_variable runChanged_;
  bool runRequested_ = false;  // go handed a run the thread has not finished
  bool inResume_ = false;      // the thread is inside resume_target
  bool pausing_ = false;       // the run ends without a signal
  bool pausedRun_ = false;     // a run ended by a pause
  bool quit_ = false;
  bool threadEnded_ = false;
  std::thread runThread_;
};

// Process-wide state of the driver (one simulator per process).
//
// The initialised flag: init_target has run for the present binding.
bool simulatorInitialised();
void setSimulatorInitialised(bool initialised);

// The cycle counter of the bound simulator, for tGetClockCycles and
// tSetClockCycles; false when no simulator is bound. The engine's counter
// is read only while no run is in progress: during a run the count is the
// one the run started with, and a write is refused (false).
bool readClockCycles(uint32_t* cycles);
bool writeClockCycles(uint32_t cycles);

// The run limits (tSetRunLimit), given to the simulator before each run:
// a cycle limit (0: none), reached at the first instruction boundary at or
// past it, and halt stops (1: a HALT or SLP with interrupts disabled, 2:
// any). False when the bound simulator has no run limits (or none is
// bound); the limits are kept all the same.
bool setRunLimits(uint32_t cycles, uint32_t haltStops);
// How the last run ended: 1 at a breakpoint or a stop, 2 at the cycle
// limit, 3 at a halt; 0 while a run is pending or in progress, or before
// the first. False when no simulator is bound.
bool lastRunEnd(uint32_t* end);

}  // namespace velmora::simdriver
