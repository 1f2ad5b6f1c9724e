// The trace frames of the two in-circuit emulators: the Tirra emulator
// (CPU family 0) records 8-byte frames, the Pella emulator (family 2)
// 16-byte frames. Each layout maps a field name to its (bit offset, width)
// in the bit numbering of TraceUtils; the tables in traceframe.cpp are the
// one definition of both formats, which the trigger events, the filters and
// the trace data all find fields in by name.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

using TraceFieldBits = std::pair<int, int>;  // bit offset, width

class ITraceFrame {
public:
    virtual ~ITraceFrame() = default;
    virtual int frameSize() const = 0;
    // (0, 0) when the layout has no field of the name; names are found
    // ignoring letter case.
    virtual TraceFieldBits fieldBits(const std::string& name) const = 0;
    virtual bool hasField(const std::string& name) const = 0;
};

// A layout's field table, shared by both classes.
class TraceFrameLayout : public ITraceFrame {
public:
    struct Field {
        const char* name;
        int bitOffset;
        int width;
    };
    TraceFieldBits fieldBits(const std::string& name) const override;
    bool hasField(const std::string& name) const override;

protected:
    TraceFrameLayout(const Field* fields, std::size_t count);

private:
    std::map<std::string, TraceFieldBits> m_fields;
};

class TirraIceTraceFrame : public TraceFrameLayout {
public:
    TirraIceTraceFrame();
    int frameSize() const override { return 8; }
};

class PellaIceTraceFrame : public TraceFrameLayout {
public:
    PellaIceTraceFrame();
    int frameSize() const override { return 16; }
};

// True when the frame's "timestampcontrol" (bits 18-19) is 3: its bytes 4-7
// hold a time stamp. Throws TraceUtils::Except for a frame under 3 bytes.
bool isTirraTimestampFrame(const std::vector<std::uint8_t>& frame);

// The layout of the current CPU family (0 Tirra, 2 Pella), owned by the
// caller; null for every other family, or when the core configuration
// cannot be made.
ITraceFrame* createTraceFrame();

// The current CPU family number (XCpuRegistry::getFamilyNumber), asked of
// the core configuration for the length of the call.
int currentTraceFamily();
