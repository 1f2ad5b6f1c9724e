// End to end: the example's recorded traces fetched through the test
// driver (tests/obTestDriver.so) over a real target link, viewed, saved and
// loaded; and the independent check that each recorded trace's disassembly
// view lists the instructions the simulator stepped.
#include <fstream>

#include "disassembler.h"
#include "link_source.h"
#include "simrun.h"
#include "sum_trace.h"
#include "trace_fixture.h"
#include "traceconfig.h"
#include "tracefilters.h"
#include "xttargetcomm.h"

using namespace tracetest;
namespace vt = velmora::target;

namespace {

const std::string kData = std::string(VELMORA_TEST_DATA) + "/tests/data/";

// The trace requests of the debugger, over the target's link as the
// debugger core sends them.
class LinkTraceDebugger : public ITraceDebugger {
public:
    explicit LinkTraceDebugger(vt::XtTargetComm& link) : m_link(link), m_source(link) {
        // The disassembler's source is a global setting, so only one object of this class can
        // serve at a time. The destructor's body clears it before m_source is destroyed, which
        // keeps the global pointer from dangling.
        vt::setDisassemblerSource(&m_source);
    }
    ~LinkTraceDebugger() override { vt::setDisassemblerSource(nullptr); }

    bool isSessionActive() override { return m_link.isConnected(); }
    bool isTargetRunning() override { return m_link.runState() == vt::kRunning; }
    void getTraceInfo(bool* flag, std::uint32_t* count) override {
        bool on = false;
        std::uint32_t n = 0;
        // When the link gives no answer both outputs stay as the caller set them. Either pointer
        // may be null if that value is not wanted.
        if (!m_link.getTraceFrameCount(&on, &n)) return;
        if (flag) *flag = on;
        if (count) *count = n;
    }
    void getTraceFrameCount(std::uint16_t& count) override {
        std::uint32_t n = 0;
        if (m_link.getTraceFrameCount(nullptr, &n)) count = static_cast<std::uint16_t>(n);
    }
    void readTraceFrames(std::uint8_t* buffer, std::uint16_t& received, int, std::uint16_t count, std::uint16_t start,
                         std::uint16_t& status) override {
        std::uint32_t delivered = 0;
        // The interface passes the count before the start, the link takes the start before the
        // count. On failure only status is set, to 0, and received keeps its old value.
        if (!m_link.readTraceFrames(buffer, start, count, &delivered)) {
            status = 0;
            return;
        }
        received = static_cast<std::uint16_t>(delivered);
        status = 1;
    }
    void resetTraceBuffer() override { m_link.clearTrace(false); }
    // The event requests do nothing here, since the frames come from the recorded file that
    // connect loads into the driver.
    void applyIceEventControl() override {}
    void downloadIceEvents() override {}
    bool formatAddress(std::uint32_t address, std::string& text) override {
        text = XuString::format("%06X", address);
        return true;
    }
    bool parseAddress(const std::string& text, std::uint32_t& address, int* space) override {
        return m_source.parseAddress(text, address, space);
    }
    bool disassembleAt(const std::string& address, std::string& text, int count) override {
        std::uint32_t first = 0, second = 0;
        // An address without a space prefix is taken as code: "000012" becomes "C#000012". Empty
        // output counts as a failure even when the disassembler reports success.
        const std::string at = address.find('#') == std::string::npos ? "C#" + address : address;
        return vt::disassembleBytes(at, text, count, first, second) && !text.empty();
    }

private:
    vt::XtTargetComm& m_link;
    targettest::LinkSource m_source;
};

// Each test calls connect once and then works with the product's own trace data; steps holds the
// simulator's account of the same program for comparison.
class SumTrace : public TraceTest {
protected:
    void TearDown() override {
        // The debugger goes first, because it refers to the link and its destructor withdraws the
        // disassembler's source. Only then are the disassembler unloaded and the link closed.
        debuggerOverLink.reset();
        vt::unloadDisassembler();
        // The link is null when connect stopped before finding the target.
        if (link) link->disconnect();
        TraceTest::TearDown();
    }

    // The installation with the test driver as the emulator's driver, the
    // trace file loaded into it, connected, the example's image in memory.
    void connect(const std::string& group, const std::string& traceFile, int frameSize) {
        TraceSetup setup;
        setup.group = group;
        start(setup);
        // The test driver is linked in under the file name of the emulator's driver, so the normal
        // connection code loads it without knowing of the test.
        env.install.link("obVexaUsb.so", targettest::buildPath("tests/obTestDriver.so"));
        env.install.link("vexadisasm.so", targettest::buildPath("bin/vexadisasm.so"));
        // The enumerator reports one made-up device, which lets the connection find an emulator
        // without any hardware.
        auto usb = std::make_shared<targettest::FakeUsb>();
        usb->productId = 17;
        usb->serials = {"EMU000123"};
        env.config->getDebugToolRegistry()->setUsbEnumerator(usb);
        // The driver is opened here as well, to reach its test functions. The trace loaded through
        // this handle is the one the link later delivers, so both must reach the same loaded
        // library.
        ASSERT_TRUE(driver.open(targettest::buildPath("tests/obTestDriver.so"))) << driver.error();
        // Clearing first removes the frames and recorded controls an earlier test may have left in
        // the driver.
        driver.function<void (*)()>("obTest_Clear")();
        auto load = driver.function<int (*)(const char*, int)>("obTest_LoadTrace");
        frames = load((kData + traceFile).c_str(), frameSize);
        ASSERT_GT(frames, 0);
        link = vt::XtTargetComm::of(env.config->getTargetRegistry()->getCurrentTarget());
        ASSERT_NE(link, nullptr);
        // A short polling interval and no pause after downloads keep the tests from waiting as
        // they would for a real device.
        link->connectPollMs = 5;
        link->downloadPauseMs = 0;
        ASSERT_EQ(link->connect(true), 0);
        std::string error;
        work = (env.install.root / "work").string();
        fs::create_directories(work);
        image = buildSumImage(work, error);
        ASSERT_FALSE(image.empty()) << error;
        std::vector<velmora::simrun::ImageBlock> blocks;
        ASSERT_TRUE(velmora::simrun::readImage(image, blocks, error)) << error;
        // This is the space that disassembleAt addresses with its "C#" prefix. The image has to be
        // in the target's memory, since the disassembly view reads the instruction bytes from
        // there and not from the trace.
        const int code = link->spaceIdByPrefix("C");
        for (const auto& b : blocks)
            ASSERT_TRUE(link->writeMemory(code, b.address, static_cast<std::uint32_t>(b.bytes.size()), b.bytes.data()));
        // The same image runs on the simulator without the link or the trace code, which is what
        // makes steps an independent reference.
        ASSERT_TRUE(stepImage(targettest::buildPath("bin/vexasim.so"), image, steps, error)) << error;
        debuggerOverLink = std::make_unique<LinkTraceDebugger>(*link);
        setTraceDebugger(debuggerOverLink.get());
    }
    std::vector<std::uint8_t> fileBytes(const std::string& name) {
        std::string text = targettest::readText(kData + name);
        // The file has one frame of hex digits per line. Without the line ends it is one run of
        // digits that converts to the same flat byte sequence as frameBytes.
        XuString::removeChar(text, '\n');
        TraceBytes bytes;
        TraceUtils::hexToBytes(text, bytes);
        return bytes;
    }
    static std::vector<std::string> names(const TraceFilter& f) {
        std::vector<TraceColumn> columns;
        f.getColumns(columns);
        std::vector<std::string> out;
        for (const auto& c : columns) out.push_back(c.name);
        return out;
    }
    // A line end closes a line and does not open another: "a\n\nb\n" gives "a", "" and "b". Empty
    // lines inside the text are kept, which the check of the saved table's second line needs.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            out.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    }
    // Tabs separate cells, so unlike in lines a trailing one does give an empty last cell, and an
    // empty line gives one empty cell.
    static std::vector<std::string> cells(const std::string& line) {
        std::vector<std::string> out;
        std::size_t at = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', at);
            out.push_back(line.substr(at, tab - at));
            if (tab == std::string::npos) return out;
            at = tab + 1;
        }
    }
    // With mergeRuns only neighbouring repeats are joined: 5, 5, 7, 5 gives 5, 7, 5. An address
    // that is reached again later appears again.
    std::vector<std::uint32_t> steppedAddresses(bool mergeRuns) const {
        std::vector<std::uint32_t> out;
        for (const SumStep& s : steps)
            if (!mergeRuns || out.empty() || out.back() != (s.pc & 0xFFFF)) out.push_back(s.pc & 0xFFFF);
        return out;
    }

    velmora::platform::DynamicLibrary driver;
    vt::XtTargetComm* link = nullptr;
    std::unique_ptr<LinkTraceDebugger> debuggerOverLink;
    int frames = 0;
    std::string work, image;
    std::vector<SumStep> steps;
};

}  // namespace

// The committed traces are what the generator makes of the example now.
TEST(SumTraceFiles, AreTheGeneratorsOutput) {
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    const fs::path dir = fs::temp_directory_path() / ("sum-trace-check-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string error;
    const std::string image = buildSumImage(dir.string(), error);
    ASSERT_FALSE(image.empty()) << error;
    std::vector<SumStep> steps;
    ASSERT_TRUE(stepImage(targettest::buildPath("bin/vexasim.so"), image, steps, error)) << error;
    // The steps are in memory by now, so the image is no longer needed.
    fs::remove_all(dir);
    // A lower bound, so that a program halting almost at once is reported here and not only as a
    // difference between long texts.
    ASSERT_GT(steps.size(), 50u);
    EXPECT_EQ(steps.front().pc, 0u);       // the reset address
    EXPECT_EQ(steps.back().opcode, 0x76);  // HALT
    EXPECT_EQ(pellaTraceText(steps), targettest::readText(kData + "pella_sum.trace"));
    EXPECT_EQ(tirraTraceText(steps), targettest::readText(kData + "tirra_sum.trace"));
}

TEST_F(SumTrace, PellaTraceFetchedViewedSavedAndLoaded) {
    connect("Pella", "pella_sum.trace", 16);
    // The generator writes two frames per step, so 180 frames stand for 90 stepped instructions.
    ASSERT_EQ(frames, 180);
    TraceDataRef data;
    ASSERT_TRUE(data->upload(-1, false));
    EXPECT_EQ(data->frameCount(), 180u);
    // Compared before any filter is used: the frames must arrive over the link exactly as the file
    // has them.
    EXPECT_EQ(data->frameBytes(), fileBytes("pella_sum.trace"));

    ASSERT_NE(data->getFilter(), nullptr);
    TraceRows rows;
    ASSERT_TRUE(data->getRow(rows));
    EXPECT_EQ(names(*data->getFilter()),
              (std::vector<std::string>{"CoreStates", "TriggerIn", "TraceStat", "EventStat", "Data", "Address", "PC",
                                        "Port0", "Port1", "Port2", "Clock Cyles", "Time(uS)"}));
    ASSERT_EQ(rows.size(), 180u);
    EXPECT_EQ(rows[0][0], "1st opcode fetch");
    EXPECT_EQ(rows[0][6], "000000");
    EXPECT_EQ(rows[1][0], "CodeMem read");
    EXPECT_EQ(rows[179][11], "-1.00000");  // one stamp unit (1 us at 2 MHz) after the last opcode fetch

    // The disassembly view saved without time stamps.
    data->setFilterByName("disasm");
    // The name is given without an extension; the file read back below is run.txt.
    ASSERT_TRUE(data->saveToFile(work + "/run", true, false));
    const auto table = lines(targettest::readText(work + "/run.txt"));
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(table[0], "PC\tOpcode\tInstruction\tTime(uS)");
    EXPECT_EQ(table[1], "");
    // A heading, an empty line and then one line for each step, with nothing after the last.
    ASSERT_EQ(table.size(), 2 + steps.size());
    const auto first = cells(table[2]);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], "000000");
    EXPECT_FALSE(first[1].empty());
    EXPECT_FALSE(first[2].empty());

    // The independent check: the simulator's steps, in order, with their
    // cycle counts as the clock cycles.
    ASSERT_TRUE(data->getRow(rows));
    ASSERT_EQ(rows.size(), steps.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i][0], XuString::format("%06X", steps[i].pc));
        EXPECT_EQ(rows[i][3], std::to_string(steps[i].cycles));
        // The opcode bytes are written without blanks between them, and the instruction text must
        // not end in padding.
        EXPECT_EQ(rows[i][1].find(' '), std::string::npos);
        EXPECT_NE(rows[i][2].back(), ' ');
    }

    // A raw save loads back as the same frames.
    ASSERT_TRUE(data->saveToFile(work + "/frames", false, true));
    // This has to be a copy, because clearing the data on the next line empties the frames it came
    // from.
    const TraceBytes fetched = data->frameBytes();
    data->clear();  // a stopped session: the emulator's buffer is emptied (268, sub-operation 0)
    EXPECT_TRUE(data->isEmpty());
    char controls[256] = {};
    // The driver keeps a record of the trace controls it was sent. A single line here means that
    // the clear was sent exactly once and that nothing before it, the upload included, sent one.
    driver.function<int (*)(char*, int)>("obTest_TraceControls")(controls, sizeof controls);
    EXPECT_EQ(std::string(controls), "0 0\n");
    // An empty buffer is not an error: the upload succeeds and leaves no frames. This also ensures
    // that the frames compared below come from the file alone.
    ASSERT_TRUE(data->upload(-1, false));
    EXPECT_TRUE(data->isEmpty());
    ASSERT_TRUE(data->loadFromFile(work + "/frames.txt"));
    EXPECT_EQ(data->frameBytes(), fetched);
}

TEST_F(SumTrace, TirraTraceMergesRunsAndStopsAtTimestamps) {
    connect("Tirra", "tirra_sum.trace", 8);
    TraceDataRef data;
    ASSERT_TRUE(data->upload(-1, false));
    EXPECT_EQ(data->frameBytes(), fileBytes("tirra_sum.trace"));
    data->setFilterByName("disasm");
    TraceRows rows;
    ASSERT_TRUE(data->getRow(rows));
    // Repeats at one address are joined, because a frame of this trace carries only the address
    // and cannot show where one pass of a repeating instruction ends and the next begins.
    const auto expected = steppedAddresses(true);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], XuString::format("%06X", expected[i])) << i;
    EXPECT_LT(expected.size(), steps.size());  // LDIR repeats at one address

    // The raw view shows each instruction's first frame with the clock the
    // disassembly view gives it.
    data->setFilterByName("raw");
    TraceRows raw;
    ASSERT_TRUE(data->getRow(raw));
    std::vector<std::string> firstClocks;
    std::string last;
    for (const auto& r : raw)
        if (r[0] == "Instruction" && r[6] != last) {
            firstClocks.push_back(r[8]);
            last = r[6];
        }
    ASSERT_EQ(firstClocks.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][3], firstClocks[i]) << i;

    // With the stop flag: from the newest time-stamp frame that is not the
    // trace's last frame.
    ASSERT_TRUE(data->upload(-1, true));
    ASSERT_FALSE(data->isEmpty());
    // A frame here is 8 bytes, so the first 8 bytes are the first frame, which must be the time
    // stamp itself and not the frame after it.
    EXPECT_TRUE(isTirraTimestampFrame(TraceBytes(data->frameBytes().begin(), data->frameBytes().begin() + 8)));
    // Stamps come 32 frames apart, which bounds what is left. With the 90 steps of the example
    // there are 180 frames and five stamps; the newest stamp stands before the last 20 frames,
    // which leaves 21.
    EXPECT_LT(data->frameCount(), 32u + 2u);
}
