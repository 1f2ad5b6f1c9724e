// A CPU family of another family group in the temporary installation, for
// what target communication does by family number (0 Tirra, 2 Pella,
// 3 Morva, 4 Quarn): the group and family in the CPU database, one CPU
// file, the family's register file, a target of that CPU and, when given,
// the CPU's internal-flash entry.
#pragma once
#include <fstream>
#include <iterator>
#include <string>

#include "target_fixture.h"

namespace targettest {

// One register description of a register file.
inline std::string reg(const std::string& name, int address, int index, int bits, const std::string& type) {
    return "<Reg name=\"" + name + "\"><address>" + std::to_string(address) +
           "</address><readWrite>rw</readWrite>"
           "<index>" +
           std::to_string(index) + "</index><addressSize>16</addressSize><dataSize>" + std::to_string(bits) +
           "</dataSize><regType>" + type + "</regType></Reg>";
}

struct FamilySpec {
    std::string group;  // "Tirra", "Pella", "Morva", "Quarn"
    std::string family = "TestFamily";
    std::string cpu = "TestCpu";
    std::string familyXml;  // more elements of the family entry
    std::string cpuXml;     // the CPU file's elements
    std::string targetXml;  // the target file's elements
    std::string registers =
        "<Group name=\"standard\">" + reg("A", 0, 0, 8, "standard") + reg("PC", 0, 1, 16, "standard") + "</Group>";
    std::string flashXml;  // the family entry of CpuFlashDevice.xml
    std::string drivers;   // more driver files of the family
};

inline std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Inserts text before the last occurrence of marker in the file.
inline void insertBefore(const fs::path& path, const std::string& marker, const std::string& text) {
    std::string s = readText(path);
    const size_t at = s.rfind(marker);
    if (at == std::string::npos) throw std::runtime_error("no " + marker + " in " + path.string());
    s.insert(at, text);
    std::ofstream(path) << s;
}

// Replaces the first occurrence of from in the file.
inline void replaceIn(const fs::path& path, const std::string& from, const std::string& to) {
    std::string s = readText(path);
    const size_t at = s.find(from);
    if (at == std::string::npos) throw std::runtime_error("no " + from + " in " + path.string());
    s.replace(at, from.size(), to);
    std::ofstream(path) << s;
}

// The drivers of every tool kind the tests use are the installation's
// obVexa names, so a test links them as it needs.
inline void addFamily(Installation& install, const FamilySpec& f) {
    const fs::path config = install.root / "config";
    insertBefore(config / "DefaultCpuConfigs.xml", "</CpuConfigs>",
                 "<CpuFamilyGroup name=\"" + f.group + "\"><cpuFamily>" + f.family +
                     "</cpuFamily><Memory><flashSupported readOnly=\"true\">true</flashSupported></Memory>"
                     "</CpuFamilyGroup>\n<CpuFamily name=\"" +
                     f.family + "\"><cpu>" + f.cpu + "</cpu><familyGroup>" + f.group +
                     "</familyGroup><algorithm readOnly=\"true\">Test.ini</algorithm>"
                     "<Drivers readOnly=\"true\"><serial>obVexaSerial.so</serial><usb>obVexaUsb.so</usb>"
                     "<simulator>obVexaSim.so</simulator><usbEmulator>obVexaUsb.so</usbEmulator>"
                     "<QuarnFlashIsp>obVexaUsb.so</QuarnFlashIsp>" +
                     f.drivers +
                     "</Drivers>"
                     "<Tools readOnly=\"true\"><Simulator><simCore>vexasim.so</simCore><simUart>Tuart.so</simUart>"
                     "<simTimer>Ttimer.so</simTimer></Simulator></Tools>" +
                     f.familyXml + "</CpuFamily>\n");
    install.write("config/" + f.cpu + ".tcpu", "<Cpu name=\"" + f.cpu + "\"><cpuFamily>" + f.family + "</cpuFamily>" +
                                                   f.cpuXml + "<Registers readOnly=\"true\"/></Cpu>\n");
    install.write("config/" + f.family + ".treg", "<Registers>" + f.registers + "</Registers>\n");
    install.write("config/Test.ini", "[GO_FROM_PC]\n1=GO;\n");
    install.write("targets/" + f.cpu + "_Eval.ttgt",
                  "<Target name=\"" + f.cpu + "_Eval\"><cpuFamily>" + f.family + "</cpuFamily><familyGroup>" + f.group +
                      "</familyGroup><cpu>" + f.cpu + "</cpu>" + f.targetXml +
                      (f.targetXml.find("<Clock>") == std::string::npos
                           ? "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>"
                           : "") +
                      "</Target>\n");
    if (!f.flashXml.empty())
        insertBefore(config / "CpuFlashDevice.xml", "</CpuFlashDevices>",
                     "<Family name=\"" + f.family + "\">" + f.flashXml + "</Family>\n");
}

// One memory space of a CPU file.
inline std::string space(const std::string& name, const std::string& prefix, int addressBits,
                         const std::string& lower = "0", const std::string& upper = "FFFF") {
    return "<Space name=\"" + name + "\"><prefix>" + prefix + "</prefix><addressSize>" + std::to_string(addressBits) +
           "</addressSize><mauSize>8</mauSize><defaultLower>" + lower + "</defaultLower><defaultUpper>" + upper +
           "</defaultUpper><rangeLower>0</rangeLower><rangeUpper>FFFFFF</rangeUpper></Space>";
}

}  // namespace targettest
