// Test harness of the run-time library; see harness.h.
#include "harness.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <fstream>
#include <sstream>

#include "context.h"
#include "dynlib.h"
#include "files.h"
#include "process.h"
#include "simrun.h"

namespace velmora::rt::test {

std::string buildDir() { return VELMORA_BUILD_DIR; }

std::string readText(const fs::path& p) {
  std::string text;
  if (!platform::readFile(p.string(), text)) text.clear();
  return text;
}

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", v);
  return text;
}

Scratch::Scratch(const std::string& what) {
  std::string pattern = (fs::temp_directory_path() / ("rt_" + what + "_XXXXXX")).string();
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a scratch folder";
  dir = pattern;
}

Scratch::~Scratch() {
  std::error_code ec;
  fs::remove_all(dir, ec);
}

ToolRun runTool(const fs::path& dir, const std::string& program, const std::vector<std::string>& args) {
  platform::SpawnOptions options;
  // A program named by a full path (the host's compiler, a program built
  // by a test) runs as it is.
  options.argv = {fs::path(program).is_absolute() ? program : buildDir() + "/bin/" + program};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.workDir = dir.string();
  options.mergeErrors = true;
  platform::RunResult run = platform::runProcess(options, 600000);
  ToolRun r;
  r.output = run.started ? run.output + run.errors : run.error;
  r.status = run.started && run.status.exited ? run.status.code : -1;
  return r;
}

std::string whyCannotRunC(const fs::path& dir) {
  std::ofstream(dir / "probe.c") << "int main(void) { return 7; }\n";
  ToolRun cc = runTool(dir, "vexacc", {"-asm", "-link", "-of:intel", "probe.c"});
  if (cc.status != 0) return "vexacc cannot compile C yet";
  ToolRun run = runTool(dir, "simrun", {"probe.hex"});
  if (run.output.find("HL=000007") == std::string::npos) return "a compiled C program does not run yet";
  return "";
}

bool buildProgram(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& sources,
                  const std::string& name, const std::string& linkCommands, std::string* log) {
  for (const auto& [file, text] : sources) {
    std::ofstream(dir / file) << text;
    ToolRun a = runTool(dir, "vexaasm", {"-quiet", "-nolist", "-noigcase", "-cpu:VEXAP53", file});
    if (a.status != 0) {
      *log += "vexaasm " + file + ":\n" + a.output;
      return false;
    }
  }
  std::ofstream(dir / (name + ".lnk")) << linkCommands;
  ToolRun l = runTool(dir, "vexalink", {"@" + name + ".lnk"});
  *log += l.output;
  return l.status == 0 && fs::exists(dir / (name + ".hex"));
}

// --- the simulator

struct Simulator::Library {
  platform::DynamicLibrary library;
  void (*init_target)(const char*, const char*) = nullptr;
  void (*reset_target)() = nullptr;
  int (*resume_target)() = nullptr;
  int (*stepinto_target)(unsigned) = nullptr;
  void (*stop_target)() = nullptr;
  uint32_t* (*get_cycles_target)(uint32_t*) = nullptr;
  void (*set_register_target)(uint32_t, uint32_t, uint32_t) = nullptr;
  void (*get_regfile_target)(uint32_t, uint32_t*) = nullptr;
  uint32_t (*get_mau_target)(uint32_t, uint32_t, uint32_t, uint8_t*) = nullptr;
  uint32_t (*set_mau_target)(uint32_t, uint32_t, uint32_t, const uint8_t*) = nullptr;
  void (*set_bp_target)(uint32_t, int32_t, uint32_t) = nullptr;
  void (*cancel_bp_target)(uint32_t) = nullptr;
  void* (*set_stat_callback)(void (*)(const char*)) = nullptr;

  uint32_t cycles() {
    uint32_t w = 0;
    get_cycles_target(&w);
    return w;
  }
};

// One thread for all runs: it stops the simulator when an armed run
// passes its time limit.
Simulator::Watchdog::Watchdog(std::function<void()> stop) : stop_(std::move(stop)) {
  thread_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(guard_);
    while (!quit_) {
      if (!armed_) {
        wake_.wait(lock);
      } else if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
                 std::chrono::steady_clock::now() >= deadline_) {
        fired_ = true;
        armed_ = false;
        stop_();
      }
    }
  });
}

Simulator::Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(guard_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Simulator::Watchdog::arm(std::chrono::milliseconds limit) {
  std::lock_guard<std::mutex> lock(guard_);
  deadline_ = std::chrono::steady_clock::now() + limit;
  armed_ = true;
  fired_ = false;
  wake_.notify_all();
}

bool Simulator::Watchdog::disarm() {
  std::lock_guard<std::mutex> lock(guard_);
  armed_ = false;
  return fired_;
}

Simulator::Simulator() : lib_(std::make_unique<Library>()), watchdog_([this] { lib_->stop_target(); }) {
  Library& l = *lib_;
  if (!l.library.open(buildDir() + "/bin/vexasim.so")) {
    ADD_FAILURE() << l.library.error();
    return;
  }
  ok_ = l.library.bind(l.init_target, "init_target") && l.library.bind(l.reset_target, "reset_target") &&
        l.library.bind(l.resume_target, "resume_target") && l.library.bind(l.stepinto_target, "stepinto_target") &&
        l.library.bind(l.stop_target, "stop_target") && l.library.bind(l.get_cycles_target, "get_cycles_target") &&
        l.library.bind(l.set_register_target, "set_register_target") &&
        l.library.bind(l.get_regfile_target, "get_regfile_target") &&
        l.library.bind(l.get_mau_target, "get_mau_target") && l.library.bind(l.set_mau_target, "set_mau_target") &&
        l.library.bind(l.set_bp_target, "set_bp_target") && l.library.bind(l.cancel_bp_target, "cancel_bp_target") &&
        l.library.bind(l.set_stat_callback, "set_stat_callback");
  if (!ok_) {
    ADD_FAILURE() << l.library.error();
    return;
  }
  l.set_stat_callback(nullptr);
  l.init_target("VexaR26", "50");
  l.reset_target();
}

Simulator::~Simulator() = default;

bool Simulator::load(const std::string& hexFile) {
  std::vector<simrun::ImageBlock> blocks;
  std::string error;
  if (!simrun::readImage(hexFile, blocks, error)) {
    ADD_FAILURE() << error;
    return false;
  }
  for (const simrun::ImageBlock& b : blocks)
    lib_->set_mau_target(b.space, b.address, uint32_t(b.bytes.size()), b.bytes.data());
  return true;
}

void Simulator::write(uint32_t address, const std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) lib_->set_mau_target(0, address, uint32_t(bytes.size()), bytes.data());
}

std::vector<uint8_t> Simulator::read(uint32_t address, uint32_t count) {
  std::vector<uint8_t> out(count);
  if (count) lib_->get_mau_target(0, address, count, out.data());
  return out;
}

bool Simulator::run(Regs& regs, uint32_t pc, uint32_t stop, std::chrono::milliseconds limit, uint32_t* cycles) {
  Library& l = *lib_;
  for (int r = 0; r < kRegCount; ++r)
    if (r != rR && r != rPC) l.set_register_target(0, uint32_t(r), regs[r]);
  l.set_register_target(0, rPC, pc);
  l.set_bp_target(stop, 0, 0);
  const uint32_t before = l.cycles();
  // The run ends at the breakpoint; the watchdog stops a run that never
  // gets there.
  watchdog_.arm(limit);
  l.resume_target();
  const bool timedOut = watchdog_.disarm();
  l.cancel_bp_target(stop);
  if (cycles) *cycles = l.cycles() - before;
  l.get_regfile_target(0, regs.data());
  return !timedOut && regs[rPC] == stop;
}

uint32_t Simulator::cycles() { return lib_->cycles(); }

void Simulator::trace(Regs& regs, uint32_t pc, uint32_t stop, uint32_t maxSteps,
                      const std::function<void(const Regs&)>& seen) {
  Library& l = *lib_;
  for (int r = 0; r < kRegCount; ++r)
    if (r != rR && r != rPC) l.set_register_target(0, uint32_t(r), regs[r]);
  l.set_register_target(0, rPC, pc);
  for (uint32_t i = 0; i < maxSteps; ++i) {
    l.get_regfile_target(0, regs.data());
    seen(regs);
    if (regs[rPC] == stop) return;
    l.stepinto_target(1);
  }
}

// --- contracts

namespace {

const char* const kCellNames[kCellCount] = {"A",  "F",   "B",   "C",   "BCU", "D",   "E",    "DEU", "H",
                                            "L",  "HLU", "IXL", "IXH", "IXU", "IYL", "IYH",  "IYU", "SP",
                                            "A'", "F'",  "BC'", "DE'", "HL'", "I",   "MBASE"};

void addCells(std::set<Cell>& cells, const std::string& name) {
  static const std::map<std::string, std::vector<Cell>> kNames = {{"A", {cA}},
                                                                  {"B", {cB}},
                                                                  {"C", {cC}},
                                                                  {"BC", {cB, cC, cBCU}},
                                                                  {"D", {cD}},
                                                                  {"E", {cE}},
                                                                  {"DE", {cD, cE, cDEU}},
                                                                  {"H", {cH}},
                                                                  {"L", {cL}},
                                                                  {"HL", {cH, cL, cHLU}},
                                                                  {"IX", {cIXL, cIXH, cIXU}},
                                                                  {"IXL", {cIXL}},
                                                                  {"IXH", {cIXH}},
                                                                  {"IXU", {cIXU}},
                                                                  {"IY", {cIYL, cIYH, cIYU}},
                                                                  {"IYL", {cIYL}},
                                                                  {"IYH", {cIYH}},
                                                                  {"IYU", {cIYU}},
                                                                  {"SP", {cSP}},
                                                                  {"S", {cF}},
                                                                  {"Z", {cF}},
                                                                  {"V", {cF}},
                                                                  {"HC", {cF}},
                                                                  {"N", {cF}},
                                                                  {"CF", {cF}},
                                                                  {"P", {cF}},
                                                                  {"F", {cF}},
                                                                  {"AF", {cA, cF}}};
  auto it = kNames.find(name);
  if (it == kNames.end()) {
    ADD_FAILURE() << "a contract names the register " << name << ", which the harness does not know";
    return;
  }
  cells.insert(it->second.begin(), it->second.end());
}

std::set<Cell> cellsOf(const char* text) {
  std::set<Cell> cells;
  std::istringstream in(text);
  for (std::string name; in >> name;) addCells(cells, name);
  return cells;
}

}  // namespace

const char* cellName(Cell c) { return kCellNames[c]; }

uint32_t cellValue(const Regs& r, Cell c) {
  auto byte = [](uint32_t v, int k) { return (v >> (8 * k)) & 0xFF; };
  switch (c) {
    case cA: return r[rA] & 0xFF;
    case cF: return r[rF] & 0xFF;
    case cB: return byte(r[rBC], 1);
    case cC: return byte(r[rBC], 0);
    case cBCU: return byte(r[rBC], 2);
    case cD: return byte(r[rDE], 1);
    case cE: return byte(r[rDE], 0);
    case cDEU: return byte(r[rDE], 2);
    case cH: return byte(r[rHL], 1);
    case cL: return byte(r[rHL], 0);
    case cHLU: return byte(r[rHL], 2);
    case cIXL: return byte(r[rIX], 0);
    case cIXH: return byte(r[rIX], 1);
    case cIXU: return byte(r[rIX], 2);
    case cIYL: return byte(r[rIY], 0);
    case cIYH: return byte(r[rIY], 1);
    case cIYU: return byte(r[rIY], 2);
    case cSP: return r[rSPL];
    case cAltA: return r[rA_] & 0xFF;
    case cAltF: return r[rF_] & 0xFF;
    case cAltBC: return r[rBC_];
    case cAltDE: return r[rDE_];
    case cAltHL: return r[rHL_];
    case cI: return r[rI];
    case cMBASE: return r[rMBASE];
    default: return 0;
  }
}

const std::vector<Contract>& contracts() {
  static const std::vector<Contract> all = [] {
    std::vector<Contract> v;
    size_t count = 0;
    const cg::RuntimeRoutine* table = cg::runtime_routine_table(&count);
    for (size_t i = 0; i < count; ++i)
      v.push_back({table[i].name, cellsOf(table[i].reads), cellsOf(table[i].writes), table[i].flag});
    return v;
  }();
  return all;
}

const Contract& contractOf(const std::string& routine) {
  for (const Contract& c : contracts())
    if (c.name == routine) return c;
  static const Contract none;
  ADD_FAILURE() << routine << " is not in runtime.tab";
  return none;
}

Regs randomRegs(std::mt19937& random) {
  Regs r{};
  std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFF);
  for (int i = 0; i < kRegCount; ++i) r[i] = any(random);
  for (Reg byteReg : {rA, rF, rA_, rF_, rI}) r[byteReg] &= 0xFF;
  r[rI] &= 0xFF;
  r[rR] = 0;
  r[rADL] = 1;
  r[rMADL] = 0;
  r[rMBASE] = 0;
  r[rIEF1] = r[rIEF2] = 0;
  r[rSPL] = RoutineBench::kStack;
  r[rSPS] = 0xFFF0;
  r[rPC] = 0;
  return r;
}

// --- the routine bench

namespace {

constexpr uint32_t kStubBase = 0x2000;  // stub i at kStubBase + 8 i; the stop after the last

// Extra routines of the library that the tests call besides the 131.
const char* const kExtraRoutines[] = {"_setjmp", "_longjmp"};

// The routines with a loop that calls them over a table of inputs.
const char* const kBulkRoutines[] = {"__fadd",    "__fsub",    "__fmul",    "__fdiv",    "__fcmp",   "__fneg",
                                     "__ftol",    "__ltof",    "__ultof",   "__fritof",  "__frstof", "__frbtof",
                                     "__fruitof", "__frustof", "__frubtof", "__frftoi",  "__frftos", "__frftob",
                                     "__frftoui", "__frftous", "__frftoub", "__sdivu_k", "__sremu_k"};
constexpr uint32_t kBulkCount = 0x040000;  // the loop's count of calls left
constexpr uint32_t kBulkIn = 0x100000, kBulkOut = 0x800000;
constexpr uint32_t kBulkInSize = 10, kBulkOutSize = 12;

}  // namespace

RoutineBench& RoutineBench::instance() {
  static RoutineBench bench;
  return bench;
}

RoutineBench::RoutineBench() {
  if (!sim_.ok()) return;
  std::vector<std::string> names;
  for (const Contract& c : contracts()) names.push_back(c.name);
  names.insert(names.end(), std::begin(kExtraRoutines), std::end(kExtraRoutines));
  std::ostringstream src;
  src << "; Stubs: each calls one routine of the run-time library and jumps to the stop.\n"
      << "\t.ASSUME ADL=1\n\tDEFINE stubs, SPACE=ROM, ORG=" << hex(kStubBase) << "h\n\tSEGMENT stubs\n";
  for (const std::string& n : names) src << "\tXREF " << n << "\n";
  uint32_t at = kStubBase;
  for (const std::string& n : names) {
    src << "\tCALL " << n << "\n\tJP stop\n";
    stubs_[n] = at;
    at += 8;
  }
  stop_ = at;
  src << "stop:\tHALT\n";
  // The loops: IY walks the inputs (A, BC, DE, HL), IX the outputs (A, BC,
  // DE, HL, F).
  for (const char* n : kBulkRoutines) {
    std::string label = "bulk" + std::string(n);
    src << label << ":\tLD A,(IY+0)\n\tLD BC,(IY+1)\n\tLD DE,(IY+4)\n\tLD HL,(IY+7)\n\tCALL " << n << "\n"
        << "\tLD (IX+1),BC\n\tLD (IX+4),DE\n\tLD (IX+7),HL\n\tPUSH AF\n\tPOP HL\n\tLD (IX+0),H\n"
        << "\tLD (IX+10),L\n\tLEA IY,IY+" << kBulkInSize << "\n\tLEA IX,IX+" << kBulkOutSize << "\n"
        << "\tLD HL,(" << hex(kBulkCount) << "h)\n\tDEC HL\n\tLD (" << hex(kBulkCount) << "h),HL\n"
        << "\tLD DE,0\n\tOR A,A\n\tSBC HL,DE\n\tJR NZ," << label << "\n\tJP stop\n";
    bulkLabels_.push_back(label);
  }
  src << "\tXDEF";
  for (size_t i = 0; i < bulkLabels_.size(); ++i) src << (i ? ", " : " ") << bulkLabels_[i];
  src << "\n\tEND\n";
  Scratch scratch("bench");
  const std::string lib = buildDir() + "/lib/std/crt.lib";
  const std::string link =
      "-FORMAT=INTEL\nRANGE ROM $000000 : $01FFFF\nRANGE RAM $040000 : $04FFFF\n"
      "bench = bench.obj, \"" +
      lib + "\"\n";
  if (!buildProgram(scratch.dir, {{"bench.asm", src.str()}}, "bench", link, &log_)) return;
  ok_ = sim_.load((scratch.dir / "bench.hex").string());
  // The loops' addresses, from the map.
  std::ifstream map(scratch.dir / "bench.map");
  for (std::string line; std::getline(map, line);) {
    std::istringstream words(line);
    std::string name, address;
    words >> name >> address;
    if (name.rfind("bulk", 0) == 0 && address.rfind("C:", 0) == 0)
      bulk_[name.substr(4)] = uint32_t(std::stoul(address.substr(2), nullptr, 16));
  }
}

uint32_t RoutineBench::stubOf(const std::string& routine) const {
  auto it = stubs_.find(routine);
  return it == stubs_.end() ? 0 : it->second;
}

uint32_t RoutineBench::addressOf(const std::string& routine) {
  std::vector<uint8_t> call = sim_.read(stubOf(routine), 4);
  return call[1] | call[2] << 8 | call[3] << 16;
}

std::vector<RoutineBench::BulkOut> RoutineBench::bulk(const std::string& routine, const std::vector<BulkIn>& inputs,
                                                      uint32_t* cycles) {
  std::vector<BulkOut> outputs;
  auto loop = bulk_.find(routine);
  if (loop == bulk_.end()) {
    ADD_FAILURE() << "no loop for " << routine;
    return outputs;
  }
  constexpr size_t kChunk = 50000;  // calls per run
  for (size_t first = 0; first < inputs.size(); first += kChunk) {
    const size_t n = std::min(kChunk, inputs.size() - first);
    std::vector<uint8_t> table(n * kBulkInSize);
    for (size_t i = 0; i < n; ++i) {
      const BulkIn& in = inputs[first + i];
      uint8_t* t = &table[i * kBulkInSize];
      t[0] = uint8_t(in.a);
      for (int b = 0; b < 3; ++b) {
        t[1 + b] = uint8_t(in.bc >> (8 * b));
        t[4 + b] = uint8_t(in.de >> (8 * b));
        t[7 + b] = uint8_t(in.hl >> (8 * b));
      }
    }
    sim_.write(kBulkIn, table);
    sim_.write(kBulkCount, {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16)});
    Regs regs = randomRegs(random_);
    regs[rIY] = kBulkIn;
    regs[rIX] = kBulkOut;
    uint32_t taken = 0;
    if (!sim_.run(regs, loop->second, stop_, std::chrono::seconds(600), &taken)) {
      ADD_FAILURE() << "the loop over " << routine << " did not end";
      return outputs;
    }
    if (cycles) *cycles += taken;
    std::vector<uint8_t> out = sim_.read(kBulkOut, uint32_t(n * kBulkOutSize));
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* o = &out[i * kBulkOutSize];
      auto word = [&](int at) { return uint32_t(o[at] | o[at + 1] << 8 | o[at + 2] << 16); };
      outputs.push_back({o[0], word(1), word(4), word(7), o[10]});
    }
  }
  return outputs;
}

bool RoutineBench::callRaw(const std::string& routine, Regs& regs, uint32_t* cycles) {
  uint32_t stub = stubOf(routine);
  if (!stub) {
    ADD_FAILURE() << "no stub for " << routine;
    return false;
  }
  return sim_.run(regs, stub, stop_, std::chrono::seconds(20), cycles);
}

Regs RoutineBench::call(const std::string& routine, const Values& inputs, uint32_t* cycles) {
  Regs before = randomRegs(random_);
  for (const auto& [reg, value] : inputs) before[reg] = value;
  Regs after = before;
  if (!callRaw(routine, after, cycles)) {
    ADD_FAILURE() << routine << " did not come back";
    return after;
  }
  const Contract& c = contractOf(routine);
  for (int i = 0; i < kCellCount; ++i) {
    Cell cell = Cell(i);
    if (c.writes.count(cell)) continue;
    EXPECT_EQ(cellValue(after, cell), cellValue(before, cell))
        << routine << " changed " << cellName(cell) << ", which its contract keeps";
  }
  return after;
}

}  // namespace velmora::rt::test
