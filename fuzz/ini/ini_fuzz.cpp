// Fuzz target: INI files as the IDE and the drivers read them, and the key
// store that stands in for the registry (an INI file too). The text parses
// into a document that answers every section and key; what the document
// writes must parse into the same document again (a report and an abort
// otherwise), also after an edit. The file is then read through the
// per-call profile functions, the IDE's settings helper and the key store.
// The same text is also read line by line in each of the line forms (every
// line must come back as the form describes it) and through the readers'
// cuts (what a reader gets must fit its buffer and be a cut of the file's
// own names and values).
#include <cctype>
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

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

// Each line comes back once, in order, as its form says: a workspace entry
// is its line split at the first '=', a header its line without the first
// and last character; a key line's key is a name and its value holds no
// comment and no blanks at its ends.
void checkLines(const std::string& text) {
    using velmora::formats::IniDialect;
    using velmora::formats::IniLine;
    std::vector<std::string> pieces;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string::npos ? text.size() : lf;
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const bool lastOpen = !text.empty() && text.back() != '\n';
    for (IniDialect dialect : {IniDialect::Workspace, IniDialect::KeyValues}) {
        std::size_t at = 0;
        velmora::formats::readIniLines(text, dialect, [&](const IniLine& line) {
            if (at >= pieces.size()) fail("a line more than the text holds", text);
            std::string piece = pieces[at];
            const bool open = lastOpen && at + 1 == pieces.size();
            ++at;
            if (!piece.empty() && piece.back() == '\r') piece.pop_back();
            if (dialect == IniDialect::Workspace) {
                switch (line.kind) {
                    case IniLine::Kind::Section:
                        if (piece.empty() || piece[0] != '[' ||
                            line.name != (piece.size() < 2 ? std::string() : piece.substr(1, piece.size() - 2)))
                            fail("a workspace header is not its line", text);
                        break;
                    case IniLine::Kind::Entry:
                        if (line.name.find('=') != std::string::npos || line.name + "=" + line.value != piece ||
                            piece[0] == '[')
                            fail("a workspace entry is not its line", text);
                        break;
                    case IniLine::Kind::None:
                        if (piece.find('=') != std::string::npos || (!piece.empty() && piece[0] == '['))
                            fail("a workspace line is lost", text);
                        break;
                    case IniLine::Kind::Bad: fail("a workspace line is bad", text);
                }
                return;
            }
            if (open && line.kind != IniLine::Kind::Bad) fail("a key line without its end is taken", text);
            if (line.kind != IniLine::Kind::Entry) return;
            const std::string& k = line.name;
            if (k.empty() || !std::isalpha(static_cast<unsigned char>(k[0]))) fail("a key is no name", text);
            for (char c : k)
                if (!std::isalnum(static_cast<unsigned char>(c))) fail("a key is no name", text);
            const std::string& v = line.value;
            if (v.find(';') != std::string::npos || v.find('\n') != std::string::npos ||
                (!v.empty() && (isBlankChar(v.front()) || isBlankChar(v.back()))))
                fail("a key's value holds more than its value", text);
            if (piece.find(k) == std::string::npos || piece.find(v) == std::string::npos)
                fail("a key line gives what it does not hold", text);
        });
        if (at != pieces.size()) fail("a line of the text is not read", text);
    }
}

// What a reader's cut gives fits its buffer and is a cut of what the
// document holds.
void checkCuts(const IniFile& ini, const std::vector<std::string>& sections) {
    namespace vf = velmora::formats;
    for (const vf::ProfileCut& cut : {vf::kSettingsHelperCut, vf::kDriverSettingsCut}) {
        for (const std::string& section : sections) {
            const std::vector<std::string> all = cut.duplicateKeys ? ini.keyList(section) : ini.keyNames(section);
            const std::vector<std::string> names = vf::profileReadKeyNames(ini, section, cut);
            std::size_t used = 1;
            for (std::size_t i = 0; i < names.size(); ++i) {
                used += names[i].size() + 1;
                if (i >= all.size() || all[i].compare(0, names[i].size(), names[i]) != 0 ||
                    (cut.names == vf::ProfileCut::NameList::WholeNames && names[i] != all[i]))
                    fail("a name list is not a cut of the section's names", section);
            }
            if (used > cut.buffer) fail("a name list passes its buffer", section);
            for (const std::string& key : all) {
                std::string value;
                std::string whole;
                const bool found = vf::profileReadText(ini, section, key, "default", value, cut);
                ini.getString(section, key, whole);
                if (found ? value.size() >= cut.buffer || whole.compare(0, value.size(), value) != 0
                          : value != "default")
                    fail("a value is not a cut of the key's value", key);
                break;
            }
        }
    }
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
    checkLines(text);
    IniFile ini = IniFile::parse(text);
    checkRoundTrip(ini);
    const std::vector<std::string> sections = ini.sectionNames();
    checkCuts(ini, sections);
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
