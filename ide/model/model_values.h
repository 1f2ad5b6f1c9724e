// Value ids of the model and their tables.
//
// CPU values (ids 0 to 832) and target values (2000 to 2401) share one table
// of element paths and value types; debug-tool values (4000 to 4008, 6000 to
// 6095) have their own. Both are the rows of model_valueids.h, which names
// every id (XVAL_..., XTOOLVAL_...). The value names are those by which the
// command language addresses the ids. The clock types, external bus
// selections and debug-tool kinds are small vocabularies stored as names in
// the files.
#pragma once
#include <string>

#include "model_valueids.h"

enum XCpuValueType {
    XCPU_INTEGER = 0,  // decimal text
    XCPU_HEX = 1,      // hexadecimal text, optionally with "0x"
    XCPU_STRING = 2,   // text; double quotes at either end removed
    XCPU_BOOLEAN = 3,  // "true" or "1" is true
    XCPU_LIST = 4,     // the texts of every element, or one text split
};

class XuInt96;

// A number's text as the files hold it: hexadecimal for XCPU_HEX, decimal for
// any other type.
void parseValueText(const std::string& text, XCpuValueType type, XuInt96& out);
std::string valueText(const XuInt96& value, XCpuValueType type);
// A flag's text: "true" or "1" is true, anything else false.
bool flagFromText(const std::string& text);

// CPU and target values: path and type of an id; false (path emptied, type
// untouched) for an id outside the table.
bool valuePathOf(int id, std::string& path, XCpuValueType& type);
// The id of a value name (case counts); false when no id has that name.
bool valueIdFromName(const std::string& name, int& id);

// Debug-tool values, as above.
bool debugToolValuePathOf(int id, std::string& path, XCpuValueType& type);
bool debugToolValueIdFromName(const std::string& name, int& id);

// Clock types: 0 oscillator, 1 pll, 2 internal, 3 external, 4 watchdog.
bool clockTypeFromName(const std::string& name, int& number);
bool clockTypeName(int number, std::string& name);

// Debug-tool kinds 0 to 12.
enum {
    kToolSerial = 0,
    kToolTcpip = 1,
    kToolUsb = 2,
    kToolSimulator = 3,
    kToolVdb = 4,
    kToolEthernetVeyl = 5,
    kToolEthernetEmulator = 6,
    kToolUsbEmulator = 7,
    kToolEthernetOtpProgrammer = 8,
    kToolUsbOtpProgrammer = 9,
    kToolUsbVeylII = 10,
    kToolQuarnFlashIsp = 11,
    kToolDraxiVeyl = 12,
};
bool debugToolKindFromName(const std::string& text, int& kind);
bool debugToolKindName(int kind, std::string& text);
// The defaults section ("/Serial", ...), document type ("DebugToolSerial", ...)
// and driver value id of a kind; false for a kind outside 0 to 12.
bool debugToolKindInfo(int kind, std::string& section, std::string& xsiType, int& driverValueId);
