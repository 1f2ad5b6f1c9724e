// The list-editing dialogs as windows on the test's virtual display, opened
// as the project settings open them and used with the mouse and keys: the
// include directories of the example project (New, a typed folder, "..."
// to lib/h, "INC" refused, Move Up and Down with the header buttons, a
// drag, OK), three object files chosen at once in the file dialog, and the
// C defines. Pictures of each step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/dirctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>

#include "core_test_util.h"
#include "guitest.h"
#include "listboxeditorwx.h"
#include "listdialogs.h"
#include "wxtoolkit.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

class ListDialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUiToolkit(&toolkit);
        installShellDialogs();
        project = fs::path(dir.path()) / "sum";
        fs::create_directories(project / "lib" / "h");
        for (const char* f : {"sum.asm", "sum.velmoraproj"})
            fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "src/examples/sum" / f, project / f);
        base = project.string() + "/";
        previous = fs::current_path();
        fs::current_path(project);
    }
    void TearDown() override {
        fs::current_path(previous);
        setListDialogHost(nullptr);
        setUiToolkit(nullptr);
    }

    // The dialog that runs now and its editor's windows.
    static ListDialogWindow* window() { return WxListDialogHost::running(); }
    static WxListBoxEditorView* view() { return window() ? window()->editorView() : nullptr; }
    static ListBoxEditor& editorOf(ListBoxEditorDlg& d) { return *d.editor(); }
    // The pointer and the keys reach the dialog through the display server:
    // on a loaded machine their effect shows after a while, which the
    // checks wait for.
    static bool soon(const std::function<bool()>& condition) { return guitest::waitFor(condition, 20000); }
    static std::string joined(const Strings& texts) {
        std::string all;
        for (const std::string& t : texts) all += "[" + t + "]";
        return all;
    }
    // The list dialog on the screen, before the first click.
    static bool dialogShown() {
        return soon([] { return view() != nullptr && window()->IsShownOnScreen(); });
    }
    // OK clicked and the dialog ended by it; the test's own end only when
    // the click never came through.
    static void clickOk() {
        clickAt(window()->FindWindow(wxID_OK), wxPoint(10, 8));
        soon([] { return !window() || !window()->IsModal(); });
        if (window() && window()->IsModal()) window()->EndModal(wxID_CANCEL);
    }

    // The user's hands: the pointer on a point of a window, clicks, keys.
    static void pointAt(wxWindow* w, wxPoint p) {
        wxUIActionSimulator sim;
        const wxPoint s = w->ClientToScreen(p);
        sim.MouseMove(s.x, s.y);
        guitest::settle(80);
    }
    static void clickAt(wxWindow* w, wxPoint p, bool twice = false) {
        pointAt(w, p);
        wxUIActionSimulator sim;
        if (twice) sim.MouseDblClick();
        else sim.MouseClick();
        guitest::settle(250);
    }
    static wxPoint entryPoint(int index) {
        const UiRect r = view()->itemRect(index);
        return wxPoint(r.left + 30, (r.top + r.bottom) / 2);
    }
    static wxPoint buttonPoint(ListBoxEditor& editor, int button) {
        const UiRect r = editor.buttonRects[button];
        return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static void type(const std::string& text) {
        wxUIActionSimulator sim;
        sim.Text(text.c_str());
        guitest::settle(200);
    }
    static void press(int key) {
        wxUIActionSimulator sim;
        sim.Char(key);
        guitest::settle(250);
    }
    // A modal window over the dialog (the chooser, a message box), other
    // than the list dialog itself.
    static wxDialog* otherDialog() {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown() && d != window()) return d;
        return nullptr;
    }
    static bool anotherDialogExists() { return otherDialog() != nullptr; }
    // Work for when the next modal window over the dialog shows: a timer
    // looks for it, as the window opens only after the click that asks for
    // it and then runs its own event loop. The desktop's own boxes (the
    // file chooser, a message box) are found by their title on the screen.
    class ModalWatch : public wxTimer {
    public:
        ModalWatch(std::string title, std::function<void()> work)
            : m_title(std::move(title)), m_work(std::move(work)) {}
        void Notify() override {
            if (m_looking) return;
            m_looking = true;
            const bool there = m_title.empty() ? anotherDialogExists() : !guitest::findWindow(m_title, 0).empty();
            m_looking = false;
            if (!there || !m_work) return;
            Stop();
            auto work = std::move(m_work);
            m_work = nullptr;
            wxTheApp->CallAfter([this] { delete this; });
            work();
        }

    private:
        std::string m_title;
        std::function<void()> m_work;
        bool m_looking = false;
    };
    static void whenModal(std::function<void()> work, const std::string& title = "") {
        (new ModalWatch(title, std::move(work)))->Start(100);
    }

    coretest::FileDir dir;
    fs::path project, previous;
    std::string base;
    WxToolkit toolkit;
};

TEST_F(ListDialogWindowTest, IncludeDirectoriesAsTheProjectSettingsOpenThem) {
    DirLbDlg dialog(nullptr, "Select include directory:", "Include Directories", "", "");
    dialog.baseDirectory = base;
    dialog.browseFolder = base;
    Strings seen;
    wxTheApp->CallAfter([&] {
        ASSERT_TRUE(dialogShown());
        ListBoxEditor& editor = editorOf(dialog);
        EXPECT_EQ(std8(window()->GetTitle()), "Select include directory:");
        guitest::saveScreenshot("listdlg-01-include-directories");

        // New, inc, Enter: the entry and a fresh empty one below it.
        clickAt(view()->header(), buttonPoint(editor, HEADER_NEW));
        EXPECT_TRUE(soon([] { return view()->edit() != nullptr; }));
        EXPECT_NE(view()->browseButton(), nullptr);
        type("inc");
        guitest::saveScreenshot("listdlg-02-typing-inc");
        press(WXK_RETURN);
        EXPECT_TRUE(soon([&] { return editor.list().texts() == Strings{"inc", ""}; })) << joined(editor.list().texts());

        // "..." on the empty entry: the folder chooser, lib/h picked.
        clickAt(view()->list()->area(), entryPoint(1), true);
        ASSERT_TRUE(soon([] { return view()->browseButton() != nullptr; }));
        whenModal([this] {
            soon([] { return otherDialog() != nullptr && otherDialog()->IsShownOnScreen(); });
            guitest::settle(200);
            wxDialog* chooser = otherDialog();
            ASSERT_NE(chooser, nullptr);
            wxGenericDirCtrl* tree = nullptr;
            for (wxWindow* child : chooser->GetChildren())
                if (auto* t = dynamic_cast<wxGenericDirCtrl*>(child)) tree = t;
            ASSERT_NE(tree, nullptr);
            tree->ExpandPath((project / "lib").string());
            tree->SetPath((project / "lib" / "h").string());
            guitest::settle(300);
            guitest::saveScreenshot("listdlg-03-choose-lib-h");
            clickAt(chooser->FindWindow(wxID_OK), wxPoint(10, 8));
        });
        wxWindow* dots = view()->browseButton();
        clickAt(dots, wxPoint(dots->GetSize().x / 2, dots->GetSize().y / 2));
        guitest::settle(300);
        EXPECT_TRUE(soon([&] {
            return editor.list().texts() == Strings{"inc", "lib/h", ""};
        })) << joined(editor.list().texts());
        EXPECT_TRUE(soon([] { return view()->edit() != nullptr; }));
        guitest::saveScreenshot("listdlg-04-lib-h-added");
        press(WXK_RETURN);

        // "INC" is refused in a message box; the edit stays open.
        clickAt(view()->header(), buttonPoint(editor, HEADER_NEW));
        type("INC");
        whenModal(
            [&seen] {
                guitest::settle(600);
                guitest::saveScreenshot("listdlg-05-file-exists");
                const std::string box = guitest::findWindow("^File Exists$", 20000);
                seen.push_back(box.empty() ? "" : guitest::windowTitle(box));
                if (!box.empty()) guitest::sendKeys(box, {"Return"});
            },
            "^File Exists$");
        press(WXK_RETURN);
        EXPECT_TRUE(soon([&] { return !seen.empty(); })) << "no File Exists box";
        EXPECT_TRUE(soon([] { return view()->edit() != nullptr; }));
        ASSERT_NE(view()->edit(), nullptr);
        EXPECT_EQ(std8(view()->edit()->GetValue()), "INC");
        press(WXK_ESCAPE);
        EXPECT_TRUE(soon([&] {
            return editor.list().texts() == Strings{"inc", "lib/h", ""};
        })) << joined(editor.list().texts());

        // Move Up and Move Down on the header strip.
        clickAt(view()->list()->area(), entryPoint(1));
        pointAt(view()->header(), buttonPoint(editor, HEADER_UP));
        guitest::saveScreenshot("listdlg-06-move-up-hot");
        clickAt(view()->header(), buttonPoint(editor, HEADER_UP));
        EXPECT_TRUE(soon([&] {
            return editor.list().texts() == Strings{"lib/h", "inc", ""};
        })) << joined(editor.list().texts());
        clickAt(view()->header(), buttonPoint(editor, HEADER_DOWN));
        EXPECT_TRUE(soon([&] {
            return editor.list().texts() == Strings{"inc", "lib/h", ""};
        })) << joined(editor.list().texts());

        // A drag: the first entry to the lower half of the last real one.
        {
            wxUIActionSimulator sim;
            wxWindow* area = view()->list()->area();
            pointAt(area, entryPoint(0));
            sim.MouseDown();
            guitest::settle(100);
            const wxPoint to = entryPoint(1) + wxPoint(0, 4);
            for (int step = 1; step <= 6; ++step) {
                const wxPoint at = area->ClientToScreen(entryPoint(0) + (to - entryPoint(0)) * step / 6);
                sim.MouseMove(at.x, at.y);
                guitest::settle(80);
            }
            guitest::saveScreenshot("listdlg-07-dragging");
            sim.MouseUp();
            guitest::settle(250);
        }
        EXPECT_TRUE(soon([&] {
            return editor.list().texts() == Strings{"lib/h", "inc", ""};
        })) << joined(editor.list().texts());
        guitest::saveScreenshot("listdlg-08-after-drag");

        clickOk();
    });
    ASSERT_EQ(dialog.doModal(), IDOK);
    EXPECT_EQ(dialog.items, (Strings{"lib/h", "inc"}));
    EXPECT_EQ(seen, Strings{"File Exists"});
}

TEST_F(ListDialogWindowTest, ObjectFilesTakeThreeFilesChosenAtOnce) {
    fs::create_directories(project / "objs");
    for (const char* f : {"a.o", "b.o", "c.lib"}) coretest::writeFile((project / "objs" / f).string(), "x");
    FileLbDlg dialog(nullptr, "Add Object and Library Files", "Object and Library Files", "Add", "");
    dialog.filter = kObjectLibraryFilter;
    dialog.baseDirectory = base;
    dialog.browseFolder = base + "objs/";
    wxTheApp->CallAfter([&] {
        ASSERT_TRUE(dialogShown());
        ListBoxEditor& editor = editorOf(dialog);
        clickAt(view()->list()->area(), entryPoint(0), true);
        ASSERT_TRUE(soon([] { return view()->browseButton() != nullptr; }));
        whenModal(
            [] {
                guitest::settle(1500);
                guitest::saveScreenshot("listdlg-09-file-dialog");
                const std::string chooser = guitest::findWindow("^Object and Library Files$", 20000);
                if (chooser.empty()) return;
                guitest::sendKeys(chooser, {"ctrl+a"});
                guitest::settle(300);
                guitest::saveScreenshot("listdlg-10-three-files-chosen");
                guitest::sendKeys(chooser, {"Return"});
            },
            "^Object and Library Files$");
        wxWindow* dots = view()->browseButton();
        clickAt(dots, wxPoint(dots->GetSize().x / 2, dots->GetSize().y / 2));
        guitest::settle(500);
        EXPECT_TRUE(soon([&] {
            return editor.list().texts() == Strings{"objs/a.o", "objs/b.o", "objs/c.lib", ""};
        })) << joined(editor.list().texts());
        EXPECT_TRUE(soon([] { return view()->edit() != nullptr; }));
        guitest::saveScreenshot("listdlg-11-three-files-added");
        clickOk();
    });
    ASSERT_EQ(dialog.doModal(), IDOK);
    EXPECT_EQ(dialog.items, (Strings{"objs/a.o", "objs/b.o", "objs/c.lib"}));
    EXPECT_EQ(dialog.browseFolder, base + "objs/");
}

TEST_F(ListDialogWindowTest, CDefinesTypedOnTheEmptyEntry) {
    ListBoxEditorDlg dialog(nullptr, "Add/Remove C Defines", "C Defines");
    dialog.items = {"DEBUG"};
    wxTheApp->CallAfter([&] {
        ASSERT_TRUE(dialogShown());
        ListBoxEditor& editor = editorOf(dialog);
        // A letter typed on the empty entry opens the edit with it.
        clickAt(view()->list()->area(), entryPoint(1));
        type("NDEBUG=1");
        EXPECT_TRUE(soon([] { return view()->edit() != nullptr; }));
        press(WXK_RETURN);
        EXPECT_TRUE(soon([&] {
            return editor.list().texts() == Strings{"DEBUG", "NDEBUG=1", ""};
        })) << joined(editor.list().texts());
        // An edit still open at OK is dropped by this dialog.
        clickAt(view()->list()->area(), entryPoint(0), true);
        ASSERT_TRUE(soon([] { return view()->edit() != nullptr; }));
        type("RELEASE");
        guitest::saveScreenshot("listdlg-12-c-defines");
        clickOk();
    });
    ASSERT_EQ(dialog.doModal(), IDOK);
    EXPECT_EQ(dialog.items, (Strings{"DEBUG", "NDEBUG=1"}));
}

}  // namespace
