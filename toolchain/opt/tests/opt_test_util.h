// Helpers of the optimiser's tests: C compiled by the front end's library
// into an intermediate file in a test folder, the optimiser run on it (as a
// library or as the real vexaopt), the module dumped as text, and the
// shapes the code generator's grammar takes checked, the real programs
// run, and the conformance set's programs.
#pragma once
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "context.h"
#include "fe.h"
#include "ir_shapes.h"
#include "module.h"
#include "opt.h"
#include "passargs.h"
#include "process.h"

namespace velmora::opt::test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// An empty folder named after the running test, removed when it goes.
struct TestFolder {
  fs::path path;
  explicit TestFolder(const std::string& what) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    path = fs::temp_directory_path() / ("opt_" + what + "_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TestFolder() { fs::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Compiles a C source file with the front end's library; the .ir1 beside
// it. Answers the messages ("" when it compiled without any).
inline std::string compile_file(const std::string& source, const std::string& ir1, bool* ok = nullptr) {
  fe::FeContext cx;
  std::string messages;
  cx.diag.setSink(&messages);
  cx.installInclude = std::string(VELMORA_BUILD_DIR) + "/include";
  cx.options.source = source;
  cx.options.ir1 = ir1;
  int status = fe::compile(cx);
  if (ok) *ok = status != 255;
  return messages;
}

// C text to an intermediate module (read back from the file written).
inline std::unique_ptr<ir::IrModule> compile_c(const TestFolder& dir, const std::string& text,
                                               const std::string& name = "t") {
  write_file(dir / (name + ".c"), text);
  bool ok = false;
  std::string messages = compile_file(dir / (name + ".c"), dir / (name + ".ir1"), &ok);
  EXPECT_TRUE(ok) << messages;
  if (!ok) return nullptr;
  std::string error;
  auto m = ir::read_ir_module(dir / (name + ".ir1"), &error);
  EXPECT_TRUE(m) << error;
  return m;
}

// The options of a pass option list ("116,24,").
inline OptOptions options_of(const std::string& list) {
  OptOptions o;
  ir::cg_parse_options(list, [&](int id, const std::string& value) {
    std::string name;
    EXPECT_TRUE(apply_option(o, id, value, &name)) << id << ":" << value;
  });
  return o;
}

// Every switch of the optimiser on.
inline const char* kAllOn = "116,130,146,118,";

// The optimiser on a file, as a library: the .ir2 read back.
inline std::unique_ptr<ir::IrModule> optimise_file(const std::string& ir1, const std::string& ir2,
                                                   const std::string& options, std::string* trace = nullptr) {
  std::string error;
  auto m = ir::read_ir_module(ir1, &error);
  EXPECT_TRUE(m) << error;
  if (!m) return nullptr;
  OptOptions o = options_of(options);
  std::FILE* t = nullptr;
  char* buffer = nullptr;
  size_t size = 0;
  if (trace) {
    t = open_memstream(&buffer, &size);
    o.trace = true;
  }
  optimise_module(*m, o, t);
  if (t) {
    std::fclose(t);
    *trace = std::string(buffer, size);
    std::free(buffer);
  }
  EXPECT_TRUE(ir::write_ir_file(*m, ir2, &error)) << error;
  auto back = ir::read_ir_module(ir2, &error);
  EXPECT_TRUE(back) << error;
  return back;
}

// The statements of the module's functions as text (declarations left out).
inline std::string dump(const ir::IrModule& m) { return fe::test::dumpModule(m, false); }

// Problems of the module against the selection grammar's shapes.
inline std::vector<std::string> shape_problems(const ir::IrModule& m) {
  ir::IrModule scratch("");
  fe::test::ShapeChecker checker(scratch);
  return checker.check(m);
}

// The source lines of the module's statements in order, each run of one
// line said once (statements without a line left out).
inline std::vector<int> statement_lines(const ir::IrModule& m) {
  std::vector<int> lines;
  for (const ir::IrBlock* b : m.blocks)
    for (const ir::IrNode* n = b->firstNode; n; n = n->next)
      if (n->line > 0 && (lines.empty() || lines.back() != int(n->line))) lines.push_back(int(n->line));
  return lines;
}

// Whether the optimised module's statements keep the order of the source
// lines they came from: its line sequence is one the original's holds.
inline bool lines_kept_in_order(const ir::IrModule& before, const ir::IrModule& after) {
  std::vector<int> a = statement_lines(before), b = statement_lines(after);
  size_t i = 0;
  for (int line : b) {
    while (i < a.size() && a[i] != line) ++i;
    if (i == a.size()) return false;
  }
  return true;
}

// Runs a program of the build tree in dir with its arguments (OSTRAARG as
// given, or unset); its standard output and error into *out. Answers the
// exit status (-1 when it did not exit).
inline int run_program(const fs::path& dir, const std::string& program, std::vector<std::string> args,
                       std::string* out = nullptr, const std::string* ostraarg = nullptr) {
  platform::SpawnOptions o;
  o.argv.push_back(program.find('/') == std::string::npos ? std::string(VELMORA_BUILD_DIR) + "/bin/" + program
                                                          : program);
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.workDir = dir.string();
  o.environment.push_back(ostraarg ? "OSTRAARG=" + *ostraarg : "OSTRAARG");
  o.mergeErrors = true;
  platform::RunResult r = platform::runProcess(o, 600000);
  EXPECT_TRUE(r.started) << o.argv[0] << ": " << r.error;
  if (out) *out = r.output;
  return r.status.exited ? r.status.code : -1;
}

// The programs of the front end's conformance set, by name.
inline const fs::path kConformance = fs::path(VELMORA_SOURCE_DIR) / "toolchain/fe/tests/conformance";
inline std::vector<std::string> conformance_programs() {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(kConformance))
    if (e.path().extension() == ".c") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}
// A program of the set with its header, into a folder.
inline void copy_conformance_program(const std::string& name, const fs::path& to) {
  fs::create_directories(to);
  fs::copy_file(kConformance / (name + ".c"), to / (name + ".c"), fs::copy_options::overwrite_existing);
  fs::copy_file(kConformance / "conf.h", to / "conf.h", fs::copy_options::overwrite_existing);
}

}  // namespace velmora::opt::test
