// The updaters' read requests and the buffers they fill, over the fake
// debugger's captured trace.
#include "trace_fixture.h"
#include "traceupdater.h"

using namespace tracetest;

namespace {

// Checks which blocks the two updaters request from the debugger and how they assemble them into
// one buffer, oldest frame first. The fake debugger supplies the frames and logs each read as
// "read start count", and upload finds it through setTraceDebugger. Frames carry their own index
// as program counter, so the order and the gaps of a result can be read back from the buffer. The
// request log grows across uploads, so a test clears it before it checks the next one. Pella
// frames take 16 bytes with the counter at bit 96, Tirra frames 8 bytes with it at bit 48.
class Updaters : public ::testing::Test {
protected:
    void SetUp() override { setTraceDebugger(&debugger); }
    // The fake is a member of the fixture, so the global pointer is reset before the fake is
    // destroyed.
    void TearDown() override { setTraceDebugger(nullptr); }
    // n Pella frames whose program counter is their index.
    void capturePella(int n) {
        // Cleared first, so that a second capture in a test replaces the frames and the indexes
        // start at 0 again.
        debugger.pellaFrames.clear();
        for (int i = 0; i < n; ++i) {
            // The program counter is read back as 16 bits, so indexes stay distinct up to a
            // capture of 0x10000 frames.
            const auto f = pellaFrame(2, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i));
            debugger.pellaFrames.insert(debugger.pellaFrames.end(), f.begin(), f.end());
        }
    }
    static std::vector<std::uint32_t> programCounters(const std::vector<std::uint8_t>& buffer, int size, int offset) {
        std::vector<std::uint32_t> out;
        std::vector<std::uint8_t> frame;
        for (unsigned k = 0; k < TraceUtils::frameCount(buffer, static_cast<unsigned>(size)); ++k) {
            TraceUtils::getFrame(buffer, static_cast<unsigned>(size), static_cast<int>(k), frame);
            out.push_back(TraceUtils::GetFrameBits(frame, offset, 16));
        }
        return out;
    }
    // Both ends are included, so range(0, 2) has three entries. The last value must stay below the
    // largest 32-bit number, or the loop condition would hold forever.
    static std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t last) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = first; i <= last; ++i) out.push_back(i);
        return out;
    }
    FakeTraceDebugger debugger;
    std::vector<std::uint8_t> buffer;
};

}  // namespace

TEST_F(Updaters, PellaRequestsAndOrder) {
    PellaIceDataUpdater pella;
    EXPECT_EQ(pella.maxFrames(), 0x10000);
    capturePella(3);
    ASSERT_TRUE(pella.upload(buffer, 10, false));
    // The limit of 10 is cut to the three captured frames. The start counts back from the end of
    // the capture, so start 3 is the oldest frame here.
    EXPECT_EQ(debugger.of("read"), std::vector<std::string>{"read 3 3"});
    EXPECT_EQ(buffer.size(), 48u);
    EXPECT_EQ(programCounters(buffer, 16, 96), range(0, 2));

    debugger.requests.clear();
    // A limit of 0 succeeds without a read and still empties the buffer.
    ASSERT_TRUE(pella.upload(buffer, 0, false));
    EXPECT_TRUE(debugger.of("read").empty());
    EXPECT_TRUE(buffer.empty());

    capturePella(5000);
    debugger.requests.clear();
    ASSERT_TRUE(pella.upload(buffer, -1, false));
    // A read takes at most 4096 frames, which leaves 5000 - 4096 = 904 for the second, starting
    // 904 frames from the end.
    EXPECT_EQ(debugger.of("read"), (std::vector<std::string>{"read 5000 4096", "read 904 904"}));
    EXPECT_EQ(programCounters(buffer, 16, 96), range(0, 4999));

    // A request for fewer than captured: the oldest of them first.
    debugger.requests.clear();
    ASSERT_TRUE(pella.upload(buffer, 4097, false));
    EXPECT_EQ(debugger.of("read"), (std::vector<std::string>{"read 4097 4096", "read 1 1"}));
    // The oldest frame asked for is 5000 - 4097 = 903.
    EXPECT_EQ(programCounters(buffer, 16, 96), range(903, 4999));
}

TEST_F(Updaters, PellaFullBufferAndShortOrFailedReads) {
    PellaIceDataUpdater pella;
    capturePella(0x10000);
    // The limit is above maxFrames() and is cut to 0x10000, which makes 65536 / 4096 = 16 full
    // reads.
    ASSERT_TRUE(pella.upload(buffer, 0x20000, false));
    const auto reads = debugger.of("read");
    ASSERT_EQ(reads.size(), 16u);
    EXPECT_EQ(reads.front(), "read 0 4096");  // 0x10000 as a 16-bit start
    EXPECT_EQ(buffer.size(), 0x100000u);
    EXPECT_EQ(programCounters(buffer, 16, 96).back(), 0xFFFFu);

    // Short reads: start and count still go down by what was asked.
    capturePella(5000);
    debugger.shortBy = 10;
    debugger.requests.clear();
    ASSERT_TRUE(pella.upload(buffer, -1, false));
    EXPECT_EQ(debugger.of("read"), (std::vector<std::string>{"read 5000 4096", "read 904 904"}));
    // Each read brings ten frames fewer than asked, 4086 and 894. The missing ones are not asked
    // for again, and upload still returns true.
    EXPECT_EQ(buffer.size(), 16u * (4086 + 894));
    debugger.shortBy = 0;

    // A failed second read: false, the first read's frames kept.
    FakeTraceDebugger fresh;
    fresh.pellaFrames = debugger.pellaFrames;
    // Reads are counted from 0, so 1 means the second read of this new fake.
    fresh.failReadAt = 1;
    setTraceDebugger(&fresh);
    EXPECT_FALSE(pella.upload(buffer, -1, false));
    EXPECT_EQ(buffer.size(), 16u * 4096);
}

TEST_F(Updaters, NoSessionOrRunningTargetFetchesNothing) {
    PellaIceDataUpdater pella;
    TirraIceDataUpdater tirra;
    capturePella(3);
    debugger.ringPosition = 100;
    // The first pass has no session; the second has a session but a running target.
    for (int c = 0; c < 2; ++c) {
        debugger.session = c == 1;
        debugger.running = c == 1;
        // Filled beforehand, so that an empty buffer afterwards shows that upload clears it even
        // when it fails.
        buffer.assign(5, 1);
        EXPECT_FALSE(pella.upload(buffer, -1, false));
        EXPECT_TRUE(buffer.empty());
        buffer.assign(5, 1);
        EXPECT_FALSE(tirra.upload(buffer, -1, false));
        EXPECT_TRUE(buffer.empty());
    }
    EXPECT_TRUE(debugger.of("read").empty());
    // Without a debugger at all.
    setTraceDebugger(nullptr);
    EXPECT_FALSE(pella.upload(buffer, -1, false));
}

TEST_F(Updaters, TirraBlocksBackFromThePosition) {
    TirraIceDataUpdater tirra;
    EXPECT_EQ(tirra.maxFrames(), 0xFFFF);
    debugger.ringPosition = 1000;
    ASSERT_TRUE(tirra.upload(buffer, -1, false));
    // Here the start is a frame index, not a distance from the end. The newest block comes first,
    // 1000 - 512 = 488, and the rest from 0 is placed before it in the buffer.
    EXPECT_EQ(debugger.of("read"), (std::vector<std::string>{"read 488 512", "read 0 488"}));
    EXPECT_EQ(programCounters(buffer, 8, 48), range(0, 999));

    debugger.requests.clear();
    ASSERT_TRUE(tirra.upload(buffer, 600, false));
    // After the first 512 frames 88 of the 600 are left, so the second block starts at 488 - 88 =
    // 400.
    EXPECT_EQ(debugger.of("read"), (std::vector<std::string>{"read 488 512", "read 400 88"}));
    EXPECT_EQ(programCounters(buffer, 8, 48), range(400, 999));

    // Nothing captured, or a negative limit other than "all".
    debugger.ringPosition = 0;
    debugger.requests.clear();
    ASSERT_TRUE(tirra.upload(buffer, -1, false));
    EXPECT_TRUE(debugger.of("read").empty());
    EXPECT_TRUE(buffer.empty());
    debugger.ringPosition = 1000;
    // Only -1 stands for "all"; -2 succeeds but reads nothing.
    ASSERT_TRUE(tirra.upload(buffer, -2, false));
    EXPECT_TRUE(debugger.of("read").empty());
}

TEST_F(Updaters, TirraWrappedRingReadsBehindThePositionFirst) {
    TirraIceDataUpdater tirra;
    debugger.ringPosition = 100;
    // With this flag set the ring counts as wrapped, so the frames behind the position are valid
    // as well and are older than those before it.
    debugger.traceFlag = true;
    ASSERT_TRUE(tirra.upload(buffer, -1, false));
    const auto reads = debugger.of("read");
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(reads[0], "read 0 100");
    // The older part is read backwards from its end: 0xFFFF - 512 = 0xFDFF.
    EXPECT_EQ(reads[1], std::to_string(0xFDFF).insert(0, "read ") + " 512");
    // The older part has 0xFFFF - 101 = 65434 frames, that is 127 full blocks and a last one of
    // 410.
    EXPECT_EQ(reads.back(), "read 101 " + std::to_string((0xFFFF - 101) % 512));
    // Oldest first: the frames after the position, then those before it;
    // the frame at the position and the one at 0xFFFF are never read.
    std::vector<std::uint32_t> expected = range(101, 0xFFFE);
    const auto before = range(0, 99);
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(programCounters(buffer, 8, 48), expected);
}

TEST_F(Updaters, TirraStopsAtTheNewestTimestampFrame) {
    TirraIceDataUpdater tirra;
    debugger.ringPosition = 1000;
    // Block (488, 512): its frames 510 and 200 are time-stamp frames.
    debugger.ringFrame = [](int index) {
        if (index == 488 + 510 || index == 488 + 200) return tirraStamp(static_cast<std::uint32_t>(index));
        return tirraFrame(1, static_cast<std::uint32_t>(index));
    };
    ASSERT_TRUE(tirra.upload(buffer, -1, true));
    EXPECT_EQ(debugger.of("read"), std::vector<std::string>{"read 488 512"});
    // The search runs from the newest end, so frame 510 wins over 200. Frames 510 and 511 stay, 2
    // * 8 = 16 bytes.
    ASSERT_EQ(buffer.size(), 16u);
    EXPECT_TRUE(isTirraTimestampFrame(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 8)));

    // The trace's newest frame is never the cut point: with only frame 511
    // a time-stamp frame, the search goes on into the next block.
    debugger.ringFrame = [](int index) {
        if (index == 999 || index == 100) return tirraStamp(static_cast<std::uint32_t>(index));
        return tirraFrame(1, static_cast<std::uint32_t>(index));
    };
    debugger.requests.clear();
    ASSERT_TRUE(tirra.upload(buffer, -1, true));
    // Index 999 is frame 511 of the first block, so the cut falls at index 100 in the second.
    EXPECT_EQ(debugger.of("read"), (std::vector<std::string>{"read 488 512", "read 0 488"}));
    EXPECT_EQ(buffer.size(), 8u * (900));  // frames 100 to 999

    int found = -1;
    EXPECT_FALSE(TirraIceDataUpdater::findLastTimestampFrame(buffer, -1, found));
    EXPECT_FALSE(TirraIceDataUpdater::findLastTimestampFrame({}, 5, found));
    // A start beyond the 900 frames is moved to the last one. This search does accept the newest
    // frame, 899, so it is upload that leaves it out.
    EXPECT_TRUE(TirraIceDataUpdater::findLastTimestampFrame(buffer, 5000, found));
    EXPECT_EQ(found, 899);
}

TEST_F(Updaters, TirraFailedReadKeepsTheBlocksPlaced) {
    TirraIceDataUpdater tirra;
    debugger.ringPosition = 1000;
    debugger.failReadAt = 1;
    EXPECT_FALSE(tirra.upload(buffer, -1, false));
    // Blocks arrive newest first, so a failure keeps the newest frames. The Pella updater keeps
    // the oldest ones.
    EXPECT_EQ(programCounters(buffer, 8, 48), range(488, 999));
}
