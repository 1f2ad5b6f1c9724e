// Driving the IDE's own dialogs inside a window test: a prompt handler
// that keeps the messages and answers No, an action run on a dialog once it
// shows (from a timer, so the modal loop that shows it keeps running), and
// a control of a dialog found and pressed by its id.
#pragma once

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <string>
#include <vector>

#include "guitest.h"
#include "xpromptrouter.h"

namespace wintest {

// Messages kept for the test to read; every question answered No.
class Quiet : public XPromptQuietHandler {
public:
    bool showMessage(const std::string& text, int) override {
        messages.push_back(text);
        return true;
    }
    bool askQuestion(const std::string&, int, int* answer, bool) override {
        if (answer) *answer = XPROMPT_ANSWER_NO;
        return true;
    }
    std::vector<std::string> messages;
};

// Runs the action on the shown dialog of that title once it is up, after
// letting it settle for the given time. A timer, not a posted call: posted
// calls run until none is left, so posting again would keep the loop from
// ever closing a dialog (a modal dialog that is closing must get back to
// its caller before the next one can open).
inline void whenShown(const std::string& title, std::function<void(wxDialog*)> action, int settleMs = 0,
                      int triesLeft = 400) {
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [=](wxTimerEvent&) {
        // The timer and this handler go once the loop runs again, which the
        // action may let it do while it waits: it runs on copies.
        const std::string wanted = title;
        const std::function<void(wxDialog*)> act = action;
        const int pause = settleMs, left = triesLeft;
        wxTheApp->CallAfter([timer] { delete timer; });
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w);
                d && d->IsShown() && std::string(d->GetTitle().utf8_str()) == wanted) {
                if (pause > 0) guitest::settle(pause);
                act(d);
                // An assertion that failed left the action early: the dialog
                // is closed, so the case reports it instead of waiting on it.
                if (::testing::Test::HasFatalFailure() && wxTopLevelWindows.Find(d) && d->IsModal())
                    d->EndModal(wxID_CANCEL);
                return;
            }
        if (left == 0) {
            ADD_FAILURE() << "no window " << wanted;
            return;
        }
        whenShown(wanted, act, pause, left - 1);
    });
    timer->StartOnce(50);
}

// The dialog's control of that id and kind (a failure when there is none).
template <typename Control>
Control* control(wxWindow* parent, int id) {
    auto* c = parent ? dynamic_cast<Control*>(parent->FindWindow(id)) : nullptr;
    EXPECT_NE(c, nullptr) << id;
    return c;
}

// A click on the dialog's button of that id, as the toolkit sends it.
inline void press(wxWindow* parent, int id) {
    auto* button = control<wxButton>(parent, id);
    if (!button) return;
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(button);
    button->ProcessWindowEvent(e);
}

}  // namespace wintest
