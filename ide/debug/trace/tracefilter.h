// TraceFilter: a view of the trace, turning the frame buffer of the trace
// data into a table of text: columns with display widths, and rows of cell
// texts in column order. Each emulator has three views ("raw", "disasm",
// "unfiltered"; tracefilters.h); the trace window shows the table and the
// trace text file writes it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using TraceRow = std::vector<std::string>;
using TraceRows = std::vector<TraceRow>;
using TraceBytes = std::vector<std::uint8_t>;

// A width below 1 lets the trace window use the name's length.
struct TraceColumn {
    std::string name;
    int width = 0;
};

// A raw view's column and the frame field it shows.
struct RawTraceColumn {
    std::string name;
    int width = 0;
    int bitOffset = 0;
    int bitWidth = 0;
};

class TraceFilter {
public:
    virtual ~TraceFilter() = default;
    virtual std::string getName() const = 0;
    virtual void getColumns(std::vector<TraceColumn>& columns) const = 0;
    // Replaces rows with the table of the whole buffer; the frame fields
    // named in blank are set to 0 in each frame copy first (the Pella views
    // only). False on failure, the rows built so far left in place.
    virtual bool getRows(TraceRows& rows, const TraceBytes& buffer, const std::vector<std::string>& blank) = 0;
    // The column the rows come ordered by (0 when there is none).
    virtual int getSortColumn() const = 0;
    // The column of instruction addresses, -1 when there is none.
    virtual int getPcColumn() const = 0;
    virtual std::uint32_t addressFromCell(const std::string& cell) const = 0;
    // The column of time stamps, -1 when there is none.
    virtual int getTimestampColumn() const = 0;
    virtual bool isSortable() const = 0;
};

// Shared pieces of the views.
namespace tracefilter {

// The index of the first column named exactly name, -1 when none.
int columnIndex(const std::vector<TraceColumn>& columns, const std::string& name);
int columnIndex(const std::vector<RawTraceColumn>& columns, const std::string& name);
// The printf format "%0<digits>X".
std::string hexFormat(int digits);
// value in upper-case hexadecimal, zero-padded to digits (as hexFormat's
// format prints it).
std::string hexText(std::uint32_t value, int digits);
// The current target's clock (value 2091), 0 when there is none.
int targetFrequency();
// The address of an address text (Debugger::parseAddress), 0 when it cannot
// be read.
std::uint32_t parseAddressCell(const std::string& cell);

// The (offset, width) of the frame fields named to blank, from the trace
// data's prototype frame; none when the list is empty or there is no
// prototype. An unknown name gives (0, 0), which fails at the first frame.
std::vector<std::pair<int, int>> blankFields(const std::vector<std::string>& names);
void blankFrame(TraceBytes& frame, const std::vector<std::pair<int, int>>& fields);

// The microseconds of a time-stamp difference at the target frequency.
inline double stampMicroseconds(std::uint32_t difference, unsigned frequency) {
    return static_cast<double>(difference) * 1000000.0 / (static_cast<double>(frequency) * 0.5);
}

}  // namespace tracefilter
