// The start-up's splash window.
#include "splash.h"

namespace {

IdeSplashWnd::ViewMaker& viewMaker() {
    static IdeSplashWnd::ViewMaker maker;
    return maker;
}

}  // namespace

void IdeSplashWnd::setViewMaker(ViewMaker maker) { viewMaker() = std::move(maker); }
bool IdeSplashWnd::hasViewMaker() { return static_cast<bool>(viewMaker()); }

IdeSplashWnd::IdeSplashWnd(const std::string& bitmapPath, int timeoutMs, bool timerDisabled, bool topMost)
    : m_bitmapPath(bitmapPath), m_timeoutMs(timeoutMs), m_timerDisabled(timerDisabled), m_topMost(topMost) {}

IdeSplashWnd::~IdeSplashWnd() {
    if (m_view) onClose();
}

void IdeSplashWnd::centredPosition(int screenWidth, int screenHeight, int width, int height, int& x, int& y) {
    x = (screenWidth - width) / 2;
    y = (screenHeight - height) / 2;
}

bool IdeSplashWnd::create(bool visible) {
    if (m_bitmapPath.empty() || m_view || !viewMaker()) return false;
    std::unique_ptr<ISplashView> view = viewMaker()(*this);
    if (!view || !view->loadPicture(m_bitmapPath, m_width, m_height) || m_width <= 0 || m_height <= 0) return false;
    int screenWidth = 0, screenHeight = 0;
    view->screenSize(screenWidth, screenHeight);
    centredPosition(screenWidth, screenHeight, m_width, m_height, m_x, m_y);
    // Without an owner the window keeps itself above the others.
    const bool topMost = m_topMost || !view->hasOwner();
    if (!view->createWindow(m_x, m_y, m_width, m_height, topMost)) return false;
    m_view = std::move(view);
    if (!m_timerDisabled) m_timerRunning = m_view->startTimer(m_timeoutMs);
    if (visible) m_view->show();
    return true;
}

void IdeSplashWnd::close() {
    if (m_view) m_view->postClose();
}

bool IdeSplashWnd::restartTimer() {
    if (!m_view) return false;
    if (!m_view->startTimer(m_timeoutMs)) return false;
    m_timerRunning = true;
    m_timerDisabled = false;
    return true;
}

void IdeSplashWnd::setModal(bool modal) {
    if (!m_view || !m_view->hasOwner()) return;
    m_parentDisabled = modal;
    m_view->enableOwner(!modal);
}

void IdeSplashWnd::setTopMost(bool topMost) {
    m_topMost = topMost;
    if (m_view) m_view->setTopMost(topMost);
}

void IdeSplashWnd::raise() {
    if (m_view) m_view->raise();
}

void IdeSplashWnd::onTimer() { close(); }

bool IdeSplashWnd::onInput() {
    if (m_timerDisabled || !m_closeOnInput || !m_view) return false;
    close();
    return true;
}

void IdeSplashWnd::onClose() {
    if (!m_view) return;
    if (m_timerRunning) m_view->stopTimer();
    m_timerRunning = false;
    if (m_parentDisabled && m_view->hasOwner()) m_view->enableOwner(true);
    m_parentDisabled = false;
    std::unique_ptr<ISplashView> view = std::move(m_view);
    view->destroyWindow();
}
