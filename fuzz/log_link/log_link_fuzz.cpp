// Fuzz target: what the log server sends the diagnostic-log link, read as
// the link reads it: the registration's port reply and the acknowledgement
// of a line (4-byte integers) and texts, from a connected socket.
//
// Input: a byte whose bits, from bit 0, choose the reads in turn (0 an
// integer, 1 a text), eight of them; then what the server sends, after
// which it closes the connection. Every read must answer at once from what
// is there (the server has sent all and closed), never wait for its time
// limit; a text ends at its first NUL and holds at most 1024 bytes; once
// the connection is closed every read fails.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "xasock.h"

namespace {

class Connected : public XaSock {
public:
    bool connect(const std::string&, int, bool) override { return false; }
};

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "log_link: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    XaSock::setTimeLimit(10000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const uint8_t reads = in.byte();
    const std::string_view sent = in.rest();
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    // The server's bytes wait in the socket (a pair holds far more than an
    // input), and the server is gone.
    size_t at = 0;
    while (at < sent.size()) {
        const ssize_t n = ::send(pair[1], sent.data() + at, sent.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
    }
    ::close(pair[1]);
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL, 0) | O_NONBLOCK);
    Connected link;
    link.setSocket(pair[0]);
    const auto start = std::chrono::steady_clock::now();
    bool closed = false;
    for (int i = 0; i < 8; ++i) {
        const bool open = link.isOpen();
        if (reads >> i & 1) {
            std::string text = "before";
            const bool ok = link.receiveString(text);
            if (ok && (text.size() > 1024 || text.find('\0') != std::string::npos)) fault("a text beyond its bounds");
            if (!open && ok) fault("a closed link read a text");
        } else {
            int value = 0;
            const bool ok = link.receiveInt(value);
            if (!open && ok) fault("a closed link read an integer");
        }
        if (closed && link.isOpen()) fault("a closed link opened again");
        closed = !link.isOpen();
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5))
        fault("the reads waited for a server that had sent all and gone");
    return 0;
}
