// The trace data (fetching, clearing, views and listeners), the trace
// registry over it, and the trace text files.
#include <fstream>

#include "trace_fixture.h"
#include "traceconfig.h"
#include "tracefilters.h"

using namespace tracetest;

namespace {

// The count is never reset, so the expected values in the tests are running totals.
struct CountingListener : ITraceDataListener {
    int told = 0;
    void traceDataChanged() override { ++told; }
};

// Helpers for files in the work folder, which start() creates for a setup with a project. Writing
// in binary mode keeps line ends such as \r\n exactly as the test gives them.
class TraceDataTest : public TraceTest {
protected:
    std::string read(const std::string& path) { return targettest::readText(path); }
    std::string path(const std::string& name) { return (env.install.root / "work" / name).string(); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(path(name), std::ios::binary) << text;
    }
};

}  // namespace

TEST_F(TraceDataTest, RegistryMakesOneDataOfTheCurrentFamily) {
    start();
    TraceRegistry* registry = TraceRegistry::acquire();
    // The registry makes the data on the first getTraceData call, not on acquire, and then hands
    // out the same object. The family must therefore be set before that first call.
    EXPECT_FALSE(registry->hasTraceData());
    TraceData* data = registry->getTraceData();
    EXPECT_EQ(registry->getTraceData(), data);
    EXPECT_EQ(data->getFilter()->getName(), "raw");
    EXPECT_NE(dynamic_cast<PellaIceFilterRaw*>(data->getFilter()), nullptr);
    EXPECT_EQ(data->frameSize(), 16);
    // A full Pella trace is 65536 frames, one more than a 16-bit number can hold; the Tirra limit
    // is 65535.
    EXPECT_EQ(data->maxFrames(), 0x10000);
    EXPECT_TRUE(data->isEmpty());
    EXPECT_EQ(data->frameCount(), 0u);
    TraceRegistry::release();
}

TEST_F(TraceDataTest, TirraData) {
    TraceSetup setup;
    setup.group = "Tirra";
    start(setup);
    // Declared after start(), so the data is made for the chosen family. As a local it is released
    // before TearDown stops the environment.
    TraceDataRef data;
    EXPECT_EQ(data->frameSize(), 8);
    EXPECT_EQ(data->maxFrames(), 0xFFFF);
    EXPECT_NE(dynamic_cast<TirraIceFilterRaw*>(data->getFilter()), nullptr);
}

TEST_F(TraceDataTest, OtherFamiliesHaveNoTrace) {
    TraceSetup setup;
    setup.group = "Draxi";
    start(setup);
    TraceDataRef data;
    CountingListener listener;
    // The data object exists even without a trace family and still accepts listeners; it only
    // lacks a view and a frame layout, so sizes are 0 and fetching, rows and saving return false.
    data->addListener(&listener);
    EXPECT_EQ(data->getFilter(), nullptr);
    EXPECT_EQ(data->traceFrame(), nullptr);
    EXPECT_EQ(data->frameSize(), 0);
    EXPECT_EQ(data->maxFrames(), 0);
    EXPECT_FALSE(data->upload(-1, false));
    TraceRows rows;
    EXPECT_FALSE(data->getRow(rows));
    EXPECT_EQ(data->frameCount(), 0u);
    data->setFilterByName("raw");  // installs none, and always tells
    EXPECT_EQ(listener.told, 1);
    EXPECT_FALSE(data->saveToFile((env.install.root / "none").string(), true, true));
    EXPECT_FALSE(fs::exists(env.install.root / "none.txt"));
    data->removeListener(&listener);
}

TEST_F(TraceDataTest, UploadTellsTheListenersOnlyWhenItRanToItsEnd) {
    start();
    TraceDataRef data;
    CountingListener listener;
    // Only null is refused. Adding a listener twice succeeds both times but registers it once, and
    // removing one that was never added also returns true.
    EXPECT_FALSE(data->addListener(nullptr));
    EXPECT_TRUE(data->addListener(&listener));
    EXPECT_TRUE(data->addListener(&listener));
    debugger.pellaFrames = join({pellaFrame(1, 0, 10), pellaFrame(2, 0, 11)});
    ASSERT_TRUE(data->upload(-1, false));
    EXPECT_EQ(listener.told, 1);  // once, though added twice
    EXPECT_EQ(data->frameCount(), 2u);
    // An upload without a session fails, yet the two frames fetched before are gone. The listeners
    // are not told of that, so the count stays at 1.
    debugger.session = false;
    EXPECT_FALSE(data->upload(-1, false));
    EXPECT_TRUE(data->isEmpty());
    EXPECT_EQ(listener.told, 1);
    EXPECT_TRUE(data->removeListener(&listener));
    CountingListener stranger;
    EXPECT_TRUE(data->removeListener(&stranger));
    EXPECT_FALSE(data->removeListener(nullptr));
}

TEST_F(TraceDataTest, FilterChangesTellByName) {
    start();
    TraceDataRef data;
    CountingListener listener;
    data->addListener(&listener);
    data->setFilterByName("disasm");
    EXPECT_EQ(listener.told, 1);
    EXPECT_EQ(data->getFilter()->getName(), "disasm");
    data->setFilterByName("raw");
    EXPECT_EQ(listener.told, 2);
    // Same name, or a name of no view (which installs "raw"): not told.
    data->setFilterByName("RAW");
    data->setFilterByName("nothing");
    EXPECT_EQ(listener.told, 2);
    EXPECT_EQ(data->getFilter()->getName(), "raw");
    // Views are compared by name, not by object, so a new view that is also called "raw" counts as
    // no change.
    data->setFilter(new PellaIceFilterRaw());
    EXPECT_EQ(listener.told, 2);
    // The data keeps a plain pointer, and the listener, declared later, is destroyed before the
    // data is released, so it has to be taken off first.
    data->removeListener(&listener);
}

TEST_F(TraceDataTest, ClearSendsTheThreeRequestsOnlyInAStoppedSession) {
    start();
    TraceDataRef data;
    CountingListener listener;
    data->addListener(&listener);
    debugger.pellaFrames = join({pellaFrame(1, 0, 10)});
    ASSERT_TRUE(data->upload(-1, false));
    // Drops the requests made by the upload, so that the comparison below sees only those of
    // clear(), in their order.
    debugger.requests.clear();
    data->clear();
    EXPECT_TRUE(data->isEmpty());
    EXPECT_EQ(debugger.requests, (std::vector<std::string>{"reset", "apply", "download"}));
    EXPECT_EQ(listener.told, 2);
    // The first pass has a session with a running target, the second no session at all. Neither
    // may send a request, but both still tell the listener, which takes the total from 2 to 4.
    for (int c = 0; c < 2; ++c) {
        debugger.session = c == 0;
        debugger.running = c == 0;
        debugger.requests.clear();
        data->clear();
        EXPECT_TRUE(debugger.requests.empty());
    }
    EXPECT_EQ(listener.told, 4);
    data->removeListener(&listener);
}

TEST_F(TraceDataTest, FileNamesGetTxtWhenTheyHaveNoExtension) {
    start();
    TraceDataRef data;
    // The dot in this folder's name must not pass for an extension, so "a.folder/trace" still gets
    // .txt. A name ending in a bare dot gets "txt" after it, not a second dot.
    fs::create_directories(env.install.root / "work" / "a.folder");
    const struct {
        const char* given;
        const char* written;
    } cases[] = {{"trace", "trace.txt"},
                 {"trace.", "trace.txt"},
                 {"trace.dat", "trace.dat"},
                 {"a.folder/trace", "a.folder/trace.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ASSERT_TRUE(data->saveToFile(path(c.given), false, true));
        EXPECT_TRUE(fs::exists(path(c.written)));
        EXPECT_EQ(read(path(c.written)), "");  // an empty trace, an empty file
    }
    // A backslash also ends the folder part.
    ASSERT_TRUE(data->saveToFile(path("b.dir\\trace"), false, true));
    EXPECT_TRUE(fs::exists(path("b.dir\\trace.txt")));
}

TEST_F(TraceDataTest, RawSaveAndLoadRoundTrip) {
    start();
    TraceDataRef data;
    std::vector<std::uint8_t> frames;
    for (int i = 0; i < 300; ++i) {
        auto f = pellaFrame(static_cast<std::uint32_t>(i % 8), static_cast<std::uint32_t>(i * 7),
                            static_cast<std::uint32_t>(i * 1000003));
        // Byte 6 lies outside every field that pellaFrame sets, so the round trip also covers bits
        // without a known field. The value wraps after 255: frame 299 gets 43.
        f[6] = static_cast<std::uint8_t>(i);
        frames.insert(frames.end(), f.begin(), f.end());
    }
    debugger.pellaFrames = frames;
    ASSERT_TRUE(data->upload(-1, false));
    ASSERT_TRUE(data->saveToFile(path("raw"), false, true));
    const std::string text = read(path("raw.txt"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 300);
    // One line is 32 hex digits for 16 bytes plus the newline, 33 characters in all.
    EXPECT_EQ(text.substr(0, 33),
              TraceUtils::bytesToHex(std::vector<std::uint8_t>(frames.begin(), frames.begin() + 16)) + "\n");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // Emptying the trace first proves that the bytes compared below come from the file. The
    // listener is added afterwards, so it counts the load alone.
    data->clear();
    CountingListener listener;
    data->addListener(&listener);
    ASSERT_TRUE(data->loadFromFile(path("raw.txt")));
    EXPECT_EQ(listener.told, 1);
    EXPECT_EQ(data->frameBytes(), frames);
    data->removeListener(&listener);
}

TEST_F(TraceDataTest, LoadingReadsEveryLineAsHexPairs) {
    start();
    TraceDataRef data;
    CountingListener listener;
    data->addListener(&listener);
    // The lines give 01 02, then 0A 0B 0C, then nothing, then 00, since a pair with a character
    // that is no hex digit reads as zero. These six bytes are less than one 16-byte frame, so the
    // frame count is 0, but the listener is still told.
    write("pairs", "0102\r\n0A0b0C\n\nq1");
    ASSERT_TRUE(data->loadFromFile(path("pairs")));
    EXPECT_EQ(data->frameBytes(), (std::vector<std::uint8_t>{0x01, 0x02, 0x0A, 0x0B, 0x0C, 0x00}));
    EXPECT_EQ(data->frameCount(), 0u);  // a partial frame counts nothing
    EXPECT_EQ(listener.told, 1);
    // A file that cannot be read: false, the trace as it was, no one told.
    EXPECT_FALSE(data->loadFromFile(path("missing")));
    EXPECT_FALSE(data->loadFromFile((env.install.root / "work").string()));
    EXPECT_EQ(data->frameBytes().size(), 6u);
    EXPECT_EQ(listener.told, 1);
    data->removeListener(&listener);
}

TEST_F(TraceDataTest, TableSaveWithAndWithoutTimeStamps) {
    start();
    TraceDataRef data;
    // The stamps are 10 and 20, so the first row shows the 10 ticks up to the next frame as
    // 10.00000 microseconds. The last row has no later stamp to measure to and shows 0.00000.
    // Opcode and NOP come from the fake debugger's default listing.
    debugger.pellaFrames = join({pellaFrame(2, 0x100, 10), pellaFrame(1, 0x102, 20)});
    ASSERT_TRUE(data->upload(-1, false));
    data->setFilterByName("disasm");
    ASSERT_TRUE(data->saveToFile(path("disasm"), true, true));
    EXPECT_EQ(read(path("disasm.txt")),
              "PC\tOpcode\tInstruction\tClock Cycles\tTime(uS)\n\n"
              "C#000100\t00\tNOP\t10\t10.00000\n"
              "C#000102\t00\tNOP\t20\t0.00000\n");
    // Without time stamps the Clock Cycles column disappears, while the time column stays and
    // reads zero. The second save also replaces the file of the first.
    ASSERT_TRUE(data->saveToFile(path("disasm"), true, false));
    EXPECT_EQ(read(path("disasm.txt")),
              "PC\tOpcode\tInstruction\tTime(uS)\n\n"
              "C#000100\t00\tNOP\t0.00000\n"
              "C#000102\t00\tNOP\t0.00000\n");
    // The unfiltered view keeps its one column; the stamps are blanked.
    data->setFilterByName("unfiltered");
    ASSERT_TRUE(data->saveToFile(path("frames"), true, false));
    const std::string text = read(path("frames.txt"));
    EXPECT_EQ(text.substr(0, 7), "Frame\n\n");
    // The header takes 7 characters, and the stamp starts at bit 64, which is byte 8 and so hex
    // digit 16 of the frame. Its 32 bits are the 8 digits checked here.
    EXPECT_EQ(text.substr(7 + 16, 8), "00000000");
}

TEST_F(TraceDataTest, AFailedSaveKeepsTheOldFile) {
    start();
    TraceDataRef data;
    write("keep.txt", "old contents\n");
    // Rows that fail (no target frequency for the Pella views).
    debugger.pellaFrames = join({pellaFrame(1, 0, 10)});
    ASSERT_TRUE(data->upload(-1, false));
    // The target is removed only after the upload, so frames are there to save and the failure
    // comes from making the rows.
    env.config->getTargetRegistry()->setCurrentTarget(std::string());
    EXPECT_FALSE(data->saveToFile(path("keep.txt"), true, true));
    EXPECT_EQ(read(path("keep.txt")), "old contents\n");
    // A folder that cannot be written.
    fs::create_directories(path("locked"));
    write("locked/keep.txt", "old\n");
    // Only the folder loses write permission. The file in it could still be opened for writing, so
    // the expected failure means that a save has to create an entry in the folder instead of
    // writing straight into the old file.
    fs::permissions(path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(path("locked").c_str(), W_OK) != 0) {  // not when the tests run as root
        EXPECT_FALSE(data->saveToFile(path("locked/keep.txt"), false, true));
        EXPECT_EQ(read(path("locked/keep.txt")), "old\n");
    }
    // Deleting a file needs write permission on its folder, so it is restored to let the temporary
    // installation be removed.
    fs::permissions(path("locked"), fs::perms::owner_all);
}
