// IdeSplashWnd: the borderless window that shows the installation's
// "splash.bmp" centred on the screen while the IDE starts. It closes itself
// when its timer runs out, on a click or key while it has the input, or when
// the start-up closes it; a picture that cannot be loaded means no window.
//
// The presenter keeps the rules (where the window goes, when input closes
// it, the timer, the owner disabled while modal); the window toolkit makes
// the window through ISplashView, which the program's view maker supplies.
#pragma once
#include <functional>
#include <memory>
#include <string>

class ISplashView {
public:
    virtual ~ISplashView() = default;
    // Loads the picture; false when the file cannot be read as a bitmap.
    virtual bool loadPicture(const std::string& path, int& width, int& height) = 0;
    virtual void screenSize(int& width, int& height) = 0;
    // Creates the window at the place with the picture's size.
    virtual bool createWindow(int x, int y, int width, int height, bool topMost) = 0;
    virtual void show() = 0;
    virtual void setTopMost(bool topMost) = 0;
    // Puts the window above the others again.
    virtual void raise() = 0;
    // The close timer (one per window); false when it cannot be set.
    virtual bool startTimer(int milliseconds) = 0;
    virtual void stopTimer() = 0;
    // The close message, handled later from the message loop.
    virtual void postClose() = 0;
    virtual void destroyWindow() = 0;
    virtual void enableOwner(bool enable) = 0;
    virtual bool hasOwner() = 0;
};

class IdeSplashWnd {
public:
    static constexpr int kTimerId = 1245;

    // Makes the window of a splash (null: none can be made).
    using ViewMaker = std::function<std::unique_ptr<ISplashView>(IdeSplashWnd& splash)>;
    static void setViewMaker(ViewMaker maker);
    static bool hasViewMaker();

    IdeSplashWnd(const std::string& bitmapPath, int timeoutMs, bool timerDisabled, bool topMost);
    ~IdeSplashWnd();
    IdeSplashWnd(const IdeSplashWnd&) = delete;
    IdeSplashWnd& operator=(const IdeSplashWnd&) = delete;

    // Loads the picture and shows the window centred; false (no window)
    // for an empty path, a picture that cannot be loaded or no view.
    bool create(bool visible = true);
    // Asks the window to close (the close message).
    void close();
    bool restartTimer();
    void setModal(bool modal);
    void setTopMost(bool topMost);
    // The main frame shows after the splash: this puts the splash back above
    // it while it is still there.
    void raise();
    void setCloseOnInput(bool on) { m_closeOnInput = on; }

    // The window's events.
    void onTimer();
    // A mouse button or key pressed on the window: true when it was taken
    // (the window closes).
    bool onInput();
    // The close message: the timer stops, the owner comes back, the window
    // goes.
    void onClose();

    bool exists() const { return m_view != nullptr; }
    bool timerRunning() const { return m_timerRunning; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int x() const { return m_x; }
    int y() const { return m_y; }
    const std::string& bitmapPath() const { return m_bitmapPath; }

    // Where a picture of the size goes on a screen of the size.
    static void centredPosition(int screenWidth, int screenHeight, int width, int height, int& x, int& y);

private:
    std::string m_bitmapPath;
    int m_timeoutMs;
    bool m_timerDisabled;
    bool m_topMost;
    bool m_closeOnInput = true;
    bool m_parentDisabled = false;
    bool m_timerRunning = false;
    int m_width = 0, m_height = 0, m_x = 0, m_y = 0;
    std::unique_ptr<ISplashView> m_view;
};
