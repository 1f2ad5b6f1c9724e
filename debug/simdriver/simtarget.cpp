// The simulator behind the driver's device; see simtarget.h.
#include "simtarget.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <shared_mutex>

#include "device.h"
#include "opentext.h"
#include "threads.h"
#include "uartrouting.h"

namespace velmora::simdriver {

namespace {

using namespace std::chrono_literals;

// The target signals the run thread posts.
constexpr int32_t kSignalStopped = driver::OB_SIGNAL_STOPPED;
constexpr int32_t kSignalReset = driver::OB_SIGNAL_RESET;
constexpr int32_t kSignalHalted = driver::OB_SIGNAL_HALTED;

constexpr const char* kTimerModel = "Ttimer";
// How often a stop is repeated while the run thread has not left the run.
constexpr auto kStopRepeat = 10ms;
constexpr uint32_t kTimerChannels = 4;

struct Globals {
  std::atomic<bool> initialised{false};
  // The cycle counter's exports of the bound library. A call holds the
  // lock shared, so the library is not released under it.
  std::shared_mutex cycleGuard;
  uint32_t* (*getCycles)(uint32_t*) = nullptr;
  void (*setCycles)(uint32_t) = nullptr;
  // The hand-over between the run thread and the counter's readers: while
  // inRun is set the engine runs and only the count it started with is
  // read; the run thread changes both under the lock.
  std::mutex runGuard;
  bool inRun = false;
  uint32_t cyclesAtStart = 0;
  // The run limits and how the last run ended.
  std::atomic<uint32_t> limitCycles{0};
  std::atomic<uint32_t> limitHalts{0};
  std::atomic<bool> limitsBound{false};
  std::atomic<uint32_t> runEnd{0};
};

Globals& globals() {
  static Globals g;
  return g;
}

void setCycleExports(uint32_t* (*get)(uint32_t*), void (*set)(uint32_t)) {
  Globals& g = globals();
  std::unique_lock<std::shared_mutex> lock(g.cycleGuard);
  g.getCycles = get;
  g.setCycles = set;
}

}  // namespace

bool simulatorInitialised() { return globals().initialised; }
void setSimulatorInitialised(bool initialised) { globals().initialised = initialised; }

bool readClockCycles(uint32_t* cycles) {
  Globals& g = globals();
  std::shared_lock<std::shared_mutex> lock(g.cycleGuard);
  if (!g.getCycles || !cycles) return false;
  std::lock_guard<std::mutex> run(g.runGuard);
  if (g.inRun) *cycles = g.cyclesAtStart;
  else g.getCycles(cycles);
  return true;
}

bool writeClockCycles(uint32_t cycles) {
  Globals& g = globals();
  std::shared_lock<std::shared_mutex> lock(g.cycleGuard);
  if (!g.setCycles) return false;
  std::lock_guard<std::mutex> run(g.runGuard);
  if (g.inRun) return false;
  g.setCycles(cycles);
  return true;
}

bool setRunLimits(uint32_t cycles, uint32_t haltStops) {
  Globals& g = globals();
  g.limitCycles = cycles;
  g.limitHalts = haltStops & 3;
  std::shared_lock<std::shared_mutex> lock(g.cycleGuard);
  return g.getCycles && g.limitsBound;
}

bool lastRunEnd(uint32_t* end) {
  Globals& g = globals();
  std::shared_lock<std::shared_mutex> lock(g.cycleGuard);
  if (!g.getCycles || !end) return false;
  *end = g.runEnd;
  return true;
}

// --- binding ---------------------------------------------------------------

SimCoreTarget::SimCoreTarget() {
  runThread_ = std::thread([this] { runThreadBody(); });
}

SimCoreTarget::~SimCoreTarget() {
  shutdown();
  releaseLibrary();
}

int SimCoreTarget::bind(const std::string& openText) {
  const SimOpenText text = parseOpenText(openText);
  if (text.simCore.empty()) throw TargetException(SIM_LOAD_FAILED);
  releaseLibrary();
  if (!library_.openInFolder(simulatorFolder(text), simulatorLibraryName(text))) throw TargetException(SIM_LOAD_FAILED);
  uartModel_ = text.simUart;

  // In this order; the first one missing ends the binding, the library
  // stays loaded and what was found stays bound.
  Exports& x = x_;
  platform::DynamicLibrary& l = library_;
  const bool bound =
      l.bind(x.Tperipheral_open, "Tperipheral_open") && l.bind(x.Tperipheral_close, "Tperipheral_close") &&
      l.bind(x.DoCommand, "DoCommand") && l.bind(x.init_target, "init_target") &&
      l.bind(x.reset_target, "reset_target") && l.bind(x.upload_target, "upload_target") &&
      l.bind(x.resume_target, "resume_target") && l.bind(x.stop_target, "stop_target") &&
      l.bind(x.set_bp_target, "set_bp_target") && l.bind(x.cancel_bp_target, "cancel_bp_target") &&
      l.bind(x.stepinto_target, "stepinto_target") && l.bind(x.get_mau_target, "get_mau_target") &&
      l.bind(x.set_mau_target, "set_mau_target") && l.bind(x.get_register_target, "get_register_target") &&
      l.bind(x.set_register_target, "set_register_target") && l.bind(x.get_cycles_target, "get_cycles_target") &&
      l.bind(x.set_cycles_target, "set_cycles_target") && l.bind(x.get_status_target, "get_status_target") &&
      l.bind(x.get_regfile_target, "get_regfile_target");
  if (!bound) throw TargetException(SIM_PROCEDURE_MISSING);
  l.bind(x.set_run_limit_target, "set_run_limit_target");
  globals().limitsBound = x.set_run_limit_target != nullptr;
  globals().runEnd = 0;
  setCycleExports(x.get_cycles_target, x.set_cycles_target);
  setSimulatorInitialised(false);
  return 0;
}

int SimCoreTarget::initTarget(const char* cpuName, uint32_t clockHz) {
  if (simulatorInitialised()) return 0;
  if (!x_.init_target || !x_.Tperipheral_open) return SIM_COMMAND_FAILED;
  char clock[64];
  std::snprintf(clock, sizeof clock, "%2.4f", clockHz * 0.000001);
  x_.init_target(cpuName, clock);
  setSimulatorInitialised(true);
  cpuName_ = cpuName;
  if (!library_.bind(x_.terminate_target, "terminate_target")) return SIM_COMMAND_FAILED;

  if (!uartModel_.empty()) {
    const std::string model = modelNameOf(uartModel_);
    x_.Tperipheral_open(model.c_str(), 0, reinterpret_cast<void*>(uartOutput));
    void* api = x_.Tperipheral_open(model.c_str(), 1, reinterpret_cast<void*>(uartOutput));
    setUartHostFunction(reinterpret_cast<PeripheralApiFn>(api));
  }
  for (uint32_t n = 0; n < kTimerChannels; ++n) x_.Tperipheral_open(kTimerModel, n, nullptr);
  return 0;
}

int SimCoreTarget::unbind() {
  // Nothing may run in the simulator, or call into its models, while it
  // ends the simulation and unloads.
  endRun(true, nullptr);
  setUartHostFunction(nullptr);
  if (x_.terminate_target) x_.terminate_target();
  releaseLibrary();
  setSimulatorInitialised(false);
  return 0;
}

void SimCoreTarget::releaseLibrary() {
  {
    Globals& g = globals();
    std::unique_lock<std::shared_mutex> lock(g.cycleGuard);
    if (x_.get_cycles_target && g.getCycles == x_.get_cycles_target) {
      g.getCycles = nullptr;
      g.setCycles = nullptr;
    }
  }
  x_ = Exports{};
  library_.close();
}

// --- run control -----------------------------------------------------------

void SimCoreTarget::runThreadBody() {
  platform::lowerCurrentThreadPriority();
  int32_t lastSignal = -1;
  for (;;) {
    if (!runEvent_.wait(-1)) break;
    if (quitEvent_.wait(0)) break;
    {
      std::lock_guard<std::mutex> g(runGuard_);
      if (quit_) break;
      if (!runRequested_ || !x_.resume_target) continue;
      inResume_ = true;
    }
    Globals& g = globals();
    if (x_.set_run_limit_target) x_.set_run_limit_target(g.limitCycles, g.limitHalts);
    {
      std::lock_guard<std::mutex> run(g.runGuard);
      if (x_.get_cycles_target) x_.get_cycles_target(&g.cyclesAtStart);
      g.inRun = true;
    }
    const int end = x_.resume_target();
    {
      std::lock_guard<std::mutex> run(g.runGuard);
      g.inRun = false;
    }
    // Known before the stop is posted, so whoever takes its event finds it.
    g.runEnd = end >= 1 && end <= 3 ? uint32_t(end) : 1u;
    uint32_t status = 0;
    x_.get_status_target(&status);
    int32_t signal = lastSignal;  // a status the driver does not know repeats the last one
    if (status == SIM_STATUS_STOPPED) signal = kSignalStopped;
    else if (status == SIM_STATUS_RESET) signal = kSignalReset;
    else if (status == SIM_STATUS_HALTED) signal = kSignalHalted;
    lastSignal = signal;
    bool post;
    {
      std::lock_guard<std::mutex> g(runGuard_);
      runRequested_ = false;
      post = !pausing_;
      if (pausing_) pausedRun_ = true;
    }
    // Posted before the thread counts as out of the run, so whoever waits
    // for that finds the signal already queued.
    if (post && signal >= 0) driver::broadcastSignal(signal);
    {
      std::lock_guard<std::mutex> g(runGuard_);
      inResume_ = false;
    }
    runChanged_.notify_all();
  }
  {
    std::lock_guard<std::mutex> g(runGuard_);
    threadEnded_ = true;
  }
  runChanged_.notify_all();
}

bool SimCoreTarget::endRun(bool pausing, bool* pausedRun) {
  std::unique_lock<std::mutex> lock(runGuard_);
  const bool pending = runRequested_ && !inResume_;
  const bool ran = inResume_;
  runRequested_ = false;
  pausing_ = pausing;
  pausedRun_ = false;
  // A stop that comes before resume_target has set the run state is lost,
  // so it is repeated until the thread is out.
  while (inResume_) {
    if (x_.stop_target) x_.stop_target();
    runChanged_.wait_for(lock, kStopRepeat, [this] { return !inResume_; });
  }
  pausing_ = false;
  if (pausedRun) *pausedRun = pending || pausedRun_;
  return ran;
}

int SimCoreTarget::stop() {
  if (!x_.stop_target) return SIM_COMMAND_FAILED;
  // One stopped signal per run: the run thread's when it ran, else this one.
  if (!endRun(false, nullptr)) driver::broadcastSignal(kSignalStopped);
  return 0;
}

int SimCoreTarget::go() {
  if (!x_.resume_target) return SIM_COMMAND_FAILED;
  {
    std::lock_guard<std::mutex> g(runGuard_);
    runRequested_ = true;
    globals().runEnd = 0;
  }
  runEvent_.set();
  return 0;
}

bool SimCoreTarget::pause() {
  bool pausedRun = false;
  endRun(true, &pausedRun);
  return pausedRun;
}

int SimCoreTarget::goOn() { return go(); }

void SimCoreTarget::shutdown() {
  if (!runThread_.joinable()) return;
  {
    std::lock_guard<std::mutex> g(runGuard_);
    quit_ = true;
    pausing_ = true;
    runRequested_ = false;
  }
  quitEvent_.set();
  runEvent_.set();
  {
    std::unique_lock<std::mutex> lock(runGuard_);
    while (!threadEnded_) {
      if (inResume_ && x_.stop_target) x_.stop_target();
      runChanged_.wait_for(lock, kStopRepeat, [this] { return threadEnded_; });
    }
  }
  runThread_.join();
}

// --- operations ------------------------------------------------------------

int SimCoreTarget::reset() {
  if (!x_.reset_target) return SIM_COMMAND_FAILED;
  x_.reset_target();
  return 0;
}

int SimCoreTarget::step(uint32_t count) {
  if (!x_.stepinto_target) return SIM_COMMAND_FAILED;
  x_.stepinto_target(count);
  return 0;
}

int SimCoreTarget::setRegister(uint32_t file, uint32_t reg, uint32_t value) {
  if (!x_.set_register_target) return SIM_COMMAND_FAILED;
  x_.set_register_target(file, reg, value);
  return 0;
}

int SimCoreTarget::getRegister(uint32_t file, uint32_t reg, uint32_t* value) {
  if (!x_.get_register_target) return SIM_COMMAND_FAILED;
  x_.get_register_target(file, reg, value);
  return 0;
}

int SimCoreTarget::readRegisterFile(uint32_t (&words)[kRegisterFileWords]) {
  if (!x_.get_regfile_target) return SIM_COMMAND_FAILED;
  x_.get_regfile_target(0, words);
  return 0;
}

int SimCoreTarget::writeMemory(uint32_t space, uint32_t address, uint32_t count, const void* buffer) {
  if (!x_.set_mau_target) return SIM_COMMAND_FAILED;
  x_.set_mau_target(space, address, count, static_cast<const uint8_t*>(buffer));
  return 0;
}

int SimCoreTarget::readMemory(uint32_t space, uint32_t address, uint32_t count, void* buffer) {
  if (!x_.get_mau_target) return SIM_COMMAND_FAILED;
  x_.get_mau_target(space, address, count, static_cast<uint8_t*>(buffer));
  return 0;
}

int SimCoreTarget::isHalted(bool* halted) {
  if (!x_.get_status_target) return SIM_COMMAND_FAILED;
  uint32_t status = 0;
  x_.get_status_target(&status);
  *halted = status == SIM_STATUS_HALTED;
  return 0;
}

int SimCoreTarget::isStopped(bool* stopped) {
  if (!x_.get_status_target) return SIM_COMMAND_FAILED;
  uint32_t status = 0;
  x_.get_status_target(&status);
  // A run handed to the thread but not yet begun is running all the same.
  std::lock_guard<std::mutex> g(runGuard_);
  *stopped = status == SIM_STATUS_STOPPED && !runRequested_;
  return 0;
}

int SimCoreTarget::setBreakpoint(uint32_t address) {
  if (!x_.set_bp_target) return SIM_COMMAND_FAILED;
  x_.set_bp_target(address, 0, 0);
  return 0;
}

int SimCoreTarget::cancelBreakpoint(uint32_t address) {
  if (!x_.cancel_bp_target) return SIM_COMMAND_FAILED;
  x_.cancel_bp_target(address);
  return 0;
}

}  // namespace velmora::simdriver
