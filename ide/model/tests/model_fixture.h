// Shared set-up of the model tests: the shipped installation data and a
// capture of the messages the model posts.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "model_services.h"

struct PostedMessage {
    std::string category;
    int kind;
    std::string text;
};

// The installation folder the tests run in (the build tree), or the source
// tree's data when run outside CTest.
inline std::string installFolder(const std::string& sub) {
    const char* home = std::getenv("VELMORA_HOME");
    if (home && *home) return std::string(home) + "/" + sub + "/";
    if (sub == "config") return std::string(VELMORA_SOURCE_DIR) + "/config/";
    return std::string(VELMORA_SOURCE_DIR) + "/config/" + sub + "/";
}

// A temporary folder removed with the object.
struct TempFolder {
    std::string path;
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "modelXXXXXX").string();
        path = mkdtemp(tmpl.data());
        path += "/";
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

// Points the model at the shipped configuration and records its messages.
struct ModelEnvironment {
    std::vector<PostedMessage> posted;
    ModelEnvironment() {
        auto& s = XModelServices::get();
        s = XModelServices{};
        s.configDirectory = installFolder("config");
        s.output = [this](const std::string& c, int k, const std::string& t) { posted.push_back({c, k, t}); };
    }
    ~ModelEnvironment() { XModelServices::get() = XModelServices{}; }
    bool saw(const std::string& text) const {
        for (const auto& m : posted)
            if (m.text.find(text) != std::string::npos) return true;
        return false;
    }
};
