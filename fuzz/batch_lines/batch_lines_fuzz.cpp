// Fuzz target: the lines of a batch file as the batch thread reads them
// (readBatchLine, continuation lines joined, line ends of either kind, the
// line limit), from a file as BATCH and cmdrun <file> open it and from a
// source of characters as cmdrun reads its standard input; both must read
// the same lines, none longer than the limit, and count the file's lines.
// Then the batch thread's loop runs them (runBatchStream): the gate, the
// echo and the hand-over, here to an interpreter whose table is empty, so
// every command form reports itself unsupported. LOG names the file it
// writes: the run is confined to the scratch folder, or, where the kernel
// offers no confinement, separators become "_".
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "batch.h"
#include "cmdinterpreter.h"
#include "fuzz_support.h"
#include "xcoreconfig.h"

namespace ca = velmora::cmdactions;

namespace {

bool confined = false;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    XCoreConfig::acquire();  // held for the process, as the IDE holds it
    confined = velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> fromFile;
    std::vector<unsigned> taken;
    if (std::FILE* file = std::tmpfile()) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::rewind(file);
        unsigned n = 0;
        for (std::string line; ca::readBatchLine(file, line, &n);) {
            check(line.size() <= ca::kBatchLineLimit);
            check(n >= 1);
            fromFile.push_back(line);
            taken.push_back(n);
        }
        std::fclose(file);
    }

    std::size_t at = 0;
    const ca::BatchCharacters next = [&]() -> int {
        return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1;
    };
    std::vector<std::string> fromSource;
    unsigned physical = 0, n = 0;
    for (std::string line; ca::readBatchLine(next, line, &n);) {
        fromSource.push_back(line);
        physical += n;
    }
    check(fromSource == fromFile);
    // Every physical line is taken once: the line ends, and a last line
    // without one.
    unsigned ends = 0;
    for (char c : text) ends += c == '\n';
    check(physical == ends + (!text.empty() && text.back() != '\n' ? 1u : 0u));

    // The loop of the batch thread over the same characters.
    std::string lines = text;
    if (!confined)
        std::replace_if(
            lines.begin(), lines.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
    std::size_t k = 0;
    ca::BatchStream stream;
    stream.next = [&]() -> int { return k < lines.size() ? static_cast<unsigned char>(lines[k++]) : -1; };
    std::size_t handed = 0;
    {
        velmora::fuzz::InScratch here;
        CommandInterpreter interp;
        stream.handOver = [&](const std::string& line, unsigned number) {
            check(number >= 1 && number <= physical);
            ++handed;
            interp.interpretCommand(line.c_str());
            return true;
        };
        ca::allowBatchFiles();
        const uint64_t id = 0xF0220000u;
        ca::registerBatchThread(id, false);
        ca::runBatchStream(stream, id, &interp);
        ca::unregisterBatchThread(id);
        check(interp.batchFileCount() == 0);
    }
    velmora::fuzz::clearScratch();
    // Each line that is not empty was handed over.
    std::size_t nonEmpty = 0;
    k = 0;
    for (std::string line; ca::readBatchLine(stream.next, line);) nonEmpty += !line.empty();
    check(handed == nonEmpty);
    return 0;
}
