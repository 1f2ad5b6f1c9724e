// Helpers shared by the tests of every layer: temporary folders and the
// files in them, and paths of the helper programs the build makes.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// "<prefix>_<pid>_<test name>" below the temporary folder: a folder of its
// own for every running test, so that tests run at once never meet. A
// parameterised test's '/' becomes '_': one folder level, so that removing
// the folder leaves no parent behind.
inline std::filesystem::path perTestFolder(const std::string& prefix) {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  return std::filesystem::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()) + "_" + name);
}

// perTestFolder, emptied of what an earlier run left and created.
inline std::filesystem::path freshTestFolder(const std::string& prefix) {
  std::filesystem::path dir = perTestFolder(prefix);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Writes text as the whole content of the file at path; returns path.
inline std::string writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The whole content of a file ("" when it cannot be read).
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A temporary folder removed with the object, and files written into it.
class FileDir : public TempDir {
 public:
  using TempDir::path;
  std::string path(const std::string& name) const { return *this / name; }
  std::string write(const std::string& name, const std::string& text) const { return writeFile(path(name), text); }
  std::string writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string file = path(name);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
  }
};

// A program or plug-in of the installation.
inline std::string binPath(const std::string& name) { return std::string(VELMORA_BUILD_DIR) + "/bin/" + name; }

// The platform tests' own child program and plug-in, built beside the tests.
inline std::string testBinPath(const std::string& name) { return std::string(VELMORA_BUILD_DIR) + "/tests/" + name; }

}  // namespace velmora::platform::test
