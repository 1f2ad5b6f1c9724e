// Helpers of the driver core's tests: temporary folders with files, and a
// scripted link that records requests and answers set replies.
#pragma once
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "link.h"
#include "test_util.h"

namespace velmora::driver::test {

// The platform tests' temporary folder, with files written into it.
class TempDir : public velmora::platform::test::TempDir {
 public:
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(*this / name, std::ios::binary) << text;
    return *this / name;
  }
};

inline std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ScriptedLink : public ObLink {
 public:
  explicit ScriptedLink(uint32_t kind = 3) { kind_ = kind; }
  uint32_t sendCommand(const std::string& request, uint32_t extraMs) override {
    std::string reply;
    return sendQuery(request, reply, extraMs);
  }
  uint32_t sendQuery(const std::string& request, std::string& reply, uint32_t) override {
    std::lock_guard<std::mutex> g(guard);
    requests.push_back(request);
    auto found = replies.find(request);
    if (found != replies.end()) {
      if (found->second.first == 0) reply = found->second.second;
      return found->second.first;
    }
    reply = defaultReply;
    return 0;
  }
  uint32_t open(const ObLinkParams*) override { return 0; }
  uint32_t close() override { return 0; }
  int abort() override { return 1; }

  std::mutex guard;
  std::vector<std::string> requests;
  std::map<std::string, std::pair<uint32_t, std::string>> replies;
  std::string defaultReply;
};

// The error-text file is read from the settings folder of its first use, so
// every test of one process that asks for an error text uses this folder.
// It is removed at exit by the process that made it (not by a child a test
// forks).
inline const std::string& errorTextFolder() {
  static const pid_t owner = ::getpid();
  static TempDir* dir = [] {
    auto* d = new TempDir;
    d->write("ICEError.ini",
             "[DTL ERROR]\n0=No script for this command.\n"
             "[DTLI ERROR]\n4=Target timed out.\n6=\n"
             "[WINSOCK ERROR]\n625=Socket refused.\n"
             "[COM ERROR]\n2=No link.\n");
    std::atexit([] {
      std::error_code ec;
      if (::getpid() == owner) std::filesystem::remove_all(dir->path(), ec);
    });
    return d;
  }();
  return dir->path();
}

}  // namespace velmora::driver::test
