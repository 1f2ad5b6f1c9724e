// The Output and Objects and Libraries linker pages on a real project's
// working copies.
#include "linkerpages.h"
#include "linkoutputpages.h"
#include "listdialogs.h"
#include "settings_fixture.h"

namespace {

using namespace settingstest;

// Runs the linker's output page and objects page inside a real settings dialog and checks what
// they show, enable and write back. A test calls open() first, which builds the dialog on the
// project's working copies. Data then travels from a configuration's "Linker" options into the
// page fields and, through storePages(), back to the options, where normalised texts are expected.
// Clicks are imitated by setting a page field and calling its handler. The page makers are
// registered with the dialog class rather than with one dialog, so each test adds them at the
// start and takes them out at the end.
class LinkOutputPagesTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        registerLinkerPages();
        registerLinkOutputPages();
    }
    void TearDown() override {
        dialog.reset();
        // The dialog is destroyed before the makers of its pages and the base fixture go. The list
        // has to cover the ids that both register calls in SetUp() add, or a maker would stay
        // behind for later tests.
        for (int id : {PAGE_LINK_SPACES, PAGE_LINK_COMMANDS, PAGE_LINK_WARNINGS, PAGE_LINK_OUTPUT, PAGE_LINK_OBJECTS})
            ToolSettings::unregisterPageMaker(id);
        SettingsTest::TearDown();
    }
    // Returns void because the ASSERT macros can only be used in functions without a return value.
    void open() {
        ASSERT_NE(create(), nullptr);
        dialog = std::make_unique<ToolSettings>();
        ASSERT_TRUE(dialog->OnInitDialog());
        ui.toolkit.runPending();
    }
    // Dereferences the result of the cast directly, so open() must have run and the dialog must
    // hold this page.
    LinkOutputPage& output() { return *dynamic_cast<LinkOutputPage*>(dialog->page(PAGE_LINK_OUTPUT)); }
    LinkObjectsLibsPage& objects() { return *dynamic_cast<LinkObjectsLibsPage*>(dialog->page(PAGE_LINK_OBJECTS)); }
    Configuration* current() { return dialog->getCurrentToolList(); }
    // Sets the options, reloads every page and stores them again.
    void roundTrip(const std::vector<std::pair<std::string, std::string>>& values) {
        // The options go in first, then initAllPages() makes the pages read them. What
        // storePages() writes is therefore the pages' view of the values, not the raw text set
        // here.
        for (const auto& [key, value] : values) current()->setOption("Linker", key, value);
        dialog->initAllPages();
        ui.toolkit.runPending();
        dialog->storePages(current());
    }
    std::string linker(const std::string& key) { return current()->optionText("Linker", key); }
    std::unique_ptr<ToolSettings> dialog;
};

TEST_F(LinkOutputPagesTest, OutputValuesAreNormalisedWhenStored) {
    open();
    ASSERT_NE(dialog->page(PAGE_LINK_OUTPUT), nullptr);
    struct Case {
        const char* key;
        const char* value;
        const char* stored;
    };
    // A length of 100 is expected back as 64, while 128 stays. Format names are stored in a fixed
    // order, so "intel32,omf695" comes back as "OMF695,INTEL32". The blank in "OMF695, INTEL32"
    // costs the second name its match, and an unknown name leaves an empty text.
    const Case cases[] = {
        {"maxhexlen", "0", "64"},
        {"maxhexlen", "100", "64"},
        {"maxhexlen", "128", "128"},
        {"sort", "address", "ADDRESS"},
        {"sort", "AdDrEsS", "ADDRESS"},
        {"sort", "name", "NAME"},
        {"sort", "junk", "NAME"},
        {"exeform", "OMF695,INTEL32", "OMF695,INTEL32"},
        {"exeform", "ieee 695,intel hex32 - records", "OMF695,INTEL32"},
        {"exeform", "intel32,omf695", "OMF695,INTEL32"},
        {"exeform", "OMF695, INTEL32", "OMF695"},
        {"exeform", "COFF", ""},
    };
    // One dialog serves all the cases, so each starts from what the one before it stored.
    for (const Case& c : cases) {
        roundTrip({{c.key, c.value}});
        EXPECT_EQ(linker(c.key), c.stored) << c.key << "=" << c.value;
    }
}

TEST_F(LinkOutputPagesTest, OnlyIntelHexEnablesTheHexControls) {
    open();
    LinkOutputPage& page = output();
    // Checks exactly the rows with this keyword and clears the others; onFormatsChanged() then
    // rebuilds the formats text from the rows.
    for (auto& row : page.formatRows) row.checked = row.keyword == "INTEL32";
    page.onFormatsChanged();
    EXPECT_EQ(page.formats, "INTEL32");
    EXPECT_TRUE(page.isEnabled(IDC_OUT_HEXLEN));
    EXPECT_TRUE(page.isEnabled(IDC_OUT_PADHEX));
    for (auto& row : page.formatRows) row.checked = row.keyword == "OMF695";
    page.onFormatsChanged();
    EXPECT_FALSE(page.isEnabled(IDC_OUT_HEXLEN));
    EXPECT_FALSE(page.isEnabled(IDC_OUT_HEXLEN_LABEL));
}

TEST_F(LinkOutputPagesTest, RelistIsStoredOffWithTheMapOff) {
    open();
    LinkOutputPage& page = output();
    page.map = 0;
    page.relist = 1;
    page.onMapClicked();
    EXPECT_FALSE(page.isEnabled(IDC_OUT_RELIST));
    // The user's choice stays in the page although its box is disabled. Only the stored option is
    // forced to "false".
    EXPECT_EQ(page.relist, 1);
    dialog->storePages(current());
    EXPECT_EQ(linker("relist"), "false");
}

TEST_F(LinkOutputPagesTest, TheOutputFileDefaultsAndIsStoredRelative) {
    open();
    roundTrip({{"of", ""}});
    // An empty option makes the page show the default as a full path, while the stored text is
    // relative to the project folder and uses a forward slash.
    EXPECT_EQ(output().outputFile, (folder / "Debug" / "blinky").string());
    EXPECT_EQ(linker("of"), "Debug/blinky");
    // Stored again unchanged, the text stays as it was.
    current()->setOption("Linker", "of", "./Debug/blinky");
    // There is no reload here, so the page still holds the full path. It names the same file as
    // "./Debug/blinky", and the option keeps its spelling.
    dialog->storePages(current());
    EXPECT_EQ(linker("of"), "./Debug/blinky");
    // The text is two dots, two backslashes and two dots. It names no file, so the default path is
    // expected back.
    output().outputFile = "..\\\\..";
    output().onOutputFileKillFocus();
    EXPECT_EQ(output().outputFile, (folder / "Debug" / "blinky").string());
    // Here the backslash counts as a separator and the final dot is dropped, which leaves out/app
    // under the project folder.
    output().outputFile = "out/app\\.";
    output().onOutputFileKillFocus();
    EXPECT_EQ(output().outputFile, (folder / "out" / "app").string());
}

TEST_F(LinkOutputPagesTest, UseExistingDisablesOutputAndObjectsAndShowsTheNotice) {
    open();
    auto* commands = dynamic_cast<LinkCommandsPage*>(dialog->page(PAGE_LINK_COMMANDS));
    ASSERT_NE(commands, nullptr);
    commands->OnUseExisting();
    for (int id : {IDC_OUT_FILE, IDC_OUT_MAP, IDC_OUT_FORMATS, IDC_OUT_HEXLEN})
        EXPECT_FALSE(output().isEnabled(id)) << id;
    for (int id : {IDC_OBJ_EDIT, IDC_OBJ_CRUNTIME, IDC_OBJ_FPLIB, IDC_OBJ_STANDARD})
        EXPECT_FALSE(objects().isEnabled(id)) << id;
    // The casts give both entries one pointer type, which the loop's braced list needs.
    for (ToolSettingsPage* p :
         {static_cast<ToolSettingsPage*>(&output()), static_cast<ToolSettingsPage*>(&objects())}) {
        p->OnSetActive();
        EXPECT_EQ(dialog->messageText(), kLinkerFileNotice) << p->title();
    }
    commands->OnAlwaysGenerate();
    EXPECT_TRUE(output().isEnabled(IDC_OUT_MAP));
    EXPECT_TRUE(objects().isEnabled(IDC_OBJ_CRUNTIME));
    // Going back to a generated file doesn't enable everything: this box also depends on the
    // startup type and stays disabled.
    EXPECT_FALSE(objects().isEnabled(IDC_OBJ_STARTUP_CMDS));
}

TEST_F(LinkOutputPagesTest, ObjectsValuesAreNormalisedWhenStored) {
    open();
    ASSERT_NE(dialog->page(PAGE_LINK_OBJECTS), nullptr);
    struct Case {
        const char* key;
        const char* value;
        const char* stored;
    };
    // "D" and "N" are enough to select Dummy and None, and anything unknown falls back to Real.
    // The library list takes commas and semicolons, drops empty entries and is stored with commas.
    // The startup type keeps the case it was given.
    const Case cases[] = {
        {"fplib", "D", "Dummy"},
        {"fplib", "dummy", "Dummy"},
        {"fplib", "N", "None"},
        {"fplib", "X", "Real"},
        {"fplib", "", "Real"},
        {"objlibmods", "a.obj;b.lib,,c.o;;", "a.obj,b.lib,c.o"},
        {"objlibmods", "", ""},
        {"startuptype", "included", "included"},
        {"startuptype", "Other", "Other"},
    };
    for (const Case& c : cases) {
        roundTrip({{c.key, c.value}});
        EXPECT_EQ(linker(c.key), c.stored) << c.key << "=" << c.value;
    }
}

TEST_F(LinkOutputPagesTest, StandardStartupAlwaysStoresItsLinkerCommands) {
    open();
    // The two options contradict each other on purpose: standard startup wins, and "false" is
    // stored as "true".
    roundTrip({{"startuptype", "STANDARD"}, {"startuplnkcmds", "false"}});
    EXPECT_EQ(linker("startuplnkcmds"), "true");
    EXPECT_FALSE(objects().isEnabled(IDC_OBJ_STARTUP_CMDS));
    objects().onIncludedClicked();
    EXPECT_TRUE(objects().isEnabled(IDC_OBJ_STARTUP_CMDS));
    // With included startup the box is the user's to clear, so the 0 survives storing.
    objects().startupLinkCmds = 0;
    dialog->storePages(current());
    EXPECT_EQ(linker("startuptype"), "Included");
    EXPECT_EQ(linker("startuplnkcmds"), "false");
}

TEST_F(LinkOutputPagesTest, CRuntimeOffDisablesTheFloatingPointListAndKeepsIt) {
    open();
    // Entry 1 is the one stored as "Dummy" below; disabling the list must not reset it.
    objects().fpLib.selected = 1;
    objects().useCRuntime = 0;
    objects().onCRuntimeClicked();
    EXPECT_FALSE(objects().isEnabled(IDC_OBJ_FPLIB));
    dialog->storePages(current());
    EXPECT_EQ(linker("fplib"), "Dummy");
    EXPECT_EQ(linker("usecrun"), "false");
}

TEST_F(LinkOutputPagesTest, TheKernelSwitchedOnDisablesThePeripheralLibraryBox) {
    open();
    // Both directions are sent, since the box has to come back when the kernel is switched off
    // again.
    dialog->broadcastTavikEnabled(true);
    EXPECT_FALSE(objects().isEnabled(IDC_OBJ_NORB));
    dialog->broadcastTavikEnabled(false);
    EXPECT_TRUE(objects().isEnabled(IDC_OBJ_NORB));
}

}  // namespace
