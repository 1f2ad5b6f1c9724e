// The metrics file: reading, merging the run's counts, writing by group,
// and two runs of vexaasm doubling every count.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm_test_util.h"
#include "metrics.h"

namespace fs = std::filesystem;

namespace {

// These tests exercise the metrics functions on a file in a temporary directory, first directly
// and then through whole vexaasm runs started in that directory. Entries are held newest first in
// memory, and writing regroups them by kind. SetUp only names the metrics file and does not create
// it, which the missing-file test relies on.
class MetricsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("metrics_test");
    path_ = (dir_ / "metrics.dat").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  int run(std::vector<std::string> args) { return run_vexaasm(dir_, std::move(args)); }

  fs::path dir_;
  std::string path_;
};

TEST_F(MetricsTest, ReadMergeWriteKeepsGroupsAndOrder) {
  // The temporary stream is destroyed at the end of the statement, so the file is flushed and
  // closed before it is read.
  std::ofstream(path_) << "REG\t3\tA\nINS\t2\tNOP {}\nXYZ\t9\tdropped\nADM\t-1\tAM_n\nREG\t1\tB\nREG\t7\tno line end";
  std::vector<MetricEntry> list = read_metrics_file(path_);
  // Newest first; the unknown kind word and the unterminated last line are gone.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "B");
  EXPECT_EQ(list[1].name, "AM_n");
  EXPECT_EQ(list[1].count, -1);
  EXPECT_EQ(list[3].name, "A");
  // The run counted A twice and C once (newest first: C, then A).
  std::vector<MetricEntry> run_counts = {{0, "C", 1}, {0, "A", 2}, {2, "LD {AM_r,AM_n}", 1}};
  // A known name has its count added, so A becomes 3 + 2 = 5; new names go ahead of the old ones
  // in their group, as C does before B.
  merge_metric_counts(list, run_counts);
  ASSERT_TRUE(write_metrics_list(path_, list));
  EXPECT_EQ(read_file(path_),
            "REG\t1\tC\nREG\t1\tB\nREG\t5\tA\n"
            "ADM\t-1\tAM_n\n"
            "INS\t1\tLD {AM_r,AM_n}\nINS\t2\tNOP {}\n");
}

TEST_F(MetricsTest, MissingFileIsAnEmptyListAndAnUnwritableOneFails) {
  EXPECT_TRUE(read_metrics_file(path_).empty());
  // The parent folder does not exist, so the file cannot be opened and the result is false.
  EXPECT_FALSE(write_metrics_list((dir_ / "no-such-folder" / "metrics.dat").string(), {{0, "A", 1}}));
}

TEST_F(MetricsTest, TwoRunsDoubleEveryCountAndRunsWithoutTheSwitchLeaveItAlone) {
  std::ofstream(dir_ / "m.asm") << " NOP\n NOP\n HALT\n";
  ASSERT_EQ(run({"-cpu:VEXAP53", "-metrics", "m.asm"}), 0) << read_file(dir_ / "stdout.txt");
  std::string first = read_file(dir_ / "metrics.dat");
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(run({"-cpu:VEXAP53", "-metrics", "m.asm"}), 0);
  std::vector<MetricEntry> a, b;
  {
    // The first run's text is saved under another name because the reader takes a path and the
    // second run has already updated metrics.dat.
    std::ofstream(dir_ / "first.dat") << first;
    a = read_metrics_file((dir_ / "first.dat").string());
    b = read_metrics_file(path_);
  }
  ASSERT_EQ(a.size(), b.size());
  // Entries are matched by kind and name rather than by position. Together with the equal sizes
  // this also catches names that appear in only one of the runs.
  for (const auto& e : a) {
    bool found = false;
    for (const auto& f : b)
      if (f.kind == e.kind && f.name == e.name) {
        EXPECT_EQ(f.count, 2 * e.count) << e.name;
        found = true;
      }
    EXPECT_TRUE(found) << e.name;
  }
  std::string second = read_file(path_);
  ASSERT_EQ(run({"-cpu:VEXAP53", "m.asm"}), 0);
  // Without the switch the file must stay identical byte for byte, not merely hold equal counts.
  EXPECT_EQ(read_file(path_), second);
}

}  // namespace
