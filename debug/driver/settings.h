// Driver settings: where the settings folder is, the reader that every INI
// file of the driver goes through, and the reads of "driver.ini".
//
// The settings folder is the absolute folder of the command-script file
// that the host names at open; before any open it is the folder `config`
// beside the host program's `bin`. "driver.ini" and "ICEError.ini" lie
// there. Files are read afresh at every read, with the profile semantics of
// formats/ini.h; values and key lists pass a 5120-byte buffer, so longer
// content is cut as a profile reader would cut it (the drivers' cut of
// formats/ini.h: a key name that does not fit is cut, duplicates are kept,
// and a key holding the missing-value marker reads as missing).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::formats {
class IniFile;
}

namespace velmora::driver {

inline constexpr const char* kDriverIni = "driver.ini";
inline constexpr const char* kErrorTextIni = "ICEError.ini";
inline constexpr const char* kSettingsSection = "EMULINK";

class IniFile {
 public:
  // A reader on path as given; an empty path names the host program's own
  // INI file (its folder and base name with ".ini").
  explicit IniFile(const std::string& path);
  // A reader on name in folder: a name without '.' gets ".ini"; an empty
  // folder or name is the host program's.
  IniFile(const std::string& folder, const std::string& name);

  const std::string& path() const { return path_; }

  // True when the key is present with a value other than the marker text;
  // otherwise value = def.
  bool getString(const std::string& section, const std::string& key, const std::string& def, std::string& value) const;
  // The key's integer; def when the key or the file is missing.
  int getInt(const std::string& section, const std::string& key, int def) const;
  // The section's key names in file order, duplicates kept; the count.
  uint16_t getKeyNames(const std::string& section, std::vector<std::string>& names) const;

  // The same reads on a document loaded once, for callers that read one
  // file several times in one step.
  static bool getString(const velmora::formats::IniFile& doc, const std::string& section, const std::string& key,
                        const std::string& def, std::string& value);
  static uint16_t getKeyNames(const velmora::formats::IniFile& doc, const std::string& section,
                              std::vector<std::string>& names);

 private:
  std::string path_;
};

// The settings folder with a trailing '/'; computed from the host program's
// place while no open has set it.
std::string settingsFolder();
// The command-script path of the last open ("" before any).
std::string commandScriptPath();
// Stores the command-script path of an open and derives the settings folder.
void setCommandScriptPath(const std::string& path);

// getInt on file; the name "driver.ini" (any case) reads the settings
// folder's "driver.ini".
int readDriverSetting(const std::string& section, const std::string& key, int def,
                      const std::string& file = kDriverIni);
// The same substitution for a text; "" when missing.
std::string readDriverSettingText(const std::string& section, const std::string& key,
                                  const std::string& file = kDriverIni);

// Cuts text at each separator, trimming blanks off each piece; a separator
// at the very end adds no empty piece.
void splitList(const std::string& text, char separator, std::vector<std::string>& list);
// The absolute, normalised folder of a path with a trailing '/'; "" for "".
// '\' counts as '/'; a relative path is taken against the current folder.
std::string folderOfPath(const std::string& path);

}  // namespace velmora::driver
