// Helpers shared by the platform tests: a temporary folder removed after
// the test, and paths of the helper programs the build makes.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::platform::test {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-plat-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    path_ = ::mkdtemp(buf.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A program or plug-in of the installation.
inline std::string binPath(const std::string& name) { return std::string(VELMORA_BUILD_DIR) + "/bin/" + name; }

// The platform tests' own child program and plug-in, built beside the tests.
inline std::string testBinPath(const std::string& name) { return std::string(VELMORA_BUILD_DIR) + "/tests/" + name; }

}  // namespace velmora::platform::test
