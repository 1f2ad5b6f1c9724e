// The value words of targets and debug tools against the documented table,
// and the TARGET and DEBUGTOOL commands on a copy of the installation's
// targets and debug tools: values by type, the read-only default target,
// copies placed for the project, refusals that leave every file as it was,
// lists, selection while debugging, and the two summaries.
#include <map>
#include <sstream>

#include "debugger.h"
#include "script_fixture.h"
#include "valuenames.h"
#include "xcoreconfig.h"
#include "xdebugtoolregistry.h"
#include "xttargetregistry.h"

using namespace velmora::cmdactions;
using scripttest::ScriptTest;
using Posted = std::vector<std::pair<std::string, int>>;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

constexpr int kPlain = 1, kError = 3;

// The documented words, ids and types (0 integer, 1 hex, 2 text, 3 boolean,
// 4 list), the chip-select words apart.
const char* const kDocumented = R"(
cpuFamilyGroup 0 2 cpuFamily 1 2 algorithm 2 2 additionalDefines 3 2 linkConfigs 4 4 maxInstructionSize 5 0
bigEndian 6 3 programOptionBits 30 3 hasTargetConfig 31 3 wdiClock 60 0 commTypesAvailable 61 2
hasInternalClock 90 3 hasExternalClock 91 3 hasPll 92 3 internalFreqOptions 93 4 externalFreqOptions 94 4
internalDefaultFreq 95 0 externalDefaultFreq 96 0 hasWatchdogClock 97 3 watchdogDefaultFreq 98 0
watchdogFreqOptions 99 4 hasBusMode 120 3 romSize 121 0 romType 122 2 addressMask 123 1 hasInternalRam 124 3
hasFlashRam 125 3 hasMaccRam 126 3 maccRamAlias 127 2 memoryModelShow 129 3 memoryModel 130 2
memorySpaceConstPtr 131 2 memorySpaceNearPtr 132 2 memorySpaceFarPtr 133 2 memorySpacePtr 134 2
flashSupported 140 3 flashHasInfoPage 141 3 hasExternalFlash 142 3 hasExternalBus 143 3 isRevAADefault 180 3
checkOnDebug 181 3 deviceID 182 2 checkSiRev 183 3 rtlIncludeSubPaths 240 4 rtlLibSubPaths 241 4
rtlSourceSubPaths 242 4 rtlFplibBaseName 243 2 rtlFpdumyBaseName 244 2 rtlFpdumyModules 245 2
rtlBootModules 246 2 rtlChelpBaseName 247 2 rtlCrtBaseName 248 2 rtlStartupModules 249 2
rtlStartupBaseName 250 2 driverDllUsb 300 2 driverDllTcpip 301 2 driverDllSerial 302 2 driverDllVdb 303 2
driverDllSimulator 304 2 driverDllEthernetVeyl 305 2 toolAssembler 400 2 toolCompiler 401 2 toolLinker 402 2
toolLibrarian 403 2 toolWebtoc 404 2 toolDisassembler 405 2 simulatorSimCore 407 2 simulatorSimUart 408 2
simulatorSimTimer 409 2 hasOtpProgramming 600 3 dataSizeChar 700 0 dataSizeShort 701 0 dataSizeInt 702 0
dataSizeLong 703 0 dataSizeFloat 704 0 dataSizeDouble 705 0 dataSizeBitfield 706 0 peripheralPorts 800 4
peripheralTimers 801 4 voltages 802 4
targetName 2000 2 cpu 2001 2 cpuFamilyList 2002 4 dataVersion 2004 2 pc 2030 1 splStackPtr 2031 1
spsStackPtr 2032 1 useAdlMode 2033 3 clockType 2090 0 frequency 2091 0 pllOscFrequency 2120 0
pllChangeFreqOnReset 2121 3 pllChargePumpFreq 2122 1 pllClockLockCriteria 2123 0 useInternalDataRam 2150 3
useMaccRam 2151 3 mapRamToPage 2152 1 useFlashRam 2153 3 mapFlashToPage 2154 1 waitStates 2155 0
externalBusSelect 2156 0 flashManufacturer 2250 2 flashDevice 2251 2 flashUsingInternal 2252 3
flashUsingExternal 2253 3 flashExtAddress 2254 1 flashUnits 2255 0 flashExtRamLower 2256 1
flashExtRamUpper 2257 1 voltage 2400 2
fwUpgradeSupported 4000 3 fwUpgradeFile 4001 2 serialBaudRates 4002 4 serialMaxPort 4003 0 hasTrace 4004 3
algorithDebugTool 4005 2 allowDebugging 4007 3 commType 6000 0 useAltFreq 6001 3 serialBaud 6030 0
serialPort 6031 0 usbSerialNumber 6060 2 usbProductId 6061 2 usbDriverGuid 6062 2 ethernetIpAddress 6090 2
ipAddress 6090 2 vdbIpAddress 6090 2 ethernetPort 6091 0 tcpipPort 6091 0 vdbPort 6091 0 macAddress 6092 2
broadcastAddress 6093 2 broadcastPort 6094 2
)";

std::map<std::string, std::pair<int, int>> documented() {
    std::map<std::string, std::pair<int, int>> out;
    std::istringstream in(kDocumented);
    std::string name;
    int id = 0, type = 0;
    while (in >> name >> id >> type) out[name] = {id, type};
    // Chip selects: n, first id, step, type per word.
    struct Rule {
        const char* word;
        int count, first, step, type;
    };
    for (const Rule& r : {Rule{"Lower", 4, 2180, 4, 1},
                          {"Upper", 4, 2181, 4, 1},
                          {"ControlReg", 4, 2182, 4, 1},
                          {"BusMode", 4, 2183, 4, 1},
                          {"WaitStatesAvailable", 6, 144, 4, 4},
                          {"UpperMorva", 6, 145, 4, 1},
                          {"LowerMorva", 6, 146, 4, 1},
                          {"PortsAvailable", 6, 147, 4, 4},
                          {"Enabled", 6, 2300, 7, 3},
                          {"PolarityHigh", 6, 2301, 7, 3},
                          {"ISAModeEnabled", 6, 2302, 7, 3},
                          {"WordMode", 6, 2303, 7, 3},
                          {"WaitStates", 6, 2304, 7, 0},
                          {"PostReadWaitStates", 6, 2305, 7, 0},
                          {"Port", 6, 2306, 7, 2}})
        for (int n = 0; n < r.count; ++n) out["cs" + std::to_string(n) + r.word] = {r.first + r.step * n, r.type};
    return out;
}

}  // namespace

TEST(ValueNames, EveryWordHasTheDocumentedIdAndType) {
    const auto expected = documented();
    ASSERT_EQ(expected.size(), 215u);
    EXPECT_EQ(valueNames().size(), 215u);
    for (const auto& [name, want] : expected) {
        int id = -1;
        XCpuValueType type = XCPU_LIST;
        ASSERT_TRUE(ValueIdFromName(name, id, type)) << name;
        EXPECT_EQ(id, want.first) << name;
        EXPECT_EQ(static_cast<int>(type), want.second) << name;
    }
    for (const ValueName& entry : valueNames()) EXPECT_EQ(expected.count(entry.name), 1u) << entry.name;

    // Any case, whole words only.
    for (const char* word : {"FREQUENCY", "frequency", "Frequency"}) {
        int id = 0;
        XCpuValueType type = XCPU_LIST;
        ASSERT_TRUE(ValueIdFromName(word, id, type)) << word;
        EXPECT_EQ(id, 2091);
        EXPECT_EQ(type, XCPU_INTEGER);
    }
    for (const char* word : {"freq", "", "frequency ", "algorithmDebugTool", "1frequency"}) {
        int id = -7;
        XCpuValueType type = XCPU_LIST;
        EXPECT_FALSE(ValueIdFromName(word, id, type)) << word;
        EXPECT_EQ(id, -7) << word;
    }
}

namespace {

class Targets : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The installation's targets and debug tools as copies of the test's own.
        for (const char* sub : {"targets", "debugTools"}) {
            fs::remove(install / sub);
            fs::copy(fs::path(VELMORA_BUILD_DIR) / sub, install / sub, fs::copy_options::recursive);
        }
        CoreRef core;
        core->getTargetRegistry()->rescan();
        core->getDebugToolRegistry()->rescan();
        project = create("p", "Standard", "VexaR26");
        ASSERT_NE(project, nullptr);
        ASSERT_TRUE(project->save(true));
        XuPath::changeDirectory(work.string());
    }
    // Every file of the installation's targets and debug tools and of the work folder.
    std::map<std::string, std::string> files() {
        std::map<std::string, std::string> out;
        for (const fs::path& root : {install / "targets", install / "debugTools", work})
            for (const auto& e : fs::recursive_directory_iterator(root))
                if (e.is_regular_file()) out[e.path().string()] = coretest::readFile(e.path().string());
        return out;
    }
    void saveAll() {
        CoreRef core;
        core->getTargetRegistry()->saveAll(false);
        core->getDebugToolRegistry()->saveAll(false);
        project->save(false);
    }
    void refused(const std::string& line, const std::string& message) {
        saveAll();
        const auto before = files();
        EXPECT_EQ(posted(line), (Posted{{message, kError}})) << line;
        saveAll();
        EXPECT_EQ(files(), before) << line;
    }
    Project* project = nullptr;
};

}  // namespace

TEST_F(Targets, AUserTargetIsCopiedChangedAndDeleted) {
    EXPECT_EQ(posted("TARGET COPY NAME = \"mine\" SOURCE = \"VexaR26_Eval\" \"true\""),
              (Posted{{"Target Created : mine", kPlain}}));
    EXPECT_TRUE(fs::exists(work / "mine.ttgt"));
    EXPECT_EQ(posted("TARGET SET \"mine\""), (Posted{{"Active Target Changed to mine", kPlain}}));
    const std::vector<std::pair<std::string, Posted>> cases = {
        {"TARGET SET \"frequency\" \"20000000\"", {{"frequency = 20000000", kPlain}}},
        {"TARGET GET \"FREQUENCY\"", {{"FREQUENCY = 20000000", kPlain}}},
        {"TARGET SET \"clockType\" \"PLL\"", {}},
        {"TARGET GET \"clockType\"", {{"clockType = pll", kPlain}}},
        {"TARGET SET \"useFlashRam\" \"F\"", {{"useFlashRam = F", kPlain}}},
        {"TARGET GET \"useFlashRam\"", {{"useFlashRam = false", kPlain}}},
        {"TARGET SET \"useFlashRam\" \"no\"", {{"useFlashRam = no", kPlain}}},
        {"TARGET GET \"useFlashRam\"", {{"useFlashRam = true", kPlain}}},
        {"TARGET GET \"cpu\"", {{"cpu = VexaR26", kPlain}}},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(posted(line), expected) << line;
    const Posted family = posted("TARGET GET \"cpuFamily\"");
    ASSERT_EQ(family.size(), 1u);
    EXPECT_EQ(family[0].first.rfind("cpuFamily = ", 0), 0u) << family[0].first;
    const Posted freqs = posted("TARGET GET \"internalFreqOptions\"");
    ASSERT_EQ(freqs.size(), 1u);
    if (freqs[0].second == kPlain) EXPECT_NE(freqs[0].first.find(", "), std::string::npos) << freqs[0].first;

    refused("TARGET SET \"cpuFamily\" \"x\"", "Invalid parameters, value requested is not an editable target value");
    refused("TARGET SET \"clockType\" \"sundial\"", "Invalid clock type selection");
    refused("TARGET SET \"freq\" \"1\"", "Invalid parameters, value id specified is invalid");
    refused("TARGET SET \"frequency\" \"\"", "Invalid parameters, usage: target set valueId value");
    refused("TARGET SET \"cpuFamilyList\" \"a\"", "Value not defined or not editable for the active target");
    // Texts the flash database would read as other elements.
    for (const char* text : {"x[1]", "a/b", "]"})
        refused(std::string("TARGET SET \"flashManufacturer\" \"") + text + "\"",
                "Value not defined or not editable for the active target");
    refused("TARGET GET \"freq\"", "Invalid parameters, value id specified invalid");
    refused("TARGET GET \"commType\"", "Invalid parameters, value requested not a target value");

    EXPECT_EQ(posted("TARGET SET \"VexaR26_Eval\""), (Posted{{"Active Target Changed to VexaR26_Eval", kPlain}}));
    refused("TARGET SET \"frequency\" \"1\"",
            "Cannot set a target value. The default target, \"VexaR26_Eval\" is read-only!!!");
    refused("TARGET DEL NAME = \"VexaR26_Eval\"",
            "The default target, \"VexaR26_Eval\" is read-only and cannot be deleted.");
    refused("TARGET DEL", "Missing name for destination target.");
    refused("TARGET DEL NAME = \"nosuch\"", "Could not find the target, \"nosuch\"");
    refused("TARGET SET \"nosuch\"", "Unable to find target requested");
    refused("TARGET COPY SOURCE = \"VexaR26_Eval\"", "Missing name for destination target.");
    refused("TARGET COPY NAME = \"x\" SOURCE = \"nosuch\"", "Unable to find source target");
    refused("TARGET CREATE NAME = \"x\" CPU = \"\"", "Missing name for CPU to use.");
    EXPECT_EQ(posted("TARGET DEL NAME = \"mine\""), (Posted{{"Target Deleted : mine", kPlain}}));
    EXPECT_FALSE(fs::exists(work / "mine.ttgt"));
}

TEST_F(Targets, CopiesFromAFileOutsideTheRegistryAndSavesByFlag) {
    fs::copy_file(install / "targets" / "VexaR26_Eval.ttgt", work / "outside.ttgt");
    EXPECT_EQ(posted("TARGET COPY NAME = \"fromfile\" SOURCE = \"" + (work / "outside.ttgt").string() + "\" \"t\""),
              (Posted{{"Target Created : fromfile", kPlain}}));
    EXPECT_TRUE(fs::exists(work / "fromfile.ttgt"));
    // The imported one is gone again.
    EXPECT_FALSE(fs::exists(install / "targets" / "outside.ttgt"));
    CoreRef core;
    EXPECT_FALSE(core->getTargetRegistry()->hasTarget("outside"));

    EXPECT_EQ(posted("TARGET CREATE NAME = \"made\" CPU = \"VexaR26\" \"TRUE\""), (Posted{{"Target Created", kPlain}}));
    EXPECT_TRUE(fs::exists(work / "made.ttgt"));
    fs::remove(work / "made.ttgt");
    EXPECT_EQ(posted("TARGET SAVE NAME = \"made\""), Posted{});
    EXPECT_TRUE(fs::exists(work / "made.ttgt"));
    EXPECT_EQ(posted("TARGET SAVE NAME = \"made\" \"false\""), Posted{});
    EXPECT_TRUE(fs::exists(install / "targets" / "made.ttgt"));
    refused("TARGET SAVE NAME = \"nosuch\"", "Unable to find target to save");
}

TEST_F(Targets, AnInstalledTargetIsNeverSavedOrReplacedInPlace) {
    const fs::path installed = install / "targets" / "VexaR26_Eval.ttgt";
    const std::string original = coretest::readFile(installed.string());
    // Reading copies CPU values into the target: nothing may write them back.
    EXPECT_EQ(posted("TARGET GET \"frequency\"").size(), 1u);
    const std::string saved = "The default target, \"VexaR26_Eval\" is read-only and cannot be saved.";
    const std::string replaced = "The default target, \"VexaR26_Eval\" is read-only and cannot be replaced.";
    for (const auto& [line, message] : std::vector<std::pair<std::string, std::string>>{
             {"TARGET SAVE NAME = \"VexaR26_Eval\"", saved},
             {"TARGET SAVE NAME = \"VexaR26_Eval\" \"false\"", saved},
             {"TARGET CREATE NAME = \"VexaR26_Eval\" CPU = \"VexaR26\"", replaced},
             {"TARGET CREATE NAME = \"vexar26_eval\" CPU = \"VexaR26\" \"false\"", replaced}})
        refused(line, message);
    // Saved for the project: a copy there, the installed file as it was.
    EXPECT_EQ(posted("TARGET SAVE NAME = \"VexaR26_Eval\" \"t\""), Posted{});
    EXPECT_TRUE(fs::exists(work / "VexaR26_Eval.ttgt"));
    saveAll();
    EXPECT_EQ(coretest::readFile(installed.string()), original);
}

TEST_F(Targets, DebugToolsByValueWord) {
    const std::vector<std::pair<std::string, Posted>> cases = {
        {"DEBUGTOOL GET \"commType\"", {{"commType = simulator", kPlain}}},
        {"DEBUGTOOL SET \"hasTrace\" \"true\"",
         {{"Invalid parameters, value requested is not an editable debug tool value", kError}}},
        {"DEBUGTOOL GET \"fwUpgradeFile\"", {{"Value not defined for the active debug tool", kError}}},
        {"DEBUGTOOL GET \"frequency\"", {{"Invalid parameters, value requested not a debug tool value", kError}}},
        {"DEBUGTOOL GET \"nosuch\"", {{"Invalid parameters, value id specified invalid", kError}}},
        {"DEBUGTOOL SET \"nosuch\" \"1\"", {{"Invalid parameters, value id specified is invalid", kError}}},
        {"DEBUGTOOL SET \"commType\" \"\"", {{"Invalid parameters, usage: debugtool set valueId value", kError}}},
        {"DEBUGTOOL CREATE NAME = \"t\" COMMTYPE = \"smoke\"", {{"Invalid communication type specified", kError}}},
        {"DEBUGTOOL CREATE NAME = \"t\"", {{"Missing name for communications type.", kError}}},
        {"DEBUGTOOL LIST COMMTYPE = \"smoke\"", {{"Unable to determine communications type to look up", kError}}},
        {"DEBUGTOOL SET \"nosuch\"", {{"Unable to find debug tool requested", kError}}},
        {"DEBUGTOOL SAVE NAME = \"nosuch\"", {{"Unable to find debug tool to save", kError}}},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(posted(line), expected) << line;

    EXPECT_EQ(posted("DEBUGTOOL CREATE NAME = \"net\" COMMTYPE = \"ethernet\""),
              (Posted{{"Debug Tool Created", kPlain}}));
    EXPECT_EQ(posted("DEBUGTOOL SET \"net\""), (Posted{{"Active Debug Tool Changed to net", kPlain}}));
    EXPECT_EQ(posted("DEBUGTOOL SET \"ipAddress\" \"10.0.0.9\""), (Posted{{"ipAddress = 10.0.0.9", kPlain}}));
    EXPECT_EQ(posted("DEBUGTOOL GET \"vdbIpAddress\""), (Posted{{"vdbIpAddress = 10.0.0.9", kPlain}}));
    // "ethernet" names the TCP/IP kind.
    EXPECT_EQ(posted("DEBUGTOOL GET \"commType\""), (Posted{{"commType = tcpip", kPlain}}));
    const Posted listed = posted("DEBUGTOOL LIST COMMTYPE = \"tcpip\"");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_NE(listed[0].first.find("\nnet\n"), std::string::npos) << listed[0].first;

    // Not while debugging.
    Debugger::instance().sessionStarting = true;
    EXPECT_EQ(posted("DEBUGTOOL SET \"Simulator\""), (Posted{{"Cannot change debug tool while debugging", kError}}));
    EXPECT_EQ(posted("TARGET SET \"VexaR26_Eval\""), (Posted{{"Cannot change target while debugging", kError}}));
    Debugger::instance().sessionStarting = false;
}

TEST_F(Targets, ListsSetupAndTheSummaries) {
    const std::string frame(69, '=');
    const Posted list = posted("TARGET LIST CPU = \"VexaR26\"");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first, frame +
                                 "\n======           Targets Found                                =======\n"
                                 "\"VexaR26_Eval\"\n" +
                                 frame);
    const Posted setup = posted("TARGET SETUP");
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_EQ(setup[0].first.rfind(frame + "\n======           Target Setup Information                     =======\n"
                                           "    Target Name = VexaR26_Eval\n",
                                   0),
              0u)
        << setup[0].first;
    EXPECT_NE(setup[0].first.find("\n    CPU = VexaR26\n"), std::string::npos);

    auto lines = [](const std::string& text) {
        Strings out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    };
    const Posted target = posted("TARGET HELP");
    ASSERT_EQ(target.size(), 1u);
    const Strings t = lines(target[0].first);
    ASSERT_EQ(t.size(), 25u) << target[0].first;
    EXPECT_EQ(t[1], "======           Target Help                                  =======");
    EXPECT_EQ(t[2], "Target Help" + std::string(45, ' ') + "--Displays Target Commands");
    EXPECT_EQ(t[3], "");
    EXPECT_EQ(t[13], "");  // the second heading's two line feeds
    EXPECT_EQ(t[14], "Target Set \"<Target Name>\"" + std::string(30, ' ') + "--Select Target ");
    EXPECT_EQ(t[15], "Target Copy NAME=\"<New Target Name>\" SOURCE=\"\"<Existing Target Name>\"");
    EXPECT_EQ(t[16], std::string(56, ' ') + "--Copy a Target");
    const Posted tool = posted("DEBUGTOOL HELP");
    ASSERT_EQ(tool.size(), 1u);
    const Strings d = lines(tool[0].first);
    ASSERT_EQ(d.size(), 22u) << tool[0].first;
    EXPECT_EQ(d[2], "DebugTool Help" + std::string(45, ' ') + "--Displays Debug Tool Commands");
    EXPECT_EQ(d[20], "DebugTool Save" + std::string(45, ' ') + "--Save the Active Debug Tool");
    EXPECT_EQ(d[21], frame);
}

TEST_F(Targets, NamesThatWouldLeaveTheirFolderAreRefused) {
    const auto before = files();
    for (const char* line :
         {"TARGET COPY NAME = \"../out\" SOURCE = \"VexaR26_Eval\" \"true\"",
          "TARGET CREATE NAME = \"a/b\" CPU = \"VexaR26\"", "TARGET CREATE NAME = \"..\" CPU = \"VexaR26\"",
          "DEBUGTOOL CREATE NAME = \"x/y\" COMMTYPE = \"serial\""}) {
        const Posted out = posted(line);
        ASSERT_FALSE(out.empty()) << line;
        EXPECT_EQ(out.back().second, kError) << line;
    }
    EXPECT_FALSE(fs::exists(work.parent_path() / "out.ttgt"));
    saveAll();
    EXPECT_EQ(files().size(), before.size());

    const Posted setup = posted("DEBUGTOOL SETUP");
    ASSERT_EQ(setup.size(), 1u);
    const std::string frame(69, '=');
    EXPECT_EQ(setup[0].first.rfind(frame + "\n======           Debug Tool Setup Information                 =======\n"
                                           "    Debug Tool Name = Simulator\n    /",
                                   0),
              0u)
        << setup[0].first;
    // The last value, a line end and the frame (the line's own end is the page's).
    const std::string& text = setup[0].first;
    EXPECT_EQ(text.substr(text.size() - 70), "\n" + frame);
    EXPECT_NE(text[text.size() - 71], '\n');
}

TEST_F(Targets, TheExternalBusByItsText) {
    ASSERT_EQ(posted("TARGET CREATE NAME = \"bus\" CPU = \"VexaR35\" \"true\""), (Posted{{"Target Created", kPlain}}));
    // Not for a project of another CPU.
    EXPECT_EQ(posted("TARGET SET \"bus\""), (Posted{{"Unable to find target requested", kError}}));
    EXPECT_EQ(posted("OPTION General cpu = \"VexaR35\""), Posted{});
    ASSERT_EQ(posted("TARGET SET \"bus\""), (Posted{{"Active Target Changed to bus", kPlain}}));
    for (const auto& [text, shown] : std::vector<std::pair<std::string, std::string>>{
             {"16 bits", "16 Bit"}, {"8", "8 Bit"}, {"1", "none"}, {"other", "none"}, {"16", "16 Bit"}}) {
        EXPECT_EQ(posted("TARGET SET \"externalBusSelect\" \"" + text + "\""), Posted{}) << text;
        EXPECT_EQ(posted("TARGET GET \"externalBusSelect\""), (Posted{{"externalBusSelect = " + shown, kPlain}}))
            << text;
    }
}

TEST_F(Targets, TheDebuggerTargetOptionSelectsTheTarget) {
    ASSERT_EQ(posted("TARGET COPY NAME = \"mine\" SOURCE = \"VexaR26_Eval\" \"true\""),
              (Posted{{"Target Created : mine", kPlain}}));
    EXPECT_EQ(posted("OPTION Debugger target = \"mine\""), Posted{});
    CoreRef core;
    EXPECT_EQ(core->getTargetRegistry()->getCurrentTargetName(), "mine");
    EXPECT_EQ(project->getActiveConfiguration()->optionText("Debugger", "target"), "mine");
    refused("OPTION Debugger target = \"gone\"", "Target 'gone' is not valid.");
    EXPECT_EQ(core->getTargetRegistry()->getCurrentTargetName(), "mine");
}
