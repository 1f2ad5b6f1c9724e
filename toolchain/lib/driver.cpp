// The librarian's driver: the command line and command files, the console
// interrupt, the summary and the exit status.
//
// A console interrupt only sets a flag. The librarian looks at it between
// commands and between the blocks a change copies; there it undoes what the
// run did to the library (putting its backup back) and ends. Without a
// backup to undo from, a change under way is finished first, so the library
// is never left half-written.
#include <strings.h>

#include <algorithm>
#include <csignal>
#include <new>

#include "commands.h"
#include "librarian.h"

#include "files.h"

namespace velmora::lib {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void on_interrupt(int) { g_interrupted = 1; }

}  // namespace

void install_interrupt_handler() { std::signal(SIGINT, on_interrupt); }

bool interrupt_signalled() { return g_interrupted != 0; }

int exit_code(int status) {
    if (status >= 0) return status > 255 ? 255 : status;
    return 256 - std::min(-status, 255);
}

LibContext::LibContext(std::ostream& out) : interrupt_pending(interrupt_signalled), out_(out) {
    lib.path_separator = '/';
}

LibContext::~LibContext() {
    if (wrn_) std::fclose(wrn_);
    if (rebuild_stream_) std::fclose(rebuild_stream_);
}

void LibContext::lbr_exit(int status) {
    ending_ = true;
    if (rollback_.backup_made && !rollback_.backup_kept) std::remove(rollback_.backup.c_str());
    rollback_.backup_made = false;
    if (wrn_) std::fflush(wrn_);
    out_ << std::flush;
    throw LibExit{status};
}

void LibContext::poll_interrupt(bool mid_change) {
    if (ending_ || !interrupt_pending || !interrupt_pending()) return;
    if (mid_change && !rollback_.backup_made && !rollback_.created) return;
    abandon_changes();
    lbr_warning(5);
    lbr_exit(-1);
}

void LibContext::lbr_parse_text(const std::string& text) {
    poll_interrupt();
    CommandParser parser(*this);
    parser.parse_text(text);
}

void LibContext::read_command_file(std::FILE* f) {
    std::string line;
    auto read_line = [&](std::string& physical) {
        physical.clear();
        for (int c; (c = std::fgetc(f)) != EOF;) {
            if (c == '\n') {
                if (!physical.empty() && physical.back() == '\r') physical.pop_back();
                return true;
            }
            physical.push_back(static_cast<char>(c));
        }
        return !physical.empty();  // a last line without a line end is a line too
    };
    std::string physical;
    while (read_line(physical)) {
        line += physical;
        if (!line.empty() && line.back() == '\\') {
            line.pop_back();  // the next line takes the backslash's place
            continue;
        }
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] != ';') lbr_parse_text(line);
        line.clear();
    }
}

void LibContext::lbr_main(const std::vector<std::string>& args) {
    if (const char* folder = std::getenv("Vexa")) lib.search_dir1 = std::string(folder);
    if (args.empty()) {
        lbr_banner();
        lbr_usage();
        lbr_exit(0);
    }
    // The usage or the version asked for is all the run does, and it has
    // done it: a script that asks must not see a failure (as HELP within a
    // text does not).
    if (args.size() == 1 && strcasecmp(args[0].c_str(), "-HELP") == 0) {
        lbr_usage();
        lbr_exit(0);
    }
    if (args.size() == 1 && strcasecmp(args[0].c_str(), "-VERSION") == 0) {
        out_ << "Tarvane IEEE 695 Object Librarian " << kVersion << "\n";
        lbr_exit(0);
    }
    lib.set_data_buffer_size(60);
    try {
        std::string collected;
        for (const auto& arg : args) {
            if (arg.empty() || arg[0] != '@') {
                collected += arg + " ";
                continue;
            }
            if (!collected.empty()) lbr_parse_text(collected);
            collected.clear();
            std::string name = arg.substr(1);
            name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
            std::string opened;
            std::FILE* f = lib.om_open_file(name, "r", &opened);
            // A folder opens for reading but holds no commands: refused as
            // a file that cannot be opened, not read as an empty one.
            if (f && platform::isDirectory(opened.empty() ? name : opened)) {
                std::fclose(f);
                f = nullptr;
            }
            if (!f) {
                out_ << "Cannot open file \"" << name << "\"\n";
                lbr_exit(-1);
            }
            struct Closer {
                std::FILE* f;
                ~Closer() { std::fclose(f); }
            } closer{f};
            read_command_file(f);
        }
        if (!collected.empty()) lbr_parse_text(collected);
    } catch (const std::bad_alloc&) {
        lbr_warning(14, "Can't allocate memory for command line");
        abandon_changes();
        lbr_exit(-1);
    }
    poll_interrupt();
    lbr_library_complete();
    if (options.warn) {
        lbr_banner();
        std::string summary = "\n" + std::to_string(errors_) + " Errors\n" + std::to_string(warnings_) + " Warnings\n";
        if (wrn_) std::fputs(summary.c_str(), wrn_);
        if (!options.quiet) out_ << summary;
    }
    lbr_close_library();
    lbr_exit(errors_ != 0 ? -errors_ : 0);
}

}  // namespace velmora::lib
