// The pages of the Project Settings dialog, loaded and stored on the
// dialog's working copies of a real project.
#include "assemblerpage.h"
#include "cpages.h"
#include "generalpage.h"
#include "listdialogs.h"
#include "uitoolkit.h"
#include "settings_fixture.h"
#include "xcpuregistry.h"

namespace {

using namespace settingstest;

// Drives the dialog's general, compiler, assembler, listing and librarian pages on working copies
// of a real project. Most tests call open(), change options through reload() or set page fields
// and call the matching handler, then store and read the options back. Pages also affect each
// other through the dialog's broadcasts, so several tests act on one page and check another.
// current() is the dialog's working copy, and the project itself is looked at where a test covers
// OnOK().
class PagesTest : public SettingsTest {
protected:
    void open() {
        ASSERT_NE(create(), nullptr);
        dialog = std::make_unique<ToolSettings>();
        ASSERT_TRUE(dialog->OnInitDialog());
    }
    template <class Page>
    Page& page(int id) {
        // EXPECT_NE is used because an ASSERT macro can't appear in a function that returns a
        // value. The cast also accepts a class derived from Page, which the family 0 test relies
        // on.
        auto* p = dynamic_cast<Page*>(dialog->page(id));
        EXPECT_NE(p, nullptr);
        return *p;
    }
    Configuration* current() { return dialog->getCurrentToolList(); }
    // Changes options of the working copy and reloads every page from it.
    void reload(const std::function<void(Configuration*)>& change) {
        // The change comes before initAllPages(), since that call is what brings the new option
        // values into the page fields.
        change(current());
        dialog->initAllPages();
    }
    std::unique_ptr<ToolSettings> dialog;
};

std::vector<std::string> split(const std::string& s) { return splitList(s, ","); }

TEST_F(PagesTest, ChangingTheCpuRewritesTheDefinesOfEveryConfiguration) {
    open();
    auto& general = page<GeneralPage>(PAGE_GENERAL);
    // A lambda rather than a stored string, so each call reads the option afresh and sees what the
    // CPU change did to it.
    auto release = [&] { return dialog->getToolList("Release")->optionText("Compiler", "define"); };
    // Makes sure the old define is there to begin with; otherwise its absence later would prove
    // nothing.
    ASSERT_NE(release().find("_VEXAP53"), std::string::npos) << release();
    const int at = general.cpus.findExact("VexaR26");
    ASSERT_GE(at, 0);
    // Setting the selection alone tells the page nothing; the handler call stands for the user's
    // choice in the list.
    general.cpus.selected = at;
    general.onCpuSelected();
    EXPECT_EQ(dialog->cpuName, "VexaR26");
    // The other configuration at once, the current one when the page is
    // stored.
    EXPECT_NE(release().find("_VEXAR26"), std::string::npos) << release();
    EXPECT_EQ(release().find("_VEXAP53"), std::string::npos) << release();
    // The current configuration's option still has the old define here, because its defines wait
    // in the pages until they are stored.
    EXPECT_NE(current()->optionText("Compiler", "define").find("_VEXAP53"), std::string::npos);
    dialog->OnOK();
    // From here on the project is read instead of the working copies, to show that OnOK() carried
    // the change over.
    Project* p = project();
    EXPECT_EQ(p->getCpu(), "VexaR26");
    const std::string debug = p->findConfiguration("Debug")->optionText("Compiler", "define");
    EXPECT_NE(debug.find("_VEXAR26"), std::string::npos) << debug;
    EXPECT_EQ(debug.find("_VEXAP53"), std::string::npos) << debug;
    const std::string asmDebug = p->findConfiguration("Debug")->optionText("Assembler", "define");
    // Searching without the leading underscore also finds a name that has one, so this rules out
    // both spellings.
    EXPECT_EQ(asmDebug.find("VEXAP53"), std::string::npos) << asmDebug;
}

TEST_F(PagesTest, AnUnknownCpuFallsBackToTheDefaultWithOneWarning) {
    ASSERT_NE(create(), nullptr);
    // The bad name must be in the project before the dialog is built, because OnInitDialog() is
    // where the fallback and the warning happen.
    project()->setCpu("VexaZ99");
    dialog = std::make_unique<ToolSettings>();
    ASSERT_TRUE(dialog->OnInitDialog());
    std::string fallback;
    ASSERT_TRUE(getDefaultCpuName(fallback));
    EXPECT_EQ(dialog->cpuName, fallback);
    EXPECT_EQ(page<GeneralPage>(PAGE_GENERAL).cpus.text(), fallback);
    // The count is asserted first, so that the indexing below can't run past an empty list.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], kUnsupportedCpuWarning);
    EXPECT_EQ(prompts.kinds[0], XPROMPT_WARNING);
}

TEST_F(PagesTest, LimitedOptimisationForcesDebugInformationAndGivesItBack) {
    open();
    auto& general = page<GeneralPage>(PAGE_GENERAL);
    // Starts with debug information off, so that forcing it on and giving it back are both visible
    // changes.
    general.debugInfo = false;
    general.onDebugInfoClicked();
    dialog->broadcastReduceOpt(true);
    EXPECT_TRUE(general.debugInfo);
    EXPECT_FALSE(general.isEnabled(IDC_GEN_DEBUG));
    EXPECT_TRUE(general.updateInfoText());
    EXPECT_EQ(dialog->messageText(), kReduceOptNotice);
    general.storeOptions(current());
    // The forced value goes to "debug" and the user's own choice to "debugcache", so limited
    // optimisation doesn't lose the choice when the options are stored.
    EXPECT_EQ(current()->optionText("General", "debug"), "true");
    EXPECT_EQ(current()->optionText("General", "debugcache"), "false");
    dialog->broadcastReduceOpt(false);
    EXPECT_FALSE(general.debugInfo);
    EXPECT_TRUE(general.isEnabled(IDC_GEN_DEBUG));
    // A C project has no case choice.
    EXPECT_FALSE(general.isShown(IDC_GEN_IGCASE));
}

TEST_F(PagesTest, AssemblerOptionsLoadAndStoreInTheirCanonicalForms) {
    open();
    auto& assembler = page<AssemblerPage>(PAGE_ASSEMBLER);
    struct Case {
        const char* maxbranch;
        const char* include;
        int shownEntry;
        const char* storedBranch;
        const char* storedInclude;
    };
    // A branch length of 20 shows entry 2 and is stored as 24, whereas 16 and 32 match entries 1
    // and 3 and come back unchanged. Include lists lose their empty names: "a;b,,c" is stored as
    // "a,b,c" and ",x;" as "x".
    const Case cases[] = {
        {"20", "a;b,,c", 2, "24", "a,b,c"},
        {"16", "", 1, "16", ""},
        {"32", ",x;", 3, "32", "x"},
    };
    for (const Case& c : cases) {
        reload([&](Configuration* cfg) {
            put(cfg, "Assembler", "maxbranch", c.maxbranch, OPTION_INTEGER);
            cfg->setOption("Assembler", "include", c.include);
        });
        EXPECT_EQ(assembler.maxBranch.selected, c.shownEntry) << c.maxbranch;
        EXPECT_TRUE(assembler.isShown(IDC_ASM_ADVANCED));
        assembler.storeOptions(current());
        EXPECT_EQ(current()->optionText("Assembler", "maxbranch"), c.storedBranch);
        EXPECT_EQ(current()->optionText("Assembler", "include"), c.storedInclude);
    }
    // The advanced controls depend on the options being present: with both of these gone, the
    // group and the branch list are hidden.
    reload([&](Configuration* cfg) {
        drop(cfg, "Assembler", "maxbranch");
        drop(cfg, "Assembler", "sdiopt");
    });
    EXPECT_FALSE(assembler.isShown(IDC_ASM_ADVANCED));
    EXPECT_FALSE(assembler.isShown(IDC_ASM_MAXBRANCH));
}

// Overrides the family number so that the define check of family 0 can be reached without a
// project of that family.
class FamilyZeroAssembler : public AssemblerPage {
protected:
    int familyNumber() const override { return 0; }
};

TEST_F(PagesTest, FamilyZeroRefusesADefineWithoutAValue) {
    open();
    page<AssemblerPage>(PAGE_ASSEMBLER).defines = {"A=1", "B"};
    EXPECT_TRUE(page<AssemblerPage>(PAGE_ASSEMBLER).validate());  // any list passes outside family 0
    // The replacement maker has to be in place before the new dialog creates its pages. Once
    // OnInitDialog() has run the page exists, so the maker can be taken out again and doesn't
    // reach later tests.
    ToolSettings::registerPageMaker(PAGE_ASSEMBLER, [] { return std::make_unique<FamilyZeroAssembler>(); });
    dialog = std::make_unique<ToolSettings>();
    ASSERT_TRUE(dialog->OnInitDialog());
    ToolSettings::unregisterPageMaker(PAGE_ASSEMBLER);
    auto& assembler = page<AssemblerPage>(PAGE_ASSEMBLER);
    struct Case {
        std::vector<std::string> defines;
        bool valid;
    };
    // What counts is the equals sign: "B" is refused, "B=" passes with nothing after it, and an
    // empty list is valid. One bad entry refuses the whole list.
    const Case cases[] = {{{"A=1", "B"}, false}, {{"A=1"}, true}, {{}, true}, {{"A=1", "B=", "C=x"}, true}};
    for (const Case& c : cases) {
        // Cleared for each case, so the count below covers this validate() call alone.
        prompts.messages.clear();
        assembler.defines = c.defines;
        EXPECT_EQ(assembler.validate(), c.valid);
        ASSERT_EQ(prompts.messages.size(), c.valid ? 0u : 1u);
        if (!c.valid) EXPECT_EQ(prompts.messages[0], kAssemblerDefineFormat);
    }
    // The dialog stays open on the refusing page; nothing is stored.
    assembler.defines = {"NOVALUE"};
    // Moves to another page first. Finding the assembler page active afterwards then proves that
    // OnOK() went back to the page that refused.
    dialog->showPage(PAGE_GENERAL);
    dialog->OnOK();
    EXPECT_EQ(dialog->result, SETTINGS_RUNNING);
    EXPECT_EQ(dialog->activePage, PAGE_ASSEMBLER);
    EXPECT_EQ(project()->getActiveConfiguration()->optionText("Assembler", "define").find("NOVALUE"),
              std::string::npos);
}

TEST_F(PagesTest, TheListingCheckBoxesFollowEachOther) {
    open();
    auto& assembler = page<AssemblerPage>(PAGE_ASSEMBLER);
    auto& listing = page<ListingPage>(PAGE_LISTING);
    // Macro expansion is switched on first, so that its clearing along with the listing can be
    // seen.
    assembler.expandMacros = true;
    assembler.listing = false;
    assembler.onListingClicked();
    EXPECT_FALSE(listing.asmListing);
    EXPECT_FALSE(assembler.expandMacros);
    EXPECT_FALSE(assembler.isEnabled(IDC_ASM_PAGEWIDTH));
    // Now the other way round: a click on the listing page must reach the assembler page and
    // enable its controls again.
    listing.asmListing = true;
    listing.onAsmListingClicked();
    EXPECT_TRUE(assembler.listing);
    EXPECT_TRUE(assembler.isEnabled(IDC_ASM_LISTMAC));
}

TEST_F(PagesTest, CListingOffStoresItsRefinementsOff) {
    open();
    auto& listing = page<ListingPage>(PAGE_LISTING);
    reload([](Configuration* cfg) {
        put(cfg, "Compiler", "list", "false", OPTION_BOOLEAN);
        cfg->setOption("Compiler", "listinc", "true");
        cfg->setOption("Compiler", "expmac", "true");
    });
    // The option is loaded as it stands even though its box is disabled by the missing C listing.
    EXPECT_TRUE(listing.withIncludes);
    EXPECT_FALSE(listing.isEnabled(IDC_LIS_LISTINC));
    // Switches the listing on and off again to show that the handler leaves the refinements alone
    // in both directions.
    listing.cListing = true;
    listing.onCListingClicked();
    listing.cListing = false;
    listing.onCListingClicked();
    EXPECT_TRUE(listing.withIncludes);  // only storing clears them
    listing.storeOptions(current());
    EXPECT_EQ(current()->optionText("Compiler", "listinc"), "false");
    EXPECT_EQ(current()->optionText("Compiler", "expmac"), "false");
    listing.onAsmSourceRequired(true);
    EXPECT_TRUE(listing.asmSource);
    // The request works one way: it can turn the assembler source on, but withdrawing it doesn't
    // turn the box off.
    listing.onAsmSourceRequired(false);
    EXPECT_TRUE(listing.asmSource);
}

TEST_F(PagesTest, DeprecatedOptionsMapToTheirTexts) {
    open();
    // The page is created by hand and not taken from the dialog, so loading and storing are called
    // on it directly.
    CDeprecatedPage deprecated;
    struct Case {
        const char* promote;  // null: absent
        const char* constant;
        bool disable, rom;
        const char* storedPromote;
        const char* storedConst;
    };
    // The box is the opposite of the option: "false" for promote means that promotions are
    // disabled. An empty const text counts as ROM. An absent one hides the control, and storing
    // must not create the option.
    const Case cases[] = {
        {"true", "ram", false, false, "true", "RAM"},
        {"false", "ROM", true, true, "false", "ROM"},
        {"true", "", false, true, "true", "ROM"},
        {"true", nullptr, false, false, "true", nullptr},
    };
    for (const Case& c : cases) {
        // Works on a copy, so what one case puts or stores can't leak into the next.
        Configuration cfg(*current());
        if (c.promote) put(&cfg, "Compiler", "promote", c.promote, OPTION_BOOLEAN);
        if (c.constant) put(&cfg, "Compiler", "const", c.constant);
        deprecated.loadOptions(&cfg);
        EXPECT_EQ(deprecated.disablePromotions, c.disable);
        EXPECT_EQ(deprecated.constInRom, c.rom);
        EXPECT_EQ(deprecated.isShown(IDC_DEP_CONST), c.constant != nullptr);
        deprecated.storeOptions(&cfg);
        EXPECT_EQ(cfg.optionText("Compiler", "promote"), c.storedPromote);
        EXPECT_EQ(cfg.hasOption("Compiler", "const"), c.storedConst != nullptr);
        // A null expectation can't be compared as text, so absence is checked by hasOption() above
        // and the text only when there is one.
        if (c.storedConst) EXPECT_EQ(cfg.optionText("Compiler", "const"), c.storedConst);
    }
}

TEST_F(PagesTest, CodeGenerationPresetsSetTheirOptions) {
    open();
    auto& codegen = page<CodeGenPage>(PAGE_CODEGEN);
    struct Case {
        CodeGenPage::Preset preset;
        bool reduceOpt;
        const char* frames;
        const char* parameters;
        const char* stored;
        bool frameEnabled;
    };
    // The order matters: USER_DEFINED sets nothing of its own, and its expected values are those
    // SMALLEST left behind. It is also the one case in which the run-time list is enabled.
    const Case cases[] = {
        {CodeGenPage::SAFEST, true, "Dynamic", "Memory", "Safest", false},
        {CodeGenPage::SMALL_DEBUG, true, "Static", "Memory", "SmallDebug", false},
        {CodeGenPage::SMALLEST, false, "Static", "Register", "Smallest", false},
        {CodeGenPage::USER_DEFINED, false, "Static", "Register", "UserDefined", true},
    };
    for (const Case& c : cases) {
        codegen.onPresetClicked(c.preset);
        EXPECT_EQ(codegen.reduceOpt, c.reduceOpt) << c.stored;
        EXPECT_EQ(codegen.frames.text(), c.frames) << c.stored;
        EXPECT_EQ(codegen.parameters.text(), c.parameters) << c.stored;
        EXPECT_EQ(codegen.isEnabled(IDC_CG_RUNTIME), c.frameEnabled) << c.stored;
        // Every page hears the check box.
        EXPECT_EQ(page<GeneralPage>(PAGE_GENERAL).reduceOpt, c.reduceOpt);
        codegen.storeOptions(current());
        EXPECT_EQ(current()->optionText("Compiler", "codegen"), c.stored);
        // "optlink" follows the frame choice: Static is stored as "true", so SAFEST with its
        // Dynamic frames gives "false".
        EXPECT_EQ(current()->optionText("Compiler", "optlink"), std::string(c.frames) == "Static" ? "true" : "false");
    }
    // A stored preset overrides the options it governs on loading.
    reload([](Configuration* cfg) {
        // The two options disagree, since SAFEST stands for Dynamic frames and "optlink" for
        // Static ones. The preset wins, and its name is recognised in capitals too.
        cfg->setOption("Compiler", "codegen", "SAFEST");
        cfg->setOption("Compiler", "optlink", "true");
    });
    EXPECT_EQ(codegen.preset, CodeGenPage::SAFEST);
    EXPECT_EQ(codegen.frames.text(), "Dynamic");
    // An unknown preset name is not an error; it is shown as user defined.
    reload([](Configuration* cfg) { cfg->setOption("Compiler", "codegen", "whatever"); });
    EXPECT_EQ(codegen.preset, CodeGenPage::USER_DEFINED);
}

TEST_F(PagesTest, TheMultiThreadDefineIsAddedOnceAndRemoved) {
    open();
    auto& codegen = page<CodeGenPage>(PAGE_CODEGEN);
    auto& preprocess = page<PreprocessPage>(PAGE_PREPROCESS);
    // The define needs both the C run-time in use and the multi-threaded choice, so the first
    // condition is set up here.
    current()->setOption("Linker", "usecrun", "true");
    const int multi = codegen.runTime.findExact("Multi Threaded");
    codegen.runTime.selected = multi;
    codegen.onRunTimeSelected();
    // The second call is deliberate: selecting the same entry again must not add the define twice.
    codegen.onRunTimeSelected();
    auto count = [&] {
        auto d = preprocess.defines;
        return std::count(d.begin(), d.end(), "_MULTI_THREAD");
    };
    EXPECT_EQ(count(), 1);
    // The list still says multi-threaded, but without the C run-time the define goes and the list
    // is disabled. Switching the run-time back on restores the define from that kept selection.
    codegen.onUseCRuntimeChanged(false);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(codegen.isEnabled(IDC_CG_RUNTIME));
    codegen.onUseCRuntimeChanged(true);
    EXPECT_EQ(count(), 1);
    codegen.runTime.selected = codegen.runTime.findExact("Single Threaded");
    codegen.onRunTimeSelected();
    EXPECT_EQ(count(), 0);
}

TEST_F(PagesTest, AdvancedKeepsTheRegisterChoiceUnderLimitedOptimisation) {
    open();
    auto& advanced = page<CAdvancedPage>(PAGE_CADVANCED);
    // Both values are loaded from loose spellings: "aggressive" shows as "Aggressive", and "u"
    // shows as "Unsigned" and is stored as "U".
    reload([](Configuration* cfg) {
        cfg->setOption("Compiler", "regvar", "aggressive");
        put(cfg, "Compiler", "chartype", "u");
    });
    EXPECT_EQ(advanced.regvarList.text(), "Aggressive");
    EXPECT_EQ(advanced.charType.text(), "Unsigned");
    dialog->broadcastReduceOpt(true);
    EXPECT_EQ(advanced.regvarList.text(), "Off");
    EXPECT_FALSE(advanced.isEnabled(IDC_ADV_REGVAR));
    advanced.storeOptions(current());
    // The option gets the forced "Off", while "regvarcache" keeps the user's choice for the time
    // when the limit is lifted.
    EXPECT_EQ(current()->optionText("Compiler", "regvar"), "Off");
    EXPECT_EQ(current()->optionText("Compiler", "regvarcache"), "Aggressive");
    EXPECT_EQ(current()->optionText("Compiler", "chartype"), "U");
    dialog->broadcastReduceOpt(false);
    EXPECT_EQ(advanced.regvarList.text(), "Aggressive");
    EXPECT_TRUE(advanced.isEnabled(IDC_ADV_REGVAR));
    // Bit-field packing: exact stored texts only; entries once however often
    // the page is loaded.
    reload([](Configuration* cfg) { cfg->setOption("Compiler", "bfpack", "Tight"); });
    // An empty change simply loads the pages a second time, which would show up as a doubled list
    // entry.
    reload([](Configuration*) {});
    // "Tight" matches no entry, so the first one is selected, and it is stored as "compatible".
    EXPECT_EQ(advanced.bfPack.selected, 0);
    EXPECT_EQ(std::count(advanced.bfPack.entries.begin(), advanced.bfPack.entries.end(), "Most Compact"), 1);
    advanced.storeOptions(current());
    EXPECT_EQ(current()->optionText("Compiler", "bfpack"), "compatible");
    // This link configuration clears the box as well as disabling it.
    dialog->broadcastLinkConfig("copytoram");
    EXPECT_FALSE(advanced.modSect);
    EXPECT_FALSE(advanced.isEnabled(IDC_ADV_MODSECT));
}

TEST_F(PagesTest, PadBranchShowsItsBoxAndStoresTheChosenButton) {
    open();
    auto& advanced = page<CAdvancedPage>(PAGE_CADVANCED);
    struct Case {
        const char* stored;
        bool on, off, tied;
        const char* written;
    };
    // Case doesn't matter on loading, and storing writes the canonical spelling: "ccode" becomes
    // "CCODE" and "ON" becomes "On". An unknown text such as "sometimes" selects the Off button.
    const Case cases[] = {{"ccode", false, false, true, "CCODE"},
                          {"CCODE", false, false, true, "CCODE"},
                          {"ON", true, false, false, "On"},
                          {"Off", false, true, false, "Off"},
                          {"sometimes", false, true, false, "Off"}};
    for (const Case& c : cases) {
        reload([&](Configuration* cfg) { cfg->setOption("Compiler", "padbranch", c.stored); });
        for (int id : {IDC_ADV_PADBRANCH_FRAME, IDC_ADV_PAD_ON, IDC_ADV_PAD_OFF, IDC_ADV_PAD_TIED}) {
            EXPECT_TRUE(advanced.isShown(id)) << c.stored << " " << id;
            EXPECT_TRUE(advanced.isEnabled(id)) << c.stored << " " << id;
        }
        EXPECT_EQ(advanced.padOn, c.on) << c.stored;
        EXPECT_EQ(advanced.padOff, c.off) << c.stored;
        EXPECT_EQ(advanced.padTied, c.tied) << c.stored;
        advanced.storeOptions(current());
        EXPECT_EQ(current()->optionText("Compiler", "padbranch"), c.written) << c.stored;
    }
    // A click on a button turns the other two off.
    advanced.onPadBranchClicked(IDC_ADV_PAD_ON);
    EXPECT_TRUE(advanced.padOn);
    EXPECT_FALSE(advanced.padOff || advanced.padTied);
    advanced.storeOptions(current());
    EXPECT_EQ(current()->optionText("Compiler", "padbranch"), "On");
}

TEST_F(PagesTest, PreprocessorListsTakeEitherSeparatorAndStoreTheirOwn) {
    open();
    auto& preprocess = page<PreprocessPage>(PAGE_PREPROCESS);
    reload([](Configuration* cfg) {
        // Each list mixes both separators. Defines are written back with commas and the include
        // lists with semicolons, and ";;u;" shrinks to "u".
        cfg->setOption("Compiler", "define", "A;B,C");
        cfg->setOption("Compiler", "stdinc", "x,y;z");
        cfg->setOption("Compiler", "usrinc", ";;u;");
    });
    EXPECT_EQ(preprocess.defines, (std::vector<std::string>{"A", "B", "C"}));
    preprocess.storeOptions(current());
    EXPECT_EQ(current()->optionText("Compiler", "define"), "A,B,C");
    EXPECT_EQ(current()->optionText("Compiler", "stdinc"), "x;y;z");
    EXPECT_EQ(current()->optionText("Compiler", "usrinc"), "u");
    // The notice name gets a leading underscore to form the define. Sending it twice must still
    // leave one entry.
    dialog->broadcastPageNotice("SIMULATE", true);
    dialog->broadcastPageNotice("SIMULATE", true);
    auto d = preprocess.defines;
    EXPECT_EQ(std::count(d.begin(), d.end(), "_SIMULATE"), 1);
    dialog->broadcastPageNotice("SIMULATE", false);
    EXPECT_EQ(preprocess.defines, (std::vector<std::string>{"A", "B", "C"}));
    // Removing a name that was never added must leave the list as it is.
    dialog->broadcastPageNotice("NOTTHERE", false);
    EXPECT_EQ(preprocess.defines, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(PagesTest, LibrarianFallsBackToTheDefaultFileAndAddsNoExtension) {
    ASSERT_NE(create(), nullptr);
    // The type is changed before the dialog is built, so that the dialog comes up for a library
    // project with its librarian page.
    project()->setProjectType("Static Library");
    dialog = std::make_unique<ToolSettings>();
    ASSERT_TRUE(dialog->OnInitDialog());
    auto& librarian = page<LibrarianPage>(PAGE_LIBRARIAN);
    const std::string dir = project()->getDirectory(true);
    librarian.outputFile.clear();
    // The first loss of focus fills the empty field with the relative default; the second turns
    // that text into a full path. The two calls therefore expect different results.
    librarian.onOutputFileKillFocus();
    EXPECT_EQ(librarian.outputFile, "Debug/blinky.lib");
    librarian.onOutputFileKillFocus();
    EXPECT_EQ(fs::path(librarian.outputFile), fs::path(dir) / "Debug/blinky.lib");
    // This time the field is stored while still empty, without a loss of focus, so storeOptions()
    // has to supply the default itself.
    librarian.outputFile.clear();
    librarian.storeOptions(current());
    const std::string fallback = current()->optionText("Librarian", "outfile");
    EXPECT_TRUE(fs::path(fallback).is_relative()) << fallback;
    // Normalising removes parts such as "./" from the joined path, so the comparison doesn't
    // depend on how the relative text is spelled.
    EXPECT_EQ((fs::path(dir) / fallback).lexically_normal(), fs::path(dir) / "Debug/blinky.lib");
    // A name without an extension stays without one; ".lib" belongs to the default name alone.
    librarian.outputFile = "mylib";
    librarian.onOutputFileKillFocus();
    EXPECT_EQ(fs::path(librarian.outputFile), fs::path(dir) / "mylib");
    librarian.storeOptions(current());
    const std::string stored = current()->optionText("Librarian", "outfile");
    EXPECT_TRUE(fs::path(stored).is_relative()) << stored;
    EXPECT_EQ((fs::path(dir) / stored).lexically_normal(), fs::path(dir) / "mylib");
}

// The list dialogs: the user adds an entry, then leaves with OK or Cancel.
class AddingListHost : public IListDialogHost {
public:
    // The entry is added whatever the result will be. With Cancel the caller therefore receives a
    // changed dialog list that it has to ignore.
    int runListDialog(ListBoxEditorDlg& dialog) override {
        captions.push_back(dialog.caption);
        // Folder dialogs are told apart by their type, because the base directory is a member of
        // that class; other dialogs leave no entry in bases.
        if (auto* folders = dynamic_cast<DirLbDlg*>(&dialog)) bases.push_back(folders->baseDirectory);
        dialog.items.push_back("NEW=1");
        return result;
    }
    int result = IDOK;
    std::vector<std::string> captions, bases;
};

TEST_F(PagesTest, ListEditorsReplaceTheListOnOkOnly) {
    open();
    AddingListHost host;
    setListDialogHost(&host);
    auto& assembler = page<AssemblerPage>(PAGE_ASSEMBLER);
    auto& preprocess = page<PreprocessPage>(PAGE_PREPROCESS);
    struct Case {
        std::function<void()> edit;
        std::vector<std::string>* list;
        const char* caption;
    };
    // The list pointers lead straight into the pages, so each check sees the page's current list
    // and not a copy.
    const Case cases[] = {
        {[&] { assembler.onEditDefines(); }, &assembler.defines, "Add/Remove Assembler Defines"},
        {[&] { assembler.onEditIncludes(); }, &assembler.includes, "Select include directory:"},
        {[&] { preprocess.onEditDefines(); }, &preprocess.defines, "Add/Remove C Defines"},
        {[&] { preprocess.onEditUserIncludes(); }, &preprocess.userIncludes, "Select user include directory:"},
    };
    for (const Case& c : cases) {
        // A real copy, taken before the editor runs, to compare with after Cancel.
        const std::vector<std::string> before = *c.list;
        host.result = IDCANCEL;
        c.edit();
        EXPECT_EQ(*c.list, before) << c.caption;
        host.result = IDOK;
        c.edit();
        ASSERT_FALSE(c.list->empty());
        // After OK the added entry must be last, which shows that the dialog's list has replaced
        // the page's.
        EXPECT_EQ(c.list->back(), "NEW=1") << c.caption;
        EXPECT_EQ(host.captions.back(), c.caption);
    }
    setListDialogHost(nullptr);
    // The folder dialogs are all expected to start from the project's directory.
    for (const std::string& base : host.bases) EXPECT_EQ(base, project()->getDirectory(true));
}

}  // namespace
