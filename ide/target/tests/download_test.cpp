// Programming files into the target: format detection, Intel hex and
// S-record downloads block by block, IEEE 695 downloads with their flash
// ranges gathered, erased and programmed chunk by chunk, external flash
// through the flash loader, and verification.
#include <gtest/gtest.h>

#include "family_fixture.h"
#include "ieee695_image.h"
#include "xflashdata.h"
#include "xustring.h"

using namespace targettest;
using namespace ieee695test;
using Link = velmora::target::XtTargetComm;
namespace vt = velmora::target;

namespace {

// The flash programmer as the link sees it: what it was asked to do.
struct FakeLoader : vt::XIFlashLoader {
    // Lives in the test, apart from the loader. The link receives its loader from the factory as a
    // unique_ptr, so the record must not depend on how long that object lasts.
    struct Log {
        std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> erases;
        std::vector<std::pair<uint32_t, Bytes>> writes;
        bool inspectResult = true;
        // Index of the erase call that is to fail, counted from 0. With -1 none fails, because the
        // index worked out in eraseExternalRange is never negative.
        int failEraseAt = -1;
        int inspected = 0;
    };
    explicit FakeLoader(Log& log) : m_log(log) {}
    bool inspectFlash() override {
        ++m_log.inspected;
        return m_log.inspectResult;
    }
    bool eraseExternalRange(const std::vector<uint32_t>& starts, const std::vector<uint32_t>& ends) override {
        m_log.erases.emplace_back(starts, ends);
        // The call is already in the log here, so the size less one is its own index: for the
        // first call 1 - 1 = 0, which fails when failEraseAt is 0.
        return static_cast<int>(m_log.erases.size()) - 1 != m_log.failEraseAt;
    }
    bool writeExternal(uint32_t address, const uint8_t* bytes, uint32_t count) override {
        // The bytes are copied, so the test can compare them after the caller's buffer has been
        // reused.
        m_log.writes.emplace_back(address, Bytes(bytes, bytes + count));
        return true;
    }
    Log& m_log;
};

// Puts the fake driver behind both the simulator and the serial library, so one log serves
// whichever tool connect() selects. Connecting is left to the tests, since several of them must
// edit configuration files before the installation starts.
class Download : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"obVexaSim.so", "obVexaSerial.so"}) install.link(name, fakeDriverPath());
        ASSERT_TRUE(fake.bind(fakeDriverPath()));
        files = install.root / "files";
        fs::create_directories(files);
    }
    // The factory outlives a test, and ExternalFlashInPortions gives it a lambda that refers to a
    // local Log. Left in place, a later download could call it after that Log is gone.
    void TearDown() override { vt::setFlashLoaderFactory(nullptr); }
    // A Vexa target on a serial cable, or on the simulator tool.
    Link& connect(bool simulator = false) {
        install.start("VexaP53_Eval", "Simulator");
        // The new serial tool takes over from the simulator one. The choice matters for what is
        // logged: over the serial cable flash is programmed with control 263, while in the
        // simulator it is written as plain memory.
        if (!simulator) install.makeTool("Com", 0);
        Link& link = install.link();
        link.connectPollMs = 5;
        link.downloadPauseMs = 0;
        EXPECT_EQ(link.connect(true), 0);
        // Drops the calls and messages of connecting, so that tests can compare complete lists of
        // commands and output lines with those of the download alone.
        fake.reset();
        install.output.clear();
        return link;
    }
    std::string write(const std::string& name, const std::string& text) {
        // The stream is a temporary that is destroyed at the end of this statement, so the file is
        // flushed and closed before its path is handed out. Binary mode keeps the line ends as
        // written.
        std::ofstream(files / name, std::ios::binary) << text;
        return (files / name).string();
    }
    std::string write(const std::string& name, const Bytes& bytes) {
        std::ofstream(files / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (files / name).string();
    }
    // Program writes (263) as (address, count).
    std::vector<std::pair<uint32_t, uint32_t>> programs() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto& c : fake.controls(263)) out.emplace_back(c.param(1), c.param(3));
        return out;
    }
    Installation install;
    FakeDriver fake;
    fs::path files;
};

// Four bytes at 1000h, two at FFA0h and the end record. The last byte of a record makes its sum
// zero: 04 + 10 + 00 + 00 + 01 + 02 + 03 + 04 is 1Eh, and 100h - 1Eh is E2h.
const char* kHex = ":0410000001020304E2\n:02FFA00009F066\n:00000001FF\n";

}  // namespace

TEST_F(Download, FormatsAreTold) {
    connect();
    EXPECT_EQ(vt::detectImageFormat(write("a.hex", kHex)), vt::kImageIntelHex);
    // The count 07 covers two address bytes, four data bytes and the checksum. The checksum is the
    // inverted sum: 07 + 00 + 10 + 0A is 21h, inverted DEh.
    EXPECT_EQ(vt::detectImageFormat(write("a.s19", "S107001001020304DE\nS9030000FC\n")), vt::kImageSRecord);
    EXPECT_EQ(vt::detectImageFormat(write("a.lod", image(section(0, 'C'), cat({asp(0, 0x10), ld({1, 2})})))),
              vt::kImageIeee695);
    EXPECT_EQ(vt::detectImageFormat(write("a.txt", "no image\n")), vt::kImageUnknown);
    // A missing file gets the same answer as an unrecognised one, so the result alone does not
    // tell the two apart.
    EXPECT_EQ(vt::detectImageFormat((files / "missing").string()), vt::kImageUnknown);
}

TEST_F(Download, HexIntoTheSimulator) {
    Link& link = connect(true);
    const std::string path = write("a.hex", kHex);
    // Format 0 leaves it to the link to detect the format. The true at the end asks for
    // verification, which accounts for the two reads counted below.
    ASSERT_TRUE(link.downloadFile(path, 0, true));
    EXPECT_EQ(install.output.texts(),
              (std::vector<std::string>{"Loading file " + path + "...", "Loading file " + path + " successful."}));
    // Reset first; every block written (the simulator takes flash as memory)
    // and read back.
    EXPECT_EQ(fake.controls(4).size(), 1u);
    const auto writes = fake.calls("write");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].args[0], 1u);
    EXPECT_EQ(writes[0].args[1], 0x1000u);
    EXPECT_EQ(writes[0].payload, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(writes[1].args[1], 0xFFA0u);
    EXPECT_EQ(fake.calls("read").size(), 2u);
    // The reset and the new program make the registers cached earlier out of date, so they must be
    // fetched again before use.
    EXPECT_TRUE(link.registersStale());
    // Control 262 is the flash erase; the simulator needs none, as its flash is overwritten like
    // memory.
    EXPECT_TRUE(fake.controls(262).empty());

    install.output.clear();
    ASSERT_TRUE(link.verifyFile(path, 0, 1));
    EXPECT_TRUE(install.output.has("Verifying file " + path + " successful.", 1));
}

TEST_F(Download, FailuresAreToldAndNothingReportsSuccess) {
    Link& link = connect(true);
    const std::string missing = (files / "missing.hex").string();
    // The format is named here because detection would answer unknown for a missing file, and that
    // path ends without a failure message. Named, the download gets as far as opening the file and
    // reports why it could not.
    EXPECT_FALSE(link.downloadFile(missing, vt::kImageIntelHex, false));
    EXPECT_TRUE(install.output.has("Loading file " + missing + " failed. Unable to open " + missing, 3));

    // A reader error after good blocks fails the download with its text.
    const std::string bad = write("bad.hex", ":0410000001020304E2\n:04100400050607\n:00000001FF\n");
    install.output.clear();
    // The second record announces four data bytes but stops after three and has no checksum. The
    // first record is good, so the error comes up in the middle of the download.
    EXPECT_FALSE(link.downloadFile(bad, vt::kImageIntelHex, false));
    const auto texts = install.output.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].rfind("Loading file " + bad + " failed. ", 0), 0u);
    // The reader's wording is left open; the check only demands that some reason follows the fixed
    // part of the message.
    EXPECT_GT(texts[1].size(), ("Loading file " + bad + " failed. ").size());

    // An unknown format fails without a message of failure.
    install.output.clear();
    const std::string text = write("a.txt", "no image\n");
    EXPECT_FALSE(link.downloadFile(text, 0, false));
    // The one line is the announcement that the file is being loaded.
    EXPECT_EQ(install.output.texts().size(), 1u);

    // A refused write, a mismatch, a cancel.
    const std::string good = write("a.hex", kHex);
    fake.setResult(0x10001, 3);
    EXPECT_FALSE(link.downloadFile(good, 0, false));
    EXPECT_TRUE(install.output.has("Loading file " + good + " failed. ", 3));
    fake.setResult(0x10001, 0);
    // From here reads of 1001h give 55h, whatever was written. The first record puts 2 there, so
    // the write succeeds and only the verification, switched on in the next call, notices.
    fake.setFlaky(1, 0x1001, 0x55, 100);
    EXPECT_FALSE(link.downloadFile(good, 0, true));
    EXPECT_TRUE(install.output.has("Verify failed at address 0x1001. Expected: 0x02 Actual: 0x55", 3));
    fake.setFlaky(1, 0, 0, 0);
    install.prompt.cancelWhen = [](int) { return true; };
    EXPECT_FALSE(link.downloadFile(good, 0, false));
    install.prompt.cancelWhen = nullptr;
    // A failed reset: false, nothing more.
    fake.setResult(4, 1);
    install.output.clear();
    // The reset comes before the announcement of the file, which is why a failure there leaves the
    // output empty.
    EXPECT_FALSE(link.downloadFile(good, 0, false));
    EXPECT_TRUE(install.output.texts().empty());
}

TEST_F(Download, SRecordsIntoFlash) {
    Link& link = connect();
    const std::string path = write("a.s19", "S107001001020304DE\nS9030000FC\n");
    ASSERT_TRUE(link.downloadFile(path, 0, false));
    // Into erased flash: programmed as the bytes only clear bits.
    EXPECT_EQ(programs(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x10, 4}}));
    // No bit has to go from 0 back to 1, so the four bytes can be programmed without an erase.
    EXPECT_TRUE(fake.controls(262).empty());
}

TEST_F(Download, IeeeFileInRamOnly) {
    Link& link = connect();
    const std::string path = write("ram.lod", image(section(0, 'D'), cat({asp(0, 0xFFA000), ld({7, 8, 9})})));
    ASSERT_TRUE(link.downloadFile(path, 0, true));
    // FFA000h lies in RAM on this part. A file that touches no flash must cause neither an erase
    // nor a program command, only the plain write checked below.
    EXPECT_TRUE(fake.controls(262).empty());
    EXPECT_TRUE(fake.controls(263).empty());
    const auto writes = fake.calls("write");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].args[1], 0xFFA000u);
    EXPECT_TRUE(install.output.has("Loading file " + path + " successful."));
}

TEST_F(Download, IeeeFlashByPagesAndChunks) {
    replaceIn(install.root / "config/CpuFlashDevice.xml", "<flashPageSize>3FF</flashPageSize>",
              "<flashPageSize>1FF</flashPageSize>");  // 511: pages of 512
    Link& link = connect();
    // With this option the link erases just the pages that the file touches;
    // ChunksSkipWhatIsStillErased shows the mass erase used without it.
    link.usePageErase = true;
    // The data runs from 300h to 303h and from 5FCh to 5FFh. The address set at the end has no
    // bytes after it and must not add anything to program.
    const std::string path = write(
        "flash.lod", image(section(0, 'C'),
                           cat({asp(0, 0x300), ld({1, 2, 3, 4}), asp(0, 0x5FC), ld({5, 6, 7, 8}), asp(0, 0xFFA000)})));
    ASSERT_TRUE(link.downloadFile(path, 0, false));
    const auto erases = fake.controls(262);
    ASSERT_EQ(erases.size(), 1u);
    // With pages of 200h, 300h falls in page 1 and 5FFh in page 2, so the erase starts at page 1
    // and covers two pages.
    EXPECT_EQ(erases[0].param(0), 1u);
    EXPECT_EQ(erases[0].param(1), 2u);
    // One chunk of the range, FFh between the two pieces kept.
    EXPECT_EQ(programs(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x300, 0x300}}));
    const auto program = fake.controls(263)[0];
    EXPECT_EQ(Bytes(program.payload.begin(), program.payload.begin() + 4), (Bytes{1, 2, 3, 4}));
    // The gap goes out as FFh, which clears no bits and so leaves the flash between the pieces
    // erased.
    EXPECT_EQ(program.payload[4], 0xFF);
    EXPECT_EQ(Bytes(program.payload.end() - 4, program.payload.end()), (Bytes{5, 6, 7, 8}));
}

TEST_F(Download, ChunksSkipWhatIsStillErased) {
    Link& link = connect();
    // One range from 0 to 1000h: a byte at 0, 2024 bytes from 810h and a
    // byte at 1000h. The middle chunk's 16 leading and 8 trailing bytes
    // stay erased.
    Bytes middle(2024);
    // The values run from 0 to 199 and never reach FFh, so no byte of the block itself can be
    // mistaken for erased flash and skipped.
    for (size_t i = 0; i < middle.size(); ++i) middle[i] = static_cast<uint8_t>(i % 200);
    const std::string path = write(
        "chunks.lod",
        image(section(0, 'C'), cat({asp(0, 0), ld({0x12}), asp(0, 0x810), ld(middle), asp(0, 0x1000), ld({0x34})})));
    ASSERT_TRUE(link.downloadFile(path, 0, false));
    // Without page erase: one mass erase of the whole flash.
    EXPECT_EQ(fake.controls(262).size(), 2u);
    // The chunks start at 0, 800h and 1000h. The block ends at 810h + 7E8h - 1 = FF7h, so the
    // middle chunk shrinks to its 2024 bytes. The lone byte at 0 goes out as a group of four, but
    // the one at 1000h stays single because the range ends there.
    EXPECT_EQ(programs(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 4}, {0x810, 2024}, {0x1000, 1}}));
}

TEST_F(Download, TwoRangesOneMassEraseAndABlockBeforeARange) {
    // A second flash space (Code, prefix P) beside ROM.
    replaceIn(install.root / "config/VexaP53.tcpu", "<Space name=\"RAM\">",
              space("Code", "P", 24, "0", "1FFFF") + "<Space name=\"RAM\">");
    Link& link = connect();
    const std::string path =
        write("two.lod", image(cat({section(0, 'C'), section(1, 'P')}),
                               cat({asp(0, 0x100), ld({1, 2, 3, 4}), asp(1, 0x8000), ld({5, 6, 7, 8})})));
    // The erase has to come once, before either range is programmed: a second mass erase for the
    // range at 8000h would wipe the four bytes already put at 100h.
    ASSERT_TRUE(link.downloadFile(path, 0, false));
    EXPECT_EQ(fake.controls(262).size(), 2u);  // one mass erase (two commands on this family)
    EXPECT_EQ(programs(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x100, 4}, {0x8000, 4}}));

    // With the flash starting at 100h, the 10 bytes before it are written
    // at once through the flash-aware write; the rest goes to the range.
    fake.reset();
    install.config->getFlashData()->setInternalFlashBase(0x100);
    // From F6h, 26 bytes reach 10Fh: ten lie before the flash base at 100h and sixteen from it on,
    // which gives the two program commands below. The values 10h to 29h contain no FFh, so nothing
    // is trimmed.
    Bytes block(26);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0x10 + i);
    const std::string before = write("before.lod", image(section(0, 'C'), cat({asp(0, 0xF6), ld(block)})));
    ASSERT_TRUE(link.downloadFile(before, 0, false));
    EXPECT_EQ(programs(), (std::vector<std::pair<uint32_t, uint32_t>>{{0xF6, 10}, {0x100, 16}}));
    install.config->getFlashData()->setInternalFlashBase(0);
}

TEST_F(Download, ExternalFlashInPortions) {
    replaceIn(install.root / "config/DefaultCpuConfigs.xml", "<hasExternalFlash readOnly=\"true\">false",
              "<hasExternalFlash readOnly=\"true\">true");
    std::string pages;
    // Sixteen sectors of 1000h bytes, from 0 to FFFFh, matching the device size. The addresses are
    // relative to the device, which the target settings below place at 400000h.
    for (int i = 0; i < 16; ++i) pages += XuString::format("<page>%X %X</page>", i * 0x1000, i * 0x1000 + 0xFFF);
    install.write("config/FlashDevice.xml",
                  "<FlashDevices><Manufacture name=\"M\"><Flash_Device name=\"D\"><deviceSize>FFFF</deviceSize>" +
                      pages + "</Flash_Device></Manufacture></FlashDevices>\n");
    replaceIn(install.root / "targets/VexaP53_Eval.ttgt", "<usingExternal>false</usingExternal>",
              "<usingExternal>true</usingExternal><manufacturer>M</manufacturer><device>D</device>"
              "<externalAddress>400000</externalAddress><units>1</units>");
    FakeLoader::Log log;
    // A loader made by this factory writes to the same log, so the records survive the loader and
    // can be checked after the download.
    vt::setFlashLoaderFactory([&log] { return std::make_unique<FakeLoader>(log); });
    Link& link = connect();
    // Nine sectors: three portions of three.
    const std::string nine =
        write("nine.lod", image(section(0, 'C'), cat({asp(0, 0x400800), ld({1, 2}), asp(0, 0x408010), ld({3})})));
    // The two pieces form one range from 400800h to 408010h. It touches the sectors at 400000h to
    // 408000h, nine in all, and those between the pieces are erased too although the file has no
    // bytes for them.
    ASSERT_TRUE(link.downloadFile(nine, 0, false));
    EXPECT_EQ(log.inspected, 1);
    ASSERT_EQ(log.erases.size(), 3u);
    for (const auto& e : log.erases) EXPECT_EQ(e.first.size(), 3u);
    EXPECT_EQ(log.erases[0].first[0], 0x400000u);
    // The third portion holds the sectors at 406000h, 407000h and 408000h, so its last end is
    // 408FFFh.
    EXPECT_EQ(log.erases[2].second[2], 0x408FFFu);
    // Written through the loader as given, skipping what is still erased.
    ASSERT_EQ(log.writes.size(), 2u);
    EXPECT_EQ(log.writes[0].first, 0x400800u);
    EXPECT_EQ(log.writes[1].first, 0x408010u);
    // External flash goes through the loader alone; no on-chip program command may appear.
    EXPECT_TRUE(fake.controls(263).empty());

    // Two sectors: portions of one; a failed portion is told and later
    // writes become plain memory writes.
    log = FakeLoader::Log{};
    log.failEraseAt = 0;
    // A failed inspection only brings a warning, and the erase is still attempted.
    log.inspectResult = false;
    const std::string two =
        write("two.lod", image(section(0, 'C'), cat({asp(0, 0x400F00), ld({1, 2}), asp(0, 0x401000), ld({3})})));
    // The range crosses from the sector at 400000h into the one at 401000h. The refused erase is
    // reported as an error, yet the download itself still returns true.
    ASSERT_TRUE(link.downloadFile(two, 0, false));
    EXPECT_TRUE(install.output.has("Could not determine external flash selection.", 2));
    // After the first portion fails, the second sector is not tried.
    ASSERT_EQ(log.erases.size(), 1u);
    EXPECT_EQ(log.erases[0].first.size(), 1u);
    EXPECT_TRUE(
        install.output.has("Failed to erase external flash at address 0x400000. Please check the external "
                           "flash base address in the Target Flash Settings.",
                           3));
    EXPECT_TRUE(log.writes.empty());
    // From 400F00h to 401000h the range fits in one chunk, so a single memory write replaces the
    // loader's work.
    EXPECT_EQ(fake.calls("write").size(), 1u);
}

TEST_F(Download, VerifyStopsWhenTheBudgetIsSpent) {
    Link& link = connect(true);
    const std::string path = write("v.hex", ":0410000001020304E2\n:0410100001020304D2\n:00000001FF\n");
    ASSERT_TRUE(link.downloadFile(path, 0, false));
    const Bytes wrong{9, 9, 9, 9};
    // Changes the fake's memory behind the link's back, so both blocks now differ from the file.
    fake.poke(1, 0x1000, wrong.data(), 4);
    fake.poke(1, 0x1010, wrong.data(), 4);
    install.output.clear();
    // The last argument is the number of mismatches allowed before verification gives up. With 1,
    // the difference at 1000h ends it: the other wrong bytes of that block and the whole block at
    // 1010h go unreported.
    EXPECT_FALSE(link.verifyFile(path, 0, 1));
    const auto texts = install.output.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "Verify failed at address 0x1000. Expected: 0x01 Actual: 0x09");
    // With the format given, a file that cannot be opened also makes verification return false.
    EXPECT_FALSE(link.verifyFile((files / "none.hex").string(), 1, 1));
}
