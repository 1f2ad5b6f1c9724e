// Librarian messages: its own numbered warnings (warnings.tab), the object
// library's fatal errors and warnings as the librarian prints them, the
// banner, the usage and where each of them goes.
#include <cstdio>

#include "librarian.h"

namespace velmora::lib {

namespace {

// number is the printed number, such as 610 for lbr_warning(10, ...); text may hold a %s for fill.
struct WarningRow {
    int number;
    const char* text;
};

#include "lib_warnings_table.inc"

// Returns null for a number without a row. Each index from 0 to 13 needs one, because fill builds
// a string from the result.
const char* librarian_warning_text(int number) {
    for (const auto& row : kLibrarianWarnings)
        if (row.number == number) return row.text;
    return nullptr;
}

// format must take exactly one long; the result is cut to 63 characters.
std::string printf_number(const char* format, long n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

// The table text with its %s filled with the caller's text.
std::string fill(const char* format, const std::string& text) {
    // Only the first %s is replaced, and the caller's text is never used as a format, so a percent
    // sign in a file name prints as it is.
    std::string out = format;
    auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, text);
    return out;
}

}  // namespace

const char* const kVersion = "Version 4.12 (19073001)";

// Messages go to the warnings file if one is open, else to the output stream, and nowhere with
// warnings off, which silences errors too. The banner is tried first so that it stands above the
// first message.
void LibContext::emit(const std::string& text) {
    if (!options.warn) return;
    lbr_banner();
    if (wrn_) {
        std::fputs(text.c_str(), wrn_);
    } else {
        out_ << text << std::flush;
    }
}

void LibContext::lbr_banner() {
    if (banner_tried_) return;
    // Set before the option test, so the banner has one chance per run: turning warnings on later
    // does not bring it back. Quiet holds it back from the output stream but not from the warnings
    // file.
    banner_tried_ = true;
    if (!options.warn) return;
    std::string text = std::string("\nTarvane IEEE 695 Object Librarian, ") + kVersion + "\n" +
                       "Part of the Velmora embedded-development suite.\n\n\n";
    if (wrn_) std::fputs(text.c_str(), wrn_);
    else if (!options.quiet) out_ << text << std::flush;
}

// Writes straight to the output stream, so the usage appears even with warnings off.
void LibContext::lbr_usage() {
    out_ << "<libname> = <operator><objfile>, ... <operator><objfile>\n"
         << "Options:\n"
         << "-[no]quiet   -[no]warn     -list        -help        -version\n"
         << "\nOperators:\n"
         << "+(add)       -(remove)     -+(replace)  *(extract)\n"
         << "\nCommands:\n"
         << "LIST         REBUILD\n"
         << std::flush;
}

void LibContext::open_warnings_file(const std::string& name) {
    if (wrn_) std::fclose(wrn_);
    wrn_ = std::fopen(name.c_str(), "w+");
    // The name is kept even if the open failed, so a set name does not prove that wrn_ is open.
    // The warning below then goes to the output stream.
    options.warnings_name = name;
    if (!wrn_) lbr_warning(10, name);
}

// Index 14 prints the caller's text alone, cut to 254 characters; 0 to 13 take their text from the
// table under 600 plus the index; other numbers get a generic line.
void LibContext::lbr_warning(int number, const std::string& text) {
    const int index = number;
    std::string line;
    if (index == 14) {
        line = text.substr(0, 254) + "\n";
    } else if (index < 0 || index > 14) {
        line = printf_number("***** User warning number %ld *****\n", index);
    } else {
        line = printf_number("WARNING (%03ld) --> ", 600 + index);
        OmModule* current = lib.current_module();
        if (library_) line = "(Module: " + (current ? current : library_)->file_name + ") " + line;
        line += fill(librarian_warning_text(600 + index), text) + "\n";
    }
    ++warnings_;
    // Only a status of 0 is raised to 1, so a higher one is kept. lbr_rebuild stores the status in
    // the library.
    if (library_ && library_->execution_status == 0) library_->execution_status = 1;
    emit(line);
}

// Unlike a warning, a note leaves the warning count and the library's status alone.
void LibContext::lbr_note(const std::string& text) { emit(text.substr(0, 254) + "\n"); }

void LibContext::lbr_fatal_hook(int number) {
    // abandon_changes sets ending_, so a fatal error raised during the undoing leaves at once and
    // does not start it again.
    if (ending_) throw LibExit{-1};
    ++errors_;
    emit(number >= 0 && number <= objlib::om::kLastFatal
             ? lib.fatal_text(number)
             : printf_number("***** User error number %ld *****\n", number));
    abandon_changes();
    lbr_exit(-errors_);
}

// Warnings of the object library count and mark the library's status just as the librarian's own
// do.
void LibContext::lbr_warning_hook(int number, const char* text) {
    std::string line = number >= 0 && number <= objlib::om::kLastWarning
                           ? lib.warning_text(number, text)
                           : printf_number("***** User warning number %ld *****\n", number);
    ++warnings_;
    if (library_ && library_->execution_status == 0) library_->execution_status = 1;
    emit(line);
}

// ---- object-library host services

void LibContext::fatal(OmContext&, int index) { lbr_fatal_hook(index); }

void LibContext::warning(OmContext&, int index, const char* text) { lbr_warning_hook(index, text); }

void LibContext::exit_program(int code) {
    // The library asks to end only where it cannot go on: that is a failure.
    abandon_changes();
    lbr_exit(code == 0 ? -1 : code);
}

void LibContext::data_run(OmContext&, const objlib::DataRun& run) {
    long bytes = static_cast<long>(run.end - run.start);
    // bit_position counts down from 7, where no bit of the next byte is used: 3 bytes and position
    // 3 make 24 + 4 = 28 bits, which is reported for a unit of 8 bits.
    long bits = bytes * 8 + (7 - run.bit_position);
    // A unit size of 0 counts as 1, which avoids a division by zero and lets every run pass.
    long mau = lib.data.mau_size ? static_cast<long>(lib.data.mau_size) : 1;
    if (bits % mau == 0) return;
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "BUFFER ERROR -> %s -- PC (%lx) buf size %ld MAU %ld buffer was reset and "
                  "buffer was not on an mau boundary!\n",
                  run.module ? run.module->file_name.c_str() : "", static_cast<unsigned long>(run.address), bits, mau);
    emit(buf);
}

uint32_t LibContext::function5(uint32_t, uint32_t) { return 0; }

void LibContext::place_attribute21(OmContext&, OmVariable*) {}

}  // namespace velmora::lib
