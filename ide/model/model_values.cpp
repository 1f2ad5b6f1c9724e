// The value tables (from the rows of model_valueids.h) and the small
// vocabularies of the model.
#include "model_values.h"

#include <vector>

#include "xuint96.h"
#include "xustring.h"

namespace {

// Answers lookups between numbers, names and element paths by scanning constant tables from the
// front. CPU and target values sit in one table and debug-tool values in another; both have the
// same row shape, so one pair of templates does the searching and the public functions only pick
// the table. Clock types and debug-tool kinds store no number: the position in the array is the
// number, so the order of those rows carries meaning.
struct ValueRow {
    int id;
    const char* path;
    XCpuValueType type;
    const char* names;  // value names, separated by ','
};

#define VELMORA_VALUE_ROW(name, id, path, type, names) {id, path, type, names},
const ValueRow kCpuValues[] = {VELMORA_CPU_VALUES(VELMORA_VALUE_ROW)};
const ValueRow kToolValues[] = {VELMORA_TOOL_VALUES(VELMORA_VALUE_ROW)};
#undef VELMORA_VALUE_ROW

// N comes from the array itself, so a table can grow without a change here. The first row with the
// id wins.
template <std::size_t N>
bool pathOf(const ValueRow (&table)[N], int id, std::string& path, XCpuValueType& type) {
    for (const ValueRow& row : table) {
        if (row.id == id) {
            path = row.path;
            type = row.type;
            return true;
        }
    }
    path.clear();
    return false;
}

// Splits a row's names anew on each search and compares them whole and with case: a row with "a,b"
// answers to "a" or "b" but not to "a,b". On failure id keeps its old value.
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
    // Not unique: usb, usbVeylII and DraxiVeyl share one driver id, so the kind cannot be told
    // from it.
    int driverValueId;
};

// The row position is the kind number and has to match the constants of the header. A new row also
// moves the limits 13 and 12 written out in the functions below.
const KindRow kKinds[] = {
    {"serial", "", "/Serial", "DebugToolSerial", XVAL_DRIVER_DLL_SERIAL},
    {"tcpip", "ethernet", "/TCPIP", "DebugToolTcpip", XVAL_DRIVER_DLL_TCPIP},
    {"usb", "", "/USB", "DebugToolUsb", XVAL_DRIVER_DLL_USB},
    {"simulator", "", "/Simulator", "DebugToolSimulator", XVAL_DRIVER_DLL_SIMULATOR},
    {"vdb", "", "/VDB", "DebugToolVdb", XVAL_DRIVER_DLL_VDB},
    {"ethernetVeyl", "", "/EthernetVeyl", "DebugToolEthernetVeyl", XVAL_DRIVER_DLL_ETHERNET_VEYL},
    {"ethernetEmulator", "", "/EthernetEmulator", "DebugToolEthernetEmulator", XVAL_DRIVER_DLL_ETHERNET_EMULATOR},
    {"usbEmulator", "", "/USBEmulator", "DebugToolUsbEmulator", XVAL_DRIVER_DLL_USB_EMULATOR},
    {"ethernetOtpProgrammer", "", "/EthernetOtpProgrammer", "DebugToolEthernetOtpProgrammer",
     XVAL_DRIVER_DLL_ETHERNET_EMULATOR},
    {"usbOtpProgrammer", "", "/UsbOtpProgrammer", "DebugToolUsbOtpProgrammer", XVAL_DRIVER_DLL_USB_EMULATOR},
    {"usbVeylII", "", "/USBVeylII", "DebugToolUsbVeylII", XVAL_DRIVER_DLL_USB},
    {"QuarnFlashIsp", "", "/QuarnFlashIsp", "DebugToolQuarnFlashIsp", XVAL_DRIVER_DLL_QUARN_FLASH_ISP},
    {"DraxiVeyl", "", "/DraxiVeyl", "DebugToolDraxiVeyl", XVAL_DRIVER_DLL_USB},
};

}  // namespace

bool valuePathOf(int id, std::string& path, XCpuValueType& type) { return pathOf(kCpuValues, id, path, type); }

bool valueIdFromName(const std::string& name, int& id) { return idOf(kCpuValues, name, id); }

bool debugToolValuePathOf(int id, std::string& path, XCpuValueType& type) {
    return pathOf(kToolValues, id, path, type);
}

bool debugToolValueIdFromName(const std::string& name, int& id) { return idOf(kToolValues, name, id); }

bool clockTypeFromName(const std::string& name, int& number) {
    // A failed search leaves 0, which is also the number of "oscillator", so the return value has
    // to be checked before the number is used.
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
        // An empty alias must not be compared, or an empty text would match the first row and pass
        // for kind 0. "Ethernet" gives kind 1 through the alias of tcpip.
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
    // The type decides the base, not the text: "10" is 16 as XCPU_HEX and 10 as any other type.
    if (type == XCPU_HEX) out.parseHex(text);
    else out.parseDecimal(text);
}

std::string valueText(const XuInt96& value, XCpuValueType type) {
    return type == XCPU_HEX ? value.toHex() : value.toDecimal();
}

bool flagFromText(const std::string& text) { return text == "true" || text == "1"; }
