// Include-dependency scanners: find the names of the files that a C or an
// assembly source includes, in raw text, without preprocessing.
//
// A scan call looks at one block of a file from a position and returns the
// next name found with its include kind (100 assembly include, 101 C include
// in angle brackets, 102 C include in double quotes), leaving the position
// just after the name. A comment that runs past the end of a block carries
// into the next block of the same file; clearComments starts a new file.
// The scanners also hold the search lists (one per include kind) in which
// names are looked up.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

enum IncludeKind { INCLUDE_ASM = 100, INCLUDE_ANGLE = 101, INCLUDE_QUOTED = 102 };

class DepParser {
public:
    DepParser() = default;
    virtual ~DepParser() = default;

    // True with the next name and its kind; false at the end of the block.
    virtual bool scan(std::string& name, int& kind, std::string_view block, std::size_t& pos) = 0;

    void setSearchPaths(int kind, const std::string& list, char separator);
    const std::vector<std::string>& getSearchPaths(int kind) { return m_searchPaths[kind]; }
    // Replaces name by the first existing folder + name of the kind's list,
    // relative folders taken against base ("" the current folder).
    bool findInSearchPaths(std::string& name, int kind, const std::string& base) const;
    void clearComments() {
        m_inLineComment = false;
        m_inBlockComment = false;
    }
    bool inComment() const { return m_inLineComment || m_inBlockComment; }

protected:
    bool skipToLineEnd(std::string_view block, std::size_t& pos);
    bool skipToCommentEnd(std::string_view block, std::size_t& pos);
    // Steps 1 and 2 of every scan: false when the block is used up or a
    // carried comment does not end in it.
    bool resumeComments(std::string_view block, std::size_t& pos);

    bool m_inLineComment = false;
    bool m_inBlockComment = false;
    std::string m_commentEnd;
    std::map<int, std::vector<std::string>> m_searchPaths;
};

class DepParserCfile : public DepParser {
public:
    bool scan(std::string& name, int& kind, std::string_view block, std::size_t& pos) override;

private:
    bool readIncludeName(std::string& name, int& kind, std::string_view block, std::size_t& pos);
};

class DepParserAsmfile : public DepParser {
public:
    bool scan(std::string& name, int& kind, std::string_view block, std::size_t& pos) override;

private:
    bool readQuotedName(std::string& name, std::string_view block, std::size_t& pos);
};
