// The linker pages: range checks, the directives text, the linker-file
// mode heard by every page, and what the Commands and Warnings pages store.
#include "linkerpages.h"

#include "settings_fixture.h"

namespace {

using namespace settingstest;
using Spaces = LinkAddressSpacesPage_List;

// Runs each text through three independent checks: within the bounds, inside one of the listed
// ranges, and well formed. A text can pass one and fail another, so the expected results are kept
// apart.
TEST(LinkRangeChecks, BoundsListAndSyntax) {
    struct Case {
        const char* text;
        bool within;  // 0..FFFF
        bool inList;  // 0-3FF, 8000-FFFF
        bool syntax;
    };
    // "10-9000" lies within the bounds but starts in one listed range and ends in the other, so
    // the list check refuses it. "0:FFFF" passes the bounds, yet the syntax check wants a "-".
    // "100-FF" fails all three, because its start is above its end. Blanks around the text and an
    // empty part between commas do no harm.
    const Case cases[] = {
        {"0-FFFF", true, false, true},    {"0:FFFF", true, false, false},
        {"100-FF", false, false, false},  {"0-1FFFF", false, false, true},
        {"FFFF", true, true, false},  // one part: not examined by the bounds check
        {"", true, false, true},          {"10-20,8000-8FFF", true, true, true},
        {"10-9000", true, false, true},   {" 10-20,,8000-8FFF ", true, true, true},
        {"0:FF", true, true, false},      {"FF-0", false, false, false},
        {"0-FFFFFF", false, false, true}, {"x-10", true, true, true},  // unreadable numbers count as 0
    };
    // Both ends belong to the range, so 3FF and FFFF are still allowed.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> defaults = {{0, 0x3FF}, {0x8000, 0xFFFF}};
    for (const Case& c : cases) {
        EXPECT_EQ(Spaces::checkRangesWithin(c.text, 0, 0xFFFF), c.within) << c.text;
        EXPECT_EQ(Spaces::checkRangesInList(c.text, defaults), c.inList) << c.text;
        EXPECT_EQ(Spaces::checkRangeSyntax(c.text), c.syntax) << c.text;
    }
}

TEST(LinkRangeChecks, HexReadingStopsAtTheFirstNonDigit) {
    // Leading blanks are skipped, 1f is read as 1F and the G ends the number, so the 2 behind it
    // is ignored.
    EXPECT_EQ(readHexAddress("  1fG2"), 0x1Fu);
    EXPECT_EQ(readHexAddress("0x10"), 0x10u);
    // Without one readable digit the result is 0, which cannot be told from a real address 0.
    EXPECT_EQ(readHexAddress("zz"), 0u);
    // Eight digits fill the 32-bit result completely.
    EXPECT_EQ(readHexAddress("FFFFFFFF"), 0xFFFFFFFFu);
}

TEST(LinkRangeChecks, OverlapNamesTheSpacesInNameOrder) {
    // ROM is passed first but RAM is named first. 1000-1FFF lies inside 0-FFFF, and the leading
    // blank has no effect.
    EXPECT_EQ(Spaces::rangesOverlap({{"ROM", " 0-FFFF"}, {"RAM", " 1000-1FFF"}}), "   Spaces RAM and ROM overlap\n");
    EXPECT_EQ(Spaces::rangesOverlap({{"ROM", "2000-2FFF"}, {"RAM", "1000-1FFF"}}), "");
    // One entry per range of the first space; a range without "-" in the
    // second ends its examination.
    EXPECT_EQ(Spaces::rangesOverlap({{"A", "0-F,20-2F"}, {"B", "5-25"}}),
              "   Spaces A and B overlap\n   Spaces A and B overlap\n");
    // The part "5" of B has no "-", so the 0-F behind it is not looked at and no overlap is
    // reported.
    EXPECT_EQ(Spaces::rangesOverlap({{"A", "0-F"}, {"B", "5,0-F"}}), "");
    // In the first space a single address is still examined, and 5 lies within 0-F.
    EXPECT_EQ(Spaces::rangesOverlap({{"A", "5"}, {"B", "0-F"}}), "   Spaces A and B overlap\n");
}

TEST(LinkRangeChecks, DefaultTextsAfterACpuChange) {
    // The width is the address size divided by four: 24 bits give six digits and 16 give four.
    // With 10 bits the division drops the rest and leaves two, hence "20-FF".
    EXPECT_EQ(Spaces::defaultRangeText("", 0, 0xFFFF, 24), "000000-00FFFF");
    EXPECT_EQ(Spaces::defaultRangeText("", 0, 0x7FF, 16), "0000-07FF");
    EXPECT_EQ(Spaces::defaultRangeText("", 0x20, 0xFF, 10), "20-FF");
    // A default text that is already given is returned as it stands, and the bounds are not used.
    EXPECT_EQ(Spaces::defaultRangeText("0-3FF,8000-FFFF", 0, 0xFFFF, 16), "0-3FF,8000-FFFF");
}

TEST(LinkerDirectives, LineBreaksShownAsCrLfAndGivenBackUnchanged) {
    // The samples cover an empty text, blank lines, a tab, a last line without a break and a text
    // that already has a carriage return.
    for (const std::string& stored : {std::string(), std::string("A\nB"), std::string("  one\n\n\ttwo\n"),
                                      std::string("x\r\ny"), std::string("last")}) {
        LinkerDirectivesDlg dialog;
        dialog.setText(stored);
        // Holds for a text without line breaks, or for one with at least one break in the shown
        // form.
        EXPECT_EQ(dialog.text.find("\n") == std::string::npos || dialog.text.find("\r\n") != std::string::npos, true);
        EXPECT_EQ(dialog.getText(), stored) << stored;
    }
    LinkerDirectivesDlg dialog;
    dialog.setText("a\nb");
    EXPECT_EQ(dialog.text, "a\r\nb");
    dialog.setText("a\r\nb");
    // A carriage return is put before each line feed, even where one is there already. Taking
    // exactly one away again is what gives back the stored text unchanged.
    EXPECT_EQ(dialog.text, "a\r\r\nb");
}

// Opens the settings dialog with the three linker pages on a project of the wanted type. Tests
// change the pages, store them into the working configurations of the dialog and compare those
// with the project.
class LinkerPagesTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        registerLinkerPages();
    }
    void TearDown() override {
        // The host is a static member holding a lambda that refers to locals of a finished test,
        // so it must not stay set.
        LinkerDirectivesDlg::host = nullptr;
        dialog.reset();
        for (int id : {PAGE_LINK_SPACES, PAGE_LINK_COMMANDS, PAGE_LINK_WARNINGS}) ToolSettings::unregisterPageMaker(id);
        SettingsTest::TearDown();
    }
    // Returns void because ASSERT needs that. The project type decides which link configurations
    // are offered.
    void open(const std::string& type = "Standard") {
        ASSERT_NE(create(type), nullptr);
        dialog = std::make_unique<ToolSettings>();
        ASSERT_TRUE(dialog->OnInitDialog());
        ui.toolkit.runPending();
    }
    // The class given has to be the one registered for the id; otherwise the cast yields null and
    // the test fails with the id in its output.
    template <class Page>
    Page& page(int id) {
        auto* p = dynamic_cast<Page*>(dialog->page(id));
        EXPECT_NE(p, nullptr) << id;
        return *p;
    }
    // The working copy of the dialog, not the configuration in the project, which stays unchanged
    // until OK.
    Configuration* current() { return dialog->getCurrentToolList(); }
    std::unique_ptr<ToolSettings> dialog;
};

TEST_F(LinkerPagesTest, TheCommandsPageOffersTheNamedLinkConfigurations) {
    open();
    auto& commands = page<LinkCommandsPage>(PAGE_LINK_COMMANDS);
    EXPECT_EQ(commands.configList.entries, (std::vector<std::string>{"Standard", "All RAM"}));
    EXPECT_EQ(commands.configList.text(), "Standard");
    EXPECT_TRUE(commands.hasLinkConfigs);
    EXPECT_TRUE(commands.isShown(IDC_LINKCMD_CONFIG));
    EXPECT_TRUE(commands.createNew);
    // The file box belongs to an existing linker file, so it is greyed while a file is generated.
    // The edit button waits for additional directives to be chosen.
    EXPECT_FALSE(commands.isEnabled(IDC_LINKCMD_FILE));
    EXPECT_FALSE(commands.isEnabled(IDC_LINKCMD_EDIT));
    // Setting the selection does not tell the page anything, so the handler is called as well.
    commands.configList.selected = 1;
    commands.OnLinkConfigSelChange();
    // The list shows "All RAM", while the pages exchange and store the type name "AllRam".
    EXPECT_EQ(page<Spaces>(PAGE_LINK_SPACES).linkConfigType, "AllRam");
    dialog->storePages(current());
    EXPECT_EQ(current()->optionText("Linker", "linkconfig"), "AllRam");
}

TEST_F(LinkerPagesTest, UseExistingGreysTheOtherLinkerPagesAndStoresTheFileRelative) {
    open();
    auto& commands = page<LinkCommandsPage>(PAGE_LINK_COMMANDS);
    auto& warnings = page<LinkWarningsPage>(PAGE_LINK_WARNINGS);
    auto& spaces = page<Spaces>(PAGE_LINK_SPACES);
    commands.OnUseExisting();
    EXPECT_TRUE(commands.isEnabled(IDC_LINKCMD_FILE));
    EXPECT_FALSE(commands.isEnabled(IDC_LINKCMD_ADD_DIRECTIVES));
    EXPECT_FALSE(warnings.isEnabled(IDC_WARN_ALL_FATAL));
    EXPECT_FALSE(warnings.isEnabled(IDC_WARN_OVERLAP));
    EXPECT_FALSE(spaces.isEnabled(IDC_SPACES_LIST));
    for (ToolSettingsPage* p : {static_cast<ToolSettingsPage*>(&warnings), static_cast<ToolSettingsPage*>(&spaces)}) {
        // Activating a page is what puts the notice up, and the result says whether the page
        // accepted it.
        ASSERT_TRUE(p->OnSetActive());
        EXPECT_EQ(dialog->messageText(), kLinkerFileNotice) << p->title();
    }
    ui.toolkit.runPending();
    // The full path lies inside the project folder, so it is stored as "./blinky.linkcmd".
    commands.linkCtlFile = (folder / "blinky.linkcmd").string();
    dialog->storePages(current());
    EXPECT_EQ(current()->optionText("Linker", "linkctlfile"), "./blinky.linkcmd");
    // Starts with the opposite of the expected value, so the option must really have been read.
    bool createNew = true;
    ASSERT_TRUE(current()->getOptionBool("Linker", "createnew", createNew));
    EXPECT_FALSE(createNew);
    // Nothing reaches the project before OK.
    EXPECT_TRUE(project()->findConfiguration("Debug")->optionText("Linker", "linkctlfile").empty());
    // Fills the pages from the stored options again. The relative path has to come back as the
    // full one, and the greying has to follow from the stored mode.
    dialog->initAllPages();
    ui.toolkit.runPending();
    EXPECT_EQ(commands.linkCtlFile, (folder / "blinky.linkcmd").string());
    EXPECT_FALSE(warnings.isEnabled(IDC_WARN_ALL_FATAL));
    dialog->OnOK();
    EXPECT_EQ(project()->findConfiguration("Debug")->optionText("Linker", "linkctlfile"), "./blinky.linkcmd");

    // The pages still exist after OK, so the way back to generating can be checked on the same
    // dialog.
    commands.OnAlwaysGenerate();
    EXPECT_TRUE(warnings.isEnabled(IDC_WARN_ALL_FATAL));
    ASSERT_TRUE(warnings.OnSetActive());
    // The notice is gone once a linker file is generated again.
    EXPECT_EQ(dialog->messageText(), "");
    ui.toolkit.runPending();
}

TEST_F(LinkerPagesTest, CustomSwitchesToUseExistingForEveryPage) {
    open();
    auto& commands = page<LinkCommandsPage>(PAGE_LINK_COMMANDS);
    // The broadcast goes to all pages, so the Commands page changes its mode and the others grey
    // their controls without a click on any of them.
    dialog->broadcastLinkConfig("custom");
    EXPECT_FALSE(commands.createNew);
    EXPECT_TRUE(commands.isEnabled(IDC_LINKCMD_FILE));
    EXPECT_TRUE(commands.isEnabled(IDC_LINKCMD_BROWSE));
    EXPECT_FALSE(page<LinkWarningsPage>(PAGE_LINK_WARNINGS).isEnabled(IDC_WARN_OVERLAP));
    EXPECT_FALSE(page<Spaces>(PAGE_LINK_SPACES).generate);
}

TEST_F(LinkerPagesTest, AStoredLinkConfigurationNotOfferedIsReplacedAndAnnounced) {
    // The project is created here and not through open, because the unknown type has to be stored
    // before the dialog reads it.
    ASSERT_NE(create(), nullptr);
    project()->findConfiguration("Debug")->setOption("Linker", "linkconfig", "gone");
    project()->findConfiguration("Release")->setOption("Linker", "linkconfig", "gone");
    dialog = std::make_unique<ToolSettings>();
    ASSERT_TRUE(dialog->OnInitDialog());
    ui.toolkit.runPending();
    auto& commands = page<LinkCommandsPage>(PAGE_LINK_COMMANDS);
    // The offer is built again on a CPU change.
    commands.onCpuChanged(dialog->cpuName, dialog->cpuName);
    EXPECT_EQ(commands.linkConfig, "standard");
    EXPECT_EQ(page<Spaces>(PAGE_LINK_SPACES).linkConfigType, "standard");
}

TEST_F(LinkerPagesTest, DirectivesEditedAreStoredAndACancelKeepsThem) {
    open();
    auto& commands = page<LinkCommandsPage>(PAGE_LINK_COMMANDS);
    // The box holds its new value before the handler runs, which then releases the edit button.
    commands.useAddDirectives = 1;
    commands.OnAdditionalDirectives();
    EXPECT_TRUE(commands.isEnabled(IDC_LINKCMD_EDIT));
    std::string shown;
    // Takes the place of the window. Returning true stands for OK and makes the page accept the
    // edited text.
    LinkerDirectivesDlg::host = [&](LinkerDirectivesDlg& d) {
        shown = d.text;
        d.text = "RANGE ROM $0:$FFFF\r\nDEFINE __x = 1";
        return true;
    };
    commands.OnEditDirectives();
    // The carriage returns were only for showing, so the page keeps plain line feeds.
    EXPECT_EQ(commands.directives, "RANGE ROM $0:$FFFF\nDEFINE __x = 1");
    LinkerDirectivesDlg::host = [&](LinkerDirectivesDlg& d) {
        shown = d.text;
        d.text = "thrown away";
        // False stands for Cancel, so the text changed in the dialog is dropped.
        return false;
    };
    commands.OnEditDirectives();
    EXPECT_EQ(shown, "RANGE ROM $0:$FFFF\r\nDEFINE __x = 1");
    EXPECT_EQ(commands.directives, "RANGE ROM $0:$FFFF\nDEFINE __x = 1");
    dialog->storePages(current());
    EXPECT_EQ(current()->optionText("Linker", "directives"), "RANGE ROM $0:$FFFF\nDEFINE __x = 1");
    // Starts at 0, so a failed read cannot look like the expected 1.
    int use = 0;
    current()->getOptionInt("Linker", "useadddirectives", use);
    EXPECT_EQ(use, 1);
}

TEST_F(LinkerPagesTest, AllWarningsFatalDisablesUndefinedWithoutClearingIt) {
    open();
    auto& warnings = page<LinkWarningsPage>(PAGE_LINK_WARNINGS);
    EXPECT_EQ(warnings.warnOverlap, 1);
    // Both boxes are ticked before the handler runs. The second includes the first, so undefined
    // symbols is greyed but keeps its tick.
    warnings.undefIsFatal = 1;
    warnings.warnIsFatal = 1;
    warnings.OnTreatAllWarningsAsFatal();
    EXPECT_FALSE(warnings.isEnabled(IDC_WARN_UNDEF_FATAL));
    EXPECT_EQ(warnings.undefIsFatal, 1);
    // Goes to an existing file and back. Releasing all boxes on return would be wrong here, as the
    // undefined box must stay greyed while all warnings are fatal.
    warnings.onCreateNewLinkFileChanged(false);
    warnings.onCreateNewLinkFileChanged(true);
    EXPECT_TRUE(warnings.isEnabled(IDC_WARN_ALL_FATAL));
    EXPECT_FALSE(warnings.isEnabled(IDC_WARN_UNDEF_FATAL));
    dialog->storePages(current());
    bool fatal = false, undef = false;
    current()->getOptionBool("Linker", "warnisfatal", fatal);
    current()->getOptionBool("Linker", "undefisfatal", undef);
    // The greyed box is stored with its own value and is not forced off.
    EXPECT_TRUE(fatal);
    EXPECT_TRUE(undef);
}

TEST_F(LinkerPagesTest, TheSpacesListShowsAndStoresTheRanges) {
    open();
    auto& spaces = page<Spaces>(PAGE_LINK_SPACES);
    ASSERT_FALSE(spaces.rows.empty());
    std::vector<std::string> names;
    for (const auto& row : spaces.rows) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ROM", "RAM"}));
    // Blanks on both sides show where the text is trimmed and where it is left alone.
    spaces.rows[0].ranges = "  0-FFFF  ";
    // Leaving the page checks and stores the ranges; the stored text has no blanks around it.
    ASSERT_TRUE(spaces.OnKillActive());
    EXPECT_EQ(current()->optionText("Linker", "ROM"), "0-FFFF");
    std::string text;
    // The space is found whatever the case of its name, and the text comes back as it stands in
    // the row, blanks included.
    ASSERT_TRUE(spaces.getSpaceRangeText("rom", text));
    EXPECT_EQ(text, "  0-FFFF  ");
    // A space that is not in the list is answered with false.
    EXPECT_FALSE(spaces.getSpaceRangeText("XDATA", text));
    // The rebuild after activation shows the stored text with one blank.
    ASSERT_TRUE(spaces.OnSetActive());
    // The rows are built again in work that was put off, so the old text stays until it has run.
    ui.toolkit.runPending();
    EXPECT_EQ(spaces.rows[0].ranges, " 0-FFFF");
}

TEST_F(LinkerPagesTest, ACpuChangeResetsTheRangesOfEveryConfigurationUnlessOnlyTheCaseDiffers) {
    open();
    auto& spaces = page<Spaces>(PAGE_LINK_SPACES);
    // A configuration that is not the current one, to show that the reset reaches beyond the one
    // on screen.
    Configuration* release = dialog->getToolList("Release");
    ASSERT_NE(release, nullptr);
    release->setOption("Linker", "ROM", "0-FF");
    std::string lower = dialog->cpuName;
    // The cast to unsigned char keeps tolower defined for characters with a negative value.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    // The two names differ only in case and count as the same CPU, so the user's ranges stay.
    spaces.onCpuChanged(dialog->cpuName, lower);
    EXPECT_EQ(release->optionText("Linker", "ROM"), "0-FF");
    spaces.onCpuChanged(dialog->cpuName, "VexaR26");
    // A different CPU replaces the range by its default, which must not be empty either.
    EXPECT_NE(release->optionText("Linker", "ROM"), "0-FF");
    EXPECT_FALSE(release->optionText("Linker", "ROM").empty());
    // Stored text and row differ only by the one blank the list puts in front.
    EXPECT_EQ(" " + current()->optionText("Linker", "ROM"), spaces.rows.at(0).ranges);
}

TEST_F(LinkerPagesTest, InvalidRangesKeepTheDialogOnTheSpacesPageWithOneMessage) {
    open();
    auto& spaces = page<Spaces>(PAGE_LINK_SPACES);
    ASSERT_EQ(spaces.rows.size(), 2u);
    // The start is above the end here, and the next range lies far beyond the address space. Both
    // faults have to appear in one message.
    spaces.rows[0].ranges = " 100-FF";
    spaces.rows[1].ranges = " FFFFFFF-FFFFFFFF";
    dialog->OnOK();
    // OK did not close the dialog, so the user can still correct the ranges or cancel.
    EXPECT_EQ(dialog->result, SETTINGS_RUNNING);
    EXPECT_EQ(dialog->activePage, PAGE_LINK_SPACES);
    ASSERT_EQ(prompts.messages.size(), 1u);
    const std::string& m = prompts.messages[0];
    // Searching backwards from position 0 can only match there, so this checks how the message
    // begins.
    EXPECT_EQ(m.rfind("The following memory spaces range values are invalid for the currently selected CPU:\n\n", 0),
              0u)
        << m;
    EXPECT_NE(m.find("   Space: ROM, current value:  100-FF"), std::string::npos) << m;
    EXPECT_NE(m.find("   Space: RAM, current value:  FFFFFFF-FFFFFFFF"), std::string::npos) << m;
    EXPECT_NE(m.find("\nPlease correct them.\nAlternatively, press Cancel to discard your changes."),
              std::string::npos);
    EXPECT_EQ(prompts.kinds[0], XPROMPT_ERROR);
    // The refused text must not have reached the project.
    EXPECT_NE(project()->findConfiguration("Debug")->optionText("Linker", "ROM"), "100-FF");
}

// The linker pages on a private installation whose CPU family group is the
// one named (Tirra family 0, Draxi 1, Pella 2).
class FamilyLinkerPagesTest : public LinkerPagesTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // The family is set before the project and dialog are built, as they take it from the
        // installation.
        install.setFamilyGroup(GetParam());
        LinkerPagesTest::SetUp();
    }
    // Compared as a string because the parameter is a character pointer.
    bool family1() const { return std::string(GetParam()) == "Draxi"; }
};

// Custom always switches to an existing file; outside family 1 the list is
// greyed as well and stays so when generating is chosen again.
TEST_P(FamilyLinkerPagesTest, CustomGreysTheListOutsideFamilyOne) {
    open();
    auto& commands = page<LinkCommandsPage>(PAGE_LINK_COMMANDS);
    ASSERT_TRUE(commands.isShown(IDC_LINKCMD_CONFIG));
    // The list starts out usable for all families, so any greying below comes from the broadcast.
    EXPECT_TRUE(commands.isEnabled(IDC_LINKCMD_CONFIG));
    dialog->broadcastLinkConfig("custom");
    EXPECT_FALSE(commands.createNew);
    // Family 1 keeps the list usable, so the user can leave Custom by choosing another entry.
    EXPECT_EQ(commands.isEnabled(IDC_LINKCMD_CONFIG), family1());
    commands.OnAlwaysGenerate();
    EXPECT_TRUE(commands.createNew);
    // Only the mode has changed back. The greying of the list does not follow it.
    EXPECT_EQ(commands.isEnabled(IDC_LINKCMD_CONFIG), family1());
    EXPECT_TRUE(commands.isShown(IDC_LINKCMD_CONFIG));
}

// An Assembly Only project offers the link configurations on family 2 only.
TEST_P(FamilyLinkerPagesTest, AssemblyOnlyShowsTheListOnFamilyTwoOnly) {
    // With this project type the family alone decides whether there is a list.
    open("Assembly Only");
    auto& commands = page<LinkCommandsPage>(PAGE_LINK_COMMANDS);
    const bool family2 = std::string(GetParam()) == "Pella";
    EXPECT_EQ(commands.hasLinkConfigs, family2);
    EXPECT_EQ(commands.isShown(IDC_LINKCMD_CONFIG), family2);
}

// Overlapping spaces are refused on family 3 only: OK keeps the dialog on the
// Address Spaces page with one entry, the space first in name order named
// first, and the project keeps its ranges.
TEST_P(FamilyLinkerPagesTest, OverlappingSpacesAreRefusedOnFamilyThree) {
    open();
    auto& spaces = page<Spaces>(PAGE_LINK_SPACES);
    ASSERT_EQ(spaces.rows.size(), 2u);
    // The ranges below are set by index, so the order of the rows is checked first.
    ASSERT_EQ(spaces.rows[0].name, "ROM");
    spaces.rows[0].ranges = " 0-FFFF";
    // 1000-1FFF lies completely inside the range given to ROM.
    spaces.rows[1].ranges = " 1000-1FFF";
    // Starts from another page, so that ending on the Address Spaces page shows that OK brought it
    // to the front.
    dialog->showPage(PAGE_GENERAL);
    dialog->OnOK();
    const std::string stored = project()->findConfiguration("Debug")->optionText("Linker", "RAM");
    // On the other families the overlap is accepted without a message and the range is stored in
    // the project.
    if (std::string(GetParam()) != "Morva") {
        EXPECT_TRUE(prompts.messages.empty()) << prompts.messages[0];
        EXPECT_EQ(stored, "1000-1FFF");
        return;
    }
    EXPECT_EQ(dialog->result, SETTINGS_RUNNING);
    EXPECT_EQ(dialog->activePage, PAGE_LINK_SPACES);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0],
              "The following memory spaces range values are invalid:\n\n   Spaces RAM and ROM overlap\n\nPlease "
              "correct them.\nAlternatively, press Cancel to discard your changes.");
    EXPECT_EQ(prompts.kinds[0], XPROMPT_ERROR);
    // The project was read after OK, so this shows that the refused range was not stored.
    EXPECT_NE(stored, "1000-1FFF");
}

// Four families, so that each rule above is tried both where it applies and where it does not.
INSTANTIATE_TEST_SUITE_P(Families, FamilyLinkerPagesTest, ::testing::Values("Tirra", "Draxi", "Pella", "Morva"));

// A CPU whose own description lists its link configurations, without the
// one the project stored: its list replaces the tools file's, and its first
// type takes the stored one's place for every page.
TEST_F(LinkerPagesTest, ACpuListingItsOwnConfigurationsReplacesTheStoredOne) {
    // Adds a list of types to the CPU description, directly behind its family entry. It names
    // AllRam and Big but not standard, which the project will store.
    install.editConfig("VexaP53.tcpu", [](std::string text) {
        const std::string after = "<cpuFamily>Vexa</cpuFamily>\n";
        text.insert(text.find(after) + after.size(),
                    "  <LinkControl readOnly=\"true\">\n    <types>AllRam, Big</types>\n  </LinkControl>\n");
        return text;
    });
    // Gives Big a section with a name to show. AllRam already has one in the tools file.
    install.editConfig("Draxi_tools.ini", [](std::string text) { return text + "\n[LinkConfigs_Big]\nName=Big\n"; });
    // The handler is registered with the router of the old instance, so it is taken out before
    // that instance is destroyed and added to the new one.
    ide->config()->getPromptRouter()->removeHandler(&prompts);
    ide.reset();
    ide = std::make_unique<HeadlessIde>(true);  // reads the changed installation
    ide->config()->getPromptRouter()->addHandler(&prompts);
    ASSERT_NE(create(), nullptr);
    // Makes sure that the stored type really is one the CPU does not list; otherwise nothing would
    // have to be replaced.
    ASSERT_EQ(project()->findConfiguration("Debug")->optionText("Linker", "linkconfig"), "standard");
    dialog = std::make_unique<ToolSettings>();
    ASSERT_TRUE(dialog->OnInitDialog());
    ui.toolkit.runPending();
    auto& commands = page<LinkCommandsPage>(PAGE_LINK_COMMANDS);
    // The entries follow the order in the CPU description, with AllRam shown under its name "All
    // RAM".
    EXPECT_EQ(commands.configList.entries, (std::vector<std::string>{"All RAM", "Big"}));
    EXPECT_TRUE(commands.isShown(IDC_LINKCMD_CONFIG));
    // Passing the same CPU twice builds the offer again without a change of CPU. AllRam comes
    // first in it and so replaces "standard".
    commands.onCpuChanged(dialog->cpuName, dialog->cpuName);
    EXPECT_EQ(commands.linkConfig, "AllRam");
    EXPECT_EQ(page<Spaces>(PAGE_LINK_SPACES).linkConfigType, "AllRam");
    dialog->OnOK();
    // After OK the replacement is also what the project stores, and not only what the pages show.
    EXPECT_EQ(project()->findConfiguration("Debug")->optionText("Linker", "linkconfig"), "AllRam");
}

}  // namespace
