// PipedOutput: a child's output reaches the listener through the pipe, with
// the tools' warnings and errors counted.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core_test_util.h"
#include "process.h"
#include "xpipedoutput.h"

namespace {

using Collector = coretest::OutputCollector;

}  // namespace

TEST(PipedOutputTest, ChildOutputReachesTheListener) {
    Collector collector;
    PipedOutput pipe;
    pipe.setListener(&collector);
    const int fd = pipe.getWriteHandle();
    ASSERT_GE(fd, 0);
    // Asking again returns the same descriptor and does not open a second pipe.
    EXPECT_EQ(pipe.getWriteHandle(), fd);

    velmora::platform::SpawnOptions options;
    // The doubled backslashes pass "\n" as two characters to printf, which turns them into line
    // ends itself.
    options.argv = {"printf", "a.c(1): WARNING (12) x\\nERROR (3) y\\nWARNING (4) z\\n"};
    options.outputFd = fd;
    options.errorFd = fd;
    auto result = velmora::platform::runProcess(options, 10000);
    ASSERT_TRUE(result.started) << result.error;
    // The reader delivers on its own thread, possibly after the child has exited, so the test
    // polls for up to 200 x 10 ms, or 2 seconds.
    for (int i = 0; i < 200 && collector.get().size() < 40; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(collector.get(), "a.c(1): WARNING (12) x\nERROR (3) y\nWARNING (4) z\n");
    // Markers are counted, not the numbers in parentheses: WARNING (12) and WARNING (4) make 2.
    EXPECT_EQ(pipe.warningCount(), 2);
    EXPECT_EQ(pipe.errorCount(), 1);
}

// Destruction must work when no pipe was opened, and must wake a reader that is waiting on a pipe
// nobody has written to.
TEST(PipedOutputTest, StopsWithoutAPipeOrWithAnIdleOne) {
    { PipedOutput unused; }
    auto idle = std::make_unique<PipedOutput>();
    ASSERT_GE(idle->getWriteHandle(), 0);
    const auto start = std::chrono::steady_clock::now();
    idle.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

namespace {

// Writes the given pieces into the pipe one write at a time, then gives up
// the write end, and waits for the reader to deliver the rest.
std::string passThrough(PipedOutput& pipe, const std::vector<std::string>& pieces) {
    Collector collector;
    pipe.setListener(&collector);
    const int fd = pipe.getWriteHandle();
    for (const std::string& p : pieces) {
        EXPECT_EQ(::write(fd, p.data(), p.size()), static_cast<ssize_t>(p.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // separate reads
    }
    // The reader must have ended before this function returns, because the collector it delivers
    // to is a local.
    EXPECT_TRUE(pipe.stop(3));
    return collector.get();
}

}  // namespace

TEST(PipedOutputTest, MarkersSplitBetweenPiecesAndBytesAfterAZeroCount) {
    PipedOutput pipe;
    // The length is given because construction from the literal alone would stop at the zero byte.
    const std::string zero("a\0b", 3);
    // "WARN" + "ING (1)" makes the one warning and "ERR" + "OR (2)" the first error. The
    // lower-case "error (3)" is not counted, and "ERROR (4)" after the zero byte is the second.
    const std::string text = passThrough(pipe, {"x WARN", "ING (1) y ERR", "OR (2)", zero, "error (3) ERROR (4)"});
    EXPECT_EQ(text, "x WARNING (1) y ERROR (2)" + zero + "error (3) ERROR (4)");
    EXPECT_EQ(pipe.warningCount(), 1);
    EXPECT_EQ(pipe.errorCount(), 2);
    EXPECT_EQ(pipe.threadState(), PipedOutput::ENDED);
}

TEST(PipedOutputTest, EveryByteOfALongOutputArrivesBeforeStopReturns) {
    PipedOutput pipe;
    Collector collector;
    pipe.setListener(&collector);
    velmora::platform::SpawnOptions options;
    options.argv = {"sh", "-c", "i=0; while [ $i -lt 2000 ]; do echo \"line $i WARNING (1)\"; i=$((i+1)); done"};
    options.outputFd = pipe.getWriteHandle();
    auto result = velmora::platform::runProcess(options, 20000);
    ASSERT_TRUE(result.started) << result.error;
    // The child has exited, but part of its output may still be in the pipe. A true result
    // promises that it has been read and delivered.
    EXPECT_TRUE(pipe.stop(3));
    EXPECT_EQ(pipe.warningCount(), 2000);
    std::string expected;
    for (int i = 0; i < 2000; ++i) expected += "line " + std::to_string(i) + " WARNING (1)\n";
    EXPECT_EQ(collector.get(), expected);
}

TEST(PipedOutputTest, StopGivesUpOnAWriterThatStaysAndStillJoins) {
    PipedOutput pipe;
    Collector collector;
    pipe.setListener(&collector);
    const int fd = pipe.getWriteHandle();
    // While this duplicate is open the reader sees no end of file. Stop has to give up after its
    // time limit and return false, yet the thread must still have ended.
    const int stray = ::dup(fd);  // a child that keeps the pipe open
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pipe.stop(1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(pipe.threadState(), PipedOutput::ENDED);
    ::close(stray);
    PipedOutput never;
    EXPECT_FALSE(never.stop(3));  // no pipe was asked for
}
