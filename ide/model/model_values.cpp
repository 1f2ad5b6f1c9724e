// The value tables and the small vocabularies of the model.
#include "model_values.h"

#include <vector>

#include "xuint96.h"
#include "xustring.h"

namespace {

struct ValueRow {
    int id;
    const char* path;
    int type;
    const char* names;  // value names, separated by ','
};

const ValueRow kCpuValues[] = {
    {0, "/familyGroup", 2, "cpuFamilyGroup"},
    {1, "/cpuFamily", 2, "cpuFamily"},
    {2, "/algorithm", 2, "algorithm"},
    {3, "/additionalDefines", 2, "additionalDefines"},
    {4, "/LinkConfig", 4, "linkConfigs"},
    {5, "/maxInstructionSize", 0, "maxInstructionSize"},
    {6, "/bigEndian", 3, "bigEndian"},
    {7, "/isRomless", 3, ""},
    {30, "/ControlReg/programOptionBits", 3, "programOptionBits"},
    {31, "/ControlReg/hasTargetConfig", 3, "hasTargetConfig"},
    {60, "/TargetInterface/wdiClock", 0, "wdiClock"},
    {61, "/TargetInterface/commTypesAvailable", 2, "commTypesAvailable"},
    {90, "/Clock/Internal", 3, "hasInternalClock"},
    {91, "/Clock/External", 3, "hasExternalClock"},
    {92, "/Clock/Pll", 3, "hasPll"},
    {93, "/Clock/Internal/frequency", 4, "internalFreqOptions"},
    {94, "/Clock/External/frequency", 4, "externalFreqOptions"},
    {95, "/Clock/Internal/defaultFreq", 0, "internalDefaultFreq"},
    {96, "/Clock/External/defaultFreq", 0, "externalDefaultFreq"},
    {97, "/Clock/Watchdog", 3, "hasWatchdogClock"},
    {98, "/Clock/Watchdog/defaultFreq", 0, "watchdogDefaultFreq"},
    {99, "/Clock/Watchdog/frequency", 4, "watchdogFreqOptions"},
    {120, "/Memory/hasBusControlMode", 3, "hasBusMode"},
    {121, "/Memory/romSize", 0, "romSize"},
    {122, "/Memory/MemorySpaces/romType", 2, "romType"},
    {123, "/Memory/addressMask", 1, "addressMask"},
    {124, "/Memory/Internal/hasInternalRam", 3, "hasInternalRam"},
    {125, "/Memory/Internal/hasFlashRam", 3, "hasFlashRam"},
    {126, "/Memory/Internal/hasMaccRam", 3, "hasMaccRam"},
    {127, "/Memory/Internal/maccRamAlias", 2, "maccRamAlias"},
    {128, "/Memory/Internal/crcBlock", 0, ""},
    {129, "/Memory/MemoryModels/showModel", 3, "memoryModelShow"},
    {130, "/Memory/MemoryModels/default", 2, "memoryModel"},
    {131, "/Memory/MemorySpaces/constPointer", 2, "memorySpaceConstPtr"},
    {132, "/Memory/MemorySpaces/nearPointer", 2, "memorySpaceNearPtr"},
    {133, "/Memory/MemorySpaces/farPointer", 2, "memorySpaceFarPtr"},
    {134, "/Memory/MemorySpaces/pointer", 2, "memorySpacePtr"},
    {135, "/Memory/MemorySpaces/pagePointer", 2, ""},
    {136, "/Memory/MemorySpaces/ioPointer", 2, ""},
    {137, "/Memory/hasLinearAddress", 3, ""},
    {138, "/Memory/MemorySpaces/ramPageCount", 0, ""},
    {139, "/Memory/MemorySpaces/ramPageMask", 2, ""},
    {140, "/Memory/flashSupported", 3, "flashSupported"},
    {141, "/ExtFlash/hasInfoPage", 3, "flashHasInfoPage"},
    {142, "/Memory/hasExternalFlash", 3, "hasExternalFlash"},
    {143, "/Memory/hasExternalBus", 3, "hasExternalBus"},
    {144, "/Memory/ChipSelects/CS0/validWaitStates", 4, "cs0WaitStatesAvailable"},
    {145, "/Memory/ChipSelects/CS0/upper", 1, "cs0UpperMorva"},
    {146, "/Memory/ChipSelects/CS0/lower", 1, "cs0LowerMorva"},
    {147, "/Memory/ChipSelects/CS0/portsAvailable", 4, "cs0PortsAvailable"},
    {148, "/Memory/ChipSelects/CS1/validWaitStates", 4, "cs1WaitStatesAvailable"},
    {149, "/Memory/ChipSelects/CS1/upper", 1, "cs1UpperMorva"},
    {150, "/Memory/ChipSelects/CS1/lower", 1, "cs1LowerMorva"},
    {151, "/Memory/ChipSelects/CS1/portsAvailable", 4, "cs1PortsAvailable"},
    {152, "/Memory/ChipSelects/CS2/validWaitStates", 4, "cs2WaitStatesAvailable"},
    {153, "/Memory/ChipSelects/CS2/upper", 1, "cs2UpperMorva"},
    {154, "/Memory/ChipSelects/CS2/lower", 1, "cs2LowerMorva"},
    {155, "/Memory/ChipSelects/CS2/portsAvailable", 4, "cs2PortsAvailable"},
    {156, "/Memory/ChipSelects/CS3/validWaitStates", 4, "cs3WaitStatesAvailable"},
    {157, "/Memory/ChipSelects/CS3/upper", 1, "cs3UpperMorva"},
    {158, "/Memory/ChipSelects/CS3/lower", 1, "cs3LowerMorva"},
    {159, "/Memory/ChipSelects/CS3/portsAvailable", 4, "cs3PortsAvailable"},
    {160, "/Memory/ChipSelects/CS4/validWaitStates", 4, "cs4WaitStatesAvailable"},
    {161, "/Memory/ChipSelects/CS4/upper", 1, "cs4UpperMorva"},
    {162, "/Memory/ChipSelects/CS4/lower", 1, "cs4LowerMorva"},
    {163, "/Memory/ChipSelects/CS4/portsAvailable", 4, "cs4PortsAvailable"},
    {164, "/Memory/ChipSelects/CS5/validWaitStates", 4, "cs5WaitStatesAvailable"},
    {165, "/Memory/ChipSelects/CS5/upper", 1, "cs5UpperMorva"},
    {166, "/Memory/ChipSelects/CS5/lower", 1, "cs5LowerMorva"},
    {167, "/Memory/ChipSelects/CS5/portsAvailable", 4, "cs5PortsAvailable"},
    {168, "/Memory/intvecLower", 1, ""},
    {169, "/Memory/intvecUpper", 1, ""},
    {180, "/SiliconRevs/isRevAADefault", 3, "isRevAADefault"},
    {181, "/SiliconRevs/checkOnDebug", 3, "checkOnDebug"},
    {182, "/SiliconRevs/deviceId", 2, "deviceID"},
    {183, "/SiliconRevs/checkSiRev", 3, "checkSiRev"},
    {240, "/RTL/include_subpaths", 4, "rtlIncludeSubPaths"},
    {241, "/RTL/lib_subpaths", 4, "rtlLibSubPaths"},
    {242, "/RTL/source_subpaths", 4, "rtlSourceSubPaths"},
    {243, "/RTL/fplib_basename", 2, "rtlFplibBaseName"},
    {244, "/RTL/fpdumy_basename", 2, "rtlFpdumyBaseName"},
    {245, "/RTL/fpdumy_modules", 2, "rtlFpdumyModules"},
    {246, "/RTL/boot_modules", 2, "rtlBootModules"},
    {247, "/RTL/chelp_basename", 2, "rtlChelpBaseName"},
    {248, "/RTL/crt_basename", 2, "rtlCrtBaseName"},
    {249, "/RTL/startup_modules", 2, "rtlStartupModules"},
    {250, "/RTL/startup_basename", 2, "rtlStartupBaseName"},
    {251, "/RTL/pchelp_basename", 2, ""},
    {252, "/RTL/csio_basename", 2, ""},
    {253, "/RTL/csio_suffix", 2, ""},
    {254, "/RTL/smartoption_module", 2, ""},
    {255, "/RTL/isp_basename", 2, ""},
    {256, "/RTL/monitor_basename", 2, ""},
    {257, "/RTL/bootloader_basename", 2, ""},
    {258, "/RTL/bootloader_appstartaddr", 2, ""},
    {300, "/Drivers/usb", 2, "driverDllUsb"},
    {301, "/Drivers/tcpip", 2, "driverDllTcpip"},
    {302, "/Drivers/serial", 2, "driverDllSerial"},
    {303, "/Drivers/vdb", 2, "driverDllVdb"},
    {304, "/Drivers/simulator", 2, "driverDllSimulator"},
    {305, "/Drivers/ethernetVeyl", 2, "driverDllEthernetVeyl"},
    {306, "/Drivers/ethernetEmulator", 2, ""},
    {307, "/Drivers/usbEmulator", 2, ""},
    {308, "/Drivers/usbVeylII", 2, ""},
    {309, "/Drivers/QuarnFlashIsp", 2, ""},
    {400, "/Tools/assembler", 2, "toolAssembler"},
    {401, "/Tools/compiler", 2, "toolCompiler"},
    {402, "/Tools/linker", 2, "toolLinker"},
    {403, "/Tools/librarian", 2, "toolLibrarian"},
    {404, "/Tools/webtoc", 2, "toolWebtoc"},
    {405, "/Drivers/disassembler", 2, "toolDisassembler"},
    {406, "/hasTconvert", 2, ""},
    {407, "/Tools/Simulator/simCore", 2, "simulatorSimCore"},
    {408, "/Tools/Simulator/simUart", 2, "simulatorSimUart"},
    {409, "/Tools/Simulator/simTimer", 2, "simulatorSimTimer"},
    {600, "/hasOtpProgramming", 3, "hasOtpProgramming"},
    {601, "/UserOptions/hasReadOption", 3, ""},
    {602, "/UserOptions/optionSize", 0, ""},
    {603, "/UserOptions/optionAddress", 1, ""},
    {604, "/otpDefaultFamily", 2, ""},
    {700, "/DataSize/char", 0, "dataSizeChar"},
    {701, "/DataSize/short", 0, "dataSizeShort"},
    {702, "/DataSize/int", 0, "dataSizeInt"},
    {703, "/DataSize/long", 0, "dataSizeLong"},
    {704, "/DataSize/float", 0, "dataSizeFloat"},
    {705, "/DataSize/double", 0, "dataSizeDouble"},
    {706, "/DataSize/bitfield", 0, "dataSizeBitfield"},
    {800, "/Peripherals/port", 4, "peripheralPorts"},
    {801, "/Peripherals/timer", 4, "peripheralTimers"},
    {802, "/Voltages/voltage", 4, "voltages"},
    {830, "/firmwareImage", 0, ""},
    {831, "/fpgaImage", 0, ""},
    {832, "/LinkControl/types", 4, ""},
    {2000, "", 2, "targetName"},
    {2001, "/cpu", 2, "cpu"},
    {2002, "/cpuFamilyList", 4, "cpuFamilyList"},
    {2003, "/cpuMatch", 3, ""},
    {2004, "/version", 2, "dataVersion"},
    {2030, "/ControlReg/pc", 1, "pc"},
    {2031, "/ControlReg/splStackPtr", 1, "splStackPtr"},
    {2032, "/ControlReg/spsStackPtr", 1, "spsStackPtr"},
    {2033, "/ControlReg/useAdlMode", 3, "useAdlMode"},
    {2090, "/Clock/clockType", 0, "clockType"},
    {2091, "/Clock/frequency", 0, "frequency"},
    {2092, "/Clock/maxFrequency", 0, ""},
    {2093, "/Clock/frequencies", 2, ""},
    {2120, "/Clock/PLL/oscFrequency", 0, "pllOscFrequency"},
    {2121, "/Clock/PLL/changeFrequencyOnReset", 3, "pllChangeFreqOnReset"},
    {2122, "/Clock/PLL/chargePumpFreq", 1, "pllChargePumpFreq"},
    {2123, "/Clock/PLL/clockLockCriteria", 0, "pllClockLockCriteria"},
    {2150, "/Memory/Internal/useInternalDataRam", 3, "useInternalDataRam"},
    {2151, "/Memory/Internal/useMaccRam", 3, "useMaccRam"},
    {2152, "/Memory/Internal/mapRamToPage", 1, "mapRamToPage"},
    {2153, "/Memory/Internal/useFlashRam", 3, "useFlashRam"},
    {2154, "/Memory/Internal/mapFlashToPage", 1, "mapFlashToPage"},
    {2155, "/Memory/waitStates", 0, "waitStates"},
    {2156, "/Memory/externalBusSelect", 0, "externalBusSelect"},
    {2180, "/Memory/ChipSelects/CS0/lower", 1, "cs0Lower"},
    {2181, "/Memory/ChipSelects/CS0/upper", 1, "cs0Upper"},
    {2182, "/Memory/ChipSelects/CS0/controlRegister", 1, "cs0ControlReg"},
    {2183, "/Memory/ChipSelects/CS0/busMode", 1, "cs0BusMode"},
    {2184, "/Memory/ChipSelects/CS1/lower", 1, "cs1Lower"},
    {2185, "/Memory/ChipSelects/CS1/upper", 1, "cs1Upper"},
    {2186, "/Memory/ChipSelects/CS1/controlRegister", 1, "cs1ControlReg"},
    {2187, "/Memory/ChipSelects/CS1/busMode", 1, "cs1BusMode"},
    {2188, "/Memory/ChipSelects/CS2/lower", 1, "cs2Lower"},
    {2189, "/Memory/ChipSelects/CS2/upper", 1, "cs2Upper"},
    {2190, "/Memory/ChipSelects/CS2/controlRegister", 1, "cs2ControlReg"},
    {2191, "/Memory/ChipSelects/CS2/busMode", 1, "cs2BusMode"},
    {2192, "/Memory/ChipSelects/CS3/lower", 1, "cs3Lower"},
    {2193, "/Memory/ChipSelects/CS3/upper", 1, "cs3Upper"},
    {2194, "/Memory/ChipSelects/CS3/controlRegister", 1, "cs3ControlReg"},
    {2195, "/Memory/ChipSelects/CS3/busMode", 1, "cs3BusMode"},
    {2250, "/ExtFlash/manufacturer", 2, "flashManufacturer"},
    {2251, "/ExtFlash/device", 2, "flashDevice"},
    {2252, "/ExtFlash/usingInternal", 3, "flashUsingInternal"},
    {2253, "/ExtFlash/usingExternal", 3, "flashUsingExternal"},
    {2254, "/ExtFlash/externalAddress", 1, "flashExtAddress"},
    {2255, "/ExtFlash/units", 0, "flashUnits"},
    {2256, "/ExtFlash/externalRamLower", 1, "flashExtRamLower"},
    {2257, "/ExtFlash/externalRamUpper", 1, "flashExtRamUpper"},
    {2258, "/ExtFlash/externalAutoSelect", 3, ""},
    {2300, "/Memory/ChipSelects/CS0/enabled", 3, "cs0Enabled"},
    {2301, "/Memory/ChipSelects/CS0/polarityHigh", 3, "cs0PolarityHigh"},
    {2302, "/Memory/ChipSelects/CS0/isaModeEnabled", 3, "cs0ISAModeEnabled"},
    {2303, "/Memory/ChipSelects/CS0/wordMode", 3, "cs0WordMode"},
    {2304, "/Memory/ChipSelects/CS0/waitStates", 0, "cs0WaitStates"},
    {2305, "/Memory/ChipSelects/CS0/postReadWaitStates", 0, "cs0PostReadWaitStates"},
    {2306, "/Memory/ChipSelects/CS0/port", 2, "cs0Port"},
    {2307, "/Memory/ChipSelects/CS1/enabled", 3, "cs1Enabled"},
    {2308, "/Memory/ChipSelects/CS1/polarityHigh", 3, "cs1PolarityHigh"},
    {2309, "/Memory/ChipSelects/CS1/isaModeEnabled", 3, "cs1ISAModeEnabled"},
    {2310, "/Memory/ChipSelects/CS1/wordMode", 3, "cs1WordMode"},
    {2311, "/Memory/ChipSelects/CS1/waitStates", 0, "cs1WaitStates"},
    {2312, "/Memory/ChipSelects/CS1/postReadWaitStates", 0, "cs1PostReadWaitStates"},
    {2313, "/Memory/ChipSelects/CS1/port", 2, "cs1Port"},
    {2314, "/Memory/ChipSelects/CS2/enabled", 3, "cs2Enabled"},
    {2315, "/Memory/ChipSelects/CS2/polarityHigh", 3, "cs2PolarityHigh"},
    {2316, "/Memory/ChipSelects/CS2/isaModeEnabled", 3, "cs2ISAModeEnabled"},
    {2317, "/Memory/ChipSelects/CS2/wordMode", 3, "cs2WordMode"},
    {2318, "/Memory/ChipSelects/CS2/waitStates", 0, "cs2WaitStates"},
    {2319, "/Memory/ChipSelects/CS2/postReadWaitStates", 0, "cs2PostReadWaitStates"},
    {2320, "/Memory/ChipSelects/CS2/port", 2, "cs2Port"},
    {2321, "/Memory/ChipSelects/CS3/enabled", 3, "cs3Enabled"},
    {2322, "/Memory/ChipSelects/CS3/polarityHigh", 3, "cs3PolarityHigh"},
    {2323, "/Memory/ChipSelects/CS3/isaModeEnabled", 3, "cs3ISAModeEnabled"},
    {2324, "/Memory/ChipSelects/CS3/wordMode", 3, "cs3WordMode"},
    {2325, "/Memory/ChipSelects/CS3/waitStates", 0, "cs3WaitStates"},
    {2326, "/Memory/ChipSelects/CS3/postReadWaitStates", 0, "cs3PostReadWaitStates"},
    {2327, "/Memory/ChipSelects/CS3/port", 2, "cs3Port"},
    {2328, "/Memory/ChipSelects/CS4/enabled", 3, "cs4Enabled"},
    {2329, "/Memory/ChipSelects/CS4/polarityHigh", 3, "cs4PolarityHigh"},
    {2330, "/Memory/ChipSelects/CS4/isaModeEnabled", 3, "cs4ISAModeEnabled"},
    {2331, "/Memory/ChipSelects/CS4/wordMode", 3, "cs4WordMode"},
    {2332, "/Memory/ChipSelects/CS4/waitStates", 0, "cs4WaitStates"},
    {2333, "/Memory/ChipSelects/CS4/postReadWaitStates", 0, "cs4PostReadWaitStates"},
    {2334, "/Memory/ChipSelects/CS4/port", 2, "cs4Port"},
    {2335, "/Memory/ChipSelects/CS5/enabled", 3, "cs5Enabled"},
    {2336, "/Memory/ChipSelects/CS5/polarityHigh", 3, "cs5PolarityHigh"},
    {2337, "/Memory/ChipSelects/CS5/isaModeEnabled", 3, "cs5ISAModeEnabled"},
    {2338, "/Memory/ChipSelects/CS5/wordMode", 3, "cs5WordMode"},
    {2339, "/Memory/ChipSelects/CS5/waitStates", 0, "cs5WaitStates"},
    {2340, "/Memory/ChipSelects/CS5/postReadWaitStates", 0, "cs5PostReadWaitStates"},
    {2341, "/Memory/ChipSelects/CS5/port", 2, "cs5Port"},
    {2400, "/Voltages/tvcc", 2, "voltage"},
    {2401, "/UserOptions/optionBitsMask", 1, ""},
};

const ValueRow kToolValues[] = {
    {4000, "/fwUpgradeAvailable", 3, "fwUpgradeSupported"},
    {4001, "/fwUpgradeFile", 2, "fwUpgradeFile"},
    {4002, "/baudRates", 4, "serialBaudRates"},
    {4003, "/maxComPort", 0, "serialMaxPort"},
    {4004, "/hasTrace", 3, "hasTrace"},
    {4005, "/algorithm", 2, "algorithDebugTool"},
    {4006, "/hasAccessToRegBus", 3, ""},
    {4007, "/allowDebugging", 3, "allowDebugging"},
    {4008, "/swBreakpoint", 3, ""},
    {6000, "/commType", 0, "commType"},
    {6001, "/wdiHIntUpper", 3, "useAltFreq"},
    {6030, "/baud", 0, "serialBaud"},
    {6031, "/comPort", 0, "serialPort"},
    {6060, "/serialNumber", 2, "usbSerialNumber"},
    {6061, "/usbProductId", 2, "usbProductId"},
    {6062, "/usbDriverGUID", 2, "usbDriverGuid"},
    {6090, "/ipAddress", 2, "ethernetIpAddress,ipAddress,vdbIpAddress"},
    {6091, "/port", 0, "ethernetPort,tcpipPort,vdbPort"},
    {6092, "/macAddress", 2, "macAddress"},
    {6093, "/broadcastAddress", 2, "broadcastAddress"},
    {6094, "/broadcastPort", 2, "broadcastPort"},
    {6095, "/hostName", 2, ""},
};

template <std::size_t N>
bool pathOf(const ValueRow (&table)[N], int id, std::string& path, XCpuValueType& type) {
    for (const ValueRow& row : table) {
        if (row.id == id) {
            path = row.path;
            type = static_cast<XCpuValueType>(row.type);
            return true;
        }
    }
    path.clear();
    return false;
}

template <std::size_t N>
bool idOf(const ValueRow (&table)[N], const std::string& name, int& id) {
    if (name.empty()) return false;
    for (const ValueRow& row : table) {
        std::vector<std::string> names;
        XuString::tokenize(row.names, names, ",");
        for (const auto& n : names) {
            if (n == name) {
                id = row.id;
                return true;
            }
        }
    }
    return false;
}

const char* const kClockTypes[] = {"oscillator", "pll", "internal", "external", "watchdog"};

struct KindRow {
    const char* name;
    const char* alias;  // a second accepted text, or ""
    const char* section;
    const char* xsiType;
    int driverValueId;
};

const KindRow kKinds[] = {
    {"serial", "", "/Serial", "DebugToolSerial", 302},
    {"tcpip", "ethernet", "/TCPIP", "DebugToolTcpip", 301},
    {"usb", "", "/USB", "DebugToolUsb", 300},
    {"simulator", "", "/Simulator", "DebugToolSimulator", 304},
    {"vdb", "", "/VDB", "DebugToolVdb", 303},
    {"ethernetVeyl", "", "/EthernetVeyl", "DebugToolEthernetVeyl", 305},
    {"ethernetEmulator", "", "/EthernetEmulator", "DebugToolEthernetEmulator", 306},
    {"usbEmulator", "", "/USBEmulator", "DebugToolUsbEmulator", 307},
    {"ethernetOtpProgrammer", "", "/EthernetOtpProgrammer", "DebugToolEthernetOtpProgrammer", 306},
    {"usbOtpProgrammer", "", "/UsbOtpProgrammer", "DebugToolUsbOtpProgrammer", 307},
    {"usbVeylII", "", "/USBVeylII", "DebugToolUsbVeylII", 300},
    {"QuarnFlashIsp", "", "/QuarnFlashIsp", "DebugToolQuarnFlashIsp", 309},
    {"DraxiVeyl", "", "/DraxiVeyl", "DebugToolDraxiVeyl", 300},
};

}  // namespace

bool valuePathOf(int id, std::string& path, XCpuValueType& type) {
    return pathOf(kCpuValues, id, path, type);
}

bool valueIdFromName(const std::string& name, int& id) { return idOf(kCpuValues, name, id); }

bool debugToolValuePathOf(int id, std::string& path, XCpuValueType& type) {
    return pathOf(kToolValues, id, path, type);
}

bool debugToolValueIdFromName(const std::string& name, int& id) {
    return idOf(kToolValues, name, id);
}

bool clockTypeFromName(const std::string& name, int& number) {
    number = 0;
    for (int i = 0; i < 5; ++i) {
        if (XuString::equalsNoCase(name, kClockTypes[i])) {
            number = i;
            return true;
        }
    }
    return false;
}

bool clockTypeName(int number, std::string& name) {
    if (number < 0 || number > 4) return false;
    name = kClockTypes[number];
    return true;
}

bool debugToolKindFromName(const std::string& text, int& kind) {
    for (int i = 0; i < 13; ++i) {
        if (XuString::equalsNoCase(text, kKinds[i].name) ||
            (kKinds[i].alias[0] != '\0' && XuString::equalsNoCase(text, kKinds[i].alias))) {
            kind = i;
            return true;
        }
    }
    kind = 0;
    return false;
}

bool debugToolKindName(int kind, std::string& text) {
    if (kind < 0 || kind > 12) return false;
    text = kKinds[kind].name;
    return true;
}

bool debugToolKindInfo(int kind, std::string& section, std::string& xsiType, int& driverValueId) {
    if (kind < 0 || kind > 12) return false;
    section = kKinds[kind].section;
    xsiType = kKinds[kind].xsiType;
    driverValueId = kKinds[kind].driverValueId;
    return true;
}

void parseValueText(const std::string& text, XCpuValueType type, XuInt96& out) {
    if (type == XCPU_HEX)
        out.parseHex(text);
    else
        out.parseDecimal(text);
}

std::string valueText(const XuInt96& value, XCpuValueType type) {
    return type == XCPU_HEX ? value.toHex() : value.toDecimal();
}

bool flagFromText(const std::string& text) { return text == "true" || text == "1"; }
