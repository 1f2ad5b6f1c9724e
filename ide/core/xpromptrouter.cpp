// XPromptRouter: routing requests to handlers, and progress handles.
#include "xpromptrouter.h"

#include <algorithm>

#include "xumutex.h"

// Asks handlers in turn and stops at the first that returns true. If A declines and B accepts, C
// is not asked. False means that nobody took the request.
template <class Call>
bool XPromptRouter::route(Call call) {
    std::vector<XIPromptRouterHandler*> handlers;
    {
        // The lock covers only the copying. The mutex is not recursive, so a handler that adds or
        // removes handlers during its call would deadlock if it were still held. A handler added
        // meanwhile is first asked at the next request.
        std::lock_guard<std::mutex> lock(m_listMutex);
        handlers = m_handlers;
    }
    for (XIPromptRouterHandler* h : handlers) {
        if (h == nullptr) continue;
        {
            // A handler removed by an earlier one is not called.
            std::lock_guard<std::mutex> lock(m_listMutex);
            if (std::find(m_handlers.begin(), m_handlers.end(), h) == m_handlers.end()) continue;
        }
        if (call(h)) return true;
    }
    return false;
}

bool XPromptRouter::showMessage(const std::string& text, int kind) {
    return route([&](XIPromptRouterHandler* h) { return h->showMessage(text, kind); });
}

// False means that no handler took the question, so the caller must not read answer as the user's
// choice unless it preset it.
bool XPromptRouter::askQuestion(const std::string& text, int kind, int* answer, bool force) {
    return route([&](XIPromptRouterHandler* h) { return h->askQuestion(text, kind, answer, force); });
}

bool XPromptRouter::promptText(const std::string& prompt, std::string& text, bool& canceled) {
    return route([&](XIPromptRouterHandler* h) { return h->promptText(prompt, text, canceled); });
}

bool XPromptRouter::promptFileName(const std::string& title, bool mustExist, bool save,
                                   const XPromptFileFilters& filters, std::string& path, bool& canceled) {
    return route(
        [&](XIPromptRouterHandler* h) { return h->promptFileName(title, mustExist, save, filters, path, canceled); });
}

bool XPromptRouter::beginProgress(int id, int low, int high, const std::string& title, const std::string& text,
                                  bool cancelable, bool flag) {
    return route(
        [&](XIPromptRouterHandler* h) { return h->beginProgress(id, low, high, title, text, cancelable, flag); });
}

bool XPromptRouter::setProgressStep(int id, int step) {
    return route([&](XIPromptRouterHandler* h) { return h->setProgressStep(id, step); });
}

bool XPromptRouter::stepProgress(int id, const std::string& text) {
    return route([&](XIPromptRouterHandler* h) { return h->stepProgress(id, text); });
}

bool XPromptRouter::setProgressPos(int id, int position, const std::string& text) {
    return route([&](XIPromptRouterHandler* h) { return h->setProgressPos(id, position, text); });
}

bool XPromptRouter::setProgressText(int id, const std::string& text) {
    return route([&](XIPromptRouterHandler* h) { return h->setProgressText(id, text); });
}

// The return value says whether a handler replied; the cancel state itself is in canceled, which
// the caller presets.
bool XPromptRouter::isProgressCanceled(int id, bool& canceled) {
    return route([&](XIPromptRouterHandler* h) { return h->isProgressCanceled(id, canceled); });
}

bool XPromptRouter::resetProgressCancel(int id) {
    return route([&](XIPromptRouterHandler* h) { return h->resetProgressCancel(id); });
}

bool XPromptRouter::endProgress(int id) {
    return route([&](XIPromptRouterHandler* h) { return h->endProgress(id); });
}

// A handler already in the list keeps its place and the call still returns true. The list does not
// own its handlers.
bool XPromptRouter::addHandler(XIPromptRouterHandler* handler) {
    if (handler == nullptr) return false;
    std::lock_guard<std::mutex> lock(m_listMutex);
    if (std::find(m_handlers.begin(), m_handlers.end(), handler) == m_handlers.end()) m_handlers.push_back(handler);
    return true;
}

// True for any non-null handler, registered or not.
bool XPromptRouter::removeHandler(XIPromptRouterHandler* handler) {
    if (handler == nullptr) return false;
    std::lock_guard<std::mutex> lock(m_listMutex);
    std::erase(m_handlers, handler);
    return true;
}

std::unique_ptr<XPromptProgress> XPromptRouter::createProgress() {
    // One mutex serves all routers, while the counter belongs to each router: the first handle
    // gets 1000, the next 1001, and a second router starts at 1000 again.
    static XuMutex idMutex;
    XuMutexLock lock(&idMutex);
    // The constructor is private and open to the router as a friend, which std::make_unique is
    // not; hence the plain new. No handler hears of the id until begin().
    std::unique_ptr<XPromptProgress> handle(new XPromptProgress(m_nextProgressId, this));
    ++m_nextProgressId;
    return handle;
}

// ---------------------------------------------------------------------------
// XPromptProgress

bool XPromptProgress::begin(int low, int high, const std::string& title, const std::string& text, bool cancelable,
                            bool flag) {
    // Like the other calls on the handle, this returns false without asking anyone once the handle
    // is unbound, so an ended handle cannot be begun again.
    return m_router && m_router->beginProgress(m_id, low, high, title, text, cancelable, flag);
}

bool XPromptProgress::setStep(int step) { return m_router && m_router->setProgressStep(m_id, step); }

bool XPromptProgress::step(const std::string& text) { return m_router && m_router->stepProgress(m_id, text); }

bool XPromptProgress::setPos(int position, const std::string& text) {
    return m_router && m_router->setProgressPos(m_id, position, text);
}

bool XPromptProgress::setText(const std::string& text) { return m_router && m_router->setProgressText(m_id, text); }

// On an unbound handle canceled is left as the caller set it.
bool XPromptProgress::isCanceled(bool& canceled) { return m_router && m_router->isProgressCanceled(m_id, canceled); }

bool XPromptProgress::resetCancel() { return m_router && m_router->resetProgressCancel(m_id); }

// Unbinds only after a handler took the request. Otherwise the handle stays bound, so end() can be
// repeated and the destructor still tries.
bool XPromptProgress::end() {
    if (!m_router) return false;
    if (!m_router->endProgress(m_id)) return false;
    m_router = nullptr;
    return true;
}

// Unbinds whether or not a handler takes the request, and does so first, so a call back into the
// handle finds it already ended. It does not track begin(), so handlers may get endProgress for an
// id they never saw. The router must outlive a bound handle.
void XPromptProgress::release() {
    if (!m_router) return;
    XPromptRouter* router = m_router;
    m_router = nullptr;
    router->endProgress(m_id);
}
