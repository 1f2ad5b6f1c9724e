// The metrics file: reading, merging the run's counts, writing by group,
// and two runs of vexaasm doubling every count.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "metrics.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class MetricsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("metrics_test_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "metrics.dat").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  int run(std::vector<std::string> args) {
    std::string exe = std::string(VELMORA_BUILD_DIR) + "/bin/vexaasm";
    std::vector<char*> argv;
    argv.push_back(exe.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string out_path = (dir_ / "stdout.txt").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, dir_.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    EXPECT_EQ(rc, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(MetricsTest, ReadMergeWriteKeepsGroupsAndOrder) {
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
  merge_metric_counts(list, run_counts);
  ASSERT_TRUE(write_metrics_list(path_, list));
  EXPECT_EQ(read_file(path_),
            "REG\t1\tC\nREG\t1\tB\nREG\t5\tA\n"
            "ADM\t-1\tAM_n\n"
            "INS\t1\tLD {AM_r,AM_n}\nINS\t2\tNOP {}\n");
}

TEST_F(MetricsTest, MissingFileIsAnEmptyListAndAnUnwritableOneFails) {
  EXPECT_TRUE(read_metrics_file(path_).empty());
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
    std::ofstream(dir_ / "first.dat") << first;
    a = read_metrics_file((dir_ / "first.dat").string());
    b = read_metrics_file(path_);
  }
  ASSERT_EQ(a.size(), b.size());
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
  EXPECT_EQ(read_file(path_), second);
}

}  // namespace
