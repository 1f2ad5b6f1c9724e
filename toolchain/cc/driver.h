// The compiler driver vexacc: one command line runs the three compiler
// passes on each C source, the assembler on generated and hand-written
// assembly, and at the end the linker through a command file it writes.
//
// The passes (vexafe, vexaopt, vexacg), vexaasm and vexalink are started
// from the installation's bin/ folder as children in vexacc's own process
// group, so a cancelled build ends them too. The passes get their arguments
// in OSTRAARG, the assembler and the linker as argument vectors. All
// intermediate files live in the current folder under the source's base
// name: .lis, .ir1, .ir2, .src, .obj.
//
// Any failure (a pass or the assembler ending non-zero, a missing file) fails
// the run: no link, exit status 255. An interrupt ends the child and the run.
#pragma once
#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "switches.h"

namespace velmora::cc {

inline constexpr const char* kProduct = "Tarvane Vexa ANSI C Compiler";
inline constexpr const char* kVersion = "3.4 (19101101)";
inline constexpr int kVexaCpu = 17;

// The driver's own settings; the switches of switches.tab change them.
struct CcSettings {
  bool banner = false;  // set by QUIET and once the banner is printed
  bool runPass1 = true, runPass2 = true;
  int cpu = kVexaCpu;
  bool assemble = false, nocode = false, watch = false, keepAsm = false, keepLst = false;
  bool keepIr1 = false, keepIr2 = false, keepLnk = false, spawnTrace = false, swap = false, showMem = false;
  bool time = false, debug = false, map = false, link = false, fplib = false, reduceOpt = false;
  std::optional<std::string> asmSwitches;
  std::string linkSwitches;
  std::optional<std::string> outputName;
  std::optional<std::string> startup;
  std::string linkFormat = "OMF695";
  std::string romRange = "000000-004fff";
  std::string ramRange = "005000-00FFFF";
  bool rangesGiven = false;            // -rom or -ram: their single MEMORY range
  std::optional<std::string> cpuName;  // -cpu, as the installation spells it
};

struct CcContext {
  explicit CcContext(std::ostream& output = std::cout);
  std::ostream& out;
  std::string configDir;   // the installation's config/
  std::string programDir;  // the installation's bin/
  std::string libraryDir;  // <install>/lib/std/, with the trailing '/'
  CcSettings s;
  SwitchList config;                 // everything that reaches the passes
  SwitchList pending;                // command-line switches since the last file
  std::vector<std::string> objects;  // in the order they were met
  std::vector<std::string> libraries;
  int status = 0;          // the run's status: -1 once anything failed
  bool fileGiven = false;  // a file argument was met
  bool answered = false;   // -help or -version was answered
  bool linked = false;
  // Set asynchronously by the interrupt handler.
  const volatile std::sig_atomic_t* interrupted = nullptr;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  double passMs[4] = {0, 0, 0, 0};  // last runs of vexafe, vexaopt, vexacg, vexaasm
};

// The memory a CPU's description gives its programs: its ROM and RAM
// spaces' default ranges (hexadecimal texts); empty when the installation
// has no description of it.
struct CpuMemory {
  std::string romLow, romHigh, ramLow, ramHigh;
  bool known() const { return !romHigh.empty() && !ramHigh.empty(); }
};
CpuMemory cc_cpu_memory(const CcContext& cx, const std::string& cpu);

// The whole run; answers the exit status.
int cc_main(CcContext& cx, int argc, char** argv);

// Pieces, for tests.
void cc_switch(CcContext& cx, int32_t id, const std::string& value);
void cc_read_config(CcContext& cx, bool forced);
std::string cc_range_low(CcContext& cx, const std::string& text);
std::string cc_range_high(CcContext& cx, const std::string& text);
// The linker command file's text.
std::string cc_link_commands(CcContext& cx, const std::string& outputBase);
void cc_usage(std::ostream& out);

}  // namespace velmora::cc
