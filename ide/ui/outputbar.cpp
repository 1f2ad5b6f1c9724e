// The output bar.
#include "outputbar.h"

#include "uiseams.h"
#include "xcoreconfig.h"
#include "xustring.h"

namespace {

// A row's index in the table is its pane number. The constructor copies caption and childId into
// m_panes, while kind is read in onCreate to pick the control class.
struct PaneRow {
    const char* caption;
    unsigned childId;
    int kind;  // 0 plain, 1 build, 2 find
};

// Row i configures pane i, so reordering rows moves captions, ids and control classes to other
// panes. Index 2, for instance, gets "Find in Files 1" and, through kind 2, a FindOutputCtrl.
const PaneRow kPaneRows[OutputBar::kPaneCount] = {
    {"Build", 32997, 1},           {"Debug", 32998, 0},    {"Find in Files 1", 32999, 2},
    {"Find in Files 2", 33000, 2}, {"Messages", 33001, 0}, {"Command", 33002, 0},
};

// The answer is copied into a local before the registry is released, so nothing touches the
// registry after the release that balances the acquire.
bool stateActive(const char* name) {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    const bool on = states->isStateActive(name);
    XuSingleton<XStateRegistry>::release();
    return on;
}

// Guards the m_panes.at() lookups, which throw for a missing key. The constructor makes an entry
// for each number accepted here.
bool validPane(int pane) { return pane >= 0 && pane < OutputBar::kPaneCount; }

}  // namespace

// ---------------------------------------------------------------------------
// OutbarMsgTarget

OutbarMsgTarget::OutbarMsgTarget(OutputBar* bar) : m_bar(bar) {
    // The handler captures this, so the destructor has to take it off the queue again.
    m_queue.setHandler([this](std::vector<Request>& requests) { handle(requests); });
}

OutbarMsgTarget::~OutbarMsgTarget() { m_queue.setHandler(nullptr); }

void OutbarMsgTarget::queueText(const std::string& text, int pane) { m_queue.push({Request::TEXT, pane, text}); }

void OutbarMsgTarget::queueActivate(int pane) { m_queue.push({Request::ACTIVATE, pane, std::string()}); }

void OutbarMsgTarget::queueClear(int pane) { m_queue.push({Request::CLEAR, pane, std::string()}); }

void OutbarMsgTarget::flush() { m_queue.flush(); }

// Replays the queued requests in order, joining neighbouring texts. For example, text "a" and "b"
// for pane 0, text "c" for pane 1, then a clear of pane 0 become write "ab" to 0, write "c" to 1,
// clear 0.
void OutbarMsgTarget::handle(std::vector<Request>& requests) {
    if (!m_bar) return;
    // Texts that follow each other for one pane go to it in one piece.
    std::string run;
    // -1 means no run is open. Text queued for a negative pane is therefore dropped by flushRun.
    int runPane = -1;
    const auto flushRun = [&] {
        if (runPane >= 0 && !run.empty()) m_bar->writeToPane(runPane, run, false);
        run.clear();
        runPane = -1;
    };
    for (Request& r : requests) {
        if (r.kind == Request::TEXT) {
            if (r.pane != runPane) flushRun();
            runPane = r.pane;
            // Each piece is cut at its own NUL before joining. writeToPane cuts at the first NUL
            // of what it gets, so one left inside the run would lose the pieces after it.
            run += r.text.substr(0, r.text.find('\0'));
            continue;
        }
        // Pending text goes out before the activation or clear, otherwise text queued ahead of a
        // clear would survive it.
        flushRun();
        if (r.kind == Request::ACTIVATE) m_bar->activatePane(r.pane, false);
        else m_bar->clearPane(r.pane);
    }
    // The last run has no following request to push it out.
    flushRun();
}

// ---------------------------------------------------------------------------
// Listeners

int OutputBar::paneOfCategory(const std::string& category) {
    if (category == "Notice") return PANE_MESSAGES;
    if (category == "Build") return PANE_BUILD;
    if (category == "Debugger") return PANE_DEBUG;
    // Outside a starting or active session this category falls through to the Messages pane.
    if (category == "Target Communication" &&
        (debuggerState()->isStartingSession() || debuggerState()->isSessionActive()))
        return PANE_DEBUG;
    if (category == "Command") return PANE_COMMAND;
    if (XuString::equalsNoCase(category, "find1")) return PANE_FIND1;
    if (XuString::equalsNoCase(category, "find2")) return PANE_FIND2;
    return PANE_MESSAGES;
}

// Maps the category to a pane, brings that pane to the front when warranted, then queues the text
// with its severity prefix. Build and Debug come forward only while the "debugging" state is
// active, Messages only for kinds above 1. A kind 3 text "x" arrives as "[ERROR] x"; kinds without
// a prefix of their own are written bare.
bool OutputBarOutputBrokerListener::messagePosted(const std::string& category, const XOutputMessage& message) {
    if (debuggerState()->isTearingDown() || !m_bar) return true;
    const int pane = OutputBar::paneOfCategory(category);
    bool front = false;
    bool atOnce = false;
    switch (pane) {
        case PANE_BUILD:
        case PANE_DEBUG: front = stateActive("debugging"); break;
        case PANE_MESSAGES:
            front = message.kind > 1;
            atOnce = std::this_thread::get_id() == m_creatorThreadId;
            break;
        default: break;
    }
    // atOnce can be true only for the Messages pane, so the Build and Debug activations go through
    // the queue.
    if (front) m_bar->activatePane(pane, !atOnce);
    const char* prefix = message.kind == 2   ? "[WARNING] "
                         : message.kind == 3 ? "[ERROR] "
                         : message.kind == 8 ? "[CRITICAL] "
                                             : "";
    // Passing true queues the text even on the creator thread, which keeps it behind texts queued
    // earlier.
    m_bar->writeToPane(pane, prefix + message.text, true);
    return true;
}

void OutputBarStateRegistryListener::stateChanged(const std::string& name, bool active) {
    // Only entering a state has an effect; leaving one keeps the panes as they are.
    if (!active || debuggerState()->isTearingDown() || !m_bar) return;
    const bool session = debuggerState()->isSessionActive();
    if (XuString::equalsNoCase(name, "building")) {
        m_bar->clearPane(PANE_BUILD);
        // During a session the tab in front stays there, though the pane has been cleared.
        if (!session) m_bar->activatePane(PANE_BUILD, true);
    } else if (XuString::equalsNoCase(name, "debugging")) {
        m_bar->clearPane(PANE_DEBUG);
        if (!session) m_bar->activatePane(PANE_DEBUG, true);
    } else if (XuString::equalsNoCase(name, "commands running")) {
        // Unlike the two states above, this one keeps the pane's earlier text.
        if (!session) m_bar->activatePane(PANE_COMMAND, true);
    }
}

void OutputBarProjectRegistryListener::projectActivated(const std::string&, const std::string&) {
    m_bar->clearPane(PANE_BUILD);
    m_bar->clearPane(PANE_DEBUG);
}

// ---------------------------------------------------------------------------
// OutputBar

OutputBar::OutputBar() {
    CoreRef core;
    m_brokerListener = std::make_unique<OutputBarOutputBrokerListener>(this);
    core->getOutputBroker()->addListener(m_brokerListener.get());
    m_stateListener = std::make_unique<OutputBarStateRegistryListener>(this);
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    states->addListener(m_stateListener.get());
    XuSingleton<XStateRegistry>::release();
    m_projectListener = std::make_unique<OutputBarProjectRegistryListener>(this);
    core->getProjectRegistry()->addListener(m_projectListener.get());
    // Indexing creates the map entries. Their controls stay null until onCreate, and text that
    // reaches a pane without a control is dropped.
    for (int i = 0; i < kPaneCount; ++i) {
        OutputPane& row = m_panes[i];
        row.caption = kPaneRows[i].caption;
        row.childId = kPaneRows[i].childId;
    }
    // The sink exists with the bar, so that a request from another thread
    // before the window is up is queued, not lost.
    ensureMessageTarget();
    m_pipedQueue.setHandler([this](std::vector<std::string>& pieces) {
        for (const std::string& piece : pieces) onPipedOutput(piece);
    });
}

OutputBar::~OutputBar() {
    m_pipedQueue.setHandler(nullptr);
    for (auto& entry : m_panes) entry.second.control.reset();
    m_msgTarget.reset();
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    // The registries hold raw pointers to listeners that this object owns, so they must be removed
    // before the members are destroyed.
    states->removeListener(m_stateListener.get());
    XuSingleton<XStateRegistry>::release();
    CoreRef core;
    core->getOutputBroker()->removeListener(m_brokerListener.get());
    core->getProjectRegistry()->removeListener(m_projectListener.get());
}

void OutputBar::ensureMessageTarget() {
    if (!m_msgTarget) m_msgTarget = std::make_unique<OutbarMsgTarget>(this);
}

// Fails only for a null view. If a pane cannot be created, its control and the later ones stay
// null, and no tab is activated.
bool OutputBar::onCreate(IOutputBarView* view) {
    if (!view) return false;
    m_view = view;
    for (int i = 0; i < kPaneCount; ++i) {
        OutputPane& row = m_panes[i];
        switch (kPaneRows[i].kind) {
            case 1: row.control = std::make_unique<BuildOutputCtrl>(i); break;
            case 2: row.control = std::make_unique<FindOutputCtrl>(i); break;
            default: row.control = std::make_unique<BaseOutputCtrl>(i); break;
        }
        IOutputPaneView* paneView = view->createPaneView(i, row.caption, row.childId);
        if (!row.control->createPane(paneView, row.caption, row.childId)) {
            row.control.reset();
            return true;  // the bar stands with the panes made so far
        }
    }
    activatePane(PANE_BUILD, false);
    return true;
}

// The controls survive, so text can still be handed to them, but activation and message navigation
// do nothing once m_view is null.
void OutputBar::detachView() {
    m_view = nullptr;
    for (auto& entry : m_panes)
        if (entry.second.control) entry.second.control->detachView();
}

void OutputBar::activatePane(int pane, bool fromOtherThread) {
    if (fromOtherThread) {
        ensureMessageTarget();
        m_msgTarget->queueActivate(pane);
        return;
    }
    // A queued request gets this check when it is delivered, so a bad pane number or a missing
    // view is ignored then.
    if (!validPane(pane) || !m_view) return;
    m_view->activateTab(pane);
}

void OutputBar::writeToPane(int pane, const std::string& text, bool fromOtherThread) {
    // A caller that does not know its thread is taken at its thread: the
    // pane's control is a window.
    if (fromOtherThread || !onUiThreadNow()) {
        ensureMessageTarget();
        m_msgTarget->queueText(text, pane);
        return;
    }
    if (!validPane(pane)) return;
    if (BaseOutputCtrl* control = m_panes.at(pane).control.get()) control->appendText(text.substr(0, text.find('\0')));
}

void OutputBar::clearPane(int pane) {
    if (!validPane(pane)) return;
    // Off the user-interface thread the clearing waits its turn behind the
    // texts already queued; on it, they are shown first.
    if (uiToolkit() && !uiToolkit()->isUiThread()) {
        ensureMessageTarget();
        m_msgTarget->queueClear(pane);
        return;
    }
    // Texts queued before the clear are delivered now and wiped with the rest; left in the queue,
    // they would turn up in the freshly cleared pane.
    if (m_msgTarget) m_msgTarget->flush();
    if (BaseOutputCtrl* control = m_panes.at(pane).control.get()) control->clear();
}

BaseOutputCtrl* OutputBar::getPane(int pane) const {
    return validPane(pane) ? m_panes.at(pane).control.get() : nullptr;
}

int OutputBar::getPaneOutputHandle(int pane) {
    BaseOutputCtrl* control = getPane(pane);
    return control ? control->getPipeWriteHandle() : -1;
}

void OutputBar::gotoNextMessage(bool forward) {
    if (!m_view) return;
    if (BaseOutputCtrl* control = getPane(m_view->activeTab())) control->gotoLocation(forward);
}

void OutputBar::activateNextPane() {
    if (!m_view) return;
    const int i = m_view->activeTab();
    // Wraps from the last pane to the first; an active tab of -1 also leads to pane 0.
    const int next = i == kPaneCount - 1 ? 0 : i + 1;
    if (m_panes.count(next)) activatePane(next, false);
}

// This queue is separate from the message target's, so piped text has no fixed order against
// queued messages.
void OutputBar::postPipedOutput(const std::string& text) { m_pipedQueue.push(text); }

// The pane is looked up at delivery, so text posted before currentFindPane changes can land in the
// new pane.
void OutputBar::onPipedOutput(const std::string& text) {
    // Before the first search names its pane the text has nowhere to go.
    if (currentFindPane < 0) return;
    writeToPane(currentFindPane, text, false);
}
