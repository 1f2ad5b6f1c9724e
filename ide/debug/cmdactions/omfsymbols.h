// The symbol report of LIST SYMBOLS: every symbol the debug information of
// the loaded program defines, read from its IEEE 695 load file again, on
// its own (the debugger's model is not used), grouped by kind: register
// variables, frame-based variables, static symbols by memory space and
// procedures, each with its module file and procedure.
//
// The reader walks two parts of the file: the section part (the sections'
// names and number bytes, which name the groups) and the debug part (one
// report entry per name record, its group and value from the attribute and
// value records that follow it, the module file and procedure from the
// open blocks; type definitions are checked and skipped). A damaged record
// stops the walk; the entries read before it are still reported, after the
// messages of the error flags that were set.
//
// Output goes, like every command output, to the Command page (each line
// one message) or, while the interpreter captures output, into its result
// text with CR LF line ends. Names from the file are always arguments of
// "%s", never part of a format.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora::cmdactions {

class OmfSymbolReport {
public:
    // Groups beyond the section indices.
    static constexpr int16_t kFrameGroup = 1025;
    static constexpr int16_t kRegisterGroup = 1026;
    static constexpr int kSectionSlots = 1024;
    static constexpr std::size_t kMostBlocks = 50;

    // Error flags of a read.
    enum Flag : uint32_t {
        kNoDebugInfo = 0x1,
        kBadRecord = 0x20,
        kBadString = 0x40,
        kBadSymbolIndex = 0x200,
        kNestingOverflow = 0x400,
        kBlockMismatch = 0x800,
        kBadTypeDefinition = 0x4000,
    };

    struct Entry {
        std::string name;
        int32_t kind = 0;             // the attribute that described it (19 as -19)
        uint32_t value = 0;           // the address of the value record
        int32_t frameOrRegister = 0;  // frame offset (1, 13) or register number (2, 14)
        int16_t group = 0;            // a section index, kFrameGroup or kRegisterGroup
        std::string file;             // the module file at the name record
        std::string procedure;        // "<name>G" or "<name>(L) " of the open function
    };

    // One output line (without its line end); error lines are the reader's
    // messages.
    using Sink = std::function<void(const std::string& line, bool error)>;

    // The load file to read (".lod" added to a name without an extension).
    explicit OmfSymbolReport(std::string fileName);

    // Where the lines go; by default the running interpreter's output.
    void setSink(Sink sink) { m_sink = std::move(sink); }

    // Reads the file into the entries; reports its failures. False when a
    // record failed or the file could not be read.
    bool readFile();
    // Reads and prints the report; an empty file name prints nothing.
    void writeReport();

    const std::vector<Entry>& entries() const { return m_entries; }
    uint32_t flags() const { return m_flags; }
    // The name of a section slot (empty when the slot is unused or unnamed).
    std::string sectionName(int index) const;

    // The entries in report order: by group, highest first, then by value,
    // highest first (ties in the order read).
    static void sortEntries(std::vector<Entry>& entries);

private:
    struct Section {
        bool used = false;
        std::string name;
        int8_t number = 0;
    };
    class Walk;

    void emit(const std::string& line, bool error);
    void reportFlags(long position);
    std::string headingOf(int16_t group, int line) const;
    std::string lineOf(const Entry& entry) const;

    std::string m_fileName;
    std::vector<Entry> m_entries;
    uint32_t m_flags = 0;
    std::vector<Section> m_sections;
    int m_highestSection = -1;
    Sink m_sink;
};

// LIST SYMBOLS on a load file.
void dumpOmfSymbols(const std::string& fileName);

}  // namespace velmora::cmdactions
