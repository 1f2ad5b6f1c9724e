// Fuzz target: a source file as the editor's identifier index reads it, as
// C and as assembly (the control hands it every file of a project and every
// file opened, whatever they hold).
//
// Input: a byte, then the file's text. A byte from F0h up repeats the text
// to fill (byte - EFh) times 16 KB (16 to 256 KB: the long files where a
// scan out of proportion to its input shows as a time-out); any other takes
// it once (a session makes inputs up to 256 KB). Every definition found
// must stand in the text: its
// name at its position, a C function's header ending in ")" and never
// longer than the file, all headers together no longer than the file (each
// character belongs to one at most, which keeps the index's time and memory
// in proportion to the file). The index then finds each name it holds and
// completes its first letters.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "edithostindex.h"
#include "fuzz_support.h"

namespace {

void check(bool ok, const char* what, const IndexedDefinition& d) {
    if (ok) return;
    std::fprintf(stderr, "identifier_index: %s (%s at %ld)\n", what, d.name.c_str(), d.position);
    std::abort();
}

void checkFile(const std::string& text, const std::string& path) {
    const std::vector<IndexedDefinition> found = IdentifierIndex::scan(text, path);
    std::size_t headers = 0;
    for (const IndexedDefinition& d : found) {
        check(!d.name.empty() && d.path == path, "an empty name or another path", d);
        check(d.position >= 0 && static_cast<std::size_t>(d.position) + d.name.size() <= text.size(),
              "a position outside the file", d);
        check(text.compare(static_cast<std::size_t>(d.position), d.name.size(), d.name) == 0,
              "a name that is not the text at its position", d);
        if (!d.signature.empty()) {
            check(d.signature.back() == ')', "a header that does not end in )", d);
            check(d.signature.find(d.name) != std::string::npos, "a header without its name", d);
        }
        headers += d.signature.size();
    }
    if (headers > text.size()) {
        std::fprintf(stderr, "identifier_index: headers of %zu bytes from a file of %zu\n", headers, text.size());
        std::abort();
    }
    IdentifierIndex index;
    index.setText(path, text);
    for (std::size_t i = 0; i < found.size() && i < 64; ++i) {
        IndexedDefinition d;
        check(index.find(found[i].name, path, d) && d.name == found[i].name, "a name the index does not find",
              found[i]);
        check(!index.completions(found[i].name.substr(0, 1)).empty(), "a name without completions", found[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader input(data, size);
    const uint8_t repeat = input.byte();
    std::string text(input.rest());
    if (repeat >= 0xF0 && !text.empty()) {
        const std::size_t length = std::size_t{repeat - 0xEFu} * 16384;
        std::string longer;
        longer.reserve(length + text.size());
        while (longer.size() < length) longer += text;
        longer.resize(length);
        text = std::move(longer);
    }
    checkFile(text, "/project/module.c");
    checkFile(text, "/project/module.asm");
    if (!IdentifierIndex::scan(text, "/project/readme.txt").empty()) std::abort();
    return 0;
}
