// UiToolkit: what the presenters need of the window system, as one
// interface the wx layer implements once (and tests with a fake).
//
// The presenters never include a window toolkit: they show message boxes,
// run the common dialogs, set the wait cursor, let pending window messages
// through and hand work to the user-interface thread through this. One
// toolkit is installed per process, by the program (or a test) before the
// first presenter is made.
#pragma once
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

class FileDialog;
class BrowseDialog;
class DirSelectDlg;
class HtmDlg;
class ProgressDlg;
class IProgressView;

// Message-box styles: an icon and a button set, or-ed.
enum : int {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
};
// Message-box results.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

class UiToolkit {
public:
    virtual ~UiToolkit() = default;

    // A modal message box over the main window; the button pressed.
    virtual int messageBox(const std::string& text, int style) = 0;
    // The common dialogs, modal; true on OK with the dialog's result set.
    virtual bool runFileDialog(FileDialog& dialog) = 0;
    virtual bool runBrowseDialog(BrowseDialog& dialog) = 0;
    virtual bool runDirSelectDlg(DirSelectDlg& dialog) = 0;
    virtual void runHtmDlg(HtmDlg& dialog) = 0;
    // The window of a progress display (null when none can be made).
    virtual std::unique_ptr<IProgressView> createProgressView(ProgressDlg& dialog) = 0;

    // The wait cursor, counted: shown while any holder asks for it.
    virtual void beginWaitCursor() = 0;
    virtual void endWaitCursor() = 0;
    // Dispatches at most count pending window messages (all of them for a
    // negative count); the number dispatched, -1 when the application is
    // quitting.
    virtual int pumpMessages(int count) = 0;
    // Runs work on the user-interface thread later, from the message loop.
    // Safe from any thread.
    virtual void callAfter(std::function<void()> work) = 0;
    // True on the thread that runs the windows.
    virtual bool isUiThread() const = 0;
    virtual void sleepMs(int milliseconds) = 0;
};

// The installed toolkit; never null once the program or the test set one.
UiToolkit* uiToolkit();
void setUiToolkit(UiToolkit* toolkit);

// Windows belong to the user-interface thread. A window call from another
// thread is a fault of its caller; the entry points of the view layer
// (the debugger's way to the frame, the frame's messages, the wait cursor)
// say so here. False, with a line on the standard error naming where, when
// the caller is on another thread; in the checked builds (assertions on, or
// a sanitizer) the process then stops, so that a test meets the fault
// rather than a user's session. True without a toolkit.
bool checkUiThread(const char* where);
// The result of checkUiThread without its report.
bool onUiThreadNow();
// Called instead of stopping the process (tests of the check); null
// restores the stop of the checked builds.
void setUiThreadFaultHandler(std::function<void(const char* where)> handler);

// The wait cursor for a scope, on the user-interface thread. Made on any
// other thread it reports the fault and shows nothing: the cursor is the
// window library's, which only that thread may touch.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_shown = false;
};

// A queue of requests that any thread may push and the user-interface
// thread handles, in order, from the message loop: the first push into an
// empty queue asks the toolkit to run the handler later, which then takes
// everything queued so far. The owner installs the handler; a queue that
// goes away (or loses its handler) drops what is still queued, and a run
// asked for before that finds nothing to do.
template <class T>
class UiQueue {
public:
    using Handler = std::function<void(std::vector<T>&)>;

    UiQueue() : m_state(std::make_shared<State>()) {}
    ~UiQueue() { setHandler(nullptr); }
    UiQueue(const UiQueue&) = delete;
    UiQueue& operator=(const UiQueue&) = delete;

    void setHandler(Handler handler) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->handler = std::move(handler);
        if (!m_state->handler) m_state->items.clear();
    }
    // False (the item dropped) when the queue has no handler.
    bool push(T item) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            if (!m_state->handler) return false;
            wake = m_state->items.empty() && !m_state->scheduled;
            m_state->items.push_back(std::move(item));
            if (wake) m_state->scheduled = true;
        }
        if (wake) {
            std::weak_ptr<State> weak = m_state;
            uiToolkit()->callAfter([weak] {
                if (auto state = weak.lock()) run(*state);
            });
        }
        return true;
    }
    // Handles what is queued now, on the calling (user-interface) thread.
    void flush() { run(*m_state); }
    bool empty() const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->items.empty();
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<T> items;
        Handler handler;
        bool scheduled = false;
    };
    static void run(State& state) {
        std::vector<T> items;
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.scheduled = false;
            items.swap(state.items);
            handler = state.handler;
        }
        if (handler && !items.empty()) handler(items);
    }
    std::shared_ptr<State> m_state;
};
