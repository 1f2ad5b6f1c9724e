// The ids of the model's values: one row per value, by which every caller
// names the value it reads or writes (cpu->getStringValue(XVAL_ROM_TYPE,
// ...)) and from which model_values.cpp makes its tables of element paths
// and value types.
//
// X(name, id, path, type, names): the value XVAL_<name> (XTOOLVAL_<name> for
// a debug tool's) is the number id, stored at the element path with the
// value type; names are the words by which the command language's value
// names address it (separated by ','; "" for none). CPU values (0 to 832)
// and target values (2000 to 2401) share one table, debug-tool values (4000
// to 4008, 6000 to 6095) have their own. The chip-select rows repeat with a
// fixed step, so a chip select's value is its first row's id plus the
// select's number times the step (4 for the CPU's and the target's bounds,
// 7 for the target's switches).
#pragma once

#define VELMORA_CPU_VALUES(X)                                                                                         \
    X(CPU_FAMILY_GROUP, 0, "/familyGroup", XCPU_STRING, "cpuFamilyGroup")                                             \
    X(CPU_FAMILY, 1, "/cpuFamily", XCPU_STRING, "cpuFamily")                                                          \
    X(ALGORITHM, 2, "/algorithm", XCPU_STRING, "algorithm")                                                           \
    X(ADDITIONAL_DEFINES, 3, "/additionalDefines", XCPU_STRING, "additionalDefines")                                  \
    X(LINK_CONFIGS, 4, "/LinkConfig", XCPU_LIST, "linkConfigs")                                                       \
    X(MAX_INSTRUCTION_SIZE, 5, "/maxInstructionSize", XCPU_INTEGER, "maxInstructionSize")                             \
    X(BIG_ENDIAN, 6, "/bigEndian", XCPU_BOOLEAN, "bigEndian")                                                         \
    X(IS_ROMLESS, 7, "/isRomless", XCPU_BOOLEAN, "")                                                                  \
    X(PROGRAM_OPTION_BITS, 30, "/ControlReg/programOptionBits", XCPU_BOOLEAN, "programOptionBits")                    \
    X(HAS_TARGET_CONFIG, 31, "/ControlReg/hasTargetConfig", XCPU_BOOLEAN, "hasTargetConfig")                          \
    X(WDI_CLOCK, 60, "/TargetInterface/wdiClock", XCPU_INTEGER, "wdiClock")                                           \
    X(COMM_TYPES_AVAILABLE, 61, "/TargetInterface/commTypesAvailable", XCPU_STRING, "commTypesAvailable")             \
    X(HAS_INTERNAL_CLOCK, 90, "/Clock/Internal", XCPU_BOOLEAN, "hasInternalClock")                                    \
    X(HAS_EXTERNAL_CLOCK, 91, "/Clock/External", XCPU_BOOLEAN, "hasExternalClock")                                    \
    X(HAS_PLL, 92, "/Clock/Pll", XCPU_BOOLEAN, "hasPll")                                                              \
    X(INTERNAL_FREQ_OPTIONS, 93, "/Clock/Internal/frequency", XCPU_LIST, "internalFreqOptions")                       \
    X(EXTERNAL_FREQ_OPTIONS, 94, "/Clock/External/frequency", XCPU_LIST, "externalFreqOptions")                       \
    X(INTERNAL_DEFAULT_FREQ, 95, "/Clock/Internal/defaultFreq", XCPU_INTEGER, "internalDefaultFreq")                  \
    X(EXTERNAL_DEFAULT_FREQ, 96, "/Clock/External/defaultFreq", XCPU_INTEGER, "externalDefaultFreq")                  \
    X(HAS_WATCHDOG_CLOCK, 97, "/Clock/Watchdog", XCPU_BOOLEAN, "hasWatchdogClock")                                    \
    X(WATCHDOG_DEFAULT_FREQ, 98, "/Clock/Watchdog/defaultFreq", XCPU_INTEGER, "watchdogDefaultFreq")                  \
    X(WATCHDOG_FREQ_OPTIONS, 99, "/Clock/Watchdog/frequency", XCPU_LIST, "watchdogFreqOptions")                       \
    X(HAS_BUS_MODE, 120, "/Memory/hasBusControlMode", XCPU_BOOLEAN, "hasBusMode")                                     \
    X(ROM_SIZE, 121, "/Memory/romSize", XCPU_INTEGER, "romSize")                                                      \
    X(ROM_TYPE, 122, "/Memory/MemorySpaces/romType", XCPU_STRING, "romType")                                          \
    X(ADDRESS_MASK, 123, "/Memory/addressMask", XCPU_HEX, "addressMask")                                              \
    X(HAS_INTERNAL_RAM, 124, "/Memory/Internal/hasInternalRam", XCPU_BOOLEAN, "hasInternalRam")                       \
    X(HAS_FLASH_RAM, 125, "/Memory/Internal/hasFlashRam", XCPU_BOOLEAN, "hasFlashRam")                                \
    X(HAS_MACC_RAM, 126, "/Memory/Internal/hasMaccRam", XCPU_BOOLEAN, "hasMaccRam")                                   \
    X(MACC_RAM_ALIAS, 127, "/Memory/Internal/maccRamAlias", XCPU_STRING, "maccRamAlias")                              \
    X(CRC_BLOCK, 128, "/Memory/Internal/crcBlock", XCPU_INTEGER, "")                                                  \
    X(MEMORY_MODEL_SHOW, 129, "/Memory/MemoryModels/showModel", XCPU_BOOLEAN, "memoryModelShow")                      \
    X(MEMORY_MODEL, 130, "/Memory/MemoryModels/default", XCPU_STRING, "memoryModel")                                  \
    X(MEMORY_SPACE_CONST_PTR, 131, "/Memory/MemorySpaces/constPointer", XCPU_STRING, "memorySpaceConstPtr")           \
    X(MEMORY_SPACE_NEAR_PTR, 132, "/Memory/MemorySpaces/nearPointer", XCPU_STRING, "memorySpaceNearPtr")              \
    X(MEMORY_SPACE_FAR_PTR, 133, "/Memory/MemorySpaces/farPointer", XCPU_STRING, "memorySpaceFarPtr")                 \
    X(MEMORY_SPACE_PTR, 134, "/Memory/MemorySpaces/pointer", XCPU_STRING, "memorySpacePtr")                           \
    X(MEMORY_SPACE_PAGE_PTR, 135, "/Memory/MemorySpaces/pagePointer", XCPU_STRING, "")                                \
    X(MEMORY_SPACE_IO_PTR, 136, "/Memory/MemorySpaces/ioPointer", XCPU_STRING, "")                                    \
    X(HAS_LINEAR_ADDRESS, 137, "/Memory/hasLinearAddress", XCPU_BOOLEAN, "")                                          \
    X(RAM_PAGE_COUNT, 138, "/Memory/MemorySpaces/ramPageCount", XCPU_INTEGER, "")                                     \
    X(RAM_PAGE_MASK, 139, "/Memory/MemorySpaces/ramPageMask", XCPU_STRING, "")                                        \
    X(FLASH_SUPPORTED, 140, "/Memory/flashSupported", XCPU_BOOLEAN, "flashSupported")                                 \
    X(FLASH_HAS_INFO_PAGE, 141, "/ExtFlash/hasInfoPage", XCPU_BOOLEAN, "flashHasInfoPage")                            \
    X(HAS_EXTERNAL_FLASH, 142, "/Memory/hasExternalFlash", XCPU_BOOLEAN, "hasExternalFlash")                          \
    X(HAS_EXTERNAL_BUS, 143, "/Memory/hasExternalBus", XCPU_BOOLEAN, "hasExternalBus")                                \
    X(CS0_WAIT_STATES_AVAILABLE, 144, "/Memory/ChipSelects/CS0/validWaitStates", XCPU_LIST, "cs0WaitStatesAvailable") \
    X(CS0_UPPER_MORVA, 145, "/Memory/ChipSelects/CS0/upper", XCPU_HEX, "cs0UpperMorva")                               \
    X(CS0_LOWER_MORVA, 146, "/Memory/ChipSelects/CS0/lower", XCPU_HEX, "cs0LowerMorva")                               \
    X(CS0_PORTS_AVAILABLE, 147, "/Memory/ChipSelects/CS0/portsAvailable", XCPU_LIST, "cs0PortsAvailable")             \
    X(CS1_WAIT_STATES_AVAILABLE, 148, "/Memory/ChipSelects/CS1/validWaitStates", XCPU_LIST, "cs1WaitStatesAvailable") \
    X(CS1_UPPER_MORVA, 149, "/Memory/ChipSelects/CS1/upper", XCPU_HEX, "cs1UpperMorva")                               \
    X(CS1_LOWER_MORVA, 150, "/Memory/ChipSelects/CS1/lower", XCPU_HEX, "cs1LowerMorva")                               \
    X(CS1_PORTS_AVAILABLE, 151, "/Memory/ChipSelects/CS1/portsAvailable", XCPU_LIST, "cs1PortsAvailable")             \
    X(CS2_WAIT_STATES_AVAILABLE, 152, "/Memory/ChipSelects/CS2/validWaitStates", XCPU_LIST, "cs2WaitStatesAvailable") \
    X(CS2_UPPER_MORVA, 153, "/Memory/ChipSelects/CS2/upper", XCPU_HEX, "cs2UpperMorva")                               \
    X(CS2_LOWER_MORVA, 154, "/Memory/ChipSelects/CS2/lower", XCPU_HEX, "cs2LowerMorva")                               \
    X(CS2_PORTS_AVAILABLE, 155, "/Memory/ChipSelects/CS2/portsAvailable", XCPU_LIST, "cs2PortsAvailable")             \
    X(CS3_WAIT_STATES_AVAILABLE, 156, "/Memory/ChipSelects/CS3/validWaitStates", XCPU_LIST, "cs3WaitStatesAvailable") \
    X(CS3_UPPER_MORVA, 157, "/Memory/ChipSelects/CS3/upper", XCPU_HEX, "cs3UpperMorva")                               \
    X(CS3_LOWER_MORVA, 158, "/Memory/ChipSelects/CS3/lower", XCPU_HEX, "cs3LowerMorva")                               \
    X(CS3_PORTS_AVAILABLE, 159, "/Memory/ChipSelects/CS3/portsAvailable", XCPU_LIST, "cs3PortsAvailable")             \
    X(CS4_WAIT_STATES_AVAILABLE, 160, "/Memory/ChipSelects/CS4/validWaitStates", XCPU_LIST, "cs4WaitStatesAvailable") \
    X(CS4_UPPER_MORVA, 161, "/Memory/ChipSelects/CS4/upper", XCPU_HEX, "cs4UpperMorva")                               \
    X(CS4_LOWER_MORVA, 162, "/Memory/ChipSelects/CS4/lower", XCPU_HEX, "cs4LowerMorva")                               \
    X(CS4_PORTS_AVAILABLE, 163, "/Memory/ChipSelects/CS4/portsAvailable", XCPU_LIST, "cs4PortsAvailable")             \
    X(CS5_WAIT_STATES_AVAILABLE, 164, "/Memory/ChipSelects/CS5/validWaitStates", XCPU_LIST, "cs5WaitStatesAvailable") \
    X(CS5_UPPER_MORVA, 165, "/Memory/ChipSelects/CS5/upper", XCPU_HEX, "cs5UpperMorva")                               \
    X(CS5_LOWER_MORVA, 166, "/Memory/ChipSelects/CS5/lower", XCPU_HEX, "cs5LowerMorva")                               \
    X(CS5_PORTS_AVAILABLE, 167, "/Memory/ChipSelects/CS5/portsAvailable", XCPU_LIST, "cs5PortsAvailable")             \
    X(INTVEC_LOWER, 168, "/Memory/intvecLower", XCPU_HEX, "")                                                         \
    X(INTVEC_UPPER, 169, "/Memory/intvecUpper", XCPU_HEX, "")                                                         \
    X(IS_REV_AA_DEFAULT, 180, "/SiliconRevs/isRevAADefault", XCPU_BOOLEAN, "isRevAADefault")                          \
    X(CHECK_ON_DEBUG, 181, "/SiliconRevs/checkOnDebug", XCPU_BOOLEAN, "checkOnDebug")                                 \
    X(DEVICE_ID, 182, "/SiliconRevs/deviceId", XCPU_STRING, "deviceID")                                               \
    X(CHECK_SI_REV, 183, "/SiliconRevs/checkSiRev", XCPU_BOOLEAN, "checkSiRev")                                       \
    X(RTL_INCLUDE_SUB_PATHS, 240, "/RTL/include_subpaths", XCPU_LIST, "rtlIncludeSubPaths")                           \
    X(RTL_LIB_SUB_PATHS, 241, "/RTL/lib_subpaths", XCPU_LIST, "rtlLibSubPaths")                                       \
    X(RTL_SOURCE_SUB_PATHS, 242, "/RTL/source_subpaths", XCPU_LIST, "rtlSourceSubPaths")                              \
    X(RTL_FPLIB_BASE_NAME, 243, "/RTL/fplib_basename", XCPU_STRING, "rtlFplibBaseName")                               \
    X(RTL_FPDUMY_BASE_NAME, 244, "/RTL/fpdumy_basename", XCPU_STRING, "rtlFpdumyBaseName")                            \
    X(RTL_FPDUMY_MODULES, 245, "/RTL/fpdumy_modules", XCPU_STRING, "rtlFpdumyModules")                                \
    X(RTL_BOOT_MODULES, 246, "/RTL/boot_modules", XCPU_STRING, "rtlBootModules")                                      \
    X(RTL_CHELP_BASE_NAME, 247, "/RTL/chelp_basename", XCPU_STRING, "rtlChelpBaseName")                               \
    X(RTL_CRT_BASE_NAME, 248, "/RTL/crt_basename", XCPU_STRING, "rtlCrtBaseName")                                     \
    X(RTL_STARTUP_MODULES, 249, "/RTL/startup_modules", XCPU_STRING, "rtlStartupModules")                             \
    X(RTL_STARTUP_BASE_NAME, 250, "/RTL/startup_basename", XCPU_STRING, "rtlStartupBaseName")                         \
    X(RTL_PCHELP_BASE_NAME, 251, "/RTL/pchelp_basename", XCPU_STRING, "")                                             \
    X(RTL_CSIO_BASE_NAME, 252, "/RTL/csio_basename", XCPU_STRING, "")                                                 \
    X(RTL_CSIO_SUFFIX, 253, "/RTL/csio_suffix", XCPU_STRING, "")                                                      \
    X(RTL_SMARTOPTION_MODULE, 254, "/RTL/smartoption_module", XCPU_STRING, "")                                        \
    X(RTL_ISP_BASE_NAME, 255, "/RTL/isp_basename", XCPU_STRING, "")                                                   \
    X(RTL_MONITOR_BASE_NAME, 256, "/RTL/monitor_basename", XCPU_STRING, "")                                           \
    X(RTL_BOOTLOADER_BASE_NAME, 257, "/RTL/bootloader_basename", XCPU_STRING, "")                                     \
    X(RTL_BOOTLOADER_APP_START_ADDRESS, 258, "/RTL/bootloader_appstartaddr", XCPU_STRING, "")                         \
    X(DRIVER_DLL_USB, 300, "/Drivers/usb", XCPU_STRING, "driverDllUsb")                                               \
    X(DRIVER_DLL_TCPIP, 301, "/Drivers/tcpip", XCPU_STRING, "driverDllTcpip")                                         \
    X(DRIVER_DLL_SERIAL, 302, "/Drivers/serial", XCPU_STRING, "driverDllSerial")                                      \
    X(DRIVER_DLL_VDB, 303, "/Drivers/vdb", XCPU_STRING, "driverDllVdb")                                               \
    X(DRIVER_DLL_SIMULATOR, 304, "/Drivers/simulator", XCPU_STRING, "driverDllSimulator")                             \
    X(DRIVER_DLL_ETHERNET_VEYL, 305, "/Drivers/ethernetVeyl", XCPU_STRING, "driverDllEthernetVeyl")                   \
    X(DRIVER_DLL_ETHERNET_EMULATOR, 306, "/Drivers/ethernetEmulator", XCPU_STRING, "")                                \
    X(DRIVER_DLL_USB_EMULATOR, 307, "/Drivers/usbEmulator", XCPU_STRING, "")                                          \
    X(DRIVER_DLL_USB_VEYL_II, 308, "/Drivers/usbVeylII", XCPU_STRING, "")                                             \
    X(DRIVER_DLL_QUARN_FLASH_ISP, 309, "/Drivers/QuarnFlashIsp", XCPU_STRING, "")                                     \
    X(TOOL_ASSEMBLER, 400, "/Tools/assembler", XCPU_STRING, "toolAssembler")                                          \
    X(TOOL_COMPILER, 401, "/Tools/compiler", XCPU_STRING, "toolCompiler")                                             \
    X(TOOL_LINKER, 402, "/Tools/linker", XCPU_STRING, "toolLinker")                                                   \
    X(TOOL_LIBRARIAN, 403, "/Tools/librarian", XCPU_STRING, "toolLibrarian")                                          \
    X(TOOL_WEBTOC, 404, "/Tools/webtoc", XCPU_STRING, "toolWebtoc")                                                   \
    X(TOOL_DISASSEMBLER, 405, "/Drivers/disassembler", XCPU_STRING, "toolDisassembler")                               \
    X(HAS_TCONVERT, 406, "/hasTconvert", XCPU_STRING, "")                                                             \
    X(SIMULATOR_SIM_CORE, 407, "/Tools/Simulator/simCore", XCPU_STRING, "simulatorSimCore")                           \
    X(SIMULATOR_SIM_UART, 408, "/Tools/Simulator/simUart", XCPU_STRING, "simulatorSimUart")                           \
    X(SIMULATOR_SIM_TIMER, 409, "/Tools/Simulator/simTimer", XCPU_STRING, "simulatorSimTimer")                        \
    X(HAS_OTP_PROGRAMMING, 600, "/hasOtpProgramming", XCPU_BOOLEAN, "hasOtpProgramming")                              \
    X(HAS_READ_OPTION, 601, "/UserOptions/hasReadOption", XCPU_BOOLEAN, "")                                           \
    X(OPTION_SIZE, 602, "/UserOptions/optionSize", XCPU_INTEGER, "")                                                  \
    X(OPTION_ADDRESS, 603, "/UserOptions/optionAddress", XCPU_HEX, "")                                                \
    X(OTP_DEFAULT_FAMILY, 604, "/otpDefaultFamily", XCPU_STRING, "")                                                  \
    X(DATA_SIZE_CHAR, 700, "/DataSize/char", XCPU_INTEGER, "dataSizeChar")                                            \
    X(DATA_SIZE_SHORT, 701, "/DataSize/short", XCPU_INTEGER, "dataSizeShort")                                         \
    X(DATA_SIZE_INT, 702, "/DataSize/int", XCPU_INTEGER, "dataSizeInt")                                               \
    X(DATA_SIZE_LONG, 703, "/DataSize/long", XCPU_INTEGER, "dataSizeLong")                                            \
    X(DATA_SIZE_FLOAT, 704, "/DataSize/float", XCPU_INTEGER, "dataSizeFloat")                                         \
    X(DATA_SIZE_DOUBLE, 705, "/DataSize/double", XCPU_INTEGER, "dataSizeDouble")                                      \
    X(DATA_SIZE_BITFIELD, 706, "/DataSize/bitfield", XCPU_INTEGER, "dataSizeBitfield")                                \
    X(PERIPHERAL_PORTS, 800, "/Peripherals/port", XCPU_LIST, "peripheralPorts")                                       \
    X(PERIPHERAL_TIMERS, 801, "/Peripherals/timer", XCPU_LIST, "peripheralTimers")                                    \
    X(VOLTAGES, 802, "/Voltages/voltage", XCPU_LIST, "voltages")                                                      \
    X(FIRMWARE_IMAGE, 830, "/firmwareImage", XCPU_INTEGER, "")                                                        \
    X(FPGA_IMAGE, 831, "/fpgaImage", XCPU_INTEGER, "")                                                                \
    X(LINK_CONTROL_TYPES, 832, "/LinkControl/types", XCPU_LIST, "")                                                   \
    X(TARGET_NAME, 2000, "", XCPU_STRING, "targetName")                                                               \
    X(CPU, 2001, "/cpu", XCPU_STRING, "cpu")                                                                          \
    X(CPU_FAMILY_LIST, 2002, "/cpuFamilyList", XCPU_LIST, "cpuFamilyList")                                            \
    X(CPU_MATCH, 2003, "/cpuMatch", XCPU_BOOLEAN, "")                                                                 \
    X(DATA_VERSION, 2004, "/version", XCPU_STRING, "dataVersion")                                                     \
    X(PC, 2030, "/ControlReg/pc", XCPU_HEX, "pc")                                                                     \
    X(SPL_STACK_PTR, 2031, "/ControlReg/splStackPtr", XCPU_HEX, "splStackPtr")                                        \
    X(SPS_STACK_PTR, 2032, "/ControlReg/spsStackPtr", XCPU_HEX, "spsStackPtr")                                        \
    X(USE_ADL_MODE, 2033, "/ControlReg/useAdlMode", XCPU_BOOLEAN, "useAdlMode")                                       \
    X(CLOCK_TYPE, 2090, "/Clock/clockType", XCPU_INTEGER, "clockType")                                                \
    X(FREQUENCY, 2091, "/Clock/frequency", XCPU_INTEGER, "frequency")                                                 \
    X(MAX_FREQUENCY, 2092, "/Clock/maxFrequency", XCPU_INTEGER, "")                                                   \
    X(FREQUENCIES, 2093, "/Clock/frequencies", XCPU_STRING, "")                                                       \
    X(PLL_OSC_FREQUENCY, 2120, "/Clock/PLL/oscFrequency", XCPU_INTEGER, "pllOscFrequency")                            \
    X(PLL_CHANGE_FREQ_ON_RESET, 2121, "/Clock/PLL/changeFrequencyOnReset", XCPU_BOOLEAN, "pllChangeFreqOnReset")      \
    X(PLL_CHARGE_PUMP_FREQ, 2122, "/Clock/PLL/chargePumpFreq", XCPU_HEX, "pllChargePumpFreq")                         \
    X(PLL_CLOCK_LOCK_CRITERIA, 2123, "/Clock/PLL/clockLockCriteria", XCPU_INTEGER, "pllClockLockCriteria")            \
    X(USE_INTERNAL_DATA_RAM, 2150, "/Memory/Internal/useInternalDataRam", XCPU_BOOLEAN, "useInternalDataRam")         \
    X(USE_MACC_RAM, 2151, "/Memory/Internal/useMaccRam", XCPU_BOOLEAN, "useMaccRam")                                  \
    X(MAP_RAM_TO_PAGE, 2152, "/Memory/Internal/mapRamToPage", XCPU_HEX, "mapRamToPage")                               \
    X(USE_FLASH_RAM, 2153, "/Memory/Internal/useFlashRam", XCPU_BOOLEAN, "useFlashRam")                               \
    X(MAP_FLASH_TO_PAGE, 2154, "/Memory/Internal/mapFlashToPage", XCPU_HEX, "mapFlashToPage")                         \
    X(WAIT_STATES, 2155, "/Memory/waitStates", XCPU_INTEGER, "waitStates")                                            \
    X(EXTERNAL_BUS_SELECT, 2156, "/Memory/externalBusSelect", XCPU_INTEGER, "externalBusSelect")                      \
    X(CS0_LOWER, 2180, "/Memory/ChipSelects/CS0/lower", XCPU_HEX, "cs0Lower")                                         \
    X(CS0_UPPER, 2181, "/Memory/ChipSelects/CS0/upper", XCPU_HEX, "cs0Upper")                                         \
    X(CS0_CONTROL_REG, 2182, "/Memory/ChipSelects/CS0/controlRegister", XCPU_HEX, "cs0ControlReg")                    \
    X(CS0_BUS_MODE, 2183, "/Memory/ChipSelects/CS0/busMode", XCPU_HEX, "cs0BusMode")                                  \
    X(CS1_LOWER, 2184, "/Memory/ChipSelects/CS1/lower", XCPU_HEX, "cs1Lower")                                         \
    X(CS1_UPPER, 2185, "/Memory/ChipSelects/CS1/upper", XCPU_HEX, "cs1Upper")                                         \
    X(CS1_CONTROL_REG, 2186, "/Memory/ChipSelects/CS1/controlRegister", XCPU_HEX, "cs1ControlReg")                    \
    X(CS1_BUS_MODE, 2187, "/Memory/ChipSelects/CS1/busMode", XCPU_HEX, "cs1BusMode")                                  \
    X(CS2_LOWER, 2188, "/Memory/ChipSelects/CS2/lower", XCPU_HEX, "cs2Lower")                                         \
    X(CS2_UPPER, 2189, "/Memory/ChipSelects/CS2/upper", XCPU_HEX, "cs2Upper")                                         \
    X(CS2_CONTROL_REG, 2190, "/Memory/ChipSelects/CS2/controlRegister", XCPU_HEX, "cs2ControlReg")                    \
    X(CS2_BUS_MODE, 2191, "/Memory/ChipSelects/CS2/busMode", XCPU_HEX, "cs2BusMode")                                  \
    X(CS3_LOWER, 2192, "/Memory/ChipSelects/CS3/lower", XCPU_HEX, "cs3Lower")                                         \
    X(CS3_UPPER, 2193, "/Memory/ChipSelects/CS3/upper", XCPU_HEX, "cs3Upper")                                         \
    X(CS3_CONTROL_REG, 2194, "/Memory/ChipSelects/CS3/controlRegister", XCPU_HEX, "cs3ControlReg")                    \
    X(CS3_BUS_MODE, 2195, "/Memory/ChipSelects/CS3/busMode", XCPU_HEX, "cs3BusMode")                                  \
    X(FLASH_MANUFACTURER, 2250, "/ExtFlash/manufacturer", XCPU_STRING, "flashManufacturer")                           \
    X(FLASH_DEVICE, 2251, "/ExtFlash/device", XCPU_STRING, "flashDevice")                                             \
    X(FLASH_USING_INTERNAL, 2252, "/ExtFlash/usingInternal", XCPU_BOOLEAN, "flashUsingInternal")                      \
    X(FLASH_USING_EXTERNAL, 2253, "/ExtFlash/usingExternal", XCPU_BOOLEAN, "flashUsingExternal")                      \
    X(FLASH_EXT_ADDRESS, 2254, "/ExtFlash/externalAddress", XCPU_HEX, "flashExtAddress")                              \
    X(FLASH_UNITS, 2255, "/ExtFlash/units", XCPU_INTEGER, "flashUnits")                                               \
    X(FLASH_EXT_RAM_LOWER, 2256, "/ExtFlash/externalRamLower", XCPU_HEX, "flashExtRamLower")                          \
    X(FLASH_EXT_RAM_UPPER, 2257, "/ExtFlash/externalRamUpper", XCPU_HEX, "flashExtRamUpper")                          \
    X(FLASH_EXT_AUTO_SELECT, 2258, "/ExtFlash/externalAutoSelect", XCPU_BOOLEAN, "")                                  \
    X(CS0_ENABLED, 2300, "/Memory/ChipSelects/CS0/enabled", XCPU_BOOLEAN, "cs0Enabled")                               \
    X(CS0_POLARITY_HIGH, 2301, "/Memory/ChipSelects/CS0/polarityHigh", XCPU_BOOLEAN, "cs0PolarityHigh")               \
    X(CS0_ISA_MODE_ENABLED, 2302, "/Memory/ChipSelects/CS0/isaModeEnabled", XCPU_BOOLEAN, "cs0ISAModeEnabled")        \
    X(CS0_WORD_MODE, 2303, "/Memory/ChipSelects/CS0/wordMode", XCPU_BOOLEAN, "cs0WordMode")                           \
    X(CS0_WAIT_STATES, 2304, "/Memory/ChipSelects/CS0/waitStates", XCPU_INTEGER, "cs0WaitStates")                     \
    X(CS0_POST_READ_WAIT_STATES, 2305, "/Memory/ChipSelects/CS0/postReadWaitStates", XCPU_INTEGER,                    \
      "cs0PostReadWaitStates")                                                                                        \
    X(CS0_PORT, 2306, "/Memory/ChipSelects/CS0/port", XCPU_STRING, "cs0Port")                                         \
    X(CS1_ENABLED, 2307, "/Memory/ChipSelects/CS1/enabled", XCPU_BOOLEAN, "cs1Enabled")                               \
    X(CS1_POLARITY_HIGH, 2308, "/Memory/ChipSelects/CS1/polarityHigh", XCPU_BOOLEAN, "cs1PolarityHigh")               \
    X(CS1_ISA_MODE_ENABLED, 2309, "/Memory/ChipSelects/CS1/isaModeEnabled", XCPU_BOOLEAN, "cs1ISAModeEnabled")        \
    X(CS1_WORD_MODE, 2310, "/Memory/ChipSelects/CS1/wordMode", XCPU_BOOLEAN, "cs1WordMode")                           \
    X(CS1_WAIT_STATES, 2311, "/Memory/ChipSelects/CS1/waitStates", XCPU_INTEGER, "cs1WaitStates")                     \
    X(CS1_POST_READ_WAIT_STATES, 2312, "/Memory/ChipSelects/CS1/postReadWaitStates", XCPU_INTEGER,                    \
      "cs1PostReadWaitStates")                                                                                        \
    X(CS1_PORT, 2313, "/Memory/ChipSelects/CS1/port", XCPU_STRING, "cs1Port")                                         \
    X(CS2_ENABLED, 2314, "/Memory/ChipSelects/CS2/enabled", XCPU_BOOLEAN, "cs2Enabled")                               \
    X(CS2_POLARITY_HIGH, 2315, "/Memory/ChipSelects/CS2/polarityHigh", XCPU_BOOLEAN, "cs2PolarityHigh")               \
    X(CS2_ISA_MODE_ENABLED, 2316, "/Memory/ChipSelects/CS2/isaModeEnabled", XCPU_BOOLEAN, "cs2ISAModeEnabled")        \
    X(CS2_WORD_MODE, 2317, "/Memory/ChipSelects/CS2/wordMode", XCPU_BOOLEAN, "cs2WordMode")                           \
    X(CS2_WAIT_STATES, 2318, "/Memory/ChipSelects/CS2/waitStates", XCPU_INTEGER, "cs2WaitStates")                     \
    X(CS2_POST_READ_WAIT_STATES, 2319, "/Memory/ChipSelects/CS2/postReadWaitStates", XCPU_INTEGER,                    \
      "cs2PostReadWaitStates")                                                                                        \
    X(CS2_PORT, 2320, "/Memory/ChipSelects/CS2/port", XCPU_STRING, "cs2Port")                                         \
    X(CS3_ENABLED, 2321, "/Memory/ChipSelects/CS3/enabled", XCPU_BOOLEAN, "cs3Enabled")                               \
    X(CS3_POLARITY_HIGH, 2322, "/Memory/ChipSelects/CS3/polarityHigh", XCPU_BOOLEAN, "cs3PolarityHigh")               \
    X(CS3_ISA_MODE_ENABLED, 2323, "/Memory/ChipSelects/CS3/isaModeEnabled", XCPU_BOOLEAN, "cs3ISAModeEnabled")        \
    X(CS3_WORD_MODE, 2324, "/Memory/ChipSelects/CS3/wordMode", XCPU_BOOLEAN, "cs3WordMode")                           \
    X(CS3_WAIT_STATES, 2325, "/Memory/ChipSelects/CS3/waitStates", XCPU_INTEGER, "cs3WaitStates")                     \
    X(CS3_POST_READ_WAIT_STATES, 2326, "/Memory/ChipSelects/CS3/postReadWaitStates", XCPU_INTEGER,                    \
      "cs3PostReadWaitStates")                                                                                        \
    X(CS3_PORT, 2327, "/Memory/ChipSelects/CS3/port", XCPU_STRING, "cs3Port")                                         \
    X(CS4_ENABLED, 2328, "/Memory/ChipSelects/CS4/enabled", XCPU_BOOLEAN, "cs4Enabled")                               \
    X(CS4_POLARITY_HIGH, 2329, "/Memory/ChipSelects/CS4/polarityHigh", XCPU_BOOLEAN, "cs4PolarityHigh")               \
    X(CS4_ISA_MODE_ENABLED, 2330, "/Memory/ChipSelects/CS4/isaModeEnabled", XCPU_BOOLEAN, "cs4ISAModeEnabled")        \
    X(CS4_WORD_MODE, 2331, "/Memory/ChipSelects/CS4/wordMode", XCPU_BOOLEAN, "cs4WordMode")                           \
    X(CS4_WAIT_STATES, 2332, "/Memory/ChipSelects/CS4/waitStates", XCPU_INTEGER, "cs4WaitStates")                     \
    X(CS4_POST_READ_WAIT_STATES, 2333, "/Memory/ChipSelects/CS4/postReadWaitStates", XCPU_INTEGER,                    \
      "cs4PostReadWaitStates")                                                                                        \
    X(CS4_PORT, 2334, "/Memory/ChipSelects/CS4/port", XCPU_STRING, "cs4Port")                                         \
    X(CS5_ENABLED, 2335, "/Memory/ChipSelects/CS5/enabled", XCPU_BOOLEAN, "cs5Enabled")                               \
    X(CS5_POLARITY_HIGH, 2336, "/Memory/ChipSelects/CS5/polarityHigh", XCPU_BOOLEAN, "cs5PolarityHigh")               \
    X(CS5_ISA_MODE_ENABLED, 2337, "/Memory/ChipSelects/CS5/isaModeEnabled", XCPU_BOOLEAN, "cs5ISAModeEnabled")        \
    X(CS5_WORD_MODE, 2338, "/Memory/ChipSelects/CS5/wordMode", XCPU_BOOLEAN, "cs5WordMode")                           \
    X(CS5_WAIT_STATES, 2339, "/Memory/ChipSelects/CS5/waitStates", XCPU_INTEGER, "cs5WaitStates")                     \
    X(CS5_POST_READ_WAIT_STATES, 2340, "/Memory/ChipSelects/CS5/postReadWaitStates", XCPU_INTEGER,                    \
      "cs5PostReadWaitStates")                                                                                        \
    X(CS5_PORT, 2341, "/Memory/ChipSelects/CS5/port", XCPU_STRING, "cs5Port")                                         \
    X(VOLTAGE, 2400, "/Voltages/tvcc", XCPU_STRING, "voltage")                                                        \
    X(OPTION_BITS_MASK, 2401, "/UserOptions/optionBitsMask", XCPU_HEX, "")

#define VELMORA_TOOL_VALUES(X)                                                                 \
    X(FW_UPGRADE_AVAILABLE, 4000, "/fwUpgradeAvailable", XCPU_BOOLEAN, "fwUpgradeSupported")   \
    X(FW_UPGRADE_FILE, 4001, "/fwUpgradeFile", XCPU_STRING, "fwUpgradeFile")                   \
    X(BAUD_RATES, 4002, "/baudRates", XCPU_LIST, "serialBaudRates")                            \
    X(MAX_COM_PORT, 4003, "/maxComPort", XCPU_INTEGER, "serialMaxPort")                        \
    X(HAS_TRACE, 4004, "/hasTrace", XCPU_BOOLEAN, "hasTrace")                                  \
    X(ALGORITHM, 4005, "/algorithm", XCPU_STRING, "algorithDebugTool")                         \
    X(HAS_ACCESS_TO_REG_BUS, 4006, "/hasAccessToRegBus", XCPU_BOOLEAN, "")                     \
    X(ALLOW_DEBUGGING, 4007, "/allowDebugging", XCPU_BOOLEAN, "allowDebugging")                \
    X(SW_BREAKPOINT, 4008, "/swBreakpoint", XCPU_BOOLEAN, "")                                  \
    X(COMM_TYPE, 6000, "/commType", XCPU_INTEGER, "commType")                                  \
    X(USE_ALT_FREQ, 6001, "/wdiHIntUpper", XCPU_BOOLEAN, "useAltFreq")                         \
    X(BAUD, 6030, "/baud", XCPU_INTEGER, "serialBaud")                                         \
    X(COM_PORT, 6031, "/comPort", XCPU_INTEGER, "serialPort")                                  \
    X(SERIAL_NUMBER, 6060, "/serialNumber", XCPU_STRING, "usbSerialNumber")                    \
    X(USB_PRODUCT_ID, 6061, "/usbProductId", XCPU_STRING, "usbProductId")                      \
    X(USB_DRIVER_GUID, 6062, "/usbDriverGUID", XCPU_STRING, "usbDriverGuid")                   \
    X(IP_ADDRESS, 6090, "/ipAddress", XCPU_STRING, "ethernetIpAddress,ipAddress,vdbIpAddress") \
    X(PORT, 6091, "/port", XCPU_INTEGER, "ethernetPort,tcpipPort,vdbPort")                     \
    X(MAC_ADDRESS, 6092, "/macAddress", XCPU_STRING, "macAddress")                             \
    X(BROADCAST_ADDRESS, 6093, "/broadcastAddress", XCPU_STRING, "broadcastAddress")           \
    X(BROADCAST_PORT, 6094, "/broadcastPort", XCPU_STRING, "broadcastPort")                    \
    X(HOST_NAME, 6095, "/hostName", XCPU_STRING, "")

enum XCpuValueId : int {
#define VELMORA_VALUE_ID(name, id, path, type, names) XVAL_##name = id,
    VELMORA_CPU_VALUES(VELMORA_VALUE_ID)
#undef VELMORA_VALUE_ID
};

enum XToolValueId : int {
#define VELMORA_VALUE_ID(name, id, path, type, names) XTOOLVAL_##name = id,
    VELMORA_TOOL_VALUES(VELMORA_VALUE_ID)
#undef VELMORA_VALUE_ID
};
