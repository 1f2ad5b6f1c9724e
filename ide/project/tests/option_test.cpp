// Options, tools and configurations: the value rules, the element forms and
// the define lists.
#include <gtest/gtest.h>

#include "configuration.h"
#include "optionvalues.h"
#include "project_fixture.h"

namespace {

// Sets the value through setValue instead of the constructor, so the text passes through the rules
// of the given type before a test reads it back.
Option typed(int type, const std::string& value) {
    Option o("k", "", type, CHANGE_NONE);
    o.setValue(value);
    return o;
}

}  // namespace

TEST(OptionTest, ValueRules) {
    // Boolean options store "true" or "false".
    for (const char* f : {"FALSE", "0", ""}) EXPECT_EQ(typed(OPTION_BOOLEAN, f).getValue(), "false") << f;
    for (const char* t : {"yes", "1"}) EXPECT_EQ(typed(OPTION_BOOLEAN, t).getValue(), "true") << t;
    // An integer option keeps any text; a text that is no number reads true.
    Option i = typed(OPTION_INTEGER, "abc");
    EXPECT_EQ(i.getValue(), "abc");
    EXPECT_TRUE(i.getBoolValue());
    // For an integer option "0" reads false, while the same text in a string option reads true, as
    // the loop further down shows.
    EXPECT_FALSE(typed(OPTION_INTEGER, "0").getBoolValue());
    // String options: TRUE reads 1, a leading blank and trailing text are
    // skipped by the decimal scan; "0", "no" and "off" are true.
    EXPECT_EQ(typed(OPTION_STRING, "TRUE").getIntValue(), 1);
    EXPECT_EQ(typed(OPTION_STRING, " 42x").getIntValue(), 42);
    // An empty text holds no digits and reads as 0 instead of failing.
    EXPECT_EQ(typed(OPTION_STRING, "").getIntValue(), 0);
    for (const char* t : {"0", "no", "off"}) EXPECT_TRUE(typed(OPTION_STRING, t).getBoolValue()) << t;

    Option s("k", "", OPTION_STRING, CHANGE_NONE);
    // The same setter stores different text by type: -5 stays "-5" in a string option, but becomes
    // "true" in a boolean one because it is not zero.
    s.setIntValue(-5);
    EXPECT_EQ(s.getValue(), "-5");
    Option b("k", "", OPTION_BOOLEAN, CHANGE_NONE);
    b.setIntValue(-5);
    EXPECT_EQ(b.getValue(), "true");
    Option n("k", "", OPTION_INTEGER, CHANGE_NONE);
    // An integer option stores a boolean as a number, so true becomes "1" and not "true".
    n.setBoolValue(true);
    EXPECT_EQ(n.getValue(), "1");
    // A change of type passes the text through the new type's rules.
    Option zero = typed(OPTION_STRING, "0");
    zero.setType(OPTION_BOOLEAN);
    EXPECT_EQ(zero.getValue(), "false");
    Option one = typed(OPTION_STRING, "1");
    one.setType(OPTION_BOOLEAN);
    EXPECT_EQ(one.getValue(), "true");
    // The constructor applies the type's rules too: a boolean option built with an empty value
    // already reads "false".
    EXPECT_EQ(Option("k", "", OPTION_BOOLEAN, CHANGE_NONE).getValue(), "false");
}

// Checks the exact text that writeXml appends, then reads a table of elements. Reading is lenient
// about attribute values but strict about the element's name, its attributes and the presence of a
// text.
TEST(OptionTest, ElementForm) {
    Option define("define", "_DEBUG", "", CHANGE_COMPILE);
    std::string out;
    define.writeXml(out);
    EXPECT_EQ(out, "<option name=\"define\" type=\"string\" change-action=\"compile\">_DEBUG</option>\n");
    out.clear();
    // An integer option with an empty value is written as 0, so its element still has a text. An
    // element without one is refused on reading, as the table shows.
    Option("n", "", OPTION_INTEGER, CHANGE_BUILD).writeXml(out);
    EXPECT_EQ(out, "<option name=\"n\" type=\"integer\" change-action=\"build\">0</option>\n");

    // Types and actions match in any letter case. An unknown type, "word", falls back to string
    // and an unknown action, "odd", to none. Blanks around the text go, so " a b " gives "a b". A
    // missing change-action, an empty element or an upper-case element name fails.
    const struct {
        const char* xml;
        bool ok;
        int type;
        int action;
        const char* value;
    } cases[] = {
        {"<option name=\"reduceopt\" type=\"boolean\" change-action=\"compile\">0</option>", true, OPTION_BOOLEAN,
         CHANGE_COMPILE, "false"},
        {"<option name=\"reduceopt\" type=\"boolean\" change-action=\"compile\">TRUE</option>", true, OPTION_BOOLEAN,
         CHANGE_COMPILE, "true"},
        {"<option name=\"x\" type=\"Integer\" change-action=\"odd\">7</option>", true, OPTION_INTEGER, CHANGE_NONE,
         "7"},
        {"<option name=\"x\" type=\"word\" change-action=\"REBUILD\"> a b </option>", true, OPTION_STRING,
         CHANGE_REBUILD, "a b"},
        {"<option name=\"x\" type=\"string\">v</option>", false, 0, 0, ""},
        {"<option name=\"x\" type=\"string\" change-action=\"none\"/>", false, 0, 0, ""},
        {"<OPTION name=\"x\" type=\"string\" change-action=\"none\">v</OPTION>", false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        Option o;
        ASSERT_EQ(o.readXml(c.xml, "", ""), c.ok);
        // A refused element has no expected type, action or value; those columns are just fillers
        // in its row.
        if (!c.ok) continue;
        EXPECT_EQ(o.getType(), c.type);
        EXPECT_EQ(o.getChangeAction(), c.action);
        EXPECT_EQ(o.getValue(), c.value);
    }
}

TEST(OptionTest, ListsKeepTheFirstOfOneNameAndFailOnABadMember) {
    OptionList list;
    ASSERT_TRUE(
        list.readXml("<options>\n<option name=\"a\" type=\"string\" change-action=\"none\">1</option>\n"
                     "<junk/>\n<option name=\"A\" type=\"string\" change-action=\"none\">2</option>\n"
                     "</options>",
                     "", ""));
    // "A" is the same name as "a", so the second option is dropped and the value stays "1". The
    // unknown junk element is skipped without failing the read.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.find("A")->getValue(), "1");
    EXPECT_FALSE(
        list.readXml("<options><option name=\"a\" type=\"string\" change-action=\"none\">1</option>"
                     "<OPTION name=\"b\" type=\"string\" change-action=\"none\">2</OPTION></options>",
                     "", ""));
    EXPECT_EQ(list.size(), 1u);  // what was read before stays

    // Overrides only reach options that exist.
    OptionList over;
    over.add(Option("a", "9", "", CHANGE_NONE));
    over.add(Option("zz", "9", "", CHANGE_NONE));
    // One unknown name makes the result false, but the known ones are still applied: "a" becomes
    // "9" although "zz" is not found. A caller can't take false to mean that nothing changed.
    EXPECT_FALSE(list.overrideValues(over));
    EXPECT_EQ(list.find("a")->getValue(), "9");
    EXPECT_EQ(list.find("zz"), nullptr);
    // replace puts the copy, with its own name, in the old place.
    list.add(Option("b", "x", "", CHANGE_NONE));
    ASSERT_TRUE(list.replace("A", Option("Renamed", "r", "", CHANGE_NONE)));
    // "b" was added behind "a", so finding the new name at the front shows that the position was
    // kept and the option was not appended.
    EXPECT_EQ(list.options().front()->getName(), "Renamed");
}

// Both functions take the short keyword as well as a longer display name: "INTEL32" and "intel
// hex" both give ".hex". A format without an extension gives an empty text, and formatKeyword
// returns a keyword such as "SREC" unchanged.
TEST(OptionTest, FormatsAndExtensions) {
    EXPECT_EQ(formatExtension("OMF695"), ".lod");
    EXPECT_EQ(formatExtension("INTEL32"), ".hex");
    EXPECT_EQ(formatExtension("intel hex"), ".hex");
    EXPECT_EQ(formatExtension("IEEE 695"), ".lod");
    EXPECT_EQ(formatExtension("S-Records"), "");
    EXPECT_EQ(formatKeyword("Intel Hex32 - Records"), "INTEL32");
    EXPECT_EQ(formatKeyword("SREC"), "SREC");
    EXPECT_EQ(optionValueText(OptionValue::PadbranchCcode), "CCODE");
}

TEST(ConfigurationTest, ElementsOutputPathsAndCopies) {
    Configuration c("Debug");
    Tool general("General");
    // The option has to exist beforehand, because setting a value does not create a missing
    // option.
    general.getOptions()->add(Option("outputdir", "", "", CHANGE_BUILD));
    Tool linker("Linker");
    linker.getOptions()->add(Option("of", "", "", CHANGE_BUILD));
    linker.getOptions()->add(Option("map", "", "", CHANGE_BUILD));
    c.getToolList()->add(general);
    c.getToolList()->add(linker);
    c.setDefaultOutputPaths("Debug", "blinky");
    EXPECT_EQ(c.optionText("General", "outputdir"), "./Debug/");
    EXPECT_EQ(c.optionText("LINKER", "OF"), "./Debug/blinky");
    // The slash in the configuration name becomes an underscore, so the name stays one folder
    // instead of turning into two nested ones.
    c.setDefaultOutputPaths("Debug/Test", "p");
    EXPECT_EQ(c.optionText("General", "outputdir"), "./Debug_Test/");
    // Nothing usable is left of "::", so the folder falls back to Output.
    c.setDefaultOutputPaths("::", "");
    EXPECT_EQ(c.optionText("General", "outputdir"), "./Output/");
    EXPECT_EQ(c.optionText("Linker", "of"), "./Debug_Test/p");  // no project name: untouched
    EXPECT_FALSE(c.setOption("Linker", "missing", "x"));
    // The text starts out filled to show that a failed getOption empties it instead of leaving the
    // caller's old value.
    std::string text = "kept";
    EXPECT_FALSE(c.getOption("Linker", "missing", text));
    EXPECT_EQ(text, "");

    std::string out;
    c.setName("Debug");
    c.writeXml(out);
    EXPECT_EQ(out.substr(0, out.find('\n')), "<configuration name=\"Debug\" >");
    Configuration back;
    ASSERT_TRUE(back.readXml(out, "", ""));
    EXPECT_EQ(back.optionText("Linker", "of"), "./Debug_Test/p");

    // Copies keep this configuration's outputs.
    Configuration other(c);
    // These changes must not reach the configuration it was copied from; the linker output checked
    // below would otherwise read "elsewhere".
    other.setOption("Linker", "of", "elsewhere");
    other.setOption("Linker", "map", "true");
    other.setOption("General", "outputdir", "./Else/");
    c.copyOptionsKeepOutputs(other);
    EXPECT_EQ(c.optionText("Linker", "of"), "./Debug_Test/p");
    // "map" is an ordinary option and is taken over, unlike the two output paths around it.
    EXPECT_EQ(c.optionText("Linker", "map"), "true");
    EXPECT_EQ(c.optionText("General", "outputdir"), "./Output/");

    ConfigurationList list;
    ASSERT_TRUE(
        list.readXml("<configurations><configuration name=\"A\" ><tools></tools></configuration>"
                     "<configuration name=\"a\" ></configuration></configurations>",
                     "", ""));
    // "A" and "a" count as one name, so just one configuration is kept.
    EXPECT_EQ(list.size(), 1u);
}

TEST(DefineListTest, ReplaceAndAppend) {
    // Whole entries between commas are compared, ignoring letter case, and each match is replaced.
    // A name ending in "=" matches whatever the value: "x=" finds "X=1". An empty replacement
    // removes the entry with its comma. Blanks count, so "B" does not match " B". An empty name
    // reports a find in "A,,B" but leaves the list alone.
    const struct {
        const char* list;
        const char* from;
        const char* to;
        bool found;
        const char* after;
    } cases[] = {
        {"A,B,A", "a", "C", true, "C,B,C"}, {"A,B", "X", "C", false, "A,B"},
        {"X=1,Y", "x=", "", true, "Y"},     {"_DEBUG=2,Z", "_DEBUG=", "_DEBUG=1", true, "_DEBUG=1,Z"},
        {"A, B", "B", "C", false, "A, B"},  {"A,,B", "", "C", true, "A,,B"},
    };
    for (const auto& c : cases) {
        std::string list = c.list;
        EXPECT_EQ(replaceDefine(list, c.from, c.to), c.found) << c.list;
        EXPECT_EQ(list, c.after) << c.list;
    }
    std::string list = "A, B";
    appendDefine(list, "B");
    // The existing entry is " B" with its blank, so "B" counts as new and is appended.
    EXPECT_EQ(list, "A, B,B");
    list.clear();
    appendDefine(list, "A");
    appendDefine(list, "A");
    EXPECT_EQ(list, "A");
    list = "a";
    appendDefine(list, "A");
    // Appending compares letter case, while replaceDefine ignores it: "a" does not stop "A" from
    // being added.
    EXPECT_EQ(list, "a,A");
}

using DefineNameTest = projecttest::ProjectTest;

TEST_F(DefineNameTest, ModesFollowTheFamily) {
    // Mode 2 gives an underscore, upper case and "=1"; mode 1 leaves out the "=1"; mode 0 returns
    // the name unchanged. An empty name stays empty, without a lone underscore.
    EXPECT_EQ(defineName("cpu1", 2), "_CPU1=1");
    EXPECT_EQ(defineName("cpu1", 1), "_CPU1");
    EXPECT_EQ(defineName("cpu1", 0), "cpu1");
    EXPECT_EQ(defineName("", 1), "");
}
