// The debug tool and the silicon beside a session: the tool's description,
// the check of the connected part's revision against the CPU data (the AA
// revision, an older part warned of once), the image checksum's digits,
// UART input by tool kind, the cancel question, the disassembly saved to a
// file, and a session over the Ethernet cable.
#include "process.h"
#include "session_fixture.h"
#include "xustring.h"

using namespace debugtest;

namespace {

const char* const kRevisions = "<checkOnDebug>false</checkOnDebug>";
const char* const kWithRevisions =
    "<checkOnDebug>true</checkOnDebug><Rev><id>1</id><version>AA</version></Rev>"
    "<Rev><id>2</id><version>BA</version></Rev><Rev><id>3</id><version>CA</version></Rev>";

class ToolInfo : public SessionTest {
protected:
    bool revaa(Project* project) {
        std::string value;
        project->getActiveConfiguration()->getOption("Assembler", "revaa", value);
        return XuString::toBool(value);
    }
    TestDriver driver;
};

}  // namespace

TEST_F(ToolInfo, TheSiliconRevisionAgainstTheCpuData) {
    replaceConfig("DefaultCpuConfigs.xml", kRevisions, kWithRevisions);
    Project* project = makeDemo();
    ASSERT_NE(project, nullptr);
    // The Assembler's option that builds for the AA revision.
    Tool* assembler = project->getActiveConfiguration()->getToolList()->find("Assembler");
    ASSERT_NE(assembler, nullptr);
    ASSERT_TRUE(assembler->getOptions()->add(Option("revaa", "false", "", CHANGE_ASSEMBLE)));
    ASSERT_NO_FATAL_FAILURE(usePod());
    ASSERT_TRUE(driver.bind());
    const std::string newer = std::string("The project is configured to build for the AA revision ") +
                              "of the silicon though the connected silicon is a newer revision.  Your code may "
                              "benefit from additional features available.  Project will be rebuilt appropriately.";
    const std::string aa =
        "The connected silicon revision (AA) requires that code be built for that specific "
        "revision.  Project will be rebuilt appropriately.";
    const std::string older =
        "The silicon [BA] on the target board is not the latest revision [CA] supported by "
        "this release of Velmora.";

    // Revision AA (the high half of the version word on the Vexa family)
    // with "revaa" off: switched on, said and rebuilt.
    driver.setVersions("1.0", 0x00010000);
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    EXPECT_TRUE(revaa(project));
    EXPECT_TRUE(has(aa, "Notice"));
    // The AA part is also older than the newest: said once as well.
    EXPECT_EQ(prompts.messageTexts(),
              (std::vector<std::string>{aa,
                                        "The silicon [AA] on the target board is not the latest revision [CA] "
                                        "supported by this release of Velmora."}));
    EXPECT_TRUE(has("Building project..."));
    d().endSession();
    // The newest part with "revaa" on: switched off; no warning of age.
    broker.clear();
    driver.setVersions("1.0", 0x00030000);
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    EXPECT_FALSE(revaa(project));
    EXPECT_TRUE(has(newer, "Notice"));
    EXPECT_FALSE(has(older, "Notice"));
    d().endSession();
    // An older part: warned of once until a check finds the newest.
    broker.clear();
    driver.setVersions("1.0", 0x00020000);
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    EXPECT_TRUE(has(older, "Notice"));
    EXPECT_TRUE(d().siliconWarningShown);
    d().endSession();
    broker.clear();
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    EXPECT_FALSE(has(older, "Notice"));
    d().endSession();
    // A revision the list does not know: the question of the CPU, and its
    // answer.
    driver.setVersions("1.0", 0x00090000);
    prompts.answer = XPROMPT_ANSWER_CANCEL;
    prompts.questions.clear();
    d().startSession(Debugger::kConnectOnly);
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0],
              "The CPU configured for the active target and the current project do not match.  "
              "Some debugging features may not work properly.");
    EXPECT_FALSE(d().sessionActive);
    // The simulator passes without looking at the part.
    ASSERT_TRUE(ide->config()->getDebugToolRegistry()->setCurrentTool("Simulator"));
    prompts.questions.clear();
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    EXPECT_TRUE(prompts.questions.empty());
}

TEST_F(ToolInfo, TheChecksumTakesTheDigitsOfTheTargetsMask) {
    replaceConfig("DefaultCpuConfigs.xml", "<addressMask readOnly=\"true\">0xFFFFFF</addressMask>",
                  "<addressMask readOnly=\"true\">0xFFFF</addressMask>");
    ASSERT_NE(makeDemo(), nullptr);
    ASSERT_TRUE(d().startSession(Debugger::kDownload));
    EXPECT_TRUE(has("Checksum(NOT including pad bytes): 0x08FE")) << ::testing::PrintToString(broker.texts());
}

TEST_F(ToolInfo, TheDescriptionOfTheConnectedTool) {
    replaceConfig("DefaultCpuConfigs.xml", kRevisions, kWithRevisions);
    ASSERT_NE(makeDemo(), nullptr);
    ASSERT_NO_FATAL_FAILURE(usePod());
    ASSERT_TRUE(driver.bind());
    XDebugTool* tool = getActiveDebugTool();
    ASSERT_TRUE(tool->setStringValue(6060, "1234", true));
    // Not connected: no hardware text of the tool, "NA" stays, no CPU part.
    std::string hardware = "NA", text;
    d().describeDebugTool("1.2", hardware, text);
    EXPECT_EQ(text.find("Cpu "), std::string::npos);
    EXPECT_EQ(text.rfind("Hollin II Firmware Version is 1.2, SN #1234\nConnected to IP address: ", 0), 0u) << text;
    // Connected: the CPU's name and, on the Vexa family, the revision of the
    // low half of the version word read as a decimal number.
    driver.setVersions("1.0", 0x00030002);
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    text.clear();
    d().describeDebugTool("1.2", hardware, text);
    EXPECT_EQ(hardware, "0003");
    EXPECT_EQ(
        text.rfind("Cpu VexaR26 Rev BA, Hollin II Firmware Version is 1.2, SN #1234\nConnected to IP address: ", 0), 0u)
        << text;
    EXPECT_NE(text.find(", TCP port: "), std::string::npos);
    // The simulator is described by nothing.
    d().endSession();
    ASSERT_TRUE(ide->config()->getDebugToolRegistry()->setCurrentTool("Simulator"));
    text.clear();
    d().describeDebugTool("1.2", hardware, text);
    EXPECT_TRUE(text.empty());
}

TEST_F(ToolInfo, UartInputAndTheFamilies) {
    ASSERT_NE(makeDemo(), nullptr);
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    broker.clear();
    d().sendUartInput(0, "hi", 2);
    EXPECT_TRUE(broker.texts("Command").empty());
    d().endSession();
    ASSERT_NO_FATAL_FAILURE(usePod());
    d().sendUartInput(0, "hi", 2);
    EXPECT_TRUE(has("No support for feature: non-simulator debug tool.", "Command"));
    EXPECT_TRUE(isFamilyWithDebugWindows());
    // The cancel question keeps its preset answer while scripts run: yes.
    prompts.answering = false;
    EXPECT_TRUE(d().askCancelOperation());
    prompts.answering = true;
    prompts.answer = XPROMPT_ANSWER_NO;
    EXPECT_FALSE(d().askCancelOperation());
    EXPECT_EQ(prompts.questions.back(), "The current operation is not yet complete. Cancel anyway?");
}

TEST_F(ToolInfo, TheDisassemblySavedToAFile) {
    ASSERT_NE(makeDemo(), nullptr);
    // At main the CPU runs in ADL mode, as the program is disassembled.
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    const fs::path plain = work / "plain.txt", full = work / "full.txt";
    coretest::writeFile(full.string(), "old\n");
    ASSERT_TRUE(d().saveDisassembly(0x0E, 0x1C, plain.string(), false));
    ASSERT_TRUE(d().saveDisassembly(0x0E, 0x1C, full.string(), true));
    const std::string p = coretest::readFile(plain.string()), f = coretest::readFile(full.string());

    // _main to _twice's RET: five instructions each, in order.
    EXPECT_EQ(p, "   LD   HL,%15\n   CALL %1B\n   LD   (%FFA000),HL\n   RET\n   ADD  HL,HL\n   RET\n");
    // With the address and the bytes, the address without its prefix.
    EXPECT_EQ(f.substr(0, f.find('\n')), "   E 21150000 LD   HL,%15") << f;
    EXPECT_NE(f.find("\n   1B 29"), std::string::npos) << f;
    EXPECT_EQ(std::count(f.begin(), f.end(), '\n'), 6) << f;
    EXPECT_EQ(f.find("old"), std::string::npos);
    // A file that cannot be made: the message, false.
    EXPECT_FALSE(d().saveDisassembly(0x0E, 0x1C, (work / "no" / "such" / "x.txt").string(), false));
    EXPECT_TRUE(has("Unable to open file, " + (work / "no" / "such" / "x.txt").string() + "."));
    // The end address is part of the range, also when an instruction starts
    // there just as a chunk of the listing ends, and a range of one address
    // holds its instruction.
    ASSERT_TRUE(d().saveDisassembly(0x0E, 0x16, plain.string(), false));
    EXPECT_EQ(coretest::readFile(plain.string()), "   LD   HL,%15\n   CALL %1B\n   LD   (%FFA000),HL\n");
    ASSERT_TRUE(d().saveDisassembly(0x1B, 0x1B, plain.string(), false));
    EXPECT_EQ(coretest::readFile(plain.string()), "   ADD  HL,HL\n");
    // A range at the top of memory ends.
    ASSERT_TRUE(d().saveDisassembly(0xFFFFF0, 0xFFFFFFFF, plain.string(), false));
}

// The Ethernet cable over the fake cable program (its target is the
// simulator): the session runs the demo to a breakpoint, and the tool's
// description names its serial number and network address.
TEST_F(ToolInfo, TheDemoOnTheEthernetCable) {
    ASSERT_NE(makeDemo(), nullptr);
    fs::create_symlink(fs::path(VELMORA_BUILD_DIR) / "bin" / "obVexaEthernet.so",
                       install / "bin" / "obVexaEthernet.so");
    velmora::platform::SpawnOptions options;
    options.argv = {std::string(VELMORA_BUILD_DIR) + "/tests/fakecable", "--tcp", "0"};
    velmora::platform::ChildProcess cable;
    ASSERT_TRUE(cable.start(options)) << cable.error();
    std::string output;
    for (int i = 0; i < 100 && output.find('\n') == std::string::npos; ++i)
        cable.readOutput(
            [&](const char* data, size_t n, bool error) {
                if (!error) output.append(data, n);
            },
            100);
    ASSERT_NE(output.find('\n'), std::string::npos) << output;
    const std::string where = output.substr(0, output.find('\n'));
    const int port = std::stoi(where.substr(where.rfind(':') + 1));
    XDebugToolRegistry* tools = ide->config()->getDebugToolRegistry();
    fs::create_directories(work / "tools");
    tools->addSearchPath((work / "tools").string() + "/", true, true);
    XDebugTool* tool = tools->createToolIn("Cable", (work / "tools").string() + "/", 5, true);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tools->setCurrentTool("Cable"));
    ASSERT_TRUE(tool->setStringValue(6090, "127.0.0.1", true));
    ASSERT_TRUE(tool->setIntValue(6091, port, true));
    ASSERT_TRUE(tool->setStringValue(6060, "E0042", true));
    {
        BreakpointManager* manager = BreakpointManager::acquire();
        manager->addBreakpoint(Breakpoint((work / "demo.asm").string(), 12));
        BreakpointManager::release();
    }
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(stopLine(), "demo.asm:10");
    ASSERT_TRUE(d().go());
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(stopLine(), "demo.asm:12");
    bool described = false;
    for (const std::string& line : broker.texts())
        if (line.find(", SN #E0042\nConnected to IP address: 127.0.0.1, TCP port: " + std::to_string(port)) !=
            std::string::npos) {
            described = true;
            EXPECT_NE(line.find("Ethernet Veyl Firmware Version is "), std::string::npos) << line;
        }
    EXPECT_TRUE(described) << ::testing::PrintToString(broker.texts());
    d().endSession();
}
