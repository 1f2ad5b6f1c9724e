// The option vocabulary shared by the whole IDE: the tool names under which
// options are grouped, the fixed value texts that other parts compare option
// values with, and the executable formats of the Linker "exeform" option.
#pragma once
#include <map>
#include <string>

namespace tools {
extern const char* const GENERAL;           // "General"
extern const char* const COMPILER;          // "Compiler"
extern const char* const ASSEMBLER;         // "Assembler"
extern const char* const LINKER;            // "Linker"
extern const char* const LIBRARIAN;         // "Librarian"
extern const char* const DEBUGGER;          // "Debugger"
extern const char* const MIDDLEWARE;        // "Middleware"
extern const char* const FLASH_PROGRAMMER;  // "FlashProgrammer"
}  // namespace tools

// The 34 shared option-value texts, in their order. Equal texts are distinct
// constants: code compares an option with the constant of its own option.
enum class OptionValue {
    ExeformSeparator,
    DefineSeparator,
    IncludeSeparator,
    FormatIeeeName,
    FormatIntelName,
    FormatOmf695,
    FormatIntel32,
    ExtensionLod,
    ExtensionHex,
    LinkAllRam,
    LinkStandard,
    LinkCopyToRam,
    LinkCustom,
    LinkDeprecatedCustom,
    CodegenSafest,
    CodegenSmallest,
    CodegenSmallDebug,
    CodegenUserDefined,
    StartupStandard,
    StartupIncluded,
    FplibReal,
    FplibNone,
    FplibDummy,
    ProjectStandard,
    ProjectAssemblyOnly,
    RegvarOff,
    RegvarNormal,
    RegvarAggressive,
    BfpackTight,
    BfpackCompatible,
    BfpackNormal,
    PadbranchOn,
    PadbranchOff,
    PadbranchCcode,
};
const std::string& optionValueText(OptionValue v);

// Shown format names to stored values: "IEEE 695" to "OMF695",
// "Intel Hex32 - Records" to "INTEL32".
const std::map<std::string, std::string>& formatKeywordMap();
// The stored value of a shown name; any other text unchanged.
std::string formatKeyword(const std::string& text);
// ".lod" for "IEEE 695", "OMF695" or a text beginning "IEEE"; ".hex" for
// "Intel Hex32 - Records", "INTEL32" or a text beginning "Intel"; else ""
// (all ignoring case).
std::string formatExtension(const std::string& format);
