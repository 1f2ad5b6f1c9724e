// The search of Find in Files.
#include "filesearch.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>

#include "files.h"

namespace vp = velmora::platform;

namespace {

// Folds ASCII letters only and never changes the length, so an offset found in folded text is
// valid in the original.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes outside ASCII are not word characters, so one standing beside a match counts as a word
// boundary.
bool wordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// Bytes read of a file to tell text from binary.
constexpr std::size_t kProbe = 4096;
// Output handed on in pieces of about this size.
constexpr std::size_t kFlush = 1 << 16;

class Walker {
public:
    // Both arguments are kept by reference and must outlive the walker; runFileSearch meets this
    // by keeping the walker local.
    Walker(const FileSearchOptions& options, const std::function<void(std::string_view)>& out)
        : m_options(options), m_out(out) {}

    // Walks one folder depth first, in the order listDirectory gives. The path opens files, while
    // the relative name grows beside it and is what gets reported: "sub" and then "x.inc" give
    // "sub/x.inc".
    void folder(const std::string& path, const std::string& relative) {
        // A folder met twice (through a link back up the tree) is searched once.
        std::error_code ec;
        const std::filesystem::path real = std::filesystem::canonical(path, ec);
        // The resolved path is the key, so a link "sub/loop" back to the root is recognised and
        // the recursion ends. When the path cannot be resolved, the folder is still listed,
        // without this check.
        if (!ec && !m_seen.insert(real.string()).second) return;
        std::vector<vp::DirEntry> entries;
        if (!vp::listDirectory(path, entries)) return;
        for (const vp::DirEntry& e : entries) {
            const std::string full = path == "/" ? "/" + e.name : path + "/" + e.name;
            const std::string name = relative.empty() ? e.name : relative + "/" + e.name;
            if (e.isDirectory) {
                if (m_options.subFolders) folder(full, name);
                continue;
            }
            if (!matches(e.name)) continue;
            file(full, name);
        }
    }

    // Hands on what is buffered. It runs whenever the buffer fills and must run once more after
    // the walk, or the last results are lost.
    void finish() {
        if (!m_buffer.empty()) m_out(m_buffer);
        m_buffer.clear();
    }

    FileSearchCounts counts;

private:
    bool matches(const std::string& name) const {
        for (const std::string& p : m_options.patterns)
            if (fileNameMatches(p, name)) return true;
        return false;
    }

    void file(const std::string& path, const std::string& name) {
        std::string text;
        if (!vp::readFile(path, text)) return;
        // Only the first 4096 bytes are tested; a zero byte further in does not exclude the file.
        // Skipped files are not counted as searched.
        if (std::string_view(text).substr(0, kProbe).find('\0') != std::string_view::npos) return;
        ++counts.files;
        counts.matches += searchText(m_options, name, text, m_buffer);
        if (m_buffer.size() >= kFlush) finish();
    }

    const FileSearchOptions& m_options;
    const std::function<void(std::string_view)>& m_out;
    // Resolved paths of the folders already entered.
    std::set<std::string> m_seen;
    std::string m_buffer;
};

}  // namespace

// The order is fixed: switches, text, "-p", folder, patterns. Options are reset first, so nothing
// survives from an earlier call; after a failure they may be partly filled.
bool parseFileSearchArguments(const std::vector<std::string>& args, FileSearchOptions& options, std::string& error) {
    options = FileSearchOptions();
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-n" || a == "-s" || a == "-F") continue;
        if (a == "-w") options.wholeWord = true;
        else if (a == "-i") options.ignoreCase = true;
        else if (a == "-S") options.subFolders = true;
        else if (a == "--") {
            // Stepping past "--" makes the next argument the text even when it starts with "-":
            // "-- -v" searches for "-v". A lone "-" needs no such help, since a switch has at
            // least two characters.
            ++i;
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown switch " + a;
            return false;
        } else {
            break;
        }
    }
    if (i >= args.size() || args[i].empty()) {
        error = "no search text";
        return false;
    }
    options.text = args[i++];
    // The tests run left to right, so each index is known to exist before it is read.
    if (i >= args.size() || args[i] != "-p" || i + 1 >= args.size() || args[i + 1].empty()) {
        error = "no folder (-p folder)";
        return false;
    }
    options.folder = args[i + 1];
    for (i += 2; i < args.size(); ++i) options.patterns.push_back(args[i]);
    if (options.patterns.empty()) {
        error = "no file-name pattern";
        return false;
    }
    return true;
}

bool fileNameMatches(std::string_view pattern, std::string_view name) {
    // Iterative match with one backtracking point for the last "*".
    std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // The last star takes one character more and the rest of the pattern is tried again.
            // For "*a*b" on "xaxxbx", b matches at index 4, but the x left over pushes the star on
            // until the name ends with b unmatched, so the result is false.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars may match nothing, so "*" accepts an empty name while "?" does not.
    return p == pattern.size();
}

// Searches the whole text at once and works out line bounds only around a hit, so lines without
// one cost no extra work. Results are appended to out, which lets the walker gather many files in
// one buffer.
long searchText(const FileSearchOptions& options, std::string_view name, std::string_view text, std::string& out) {
    const std::size_t n = options.text.size();
    if (n == 0 || text.size() < n) return 0;
    std::string folded, needle = options.text;
    std::string_view hay = text;
    if (options.ignoreCase) {
        folded.resize(text.size());
        std::transform(text.begin(), text.end(), folded.begin(), lower);
        std::transform(needle.begin(), needle.end(), needle.begin(), lower);
        // The search runs on the folded copy, while the reported line is cut from the original and
        // keeps its letter case.
        hay = folded;
    }
    long found = 0, line = 1;
    std::size_t counted = 0, at = 0;
    while (at + n <= hay.size()) {
        const std::size_t p = hay.find(needle, at);
        if (p == std::string_view::npos) break;
        if (options.wholeWord && ((p > 0 && wordChar(hay[p - 1])) || (p + n < hay.size() && wordChar(hay[p + n])))) {
            // A hit inside a longer word moves the search on by one character, not one line. In
            // "ld_count; ld()" the "ld" at 0 is refused and the one at 10 is still found.
            at = p + 1;
            continue;
        }
        std::size_t begin = 0;
        // At offset 0, p - 1 would wrap round and rfind would look through the whole text.
        if (p > 0) {
            const std::size_t newline = text.rfind('\n', p - 1);
            if (newline != std::string_view::npos) begin = newline + 1;
        }
        std::size_t end = text.find('\n', p);
        if (end == std::string_view::npos) end = text.size();
        line += static_cast<long>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                                             text.begin() + static_cast<std::ptrdiff_t>(begin), '\n'));
        counted = begin;
        std::size_t shown = end;
        if (shown > begin && text[shown - 1] == '\r') --shown;
        out.append(name);
        out += ':';
        out += std::to_string(line);
        out += ':';
        out.append(text.substr(begin, shown - begin));
        out += '\n';
        ++found;
        // Going on after the line's end reports a line once, however many hits it holds.
        at = end + 1;
    }
    return found;
}

FileSearchCounts runFileSearch(const FileSearchOptions& options, const std::function<void(std::string_view)>& out) {
    std::string folder = options.folder;
    // The dialog ends the folder with a separator; the names start below it.
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // A final backslash is dropped only when no folder has that exact name, since a backslash is a
    // legal character in a Linux file name.
    if (folder.size() > 1 && folder.back() == '\\' && !vp::isDirectory(folder)) folder.pop_back();
    Walker walker(options, out);
    walker.folder(folder, std::string());
    walker.finish();
    return walker.counts;
}
