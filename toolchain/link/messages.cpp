// Linker messages: the linker's own warnings, the user messages an object's
// expressions can raise, and the object-module library's messages as the
// linker prints them. Every line goes to the map (or the command log before
// the map is open) and, with WARN on, to the console.
#include <cstdio>
#include <cstring>

#include "link.h"

namespace velmora::link {

namespace {

struct WarningRow {
    int number;
    const char* text;
};

#include "link_warnings_table.inc"

const char* const kUserMessages[] = {
    "User error message number 0",   "User warning message number 1", "User warning message number 2",
    "User warning message number 3", "Relative jump range error",     "User warning message number 0",
};

const char* user_message(int k) {
    if (k >= 0 && k < 6) return kUserMessages[k];
    return "warning message is not defined.";
}

std::string printf_number(const char* format, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

// Appends n as "%03d" writes it. Every warning line starts with its number:
// the usual three digits are put down here, not through the C library's
// formatter (a link of many modules may warn once for each of them).
void append_number3(std::string& out, int n) {
    if (n < 0 || n > 999) {
        out += printf_number("%03d", n);
        return;
    }
    const char digits[3] = {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                            static_cast<char>('0' + n % 10)};
    out.append(digits, 3);
}

// Appends format with each %s or %d replaced by the next of args (nothing
// once they run out), the text between them a stretch at a time.
void append_filled(std::string& out, const char* format, const std::vector<std::string>& args) {
    size_t next = 0;
    for (const char* p = format;;) {
        const char* mark = std::strchr(p, '%');
        while (mark && mark[1] != 's' && mark[1] != 'd') mark = std::strchr(mark + 1, '%');
        if (!mark) {
            out += p;
            return;
        }
        out.append(p, static_cast<size_t>(mark - p));
        if (next < args.size()) out += args[next];
        ++next;
        p = mark + 2;
    }
}

}  // namespace

const char* linker_warning_message(int index) {
    for (const auto& row : kLinkerWarnings)
        if (row.number == 700 + index) return row.text;
    return nullptr;
}

std::string fill_text(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    append_filled(out, format.c_str(), args);
    return out;
}

std::string LinkContext::current_place() const {
    OmModule* m = lib.current_module();
    return lib.format_address(lib.data.run_address + lib.data.handed_on) + " " + (m ? m->file_name : std::string());
}

std::string LinkContext::link_warning_text(int index, const std::vector<std::string>& args) {
    ++warnings_;
    const char* text = index >= 0 && index <= 58 ? linker_warning_message(index) : nullptr;
    // Put together in one string, room for it made once.
    std::string out;
    size_t room = 64 + (text ? std::strlen(text) : 0);
    for (const auto& a : args) room += a.size();
    out.reserve(room);
    out += "WARNING (";
    append_number3(out, 700 + index);
    out += ") --> ";
    if (text) append_filled(out, text, args);
    else out += "warning message is not defined.";
    out += '\n';
    return out;
}

void LinkContext::link_warning(int index, const std::vector<std::string>& args) {
    const bool error = options.unresolved_fatal && index == 24;
    print_banner();
    std::string text;
    if (index >= 60) {
        text = (error ? "ERROR" : "WARNING") + printf_number(" (%03d) (", 700 + index) + current_place() + ")--> " +
               user_message(index - 95) + "\n";
    } else {
        text = link_warning_text(index, args);
        if (error) text.replace(0, 7, "ERROR");
    }
    link_log(options.warn, text);
    if (index == 24) ++undefined_;
}

void LinkContext::placement_warning(const std::string& text) {
    link_warning(47, {text});
    ++misplaced_;
}

void LinkContext::output_not_written(const std::string& name) { not_written_.push_back(name); }

void LinkContext::lib_fatal_callback(int index) {
    print_banner();
    if (index <= objlib::om::kLastFatal) {
        link_log(options.warn, lib.fatal_text(index));
        // A fatal error leaves the outputs written so far incomplete: they
        // go, and the link fails.
        for (const auto& name : created_outputs) std::remove(name.c_str());
        created_outputs.clear();
        // The modules' streams end with the run: closed here, none is left
        // open behind it (a stream read from memory owns its cursor).
        std::vector<objlib::OmModule*> open = modules;
        open.push_back(lib.current_module());
        for (objlib::OmModule* m : open)
            if (m && m->stream) {
                lib.release_pass_stream(m->stream);
                m->stream = nullptr;
            }
        link_exit(-1);
    }
    link_log(options.warn, printf_number("WARNING (%03d) (", 700 + index) + current_place() + ")--> " +
                               user_message(index - 100) + "\n");
}

void LinkContext::lib_warning_callback(int index, const char* text) {
    print_banner();
    std::string line;
    if (index > objlib::om::kLastWarning) {
        line = printf_number("WARNING (%03d) (", 700 + index) + current_place() + ")--> " + user_message(index - 95) +
               "\n";
    } else {
        line = lib.warning_text(index, text);
        ++warnings_;
    }
    link_log(options.warn, line);
}

void LinkContext::link_log(bool to_console, const std::string& text) {
    std::FILE* f = map_file ? map_file : command_log;
    if (f) std::fputs(text.c_str(), f);
    // Not flushed line by line: a terminal's output is line-buffered anyway,
    // and a file or a pipe then takes the lines in a few large writes
    // instead of a system call for each (a link of many modules may warn
    // once for each of them). Every end of the link flushes the console
    // (link_exit, main).
    if (to_console) console_ << text;
}

void LinkContext::print_banner() {
    if (banner_printed_ || !options.warn || options.quiet) return;
    banner_printed_ = true;
    console_ << "\nTarvane IEEE 695 Linker/Locator, Version 6.25 (19073001)\n"
             << "Part of the Velmora embedded-development suite.\n"
             << "\n\n";
}

void LinkContext::print_usage() {
    static const char* const kLines[] = {
        "<executable> = <object list>",
        "-format=<intel,intel32,sreg or omf695>",
        "-[no]debug    -[no]igcase",
        "-range <space> = <address range>",
        "-locate <segment> at <expr>",
        "-define <symbol> = <expr>",
        "-copy <segment> <space>",
        "-change <segment> = <space>",
        "-order <segment list or space list>",
        "-sequence <segment list or space list>",
        "-maxhexlen= <maximum intel hex data record size>",
        "-sort [address | name] [=] [ascending | up | descending | down]",
        "-warn[=fatal]",
        "-unresolved[=fatal]",
        "-[no]heading",
        "-[no]warnoverlap",
        "\nOperators:",
        "top of <space or segment>",
        "highaddr of <space or segment>",
        "lowaddr of <space or segment>",
        "length of <space or segment>",
    };
    for (const char* line : kLines) console_ << line << "\n";
    console_ << std::flush;
}

}  // namespace velmora::link
