// The flash data storage page, built only with the storage feature switched
// on for the test.
#include "fbdspage.h"
#include "featurepages.h"
#include "linkerpages.h"
#include "norbdata.h"
#include "settings_fixture.h"

namespace {

using namespace settingstest;

// Runs the dialog on an installation whose library description offers the storage. The description
// has to be rewritten first, then the switch set and the cached library data dropped, before a
// dialog is opened.
class FbdsPageTest : public SettingsTest {
protected:
    void SetUp() override {
        // A library description of the test's own that offers the storage.
        const fs::path norb = install.root / "config" / "norb.config";
        std::ifstream in(norb);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Closed before the removal below, because Windows does not remove a file that is still
        // open this way.
        in.close();
        const std::string scheme = "<scheme name=\"vexa\">";
        ASSERT_NE(text.find(scheme), std::string::npos);
        // Puts the element directly behind the opening tag by replacing the tag with itself plus
        // the new text.
        text.replace(text.find(scheme), scheme.size(),
                     scheme + "<fbds><available>true</available><sizes>512,1024</sizes></fbds>");
        fs::remove(norb);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the base set-up runs.
        std::ofstream(norb) << text;
        SettingsTest::SetUp();
        setFbdsEnabledForTests(true);
        // Drops library data that was read before the switch was on.
        clearNorbCachesForTests();
        registerFbdsPage();
        registerFeaturePages();
        registerLinkerPages();
    }
    void TearDown() override {
        dialog.reset();
        // The page makers are registered with the ToolSettings class and not with one dialog, so
        // they would outlast this test.
        for (int id : {PAGE_FBDS, PAGE_NORB, PAGE_TAVIK, PAGE_LINK_COMMANDS, PAGE_LINK_SPACES, PAGE_LINK_WARNINGS})
            ToolSettings::unregisterPageMaker(id);
        setFbdsEnabledForTests(false);
        clearNorbCachesForTests();
        SettingsTest::TearDown();
    }
    // Returns null when the storage page was not built, which one test expects. EXPECT is used
    // because ASSERT cannot leave a function that returns a value.
    FbdsPage* open() {
        EXPECT_NE(create(), nullptr);
        dialog = std::make_unique<ToolSettings>();
        EXPECT_TRUE(dialog->OnInitDialog());
        ui.toolkit.runPending();
        return dynamic_cast<FbdsPage*>(dialog->page(PAGE_FBDS));
    }
    std::unique_ptr<ToolSettings> dialog;
};

TEST_F(FbdsPageTest, MissingAddressesAreReportedTogether) {
    FbdsPage* page = open();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(dialog->getNorbData()->isFbdsSupported());
    // The text "512,1024" from the changed description has become two entries.
    EXPECT_EQ(page->sizes.entries, (std::vector<std::string>{"512", "1024"}));
    page->useFbds = true;
    page->onUseFbdsClicked();
    EXPECT_TRUE(dialog->getNorbData()->isFbdsActive());
    EXPECT_TRUE(dialog->getNorbData()->isEnabled());  // the library with it
    struct Case {
        const char* start;
        const char* end;
        const char* message;
    };
    // With the automatic boxes off, the word auto in either case counts as no address. Two missing
    // addresses give one message with a line for each, not two messages.
    const Case cases[] = {
        {"", "", "Starting address is missing\nEnding address is missing\n"},
        {"AUTO", "8000", "Starting address is missing\n"},
        {"4000", "auto", "Ending address is missing\n"},
    };
    for (const Case& c : cases) {
        prompts.messages.clear();
        page->startAuto = page->endAuto = false;
        page->startText = c.start;
        page->endText = c.end;
        EXPECT_FALSE(page->validate()) << c.start << " " << c.end;
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0], c.message);
        EXPECT_EQ(prompts.kinds[0], XPROMPT_ERROR);
    }
    // Automatic choices hand both texts to the library data as "Auto".
    page->startAuto = page->endAuto = true;
    // The handler of the start box alone is enough to pass both texts on.
    page->onStartAutoClicked();
    std::string start, end;
    dialog->getNorbData()->getFbdsRange(start, end);
    EXPECT_EQ(start, "Auto");
    EXPECT_EQ(end, "Auto");
    EXPECT_FALSE(page->isEnabled(IDC_FBDS_START));
    // The library switched off elsewhere switches the storage off.
    dialog->broadcastNorbEnabled(false);
    EXPECT_FALSE(page->useFbds);
    EXPECT_FALSE(dialog->getNorbData()->isFbdsActive());
}

TEST_F(FbdsPageTest, ThePageIsNotBuiltWithoutTheSwitch) {
    // The page maker is already registered at this point, so the switch must also count when the
    // dialog is opened.
    setFbdsEnabledForTests(false);
    EXPECT_EQ(open(), nullptr);
}

}  // namespace
