// The diagnostic-log link against a small log server on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "xasock.h"

namespace {

// Tests the trace-log link against a LogServer running in the same process. The server's thread
// takes a registration, reads the client's id and replies with the port for lines; a line is a
// four-byte level and NUL-terminated text, acknowledged with the number 1. The test thread drives
// the client and compares what the server stored under m_guard. Server modes change or hold back
// replies to exercise the client's failures and time limits. The link outlives a single test, so
// the fixture closes it after each one.
int listenLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reports below, so no fixed
    // number can clash.
    a.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// Accepts within a time limit; -1 when nobody came.
int acceptWithin(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return -1;
    return ::accept(fd, nullptr, nullptr);
}

// Reads bytes until a NUL or the peer stops sending.
std::string readText(int fd) {
    std::string s;
    char c;
    // One byte at a time, so nothing after the NUL is taken: the next line's level follows
    // directly on the same connection.
    while (::recv(fd, &c, 1, 0) == 1) {
        if (c == '\0') return s;
        s.push_back(c);
    }
    return s;
}

// TCP may deliver the four bytes in pieces, hence the loop. The lowest byte comes first: 1, 2, 0,
// 0 gives 1 + 2 * 256 = 513.
bool readInt(int fd, int& v) {
    unsigned char b[4];
    std::size_t have = 0;
    while (have < 4) {
        ssize_t n = ::recv(fd, b + have, 4 - have, 0);
        if (n <= 0) return false;
        have += n;
    }
    v = b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24;
    return true;
}

// Lowest byte first, as readInt expects: 8080 (0x1F90) goes out as 90 1F 00 00. MSG_NOSIGNAL keeps
// a client that has hung up from ending the test process with SIGPIPE.
void sendInt(int fd, int v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    ::send(fd, b, 4, MSG_NOSIGNAL);
}

// A log server: registration on one port, lines on another.
class LogServer {
public:
    // SilentRegistration reads the id but sends no port; SilentAck gives the port and stores lines
    // without acknowledging them; TrickledPort sends the port in four delayed bytes.
    enum class Mode { Normal, PortZero, SilentRegistration, SilentAck, TrickledPort };

    // Both sockets listen before the thread starts, so a client may connect as soon as the
    // constructor returns; the connection waits in the backlog.
    explicit LogServer(Mode mode = Mode::Normal) : m_mode(mode) {
        m_regFd = listenLoopback(registrationPort);
        m_lineFd = listenLoopback(m_linePort);
        m_thread = std::thread([this] { run(); });
    }
    // The thread is joined before the listening sockets are closed, because run() still polls
    // them.
    ~LogServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_regFd);
        ::close(m_lineFd);
    }

    struct Line {
        int level;
        std::string text;
    };
    // Returns a copy, so the caller can look at it while the server thread adds more.
    std::vector<Line> lines() {
        std::lock_guard<std::mutex> g(m_guard);
        return m_lines;
    }
    std::vector<std::string> ids() {
        std::lock_guard<std::mutex> g(m_guard);
        return m_ids;
    }
    int registrations() { return static_cast<int>(ids().size()); }

    int registrationPort = 0;

private:
    // One thread serves both ports: it waits up to 20 ms for a registration, then checks for a
    // line connection without waiting. Line connections get their own threads, so reading them
    // does not stop this loop.
    void run() {
        std::vector<int> open;
        std::vector<std::thread> servers;
        while (!m_stop) {
            int c = acceptWithin(m_regFd, 20);
            if (c >= 0) {
                open.push_back(c);
                std::string id = readText(c);
                {
                    std::lock_guard<std::mutex> g(m_guard);
                    m_ids.push_back(id);
                }
                if (m_mode == Mode::PortZero) sendInt(c, 0);
                if (m_mode == Mode::Normal || m_mode == Mode::SilentAck) sendInt(c, m_linePort);
                if (m_mode == Mode::TrickledPort) {
                    // The port's four bytes one at a time, each a little
                    // within the client's time limit of a wait.
                    const unsigned char b[4] = {static_cast<unsigned char>(m_linePort),
                                                static_cast<unsigned char>(m_linePort >> 8), 0, 0};
                    for (unsigned char byte : b) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                        ::send(c, &byte, 1, MSG_NOSIGNAL);
                    }
                }
            }
            int d = acceptWithin(m_lineFd, 0);
            if (d >= 0) {
                open.push_back(d);
                servers.emplace_back([this, d] { serveLines(d); });
            }
        }
        // Shutdown wakes threads blocked in recv, which join then waits for. Closing comes last,
        // so that a descriptor number is not reused while a thread still holds it.
        for (int fd : open) ::shutdown(fd, SHUT_RDWR);
        for (auto& t : servers) t.join();
        for (int fd : open) ::close(fd);
    }
    void serveLines(int fd) {
        int level;
        while (readInt(fd, level)) {
            std::string text = readText(fd);
            {
                std::lock_guard<std::mutex> g(m_guard);
                m_lines.push_back({level, text});
            }
            // The line is stored before it is acknowledged, so a test whose traceLog succeeded
            // finds it in lines() without waiting.
            if (m_mode != Mode::SilentAck) sendInt(fd, 1);
        }
    }

    Mode m_mode;
    int m_regFd = -1, m_lineFd = -1, m_linePort = 0;
    std::atomic<bool> m_stop{false};
    // Declared before the lock and the lists but started in the constructor's body, when these
    // already exist.
    std::thread m_thread;
    std::mutex m_guard;
    std::vector<std::string> m_ids;
    std::vector<Line> m_lines;
};

// A port nobody listens on.
int deadPort() {
    // Listening for a moment yields a port that was free; after the close a connection to it is
    // refused.
    int port = 0;
    int fd = listenLoopback(port);
    ::close(fd);
    return port;
}

class TraceLogTest : public ::testing::Test {
protected:
    void TearDown() override { closeTraceLog(true); }
};

}  // namespace

TEST_F(TraceLogTest, LinesGoOutWithSourceLevelAndLimit) {
    LogServer server;
    setTraceLogPort(server.registrationPort);
    setTraceLogId("Velmora");
    EXPECT_FALSE(traceLog("dropped", 0, "src"));
    EXPECT_EQ(server.registrations(), 0);  // level 0: no connection at all

    EXPECT_TRUE(traceLog("hello", 2, "Debugger"));
    EXPECT_TRUE(traceLog("bare", 1, ""));
    EXPECT_TRUE(traceLog(std::string(2000, 'x'), 1, ""));
    auto lines = server.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_EQ(lines[0].text, "(Debugger) hello");
    EXPECT_EQ(lines[1].text, "bare");
    // 2000 characters go in and 1023 arrive. The empty source adds no prefix, so the text alone
    // fills the limit.
    EXPECT_EQ(lines[2].text, std::string(1023, 'x'));
    // Three lines went out over a single registration.
    ASSERT_EQ(server.ids().size(), 1u);
    EXPECT_EQ(server.ids()[0], "Velmora");
}

TEST_F(TraceLogTest, NewIdIsAnnouncedOnlyWhileOpen) {
    LogServer server;
    setTraceLogPort(server.registrationPort);
    setTraceLogId("First");  // link closed: nothing written
    EXPECT_EQ(server.registrations(), 0);
    ASSERT_TRUE(traceLog("x", 1, ""));
    setTraceLogId("First");  // the same id still announces itself
    setTraceLogId("");       // nothing
    auto lines = server.lines();
    // One line is "x", the other the announcement; the empty id and the id set while closed added
    // none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].level, 1);
    EXPECT_EQ(lines[1].text, "(First) New ID String Received : First");
}

TEST_F(TraceLogTest, NoServerFailsAndTheNextLineTriesAgain) {
    setTraceLogPort(deadPort());
    EXPECT_FALSE(traceLog("lost", 1, ""));
    // The failure is remembered but does not block the link: the next line connects to the new
    // port.
    EXPECT_TRUE(traceLogFailed());

    LogServer server;
    setTraceLogPort(server.registrationPort);
    EXPECT_TRUE(traceLog("found", 1, ""));
    ASSERT_EQ(server.lines().size(), 1u);
    EXPECT_EQ(server.lines()[0].text, "found");
}

TEST_F(TraceLogTest, RegistrationAnsweredWithPortZero) {
    LogServer server(LogServer::Mode::PortZero);
    setTraceLogPort(server.registrationPort);
    EXPECT_FALSE(traceLog("x", 1, ""));
    // Port zero makes the line fail without marking the link as failed.
    EXPECT_FALSE(traceLogFailed());
    EXPECT_FALSE(traceLog("y", 1, ""));
    EXPECT_EQ(server.registrations(), 2);  // every line registers again
}

TEST_F(TraceLogTest, StalledServerDoesNotHangTheWriter) {
    XaSock::setTimeLimit(300);
    for (auto mode : {LogServer::Mode::SilentRegistration, LogServer::Mode::SilentAck}) {
        // Drops the link left by the previous pass, whose server has already been destroyed.
        closeTraceLog(true);
        LogServer server(mode);
        setTraceLogPort(server.registrationPort);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(traceLog("stuck", 1, ""));
        const auto took = std::chrono::steady_clock::now() - start;
        // Ten times the 300 ms limit, which leaves room for a slow machine but still catches a
        // writer that hangs.
        EXPECT_LT(took, std::chrono::seconds(3));
    }
    // The limit is static and would carry over into later tests, so 3000 is put back.
    XaSock::setTimeLimit(3000);
}

// The registration's port reply as a whole has one time limit: a server
// that sends it a byte every 200 ms, each within the 300 ms of a wait, does
// not keep the writer for all four (it once connected after 800 ms).
TEST_F(TraceLogTest, PortReplyByteByByteGetsOneTimeLimit) {
    XaSock::setTimeLimit(300);
    LogServer server(LogServer::Mode::TrickledPort);
    setTraceLogPort(server.registrationPort);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(traceLog("slow", 1, ""));
    const auto took = std::chrono::steady_clock::now() - start;
    // The four bytes need at least 4 * 200 = 800 ms, so a writer that waited for them all could
    // not finish within 750.
    EXPECT_LT(took, std::chrono::milliseconds(750));
    EXPECT_TRUE(server.lines().empty());
    XaSock::setTimeLimit(3000);
}

TEST(XaSockTest, ClosedSocketRefusesIo) {
    XaSockClient s;
    EXPECT_FALSE(s.isOpen());
    // Starts at 5 so that the 0 checked below must come from receive itself.
    std::size_t n = 5;
    char b[4];
    EXPECT_FALSE(s.receive(b, 4, n));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(s.send(b, 4, n));
    EXPECT_TRUE(s.sendString(""));  // nothing to send
    EXPECT_FALSE(s.connect("not an address", 80, false));
    EXPECT_FALSE(s.isOpen());
    EXPECT_TRUE(s.close());
}
