// XML scanners, tree parser, writer and document load/save.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats_test_util.h"
#include "xuxml.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder, and removes it afterwards.
class XmlFiles : public ::testing::Test {
protected:
    void SetUp() override { dir = formatstest::freshTestFolder("xuxml"); }
    // One test takes away write permission on the folder. The mode is put back first, because
    // files in a folder without it cannot be removed.
    void TearDown() override {
        ::chmod(dir.c_str(), 0755);
        fs::remove_all(dir);
    }
    std::string write(const std::string& name, const std::string& content) {
        return formatstest::writeFile((dir / name).string(), content);
    }
    static std::string read(const std::string& path) { return formatstest::readFile(path); }
    fs::path dir;
};

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

}  // namespace

TEST_F(XmlFiles, SavesChildrenInNameOrderWithIndentation) {
    XuXml doc;
    // 0 means loaded. The children come in as b, a, b and go out as a, b, b, indented by three
    // blanks.
    ASSERT_EQ(doc.load(write("in.xml", "<r><b/><a x=\"1\">t</a><b/></r>")), 0);
    EXPECT_TRUE(doc.isLoaded());
    const std::string out = (dir / "out.xml").string();
    ASSERT_TRUE(doc.save(out));
    EXPECT_EQ(read(out), kHeader +
                             "<r>\n"
                             "   <a x=\"1\">t</a>\n"
                             "   <b />\n"
                             "   <b />\n"
                             "</r>\n");
}

TEST_F(XmlFiles, LoadCodes) {
    XuXml doc;
    // 2 stands for a file that is not there, 3 for text without a well-formed root element; a
    // declaration alone is such a text.
    EXPECT_EQ(doc.load((dir / "missing.xml").string()), 2);
    EXPECT_EQ(doc.load(write("decl.xml", kHeader)), 3);
    EXPECT_TRUE(doc.getRoot().isNull());
    EXPECT_FALSE(doc.isLoaded());
    EXPECT_EQ(doc.load(write("empty.xml", "")), 3);
    const char* malformed[] = {
        "<r a='1'/>",         // single quotes
        "<r a=1/>",           // no quotes
        "<r><c></r>",         // child without end tag
        "<r a=\"1\" b></r>",  // name without value
        "<r a= x\"1\"></r>",  // stray character after '='
        "<r><!-- open </r>",  // unterminated comment
        // A name after blanks that a save would write as an end tag, a
        // comment or a declaration
        "<r>\n  <n/><  /b\n(b /></r>",
        "<r>< !x /></r>",
        "<r>< ?x /></r>",
        "<  /r></  /r>",
    };
    // The same document is used for all the texts, so each failed load must leave it without a
    // root.
    for (const char* text : malformed) {
        EXPECT_EQ(doc.load(write("bad.xml", text)), 3) << text;
        EXPECT_TRUE(doc.getRoot().isNull()) << text;
    }
}

TEST_F(XmlFiles, ParsesTheDialect) {
    XuXml doc;
    ASSERT_EQ(doc.load(write("a.xml",
                             "<?xml version=\"1.0\"?>\r\n<!-- <hidden/> -->\r\n"
                             "<root kind=\"a>b<c\" kind2=\"x\" dup=\"1\" dup=\"2\">\r\n"
                             "  before <child/> after\r\n"
                             "  <n><n x=\"1\"/><n>inner</n></n>\r\n"
                             "  <!-- <c2/> -->\r\n"
                             "  <m/>\r\n"
                             "</root>\r\n<after/>")),
              0);
    XuXmlElement root = doc.getRoot();
    EXPECT_EQ(root.getName(), "root");
    // A '<' or '>' inside quotes is part of the value and does not end the tag. Of two attributes
    // with the same name the first one counts.
    EXPECT_EQ(root.getAttribute("kind"), "a>b<c");
    EXPECT_EQ(root.getAttribute("dup"), "1");
    // The text before and after the child is trimmed and joined with one blank.
    EXPECT_EQ(root.getText(), "before after");
    EXPECT_TRUE(root.getChild("c2").isNull());
    EXPECT_TRUE(root.getChild("hidden").isNull());
    XuXmlElement n = root.getChild("n");
    std::vector<XuXmlElement> inner;
    // The outer n holds elements of its own name. Only its direct children may be returned, not
    // the element itself.
    n.getChildrenNamed("n", inner);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].getAttribute("x"), "1");
    EXPECT_EQ(inner[1].getText(), "inner");
    std::vector<XuXmlElement> all;
    root.getChildren(all);
    // The file has child, n, m; the list comes in name order. The element after the root's end is
    // ignored, and so is the one inside the comment.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].getName(), "child");
    EXPECT_EQ(all[1].getName(), "m");
    EXPECT_EQ(all[2].getName(), "n");
}

TEST_F(XmlFiles, SelfClosingRootRoundTrip) {
    XuXml doc;
    ASSERT_EQ(doc.load(write("s.xml", "<cfg name=\"x\"/>")), 0);
    EXPECT_EQ(doc.getRoot().getAttribute("name"), "x");
    EXPECT_FALSE(doc.getRoot().hasChildren());
    EXPECT_EQ(doc.toText(), kHeader + "<cfg name=\"x\" />\n");
}

TEST_F(XmlFiles, UserTextSurvivesSaveAndLoad) {
    XuXml doc;
    ASSERT_TRUE(doc.createRoot("p"));
    doc.setLoaded(true);
    // The "&amp;" at the end is plain user text. Its '&' has to be encoded again on saving, or
    // loading would turn the five characters into a single '&'.
    const std::string nasty = "a < b && c > \"d\" 'e' &amp;";
    ASSERT_TRUE(doc.setText("/v", nasty, true));
    doc.getRoot().setAttribute("name", nasty);
    const std::string path = (dir / "p.xml").string();
    ASSERT_TRUE(doc.save(path));
    const std::string written = read(path);
    EXPECT_EQ(written.find("a < b"), std::string::npos);

    XuXml back;
    ASSERT_EQ(back.load(path), 0);
    std::string text;
    EXPECT_TRUE(back.getText("/v", text));
    EXPECT_EQ(text, nasty);
    EXPECT_EQ(back.getRoot().getAttribute("name"), nasty);

    // Entity references in a file are read as characters and written back
    // in the same encoded form.
    XuXml ent;
    ASSERT_EQ(ent.load(write("e.xml", "<r a=\"x &amp; y\">1 &lt; 2 &#65;&#x42; &unknown;</r>")), 0);
    // 65 is 'A' and hex 42 is 66, 'B'. An unknown reference stays as text, so its '&' is written
    // as &amp; and reads back the same.
    EXPECT_EQ(ent.getRoot().getText(), "1 < 2 AB &unknown;");
    EXPECT_EQ(ent.getRoot().getAttribute("a"), "x & y");
    EXPECT_EQ(ent.toText(), kHeader + "<r a=\"x &amp; y\">1 &lt; 2 AB &amp;unknown;</r>\n");
}

TEST_F(XmlFiles, FailedSaveReportsFailureAndKeepsOldFile) {
    XuXml doc;
    ASSERT_TRUE(doc.createRoot("r"));
    EXPECT_FALSE(doc.save(""));
    EXPECT_FALSE(XuXml().save((dir / "x.xml").string()));  // no root
    // Saving makes no missing folders.
    EXPECT_FALSE(doc.save((dir / "no" / "such" / "x.xml").string()));

    const std::string path = write("keep.xml", "<old/>");
    // The superuser may write whatever the mode says, so the check would not hold there and is
    // left out.
    if (::geteuid() != 0) {
        ::chmod(dir.c_str(), 0555);  // the temporary file cannot be made
        EXPECT_FALSE(doc.save(path));
        ::chmod(dir.c_str(), 0755);
        EXPECT_EQ(read(path), "<old/>");
    }
    {
        // A write that runs out of room (as on a full disk) fails the save
        // and leaves the old file as it was.
        XuXml big;
        big.createRoot("big");
        big.getRoot().setText(std::string(4096, 'x'));
        struct rlimit saved;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write returns an error that save can report.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered, so it can be raised again without privileges. 1024 bytes
        // are too few for the 4096 characters of text.
        small.rlim_cur = 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked only after the limit is restored, because the limit holds
        // for every file the process writes, including output of the test run.
        const bool saved_ok = big.save(path);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(saved_ok);
        EXPECT_EQ(read(path), "<old/>");
    }
    EXPECT_TRUE(doc.save(path));
    EXPECT_EQ(read(path), kHeader + "<r />\n");
    // Saving through a symbolic link replaces the file it points to.
    fs::create_symlink("keep.xml", dir / "link.xml");
    doc.getRoot().setText("via link");
    EXPECT_TRUE(doc.save((dir / "link.xml").string()));
    // Renaming a new file onto the link's own path would replace the link by a plain file and
    // leave keep.xml stale.
    EXPECT_TRUE(fs::is_symlink(dir / "link.xml"));
    EXPECT_EQ(read(path), kHeader + "<r>via link</r>\n");
    // After saves that failed and saves that worked, no temporary file may remain.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
}

TEST(XuXmlText, Scanners) {
    std::string name;
    const std::string t = "<?pi?><!-- c --></x><a k=\"v\">text<b/>more</a>";
    // Scanning from 0 passes over the instruction, the comment and the stray end tag. This range
    // covers the start tag only, while findElement runs to the matching end tag.
    const XuXmlRange start = XuXmlText::findNextElement(t, 0, name);
    EXPECT_EQ(name, "a");
    EXPECT_EQ(t.substr(start.position, start.length), "<a k=\"v\">");
    const XuXmlRange el = XuXmlText::findElement(t, 0, name);
    EXPECT_EQ(t.substr(el.position, el.length), "<a k=\"v\">text<b/>more</a>");
    std::vector<XuXmlTextEntry> entries;
    ASSERT_TRUE(XuXmlText::getChildElements(t, 0, entries));
    // Text runs are listed among the elements under the name "&text", so mixed content keeps its
    // order: text, b, text.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "&text");
    EXPECT_EQ(t.substr(entries[0].position, entries[0].length), "text");
    EXPECT_EQ(entries[1].name, "b");
    EXPECT_EQ(t.substr(entries[2].position, entries[2].length), "more");
    // Stops at the first child, so "more" is not part of it.
    const XuXmlRange tc = XuXmlText::findTextContent(t, 0);
    EXPECT_EQ(t.substr(tc.position, tc.length), "text");

    // "<a" must match the whole name: <ab> is passed over and the hit is at 5, after its four
    // characters and a blank.
    EXPECT_EQ(XuXmlText::findTag("<ab> <a>", "<a", 0), 5);
    // The tag inside the comment does not count; the comment is 12 characters long, so the real
    // one starts at 12.
    EXPECT_EQ(XuXmlText::findTag("<!-- <a> --><a>", "<a", 0), 12);
    EXPECT_EQ(XuXmlText::findTag("<a/>", "<a", 0), -1);

    // Self-closing: true and an empty list; a start tag without end: false.
    EXPECT_TRUE(XuXmlText::getChildElements("<e x=\"1\"/>", 0, entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(XuXmlText::getChildElements("<e><f/>", 0, entries));

    // Same-named nesting, with a self-closing one in between.
    const std::string nest = "<n><n a=\"1\"/><n>x</n></n><n/>";
    // The nesting count must not go up for <n a="1"/>. If it did, the search would want one more
    // </n> than there is and find no element.
    const XuXmlRange outer = XuXmlText::findElement(nest, 0, name);
    EXPECT_EQ(nest.substr(outer.position, outer.length), "<n><n a=\"1\"/><n>x</n></n>");

    // A line end right after the name becomes part of it: no end tag.
    EXPECT_TRUE(XuXmlText::findElement("<a\n></a>", 0, name).isEmpty());

    std::map<std::string, std::string> attrs;
    // Blanks and line ends may stand around '=', and the value itself is trimmed, so " 2 " reads
    // as 2.
    EXPECT_TRUE(XuXmlText::readAttributes("<t a=\"1\"\r\n b = \" 2 \" />", 0, attrs));
    EXPECT_EQ(attrs["a"], "1");
    EXPECT_EQ(attrs["b"], "2");
    // The map still holds entries from the call before, so this also shows that a read empties it
    // first.
    EXPECT_TRUE(XuXmlText::readAttributes("<t>", 0, attrs));
    EXPECT_TRUE(attrs.empty());
    EXPECT_FALSE(XuXmlText::readAttributes("<t a>", 0, attrs));
    EXPECT_TRUE(XuXmlText::findComment("<!-- open", 0).isEmpty());
    // The '>' lies inside a quote that never closes, so the tag has no end.
    EXPECT_TRUE(XuXmlText::findTagExtent("<a b=\"x>", 0).isEmpty());
}

TEST(XuXmlElement, HandlesAndWriter) {
    // A handle without a node answers with empty results and false, so a failed getChild can be
    // used further without a check.
    XuXmlElement null;
    EXPECT_FALSE(null.setText("x"));
    EXPECT_EQ(null.getName(), "");
    EXPECT_TRUE(null.getChild("a").isNull());
    EXPECT_FALSE(null.hasChildren());

    XuXml doc;
    ASSERT_TRUE(doc.createRoot("p"));
    EXPECT_FALSE(doc.createRoot("q"));
    XuXmlElement root = doc.getRoot();
    // The node made here passes to the tree with addChild, which is why nothing in the test
    // deletes it.
    ASSERT_TRUE(root.addChild(XuXmlElement(new XuXmlNode("c"))));
    // toString gives neither the declaration nor indentation; toText gives both.
    EXPECT_EQ(root.toString(), "<p>\n<c />\n</p>\n");
    root.setText("t");
    EXPECT_EQ(doc.toText(), kHeader + "<p>\n   t\n   <c />\n</p>\n");

    // A node already in a tree cannot be added again (it would be owned
    // twice), nor can an ancestor become its own descendant.
    XuXmlElement c = root.getChild("c");
    EXPECT_FALSE(root.addChild(c));
    EXPECT_FALSE(c.addChild(root));

    XuXmlElement copy;
    // The copy is deep and belongs to no tree, so it can go below c, where root itself was
    // refused. It is taken before it is added, so it holds t and an empty c but not itself.
    copy.assignCopy(root);
    copy.setName("copy");
    ASSERT_TRUE(c.addChild(copy));
    EXPECT_EQ(doc.getRoot().toString(), "<p>\nt\n<c>\n<copy>\nt\n<c />\n</copy>\n</c>\n</p>\n");
    XuXmlElement handle = c;
    handle.assignCopy(XuXmlElement());  // a node in a tree is left to its tree
    EXPECT_TRUE(handle.isNull());
    // c leaves with the copy below it. The root keeps its own text, which the checks on "t"
    // further down rely on.
    EXPECT_TRUE(root.removeChild(c));
    EXPECT_FALSE(root.hasChildren());

    // Copies must not share nodes: a change in one document may not show in the other.
    XuXml other(doc);
    EXPECT_EQ(other.toText(), doc.toText());
    other.getRoot().setText("changed");
    EXPECT_EQ(doc.getRoot().getText(), "t");
    doc = other;
    EXPECT_EQ(doc.getRoot().getText(), "changed");
    doc.clear();
    EXPECT_TRUE(doc.getRoot().isNull());
    EXPECT_FALSE(doc.isLoaded());
}
