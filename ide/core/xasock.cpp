// The diagnostic-log link: sockets with bounded waits and the process-wide
// connection behind traceLog().
#include "xasock.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The sender cuts text to 1023 bytes to leave room for the NUL, and the receiver's buffer has this
// same size.
constexpr std::size_t kMaxText = 1024;  // with the NUL
int g_timeLimitMs = 3000;

// Never negative, because poll() takes a negative timeout as "wait without end". Fractions of a
// millisecond are cut off, so 0.4 ms left counts as 0.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until the socket is ready for events or the deadline passes.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, remainingMs(deadline));
        // Ready also covers an error or a hang-up, which poll() reports unasked; the caller's next
        // socket call then finds out which it is.
        if (rc > 0) return true;
        if (rc == 0) return false;
        // A signal only interrupts the wait. The loop goes round with the time still left, so
        // signals cannot stretch the deadline.
        if (errno != EINTR) return false;
    }
}

// The link.
struct TraceLink {
    std::string clientId = "ProgramTrace";
    std::unique_ptr<XaSockClient> connection;
    // Set when a connection attempt fails. traceLog() then counts calls in skipped and clears this
    // once retryLimit is reached; with a limit of 1 the very next call tries again.
    bool failed = false;
    int skipped = 0;
    bool retry = true;
    int retryLimit = 1;
    int threshold = 1;
    int registrationPort = 3300;
};

// Built on first use, so logging from another file's static initialisation still finds a
// constructed state.
TraceLink& link() {
    static TraceLink state;
    return state;
}

}  // namespace

XaSock::~XaSock() { close(); }

// Zero and negative limits become 1 ms, so a wait stays bounded but is not skipped altogether.
void XaSock::setTimeLimit(int milliseconds) { g_timeLimitMs = milliseconds > 0 ? milliseconds : 1; }
int XaSock::timeLimit() { return g_timeLimitMs; }

bool XaSock::startup() { return true; }

// Closes an earlier socket first, so an object can be reused without leaking a descriptor. If any
// later step fails, the new socket is closed too and m_socket is back at -1.
bool XaSock::create() {
    close();
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket == -1) return false;
    const int on = 1;
    // Linger switched on with zero seconds makes close() reset the connection at once and discard
    // data not yet sent, so it neither blocks nor leaves the port waiting.
    const linger abortive{1, 0};
    // Buffer sizes are set before connecting because TCP settles its window scaling during the
    // handshake.
    const int buffer = 81920;
    if (::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive) != 0 ||
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer) != 0 ||
        ::setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer) != 0) {
        close();
        return false;
    }
    // Non-blocking, so that every wait below is one with a limit.
    const int flags = ::fcntl(m_socket, F_GETFL, 0);
    if (flags == -1 || ::fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) != 0) {
        close();
        return false;
    }
    return true;
}

// Calling this again is harmless: -1 marks a closed socket, and resetting it keeps a reused
// descriptor number from being closed by mistake.
bool XaSock::close() {
    if (m_socket != -1) {
        ::close(m_socket);
        m_socket = -1;
    }
    return true;
}

bool XaSock::receive(void* buffer, std::size_t size, std::size_t& count) {
    return receiveBefore(buffer, size, count, Clock::now() + std::chrono::milliseconds(m_timeLimitMs));
}

// The deadline comes from the caller so that several reads can share one limit. True with a count
// of 0 means that the peer closed the connection, so callers must check the count as well as the
// result.
bool XaSock::receiveBefore(void* buffer, std::size_t size, std::size_t& count, Clock::time_point deadline) {
    count = 0;
    if (!isOpen()) return false;
    for (;;) {
        if (!waitFor(m_socket, POLLIN, deadline)) {
            // A peer that does not answer in time: drop the connection so a
            // late answer cannot be taken for the reply to a later request.
            close();
            return false;
        }
        const ssize_t n = ::recv(m_socket, buffer, size, 0);
        if (n > 0) {
            count = static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            close();
            return true;
        }
        if (errno == EINTR) continue;
        // Readiness can be reported with nothing to read after all; the short pause keeps the loop
        // from spinning.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        close();
        return false;
    }
}

bool XaSock::send(const void* buffer, std::size_t size, std::size_t& count) {
    count = 0;
    if (!isOpen()) return false;
    // One deadline covers the whole buffer, however many partial writes it takes.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeLimitMs);
    const char* bytes = static_cast<const char*>(buffer);
    while (count < size) {
        if (!waitFor(m_socket, POLLOUT, deadline)) {
            close();
            return false;
        }
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
        // would end the process by default. The call may accept only part of the data, so the loop
        // goes on from bytes + count.
        const ssize_t n = ::send(m_socket, bytes + count, size - count, MSG_NOSIGNAL);
        if (n > 0) {
            count += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            if (remainingMs(deadline) == 0) {
                close();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        close();
        return false;
    }
    return true;
}

bool XaSock::sendInt(int value) {
    // Unsigned, so that the shifts are well defined for negative values. The low byte goes first
    // whatever the machine's own order: 3300 is 0x0CE4 and travels as E4 0C 00 00.
    const auto v = static_cast<unsigned>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::size_t sent = 0;
    return send(bytes, sizeof bytes, sent) && sent == sizeof bytes;
}

bool XaSock::sendString(const std::string& text) {
    // Empty text counts as sent, though no byte goes out, not even the NUL.
    if (text.empty()) return true;
    // A text of 2000 bytes is cut to its first 1023, which makes 1024 on the wire with the NUL.
    const std::size_t length = std::min(text.size(), kMaxText - 1);
    std::string wire = text.substr(0, length);
    wire.push_back('\0');
    std::size_t sent = 0;
    return send(wire.data(), wire.size(), sent) && sent == wire.size();
}

bool XaSock::receiveInt(int& value) {
    unsigned char bytes[4];
    std::size_t have = 0;
    // TCP may deliver the four bytes in pieces, so they are collected under one deadline that does
    // not restart with each piece. If the peer closes early, the call fails and value is left
    // alone.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeLimitMs);
    while (have < sizeof bytes) {
        std::size_t got = 0;
        if (!receiveBefore(bytes + have, sizeof bytes - have, got, deadline) || got == 0) return false;
        have += got;
    }
    value = static_cast<int>(static_cast<unsigned>(bytes[0]) | static_cast<unsigned>(bytes[1]) << 8 |
                             static_cast<unsigned>(bytes[2]) << 16 | static_cast<unsigned>(bytes[3]) << 24);
    return true;
}

bool XaSock::receiveString(std::string& text) {
    char buffer[kMaxText];
    std::size_t got = 0;
    if (!receive(buffer, sizeof buffer, got)) return false;
    // strnlen stops at the NUL or after the bytes received, so it does not read beyond them when
    // no NUL has arrived.
    text.assign(buffer, ::strnlen(buffer, got));
    return true;
}

bool XaSockClient::connect(const std::string& host, int port, bool /*flag*/) {
    m_host = host;
    m_port = port;
    if (!startup() || !create()) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // The host must be a numeric IPv4 address, as inet_pton resolves no names. The range check
    // also catches ports that the 16-bit cast above would have cut: 65537 would turn into 1.
    if (port <= 0 || port > 65535 || ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        close();
        return false;
    }
    if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    // On a non-blocking socket EINPROGRESS is the normal answer, and after EINTR the attempt also
    // carries on in the background. Both go on to the wait below.
    if (errno != EINPROGRESS && errno != EINTR) {
        close();
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeLimitMs);
    int error = 0;
    socklen_t length = sizeof error;
    // A failed attempt makes the socket writable too, so only SO_ERROR tells success from refusal.
    if (!waitFor(m_socket, POLLOUT, deadline) || ::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
        error != 0) {
        close();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The process-wide link

void setTraceLogPort(int port) { link().registrationPort = port; }
bool traceLogFailed() { return link().failed; }

bool traceLogDisconnect() {
    TraceLink& l = link();
    if (l.connection) {
        l.connection->close();
        l.connection.reset();
    }
    return true;
}

// Connecting takes two steps: a short-lived connection to the registration port sends the client
// id and receives a port number, then the lasting connection goes to that port. Any earlier
// connection is dropped first.
bool traceLogConnect() {
    TraceLink& l = link();
    traceLogDisconnect();

    auto registration = std::make_unique<XaSockClient>();
    if (!registration->connect("127.0.0.1", l.registrationPort, false)) {
        l.failed = true;
        return false;
    }
    int port = 0;
    if (registration->sendString(l.clientId)) {
        // A failed send or receive leaves 0, which below means that no port was assigned.
        if (!registration->receiveInt(port)) port = 0;
    }
    registration->close();
    registration.reset();
    if (port == 0) return false;

    auto connection = std::make_unique<XaSockClient>();
    if (!connection->connect("127.0.0.1", port, false)) {
        l.failed = true;
        return false;
    }
    // Stored only after connecting has succeeded, so a failed attempt leaves no half-made
    // connection in the shared state.
    l.connection = std::move(connection);
    return true;
}

// Connects on demand, so callers need no set-up. False means that the level was below the
// threshold, no connection could be made or the exchange failed.
bool traceLog(const std::string& text, int level, const std::string& source) {
    TraceLink& l = link();
    if (level < l.threshold) return false;
    if (!l.connection) {
        if (l.failed && l.retry) {
            ++l.skipped;
            if (l.skipped >= l.retryLimit) l.failed = false;
        }
        if (l.failed) return false;
        if (!traceLogConnect()) return false;
    }
    const std::string line = source.empty() ? text : "(" + source + ") " + text;
    int acknowledgement = 0;
    // The order is the protocol: level, text, then a wait for the reply. The && stops at the first
    // failure, and the reply's value is not examined, only its arrival.
    return l.connection->sendInt(level) && l.connection->sendString(line) && l.connection->receiveInt(acknowledgement);
}

// An empty id is ignored. Without a connection the new id is just kept for the next registration;
// with one, it is also announced at level 1, which the default threshold lets through.
void setTraceLogId(const std::string& id) {
    if (id.empty()) return;
    TraceLink& l = link();
    l.clientId = id;
    if (l.connection) traceLog("New ID String Received : " + id, 1, id);
}

void closeTraceLog(bool /*twice*/) {
    // The socket layer needs no process-wide shut-down here, once or twice.
    traceLogDisconnect();
}
