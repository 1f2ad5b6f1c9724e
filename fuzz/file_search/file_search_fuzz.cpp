// Fuzz target: velmoragrep's arguments and the files it reads. The input is
// split at its first zero byte: before it, arguments separated by newlines
// (read as the program reads them); after it, a file's text searched with
// the options they give (or with the first line as the search text when
// they make no search). Every reported line must name the file, carry a
// line number in the text's range and hold the searched text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "filesearch.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "file_search: %s\n", what);
    std::abort();
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string head = input.substr(0, zero);
    const std::string text = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    std::vector<std::string> args;
    std::size_t at = 0;
    while (at <= head.size()) {
        std::size_t end = head.find('\n', at);
        if (end == std::string::npos) end = head.size();
        args.push_back(head.substr(at, end - at));
        at = end + 1;
    }
    FileSearchOptions options;
    std::string error;
    if (!parseFileSearchArguments(args, options, error)) {
        if (error.empty()) fail("a refusal without a reason");
        options = FileSearchOptions();
        options.text = args.front();
        options.ignoreCase = head.size() % 2 == 1;
        options.wholeWord = head.size() % 3 == 1;
    }
    for (const std::string& p : options.patterns) fileNameMatches(p, "some.file.c");
    std::string out;
    const long found = searchText(options, "f.c", text, out);
    if (found != static_cast<long>(std::count(out.begin(), out.end(), '\n'))) fail("the count is not the lines");
    const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
    std::string needle = options.text;
    if (options.ignoreCase) std::transform(needle.begin(), needle.end(), needle.begin(), lower);
    std::size_t p = 0;
    long previous = 0;
    while (p < out.size()) {
        const std::size_t end = out.find('\n', p);
        std::string line = out.substr(p, end - p);
        if (line.compare(0, 4, "f.c:") != 0) fail("a line without the file's name");
        const std::size_t colon = line.find(':', 4);
        if (colon == std::string::npos) fail("a line without its number");
        const long number = std::strtol(line.c_str() + 4, nullptr, 10);
        if (number < 1 || number > lines || number <= previous) fail("a line number out of order or range");
        previous = number;
        std::string shown = line.substr(colon + 1);
        if (options.ignoreCase) std::transform(shown.begin(), shown.end(), shown.begin(), lower);
        if (needle.find('\n') == std::string::npos && shown.find(needle) == std::string::npos &&
            needle.find('\r') == std::string::npos)
            fail("a line without the searched text");
        p = end + 1;
    }
    return 0;
}
