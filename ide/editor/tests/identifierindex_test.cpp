// The identifier index without a window: what a C file defines and the
// headers shown as call tips, for sources as written and for odd ones (many
// unclosed "(", several declarations on one line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edithostindex.h"

namespace {

struct Expected {
    std::string name;
    std::string signature;
};

std::vector<Expected> definitions(const std::string& text) {
    std::vector<Expected> out;
    for (const IndexedDefinition& d : IdentifierIndex::scan(text, "/p/x.c")) {
        // Every name stands at its position in the file.
        EXPECT_EQ(text.substr(static_cast<std::size_t>(d.position), d.name.size()), d.name);
        out.push_back({d.name, d.signature});
    }
    return out;
}

}  // namespace

TEST(IdentifierIndexScan, CHeadersAndDeclarations) {
    const struct {
        const char* text;
        std::vector<Expected> expected;
    } cases[] = {
        // Headers spanning lines start where their line does.
        {"static int\nadd(int a,\n    int b)\n{\n    return a + b;\n}\n", {{"add", "add(int a,     int b)"}}},
        {"  int f(void);\n", {{"f", "  int f(void)"}}},
        // Several declarations on one line: each header starts after the
        // one before it, never at the line's start.
        {"int a; int f(int x); int g(void) { return 0; } int h(char c)\n",
         {{"a", ""}, {"f", "int f(int x)"}, {"g", "int g(void)"}, {"h", "int h(char c)"}}},
        {"int a, f(int);\n", {{"a", ""}, {"f", "int a, f(int)"}}},
        // A "(" that nothing closes defines nothing; nested ones close in
        // order.
        {"f(f(f(f(", {}},
        {"f(g(h()))\n", {{"f", "f(g(h()))"}}},
        {"int f(int x\n#define LIMIT 3\n", {{"LIMIT", ""}}},
        // Parentheses in comments and strings do not count.
        {"int f(char c /* ) */, const char* s)\nchar* t = \"(\";\n",
         {{"f", "int f(char c /* ) */, const char* s)"}, {"t", ""}}},
    };
    for (const auto& c : cases) {
        const std::vector<Expected> got = definitions(c.text);
        ASSERT_EQ(got.size(), c.expected.size()) << c.text;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.expected[i].name) << c.text;
            EXPECT_EQ(got[i].signature, c.expected[i].signature) << c.text;
        }
    }
}

// A file of many unclosed "(" and one of many headers on a single line: the
// headers together are never longer than the file (each character belongs
// to one header at most), and every name is found.
TEST(IdentifierIndexScan, OddFilesStayInProportion) {
    std::string unclosed;
    while (unclosed.size() < 64 * 1024) unclosed += "f(";
    EXPECT_TRUE(IdentifierIndex::scan(unclosed, "/p/odd.c").empty());
    unclosed += std::string(32 * 1024, ')');
    ASSERT_EQ(IdentifierIndex::scan(unclosed, "/p/odd.c").size(), 1u);

    std::string line;
    for (int i = 0; i < 5000; ++i) line += "int f" + std::to_string(i) + "(int x);";
    const auto defs = IdentifierIndex::scan(line, "/p/line.c");
    ASSERT_EQ(defs.size(), 5000u);
    std::size_t total = 0;
    for (const auto& d : defs) total += d.signature.size();
    EXPECT_LE(total, line.size());
    EXPECT_EQ(defs[4999].signature, "int f4999(int x)");
}
