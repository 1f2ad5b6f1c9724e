// The encoder's messages from the vexaasm program itself, with and without a
// CPU that lacks some block instructions.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs the vexaasm executable as a child process on a small source file and checks whether its
// console text holds error 610 for different -cpu options. The fixture gives each test its own
// temporary folder, which holds the source and the captured text and is removed afterwards.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunResult {
  // Stays -1 when the child could not be started or was ended by a signal.
  int status = -1;
  std::string output;
};

// Runs vexaasm in `folder` with the arguments; its standard output and error
// go to a file that is read back.
RunResult run_vexaasm(const fs::path& folder, const std::vector<std::string>& args) {
  std::string program = std::string(VELMORA_BUILD_DIR) + "/bin/vexaasm";
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  // These are bare pointers into program and copies, so neither may change or go away before the
  // spawn.
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  fs::path out = folder / "console.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child performs these actions in the order added. The folder change lets the relative name
  // blocks.s resolve, and descriptor 2 must be duplicated after descriptor 1 is opened, or errors
  // would miss the file.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  RunResult run;
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

class VexaasmEncoder : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/encoder_program_XXXXXX";
    // mkdtemp writes the final name into pattern, which is why it is a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The temporary stream closes at the end of this statement, so the source is complete on disk
    // before a test starts the program.
    std::ofstream(folder_ / "blocks.s") << " OTIRX\n OTDRX.LIL\n OTIR\n INIRX\n NOP\n";
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(VexaasmEncoder, CpuWithoutExtendedBlockInstructionsReportsThem) {
  RunResult run = run_vexaasm(folder_, {"-cpu:VEXAN44", "blocks.s"});
  EXPECT_NE(run.output.find("ERROR (610) OTIRX instruction not supported by currently selected CPU"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("ERROR (610) OTDRX instruction not supported by currently selected CPU"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("ERROR (610) INIRX instruction not supported by currently selected CPU"), std::string::npos)
      << run.output;
  EXPECT_NE(run.status, 0);
}

TEST_F(VexaasmEncoder, OtherCpusTakeThemSilently) {
  for (const char* cpu : {"-cpu:VEXAP53", "-cpu:VEXAR17"}) {
    RunResult run = run_vexaasm(folder_, {cpu, "blocks.s"});
    EXPECT_EQ(run.output.find("ERROR (610)"), std::string::npos) << cpu << "\n" << run.output;
  }
}

}  // namespace
