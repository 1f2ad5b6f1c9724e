// The option vocabulary as data.
#include "optionvalues.h"

#include <array>

#include "xustring.h"

namespace tools {
// A const pointer at namespace scope is private to its file by default. The extern declarations in
// the header give these external linkage, so the include above has to stay for other files to link
// against them.
const char* const GENERAL = "General";
const char* const COMPILER = "Compiler";
const char* const ASSEMBLER = "Assembler";
const char* const LINKER = "Linker";
const char* const LIBRARIAN = "Librarian";
const char* const DEBUGGER = "Debugger";
const char* const MIDDLEWARE = "Middleware";
const char* const FLASH_PROGRAMMER = "FlashProgrammer";
}  // namespace tools

// Uses the enumerator's position as the index, so a text inserted here needs an enumerator at the
// same place in the header. LinkStandard, StartupStandard and ProjectStandard are positions 10, 18
// and 23, each holding its own "Standard".
const std::string& optionValueText(OptionValue v) {
    static const std::array<std::string, 34> kTexts = {
        ",",
        ",",
        ";",
        "IEEE 695",
        "Intel Hex32 - Records",
        "OMF695",
        "INTEL32",
        ".lod",
        ".hex",
        "AllRam",
        "Standard",
        "CopyToRam",
        "Custom",
        "DeprecatedCustom",
        "Safest",
        "Smallest",
        "SmallDebug",
        "UserDefined",
        "Standard",
        "Included",
        "Real",
        "None",
        "Dummy",
        "Standard",
        "Assembly Only",
        "Off",
        "Normal",
        "Aggressive",
        "tight",
        "compatible",
        "normal",
        "On",
        "Off",
        "CCODE",
    };
    return kTexts[static_cast<std::size_t>(v)];
}

const std::map<std::string, std::string>& formatKeywordMap() {
    static const std::map<std::string, std::string> kMap = {
        {optionValueText(OptionValue::FormatIeeeName), optionValueText(OptionValue::FormatOmf695)},
        {optionValueText(OptionValue::FormatIntelName), optionValueText(OptionValue::FormatIntel32)},
    };
    return kMap;
}

// The lookup is case-sensitive, unlike the tests in formatExtension: "IEEE 695" gives "OMF695",
// while "ieee 695" or an already stored "OMF695" comes back as it is.
std::string formatKeyword(const std::string& text) {
    auto it = formatKeywordMap().find(text);
    return it == formatKeywordMap().end() ? text : it->second;
}

std::string formatExtension(const std::string& format) {
    auto startsWith = [&](const char* prefix) {
        return XuString::equalsNoCase(XuString::left(format, std::string(prefix).size()), prefix);
    };
    // "OMF695" needs its own comparison, since it does not begin with "IEEE"; a text such as "ieee
    // 695 v2" matches by prefix alone.
    if (XuString::equalsNoCase(format, optionValueText(OptionValue::FormatIeeeName)) ||
        XuString::equalsNoCase(format, optionValueText(OptionValue::FormatOmf695)) || startsWith("IEEE"))
        return optionValueText(OptionValue::ExtensionLod);
    if (XuString::equalsNoCase(format, optionValueText(OptionValue::FormatIntelName)) ||
        XuString::equalsNoCase(format, optionValueText(OptionValue::FormatIntel32)) || startsWith("Intel"))
        return optionValueText(OptionValue::ExtensionHex);
    return std::string();
}
