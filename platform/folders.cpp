// Installation and settings folders; see folders.h.
#include "folders.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace velmora::platform {

namespace {
// An unset variable and one set to nothing both give an empty string, so callers fall through to
// their next choice in either case.
std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}
std::string parentOf(const std::string& p) {
  auto pos = p.find_last_of('/');
  if (pos == std::string::npos) return ".";
  if (pos == 0) return "/";
  return p.substr(0, pos);
}
std::string stripSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}
}  // namespace

std::string executablePath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // readlink neither ends the text with a zero nor reports a cut path; a completely filled
    // buffer may therefore hold only part of it and is doubled for another try.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string installDir() {
  std::string home = envOr("VELMORA_HOME");
  if (!home.empty()) return stripSlash(home);
  // /opt/app/bin/tool becomes /opt/app/bin, then /opt/app. If the link could not be read, the
  // empty path ends up as ".".
  return parentOf(parentOf(executablePath()));
}

std::string installSubdir(const std::string& sub) { return installDir() + "/" + sub; }

std::string userConfigDir() {
  std::string v = envOr("VELMORA_CONFIG_HOME");
  if (!v.empty()) return stripSlash(v);
  v = envOr("XDG_CONFIG_HOME");
  if (!v.empty()) return stripSlash(v) + "/Velmora";
  return stripSlash(envOr("HOME")) + "/.config/Velmora";
}

}  // namespace velmora::platform
