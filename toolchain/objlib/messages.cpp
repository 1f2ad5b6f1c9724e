// Message texts, the host-facing message calls and the address and section
// type texts used in messages and maps.
#include "messages.h"

#include <cstdio>

#include "objlib.h"

namespace velmora::objlib {

namespace {

// Matches on each row's own index field, not its position, so a table may have gaps or be
// unsorted; the first match wins. An unknown index gives null, which the text builders below
// replace with a fixed sentence.
const char* lookup(const MessageRow* rows, int count, int index) {
    for (int i = 0; i < count; ++i)
        if (rows[i].index == index) return rows[i].text;
    return nullptr;
}

// The arguments are unsigned long, so a format must use the l length modifier, as in %04lX. A
// format with one conversion leaves b unused, and a result over 63 characters is cut.
std::string printf_text(const char* format, unsigned long a, unsigned long b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

}  // namespace

const char* fatal_message(int index) { return lookup(kFatalMessages, kFatalMessageCount, index); }
const char* warning_message(int index) { return lookup(kWarningMessages, kWarningMessageCount, index); }

// The host callback may return, so code that calls this must leave by its own return afterwards,
// as om_put_byte does for a null stream.
void OmContext::fatal(int index) {
    // Counted here so a host can still see that a fatal message happened even
    // if its callback returned instead of ending the program.
    ++fatals_reported_;
    host_.fatal(*this, index);
}

void OmContext::warning(int index, const char* text) { host_.warning(*this, index, text); }

// Has side effects besides building the text: each call raises the counter and marks the current
// module, so ask for it once per message. Index 77 is shown as 1077.
std::string OmContext::fatal_text(int index) {
    ++fatal_texts_;
    std::string out;
    if (current_) {
        current_->execution_status = 2;
        char buf[64];
        std::snprintf(buf, sizeof buf, "FATAL ERROR (%04d) --> ", 1000 + index);
        out = "(Module: " + current_->file_name + " " + format_address(static_cast<uint32_t>(current_->read_position)) +
              ") " + buf;
    } else {
        char buf[64];
        std::snprintf(buf, sizeof buf, "FATAL ERROR (%04d) --> ", 1000 + index);
        out = buf;
    }
    const char* text = index >= 0 && index <= om::kLastFatal ? fatal_message(index) : nullptr;
    out += text ? text : "Error message is not defined.";
    out += "\n";
    return out;
}

// Index 50 passes the given text through with no number or location. For other indexes the
// location is an output address, where fatal_text gives the module's read position.
std::string OmContext::warning_text(int index, const char* text) {
    ++warning_texts_;
    std::string given = text ? text : "";
    if (index == 50) return given + "\n";
    std::string out;
    char buf[64];
    std::snprintf(buf, sizeof buf, "WARNING (%03d) ", 900 + index);
    out = buf;
    if (current_) out += "(" + format_address(data.run_address + data.handed_on) + " " + current_->file_name + ")";
    out += "--> ";
    const char* t = index >= 0 && index < om::kLastWarning ? warning_message(index) : nullptr;
    if (t) {
        std::string s = t;
        auto at = s.find("%s");
        // Only the first %s is filled, by plain replacement, so percent signs in the given text
        // are copied as they are. A message without %s drops the given text.
        if (at != std::string::npos) s.replace(at, 2, given);
        out += s;
    } else {
        out += "Warning message is not defined.";
    }
    out += "\n";
    return out;
}

// The space name and highest address count only in format 3. Format 2 splits the address into
// 16-bit halves, 0x12345678 becoming 1234:5678; other formats print eight digits.
std::string OmContext::format_address(uint32_t address, const char* space_name, std::optional<uint32_t> highest) const {
    if (address_format == 2) return printf_text("%04lX:%04lX", address >> 16, address & 0xFFFF);
    if (address_format != 3) return printf_text("%08lX", address);
    std::string text;
    if (space_name) {
        const char* p = space_name;
        if (*p == '"') ++p;
        text += *p;
        text += ':';
    }
    // Upper-case hex digits, at least as many as the space's highest address
    // needs (two, four, six or eight), more when the address needs them; a
    // map prints thousands of these.
    int width = 8;
    if (highest) {
        if (*highest < 256) width = 2;
        else if (*highest <= 0xFFFF) width = 4;
        else if (*highest <= 0xFFFFFF) width = 6;
    }
    // Starting at 1 gives address 0 a digit, and stopping at 8 avoids a shift by 32, which is
    // undefined. With highest 0xFFFF, 0x1A needs two digits and is widened to 001A, while 0x12345
    // keeps its five.
    int digits = 1;
    while (digits < 8 && (address >> (4 * digits)) != 0) ++digits;
    if (digits < width) digits = width;
    for (int i = digits - 1; i >= 0; --i) text += "0123456789ABCDEF"[(address >> (4 * i)) & 15];
    return text;
}

// All formats come out 11 characters wide so that columns line up: P:001A gets five leading
// spaces.
std::string OmContext::format_address_padded(uint32_t address, const char* space_name,
                                             std::optional<uint32_t> highest) const {
    if (address_format == 2) return printf_text("  %04lX:%04lX", address >> 16, address & 0xFFFF);
    if (address_format != 3) return printf_text("   %08lX", address);
    std::string text = format_address(address, space_name, highest);
    if (text.size() < 11) text.insert(0, 11 - text.size(), ' ');
    return text;
}

std::string OmContext::section_type_text(int type) {
    static const char* const kTypes[] = {nullptr,
                                         "absolute code",
                                         "absolute ROM data",
                                         "absolute data",
                                         "common abs code",
                                         "common abs ROM data",
                                         "common abs data",
                                         "short code",
                                         "short ROM data",
                                         "short data",
                                         "normal code",
                                         "normal ROM data",
                                         "normal data",
                                         "section containment",
                                         "common data section",
                                         "common data section",
                                         "short common/err ck",
                                         "remapping of memory",
                                         "common short/reloc"};
    // Keeps the null entry at 0 from reaching the std::string constructor. The bound must change
    // along with the table.
    if (type >= 1 && type <= 18) return kTypes[type];
    return "<UNDEFINED>";
}

// The first binding decides the text, except under placement 9, where the first binding of type 1
// to 6 is preferred: types 12 and 2 then give "absolute ROM data" instead of "normal data".
std::string OmContext::segment_type_text(const OmSegment* segment) const {
    if (!segment) return "<UNDEFINED>";
    if (segment->is_copy) return "* segment copy *    ";
    auto type_of = [](const OmBinding* b) {
        const OmSection* s = b->module ? b->module->section(b->section) : nullptr;
        // Type 0 stands for a missing module or section and ends up as <UNDEFINED>.
        return s ? s->type : 0;
    };
    // Must come before the front() call below, which is undefined on an empty list.
    if (segment->bindings.empty()) return "<UNDEFINED>";
    if (segment->placement == 9) {
        for (auto& b : segment->bindings) {
            int t = type_of(b.get());
            if (t >= 1 && t <= 6) return section_type_text(t);
        }
    }
    return section_type_text(type_of(segment->bindings.front().get()));
}

}  // namespace velmora::objlib
