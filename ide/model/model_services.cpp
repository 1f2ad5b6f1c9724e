// Services, switches and path helpers shared by the model classes.
#include "model_services.h"

#include <filesystem>
#include <mutex>

#include "files.h"
#include "folders.h"
#include "xoutputbroker.h"
#include "xpromptrouter.h"
#include "xupath.h"
#include "xustring.h"

XModelServices& XModelServices::get() {
    static XModelServices services;
    return services;
}

std::string XModelServices::getConfigDirectory() const {
    if (!configDirectory.empty()) return modelpath::folder(configDirectory);
    return modelpath::folder(velmora::platform::installSubdir("config"));
}

void XModelServices::post(const std::string& category, int kind, const std::string& text) const {
    // The UI and debugger threads post: one message at a time reaches the
    // broker and the output (recursive: a listener may post in turn).
    static std::recursive_mutex one_at_a_time;
    std::lock_guard<std::recursive_mutex> lock(one_at_a_time);
    if (broker) broker->post(category, text, kind);
    if (output) output(category, kind, text);
}

void XModelServices::showMessage(int kind, const std::string& text) const {
    if (promptRouter) promptRouter->showMessage(text, kind);
    else if (prompt) prompt(kind, text);
    else post("Notice", kOutputPlain, text + "\n");
}

bool& modelTypeCheckSwitch() {
    static bool on = false;
    return on;
}

namespace modelpath {

std::string slashes(std::string path) { return XuPath::toSlashes(path); }

std::string folder(const std::string& path) {
    std::string p = slashes(path);
    if (p.empty()) return p;
    return XuPath::addTrailingSeparator(p);
}

std::string directoryOf(const std::string& path) { return XuPath::directoryOf(slashes(path)); }

std::string fileNameOf(const std::string& path) { return XuPath::fileNameOf(slashes(path)); }

std::string baseNameOf(const std::string& path) { return XuPath::fileNameOf(slashes(path), true, false); }

std::string extensionOf(const std::string& path) { return XuPath::extensionOf(slashes(path)); }

bool isSameFile(const std::string& a, const std::string& b) {
    return folder(a) == folder(b) || XuPath::isSameFile(a, b);
}

bool isInstalledTargetFolder(const std::string& dir) {
    if (dir.empty()) return false;
    const std::string installed = folder(velmora::platform::installSubdir("targets"));
    if (isSameFile(dir, installed)) return true;
    // Below it: compare the real paths, so that "..", links and a second
    // spelling of the same folder do not hide an installed file.
    std::error_code ec;
    std::filesystem::path root = std::filesystem::weakly_canonical(installed, ec);
    if (ec) return false;
    std::filesystem::path path = std::filesystem::weakly_canonical(slashes(dir), ec);
    if (ec) return false;
    auto r = root.begin(), p = path.begin();
    for (; r != root.end() && !r->empty(); ++r, ++p)
        if (p == path.end() || *r != *p) return false;
    return true;
}

std::vector<std::string> listFiles(const std::string& dir, const std::string& ext) {
    std::vector<std::string> names;
    XuPath::listFiles(dir, "*" + ext, names, false);
    return names;
}

std::string resolve(const std::string& dir, const std::string& name) {
    std::string found = velmora::platform::findInstallFile(dir, name);
    return found.empty() ? folder(dir) + name : found;
}

}  // namespace modelpath

bool isValidFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}
