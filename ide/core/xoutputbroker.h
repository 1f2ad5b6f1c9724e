// The output broker: the one channel through which model code writes lines
// for the user.
//
// Code posts a text to a named category ("Notice", "Build", ...) with a kind
// (1 information, 2 warning, 3 error, 8 critical); the broker keeps a bounded
// history per category and hands every message at once to its listeners, on
// the posting thread, with the broker's mutex held. The mutex is recursive,
// so a listener may post again from inside its notification.
#pragma once
#include <ctime>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "xumutex.h"

struct XOutputMessage {
    std::string text;
    int kind = 1;
    std::time_t time = 0;
};

class XOutputBroker;

class XIOutputBrokerListener {
public:
    // Every message posted to any category; the result is ignored.
    virtual bool messagePosted(const std::string& category, const XOutputMessage& message) = 0;
    // The count oldest messages of the category are about to be dropped.
    virtual void messagesRemoved(XOutputBroker* broker, const std::string& category, unsigned count) = 0;
    // Never called by the broker.
    virtual void reservedNotification(XOutputBroker* /*broker*/, const std::string& /*category*/) {}

protected:
    ~XIOutputBrokerListener() = default;
};

class XOutputBroker {
public:
    static const std::string NOTICE;                // "Notice"
    static const std::string TARGET_COMMUNICATION;  // "Target Communication"
    static constexpr unsigned kDefaultLimit = 1000;

    XOutputBroker() = default;
    ~XOutputBroker() = default;
    XOutputBroker(const XOutputBroker&) = delete;
    XOutputBroker& operator=(const XOutputBroker&) = delete;

    void post(const std::string& category, const std::string& text, int kind);
    // Posts the text made to end in a line break ("\r\n").
    void postLine(const std::string& category, const std::string& text, int kind);

    // False for null; a listener already registered stays registered once.
    bool addListener(XIOutputBrokerListener* listener);
    // True in every case.
    bool removeListener(XIOutputBrokerListener* listener);

    // Number of messages the category holds now (for diagnostics).
    std::size_t messageCount(const std::string& category) const;

private:
    struct Category {
        std::deque<XOutputMessage> messages;
        unsigned limit = kDefaultLimit;
    };
    bool isRegistered(XIOutputBrokerListener* listener) const;

    mutable XuMutex m_mutex;
    std::map<std::string, Category> m_categories;
    std::vector<XIOutputBrokerListener*> m_listeners;
};
