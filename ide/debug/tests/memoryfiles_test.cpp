// Target memory filled, saved and loaded: the file layouts and the pieces
// over a memory of the test's own (reads and writes recorded, one address
// made to fail), and round trips on the simulator, checked against the
// driver's own bytes and the image reader's view of a saved Intel hex file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "basictypes.h"
#include "debugger.h"
#include "family_fixture.h"
#include "imagehex.h"
#include "memoryfiles.h"
#include "xcpu.h"
#include "xcpuregistry.h"

using namespace targettest;

namespace {

// Sizes are in bits. They are global to the process, so the fixture sets them before each test and
// clears them afterwards.
BasicTypeSizes vexaSizes() {
    BasicTypeSizes s;
    s.charSize = 8;
    s.shortSize = 16;
    s.intSize = 24;
    s.longSize = 32;
    s.floatSize = 32;
    s.doubleSize = 32;
    s.bitfieldSize = 24;
    s.pointerSize = 24;
    s.nearPointerSize = 8;
    s.farPointerSize = 16;
    s.ioPointerSize = 16;
    s.constPointerSize = 24;
    return s;
}

// A memory of units that answers the typed reads and writes by address
// text; every access is recorded.
class FakeMemory : public MemoryUnitAccess {
public:
    // One entry per call, not per unit: the tests read the size of the pieces from count. Failed
    // calls are entered too.
    struct Access {
        bool write;
        uint32_t address;
        unsigned count;
    };
    // Each unit is returned as bits / 4 upper-case hex digits and a space, so a 16-bit 1234 reads
    // "1234 ". The widest case, eight digits with the space and the terminator, needs 10 of the
    // buffer's 16 characters.
    bool readUnits(int bits, const std::string& addressText, std::string& valueText, unsigned count) override {
        const uint32_t a = addressOf(addressText);
        // Recorded before the failure check, so that a refused access still counts; the failure
        // tests use this to see at which piece an operation stopped.
        accesses.push_back({false, a, count});
        if (failsIn(a, count)) return false;
        valueText.clear();
        char buffer[16];
        for (unsigned i = 0; i < count; ++i) {
            std::snprintf(buffer, sizeof buffer, "%0*X ", bits / 4, valueAt(a + i, bits));
            valueText += buffer;
        }
        return true;
    }
    // Takes values separated by one or more spaces, which lets the padded "1  2  3  " through. If
    // the text holds fewer values than count the answer is false, but the units parsed up to there
    // are already stored.
    bool writeUnits(int bits, const std::string& addressText, const std::string& valueText, unsigned count) override {
        const uint32_t a = addressOf(addressText);
        accesses.push_back({true, a, count});
        lastWriteText = valueText;
        if (failsIn(a, count)) return false;
        std::size_t at = 0;
        for (unsigned i = 0; i < count; ++i) {
            while (at < valueText.size() && valueText[at] == ' ') ++at;
            const std::size_t end = valueText.find(' ', at);
            const std::string token = valueText.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (token.empty()) return false;
            units[a + i] = static_cast<uint32_t>(std::stoul(token, nullptr, 16)) & mask(bits);
            at = end == std::string::npos ? valueText.size() : end;
        }
        return true;
    }
    // A unit nobody wrote has a value derived from its address, so neighbours differ and stray
    // writes are noticeable: at 603 hex, 603 * 7 + 3 = 2A18, which is 18 in 8 bits.
    uint32_t valueAt(uint32_t a, int bits) const {
        auto it = units.find(a);
        return it != units.end() ? it->second : (a * 7 + 3) & mask(bits);
    }
    std::vector<Access> writes() const {
        std::vector<Access> out;
        for (const Access& x : accesses)
            if (x.write) out.push_back(x);
        return out;
    }
    std::vector<unsigned> counts(bool write) const {
        std::vector<unsigned> out;
        for (const Access& x : accesses)
            if (x.write == write) out.push_back(x.count);
        return out;
    }

    // Keyed by the address alone. The space prefix is dropped while parsing, so D#100 and X#100
    // would be the same unit.
    std::map<uint32_t, uint32_t> units;
    std::vector<Access> accesses;
    std::string lastWriteText;
    // Wider than an address so that -1 can mean "no failure" without taking a value away from the
    // 32-bit range.
    int64_t failAt = -1;  // a unit whose access fails

private:
    // Shifting a 32-bit one by 32 is undefined, hence the separate answer for full-width units.
    static uint32_t mask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }
    // The hex digits after the '#' count: "D#001800" gives 1800 hex. Text without a '#' is read
    // from its start.
    static uint32_t addressOf(const std::string& text) {
        const std::size_t hash = text.find('#');
        return static_cast<uint32_t>(std::stoul(text.substr(hash == std::string::npos ? 0 : hash + 1), nullptr, 16));
    }
    // The access fails if failAt lies in [a, a + count). The sum is formed in 64 bits, so a range
    // at the top of the address space does not wrap to zero.
    bool failsIn(uint32_t a, unsigned count) const { return failAt >= 0 && failAt >= a && failAt < int64_t{a} + count; }
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MemoryFilesTest : public ::testing::Test {
protected:
    // The pause is set to zero to keep the many short operations fast; TearDown puts 500 back.
    void SetUp() override {
        setBasicTypeSizes(vexaSizes());
        MemoryFiles::setClosingPause(0);
        work = install.root / "work";
        fs::create_directories(work);
    }
    void TearDown() override {
        // MemoryFiles keeps this setting beyond the test, while the memory it points to is a
        // member of the fixture. It has to be cleared before the fixture goes, and the cancel
        // question likewise, since it may refer to a test's locals.
        MemoryFiles::setAccess(nullptr);
        MemoryFiles::setCancelQuestion(nullptr);
        MemoryFiles::setClosingPause(500);
        Debugger::destroyInstance();
        clearBasicTypeSizes();
    }
    // The Vexa CPU with the test's memory.
    void startFake() {
        // The CPU comes first: spaceId looks the prefix up in the current one. The memory is put
        // in place as well, so that later operations reach it and not a target.
        install.start("VexaR26_Eval", "Simulator");
        MemoryFiles::setAccess(&memory);
        data = spaceId("D");
    }
    // An unknown prefix is reported as a failure, but the test goes on with the id of a
    // default-made space.
    int spaceId(const std::string& prefix) {
        XCpuMemorySpace space;
        EXPECT_TRUE(install.cpus()->getCurrentCpu()->findMemorySpace(prefix, space)) << prefix;
        return space.getId();
    }
    std::string file(const std::string& name) { return (work / name).string(); }
    void writeFile(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the contents are on disk
        // before a load opens the file.
        std::ofstream(work / name, std::ios::binary) << text;
    }

    Installation install;
    FakeMemory memory;
    fs::path work;
    // Not a space yet; startFake or the simulator fixture's SetUp fills it in.
    int data = -1;
};

using Strings = std::vector<std::string>;

// A final newline adds no empty last entry, while an empty line in between is kept: "a\n\n" gives
// "a" and "". Counting the entries therefore counts the records of a hex file.
Strings linesOf(const std::string& text) {
    Strings out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        out.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return out;
}

}  // namespace

TEST_F(MemoryFilesTest, OneUnitAndPiecesOf2048) {
    startFake();
    // The neighbour at 101 has the same value, so a save that took one unit too many would show in
    // the file. Start and end both at 100 mean one unit.
    for (uint32_t a : {0x100u, 0x101u}) memory.units[a] = 0xA5;
    ASSERT_TRUE(MemoryFiles::saveMemoryText(data, file("one.txt"), 0, 16, 0x100, 0x100));
    EXPECT_EQ(readAll(work / "one.txt"), "A5 ");
    ASSERT_TRUE(MemoryFiles::saveMemoryBinary(data, file("one.bin"), 0x100, 0x100));
    EXPECT_EQ(readAll(work / "one.bin"), "\xA5");
    ASSERT_TRUE(MemoryFiles::saveMemoryHex(data, file("one.hex"), 0x100, 0x100));
    // 01 + 01 + 00 + 00 + A5 = A7, whose negative is 59.
    EXPECT_EQ(readAll(work / "one.hex"), ":01010000A559\n:00000001FF\n");
    memory.accesses.clear();
    // The end is inclusive, so this is 2049 units: a full piece of 2048 and one more. The fill
    // below covers 4097 and ends the same way with a single unit.
    ASSERT_TRUE(MemoryFiles::saveMemoryBinary(data, file("big.bin"), 0x1000, 0x1000 + 2048));
    EXPECT_EQ(memory.counts(false), (std::vector<unsigned>{2048, 1}));
    EXPECT_EQ(readAll(work / "big.bin").size(), 2049u);
    memory.accesses.clear();
    ASSERT_TRUE(MemoryFiles::fillMemory(data, "5A", 0x1000, 0x1000 + 4096));
    EXPECT_EQ(memory.counts(true), (std::vector<unsigned>{2048, 2048, 1}));
    EXPECT_EQ(memory.lastWriteText, "5A ");
    EXPECT_EQ(memory.valueAt(0x2000, 8), 0x5Au);
    // The progress display: its title, a text per piece, the positions.
    const auto& texts = install.prompt.progressTexts;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "begin Filling Memory...|"), texts.end());
    // 1800 hex is 1000 plus 2048, the start of the fill's second piece, written with the six
    // digits of a 24-bit address.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Writing to location D#001800..."), texts.end());
    EXPECT_EQ(install.prompt.positions.back(), 100);
}

TEST_F(MemoryFilesTest, TextLayouts) {
    startFake();
    // Numbering the units from 0 lets the expected lines show directly which unit landed where.
    for (uint32_t i = 0; i < 40; ++i) memory.units[0x203 + i] = i;
    // The memory window: 40 bytes from the fourth column of 16-byte rows.
    ASSERT_TRUE(MemoryFiles::saveMemoryText(data, file("w.txt"), 3 * 3, 3 * 16, 0x203, 0x203 + 39));
    const Strings lines = linesOf(readAll(work / "w.txt"));
    ASSERT_EQ(lines.size(), 3u);
    // Nine blanks stand for three columns of three characters. With a width of 48 that leaves room
    // for 13 values, then 16 on the next line, then the remaining 11.
    EXPECT_EQ(lines[0], std::string(9, ' ') + "00 01 02 03 04 05 06 07 08 09 0A 0B 0C ");
    EXPECT_EQ(lines[1].size(), 16u * 3);
    EXPECT_EQ(lines[2], "1D 1E 1F 20 21 22 23 24 25 26 27 ");
    EXPECT_NE(readAll(work / "w.txt").back(), '\n');
    // The command language's layout: five byte values a line.
    ASSERT_TRUE(MemoryFiles::saveMemoryText(data, file("c.txt"), 0, 16, 0x203, 0x203 + 11));
    // Width is counted in characters: at three per value, five values take 15 of the 16 and a
    // sixth would not fit.
    EXPECT_EQ(readAll(work / "c.txt"), "00 01 02 03 04 \n05 06 07 08 09 \n0A 0B ");
    // A full last line ends with its newline.
    ASSERT_TRUE(MemoryFiles::saveMemoryText(data, file("f.txt"), 0, 16, 0x203, 0x203 + 9));
    EXPECT_EQ(readAll(work / "f.txt"), "00 01 02 03 04 \n05 06 07 08 09 \n");
    // Loading ignores the layout.
    memory.accesses.clear();
    ASSERT_TRUE(MemoryFiles::loadMemoryText(data, file("w.txt"), 0x500, 0x5FF));
    // The 40 values from three lines are gathered into one write; line ends do not split a piece.
    ASSERT_EQ(memory.writes().size(), 1u);
    EXPECT_EQ(memory.writes()[0].count, 40u);
    for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(memory.valueAt(0x500 + i, 8), i);
    // It stops after the unit at the end; a short token is padded.
    writeFile("short.txt", "1 2\n\n 3\t4 5");
    ASSERT_TRUE(MemoryFiles::loadMemoryText(data, file("short.txt"), 0x600, 0x602));
    // Only three units fit between 600 and 602, so 4 and 5 are left unread. Each one-digit token
    // takes the two digits' width plus the separator, three characters in all.
    EXPECT_EQ(memory.lastWriteText, "1  2  3  ");
    EXPECT_EQ(memory.valueAt(0x603, 8), (0x603u * 7 + 3) & 0xFF);
}

TEST_F(MemoryFilesTest, IntelHexRecordsAcrossBoundaries) {
    startFake();
    // Sixteen units on each side of 20000 hex, where the upper address half changes.
    for (uint32_t i = 0; i < 32; ++i) memory.units[0x1FFF0 + i] = 0x11;
    ASSERT_TRUE(MemoryFiles::saveMemoryHex(data, file("b.hex"), 0x1FFF0, 0x1FFF0 + 31));
    const Strings lines = linesOf(readAll(work / "b.hex"));
    ASSERT_EQ(lines.size(), 5u);
    // The upper half is already 1 at the start, so a record for it precedes the first data: 02 +
    // 04 + 01 = 07, negated F9. At 20000 it changes to 2, which gives F8.
    EXPECT_EQ(lines[0], ":020000040001F9");
    EXPECT_EQ(lines[1].substr(0, 9), ":10FFF000");
    EXPECT_EQ(lines[2], ":020000040002F8");
    EXPECT_EQ(lines[3].substr(0, 9), ":10000000");
    EXPECT_EQ(lines[4], ":00000001FF");
    // Below 64K: no extended address at all.
    ASSERT_TRUE(MemoryFiles::saveMemoryHex(data, file("low.hex"), 0x100, 0x12F));
    EXPECT_EQ(readAll(work / "low.hex").find(":02000004"), std::string::npos);
    // A record that would cross 64K is cut there.
    ASSERT_TRUE(MemoryFiles::saveMemoryHex(data, file("cut.hex"), 0xFFF8, 0x10007));
    const Strings cut = linesOf(readAll(work / "cut.hex"));
    // Sixteen units become 8 below 10000 and 8 from there on, with the address record between
    // them: four lines with the end record.
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[0].substr(0, 9), ":08FFF800");
    EXPECT_EQ(cut[1], ":020000040001F9");
    EXPECT_EQ(cut[2].substr(0, 9), ":08000000");
    // Every record reads back through the image reader.
    IntelHexFile hex(file("cut.hex"));
    uint32_t address = 0, count = 0;
    // A record's length is a single byte, so 255 is the most it can announce.
    uint8_t bytes[255];
    ASSERT_EQ(hex.readRecord(address, bytes, count), ImageData);
    EXPECT_EQ(address, 0xFFF8u);
    // The address record in between is consumed by the reader: the second call already returns the
    // data, with the new upper half added to its address.
    ASSERT_EQ(hex.readRecord(address, bytes, count), ImageData);
    EXPECT_EQ(address, 0x10000u);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(bytes[7], memory.valueAt(0x10007, 8));
}

TEST_F(MemoryFilesTest, ACancelledHexSaveStillEnds) {
    startFake();
    bool asked = false;
    MemoryFiles::setCancelQuestion([&] {
        asked = true;
        return true;
    });
    // Wants to cancel at every poll; whether that takes effect is up to the question set above.
    install.prompt.cancelWhen = [](int) { return true; };
    // A confirmed cancel is not an error: the answer is true and the file is closed with an end
    // record, so what was saved up to there can be read.
    ASSERT_TRUE(MemoryFiles::saveMemoryHex(data, file("c.hex"), 0x0, 0x3FFF));
    install.prompt.cancelWhen = nullptr;
    EXPECT_TRUE(asked);
    // The whole range would take eight pieces of 2048.
    EXPECT_EQ(memory.counts(false).size(), 1u);  // one piece, then the cancel
    const std::string text = readAll(work / "c.hex");
    // The last 12 characters are the end record's 11 and its newline.
    EXPECT_EQ(text.substr(text.size() - 12), ":00000001FF\n");
    // A cancel taken back goes on to the end.
    memory.accesses.clear();
    MemoryFiles::setCancelQuestion([] { return false; });
    int polls = 0;
    // Cancels at the first poll alone. The question answers no, so all six pieces of the 3000 hex
    // units are written.
    install.prompt.cancelWhen = [&](int) { return ++polls == 1; };
    ASSERT_TRUE(MemoryFiles::fillMemory(data, "00", 0x0, 0x2FFF));
    install.prompt.cancelWhen = nullptr;
    EXPECT_EQ(memory.counts(true).size(), 6u);
    // The debugger's question confirms a cancel.
    MemoryFiles::setCancelQuestion(nullptr);
    // With no question of the test's own the debugger asks through the installation's prompt,
    // which is set to answer yes.
    install.prompt.answer = XPROMPT_ANSWER_YES;
    install.prompt.cancelWhen = [](int) { return true; };
    memory.accesses.clear();
    ASSERT_TRUE(MemoryFiles::fillMemory(data, "00", 0x0, 0x2FFF));
    install.prompt.cancelWhen = nullptr;
    EXPECT_EQ(memory.counts(true).size(), 1u);
    // Stops here if nothing was asked, since back() on an empty list is undefined.
    ASSERT_FALSE(install.prompt.questions.empty());
    EXPECT_EQ(install.prompt.questions.back().text, "The current operation is not yet complete. Cancel anyway?");
}

TEST_F(MemoryFilesTest, LoadingIntelHex) {
    startFake();
    // Two records that follow each other are one block; a gap starts a new
    // one; a segment record writes what came before at the old base.
    writeFile("a.hex",
              ":02010000AABB00\n"
              ":02010200CCDD00\n"
              ":01020000EE00\n"
              ":020000020010EC\n"
              ":01000000F100\n"
              ":020000040001F9\n"
              ":0100100042AD\n"
              ":00000001FF\n"
              ":01030000FF00\n");
    // 100 and 102 follow each other and make one block of four, 200 starts the second. The segment
    // record sets the base to 100, the linear one to 10000, and the following offsets 0 and 10 are
    // added to those.
    ASSERT_TRUE(MemoryFiles::loadMemoryHex(data, file("a.hex"), 0, 0xFFFFFF));
    const auto writes = memory.writes();
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0].address, 0x100u);
    EXPECT_EQ(writes[0].count, 4u);
    EXPECT_EQ(writes[1].address, 0x200u);
    EXPECT_EQ(writes[2].address, 0x100u);  // 0x10 * 16
    EXPECT_EQ(writes[3].address, 0x10010u);
    EXPECT_EQ(memory.valueAt(0x103, 8), 0xDDu);
    EXPECT_EQ(memory.valueAt(0x10010, 8), 0x42u);
    // Nothing after the end record.
    EXPECT_NE(memory.valueAt(0x300, 8), 0xFFu);

    // Blocks below low are dropped whole; the first block above high stops
    // the load with its message.
    memory.accesses.clear();
    install.output.clear();
    writeFile("r.hex",
              ":04007E0001020304F0\n"
              ":01009000AA00\n"
              ":0100A000BB00\n"
              ":0200FF00CCDD00\n"
              ":00000001FF\n");
    // The block from 7E to 81 starts below low and is dropped, including its two units at 80 and
    // 81. The blocks at 90 and A0 are written. The one from FF to 100 starts inside but ends above
    // high, so the load answers false there, keeping what it wrote before.
    EXPECT_FALSE(MemoryFiles::loadMemoryHex(data, file("r.hex"), 0x80, 0xFF));
    const auto kept = memory.writes();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].address, 0x90u);
    EXPECT_EQ(kept[1].address, 0xA0u);
    EXPECT_NE(memory.valueAt(0x80, 8), 0x03u);
    EXPECT_TRUE(install.output.has("Invalid Address Range"));
    // Compares the complete list, so the message must have been given exactly once.
    EXPECT_EQ(install.output.texts("Debugger"), Strings{"Invalid Address Range"});

    // More than 2048 units in a row are written in pieces.
    std::string many;
    // 256 records of 16 units follow each other without a gap: one block of 4096, written as two
    // pieces.
    for (uint32_t a = 0; a < 0x1000; a += 16) {
        char line[64];
        std::snprintf(line, sizeof line, ":10%04X00", a);
        many += line + std::string(32, '1') + "00\n";
    }
    writeFile("m.hex", many + ":00000001FF\n");
    memory.accesses.clear();
    ASSERT_TRUE(MemoryFiles::loadMemoryHex(data, file("m.hex"), 0, 0xFFFF));
    EXPECT_EQ(memory.counts(true), (std::vector<unsigned>{2048, 2048}));
    EXPECT_EQ(memory.writes()[1].address, 0x800u);
}

TEST_F(MemoryFilesTest, LoadingBinary) {
    startFake();
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 13);
    writeFile("b.bin", bytes);
    // An end of FFFFFFFF lies beyond the 24-bit space and is accepted here: for a binary load the
    // file's length limits the range. Its 3000 bytes go out as 2048 and 952.
    ASSERT_TRUE(MemoryFiles::loadMemoryBinary(data, file("b.bin"), 0x4000, 0xFFFFFFFFu));
    EXPECT_EQ(memory.counts(true), (std::vector<unsigned>{2048, 952}));
    EXPECT_EQ(memory.valueAt(0x4000 + 2999, 8), static_cast<uint8_t>(2999 * 13));
    memory.accesses.clear();
    // Ten units from 8000 to 8009; the rest of the file is ignored, which the check at 800A
    // confirms.
    ASSERT_TRUE(MemoryFiles::loadMemoryBinary(data, file("b.bin"), 0x8000, 0x8000 + 9));
    EXPECT_EQ(memory.counts(true), (std::vector<unsigned>{10}));
    EXPECT_NE(memory.valueAt(0x800A, 8), static_cast<uint8_t>(10 * 13));
    // An end past the file stops at its last byte.
    memory.accesses.clear();
    ASSERT_TRUE(MemoryFiles::loadMemoryBinary(data, file("b.bin"), 0x9000, 0x9000 + 5000));
    EXPECT_EQ(memory.counts(true), (std::vector<unsigned>{2048, 952}));
}

TEST_F(MemoryFilesTest, FailuresAnswerFalseAndTouchNothingOutside) {
    startFake();
    // An end below the start is refused before anything moves.
    EXPECT_FALSE(MemoryFiles::fillMemory(data, "5A", 0x200, 0x1FF));
    EXPECT_FALSE(MemoryFiles::saveMemoryBinary(data, file("x.bin"), 0x200, 0x1FF));
    EXPECT_FALSE(MemoryFiles::saveMemoryHex(data, file("x.hex"), 0x200, 0x100));
    // A valid file, so that the two loads below can only be refused for their range.
    writeFile("t.txt", "01 02");
    EXPECT_FALSE(MemoryFiles::loadMemoryText(data, file("t.txt"), 0x200, 0x1FF));
    EXPECT_FALSE(MemoryFiles::loadMemoryBinary(data, file("t.txt"), 0x200, 0x1FF));
    // An end past the space (24-bit addresses).
    EXPECT_FALSE(MemoryFiles::fillMemory(data, "5A", 0xFFFFF0, 0x1000000));
    // An empty value and, in the next line, a space id the CPU does not have are turned down in
    // the same way.
    EXPECT_FALSE(MemoryFiles::fillMemory(data, "", 0x0, 0x1));
    EXPECT_FALSE(MemoryFiles::fillMemory(99, "5A", 0x0, 0x1));
    // None of the refusals above may come after a partial transfer: not one read or write has
    // reached the memory.
    EXPECT_TRUE(memory.accesses.empty());
    // Missing files and folders.
    EXPECT_FALSE(MemoryFiles::loadMemoryHex(data, file("none.hex"), 0, 0xFFFF));
    EXPECT_FALSE(MemoryFiles::loadMemoryBinary(data, file("none.bin"), 0, 0xFFFFFFFFu));
    EXPECT_FALSE(MemoryFiles::loadMemoryText(data, file("none.txt"), 0, 0xFFFF));
    EXPECT_FALSE(MemoryFiles::loadMemoryText(data, work.string(), 0, 0xFFFF));
    EXPECT_FALSE(MemoryFiles::loadMemoryText(data, "", 0, 0xFFFF));
    EXPECT_FALSE(MemoryFiles::saveMemoryHex(data, file("no/such/folder.hex"), 0, 0xF));
    EXPECT_FALSE(MemoryFiles::saveMemoryText(data, work.string(), 0, 16, 0, 0xF));
    EXPECT_FALSE(MemoryFiles::saveMemoryBinary(data, "", 0, 0xF));
    // The saves fail on their paths before they read the target, so this list is still empty.
    EXPECT_TRUE(memory.accesses.empty());

    // A failed write ends a fill and a load with false.
    memory.failAt = 0x1900;
    EXPECT_FALSE(MemoryFiles::fillMemory(data, "77", 0x1000, 0x2FFF));
    // The first piece, 1000 to 17FF, succeeds. The second contains 1900 and fails, and nothing is
    // tried after it, which leaves 2000 with its unwritten value.
    EXPECT_EQ(memory.counts(true).size(), 2u);
    EXPECT_EQ(memory.valueAt(0x2000, 8), (0x2000u * 7 + 3) & 0xFF);
    std::string bytes(3000, '\x01');
    writeFile("f.bin", bytes);
    memory.accesses.clear();
    EXPECT_FALSE(MemoryFiles::loadMemoryBinary(data, file("f.bin"), 0x1800, 0xFFFFFFFFu));
    EXPECT_EQ(memory.counts(true).size(), 1u);
    writeFile("f.hex", ":0219000001020000\n:00000001FF\n");
    EXPECT_FALSE(MemoryFiles::loadMemoryHex(data, file("f.hex"), 0, 0xFFFF));
    writeFile("f.txt", "01 02 03");
    // Three units from 18FF reach 1900 with the second one, and the write fails as a whole.
    EXPECT_FALSE(MemoryFiles::loadMemoryText(data, file("f.txt"), 0x18FF, 0x1FFF));

    // A failed read keeps the old file and answers false.
    writeFile("old.hex", "old contents");
    memory.accesses.clear();
    // The target file already exists. Its contents must survive a read that fails in the second
    // piece, so a save may replace the file only once the data has been read.
    EXPECT_FALSE(MemoryFiles::saveMemoryHex(data, file("old.hex"), 0x1000, 0x2FFF));
    EXPECT_EQ(readAll(work / "old.hex"), "old contents");
    EXPECT_FALSE(MemoryFiles::saveMemoryText(data, file("old.hex"), 0, 16, 0x1900, 0x1900));
    EXPECT_EQ(readAll(work / "old.hex"), "old contents");
    // Switched off for the table below, which is about the text of the records and not about the
    // memory.
    memory.failAt = -1;

    // Short Intel hex lines end the load with false, with what came before
    // them written; nothing past them is.
    struct Case {
        // Each text begins with the same intact record at 3000, so the loop can check one unit for
        // all cases, good and bad.
        const char* text;
        bool ok;
    } cases[] = {
        {":02300000AABB00\n:0230\n:01310000CC00\n", false},
        {":02300000AABB00\n:04310000CCDD00\n", false},
        {":02300000AABB00\n:02000004\n", false},
        {":02300000AABB00\n:0G310000CC00\n", false},
        {":02300000AABB00\n\n  \n:00000001FF\n", true},
        {":02300000AABB00\r\n:0100000300\r\n:00000001FF\r\n", true},  // other types skipped
        {":02300000AABB00\n:01310000CC00\n", true},                   // no end record: all of it
    };
    for (const Case& c : cases) {
        // Without this the BB found at 3001 could be left from the case before.
        memory.units.clear();
        writeFile("s.hex", c.text);
        EXPECT_EQ(MemoryFiles::loadMemoryHex(data, file("s.hex"), 0, 0xFFFF), c.ok) << c.text;
        EXPECT_EQ(memory.valueAt(0x3001, 8), 0xBBu) << c.text;
    }
    // Belongs to the last case, whose units are still in place: a file without an end record is
    // loaded to its last line.
    EXPECT_EQ(memory.valueAt(0x3100, 8), 0xCCu);
}

TEST_F(MemoryFilesTest, UnitsOfSixteenBits) {
    FamilySpec words;
    words.group = "Morva";
    words.cpuXml =
        "<Memory><MemorySpaces><Space name=\"XData\"><prefix>X</prefix><addressSize>16</addressSize>"
        "<mauSize>16</mauSize><defaultLower>0</defaultLower><defaultUpper>FFFF</defaultUpper>"
        "<rangeLower>0</rangeLower><rangeUpper>FFFF</rangeUpper></Space></MemorySpaces></Memory>";
    addFamily(install, words);
    install.start("TestCpu_Eval", "", "Morva");
    MemoryFiles::setAccess(&memory);
    const int x = spaceId("X");
    memory.units[0x10] = 0x1234;
    memory.units[0x11] = 0xABCD;
    // A 16-bit value takes five characters with its space, so two fill the width of 10 exactly and
    // the line gets its newline.
    ASSERT_TRUE(MemoryFiles::saveMemoryText(x, file("w.txt"), 0, 10, 0x10, 0x11));
    EXPECT_EQ(readAll(work / "w.txt"), "1234 ABCD \n");
    ASSERT_TRUE(MemoryFiles::saveMemoryBinary(x, file("w.bin"), 0x10, 0x11));
    // Each unit is stored with its high byte first.
    EXPECT_EQ(readAll(work / "w.bin"), "\x12\x34\xAB\xCD");
    ASSERT_TRUE(MemoryFiles::saveMemoryHex(x, file("w.hex"), 0x10, 0x11));
    // The length counts bytes, 04 for two units, while the address stays that of the unit, 0010.
    // The sum 04 + 10 + 12 + 34 + AB + CD is 1D2, and D2 negated gives 2E.
    EXPECT_EQ(readAll(work / "w.hex"), ":040010001234ABCD2E\n:00000001FF\n");
    // Wider units load from text, not from bytes.
    ASSERT_TRUE(MemoryFiles::loadMemoryText(x, file("w.txt"), 0x20, 0x21));
    EXPECT_EQ(memory.valueAt(0x21, 16), 0xABCDu);
    EXPECT_FALSE(MemoryFiles::loadMemoryBinary(x, file("w.bin"), 0x20, 0xFFFFFFFFu));
    EXPECT_FALSE(MemoryFiles::loadMemoryHex(x, file("w.hex"), 0, 0xFFFF));
}

// The real thing: the simulator through the debugger's typed access.
class MemoryFilesOnTheSimulator : public MemoryFilesTest {
protected:
    void SetUp() override {
        MemoryFilesTest::SetUp();
        // The simulator's libraries have to be in the installation before it starts and connects.
        for (const char* name : {"obVexaSim.so", "vexasim.so", "Tuart.so", "Ttimer.so"})
            install.link(name, buildPath(std::string("bin/") + name));
        install.start("VexaR26_Eval", "Simulator");
        ASSERT_EQ(install.connect(), 0);
        data = spaceId("D");
    }
    // Reads through the driver link and not through MemoryFiles, so the checks do not depend on
    // the code under test.
    std::vector<uint8_t> target(uint32_t address, uint32_t n) {
        std::vector<uint8_t> bytes(n);
        EXPECT_TRUE(install.link().readMemory(data, address, n, bytes.data()));
        return bytes;
    }
};

TEST_F(MemoryFilesOnTheSimulator, FillAndSaveAsIntelHex) {
    // Through the debugger's operations, as the windows and commands call
    // them.
    ASSERT_TRUE(Debugger::fillMemory(data, "5A", 0xFFA000, 0xFFA01F));
    EXPECT_EQ(target(0xFFA000, 32), std::vector<uint8_t>(32, 0x5A));
    ASSERT_TRUE(Debugger::saveMemoryHex(data, file("m.hex"), 0xFFA000, 0xFFA01F));
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += "5A";
    EXPECT_EQ(readAll(work / "m.hex"),
              ":0200000400FFFB\n:10A00000" + sixteen + "B0\n:10A01000" + sixteen + "A0\n:00000001FF\n");
}

TEST_F(MemoryFilesOnTheSimulator, EachFormatRoundTrips) {
    const uint32_t start = 0xFFA000, n = 3000;
    // The 16 bytes behind the range are noted now and compared at the end, to catch a transfer
    // that runs past it.
    const std::vector<uint8_t> after = target(start + n, 16);
    std::vector<uint8_t> pattern(n);
    // i * 7 alone would repeat every 256 bytes. Adding i >> 8 shifts each stretch of 256 by one,
    // so a piece written at an offset wrong by 256 or 2048 does not go unnoticed.
    for (uint32_t i = 0; i < n; ++i) pattern[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    ASSERT_TRUE(install.link().writeMemory(data, start, n, pattern.data()));
    ASSERT_TRUE(MemoryFiles::saveMemoryText(data, file("m.txt"), 0, 16, start, start + n - 1));
    ASSERT_TRUE(MemoryFiles::saveMemoryBinary(data, file("m.bin"), start, start + n - 1));
    ASSERT_TRUE(MemoryFiles::saveMemoryHex(data, file("m.hex"), start, start + n - 1));
    // The binary file holds the driver's own bytes; the image reader sees
    // the hex file's bytes at their addresses.
    const std::string binary = readAll(work / "m.bin");
    EXPECT_EQ(std::vector<uint8_t>(binary.begin(), binary.end()), pattern);
    IntelHexFile hex(file("m.hex"));
    std::vector<uint8_t> fromHex(n);
    uint32_t blockStart = 0, length = 0;
    std::vector<uint8_t> block(IntelHexFile::kMaxCapacity);
    while (hex.readBlock(blockStart, block.data(), length, IntelHexFile::kMaxCapacity) == ImageData) {
        // The two bounds are asserted before the copy, because fromHex has room for exactly n
        // bytes from start.
        ASSERT_GE(blockStart, start);
        ASSERT_LE(blockStart + length, start + n);
        std::copy(block.begin(), block.begin() + length, fromHex.begin() + (blockStart - start));
    }
    // The loop ends on anything other than data, be it the end of the file or an error; an empty
    // text tells the two apart.
    EXPECT_TRUE(hex.errorText().empty()) << hex.errorText();
    EXPECT_EQ(fromHex, pattern);

    for (const char* name : {"m.txt", "m.bin", "m.hex"}) {
        // Wipes the range before each load, so that the pattern found afterwards comes from this
        // file and not from the one before.
        ASSERT_TRUE(MemoryFiles::fillMemory(data, "00", start, start + n - 1)) << name;
        const std::string path = file(name);
        const bool loaded = std::string(name) == "m.txt" ? MemoryFiles::loadMemoryText(data, path, start, start + n - 1)
                            : std::string(name) == "m.bin"
                                ? MemoryFiles::loadMemoryBinary(data, path, start, 0xFFFFFFFFu)
                                : MemoryFiles::loadMemoryHex(data, path, start, start + n - 1);
        ASSERT_TRUE(loaded) << name;
        EXPECT_EQ(target(start, n), pattern) << name;
    }
    // Nothing beyond the range moved.
    EXPECT_EQ(target(start + n, 16), after);
}
