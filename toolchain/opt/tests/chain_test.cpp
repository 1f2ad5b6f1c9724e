// The optimiser inside the whole chain: vexacc with vexafe, vexaopt,
// vexacg, vexaasm and vexalink, and the programs run on the simulator.
//
// - Pass-through: for every program of the front end's conformance set,
//   vexacg writes the same assembly from the .ir1 and from the .ir2 of
//   vexaopt -noopt.
// - `return a*b + a*b;` calls the multiply routine once with -globalopt,
//   twice with -noopt.
// - The conformance set built with -globalopt prints what it prints with
//   -noopt, its .expected (each program's line of the table of cycles and
//   bytes is written to the test's output).
// - Random integer programs (random_c.h) give the host's result with -noopt,
//   the defaults, -globalopt, -optsize and -optspeed (some also with
//   arguments in registers); each takes no more cycles with the defaults,
//   -globalopt or -optspeed and no more bytes with -optsize than with
//   -noopt, and all together take fewer cycles and bytes with -globalopt
//   (the programs are split into shards that CTest runs side by side). A
//   larger sweep runs outside the suite: VELMORA_RANDOM_SEEDS=from-to takes
//   those seeds at the five levels.
// - Random programs of the wider shapes (structures, pointers, the comma
//   operator, qualified results), 500 small ones, give the host's result.
// - The conformance set and the run-time library's benchmark set: fewer
//   bytes of the user's code and fewer cycles with -globalopt than with
//   -noopt, program by program (each program's row is written to the
//   test's output), and both sets together; and no more cycles with the
//   defaults or -optspeed, no more bytes with -optsize, than with -noopt.
// While a program of the chain cannot translate functions yet (the code
// generator's selection and allocation, the run-time library), each test
// skips and says what is missing.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <thread>

#include "folders.h"
#include "opt_test_util.h"
#include "random_c.h"

namespace velmora::opt::test {
namespace {

const std::string kBuild = VELMORA_BUILD_DIR;

// What of the chain is not there yet ("" when all of it is). Asked once.
std::string chain_missing(bool run) {
  static std::string translate = [] {
    for (const char* p : {"vexacc", "vexafe", "vexacg", "vexaasm", "vexalink"})
      if (!fs::exists(kBuild + "/bin/" + p)) return std::string("bin/") + p + " is not built";
    TestFolder dir("probe");
    write_file(dir / "probe.c", "int f(int a) { return a + 1; }\n");
    std::string out;
    if (run_program(dir.path, "vexafe", {"probe.c", "probe.lis", "probe.ir1", ""}, &out) != 0)
      return "vexafe fails on a small function: " + out;
    // Selection alone runs without writing the function: its label tells.
    if (run_program(dir.path, "vexacg", {"probe.ir1", "probe.src", "0", ""}, &out) != 0 ||
        read_file(dir / "probe.src").find("_f:") == std::string::npos)
      return "vexacg cannot translate functions yet: " + out;
    return std::string();
  }();
  if (!translate.empty() || !run) return translate;
  for (const char* p : {"simrun"})
    if (!fs::exists(kBuild + "/bin/" + p)) return std::string("bin/") + p + " is not built";
  for (const char* f : {"lib/std/startup.obj", "lib/std/crt.lib"})
    if (!fs::exists(kBuild + "/" + f)) return std::string(f) + " (the run-time library) is not built";
  // Every file can be there before a compiled program runs.
  static std::string runs = [] {
    TestFolder dir("probe_run");
    write_file(dir / "probe.c", "int main(void) { return 7; }\n");
    std::string out;
    if (run_program(dir.path, "vexacc", {"-asm", "-link", "-of:intel", "probe.c"}, &out) != 0)
      return "vexacc cannot build a program yet: " + out;
    if (run_program(dir.path, "simrun", {"probe.hex"}, &out) != 0 || out.find("HL=000007") == std::string::npos)
      return "a compiled program does not run yet: " + out;
    return std::string();
  }();
  return runs;
}

// The bytes an Intel hex image places.
long image_bytes(const std::string& hex) {
  long bytes = 0;
  std::istringstream in(hex);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 9 && line[0] == ':' && line.substr(7, 2) == "00")
      bytes += std::stol(line.substr(1, 2), nullptr, 16);
  return bytes;
}

// What the program wrote to UART0: simrun's report of the image it loaded
// comes first.
std::string uart_text(const std::string& out) {
  if (out.rfind("Loaded ", 0) != 0) return out;
  size_t end = out.find('\n');
  return end == std::string::npos ? std::string() : out.substr(end + 1);
}

long cycles_of(const std::string& report) {
  std::smatch m;
  return std::regex_search(report, m, std::regex("Cycles: ([0-9]+)")) ? std::stol(m[1]) : -1;
}

// A build's cycles and bytes.
struct Figures {
  long cycles = 0;
  long bytes = 0;
};

// The figures that the shards of a test, which CTest runs as processes of
// their own, leave in the build tree for each other, so that whichever
// finishes last adds up those of all the builds. A program that halts
// without waiting on anything gives the same figures every time it is built
// and run by the same programs, so each build's figures are kept with a
// stamp of the test and the chain's programs and libraries that made them,
// and a stamp of other ones makes them stale.
class SharedFigures {
 public:
  explicit SharedFigures(const std::string& test) : folder_(fs::path(kBuild) / "chain_figures" / test) {
    fs::create_directories(folder_);
    std::vector<fs::path> made_by = {platform::executablePath()};
    for (const char* p : {"vexacc", "vexafe", "vexaopt", "vexacg", "vexaasm", "vexalink", "simrun"})
      made_by.push_back(fs::path(kBuild) / "bin" / p);
    for (const char* f : {"startup.obj", "crt.lib", "fplib.lib"}) made_by.push_back(fs::path(kBuild) / "lib/std" / f);
    std::error_code ec;
    for (const fs::path& f : made_by)
      stamp_ += std::to_string(fs::last_write_time(f, ec).time_since_epoch().count()) + "." +
                std::to_string(fs::file_size(f, ec)) + ";";
  }

  void put(const std::string& build, const Figures& f) const {
    // Written aside and renamed, so that a shard reading meanwhile sees the
    // whole of it or nothing.
    const fs::path to = folder_ / build, aside = folder_ / (build + "." + std::to_string(getpid()));
    write_file(aside, stamp_ + " " + std::to_string(f.cycles) + " " + std::to_string(f.bytes) + "\n");
    fs::rename(aside, to);
  }

  std::optional<Figures> get(const std::string& build) const {
    std::istringstream in(read_file(folder_ / build));
    std::string stamp;
    Figures f;
    if (!(in >> stamp >> f.cycles >> f.bytes) || stamp != stamp_) return std::nullopt;
    return f;
  }

 private:
  fs::path folder_;
  std::string stamp_;
};

// Runs work(dir, k) for every k below count, two at a time, each worker
// in a folder of its own named from `folder`.
void on_two_workers(const std::string& folder, size_t count,
                    const std::function<void(const TestFolder&, size_t)>& work) {
  constexpr int kWorkers = 2;
  std::vector<std::unique_ptr<TestFolder>> folders;
  for (int w = 0; w < kWorkers; ++w) folders.push_back(std::make_unique<TestFolder>(folder + std::to_string(w)));
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      for (size_t k = next++; k < count; k = next++) work(*folders[size_t(w)], k);
    });
  for (std::thread& t : workers) t.join();
}

class ChainConformance : public ::testing::TestWithParam<std::string> {};

TEST_P(ChainConformance, NooptGivesTheCodeGeneratorTheSameFile) {
  std::string missing = chain_missing(false);
  if (!missing.empty()) GTEST_SKIP() << "the pass-through check runs once the chain exists: " << missing;
  const std::string name = GetParam();
  TestFolder dir("chain_src");
  copy_conformance_program(name, dir.path);
  std::string out;
  ASSERT_EQ(run_program(dir.path, "vexafe", {name + ".c", name + ".lis", name + ".ir1", ""}, &out), 0) << out;
  ASSERT_EQ(run_program(dir.path, "vexaopt", {name + ".ir1", name + ".ir2", "0", "12,"}, &out), 0) << out;
  // The same output name in two folders: the module's name comes from it.
  fs::create_directories(dir.path / "a");
  fs::create_directories(dir.path / "b");
  ASSERT_EQ(run_program(dir.path, "vexacg", {name + ".ir1", "a/" + name + ".src", "0", ""}, &out), 0) << out;
  ASSERT_EQ(run_program(dir.path, "vexacg", {name + ".ir2", "b/" + name + ".src", "0", ""}, &out), 0) << out;
  EXPECT_EQ(read_file(dir.path / "b" / (name + ".src")), read_file(dir.path / "a" / (name + ".src")));
}

// The conformance programs wait on UART0, whose model runs beside the
// simulated CPU: their cycle counts vary from run to run, so they are
// reported here, and the random programs below, which halt without waiting
// on anything, are the measure of fewer cycles.
// The front end's own test runs them with the defaults; here they run with
// the other four levels.
TEST_P(ChainConformance, GlobaloptPrintsTheSame) {
  std::string missing = chain_missing(true);
  if (!missing.empty()) GTEST_SKIP() << "the conformance set runs on the simulator once the chain exists: " << missing;
  const std::string name = GetParam();
  const std::string expected = read_file(kConformance / (name + ".expected"));
  TestFolder dir("chain_run");
  long cycles[4], bytes[4];
  const char* switches[4] = {"-noopt", "-globalopt", "-optsize", "-optspeed"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(switches[i]);
    fs::path sub = dir.path / (switches[i] + 1);
    copy_conformance_program(name, sub);
    std::string out;
    ASSERT_EQ(run_program(sub, "vexacc", {"-asm", "-link", "-of:intel", switches[i], name + ".c"}, &out), 0) << out;
    ASSERT_EQ(run_program(sub, "simrun", {"-driver", "-uart0", "-", "-max-cycles", "400000000", name + ".hex"}, &out),
              0)
        << out;
    EXPECT_EQ(uart_text(out).substr(0, expected.size()), expected) << out;
    cycles[i] = cycles_of(out);
    bytes[i] = image_bytes(read_file(sub / (name + ".hex")));
  }
  std::printf("| %s | %ld | %ld | %ld | %ld | %ld | %ld | %ld | %ld |\n", name.c_str(), cycles[0], cycles[1], cycles[2],
              cycles[3], bytes[0], bytes[1], bytes[2], bytes[3]);
}

INSTANTIATE_TEST_SUITE_P(Programs, ChainConformance, ::testing::ValuesIn(conformance_programs()),
                         [](const auto& info) { return info.param; });

TEST(Chain, RepeatedProductCallsTheMultiplyOnce) {
  std::string missing = chain_missing(false);
  if (!missing.empty()) GTEST_SKIP() << "the assembly is checked once the chain exists: " << missing;
  TestFolder dir("chain_mul");
  write_file(dir / "m.c", "int f(int a, int b) { return a * b + a * b; }\n");
  std::regex call("CALL[^\\n]*__imuls");
  auto calls = [&](const char* option) {
    std::string out;
    EXPECT_EQ(run_program(dir.path, "vexacc", {"-noasm", option, "m.c"}, &out), 0) << out;
    std::string src = read_file(dir / "m.src");
    return std::distance(std::sregex_iterator(src.begin(), src.end(), call), std::sregex_iterator());
  };
  EXPECT_EQ(calls("-noopt"), 2);
  EXPECT_EQ(calls("-globalopt"), 1);
}

// A goto to the next line, and the front end's labels the jumps no longer
// name once such jumps go: no label stays in the assembly that nothing names
// (each splits the code around it for the peephole rules and the optimiser).
TEST(Chain, AJumpToTheNextLineLeavesNoUnusedLabel) {
  std::string missing = chain_missing(false);
  if (!missing.empty()) GTEST_SKIP() << "the assembly is checked once the chain exists: " << missing;
  TestFolder dir("chain_labels");
  write_file(dir / "m.c",
             "int g;\n"
             "int f(int a) { g = a; goto L; L: return g; }\n"
             "int h(int a) { if (a) g = 1; else g = 2; return g; }\n"
             "int k(int a) { while (a) { if (a == 3) break; a--; } return a; }\n");
  std::regex label("([A-Za-z_][A-Za-z0-9_$]*):.*");
  for (const char* option : {"-noopt", "-globalopt"}) {
    std::string out;
    ASSERT_EQ(run_program(dir.path, "vexacc", {"-noasm", option, "m.c"}, &out), 0) << out;
    const std::string src = read_file(dir / "m.src");
    std::istringstream lines(src);
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, label)) continue;
      const std::string name = m[1];
      if (name == "_g" || name == "_f" || name == "_h" || name == "_k") continue;
      const std::regex use("[^A-Za-z0-9_$]" + name + "([^A-Za-z0-9_$:]|$)");
      EXPECT_TRUE(std::regex_search(src, use)) << option << ": " << name << " is named by nothing\n" << src;
    }
  }
}

// The seeds of the random programs: 1 to 40, and seeds further on whose
// programs once went wrong: 97 multiplies a char after a large expression,
// so the pair that MLT multiplies is built a byte at a time in a register
// taken through spill code; 105 writes a byte taken through spill code
// while a value in the whole pair around it is live; 167 has a switch case
// that, once its jump chain is shortened, jumps straight to a label other
// code falls into; 260 compares a signed char with an unsigned char, which
// the code generator once compared as bytes; 546 (with -fastcall) computes
// an argument with a condition, in the blocks before the call's, whose
// loads were once taken for dead; 1042 tests 0 > u with u an unsigned char,
// once made a signed test of u's byte.
std::vector<uint32_t> chain_random_seeds() {
  std::vector<uint32_t> seeds;
  for (uint32_t s = 1; s <= 40; ++s) seeds.push_back(s);
  for (uint32_t s : {97, 105, 167, 260, 546, 1042}) seeds.push_back(s);
  // Functions of many loops and address arithmetic, which -globalopt made
  // slower than -noopt: a frame slot for each pointer temporary, and
  // index scalings kept in registers across every loop.
  for (uint32_t s : {20015, 20174, 20403}) seeds.push_back(s);
  // Programs whose 32-bit sums and sign widenings, each a call of a
  // run-time routine, made the defaults slower than -noopt in all (a loop
  // of byte products through spill code in 20322, runs main called as
  // routines in 20173): those calls are now made in place.
  for (uint32_t s : {20173, 20322}) seeds.push_back(s);
  // A long function with byte products and its arguments in registers,
  // which the defaults made slower than -noopt: each product's register
  // pair, its bytes written one at a time, was taken to hold a value from
  // the function's entry on, and spill code kept it there.
  seeds.push_back(20201);
  // Loops whose test fails on entry (i = 0; while (i > 0) ...), which
  // -globalopt made slower than -noopt: their invariants were computed
  // before them on every call, for a body that never runs.
  for (uint32_t s : {20623, 21142}) seeds.push_back(s);
  return seeds;
}

// The builds of the random programs: each with -noopt, the defaults,
// -globalopt, -optsize and -optspeed, which are measured, and the seeds
// after 40 also with -globalopt -fastcall (arguments in registers; only
// those, which keeps the tests' time).
struct RandomBuild {
  uint32_t seed;
  std::vector<std::string> switches;
  bool measured;
  std::string name() const {
    std::string n = std::to_string(seed);
    for (const std::string& s : switches) n += s;
    return n;
  }
};
const char* const kMeasuredLevels[] = {"-noopt", "", "-globalopt", "-optsize", "-optspeed"};
std::vector<RandomBuild> random_builds_of(uint32_t seed, bool fastcall = true) {
  std::vector<RandomBuild> builds;
  for (const char* level : kMeasuredLevels)
    builds.push_back({seed, *level ? std::vector<std::string>{level} : std::vector<std::string>{}, true});
  if (seed > 40 && fastcall) builds.push_back({seed, {"-globalopt", "-fastcall"}, false});
  return builds;
}
// The level of a measured build ("" the defaults).
std::string level_of(const RandomBuild& b) { return b.switches.empty() ? std::string() : b.switches[0]; }

// VELMORA_RANDOM_SEEDS=from-to: a sweep of those seeds instead of the
// suite's.
std::vector<uint32_t> swept_seeds() {
  std::vector<uint32_t> seeds;
  const char* sweep = std::getenv("VELMORA_RANDOM_SEEDS");
  unsigned from = 0, to = 0;
  if (sweep && std::sscanf(sweep, "%u-%u", &from, &to) == 2)
    for (uint32_t s = from; s <= to; ++s) seeds.push_back(s);
  return seeds;
}

// The programs are dealt out to shards in turn, so that CTest runs the
// shards side by side and each keeps its time in the sanitizer build; all
// the builds of a program run in one shard, which compares them.
constexpr uint32_t kRandomShards = 16;

class ChainRandomPrograms : public ::testing::TestWithParam<uint32_t> {};

// Every program gives the host's result with each switch, and each program
// on its own takes no more cycles with -globalopt than with -noopt and no
// more bytes with -optsize than with -noopt, whichever shards run. All of
// them together take fewer cycles and bytes with -globalopt than with
// -noopt, which the shard that finishes last checks. A shard's builds are
// made and run two at a time, each worker in a folder of its own.
TEST_P(ChainRandomPrograms, GiveTheHostsResultOnTheSimulator) {
  std::string missing = chain_missing(true);
  if (!missing.empty()) GTEST_SKIP() << "random programs run on the simulator once the chain exists: " << missing;
  const std::vector<uint32_t> sweep = swept_seeds();
  const std::vector<uint32_t> seeds = sweep.empty() ? chain_random_seeds() : sweep;
  std::vector<RandomBuild> builds;
  for (size_t k = GetParam(); k < seeds.size(); k += kRandomShards)
    for (const RandomBuild& b : random_builds_of(seeds[k], sweep.empty())) builds.push_back(b);
  struct Outcome {
    Figures figures;
    std::string failure;  // empty when the build gave the host's result
  };
  std::vector<Outcome> outcomes(builds.size());
  on_two_workers("chain_random", builds.size(), [&](const TestFolder& dir, size_t k) {
    const RandomBuild& b = builds[k];
    Outcome& o = outcomes[k];
    RandomProgram p = random_program(b.seed);
    write_file(dir / "r.c", p.source);
    std::string out, what = "seed " + std::to_string(b.seed);
    std::vector<std::string> args = {"-asm", "-link", "-of:intel"};
    for (const std::string& s : b.switches) {
      args.push_back(s);
      what += " " + s;
    }
    args.push_back("r.c");
    if (run_program(dir.path, "vexacc", args, &out) != 0) {
      o.failure = what + ": vexacc failed\n" + out;
    } else if (run_program(dir.path, "simrun", {"-max-cycles", "100000000", "r.hex"}, &out) != 0) {
      o.failure = what + ": simrun failed\n" + out;
    } else {
      char hl[16];
      std::snprintf(hl, sizeof hl, "HL=%06X", unsigned(p.result) & 0xffffffu);
      if (out.find(hl) == std::string::npos) o.failure = what + ": expected " + hl + "\n" + out;
      o.figures = {cycles_of(out), image_bytes(read_file(dir / "r.hex"))};
    }
    if (!o.failure.empty()) o.failure += "\n" + p.source;
  });
  const SharedFigures shared("random");
  std::map<uint32_t, std::map<std::string, Figures>> bySeed;
  for (size_t k = 0; k < builds.size(); ++k) {
    const Outcome& o = outcomes[k];
    EXPECT_TRUE(o.failure.empty()) << o.failure;
    if (o.failure.empty() && builds[k].measured) {
      if (sweep.empty()) shared.put(builds[k].name(), o.figures);
      bySeed[builds[k].seed][level_of(builds[k])] = o.figures;
    }
  }
  for (const auto& [seed, f] : bySeed) {
    if (f.size() != std::size(kMeasuredLevels)) continue;
    const Figures &noopt = f.at("-noopt"), &defaults = f.at(""), &globalopt = f.at("-globalopt"),
                  &optsize = f.at("-optsize"), &optspeed = f.at("-optspeed");
    std::printf("| seed %u | %ld | %ld | %ld | %ld | %ld | %ld | %ld | %ld | %ld | %ld |\n", seed, noopt.cycles,
                defaults.cycles, globalopt.cycles, optsize.cycles, optspeed.cycles, noopt.bytes, defaults.bytes,
                globalopt.bytes, optsize.bytes, optspeed.bytes);
    for (const auto& [level, figures] :
         {std::pair{"the defaults", &defaults}, std::pair{"-globalopt", &globalopt}, std::pair{"-optspeed", &optspeed}})
      EXPECT_LE(figures->cycles, noopt.cycles)
          << "seed " << seed << ": more cycles with " << level << " than with -noopt";
    EXPECT_LE(optsize.bytes, noopt.bytes) << "seed " << seed << ": more bytes with -optsize than with -noopt";
  }
  if (!sweep.empty()) return;
  // Every measured build's figures, once the other shards have left theirs.
  long cycles[2] = {}, bytes[2] = {};
  size_t measured = 0, count = 0;
  for (uint32_t seed : seeds)
    for (const char* level : {"-noopt", "-globalopt"}) {
      ++count;
      if (std::optional<Figures> f = shared.get(RandomBuild{seed, {level}, true}.name())) {
        ++measured;
        const int i = std::string(level) == "-globalopt";
        cycles[i] += f->cycles;
        bytes[i] += f->bytes;
      }
    }
  if (measured < count) {
    std::printf("%zu of the %zu measured builds done so far: a shard that finishes later adds them up\n", measured,
                count);
    return;
  }
  std::printf("| %zu random programs | %ld | %ld | %ld | %ld |\n", count / 2, cycles[0], cycles[1], bytes[0], bytes[1]);
  EXPECT_LT(bytes[1], bytes[0]);
  EXPECT_LT(cycles[1], cycles[0]);
}

INSTANTIATE_TEST_SUITE_P(Shards, ChainRandomPrograms, ::testing::Range(uint32_t(0), kRandomShards));

// Random programs of the wider shapes (random_c.h: const-qualified
// results, automatic arrays of structures with initialisers in every form,
// structure copies, pointers written through, the comma operator in a
// comparison chain), small ones: seeds 1 to 500 with -globalopt and the
// first 50 also with -noopt, each giving the host's result with no
// internal error and within the cycle bound. A larger sweep of the same
// programs runs outside the suite: VELMORA_SHAPE_SEEDS=n takes seeds 1 to n,
// every one at -noopt, the default level and -globalopt. Programs of the
// large shapes (not `small`) that once went wrong run too: seed 147 at
// -globalopt took an access through BC for one through A; seed 1144 at the
// defaults spilled all of BC to a slot made for C alone, at the frame's
// end, where the stack then overwrote it; seed 4238 at -globalopt spilled
// a byte beyond the index register's reach between a comparison and its
// jump, with address arithmetic that changed the carry; seed 4150 at the
// defaults lost a load to the removal of redundant loads, which walked
// blocks whose first instruction a late rewrite had deleted; seeds 5278 at
// -globalopt and 5109 at -optsize, with far frames, pushed the registers a
// call kept between its stack argument and the call, where the callee took
// one for its argument, since spill code stood between the call and the
// pop of its argument.
constexpr uint32_t kShapeSeeds = 500, kShapeNooptSeeds = 50, kShapeShards = 24;

struct ShapeBuild {
  uint32_t seed;
  const char* level;
  bool large = false;
};
std::vector<ShapeBuild> chain_shape_builds() {
  std::vector<ShapeBuild> builds;
  if (const char* sweep = std::getenv("VELMORA_SHAPE_SEEDS")) {
    for (uint32_t seed = 1; seed <= uint32_t(std::atol(sweep)); ++seed)
      for (const char* level : {"-noopt", "", "-globalopt"}) builds.push_back({seed, level});
    return builds;
  }
  for (uint32_t seed = 1; seed <= kShapeSeeds; ++seed) {
    builds.push_back({seed, "-globalopt"});
    if (seed <= kShapeNooptSeeds) builds.push_back({seed, "-noopt"});
  }
  for (const ShapeBuild& b :
       {ShapeBuild{147, "-globalopt", true}, ShapeBuild{1144, "", true}, ShapeBuild{4238, "-globalopt", true},
        ShapeBuild{4150, "", true}, ShapeBuild{5278, "-globalopt", true}, ShapeBuild{5109, "-optsize", true}})
    builds.push_back(b);
  return builds;
}

class ChainShapePrograms : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ChainShapePrograms, GiveTheHostsResultOnTheSimulator) {
  std::string missing = chain_missing(true);
  if (!missing.empty()) GTEST_SKIP() << "random programs run on the simulator once the chain exists: " << missing;
  const std::vector<ShapeBuild> all = chain_shape_builds();
  std::vector<ShapeBuild> builds;
  for (size_t k = GetParam(); k < all.size(); k += kShapeShards) builds.push_back(all[k]);
  std::vector<std::string> failures(builds.size());
  on_two_workers("chain_shapes", builds.size(), [&](const TestFolder& dir, size_t k) {
    const ShapeBuild& b = builds[k];
    RandomShapes shapes;
    shapes.aggregates = true;
    shapes.small = !b.large;
    RandomProgram p = random_program(b.seed, shapes);
    write_file(dir / "r.c", p.source);
    std::string out, what = "seed " + std::to_string(b.seed) + (b.large ? " (large) " : " ") + b.level;
    std::string& failure = failures[k];
    std::vector<std::string> args = {"-asm", "-link", "-of:intel"};
    if (*b.level) args.push_back(b.level);
    args.push_back("r.c");
    if (run_program(dir.path, "vexacc", args, &out) != 0) {
      failure = what + ": vexacc failed\n" + out;
    } else if (run_program(dir.path, "simrun", {"-max-cycles", "100000000", "r.hex"}, &out) != 0) {
      failure = what + ": simrun failed\n" + out;
    } else {
      char hl[16];
      std::snprintf(hl, sizeof hl, "HL=%06X", unsigned(p.result) & 0xffffffu);
      if (out.find(hl) == std::string::npos) failure = what + ": expected " + hl + "\n" + out;
    }
    if (!failure.empty()) failure += "\n" + p.source;
  });
  for (const std::string& f : failures) EXPECT_TRUE(f.empty()) << f;
}

INSTANTIATE_TEST_SUITE_P(Shards, ChainShapePrograms, ::testing::Range(uint32_t(0), kShapeShards));

// The user's code bytes of a module in a link map: the size of the CODE
// segment of the module compiled from `source`.
long module_code_bytes(const std::string& map, const std::string& source) {
  size_t at = map.find("Module: ./" + source + " ");
  if (at == std::string::npos) return -1;
  std::smatch m;
  std::string rest = map.substr(at, 1000);
  return std::regex_search(rest, m, std::regex("Segment: CODE +\\S+ +\\S+ +([0-9a-fA-F]+)h"))
             ? std::stol(m[1], nullptr, 16)
             : -1;
}

// A program of the conformance set or of the run-time library's benchmark
// set, by name.
struct SetProgram {
  std::string name;
  bool benchmark;
  std::string title() const { return (benchmark ? "bench " : "") + name; }
};

const fs::path kBenchmarks = fs::path(VELMORA_SOURCE_DIR) / "toolchain/rt/tests/programs/bench";

// The conformance programs, then the benchmark programs, each by name.
// regress.c keeps code that once came out wrong, spill-heavy on purpose: it
// is checked for its output, not measured.
std::vector<SetProgram> set_programs() {
  std::vector<SetProgram> programs;
  for (const std::string& n : conformance_programs())
    if (n != "regress") programs.push_back({n, false});
  for (auto& e : fs::directory_iterator(kBenchmarks))
    if (e.path().extension() == ".c") programs.push_back({e.path().stem().string(), true});
  std::sort(programs.begin(), programs.end(), [](const SetProgram& x, const SetProgram& y) {
    return std::tie(x.benchmark, x.name) < std::tie(y.benchmark, y.name);
  });
  return programs;
}

// The programs of the sets are dealt out to shards in turn, which CTest runs
// side by side.
constexpr uint32_t kSetShards = 8;

class ChainSets : public ::testing::TestWithParam<uint32_t> {};

// The conformance set and the run-time library's benchmark set: with
// -globalopt each program's code is smaller and runs in fewer cycles than
// with -noopt, and so do both sets together, which the shard that finishes
// last checks; with the defaults and -optspeed no program takes more
// cycles, with -optsize none more bytes of its code, than with -noopt. The
// output goes to a variable in memory instead of UART0, so the runs wait on
// nothing and their cycle counts are the same every time; what the
// programs print is checked by their own tests.
TEST_P(ChainSets, AreSmallerAndFasterWithGlobalopt) {
  std::string missing = chain_missing(true);
  if (!missing.empty()) GTEST_SKIP() << "the sets run on the simulator once the chain exists: " << missing;
  // conf.h with its output written to a variable.
  std::string conf = read_file(kConformance / "conf.h");
  const std::string from = "static void conf_putc(char c)\n{", to = "#else";
  size_t a = conf.find(from), b = conf.find(to, a == std::string::npos ? 0 : a);
  ASSERT_TRUE(a != std::string::npos && b != std::string::npos) << "conf.h's conf_putc is not where it was";
  conf.replace(a, b - a, "volatile char conf_sink;\nstatic void conf_putc(char c)\n{\n  conf_sink = c;\n}\n");
  // The console's putch, for the benchmark programs' printf.
  const std::string sink =
      "volatile char putch_sink;\nint putch(int c) { putch_sink = (char)c; return c & 0xff; }\n"
      "int getch(void) { return 0; }\n";
  const std::vector<SetProgram> all = set_programs();
  std::vector<SetProgram> programs;
  for (size_t k = GetParam(); k < all.size(); k += kSetShards) programs.push_back(all[k]);
  // The first two are measured against each other and added up; the
  // others are held to -noopt.
  constexpr int kBuilds = 5;
  const char* switches[kBuilds] = {"-noopt", "-globalopt", "", "-optspeed", "-optsize"};
  // Each build of a program is a piece of work of its own, so that a
  // long-running program's builds run side by side.
  struct Outcome {
    Figures figures[kBuilds] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    std::string failure[kBuilds];
  };
  std::vector<Outcome> outcomes(programs.size());
  on_two_workers("chain_sets", kBuilds * programs.size(), [&](const TestFolder& dir, size_t j) {
    const SetProgram& p = programs[j / kBuilds];
    const int i = int(j % kBuilds);
    Outcome& o = outcomes[j / kBuilds];
    const std::string c = p.name + ".c";
    std::vector<std::string> sources = {c};
    if (p.benchmark) {
      fs::copy_file(kBenchmarks / c, dir.path / c, fs::copy_options::overwrite_existing);
      write_file(dir / "sink.c", sink);
      sources.push_back("sink.c");
    } else {
      fs::copy_file(kConformance / c, dir.path / c, fs::copy_options::overwrite_existing);
      write_file(dir / "conf.h", conf);
    }
    std::vector<std::string> args = {"-asm", "-link", "-of:intel", "-map"};
    if (*switches[i]) args.push_back(switches[i]);
    if (p.benchmark) args.push_back("-fplib");
    args.insert(args.end(), sources.begin(), sources.end());
    std::string out;
    const std::string what = p.name + " " + (*switches[i] ? switches[i] : "with the defaults");
    if (run_program(dir.path, "vexacc", args, &out) != 0 && !fs::exists(dir.path / (p.name + ".hex"))) {
      o.failure[i] = what + ": vexacc failed\n" + out;
    } else if (run_program(dir.path, "simrun", {"-max-cycles", "400000000", p.name + ".hex"}, &out) != 0) {
      o.failure[i] = what + ": simrun failed\n" + out;
    } else {
      o.figures[i] = {cycles_of(out), module_code_bytes(read_file(dir.path / (p.name + ".map")), c)};
      if (o.figures[i].cycles < 0 || o.figures[i].bytes < 0) o.failure[i] = what + ": no cycles or code size\n" + out;
    }
    fs::remove(dir.path / (p.name + ".hex"));
  });
  const SharedFigures shared("sets");
  for (size_t k = 0; k < programs.size(); ++k) {
    const Outcome& o = outcomes[k];
    const Figures* f = o.figures;
    for (const std::string& failure : o.failure) EXPECT_TRUE(failure.empty()) << failure;
    const std::string name = programs[k].title();
    std::printf("| %s | %ld | %ld | %ld | %ld | %ld | %ld | %ld | %ld | %ld | %ld |\n", name.c_str(), f[0].cycles,
                f[1].cycles, f[2].cycles, f[3].cycles, f[4].cycles, f[0].bytes, f[1].bytes, f[2].bytes, f[3].bytes,
                f[4].bytes);
    if (o.failure[0].empty() && o.failure[1].empty()) {
      EXPECT_LT(f[1].bytes, f[0].bytes) << name << ": no fewer bytes with -globalopt";
      EXPECT_LT(f[1].cycles, f[0].cycles) << name << ": no fewer cycles with -globalopt";
      for (int i = 0; i < 2; ++i) shared.put(programs[k].title() + switches[i], f[i]);
    }
    if (o.failure[0].empty() && o.failure[2].empty())
      EXPECT_LE(f[2].cycles, f[0].cycles) << name << ": more cycles with the defaults than with -noopt";
    if (o.failure[0].empty() && o.failure[3].empty())
      EXPECT_LE(f[3].cycles, f[0].cycles) << name << ": more cycles with -optspeed than with -noopt";
    if (o.failure[0].empty() && o.failure[4].empty())
      EXPECT_LE(f[4].bytes, f[0].bytes) << name << ": more bytes with -optsize than with -noopt";
  }
  // Both sets together, once the other shards have left their programs'
  // figures.
  long cycles[2] = {}, bytes[2] = {};
  size_t measured = 0;
  for (const SetProgram& p : all)
    for (int i = 0; i < 2; ++i)
      if (std::optional<Figures> f = shared.get(p.title() + switches[i])) {
        ++measured;
        cycles[i] += f->cycles;
        bytes[i] += f->bytes;
      }
  if (measured < 2 * all.size()) {
    std::printf("%zu of the %zu measured builds done so far: a shard that finishes later adds them up\n", measured,
                2 * all.size());
    return;
  }
  std::printf("| both sets | %ld | %ld | %ld | %ld |\n", cycles[0], cycles[1], bytes[0], bytes[1]);
  EXPECT_LT(bytes[1], bytes[0]);
  EXPECT_LT(cycles[1], cycles[0]);
}

INSTANTIATE_TEST_SUITE_P(Shards, ChainSets, ::testing::Range(uint32_t(0), kSetShards));

}  // namespace
}  // namespace velmora::opt::test
