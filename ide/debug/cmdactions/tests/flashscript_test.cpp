// FLASH and CRC commands run through the interpreter with the command
// actions installed. The flash operations program a VexaP53 project's
// image over the USB debug cable, whose fake serves the simulator as a board
// would; the CRC command runs on a serial cable whose driver is the target
// tests' fake driver, which records the CRC request and answers a value of
// the test's choice, with the CRC block written into the CPU data of the
// temporary installation. The OTP operations run on the driver core's test
// driver, whose OTP programmer model stands for the USB OTP programmer.
#include <deque>

#include "breakpointmanager.h"
#include "cmdinterpreter.h"
#include "debugger.h"
#include "executor.h"
#include "fakecable.h"
#include "programming_fixture.h"
#include "script_fixture.h"
#include "targetactions.h"
#include "usb.h"
#include "xustring.h"

namespace ca = velmora::cmdactions;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using Posted = std::vector<std::pair<std::string, int>>;

namespace {

constexpr int kOutput = 1;
constexpr int kError = 3;
const char* const kNextBoard =
    "If you want to flash another target follow these steps\n>> Power down target and disconnect\n"
    ">> Connect to next target\n>> Power up target and Hit YES";

// Answers the questions from a list (No once it is used up) and records
// each with whether it was forced.
struct ScriptedAnswers : targettest::FakePrompt {
    std::deque<int> answers;
    std::vector<std::pair<std::string, bool>> asked;
    bool askQuestion(const std::string& text, int, int* out, bool forced) override {
        std::lock_guard<std::mutex> lock(guard);
        asked.emplace_back(text, forced);
        int a = XPROMPT_ANSWER_NO;
        if (!answers.empty()) {
            a = answers.front();
            answers.pop_front();
        }
        if (out) *out = a;
        return true;
    }
};

// The rows of the codes these tests install, put back as they were.
void removeActions() {
    for (int code : {100, 101, 114, 115, 116, 117, 120, 121, 123, 124, 125, 126, 127})
        ca::setExecutorOperation(code, nullptr);
}

// The Command page's lines of a line with their kinds.
Posted commandLines(targettest::OutputLog& log, CommandInterpreter& interp, const std::string& line) {
    log.clear();
    interp.interpretCommand(line.c_str());
    Posted out;
    for (const auto& l : log.lines())
        if (l.category == "Command") out.emplace_back(l.text, l.kind);
    return out;
}

class FlashScript : public progtest::ProjectProgrammingTest {
protected:
    void SetUp() override {
        ProjectProgrammingTest::SetUp();
        registerDebuggerParts();
        cable = std::make_shared<velmora::fakecable::FakeCable>(velmora::fakecable::Identity{},
                                                                progtest::buildPath("bin/vexasim.so"));
        std::string error;
        ASSERT_TRUE(cable->start(&error)) << error;
        socket = (install.root / "usb.sock").string();
        server = std::make_unique<velmora::platform::UsbSocketServer>(cable, socket);
        ASSERT_TRUE(server->start(&error)) << error;
        ::setenv("VELMORA_FAKE_USB", socket.c_str(), 1);
        install.link("obVexaUsb.so", progtest::buildPath("bin/obVexaUsb.so"));
        start();
        listener = std::make_unique<HeadlessDebuggerListener>();
        install.config->getPromptRouter()->removeHandler(&install.prompt);
        install.config->getPromptRouter()->addHandler(&prompts);
        ASSERT_NE(createProject("board", "VexaP53"), nullptr);
        ASSERT_TRUE(install.tools()->setCurrentTool("UsbVeyl"));
        install.link().connectPollMs = 20;
        install.link().downloadPauseMs = 0;
        interp.setOperations(scripttest::scriptOperations());
        ca::installProgrammingCommandActions();
    }
    void TearDown() override {
        removeActions();
        if (Debugger::exists()) {
            Debugger::instance().endSession();
            Debugger::destroyInstance();
        }
        listener.reset();
        if (install.config) {
            install.config->getPromptRouter()->removeHandler(&prompts);
            install.config->getPromptRouter()->addHandler(&install.prompt);
        }
        ProjectProgrammingTest::TearDown();
        ::unsetenv("VELMORA_FAKE_USB");
        if (server) server->stop();
    }
    Posted posted(const std::string& line) { return commandLines(install.output, interp, line); }
    // The texts of one kind among the lines.
    static Strings ofKind(const Posted& lines, int kind) {
        Strings out;
        for (const auto& [text, k] : lines)
            if (k == kind) out.push_back(text);
        return out;
    }
    static int count(const Posted& lines, const std::string& text) {
        int n = 0;
        for (const auto& l : lines) n += l.first == text;
        return n;
    }
    // The board's flash, read over a link opened for it (and closed again
    // when no session holds it).
    std::vector<uint8_t> flashBytes() {
        std::vector<uint8_t> bytes(0x20000);
        velmora::target::XtTargetComm& link = install.link();
        const bool wasOpen = link.isConnected();
        if (!wasOpen) EXPECT_EQ(link.connect(true), 0);
        EXPECT_TRUE(link.readMemory(6, 0, 0x20000, bytes.data()));
        if (!wasOpen) link.disconnect();
        return bytes;
    }

    std::shared_ptr<velmora::fakecable::FakeCable> cable;
    std::unique_ptr<velmora::platform::UsbSocketServer> server;
    std::string socket;
    ScriptedAnswers prompts;
    std::unique_ptr<HeadlessDebuggerListener> listener;
    CommandInterpreter interp;
};

// The programmed image as a reader of the test's own sees the hex file.
bool holdsImage(const std::vector<uint8_t>& flash) {
    for (const auto& [address, byte] : progtest::hexBytes(progtest::sumHex()))
        if (address >= flash.size() || flash[address] != byte) return false;
    return true;
}

}  // namespace

TEST_F(FlashScript, BurnRepeatAsksAfterEachGoodBoardAndAFailedBurnEndsWithoutAsking) {
    ASSERT_EQ(posted("FLASH OPTIONS \"" + progtest::sumHex() + "\" INTMEM EBF NISN NPBF"), Posted{});
    // Yes for the second board, No after it: two burns, two forced
    // questions, each burn's messages plain output.
    prompts.answers = {XPROMPT_ANSWER_YES, XPROMPT_ANSWER_NO};
    const Posted two = posted("FLASH BURN REPEAT");
    EXPECT_EQ(count(two, "Flashing complete."), 2) << ::testing::PrintToString(two);
    EXPECT_TRUE(ofKind(two, kError).empty()) << ::testing::PrintToString(two);
    ASSERT_EQ(prompts.asked.size(), 2u);
    for (const auto& [text, forced] : prompts.asked) {
        EXPECT_EQ(text, kNextBoard);
        EXPECT_TRUE(forced);
    }
    EXPECT_TRUE(holdsImage(flashBytes()));

    // Without REPEAT: one burn, no question.
    prompts.asked.clear();
    EXPECT_EQ(count(posted("FLASH BURNVERIFY"), "Flashing complete."), 1);
    EXPECT_TRUE(prompts.asked.empty());

    // A file that is no image: the burn fails, its messages are errors (a
    // script sees the failure) and the loop ends without asking.
    const std::string bad = (install.root / "bad.hex").string();
    std::ofstream(bad) << ":10000000ZZ\nnot a record\n";
    ASSERT_EQ(posted("FLASH OPTIONS \"" + bad + "\""), Posted{});
    prompts.answers = {XPROMPT_ANSWER_YES, XPROMPT_ANSWER_YES};
    const Posted failed = posted("FLASH BURN REPEAT");
    EXPECT_FALSE(failed.empty());
    EXPECT_TRUE(ofKind(failed, kOutput).empty()) << ::testing::PrintToString(failed);
    EXPECT_EQ(count(failed, "Flashing complete."), 0);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(FlashScript, EraseIsRefusedDuringASessionAndErasesOutsideOne) {
    ASSERT_EQ(posted("FLASH OPTIONS \"" + progtest::sumHex() + "\" INTMEM EBF NISN NPBF"), Posted{});
    ASSERT_EQ(count(posted("FLASH BURN"), "Flashing complete."), 1);
    ASSERT_TRUE(Debugger::instance().startSession(Debugger::kConnectOnly));
    ASSERT_TRUE(Debugger::instance().isSessionActive());
    const Posted refused = {{"Flash operations are not supported during debugger session.", kError}};
    EXPECT_EQ(posted("FLASH ERASE"), refused);
    EXPECT_EQ(posted("FLASH SETUP"), refused);
    EXPECT_TRUE(holdsImage(flashBytes()));
    Debugger::instance().endSession();

    const Posted erased = posted("FLASH ERASE");
    EXPECT_TRUE(ofKind(erased, kError).empty()) << ::testing::PrintToString(erased);
    EXPECT_EQ(flashBytes(), std::vector<uint8_t>(0x20000, 0xFF));
}

namespace {

// A VexaP53 on a serial cable whose driver is the fake driver, the CPU data
// holding a CRC block.
class CrcScript : public ::testing::Test {
protected:
    void start(const std::string& block) {
        const fs::path cpu = install.root / "config" / "VexaP53.tcpu";
        std::string text = targettest::readText(targettest::buildPath("config/VexaP53.tcpu"));
        const std::size_t at = text.find("<Internal>");
        ASSERT_NE(at, std::string::npos);
        if (!block.empty()) text.insert(at + 10, "<crcBlock readOnly=\"true\">" + block + "</crcBlock>");
        fs::remove(cpu);
        install.write("config/VexaP53.tcpu", text);
        install.linkDrivers(targettest::fakeDriverPath());
        ASSERT_TRUE(fake.bind(targettest::fakeDriverPath()));
        registerDebuggerParts();
        install.start("VexaP53_Eval", "Simulator");
        ASSERT_NE(install.makeTool("Com", 0), nullptr);
        install.link().connectPollMs = 5;
        install.link().downloadPauseMs = 0;
        top = install.config->getFlashData()->getFlashSize();
        ASSERT_GT(top, 0u);
        interp.setOperations(scripttest::scriptOperations());
        ca::installMemoryCommandActions();
        fake.reset();
        fake.setAnswers(0, 0xC0FFEE, 0, 0);
    }
    void TearDown() override {
        removeActions();
        if (Debugger::exists()) {
            Debugger::instance().endSession();
            Debugger::destroyInstance();
        }
        install.stop();
    }
    Posted posted(const std::string& line) { return commandLines(install.output, interp, line); }
    // Start and length of each CRC request the driver received.
    std::vector<std::pair<uint32_t, uint32_t>> requests() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto& c : fake.controls(273)) out.emplace_back(c.param(0), c.param(1));
        return out;
    }

    targettest::Installation install;
    targettest::FakeDriver fake;
    CommandInterpreter interp;
    uint32_t top = 0;
};

}  // namespace

TEST_F(CrcScript, RangesOfWholeBlocksCutAtTheTopOfTheFlash) {
    ASSERT_NO_FATAL_FAILURE(start("1024"));
    using Request = std::pair<uint32_t, uint32_t>;
    struct Case {
        std::string line;
        Posted lines;
        std::vector<Request> sent;
    };
    const std::string t = XuString::format("%X", top);
    const std::vector<Case> cases = {
        // From 400h to the top: the blocks, cut at the highest offset.
        {"CRC STARTADDRESS = \"400\"", {{"CRC (0x400-0x" + t + ") = 0xC0FFEE", kOutput}}, {{0x400, top - 0x400 + 1}}},
        // A part of a block counts as a whole one.
        {"CRC STARTADDRESS = \"800\" ENDADDRESS = \"900\"",
         {{"CRC (0x800-0xBFF) = 0xC0FFEE", kOutput}},
         {{0x800, 0x400}}},
        // An end below the start runs to the top.
        {"CRC STARTADDRESS = \"C00\" ENDADDRESS = \"10\"",
         {{"CRC (0xC00-0x" + t + ") = 0xC0FFEE", kOutput}},
         {{0xC00, top - 0xC00 + 1}}},
        // No range at all: the whole flash.
        {"CRC", {{"CRC (0x0-0x" + t + ") = 0xC0FFEE", kOutput}}, {{0, top + 1}}},
        {"CRC STARTADDRESS = \"401\"", {{"Start Address should be on 1K boundary", kError}}, {}},
        {"CRC STARTADDRESS = \"0\" ENDADDRESS = \"" + XuString::format("%X", top + 1) + "\"",
         {{XuString::format("0x%X is an invalid end address. Address should be within 0x0 - 0x%X", top + 1, top),
           kError}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fake.reset();
        fake.setAnswers(0, 0xC0FFEE, 0, 0);
        EXPECT_EQ(posted(c.line), c.lines);
        EXPECT_EQ(requests(), c.sent);
        // Opened for the command, closed after it: no session holds it.
        EXPECT_FALSE(install.link().isConnected());
    }
}

TEST_F(CrcScript, AWholeDeviceBlockTakesTheStartAsTyped) {
    ASSERT_NO_FATAL_FAILURE(start("-1"));
    EXPECT_EQ(posted("CRC STARTADDRESS = \"1234\" ENDADDRESS = \"10\""), (Posted{{"CRC = C0FFEE", kOutput}}));
    EXPECT_EQ(requests(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x1234, 0}}));
    fake.reset();
    fake.setAnswers(0, 0xC0FFEE, 0, 0);
    EXPECT_EQ(posted("CRC"), (Posted{{"CRC = C0FFEE", kOutput}}));
    EXPECT_EQ(requests(), (std::vector<std::pair<uint32_t, uint32_t>>{{0xFFFFFFFFu, 0}}));
    EXPECT_FALSE(install.link().isConnected());
}

TEST_F(CrcScript, ALinkThatDoesNotOpenEndsTheCommand) {
    ASSERT_NO_FATAL_FAILURE(start("1024"));
    fake.setOpenError(2);
    EXPECT_EQ(posted("CRC STARTADDRESS = \"400\""), (Posted{{"Connection failed.", kError}}));
    EXPECT_TRUE(requests().empty());
    fake.setOpenError(0);
}

TEST_F(CrcScript, ACrcTheDriverCannotReadIsAnError) {
    for (const char* block : {"1024", "-1"}) {
        SCOPED_TRACE(block);
        ASSERT_NO_FATAL_FAILURE(start(block));
        fake.setResult(273, 5);
        EXPECT_EQ(posted("CRC STARTADDRESS = \"400\""), (Posted{{"Could not read the CRC from the target.", kError}}));
        EXPECT_EQ(requests().size(), 1u);
        EXPECT_FALSE(install.link().isConnected());
        removeActions();
        install.stop();
    }
}

TEST_F(CrcScript, InASessionTheLinkStaysOpen) {
    ASSERT_NO_FATAL_FAILURE(start("1024"));
    ASSERT_EQ(install.connect(), 0);
    Debugger::instance().sessionActive = true;
    EXPECT_EQ(posted("CRC STARTADDRESS = \"0\" ENDADDRESS = \"3FF\""),
              (Posted{{"CRC (0x0-0x3FF) = 0xC0FFEE", kOutput}}));
    EXPECT_TRUE(install.link().isConnected());
    Debugger::instance().sessionActive = false;
}

TEST_F(CrcScript, CpusWithoutABlockOrWithABlockOfZeroRefuse) {
    for (const char* block : {"", "0"}) {
        SCOPED_TRACE(block);
        ASSERT_NO_FATAL_FAILURE(start(block));
        EXPECT_EQ(posted("CRC STARTADDRESS = \"400\""),
                  (Posted{{"Command is not supported for the selected cpu.", kError}}));
        EXPECT_TRUE(requests().empty());
        removeActions();
        install.stop();
    }
}

TEST_F(CrcScript, TheSimulatorComputesNoCrc) {
    ASSERT_NO_FATAL_FAILURE(start("1024"));
    ASSERT_TRUE(install.tools()->setCurrentTool("Simulator"));
    EXPECT_EQ(posted("CRC"), Posted{});
    EXPECT_TRUE(requests().empty());
}

TEST_F(CrcScript, ABlockThatIsNoPowerOfTwoRoundsByTheRemainder) {
    ASSERT_NO_FATAL_FAILURE(start("1536"));
    // 800h bytes are one block and a part of the next: two blocks.
    EXPECT_EQ(posted("CRC STARTADDRESS = \"0\" ENDADDRESS = \"7FF\""),
              (Posted{{"CRC (0x0-0xBFF) = 0xC0FFEE", kOutput}}));
    EXPECT_EQ(requests(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0xC00}}));
}

namespace {

// The OTP family's part P8 on the driver core's test driver, reached as a
// USB OTP programmer (tool kind 9).
class OtpScript : public progtest::ProgrammingTest {
protected:
    void SetUp() override {
        ProgrammingTest::SetUp();
        progtest::addOtpFamily(install);
        progtest::writeHex(install.root / "config" / "p8.hex", {{0, std::vector<uint8_t>(20, 0xA5)}});
        install.link("obVexaUsb.so", progtest::buildPath("tests/obTestDriver.so"));
        ASSERT_TRUE(lib.open(progtest::buildPath("tests/obTestDriver.so"))) << lib.error();
        fresh = lib.function<void (*)()>("obTest_OtpFresh");
        clear = lib.function<void (*)()>("obTest_Clear");
        ASSERT_TRUE(fresh && clear);
        fresh();
        clear();
        start("P8_Eval", "Simulator", "Pella");
        auto usb = std::make_shared<targettest::FakeUsb>();
        usb->productId = 18;
        usb->serials = {"OTP0001"};
        install.tools()->setUsbEnumerator(usb);
        ASSERT_NE(install.makeTool("Programmer", 9), nullptr);
        install.link().connectPollMs = 5;
        otp()->setDeviceName("P8");
        install.config->getPromptRouter()->removeHandler(&install.prompt);
        install.config->getPromptRouter()->addHandler(&prompts);
        interp.setOperations(scripttest::scriptOperations());
        ca::installProgrammingCommandActions();
    }
    void TearDown() override {
        removeActions();
        if (install.config) {
            install.config->getPromptRouter()->removeHandler(&prompts);
            install.config->getPromptRouter()->addHandler(&install.prompt);
        }
        install.stop();
        if (fresh) fresh();
        if (clear) clear();
        ProgrammingTest::TearDown();
    }
    Posted posted(const std::string& line) { return commandLines(install.output, interp, line); }

    velmora::platform::DynamicLibrary lib;
    void (*fresh)() = nullptr;
    void (*clear)() = nullptr;
    ScriptedAnswers prompts;
    CommandInterpreter interp;
};

}  // namespace

TEST_F(OtpScript, BurnTakesTheOptionBitsAndAFreshSerialRecord) {
    OtpSerial used;
    used.mode = 2;
    used.size = 2;
    used.address = 0xFF0;
    used.value = 0x100;
    otp()->setSerial(used);
    otp()->setOptionBitsMask(3);
    // No OPTIONBITS: no option bits; no serial parts: the fresh record.
    const Posted burnt = posted("OTP BURN \"" + progtest::sumHex() + "\"");
    EXPECT_EQ(burnt, Posted{});
    EXPECT_EQ(otp()->optionBitsMask, 0u);
    ASSERT_TRUE(otp()->serial);
    EXPECT_EQ(*otp()->serial, OtpSerial{});
    ASSERT_TRUE(otp()->loadFileInfo);
    EXPECT_EQ(otp()->loadFileInfo->path, progtest::sumHex());
    EXPECT_FALSE(otp()->loadFileInfo->pad);

    // The list 0,3 is the mask 9; the serial parts and PAD as given.
    posted(
        "OTP VERIFY OPTIONBITS = \"0,3\" SERIALNUMBER = \"1A\" SERIALADDRESS = \"FF0\" SERIALSIZE = \"2\" "
        "SERIALINCTYPE SEQUENTIAL PAD = \"1EE\"");
    EXPECT_EQ(otp()->optionBitsMask, 9u);
    OtpSerial given;
    given.mode = 2;
    given.size = 2;
    given.address = 0xFF0;
    given.value = 0x1A;
    EXPECT_EQ(*otp()->serial, given);

    // The checksums and the option bits: their texts, five digits at least.
    posted("OTP BURN \"" + progtest::sumHex() + "\" OPTIONBITS = \"0\"");
    struct Case {
        const char* line;
        const char* head;
    };
    for (const Case& c :
         {Case{"OTP RAMCHECKSUM", "Ram Check Sum ::0x"}, Case{"OTP DEVICECHECKSUM", "Device Check Sum ::0x"},
          Case{"OTP READDEVICE", "ReadDevice Successfully.\nChecksum = 0x"}}) {
        SCOPED_TRACE(c.line);
        const Posted lines = posted(c.line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].second, kOutput);
        const std::string& text = lines[0].first;
        ASSERT_EQ(text.rfind(c.head, 0), 0u) << text;
        const std::string digits = text.substr(std::string(c.head).size());
        EXPECT_GE(digits.size(), 5u) << text;
        EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << text;
    }
    EXPECT_EQ(posted("OTP READOPTIONS"), (Posted{{"Options Mask ::0x1", kOutput}}));
}

TEST_F(OtpScript, RepeatAsksAfterEveryOperationAndTheBlankCheckOfABurntPartFails) {
    ASSERT_EQ(posted("OTP BURN \"" + progtest::sumHex() + "\""), Posted{});
    // A burnt part is not blank: each pass an error, each pass the question.
    prompts.answers = {XPROMPT_ANSWER_YES, XPROMPT_ANSWER_NO};
    const Posted checks = posted("OTP BLANKCHECK REPEAT");
    ASSERT_EQ(checks.size(), 2u) << ::testing::PrintToString(checks);
    for (const auto& [text, kind] : checks) EXPECT_EQ(kind, kError) << text;
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].first,
              "If you want to Burn another target follow these steps\n>> Remove current "
              "Processor from OTP burner\n>> Insert new Processor\n>> Hit YES to Continue");
    EXPECT_TRUE(prompts.asked[0].second);
}

TEST_F(OtpScript, AnEmulatorRefusesEveryOperation) {
    ASSERT_NE(install.makeTool("Emulator", 7), nullptr);
    for (const char* operation :
         {"BURN", "VERIFY", "BLANKCHECK", "RAMCHECKSUM", "DEVICECHECKSUM", "READDEVICE", "READOPTIONS"}) {
        SCOPED_TRACE(operation);
        EXPECT_EQ(posted(std::string("OTP ") + operation + " OPTIONBITS = \"1\""),
                  (Posted{{"OTP not available for current CPU selection.", kOutput}}));
    }
    // Refused before anything is stored.
    EXPECT_EQ(otp()->optionBitsMask, 0u);
}

TEST_F(CrcScript, TheImageChecksumTakesTheDigitsOfTheTargetsAddressMask) {
    ASSERT_NO_FATAL_FAILURE(start("1024"));
    // Two runs of bytes, the second past a 64 KB page; the sum is over
    // 0xFFFF so that the four-digit form cuts it.
    std::vector<uint8_t> low(600), high(40);
    uint32_t sum = 0;
    for (std::size_t i = 0; i < low.size(); ++i) sum += low[i] = static_cast<uint8_t>(0x80 + i * 7);
    for (std::size_t i = 0; i < high.size(); ++i) sum += high[i] = static_cast<uint8_t>(0xF0 - i);
    const fs::path image = install.root / "image.hex";
    progtest::writeHex(image, {{0x100, low}, {0x1FFF8, high}});
    ASSERT_GT(sum, 0xFFFFu);
    const std::string line = "CHECKSUM \"" + image.string() + "\"";
    // The Vexa target's mask has 24 bits: six digits.
    EXPECT_EQ(posted(line), (Posted{{XuString::format("File Checksum: 0x%06X", sum & 0xFFFFFF), kOutput}}));
    EXPECT_TRUE(requests().empty());  // nothing asked of the target
    // Without a target the mask is 0xFFFF: four digits.
    ASSERT_TRUE(install.targets()->setCurrentTarget(""));
    EXPECT_EQ(posted(line), (Posted{{XuString::format("File Checksum: 0x%04X", sum & 0xFFFF), kOutput}}));
    EXPECT_EQ(posted("CHECKSUM \"" + (install.root / "none.hex").string() + "\""),
              (Posted{{"Could not locate the file indicated.", kError}}));
}
