// The abbreviations dialog over a fake view and Ctrl+B in a source window
// in memory: names refused and added, expansions written to and read back
// from the user's "Abbrev.ini", Save without an edit, Remove, and the word
// at the caret replaced in any letter case in one undo step.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../../editor/tests/editor_fixture.h"
#include "abbrevdlg.h"
#include "xinstall.h"
#include "xuinifile.h"

namespace {

using namespace edtest;

// Takes the place of the dialog's window: setters store what the dialog sends and getters hand
// back whatever the test has put in the fields. Nothing here calls back into the dialog, so a test
// must call the matching on... method itself after changing a field.
class FakeAbbrevView : public IAbbrevDlgView {
public:
    void setNames(const std::vector<std::string>& n) override { names = n; }
    // An index in range also copies that name into the name box; any other index, such as -1, is
    // recorded but leaves the old name standing.
    void selectName(int index) override {
        selected = index;
        if (index >= 0 && index < static_cast<int>(names.size())) name = names[index];
    }
    int selectedName() const override { return selected; }
    std::string nameText() const override { return name; }
    std::string expansionText() const override { return expansion; }
    void setExpansionText(const std::string& t) override { expansion = t; }
    void enableButton(int button, bool on) override { enabled[button] = on; }
    void focusName() override {}
    void hide() override {}
    // Keeps the text for comparison and replies with the preset answer, true unless a test changes
    // it, so no question ever waits for a user.
    bool message(const std::string& text, bool) override {
        messages.push_back(text);
        return answer;
    }
    std::vector<std::string> names, messages;
    std::map<int, bool> enabled;
    std::string name, expansion;
    int selected = -1;
    bool answer = true;
};

// The view that activeSourceView hands to the dialog. It is borrowed from a SourceWindow, so it
// must go back to null before that window is destroyed.
IDEView* g_active = nullptr;

class AbbrevDlgTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The value is copied into a string because the later setenv may invalidate the pointer
        // from getenv. The separate flag keeps an unset variable apart from one set to an empty
        // string, which TearDown must restore differently.
        const char* old = std::getenv("VELMORA_CONFIG_HOME");
        hadConfig = old != nullptr;
        oldConfig = old ? old : "";
        ::setenv("VELMORA_CONFIG_HOME", dir.path("user").c_str(), 1);
        // The dialog keeps no view of its own; the fake is a member of the fixture and so is there
        // for the whole test.
        dialog.setView(&view);
        dialog.activeSourceView = [] { return g_active; };
    }
    void TearDown() override {
        g_active = nullptr;
        if (hadConfig) ::setenv("VELMORA_CONFIG_HOME", oldConfig.c_str(), 1);
        else ::unsetenv("VELMORA_CONFIG_HOME");
        EditorTest::TearDown();
    }
    // Plays the user filling both boxes and pressing Add. Both fields of the fake are overwritten,
    // even when the dialog then refuses the name.
    void add(const std::string& name, const std::string& expansion) {
        view.name = name;
        view.expansion = expansion;
        dialog.onAdd();
    }
    FakeAbbrevView view;
    AbbrevDlg dialog;
    bool hadConfig = false;
    std::string oldConfig;
};

TEST_F(AbbrevDlgTest, NamesAreCheckedAndExpansionsComeBackWithLineBreaks) {
    dialog.loadAbbreviations();
    EXPECT_TRUE(view.enabled[ABBREV_BUTTON_ADD]);
    EXPECT_FALSE(view.enabled[ABBREV_BUTTON_REMOVE]);
    const struct {
        const char* name;
        const char* message;
    } refused[] = {
        {"", "Please enter the Abbreviation (Allowed characters are A-Z, 0-9 and _ )"},
        {"for-each", "Allowed characters are A-Z, 0-9 and _ "},
        {"a b", "Allowed characters are A-Z, 0-9 and _ "},
    };
    // Clearing the list on each pass makes the comparison prove that one refusal gives exactly one
    // message.
    for (const auto& r : refused) {
        view.messages.clear();
        add(r.name, "x");
        EXPECT_EQ(view.messages, (std::vector<std::string>{r.message})) << r.name;
    }
    view.messages.clear();
    add("for_1", "for (;;) {\r\n}");
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.names, (std::vector<std::string>{"for_1"}));
    add("for_1", "again");
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Abbreviation already exists"}));
    std::string text;
    // Read back after the refused duplicate, so this also shows that "again" did not replace the
    // first expansion. The text was added without a final line end; reading puts CR LF after the
    // last line too.
    ASSERT_TRUE(dialog.readExpansion("for_1", text));
    EXPECT_EQ(text, "for (;;) {\r\n}\r\n");

    // A 3072-character expansion comes back whole.
    const std::string longLine(3072, 'y');
    add("big", longLine);
    ASSERT_TRUE(dialog.readExpansion("big", text));
    EXPECT_EQ(text, longLine + "\r\n");
    // Mostly the direct neighbours of the allowed ranges: '/' and ':' around the digits, '@' and
    // '[' around the capitals, '`' and '{' around the small letters, '^' and '`' around the
    // underscore. A range check that is off by one fails here.
    for (unsigned char c : {'-', ' ', '!', '/', ':', '@', '[', '^', '`', '{', '~'}) EXPECT_TRUE(isRefusedAbbrevChar(c));
    // The list holds ints so that 200 can stand beside the letters; a byte above the ASCII range
    // is not refused.
    for (int c : {int('a'), int('Z'), int('0'), int('9'), int('_'), 200})
        EXPECT_FALSE(isRefusedAbbrevChar(static_cast<unsigned char>(c)));
}

// The file is compared byte for byte around the first Save, then the same Save is repeated after
// an edit notice to show that the notice alone makes the difference.
TEST_F(AbbrevDlgTest, SaveWithoutAnEditWritesNothingAndRemoveEmptiesTheList) {
    add("loop", "old");
    const std::string path = dialog.getAbbrevFilePath();
    const std::string before = coretest::readFile(path);
    view.selectName(0);
    // Writing the field directly bypasses the dialog, which hears of a change only through
    // onExpansionEdited.
    view.expansion = "new";
    dialog.onSave();  // answered Yes, but nothing was edited
    EXPECT_EQ(coretest::readFile(path), before);
    dialog.onExpansionEdited();
    dialog.onSave();
    std::string text;
    ASSERT_TRUE(dialog.readExpansion("loop", text));
    EXPECT_EQ(text, "new\r\n");
    view.selectName(0);
    dialog.onRemove();
    // With the last name gone the dialog returns to its starting state: Add is possible, while
    // Remove and Insert have nothing to work on.
    EXPECT_TRUE(view.names.empty());
    EXPECT_TRUE(view.expansion.empty());
    EXPECT_TRUE(view.enabled[ABBREV_BUTTON_ADD]);
    EXPECT_FALSE(view.enabled[ABBREV_BUTTON_REMOVE]);
    EXPECT_FALSE(view.enabled[ABBREV_BUTTON_INSERT]);
}

// A path below a regular file cannot be created whatever the user's rights are, so the failure
// also occurs when the tests run as root.
TEST_F(AbbrevDlgTest, AnAbbrevIniThatCannotBeCreatedIsReportedWithItsPath) {
    // A file stands where the per-user folder and the installation's
    // configuration folder (the fallback) would be: neither can hold it.
    const std::string blocked = dir.write("blocked", "");
    const char* home = std::getenv("VELMORA_HOME");
    const std::string oldHome = home ? home : "";
    ::setenv("VELMORA_CONFIG_HOME", (blocked + "/user").c_str(), 1);
    ::setenv("VELMORA_HOME", (blocked + "/install").c_str(), 1);
    const std::string expected = TargetConf::getUserDataFolder() + "Abbrev.ini";
    // The results are kept in variables and checked only after VELMORA_HOME is restored, because a
    // failing ASSERT leaves the test at once and would carry the blocked path into later tests.
    // VELMORA_CONFIG_HOME is put back by TearDown.
    const bool listed = dialog.fillNames();
    std::string text;
    const bool read = dialog.readExpansion("x", text);
    if (home) ::setenv("VELMORA_HOME", oldHome.c_str(), 1);
    else ::unsetenv("VELMORA_HOME");
    EXPECT_FALSE(listed || read);
    ASSERT_FALSE(view.messages.empty());
    EXPECT_EQ(view.messages[0], "Unable to create File '" + expected + "'");
}

// The name is stored as "ifx" and typed as "IFX", so the lookup has to ignore case.
TEST_F(AbbrevDlgTest, CtrlBReplacesTheWordAtTheCaretInAnyCaseInOneUndoStep) {
    add("ifx", "if (x) {\r\n}");
    SourceWindow win;
    ASSERT_TRUE(win.open(dir.write("a.c", "int a;\nIFX\n")));
    g_active = win.view.get();
    win.view->getEditHostCtrl().gotoPos(9);  // right after "IFX"
    const std::size_t steps = win.host.undoSteps();
    dialog.expandAtCaret();
    // The stored CR LF pairs arrive as the document's LF. Two line ends follow the brace: one
    // closes the expansion, the other already stood after "IFX".
    EXPECT_EQ(win.host.text(), "int a;\nif (x) {\n}\n\n");
    // Removing the word and inserting the expansion must be grouped, or one undo would leave the
    // text half replaced.
    EXPECT_EQ(win.host.undoSteps(), steps + 1);
    // A word that is no abbreviation changes nothing.
    win.view->getEditHostCtrl().gotoPos(2);
    dialog.expandAtCaret();
    EXPECT_EQ(win.host.text(), "int a;\nif (x) {\n}\n\n");
    // Cleared while win still exists; otherwise the pointer would dangle until TearDown.
    g_active = nullptr;
}

}  // namespace
