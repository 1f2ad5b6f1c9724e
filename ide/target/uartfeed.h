// Typed input for the simulated UARTs that loses nothing.
//
// A simulated UART's input queue holds 127 bytes, and only the program's
// reading makes room in it, so a paste or a long UART command is more than
// the queue can take at once. XtUartFeed hands each channel's bytes to the
// driver as far as it takes them (tSendComm), keeps the rest in order, and
// offers it again from a feeder thread of its own: soon after a refusal,
// about the time a program reading at full speed needs to make room, then
// less and less often (a few milliseconds apart) while the program does
// not read. The feeder starts with the first byte the driver refused and
// waits without a time-out while nothing is held, so a session without
// input costs nothing. Bytes that fit go over at once on the sending
// thread, as a plain send would.
//
// A channel whose driver answers that no UART takes input (-1) drops what
// it held: nothing can take it before the session ends. stop() ends the
// feeder and drops what is held; start() opens the feed for a new session.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace velmora::target {

class XtUartFeed {
public:
    // Hands bytes to a channel (0 or 1): the count taken, 0 while its
    // queue is full, -1 when no UART takes input.
    using Offer = std::function<int(int uart, const char* data, int length)>;

    explicit XtUartFeed(Offer offer);
    ~XtUartFeed();
    XtUartFeed(const XtUartFeed&) = delete;
    XtUartFeed& operator=(const XtUartFeed&) = delete;

    void start();
    void stop();
    bool isOpen() const;

    // Queues bytes for a channel behind what it holds and hands over what
    // fits; false when the feed is not open or the channel is not 0 or 1.
    bool send(int uart, const char* data, std::size_t length);
    // Bytes of a channel sent and not yet taken.
    std::size_t held(int uart) const;

    // The pauses between offers to a full queue.
    static constexpr std::chrono::microseconds kFirstPause{50};
    static constexpr std::chrono::microseconds kLongestPause{5000};

private:
    struct Channel {
        std::string bytes;
        std::size_t front = 0;  // bytes before it were taken
        std::size_t size() const { return bytes.size() - front; }
    };
    // Offers what a channel holds until the driver takes no more; true when
    // it took something. Called under m_guard, which keeps each channel's
    // bytes in order whichever thread offers them.
    bool offerHeld(int uart);
    bool anyHeld() const { return m_channels[0].size() || m_channels[1].size(); }
    void feedLoop();

    Offer m_offer;
    mutable std::mutex m_guard;
    std::condition_variable m_wake;
    Channel m_channels[2];
    bool m_open = false;
    std::thread m_feeder;
};

}  // namespace velmora::target
