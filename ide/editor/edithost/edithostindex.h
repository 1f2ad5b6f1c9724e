// The editor control's index of identifiers and definitions: the files the
// editor hands it (a project's sources, a file opened without a project)
// are scanned for what they define (C functions, variables, types and
// macros; assembly labels and symbols given a value), so that the control
// can complete a word being typed, show a function's parameters when its
// "(" is typed, and find where a word is defined.
//
// One index serves every control of the process. Plain C++: the control
// library uses it, the tests read files through it without a window.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

struct IndexedDefinition {
    std::string name;
    std::string path;
    long position = 0;      // byte offset of the name in the file
    std::string signature;  // a C function's header line; empty for others
};

class IdentifierIndex {
public:
    static IdentifierIndex& instance();

    // True for a source or include file the index does not hold yet.
    bool isCandidate(const std::string& path) const;
    // Reads (again) one file; false when it cannot be read.
    bool addFile(const std::string& path);
    // The definitions of a text of the given file name (the language comes
    // from its extension).
    static std::vector<IndexedDefinition> scan(const std::string& text, const std::string& path);
    // Replaces the file's definitions by those of its text as the editor
    // holds it.
    void setText(const std::string& path, const std::string& text);
    void clear();
    bool contains(const std::string& path) const { return m_files.count(path) != 0; }
    std::size_t fileCount() const { return m_files.size(); }

    // The first definition of name (the file given first, then the others
    // in path order); false when there is none.
    bool find(const std::string& name, const std::string& preferredPath, IndexedDefinition& out) const;
    // The names that begin with prefix (ignoring letter case), sorted, each
    // once, at most limit of them.
    std::vector<std::string> completions(const std::string& prefix, std::size_t limit = 200) const;

    // Splits the tab-separated paths of the editor's file lists.
    static std::vector<std::string> splitPaths(const std::string& paths);

private:
    std::map<std::string, std::vector<IndexedDefinition>> m_files;
};
