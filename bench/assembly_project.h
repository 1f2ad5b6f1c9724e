// Benchmarks that debug a program build it as a user does: an Assembly
// Only project made and built by projtool in a folder of the benchmark's.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <cstdlib>

#include "process.h"

namespace benchproject {

// An installation of the benchmark's own below the temporary folder: the
// data folders of the build linked, the named programs and plug-ins linked
// into its bin/, a "work" folder for the project and a "user" folder for the
// settings, which the process takes from now on. Its root.
inline std::filesystem::path makeInstallation(const std::string& name, const std::vector<std::string>& programs) {
    namespace fs = std::filesystem;
    const std::string build = VELMORA_BUILD_DIR;
    const fs::path root = fs::temp_directory_path() / (name + "_bench_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "work");
    for (const char* sub : {"config", "targets", "debugTools", "include", "lib", "src"})
        if (fs::exists(build + "/" + sub)) fs::create_directory_symlink(build + "/" + sub, root / sub);
    for (const std::string& program : programs)
        if (fs::exists(build + "/bin/" + program))
            fs::create_symlink(build + "/bin/" + program, root / "bin" / program);
    ::setenv("VELMORA_CONFIG_HOME", (root / "user").c_str(), 1);
    ::setenv("VELMORA_HOME", root.c_str(), 1);
    return root;
}

// projtool run in the folder "work" below root, its settings in "user".
inline bool projtool(const std::filesystem::path& root, const std::vector<std::string>& args) {
    velmora::platform::SpawnOptions options;
    options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/projtool"};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.workDir = (root / "work").string();
    options.environment = {"VELMORA_CONFIG_HOME=" + (root / "user").string()};
    return velmora::platform::runProcess(options, 120000).status.code == 0;
}

// The project <name> for the VexaR26 with the one source <file>, built.
inline bool buildAssemblyProject(const std::filesystem::path& root, const std::string& name, const std::string& file,
                                 const std::string& source) {
    if (!projtool(root, {"new", name, "Assembly Only", "Executable", "VexaR26"})) return false;
    const std::filesystem::path project = root / "work" / (name + ".velmoraproj");
    std::ifstream in(project);
    std::string xml((std::istreambuf_iterator<char>(in)), {});
    in.close();
    const std::size_t at = xml.find("<files>\n");
    if (at == std::string::npos) return false;
    xml.insert(at + 8, "<file filter-key=\"\">" + file + "</file>\n");
    std::ofstream(project) << xml;
    std::ofstream(root / "work" / file) << source;
    return projtool(root, {"build", name + ".velmoraproj"});
}

}  // namespace benchproject
