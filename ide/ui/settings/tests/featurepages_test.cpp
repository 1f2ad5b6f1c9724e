// The kernel and peripheral-library pages: the questions of the kernel box,
// features reaching the kernel data, the library's defines on the define
// pages and the files OK brings into the project.
#include "assemblerpage.h"
#include "cpages.h"
#include "featurepages.h"
#include "fileregistry.h"
#include "norbdata.h"
#include "settings_fixture.h"
#include "tavikdata.h"
#include "uitoolkit.h"

namespace {

using namespace settingstest;

// Opens the settings dialog with the kernel and library pages. The helpers read the live pages, so
// a test sees a change before anything is stored in the project.
class FeaturePagesTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        registerFeaturePages();
    }
    void TearDown() override {
        // The dialog goes first, while the project and toolkit prepared by the base are still
        // there.
        dialog.reset();
        for (int id : {PAGE_TAVIK, PAGE_NORB}) ToolSettings::unregisterPageMaker(id);
        SettingsTest::TearDown();
    }
    void open() {
        ASSERT_NE(create(), nullptr);
        dialog = std::make_unique<ToolSettings>();
        ASSERT_TRUE(dialog->OnInitDialog());
        // Carries out the work the pages put off during initialisation, so the tests start from a
        // settled dialog.
        ui.toolkit.runPending();
        // The helpers below dereference their casts directly, so both pages have to exist before a
        // test goes on.
        ASSERT_NE(dialog->page(PAGE_TAVIK), nullptr);
        ASSERT_NE(dialog->page(PAGE_NORB), nullptr);
    }
    TavikPage& tavik() { return *dynamic_cast<TavikPage*>(dialog->page(PAGE_TAVIK)); }
    NorbPage& norb() { return *dynamic_cast<NorbPage*>(dialog->page(PAGE_NORB)); }
    // Reads the text on the page, not the stored option, as the defines change there first.
    std::string cDefines() { return dynamic_cast<PreprocessPage*>(dialog->page(PAGE_PREPROCESS))->getDefinesText(); }
    std::string asmDefines() { return dynamic_cast<AssemblerPage*>(dialog->page(PAGE_ASSEMBLER))->getDefinesText(); }
    std::size_t fileCount() { return project()->getFileRegistry()->getFileCount(); }
    std::unique_ptr<ToolSettings> dialog;
};

TEST_F(FeaturePagesTest, NoToEitherKernelQuestionRestoresTheBox) {
    open();
    const std::string before = cDefines();
    // The toolkit answers message boxes from this list in order. A test sets the member of a box
    // itself before it calls the click handler, as a real click would have changed it by then.
    ui.toolkit.answers = {IDNO};
    tavik().enabled = true;
    tavik().onEnableClicked();
    EXPECT_FALSE(tavik().enabled);
    EXPECT_FALSE(dialog->getTavikData()->isEnabled());
    // The defines are changed only after a Yes, so a No has nothing to undo on the define pages.
    EXPECT_EQ(cDefines(), before);
    ASSERT_EQ(ui.toolkit.boxes.size(), 1u);
    EXPECT_EQ(ui.toolkit.boxes[0], kTavikEnableQuestion);
    EXPECT_EQ(ui.toolkit.styles[0], MB_YESNO | MB_ICONEXCLAMATION);

    // Yes lets the kernel be switched on, and No then refuses to switch it off again, so the box
    // has to return to ticked.
    ui.toolkit.answers = {IDYES, IDNO};
    tavik().enabled = true;
    tavik().onEnableClicked();
    EXPECT_TRUE(dialog->getTavikData()->isEnabled());
    tavik().enabled = false;
    tavik().onEnableClicked();
    EXPECT_TRUE(tavik().enabled);
    EXPECT_TRUE(dialog->getTavikData()->isEnabled());
    EXPECT_EQ(ui.toolkit.boxes.back(), kTavikDisableQuestion);
}

TEST_F(FeaturePagesTest, AFeatureClickFlipsItsMarkAndReachesTheKernelData) {
    open();
    TavikPage& page = tavik();
    ASSERT_FALSE(page.tree.empty());
    // Starts at 1 because each name is compared with the one before it. The strict comparison also
    // rules out two components with the same name.
    for (std::size_t i = 1; i < page.tree.size(); ++i) EXPECT_LT(page.tree[i - 1].name, page.tree[i].name);
    for (const auto& component : page.tree) EXPECT_FALSE(component.features.empty()) << component.name;
    ui.toolkit.answers = {IDYES};
    page.enabled = true;
    page.onEnableClicked();
    const auto& component = page.tree[0];
    const std::string feature = component.features[0].name;
    // The default mark comes from the installation, so the test compares against it and does not
    // assume a value.
    const bool was = component.features[0].checked;
    // Asks the kernel data for a fresh map on each call. A component without chosen features gets
    // an empty list from the index operator, so the search then simply gives false.
    auto chosen = [&] {
        TavikComponentMap map;
        dialog->getTavikData()->getSelectedFeatures(map);
        const auto& list = map[component.name];
        return std::find(list.begin(), list.end(), feature) != list.end();
    };
    EXPECT_EQ(chosen(), was);
    // The arguments are the component index and the feature index within it.
    page.onTreeClick(0, 0);
    EXPECT_EQ(page.tree[0].features[0].checked, !was);
    EXPECT_EQ(chosen(), !was);
    page.onTreeClick(0, 0);
    EXPECT_EQ(page.tree[0].features[0].checked, was);
    EXPECT_EQ(chosen(), was);
    // A feature index of -1 stands for the component itself, and clicking that changes no feature.
    page.onTreeClick(0, -1);  // the component item
    EXPECT_EQ(chosen(), was);
}

TEST_F(FeaturePagesTest, TheKernelSwitchesTheLibraryOffAndOkAddsItsFiles) {
    open();
    // The library is switched on first, so that the kernel has something to switch off.
    norb().useNorb = true;
    norb().onUseNorbClicked();
    ASSERT_TRUE(dialog->getNorbData()->isEnabled());
    // Counted while the dialog is open, to show that switching features alone adds no files.
    const std::size_t files = fileCount();
    ui.toolkit.answers = {IDYES};
    tavik().enabled = true;
    tavik().onEnableClicked();
    EXPECT_FALSE(dialog->getNorbData()->isEnabled());
    EXPECT_FALSE(norb().useNorb);
    // The box is not only cleared but greyed, so the library cannot be chosen while the kernel is
    // on.
    EXPECT_FALSE(norb().isEnabled(IDC_NORB_USE));
    // The notice is set when a page becomes active, so each page is activated before its text is
    // read.
    norb().OnSetActive();
    EXPECT_EQ(dialog->messageText(), kNorbTavikNotice);
    tavik().OnSetActive();
    EXPECT_EQ(dialog->messageText(), kTavikNotice);
    EXPECT_EQ(fileCount(), files);  // nothing before OK
    dialog->OnOK();
    // Since the library is off by now, the added files come with the kernel.
    EXPECT_GT(fileCount(), files);
}

TEST_F(FeaturePagesTest, PortsAndUartPutTheLibraryDefinesOnTheDefinePages) {
    open();
    NorbPage& page = norb();
    page.useNorb = true;
    page.onUseNorbClicked();
    ASSERT_FALSE(page.ports.empty());
    ASSERT_FALSE(page.uarts.empty());
    // Switching all ports on covers port A without relying on its position in the list.
    for (std::size_t i = 0; i < page.ports.size(); ++i) page.onPortChanged(int(i), true);
    int uart1 = -1;
    // The shown text holds more than the bare name, so the name is taken out of it before it is
    // compared.
    for (std::size_t i = 0; i < page.uarts.size(); ++i)
        if (uartNameFromDisplay(page.uarts[i].text) == "UART1") uart1 = int(i);
    ASSERT_GE(uart1, 0);
    page.onUartClicked(uart1);
    EXPECT_TRUE(page.uarts[uart1].checked);
    // The C list carries the names with their leading underscore. The assembler list is searched
    // without it, so _NORB_PORTA is looked for as NORB_PORTA there.
    for (const std::string& define : {"_NORB_PORTA", "_NORB_UART1"}) {
        EXPECT_NE(cDefines().find(define), std::string::npos) << cDefines();
        EXPECT_NE(asmDefines().find(define.substr(1)), std::string::npos) << asmDefines();
    }
    const std::size_t files = fileCount();
    dialog->OnOK();
    EXPECT_GT(fileCount(), files);
}

TEST_F(FeaturePagesTest, ASimulatorAddsTheSimulateDefineOnce) {
    open();
    // Counts the occurrences in the C define list, moving on by one character after each hit.
    auto count = [&] {
        const std::string text = cDefines();
        std::size_t n = 0;
        for (std::size_t at = text.find("_SIMULATE"); at != std::string::npos; at = text.find("_SIMULATE", at + 1)) ++n;
        return n;
    };
    dialog->setDebugToolName("USB");
    EXPECT_EQ(count(), 0u);
    dialog->setDebugToolName("Simulator");
    // Choosing the same tool a second time must not add a second define.
    dialog->setDebugToolName("Simulator");
    EXPECT_EQ(count(), 1u) << cDefines();
    // Going back to a tool that is not the simulator takes the define out again.
    dialog->setDebugToolName("USB");
    EXPECT_EQ(count(), 0u) << cDefines();
}

TEST_F(FeaturePagesTest, AnExistingLinkerFileDisablesBothPages) {
    open();
    // Neither page can be used with an existing linker file, and both are released when the file
    // is generated again.
    dialog->setCreateNewLinkFile(false);
    EXPECT_FALSE(tavik().isEnabled(IDC_TAVIK_ENABLE));
    EXPECT_FALSE(norb().isEnabled(IDC_NORB_USE));
    // The casts give both entries one type, which the braced list needs.
    for (ToolSettingsPage* p : {static_cast<ToolSettingsPage*>(&tavik()), static_cast<ToolSettingsPage*>(&norb())}) {
        p->OnSetActive();
        EXPECT_EQ(dialog->messageText(), kLinkerFileNotice) << p->title();
    }
    dialog->setCreateNewLinkFile(true);
    EXPECT_TRUE(tavik().isEnabled(IDC_TAVIK_ENABLE));
    EXPECT_TRUE(norb().isEnabled(IDC_NORB_USE));
}

// The same pages on a private installation whose CPU family group is the one
// named (Tirra is family 0) and whose VexaP53 has a program RAM space.
class FamilyFeaturePagesTest : public FeaturePagesTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // The installation is changed before the base set-up, so the project and dialog are built
        // from the changed files.
        install.setFamilyGroup(GetParam());
        install.editConfig("VexaP53.tcpu", [](std::string text) {
            const std::string before = "      <Space name=\"ExtIO\">";
            // Puts the new space in front of the existing ExtIO space. If that text were not
            // found, insert would throw and the test would fail at once.
            text.insert(text.find(before),
                        "      <Space name=\"PRAM\">\n        <useRangeValidation>true</useRangeValidation>\n"
                        "        <rangeLower>0000</rangeLower>\n        <rangeUpper>07FF</rangeUpper>\n"
                        "        <defaultLower>0000</defaultLower>\n        <defaultUpper>07FF</defaultUpper>\n"
                        "        <prefix>P</prefix>\n        <mauSize>8</mauSize>\n"
                        "        <addressSize>16</addressSize>\n        <mask>1</mask>\n"
                        "        <label>Program RAM</label>\n        <linkCfgFile>false</linkCfgFile>\n"
                        "      </Space>\n");
            return text;
        });
        FeaturePagesTest::SetUp();
    }
    // Gives -1 for an unknown name, so the caller has to check before using the result as an
    // index.
    int uartIndex(const std::string& name) {
        for (std::size_t i = 0; i < norb().uarts.size(); ++i)
            if (uartNameFromDisplay(norb().uarts[i].text) == name) return int(i);
        return -1;
    }
};

// Only family 0 places interrupt routines into program RAM; there ticking it
// under an unticked UART selects the UART too, and unticking the UART drops it.
TEST_P(FamilyFeaturePagesTest, PlaceIsrIntoPramUnderAnUntickedUartSelectsIt) {
    open();
    // Converted to a string because comparing two character pointers would compare addresses and
    // not the text.
    const bool family0 = std::string(GetParam()) == "Tirra";
    NorbPage& page = norb();
    page.useNorb = true;
    page.onUseNorbClicked();
    const int uart1 = uartIndex("UART1");
    ASSERT_GE(uart1, 0);
    // The CPU has the program RAM space for both parameters, so the difference comes from the
    // family alone.
    ASSERT_EQ(page.uarts[uart1].hasPram, family0);
    ASSERT_FALSE(page.uarts[uart1].checked);
    // Called for both families. For Draxi the UART offers no such box, and the click has to leave
    // everything as it was.
    page.onPramClicked(uart1);
    std::vector<std::string> chosen, pram;
    dialog->getNorbData()->getUarts(chosen);
    dialog->getNorbData()->getPramIsrUarts(pram);
    EXPECT_EQ(page.uarts[uart1].checked, family0);
    EXPECT_EQ(page.uarts[uart1].pramChecked, family0);
    // The data is checked besides the page, because the two hold the choice separately.
    EXPECT_EQ(chosen, family0 ? std::vector<std::string>{"UART1"} : std::vector<std::string>{});
    EXPECT_EQ(pram, family0 ? std::vector<std::string>{"UART1"} : std::vector<std::string>{});
    // The rest concerns a UART that was selected through its program RAM box, which only Tirra can
    // have.
    if (!family0) return;
    EXPECT_NE(cDefines().find("_NORB_UART1"), std::string::npos) << cDefines();
    // The UART is ticked by now, so this one click unticks it.
    page.onUartClicked(uart1);
    EXPECT_FALSE(page.uarts[uart1].checked);
    EXPECT_FALSE(page.uarts[uart1].pramChecked);
    // Emptied first, so that the result cannot come from the earlier call.
    pram.clear();
    dialog->getNorbData()->getPramIsrUarts(pram);
    EXPECT_TRUE(pram.empty());
}

// Tirra is the family that offers the box, and Draxi stands for one that does not.
INSTANTIATE_TEST_SUITE_P(Families, FamilyFeaturePagesTest, ::testing::Values("Tirra", "Draxi"));

}  // namespace
