// The six views over small frame buffers with documented results.
#include "trace_fixture.h"
#include "traceconfig.h"
#include "tracefilters.h"

using namespace tracetest;

namespace {

// Runs the Pella and Tirra trace filters over hand-built frame buffers and compares the cells they
// return. A test first calls start() or useTirra(), then builds its filters, hands getRows a byte
// buffer of joined frames and checks the rows it fills. The rows member is reused by later getRows
// calls in the same test, so those calls also show that old content is replaced. The helpers find
// cells by column name, which ties the checks to the columns the filter itself reports.
class Filters : public TraceTest {
protected:
    std::vector<std::string> columnNames(const TraceFilter& f) {
        std::vector<TraceColumn> columns;
        f.getColumns(columns);
        std::vector<std::string> names;
        for (const auto& c : columns) names.push_back(c.name);
        return names;
    }
    // The cells of one column.
    std::vector<std::string> column(const TraceFilter& f, const TraceRows& rows, const std::string& name) {
        const auto names = columnNames(f);
        const auto at = std::find(names.begin(), names.end(), name);
        std::vector<std::string> out;
        // An unknown column gives an empty vector, so a comparison with expected cells fails
        // instead of indexing past a row.
        if (at == names.end()) return out;
        // The index comes from the header, so every row must have a cell at that place. Tests that
        // expect rows without cells compare the rows directly.
        for (const auto& r : rows) out.push_back(r[static_cast<std::size_t>(at - names.begin())]);
        return out;
    }
    void useTirra() {
        TraceSetup setup;
        setup.group = "Tirra";
        start(setup);
    }
    TraceRows rows;
};

}  // namespace

TEST_F(Filters, SmallAnswersOfEveryView) {
    start();
    PellaIceFilterUnfiltered pu;
    // The Tirra views are built under the default setup too; the answers checked here do not need
    // useTirra().
    TirraIceFilterUnfiltered tu;
    PellaIceFilterDisasm pd;
    TirraIceFilterDisasm td;
    PellaIceFilterRaw pr;
    TirraIceFilterRaw tr;
    // The numbers are positions in the view's column list, and -1 means that it has no such
    // column. In the Tirra raw view, for example, "PC" is entry 6 and "Clocks" entry 8.
    const struct {
        TraceFilter* f;
        const char* name;
        int sort, pc, stamp;
        bool sortable;
    } cases[] = {{&pu, "unfiltered", 0, 0, -1, true}, {&tu, "unfiltered", 0, 0, -1, false},
                 {&pd, "disasm", 3, 0, 3, true},      {&td, "disasm", 3, 0, 3, true},
                 {&pr, "raw", 10, 6, 10, true},       {&tr, "raw", 8, 6, 8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.f->getName(), c.name);
        EXPECT_EQ(c.f->getSortColumn(), c.sort);
        EXPECT_EQ(c.f->getPcColumn(), c.pc);
        EXPECT_EQ(c.f->getTimestampColumn(), c.stamp);
        EXPECT_EQ(c.f->isSortable(), c.sortable);
        // An empty buffer: no rows, true (a target clock is there).
        TraceRows none{{"x"}};
        // The vector goes in with one row, so an empty result shows that getRows drops what the
        // caller left there.
        EXPECT_TRUE(c.f->getRows(none, {}, {}));
        EXPECT_TRUE(none.empty());
    }
    EXPECT_EQ(pd.getTimeColumn(), 4);
    EXPECT_EQ(pr.getTimeColumn(), 11);
    EXPECT_EQ(columnNames(pd), (std::vector<std::string>{"PC          ", "Opcode  ", "Instruction             ",
                                                         "Clock Cycles", "Time(uS)"}));
    // Names are compared exactly, trailing blanks included: "PC" does not find the padded header,
    // so a lookup must use the padded name.
    EXPECT_EQ(tracefilter::columnIndex(std::vector<TraceColumn>{{"PC          ", 7}}, "PC"), -1);
    EXPECT_EQ(columnNames(td), (std::vector<std::string>{"PC", "Opcode", "Instruction", "Clocks"}));
    EXPECT_EQ(columnNames(tr), (std::vector<std::string>{"Core State", "RR", "RW", "Reg Addr", "Reg Data", "Flags",
                                                         "PC", "SP", "Clocks"}));
    EXPECT_EQ(tracefilter::hexFormat(2), "%02X");
    EXPECT_EQ(tracefilter::hexText(0xA, 0), "A");
    // The width is a minimum and cuts nothing off: 0x12345 keeps its five digits at width 4.
    EXPECT_EQ(tracefilter::hexText(0x12345, 4), "12345");
    EXPECT_EQ(pd.addressFromCell("C#00012A"), 0x12Au);
    // Text that holds no address gives 0, which a caller cannot tell from a real address 0.
    EXPECT_EQ(pd.addressFromCell("nonsense"), 0u);
}

TEST_F(Filters, UnfilteredRowsAndBlanking) {
    start();
    PellaIceFilterUnfiltered pella;
    auto buffer = join({pellaFrame(1, 0x1234, 0xAABBCCDD), pellaFrame(2, 2, 2), pellaFrame(3, 3, 3)});
    buffer.push_back(0x55);  // a partial frame
    // The buffer has 3 * 16 + 1 = 49 bytes; the odd byte gives no row and is no failure.
    ASSERT_TRUE(pella.getRows(rows, buffer, {}));
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[0].size(), 1u);
    EXPECT_EQ(rows[0][0].size(), 32u);
    EXPECT_EQ(pella.addressFromCell(rows[0][0]), 0x1234u);
    // Two digits stand for one byte, so characters 16 to 23 are bytes 8 to 11, where the stamp
    // lies.
    EXPECT_EQ(rows[0][0].substr(16, 8), "AABBCCDD");
    ASSERT_TRUE(pella.getRows(rows, buffer, {"timestamp"}));
    EXPECT_EQ(rows[0][0].substr(16, 8), "00000000");
    // A name the prototype frame does not know fails at the first frame.
    EXPECT_FALSE(pella.getRows(rows, buffer, {"registerdata"}));
    // The same unknown name passes with an empty buffer, because no frame is reached that could
    // reject it.
    EXPECT_TRUE(pella.getRows(rows, {}, {"registerdata"}));

    TirraIceFilterUnfiltered tirra;
    const auto t = join({tirraFrame(1, 0x4321), tirraStamp(0x1234)});
    // Unlike the Pella view, this one accepts a name it does not know.
    ASSERT_TRUE(tirra.getRows(rows, t, {"timestamp", "nothing"}));
    ASSERT_EQ(rows.size(), 2u);
    // The time-stamp frame keeps its 1234 although "timestamp" was to be blanked. The 30 in the
    // third byte sets bits 18 and 19.
    EXPECT_EQ(rows[1][0], "0000300000001234");
    EXPECT_EQ(tirra.addressFromCell(rows[0][0]), 0x4321u);
}

TEST_F(Filters, PellaDisasmTimesFromTheLastOpcodeFetch) {
    start();
    PellaIceFilterDisasm f;
    ASSERT_TRUE(
        f.getRows(rows, join({pellaFrame(1, 0x100, 90), pellaFrame(2, 0x101, 95), pellaFrame(1, 0x102, 100)}), {}));
    // The frame with state 2 is no opcode fetch, so three frames give two rows.
    ASSERT_EQ(rows.size(), 2u);
    // The time is the distance to the last opcode fetch: 100 - 90 = 10 clocks, shown as 10.00000
    // because one clock is one microsecond in this setup.
    EXPECT_EQ(rows[0], (TraceRow{"C#000100", "00", "NOP", "90", "10.00000"}));
    EXPECT_EQ(rows[1], (TraceRow{"C#000102", "00", "NOP", "100", "0.00000"}));

    // No opcode fetch: one row of frame 0's address and stamp.
    ASSERT_TRUE(f.getRows(rows, join({pellaFrame(2, 0x200, 5), pellaFrame(3, 0x201, 9)}), {}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (TraceRow{"C#000200", "00", "NOP", "5", "0.00000"}));

    // A stamp with every bit set.
    ASSERT_TRUE(f.getRows(rows, join({pellaFrame(1, 0x300, 0xFFFFFFFF)}), {}));
    EXPECT_EQ(rows[0][3], "N/A");

    // The disassembler's text: line ends and bars removed, tokens joined
    // by one blank; fewer than three tokens, or none, leave empty cells.
    debugger.listings[0x400] = "000400  3E2A|  LD   A,%2A \r\n";
    debugger.listings[0x402] = "000402 76";
    debugger.disassembleAll = false;
    ASSERT_TRUE(f.getRows(rows, join({pellaFrame(1, 0x400, 1), pellaFrame(1, 0x402, 2), pellaFrame(1, 0x404, 3)}), {}));
    ASSERT_EQ(rows.size(), 3u);
    // The last fetch is the frame with stamp 3, so the time is 3 - 1 = 2. That frame still serves
    // as the reference although its own row stays empty.
    EXPECT_EQ(rows[0], (TraceRow{"C#000400", "3E2A", "LD A,%2A", "1", "2.00000"}));
    // Two tokens are too few, and then the address, clock and time cells are left empty as well.
    EXPECT_EQ(rows[1], TraceRow(5));
    EXPECT_EQ(rows[2], TraceRow(5));

    // No target clock: false, no rows.
    env.config->getTargetRegistry()->setCurrentTarget(std::string());
    // rows still holds three rows from the call before, so the failing call must clear them.
    EXPECT_FALSE(f.getRows(rows, join({pellaFrame(1, 0x100, 90)}), {}));
    EXPECT_TRUE(rows.empty());
}

TEST_F(Filters, TirraDisasmMergesRunsAndCountsClocks) {
    useTirra();
    TirraIceFilterDisasm f;
    ASSERT_TRUE(
        f.getRows(rows, join({tirraFrame(1, 0x10), tirraFrame(1, 0x10), tirraFrame(1, 0x12), tirraStamp(0x500)}), {}));
    ASSERT_EQ(rows.size(), 2u);
    // The stamp 0x500 belongs to the frame right before it, and each frame further back is one
    // less: 0x4FF for the second frame and 0x4FE for the first. The merged row shows the first
    // frame's count.
    EXPECT_EQ(rows[0], (TraceRow{"C#000010", "00", "NOP", "000004FE"}));
    EXPECT_EQ(rows[1], (TraceRow{"C#000012", "00", "NOP", "00000500"}));
    // Other core states add no rows but count clocks; an instruction shows
    // its first frame's clock, "N/A" when no time-stamp frame follows it.
    ASSERT_TRUE(f.getRows(rows,
                          join({tirraFrame(1, 0x10), tirraFrame(0, 0x99), tirraFrame(2, 0x98), tirraFrame(1, 0x12),
                                tirraStamp(0x100), tirraFrame(1, 0x14)}),
                          {}));
    ASSERT_EQ(rows.size(), 3u);
    // Counting back from 0x100 at the frame for 0x12, the two frames without rows take 0xFF and
    // 0xFE, which leaves 0xFD for the first. The last frame has no stamp behind it.
    EXPECT_EQ(column(f, rows, "Clocks"), (std::vector<std::string>{"000000FD", "00000100", "N/A"}));
    EXPECT_EQ(column(f, rows, "PC"), (std::vector<std::string>{"C#000010", "C#000012", "C#000014"}));
    // Without a connected target (no disassembly) the rows stay, empty.
    debugger.disassembleAll = false;
    ASSERT_TRUE(f.getRows(rows, join({tirraFrame(1, 0x10)}), {}));
    // The row keeps its place with four empty cells, so the number of rows does not depend on the
    // disassembler.
    EXPECT_EQ(rows, (TraceRows{TraceRow(4)}));
}

TEST_F(Filters, PellaRawColumnsFollowThePortsAndTheDebugTool) {
    start();
    PellaIceFilterRaw f;
    EXPECT_EQ(columnNames(f),
              (std::vector<std::string>{"CoreStates", "TriggerIn", "TraceStat", "EventStat", "Data", "Address", "PC",
                                        "Port0", "Port1", "Port2", "Clock Cyles", "Time(uS)"}));
    // An Ethernet emulator sees the register bus.
    ASSERT_NE(env.config->getDebugToolRegistry()->createToolIn("Eth", (env.install.root / "debugTools").string() + "/",
                                                               6, true),
              nullptr);
    env.project->getActiveConfiguration()->setOption("Debugger", "debugtool", "Eth");
    // The filter was built before the debug tool was changed; buildColumns makes it work out its
    // columns again for the new tool.
    f.buildColumns();
    const auto names = columnNames(f);
    // The size is asserted first because the next checks index the list directly.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[1], "RegRd");
    EXPECT_EQ(names[2], "RegWr");
}

TEST_F(Filters, PellaRawPortNamesInTheirOrder) {
    TraceSetup setup;
    setup.ports = "serial, port2, PORT4, port2";
    start(setup);
    PellaIceFilterRaw f;
    auto names = columnNames(f);
    const std::vector<std::string> tail(names.begin() + 6, names.end());
    // "serial" is no port column and is dropped, "PORT4" is accepted in any case and shown as
    // "Port4", and the repeated port2 keeps both its places. The list is not sorted.
    EXPECT_EQ(tail, (std::vector<std::string>{"PC", "Port2", "Port4", "Port2", "Clock Cyles", "Time(uS)"}));
}

TEST_F(Filters, PellaRawCellsAndTimes) {
    start();
    PellaIceFilterRaw f;
    // Stamps 10 (state 2), 20 (state 1), 26 (state 3), 30 (state 2).
    auto frames =
        join({pellaFrame(2, 0x10, 10), pellaFrame(1, 0x11, 20), pellaFrame(3, 0x12, 26), pellaFrame(2, 0x13, 30)});
    ASSERT_TRUE(f.getRows(rows, frames, {}));
    ASSERT_EQ(rows.size(), 4u);
    // The reference is the fetch with stamp 20: 20 - 10 gives 10, and 26 gives -6. Cells up to the
    // fetch are padded to ten characters, while those after it get a minus sign and no padding.
    EXPECT_EQ(column(f, rows, "Time(uS)"),
              (std::vector<std::string>{"  10.00000", "   0.00000", "-6.00000", "-10.00000"}));
    EXPECT_EQ(column(f, rows, "Clock Cyles"), (std::vector<std::string>{"10", "20", "26", "30"}));
    EXPECT_EQ(column(f, rows, "CoreStates"),
              (std::vector<std::string>{"CodeMem read", "1st opcode fetch", "CodeMem write", "CodeMem read"}));
    EXPECT_EQ(column(f, rows, "PC"), (std::vector<std::string>{"C#000010", "C#000011", "C#000012", "C#000013"}));
    EXPECT_EQ(column(f, rows, "TriggerIn"), (std::vector<std::string>{"0", "0", "0", "0"}));

    // Upper 64K: five digits, for that frame only; one-bit columns one digit.
    auto upper = frameWith(16, {{5, 3, 7}, {16, 16, 0x2345}, {2, 1, 1}, {8, 8, 0x5}, {56, 8, 0xAB}});
    // This frame has the same 16 address bits but another core state, so a fifth digit here would
    // mean that the wider format was carried over from the frame before.
    auto next = frameWith(16, {{5, 3, 2}, {16, 16, 0x2345}});
    ASSERT_TRUE(f.getRows(rows, join({upper, next}), {}));
    EXPECT_EQ(column(f, rows, "CoreStates")[0], "Access upper 64K");
    // The address field holds 0x2345 in both frames; the leading 1 comes from core state 7.
    EXPECT_EQ(column(f, rows, "Address"), (std::vector<std::string>{"12345", "2345"}));
    EXPECT_EQ(column(f, rows, "TriggerIn")[0], "1");
    EXPECT_EQ(column(f, rows, "Data")[0], "05");
    EXPECT_EQ(column(f, rows, "Port0")[0], "AB");

    // No opcode fetch: every time cell empty, true. A stamp of 0 before
    // adds no step.
    ASSERT_TRUE(f.getRows(rows, join({pellaFrame(2, 0, 5), pellaFrame(3, 0, 7)}), {}));
    EXPECT_EQ(column(f, rows, "Time(uS)"), (std::vector<std::string>{"", ""}));
    ASSERT_TRUE(f.getRows(rows, join({pellaFrame(2, 0, 0), pellaFrame(1, 0, 0), pellaFrame(2, 0, 0)}), {}));
    // The minus sign marks a row after the fetch, even where the difference is zero.
    EXPECT_EQ(column(f, rows, "Time(uS)"), (std::vector<std::string>{"   0.00000", "   0.00000", "-0.00000"}));

    // No target clock: false with n empty rows.
    env.config->getTargetRegistry()->setCurrentTarget(std::string());
    EXPECT_FALSE(f.getRows(rows, frames, {}));
    // The buffer has four frames, so four rows remain, but without cells. The disassembly view
    // returns no rows in this case.
    EXPECT_EQ(rows, TraceRows(4));
}

TEST_F(Filters, TirraRawClocksRunBackFromTimestampFrames) {
    useTirra();
    TirraIceFilterRaw f;
    const auto a = frameWith(8, {{16, 2, 1}, {48, 16, 0xA}, {20, 12, 0x0AB}, {40, 8, 0x5}, {18, 1, 1}, {0, 16, 0x1F0}});
    const auto b = tirraFrame(0, 0xB);
    const auto c = tirraFrame(3, 0xC);
    ASSERT_TRUE(f.getRows(rows, join({a, b, tirraStamp(0x100), c}), {"timestamp"}));
    // The time-stamp frame supplies a clock but gets no row of its own: four frames, three rows.
    ASSERT_EQ(rows.size(), 3u);
    // The clock is still filled in although "timestamp" was passed. Reg Data was not set in the
    // frame and reads 00.
    EXPECT_EQ(rows[0], (TraceRow{"Instruction", "1", "0", "0AB", "00", "05", "C#00000A", "01F0", "000000FF"}));
    EXPECT_EQ(column(f, rows, "Clocks"), (std::vector<std::string>{"000000FF", "00000100", "N/A"}));
    EXPECT_EQ(column(f, rows, "Core State"), (std::vector<std::string>{"Instruction", "Idle", "DMA"}));
    // Only time-stamp frames: no rows. The count stops at -1.
    ASSERT_TRUE(f.getRows(rows, join({tirraStamp(1), tirraStamp(2)}), {}));
    EXPECT_TRUE(rows.empty());
    ASSERT_TRUE(f.getRows(rows, join({a, a, a, b, tirraStamp(1)}), {}));
    // The stamp 1 goes to the fourth frame and 0 to the third. The second would be -1, so it and
    // the first show "N/A".
    EXPECT_EQ(column(f, rows, "Clocks"), (std::vector<std::string>{"N/A", "N/A", "00000000", "00000001"}));
}
