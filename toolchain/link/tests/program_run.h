// For the tests that run the build's programs as a user does, in a folder
// of their own: files written and read whole, and a program run there with
// what it printed.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velmora::link::test {

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Runs a program of the build in `dir`; its exit status, and in `text` what
// it printed on either stream.
inline int run_program(const std::filesystem::path& dir, const std::string& program, const std::string& args,
                       std::string& text) {
    std::string exe = std::string(VELMORA_BUILD_DIR) + "/bin/" + program;
    std::string cmd = "cd '" + dir.string() + "' && '" + exe + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    text.clear();
    if (!p) return -1;
    for (int c; (c = std::fgetc(p)) != EOF;) text.push_back(static_cast<char>(c));
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace velmora::link::test
