// The debug windows and their manager.
//
// BaseDebugBar is what every debug window shares: its title, control-bar id
// and menu command id, the lock around its data, and the two halves of a
// refresh: fetchData reads the debugger's data into the bar (any thread,
// never touching a window), redisplay formats it into the window (the
// user-interface thread only). The window itself is an IDebugBarWindow that
// the view side makes; without one (headless) a bar is registered but not
// live.
//
// DebugBarManager is the registry of the debug windows: it creates them,
// finds them by title, control-bar id and command id, shows, hides and
// toggles them, fans refreshes out to the visible ones and switches the
// debugging dock layout in and out with the session. It is the shell's
// IDebugBarManager. Lock order: the manager's lock, then a bar's data lock.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "uiseams.h"

class DebugBarManager;

// The window of a debug bar, as the presenters see it.
class IDebugBarWindow {
public:
    virtual ~IDebugBarWindow() = default;
    // The window exists (the bar is live).
    virtual bool exists() const = 0;
    virtual bool isShown() const = 0;
    virtual void show(bool show) = 0;
    // Runs the work later on the user-interface thread.
    virtual void post(std::function<void()> work) = 0;
    // The window repaints from what the presenter holds.
    virtual void invalidate() {}
    // The bar's window holds the keyboard focus.
    virtual bool hasFocus() const { return false; }
};

class BaseDebugBar {
public:
    BaseDebugBar(DebugBarManager& manager, std::string title, std::string className);
    virtual ~BaseDebugBar();
    BaseDebugBar(const BaseDebugBar&) = delete;
    BaseDebugBar& operator=(const BaseDebugBar&) = delete;

    // A debug session starts: forget what depends on the session.
    virtual void clearData() = 0;
    // Cached data is stale (the memory window writes its pending edits).
    virtual void invalidate() {}
    // Reads the data from the debugger under the data lock.
    virtual void fetchData(bool flag) = 0;
    // Formats the stored data into the window, under the data lock.
    virtual void redisplay() = 0;
    // The session ended.
    virtual void resetData() {}
    // The bar got its window and its id.
    virtual void onCreated() {}
    // The window's inside got a new size (in characters where the view
    // measures so).
    virtual void resize(int width, int height);

    const std::string& title() const { return m_title; }
    const std::string& className() const { return m_className; }
    const std::string& toolTip() const { return m_toolTip; }
    int barId() const { return m_barId; }
    int getCommandId() const { return m_commandId; }
    void setCommandId(int id) { m_commandId = id; }
    std::recursive_mutex& dataLock() const { return m_dataLock; }

    // The window the view side made for the bar, and its control-bar id.
    void attachWindow(std::unique_ptr<IDebugBarWindow> window, int barId);
    IDebugBarWindow* window() const { return m_window.get(); }
    bool isLive() const { return m_window && m_window->exists(); }
    bool isVisible() const { return isLive() && m_window->isShown(); }
    // WM_DEBUGBAR_REDISPLAY: redisplay when the window is shown.
    void onRedisplayMessage();
    void postRedisplay();

    // "<kind> data unavailable", " (processor running)" while the target
    // runs and no stop is being shown.
    static std::string unavailableText(const std::string& kind);

protected:
    DebugBarManager& manager() const { return m_manager; }
    void invalidateWindow() {
        if (m_window) m_window->invalidate();
    }
    std::string m_toolTip;

private:
    DebugBarManager& m_manager;
    std::string m_title, m_className;
    int m_barId = 0;
    int m_commandId = 0;
    mutable std::recursive_mutex m_dataLock;
    std::unique_ptr<IDebugBarWindow> m_window;
};

// The debug window kinds, in the order they are made.
struct DebugBarKind {
    const char* title;
    const char* className;
    int barId;
    int commandId;
    int count;  // 10 for the numbered groups
};
const std::vector<DebugBarKind>& debugBarKinds();

class DebugBarManager : public IDebugBarManager {
public:
    using BarMaker = std::function<std::unique_ptr<BaseDebugBar>(DebugBarManager&, const std::string& title)>;
    using WindowMaker = std::function<std::unique_ptr<IDebugBarWindow>(BaseDebugBar&)>;

    DebugBarManager();
    ~DebugBarManager() override;

    // The makers of the bar classes (by class name) and of their windows.
    void registerBarClass(const std::string& className, BarMaker maker);
    void setWindowMaker(WindowMaker maker) { m_windowMaker = std::move(maker); }
    // Whether the application has its main window (default: the shell's
    // main frame exists), and the dock layout's store.
    std::function<bool()> hasMainWindow;
    std::function<void()> saveLayout, loadLayout;
    // The class names of the debug bars, which the editing layout leaves
    // out.
    const std::vector<std::string>& debugBarClasses() const { return m_classes; }

    // --- registration (by the bars themselves) ---
    void addBar(BaseDebugBar* bar);
    bool removeBar(BaseDebugBar* bar);
    void removeBarAt(int index);
    std::size_t barCount() const;

    // --- look-ups ---
    int indexOfBar(const std::string& title) const;
    BaseDebugBar* findBar(const std::string& title) const;
    BaseDebugBar* findBarById(int id) const;
    bool hasBarId(int id) const { return findBarById(id) != nullptr; }
    BaseDebugBar* findBarByCommandId(int id) const;

    // --- showing ---
    bool showBar(BaseDebugBar* bar, bool show);
    bool toggleDebugBar(const std::string& title);

    // --- fan-outs ---
    void clearAllBars();
    void fetchVisibleBars(bool flag);
    void redisplayVisibleBars();
    void resetAllBars();

    // --- sessions ---
    void restoreDebugLayout();
    void hideAllBars();
    void onDebugStart();
    void onDebugEnd();

    // --- the shell's interface ---
    bool createDebugBars(bool flag) override;
    bool hasBar(const std::string& title) override { return findBar(title) != nullptr; }
    bool isBarVisible(const std::string& title) override;
    bool isBarIdVisible(int id) override;
    void showBarById(int id, bool show) override;
    void toggleBar(const std::string& title) override { toggleDebugBar(title); }
    bool isCommandBarVisible(int commandId) override;
    void saveDebugLayout() override;
    // The Disassembly window (defined beside it).
    void showDisassembly(bool focus) override;
    bool disassemblyOwnsFocus() override;
    void showAddress(unsigned long address) override;
    bool sendDisassemblyCommand(int command) override;

private:
    mutable std::recursive_mutex m_lock;
    std::vector<BaseDebugBar*> m_bars;
    std::vector<std::unique_ptr<BaseDebugBar>> m_owned;
    std::vector<std::pair<std::string, BarMaker>> m_makers;
    std::vector<std::string> m_classes;
    WindowMaker m_windowMaker;
    bool m_destroying = false;
};

// The docking pane name of a debug window: its class name, with the bar id
// for the second to tenth of a numbered group.
std::string debugPaneName(const std::string& className, int barId);

// The ids the debug windows give their child controls: one counter from
// 11765 to 31999, wrapping.
int nextDebugControlId();
