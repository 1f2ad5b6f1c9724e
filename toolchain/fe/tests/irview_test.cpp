// Small constructs through vexafe, dumped by irview (the tool that reads the
// file with the compiler's own reader), against the dumps kept beside them
// in tests/data/irview. To renew a dump after a deliberate change: run
// vexafe and "irview <file>.ir1 /B" on the source and keep the output.
#include <gtest/gtest.h>

#include <algorithm>

#include "fe_test_util.h"

namespace velmora::fe::test {
namespace {

namespace fs = std::filesystem;

TEST(IrviewDumps, SmallConstructs) {
  if (!fs::exists(std::string(VELMORA_BUILD_DIR) + "/bin/irview")) GTEST_SKIP() << "irview is not built";
  fs::path data = fs::path(VELMORA_TEST_DATA) / "tests/data/irview";
  std::vector<fs::path> sources;
  for (auto& e : fs::directory_iterator(data)) {
    if (e.path().extension() == ".c") sources.push_back(e.path());
  }
  std::sort(sources.begin(), sources.end());
  ASSERT_FALSE(sources.empty());
  for (const fs::path& src : sources) {
    auto dir = makeTempDir("fe_irview");
    std::string name = src.filename().string();
    std::string base = src.stem().string();
    fs::copy_file(src, dir / name);
    std::string out;
    ASSERT_EQ(runBuilt(dir, "vexafe", {name, base + ".lis", base + ".ir1", ""}, &out), 0) << name << out;
    ASSERT_EQ(runBuilt(dir, "irview", {base + ".ir1", "/B"}, &out), 0) << name;
    fs::path expected = src;
    expected.replace_extension(".irview");
    EXPECT_EQ(out, readFile(expected)) << name;
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace velmora::fe::test
