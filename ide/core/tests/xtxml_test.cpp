// Description documents: version stamp, merging, skeletons, peeking.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core_test_util.h"
#include "xtxml.h"

namespace fs = std::filesystem;

namespace {

// Checks how XML documents are loaded, stamped, merged, built from others and peeked at, using
// real files. The fixture gives each test a fresh folder and removes it afterwards; load() writes
// the XML text there and parses it, and the tests then query the document by path. Paths start
// below the root element, so "/clock" is a child of the root whatever the root is called, and an
// empty path is the root itself. Merges change the destination document in place, so later checks
// in a test build on the earlier ones.
class DocTest : public ::testing::Test {
protected:
    void SetUp() override { dir = coretest::freshTestFolder("xtxml"); }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        return coretest::writeFile((dir / name).string(), text);
    }
    // Doc cannot be deduced from the argument, so it defaults to XtXml unless the caller names it.
    template <class Doc = XtXml>
    Doc load(const std::string& text) {
        // Every call writes the same in.xml, so a second load replaces the file of the first.
        // Documents loaded earlier stay usable because they no longer need it. A load failure is
        // recorded with EXPECT, since ASSERT cannot be used in a function that returns a value,
        // and the test goes on.
        Doc doc;
        EXPECT_EQ(doc.load(write("in.xml", text)), 0) << text;
        return doc;
    }
    static std::string read(const std::string& path) { return coretest::readFile(path); }
    fs::path dir;
};

// The result of getText is dropped, so a missing element and one without text can look the same
// here. Tests for absence use exists() or countNodes() instead.
std::string text(const XuXml& doc, const std::string& path) {
    std::string out;
    doc.getText(path, out);
    return out;
}

}  // namespace

TEST_F(DocTest, SaveVersionedStampsOnlyAnExistingElement) {
    // The old stamp 0.9 must be replaced by 1.0.1, whereas a document without the element must not
    // gain one.
    XtXml with = load("<t><schemaVersion>0.9</schemaVersion><a>1</a></t>");
    const std::string out = (dir / "with.xml").string();
    ASSERT_TRUE(with.saveVersioned(out));
    EXPECT_NE(read(out).find("<schemaVersion>1.0.1</schemaVersion>"), std::string::npos);
    XtXml without = load("<t><a>1</a></t>");
    // Saving to the same path again also shows that the file is replaced: the stamp from the first
    // save must be gone.
    ASSERT_TRUE(without.saveVersioned(out));
    EXPECT_EQ(read(out).find("schemaVersion"), std::string::npos);
    EXPECT_EQ(without.countNodes("/a"), 1);
    // The empty path counts the root, which gives 1 for a loaded document and 0 for one that never
    // loaded.
    EXPECT_EQ(without.countNodes(""), 1);
    EXPECT_EQ(XtXml().countNodes(""), 0);
}

TEST_F(DocTest, MergeElements) {
    XtXml dest = load(
        "<cpu><clock>10</clock><space name=\"A\"><size>1</size></space>"
        "<list><item>x</item></list></cpu>");
    XtXml src = load(
        "<src><clock>20</clock><space name=\"A\"><size>2</size><start>0</start></space>"
        "<space name=\"B\"><size>3</size></space><skipme>1</skipme><leaf>v</leaf>"
        "<list><item>x</item><item>y</item></list></src>");
    std::vector<XuXmlElement> sources;
    src.getRoot().getChildren(sources);
    // Elements are paired by tag and name attribute. Space A exists, so its size stays 1 and just
    // the missing start is added; space B has no partner and is copied whole. The names in braces
    // are left out of the merge.
    ASSERT_TRUE(dest.mergeElements(dest.getRoot(), sources, "", {"skipme"}, false, false));
    EXPECT_EQ(text(dest, "/clock"), "10");  // an existing leaf wins
    EXPECT_EQ(text(dest, "/space[@name=A]/size"), "1");
    EXPECT_EQ(text(dest, "/space[@name=A]/start"), "0");
    EXPECT_EQ(text(dest, "/space[@name=B]/size"), "3");
    EXPECT_FALSE(dest.exists("/skipme"));
    EXPECT_EQ(text(dest, "/leaf"), "v");
    // Unnamed same-named siblings all meet the first destination element.
    std::vector<std::string> items;
    dest.getTexts("/list/item", items);
    // Both source items are compared with the one existing item x. Without overwrite it keeps its
    // text, and y is not added as a second item.
    EXPECT_EQ(items, (std::vector<std::string>{"x"}));

    // The same sources with overwrite on: item x is written first, then y goes into the same
    // element, so the last source wins and one item remains.
    ASSERT_TRUE(dest.mergeElements(dest.getRoot(), sources, "", {}, true, false));
    EXPECT_EQ(text(dest, "/clock"), "20");  // overwrite
    EXPECT_EQ(text(dest, "/space[@name=A]/size"), "2");
    dest.getTexts("/list/item", items);
    EXPECT_EQ(items, (std::vector<std::string>{"y"}));

    // A leaf meeting a branch of its name is added below it unless some
    // element at that path already has its text.
    XtXml branchy = load("<r><a><x/></a></r>");
    XtXml leaves = load("<s><a>text</a></s>");
    leaves.getRoot().getChildren(sources);
    branchy.mergeElements(branchy.getRoot(), sources, "", {}, false, false);
    EXPECT_EQ(text(branchy, "/a/a"), "text");
    // Here the branch itself already carries the text, so no /a/a may appear.
    XtXml same = load("<r><a>text<x/></a></r>");
    same.mergeElements(same.getRoot(), sources, "", {}, false, false);
    EXPECT_EQ(same.countNodes("/a/a"), 0);
    // The list was refilled from the leaves document above, so the children of src are collected
    // again for the next merge.
    src.getRoot().getChildren(sources);

    XtXml bare = load("<cpu/>");
    ASSERT_TRUE(bare.mergeElements(bare.getRoot(), sources, "", {}, false, true));
    EXPECT_FALSE(bare.exists("/space"));  // branches without counterpart are skipped
    EXPECT_TRUE(bare.exists("/leaf"));
    // A document that never loaded has nowhere to merge into, and the call reports false.
    EXPECT_FALSE(XtXml().mergeElements(XuXmlElement(), sources, "", {}, false, false));
}

TEST_F(DocTest, MergeCpuFamily) {
    XtXml database = load<XtXml>(
        "<db><CpuFamily name=\"Vexa\"><familyGroup>G1</familyGroup><cpu>ignored</cpu>"
        "<toolsIni>vexa_tools.ini</toolsIni></CpuFamily>"
        "<CpuFamily name=\"Other\"><toolsIni>other.ini</toolsIni></CpuFamily>"
        "<CpuFamilyGroup name=\"G1\"><cpuFamily>x</cpuFamily><groupValue>7</groupValue></CpuFamilyGroup></db>");
    XtXml cpu = load("<Cpu name=\"VX24\"><cpuFamily>Vexa</cpuFamily><cpu>VX24</cpu></Cpu>");
    // The lookup takes two steps: cpuFamily "Vexa" picks the family entry, whose familyGroup "G1"
    // then picks the group entry that supplies groupValue 7. The document keeps its own cpu and
    // cpuFamily although both entries carry elements with those names.
    ASSERT_TRUE(cpu.mergeCpuFamily(database));
    EXPECT_EQ(text(cpu, "/toolsIni"), "vexa_tools.ini");
    EXPECT_EQ(text(cpu, "/familyGroup"), "G1");
    EXPECT_EQ(text(cpu, "/groupValue"), "7");
    EXPECT_EQ(text(cpu, "/cpuFamily"), "Vexa");
    EXPECT_EQ(text(cpu, "/cpu"), "VX24");

    XtXml orphan = load("<Cpu><cpu>X</cpu></Cpu>");
    // No cpuFamily element at all gives false. A family name that the database lacks gives true
    // with nothing merged, so true does not mean that a family was found.
    EXPECT_FALSE(orphan.mergeCpuFamily(database));
    EXPECT_FALSE(orphan.exists("/toolsIni"));
    XtXml unnamed = load("<Cpu><cpuFamily></cpuFamily></Cpu>");
    unnamed.mergeCpuFamily(database);
    EXPECT_FALSE(unnamed.exists("/toolsIni"));  // no family picked at random
    XtXml unknown = load("<Cpu><cpuFamily>Nope</cpuFamily></Cpu>");
    EXPECT_TRUE(unknown.mergeCpuFamily(database));
    EXPECT_FALSE(unknown.exists("/toolsIni"));
}

TEST_F(DocTest, NewTargetAndDebugToolDocuments) {
    XtXml cpu = load(
        "<Cpu name=\"VX24\" family=\"Vexa\"><clock>8</clock><secret readOnly=\"true\">s</secret>"
        "<keep readOnly=\"True\">k</keep><keep2 readOnly=\"yes\"/><nest><deep readOnly=\"true\"/><ok>1</ok></nest>"
        "</Cpu>");
    XtXml target;
    // The skeleton copies the elements of the cpu document except those marked readOnly="true", at
    // any depth shown here: secret and nest/deep go, nest/ok stays. The match is exact, so "True"
    // and "yes" do not drop an element.
    ASSERT_TRUE(target.initTargetDocument("Board1", cpu));
    EXPECT_TRUE(target.isLoaded());
    XuXmlElement root = target.getRoot();
    EXPECT_EQ(root.getName(), "Target");
    EXPECT_EQ(root.getAttribute("name"), "Board1");
    EXPECT_EQ(root.getAttribute("family"), "Vexa");
    EXPECT_EQ(root.getAttribute("xsi:type"), "Target");
    EXPECT_EQ(root.getAttribute("xsi:noNamespaceSchemaLocation"), "target.tsd");
    EXPECT_EQ(root.getAttribute("xmlns:xsi"), "http://www.w3.org/2001/XMLSchema-instance");
    // The source has no cpu element; this text comes from the name attribute of its root.
    EXPECT_EQ(text(target, "/cpu"), "VX24");
    EXPECT_EQ(text(target, "/clock"), "8");
    EXPECT_FALSE(target.exists("/secret"));
    EXPECT_TRUE(target.exists("/keep"));
    EXPECT_TRUE(target.exists("/keep2"));
    EXPECT_FALSE(target.exists("/nest/deep"));
    EXPECT_TRUE(target.exists("/nest/ok"));
    EXPECT_FALSE(XtXml().initTargetDocument("x", XtXml()));

    XtXml defaults = load(
        "<defaults><USB><commType>usb</commType></USB>"
        "<USBVeylII><commType>usbVeylII</commType><speed>4</speed></USBVeylII></defaults>");
    XtXml tool;
    // Number 10 leads to the USBVeylII section, whose content is merged in, hence speed 4. Number
    // 99 ends up with the plain USB section, and number 3 has no section in these defaults yet
    // still succeeds with an empty root.
    ASSERT_TRUE(tool.initDebugToolDocument("Cable", 10, defaults));
    EXPECT_EQ(tool.getRoot().getName(), "DebugTool");
    EXPECT_EQ(tool.getRoot().getAttribute("xsi:type"), "DebugToolUsbVeylII");
    EXPECT_EQ(tool.getRoot().getAttribute("name"), "Cable");
    EXPECT_EQ(text(tool, "/speed"), "4");
    XtXml odd;
    ASSERT_TRUE(odd.initDebugToolDocument("Odd", 99, defaults));
    EXPECT_EQ(odd.getRoot().getAttribute("xsi:type"), "DebugToolUsb");
    EXPECT_EQ(text(odd, "/commType"), "usb");
    XtXml none;
    ASSERT_TRUE(none.initDebugToolDocument("Sim", 3, defaults));  // no section: nothing merged
    EXPECT_FALSE(none.getRoot().hasChildren());
}

TEST_F(DocTest, PeekElementText) {
    std::string out = "kept";
    // The text comes back untrimmed, and cpuFamily, which comes first and begins with the same
    // letters, must not be taken for cpu.
    EXPECT_TRUE(XuXml::peekElementText(write("a.ttgt", "<Target><cpuFamily>V</cpuFamily><cpu> VX24 </cpu></Target>"),
                                       "cpu", out));
    EXPECT_EQ(out, " VX24 ");
    // An empty element counts as found and clears the output, with or without attributes. That
    // differs from a missing one, which returns false.
    EXPECT_TRUE(XuXml::peekElementText(write("b.ttgt", "<Target><cpu/></Target>"), "cpu", out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(XuXml::peekElementText(write("c.ttgt", "<Target><cpu a=\"1\" /></Target>"), "cpu", out));
    EXPECT_EQ(out, "");
    // Reset once, then checked after all four failures below: a failed peek must leave the
    // caller's string alone.
    out = "kept";
    EXPECT_FALSE(XuXml::peekElementText(write("d.ttgt", "<Target><cpuFamily>V</cpuFamily></Target>"), "cpu", out));
    EXPECT_FALSE(XuXml::peekElementText(write("e.ttgt", ""), "cpu", out));
    EXPECT_FALSE(XuXml::peekElementText((dir / "missing").string(), "cpu", out));
    // The element starts after 9003 characters, beyond the part of the file that the peek looks
    // at, so it is reported as not found.
    EXPECT_FALSE(
        XuXml::peekElementText(write("f.ttgt", "<T>" + std::string(9000, ' ') + "<cpu>x</cpu></T>"), "cpu", out));
    EXPECT_EQ(out, "kept");
    // Entities are decoded, so the caller gets the text and not the markup.
    EXPECT_TRUE(XuXml::peekElementText(write("g.ttgt", "<T><cpu>A &amp; B</cpu></T>"), "cpu", out));
    EXPECT_EQ(out, "A & B");
}
