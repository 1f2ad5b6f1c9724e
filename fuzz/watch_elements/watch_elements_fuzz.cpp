// Fuzz target: the watch list of a project file as the project reader hands
// it over, and value texts parsed into a watch's children.
//
// Input: a byte choosing the part (even: the "watch-elements" element, odd:
// a value text), then the text. An element that reads is written and read
// again: the expressions must come back the same, in the same order (a
// report and an abort otherwise). A value text is parsed into a watch of an
// expanded top-level list, every element's full expression is built, and
// the rows are numbered and counted: the count must be the number of
// elements shown.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "watchelement.h"

namespace {

std::vector<std::string> expressionsOf(const WatchElementList& list) {
    std::vector<std::string> out;
    for (const auto& e : list.elements()) out.push_back(e->getExpression());
    return out;
}

// Every element below the list expanded; the number of rows they show.
// (Nesting is bounded by the input's length, as by the printed type's.)
int expandAll(WatchElementList& list) {
    int rows = 0;
    for (const auto& e : list.elements()) {
        ++rows;
        e->buildFullExpression();
        e->setExpanded(true);
        e->setNeedsRedraw(true);
        if (e->childList()) rows += expandAll(*e->childList());
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader input(data, size);
    const bool valueText = input.byte() & 1;
    const std::string text(input.rest());
    if (!valueText) {
        WatchElementList list;
        if (!list.readXml(text, "", "")) return 0;
        std::string once;
        list.writeXml(once);
        WatchElementList back;
        if (!back.readXml(once, "", "") || expressionsOf(back) != expressionsOf(list)) {
            std::fprintf(stderr, "watch_elements: a written list does not read back:\n%s\n", once.c_str());
            std::abort();
        }
        return 0;
    }
    WatchElementList list;
    WatchElement* e = list.append(WatchElement("w", "dec w"));
    e->setValueText("");
    e->updateChildren(text, false);
    const int shown = expandAll(list);
    const int rows = list.numberRows(0, 0, true);
    if (rows != shown || list.countRows() != shown) {
        std::fprintf(stderr, "watch_elements: %d rows numbered, %d counted, %d shown\n", rows, list.countRows(), shown);
        std::abort();
    }
    for (int row = 0; row < shown; ++row)
        if (!list.findByRow(row)) {
            std::fprintf(stderr, "watch_elements: row %d of %d not found\n", row, shown);
            std::abort();
        }
    return 0;
}
