// The workspace file format and the workspace tree.
#include "persistence.h"

#include <algorithm>
#include <cstdlib>

#include "bookmarkmap.h"
#include "files.h"
#include "ini.h"
#include "project.h"
#include "uiproject.h"
#include "xupath.h"
#include "xustring.h"

namespace vf = velmora::formats;
namespace vp = velmora::platform;

namespace {

// readNode() recognises child entries by comparing the first 9 characters, the length of this
// prefix, so both must change together. A value whose own key starts like this would be read back
// as a child.
constexpr const char* kChildKey = "ptn_Child";
// An even number, so each full piece holds 125 whole bytes at two letters a byte.
constexpr std::size_t kPiece = 250;
// Deeper trees than this are no layout of ours.
constexpr int kMaxDepth = 64;

}  // namespace

// ---------------------------------------------------------------------------
// PersistanceStrategy

PersistanceStrategy::PersistanceStrategy(std::string path) : m_path(std::move(path)) {}

// The result of this late flush() is lost. A caller that needs to know whether saving worked must
// call flush() itself.
PersistanceStrategy::~PersistanceStrategy() {
    if (!m_flushed) flush();
}

// The path {"Main", "Left"} becomes the section "Main.Left". A dot inside a node's name would
// therefore look like another level, which is why load() skips such children.
std::string PersistanceStrategy::sectionName(const NodePath& node) { return XuString::join(node, "."); }

// operator[] also creates a missing section, so a node without values or children is still written
// and found again on loading.
bool PersistanceStrategy::clearNode(const NodePath& node) {
    m_sections[sectionName(node)].clear();
    return true;
}

// A "DocPathName" value is stored relative to a folder taken from the active project. Without a
// project, or when no relative form comes back, it is stored as given. readNode() returns the
// stored form and does not make it absolute again.
bool PersistanceStrategy::writeValue(const NodePath& node, const std::string& key, const std::string& value) {
    std::string stored = value;
    if (key == "DocPathName") {
        if (Project* project = activeProject()) {
            const std::string folder = XuPath::directoryOf(project->getDirectory(true), false);
            const std::string relative = XuPath::makeRelative(XuPath::canonical(value), folder);
            if (!relative.empty()) stored = relative;
        }
    }
    m_sections[sectionName(node)][key] = stored;
    return true;
}

// Numbers children from 1 and does not remove higher numbers from an earlier, longer list;
// PersistentTreeNode::save() calls clearNode() first for that reason.
bool PersistanceStrategy::writeChildren(const NodePath& node, const std::vector<std::string>& names) {
    auto& section = m_sections[sectionName(node)];
    for (std::size_t i = 0; i < names.size(); ++i) section[kChildKey + std::to_string(i + 1)] = names[i];
    return true;
}

void PersistanceStrategy::read() {
    // Set before the file is opened, so readNode() does not try a missing or unreadable file again
    // for each node.
    m_read = true;
    std::string bytes;
    if (!vp::readFile(m_path, bytes)) return;
    std::string current;
    vf::readIniLines(bytes, vf::IniDialect::Workspace, [&](const vf::IniLine& line) {
        if (line.kind == vf::IniLine::Kind::Section) {
            current = line.name;
            // A node without values or children is still there: its
            // section is written with its name alone.
            m_sections[current];
        } else if (line.kind == vf::IniLine::Kind::Entry) {
            // When a key occurs twice in a section, the later value wins.
            m_sections[current][line.name] = line.value;
        }
    });
    // The bookmarks, through the profile reader.
    const std::vector<std::string> keys = vf::profileKeyNames(m_path, "bookmarks");
    if (keys.empty()) return;
    BookmarkMapRef bookmarks;
    // Bookmark keys are relative to the folder of the workspace file, the same base flush() uses
    // when it writes them.
    const std::string folder = XuPath::directoryOf(m_path, true);
    for (const std::string& key : keys) {
        std::string file;
        if (!XuPath::makeAbsolute(key, folder, file)) continue;
        std::string value;
        vf::profileGetString(m_path, "bookmarks", key, value);
        std::vector<std::string> pieces;
        XuString::tokenize(value, pieces, ",");
        // The set sorts the lines and merges duplicates: "12,5,12" gives 5 and 12.
        std::set<int32_t> lines;
        for (const std::string& piece : pieces) lines.insert(XuString::toInt(piece, 10));
        if (!lines.empty()) bookmarks->linesOf(file) = lines;
    }
}

bool PersistanceStrategy::readNode(const NodePath& node, std::vector<std::string>& children,
                                   std::vector<std::string>& keys, std::vector<std::string>& values) {
    // The file is read on first use only, and not at all once sections have been written to this
    // object; those are then what it answers from.
    if (m_sections.empty() && !m_read) read();
    auto it = m_sections.find(sectionName(node));
    // An unknown node returns before the output vectors are cleared, so they keep their contents.
    if (it == m_sections.end()) return false;
    children.clear();
    keys.clear();
    values.clear();
    for (const auto& [key, value] : it->second) {
        if (key.compare(0, 9, kChildKey) == 0) {
            children.push_back(value);
        } else {
            keys.push_back(key);
            values.push_back(value);
        }
    }
    return true;
}

std::string PersistanceStrategy::sectionsText() const {
    std::string text;
    for (const auto& [name, entries] : m_sections) {
        text += "[" + name + "]\n";
        for (const auto& [key, value] : entries) text += key + "=" + value + "\n";
        text += "\n";
    }
    return text;
}

bool PersistanceStrategy::flush() {
    // Set before saving, so the destructor does not write a second time, even after a failed save.
    m_flushed = true;
    // Without sections nothing is saved, bookmarks included, and the file on disk stays as it is.
    if (m_sections.empty()) return true;
    // The sections take a detour through text so that the bookmarks can be added to the same
    // IniFile and all of it is saved in one go.
    vf::IniFile file = vf::IniFile::parse(sectionsText());
    {
        BookmarkMapRef bookmarks;
        const std::string folder = XuPath::directoryOf(m_path, true);
        for (const auto& [path, lines] : *bookmarks) {
            if (lines.empty()) continue;
            std::vector<std::string> numbers;
            for (int32_t line : lines) numbers.push_back(XuString::fromInt(line, 10));
            std::string key = XuPath::makeRelative(path, folder);
            // A path with no relative form is kept whole as the key.
            if (key.empty()) key = path;
            file.setString("bookmarks", key, XuString::join(numbers, ","));
        }
    }
    // Beside the old file, then renamed over it.
    return file.save(m_path);
}

// ---------------------------------------------------------------------------
// PersistentTreeNode

PersistentTreeNode& PersistentTreeNode::addChild(const std::string& name) {
    // Nodes are held by pointer, so the returned reference stays valid while further children are
    // added; a successful load() into this node ends it. Names are not checked for duplicates, and
    // child() returns the first match.
    m_children.push_back(std::make_unique<PersistentTreeNode>(name));
    return *m_children.back();
}

PersistentTreeNode* PersistentTreeNode::child(const std::string& name) {
    for (auto& c : m_children)
        if (c->name() == name) return c.get();
    return nullptr;
}

const PersistentTreeNode* PersistentTreeNode::child(const std::string& name) const {
    for (const auto& c : m_children)
        if (c->name() == name) return c.get();
    return nullptr;
}

// Replacing a value in place keeps keys unique and in the order they were first set. The search is
// linear and case-sensitive.
void PersistentTreeNode::setString(const std::string& key, const std::string& value) {
    for (auto& [k, v] : m_values)
        if (k == key) {
            v = value;
            return;
        }
    m_values.emplace_back(key, value);
}

void PersistentTreeNode::setInt(const std::string& key, long value) { setString(key, std::to_string(value)); }

void PersistentTreeNode::setBool(const std::string& key, bool value) { setString(key, value ? "True" : "False"); }

// Each half byte becomes a letter from A to P, the low half first: 0x1F gives "PB".
std::string PersistentTreeNode::encodeBytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text += static_cast<char>('A' + (b & 0x0F));
        text += static_cast<char>('A' + (b >> 4));
    }
    return text;
}

// An odd length or a letter outside A to P is refused. bytes is replaced only after the whole text
// has been decoded.
bool PersistentTreeNode::decodeBytes(const std::string& text, std::vector<uint8_t>& bytes) {
    if (text.size() % 2) return false;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const char low = text[i], high = text[i + 1];
        if (low < 'A' || low > 'P' || high < 'A' || high > 'P') return false;
        out.push_back(static_cast<uint8_t>((low - 'A') | ((high - 'A') << 4)));
    }
    bytes = std::move(out);
    return true;
}

void PersistentTreeNode::setBytes(const std::string& key, const std::vector<uint8_t>& bytes) {
    const std::string text = encodeBytes(bytes);
    if (text.size() <= kPiece) {
        setString(key, text);
        return;
    }
    // Rounds up: 300 bytes make 600 letters, so (600 + 249) / 250 gives 3 pieces of 250, 250 and
    // 100 letters, stored under "_BinVal0" to "_BinVal2".
    const std::size_t pieces = (text.size() + kPiece - 1) / kPiece;
    setInt(key + "_BinCount", static_cast<long>(pieces));
    for (std::size_t i = 0; i < pieces; ++i)
        setString(key + "_BinVal" + std::to_string(i), text.substr(i * kPiece, kPiece));
}

bool PersistentTreeNode::has(const std::string& key) const {
    for (const auto& [k, v] : m_values)
        if (k == key) return true;
    return false;
}

std::string PersistentTreeNode::getString(const std::string& key, const std::string& def) const {
    for (const auto& [k, v] : m_values)
        if (k == key) return v;
    return def;
}

// The default is for a missing key only. Text that does not start with a number gives 0, and
// "12px" gives 12.
long PersistentTreeNode::getInt(const std::string& key, long def) const {
    if (!has(key)) return def;
    const std::string text = getString(key);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : value;
}

bool PersistentTreeNode::getBool(const std::string& key, bool def) const {
    if (!has(key)) return def;
    // Letter case is ignored; a value other than "true" counts as false, not as the default.
    return XuString::upperCopy(getString(key)) == "TRUE";
}

bool PersistentTreeNode::getBytes(const std::string& key, std::vector<uint8_t>& bytes) const {
    if (has(key)) return decodeBytes(getString(key), bytes);
    if (!has(key + "_BinCount")) return false;
    const long pieces = getInt(key + "_BinCount");
    // The count comes from a file, so it is limited before it drives the loop. A single missing
    // piece makes the whole value fail.
    if (pieces <= 0 || pieces > 4096) return false;
    std::string text;
    for (long i = 0; i < pieces; ++i) {
        const std::string piece = key + "_BinVal" + std::to_string(i);
        if (!has(piece)) return false;
        text += getString(piece);
    }
    return decodeBytes(text, bytes);
}

void PersistentTreeNode::save(PersistanceStrategy& strategy) const {
    NodePath path;
    save(strategy, path);
}

// path works as a stack shared by the whole recursion: each call pushes its own name and pops it
// before returning, so siblings start from the same parent path. Clearing first drops entries left
// from an earlier save of this node.
void PersistentTreeNode::save(PersistanceStrategy& strategy, NodePath& path) const {
    path.push_back(m_name);
    strategy.clearNode(path);
    for (const auto& [key, value] : m_values) strategy.writeValue(path, key, value);
    if (!m_children.empty()) {
        std::vector<std::string> names;
        for (const auto& c : m_children) names.push_back(c->name());
        strategy.writeChildren(path, names);
    }
    for (const auto& c : m_children) c->save(strategy, path);
    path.pop_back();
}

// The node's own name begins the path, so it must bear the name the tree was saved under.
bool PersistentTreeNode::load(PersistanceStrategy& strategy) {
    NodePath path;
    return load(strategy, path, 0);
}

bool PersistentTreeNode::load(PersistanceStrategy& strategy, NodePath& path, int depth) {
    // Comes before the push, so this early return leaves path balanced for the caller.
    if (depth > kMaxDepth) return false;
    path.push_back(m_name);
    std::vector<std::string> children, keys, values;
    const bool found = strategy.readNode(path, children, keys, values);
    // If the node has no section, its present values and children stay untouched, so defaults set
    // beforehand survive.
    if (found) {
        m_values.clear();
        m_children.clear();
        for (std::size_t i = 0; i < keys.size(); ++i) m_values.emplace_back(keys[i], values[i]);
        for (const std::string& name : children) {
            // A child whose name would run into the next level's separator
            // is no node of ours; one without a section is left out.
            if (name.find('.') != std::string::npos) continue;
            auto node = std::make_unique<PersistentTreeNode>(name);
            // A child that fails to load is dropped together with its subtree, while its parent
            // and siblings still load.
            if (node->load(strategy, path, depth + 1)) m_children.push_back(std::move(node));
        }
    }
    path.pop_back();
    return found;
}
