// The diagnostic-log link: a small client of a log server on this machine.
//
// A writer hands traceLog() a text with a level; the link registers with the
// server (port 3300) under the client ID, is told a port of its own, and then
// sends each line there as a level and a NUL-terminated text and waits for a
// 4-byte acknowledgement. The link opens on the first line written and stays
// closed until then. Every wait for the server is bounded, so a server that
// stops answering costs the writer a false answer, never a hang.
//
// The link's state is process-wide and unguarded: lines are written from one
// thread at a time.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>

class XaSock {
public:
    XaSock() = default;
    virtual ~XaSock();
    XaSock(const XaSock&) = delete;
    XaSock& operator=(const XaSock&) = delete;

    virtual void setSocket(int handle) { m_socket = handle; }
    virtual int getSocket() const { return m_socket; }
    virtual bool isOpen() const { return m_socket != -1; }
    // The 4 bytes of the value, least significant first.
    virtual bool sendInt(int value);
    // Nothing for an empty text; else the text (cut to 1023 characters) and
    // its NUL.
    virtual bool sendString(const std::string& text);
    // True with the value when 4 bytes came, all within one time limit (a
    // peer that sends them a byte at a time gets no longer).
    virtual bool receiveInt(int& value);
    // Up to 1024 bytes; the text ends at the first NUL or with what came.
    virtual bool receiveString(std::string& text);
    // One receive: a closed connection answers true with count 0 and closes.
    virtual bool receive(void* buffer, std::size_t size, std::size_t& count);
    // Sends every byte; false (and closed) on an error or when the peer
    // takes nothing within the time limit.
    virtual bool send(const void* buffer, std::size_t size, std::size_t& count);
    virtual bool connect(const std::string& host, int port, bool flag) = 0;
    virtual bool close();

    // Sockets need no process-wide start-up on this system; kept so callers
    // read the same on every platform.
    static bool startup();
    // A TCP socket: address reuse, abortive close, 81920-byte buffers.
    bool create();

    // Milliseconds any single wait for the peer may take (connect, each
    // receive, each send). Applies to sockets made afterwards.
    static void setTimeLimit(int milliseconds);
    static int timeLimit();

protected:
    // receive's body: one receive that waits no later than the deadline.
    bool receiveBefore(void* buffer, std::size_t size, std::size_t& count,
                       std::chrono::steady_clock::time_point deadline);

    int m_socket = -1;
    std::string m_host;
    int m_port = 0;
    int m_receiveRetries = 20;
    int m_sendRetries = 20;
    int m_timeLimitMs = timeLimit();
};

class XaSockClient : public XaSock {
public:
    // Connects to the IPv4 address host and port; the flag is not used.
    bool connect(const std::string& host, int port, bool flag) override;
};

// An empty id changes nothing; otherwise it becomes the client ID, and an
// open link is told with the line "New ID String Received : " + id.
void setTraceLogId(const std::string& id);
// Writes one line, "(" + source + ") " + text or the text alone; false when
// the level is below 1 or the line did not reach the server.
bool traceLog(const std::string& text, int level, const std::string& source);
// Closes the link; the next line opens it again.
void closeTraceLog(bool twice);
bool traceLogConnect();
bool traceLogDisconnect();

// The port on which the server takes registrations (3300); tests run their
// own server elsewhere.
void setTraceLogPort(int port);
// True after a connection attempt failed and before the next is allowed.
bool traceLogFailed();
