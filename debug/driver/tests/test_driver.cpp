// obTestDriver.so: a debug driver built from the core with a scripted device,
// for the tests of the core and of the IDE's target communication.
//
// The device keeps its target in memory: a run state, 16 MiB of memory per
// space it is asked for, and whatever the tests tell it. Registers and
// breakpoints go through the command scripts of the file the host names at
// open, exchanged over a scripted link that answers each request text with
// the reply a test set for it (an empty success otherwise). Extra exports
// let a test set an operation's answer code, post a hardware signal, set
// the link's replies and read back the calls and requests received.
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "immortal.h"
#include "device.h"
#include "link.h"
#include "settings.h"
#include "test_trace.h"
#include "transferlog.h"

using namespace velmora::driver;

// C linkage keeps the names unmangled, so a test can look the exports up in the loaded library by
// their plain names.
#define OB_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// What the tests set and what the devices and links report back, one instance for the whole
// library. The exports and the device threads reach it concurrently, hence the guard.
struct Script {
  std::mutex guard;
  std::map<std::string, uint32_t> answers;                          // operation -> code it raises
  std::map<std::string, std::pair<uint32_t, std::string>> replies;  // request -> status, data
  std::vector<std::string> calls;
  std::vector<std::string> requests;
  std::string versions = "HW: 1 FW: 2.3";
  uint32_t targetId = 0x00530001;
};

Script& script() {
  static Script* s = velmora::platform::makeImmortal<Script>();  // outlives the library's unload
  return *s;
}

class ScriptedLink : public ObLink {
 public:
  ScriptedLink() { kind_ = OB_LINK_USB; }
  // Goes through sendQuery, so a command is logged and matched against the replies like a query;
  // its reply data is dropped.
  uint32_t sendCommand(const std::string& request, uint32_t extraMs) override {
    std::string reply;
    return sendQuery(request, reply, extraMs);
  }
  uint32_t sendQuery(const std::string& request, std::string& reply, uint32_t) override {
    logRecord(LOG_REQUEST, request, true);
    Script& s = script();
    std::lock_guard<std::mutex> g(s.guard);
    s.requests.push_back(request);
    // The whole request text is the key. A request without an entry succeeds with an empty reply,
    // so a test scripts only the exchanges it cares about.
    auto found = s.replies.find(request);
    if (found == s.replies.end()) {
      reply.clear();
      return 0;
    }
    // On a nonzero status the caller's reply string is left as it was.
    if (found->second.first == 0) reply = found->second.second;
    return found->second.first;
  }
  uint32_t open(const ObLinkParams*) override { return 0; }
  uint32_t close() override { return 0; }
  int abort() override { return 1; }
};

// Most operations follow one pattern: record the call, check arguments and state, let answer()
// raise a scripted code, then act. A refused call therefore still shows up in the recorded calls,
// and a scripted failure comes before the operation's own effect.
class ObTestDevice : public ObTestTracer {
 public:
  // Closes here, while the members of this class still exist, so the event thread is stopped
  // before they are destroyed.
  ~ObTestDevice() override { close(); }

  int open(const ObConfigBlock* config) override {
    return guarded([&] {
      record("open");
      if (!config || !config->scriptPath || config->byteOrder != 2) raiseError(OB_INVALID_PARAMETER);
      // The block carries the path as a token rather than a pointer; a token that resolves to
      // nothing is refused like a missing path.
      const char* path = velmora::platform::tokenTarget<const char>(config->scriptPath);
      if (!path) raiseError(OB_INVALID_PARAMETER);
      clearEvents();
      config_ = *config;
      configPath_ = path;
      // Has to come before the setting is read, since the settings folder follows the script path.
      setCommandScriptPath(configPath_);
      setTransferLog(readDriverSetting(kSettingsSection, "Log", 0) != 0);
      // A code set for "open" ends the call here, before a link exists or the state changes.
      answer("open");
      setCurrentLink(std::make_shared<ScriptedLink>());
      setState(OB_STATE_OPEN);
      return 0u;
    });
  }

  // Closing a closed device succeeds and is not recorded, so the explicit close followed by the
  // destructor's leaves one "close" line. The event thread stops before the link goes away.
  int close() override {
    if (state() == OB_STATE_CLOSED) return 0;
    record("close");
    stopEventThread();
    setTransferLog(false);
    endCurrentLink();
    setState(OB_STATE_CLOSED);
    // Signalled after the state has changed, so a thread woken from its wait for events finds the
    // device closed.
    queuedEvent_.set();
    return 0;
  }

  int connect(const ObTargetSettings* settings) override {
    return guarded([&] {
      record("connect");
      requireState(OB_NEED_OPEN);
      // Settings are optional, but when given their size field must match this build's structure
      // exactly.
      if (settings && settings->size != sizeof(ObTargetSettings)) raiseError(OB_INVALID_PARAMETER);
      answer("connect");
      if (settings) settings_ = *settings;
      startEventThread();
      uint32_t id = script().targetId;
      // The upper half is the device and the lower half the revision: 0x00530001 gives 0x0053 and
      // 0x0001.
      targetDeviceId_ = static_cast<uint16_t>(id >> 16);
      targetRevision_ = static_cast<uint16_t>(id);
      setState(OB_STATE_STOPPED);
      return 0u;
    });
  }

  // Needs only an open session, whereas stop also asks for OB_NEED_NOT_HALTED.
  int reset() override {
    return guarded([&] {
      record("reset");
      requireState(OB_NEED_OPEN);
      answer("reset");
      setState(OB_STATE_STOPPED);
      return 0u;
    });
  }

  int stop() override {
    return guarded([&] {
      record("stop");
      requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED);
      answer("stop");
      setState(OB_STATE_STOPPED);
      return 0u;
    });
  }

  int go(const uint32_t* start) override {
    return guarded([&] {
      record("go", start ? std::to_string(*start) : "-");
      requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED);
      // A second go on a running target succeeds without sending a request or consulting the code
      // set for "go".
      if (state() == OB_STATE_RUNNING) return 0u;
      int32_t pc = 0;
      // With a start address the program counter is written; without one it is only read, and the
      // value is dropped. Either way the script's failure is raised before the state becomes
      // running.
      raiseError(start ? setRegisterScript(kProgramCounter, *start) : getRegisterScript(kProgramCounter, &pc));
      answer("go");
      setState(OB_STATE_RUNNING);
      return 0u;
    });
  }

  // Queues one break event per step, so a count of 3 gives three events, and the state stays as it
  // was. A count of 0 succeeds without an event and without consulting the code set for "step".
  int step(uint32_t count) override {
    return guarded([&] {
      record("step", std::to_string(count));
      requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
      for (uint32_t i = 0; i < count; ++i) {
        answer("step");
        queueEvent(OB_EVENT_BREAK);
      }
      return 0u;
    });
  }

  // Kind 0 goes through the command scripts and the link. Kind 1 is a byte in memory space 3,
  // reached directly and not through programmerWrite; the id is cut to 24 bits and the value to
  // its low byte, so 0x1FF is stored as 0xFF.
  int writeRegister(uint32_t kind, uint32_t id, uint32_t value) override {
    return guarded([&] {
      record("writeRegister", std::to_string(kind) + " " + std::to_string(id) + " " + std::to_string(value));
      requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
      answer("writeRegister");
      if (kind == 0) raiseError(setRegisterScript(id, value));
      else if (kind == 1) memory(3)[id & 0xFFFFFF] = static_cast<uint8_t>(value);
      else raiseError(OB_INVALID_PARAMETER);
      return 0u;
    });
  }

  int readRegister(uint32_t kind, uint32_t id, int32_t* value) override {
    return guarded([&] {
      record("readRegister", std::to_string(kind) + " " + std::to_string(id));
      if (!value) raiseError(OB_INVALID_PARAMETER);
      requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
      answer("readRegister");
      // Kind 1 yields 0 to 255, and 0 for a byte that was never written.
      if (kind == 0) raiseError(getRegisterScript(id, value));
      else if (kind == 1) *value = memory(3)[id & 0xFFFFFF];
      else raiseError(OB_INVALID_PARAMETER);
      return 0u;
    });
  }

  // The program counter fills the first 4 bytes and the script's reply follows from offset 4,
  // although the reply is requested first. No size is passed, so the caller's buffer must hold 4
  // bytes plus the whole reply.
  int readAllRegisters(void* buffer) override {
    return guarded([&] {
      record("readAllRegisters");
      if (!buffer) raiseError(OB_INVALID_PARAMETER);
      requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
      answer("readAllRegisters");
      std::string reply;
      raiseError(getAllRegistersScript(reply));
      std::memcpy(static_cast<uint8_t*>(buffer) + 4, reply.data(), reply.size());
      int32_t pc = 0;
      raiseError(getRegisterScript(kProgramCounter, &pc));
      std::memcpy(buffer, &pc, 4);
      return 0u;
    });
  }

  int writeMemory(uint32_t space, uint32_t address, uint32_t count, const void* buffer) override {
    // An empty transfer succeeds before anything is recorded or checked, even with a null buffer
    // or a closed device.
    if (count == 0) return 0;
    return guarded([&] {
      record("writeMemory", std::to_string(space) + " " + std::to_string(address) + " " + std::to_string(count));
      if (!buffer) raiseError(OB_INVALID_PARAMETER);
      requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
      answer("writeMemory");
      // The programmer model sees the write first. True means a flash chip took it as a command
      // and plain memory must stay unchanged; false lets the bytes go to memory.
      if (programmerWrite(space, address, count, buffer)) return 0u;
      auto& m = memory(space);
      // Addresses wrap at 16 MiB: the byte after 0xFFFFFF lands at 0.
      for (uint32_t i = 0; i < count; ++i) m[(address + i) & 0xFFFFFF] = static_cast<const uint8_t*>(buffer)[i];
      return 0u;
    });
  }

  int readMemory(uint32_t space, uint32_t address, uint32_t count, void* buffer) override {
    if (count == 0) return 0;
    return guarded([&] {
      record("readMemory", std::to_string(space) + " " + std::to_string(address) + " " + std::to_string(count));
      if (!buffer) raiseError(OB_INVALID_PARAMETER);
      requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
      answer("readMemory");
      // True means the whole buffer is already filled, including bytes of ordinary memory beside a
      // chip.
      if (programmerRead(space, address, count, buffer)) return 0u;
      auto& m = memory(space);
      for (uint32_t i = 0; i < count; ++i) static_cast<uint8_t*>(buffer)[i] = m[(address + i) & 0xFFFFFF];
      return 0u;
    });
  }

  // Is neither recorded nor bound to a state. The text is cut to fit and always terminated when
  // size is above 0: the default text with size 6 gives "HW: 1". Size 0 writes nothing and still
  // succeeds.
  int getVersions(char* text, uint32_t size) override {
    return guarded([&] {
      if (!text) raiseError(OB_INVALID_PARAMETER);
      answer("getVersions");
      std::string v;
      {
        std::lock_guard<std::mutex> g(script().guard);
        v = script().versions;
      }
      if (size > 0) {
        size_t n = std::min<size_t>(v.size(), size - 1);
        std::memcpy(text, v.data(), n);
        text[n] = '\0';
      }
      return 0u;
    });
  }

  // Has no state requirement, so a closed device reports its closed state instead of failing.
  int getTargetStatus(int32_t* status) override {
    return guarded([&] {
      record("getTargetStatus");
      if (!status) raiseError(OB_INVALID_PARAMETER);
      answer("getTargetStatus");
      *status = state();
      return 0u;
    });
  }

  int setBreakpoint(int32_t index, uint32_t address) override {
    return guarded([&] {
      record("setBreakpoint", std::to_string(index) + " " + std::to_string(address));
      // Checked before the state, so an index outside 0 to 3 is an invalid parameter even on a
      // closed device.
      if (index < 0 || static_cast<uint32_t>(index) >= breakpointCount()) raiseError(OB_INVALID_PARAMETER);
      requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED);
      answer("setBreakpoint");
      raiseError(setBreakpointScript(address, static_cast<uint32_t>(index)));
      return 0u;
    });
  }

  int clearBreakpoint(int32_t index) override {
    return guarded([&] {
      record("clearBreakpoint", std::to_string(index));
      if (index < 0 || static_cast<uint32_t>(index) >= breakpointCount()) raiseError(OB_INVALID_PARAMETER);
      requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED);
      answer("clearBreakpoint");
      raiseError(clearBreakpointScript(static_cast<uint32_t>(index)));
      return 0u;
    });
  }

  int clearAllBreakpoints(bool restore) override {
    return guarded([&] {
      record("clearAllBreakpoints", restore ? "1" : "0");
      requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED);
      answer("clearAllBreakpoints");
      // With restore set, no request goes to the link; the call is only recorded.
      if (!restore) raiseError(clearAllBreakpointsScript());
      return 0u;
    });
  }

  int cancel() override {
    record("cancel");
    return 0;
  }

  uint32_t breakpointCount() const override { return 4; }
  uint32_t eventNumberLimit() const override { return 5; }

  bool errorText(uint32_t code, char* text, uint32_t size) override { return errorTextWithFile(code, text, size); }

 private:
  // Takes the guard itself, and std::mutex is not recursive, so a caller must not already hold it.
  void record(const std::string& name, const std::string& args = {}) {
    std::lock_guard<std::mutex> g(script().guard);
    script().calls.push_back(args.empty() ? name : name + " " + args);
  }
  // Raises the code a test set for the operation, if any.
  void answer(const std::string& name) {
    // The code is copied out so that raising happens with the guard released. Zero raises nothing,
    // and a code stays in force for later calls until a test removes it.
    uint32_t code = 0;
    {
      std::lock_guard<std::mutex> g(script().guard);
      auto found = script().answers.find(name);
      if (found != script().answers.end()) code = found->second;
    }
    raiseError(code);
  }
  // A space comes into being on first use. The programmer model works on the same bytes through
  // this override.
  std::map<uint32_t, uint8_t>& memory(uint32_t space) override { return memory_[space]; }

  // Space, then address, then byte; only touched addresses take room. It belongs to the device and
  // is not emptied by close or open.
  std::map<uint32_t, std::map<uint32_t, uint8_t>> memory_;
};

// Gives null when memory runs out, instead of throwing into the caller.
ObDevice* makeTestDevice() { return new (std::nothrow) ObTestDevice; }

// Initialised when the library is loaded, which registers the factory without a call from the
// host.
const bool registered = [] {
  registerDeviceFactory(makeTestDevice);
  return true;
}();

// The returned length leaves out the terminator, so a caller can ask with a null buffer and then
// allocate one byte more. For "open" and "close" it is 11; a buffer of 5 receives "open".
int copyOut(const std::vector<std::string>& lines, char* buffer, int size) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  if (buffer && size > 0) {
    size_t n = std::min<size_t>(all.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, all.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(all.size());
}

}  // namespace

// The code that the named operation raises from now on (0: none).
OB_TEST_EXPORT void obTest_SetAnswer(const char* operation, unsigned code) {
  // The name must be the one the operation passes to answer(), such as "readMemory". Close and
  // cancel never ask, so a code set for them has no effect.
  std::lock_guard<std::mutex> g(script().guard);
  if (code == 0) script().answers.erase(operation);
  else script().answers[operation] = code;
}

// What the scripted link answers to the request text: a status and, for
// status 0, the reply data.
OB_TEST_EXPORT void obTest_SetReply(const char* request, unsigned status, const void* data, int length) {
  std::lock_guard<std::mutex> g(script().guard);
  // Replaces an earlier reply to the same request. The data is taken by length and may contain
  // zero bytes; null data gives an empty reply.
  script().replies[request] = {status,
                               std::string(static_cast<const char*>(data), data ? static_cast<size_t>(length) : 0)};
}

OB_TEST_EXPORT void obTest_SetVersions(const char* text, unsigned targetId) {
  std::lock_guard<std::mutex> g(script().guard);
  script().versions = text;
  // Devices pick the id up at their next connect; one already connected keeps its values.
  script().targetId = targetId;
}

// A signal from the hardware to every connected device.
OB_TEST_EXPORT void obTest_PostSignal(int code) { broadcastSignal(code); }

// The operations received ("name args" a line) and the request texts sent;
// each returns the full length, the buffer gets what fits.
OB_TEST_EXPORT int obTest_Calls(char* buffer, int size) {
  std::lock_guard<std::mutex> g(script().guard);
  return copyOut(script().calls, buffer, size);
}

OB_TEST_EXPORT int obTest_Requests(char* buffer, int size) {
  std::lock_guard<std::mutex> g(script().guard);
  return copyOut(script().requests, buffer, size);
}

// Forgets answers, replies, calls and requests.
OB_TEST_EXPORT void obTest_Clear() {
  std::lock_guard<std::mutex> g(script().guard);
  // The version text and target id are kept, so a test that changed them must set them back
  // itself.
  script().answers.clear();
  script().replies.clear();
  script().calls.clear();
  script().requests.clear();
}
