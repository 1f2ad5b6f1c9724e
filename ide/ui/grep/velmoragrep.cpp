// velmoragrep: the search program of Find in Files.
//   velmoragrep [-n] [-s] [-F] [-w] [-i] [-S] [--] text -p folder pattern...
// writes every line holding the text as name:line:text (the name relative
// to the folder). Exit status 0 when something was found, 1 when nothing
// was, 2 when the arguments or the folder are wrong.
#include <cstdio>
#include <string>
#include <vector>

#include "files.h"
#include "filesearch.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    FileSearchOptions options;
    std::string error;
    if (!parseFileSearchArguments(args, options, error)) {
        std::fprintf(stderr,
                     "velmoragrep: %s\nusage: velmoragrep [-n] [-s] [-F] [-w] [-i] [-S] [--] text -p folder "
                     "pattern...\n",
                     error.c_str());
        return 2;
    }
    std::string folder = options.folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!velmora::platform::isDirectory(folder) &&
        !(folder.size() > 1 && folder.back() == '\\' &&
          velmora::platform::isDirectory(folder.substr(0, folder.size() - 1)))) {
        std::fprintf(stderr, "velmoragrep: folder '%s' does not exist\n", options.folder.c_str());
        return 2;
    }
    const FileSearchCounts counts =
        runFileSearch(options, [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); });
    std::fflush(stdout);
    return counts.matches > 0 ? 0 : 1;
}
