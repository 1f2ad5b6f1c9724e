// The search of Find in Files: a fixed text looked for line by line in the
// files of a folder (and its sub-folders) whose names match one of a list
// of patterns. Each match is reported as "name:line:text", the name
// relative to the searched folder, which is what the Find in Files pages
// read and open. The engine of the program velmoragrep.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct FileSearchOptions {
    std::string text;                   // searched for as written
    bool wholeWord = false;             // -w: not inside a longer word
    bool ignoreCase = false;            // -i: letters A-Z as a-z
    bool subFolders = false;            // -S: descend into sub-folders
    std::string folder;                 // -p: where the names start
    std::vector<std::string> patterns;  // file-name patterns with * and ?
};

// Reads the program's arguments (without the program's name): the switches
// -n, -s and -F (always in effect), -w, -i and -S, then "--" or the search
// text, then "-p" and the folder, then the patterns. False with the reason
// in error when they do not make a search.
bool parseFileSearchArguments(const std::vector<std::string>& args, FileSearchOptions& options, std::string& error);

// Whether a file name matches a pattern: "*" any run of characters, "?" one,
// anything else itself; letters compare ignoring case.
bool fileNameMatches(std::string_view pattern, std::string_view name);

struct FileSearchCounts {
    long files = 0;    // files searched
    long matches = 0;  // lines reported
};

// Runs the search; each result line (with its "\n") goes to out, in the
// order of the folders' names. Files that cannot be read and files holding
// a zero byte in their first block (objects, images) are passed over.
FileSearchCounts runFileSearch(const FileSearchOptions& options, const std::function<void(std::string_view)>& out);

// The lines of one text that hold the search text (line numbers from 1),
// each reported as name:line:text with a line's own "\r" left out.
long searchText(const FileSearchOptions& options, std::string_view name, std::string_view text, std::string& out);
