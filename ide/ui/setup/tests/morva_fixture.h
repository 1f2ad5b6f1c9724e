// A test installation of the Morva family: the shipped CPU database with its
// group renamed Morva and two CPUs of the test's own, MorvaM16 (external
// bus, a PKIN register, three chip selects) and MorvaM8 (no bus), with a
// target each in the installation's targets folder (made a copy of its own).
// The shipped installation holds Vexa CPUs only.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ui_fixture.h"

namespace morvatest {

namespace fs = std::filesystem;

inline std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void replaceBlock(std::string& text, const std::string& open, const std::string& close,
                         const std::string& with) {
    const auto from = text.find(open);
    const auto to = text.find(close, from);
    if (from == std::string::npos || to == std::string::npos) return;
    text.replace(from, to + close.size() - from, with);
}

inline std::string chipSelect(int n, const char* lower, const char* upper, const char* ports) {
    const std::string cs = "CS" + std::to_string(n);
    return "<" + cs + "><lower>" + lower + "</lower><upper>" + upper +
           "</upper><validWaitStates readOnly=\"true\">0, 1, 2, 3, 4, 5, 6, 7</validWaitStates>"
           "<portsAvailable readOnly=\"true\">" +
           ports +
           "</portsAvailable>"
           "<enabled>" +
           (n == 0 ? "true" : "false") +
           "</enabled><polarityHigh>false</polarityHigh>"
           "<isaModeEnabled>false</isaModeEnabled><wordMode>false</wordMode><waitStates>" +
           std::to_string(n + 1) + "</waitStates><postReadWaitStates>0</postReadWaitStates><port></port></" + cs + ">";
}

// The CPU file: VexaP53's with the Morva clock, bus and chip selects.
inline std::string morvaCpu(const std::string& name, bool externalBus, bool pkin = true) {
    std::string text = readText(fs::path(VELMORA_BUILD_DIR) / "config" / "VexaP53.tcpu");
    replaceBlock(text, "<Cpu name=", ">", "<Cpu name=\"" + name + "\">");
    replaceBlock(text, "<Clock>", "</Clock>",
                 "<Clock><clockType>external</clockType><frequency>32768</frequency>"
                 "<Internal readOnly=\"true\"><frequency>20000000, 10000000</frequency></Internal>"
                 "<External readOnly=\"true\"><frequency>20000000, 32768, 16000000, 8000000, 4000000"
                 "</frequency></External>"
                 "<Watchdog readOnly=\"true\"><frequency>32768</frequency></Watchdog></Clock>");
    replaceBlock(
        text, "<hasExternalBus", "</hasExternalBus>",
        std::string("<hasExternalBus readOnly=\"true\">") + (externalBus ? "true" : "false") + "</hasExternalBus>");
    replaceBlock(text, "<ChipSelects>", "</ChipSelects>",
                 externalBus
                     ? "<ChipSelects>" + chipSelect(0, "0", "7FFFF", "") + chipSelect(1, "80000", "FFFFF", "PB") +
                           chipSelect(2, "100000", "1FFFFF", "pa, pb, pc") + "</ChipSelects>"
                     : std::string("<ChipSelects/>"));
    if (pkin)
        replaceBlock(text, "<Registers", "/>",
                     "<Registers readOnly=\"true\"><Group name=\"ports\"><Reg name=\"PKIN\"><address>0</address>"
                     "<readWrite>r</readWrite><index>900</index><addressSize>8</addressSize><dataSize>8</dataSize>"
                     "<regType>sfr</regType></Reg></Group></Registers>");
    return text;
}

inline std::string morvaTarget(const std::string& name, const std::string& cpu) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Target name=\"" + name +
           "\">\n  <cpuFamily>Vexa</cpuFamily>\n  <Clock><clockType>external</clockType><frequency>32768</frequency>"
           "</Clock>\n  <Memory><externalBusSelect>8bit</externalBusSelect></Memory>\n"
           "  <familyGroup>Morva</familyGroup>\n  <cpu>" +
           cpu + "</cpu>\n  <version>1.00</version>\n</Target>\n";
}

// Makes the installation a Morva one; without pkin MorvaM16 has no 16-bit
// bus to offer, and its target is stored with one.
inline void makeMorvaInstallation(uitest::Installation& install, bool pkin = true) {
    install.setFamilyGroup("Morva");
    // The family is found by its tools file, the first of the families.
    fs::remove(install.root / "config" / "Draxi_tools.ini");
    install.editConfig("DefaultCpuConfigs.xml", [](std::string text) {
        const std::string anchor = "<cpu>VexaP53</cpu>";
        text.insert(text.find(anchor) + anchor.size(), "<cpu>MorvaM16</cpu><cpu>MorvaM8</cpu>");
        return text;
    });
    std::ofstream(install.root / "config" / "MorvaM16.tcpu") << morvaCpu("MorvaM16", true, pkin);
    std::ofstream(install.root / "config" / "MorvaM8.tcpu") << morvaCpu("MorvaM8", false);
    const fs::path targets = install.root / "targets";
    if (fs::is_symlink(targets)) {
        const fs::path from = fs::read_symlink(targets);
        fs::remove(targets);
        fs::copy(from, targets, fs::copy_options::recursive);
    }
    std::string board = morvaTarget("MorvaM16_Eval", "MorvaM16");
    if (!pkin)
        replaceBlock(board, "<externalBusSelect>", "</externalBusSelect>",
                     "<externalBusSelect>16bit</externalBusSelect>");
    std::ofstream(targets / "MorvaM16_Eval.ttgt") << board;
    std::ofstream(targets / "MorvaM8_Eval.ttgt") << morvaTarget("MorvaM8_Eval", "MorvaM8");
}

}  // namespace morvatest
