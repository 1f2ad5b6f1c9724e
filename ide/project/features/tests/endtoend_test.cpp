// The features as a new user meets them, with the shipped data: projects
// made, listed and built with the build tree's projtool, and programs that
// use the library's drivers and the kernel run on the simulator (simrun),
// their output compared with what the program must print.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "core_test_util.h"
#include "norbdata.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;
using velmora::platform::RunResult;
using velmora::platform::SpawnOptions;

// Runs the build tree's programs as child processes and judges them by exit code, printed text and
// the files they leave behind. Every helper works in the one folder dir, so a test calls
// newProject first, then changes the project file as plain text with setOption or addMember, and
// then starts projtool, which meets the changes on disk. Programs for the simulator must be built
// before simrun is given their hex file.
class EndToEnd : public ::testing::Test {
protected:
    // The program is named by its full path while the working folder is dir, so relative arguments
    // such as "Debug/uart.hex" resolve inside the test's folder. Error output is merged in, which
    // lets a failed assertion show it through r.output.
    RunResult run(const std::string& program, std::vector<std::string> args) {
        SpawnOptions options;
        options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/" + program};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        options.workDir = dir.path();
        options.mergeErrors = true;
        options.environment = {"VELMORA_CONFIG_HOME=" + dir / "user"};
        return velmora::platform::runProcess(options, 240000);
    }
    RunResult projtool(std::vector<std::string> args) { return run("projtool", std::move(args)); }
    std::string read(const std::string& name) { return coretest::readFile(dir / name); }

    // Sets an option of the Debug configuration in the project file, as a
    // user editing it would.
    void setOption(const std::string& project, const std::string& key, const std::string& value) {
        // Only the text between the Debug configuration's tags is edited, so the same key in
        // another configuration keeps its value. The function returns void because the ASSERT
        // macros need that.
        std::string text = read(project);
        const std::size_t debug = text.find("<configuration name=\"Debug\"");
        ASSERT_NE(debug, std::string::npos);
        const std::size_t end = text.find("</configuration>", debug);
        std::string part = text.substr(debug, end - debug);
        // The key goes into the pattern unescaped and the value into the replacement directly
        // after "$1", so keys must be free of regex characters and values must not contain '$' or
        // start with a digit. With "usenorb" and "true", the opening and closing tags are kept and
        // only the text between them changes.
        const std::regex option("(<option name=\"" + key + "\"[^>]*>)[^<]*(</option>)");
        ASSERT_TRUE(std::regex_search(part, option)) << key;
        part = std::regex_replace(part, option, "$1" + value + "$2", std::regex_constants::format_first_only);
        // The length is that of the old block, since part may have grown or shrunk with the new
        // value.
        text.replace(debug, end - debug, part);
        coretest::writeFile(dir / project, text);
    }
    void addMember(const std::string& project, const std::string& file) {
        std::string text = read(project);
        // The 8 is the length of "<files>" plus its line break. The new entry goes in front of
        // existing members, and the file must already contain that line.
        text.replace(text.find("<files>\n"), 8, "<files>\n<file filter-key=\"\">" + file + "</file>\n");
        coretest::writeFile(dir / project, text);
    }
    // The project must exist before addMember can edit its file, hence the fixed order of the
    // steps.
    void newProject(const std::string& name, const std::string& file, const std::string& source) {
        RunResult r = projtool({"new", name, "Standard", "Executable", "VexaP53"});
        ASSERT_EQ(r.status.code, 0) << r.output;
        dir.write(file, source);
        addMember(name + ".velmoraproj", file);
    }
    static bool has(const RunResult& r, const std::string& text) { return r.output.find(text) != std::string::npos; }

    coretest::FileDir dir;
};

// The three stages share one project, and options set in an earlier stage stay set. The second
// stage relies on the copies the first one made.
TEST_F(EndToEnd, BlinkyUsesTheLibraryThenThePlaceholderThenTheKernel) {
    newProject("blinky", "main.c", "int main(void) { return 0; }\n");
    setOption("blinky.velmoraproj", "usenorb", "true");
    // The list has a leading space, mixed case and a port named twice, and the build below must
    // succeed with it.
    setOption("blinky.velmoraproj", "norbports", " pb,PC,pb");
    setOption("blinky.velmoraproj", "norbuarts", "uart1");

    // Each library source of the CPU's schemes is copied in and a member.
    std::vector<std::string> sources;
    NorbData("VexaP53").getSourceFiles(sources);
    // With an empty list the loops over sources would pass without checking anything.
    ASSERT_FALSE(sources.empty());
    RunResult r = projtool({"files", "blinky.velmoraproj"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    for (const std::string& source : sources) {
        const std::string copy = dir / fs::path(source).filename().string();
        EXPECT_TRUE(has(r, "0 member " + copy + "\n")) << r.output;
        EXPECT_EQ(coretest::readFile(copy), coretest::readFile(source));
    }
    r = projtool({"build", "blinky.velmoraproj"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    EXPECT_TRUE(has(r, "Build succeeded.")) << r.output;
    const std::string makefile = read("Debug/blinky_Debug.mak");
    const std::size_t cflags = makefile.find("CFLAGS =");
    ASSERT_NE(cflags, std::string::npos);
    // The search is limited to the text from "CFLAGS =" to the next blank line, so the folder
    // appearing elsewhere in the makefile does not count.
    EXPECT_NE(makefile.substr(cflags, makefile.find("\n\n", cflags) - cflags).find("$(INCLUDE)/norb"),
              std::string::npos)
        << makefile;
    EXPECT_TRUE(std::regex_search(read("Debug/blinky_Debug.linkcmd"), std::regex("/lib/norb/norb[a-z]+S[TY]D?\\.lib")))
        << read("Debug/blinky_Debug.linkcmd");

    // Not used any more: no members, the copies stay, the build links the
    // placeholder.
    setOption("blinky.velmoraproj", "usenorb", "false");
    r = projtool({"files", "blinky.velmoraproj"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    for (const std::string& source : sources) {
        const std::string copy = dir / fs::path(source).filename().string();
        // The bare path is searched for, not the whole member line, so the copy may not be listed
        // in any form.
        EXPECT_FALSE(has(r, copy)) << r.output;
        EXPECT_TRUE(fs::exists(copy));
    }
    r = projtool({"build", "blinky.velmoraproj"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    EXPECT_TRUE(has(r, "Build succeeded.")) << r.output;
    // The closing quote pins the end of the file name.
    EXPECT_NE(read("Debug/blinky_Debug.linkcmd").find("/lib/norb/libdummy.lib\""), std::string::npos);

    // The kernel: its sources become members, its libraries are linked and
    // the C library's kernel hooks come from it.
    dir.write("main.c", "#include <tavik.h>\nint main(void) { tavik_init(); tavik_start(); return 0; }\n");
    setOption("blinky.velmoraproj", "usetavik", "true");
    // Semicolons separate the components, and a colon separates a component from its feature.
    setOption("blinky.velmoraproj", "tavikcomps", "Timers:Software Timers;Sync:Mailboxes");
    r = projtool({"files", "blinky.velmoraproj"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    EXPECT_TRUE(has(r, "0 member " + dir / "tavikcfg.c\n")) << r.output;
    EXPECT_TRUE(has(r, "0 member " + dir / "taviktmr.c\n")) << r.output;
    // Unlike the two sources above, which are expected in the project folder, this one is listed
    // at its place in the build tree.
    EXPECT_TRUE(has(r, "0 member " + std::string(VELMORA_BUILD_DIR) + "/src/tavik/tavikmbox.c\n")) << r.output;
    r = projtool({"build", "blinky.velmoraproj"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    EXPECT_TRUE(has(r, "Build succeeded.")) << r.output;
    const std::string linkcmd = read("Debug/blinky_Debug.linkcmd");
    EXPECT_NE(linkcmd.find("/lib/tavik/tavik.lib\""), std::string::npos) << linkcmd;
    EXPECT_NE(linkcmd.find("/lib/tavik/tavikdpi.lib\""), std::string::npos) << linkcmd;
    // The unwanted names are given without folder or extension, so any mention of them in the link
    // file fails the test.
    EXPECT_EQ(linkcmd.find("tavikdnpi"), std::string::npos) << linkcmd;
    EXPECT_EQ(linkcmd.find("nokernel"), std::string::npos) << linkcmd;
}

TEST_F(EndToEnd, LibraryDriversRunOnTheSimulator) {
    // Each check prints one of two texts, so the output tells which driver call misbehaved.
    newProject("uart", "main.c", R"(#include <norb.h>

static void say(const char *s)
{
  while (*s)
    uart_putc(UART_0, *s++);
}

int main(void)
{
  norb_init();
  uart_open(UART_0, norb_uart_divisor(115200L));
  port_mode(PORT_B, 0x0F);
  port_write(PORT_B, 0x5A);
  say(port_read(PORT_B) == 0x5A ? "port B reads back 5A\n" : "port B lost its value\n");
  say(port_read(7) == 0 ? "no port 7\n" : "a port 7\n");
  say(uart_ready(UART_0) ? "input waits\n" : "no input\n");
  say("divisor ");
  uart_putc(UART_0, '0' + norb_uart_divisor(115200L));
  say("\n");
  return 0;
}
)");
    setOption("uart.velmoraproj", "usenorb", "true");
    setOption("uart.velmoraproj", "norbports", "PB");
    RunResult r = projtool({"build", "uart.velmoraproj"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    r = run("simrun", {"-driver", "-cpu", "VexaP53", "-uart0", "-", "Debug/uart.hex"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    // 20 MHz / (16 * 115200) rounds to 11: the character after '0' + 10.
    EXPECT_TRUE(has(r, "port B reads back 5A\nno port 7\nno input\ndivisor ;\n")) << r.output;
}

TEST_F(EndToEnd, KernelTasksTakeTurnsOnTheSimulator) {
    // Task a runs first and blocks on the semaphore, which starts at 0. Task b prints b0, raises
    // rounds to 1, gives and yields, so a prints a1. When b has printed b2, rounds becomes 3 and
    // exit(0) ends the program, so main's "return 1" is reached only if tavik_start returns.
    newProject("tasks", "tasks.c", R"(#include <stdio.h>
#include <stdlib.h>
#include <tavik.h>

static char stack_a[256], stack_b[256];
static tavik_sem turn;
static int rounds;

static void task_a(void)
{
  for (;;) {
    tavik_sem_take(&turn);
    printf("a%d ", rounds);
    tavik_yield();
  }
}

static void task_b(void)
{
  for (;;) {
    printf("b%d ", rounds);
    if (++rounds == 3) {
      printf("\nrunning %d of %d\n", tavik_self(), tavik_task_count);
      exit(0);
    }
    tavik_sem_give(&turn);
    tavik_yield();
  }
}

int main(void)
{
  int a, b;
  tavik_init();
  tavik_sem_init(&turn, 0);
  a = tavik_create(task_a, stack_a + sizeof stack_a);
  b = tavik_create(task_b, stack_b + sizeof stack_b);
  printf("tasks %d %d\n", a, b);
  tavik_start();
  return 1;
}
)");
    setOption("tasks.velmoraproj", "usetavik", "true");
    // The program calls the tavik_sem functions, so this feature is selected for it.
    setOption("tasks.velmoraproj", "tavikcomps", "Sync:Semaphores");
    RunResult r = projtool({"build", "tasks.velmoraproj"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    r = run("simrun", {"-driver", "-cpu", "VexaP53", "-uart0", "-", "Debug/tasks.hex"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    // Task a waits for the semaphore b gives; each yields after a line.
    EXPECT_TRUE(has(r, "tasks 0 1\nb0 a1 b1 a2 b2 \nrunning 1 of 8\n")) << r.output;
}

}  // namespace
