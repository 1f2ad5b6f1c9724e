// The workspace files (".wsp"): the project workspaces beside the project
// files and the window layouts "AppDockBars.wsp" and "DebugDockBars.wsp" in
// the per-user folder. A workspace is a tree of named nodes holding named
// values (PersistentTreeNode); PersistanceStrategy keeps such a tree as an
// INI-like text file: one section per node named by its path from the root
// joined with ".", its values as key=value lines and its children as
// "ptn_Child<n>" keys, sections and keys in byte order. The bookmarks of
// every source file travel in the same file, in a section "bookmarks" with
// the paths relative to the file's folder.
//
// A strategy lives for one save or one load. A save hands it the whole tree
// and the file is written when it goes; a load reads the file at the first
// node asked for, and the file is written back when the strategy goes (the
// sections sorted, the bookmarks brought up to date). The file is written
// to a temporary file beside it and renamed over it, so a failed write
// leaves the old one; an unreadable file reads as empty and an unwritable
// one is not written. Nothing here shows a message.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

using NodePath = std::vector<std::string>;

class PersistanceStrategy {
public:
    explicit PersistanceStrategy(std::string path);
    virtual ~PersistanceStrategy();
    PersistanceStrategy(const PersistanceStrategy&) = delete;
    PersistanceStrategy& operator=(const PersistanceStrategy&) = delete;

    // Makes the node's section exist and be empty.
    virtual bool clearNode(const NodePath& node);
    // Stores a value; "DocPathName" is stored relative to the active
    // project's folder when a project is open.
    virtual bool writeValue(const NodePath& node, const std::string& key, const std::string& value);
    // The child names under "ptn_Child1", "ptn_Child2", ...
    virtual bool writeChildren(const NodePath& node, const std::vector<std::string>& names);
    // The node's children (in the byte order of their keys: the tenth child
    // before the second), keys and values; false, the lists untouched, when
    // the file has no section for the node.
    virtual bool readNode(const NodePath& node, std::vector<std::string>& children, std::vector<std::string>& keys,
                          std::vector<std::string>& values);

    // Writes the file now (the destructor does it when this was not done).
    bool flush();
    // The file's text as it would be written, before the bookmarks.
    std::string sectionsText() const;

    static std::string sectionName(const NodePath& node);
    const std::string& path() const { return m_path; }
    const std::map<std::string, std::map<std::string, std::string>>& sections() const { return m_sections; }

private:
    void read();

    std::string m_path;
    std::map<std::string, std::map<std::string, std::string>> m_sections;
    bool m_read = false;
    bool m_flushed = false;
};

// A node of a workspace tree: values in the order they were set (a key set
// twice keeps its first place), children in the order they were added.
class PersistentTreeNode {
public:
    explicit PersistentTreeNode(std::string name = std::string()) : m_name(std::move(name)) {}

    const std::string& name() const { return m_name; }
    PersistentTreeNode& addChild(const std::string& name);
    PersistentTreeNode* child(const std::string& name);
    const PersistentTreeNode* child(const std::string& name) const;
    const std::vector<std::unique_ptr<PersistentTreeNode>>& children() const { return m_children; }

    void setString(const std::string& key, const std::string& value);
    void setInt(const std::string& key, long value);
    void setBool(const std::string& key, bool value);
    // A byte block: two letters "A".."P" per byte, the low half first; a text
    // longer than 250 letters as pieces "<key>_BinVal<n>" with their count
    // "<key>_BinCount".
    void setBytes(const std::string& key, const std::vector<uint8_t>& bytes);

    bool has(const std::string& key) const;
    std::string getString(const std::string& key, const std::string& def = std::string()) const;
    // The decimal number at the start of the text; 0 when there is none.
    long getInt(const std::string& key, long def = 0) const;
    // True exactly when the text is "TRUE" in any letter case.
    bool getBool(const std::string& key, bool def = false) const;
    bool getBytes(const std::string& key, std::vector<uint8_t>& bytes) const;
    const std::vector<std::pair<std::string, std::string>>& values() const { return m_values; }

    // Hands the tree (this node as the root) to a strategy.
    void save(PersistanceStrategy& strategy) const;
    // Reads the tree of the root of that name from a strategy; false when the
    // file holds no such root.
    bool load(PersistanceStrategy& strategy);

    static std::string encodeBytes(const std::vector<uint8_t>& bytes);
    static bool decodeBytes(const std::string& text, std::vector<uint8_t>& bytes);

private:
    void save(PersistanceStrategy& strategy, NodePath& path) const;
    bool load(PersistanceStrategy& strategy, NodePath& path, int depth);

    std::string m_name;
    std::vector<std::pair<std::string, std::string>> m_values;
    std::vector<std::unique_ptr<PersistentTreeNode>> m_children;
};
