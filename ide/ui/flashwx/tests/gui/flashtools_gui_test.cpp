// The flash tools in velmoraide as a new user meets them: a project on
// VexaP53 built with the USB debug cable, whose fake (over the simulator,
// in this process) the IDE reaches through VELMORA_FAKE_USB. The Flash
// Loader programs and verifies the built image, an Erase answered No
// erases nothing, and the cable's flash afterwards holds the image, read
// here and compared with the hex file read by the test's own reader.
// Calculate File Checksum on the image, and a Firmware Upgrade after which
// the cable runs the file's version, its outcome on the Notice page. With
// the cable gone the Flash Loader reports "Communication Failure" there
// and opens nothing. The Notice page is read from the session log the
// Command Processor box is told to keep. Pictures of each.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "core_test_util.h"
#include "fakecable.h"
#include "guitest.h"
#include "process.h"
#include "usb.h"

namespace {

namespace fs = std::filesystem;
using namespace guitest;

const std::string kBuild = VELMORA_BUILD_DIR;

const char* kMain =
    "volatile unsigned char count;\n"
    "int main(void) {\n"
    "    for (;;) ++count;\n"
    "    return 0;\n"
    "}\n";

velmora::platform::RunResult projtool(const std::vector<std::string>& args, const fs::path& in, const fs::path& user) {
    velmora::platform::SpawnOptions options;
    options.argv = {kBuild + "/bin/projtool"};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.workDir = in.string();
    options.mergeErrors = true;
    options.environment = {"VELMORA_CONFIG_HOME=" + user.string()};
    return velmora::platform::runProcess(options, 180000);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The data bytes of an Intel hex file by address (data, extended segment
// and extended linear address records).
std::map<uint32_t, uint8_t> hexBytes(const std::string& path) {
    std::map<uint32_t, uint8_t> bytes;
    std::ifstream in(path);
    std::string line;
    uint32_t upper = 0;
    auto byteAt = [&](size_t i) { return static_cast<uint8_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16)); };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 11 || line[0] != ':') continue;
        const uint8_t count = byteAt(0), type = byteAt(3);
        const uint32_t address = (byteAt(1) << 8) | byteAt(2);
        if (type == 0)
            for (uint8_t i = 0; i < count; ++i) bytes[upper + address + i] = byteAt(4 + i);
        else if (type == 2) upper = ((byteAt(4) << 8) | byteAt(5)) << 4;
        else if (type == 4) upper = ((byteAt(4) << 8) | byteAt(5)) << 16;
        else if (type == 1) break;
    }
    return bytes;
}

class FlashToolsProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        user = fs::path(dir.path()) / "user";
        work = fs::path(dir.path()) / "blinky";
        fs::create_directories(user);
        fs::create_directories(work);
        auto r = projtool({"new", "blinky", "Standard", "Executable", "VexaP53"}, work, user);
        ASSERT_EQ(r.status.code, 0) << r.output;
        project = work / "blinky.velmoraproj";
        hex = work / "Debug" / "blinky.hex";
        std::string xml = coretest::readFile(project.string());
        // main.c, the image as the flash file, and the USB cable as the
        // debug tool, as the user would set them.
        xml.insert(xml.find("<files>\n") + 8,
                   "<file filter-key=\"\">main.c</file>\n<file filter-key=\"flash\">" + hex.string() + "</file>\n");
        replaceAll(xml, ">Simulator</option>", ">UsbVeyl</option>");
        // Serialization on: two bytes, BEEF, at 01F000, above the image.
        replaceAll(xml, "\"snenable\" type=\"boolean\" change-action=\"none\">false<",
                   "\"snenable\" type=\"boolean\" change-action=\"none\">true<");
        replaceAll(xml, "\"sn\" type=\"string\" change-action=\"none\">000000000000000000000000<",
                   "\"sn\" type=\"string\" change-action=\"none\">00000000000000000000BEEF<");
        replaceAll(xml, "\"snaddress\" type=\"integer\" change-action=\"none\">0<",
                   "\"snaddress\" type=\"integer\" change-action=\"none\">126976<");
        replaceAll(xml, "\"snsize\" type=\"integer\" change-action=\"none\">1<",
                   "\"snsize\" type=\"integer\" change-action=\"none\">2<");
        coretest::writeFile(project.string(), xml);
        coretest::writeFile((work / "main.c").string(), kMain);
        r = projtool({"build", "blinky.velmoraproj"}, work, user);
        ASSERT_NE(r.output.find("Build succeeded."), std::string::npos) << r.output;
        ASSERT_TRUE(fs::exists(hex));

        cable =
            std::make_shared<velmora::fakecable::FakeCable>(velmora::fakecable::Identity{}, kBuild + "/bin/vexasim.so");
        std::string error;
        ASSERT_TRUE(cable->start(&error)) << error;
        socket = (fs::path(dir.path()) / "usb.sock").string();
        server = std::make_unique<velmora::platform::UsbSocketServer>(cable, socket);
        ASSERT_TRUE(server->start(&error)) << error;
    }
    void TearDown() override {
        if (server) server->stop();
    }
    std::vector<std::string> environment() const {
        return {"VELMORA_CONFIG_HOME=" + user.string(), "VELMORA_FAKE_USB=" + socket};
    }
    // The main window once the start-up picture has gone, with the session
    // log taking what the output pages show; "" when none.
    std::string startIde(Program& ide) {
        if (!ide.start(kBuild + "/bin/velmoraide", {project.string()}, environment())) return std::string();
        const std::string window = findWindow("^blinky -- Velmora", 90000);
        if (window.empty()) return window;
        waitFor([&] { return findWindow("^Velmora$", 0).empty(); }, 20000);
        settle(500);
        int width = 0, height = 0;
        if (!windowGeometry(window, left, top, width, height)) return std::string();
        log = fs::path(dir.path()) / "session.log";
        command("LOG \"" + log.string() + "\"", 1000);
        command("LOG ON", 1000);
        if (command("PRINT \"log ready\"").find("log ready") == std::string::npos) return std::string();
        return window;
    }
    // A command typed into the Command Processor box (no session: the
    // second tool-bar row); what it added to the session log.
    std::string command(const std::string& text, int timeoutMs = 15000) {
        return typeCommand(log.string(), left + 200, top + 84, text, timeoutMs);
    }
    // The session log holds the text, within the time.
    bool logged(const std::string& text, int timeoutMs = 30000) {
        return waitFor([&] { return readLog(log.string()).find(text) != std::string::npos; }, timeoutMs);
    }
    bool openMenu(const std::string& window, const std::string& key) {
        sendKeys(window, {key});
        return !findWindow("^velmoraide$", 20000).empty();
    }
    // A Tools command by its mnemonic; the window it opens, or "".
    std::string toolsCommand(const std::string& window, const std::string& key, const std::string& title,
                             int timeoutMs = 60000) {
        if (!openMenu(window, "alt+t")) return std::string();
        // A menu just mapped may not take keys yet: the key again while the
        // menu stays and the window has not come.
        for (int attempt = 0; attempt < 5; ++attempt) {
            sendKeys(window, {key});
            if (!findWindow(title, 2000).empty() || windowGone("^velmoraide$", 0)) break;
        }
        return findWindow(title, timeoutMs);
    }
    // What the cable's flash holds at the image's addresses, read with the
    // cable's own memory commands while the IDE is gone.
    std::map<uint32_t, uint8_t> flashAt(const std::map<uint32_t, uint8_t>& image) {
        std::map<uint32_t, uint8_t> held;
        for (const auto& [address, value] : image) {
            (void)value;
            char command[40];
            std::snprintf(command, sizeof command, "SP 1 %06X;RB 1;", address);
            std::string reply;
            cable->execute(command, reply);
            if (reply.size() == 1) held[address] = static_cast<uint8_t>(reply[0]);
        }
        return held;
    }

    coretest::FileDir dir;
    fs::path user, work, project, hex, log;
    int left = 0, top = 0;
    std::shared_ptr<velmora::fakecable::FakeCable> cable;
    std::unique_ptr<velmora::platform::UsbSocketServer> server;
    std::string socket;
};

TEST_F(FlashToolsProgramTest, FlashLoaderFileChecksumAndFirmwareUpgrade) {
    const std::map<uint32_t, uint8_t> image = hexBytes(hex.string());
    ASSERT_FALSE(image.empty());
    // The simulator's flash starts erased: the image is not there yet.
    EXPECT_NE(flashAt(image), image);

    Program ide;
    const std::string window = startIde(ide);
    ASSERT_FALSE(window.empty()) << ide.output();

    const std::string title = "^Flash Loader Processor \\( VexaP53 \\)$";
    // Flash Loader is the menu's first entry, highlighted when it opens (its
    // mnemonic is shared with Firmware Upgrade).
    std::string loader = toolsCommand(window, "Return", title);
    ASSERT_FALSE(loader.empty()) << ide.output();
    settle(600);
    saveScreenshot("flashloader-01-opened");

    // Close Dialog when Complete, then Program and Verify: only a success
    // closes the dialog.
    xdotool({"windowfocus", "--sync", loader});
    sendKeys(loader, {"alt+d"});
    settle(200);
    sendKeys(loader, {"alt+v"});
    EXPECT_TRUE(waitFor([&] { return findWindow(title, 0).empty(); }, 120000)) << "the dialog stayed open";

    // Again: Erase answered No erases nothing. Close Dialog when Complete
    // is still ticked from the last run: it is unticked first.
    loader = toolsCommand(window, "Return", title);
    ASSERT_FALSE(loader.empty()) << ide.output();
    settle(400);
    xdotool({"windowfocus", "--sync", loader});
    sendKeys(loader, {"alt+d"});
    settle(200);
    sendKeys(loader, {"alt+e"});
    const std::string question = findWindow("^Flash Loader$", 20000);
    ASSERT_FALSE(question.empty());
    settle(300);
    saveScreenshot("flashloader-02-erase-question");
    xdotool({"windowfocus", "--sync", question});
    sendKeys(question, {"Escape"});
    ASSERT_TRUE(waitFor([&] { return findWindow("^Flash Loader$", 0).empty(); }, 20000));
    settle(500);
    saveScreenshot("flashloader-03-erase-canceled");
    // Memory: the ROM space from 000000.
    sendKeys(loader, {"alt+m"});
    const std::string memory = findWindow("^Memory View$", 20000);
    ASSERT_FALSE(memory.empty());
    settle(500);
    saveScreenshot("flashloader-04-memory-view");
    xdotool({"windowfocus", "--sync", memory});
    sendKeys(memory, {"Escape"});
    ASSERT_TRUE(waitFor([&] { return findWindow("^Memory View$", 0).empty(); }, 20000));
    // Burn Serial: the project's number goes to 01F000 (read at the end).
    xdotool({"windowfocus", "--sync", loader});
    sendKeys(loader, {"alt+b"});
    settle(1500);
    saveScreenshot("flashloader-04b-serial-burnt");
    sendKeys(loader, {"Escape"});
    ASSERT_TRUE(waitFor([&] { return findWindow(title, 0).empty(); }, 20000));

    // Calculate File Checksum on the image.
    const std::string checksum = toolsCommand(window, "h", "^Calculate Checksum$", 20000);
    ASSERT_FALSE(checksum.empty());
    settle(300);
    xdotool({"windowfocus", "--sync", checksum});
    xdotool({"type", "--delay", "5", hex.string()});
    settle(600);
    saveScreenshot("flashloader-05-file-checksum");
    sendKeys(checksum, {"Escape"});
    ASSERT_TRUE(waitFor([&] { return findWindow("^Calculate Checksum$", 0).empty(); }, 20000));

    // Firmware Upgrade (the menu's second entry) with a firmware file whose
    // release is 0x0105: the cable runs version 1.05 afterwards.
    const fs::path dfu = work / "veyl.DFU";
    {
        std::string image(4096, '\x5A');
        image[0] = 1;
        image[1] = 5;
        // The file's suffix: release, product, vendor, format, signature,
        // length, CRC.
        const unsigned char suffix[16] = {0x05, 0x01, 0x34, 0x12, 0x78, 0x56, 0x00, 0x01,
                                          'U',  'F',  'D',  16,   0,    0,    0,    0};
        image.append(reinterpret_cast<const char*>(suffix), sizeof suffix);
        std::ofstream(dfu, std::ios::binary) << image;
    }
    ASSERT_NE(cable->firmwareMinor(), 5);
    ASSERT_TRUE(openMenu(window, "alt+t"));
    settle(200);
    sendKeys(window, {"Down", "Return"});
    const std::string firmware = findWindow("^Firmware Upgrade$", 20000);
    ASSERT_FALSE(firmware.empty());
    settle(300);
    xdotool({"windowfocus", "--sync", firmware});
    xdotool({"type", "--delay", "5", dfu.string()});
    settle(200);
    saveScreenshot("flashloader-06-firmware-file");
    sendKeys(firmware, {"Return"});
    EXPECT_TRUE(waitFor([&] { return findWindow("^Firmware Upgrade$", 0).empty(); }, 120000));
    settle(600);
    saveScreenshot("flashloader-07-firmware-upgraded");
    // The dialog also goes when the IDE does: say so, with what it wrote.
    ASSERT_TRUE(ide.running()) << "the IDE ended during the upgrade:\n" << ide.output();
    EXPECT_EQ(cable->firmwareMajor(), 1);
    EXPECT_EQ(cable->firmwareMinor(), 5);
    // Its outcome on the Notice page, in order.
    EXPECT_TRUE(logged("Firmware upgrade complete.")) << readLog(log.string());
    {
        const std::string text = readLog(log.string());
        const size_t upgrading = text.find("Upgrading USB Veyl firmware to version 1.05.");
        EXPECT_NE(upgrading, std::string::npos) << text;
        EXPECT_LT(upgrading, text.find("Firmware upgrade complete.")) << text;
    }

    // The cable gone: Flash Loader posts "Communication Failure" to Notice
    // and opens no dialog.
    server->stop();
    server.reset();
    const size_t before = readLog(log.string()).size();
    ASSERT_TRUE(openMenu(window, "alt+t"));
    sendKeys(window, {"Return"});
    EXPECT_TRUE(waitFor(
        [&] { return readLog(log.string()).find("Communication Failure", before) != std::string::npos; }, 60000))
        << readLog(log.string());
    EXPECT_TRUE(waitFor([&] { return findWindow("^velmoraide$", 0).empty(); }, 20000));
    EXPECT_TRUE(findWindow("^Flash Loader", 2000).empty());
    EXPECT_TRUE(findWindow("^Velmora$", 0).empty());  // no message box either
    saveScreenshot("flashloader-08-no-cable");

    settle(300);
    ASSERT_TRUE(openMenu(window, "alt+f"));
    sendKeys(window, {"x"});
    // The project changed (its flash settings): the question is answered No.
    const std::string save = findWindow("^Velmora$", 5000);
    if (!save.empty()) sendKeys(save, {"alt+n"});
    EXPECT_EQ(ide.wait(30000), 0) << ide.output();
    EXPECT_EQ(flashAt(image), image);
    const std::map<uint32_t, uint8_t> serial = {{0x1F000, 0xBE}, {0x1F001, 0xEF}};
    EXPECT_EQ(flashAt(serial), serial);
}

}  // namespace
