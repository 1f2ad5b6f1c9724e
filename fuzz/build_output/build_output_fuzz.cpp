// Fuzz target: the output of a build as the Build summary reads it a line
// at a time for the errors the tools do not mark (the linker's "ERROR:"
// lines, make's own "make: *** ..." lines).
//
// Input: pieces, each a length byte and that many bytes (the last one what
// is left), fed one at a time as the pipe hands them on. The counts must
// not depend on where the pieces were cut: the same text fed whole counts
// the same, and a failed build's summary never counts no error.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "buildsummary.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    BuildErrorLines pieces, whole;
    std::string text;
    while (in.left() > 0) {
        const std::string piece(in.take(in.byte()));
        pieces.feed(piece);
        text += piece;
    }
    pieces.finish();
    whole.feed(text);
    whole.finish();
    if (pieces.errors() != whole.errors() || pieces.failedRecipes() != whole.failedRecipes()) std::abort();
    if (summaryErrorCount(0, pieces, true) < 1) std::abort();
    return 0;
}
