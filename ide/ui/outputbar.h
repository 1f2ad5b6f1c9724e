// OutputBar: the IDE's "Output" window, a docking bar with six read-only
// panes on tabs: Build, Debug, Find in Files 1, Find in Files 2, Messages
// and Command.
//
// Model code on any thread posts to the output broker's categories; the
// bar's broker listener turns each message into a line on one pane and
// decides whether that pane comes to the front. Every request that may come
// from another thread goes through the bar's message sink (OutbarMsgTarget),
// a queue the user-interface thread drains from its message loop, so lines
// keep their order and windows are touched only there. The bar also clears
// and brings forward the Build and Debug panes when a build or a debug
// session starts, and clears them when another project becomes active.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "basecontrolbar.h"
#include "outputpane.h"
#include "uitoolkit.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xstateregistry.h"

class OutputBar;

// The window of the bar: a tab strip over the panes' windows.
class IOutputBarView {
public:
    virtual ~IOutputBarView() = default;
    // Makes the window of a pane in its own tab labelled caption; null when
    // it cannot be made.
    virtual IOutputPaneView* createPaneView(int index, const std::string& caption, unsigned childId) = 0;
    virtual void activateTab(int index) = 0;
    virtual int activeTab() = 0;
};

// Pane indices.
enum : int { PANE_BUILD = 0, PANE_DEBUG = 1, PANE_FIND1 = 2, PANE_FIND2 = 3, PANE_MESSAGES = 4, PANE_COMMAND = 5 };

struct OutputPane {
    std::unique_ptr<BaseOutputCtrl> control;
    std::string caption;
    unsigned childId = 0;
};

// The bar's message sink: requests from any thread, carried out on the
// user-interface thread in the order they came.
class OutbarMsgTarget {
public:
    explicit OutbarMsgTarget(OutputBar* bar);
    ~OutbarMsgTarget();
    void queueText(const std::string& text, int pane);
    void queueActivate(int pane);
    void queueClear(int pane);
    // Carries out what is queued now.
    void flush();

private:
    struct Request {
        enum Kind { TEXT, ACTIVATE, CLEAR } kind;
        int pane;
        std::string text;
    };
    void handle(std::vector<Request>& requests);

    OutputBar* m_bar;
    UiQueue<Request> m_queue;
};

class OutputBarOutputBrokerListener final : public XIOutputBrokerListener {
public:
    explicit OutputBarOutputBrokerListener(OutputBar* bar)
        : m_bar(bar), m_creatorThreadId(std::this_thread::get_id()) {}
    bool messagePosted(const std::string& category, const XOutputMessage& message) override;
    void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}

private:
    OutputBar* m_bar;
    std::thread::id m_creatorThreadId;
};

class OutputBarStateRegistryListener final : public XIStateRegistryListener {
public:
    explicit OutputBarStateRegistryListener(OutputBar* bar) : m_bar(bar) {}
    void stateChanged(const std::string& name, bool active) override;

private:
    OutputBar* m_bar;
};

class OutputBarProjectRegistryListener : public XIProjectRegistryListener {
public:
    explicit OutputBarProjectRegistryListener(OutputBar* bar) : m_bar(bar) {}
    void projectActivated(const std::string& oldPath, const std::string& newPath) override;

private:
    OutputBar* m_bar;
};

class OutputBar : public BaseControlBar {
public:
    static constexpr int kPaneCount = 6;
    static constexpr unsigned kBarId = 59139;

    // The pane table and the listeners (broker, states, projects).
    OutputBar();
    ~OutputBar() override;

    // The window: the tab strip and the six panes, the Build pane in front.
    bool onCreate(IOutputBarView* view);
    void detachView();
    IOutputBarView* view() const { return m_view; }

    void activatePane(int pane, bool fromOtherThread);
    void writeToPane(int pane, const std::string& text, bool fromOtherThread);
    void clearPane(int pane);
    BaseOutputCtrl* getPane(int pane) const;
    int getPaneOutputHandle(int pane);
    void gotoNextMessage(bool forward);
    void activateNextPane();
    // The search program's text for the current Find in Files pane, from the
    // pipe's reader thread.
    void postPipedOutput(const std::string& text);
    void onPipedOutput(const std::string& text);

    int currentFindPane = -1;
    const std::map<int, OutputPane>& panes() const { return m_panes; }
    OutbarMsgTarget* messageTarget() const { return m_msgTarget.get(); }
    // The category's pane: where the broker's messages of the category go.
    static int paneOfCategory(const std::string& category);

private:
    void ensureMessageTarget();

    IOutputBarView* m_view = nullptr;
    std::map<int, OutputPane> m_panes;
    std::unique_ptr<OutbarMsgTarget> m_msgTarget;
    std::unique_ptr<OutputBarOutputBrokerListener> m_brokerListener;
    std::unique_ptr<OutputBarStateRegistryListener> m_stateListener;
    std::unique_ptr<OutputBarProjectRegistryListener> m_projectListener;
    UiQueue<std::string> m_pipedQueue;
};
