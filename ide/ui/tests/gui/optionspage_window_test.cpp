// The editor options page in a sheet of its own on the test's virtual
// display, used with the pointer and keys: the comment colour of the
// assembly files picked in the desktop's colour chooser and tab size 8
// with Insert Spaces, then OK, which tells the views and, when the editor
// settings are saved, reaches the profile; and the file extension group
// dialog keeping a name as typed. Pictures of each step.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <map>

#include "editorframe.h"
#include "editorprofile.h"
#include "hintframe.h"
#include "guitest.h"
#include "listboxeditorwx.h"
#include "optionspageeditorwx.h"
#include "wxtoolkit.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

class MemoryProfile : public IEditorProfile {
public:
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
    std::map<std::string, int> ints;
    std::map<std::string, std::string> texts;
};

using uitest::HintFrame;

class OptionsPageWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUiToolkit(&toolkit);
        installShellDialogs();
        setEditorFrame(&frame);
        setEditorProfile(&profile);
        config = EditorLangConfig::acquire();
        config->languages.clear();
        const std::string folder = (fs::path(VELMORA_BUILD_DIR) / "config").string() + "/";
        config->addLanguage(EditorLangConfig::SECTION_C, folder + "C.ini", "C");
        config->addLanguage(EditorLangConfig::SECTION_ASM, folder + "ASM.ini", "Assembly");
        config->addLanguage(EditorLangConfig::SECTION_DEFAULT, folder + "Default.ini", "Default");
        config->loadAll();
        OptionsPageEditor::lastFileTypeIndex = -1;
        OptionsPageEditor::lastStyleIndex = 0;
    }
    void TearDown() override {
        config->languages.clear();
        EditorLangConfig::release();
        setEditorProfile(nullptr);
        setEditorFrame(nullptr);
        setListDialogHost(nullptr);
        AddFileGroupDlg::setHost(nullptr);
        setUiToolkit(nullptr);
    }
    const EditorColorGroup* group(const std::string& section, const std::string& name) {
        for (const EditorColorGroup& g : config->languages[section].colorGroups)
            if (g.displayName == name) return &g;
        return nullptr;
    }

    static void clickAt(wxWindow* w, wxPoint p) {
        wxUIActionSimulator sim;
        const wxPoint s = w->ClientToScreen(p);
        sim.MouseMove(s.x, s.y);
        guitest::settle(80);
        sim.MouseClick();
        guitest::settle(250);
    }
    // The pointer and the keys reach the windows through the display
    // server: on a loaded machine their effect shows after a while, which
    // the checks wait for.
    static bool soon(const std::function<bool()>& condition) { return guitest::waitFor(condition, 20000); }
    // A modal window's OK clicked and the window ended by it; the test's own
    // end only when the click never came through.
    static void clickOkOf(wxDialog* d) {
        clickMiddle(d->FindWindow(wxID_OK));
        soon([d] { return !d->IsModal(); });
        if (d->IsModal()) d->EndModal(wxID_CANCEL);
    }
    static void clickMiddle(wxWindow* w) { clickAt(w, wxPoint(w->GetClientSize().x / 2, w->GetClientSize().y / 2)); }
    static void type(const std::string& text) {
        wxUIActionSimulator sim;
        sim.Text(text.c_str());
        guitest::settle(200);
    }

    // Work for when a desktop window of the title shows (it runs a loop of
    // its own, so a timer looks for it).
    class WindowWatch : public wxTimer {
    public:
        WindowWatch(std::string title, std::function<void(const std::string&)> work)
            : m_title(std::move(title)), m_work(std::move(work)) {}
        void Notify() override {
            if (m_looking || !m_work) return;
            m_looking = true;
            const std::string found = guitest::findWindow(m_title, 0);
            m_looking = false;
            if (found.empty()) return;
            Stop();
            auto work = std::move(m_work);
            m_work = nullptr;
            wxTheApp->CallAfter([this] { delete this; });
            work(found);
        }

    private:
        std::string m_title;
        std::function<void(const std::string&)> m_work;
        bool m_looking = false;
    };
    static void whenWindow(const std::string& title, std::function<void(const std::string&)> work) {
        (new WindowWatch(title, std::move(work)))->Start(100);
    }

    WxToolkit toolkit;
    HintFrame frame;
    MemoryProfile profile;
    EditorLangConfig* config = nullptr;
};

TEST_F(OptionsPageWindowTest, TheCommentColourAndTabSizeOfAssemblyFilesReachTheViewsAndTheProfile) {
    const EditorColorGroup* comment = group(EditorLangConfig::SECTION_ASM, "Comment");
    ASSERT_NE(comment, nullptr);
    const uint32_t before = comment->foreground;
    EditorOptionsSheet sheet(nullptr);
    OptionsPageEditorWindow* page = sheet.editorPage();
    uint32_t picked = before;
    Strings seen;
    wxTheApp->CallAfter([&] {
        ASSERT_TRUE(soon([&] { return sheet.IsShownOnScreen(); }));
        guitest::settle(200);
        // C Files first.
        EXPECT_EQ(std8(page->fileTypes()->GetStringSelection()), "C Files");
        guitest::saveScreenshot("options-01-editor-page");

        // Assembly Files in the combo box, the way the box reports a choice.
        page->fileTypes()->SetStringSelection("Assembly Files");
        wxCommandEvent chose(wxEVT_CHOICE, IDC_EDITOR_FILE_TYPE);
        chose.SetInt(page->fileTypes()->GetSelection());
        chose.SetEventObject(page->fileTypes());
        page->fileTypes()->ProcessWindowEvent(chose);
        guitest::settle(200);

        // "Comment" clicked in the list.
        const long row = page->styles()->FindItem(-1, "Comment");
        ASSERT_GE(row, 0);
        wxRect r;
        page->styles()->GetItemRect(row, r);
        // The list's own window (its only child without a header) takes the
        // clicks.
        wxWindow* area = page->styles()->GetChildren().empty() ? static_cast<wxWindow*>(page->styles())
                                                               : page->styles()->GetChildren().front();
        clickAt(area, wxPoint(r.x + 20, r.y + r.height / 2));
        EXPECT_TRUE(
            soon([&] { return page->styles()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) == row; }));
        EXPECT_EQ(page->foreground()->backColour(), before);

        // The swatch opens the colour chooser: the next colour of its
        // palette is taken.
        whenWindow("^Color$", [&seen](const std::string& chooser) {
            guitest::settle(800);
            guitest::saveScreenshot("options-02-colour-chooser");
            seen.push_back(guitest::windowTitle(chooser));
            guitest::sendKeys(chooser, {"Right", "Return"});
        });
        clickMiddle(page->foreground());
        // The chooser answered, and the swatch took its colour.
        EXPECT_TRUE(soon([&] { return !seen.empty() && page->foreground()->backColour() != before; }));
        guitest::settle(200);
        picked = page->foreground()->backColour();
        EXPECT_NE(picked, before);
        EXPECT_EQ(page->sample()->textColour(), picked);

        // Tab size 8 with Insert Spaces.
        clickMiddle(page->tabSize());
        page->tabSize()->SelectAll();
        type("8");
        clickAt(page->insertSpaces(), wxPoint(8, page->insertSpaces()->GetClientSize().y / 2));
        EXPECT_TRUE(soon([&] { return std8(page->tabSize()->GetValue()) == "8"; }))
            << std8(page->tabSize()->GetValue());
        EXPECT_TRUE(soon([&] { return page->insertSpaces()->GetValue(); }));
        EXPECT_FALSE(page->keepTabs()->GetValue());
        guitest::saveScreenshot("options-03-comment-coloured-tab-8");
        clickOkOf(&sheet);
    });
    ASSERT_EQ(sheet.run(), wxID_OK);
    EXPECT_EQ(seen, Strings{"Color"});
    EXPECT_EQ(frame.hints, (std::vector<int>{102, 110}));
    comment = group(EditorLangConfig::SECTION_ASM, "Comment");
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->foreground, picked);
    config->saveAll();
    EXPECT_EQ(profile.ints["Assembly\\Color Groups\\Comment|Foreground"], static_cast<int>(picked));
    EXPECT_EQ(profile.ints["Assembly\\Editor|TabSize"], 8);
    EXPECT_EQ(profile.ints["Assembly\\Editor|ReplaceTabs"], 1);
}

TEST_F(OptionsPageWindowTest, AnEmptiedTabSizeKeepsTheSheetOpenAndCancelChangesNothing) {
    EditorOptionsSheet sheet(nullptr);
    OptionsPageEditorWindow* page = sheet.editorPage();
    Strings seen;
    wxTheApp->CallAfter([&] {
        ASSERT_TRUE(soon([&] { return sheet.IsShownOnScreen(); }));
        guitest::settle(200);
        // The entry "Default": its Use Default boxes are off, the default
        // font's check box hidden.
        EXPECT_FALSE(sheet.FindWindow(IDC_EDITOR_DEFAULT_FOREGROUND)->IsEnabled());
        EXPECT_FALSE(page->defaultFontBox()->button()->IsShown());
        page->tabSize()->ChangeValue("");
        whenWindow("^Velmora$", [&seen](const std::string& box) {
            guitest::settle(400);
            guitest::saveScreenshot("options-04-tab-size-refused");
            seen.push_back("box");
            guitest::sendKeys(box, {"Return"});
        });
        clickMiddle(sheet.FindWindow(wxID_OK));
        // The refusal's box came and went; the sheet stays open.
        EXPECT_TRUE(soon([&] { return !seen.empty(); })) << "no box for the emptied tab size";
        guitest::settle(300);
        EXPECT_TRUE(sheet.IsModal());
        clickMiddle(sheet.FindWindow(wxID_CANCEL));
        if (sheet.IsModal()) sheet.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(sheet.run(), wxID_CANCEL);
    EXPECT_FALSE(seen.empty());
    EXPECT_TRUE(frame.hints.empty());
}

TEST_F(OptionsPageWindowTest, AFileExtensionGroupNameKeepsItsBlanks) {
    for (const std::string& typed : {std::string("  Headers "), std::string()}) {
        AddFileGroupDlg dialog;
        wxTheApp->CallAfter([&] {
            soon([] { return WxAddFileGroupHost::running() && WxAddFileGroupHost::running()->IsShownOnScreen(); });
            guitest::settle(200);
            AddFileGroupWindow* window = WxAddFileGroupHost::running();
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(std8(window->GetTitle()), "Add File Extension Group");
            clickMiddle(window->nameBox());
            type(typed);
            EXPECT_TRUE(soon([&] { return std8(window->nameBox()->GetValue()) == typed; }))
                << "[" << std8(window->nameBox()->GetValue()) << "]";
            if (!typed.empty()) guitest::saveScreenshot("options-05-file-extension-group");
            clickOkOf(window);
        });
        EXPECT_EQ(dialog.doModal(), 1);
        EXPECT_EQ(dialog.groupName, typed);
    }
}

}  // namespace
