// Services, switches and path helpers shared by the model classes.
#include "model_services.h"

#include <sys/stat.h>

#include "files.h"
#include "folders.h"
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
    if (output) output(category, kind, text);
}

void XModelServices::showMessage(int kind, const std::string& text) const {
    if (prompt)
        prompt(kind, text);
    else
        post("Notice", kOutputPlain, text + "\n");
}

bool& modelTypeCheckSwitch() {
    static bool on = false;
    return on;
}

namespace modelpath {

std::string slashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string folder(const std::string& path) {
    std::string p = slashes(path);
    if (p.empty()) return p;
    while (p.size() > 1 && p.back() == '/' && p[p.size() - 2] == '/') p.pop_back();
    if (p.back() != '/') p += '/';
    return p;
}

std::string directoryOf(const std::string& path) {
    std::string p = slashes(path);
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& path) {
    std::string p = slashes(path);
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string baseNameOf(const std::string& path) {
    std::string name = fileNameOf(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string extensionOf(const std::string& path) {
    std::string name = fileNameOf(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

bool isSameFile(const std::string& a, const std::string& b) {
    std::string fa = folder(a), fb = folder(b);
    if (fa == fb) return true;
    struct stat sa {}, sb {};
    if (stat(fa.c_str(), &sa) != 0 || stat(fb.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::vector<std::string> listFiles(const std::string& dir, const std::string& ext) {
    std::vector<std::string> names;
    std::vector<velmora::platform::DirEntry> entries;
    if (!velmora::platform::listDirectory(dir, entries)) return names;
    for (const auto& e : entries) {
        if (e.isDirectory) continue;
        if (XuString::equalsNoCase(extensionOf(e.name), ext)) names.push_back(e.name);
    }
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
