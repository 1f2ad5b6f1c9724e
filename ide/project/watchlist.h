// The project's watch list as the project model reaches it.
//
// A project holds one watch list while it is open: its file reader and
// writer read and write the "watch-elements" element, and the reader of
// older projects appends the entries it finds there. The debugger core's
// watch elements are the list a project holds once the core has installed
// its maker (registerWatchElements); without it a project keeps the element
// it read as its text and writes it back unchanged, so a project opened
// without the debugger loses none of its watches.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "persistable.h"

class XIWatchElementList : public IXmlPersistable {
public:
    ~XIWatchElementList() override = default;
    // Appends an entry of an older project: its expression, blanks and tabs
    // at both ends removed, and whether it was expanded. Answers the entry's
    // child list, which takes the entries below it.
    virtual XIWatchElementList* appendStoredEntry(const std::string& expression, bool expanded) = 0;
    // The entries: their number, an entry's expression and its child list
    // (null when it has no children).
    virtual std::size_t entryCount() const = 0;
    virtual std::string entryExpression(std::size_t index) const = 0;
    virtual const XIWatchElementList* entryChildren(std::size_t index) const = 0;
};

using XWatchElementListMaker = std::unique_ptr<XIWatchElementList> (*)();
// Installs how projects make their watch lists; null gives back the
// project model's own.
void setWatchElementListMaker(XWatchElementListMaker make);
// A new, empty watch list of the installed kind.
std::unique_ptr<XIWatchElementList> makeWatchElementList();
