// The open text of the simulator driver; see opentext.h.
#include "opentext.h"

#include <algorithm>
#include <cctype>

#include "folders.h"

namespace velmora::simdriver {

namespace {

// Only the characters of text are lowered, so end has to be passed in lower case; ".DLL" as end
// would match nothing.
bool endsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char e, char t) { return e == std::tolower(static_cast<unsigned char>(t)); });
}

std::string withoutExtension(const std::string& name, const std::string& extension) {
  return endsWithNoCase(name, extension) ? name.substr(0, name.size() - extension.size()) : name;
}

}  // namespace

// With "C:\sim|SimCore=a.dll|SimUART=Tuart" and the key SimCore, the search starts behind the
// first "|", finds the "=" after the key and cuts at the next "|", giving "a.dll".
std::string openTextValue(const std::string& text, const std::string& key) {
  // The keys follow the folder; a folder that happens to hold a key's name
  // must not be read as that key.
  const size_t bar = text.find('|');
  const size_t from = bar == std::string::npos ? 0 : bar + 1;
  const size_t at = text.find(key, from);
  if (at == std::string::npos) return "";
  const size_t equals = text.find('=', at + key.size());
  if (equals == std::string::npos) return "";
  const size_t end = text.find('|', equals + 1);
  return text.substr(equals + 1, end == std::string::npos ? std::string::npos : end - equals - 1);
}

// Without a "|" the folder stays empty, so simulatorFolder falls back to the installation, while
// the keys are still looked up in the whole text.
SimOpenText parseOpenText(const std::string& text) {
  SimOpenText result;
  const size_t bar = text.find('|');
  if (bar != std::string::npos) result.folder = text.substr(0, bar);
  std::replace(result.folder.begin(), result.folder.end(), '\\', '/');
  result.simCore = openTextValue(text, "SimCore");
  result.simUart = openTextValue(text, "SimUART");
  return result;
}

std::string simulatorFolder(const SimOpenText& openText) {
  return openText.folder.empty() ? platform::installSubdir("bin") : openText.folder;
}

// Only a ".dll" ending is exchanged, in either case: "Sim.DLL" becomes "Sim.so". Other names, the
// empty one included, pass unchanged.
std::string simulatorLibraryName(const SimOpenText& openText) {
  if (!endsWithNoCase(openText.simCore, ".dll")) return openText.simCore;
  return withoutExtension(openText.simCore, ".dll") + ".so";
}

// At most one extension is removed, and a bare model name comes back as it is.
std::string modelNameOf(const std::string& fileName) {
  for (const char* extension : {".so", ".dll"})
    if (endsWithNoCase(fileName, extension)) return withoutExtension(fileName, extension);
  return fileName;
}

}  // namespace velmora::simdriver
