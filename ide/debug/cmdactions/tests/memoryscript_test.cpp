// Memory files, the image checksum and the refusals of trace and flash
// commands on the simulator, run by the real cmdrun over a copy of the
// bundled example: the saved files are read back by readers of this test's
// own, and the checksum is compared with a sum made here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "process.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Reads in binary mode so that line ends reach the comparisons unchanged. A file that can't be
// opened gives an empty string and no exception, so a missing output shows up as a failed
// comparison.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The data records of an Intel hex file as address -> byte.
std::map<uint32_t, uint8_t> readHex(const fs::path& path) {
    // An ordered map, so walking it gives the bytes in address order whatever the order of the
    // records. A byte given twice for one address keeps the later value.
    std::map<uint32_t, uint8_t> bytes;
    std::istringstream in(readText(path));
    std::string line;
    uint32_t base = 0;
    while (std::getline(in, line)) {
        // Eleven characters is the shortest whole record: the colon, then two digits of count,
        // four of address, two of type and two of checksum. The end record ":00000001FF" has just
        // that length.
        if (line.size() < 11 || line[0] != ':') continue;
        // Gives byte i after the colon: at(0) reads characters 1 and 2, and at(4), the first data
        // byte, reads characters 9 and 10. Digits that aren't hex make stoul throw, which fails
        // the test.
        auto at = [&](std::size_t i) {
            return static_cast<uint8_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16));
        };
        const unsigned count = at(0);
        const uint32_t address = (at(1) << 8) | at(2);
        const unsigned type = at(3);
        // A type 4 record gives the upper 16 bits of the addresses that follow. ":0200000400FFFB"
        // sets the base to 0x00FF << 16 = 0xFF0000, so a data record at B000 lands at 0xFFB000.
        if (type == 4) base = ((at(4) << 8) | at(5)) << 16;
        // A type 2 record gives a segment counted in units of 16 bytes: 0x1000 becomes the base
        // 0x10000. Either kind of base stays in force until another record replaces it.
        if (type == 2) base = ((at(4) << 8) | at(5)) << 4;
        if (type == 0)
            for (unsigned i = 0; i < count; ++i) bytes[base + address + i] = at(4 + i);
    }
    return bytes;
}

// Splits at white space, so the trailing blanks and line breaks of the text format don't matter
// here. The exact layout is compared in the first test through readText.
Bytes readTextBytes(const fs::path& path) {
    std::istringstream in(readText(path));
    Bytes out;
    std::string word;
    while (in >> word) out.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return out;
}

// Goes through readText, so a missing file gives an empty vector. The conversion from char to
// uint8_t keeps values from 0x80 up as they are in the file.
Bytes readBinary(const fs::path& path) {
    const std::string text = readText(path);
    return Bytes(text.begin(), text.end());
}

class MemoryScript : public ::testing::Test {
protected:
    // Runs before each test, so a test starts with its own copy of the example and its own
    // installation, and nothing saved by one test is seen by the next.
    void SetUp() override {
        work = fs::path(dir.path()) / "sum";
        fs::copy(fs::path(VELMORA_BUILD_DIR) / "src/examples/sum", work, fs::copy_options::recursive);
        // cmdrun saves the targets and debug tools a script changes into the
        // installation: an installation of the test's own, whose targets and
        // debug tools are copies, keeps the build's as they were built.
        const fs::path build = VELMORA_BUILD_DIR;
        home = fs::path(dir.path()) / "install";
        // A real directory and not a link, so that what is put there stays out of the build's
        // tree.
        fs::create_directories(home / "logs");
        // These are linked and not copied. One that the build doesn't have is left out, so no link
        // points to nothing.
        for (const char* sub : {"bin", "config", "include", "lib", "src"})
            if (fs::exists(build / sub)) fs::create_directory_symlink(build / sub, home / sub);
        for (const char* sub : {"targets", "debugTools"})
            fs::copy(build / sub, home / sub, fs::copy_options::recursive);
    }
    // Points the child at the installation made in SetUp and keeps the user's settings under the
    // test's work directory, away from those of whoever runs the tests.
    std::vector<std::string> environment() const {
        return {"VELMORA_HOME=" + home.string(), "VELMORA_CONFIG_HOME=" + (work / "user").string()};
    }
    // Runs the lines as a command file; the output and the exit code.
    std::pair<std::string, int> run(const std::string& lines, bool session = true) {
        // The stream is a temporary that is destroyed at the end of this statement, so the command
        // file is complete and closed before the process starts. The given lines must end with a
        // line break, or QUIT or EXIT would be joined to the last of them.
        std::ofstream(work / "t.cmd") << "OPEN PROJECT \"sum.velmoraproj\"\n"
                                      << (session ? "BUILD\nCONNECT\nDOWNLOAD\n" : "") << lines
                                      << (session ? "QUIT\n" : "") << "EXIT\n";
        velmora::platform::SpawnOptions options;
        // The program comes from the build, while its installation is the one named in the
        // environment. The command file name is relative and is found through workDir.
        options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/cmdrun", "t.cmd"};
        options.workDir = work.string();
        options.mergeErrors = true;
        options.environment = environment();
        const auto result = velmora::platform::runProcess(options, 120000);
        // A process that didn't exit normally gives -1, which can't be mistaken for the code 1
        // that the tests expect.
        return {result.output, result.status.exited ? result.status.code : -1};
    }

    // Holds both directories below: work is its "sum" and home its "install".
    coretest::FileDir dir;
    fs::path work;
    fs::path home;
};

// Fills 16 bytes with 5A, saves them as text and hex, clears them to 00 and loads the hex file
// back. The clearing matters: without it f.bin would hold 5A even if LOADMEM did nothing. Both end
// addresses are inclusive, so FFB000 to FFB00F is 16 bytes, and the space name is accepted in
// either case.
TEST_F(MemoryScript, FilledRangeSavedInEachFormatLoadedBackAndTheImageSummed) {
    const auto [out, code] =
        run("FILLMEM SPACE = \"RAM\" VALUE = \"5A\" STARTADDRESS = \"FFB000\" ENDADDRESS = \"FFB00F\"\n"
            "SAVEMEM SPACE = \"ram\" FORMAT = TEXT \"f.txt\" STARTADDRESS = \"FFB000\" ENDADDRESS = \"FFB00F\"\n"
            "SAVEMEM SPACE = \"RAM\" FORMAT = HEX \"f.hex\" STARTADDRESS = \"FFB000\" ENDADDRESS = \"FFB00F\"\n"
            "FILLMEM SPACE = \"RAM\" VALUE = \"00\" STARTADDRESS = \"FFB000\" ENDADDRESS = \"FFB00F\"\n"
            "LOADMEM SPACE = \"RAM\" FORMAT = HEX \"f.hex\" STARTADDRESS = \"FFB000\"\n"
            "SAVEMEM SPACE = \"RAM\" FORMAT = BIN \"f.bin\" STARTADDRESS = \"FFB000\" ENDADDRESS = \"FFB00F\"\n"
            "SAVEMEM SPACE = \"RAM\" FORMAT = BIN \"g.bin\" STARTADDRESS = \"FFB010\" ENDADDRESS = \"FFB000\"\n"
            "FILLMEM SPACE = \"RAM\" VALUE = \"11\" STARTADDRESS = \"FFB010\" ENDADDRESS = \"FFB000\"\n"
            "CHECKSUM \"Debug/sum.hex\"\n"
            "CHECKSUM \"nosuch.hex\"\n"
            "CRC\n"
            "TRACE SETUP\nTRACE GET\nEVENT WHEN PC = \"1234\" THEN BREAK ON\n"
            "FLASH SETUP\nFLASH ERASE\n");
    EXPECT_EQ(code, 1) << out;
    // The text format writes five values to a line with a blank after each. Sixteen values make
    // three full lines and a last "5A " that has no line break.
    EXPECT_EQ(readText(work / "f.txt"), "5A 5A 5A 5A 5A \n5A 5A 5A 5A 5A \n5A 5A 5A 5A 5A \n5A ");
    // The checksum byte brings the sum of a record to zero modulo 256. For the data record 10 + B0
    // + 16 * 5A is 0x660, whose low byte 60 needs A0.
    EXPECT_EQ(readText(work / "f.hex"), ":0200000400FFFB\n:10B000005A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5AA0\n:00000001FF\n");
    EXPECT_EQ(readBinary(work / "f.bin"), Bytes(16, 0x5A));
    // Start above the end: refused twice, no file, nothing filled.
    EXPECT_FALSE(fs::exists(work / "g.bin"));
    // The search goes on one character after the last match, so a message isn't counted twice. The
    // line breaks around the text make sure that it stands on a line of its own.
    std::size_t at = 0, count = 0;
    while ((at = out.find("\nInvalid Address Range.\n", at + 1)) != std::string::npos) ++count;
    EXPECT_EQ(count, 2u) << out;

    // Adds the data bytes alone; counts, addresses, types and record checksums have no part in it.
    // The result is printed with at least six digits, so a sum of 0x1A2B would be shown as
    // 0x001A2B.
    uint32_t sum = 0;
    for (const auto& [address, byte] : readHex(work / "Debug/sum.hex")) sum += byte;
    char expected[64];
    std::snprintf(expected, sizeof expected, "\nFile Checksum: 0x%06X\n", sum);
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    EXPECT_NE(out.find("\nCould not locate the file indicated.\n"), std::string::npos);
    // The output repeats a command before its answer, so each text ties a refusal to the command
    // that caused it. The last one, "CRC" directly followed by "TRACE SETUP", shows that CRC
    // prints nothing.
    for (const char* line :
         {"TRACE SETUP\nTrace functions are unavailable when active debug tool is simulator.\n",
          "TRACE GET\nTrace functions are unavailable when active debug tool is simulator.\n",
          "THEN BREAK ON\nTrace functions are unavailable when active debug tool is simulator.\n",
          "FLASH SETUP\nFlash operations are not supported during debugger session.\n",
          "FLASH ERASE\nFlash operations are not supported during debugger session.\n", "CRC\nTRACE SETUP"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

// Saves addresses 0 to 48 hex of the code memory in three formats, then loads the binary and the
// text file into RAM and saves them again. The two RAM ranges, FFB100 to FFB148 and FFB200 to
// FFB248, don't overlap, so neither load can hide a failure of the other.
TEST_F(MemoryScript, TheImageSavedAsHexBinaryAndTextGivesTheSameBytesBack) {
    const auto [out, code] =
        run("SAVEMEM SPACE = \"ROM\" FORMAT = HEX \"rom.hex\" STARTADDRESS = \"0\" ENDADDRESS = \"48\"\n"
            "SAVEMEM SPACE = \"ROM\" FORMAT = BIN \"rom.bin\" STARTADDRESS = \"0\" ENDADDRESS = \"48\"\n"
            "SAVEMEM SPACE = \"Rom\" FORMAT = TEXT \"rom.txt\" STARTADDRESS = \"0\" ENDADDRESS = \"48\"\n"
            "LOADMEM SPACE = \"RAM\" FORMAT = BIN \"rom.bin\" STARTADDRESS = \"FFB100\"\n"
            "SAVEMEM SPACE = \"RAM\" FORMAT = BIN \"b.bin\" STARTADDRESS = \"FFB100\" ENDADDRESS = \"FFB148\"\n"
            "LOADMEM SPACE = \"RAM\" FORMAT = TEXT \"rom.txt\" STARTADDRESS = \"FFB200\"\n"
            "SAVEMEM SPACE = \"RAM\" FORMAT = BIN \"t.bin\" STARTADDRESS = \"FFB200\" ENDADDRESS = \"FFB248\"\n"
            "LOADMEM SPACE = \"RAM\" FORMAT = BIN \"nosuch.bin\" STARTADDRESS = \"FFB100\"\n"
            "LOADMEM SPACE = \"RAM\" FORMAT = BIN \"rom.bin\" STARTADDRESS = \"1000000\"\n"
            "SAVEMEM SPACE = \"XRAM\" FORMAT = BIN \"x.bin\"\n");
    EXPECT_EQ(code, 1) << out;
    // What the target's code memory holds is the image the build wrote.
    const auto image = readHex(work / "Debug/sum.hex");
    // The end address 48 is included, which makes 0x49 bytes. Addresses that the image doesn't
    // cover are expected to read as FF, and image bytes above 48 are left out.
    Bytes expected(0x49, 0xFF);
    for (const auto& [address, byte] : image)
        if (address < expected.size()) expected[address] = byte;
    // Checked against the built image first, since the comparisons after it take rom as their
    // reference.
    const Bytes rom = readBinary(work / "rom.bin");
    EXPECT_EQ(rom, expected);
    EXPECT_EQ(readTextBytes(work / "rom.txt"), rom);
    // The map hands over the bytes in address order, so they can be compared with the flat binary
    // file. A gap in the hex file would make this vector too short.
    Bytes fromHex;
    for (const auto& [address, byte] : readHex(work / "rom.hex")) fromHex.push_back(byte);
    EXPECT_EQ(fromHex, rom);
    EXPECT_EQ(readBinary(work / "b.bin"), rom);
    EXPECT_EQ(readBinary(work / "t.bin"), rom);
    // The three refused commands: a file that isn't there, a start address one above FFFFFF, and
    // an unknown memory space.
    for (const char* line : {"nosuch.bin does not exist!\n", "STARTADDRESS = \"1000000\"\nInvalid Address Range.\n",
                             "\"x.bin\"\nInvalid Memory space\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

// Doesn't use run(), because that opens the project first; here the commands come with neither a
// project nor a session.
TEST_F(MemoryScript, WithoutASessionTheMemoryCommandsAreRefused) {
    std::ofstream(work / "t.cmd") << "LOADMEM SPACE = \"RAM\" FORMAT = BIN \"sum.asm\" STARTADDRESS = \"FFB000\"\n"
                                     "SAVEMEM SPACE = \"RAM\" FORMAT = BIN \"s.bin\"\n"
                                     "FILLMEM SPACE = \"RAM\" VALUE = \"00\"\nEXIT\n";
    velmora::platform::SpawnOptions options;
    options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/cmdrun", "t.cmd"};
    options.workDir = work.string();
    options.mergeErrors = true;
    options.environment = environment();
    const auto result = velmora::platform::runProcess(options, 60000);
    // The end of the repeated command is part of the text, so the message is known to answer that
    // command. LOADMEM's message ends with one full stop and the other two with two, and the texts
    // must match exactly.
    EXPECT_NE(result.output.find("\"FFB000\"\nDebugger session has not been started.\n"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("\"s.bin\"\nDebugger session has not been started..\n"), std::string::npos);
    EXPECT_NE(result.output.find("VALUE = \"00\"\nDebugger session has not been started..\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(work / "s.bin"));
}

// The settings of the flash programmer and the FBDS size, changed and
// shown outside a session: range refusals skip only their own part.
TEST_F(MemoryScript, FlashOptionsAndTheFbdsSizeOfTheProject) {
    // The build's own target file, read before the run so that it can be compared with both copies
    // afterwards.
    const fs::path built = fs::path(VELMORA_BUILD_DIR) / "targets" / "VexaR26_Eval.ttgt";
    const std::string before = readText(built);
    const auto [out, code] =
        run("FLASH OPTIONS NUMFLASH = 9 SERIALNUMBER = \"123456\" SERIALSIZE = 2 INCREMENT = \"5\"\n"
            "FLASH OPTIONS SERIALSIZE = 0\n"
            "FLASH OPTIONS MANUF = \"Maker[1]\" DEVICE = \"x\"\n"
            "FLASH OPTIONS OFFSET = \"1F0\" EXTMEM NEIP\n"
            "FLASH SETUP\n"
            "FBDSSIZE = 1234\nFBDSSIZE\nOTP SETUP\n",
            false);
    EXPECT_EQ(code, 1) << out;
    // NUMFLASH = 9 is refused, yet the rest of its line takes effect: FLASH SETUP shows increment
    // 5 and size 2. With two bytes the serial number "123456" is shown as 0x1234. The later
    // SERIALSIZE = 0 is refused and leaves the size at 2.
    for (const char* text :
         {"NUMFLASH = 9 SERIALNUMBER = \"123456\" SERIALSIZE = 2 INCREMENT = \"5\"\n"
          "Number of Flash devices out of range (1 - 8)\nFLASH OPTIONS SERIALSIZE = 0\n"
          "Serial Size out of range (1 - 8)\n",
          "DEVICE = \"x\"\nInvalid flash device name \"Maker[1]\": it may not hold '[', ']' or '/'.\n",
          "Offset::                 1F0\nFlash Memory::           None\n",
          "Serial Number::          0x1234\nSerial Address::         0x000000\nSerial #Bytes::          2\n"
          "Serial Increment::       5\n",
          "FBDSSIZE = 1234\nCould not set the Norb FBDS size.\nFBDSSIZE\nNorb FBDS disabled.\n",
          "OTP SETUP\nOTP not available for current CPU selection.\n"})
        EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    // EXTMEM took the internal flash out of use for the run (FLASH SETUP shows
    // no flash memory); the installation's targets are read-only, so neither
    // its own target file nor the build's, which the other tests start from,
    // changed.
    EXPECT_EQ(readText(home / "targets" / "VexaR26_Eval.ttgt"), before);
    EXPECT_EQ(readText(built), before);
}

}  // namespace
