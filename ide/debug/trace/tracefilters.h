// The six views of the trace, three per emulator:
// - "unfiltered": one row per frame, the frame's bytes as hexadecimal text;
// - "disasm": one row per executed instruction (address, opcode bytes,
//   disassembled text, timing), disassembled through the debugger from the
//   target's memory as it reads now;
// - "raw": one row per bus-cycle frame, one column per frame field.
// Pella views read 16-byte frames, Tirra views 8-byte frames (traceframe.h).
#pragma once
#include <map>

#include "tracefilter.h"

class PellaIceFilterUnfiltered : public TraceFilter {
public:
    PellaIceFilterUnfiltered();
    std::string getName() const override;
    void getColumns(std::vector<TraceColumn>& columns) const override { columns = m_columns; }
    bool getRows(TraceRows& rows, const TraceBytes& buffer, const std::vector<std::string>& blank) override;
    int getSortColumn() const override { return 0; }
    int getPcColumn() const override { return 0; }
    std::uint32_t addressFromCell(const std::string& cell) const override;
    int getTimestampColumn() const override { return -1; }
    bool isSortable() const override { return true; }

private:
    std::vector<TraceColumn> m_columns;
};

class TirraIceFilterUnfiltered : public TraceFilter {
public:
    TirraIceFilterUnfiltered();
    std::string getName() const override;
    void getColumns(std::vector<TraceColumn>& columns) const override { columns = m_columns; }
    // The blanking list is ignored.
    bool getRows(TraceRows& rows, const TraceBytes& buffer, const std::vector<std::string>& blank) override;
    int getSortColumn() const override { return 0; }
    int getPcColumn() const override { return 0; }
    std::uint32_t addressFromCell(const std::string& cell) const override;
    int getTimestampColumn() const override { return -1; }
    bool isSortable() const override { return false; }

private:
    std::vector<TraceColumn> m_columns;
};

class PellaIceFilterDisasm : public TraceFilter {
public:
    PellaIceFilterDisasm();
    std::string getName() const override;
    void getColumns(std::vector<TraceColumn>& columns) const override { columns = m_columns; }
    bool getRows(TraceRows& rows, const TraceBytes& buffer, const std::vector<std::string>& blank) override;
    int getSortColumn() const override;
    int getPcColumn() const override;
    std::uint32_t addressFromCell(const std::string& cell) const override;
    int getTimestampColumn() const override { return getSortColumn(); }
    bool isSortable() const override { return true; }
    virtual int getTimeColumn() const;

    // One instruction's row: empty cells when the address cannot be
    // formatted or disassembled.
    void formatInstructionRow(TraceRow& row, std::uint32_t address, std::uint32_t clock, double time) const;

private:
    std::vector<TraceColumn> m_columns;
};

class TirraIceFilterDisasm : public TraceFilter {
public:
    TirraIceFilterDisasm();
    std::string getName() const override;
    void getColumns(std::vector<TraceColumn>& columns) const override { columns = m_columns; }
    // The blanking list is ignored.
    bool getRows(TraceRows& rows, const TraceBytes& buffer, const std::vector<std::string>& blank) override;
    int getSortColumn() const override;
    int getPcColumn() const override;
    std::uint32_t addressFromCell(const std::string& cell) const override;
    int getTimestampColumn() const override { return getSortColumn(); }
    bool isSortable() const override { return true; }

    void formatInstructionRow(TraceRow& row, std::uint32_t address, std::uint32_t clock) const;

private:
    std::vector<TraceColumn> m_columns;
};

class PellaIceFilterRaw : public TraceFilter {
public:
    PellaIceFilterRaw();
    std::string getName() const override;
    void getColumns(std::vector<TraceColumn>& columns) const override;
    // Rebuilds the columns first: they follow the CPU's ports and the
    // debug tool's register-bus access.
    bool getRows(TraceRows& rows, const TraceBytes& buffer, const std::vector<std::string>& blank) override;
    int getSortColumn() const override;
    int getPcColumn() const override;
    std::uint32_t addressFromCell(const std::string& cell) const override;
    int getTimestampColumn() const override;
    bool isSortable() const override { return true; }
    virtual int getTimeColumn() const;

    void buildColumns();
    const std::vector<RawTraceColumn>& rawColumns() const { return m_columns; }

private:
    std::vector<RawTraceColumn> m_columns;
    std::map<int, std::string> m_coreStateTexts;
};

class TirraIceFilterRaw : public TraceFilter {
public:
    TirraIceFilterRaw();
    std::string getName() const override;
    void getColumns(std::vector<TraceColumn>& columns) const override;
    // The blanking list is ignored; time-stamp frames get no row.
    bool getRows(TraceRows& rows, const TraceBytes& buffer, const std::vector<std::string>& blank) override;
    int getSortColumn() const override;
    int getPcColumn() const override;
    std::uint32_t addressFromCell(const std::string& cell) const override;
    int getTimestampColumn() const override;
    bool isSortable() const override { return true; }

    const std::vector<RawTraceColumn>& rawColumns() const { return m_columns; }

private:
    void buildColumns();

    std::vector<RawTraceColumn> m_columns;
    std::map<int, std::string> m_coreStateTexts;
};
