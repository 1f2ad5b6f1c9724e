// Benchmarks that debug a program build it as a user does: an Assembly
// Only project made and built by projtool in a folder of the benchmark's.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "process.h"

namespace benchproject {

// projtool run in <root>/work with its settings in <root>/user.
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
