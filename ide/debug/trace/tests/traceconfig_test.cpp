// Frame layouts, the trace configuration and the free functions over the
// CPU family, the active project and its debug tool.
#include "trace_fixture.h"
#include "traceconfig.h"
#include "traceframe.h"
#include "tracefilter.h"

using namespace tracetest;

namespace {

class TraceConfigTest : public TraceTest {};

}  // namespace

// Layout objects work without an installation, so these two tests use plain TEST and never start
// the environment. A field is a pair of bit offset and width, and names match in any case.
TEST(TraceFrames, Layouts) {
    TirraIceTraceFrame tirra;
    PellaIceTraceFrame pella;
    EXPECT_EQ(tirra.frameSize(), 8);
    EXPECT_EQ(pella.frameSize(), 16);
    EXPECT_EQ(tirra.fieldBits("PROGRAMCOUNTER"), TraceFieldBits(48, 16));
    EXPECT_EQ(pella.fieldBits("ProgramCounter"), TraceFieldBits(96, 16));
    // A name the layout lacks gives the pair 0, 0 instead of an error, so a caller tells it from a
    // real field by the zero width or by hasField.
    EXPECT_EQ(pella.fieldBits("registerdata"), TraceFieldBits(0, 0));
    EXPECT_FALSE(pella.hasField("registerdata"));
    EXPECT_TRUE(tirra.hasField("RegisterData"));
    EXPECT_EQ(pella.fieldBits("regwr"), TraceFieldBits(3, 1));
    EXPECT_EQ(pella.fieldBits("regrd"), TraceFieldBits(4, 1));
    EXPECT_EQ(pella.fieldBits("port4"), TraceFieldBits(112, 8));
    EXPECT_EQ(tirra.fieldBits("timestamp"), TraceFieldBits(32, 32));
}

TEST(TraceFrames, FieldsOfDocumentedFrames) {
    TirraIceTraceFrame tirra;
    // Looks a field up by name and reads it, so the checks below cover the layout's offsets and
    // the bit reader together.
    auto field = [](const ITraceFrame& layout, const std::vector<std::uint8_t>& frame, const char* name) {
        const auto [offset, width] = layout.fieldBits(name);
        return TraceUtils::GetFrameBits(frame, offset, width);
    };
    std::vector<std::uint8_t> frame(8, 0);
    // Bits count from the top bit of byte 0, so byte 2 holds bits 16 to 23 and 0x30 sets bits 18
    // and 19. Both must be set to mark a time-stamp frame; 0x20 and 0x10 below set just one of
    // them.
    frame[2] = 0x30;
    EXPECT_TRUE(isTirraTimestampFrame(frame));
    // The stamp takes bytes 4 to 7 with the highest byte first, so 00 00 12 34 reads as 0x1234.
    frame[4] = 0x00, frame[5] = 0x00, frame[6] = 0x12, frame[7] = 0x34;
    EXPECT_EQ(field(tirra, frame, "timestamp"), 0x1234u);
    frame[2] = 0x20;
    EXPECT_FALSE(isTirraTimestampFrame(frame));
    frame[2] = 0x10;
    EXPECT_FALSE(isTirraTimestampFrame(frame));
    // 0xA5 is 1010 0101: the top two bits give core state 2, the next two give read 1 and write 0.
    // The low four bits, 5, join the next byte, 3C, to form the 12-bit register address 0x53C.
    frame[2] = 0xA5, frame[3] = 0x3C;
    EXPECT_EQ(field(tirra, frame, "corestate"), 2u);
    EXPECT_EQ(field(tirra, frame, "registerread"), 1u);
    EXPECT_EQ(field(tirra, frame, "registerwrite"), 0u);
    EXPECT_EQ(field(tirra, frame, "registeraddress"), 0x53Cu);
    // Two bytes end at bit 15, before the marker bits, so a short frame throws rather than
    // counting as an ordinary one.
    EXPECT_THROW(isTirraTimestampFrame({1, 2}), TraceUtils::Except);

    PellaIceTraceFrame pella;
    std::vector<std::uint8_t> p(16, 0);
    // 0x9D is 1001 1101. Read from the top, bits 0, 3 and 4 are set, and the last three bits, 101,
    // give core state 5; the status field covers the whole byte.
    p[0] = 0x9D;
    const std::pair<const char*, std::uint32_t> expected[] = {
        {"status", 0x9D}, {"tracedetected", 1}, {"tracerestated", 0}, {"triggerin", 0},
        {"regwr", 1},     {"regrd", 1},         {"corestates", 5}};
    for (const auto& [name, value] : expected) EXPECT_EQ(field(pella, p, name), value) << name;
}

TEST_F(TraceConfigTest, FamilyDecidesFramesCountsAndViews) {
    start();
    std::unique_ptr<ITraceFrame> frame(createTraceFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameSize(), 16);
    // The count is fixed by the family current when the configuration was
    // made, with the registry.
    TraceRegistry* registry = TraceRegistry::acquire();
    EXPECT_EQ(registry->getTraceConfig()->eventCount(), 1);
    // Built while Pella is current, so it must still report 1 after the switch, while a
    // configuration built after it reports 4.
    TraceConfig made;
    ASSERT_TRUE(env.cpus()->setCurrentFamilyGroup("Tirra"));
    EXPECT_EQ(made.eventCount(), 1);
    EXPECT_EQ(TraceConfig().eventCount(), 4);
    frame.reset(createTraceFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameSize(), 8);
    ASSERT_TRUE(env.cpus()->setCurrentFamilyGroup("Draxi"));
    EXPECT_EQ(TraceConfig().eventCount(), 0);
    // For a family without trace the factories return null, so callers have to test the pointer
    // before using it.
    EXPECT_EQ(createTraceFrame(), nullptr);
    for (const char* name : {"raw", "disasm", "unfiltered"}) EXPECT_EQ(createTraceFilter(name), nullptr) << name;
    EXPECT_EQ(registry->getTraceConfig()->eventCount(), 1);
    TraceRegistry::release();
}

// Each case switches the family first, because createTraceFilter picks the view class from the
// current family. Only case is forgiven: "raw " with its trailing blank matches nothing and gives
// null. The made column also shows that a view reports its name in lower case, however it was
// asked for.
TEST_F(TraceConfigTest, FilterNamesIgnoreCaseOnly) {
    start();
    const struct {
        const char* group;
        const char* name;
        const char* made;  // the view's name, "" for none
    } cases[] = {{"Pella", "RAW", "raw"},
                 {"Pella", "Disasm", "disasm"},
                 {"Pella", "UNFILTERED", "unfiltered"},
                 {"Pella", "raw ", ""},
                 {"Pella", "", ""},
                 {"Tirra", "raw", "raw"},
                 {"Tirra", "DISASM", "disasm"},
                 {"Tirra", "Unfiltered", "unfiltered"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.name);
        ASSERT_TRUE(env.cpus()->setCurrentFamilyGroup(c.group));
        std::unique_ptr<TraceFilter> filter(createTraceFilter(c.name));
        if (*c.made == 0) {
            EXPECT_EQ(filter, nullptr);
        } else {
            ASSERT_NE(filter, nullptr);
            EXPECT_EQ(filter->getName(), c.made);
        }
    }
    // The Tirra and Pella views of one name are different classes.
    ASSERT_TRUE(env.cpus()->setCurrentFamilyGroup("Tirra"));
    std::unique_ptr<TraceFilter> tirra(createTraceFilter("unfiltered"));
    EXPECT_FALSE(tirra->isSortable());
}

TEST_F(TraceConfigTest, PortsOfTheActiveProjectsCpu) {
    start();
    // The list starts with a marker entry, so the comparison shows that a successful call replaces
    // the contents instead of appending. The CPU description holds "port0, port1, port2", which
    // comes back split at the commas without the blanks.
    std::vector<std::string> ports{"kept"};
    ASSERT_TRUE(getCpuPortList(ports));
    EXPECT_EQ(ports, (std::vector<std::string>{"port0", "port1", "port2"}));
    // Another family leaves the list alone.
    ASSERT_TRUE(env.cpus()->setCurrentFamilyGroup("Tirra"));
    ports = {"kept"};
    EXPECT_FALSE(getCpuPortList(ports));
    EXPECT_EQ(ports, std::vector<std::string>{"kept"});
    ASSERT_TRUE(env.cpus()->setCurrentFamilyGroup("Pella"));
    // No active project: false and an empty list.
    XProjectRegistry* projects = env.config->getProjectRegistry();
    // The two failures differ: a family other than Pella leaves the caller's list as it was, a
    // missing project empties it. The raw project pointer is reset so that nothing uses the
    // released project.
    projects->releaseProject(projects->getActiveProjectPath());
    env.project = nullptr;
    EXPECT_FALSE(getCpuPortList(ports));
    EXPECT_TRUE(ports.empty());
}

TEST_F(TraceConfigTest, RegisterBusAccessOfTheProjectsDebugTool) {
    start();
    EXPECT_FALSE(debugToolHasAccessToRegBus());  // the USB emulator has none
    // An Ethernet emulator has it; the project names its tool.
    XDebugTool* eth = env.config->getDebugToolRegistry()->createToolIn(
        "EthEmulator", (env.install.root / "debugTools").string() + "/", 6, true);
    ASSERT_NE(eth, nullptr);
    Configuration* cfg = env.project->getActiveConfiguration();
    // Creating the tool changes nothing by itself; the answer follows the name in the active
    // configuration's debugtool option. An unknown or empty name gives false, and the true result
    // in between shows that the option is read again at each call.
    ASSERT_TRUE(cfg->setOption("Debugger", "debugtool", "EthEmulator"));
    EXPECT_TRUE(debugToolHasAccessToRegBus());
    ASSERT_TRUE(cfg->setOption("Debugger", "debugtool", "NoSuchTool"));
    EXPECT_FALSE(debugToolHasAccessToRegBus());
    ASSERT_TRUE(cfg->setOption("Debugger", "debugtool", ""));
    EXPECT_FALSE(debugToolHasAccessToRegBus());
}

TEST_F(TraceConfigTest, TargetFrequencyOfTheCurrentTarget) {
    start();
    EXPECT_EQ(tracefilter::targetFrequency(), 2000000);
    // With no current target the frequency is 0, not the earlier 2000000, so the value is looked
    // up at each call. The Pella table rows depend on it and fail without it.
    env.config->getTargetRegistry()->setCurrentTarget(std::string());
    EXPECT_EQ(tracefilter::targetFrequency(), 0);
}
