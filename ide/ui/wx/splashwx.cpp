// The splash's wx window: a frame without border or task-bar entry that
// paints the picture, with the presenter's close timer; a click or key on
// it asks the presenter whether input closes it. The close message is a
// posted call, so the window goes from the event loop, never from inside
// one of its own handlers.
#include "splashwx.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/time.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <memory>

#include "splash.h"

namespace {

class SplashFrame : public wxFrame {
public:
    SplashFrame(IdeSplashWnd& splash, const wxBitmap& picture, const wxPoint& at, const wxSize& size, bool topMost)
        : wxFrame(nullptr, wxID_ANY, "Velmora", at, size,
                  wxBORDER_NONE | wxFRAME_NO_TASKBAR | (topMost ? wxSTAY_ON_TOP : 0)),
          m_splash(splash),
          m_picture(picture),
          m_timer(this, IdeSplashWnd::kTimerId),
          m_keepAbove(this, kKeepAboveId) {
        SetClientSize(size);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.DrawBitmap(m_picture, 0, 0);
            m_painted = true;
        });
        Bind(
            wxEVT_TIMER, [this](wxTimerEvent&) { m_splash.onTimer(); }, IdeSplashWnd::kTimerId);
        // A display without a window manager ignores the stay-on-top hint,
        // and the main frame, mapped later, would cover the picture: the
        // window raises itself while it shows.
        Bind(
            wxEVT_TIMER, [this](wxTimerEvent&) { Raise(); }, kKeepAboveId);
        if (topMost) keepAbove();
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { m_splash.onInput(); });
        Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent&) { m_splash.onInput(); });
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent&) { m_splash.onInput(); });
    }
    wxTimer& timer() { return m_timer; }
    bool painted() const { return m_painted; }
    void keepAbove() { m_keepAbove.Start(200); }
    void stopKeepingAbove() { m_keepAbove.Stop(); }
    void closing() { m_closing = true; }
    bool isClosing() const { return m_closing; }

private:
    static constexpr int kKeepAboveId = IdeSplashWnd::kTimerId + 1;
    IdeSplashWnd& m_splash;
    wxBitmap m_picture;
    wxTimer m_timer;
    wxTimer m_keepAbove;
    bool m_painted = false;
    bool m_closing = false;
};

class WxSplashView : public ISplashView {
public:
    explicit WxSplashView(IdeSplashWnd& splash) : m_splash(splash) {}
    ~WxSplashView() override { destroyWindow(); }

    bool loadPicture(const std::string& path, int& width, int& height) override {
        wxImage image;
        if (!wxFileExists(wxString::FromUTF8(path)) || !image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_BMP))
            return false;
        m_picture = wxBitmap(image);
        width = m_picture.GetWidth();
        height = m_picture.GetHeight();
        return m_picture.IsOk();
    }
    void screenSize(int& width, int& height) override {
        const wxRect area = wxDisplay(0u).GetGeometry();
        width = area.width;
        height = area.height;
    }
    bool createWindow(int x, int y, int width, int height, bool topMost) override {
        m_rect = wxRect(x, y, width, height);
        m_frame = new SplashFrame(m_splash, m_picture, wxPoint(x, y), wxSize(width, height), topMost);
        return true;
    }
    void show() override {
        if (!m_frame) return;
        m_frame->Show();
        // Placed and sized again once shown: a frame without decorations
        // keeps the size it was mapped with.
        m_frame->SetSize(m_rect);
        m_frame->Raise();
        m_frame->Refresh();
        m_frame->Update();
        // The start-up runs on without the message loop between its steps
        // (and a script run sleeps before it closes the splash): the picture
        // is drawn now, once the display has mapped the window, or the user
        // sees an empty rectangle. A display that never answers costs half a
        // second.
        const wxLongLong until = wxGetLocalTimeMillis() + 500;
        while (m_frame && !m_frame->painted() && wxGetLocalTimeMillis() < until) {
            while (wxTheApp && wxTheApp->Pending()) wxTheApp->Dispatch();
            if (!m_frame) break;
            m_frame->Update();
            if (!m_frame->painted()) wxMilliSleep(5);
        }
    }
    void raise() override {
        if (!m_frame) return;
        m_frame->Raise();
        m_frame->Refresh();
        m_frame->Update();
    }
    void setTopMost(bool topMost) override {
        if (!m_frame) return;
        if (topMost) m_frame->keepAbove();
        else m_frame->stopKeepingAbove();
        const long style = m_frame->GetWindowStyleFlag();
        m_frame->SetWindowStyleFlag(topMost ? style | wxSTAY_ON_TOP : style & ~wxSTAY_ON_TOP);
    }
    bool startTimer(int milliseconds) override { return m_frame && m_frame->timer().StartOnce(milliseconds); }
    void stopTimer() override {
        if (m_frame) m_frame->timer().Stop();
    }
    void postClose() override {
        if (!m_frame) return;
        IdeSplashWnd* splash = &m_splash;
        // A close that comes once the window is on its way reaches a
        // presenter that may be gone: it does nothing then.
        wxWeakRef<SplashFrame> frame = m_frame.get();
        m_frame->CallAfter([splash, frame] {
            if (frame && !frame->isClosing()) splash->onClose();
        });
    }
    void destroyWindow() override {
        if (!m_frame) return;
        m_frame->timer().Stop();
        m_frame->stopKeepingAbove();
        m_frame->closing();
        m_frame->Destroy();
        m_frame = nullptr;
    }
    // The splash opens before the main window: it has no owner.
    void enableOwner(bool) override {}
    bool hasOwner() override { return false; }

private:
    IdeSplashWnd& m_splash;
    wxBitmap m_picture;
    // Empty once the window is gone, also when the window library deleted
    // it at its end before the presenter let go (a start-up that failed
    // with the picture still up): the presenter's close then touches no
    // freed window.
    wxWeakRef<SplashFrame> m_frame;
    wxRect m_rect;
};

}  // namespace

void installSplashView() {
    IdeSplashWnd::setViewMaker(
        [](IdeSplashWnd& splash) -> std::unique_ptr<ISplashView> { return std::make_unique<WxSplashView>(splash); });
}
