// BookmarkMap: the bookmarks of every source file, one process-wide table
// that outlives the editor windows: a file's bookmarks survive closing and
// reopening its window and are saved with the workspace.
//
// Keys are document paths exactly as stored (case-sensitive); values the
// ordered sets of the file's bookmarked lines, 0-based as the editor control
// counts them. The table is shared by reference count (XuSingleton):
// acquire before use, release when done; it is emptied when the last holder
// lets it go.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "xumutex.h"

class BookmarkMap : public XuSingleton<BookmarkMap>, public std::map<std::string, std::set<int32_t>> {
public:
    virtual ~BookmarkMap() = default;
    BookmarkMap(const BookmarkMap&) = delete;
    BookmarkMap& operator=(const BookmarkMap&) = delete;

    // The path's set; an unknown path gets an empty one first.
    std::set<int32_t>& linesOf(const std::string& path) { return (*this)[path]; }

private:
    friend class XuSingleton<BookmarkMap>;
    BookmarkMap() = default;
};

// The table for a scope.
class BookmarkMapRef {
public:
    BookmarkMapRef() : m_map(BookmarkMap::acquire()) {}
    ~BookmarkMapRef() { BookmarkMap::release(); }
    BookmarkMapRef(const BookmarkMapRef&) = delete;
    BookmarkMapRef& operator=(const BookmarkMapRef&) = delete;
    BookmarkMap* operator->() const { return m_map; }
    BookmarkMap& operator*() const { return *m_map; }

private:
    BookmarkMap* m_map;
};
