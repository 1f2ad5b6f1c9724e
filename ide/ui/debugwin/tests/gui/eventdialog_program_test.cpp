// The Pella emulator's trigger-event dialog reached as a user reaches it:
// velmoraide on an installation of the test's own whose CPU family group is
// Pella (the product ships the Vexa group only) with an emulator as the
// project's debug tool and a CPU with two ports; Tools > Trace and Event
// System opens "Trace and Event System", the event system is switched on,
// a program-counter condition typed (its mask filled as the data edit is
// left), OK; the dialog opened again shows it; the project written at Exit
// holds it. Pictures of each step.
#include <gtest/gtest.h>

#include <filesystem>

#include "core_test_util.h"
#include "example_fixture.h"
#include "guitest.h"

namespace {

namespace fs = std::filesystem;

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

class EventDialogProgramTest : public guitest::ExampleProgramTest {
protected:
    // The build tree's installation linked file by file, but for the files
    // that make its family group Pella with an emulator.
    fs::path makeInstallation() {
        const fs::path build = VELMORA_BUILD_DIR;
        const fs::path home = fs::path(dir.path()) / "install";
        for (const char* folder : {"bin", "config", "debugTools"}) fs::create_directories(home / folder);
        for (const char* folder : {"targets", "include", "lib", "src"})
            if (fs::exists(build / folder)) fs::create_directory_symlink(build / folder, home / folder);
        for (const char* folder : {"bin", "debugTools"})
            for (const auto& entry : fs::directory_iterator(build / folder))
                fs::create_symlink(entry.path(), home / folder / entry.path().filename());
        for (const auto& entry : fs::directory_iterator(build / "config")) {
            const std::string name = entry.path().filename().string();
            if (name == "DefaultCpuConfigs.xml" || name == "Draxi_tools.ini" || name == "VexaP53.tcpu") continue;
            fs::create_symlink(entry.path(), home / "config" / name);
        }
        std::string cpus = coretest::readFile((build / "config/DefaultCpuConfigs.xml").string());
        replaceAll(cpus, "Draxi<", "Pella<");
        replaceAll(cpus, "name=\"Draxi\"", "name=\"Pella\"");
        replaceAll(cpus, "<commTypesAvailable>simulator,", "<commTypesAvailable>simulator, ethernetEmulator,");
        coretest::writeFile((home / "config/DefaultCpuConfigs.xml").string(), cpus);
        fs::create_symlink(build / "config/Draxi_tools.ini", home / "config/Pella_tools.ini");
        std::string cpu = coretest::readFile((build / "config/VexaP53.tcpu").string());
        cpu.insert(cpu.find("</Memory>") + 9, "\n  <Peripherals><port>port0, port1</port></Peripherals>");
        coretest::writeFile((home / "config/VexaP53.tcpu").string(), cpu);
        coretest::writeFile((home / "config/OtpDevice.xml").string(),
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OtpDevices/>\n");
        coretest::writeFile((home / "debugTools/Emu.xdt").string(),
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DebugTool name=\"Emu\" "
                            "xsi:type=\"DebugToolEthernetEmulator\" "
                            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                            "  <commType>ethernetEmulator</commType>\n  <ipAddress>127.0.0.1</ipAddress>\n"
                            "  <port>4040</port>\n</DebugTool>\n");
        return home;
    }
    // Tools > Trace and Event System; the dialog's window ("" when none
    // showed).
    std::string openEventDialog(const std::string& window, const std::string& menuPicture = std::string()) {
        if (!openMenu(window, "alt+t")) return std::string();
        if (!menuPicture.empty()) {
            guitest::settle(300);
            guitest::saveScreenshot(menuPicture);
        }
        guitest::sendKeys(window, {"y"});
        return guitest::findWindow("^Trace and Event System$", 30000);
    }
};

TEST_F(EventDialogProgramTest, ToolsTraceAndEventSystemOpensThePellaDialogAndKeepsTheEvent) {
    const fs::path home = makeInstallation();
    const fs::path hello = fs::path(dir.path()) / "hello";
    fs::create_directories(hello);
    for (const char* f : {"hello.c", "scale.asm"})
        fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "src/examples/hello" / f, hello / f);
    std::string xml = coretest::readFile((fs::path(VELMORA_BUILD_DIR) / "src/examples/hello/hello.velmoraproj").string());
    replaceAll(xml, "change-action=\"none\">Simulator<", "change-action=\"none\">Emu<");
    const fs::path projectFile = hello / "hello.velmoraproj";
    coretest::writeFile(projectFile.string(), xml);

    guitest::Program ide;
    std::vector<std::string> env = environment();
    env.push_back("VELMORA_HOME=" + home.string());
    ASSERT_TRUE(ide.start((home / "bin/velmoraide").string(), {projectFile.string()}, env));
    const std::string window = guitest::findWindow("^hello -- Velmora", 90000);
    ASSERT_FALSE(window.empty()) << ide.output();
    ASSERT_TRUE(splashGone());

    std::string dialog = openEventDialog(window, "events-00-tools-menu");
    ASSERT_FALSE(dialog.empty()) << ide.output();
    guitest::settle(500);
    guitest::saveScreenshot("events-01-pella-dialog-from-its-menu");
    // The event system on, the program counter's condition: the data typed,
    // the mask filled as the edit is left. OK.
    guitest::xdotool({"windowfocus", "--sync", dialog});
    guitest::xdotool({"key", "space"});
    guitest::settle(300);
    guitest::xdotool({"key", "Tab"});
    guitest::xdotool({"key", "space"});
    guitest::settle(300);
    guitest::xdotool({"key", "Tab"});
    guitest::xdotool({"type", "--delay", "40", "1A2"});
    guitest::xdotool({"key", "Tab"});
    guitest::settle(500);
    guitest::saveScreenshot("events-02-program-counter-condition");
    guitest::xdotool({"key", "Return"});
    ASSERT_TRUE(guitest::windowGone("^Trace and Event System$", 20000));

    // Opened again, it shows the event as it was left.
    dialog = openEventDialog(window);
    ASSERT_FALSE(dialog.empty()) << ide.output();
    guitest::settle(500);
    guitest::saveScreenshot("events-03-reopened");
    guitest::xdotool({"windowfocus", "--sync", dialog});
    guitest::xdotool({"key", "Escape"});
    ASSERT_TRUE(guitest::windowGone("^Trace and Event System$", 20000));

    // Exit writes the changed project, the event with it.
    EXPECT_EQ(closeWithFileExit(ide, window, 60000), 0) << ide.output();
    const std::string saved = coretest::readFile(projectFile.string());
    EXPECT_NE(saved.find("<ice-events count=\"1\" enable=\"1\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<data>000001A2"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<mask>00000FFF"), std::string::npos) << saved;
}

}  // namespace
