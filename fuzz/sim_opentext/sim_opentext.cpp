// Fuzz target: the open text of the simulator driver, read into its folder
// and keys, and the names derived from them. The folder is what stands
// before the first "|", with "\" read as "/"; a key's value never holds a
// "|"; a ".dll" library name becomes ".so"; a model name is its file name
// without the extension. Any other result is a fault (a report and an
// abort).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "opentext.h"

using namespace velmora::simdriver;

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "sim_opentext: %s: \"%s\"\n", what, text.c_str());
    std::abort();
}

bool endsWithDll(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".dll";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SimOpenText t = parseOpenText(text);
    const size_t bar = text.find('|');
    std::string folder = bar == std::string::npos ? "" : text.substr(0, bar);
    for (char& c : folder)
        if (c == '\\') c = '/';
    if (t.folder != folder) fail("the folder is not the text before the first bar", text);
    if (t.simCore.find('|') != std::string::npos || t.simUart.find('|') != std::string::npos)
        fail("a value runs past a bar", text);
    if (!t.simCore.empty() && text.find(t.simCore, bar == std::string::npos ? 0 : bar) == std::string::npos)
        fail("the library name is not in the keys", text);

    const std::string library = simulatorLibraryName(t);
    if (endsWithDll(t.simCore)) {
        if (library != t.simCore.substr(0, t.simCore.size() - 4) + ".so") fail("a .dll name did not become .so", text);
    } else if (library != t.simCore) {
        fail("a library name changed", text);
    }
    const std::string model = modelNameOf(t.simUart);
    if (t.simUart.compare(0, model.size(), model) != 0) fail("a model name is not its file name's start", text);
    if (simulatorFolder(t).empty()) fail("no folder to load from", text);
    return 0;
}
