// The editor options page on a fake window over the installation's
// languages: the file type shown first and remembered, fonts and colours of
// the colour groups, the tab settings, what OK and apply store and whom they
// tell, and the file extension group dialog.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "editor_fixture.h"
#include "editorkit.h"
#include "editorprofile.h"
#include "optionspageeditor.h"

namespace {

using Strings = std::vector<std::string>;

// Red sits in the lowest byte and blue in the third, so rgbOf(200, 0, 120) is 200 + 120 * 65536 =
// 7864520. Nothing is masked: a part above 255 would spill into the next colour.
constexpr uint32_t rgbOf(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// The page's controls: what the page showed, and what the user set.
class FakePage : public IOptionsPageEditorView {
public:
    void setFileTypes(const Strings& names) override { fileTypes = names; }
    void selectFileType(int index) override { fileType = index; }
    void setColourItems(const Strings& names) override { items = names; }
    void selectColourItem(int index) override { item = index; }
    void showValues(const OptionsPageEditorValues& v) override { shown = v; }
    // Hands back the record the page last showed, with whatever a test has written into "shown"
    // since; that is how the tests play the user's input. On a tab size that cannot be read v
    // stays untouched and the page has to refuse OK.
    bool readValues(OptionsPageEditorValues& v) override {
        if (!tabSizeReadable) return false;
        v = shown;
        return true;
    }
    void enableControl(int id, bool on) override { enabled[id] = on; }
    void showDefaultFontCheck(bool v) override { fontCheckShown = v; }
    void setSwatch(int id, uint32_t colour, int frame) override {
        swatches[id] = colour;
        frames[id] = frame;
    }
    void setSample(const EditorFontRecord& f, uint32_t text, uint32_t back, int frame) override {
        sampleFont = f;
        sampleText = text;
        sampleBack = back;
        sampleFrame = frame;
    }
    // The starting font is recorded before the answer is looked at, so a cancelled dialog counts
    // as opened too. No answer means Cancel; an answer given stays for later calls.
    bool chooseFont(EditorFontRecord& f) override {
        fontDialogStarts.push_back(f);
        if (!fontAnswer) return false;
        f = *fontAnswer;
        return true;
    }
    // Unlike the font, each colour answer serves one dialog. An empty queue is Cancel and leaves c
    // as it was, while colourDialogStarts still grows by one.
    bool chooseColour(uint32_t& c) override {
        colourDialogStarts.push_back(c);
        if (colourAnswers.empty()) return false;
        c = colourAnswers.front();
        colourAnswers.pop_front();
        return true;
    }
    void repaint() override {}

    Strings fileTypes, items;
    // -1 tells "nothing selected yet" from the valid first index 0.
    int fileType = -1, item = -1;
    OptionsPageEditorValues shown;
    bool tabSizeReadable = true;
    std::map<int, bool> enabled;
    bool fontCheckShown = false;
    std::map<int, uint32_t> swatches;
    std::map<int, int> frames;
    EditorFontRecord sampleFont;
    uint32_t sampleText = 0, sampleBack = 0;
    int sampleFrame = -1;
    std::optional<EditorFontRecord> fontAnswer;
    std::vector<EditorFontRecord> fontDialogStarts;
    std::deque<uint32_t> colourAnswers;
    std::vector<uint32_t> colourDialogStarts;
};

// The profile the languages are saved to.
class MemoryProfile : public IEditorProfile {
public:
    // Section and key are joined with "|", the form in which the tests look values up. The lookup
    // uses find, so reading a missing key gives the default without adding an entry.
    int getInt(const std::string& s, const std::string& k, int d) override {
        auto it = ints.find(s + "|" + k);
        return it == ints.end() ? d : it->second;
    }
    std::string getString(const std::string& s, const std::string& k, const std::string& d) override {
        auto it = texts.find(s + "|" + k);
        return it == texts.end() ? d : it->second;
    }
    bool setInt(const std::string& s, const std::string& k, int v) override {
        ints[s + "|" + k] = v;
        return true;
    }
    bool setString(const std::string& s, const std::string& k, const std::string& v) override {
        texts[s + "|" + k] = v;
        return true;
    }
    // Numbers and texts are kept apart: what setInt stored is not found by getString, and the
    // other way round.
    std::map<std::string, int> ints;
    std::map<std::string, std::string> texts;
};

// The frame records the hints the page sends.
class HintFrame : public edtest::RecordingFrame {
public:
    // A posted hint is recorded with its sign turned, so an expected list of positive numbers also
    // proves that the hints were sent directly, and in which order.
    void updateAllViews(int hint, void*, bool post) override { hints.push_back(post ? -hint : hint); }
    std::vector<int> hints;
};

// Puts a profile, a frame and a page window of its own under each test and resets what the options
// page and the kit languages keep beyond one page, so that the tests do not depend on their order.
class OptionsPageEditorTest : public edtest::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        setEditorFrame(&hints);
        // The languages as the application has them: the files under the
        // user's profile.
        setEditorProfile(&profile);
        // The load comes after setEditorProfile, so that it meets this test's profile. That one is
        // still empty and answers each question with the default passed in.
        config->loadAll();
        // These two are static and outlive the page. -1 stands for no file type remembered, which
        // makes the first opening show C Files; without the reset a test would start where the one
        // before it left off.
        OptionsPageEditor::lastFileTypeIndex = -1;
        OptionsPageEditor::lastStyleIndex = 0;
        KitLanguages::reset();
    }
    void TearDown() override {
        KitLanguages::reset();
        // The maker a test sets captures a local counter by reference, and that counter is gone by
        // now.
        setAdvancedEditorOptionsMaker(nullptr);
        // The profile is a member of the fixture and is destroyed after TearDown, so the pointer
        // to it has to be withdrawn first.
        setEditorProfile(nullptr);
        EditorTest::TearDown();
    }
    // The first match counts; -1 means that the list has no such name.
    int indexOf(const Strings& list, const std::string& name) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == name) return static_cast<int>(i);
        return -1;
    }
    // The user picks a file type and an entry of the list.
    void pick(OptionsPageEditor& page, const std::string& fileType, const std::string& entry) {
        // The file type goes first because the list of entries depends on it; the index of the
        // entry is looked up in the list the page shows afterwards.
        page.onFileTypeChanged(indexOf(view.fileTypes, fileType));
        view.fileType = indexOf(view.fileTypes, fileType);
        const int index = indexOf(view.items, entry);
        // A failed ASSERT leaves this helper but not the test that called it; the test then goes
        // on with the entry selected before.
        ASSERT_GE(index, 0) << entry;
        page.onStyleSelected(index, true);
    }
    // Reads the stored configuration, not the page's working copy, which is what lets the tests
    // tell "changed on the page" from "applied". An unknown name throws, and the test fails with
    // that exception.
    const EditorColorGroup& group(const std::string& section, const std::string& name) {
        for (const EditorColorGroup& g : config->languages[section].colorGroups)
            if (g.displayName == name) return g;
        throw std::out_of_range(name);
    }

    MemoryProfile profile;
    HintFrame hints;
    FakePage view;
};

TEST_F(OptionsPageEditorTest, CFilesFirstThenTheFileTypeAndEntryLastShown) {
    {
        // The page lives in a block of its own, so what the second page knows can come from the
        // statics alone.
        OptionsPageEditor page;
        page.onInitDialog(&view);
        EXPECT_EQ(view.fileTypes, (Strings{"Assembly Files", "C Files", "Other Files and Windows"}));
        EXPECT_EQ(view.fileType, 1);
        EXPECT_EQ(view.items.front(), "Default");
        EXPECT_EQ(view.item, 0);
        EXPECT_FALSE(view.enabled[IDC_EDITOR_ADVANCED]);  // no maker for the advanced options
        pick(page, "Assembly Files", "Number");
        EXPECT_TRUE(page.OnOK());
    }
    // The next opening during this run: the same file type and list index.
    OptionsPageEditor again;
    // A second window starts at -1 for both indices, so the values checked below must have been
    // set by the second page.
    FakePage second;
    again.onInitDialog(&second);
    EXPECT_EQ(second.fileType, 0);
    // The first window still holds the list for Assembly Files, which gives the index to expect.
    EXPECT_EQ(second.item, indexOf(view.items, "Number"));
    EXPECT_EQ(again.styleNames[second.item], "Number");
}

TEST_F(OptionsPageEditorTest, TheCommentColourOfAssemblyFilesReachesTheViewsAndTheProfile) {
    OptionsPageEditor page;
    page.onInitDialog(&view);
    pick(page, "Assembly Files", "Comment");
    EXPECT_EQ(view.swatches[IDC_EDITOR_FOREGROUND], rgbOf(0, 128, 0));
    // One answer for one dialog: a second opening would be cancelled.
    view.colourAnswers = {rgbOf(200, 0, 120)};
    page.onForegroundColour();
    EXPECT_EQ(view.colourDialogStarts, std::vector<uint32_t>{rgbOf(0, 128, 0)});
    EXPECT_EQ(view.swatches[IDC_EDITOR_FOREGROUND], rgbOf(200, 0, 120));
    EXPECT_EQ(view.sampleText, rgbOf(200, 0, 120));
    EXPECT_EQ(view.sampleFrame, FRAME_NONE);
    // Tab size 8 with Insert Spaces.
    view.shown.tabSize = 8;
    // Written straight into the shown record; OnOK fetches it from there through readValues.
    view.shown.insertSpaces = 1;
    view.shown.keepTabs = 0;

    // Nothing reaches the editor before OK and apply.
    EXPECT_EQ(group(EditorLangConfig::SECTION_ASM, "Comment").foreground, rgbOf(0, 128, 0));
    // OnOK takes the values over from the window and apply stores them in the configuration, so
    // apply without the OnOK before it would miss the tab settings.
    ASSERT_TRUE(page.OnOK());
    page.apply();
    // Both numbers are positive, so neither hint was posted.
    EXPECT_EQ(hints.hints, (std::vector<int>{102, 110}));
    EXPECT_EQ(group(EditorLangConfig::SECTION_ASM, "Comment").foreground, rgbOf(200, 0, 120));
    EXPECT_EQ(config->languages[EditorLangConfig::SECTION_ASM].tabSize, 8);
    EXPECT_TRUE(config->languages[EditorLangConfig::SECTION_ASM].replaceTabs);
    // The profile takes them when the settings are saved.
    config->saveAll();
    // The colour is stored as a plain number, here 7864520, under a section made of the language,
    // "Color Groups" and the group's name.
    EXPECT_EQ(profile.ints["Assembly\\Color Groups\\Comment|Foreground"], static_cast<int>(rgbOf(200, 0, 120)));
    EXPECT_EQ(profile.ints["Assembly\\Editor|TabSize"], 8);
    EXPECT_EQ(profile.ints["Assembly\\Editor|ReplaceTabs"], 1);
}

TEST_F(OptionsPageEditorTest, TabSettingsAsStored) {
    OptionsPageEditor page;
    page.onInitDialog(&view);
    // On opening, the two tab choices exclude each other.
    EXPECT_EQ(view.shown.keepTabs, view.shown.insertSpaces ? 0 : 1);
    // Keep Tabs is never stored: only Insert Spaces counts.
    view.shown.insertSpaces = 0;
    // With both choices at 0 the result can only come from Insert Spaces: replaceTabs has to
    // become false although Keep Tabs is not set either.
    view.shown.keepTabs = 0;
    view.shown.tabSize = 0;  // accepted and stored
    view.shown.autoIndent = 0;
    ASSERT_TRUE(page.OnOK());
    page.apply();
    // The C section is the one to look at, because a first opening without a remembered file type
    // shows C Files.
    const EditorLanguage& c = config->languages[EditorLangConfig::SECTION_C];
    EXPECT_FALSE(c.replaceTabs);
    EXPECT_EQ(c.tabSize, 0);
    EXPECT_FALSE(c.autoIndent);
    // A tab size that cannot be read keeps the sheet open.
    OptionsPageEditor other;
    FakePage broken;
    other.onInitDialog(&broken);
    // Switched off after the dialog was set up, so the failure meets OnOK and not the opening.
    broken.tabSizeReadable = false;
    EXPECT_FALSE(other.OnOK());
}

TEST_F(OptionsPageEditorTest, FontsOfAGroupAndTheDefaultFont) {
    OptionsPageEditor page;
    page.onInitDialog(&view);
    pick(page, "Assembly Files", "Comment");
    EXPECT_TRUE(view.fontCheckShown);
    // Kept before the font is chosen, as the record of the dialog's start is compared with it
    // afterwards.
    const std::string commentFace = page.shownFace;
    // The last flag is bold and the one before it italic: the label below ends in "Bold" and names
    // nothing else.
    view.fontAnswer = EditorFontRecord{"Courier New", 12, false, true};
    page.onSelectFont();
    ASSERT_EQ(view.fontDialogStarts.size(), 1u);
    // The dialog starts from the font shown: the comment's own, italic.
    EXPECT_EQ(view.fontDialogStarts[0].face, commentFace);
    EXPECT_TRUE(view.fontDialogStarts[0].italic);
    // Choosing a font clears "Default Font" for the group.
    EXPECT_EQ(view.shown.useDefaultFont, 0);
    EXPECT_EQ(view.shown.fontLabel, "Font: Courier New, Bold");
    EXPECT_EQ(view.shown.sizeLabel, "Size: 12");
    EXPECT_EQ(view.sampleFont.face, "Courier New");
    // Ticking "Default Font" shows the default group's font.
    view.shown.useDefaultFont = 1;
    page.onDefaultFont();
    EXPECT_EQ(view.shown.fontLabel, "Font: " + page.defaultFont.face);
    EXPECT_EQ(view.sampleFont, page.defaultFont);
    // Unticking again brings back the font chosen before and not the group's first one; the stored
    // "Courier New" below depends on that.
    view.shown.useDefaultFont = 0;
    page.onDefaultFont();
    ASSERT_TRUE(page.OnOK());
    page.apply();
    const EditorColorGroup& comment = group(EditorLangConfig::SECTION_ASM, "Comment");
    // A chosen font also ends the automatic font of the group, or the stored face would not count
    // as its own.
    EXPECT_FALSE(comment.fontAutomatic);
    EXPECT_EQ(comment.fontFace, "Courier New");
    EXPECT_EQ(comment.fontSize, 12);
    EXPECT_TRUE(comment.fontBold);
}

TEST_F(OptionsPageEditorTest, TheDefaultEntryAndAGroupOfTheDefaultFontOnly) {
    OptionsPageEditor page;
    page.onInitDialog(&view);
    // Comment comes first because it shows the font check box; only then does its absence for
    // Default say that the page took it away.
    pick(page, "Assembly Files", "Comment");
    pick(page, "Assembly Files", "Default");
    EXPECT_TRUE(page.isDefaultItem);
    // The default group cannot follow itself, so both "use default" boxes are off for it.
    EXPECT_FALSE(view.enabled[IDC_EDITOR_DEFAULT_FOREGROUND]);
    EXPECT_FALSE(view.enabled[IDC_EDITOR_DEFAULT_BACKGROUND]);
    EXPECT_FALSE(view.fontCheckShown);
    pick(page, "Assembly Files", "Text Selection");
    EXPECT_FALSE(page.isDefaultItem);
    EXPECT_TRUE(view.enabled[IDC_EDITOR_DEFAULT_FOREGROUND]);
    EXPECT_FALSE(view.fontCheckShown);
    // The box is hidden for this group, yet its value is set, so the group keeps drawing in the
    // default font.
    EXPECT_EQ(view.shown.useDefaultFont, 1);  // forced
}

TEST_F(OptionsPageEditorTest, AUseDefaultColourShowsTheDefaultAndOpensNoDialog) {
    OptionsPageEditor page;
    page.onInitDialog(&view);
    pick(page, "Assembly Files", "Comment");
    // The comment's background follows the default group.
    EXPECT_EQ(view.shown.useDefaultBackground, 1);
    EXPECT_EQ(view.swatches[IDC_EDITOR_BACKGROUND], page.defaultColours.background);
    EXPECT_EQ(view.frames[IDC_EDITOR_BACKGROUND], FRAME_PLAIN);
    EXPECT_FALSE(view.enabled[IDC_EDITOR_BACKGROUND_LABEL]);
    // This answer waits in the queue. The first click must leave it there, as the click after the
    // box is unticked needs it.
    view.colourAnswers = {rgbOf(1, 2, 3)};
    page.onBackgroundColour();
    EXPECT_TRUE(view.colourDialogStarts.empty());
    // Unticked: the own colour, the label back, a click opens the dialog.
    view.shown.useDefaultBackground = 0;
    // The page reads the box only when told of the click, so the value has to be changed before
    // this call.
    page.onUseDefaultColour();
    EXPECT_TRUE(view.enabled[IDC_EDITOR_BACKGROUND_LABEL]);
    EXPECT_EQ(view.frames[IDC_EDITOR_BACKGROUND], FRAME_PUSH);
    page.onBackgroundColour();
    // One start in all: the click while the default was in use has opened nothing.
    EXPECT_EQ(view.colourDialogStarts.size(), 1u);
    EXPECT_EQ(view.sampleBack, rgbOf(1, 2, 3));
}

TEST_F(OptionsPageEditorTest, ApplyOfAnUnopenedPageChangesNothing) {
    KitLanguages::registerMaker(EditorLangConfig::SECTION_ASM, makeKitLanguageFromEditor);
    KitLanguageConfig* kit = KitLanguages::find(EditorLangConfig::SECTION_ASM);
    ASSERT_NE(kit, nullptr);
    const uint32_t before = group(EditorLangConfig::SECTION_C, "Default").foreground;
    {
        OptionsPageEditor page;
        // Changes the page's own copy. A page that had been opened would store the 77 on apply;
        // without onInitDialog it has to be dropped.
        page.languages[EditorLangConfig::SECTION_C].tabSize = 77;
        page.apply();
    }
    EXPECT_NE(config->languages[EditorLangConfig::SECTION_C].tabSize, 77);
    EXPECT_EQ(group(EditorLangConfig::SECTION_C, "Default").foreground, before);
    // The assembly panes are left alone as well: their configuration exists but was not told of a
    // change.
    EXPECT_EQ(kit->changesTaken, 0);
    EXPECT_TRUE(hints.hints.empty());
}

TEST_F(OptionsPageEditorTest, ThePanesConfigurationsTakeFontsColoursAndTabs) {
    // The assembly panes' items: two groups of the language and one unknown.
    KitLanguages::registerMaker(EditorLangConfig::SECTION_ASM, [](const std::string& name) {
        auto made = std::make_unique<KitLanguageConfig>(name);
        // The colours start at 9 and the flags at the opposite of what is expected later, so each
        // value checked below must have been written by apply.
        made->items = {{"Default", 9, 9, true, true}, {"Comment", 9, 9, false, false}, {"No such group", 9, 9}};
        return made;
    });
    std::vector<std::string> handled, heard;
    // The handler gets the configuration open to changes, the listener below a const one. Both
    // have to be called once for a single apply.
    KitLanguages::registerChangeHandler(EditorLangConfig::SECTION_ASM,
                                        [&](KitLanguageConfig& c) { handled.push_back(c.name()); });
    const int id = KitLanguages::addListener(EditorLangConfig::SECTION_ASM,
                                             [&](const KitLanguageConfig& c) { heard.push_back(c.name()); });
    OptionsPageEditor page;
    page.onInitDialog(&view);
    pick(page, "Assembly Files", "Comment");
    // Only the tab size is changed by hand; fonts and colours must reach the panes even though
    // they are as loaded.
    view.shown.tabSize = 6;
    ASSERT_TRUE(page.OnOK());
    page.apply();
    KitLanguageConfig* kit = KitLanguages::find(EditorLangConfig::SECTION_ASM);
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->tabSize, 6);
    EXPECT_EQ(kit->faceName, group(EditorLangConfig::SECTION_ASM, "Default").fontFace);
    EXPECT_EQ(kit->size, 10);
    EXPECT_EQ(kit->items[0].foreground, 0u);  // the default group's own colours
    EXPECT_FALSE(kit->items[0].foregroundAutomatic);
    EXPECT_EQ(kit->items[1].foreground, rgbOf(0, 128, 0));
    // The comment has a foreground of its own but follows the default background, so its item
    // takes the colour of "Default" and is marked automatic for that half alone.
    EXPECT_EQ(kit->items[1].background, group(EditorLangConfig::SECTION_ASM, "Default").background);
    EXPECT_TRUE(kit->items[1].backgroundAutomatic);
    // No group of that name: black on white.
    EXPECT_EQ(kit->items[2].foreground, 0u);
    EXPECT_EQ(kit->items[2].background, 0xFFFFFFu);
    EXPECT_FALSE(kit->items[2].foregroundAutomatic);
    EXPECT_EQ(handled, Strings{EditorLangConfig::SECTION_ASM});
    EXPECT_EQ(heard, Strings{EditorLangConfig::SECTION_ASM});
    EXPECT_EQ(kit->changesTaken, 1);
    // A language without a configuration is left out.
    EXPECT_EQ(KitLanguages::find(EditorLangConfig::SECTION_C), nullptr);
    // The listener refers to a local of this test and has to go before it does.
    KitLanguages::removeListener(id);
}

TEST_F(OptionsPageEditorTest, AdvancedOptionsOpenThroughTheirMaker) {
    int runs = 0;
    // Set before the dialog opens, because onInitDialog decides whether the button is enabled.
    setAdvancedEditorOptionsMaker([&] {
        ++runs;
        return 1;
    });
    OptionsPageEditor page;
    page.onInitDialog(&view);
    EXPECT_TRUE(view.enabled[IDC_EDITOR_ADVANCED]);
    page.onAdvanced();
    EXPECT_EQ(runs, 1);
}

// The file extension group dialog with a window whose box holds a text.
class NameBox : public AddFileGroupDlg::View, public AddFileGroupDlg::Host {
public:
    std::string nameText() override { return text; }
    // 1 and 2 are also what doModal returns for OK and Cancel; 0 stands for a dialog still open.
    void endDialog(bool ok) override { ended = ok ? 1 : 2; }
    // Runs the whole dialog inside one call: set-up, the user's button, and the answer that
    // endDialog left in "ended". It is set to 0 after the set-up, so only the button pressed
    // decides the result.
    bool runAddFileGroupDlg(AddFileGroupDlg& d) override {
        d.onInitDialog(this);
        ended = 0;
        if (cancel) d.onCancel();
        else d.onOK();
        return ended == 1;
    }
    std::string text;
    bool cancel = false;
    int ended = 0;
};

TEST(AddFileGroupDlg, TakesTheNameAsTyped) {
    NameBox box;
    AddFileGroupDlg::setHost(&box);
    // An empty name is accepted and blanks at both ends stay: the dialog neither checks nor trims.
    for (const char* typed : {"", "  Linker Files  "}) {
        AddFileGroupDlg dialog;
        box.text = typed;
        EXPECT_EQ(dialog.doModal(), 1);
        EXPECT_EQ(dialog.groupName, typed);
    }
    AddFileGroupDlg cancelled;
    box.text = "Scripts";
    box.cancel = true;
    EXPECT_EQ(cancelled.doModal(), 2);
    // The box held "Scripts", but Cancel does not take it over.
    EXPECT_EQ(cancelled.groupName, "");
    // The box is a local of this test, so the static host must not keep pointing to it.
    AddFileGroupDlg::setHost(nullptr);
    // Without a host no dialog can run, and the result is the same as for Cancel.
    EXPECT_EQ(cancelled.doModal(), 2);
}

}  // namespace
