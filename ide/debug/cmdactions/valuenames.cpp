// The value words of command scripts (valuenames.h): one table of words and
// ids, the chip-select words made by their rules.
#include "valuenames.h"

#include <cctype>

namespace velmora::cmdactions {

namespace {

struct Row {
    const char* name;
    int id;
};

// CPU data (0 to 833), the target (2000 to 2402), the debug tool (4000 to
// 4009, 6000 to 6096). Several words may share an id.
constexpr Row kNames[] = {
    {"cpuFamilyGroup", 0},
    {"cpuFamily", 1},
    {"algorithm", 2},
    {"additionalDefines", 3},
    {"linkConfigs", 4},
    {"maxInstructionSize", 5},
    {"bigEndian", 6},
    {"programOptionBits", 30},
    {"hasTargetConfig", 31},
    {"wdiClock", 60},
    {"commTypesAvailable", 61},
    {"hasInternalClock", 90},
    {"hasExternalClock", 91},
    {"hasPll", 92},
    {"internalFreqOptions", 93},
    {"externalFreqOptions", 94},
    {"internalDefaultFreq", 95},
    {"externalDefaultFreq", 96},
    {"hasWatchdogClock", 97},
    {"watchdogDefaultFreq", 98},
    {"watchdogFreqOptions", 99},
    {"hasBusMode", 120},
    {"romSize", 121},
    {"romType", 122},
    {"addressMask", 123},
    {"hasInternalRam", 124},
    {"hasFlashRam", 125},
    {"hasMaccRam", 126},
    {"maccRamAlias", 127},
    {"memoryModelShow", 129},
    {"memoryModel", 130},
    {"memorySpaceConstPtr", 131},
    {"memorySpaceNearPtr", 132},
    {"memorySpaceFarPtr", 133},
    {"memorySpacePtr", 134},
    {"flashSupported", 140},
    {"flashHasInfoPage", 141},
    {"hasExternalFlash", 142},
    {"hasExternalBus", 143},
    {"isRevAADefault", 180},
    {"checkOnDebug", 181},
    {"deviceID", 182},
    {"checkSiRev", 183},
    {"rtlIncludeSubPaths", 240},
    {"rtlLibSubPaths", 241},
    {"rtlSourceSubPaths", 242},
    {"rtlFplibBaseName", 243},
    {"rtlFpdumyBaseName", 244},
    {"rtlFpdumyModules", 245},
    {"rtlBootModules", 246},
    {"rtlChelpBaseName", 247},
    {"rtlCrtBaseName", 248},
    {"rtlStartupModules", 249},
    {"rtlStartupBaseName", 250},
    {"driverDllUsb", 300},
    {"driverDllTcpip", 301},
    {"driverDllSerial", 302},
    {"driverDllVdb", 303},
    {"driverDllSimulator", 304},
    {"driverDllEthernetVeyl", 305},
    {"toolAssembler", 400},
    {"toolCompiler", 401},
    {"toolLinker", 402},
    {"toolLibrarian", 403},
    {"toolWebtoc", 404},
    {"toolDisassembler", 405},
    {"simulatorSimCore", 407},
    {"simulatorSimUart", 408},
    {"simulatorSimTimer", 409},
    {"hasOtpProgramming", 600},
    {"dataSizeChar", 700},
    {"dataSizeShort", 701},
    {"dataSizeInt", 702},
    {"dataSizeLong", 703},
    {"dataSizeFloat", 704},
    {"dataSizeDouble", 705},
    {"dataSizeBitfield", 706},
    {"peripheralPorts", 800},
    {"peripheralTimers", 801},
    {"voltages", 802},

    {"targetName", 2000},
    {"cpu", 2001},
    {"cpuFamilyList", 2002},
    {"dataVersion", 2004},
    {"pc", 2030},
    {"splStackPtr", 2031},
    {"spsStackPtr", 2032},
    {"useAdlMode", 2033},
    {"clockType", 2090},
    {"frequency", 2091},
    {"pllOscFrequency", 2120},
    {"pllChangeFreqOnReset", 2121},
    {"pllChargePumpFreq", 2122},
    {"pllClockLockCriteria", 2123},
    {"useInternalDataRam", 2150},
    {"useMaccRam", 2151},
    {"mapRamToPage", 2152},
    {"useFlashRam", 2153},
    {"mapFlashToPage", 2154},
    {"waitStates", 2155},
    {"externalBusSelect", 2156},
    {"flashManufacturer", 2250},
    {"flashDevice", 2251},
    {"flashUsingInternal", 2252},
    {"flashUsingExternal", 2253},
    {"flashExtAddress", 2254},
    {"flashUnits", 2255},
    {"flashExtRamLower", 2256},
    {"flashExtRamUpper", 2257},
    {"voltage", 2400},

    {"fwUpgradeSupported", 4000},
    {"fwUpgradeFile", 4001},
    {"serialBaudRates", 4002},
    {"serialMaxPort", 4003},
    {"hasTrace", 4004},
    {"algorithDebugTool", 4005},
    {"allowDebugging", 4007},
    {"commType", 6000},
    {"useAltFreq", 6001},
    {"serialBaud", 6030},
    {"serialPort", 6031},
    {"usbSerialNumber", 6060},
    {"usbProductId", 6061},
    {"usbDriverGuid", 6062},
    {"ethernetIpAddress", 6090},
    {"ipAddress", 6090},
    {"vdbIpAddress", 6090},
    {"ethernetPort", 6091},
    {"tcpipPort", 6091},
    {"vdbPort", 6091},
    {"macAddress", 6092},
    {"broadcastAddress", 6093},
    {"broadcastPort", 6094},
};

// Chip-select rules: the word with n in place of '#', for n below count,
// at first + n * step + offset.
struct ChipSelectRule {
    const char* pattern;
    int count;
    int first;
    int step;
};

constexpr ChipSelectRule kChipSelects[] = {
    {"cs#Lower", 4, 2180, 4},
    {"cs#Upper", 4, 2181, 4},
    {"cs#ControlReg", 4, 2182, 4},
    {"cs#BusMode", 4, 2183, 4},
    {"cs#WaitStatesAvailable", 6, 144, 4},
    {"cs#UpperMorva", 6, 145, 4},
    {"cs#LowerMorva", 6, 146, 4},
    {"cs#PortsAvailable", 6, 147, 4},
    {"cs#Enabled", 6, 2300, 7},
    {"cs#PolarityHigh", 6, 2301, 7},
    {"cs#ISAModeEnabled", 6, 2302, 7},
    {"cs#WordMode", 6, 2303, 7},
    {"cs#WaitStates", 6, 2304, 7},
    {"cs#PostReadWaitStates", 6, 2305, 7},
    {"cs#Port", 6, 2306, 7},
};

std::vector<ValueName> makeNames() {
    std::vector<ValueName> names;
    for (const Row& row : kNames) names.push_back({row.name, row.id});
    for (const ChipSelectRule& rule : kChipSelects) {
        for (int n = 0; n < rule.count; ++n) {
            std::string name = rule.pattern;
            name.replace(name.find('#'), 1, std::to_string(n));
            names.push_back({name, rule.first + n * rule.step});
        }
    }
    return names;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const std::vector<ValueName>& valueNames() {
    static const std::vector<ValueName> names = makeNames();
    return names;
}

bool ValueIdFromName(const std::string& name, int& id, XCpuValueType& type) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (const ValueName& entry : valueNames()) {
        if (!equalIgnoringCase(entry.name, name)) continue;
        std::string path;
        XCpuValueType found = XCPU_INTEGER;
        const bool known =
            entry.id <= 2402 ? valuePathOf(entry.id, path, found) : debugToolValuePathOf(entry.id, path, found);
        if (!known) return false;
        id = entry.id;
        type = found;
        return true;
    }
    return false;
}

}  // namespace velmora::cmdactions
