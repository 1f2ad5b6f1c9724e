// The dialogs a user reads, on a screen of 1360x860: every page of the
// Project Settings (C > Advanced with its Pad Branch box) and of the
// Options, and the Help Hotkeys window with its Print. Each page is shown,
// kept as a picture, and checked: no control with a text gets less room
// than its text needs, and the window library writes no warning about what
// it was given. Help on each Options page opens that page's topic.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/html/helpdlg.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>

#include <filesystem>
#include <fstream>

#include "composer.h"
#include "configuration.h"
#include "core_test_util.h"
#include "cpages.h"
#include "editorframe.h"
#include "editorprofile.h"
#include "fileregistry.h"
#include "guicheck.h"
#include "guitest.h"
#include "headless.h"
#include "hintframe.h"
#include "helpbrowser.h"
#include "hotkeywindowwx.h"
#include "ideoptions.h"
#include "ideoptionsdlgs.h"
#include "ideoptionswx.h"
#include "optionspageeditor.h"
#include "project.h"
#include "projectsettingswx.h"
#include "shellwindowswx.h"
#include "ui_fixture.h"
#include "wxtoolkit.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"

namespace {

namespace fs = std::filesystem;

std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

// The help window, once one shows (null when none).
wxHtmlHelpDialog* helpWindow(int timeoutMs) {
    wxHtmlHelpDialog* found = nullptr;
    guitest::waitFor(
        [&] {
            found = nullptr;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<wxHtmlHelpDialog*>(w); d && d->IsShown() && !d->IsBeingDeleted()) found = d;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// A window whole on the screen.
void expectOnScreen(wxWindow* window) {
    const wxRect screen = wxDisplay(0u).GetClientArea();
    const wxRect place = window->GetScreenRect();
    EXPECT_LE(place.width, screen.width) << guitest::describe(window);
    EXPECT_LE(place.height, screen.height) << guitest::describe(window);
}

class ReadableWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUiToolkit(&toolkit);
        install.ownTargetsAndTools();
        ide = std::make_unique<HeadlessIde>(true);
        fs::path folder = fs::path(install.dir.path()) / "work" / "blinky";
        fs::create_directories(folder);
        std::ofstream(folder / "main.c") << "int main(void) { return 0; }\n";
        ProjectParams params("Executable", "Standard");
        const std::string path = (folder / "blinky.velmoraproj").string();
        ASSERT_TRUE(ide->config()->getProjectRegistry()->createProject(path, "VexaP53", true, true, false, &params));
        XProjectRegistry* projects = ide->config()->getProjectRegistry();
        auto* project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
        ASSERT_NE(project, nullptr);
        File f((folder / "main.c").string());
        project->getFileRegistry()->addFile(f, true);
        // The editor's languages, as the program loads them.
        setEditorFrame(&editorFrame);
        setEditorProfile(&profile);
        config = EditorLangConfig::acquire();
        config->languages.clear();
        const std::string data = (fs::path(VELMORA_BUILD_DIR) / "config").string() + "/";
        config->addLanguage(EditorLangConfig::SECTION_C, data + "C.ini", "C");
        config->addLanguage(EditorLangConfig::SECTION_ASM, data + "ASM.ini", "Assembly");
        config->addLanguage(EditorLangConfig::SECTION_DEFAULT, data + "Default.ini", "Default");
        config->loadAll();
        installShellWindows();
        help.setHelpFile("VelmoraIde.htb", std::string(VELMORA_BUILD_DIR) + "/bin/");
        setHelpBrowser(&help);
    }
    void TearDown() override {
        setHelpBrowser(nullptr);
        config->languages.clear();
        EditorLangConfig::release();
        setEditorProfile(nullptr);
        setEditorFrame(nullptr);
        ide.reset();
        setUiToolkit(nullptr);
    }

    // The page's controls checked and its picture kept.
    static void checkPage(wxWindow* page, const std::string& picture, const std::vector<wxWindow*>& captions = {}) {
        guitest::settle(200);
        EXPECT_TRUE(guitest::nothingClipped(page, captions)) << picture;
        guitest::saveScreenshot(picture);
    }

    // The user's editor settings as the program keeps them: empty, so the
    // languages' own fonts and colours show.
    class NoProfile : public IEditorProfile {
    public:
        int getInt(const std::string&, const std::string&, int d) override { return d; }
        std::string getString(const std::string&, const std::string&, const std::string& d) override { return d; }
        bool setInt(const std::string&, const std::string&, int) override { return true; }
        bool setString(const std::string&, const std::string&, const std::string&) override { return true; }
    };

    uitest::Installation install;
    WxToolkit toolkit;
    std::unique_ptr<HeadlessIde> ide;
    uitest::HintFrame editorFrame;  // the views' hints go nowhere else
    NoProfile profile;
    EditorLangConfig* config = nullptr;
    HelpBrowser help;
};

TEST_F(ReadableWindowsTest, EveryProjectSettingsPageReadsWholeAt1360x860) {
    guitest::StderrCapture errors;
    // Every page the program has: the linker's, the libraries', the
    // kernel's and the Debugger page too.
    installProjectSettingsDialogs();
    struct Quiet : XPromptQuietHandler {
        bool showMessage(const std::string&, int) override { return true; }
        bool askQuestion(const std::string&, int, int* answer, bool) override {
            if (answer) *answer = XPROMPT_ANSWER_NO;
            return true;
        }
    } quiet;
    ide->config()->getPromptRouter()->addHandler(&quiet);
    ToolSettings dialog;
    ProjectSettingsWindow window(nullptr, dialog);
    wxTheApp->CallAfter([&] {
        guitest::waitFor([&] { return window.IsShownOnScreen(); }, 20000);
        expectOnScreen(&window);
        int n = 0;
        for (ToolSettingsPage* page : dialog.pagesInTreeOrder()) {
            ASSERT_TRUE(dialog.showPage(page->templateId())) << page->title();
            std::string name = page->title();
            for (char& c : name)
                if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
            checkPage(window.pageWindow(page->templateId()), "readable-settings-" + std::to_string(++n) + "-" + name);
        }
        // C > Advanced: the Pad Branch box with its text and its three
        // buttons, the stored "Off" chosen; a click on another button is
        // the page's choice.
        ASSERT_TRUE(dialog.showPage(PAGE_CADVANCED));
        SettingsPageWindow* advanced = window.pageWindow(PAGE_CADVANCED);
        auto* box = dynamic_cast<wxStaticBox*>(advanced->control(IDC_ADV_PADBRANCH_FRAME));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->IsShownOnScreen());
        EXPECT_EQ(std8(box->GetLabel()), "Pad Branch");
        bool text = false;
        for (wxWindow* w : box->GetChildren())
            if (std8(w->GetLabel()) == "Insert NOPS to improve Debugger breakpoints") text = w->IsShownOnScreen();
        EXPECT_TRUE(text);
        const std::pair<int, const char*> buttons[] = {
            {IDC_ADV_PAD_ON, "On"}, {IDC_ADV_PAD_OFF, "Off"}, {IDC_ADV_PAD_TIED, "Tied to reduced optimization"}};
        for (const auto& [id, caption] : buttons) {
            auto* radio = dynamic_cast<wxRadioButton*>(advanced->control(id));
            ASSERT_NE(radio, nullptr) << caption;
            EXPECT_EQ(radio->GetParent(), box) << caption;
            EXPECT_EQ(std8(radio->GetLabel()), caption);
            EXPECT_TRUE(box->GetRect().Contains(wxRect(radio->GetPosition() + box->GetPosition(), radio->GetSize())))
                << caption;
            EXPECT_EQ(radio->GetValue(), id == IDC_ADV_PAD_OFF) << caption;
        }
        auto* tied = static_cast<wxRadioButton*>(advanced->control(IDC_ADV_PAD_TIED));
        tied->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, IDC_ADV_PAD_TIED);
        click.SetEventObject(tied);
        tied->ProcessWindowEvent(click);
        auto& page = static_cast<CAdvancedPage&>(advanced->page());
        EXPECT_TRUE(page.padTied);
        EXPECT_FALSE(page.padOn || page.padOff);
        EXPECT_FALSE(static_cast<wxRadioButton*>(advanced->control(IDC_ADV_PAD_OFF))->GetValue());
        checkPage(advanced, "readable-settings-c-advanced-pad-branch");
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        window.ProcessWindowEvent(cancel);
    });
    window.run();
    ide->config()->getPromptRouter()->removeHandler(&quiet);
    EXPECT_GE(dialog.pagesInTreeOrder().size(), 12u);
    EXPECT_EQ(errors.warnings(), "");
}

TEST_F(ReadableWindowsTest, EveryOptionsPageReadsWholeAndHelpOpensItsTopicAt1360x860) {
    guitest::StderrCapture errors;
    OptionsPropertySheet::lastOptionsPage = 0;
    OptionsPropertySheet sheet;
    OptionsSheetWindow window(nullptr, sheet);
    std::vector<std::string> anchors;
    std::string pageWarnings;
    wxTheApp->CallAfter([&] {
        guitest::waitFor([&] { return window.IsShownOnScreen(); }, 20000);
        const std::vector<std::string> names = sheet.pageNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            window.GetBookCtrl()->SetSelection(i);
            guitest::settle(300);
            expectOnScreen(&window);
            std::string name = names[i];
            for (char& c : name)
                if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
            checkPage(window.GetBookCtrl()->GetPage(i), "readable-options-" + std::to_string(i + 1) + "-" + name);
            // The editor's second style has a font of its own: the Default
            // Font box shows its caption's check box.
            if (auto* styles = dynamic_cast<wxListCtrl*>(window.FindWindow(IDC_EDITOR_STYLES)); styles && i == 1) {
                styles->SetItemState(1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
                wxWindow* caption = guitest::findUnder(window.GetBookCtrl()->GetPage(i), [](wxWindow* w) {
                    return dynamic_cast<wxCheckBox*>(w) && w->GetLabel() == "Default Font";
                });
                ASSERT_NE(caption, nullptr);
                EXPECT_TRUE(guitest::waitFor([&] { return caption->IsShown(); }, 20000));
                checkPage(window.GetBookCtrl()->GetPage(i), "readable-options-2-Editor-own-font", {caption});
            }
        }
        // What the sheet's own pages made the window library say (the help
        // window below is the library's own dialog).
        pageWarnings = errors.warnings();
        // Help on each page: the page's own topic.
        for (std::size_t i = 0; i < names.size(); ++i) {
            window.GetBookCtrl()->SetSelection(i);
            guitest::settle(200);
            wxCommandEvent helpClick(wxEVT_BUTTON, wxID_HELP);
            window.ProcessWindowEvent(helpClick);
            wxHtmlHelpDialog* shown = helpWindow(20000);
            ASSERT_NE(shown, nullptr) << names[i];
            wxHtmlWindow* html = shown->GetHelpWindow()->GetHtmlWindow();
            const std::string before = anchors.empty() ? "" : anchors.back();
            guitest::waitFor(
                [&] { return !html->GetOpenedAnchor().empty() && std8(html->GetOpenedAnchor()) != before; }, 20000);
            anchors.push_back(std8(html->GetOpenedAnchor()));
            if (i == 1) {
                guitest::settle(300);
                guitest::saveScreenshot("readable-options-editor-help");
            }
        }
        window.EndModal(wxID_CANCEL);
    });
    window.run();
    std::vector<std::string> expected = {"options-general", "options-editor", "options-debugger"};
    if (sheet.pageNames().size() > 3) expected.push_back("options-filetypes");
    EXPECT_EQ(anchors, expected);
    EXPECT_EQ(pageWarnings, "");
}

// Every page with a Help button, and the main window's own F1, has its
// topic in the book: a context number of the contents for each.
TEST(ReadableHelpTest, EveryOptionsPageAndTheMainWindowHaveTheirTopicInTheBook) {
    const std::string contents = coretest::readFile(std::string(VELMORA_SOURCE_DIR) + "/ide/ui/help/contents.hhc");
    const std::pair<unsigned, const char*> topics[] = {
        {OPTIONS_HELP_CONTEXT_BASE + IDD_OPTIONS_GENERAL, "tools.html#options-general"},
        {OPTIONS_HELP_CONTEXT_BASE + 385, "tools.html#options-editor"},
        {OPTIONS_HELP_CONTEXT_BASE + IDD_OPTIONS_DEBUGGER, "tools.html#options-debugger"},
        {OPTIONS_HELP_CONTEXT_BASE + IDD_OPTIONS_FILE_TYPES, "tools.html#options-filetypes"},
        {OPTIONS_HELP_CONTEXT_BASE + IDD_ADVANCED_EDITOR, "tools.html#options-advanced-editor"},
        {kFrameHelpContext, "mainwindow.html#frame"},
        {kOtherWindowHelpContext, "mainwindow.html"},
        {kFloatingWindowHelpContext, "floating.html"},
        {kPrintPreviewHelpContext, "printpreview.html"},
        {HotKeyHelp::kHelpContext, "hotkeys.html"}};
    for (const auto& [id, page] : topics) {
        const std::string param = "<param name=\"ID\" value=\"" + std::to_string(id) + "\">";
        const std::size_t at = contents.find(param);
        ASSERT_NE(at, std::string::npos) << id;
        const std::size_t line = contents.rfind("<LI>", at);
        EXPECT_NE(contents.substr(line, at - line).find("\"" + std::string(page) + "\""), std::string::npos) << id;
    }
}

// The Help Hotkeys window: its title, the tool bar's Print and Copy, and
// Print laying the whole list out on pages.
TEST_F(ReadableWindowsTest, TheHotKeyWindowPrintsItsListAt1360x860) {
    guitest::StderrCapture errors;
    HotKeyWindow window(nullptr);
    int pages = 0, pagesWithInk = 0;
    std::vector<std::size_t> firsts;
    const auto printer = HotKeyWindow::printRunner();
    HotKeyWindow::printRunner() = [&](wxWindow*, wxPrintout& printout) {
        // A page of 8.5 by 11 inches at 100 dots per inch, drawn into a
        // picture instead of a printer.
        wxBitmap paper(850, 1100);
        wxMemoryDC dc(paper);
        printout.SetDC(&dc);
        printout.SetPPIPrinter(100, 100);
        printout.SetPageSizePixels(850, 1100);
        printout.OnPreparePrinting();
        int from = 0, to = 0, least = 0, most = 0;
        printout.GetPageInfo(&least, &most, &from, &to);
        auto& hotkeys = static_cast<HotKeyPrintout&>(printout);
        for (int page = from; page <= to && printout.HasPage(page); ++page) {
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            EXPECT_TRUE(printout.OnPrintPage(page));
            ++pages;
            firsts.push_back(hotkeys.firstEntryOf(page));
            dc.SelectObject(wxNullBitmap);
            const wxImage image = paper.ConvertToImage();
            dc.SelectObject(paper);
            int dark = 0;
            for (int y = 0; y < image.GetHeight(); y += 2)
                for (int x = 0; x < image.GetWidth(); x += 2)
                    if (image.GetRed(x, y) < 128) ++dark;
            if (dark > 100) ++pagesWithInk;
        }
        printout.SetDC(nullptr);
        return true;
    };
    wxTheApp->CallAfter([&] {
        guitest::waitFor([&] { return window.IsShownOnScreen(); }, 20000);
        guitest::settle(300);
        EXPECT_EQ(std8(window.GetTitle()), "Help Keyboard");
        wxToolBar* tools = window.toolBar();
        ASSERT_NE(tools->FindById(HotKeyHelp::kPrintCommand), nullptr);
        ASSERT_NE(tools->FindById(HotKeyHelp::kCopyCommand), nullptr);
        EXPECT_TRUE(tools->GetToolEnabled(HotKeyHelp::kPrintCommand));
        EXPECT_EQ(tools->GetToolPos(HotKeyHelp::kPrintCommand), 0);
        EXPECT_TRUE(guitest::nothingClipped(&window));
        // Every command, key and description reads whole: no cell's text is
        // wider than its column.
        wxListCtrl* list = window.list();
        wxClientDC dc(list);
        dc.SetFont(list->GetFont());
        int cut = 0;
        for (long row = 0; row < list->GetItemCount(); ++row)
            for (int column = 0; column < list->GetColumnCount(); ++column)
                if (dc.GetTextExtent(list->GetItemText(row, column)).x > list->GetColumnWidth(column)) ++cut;
        EXPECT_EQ(cut, 0) << "cells cut in the hot-key list";
        guitest::saveScreenshot("readable-hotkeys-print");
        wxCommandEvent print(wxEVT_TOOL, HotKeyHelp::kPrintCommand);
        print.SetEventObject(tools);
        tools->ProcessWindowEvent(print);
        window.EndModal(wxID_CANCEL);
    });
    window.ShowModal();
    HotKeyWindow::printRunner() = printer;
    // 143 rows of a line or more at a sixth of an inch: more than one page
    // of 11 inches, each page starting after the one before.
    EXPECT_GT(pages, 1);
    EXPECT_EQ(pagesWithInk, pages);
    ASSERT_FALSE(firsts.empty());
    EXPECT_EQ(firsts.front(), 0u);
    for (std::size_t i = 1; i < firsts.size(); ++i) EXPECT_GT(firsts[i], firsts[i - 1]);
    EXPECT_LT(firsts.back(), hotKeyTable().size());
    EXPECT_EQ(errors.warnings(), "");
}

}  // namespace
