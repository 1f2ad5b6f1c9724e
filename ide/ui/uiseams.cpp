// The stand-ins of the shell's plug-in points and their registration.
#include "uiseams.h"

#include "uitoolkit.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

IDebuggerState g_noDebugger;
IDocumentHost g_noDocuments;
IDebugBarManager g_noDebugBars;
IHelpBrowser g_noHelp;

IDebuggerState* g_debugger = &g_noDebugger;
IDocumentHost* g_documents = &g_noDocuments;
IDebugBarManager* g_debugBars = &g_noDebugBars;
IHelpBrowser* g_help = &g_noHelp;
IWizardRunner* g_wizard = nullptr;
ICommandRunner* g_commands = nullptr;
UiToolkit* g_toolkit = nullptr;

std::map<int, DialogMakers::Maker>& makers() {
    static std::map<int, DialogMakers::Maker> table;
    return table;
}

std::map<int, DialogMakers::AnswerMaker>& answerMakers() {
    static std::map<int, DialogMakers::AnswerMaker> table;
    return table;
}

}  // namespace

IDebuggerState* debuggerState() { return g_debugger; }
void setDebuggerState(IDebuggerState* state) { g_debugger = state ? state : &g_noDebugger; }
IDocumentHost* documentHost() { return g_documents; }
void setDocumentHost(IDocumentHost* host) { g_documents = host ? host : &g_noDocuments; }
IDebugBarManager* debugBarManager() { return g_debugBars; }
void setDebugBarManager(IDebugBarManager* manager) { g_debugBars = manager ? manager : &g_noDebugBars; }
IHelpBrowser* helpBrowser() { return g_help; }
void setHelpBrowser(IHelpBrowser* browser) { g_help = browser ? browser : &g_noHelp; }
IWizardRunner* wizardRunner() { return g_wizard; }
void setWizardRunner(IWizardRunner* runner) { g_wizard = runner; }
ICommandRunner* commandRunner() { return g_commands; }
void setCommandRunner(ICommandRunner* runner) { g_commands = runner; }

void DialogMakers::registerMaker(int command, Maker maker) { makers()[command] = std::move(maker); }
void DialogMakers::registerAnswerMaker(int command, AnswerMaker maker) { answerMakers()[command] = std::move(maker); }
void DialogMakers::unregisterMaker(int command) {
    makers().erase(command);
    answerMakers().erase(command);
}
bool DialogMakers::hasMaker(int command) { return makers().count(command) != 0 || answerMakers().count(command) != 0; }
int DialogMakers::run(int command, MainFrame& frame) {
    DialogAnswer answer;
    return run(command, frame, answer);
}
int DialogMakers::run(int command, MainFrame& frame, DialogAnswer& answer) {
    // A maker may register others while it runs: each runs from its copy.
    if (auto it = answerMakers().find(command); it != answerMakers().end()) {
        AnswerMaker maker = it->second;
        return maker(frame, answer);
    }
    auto it = makers().find(command);
    if (it == makers().end()) return -1;
    Maker maker = it->second;
    return maker(frame);
}

UiToolkit* uiToolkit() { return g_toolkit; }
void setUiToolkit(UiToolkit* toolkit) { g_toolkit = toolkit; }

namespace {

// The checked builds stop at a window call off the user-interface thread.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kStopOnUiThreadFault = true;
#else
constexpr bool kStopOnUiThreadFault = false;
#endif

std::mutex g_faultMutex;
std::function<void(const char*)> g_faultHandler;

}  // namespace

bool onUiThreadNow() { return !g_toolkit || g_toolkit->isUiThread(); }

bool checkUiThread(const char* where) {
    if (onUiThreadNow()) return true;
    std::fprintf(stderr, "velmora: %s called off the user-interface thread\n", where ? where : "a window call");
    std::function<void(const char*)> handler;
    {
        std::lock_guard<std::mutex> lock(g_faultMutex);
        handler = g_faultHandler;
    }
    if (handler) handler(where);
    else if (kStopOnUiThreadFault) std::abort();
    return false;
}

void setUiThreadFaultHandler(std::function<void(const char* where)> handler) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_faultHandler = std::move(handler);
}

WaitCursor::WaitCursor() {
    if (!g_toolkit || !checkUiThread("WaitCursor")) return;
    g_toolkit->beginWaitCursor();
    m_shown = true;
}
WaitCursor::~WaitCursor() {
    if (m_shown && g_toolkit) g_toolkit->endWaitCursor();
}
