// Helpers shared by the formats tests: folders for the files a test writes
// and the files in them.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace formatstest {

// "<prefix>_<pid>_<test name>" below the temporary folder: a folder of its
// own for every running test, so that tests run at once never meet.
inline std::filesystem::path perTestFolder(const std::string& prefix) {
    return std::filesystem::temp_directory_path() /
           (prefix + "_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
class FileDir : public velmora::platform::test::TempDir {
public:
    using TempDir::path;
    std::string path(const std::string& name) const { return *this / name; }
    std::string write(const std::string& name, const std::string& text) const {
        return writeFile(path(name), text);
    }
    std::string writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::string file = path(name);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file;
    }
};

}  // namespace formatstest
