// XOutputBroker: bounded per-category history and listener fan-out.
#include "xoutputbroker.h"

#include <algorithm>

const std::string XOutputBroker::NOTICE = "Notice";
const std::string XOutputBroker::TARGET_COMMUNICATION = "Target Communication";

bool XOutputBroker::isRegistered(XIOutputBrokerListener* listener) const {
    return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

void XOutputBroker::post(const std::string& category, const std::string& text, int kind) {
    XuMutexLock lock(&m_mutex);
    XOutputMessage message;
    message.text = text;
    message.kind = kind;
    message.time = std::time(nullptr);
    m_categories[category].messages.push_back(message);

    // Listeners may add or remove listeners (or post) from inside their
    // notification; walk a snapshot and skip any that left meanwhile.
    const std::vector<XIOutputBrokerListener*> listeners = m_listeners;
    for (XIOutputBrokerListener* l : listeners)
        if (isRegistered(l)) l->messagePosted(category, message);

    // Trim: a fifth of the limit goes at once, so the cost is paid once
    // every limit / 5 + 1 posts instead of on every post.
    Category& c = m_categories[category];
    const std::size_t size = c.messages.size();
    if (size <= c.limit) return;
    const auto count = static_cast<unsigned>(static_cast<double>(size - c.limit) + c.limit * 0.2);
    for (XIOutputBrokerListener* l : std::vector<XIOutputBrokerListener*>(m_listeners))
        if (isRegistered(l)) l->messagesRemoved(this, category, count);
    const std::size_t drop = std::min<std::size_t>(count, c.messages.size());
    c.messages.erase(c.messages.begin(), c.messages.begin() + static_cast<std::ptrdiff_t>(drop));
}

void XOutputBroker::postLine(const std::string& category, const std::string& text, int kind) {
    std::string line = text;
    if (line.empty() || line == "\r" || line == "\n") line = "\r\n";
    else if (line.back() == '\r') line += "\n";
    else if (line.back() != '\n') line += "\r\n";
    post(category, line, kind);
}

bool XOutputBroker::addListener(XIOutputBrokerListener* listener) {
    if (listener == nullptr) return false;
    XuMutexLock lock(&m_mutex);
    if (!isRegistered(listener)) m_listeners.push_back(listener);
    return true;
}

bool XOutputBroker::removeListener(XIOutputBrokerListener* listener) {
    XuMutexLock lock(&m_mutex);
    std::erase(m_listeners, listener);
    return true;
}

std::size_t XOutputBroker::messageCount(const std::string& category) const {
    XuMutexLock lock(&m_mutex);
    const auto it = m_categories.find(category);
    return it == m_categories.end() ? 0 : it->second.messages.size();
}
