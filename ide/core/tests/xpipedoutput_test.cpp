// PipedOutput: a child's output reaches the listener through the pipe, with
// the tools' warnings and errors counted.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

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
    EXPECT_EQ(pipe.getWriteHandle(), fd);

    velmora::platform::SpawnOptions options;
    options.argv = {"printf", "a.c(1): WARNING (12) x\\nERROR (3) y\\nWARNING (4) z\\n"};
    options.outputFd = fd;
    options.errorFd = fd;
    auto result = velmora::platform::runProcess(options, 10000);
    ASSERT_TRUE(result.started) << result.error;
    for (int i = 0; i < 200 && collector.get().size() < 40; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(collector.get(), "a.c(1): WARNING (12) x\nERROR (3) y\nWARNING (4) z\n");
    EXPECT_EQ(pipe.warningCount(), 2);
    EXPECT_EQ(pipe.errorCount(), 1);
}

TEST(PipedOutputTest, StopsWithoutAPipeOrWithAnIdleOne) {
    { PipedOutput unused; }
    auto idle = std::make_unique<PipedOutput>();
    ASSERT_GE(idle->getWriteHandle(), 0);
    const auto start = std::chrono::steady_clock::now();
    idle.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}
