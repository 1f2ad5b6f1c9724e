// XtUartFeed: the simulated UARTs' input, handed over as the program reads.
#include "uartfeed.h"

#include <algorithm>
#include <utility>

namespace velmora::target {

namespace {

// The most one offer hands the driver (it takes far fewer).
constexpr std::size_t kLongestOffer = 1u << 16;

}  // namespace

XtUartFeed::XtUartFeed(Offer offer) : m_offer(std::move(offer)) {}

XtUartFeed::~XtUartFeed() { stop(); }

void XtUartFeed::start() {
    std::lock_guard<std::mutex> lock(m_guard);
    m_open = true;
}

void XtUartFeed::stop() {
    std::thread feeder;
    {
        std::lock_guard<std::mutex> lock(m_guard);
        m_open = false;
        for (Channel& c : m_channels) c = Channel();
        feeder = std::move(m_feeder);
    }
    m_wake.notify_all();
    if (feeder.joinable()) feeder.join();
}

bool XtUartFeed::isOpen() const {
    std::lock_guard<std::mutex> lock(m_guard);
    return m_open;
}

std::size_t XtUartFeed::held(int uart) const {
    if (uart < 0 || uart > 1) return 0;
    std::lock_guard<std::mutex> lock(m_guard);
    return m_channels[uart].size();
}

bool XtUartFeed::send(int uart, const char* data, std::size_t length) {
    if (uart < 0 || uart > 1) return false;
    std::lock_guard<std::mutex> lock(m_guard);
    if (!m_open) return false;
    if (length == 0 || data == nullptr) return true;
    Channel& c = m_channels[uart];
    const bool wasHeld = c.size() != 0;
    c.bytes.append(data, length);
    // Behind bytes already held, the new ones wait their turn with them:
    // the feeder is already offering.
    if (wasHeld) return true;
    offerHeld(uart);
    if (c.size() != 0) {
        if (!m_feeder.joinable()) m_feeder = std::thread([this] { feedLoop(); });
        m_wake.notify_all();
    }
    return true;
}

bool XtUartFeed::offerHeld(int uart) {
    Channel& c = m_channels[uart];
    bool took = false;
    while (c.size() != 0) {
        const std::size_t count = std::min(c.size(), kLongestOffer);
        const int n = m_offer(uart, c.bytes.data() + c.front, static_cast<int>(count));
        if (n < 0) {
            c = Channel();  // no UART takes input any more
            break;
        }
        if (n == 0) break;
        took = true;
        c.front += std::min(static_cast<std::size_t>(n), count);
    }
    if (c.size() == 0) c = Channel();
    // What was taken goes once it is half the buffer, so each byte is
    // moved a bounded number of times however long the input.
    else if (c.front > 4096 && c.front * 2 > c.bytes.size()) {
        c.bytes.erase(0, c.front);
        c.front = 0;
    }
    return took;
}

void XtUartFeed::feedLoop() {
    std::unique_lock<std::mutex> lock(m_guard);
    auto pause = kFirstPause;
    while (m_open) {
        if (!anyHeld()) {
            m_wake.wait(lock, [this] { return !m_open || anyHeld(); });
            pause = kFirstPause;
            continue;
        }
        bool took = false;
        for (int uart = 0; uart < 2; ++uart) took |= offerHeld(uart);
        if (took) {
            pause = kFirstPause;
            continue;
        }
        // Nothing was taken: the queues are full until the program reads.
        m_wake.wait_for(lock, pause, [this] { return !m_open; });
        pause = std::min(pause * 2, kLongestPause);
    }
}

}  // namespace velmora::target
