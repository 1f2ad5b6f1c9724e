// Test harness of the run-time library: programs built with the build
// tree's vexaasm and vexalink against its lib/std, run on bin/vexasim.so
// (loaded by full path, as every host loads it).
//
// A routine is called from a stub "CALL routine; JP stop" with every
// register of the simulator set first: the routine's inputs where its
// case puts them, random marks everywhere else. After the call the
// registers the contract (runtime.tab) does not list as written must hold
// their marks, and the results are compared with the test's own model.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace velmora::rt::test {

namespace fs = std::filesystem;

// The build tree (an installation).
std::string buildDir();

// A file's whole text ("" when it cannot be read).
std::string readText(const fs::path& p);

// A folder of the system's temporary folder, removed at the end.
struct Scratch {
  fs::path dir;
  explicit Scratch(const std::string& what);
  ~Scratch();
};

// Runs a program of the build tree's bin folder (or one named by its full
// path) in dir; its standard output and error, merged, in output.
struct ToolRun {
  int status = -1;
  std::string output;
};
ToolRun runTool(const fs::path& dir, const std::string& program, const std::vector<std::string>& args);

// Why a compiled C program cannot run yet ("" when vexacc compiles a
// trivial main that then gives its status in HL on the simulator); dir is
// a scratch folder for the probe.
std::string whyCannotRunC(const fs::path& dir);

// Assembles each source (file name, text) with vexaasm and links the
// objects with vexalink by the command file text, whose output is
// <name>.hex. False with the tools' output in log on any failure.
bool buildProgram(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& sources,
                  const std::string& name, const std::string& linkCommands, std::string* log);

// The simulator's register file, in its API order.
enum Reg : int {
  rA,
  rF,
  rBC,
  rDE,
  rHL,
  rA_,
  rF_,
  rBC_,
  rDE_,
  rHL_,
  rIX,
  rIY,
  rI,
  rR,
  rADL,
  rMADL,
  rMBASE,
  rIEF1,
  rIEF2,
  rSPL,
  rSPS,
  rPC,
  kRegCount
};
using Regs = std::array<uint32_t, kRegCount>;

// The simulator library, loaded by path.
class Simulator {
 public:
  Simulator();
  ~Simulator();
  bool ok() const { return ok_; }
  // Loads an image (Intel hex) into memory; false when it cannot be read.
  bool load(const std::string& hexFile);
  void write(uint32_t address, const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> read(uint32_t address, uint32_t count);
  // Sets the registers and runs from pc until the breakpoint at stop;
  // false when the time limit passes first. The registers and the cycles
  // taken come back.
  bool run(Regs& regs, uint32_t pc, uint32_t stop, std::chrono::milliseconds limit, uint32_t* cycles);
  // One instruction at a time from pc until stop, each step's registers
  // handed to seen (for finding a fault).
  void trace(Regs& regs, uint32_t pc, uint32_t stop, uint32_t maxSteps, const std::function<void(const Regs&)>& seen);
  uint32_t cycles();

 private:
  struct Library;
  class Watchdog {
   public:
    explicit Watchdog(std::function<void()> stop);
    ~Watchdog();
    void arm(std::chrono::milliseconds limit);
    bool disarm();  // true when the limit passed

   private:
    std::function<void()> stop_;
    std::mutex guard_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point deadline_;
    bool armed_ = false, fired_ = false, quit_ = false;
    std::thread thread_;
  };
  std::unique_ptr<Library> lib_;
  Watchdog watchdog_;
  bool ok_ = false;
};

// A byte of the register file the contracts speak of.
enum Cell : int {
  cA,
  cF,
  cB,
  cC,
  cBCU,
  cD,
  cE,
  cDEU,
  cH,
  cL,
  cHLU,
  cIXL,
  cIXH,
  cIXU,
  cIYL,
  cIYH,
  cIYU,
  cSP,
  cAltA,
  cAltF,
  cAltBC,
  cAltDE,
  cAltHL,
  cI,
  cMBASE,
  kCellCount
};
uint32_t cellValue(const Regs& r, Cell c);
const char* cellName(Cell c);

// A routine's contract from runtime.tab as cells.
struct Contract {
  std::string name;
  std::set<Cell> reads, writes;
  int flag = 0;
};
const Contract& contractOf(const std::string& routine);
const std::vector<Contract>& contracts();

// Values of registers by their API index, for inputs and expectations.
using Values = std::map<Reg, uint32_t>;

// The program of stubs for every routine of runtime.tab plus extra names,
// linked against lib/std/crt.lib once per test program.
class RoutineBench {
 public:
  static RoutineBench& instance();
  bool ok() const { return ok_; }
  const std::string& log() const { return log_; }
  // Calls a routine with the inputs set over random marks; checks the
  // contract (registers outside the written set keep their marks, SP comes
  // back) and returns the registers after the call.
  Regs call(const std::string& routine, const Values& inputs, uint32_t* cycles = nullptr);
  // Many calls in one run: each input sets A, BC, DE and HL (the rest as
  // the loop leaves them); each output holds A, BC, DE, HL and F after the
  // call. For the routines of kBulkRoutines only.
  struct BulkIn {
    uint32_t a, bc, de, hl;
  };
  struct BulkOut {
    uint32_t a, bc, de, hl, f;
  };
  std::vector<BulkOut> bulk(const std::string& routine, const std::vector<BulkIn>& inputs, uint32_t* cycles = nullptr);
  // The same without the contract checks, with all registers given.
  bool callRaw(const std::string& routine, Regs& regs, uint32_t* cycles = nullptr);
  Simulator& simulator() { return sim_; }
  std::mt19937& random() { return random_; }
  uint32_t stubOf(const std::string& routine) const;
  // Where a routine was linked (read from its stub's CALL).
  uint32_t addressOf(const std::string& routine);
  // The address every stub ends at.
  uint32_t stop() const { return stop_; }

  static constexpr uint32_t kStack = 0x0F0000;  // the stack pointer at the call

 private:
  RoutineBench();
  Simulator sim_;
  std::map<std::string, uint32_t> stubs_, bulk_;
  std::vector<std::string> bulkLabels_;
  uint32_t stop_ = 0;
  bool ok_ = false;
  std::string log_;
  std::mt19937 random_{20240607};
};

// Random marks for every register (ADL mode, SP at the bench's stack).
Regs randomRegs(std::mt19937& random);

// "the value in hexadecimal" for messages.
std::string hex(uint32_t v);

}  // namespace velmora::rt::test
