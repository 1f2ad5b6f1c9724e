// The emulators' trigger-event dialogs reached as a user reaches them:
// velmoraide on an installation of the test's own whose CPU family group is
// Pella or Tirra (the product ships the Vexa group only) with an emulator as
// the project's debug tool (and for Pella a CPU with two ports); Tools >
// Trace and Event System opens "Trace and Event System", the event system
// is switched on, a program-counter condition typed (its mask filled as the
// data edit is left), for Tirra actions chosen, OK; the dialog opened again
// shows it; the project written at Exit holds it. Pictures of each step.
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
    // that make its family group Pella or Tirra with an emulator.
    fs::path makeInstallation(const std::string& group = "Pella") {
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
        replaceAll(cpus, "Draxi<", group + "<");
        replaceAll(cpus, "name=\"Draxi\"", "name=\"" + group + "\"");
        replaceAll(cpus, "<commTypesAvailable>simulator,", "<commTypesAvailable>simulator, ethernetEmulator,");
        coretest::writeFile((home / "config/DefaultCpuConfigs.xml").string(), cpus);
        fs::create_symlink(build / "config/Draxi_tools.ini", home / "config" / (group + "_tools.ini"));
        std::string cpu = coretest::readFile((build / "config/VexaP53.tcpu").string());
        if (group == "Pella")
            cpu.insert(cpu.find("</Memory>") + 9, "\n  <Peripherals><port>port0, port1</port></Peripherals>");
        coretest::writeFile((home / "config/VexaP53.tcpu").string(), cpu);
        // What each family's emulator events need: the OTP device data for
        // Pella, the emulator's description for Tirra.
        coretest::writeFile((home / "config/OtpDevice.xml").string(),
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OtpDevices/>\n");
        if (group == "Tirra") coretest::writeFile((home / "config/tirra_emulator.xml").string(), "<TirraEmulator/>\n");
        coretest::writeFile((home / "debugTools/Emu.xdt").string(),
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DebugTool name=\"Emu\" "
                            "xsi:type=\"DebugToolEthernetEmulator\" "
                            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                            "  <commType>ethernetEmulator</commType>\n  <ipAddress>127.0.0.1</ipAddress>\n"
                            "  <port>4040</port>\n</DebugTool>\n");
        return home;
    }
    // The installation's IDE started on the project; its main window (""
    // when none showed).
    std::string startIde(guitest::Program& ide, const fs::path& home, const fs::path& projectFile) {
        std::vector<std::string> env = environment();
        env.push_back("VELMORA_HOME=" + home.string());
        if (!ide.start((home / "bin/velmoraide").string(), {projectFile.string()}, env)) return std::string();
        return guitest::findWindow("^hello -- Velmora", 90000);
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
    // A copy of the bundled C example whose debug tool is the emulator; the
    // project file.
    fs::path makeProject() {
        const fs::path hello = fs::path(dir.path()) / "hello";
        fs::create_directories(hello);
        for (const char* f : {"hello.c", "scale.asm"})
            fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "src/examples/hello" / f, hello / f);
        std::string xml =
            coretest::readFile((fs::path(VELMORA_BUILD_DIR) / "src/examples/hello/hello.velmoraproj").string());
        replaceAll(xml, "change-action=\"none\">Simulator<", "change-action=\"none\">Emu<");
        const fs::path projectFile = hello / "hello.velmoraproj";
        coretest::writeFile(projectFile.string(), xml);
        return projectFile;
    }
    // The window library found no misuse of itself on the way.
    static void expectNoToolkitComplaints(const std::string& output) {
        for (const char* complaint : {"Gtk-CRITICAL", "Gtk-WARNING", "GLib-GObject-WARNING", "GLib-GObject-CRITICAL"})
            EXPECT_EQ(output.find(complaint), std::string::npos) << output;
    }
    // Keys to the focused window, one after the other.
    static void keys(const std::vector<std::string>& names) {
        for (const std::string& key : names) guitest::xdotool({"key", "--clearmodifiers", key});
    }
    // The focused edit's whole text, through the clipboard.
    static std::string copiedText(const std::string& expected) {
        keys({"ctrl+a", "ctrl+c"});
        std::string text;
        guitest::waitFor(
            [&] {
                text = guitest::clipboardText();
                return text == expected;
            },
            20000);
        return text;
    }
};

TEST_F(EventDialogProgramTest, ToolsTraceAndEventSystemOpensThePellaDialogAndKeepsTheEvent) {
    const fs::path home = makeInstallation();
    const fs::path projectFile = makeProject();

    guitest::Program ide;
    const std::string window = startIde(ide, home, projectFile);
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
    expectNoToolkitComplaints(ide.output());
}

// The Tirra emulator's four events: the event system on, event 0's
// program counter 1A2 (its mask completed to FFF as the edit is left),
// Trace (mode On) and Break, OK; opened again the edits read 01A2 and 0FFF;
// at Exit the project holds the four events with event 0's bytes and the
// action word 3.
TEST_F(EventDialogProgramTest, ToolsTraceAndEventSystemOpensTheTirraDialogAndKeepsTheEvent) {
    const fs::path home = makeInstallation("Tirra");
    const fs::path projectFile = makeProject();
    guitest::Program ide;
    const std::string window = startIde(ide, home, projectFile);
    ASSERT_FALSE(window.empty()) << ide.output();
    ASSERT_TRUE(splashGone());

    std::string dialog = openEventDialog(window, "tirra-events-00-tools-menu");
    ASSERT_FALSE(dialog.empty()) << ide.output();
    guitest::saveScreenshot("tirra-events-01-dialog-from-its-menu");
    // The keyboard goes the template's way: Enable event system, Break when
    // trace buffer is full, the event list, Program Counter:, its value and
    // mask, the other conditions (Trace Full is hidden), Trace, its chosen
    // mode, Break.
    guitest::xdotool({"windowfocus", "--sync", dialog});
    keys({"space", "Tab", "Tab", "Tab", "space", "Tab"});
    guitest::xdotool({"type", "--delay", "40", "1A2"});
    keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space", "Tab", "Tab", "space"});
    guitest::saveScreenshot("tirra-events-02-condition-and-actions");
    // On to OK past Trigger Out, Arm Next Event, Reset Event and Reset All
    // Events.
    keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Return"});
    ASSERT_TRUE(guitest::windowGone("^Trace and Event System$", 20000)) << ide.output();

    // Opened again: event 0 as it was left.
    dialog = openEventDialog(window);
    ASSERT_FALSE(dialog.empty()) << ide.output();
    guitest::saveScreenshot("tirra-events-03-reopened");
    guitest::xdotool({"windowfocus", "--sync", dialog});
    keys({"Tab", "Tab", "Tab", "Tab"});
    EXPECT_EQ(copiedText("01A2"), "01A2");
    keys({"Tab"});
    EXPECT_EQ(copiedText("0FFF"), "0FFF");
    keys({"Escape"});
    ASSERT_TRUE(guitest::windowGone("^Trace and Event System$", 20000));

    EXPECT_EQ(closeWithFileExit(ide, window, 60000), 0) << ide.output();
    const std::string saved = coretest::readFile(projectFile.string());
    EXPECT_NE(saved.find("<ice-events count=\"4\" enable=\"1\" breakOnFull=\"0\">\n<ice-event>\n"
                         "<data>0000000001A2</data>\n<mask>000000000FFF</mask>\n<action>3</action>\n"
                         "</ice-event>\n<ice-event>\n<data>000000000000</data>"),
              std::string::npos)
        << saved;
    expectNoToolkitComplaints(ide.output());
}

// With the support switch "IceEvents" on in the family's tools file the
// Tirra dialog offers ">>" (the last stop of the keyboard while the window
// is collapsed): it opens the raw view below the buttons, whose Update
// shows the current event's bytes and action bits; Escape leaves the
// project's events as they were.
TEST_F(EventDialogProgramTest, WithTheSupportSwitchTheTirraDialogShowsTheEventsRawBytes) {
    const fs::path home = makeInstallation("Tirra");
    const fs::path tools = home / "config/Tirra_tools.ini";
    fs::remove(tools);
    coretest::writeFile(
        tools.string(),
        coretest::readFile((fs::path(VELMORA_BUILD_DIR) / "config/Draxi_tools.ini").string()) + "\nIceEvents=1\n");
    const fs::path projectFile = makeProject();
    guitest::Program ide;
    const std::string window = startIde(ide, home, projectFile);
    ASSERT_FALSE(window.empty()) << ide.output();
    ASSERT_TRUE(splashGone());

    const std::string dialog = openEventDialog(window);
    ASSERT_FALSE(dialog.empty()) << ide.output();
    int x = 0, y = 0, width = 0, collapsed = 0, expanded = 0;
    ASSERT_TRUE(guitest::windowGeometry(dialog, x, y, width, collapsed));
    guitest::saveScreenshot("tirra-events-04-support-switch");
    // ">>", then on from the raw view's Update round to Enable event system.
    guitest::xdotool({"windowfocus", "--sync", dialog});
    keys({"shift+Tab", "space"});
    EXPECT_TRUE(guitest::waitFor(
        [&] { return guitest::windowGeometry(dialog, x, y, width, expanded) && expanded > collapsed; }, 20000))
        << collapsed << " " << expanded;
    keys({"Tab", "Tab", "Tab", "Tab", "Tab", "space", "Tab", "Tab", "Tab", "space", "Tab"});
    guitest::xdotool({"type", "--delay", "40", "1A2"});
    // Back from the mask past the top of the window to Update.
    keys({"Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "space"});
    keys({"shift+Tab", "shift+Tab", "shift+Tab"});
    EXPECT_EQ(copiedText("0000000001A2"), "0000000001A2");
    keys({"Tab"});
    EXPECT_EQ(copiedText("000000000FFF"), "000000000FFF");
    keys({"Tab"});
    EXPECT_EQ(copiedText("00000000"), "00000000");
    guitest::saveScreenshot("tirra-events-05-raw-view");
    keys({"Escape"});
    ASSERT_TRUE(guitest::windowGone("^Trace and Event System$", 20000));

    EXPECT_EQ(closeWithFileExit(ide, window, 60000), 0) << ide.output();
    EXPECT_EQ(coretest::readFile(projectFile.string()).find("<data>0000000001A2"), std::string::npos);
    expectNoToolkitComplaints(ide.output());
}

}  // namespace
