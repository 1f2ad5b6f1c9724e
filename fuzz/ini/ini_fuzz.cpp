// Fuzz target: INI files as the IDE and the drivers read them, and the key
// store that stands in for the registry (an INI file too). The text parses
// into a document that answers every section and key; what the document
// writes must parse into the same document again (a report and an abort
// otherwise), also after an edit. The file is then read through the
// per-call profile functions, the IDE's settings helper and the key store.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ini.h"
#include "keystore.h"
#include "xuinifile.h"

using velmora::formats::IniFile;

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "ini: %s:\n%s\n", what, text.c_str());
    std::abort();
}

// Every value of the document, in the order of its sections and keys.
std::vector<std::string> contents(const IniFile& ini) {
    std::vector<std::string> out;
    for (const std::string& section : ini.sectionNames()) {
        out.push_back("[" + section + "]");
        for (const std::string& key : ini.keyList(section)) {
            std::string value;
            ini.getString(section, key, value);
            out.push_back(key + "=" + value);
        }
    }
    return out;
}

void checkRoundTrip(const IniFile& ini) {
    const std::string once = ini.text();
    const IniFile again = IniFile::parse(once);
    if (again.text() != once) fail("the written text parses into other text", once);
    if (contents(again) != contents(ini)) fail("the written text parses into other values", once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    IniFile ini = IniFile::parse(text);
    checkRoundTrip(ini);
    const std::vector<std::string> sections = ini.sectionNames();
    if (!sections.empty()) {
        const std::string& section = sections.front();
        std::vector<std::string> keys = ini.keyNames(section);
        if (!keys.empty()) {
            std::string value;
            ini.getString(section, keys.back(), value);
            ini.setString(section, keys.back(), value + " changed");
            ini.removeKey(section, keys.front());
        }
        ini.setString(section, "added", "value");
        ini.addSection(section + " new");
        ini.removeSection(sections.back());
        checkRoundTrip(ini);
    }

    // The per-call functions read the whole file at every call: one value of
    // each section is enough to reach them.
    const std::string path = velmora::fuzz::writeFile("f.ini", text);
    for (const std::string& section : velmora::formats::profileSectionNames(path))
        for (const std::string& key : velmora::formats::profileKeyList(path, section)) {
            (void)velmora::formats::profileGetInt(path, section, key, -1);
            break;
        }
    XuIniFile settings(path);
    std::vector<std::string> names;
    settings.getSectionNames(names);
    for (const std::string& section : names) {
        std::vector<std::string> keys;
        settings.getKeyNames(section, keys);
        if (keys.empty()) continue;
        std::string value;
        settings.readString(section, keys.front(), "", value);
        (void)settings.readInt(section, keys.back(), 0);
    }

    // The key store's sections name keys below a root.
    velmora::formats::KeyStore store(path);
    const std::string rootName = "HKEY_CURRENT_USER\\";
    for (const std::string& section : names) {
        if (section.size() <= rootName.size() || section.compare(0, rootName.size(), rootName) != 0) continue;
        const std::string key = section.substr(rootName.size());
        using velmora::formats::KeyRoot;
        for (const std::string& name : store.valueNames(KeyRoot::CurrentUser, key)) {
            std::string textValue;
            uint32_t number = 0;
            (void)store.valueType(KeyRoot::CurrentUser, key, name);
            store.getText(KeyRoot::CurrentUser, key, name, textValue);
            store.getNumber(KeyRoot::CurrentUser, key, name, number);
        }
        (void)store.subKeys(KeyRoot::CurrentUser, key);
    }
    velmora::fuzz::clearScratch();
    return 0;
}
