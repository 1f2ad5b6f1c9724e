// The INI profile engine; see ini.h.
#include "ini.h"

#include "filelock.h"
#include "files.h"

#include <cctype>
#include <cstdint>
#include <mutex>

namespace velmora::formats {

using platform::FolderLock;
using platform::readFile;
using platform::writeFileAtomic;

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string unquote(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

bool validSectionName(const std::string& s) {
    return !s.empty() && !hasLineBreak(s) && s.find(']') == std::string::npos && trim(s) == s;
}

bool validKeyName(const std::string& s) {
    return !s.empty() && !hasLineBreak(s) && s.find('=') == std::string::npos && s[0] != '[' && s[0] != ';' &&
           trim(s) == s;
}

void appendUnique(std::vector<std::string>& list, const std::string& name) {
    for (const auto& n : list)
        if (equalsNoCase(n, name)) return;
    list.push_back(name);
}

// Serialises the writing profile operations of this process; the folder lock
// serialises them against other processes.
std::mutex& profileMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

IniFile IniFile::parse(const std::string& text) {
    IniFile ini;
    ini.sections_.push_back(Section{});  // lines before the first header
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(pos, end - pos);
        pos = end + 1;
        // Every CR before the LF belongs to the line end: a CR kept in the line
        // would read as the line end once the document is written with LF.
        while (!raw.empty() && raw.back() == '\r') raw.pop_back();

        std::string t = trim(raw);
        if (!t.empty() && t[0] == '[') {
            auto close = t.rfind(']');
            if (close != std::string::npos) {
                Section s;
                s.name = trim(t.substr(1, close - 1));
                s.hasHeader = true;
                s.lines.push_back(Line{raw, {}, {}});
                ini.sections_.push_back(std::move(s));
                continue;
            }
        }
        // Comments and broken headers are kept as they are but are no entries.
        Line line{raw, {}, {}};
        if (!t.empty() && t[0] != ';' && t[0] != '[') {
            auto eq = t.find('=');
            std::string key = trim(t.substr(0, eq));
            if (!key.empty()) {
                line.key = key;
                line.value = eq == std::string::npos ? std::string() : unquote(trim(t.substr(eq + 1)));
            }
        }
        ini.sections_.back().lines.push_back(std::move(line));
    }
    return ini;
}

std::vector<std::string> IniFile::sectionLines(const std::string& section) const {
    std::vector<std::string> out;
    const Section* s = findSection(section);
    if (!s) return out;
    for (size_t i = s->hasHeader ? 1 : 0; i < s->lines.size(); ++i) {
        const std::string t = trim(s->lines[i].raw);
        if (!t.empty() && t[0] != ';') out.push_back(s->lines[i].raw);
    }
    return out;
}

bool IniFile::setSectionLines(const std::string& section, const std::vector<std::string>& lines) {
    if (!validSectionName(section)) return false;
    for (const std::string& line : lines) {
        if (hasLineBreak(line)) return false;
        const std::string t = trim(line);
        if (!t.empty() && t[0] == '[' && t.find(']') != std::string::npos) return false;
    }
    if (!findSection(section)) addSection(section);
    Section* s = findSection(section);
    if (!s) return false;
    s->lines.resize(s->hasHeader ? 1 : 0);
    for (const std::string& line : lines) {
        Line entry{line, {}, {}};
        const std::string t = trim(line);
        if (!t.empty() && t[0] != ';') {
            auto eq = t.find('=');
            entry.key = trim(t.substr(0, eq));
            if (!entry.key.empty())
                entry.value = eq == std::string::npos ? std::string() : unquote(trim(t.substr(eq + 1)));
        }
        s->lines.push_back(std::move(entry));
    }
    return true;
}

bool IniFile::load(const std::string& path) {
    std::string text;
    bool ok = readFile(path, text);
    *this = parse(text);
    return ok;
}

std::string IniFile::text() const {
    std::string out;
    for (const auto& s : sections_)
        for (const auto& l : s.lines) {
            out += l.raw;
            out += '\n';
        }
    return out;
}

bool IniFile::save(const std::string& path, std::string* error) const { return writeFileAtomic(path, text(), error); }

IniFile::Section* IniFile::findSection(const std::string& name) {
    for (auto& s : sections_)
        if (s.hasHeader && equalsNoCase(s.name, name)) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const std::string& name) const {
    return const_cast<IniFile*>(this)->findSection(name);
}

bool IniFile::hasSection(const std::string& section) const { return findSection(section) != nullptr; }

bool IniFile::getString(const std::string& section, const std::string& key, std::string& out) const {
    // Duplicate sections read as one: the first matching key in file order wins.
    for (const auto& s : sections_) {
        if (!s.hasHeader || !equalsNoCase(s.name, section)) continue;
        for (const auto& l : s.lines)
            if (!l.key.empty() && equalsNoCase(l.key, key)) {
                out = l.value;
                return true;
            }
    }
    return false;
}

bool IniFile::addSection(const std::string& section) {
    if (!validSectionName(section)) return false;
    if (findSection(section)) return true;
    if (sections_.empty()) sections_.push_back(Section{});
    // A blank line between the previous content and the new section.
    Section& last = sections_.back();
    if (!last.lines.empty() && !trim(last.lines.back().raw).empty()) last.lines.push_back(Line{"", {}, {}});
    Section s;
    s.name = section;
    s.hasHeader = true;
    s.lines.push_back(Line{"[" + section + "]", {}, {}});
    sections_.push_back(std::move(s));
    return true;
}

bool IniFile::setString(const std::string& section, const std::string& key, const std::string& value) {
    if (!validSectionName(section) || !validKeyName(key) || hasLineBreak(value)) return false;
    for (auto& s : sections_) {
        if (!s.hasHeader || !equalsNoCase(s.name, section)) continue;
        for (auto& l : s.lines)
            if (!l.key.empty() && equalsNoCase(l.key, key)) {
                l.raw = l.key + "=" + value;
                l.value = unquote(trim(value));
                return true;
            }
    }
    addSection(section);
    Section* s = findSection(section);
    // After the section's last non-blank line, so blank separators stay at the end.
    size_t at = s->lines.size();
    while (at > 1 && trim(s->lines[at - 1].raw).empty()) --at;
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at),
                    Line{key + "=" + value, key, unquote(trim(value))});
    return true;
}

bool IniFile::removeKey(const std::string& section, const std::string& key) {
    bool removed = false;
    for (auto& s : sections_) {
        if (!s.hasHeader || !equalsNoCase(s.name, section)) continue;
        for (size_t i = 0; i < s.lines.size();) {
            if (!s.lines[i].key.empty() && equalsNoCase(s.lines[i].key, key)) {
                s.lines.erase(s.lines.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            } else {
                ++i;
            }
        }
    }
    return removed;
}

bool IniFile::removeSection(const std::string& section) {
    bool removed = false;
    for (size_t i = 0; i < sections_.size();) {
        if (sections_[i].hasHeader && equalsNoCase(sections_[i].name, section)) {
            sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
            // The blank separator before a removed last section goes with it.
            if (i == sections_.size() && i > 0) {
                auto& lines = sections_[i - 1].lines;
                while (lines.size() > (sections_[i - 1].hasHeader ? 1u : 0u) && trim(lines.back().raw).empty())
                    lines.pop_back();
            }
        } else {
            ++i;
        }
    }
    return removed;
}

std::vector<std::string> IniFile::sectionNames() const {
    std::vector<std::string> names;
    for (const auto& s : sections_)
        if (s.hasHeader) appendUnique(names, s.name);
    return names;
}

std::vector<std::string> IniFile::keyNames(const std::string& section) const {
    std::vector<std::string> names;
    for (const auto& s : sections_) {
        if (!s.hasHeader || !equalsNoCase(s.name, section)) continue;
        for (const auto& l : s.lines)
            if (!l.key.empty()) appendUnique(names, l.key);
    }
    return names;
}

std::vector<std::string> IniFile::keyList(const std::string& section) const {
    std::vector<std::string> names;
    for (const auto& s : sections_) {
        if (!s.hasHeader || !equalsNoCase(s.name, section)) continue;
        for (const auto& l : s.lines)
            if (!l.key.empty()) names.push_back(l.key);
    }
    return names;
}

int profileIntOf(const std::string& value) {
    size_t i = 0;
    while (i < value.size() && isBlank(value[i])) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    uint32_t n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        n = n * 10u + static_cast<uint32_t>(value[i] - '0');
    if (negative) n = 0u - n;
    return static_cast<int>(n);
}

// The batch of this thread, when one is open.
thread_local ProfileBatch* currentBatch = nullptr;

// The document the profile functions of this thread read: the open batch's
// when it is of this file, else the file as it is now (loaded into spare).
const IniFile& readable(const std::string& path, IniFile& spare) {
    if (currentBatch && currentBatch->path() == path) return currentBatch->document();
    spare.load(path);
    return spare;
}

bool profileGetString(const std::string& path, const std::string& section, const std::string& key, std::string& out) {
    IniFile spare;
    return readable(path, spare).getString(section, key, out);
}

int profileGetInt(const std::string& path, const std::string& section, const std::string& key, int def) {
    std::string v;
    if (!profileGetString(path, section, key, v) || v.empty()) return def;
    return profileIntOf(v);
}

bool profileUpdate(const std::string& path, const std::function<bool(IniFile&)>& change) {
    if (currentBatch && currentBatch->path() == path) return currentBatch->change(change);
    std::lock_guard<std::mutex> g(profileMutex());
    FolderLock lock(path);
    IniFile ini;
    ini.load(path);
    if (!change(ini)) return false;
    return ini.save(path);
}

bool profileWriteString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
    return profileUpdate(path, [&](IniFile& ini) { return ini.setString(section, key, value); });
}

bool profileDeleteKey(const std::string& path, const std::string& section, const std::string& key) {
    bool absent = false;
    bool ok = profileUpdate(path, [&](IniFile& ini) {
        if (ini.removeKey(section, key)) return true;
        absent = true;
        return false;
    });
    return ok || absent;
}

std::vector<std::string> profileSectionLines(const std::string& path, const std::string& section) {
    IniFile spare;
    return readable(path, spare).sectionLines(section);
}

bool profileWriteSectionLines(const std::string& path, const std::string& section,
                              const std::vector<std::string>& lines) {
    return profileUpdate(path, [&](IniFile& ini) { return ini.setSectionLines(section, lines); });
}

bool profileDeleteSection(const std::string& path, const std::string& section) {
    bool absent = false;
    bool ok = profileUpdate(path, [&](IniFile& ini) {
        if (ini.removeSection(section)) return true;
        absent = true;
        return false;
    });
    return ok || absent;
}

std::vector<std::string> profileSectionNames(const std::string& path) {
    IniFile spare;
    return readable(path, spare).sectionNames();
}

std::vector<std::string> profileKeyNames(const std::string& path, const std::string& section) {
    IniFile spare;
    return readable(path, spare).keyNames(section);
}

std::vector<std::string> profileKeyList(const std::string& path, const std::string& section) {
    IniFile spare;
    return readable(path, spare).keyList(section);
}

// ---------------------------------------------------------------------------
// ProfileBatch

ProfileBatch::ProfileBatch(std::string path) : path_(std::move(path)) {
    if (currentBatch) return;  // an inner batch adds nothing to the open one
    document_.load(path_);
    initial_ = document_;
    currentBatch = this;
}

ProfileBatch::~ProfileBatch() {
    if (currentBatch != this) return;
    currentBatch = nullptr;
    if (!changed_) return;
    // The sections the batch changed go into the file as it is now, under the
    // writers' lock: what another writer changed meanwhile in other sections
    // stays.
    profileUpdate(path_, [this](IniFile& now) {
        for (const std::string& name : initial_.sectionNames())
            if (!document_.hasSection(name)) now.removeSection(name);
        for (const std::string& name : document_.sectionNames()) {
            std::vector<std::string> lines = document_.sectionLines(name);
            if (initial_.hasSection(name) && initial_.sectionLines(name) == lines) continue;
            // A section rewritten in its place keeps the blank line before the
            // next; a new one goes at the end, after a blank line of its own.
            const std::vector<std::string> names = now.sectionNames();
            if (now.hasSection(name) && !names.empty() && !equalsNoCase(names.back(), name))
                lines.push_back(std::string());
            now.setSectionLines(name, lines);
        }
        return true;
    });
}

bool ProfileBatch::change(const std::function<bool(IniFile&)>& edit) {
    // As a write of its own would: a change that answers false leaves the
    // document as it was.
    IniFile copy = document_;
    if (!edit(copy)) return false;
    document_ = std::move(copy);
    changed_ = true;
    return true;
}

// ---------------------------------------------------------------------------
// The readers' cuts

namespace {

std::vector<std::string> cutList(std::vector<std::string> all, const ProfileCut& cut) {
    std::vector<std::string> names;
    if (cut.names == ProfileCut::NameList::WholeNames) {
        std::size_t used = 1;  // the list's closing empty text
        for (std::string& n : all) {
            if (used + n.size() + 1 > cut.buffer) break;
            used += n.size() + 1;
            names.push_back(std::move(n));
        }
        return names;
    }
    // Each name with its terminator, the list's own terminator at the end; a
    // name that no longer fits is cut.
    std::size_t room = cut.buffer - 1;
    for (std::string& n : all) {
        if (room <= 1) break;
        if (n.size() + 1 > room) n.resize(room - 1);
        room -= n.size() + 1;
        names.push_back(std::move(n));
    }
    return names;
}

}  // namespace

bool profileReadText(const IniFile& doc, const std::string& section, const std::string& key, const std::string& def,
                     std::string& value, const ProfileCut& cut) {
    std::string v;
    if (section.empty() || key.empty() || !doc.getString(section, key, v)) {
        value = def;
        return false;
    }
    if (v.size() > cut.buffer - 1) v.resize(cut.buffer - 1);
    if (v.empty() || v == kMissingValueMarker) {
        value = def;
        return false;
    }
    value = v;
    return true;
}

bool profileReadText(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& def, std::string& value, const ProfileCut& cut) {
    if (section.empty() || key.empty()) {
        value = def;
        return false;
    }
    IniFile spare;
    return profileReadText(readable(path, spare), section, key, def, value, cut);
}

std::vector<std::string> profileReadKeyNames(const IniFile& doc, const std::string& section, const ProfileCut& cut) {
    if (section.empty()) return {};
    return cutList(cut.duplicateKeys ? doc.keyList(section) : doc.keyNames(section), cut);
}

std::vector<std::string> profileReadKeyNames(const std::string& path, const std::string& section,
                                             const ProfileCut& cut) {
    if (section.empty()) return {};
    IniFile spare;
    return profileReadKeyNames(readable(path, spare), section, cut);
}

std::vector<std::string> profileReadSectionNames(const std::string& path, const ProfileCut& cut) {
    IniFile spare;
    return cutList(readable(path, spare).sectionNames(), cut);
}

// ---------------------------------------------------------------------------
// Lines of the other INI forms

namespace {

IniLine workspaceLine(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    IniLine out;
    if (!line.empty() && line[0] == '[') {
        out.kind = IniLine::Kind::Section;
        if (line.size() >= 2) out.name = line.substr(1, line.size() - 2);
        return out;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return out;
    out.kind = IniLine::Kind::Entry;
    out.name = line.substr(0, eq);
    out.value = line.substr(eq + 1);
    return out;
}

// A line without its LF; a last line without one is bad.
IniLine keyValueLine(std::string line, bool terminated) {
    IniLine out;
    if (!terminated) {
        out.kind = IniLine::Kind::Bad;
        return out;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t semi = line.find(';');
    if (semi != std::string::npos) line.erase(semi);
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return out;
    std::string k = line.substr(0, eq);
    const std::size_t b = k.find_first_not_of(" \t");
    if (b == std::string::npos || eq == 0) return out;
    const std::size_t e = k.find_last_not_of(" \t");
    k = k.substr(b, e - b + 1);
    bool identifier = std::isalpha(static_cast<unsigned char>(k[0])) != 0;
    for (char c : k) identifier = identifier && std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (!identifier) {
        out.kind = IniLine::Kind::Bad;
        return out;
    }
    std::string v = line.substr(eq + 1);
    const std::size_t vb = v.find_first_not_of(" \t");
    const std::size_t ve = v.find_last_not_of(" \t");
    out.kind = IniLine::Kind::Entry;
    out.name = k;
    out.value = vb == std::string::npos ? "" : v.substr(vb, ve - vb + 1);
    return out;
}

}  // namespace

void readIniLines(std::string_view text, IniDialect dialect, const std::function<void(const IniLine&)>& line) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        std::string body(text.substr(start, end - start));
        line(dialect == IniDialect::Workspace ? workspaceLine(std::move(body))
                                              : keyValueLine(std::move(body), lf != std::string_view::npos));
        start = end + 1;
    }
}

}  // namespace velmora::formats
