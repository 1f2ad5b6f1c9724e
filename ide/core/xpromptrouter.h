// The prompt router: how model code asks the user something without knowing
// about windows.
//
// Each request goes to the registered handlers in registration order until
// one takes it (returns true); the router tells the caller whether one did.
// The router writes no out-argument itself, so a caller presets its default
// answer before asking. Progress displays are driven through XPromptProgress
// handles, whose ids start at 1000 and are never reused while the router
// lives.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Question kinds.
enum : int { XPROMPT_OK_CANCEL = 0, XPROMPT_YES_NO = 1, XPROMPT_YES_NO_CANCEL = 2, XPROMPT_RETRY_CANCEL = 5 };
// Answer codes.
enum : int {
    XPROMPT_ANSWER_OK = 0,
    XPROMPT_ANSWER_CANCEL = 1,
    XPROMPT_ANSWER_YES = 2,
    XPROMPT_ANSWER_NO = 4,
    XPROMPT_ANSWER_RETRY = 6
};
// Message kinds.
enum : int { XPROMPT_INFORMATION = 0, XPROMPT_WARNING = 1, XPROMPT_ERROR = 2 };

// One entry of a file dialog's filter list: "All Files (*.*)" with "*.*;*".
struct XPromptFileFilter {
    std::string description;
    std::string patterns;  // ';'-separated
};
using XPromptFileFilters = std::vector<XPromptFileFilter>;

class XIPromptRouterHandler {
public:
    virtual bool showMessage(const std::string& text, int kind) = 0;
    virtual bool askQuestion(const std::string& text, int kind, int* answer, bool force) = 0;
    virtual bool promptText(const std::string& prompt, std::string& text, bool& canceled) = 0;
    virtual bool promptFileName(const std::string& title, bool mustExist, bool save, const XPromptFileFilters& filters,
                                std::string& path, bool& canceled) = 0;
    virtual bool beginProgress(int id, int low, int high, const std::string& title, const std::string& text,
                               bool cancelable, bool flag) = 0;
    virtual bool setProgressStep(int id, int step) = 0;
    virtual bool stepProgress(int id, const std::string& text) = 0;
    virtual bool setProgressPos(int id, int position, const std::string& text) = 0;
    virtual bool setProgressText(int id, const std::string& text) = 0;
    virtual bool isProgressCanceled(int id, bool& canceled) = 0;
    virtual bool resetProgressCancel(int id) = 0;
    virtual bool endProgress(int id) = 0;

protected:
    ~XIPromptRouterHandler() = default;
};

// A handler that shows nothing and declines every prompt: the base of a
// handler that takes only some of them.
class XPromptQuietHandler : public XIPromptRouterHandler {
public:
    bool showMessage(const std::string&, int) override { return false; }
    bool askQuestion(const std::string&, int, int*, bool) override { return false; }
    bool promptText(const std::string&, std::string&, bool&) override { return false; }
    bool promptFileName(const std::string&, bool, bool, const XPromptFileFilters&, std::string&, bool&) override {
        return false;
    }
    bool beginProgress(int, int, int, const std::string&, const std::string&, bool, bool) override { return false; }
    bool setProgressStep(int, int) override { return false; }
    bool stepProgress(int, const std::string&) override { return false; }
    bool setProgressPos(int, int, const std::string&) override { return false; }
    bool setProgressText(int, const std::string&) override { return false; }
    bool isProgressCanceled(int, bool&) override { return false; }
    bool resetProgressCancel(int) override { return false; }
    bool endProgress(int) override { return false; }

protected:
    ~XPromptQuietHandler() = default;
};

class XPromptRouter;

// A progress display's handle; the caller owns it. Bound to its router until
// end() is taken by a handler or the handle is destroyed (which ends a
// display still open).
class XPromptProgress {
public:
    ~XPromptProgress() { release(); }
    XPromptProgress(const XPromptProgress&) = delete;
    XPromptProgress& operator=(const XPromptProgress&) = delete;

    int id() const { return m_id; }
    bool isBound() const { return m_router != nullptr; }

    bool begin(int low, int high, const std::string& title, const std::string& text, bool cancelable, bool flag);
    bool setStep(int step);
    bool step(const std::string& text);
    bool setPos(int position, const std::string& text);
    bool setText(const std::string& text);
    bool isCanceled(bool& canceled);
    bool resetCancel();
    bool end();
    void release();

private:
    friend class XPromptRouter;
    XPromptProgress(int id, XPromptRouter* router) : m_id(id), m_router(router) {}

    int m_id;
    XPromptRouter* m_router;
};

class XPromptRouter {
public:
    XPromptRouter() = default;
    virtual ~XPromptRouter() = default;
    XPromptRouter(const XPromptRouter&) = delete;
    XPromptRouter& operator=(const XPromptRouter&) = delete;

    bool showMessage(const std::string& text, int kind);
    bool askQuestion(const std::string& text, int kind, int* answer, bool force);
    bool promptText(const std::string& prompt, std::string& text, bool& canceled);
    bool promptFileName(const std::string& title, bool mustExist, bool save, const XPromptFileFilters& filters,
                        std::string& path, bool& canceled);
    bool beginProgress(int id, int low, int high, const std::string& title, const std::string& text, bool cancelable,
                       bool flag);
    bool setProgressStep(int id, int step);
    bool stepProgress(int id, const std::string& text);
    bool setProgressPos(int id, int position, const std::string& text);
    bool setProgressText(int id, const std::string& text);
    bool isProgressCanceled(int id, bool& canceled);
    bool resetProgressCancel(int id);
    bool endProgress(int id);

    bool addHandler(XIPromptRouterHandler* handler);
    bool removeHandler(XIPromptRouterHandler* handler);
    std::unique_ptr<XPromptProgress> createProgress();

private:
    template <class Call>
    bool route(Call call);

    // Guards the list only; handlers are called without it, so a handler
    // that waits for the user does not hold up registration elsewhere.
    std::mutex m_listMutex;
    std::vector<XIPromptRouterHandler*> m_handlers;
    int m_nextProgressId = 1000;
};
