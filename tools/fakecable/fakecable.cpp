// The fake debug cable; see fakecable.h.
#include "fakecable.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "dynlib.h"
#include "flash.h"
#include "ini.h"
#include "protocol.h"

namespace velmora::fakecable {

namespace {

// Plays a debug cable and its target for code that talks to them over USB, with a simulator
// library as the CPU. A framed request written to the out pipe is logged, split into commands and
// run through a table; the framed reply goes into a queue that the in pipe drains. start has to
// succeed before a command touches the target. GO starts a thread that steps the simulator and
// queues an event when it halts or meets a breakpoint. Control requests serve the descriptors and
// a firmware download, which changes the reported version.
constexpr uint8_t kInPipe = 0x81;
// In a USB endpoint address the top bit gives the direction, so 81h and 01h are the in and out
// sides of endpoint 1.
constexpr uint8_t kOutPipe = 0x01;
constexpr uint32_t kInfoPageSize = 512;

const char* hexDigits = "0123456789ABCDEF";

// Two upper-case digits, high half first: A5h gives "A5".
std::string hexPair(uint8_t b) { return std::string{hexDigits[b >> 4], hexDigits[b & 15]}; }

// Builds a USB string descriptor. Each character gets a zero high byte, which suits plain ASCII
// text.
std::string utf16Descriptor(const std::string& text) {
  std::string d(2, '\0');
  for (char c : text) {
    d += c;
    d += '\0';
  }
  // The two bytes reserved at the start are filled last, when the size is known: "Veyl" makes 2 +
  // 4 * 2 = 10. The length is a single byte, so a text may have at most 126 characters.
  d[0] = static_cast<char>(d.size());
  d[1] = 3;
  return d;
}

// Register widths of GET_REG and of the bulk image (the register table's).
size_t getWidthOf(uint32_t id) {
  // Ids 2 to 4, 7 to 11 and those above 18 are sent in four bytes by RR, while the bulk image
  // packs the same registers into three, or two for id 20.
  if ((id >= 2 && id <= 4) || (id >= 7 && id <= 11) || id > 18) return 4;
  return id == 12 ? 2 : 1;
}
// Indexed by register id; the widths add up to 44, the size of an RA reply before encoding.
constexpr uint8_t kImageWidths[22] = {1, 1, 3, 3, 3, 1, 1, 3, 3, 3, 3, 3, 2, 1, 1, 1, 1, 1, 1, 3, 2, 3};

}  // namespace

// Shortens runs of equal bytes; the rest goes out as hex pairs. Five bytes 41h and one 42h become
// 81h, 05h, "41", "42". The markers have the top bit set, so they cannot be mistaken for hex
// digits.
std::string encodeReplyData(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    // The limit is what a 16-bit count can hold; a longer run is split, 70000 equal bytes giving
    // runs of 65535 and 4465.
    size_t run = 1;
    while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 65535) ++run;
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (run >= 4) {
      if (run <= 255) {
        out += '\x81';
        out += static_cast<char>(run);
      } else {
        // The long count is sent high byte first: 300 is 01h, 2Ch.
        out += '\x82';
        out += static_cast<char>(run >> 8);
        out += static_cast<char>(run & 0xFF);
      }
      out += hexPair(b);
      i += run;
    } else {
      // A run below four is sent one byte per pass, so the remaining bytes are measured again and
      // come out the same way.
      out += hexPair(b);
      ++i;
    }
  }
  return out;
}

Identity readIdentity(const std::string& path) {
  Identity id;
  formats::IniFile ini;
  // A file that cannot be loaded is no error: the identity keeps its defaults. The same holds for
  // each key that is absent or empty.
  if (!ini.load(path)) return id;
  auto num = [&](const char* key, uint32_t def) {
    // Base 0 lets the text choose the number's base: 0x10 is 16, 010 is 8 and 10 is ten.
    std::string v;
    return ini.getString("Identity", key, v) && !v.empty() ? static_cast<uint32_t>(std::stoul(v, nullptr, 0)) : def;
  };
  auto text = [&](const char* key, const std::string& def) {
    std::string v;
    return ini.getString("Identity", key, v) && !v.empty() ? v : def;
  };
  // The casts keep only the low bits of a value too large for its field.
  id.vendorId = static_cast<uint16_t>(num("VendorId", id.vendorId));
  id.productId = static_cast<uint16_t>(num("ProductId", id.productId));
  id.serial = text("Serial", id.serial);
  id.guid = text("Guid", id.guid);
  id.packetSize = num("PacketSize", id.packetSize);
  id.hardwareVersion = static_cast<uint8_t>(num("HardwareVersion", id.hardwareVersion));
  id.firmwareMajor = static_cast<uint8_t>(num("FirmwareMajor", id.firmwareMajor));
  id.firmwareMinor = static_cast<uint8_t>(num("FirmwareMinor", id.firmwareMinor));
  id.deviceId = static_cast<uint16_t>(num("DeviceId", id.deviceId));
  id.revision = static_cast<uint8_t>(num("Revision", id.revision));
  id.cpu = text("Cpu", id.cpu);
  id.clockHz = num("Clock", id.clockHz);
  id.flashSize = num("FlashSize", id.flashSize);
  id.pageSize = num("PageSize", id.pageSize);
  return id;
}

// State shared between the callers' threads and the run thread. Four locks cover separate parts;
// where two are held together, target is taken first and pipe or dfuGuard second, and new code has
// to keep that order.
struct FakeCable::Impl {
  FakeCable* owner;
  Identity identity;
  std::string simulatorPath;
  // Has to stay open as long as the function pointers below are in use, the run thread's included.
  // They are null until start fills them.
  platform::DynamicLibrary sim;
  void (*initTarget)(const char*, const char*) = nullptr;
  void (*resetTarget)() = nullptr;
  int (*stepInto)(unsigned) = nullptr;
  uint32_t* (*getCycles)(uint32_t*) = nullptr;
  void (*getRegister)(uint32_t, uint32_t, uint32_t*) = nullptr;
  void (*setRegister)(uint32_t, uint32_t, uint32_t) = nullptr;
  uint32_t (*getMemory)(uint32_t, uint32_t, uint32_t, uint8_t*) = nullptr;
  uint32_t (*setMemory)(uint32_t, uint32_t, uint32_t, const uint8_t*) = nullptr;

  // The target, guarded by one lock: the run thread steps under it.
  std::mutex target;
  // Running stays set after the thread has left on request; that is how stopRunning tells a run it
  // ended from one that ended by itself.
  enum class Run { Stopped, Running, Halted, Reset } run = Run::Stopped;
  std::thread runner;
  // Atomic because stopRunning sets it without the target lock, which the run thread may be
  // holding.
  std::atomic<bool> stopRun{false};
  uint32_t breakpoints[4] = {};
  bool breakpointUsed[4] = {};
  // Memory address shared by SP, RB and WB, 24 bits wide; it carries over from one request to the
  // next.
  uint32_t pointer = 0;
  // Flash controller registers F5h-FFh and the information page.
  uint8_t flashRegs[11] = {};
  // Position in the two-byte unlock sequence.
  int unlockStep = 0;
  // Good for one write to F9h or FAh, which uses it up.
  bool unlocked = false;
  // The last column's index, not the length: FFh means rows of 256 bytes, so the 512-byte
  // information page has two.
  uint8_t rowLength = 0xFF;
  std::vector<uint8_t> infoPage = std::vector<uint8_t>(kInfoPageSize, 0xFF);

  // The in pipe: whole packets, a partly read one first.
  std::mutex pipe;
  // Signalled for a new packet and also for an abort, so a waiter has to test its condition again.
  std::condition_variable queued;
  std::deque<std::string> in;

  // DFU.
  std::mutex dfuGuard;
  bool dfuMode = false;
  // A detach only takes effect at the next bus reset.
  bool detachRequested = false;
  // Numbers of the USB DFU class: 0 application idle, 2 DFU idle, 4 download busy, 5 download
  // idle.
  uint8_t dfuState = 0;
  uint8_t dfuStatus = 0;
  std::string image;
  // Block number and length of each accepted download request, the closing one of length zero
  // included.
  std::vector<std::pair<uint16_t, uint32_t>> blocks;

  std::mutex logGuard;
  std::vector<std::string> requestLog;

  // No range check: the port has to be F5h to FFh, which isFlashPort tests.
  uint8_t& reg(uint32_t port) { return flashRegs[port - 0xF5]; }
  bool isFlashPort(uint32_t port) const { return port >= 0xF5 && port <= 0xFF; }
  // Whatever is not zero in FAh protects the flash; start sets it to FFh.
  bool protectedFlash() { return reg(flash_protect) != 0; }
  static constexpr uint32_t flash_protect = 0xFA;

  // The lock is released before the signal, so a woken reader can take it at once. It may be
  // called with the target lock held, as the run thread does.
  void queuePacket(std::string packet) {
    {
      std::lock_guard<std::mutex> g(pipe);
      in.push_back(std::move(packet));
    }
    queued.notify_all();
  }

  // Framed like a reply but with kind 1: the length 5, low byte first, counts the whole packet,
  // then come kind, code and a closing zero. Code 4 reports a halt, 0 a stop.
  void queueEvent(uint8_t code) { queuePacket(std::string{5, 0, 1, static_cast<char>(code), 0}); }

  // --- target access (target lock held) -------------------------------------

  uint32_t registerValue(uint32_t id) {
    uint32_t v = 0;
    getRegister(0, id, &v);
    return v;
  }
  uint32_t pc() { return registerValue(21) & 0xFFFFFF; }

  // Appends to the reply, so the answers of several commands in one request follow each other.
  void readMemory(uint32_t space, uint32_t address, uint32_t count, std::string& out) {
    std::string bytes(count, '\0');
    getMemory(space, address, count, reinterpret_cast<uint8_t*>(bytes.data()));
    out += bytes;
  }

  uint8_t readPort(uint32_t port) {
    if (!isFlashPort(port)) {
      uint8_t b = 0;
      getMemory(3, port, 1, &b);
      return b;
    }
    // The value is fetched before the status is cleared, so the reader still gets the bits once.
    uint8_t v = reg(port);
    if (port == 0xFB) reg(port) = 0;  // reading the status clears it
    if (port == 0xFE) return reg(port);
    return v;
  }

  // Goes straight to the simulator with no test of protection or range; both are left to the
  // caller.
  void eraseRange(uint32_t first, uint32_t count) {
    std::vector<uint8_t> ff(count, 0xFF);
    setMemory(0, first, count, ff.data());
  }

  void writePort(uint32_t port, uint8_t value) {
    if (!isFlashPort(port)) {
      setMemory(3, port, 1, &value);
      return;
    }
    switch (port) {
      case 0xF5:  // the key register takes the unlock sequence byte by byte
        // The bytes have to arrive in order. A wrong one sends the sequence back to its start and
        // is not itself tried as a first byte.
        if (value == velmora::driver::kFlashUnlockSequence[unlockStep]) {
          if (++unlockStep == 2) {
            unlocked = true;
            unlockStep = 0;
          }
        } else {
          unlockStep = 0;
        }
        return;
      case 0xF6: {  // one information-page byte at row and column
        uint32_t length = uint32_t{rowLength} + 1;
        // Row times row length plus column: with rows of 256, row 1 and column 4 give 260. Page
        // 80h in FCh selects the information page, and the AND keeps cleared bits cleared.
        uint32_t at = uint32_t{reg(0xFD)} * length + reg(0xFE);
        if (reg(0xFC) == 0x80 && at < kInfoPageSize && !protectedFlash()) infoPage[at] &= value;
        uint8_t column = static_cast<uint8_t>(reg(0xFE) + 1);
        // Compared as bytes: with 256-byte rows the column after 255 is 0 and the length also
        // truncates to 0, so the row advances. This happens even when the byte itself was refused.
        if (column == static_cast<uint8_t>(length)) {
          column = 0;
          ++reg(0xFD);
        }
        reg(0xFE) = column;
        return;
      }
      case 0xF9:
      case 0xFA:
        // Without a fresh unlock the write is dropped silently. Each of the two registers
        // therefore needs its own unlock sequence.
        if (!unlocked) return;
        unlocked = false;
        reg(port) = value;
        return;
      // The status register cannot be written; a read clears it.
      case 0xFB: return;
      case 0xFE:
        // Lets a program learn the row length: it writes FFh and reads back the last column that
        // exists.
        if (value == 0xFF) {
          reg(port) = rowLength;  // reads back the last column
          return;
        }
        reg(port) = value;
        return;
      case 0xFF:
        if (value == 1) {  // mass erase
          // On protected flash nothing is erased and a status bit records it: 1 for a mass erase,
          // 2 for a page erase, 8 for programming.
          if (protectedFlash()) reg(0xFB) |= 1;
          else eraseRange(0, identity.flashSize);
        } else if (value == 2) {  // page erase; page 80h is the information page
          if (protectedFlash()) reg(0xFB) |= 2;
          else if (reg(0xFC) == 0x80) std::fill(infoPage.begin(), infoPage.end(), 0xFF);
          else if (uint64_t{reg(0xFC)} * identity.pageSize < identity.flashSize)
            eraseRange(reg(0xFC) * identity.pageSize, identity.pageSize);
        }
        // Cleared before the write returns, so a program that polls for the end of the erase finds
        // it on the first read.
        reg(port) = 0;  // done at once
        return;
      default: reg(port) = value; return;
    }
  }

  // Adds one byte to the reply, 1 for done and 0 when the flash is protected.
  void programFlash(uint32_t address, const std::string& block, std::string& reply) {
    if (protectedFlash()) {
      reg(0xFB) |= 8;
      reply += '\0';
      return;
    }
    for (size_t i = 0; i < block.size(); ++i) {
      uint32_t a = address + static_cast<uint32_t>(i);
      // Bytes beyond the end of flash are dropped, and the reply still says 1.
      if (a >= identity.flashSize) break;
      uint8_t old = 0, b = static_cast<uint8_t>(block[i]);
      getMemory(0, a, 1, &old);
      // Old F0h with new 3Ch gives 30h; only an erase sets bits again.
      uint8_t cleared = old & b;  // programming only clears bits
      setMemory(0, a, 1, &cleared);
    }
    reply += '\x01';
  }

  uint8_t statusByte() {
    switch (run) {
      case Run::Running: return 0x00;
      case Run::Halted: return 0xA0;
      case Run::Reset: return 0xFF;
      default: return 0x80;
    }
  }

  // Two bytes are read because HALT is 76h alone, while SLP has the prefix EDh before the same
  // byte.
  bool atHalt() {
    uint8_t op[2] = {};
    getMemory(1, pc(), 2, op);
    return op[0] == 0x76 || (op[0] == 0xED && op[1] == 0x76);
  }

  // --- run ---------------------------------------------------------------------

  // The run, one instruction at a time under the target lock. A HALT or
  // SLP is executed once, as the CPU does before it sleeps (its clocks
  // count), and the target then reports that it halted.
  void runLoop() {
    for (;;) {
      // Taken anew for each instruction, which gives other threads a chance at the target between
      // steps. The stop flag is therefore noticed within one instruction.
      std::lock_guard<std::mutex> g(target);
      if (stopRun) return;
      if (atHalt()) {
        stepInto(1);
        run = Run::Halted;
        queueEvent(4);
        return;
      }
      // The step comes before the breakpoint test, so a run that starts on a breakpoint moves off
      // it instead of stopping at once.
      stepInto(1);
      uint32_t now = pc();
      for (int i = 0; i < 4; ++i)
        if (breakpointUsed[i] && breakpoints[i] == now) {
          run = Run::Stopped;
          queueEvent(0);
          return;
        }
    }
  }

  void startRun() {
    // A run that ended by itself leaves a thread still to be joined, and assigning over it would
    // end the program. The caller must not hold the target lock, or a live run could never finish.
    joinRun();
    stopRun = false;
    // Set before the thread exists, so the new run cannot have its Halted or Stopped overwritten.
    run = Run::Running;
    runner = std::thread([this] { runLoop(); });
  }

  void joinRun() {
    if (runner.joinable()) runner.join();
  }

  // Stops a run; true when one was going.
  bool stopRunning() {
    // Flag, join, then lock: joining with the lock held would wait for ever, as the thread needs
    // it to see the flag.
    stopRun = true;
    joinRun();
    std::lock_guard<std::mutex> g(target);
    // If a HALT or a breakpoint came first, the state is no longer Running and the result is
    // false, so no second event is reported.
    bool wasRunning = run == Run::Running;
    if (wasRunning) run = Run::Stopped;
    return wasRunning;
  }

  // --- the command language ---------------------------------------------------------

  struct Item {
    // The numbers in the order written; the block is raw bytes and may hold any value.
    std::vector<uint32_t> operands;
    std::string block;
  };
  using Action = std::function<void(Impl&, const Item&, std::string& reply)>;
  // One row of the command table. The parser relies on the operand count alone, so a wrong count
  // here makes valid requests fail with status 02h.
  struct Command {
    const char* mnemonic;
    int operands;
    int blockCount;  // the operand that counts the block after the operands; -1 none
    bool running;    // allowed while the target runs
    Action action;
  };

  static const std::vector<Command>& commands();

  // Atomic because lineRate reads it without a lock.
  std::atomic<uint32_t> lineRate{57600};

  // Texts of the network and serial links themselves, not of the target:
  // the link's hello ("RF0=0"), the serial line's rate switch
  // ("RFE=<divisor>RFF=00", the divisor of 115200) and its
  // resynchronisation (".[]=AA$", answered with AAh).
  bool linkText(const std::string& text, std::string& reply) {
    if (text == "RF0=0") return true;
    if (text == ".[]=AA$") {
      reply += '\xAA';
      return true;
    }
    // "RFE=02RFF=00" sets 115200 / 2 = 57600. A divisor of zero, which is also what unreadable
    // digits give, is accepted but leaves the rate alone.
    if (text.size() == 12 && text.compare(0, 4, "RFE=") == 0 && text.compare(6, 6, "RFF=00") == 0) {
      uint32_t divisor = static_cast<uint32_t>(std::strtoul(text.substr(4, 2).c_str(), nullptr, 16));
      if (divisor != 0) lineRate = 115200 / divisor;
      return true;
    }
    return false;
  }

  // Runs the commands of one text in order and returns the first error, or 0. Commands before a
  // failing one have already acted. Besides unknown commands and missing operands, 05h means the
  // target is running and 0Bh that the block is shorter than its count.
  uint8_t execute(const std::string& text, std::string& reply) {
    // Tried first, as these texts do not end with ';' and would fail as commands.
    if (linkText(text, reply)) return 0;
    size_t at = 0;
    bool stopped = false;
    while (at < text.size()) {
      while (at < text.size() && (text[at] == '$' || text[at] == ' ' || text[at] == '\0')) ++at;
      if (at >= text.size()) break;
      size_t end = at;
      while (end < text.size() && text[end] != ' ' && text[end] != ';') ++end;
      std::string name = text.substr(at, end - at);
      const Command* command = nullptr;
      for (const auto& c : commands())
        if (name == c.mnemonic) command = &c;
      if (!command) return 0x01;  // unknown command
      at = end;
      Item item;
      for (int i = 0; i < command->operands; ++i) {
        // Exactly one blank goes before each operand; a second one leaves no digit to read and
        // gives the same status.
        if (at >= text.size() || text[at] != ' ') return 0x02;  // missing operand
        ++at;
        size_t start = at;
        uint32_t v = 0;
        while (at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]))) {
          // Operands are hex without a prefix: "1F" is 1 * 16 + 15 = 31. The value keeps 32 bits.
          v = v * 16 + static_cast<uint32_t>(std::stoi(std::string(1, text[at]), nullptr, 16));
          ++at;
        }
        if (at == start) return 0x02;
        item.operands.push_back(v);
      }
      if (command->blockCount >= 0) {
        // The block is taken by count and not by a closing sign, so it may contain ';' and blanks:
        // "WB 3 a;b;" has the block "a;b".
        uint32_t n = item.operands[static_cast<size_t>(command->blockCount)];
        if (at >= text.size() || text[at] != ' ' || at + 1 + n > text.size()) return 0x0B;
        item.block = text.substr(at + 1, n);
        at += 1 + n;
      }
      if (at >= text.size() || text[at] != ';') return 0x02;
      ++at;
      // Handled ahead of the lock below, because stopRunning joins a thread that needs this same
      // lock.
      if (std::string(command->mnemonic) == "STOP") {
        stopped = stopRunning();
        continue;
      }
      // Held for one command at a time, so a running target may step between two commands of the
      // same request.
      std::lock_guard<std::mutex> g(target);
      if (run == Run::Running && !command->running) return 0x05;  // the target is running
      command->action(*this, item, reply);
    }
    if (stopped) stopReported = true;
    return 0;
  }
  // Set by a request and acted on once its reply is queued.
  bool stopReported = false;
  // GO only sets this: its action holds the target lock, which startRun must not, and an event of
  // the run must not overtake the reply to GO.
  bool startRunLater = false;
};

// Built on the first call and shared by all cables, so an action keeps its state in the Impl it is
// given and not in the table.
const std::vector<FakeCable::Impl::Command>& FakeCable::Impl::commands() {
  using I = Impl;
  // For commands that change nothing here: status 0 and no reply data.
  auto ack = [](I&, const Item&, std::string&) {};
  static const std::vector<Command> table = {
      // cable and target set-up
      {"CFG", 0, -1, true, [](I& f, const Item&, std::string& r) {
         r += static_cast<char>(f.identity.hardwareVersion);
         r += '\0';
         r += '\0';
         // The packet size goes high byte first, unlike the device id in ID, which goes low byte
         // first.
         r += static_cast<char>(f.identity.packetSize >> 8);
         r += static_cast<char>(f.identity.packetSize & 0xFF);
       }},
      {"CPU", 0, -1, true, ack},
      {"DLY", 0, -1, true, ack},
      {"CW", 0, -1, true, ack},
      {"BAUD", 1, -1, true, ack},
      {"SYNC", 0, -1, true, ack},
      // The cable's start of a debug link takes a halted CPU into debug
      // mode: stopped, as the driver's reset out of a HALT expects.
      {"INIT", 2, -1, false, [](I& f, const Item&, std::string& r) {
         if (f.run == Run::Halted) f.run = Run::Stopped;
         r += '\0';
       }},
      {"TEST", 0, -1, false, [](I&, const Item&, std::string& r) { r += '\x01'; }},
      {"WDI", 1, -1, true, ack},
      {"ID", 0, -1, true, [](I& f, const Item&, std::string& r) {
         r += static_cast<char>(f.identity.deviceId & 0xFF);
         r += static_cast<char>(f.identity.deviceId >> 8);
         r += static_cast<char>(f.identity.revision);
       }},
      {"FW", 0, -1, true, [](I& f, const Item&, std::string& r) {
         // A firmware download can change the version from another thread while the target lock is
         // held here.
         std::lock_guard<std::mutex> g(f.dfuGuard);
         r += static_cast<char>(f.identity.firmwareMajor);
         r += static_cast<char>(f.identity.firmwareMinor);
       }},
      {"HW", 0, -1, true, [](I& f, const Item&, std::string& r) { r += static_cast<char>(f.identity.hardwareVersion); }},
      {"TS", 0, -1, true, [](I& f, const Item&, std::string& r) { r += static_cast<char>(f.statusByte()); }},
      {"POLL", 0, -1, true, [](I& f, const Item&, std::string& r) { r += static_cast<char>(f.statusByte()); }},
      {"HS", 0, -1, true, [](I& f, const Item&, std::string& r) { r += f.run == Run::Halted ? '\x01' : '\0'; }},
      // reset and its settings
      {"RST", 0, -1, false, [](I& f, const Item&, std::string&) {
         f.resetTarget();
         f.run = Run::Stopped;
       }},
      {"CSA", 1, 0, false, ack},
      {"CSB", 1, 0, false, ack},
      {"RAM", 2, -1, false, ack},
      {"IFL", 3, -1, false, ack},
      {"INI", 4, -1, false, [](I& f, const Item& i, std::string&) {
         // The operands do not follow the register order: the first is a flag for register 14, the
         // second the program counter (21), the last two go to 19 and 20.
         f.setRegister(0, 14, i.operands[0] ? 1 : 0);
         f.setRegister(0, 19, i.operands[2]);
         f.setRegister(0, 20, i.operands[3]);
         f.setRegister(0, 21, i.operands[1]);
       }},
      // run control
      {"GO", 0, -1, false, [](I& f, const Item&, std::string&) { f.startRunLater = true; }},
      {"STOP", 0, -1, true, ack},  // run by execute itself: it ends the run thread
      {"STEP", 0, -1, false, [](I& f, const Item&, std::string&) {
         // On a HALT or SLP the step is left out, so the program counter stays on that
         // instruction.
         if (!f.atHalt()) f.stepInto(1);
       }},
      {"STEPN", 2, -1, false, [](I& f, const Item& i, std::string&) {
         uint32_t start = i.operands[0], end = i.operands[1];
         // Steps while the program counter is strictly between the two operands. From 100h to
         // 106h, reaching 106h ends it, and so does a jump back to 100h. The limit ends a loop
         // that never leaves the range, as the target lock is held throughout.
         for (int n = 0; n < 1000000; ++n) {
           if (f.atHalt()) break;
           f.stepInto(1);
           uint32_t pc = f.pc();
           if (pc <= start || pc >= end) break;
         }
       }},
      // registers
      {"RR", 1, -1, false, [](I& f, const Item& i, std::string& r) {
         uint32_t v = f.registerValue(i.operands[0]);
         // Low byte first, as many bytes as the register's width.
         for (size_t k = 0; k < getWidthOf(i.operands[0]); ++k) r += static_cast<char>((v >> (8 * k)) & 0xFF);
       }},
      {"WR", 2, -1, false, [](I& f, const Item& i, std::string&) { f.setRegister(0, i.operands[0], i.operands[1]); }},
      {"RA", 0, -1, false, [](I& f, const Item&, std::string& r) {
         for (uint32_t id = 0; id < 22; ++id) {
           uint32_t v = f.registerValue(id);
           for (int k = 0; k < kImageWidths[id]; ++k) r += static_cast<char>((v >> (8 * k)) & 0xFF);
         }
       }},
      // breakpoints
      {"BS", 2, -1, false, [](I& f, const Item& i, std::string&) {
         // There are four slots; a higher number is ignored and still answered with status 0.
         if (i.operands[0] < 4) {
           f.breakpoints[i.operands[0]] = i.operands[1];
           f.breakpointUsed[i.operands[0]] = true;
         }
       }},
      {"BC", 1, -1, false, [](I& f, const Item& i, std::string&) {
         if (i.operands[0] < 4) f.breakpointUsed[i.operands[0]] = false;
       }},
      {"BCA", 0, -1, false, [](I& f, const Item&, std::string&) { std::fill(std::begin(f.breakpointUsed), std::end(f.breakpointUsed), false); }},
      // memory: a pointer set by SP, then reads and writes from it
      {"SP", 2, -1, false, [](I& f, const Item& i, std::string&) { f.pointer = i.operands[1] & 0xFFFFFF; }},
      {"RP", 0, -1, false, ack},
      {"SX", 0, -1, false, ack},
      {"RX", 0, -1, false, ack},
      // A read leaves the pointer on the last byte it read, so the next
      // read starts with that byte again (the driver drops it).
      {"RB", 1, -1, false, [](I& f, const Item& i, std::string& r) {
         f.readMemory(0, f.pointer, i.operands[0], r);
         // After four bytes from 1000h the pointer is 1003h. A read of no bytes leaves it where it
         // was.
         if (i.operands[0] > 0) f.pointer = (f.pointer + i.operands[0] - 1) & 0xFFFFFF;
       }},
      {"WB", 1, 0, false, [](I& f, const Item& i, std::string&) {
         // Flash is written through the flash commands only.
         for (size_t k = 0; k < i.block.size(); ++k) {
           uint32_t a = (f.pointer + static_cast<uint32_t>(k)) & 0xFFFFFF;
           // Bytes that fall into flash are dropped without an error, and the pointer below moves
           // on past them all the same.
           if (a >= f.identity.flashSize) f.setMemory(0, a, 1, reinterpret_cast<const uint8_t*>(&i.block[k]));
         }
         f.pointer += static_cast<uint32_t>(i.block.size());
       }},
      {"RE", 2, -1, false, [](I& f, const Item& i, std::string& r) { f.readMemory(2, i.operands[0], i.operands[1], r); }},
      {"WE", 3, 2, false, [](I& f, const Item& i, std::string&) {
         f.setMemory(2, i.operands[1], static_cast<uint32_t>(i.block.size()), reinterpret_cast<const uint8_t*>(i.block.data()));
       }},
      {"RI", 2, -1, false, [](I& f, const Item& i, std::string& r) {
         // Port numbers wrap at 256. Reading across FBh clears the flash status, as a single read
         // does.
         for (uint32_t k = 0; k < i.operands[1]; ++k) r += static_cast<char>(f.readPort((i.operands[0] + k) & 0xFF));
       }},
      {"WI", 2, 0, false, [](I& f, const Item& i, std::string&) {
         // The bytes go to consecutive ports in rising order, so a block can fill several flash
         // registers in one command. The first operand is the count, the second the first port.
         for (size_t k = 0; k < i.block.size(); ++k)
           f.writePort((i.operands[1] + static_cast<uint32_t>(k)) & 0xFF, static_cast<uint8_t>(i.block[k]));
       }},
      {"RN", 2, -1, false, [](I& f, const Item& i, std::string& r) {
         for (uint32_t k = 0; k < i.operands[1]; ++k) {
           uint32_t a = i.operands[0] + k;
           // Past the end of the page the reply is filled with FFh, so its length still matches
           // the request.
           r += static_cast<char>(a < kInfoPageSize ? f.infoPage[a] : 0xFF);
         }
       }},
      // flash
      {"FCI", 0, -1, false, ack},
      {"FCX", 0, -1, false, ack},
      {"FLD", 1, -1, false, ack},
      {"FWB", 4, 1, false, [](I& f, const Item& i, std::string& r) { f.programFlash(i.operands[3], i.block, r); }},
      {"FER", 9, -1, false, [](I& f, const Item& i, std::string& r) {
         // The count comes before the first page: operands 2 and 3 erase pages 3 and 4. Pages
         // beyond the flash are skipped.
         uint32_t count = i.operands[0], first = i.operands[1];
         if (f.protectedFlash()) {
           f.reg(0xFB) |= 2;
         } else {
           for (uint32_t p = first; p < first + count; ++p)
             if (uint64_t{p} * f.identity.pageSize < f.identity.flashSize) f.eraseRange(p * f.identity.pageSize, f.identity.pageSize);
         }
         // Sent for protected flash too; a refusal shows only in the status register FBh.
         r += '\x01';
       }},
      {"XED", 10, -1, false, [](I&, const Item&, std::string& r) { r += '\x01'; }},
      {"XEA", 10, -1, false, [](I&, const Item&, std::string& r) { r += '\x01'; }},
      {"XLD", 6, 0, false, [](I&, const Item&, std::string& r) { r += std::string("\x01\x00\x00", 3); }},
      {"XLA", 7, 1, false, [](I&, const Item&, std::string& r) { r += std::string("\x01\x00\x00", 3); }},
      {"XWB", 6, 3, false, [](I&, const Item&, std::string& r) { r += '\x01'; }},
  };
  return table;
}

// Only stores the settings; the simulator is loaded by start, which can report a failure.
FakeCable::FakeCable(Identity identity, std::string simulatorPath) : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  impl_->identity = std::move(identity);
  impl_->simulatorPath = std::move(simulatorPath);
}

// The run thread has to end before the Impl goes: it uses the locks and the simulator's code, and
// destroying a joinable thread ends the program.
FakeCable::~FakeCable() { impl_->stopRunning(); }

bool FakeCable::start(std::string* error) {
  Impl& f = *impl_;
  if (!f.sim.open(f.simulatorPath)) {
    if (error) *error = f.sim.error();
    return false;
  }
  f.initTarget = f.sim.function<void (*)(const char*, const char*)>("init_target");
  f.resetTarget = f.sim.function<void (*)()>("reset_target");
  f.stepInto = f.sim.function<int (*)(unsigned)>("stepinto_target");
  f.getCycles = f.sim.function<uint32_t* (*)(uint32_t*)>("get_cycles_target");
  f.getRegister = f.sim.function<void (*)(uint32_t, uint32_t, uint32_t*)>("get_register_target");
  f.setRegister = f.sim.function<void (*)(uint32_t, uint32_t, uint32_t)>("set_register_target");
  f.getMemory = f.sim.function<uint32_t (*)(uint32_t, uint32_t, uint32_t, uint8_t*)>("get_mau_target");
  f.setMemory = f.sim.function<uint32_t (*)(uint32_t, uint32_t, uint32_t, const uint8_t*)>("set_mau_target");
  // One absent function is enough to refuse the library, so the commands can call the pointers
  // without testing them.
  if (!f.initTarget || !f.resetTarget || !f.stepInto || !f.getCycles || !f.getRegister || !f.setRegister ||
      !f.getMemory || !f.setMemory) {
    if (error) *error = f.sim.error();
    return false;
  }
  // The clock is handed over as decimal text.
  f.initTarget(f.identity.cpu.c_str(), std::to_string(f.identity.clockHz).c_str());
  f.resetTarget();
  f.reg(0xFA) = 0xFF;  // the flash starts protected
  // The erase goes past the protection set just above, so the flash begins blank and protected.
  f.eraseRange(0, f.identity.flashSize);
  return true;
}

// Reports one device on each call and replaces what the vector held.
bool FakeCable::list(std::vector<platform::UsbDeviceInfo>& out) {
  out.clear();
  platform::UsbDeviceInfo d;
  d.vendorId = impl_->identity.vendorId;
  // Two decimal digits in one byte: 12 becomes 12h, so version 12.34 gives 1234h. Hundreds are
  // lost.
  d.productId = impl_->identity.productId;
  // The release number carries the firmware version in binary-coded decimal.
  auto bcd = [](unsigned v) { return (v / 10 % 10) << 4 | v % 10; };
  d.bcdDevice = static_cast<uint16_t>(bcd(firmwareMajor()) << 8 | bcd(firmwareMinor()));
  d.serial = impl_->identity.serial;
  d.interfaceText = impl_->identity.guid;
  // open accepts this same text only, so the two have to be changed together.
  d.path = "fake-" + impl_->identity.serial;
  out.push_back(d);
  return true;
}

// Returns a copy made under the lock, so the caller can look at it while a download goes on.
std::vector<std::pair<uint16_t, uint32_t>> FakeCable::dfuBlocks() {
  std::lock_guard<std::mutex> g(impl_->dfuGuard);
  return impl_->blocks;
}

uint8_t FakeCable::firmwareMajor() {
  std::lock_guard<std::mutex> g(impl_->dfuGuard);
  return impl_->identity.firmwareMajor;
}

uint8_t FakeCable::firmwareMinor() {
  std::lock_guard<std::mutex> g(impl_->dfuGuard);
  return impl_->identity.firmwareMinor;
}

std::vector<std::string> FakeCable::requests() {
  std::lock_guard<std::mutex> g(impl_->logGuard);
  return impl_->requestLog;
}

// Goes around framing, log and faults. The flags left by STOP and GO are acted on by handleFrame
// and not here.
uint8_t FakeCable::execute(const std::string& text, std::string& reply) { return impl_->execute(text, reply); }

uint32_t FakeCable::cycles() {
  std::lock_guard<std::mutex> g(impl_->target);
  uint32_t n = 0;
  impl_->getCycles(&n);
  return n;
}

// Takes one whole packet: length in two bytes, low first, then kind, text and a closing zero. A
// packet of 8 bytes thus carries 8 - 4 = 4 characters, such as "RST;". Anything shorter than 4
// bytes is ignored.
void FakeCable::handleFrame(const std::string& packet) {
  Impl& f = *impl_;
  if (packet.size() < 4) return;
  uint32_t declared = static_cast<uint8_t>(packet[0]) | static_cast<uint8_t>(packet[1]) << 8;
  std::string text = packet.substr(3, std::min<size_t>(declared, packet.size()) - 4);
  {
    std::lock_guard<std::mutex> g(f.logGuard);
    // Logged ahead of the faults, so a request whose reply is dropped still appears in requests().
    f.requestLog.push_back(text);
  }
  // The dropped request is not executed either, so the target stays as it was.
  if (faults_.dropReplies.takeOne()) return;
  std::string reply;
  uint8_t status = f.execute(text, reply);
  // The exchange makes the forced status count for one reply. The command has already run by then;
  // only its answer changes.
  if (const uint8_t forced = faults_.replyStatus.exchange(0)) status = forced;
  // A reply is framed as a request is: length, kind 0, text, zero.
  std::string body = hexPair(status) + "0000";
  // Data goes along only with status 0. TS on a stopped target makes the body "00000080": status
  // 00, four zeros, then 80h as hex.
  if (status == 0) body += encodeReplyData(reply);
  f.queuePacket(driver::framePacket(body));
  // The event follows the reply in the queue, so the requester sees its answer first.
  if (f.stopReported) {
    f.stopReported = false;
    f.queueEvent(0);
  }
  if (f.startRunLater) {
    f.startRunLater = false;
    f.startRun();
  }
}

// Takes a whole packet, or returns false once the time is up. It draws on the same queue as the
// USB in pipe, so a packet goes to one of them only.
bool FakeCable::takeOutgoing(std::string& frame, int timeoutMs) {
  Impl& f = *impl_;
  std::unique_lock<std::mutex> g(f.pipe);
  if (!f.queued.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return !f.in.empty(); })) return false;
  frame = std::move(f.in.front());
  f.in.pop_front();
  return true;
}

void FakeCable::clearOutgoing() {
  std::lock_guard<std::mutex> g(impl_->pipe);
  impl_->in.clear();
}

void FakeCable::installFirmware(const std::string& image) {
  // The version is the image's first two bytes, major then minor; a shorter image changes nothing.
  if (image.size() < 2) return;
  std::lock_guard<std::mutex> g(impl_->dfuGuard);
  impl_->identity.firmwareMajor = static_cast<uint8_t>(image[0]);
  impl_->identity.firmwareMinor = static_cast<uint8_t>(image[1]);
}

uint32_t FakeCable::lineRate() { return impl_->lineRate; }

// The bytes are queued as given, without framing, so a malformed packet can be sent to the reader.
void FakeCable::injectPacket(const std::string& bytes) { impl_->queuePacket(bytes); }

namespace {

// One opened connection to the cable. Handles share the cable's queue and DFU state, while the
// abort flag belongs to the single handle.
class FakeHandle : public platform::UsbHandle {
 public:
  FakeHandle(std::shared_ptr<FakeCable> cable, FakeCable::Impl& f) : cable_(std::move(cable)), f_(f) {}

  platform::UsbResult control(const platform::UsbSetup& s, uint8_t* data, uint32_t* transferred, uint32_t) override {
    uint32_t n = 0;
    auto result = handleControl(s, data, n);
    if (transferred) *transferred = n;
    return result;
  }

  platform::UsbResult bulk(uint8_t endpoint, uint8_t* data, uint32_t length, uint32_t* transferred,
                           uint32_t timeoutMs) override {
    if (transferred) *transferred = 0;
    if (aborted_) return platform::UsbResult::Cancelled;
    // The request is carried out inside the write, so its reply, if there is one, is already
    // queued when this returns.
    if (endpoint == kOutPipe) return write(data, length, transferred);
    if (endpoint != kInPipe) return platform::UsbResult::Stalled;
    if (cable_->faults().failReads) return platform::UsbResult::Failed;
    std::unique_lock<std::mutex> g(f_.pipe);
    // The abort flag is part of the condition, so abort can end a wait with no packet in the
    // queue.
    auto ready = [&] { return aborted_ || !f_.in.empty(); };
    // Zero means no time limit: the wait ends with a packet or an abort.
    if (timeoutMs == 0) f_.queued.wait(g, ready);
    else if (!f_.queued.wait_for(g, std::chrono::milliseconds(timeoutMs), ready)) return platform::UsbResult::Timeout;
    if (aborted_) return platform::UsbResult::Cancelled;
    std::string& packet = f_.in.front();
    uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(packet.size()));
    std::memcpy(data, packet.data(), n);
    // A short buffer leaves the rest at the front for the next read: 10 bytes read 4 at a time
    // come as 4, 4 and 2. Two packets are never joined in one read.
    if (n == packet.size()) f_.in.pop_front();
    else packet.erase(0, n);
    if (transferred) *transferred = n;
    return platform::UsbResult::Ok;
  }

  void abort() override {
    {
      // Under the pipe's lock: a reader between its test of the flag and
      // its wait would otherwise miss the wake-up and wait for ever (a
      // link closed while its reader waits for a packet).
      std::lock_guard<std::mutex> g(f_.pipe);
      // Not set back, so each later bulk transfer on this handle is answered with Cancelled;
      // control requests still work.
      aborted_ = true;
    }
    f_.queued.notify_all();
  }
  platform::UsbResult setConfiguration(int) override { return platform::UsbResult::Ok; }

  platform::UsbResult reset() override {
    std::lock_guard<std::mutex> g(f_.dfuGuard);
    // A reset enters DFU mode after a detach and leaves it when already there; at any other time
    // it changes nothing.
    if (f_.detachRequested) {
      f_.detachRequested = false;
      f_.dfuMode = true;
      f_.dfuState = 2;
    } else if (f_.dfuMode) {
      f_.dfuMode = false;  // back into the (new) firmware
      f_.dfuState = 0;
    }
    return platform::UsbResult::Ok;
  }

 private:
  platform::UsbResult write(uint8_t* data, uint32_t length, uint32_t* transferred) {
    FakeFaults& faults = cable_->faults();
    // The fault only misreports the count: the cable still gets the full packet and answers it.
    uint32_t taken = faults.shortWrites && length > 0 ? length - 1 : length;
    if (transferred) *transferred = taken;
    cable_->handleFrame(std::string(reinterpret_cast<char*>(data), length));
    return platform::UsbResult::Ok;
  }

  platform::UsbResult handleControl(const platform::UsbSetup& s, uint8_t* data, uint32_t& n) {
    // The standard GET_DESCRIPTOR request; the value's high byte is the descriptor type and its
    // low byte the index.
    if (s.requestType == 0x80 && s.request == 6) {
      std::string d;
      uint8_t type = s.value >> 8, index = s.value & 0xFF;
      const Identity& id = f_.identity;
      if (type == 1) {
        d = std::string{18, 1, 0, 2, 0, 0, 0, 64};
        d += static_cast<char>(id.vendorId & 0xFF);
        d += static_cast<char>(id.vendorId >> 8);
        d += static_cast<char>(id.productId & 0xFF);
        d += static_cast<char>(id.productId >> 8);
        d += std::string{0, 1, 1, 2, 3, 1};
      } else if (type == 2) {
        // The 32 is the total of the blocks below: 9 + 9 + 7 + 7. It has to change with them.
        d = std::string{9, 2, 32, 0, 1, 1, 0, static_cast<char>(0x80), 50};
        // The last byte, 4, is the index of the interface's text, which the string branch answers
        // with the guid.
        d += std::string{9, 4, 0, 0, 2, static_cast<char>(0xFF), 0, 0, 4};
        d += std::string{7, 5, static_cast<char>(kInPipe), 2, 0, 2, 0};
        d += std::string{7, 5, static_cast<char>(kOutPipe), 2, 0, 2, 0};
      } else if (type == 3) {
        // String 0 is the list of languages, here the single code 0409h, US English.
        d = index == 0 ? std::string{4, 3, 9, 4}
                       : utf16Descriptor(index == 3   ? id.serial
                                         : index == 4 ? id.guid
                                                      : "Veyl");
      } else {
        return platform::UsbResult::Stalled;
      }
      // A host may ask for fewer bytes than there are, often to learn the length first, and gets
      // just those.
      n = std::min<uint32_t>(s.length, static_cast<uint32_t>(d.size()));
      std::memcpy(data, d.data(), n);
      return platform::UsbResult::Ok;
    }
    std::lock_guard<std::mutex> g(f_.dfuGuard);
    FakeFaults& faults = cable_->faults();
    switch (s.request) {
      case 0:  // DFU_DETACH
        // A detach makes sense only while the normal firmware runs; in DFU mode it is refused, as
        // a download is outside it.
        if (f_.dfuMode) return platform::UsbResult::Stalled;
        f_.detachRequested = true;
        return platform::UsbResult::Ok;
      case 1:  // DFU_DNLOAD
        if (!f_.dfuMode) return platform::UsbResult::Stalled;
        f_.blocks.emplace_back(s.value, s.length);
        // The empty block closes the download. An image below two bytes leaves the version as it
        // was, and the buffer is emptied for the next download.
        if (s.length == 0) {
          // Manifestation: the image's first two bytes are its version.
          if (f_.image.size() >= 2) {
            f_.identity.firmwareMajor = static_cast<uint8_t>(f_.image[0]);
            f_.identity.firmwareMinor = static_cast<uint8_t>(f_.image[1]);
          }
          f_.image.clear();
          f_.dfuState = 2;
        } else {
          f_.image.append(reinterpret_cast<char*>(data), s.length);
          n = s.length;
          // Under this fault the state stays at busy, so a host waiting for the block to finish
          // has to give up by itself.
          f_.dfuState = faults.dfuNeverIdle ? 4 : 5;
          f_.dfuStatus = faults.dfuBlockStatus;
        }
        return platform::UsbResult::Ok;
      case 3: {  // DFU_GETSTATUS
        if (faults.failStatusRequests) return platform::UsbResult::Stalled;
        // Status, a poll delay of zero in three bytes, state and a text index. Outside DFU mode
        // the state reads 0.
        uint8_t raw[6] = {f_.dfuStatus, 0, 0, 0, f_.dfuMode ? f_.dfuState : uint8_t{0}, 0};
        std::memcpy(data, raw, std::min<uint32_t>(6, s.length));
        n = std::min<uint32_t>(6, s.length);
        return platform::UsbResult::Ok;
      }
      case 4:  // DFU_CLRSTATUS
        if (!faults.dfuStatusSticky) f_.dfuStatus = 0;
        if (f_.dfuState == 10) f_.dfuState = 2;
        return platform::UsbResult::Ok;
      default: return platform::UsbResult::Stalled;
    }
  }

  // Keeps the cable alive while the handle exists, which is what makes the reference below valid.
  std::shared_ptr<FakeCable> cable_;
  FakeCable::Impl& f_;
  std::atomic<bool> aborted_{false};
};

}  // namespace

std::unique_ptr<platform::UsbHandle> FakeCable::open(const std::string& path) {
  // Only the path from list opens the cable. shared_from_this needs the cable to be held by a
  // shared_ptr, so one on the stack cannot be opened.
  if (path != "fake-" + impl_->identity.serial) return nullptr;
  return std::make_unique<FakeHandle>(shared_from_this(), *impl_);
}

}  // namespace velmora::fakecable
