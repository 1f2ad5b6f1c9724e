// Path queries over XML documents.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "xuxml.h"

namespace {

// The file name carries the process id, so test processes running side by side do not overwrite
// each other's file. The stream is a temporary that closes at the end of its statement, which puts
// the text on disk before load opens it. The tree lives in memory, so the file can go before the
// document is returned. A failed load is reported, but the calling test still runs on.
XuXml loaded(const std::string& text) {
    const auto path = std::filesystem::temp_directory_path() / ("xuxmlpath_" + std::to_string(::getpid()) + ".xml");
    std::ofstream(path) << text;
    XuXml doc;
    EXPECT_EQ(doc.load(path.string()), 0);
    std::filesystem::remove(path);
    return doc;
}

// The blanks around "one" exercise trimming, the third item has no name attribute, and the name of
// q holds encoded quotes.
const char* const kItems =
    "<root><a><b>deep</b></a>"
    "<item name=\"x\"> one </item><item name=\"y\">two</item><item>three</item>"
    "<q name=\"&quot;v&quot;\"/><w name=\"v\"/></root>";

}  // namespace

TEST(XuXmlPath, Find) {
    XuXml doc = loaded(kItems);
    // An empty path stands for the root itself, while "/" parses to a segment without a name,
    // which matches nothing.
    EXPECT_EQ(doc.find("").getName(), "root");
    EXPECT_TRUE(doc.find("/").isNull());
    EXPECT_EQ(doc.find("a/b").getText(), "deep");
    EXPECT_EQ(doc.find("/a/b").getText(), "deep");
    // After "/a" and "/b" a rest of "/" is left over, and findFirst accepts that as the end of the
    // path.
    EXPECT_EQ(doc.find("/a/b/").getText(), "deep");
    EXPECT_EQ(doc.find("/item[@name=y]").getText(), "two");
    EXPECT_EQ(doc.find("/item").getAttribute("name"), "x");
    EXPECT_EQ(doc.find("/item[@name]").getAttribute("name"), "x");
    // Nothing follows the '=', so the value is empty and the condition asks just for the attribute
    // to exist.
    EXPECT_EQ(doc.find("/item[@name=]").getAttribute("name"), "x");
    EXPECT_TRUE(doc.find("/item[@name=z]").isNull());
    EXPECT_TRUE(doc.find("/w[@name=\"v\"]").isNull());  // quotes are part of the value
    // The entities were decoded on loading, so the stored value is v with its quotes and equals
    // the quoted text of the path.
    EXPECT_FALSE(doc.find("/q[@name=\"v\"]").isNull());
    EXPECT_TRUE(doc.exists("/a"));
    EXPECT_FALSE(doc.exists("/zz"));

    std::vector<XuXmlElement> all;
    doc.findAll("/item", all);
    EXPECT_EQ(all.size(), 3u);
    all.clear();
    doc.findAll("/item/", all);  // a trailing '/' matches nothing here
    EXPECT_TRUE(all.empty());
    doc.findAll("", all);
    EXPECT_EQ(all.size(), 1u);

    XuXml empty;
    EXPECT_TRUE(empty.find("").isNull());
    // findAll appends and does not clear, so the one entry from the call before is what is counted
    // here.
    empty.findAll("", all);
    EXPECT_EQ(all.size(), 1u);
}

TEST(XuXmlPath, CaseMode) {
    XuXml doc = loaded(kItems);
    EXPECT_TRUE(doc.find("/ITEM[@NAME=Y]").isNull());
    EXPECT_TRUE(doc.setCaseSensitive(false));
    EXPECT_EQ(doc.find("/ITEM[@NAME=Y]").getText(), "two");
    // The child is looked up by its small-letter key, but getName gives the spelling of the
    // document.
    EXPECT_EQ(doc.getRoot().getChild("A").getName(), "a");
    XuXml none;
    // Without a root the call returns false, yet the mode is stored and will apply to a root made
    // later.
    EXPECT_FALSE(none.setCaseSensitive(false));
    EXPECT_FALSE(none.isCaseSensitive());
}

// Names that differ only in letters' case are one name with the mode off:
// their elements are found in the order of the document, however they are
// spelt, and switching the mode back keeps every element reachable by its
// own spelling.
TEST(XuXmlPath, CaseModeKeepsTheDocumentsOrder) {
    const char* const text = "<r><Device name=\"a\"/><DEVICE name=\"b\"/><device name=\"c\"/><Device name=\"d\"/></r>";
    auto names = [](const XuXml& doc, const std::string& path) {
        std::vector<XuXmlElement> found;
        doc.findAll(path, found);
        std::string out;
        for (const XuXmlElement& e : found) out += e.getAttribute("name");
        return out;
    };
    const auto file = std::filesystem::temp_directory_path() / ("xuxmlcase_" + std::to_string(::getpid()) + ".xml");
    std::ofstream(file) << text;
    XuXml doc;
    // Set before load, so the nodes are built in this mode and filed under small-letter keys from
    // the start. With no root yet the call returns false, which is expected here and not checked.
    doc.setCaseSensitive(false);
    ASSERT_EQ(doc.load(file.string()), 0);
    std::filesystem::remove(file);
    EXPECT_EQ(names(doc, "/device"), "abcd");
    EXPECT_EQ(names(doc, "/DEVICE"), "abcd");
    // With the mode off the condition ignores case in the attribute's name and in its value, so
    // NAME=C meets name="c".
    EXPECT_EQ(doc.find("/dEvIcE[@NAME=C]").getAttribute("name"), "c");
    EXPECT_TRUE(doc.setCaseSensitive(true));
    EXPECT_EQ(names(doc, "/Device"), "ad");
    EXPECT_EQ(names(doc, "/DEVICE"), "b");
    EXPECT_EQ(names(doc, "/device"), "c");
    // Capitals sort before small letters, so the exact keys stand as DEVICE (b), Device (a, d),
    // device (c). Refiling walks them in that order into the single key "device".
    EXPECT_TRUE(doc.setCaseSensitive(false));
    // Back together in the order of the exact names, each name's in its own.
    EXPECT_EQ(names(doc, "/Device"), "badc");
}

TEST(XuXmlPath, SegmentParsing) {
    // An empty string in a row means that the segment has no such part. In "b[@n=x=y]" the
    // condition is cut at both '=' signs and the third piece is dropped, which leaves x. Blanks
    // inside names and values are kept.
    struct Case {
        const char* head;
        const char* name;
        const char* attr;
        const char* value;
    } cases[] = {
        {"/a", "a", "", ""},
        {"/b[@n=x]", "b", "n", "x"},
        {"b[@n]", "b", "n", ""},
        {"b[@n=]", "b", "n", ""},
        {"/", "", "", ""},
        {"b[@n=x=y]", "b", "n", "x"},
        {"my name[@my attr=a b]", "my name", "my attr", "a b"},
    };
    for (const Case& c : cases) {
        const XuXmlPathSegment s = XuXml::parsePathSegment(c.head);
        EXPECT_EQ(s.name, c.name) << c.head;
        EXPECT_EQ(s.attribute, c.attr) << c.head;
        EXPECT_EQ(s.value, c.value) << c.head;
    }
}

TEST(XuXmlPath, TypedReadsAndWrites) {
    XuXml doc = loaded(kItems);
    std::string text = "untouched";
    EXPECT_TRUE(doc.getText("/item", text));
    EXPECT_EQ(text, "one");
    EXPECT_FALSE(doc.getText("/nothing", text));
    // A failed read leaves the caller's string as it was.
    EXPECT_EQ(text, "one");
    EXPECT_FALSE(doc.getText("", text));

    std::vector<std::string> texts{"old"};
    EXPECT_TRUE(doc.getTexts("/item", texts));
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_FALSE(doc.getTexts("/none", texts));
    // getTexts clears its output before it searches, so the old entries are gone even when nothing
    // matches.
    EXPECT_TRUE(texts.empty());

    std::vector<std::string> names{"old"};
    EXPECT_FALSE(doc.getAttributeValues("/none", "name", names));
    // Unlike getTexts, getAttributeValues leaves the output alone until an element has matched.
    EXPECT_EQ(names, std::vector<std::string>{"old"});
    EXPECT_TRUE(doc.getAttributeValues("/item", "name", names));
    // The third item has no name, and a missing value adds no entry.
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));

    std::string value;
    EXPECT_FALSE(doc.getAttribute("/item[@name=y]", "missing", value));
    // Here the output is overwritten even though the call returns false.
    EXPECT_EQ(value, "");
    EXPECT_TRUE(doc.getAttribute("/item[@name=y]", "name", value));
    EXPECT_EQ(value, "y");

    EXPECT_FALSE(doc.setText("", "v", true));
    // The refused call must add nothing; the next one builds both "new" and "leaf".
    EXPECT_FALSE(doc.setText("/new/leaf", "v", false));
    EXPECT_TRUE(doc.setText("/new/leaf", "v", true));
    EXPECT_EQ(doc.find("/new/leaf").getText(), "v");
    EXPECT_TRUE(doc.setText("/item[@name=y]", "2", false));
    EXPECT_EQ(doc.find("/item[@name=y]").getText(), "2");

    // A document built in memory is not "loaded": typed access refuses.
    XuXml built;
    built.createRoot("r");
    built.getRoot().setAttribute("v", "1");
    ASSERT_TRUE(built.createPath("/a[@name=x]/b"));
    // createPath gives a new element the attribute its condition asks for, so the same path finds
    // it afterwards.
    EXPECT_EQ(built.find("/a").getAttribute("name"), "x");
    EXPECT_FALSE(built.find("/a[@name=x]/b").isNull());
    EXPECT_FALSE(built.getText("/a/b", text));
    EXPECT_FALSE(built.getAttribute("/", "v", value));
    // The flag alone opens typed access; the tree is the same as in the refused calls above.
    built.setLoaded(true);
    EXPECT_TRUE(built.getAttribute("/", "v", value));
    EXPECT_EQ(value, "1");
    // createPath reuses what exists.
    ASSERT_TRUE(built.createPath("/a[@name=x]/b"));
    std::vector<XuXmlElement> as;
    built.findAll("/a", as);
    EXPECT_EQ(as.size(), 1u);
    EXPECT_FALSE(XuXml().createPath("/a"));
}

TEST(XuXmlPath, CollectAndRemove) {
    XuXml doc = loaded("<r>root text<a>1<b>2</b></a><c/></r>");
    std::map<std::string, std::string> values{{"old", "x"}};
    EXPECT_TRUE(doc.collectValues(values));
    // Keys start below the root, so "root text" is left out, and the empty c gives no entry. The
    // entry "old" is cleared first.
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"/a", "1"}, {"/a/b", "2"}}));

    XuXml items = loaded(kItems);
    EXPECT_TRUE(items.removeElement("/item"));
    // Just the first match was removed, so the second item now answers the same path.
    EXPECT_EQ(items.find("/item").getAttribute("name"), "y");
    EXPECT_FALSE(items.removeElement("/nothing"));
    EXPECT_FALSE(items.removeElement(""));  // the root stays
    // A deeper element is removed from its own parent.
    EXPECT_TRUE(items.removeElement("/a/b"));
    EXPECT_FALSE(items.exists("/a/b"));
    EXPECT_TRUE(items.exists("/a"));
}
