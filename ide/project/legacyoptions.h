// Option conversions shared by the upgrade of older XML project files and
// the conversion of legacy project files.
#pragma once
#include <string>

class Configuration;
class Project;

// The executable formats of an older "exeform" text: each token that names
// the IEEE 695 or the Intel hex format gives "OMF695" or "INTEL32", others
// are dropped. The legacy converter puts a comma before every kept format
// but one from the first token (commaPerDroppedLead); the others join the
// kept formats with commas.
std::string legacyExeform(const std::string& old, bool commaPerDroppedLead);
// The register-variable setting of an older text: "Normal", "Off" or
// "Aggressive".
std::string legacyRegvar(const std::string& old);
// The conversions every older configuration gets: its executable formats in
// the current form (legacyExeform), one listing switch for assembler and
// compiler (on when either was), the start-up linker commands on with the
// "Standard" start-up type, and the register-variable text in its current
// form.
void convertLegacyToolOptions(Configuration* configuration, bool commaPerDroppedLead);
// The migration notes shown after older projects were converted.
extern const char* const kAddedDirectivesNote;
extern const char* const kOptimisationSettingsNote;

// The link configuration an older "linkconfig" number stands for when the
// project made its own link file: 0 "DeprecatedCustom", 1 "AllRam",
// 3 "CopyToRam", any other "Standard".
std::string legacyLinkConfig(const std::string& number);

// The side file of a configuration's old optimisation directives, in the
// project's "conv" folder.
std::string convFilePath(Project* project, const std::string& configuration);
// Writes the side file with its header and the directive lines (each ended
// by a line feed); false when it cannot be written.
bool writeConvFile(Project* project, const std::string& configuration, const std::string& lines);
