// Driver settings; see settings.h.
#include "settings.h"
#include "immortal.h"

#include "folders.h"
#include "ini.h"
#include "utilities.h"

#include <mutex>
#include <unistd.h>

namespace velmora::driver {

namespace {

std::string folderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string hostIniName() { return nameOf(platform::executablePath()) + ".ini"; }

struct Paths {
  std::mutex guard;
  std::string scriptPath;
  std::string settingsFolder;
};

Paths& paths() {
  static Paths* p = platform::makeImmortal<Paths>();  // left alive: reads may come during unload
  return *p;
}

std::string currentFolder() {
  std::string buf(4096, '\0');
  if (!::getcwd(buf.data(), buf.size())) return "/";
  return buf.c_str();
}

}  // namespace

IniFile::IniFile(const std::string& path)
    : path_(path.empty() ? folderOf(platform::executablePath()) + hostIniName() : path) {}

IniFile::IniFile(const std::string& folder, const std::string& name) {
  std::string f = folder.empty() ? folderOf(platform::executablePath()) : folder;
  std::string n = name.empty() ? hostIniName() : name;
  if (n.find('.') == std::string::npos) n += ".ini";
  if (!f.empty() && f.back() != '/') f += '/';
  path_ = f + n;
}

bool IniFile::getString(const formats::IniFile& doc, const std::string& section, const std::string& key,
                        const std::string& def, std::string& value) {
  return formats::profileReadText(doc, section, key, def, value, formats::kDriverSettingsCut);
}

uint16_t IniFile::getKeyNames(const formats::IniFile& doc, const std::string& section,
                              std::vector<std::string>& names) {
  names = formats::profileReadKeyNames(doc, section, formats::kDriverSettingsCut);
  return static_cast<uint16_t>(names.size());
}

bool IniFile::getString(const std::string& section, const std::string& key, const std::string& def,
                        std::string& value) const {
  formats::IniFile doc;
  doc.load(path_);
  return getString(doc, section, key, def, value);
}

int IniFile::getInt(const std::string& section, const std::string& key, int def) const {
  if (section.empty() || key.empty()) return def;
  return formats::profileGetInt(path_, section, key, def);
}

uint16_t IniFile::getKeyNames(const std::string& section, std::vector<std::string>& names) const {
  formats::IniFile doc;
  doc.load(path_);
  return getKeyNames(doc, section, names);
}

std::string settingsFolder() {
  Paths& p = paths();
  std::lock_guard<std::mutex> g(p.guard);
  if (p.settingsFolder.empty()) p.settingsFolder = platform::installSubdir("config") + "/";
  return p.settingsFolder;
}

std::string commandScriptPath() {
  Paths& p = paths();
  std::lock_guard<std::mutex> g(p.guard);
  return p.scriptPath;
}

void setCommandScriptPath(const std::string& path) {
  std::string folder = folderOfPath(path);
  Paths& p = paths();
  std::lock_guard<std::mutex> g(p.guard);
  p.scriptPath = path;
  p.settingsFolder = folder;
}

static std::string settingsFile(const std::string& file) {
  return compareNoCase(file, kDriverIni) == 0 ? settingsFolder() + kDriverIni : file;
}

int readDriverSetting(const std::string& section, const std::string& key, int def, const std::string& file) {
  return IniFile(settingsFile(file)).getInt(section, key, def);
}

std::string readDriverSettingText(const std::string& section, const std::string& key, const std::string& file) {
  std::string value;
  IniFile(settingsFile(file)).getString(section, key, "", value);
  return value;
}

void splitList(const std::string& text, char separator, std::vector<std::string>& list) {
  list.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    std::string piece = text.substr(start, end - start);
    list.push_back(trim(piece, " \t"));
    start = end + 1;
  }
}

std::string folderOfPath(const std::string& path) {
  if (path.empty()) return {};
  std::string p = path;
  for (auto& ch : p)
    if (ch == '\\') ch = '/';
  // The folder part: everything up to the last separator; "." and ".." name
  // folders themselves.
  std::string name = nameOf(p);
  std::string folder = (name == "." || name == "..") ? p : folderOf(p);
  if (folder.empty() || folder[0] != '/') folder = currentFolder() + "/" + folder;

  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= folder.size()) {
    size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    std::string part = folder.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = "/";
  for (const auto& part : parts) out += part + "/";
  return out;
}

}  // namespace velmora::driver
