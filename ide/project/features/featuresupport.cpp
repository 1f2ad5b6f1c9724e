// The helpers the two project features share.
#include "featuresupport.h"

#include <memory>
#include <mutex>

#include "fileregistry.h"
#include "files.h"
#include "projectfile.h"
#include "projectservices.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xinstall.h"
#include "xoutputbroker.h"
#include "xupath.h"
#include "xuxml.h"
#include "xustring.h"

namespace features {

std::string descriptionPath(const char* fileName) {
    const std::string path = velmora::platform::findInstallFile(installFolder(XFOLDER_CONFIG), fileName);
    // A folder of that name, or a file that cannot be read, is no description.
    return !path.empty() && XuFile::exists(path) ? path : std::string();
}

int loadDescription(XuXml& into, const std::string& path) {
    struct Parsed {
        std::string path;
        std::string bytes;
        bool caseSensitive;
        std::shared_ptr<const XuXml> document;
    };
    static std::mutex guard;
    static std::vector<Parsed> parsed;  // the last few descriptions read
    std::string bytes;
    if (!velmora::platform::readFile(path, bytes)) return into.load(path);
    std::lock_guard<std::mutex> lock(guard);
    for (const Parsed& p : parsed)
        if (p.path == path && p.caseSensitive == into.isCaseSensitive() && p.bytes == bytes) {
            into = *p.document;
            return 0;
        }
    const int result = into.load(path);
    if (result != 0) return result;
    std::erase_if(parsed, [&](const Parsed& p) { return p.path == path; });
    if (parsed.size() >= 4) parsed.erase(parsed.begin());
    parsed.push_back({path, std::move(bytes), into.isCaseSensitive(), std::make_shared<XuXml>(into)});
    return 0;
}

std::string currentCpuName() {
    CoreRef core;
    std::string name;
    core->getCpuRegistry()->getCurrentCpuName(name);
    return name;
}

void postOptionWarning(const std::string& text) {
    projectservices::post(projectservices::commandsRunning() ? "Command" : "Notice", text, 2);
}

void copyIfMissing(const std::string& source, const std::string& target, std::vector<CopyFailure>& failures) {
    if (XuFile::exists(target)) return;
    int error = 0;
    if (!velmora::platform::copyFile(source, target, false, &error)) failures.emplace_back(source, error);
}

void reportCopyFailures(const std::vector<CopyFailure>& failures) {
    if (failures.empty()) return;
    std::string text = "Unable to copy the following to the project directory:\n";
    for (const CopyFailure& f : failures) text += XuString::format("   %s [code: %d]\n", f.first.c_str(), f.second);
    CoreRef core;
    core->getOutputBroker()->post("Notice", text, 3);
}

bool isMember(FileRegistry* registry, const std::string& path) {
    if (!registry || !registry->isRegistered(path)) return false;
    File file = registry->getFile(path);
    return file.checkValid() && !file.isExternal();
}

void addMember(FileRegistry* registry, const std::string& path) {
    if (!registry) return;
    File file(path);
    registry->addFile(file, true);
}

std::vector<std::string> split(const std::string& text, const char* delimiters) {
    std::vector<std::string> pieces;
    XuString::tokenize(text, pieces, delimiters);
    return pieces;
}

}  // namespace features
