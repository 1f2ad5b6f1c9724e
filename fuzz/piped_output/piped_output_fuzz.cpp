// Fuzz target: the output of the build's tools as the build reads it from
// their pipe, counting the warnings and errors they announce ("WARNING (",
// "ERROR ("), also where a marker comes split between two pieces.
//
// Input: pieces, each a length byte and that many bytes (the last one what
// is left), written to the pipe one write at a time as a tool writes them.
// Every byte must reach the listener in order, and the counts must be the
// markers in the whole text, however the reader happened to cut it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "fuzz_support.h"
#include "xpipedoutput.h"

namespace {

struct Collect : IPipedOutputListener {
    std::mutex guard;
    std::string text;
    void onOutput(const std::string& piece) override {
        std::lock_guard<std::mutex> lock(guard);
        text += piece;
    }
};

int occurrences(const std::string& text, const std::string& marker) {
    int n = 0;
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + marker.size())) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    Collect listener;
    std::string written;
    {
        PipedOutput pipe;
        pipe.setListener(&listener);
        const int fd = pipe.getWriteHandle();
        if (fd < 0) return 0;
        while (in.left() > 0) {
            const std::string_view piece = in.take(in.byte());
            if (piece.empty()) continue;
            if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) std::abort();
            written += piece;
        }
        pipe.closeWriteHandle();
        if (!pipe.stop(10)) {
            std::fprintf(stderr, "piped_output: the pipe did not end by itself\n");
            std::abort();
        }
        std::lock_guard<std::mutex> lock(listener.guard);
        if (listener.text != written) {
            std::fprintf(stderr, "piped_output: %zu bytes written, %zu delivered\n", written.size(),
                         listener.text.size());
            std::abort();
        }
        if (pipe.warningCount() != occurrences(written, "WARNING (") ||
            pipe.errorCount() != occurrences(written, "ERROR (")) {
            std::fprintf(stderr, "piped_output: counted %d warnings and %d errors in a text of %d and %d\n",
                         pipe.warningCount(), pipe.errorCount(), occurrences(written, "WARNING ("),
                         occurrences(written, "ERROR ("));
            std::abort();
        }
    }
    return 0;
}
