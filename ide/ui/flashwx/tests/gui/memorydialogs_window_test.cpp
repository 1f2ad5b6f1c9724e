// The memory window's Fill Memory dialog on the test's virtual display,
// driven by keys from a thread of the test while the window's context menu
// and the dialog run: 55 from FFA000 to FFA0FF reaches the target, and the
// window shows the 55s; Save To File as text and Load From File from that
// file reach the target with the file, format and range. Pictures of each.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gui/debugbars_window.h"
#include "core_test_util.h"
#include "debugbridge.h"
#include "debugwin_fixture.h"
#include "debugwinwx.h"
#include "guitest.h"
#include "memorydisplay.h"
#include "memorymenuwx.h"

namespace {

using namespace debugbarswindow;

using namespace debugwintest;

wxTextCtrl* textOf(BaseDebugBar* bar) {
    auto* aui = wxAuiManager::GetManager(wxTheApp->GetTopWindow());
    wxAuiPaneInfo& pane = aui->GetPane(wxString::FromUTF8(debugPaneName(bar->className(), bar->barId())));
    if (!pane.IsOk()) return nullptr;
    for (wxWindow* w : pane.window->GetChildren())
        if (auto* t = dynamic_cast<wxTextCtrl*>(w); t && t->IsMultiLine()) return t;
    return nullptr;
}

// What a modal dialog shows, copied on the main thread by a timer (it also
// runs inside the menu's and the dialog's loops) for the key thread, which
// must not touch the windows itself.
struct Field {
    wxRect place;        // on the screen
    bool ready = false;  // shown on screen and enabled
    bool focused = false, allSelected = false;
    std::string value;
    int selection = -1;  // a radio box's
};
struct Seen {
    bool shown = false;
    std::vector<Field> texts, choices;  // in the dialog's order
};

class DialogWatch {
public:
    explicit DialogWatch(wxWindow* owner) : m_timer(owner) {
        owner->Bind(
            wxEVT_TIMER, [this](wxTimerEvent&) { look(); }, m_timer.GetId());
        m_timer.Start(20);
    }
    ~DialogWatch() { m_timer.Stop(); }
    void watch(const std::string& title) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_title = title;
        m_seen = Seen();
    }
    // On the key thread: waits until what the dialog shows satisfies the
    // condition.
    bool until(const std::function<bool(const Seen&)>& condition, int timeoutMs = 20000) {
        return guitest::waitFor(
            [&] {
                std::lock_guard<std::mutex> lock(m_mutex);
                return condition(m_seen);
            },
            timeoutMs);
    }

private:
    void look() {
        std::string title;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            title = m_title;
        }
        Seen seen;
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(w);
            if (!dialog || !dialog->IsShownOnScreen() || dialog->GetTitle().utf8_string() != title) continue;
            seen.shown = true;
            for (wxWindow* child : dialog->GetChildren()) {
                Field f;
                f.place = child->GetScreenRect();
                f.ready = child->IsShownOnScreen() && child->IsEnabled();
                f.focused = child->HasFocus();
                if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
                    f.value = text->GetValue().utf8_string();
                    f.allSelected = text->GetStringSelection() == text->GetValue();
                    seen.texts.push_back(f);
                } else if (auto* choice = dynamic_cast<wxRadioBox*>(child)) {
                    f.selection = choice->GetSelection();
                    seen.choices.push_back(f);
                }
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen = seen;
    }

    wxTimer m_timer;
    std::mutex m_mutex;
    std::string m_title;
    Seen m_seen;
};

// The key thread's steps through one dialog of the memory window's context
// menu, each waiting for the control it drives and then for its effect; the
// first step that fails is kept and the dialog (or menu) closed, so the
// test ends with the reason instead of hanging.
class DialogDriver {
public:
    DialogDriver(DialogWatch& watch, std::string& failure) : m_watch(watch), m_failure(failure) {}

    // The context menu's command by its key; the dialog's window, or "".
    std::string open(const std::string& key, const std::string& title) {
        m_watch.watch(title);
        const std::string menu = "^flash_gui_tests$";
        if (guitest::findWindow(menu, 20000).empty()) return fail("the context menu did not show");
        // A menu just mapped may not take keys yet: the key again while the
        // menu stays and no dialog came.
        for (int attempt = 0; attempt < 5; ++attempt) {
            guitest::xdotool({"key", key});
            if (m_watch.until([](const Seen& s) { return s.shown; }, 2000)) break;
            if (guitest::windowGone(menu, 0)) break;
        }
        const std::string dialog = guitest::findWindow("^" + title + "$", 20000);
        if (dialog.empty() || !m_watch.until([](const Seen& s) { return s.shown; }))
            return fail(title + " did not show");
        guitest::xdotool({"windowfocus", "--sync", dialog});
        m_dialog = dialog;
        m_title = title;
        return dialog;
    }
    // The radio box's item, clicked at its place in the dialog.
    bool choose(size_t box, int item, int dx, int dy) {
        if (!ok()) return false;
        if (!m_watch.until([box](const Seen& s) { return s.choices.size() > box && s.choices[box].ready; }))
            return !fail("choice " + std::to_string(box) + " not shown").empty();
        int x = 0, y = 0, width = 0, height = 0;
        guitest::windowGeometry(m_dialog, x, y, width, height);
        guitest::clickAt(x + dx, y + dy);
        if (!m_watch.until([&](const Seen& s) { return s.choices.size() > box && s.choices[box].selection == item; }))
            return !fail("choice " + std::to_string(box) + " did not take item " + std::to_string(item)).empty();
        return true;
    }
    // The text field clicked, its text selected and replaced.
    bool type(size_t field, const std::string& text) {
        if (!ok()) return false;
        auto at = [field](const Seen& s) -> const Field* { return s.texts.size() > field ? &s.texts[field] : nullptr; };
        wxRect place;
        if (!m_watch.until([&](const Seen& s) {
                const Field* f = at(s);
                if (f && f->ready) place = f->place;
                return f && f->ready;
            }))
            return !fail("field " + std::to_string(field) + " not shown").empty();
        guitest::clickAt(place.x + std::min(20, place.width / 2), place.y + place.height / 2);
        if (!m_watch.until([&](const Seen& s) { return at(s) && at(s)->focused; }))
            return !fail("field " + std::to_string(field) + " took no focus").empty();
        guitest::xdotool({"key", "ctrl+a"});
        if (!m_watch.until([&](const Seen& s) { return at(s) && at(s)->allSelected; }))
            return !fail("field " + std::to_string(field) + " not selected").empty();
        guitest::xdotool({"type", "--delay", "5", text});
        if (!m_watch.until([&](const Seen& s) { return at(s) && at(s)->value == text; })) {
            std::string value;
            m_watch.until(
                [&](const Seen& s) {
                    if (at(s)) value = at(s)->value;
                    return true;
                },
                0);
            return !fail("field " + std::to_string(field) + " holds \"" + value + "\"").empty();
        }
        return true;
    }
    // The picture, then Return presses OK; the dialog closes.
    bool accept(const char* picture) {
        if (!ok()) return false;
        guitest::saveScreenshot(picture);
        guitest::xdotool({"key", "Return"});
        // Closed, the dialog hands this thread back the main one, whose
        // watch then stops: the window itself is looked for.
        if (!guitest::windowGone("^" + m_title + "$", 20000)) return !fail("the dialog stayed open").empty();
        return true;
    }
    bool ok() const { return m_failure.empty(); }

private:
    std::string fail(const std::string& why) {
        if (m_failure.empty()) m_failure = why;
        // Whatever of the menu or the dialog still shows is closed.
        if (!guitest::findWindow("^flash_gui_tests$", 0).empty() ||
            (!m_title.empty() && !guitest::findWindow("^" + m_title + "$", 0).empty()))
            guitest::xdotool({"key", "Escape"});
        return std::string();
    }

    DialogWatch& m_watch;
    std::string& m_failure;
    std::string m_dialog, m_title;
};

TEST(MemoryDialogsWindowTest, FillSaveAndLoadReachTheTarget) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Memory dialogs", wxDefaultPosition, wxSize(1000, 700));
    wxAuiManager aui(frame);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    {
        FakeTarget target;
        for (uint32_t a = 0xFFA000; a < 0xFFA200; ++a) target.memory[a] = 0;
        DebugBarManager manager;
        ASSERT_TRUE(createDockedBars(manager, frame));
        auto* memory = dynamic_cast<MemoryBar*>(manager.findBar("Memory"));
        ASSERT_NE(memory, nullptr);
        SpaceTable table;
        const DisplaySpace ram = ramSpace(0xFFA000, 0xFFBFFF);
        table["Ram"] = ram;
        memory->useTable(&table);
        manager.showBar(memory, true);
        memory->selectSpace("Ram");
        memory->setRowSize("16");
        wxTextCtrl* text = nullptr;
        ASSERT_TRUE(guitest::waitFor([&] { return (text = textOf(memory)) && text->IsShownOnScreen(); }, 20000));
        manager.fetchVisibleBars(false);
        ASSERT_TRUE(guitest::waitFor([&] { return text->GetValue().Find("00 00 00 00") != wxNOT_FOUND; }, 20000))
            << text->GetValue().utf8_string();

        auto watch = std::make_unique<DialogWatch>(frame);
        // Each dialog runs from the context menu on this thread while a key
        // thread drives it through the watch.
        auto runDialog = [&](const char* key, const char* title, const std::function<void(DialogDriver&)>& fill,
                             const char* picture) {
            std::string failure;
            std::thread driver([&] {
                DialogDriver d(*watch, failure);
                if (d.open(key, title).empty()) return;
                fill(d);
                d.accept(picture);
            });
            showMemoryContextMenu(text, *memory);
            driver.join();
            return failure;
        };

        // Fill: Other, the value group's last choice, then its field, the
        // start and the end.
        EXPECT_EQ(runDialog(
                      "f", "Fill Memory",
                      [](DialogDriver& d) {
                          d.choose(0, 3, 295, 39);
                          d.type(0, "55");
                          d.type(1, "FFA000");
                          d.type(2, "FFA0FF");
                      },
                      "memorydialogs-01-fill"),
                  "");
        ASSERT_FALSE(target.memoryCalls.empty());
        EXPECT_EQ(target.memoryCalls.back().substr(0, 5), "fill ");
        EXPECT_NE(target.memoryCalls.back().find(" 55 FFA000-FFA0FF"), std::string::npos) << target.memoryCalls.back();
        EXPECT_EQ(target.memory[0xFFA0FF], 0x55);
        EXPECT_EQ(target.memory[0xFFA100], 0x00);
        manager.fetchVisibleBars(false);
        // The window repaints from a posted event: wait for the 55s.
        EXPECT_TRUE(guitest::waitFor([&] { return text->GetValue().Find("55 55 55 55") != wxNOT_FOUND; }, 20000))
            << text->GetValue().utf8_string();
        guitest::saveScreenshot("memorydialogs-02-filled");

        // Save To File as text, then Load From File from that file.
        coretest::FileDir files;
        const std::string saved = (std::filesystem::path(files.path()) / "ram.txt").string();
        EXPECT_EQ(runDialog(
                      "s", "Save To File",
                      [&](DialogDriver& d) {
                          d.type(0, saved);
                          d.choose(0, 0, 164, 76);  // Text
                          d.type(2, "FFA0FF");
                      },
                      "memorydialogs-03-save"),
                  "");
        ASSERT_FALSE(target.memoryCalls.empty());
        const std::string save = target.memoryCalls.back();
        EXPECT_EQ(save.substr(0, 7), "save 0 ") << save;
        EXPECT_NE(save.find(saved), std::string::npos) << save;
        EXPECT_NE(save.find("FFA000-FFA0FF"), std::string::npos) << save;

        coretest::writeFile(saved, "55 55 55 55\n");
        EXPECT_EQ(runDialog(
                      "l", "Load From File",
                      [&](DialogDriver& d) {
                          d.type(0, saved);
                          d.choose(0, 0, 164, 76);  // Text
                      },
                      "memorydialogs-04-load"),
                  "");
        const std::string load = target.memoryCalls.back();
        EXPECT_EQ(load.substr(0, 7), "load 0 ") << load;
        EXPECT_NE(load.find(saved), std::string::npos) << load;
        watch.reset();
        aui.UnInit();
        frame->Destroy();
        guitest::waitFor([] { return wxTopLevelWindows.empty(); }, 5000);
    }
}

}  // namespace
