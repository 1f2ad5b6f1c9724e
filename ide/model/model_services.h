// What the model needs of the rest of the IDE, in one place.
//
// The core configuration owns the registries of the model and the output
// broker; the model reaches them only through XModelServices, which the core
// configuration (or a test) fills in. Messages go to the output sink by
// category and kind, as the output broker files them. The type-check switch
// and the small path and name helpers that every model class shares live here
// too.
#pragma once
#include <functional>
#include <string>
#include <vector>

class XCpuRegistry;
class XtTargetRegistry;
class XDebugToolRegistry;
class XOutputBroker;
class XPromptRouter;

// Output kinds of the output broker.
enum { kOutputPlain = 1, kOutputError = 3 };

struct XModelServices {
    // The installation's configuration folder, with a trailing '/'. Empty:
    // the platform's installation folder "config".
    std::string configDirectory;
    XCpuRegistry* cpuRegistry = nullptr;
    XtTargetRegistry* targetRegistry = nullptr;
    XDebugToolRegistry* debugToolRegistry = nullptr;
    // The output broker and prompt router of the core configuration; when
    // set, messages and prompts go there.
    XOutputBroker* broker = nullptr;
    XPromptRouter* promptRouter = nullptr;
    // Receives every message as well: category ("Notice", "Error", "ERROR", ""),
    // kind (1 plain, 3 error) and the text as posted.
    std::function<void(const std::string&, int, const std::string&)> output;
    // Shows a message to the user (the prompt router); kind 0 information.
    // Without one the text goes to "Notice" as plain output.
    std::function<void(int, const std::string&)> prompt;

    static XModelServices& get();
    std::string getConfigDirectory() const;
    void post(const std::string& category, int kind, const std::string& text) const;
    void showMessage(int kind, const std::string& text) const;
};

// The one switch under which refused typed accesses are reported. Off, and
// nothing in the IDE turns it on.
bool& modelTypeCheckSwitch();

namespace modelpath {
// '\' becomes '/'.
std::string slashes(std::string path);
// Normal form of a folder: slashes, one trailing '/'.
std::string folder(const std::string& path);
// The folder part of a path, with its trailing '/' ("" when none).
std::string directoryOf(const std::string& path);
// The last component, with its extension.
std::string fileNameOf(const std::string& path);
// The last component without its extension.
std::string baseNameOf(const std::string& path);
// The extension with its dot ("" when none).
std::string extensionOf(const std::string& path);
// True when both name the same existing folder or file, or are equal texts.
bool isSameFile(const std::string& a, const std::string& b);
// Names of the files in folder whose extension equals ext ignoring case, in
// byte order of the names.
std::vector<std::string> listFiles(const std::string& folder, const std::string& ext);
// folder + name when it exists, else a case-insensitive match in the folder,
// else folder + name.
std::string resolve(const std::string& folder, const std::string& name);
// True for the installation's targets folder and the folders below it: the
// targets installed with the product, which the IDE never rewrites.
bool isInstalledTargetFolder(const std::string& folder);
}  // namespace modelpath

// A name that becomes a file name (target, debug tool): not empty, no '/' or
// '\', not "." or "..".
bool isValidFileName(const std::string& name);
