// Target memory filled with a value, saved to files and loaded from them.
//
// The memory window and the command language's memory commands fill a
// range of a memory space with one value, save a range to a file, or load a
// file into a range. Files come in three formats: text (hexadecimal values,
// blank-separated), binary (the units' bytes, most significant first) and
// Intel hex. Addresses and ranges count units of the space (its mauSize);
// an end address is inclusive.
//
// Target memory moves in pieces of at most 2048 units through the
// debugger's typed reads and writes at address texts, with a progress
// display of the prompt router that the user may cancel (the cancel is
// confirmed by the debugger's question). Every operation answers whether it
// did all it was asked: a range whose end lies below its start, a failed
// read or write, a refused block or an unreadable line answers false. A save
// is written to a temporary file beside the target file and renamed over
// it once done (also after a confirmed cancel), so a failed save leaves the
// old file as it was.
//
// The Debugger's static memory operations are these; the memory window and
// the command actions call them there.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// How the operations reach target memory: typed reads and writes of units
// of 8, 16 or 32 bits at an address text, value texts as the debugger's
// typed access writes them ("0A 7F ").
class MemoryUnitAccess {
public:
    virtual ~MemoryUnitAccess() = default;
    virtual bool readUnits(int unitBits, const std::string& addressText, std::string& valueText, unsigned count) = 0;
    virtual bool writeUnits(int unitBits, const std::string& addressText, const std::string& valueText,
                            unsigned count) = 0;
};

class MemoryFiles {
public:
    // Units moved per target access.
    static constexpr unsigned kPieceUnits = 2048;

    static bool fillMemory(int spaceId, const std::string& valueText, uint32_t start, uint32_t end);
    // The text file starts at firstColumn and wraps lines at lineWidth
    // columns (the memory window's row layout; the command language passes
    // 0 and 16).
    static bool saveMemoryText(int spaceId, const std::string& fileName, int firstColumn, int lineWidth, uint32_t start,
                               uint32_t end);
    static bool saveMemoryBinary(int spaceId, const std::string& fileName, uint32_t start, uint32_t end);
    static bool saveMemoryHex(int spaceId, const std::string& fileName, uint32_t start, uint32_t end);
    static bool loadMemoryText(int spaceId, const std::string& fileName, uint32_t start, uint32_t end);
    // An end of 0xFFFFFFFF (-1) loads up to the end of the file.
    static bool loadMemoryBinary(int spaceId, const std::string& fileName, uint32_t start, uint32_t end);
    // Only blocks from low to high are accepted: one that begins below low
    // is dropped, one that reaches above high ends the load with "Invalid
    // Address Range".
    static bool loadMemoryHex(int spaceId, const std::string& fileName, uint32_t low, uint32_t high);

    // --- for tests and benchmarks ---
    // The target access (null: the debugger's typed access).
    static void setAccess(MemoryUnitAccess* access);
    // The pause before the progress display closes, 500 ms unless set.
    static void setClosingPause(int milliseconds);
    // The question that confirms a cancel (null: the debugger's).
    static void setCancelQuestion(std::function<bool()> ask);
};
