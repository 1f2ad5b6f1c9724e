// The project's watch list: the installed maker, and the list a project
// keeps without the debugger core.
#include "watchlist.h"

#include <vector>

#include "projectxml.h"
#include "xumutex.h"
#include "xustring.h"
#include "xuxml.h"

namespace {

// Supplies a project's watch list from an installed maker, or from a fallback that holds either
// raw text or appended entries. In the fallback, readXml drops the entries and keeps the text,
// while appendStoredEntry drops the text, so writeXml finds one form at a time. The maker pointer
// is shared and is read and set under the mutex.
XuMutex g_makerMutex;
XWatchElementListMaker g_maker = nullptr;

// The element as it was read, written back unchanged; the entries of an
// older project are written as elements holding their expressions.
class StoredWatchList : public XIWatchElementList {
public:
    bool writeXml(std::string& out) const override {
        if (!m_storedText.empty()) {
            out += m_storedText;
            return true;
        }
        out += "<watch-elements>\n";
        for (const Entry& e : m_entries)
            out += "<watch-element expression=\"" + XuXmlText::escape(e.expression, true) + "\" />\n";
        out += "</watch-elements>\n";
        return true;
    }
    bool readXml(const std::string& xml, const std::string&, const std::string&) override {
        projectxml::Element e;
        if (!projectxml::openTag(xml, e) || e.name != "watch-elements") return false;
        m_entries.clear();
        m_storedText = xml;
        if (m_storedText.back() != '\n') m_storedText += '\n';
        return true;
    }
    XIWatchElementList* appendStoredEntry(const std::string& expression, bool) override {
        m_storedText.clear();
        // Each child list has its own heap allocation, so the returned pointer stays good when the
        // vector grows; a later readXml on this list destroys it.
        m_entries.push_back({XuString::trimmed(expression, " \t"), std::make_unique<StoredWatchList>()});
        return m_entries.back().children.get();
    }
    // Counts appended entries only; a list filled by readXml answers 0, since its text is not
    // taken apart.
    std::size_t entryCount() const override { return m_entries.size(); }
    std::string entryExpression(std::size_t index) const override {
        return index < m_entries.size() ? m_entries[index].expression : std::string();
    }
    const XIWatchElementList* entryChildren(std::size_t index) const override {
        if (index >= m_entries.size() || m_entries[index].children->entryCount() == 0) return nullptr;
        return m_entries[index].children.get();
    }

private:
    struct Entry {
        std::string expression;
        std::unique_ptr<StoredWatchList> children;
    };
    std::string m_storedText;
    std::vector<Entry> m_entries;
};

}  // namespace

void setWatchElementListMaker(XWatchElementListMaker make) {
    XuMutexLock lock(&g_makerMutex);
    g_maker = make;
}

std::unique_ptr<XIWatchElementList> makeWatchElementList() {
    // The pointer is copied under the lock and called after its release, so a slow maker does not
    // hold up others. A maker that returns null falls through to the stored list.
    XWatchElementListMaker make = nullptr;
    {
        XuMutexLock lock(&g_makerMutex);
        make = g_maker;
    }
    if (make)
        if (auto list = make()) return list;
    return std::make_unique<StoredWatchList>();
}
