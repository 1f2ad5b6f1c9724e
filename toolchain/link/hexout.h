// The linker's text outputs: Motorola S-records and Intel hex (16-bit or with
// extended linear address records, optionally a padded ROM image), and the
// OUTPUT CHECKSUM report of every output.
//
// Both text writers run one data pass: each linked module's data part is read
// again and relocated by the object-module library, which hands the located
// bytes back run by run; every run becomes records of the format being
// written. Intel hex records are kept in memory as bytes with their address
// and space, then sorted by address and re-cut to the hex record length: no
// record is made text before its place is known. (While the records come in
// the order of their addresses, as they do when the modules lie one after
// another, their place is known as they come: a thread of the writer's
// makes their lines meanwhile, and the first record out of order has what
// it made thrown away and the records sorted as before.) (Records handed to a stream
// of their own go to it as text, runs of records behind a marker line naming
// their space; such a file is sorted the same way.) A writer that cannot
// finish removes what it made and ends the link with a failure, so a
// half-written or unsorted file is never left behind under an output's name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "link.h"

namespace velmora::link {

// An output file written beside its final name and renamed over it only when
// every byte went out; until then an existing file of that name stays as it
// was, and an unfinished one (a failed write, a link that ends early) is
// removed when the object goes away.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // False when the file cannot be created.
    bool create(const std::string& name);
    std::FILE* get() const { return file_; }
    const std::string& name() const { return name_; }
    // Flushes, closes and renames; false (file removed) on any write error.
    bool commit();
    void discard();

private:
    std::FILE* file_ = nullptr;
    std::string name_, temp_;
    // The stream's buffer: outputs are megabytes, written in large pieces
    // rather than a system call every few kilobytes.
    std::unique_ptr<char[]> buffer_;
};

// Record kinds the writers hand with every run of data.
enum OutputKind : int {
    kSrecHeader = 100,
    kSrecData = 101,
    kSrecEnd = 107,
    kHexData = 700,
    kHexEnd = 701,
};

// One Intel hex record waiting to be sorted.
struct HexRecordEntry {
    uint32_t address = 0;  // with the upper 16 bits of the last type-4 record
    uint8_t count = 0;
    long data_position = 0;  // where its data are: text in a file, bytes in memory
    uint8_t type = 0;
    uint32_t space_marker = 0;
};

// Where the sorted writers find a record's contents.
class HexRecordSource {
public:
    virtual ~HexRecordSource() = default;
    // The record's data bytes; false when they cannot be had.
    virtual bool data(const HexRecordEntry& e, std::vector<uint8_t>& out) = 0;
    // The record's data bytes (its count of them) where they lie in memory
    // as they are, or null: then `data` gives them.
    virtual const uint8_t* bytes_at(const HexRecordEntry&) { return nullptr; }
    // The text after a record's type field (data and checksum, line end
    // included), for records other than data records.
    virtual bool rest(const HexRecordEntry& e, std::string& out) = 0;
};

// Data records kept in memory: their entries, and their bytes one after
// another.
struct HexRecordStore {
    std::vector<HexRecordEntry> entries;
    std::vector<uint8_t> bytes;
};

class HexLineWriter;

class TextOutput {
public:
    explicit TextOutput(LinkContext& link) : link_(link) {}

    // The writers, called in this order at the end of a link; each does
    // nothing when its format is off.
    void write_srecords();
    void write_intel_hex();
    // The OUTPUT CHECKSUM section (map and console).
    void write_output_checksums(std::ostream& out) const;

    // Every linked module's data part through the library's output hook;
    // the runs go to `hook` when one is given, else to the text records.
    void data_pass(const std::function<void(const DataRun&)>& hook = {});
    // The hook: one run of located bytes.
    void output_data_callback(const DataRun& run);
    // The records of one run, written to the run's stream.
    void write_output_record(const DataRun& run);
    // Sorts the temporary hex file into the hex file; false when the final
    // file could not be written from sorted records.
    bool sort_hex_file(const std::string& temp_name, const std::string& hex_name);

    // The three output sums: Intel hex, S-records, IEEE 695 absolute.
    uint32_t intel_checksum = 0, srec_checksum = 0, ieee_checksum = 0;

    // The S0 header text of a module: name, version and processor in 30
    // characters.
    static std::string srecord_header_text(const OmModule& first);

private:
    struct Stream {
        std::FILE* file = nullptr;
        bool failed = false;
    };
    void put(std::FILE* f, const std::string& text);
    void put(std::FILE* f, const char* text, size_t n);
    void put_hex_byte(std::string& out, uint8_t b);
    void put_data_bytes(std::string& out, const uint8_t* bytes, size_t n, uint32_t& sum);
    void write_srecord_run(const DataRun& run, size_t n);
    void write_hex_run(const DataRun& run, size_t n);
    void write_pending_hex();
    void write_hex_data_record(std::FILE* f, uint32_t address, const uint8_t* bytes, size_t n);
    void put_upper_address(std::FILE* f, uint32_t address);
    void put_marker(std::FILE* f, const objlib::OmSpace* space);
    bool read_hex_records(std::FILE* f, std::vector<HexRecordEntry>& entries);
    // Sorts the entries by address (records of one address stay in the
    // order they were made) and writes them, cut or padded, into `file`,
    // which is then kept; false when that fails.
    bool write_sorted_records(HexRecordSource& source, std::vector<HexRecordEntry>& entries, OutputFile& file,
                              const std::string& hex_name);
    // The sorted hex file: created (warning 51 when it cannot be), its
    // record size, and the end record written and the file kept (warning
    // 41 on a write error).
    bool open_sorted_output(OutputFile& file, const std::string& hex_name);
    uint32_t sorted_record_size() const;
    bool close_sorted_output(OutputFile& file, const std::string& hex_name);
    bool write_sorted_hex(HexRecordSource& source, std::vector<HexRecordEntry>& entries, OutputFile& file,
                          const std::string& hex_name);
    bool write_padded_hex(HexRecordSource& source, std::vector<HexRecordEntry>& entries, OutputFile& file,
                          const std::string& hex_name);
    // Output failure: the file goes, the link fails.
    [[noreturn]] void fail_output(const std::string& name, int warning_index);
    uint32_t mau_bytes() const;

    LinkContext& link_;
    uint8_t record_sum_ = 0;
    bool write_error_ = false;
    // Intel hex pending record.
    std::vector<uint8_t> pending_;
    uint32_t pending_start_ = 0, pending_last_ = 0;
    std::FILE* pending_file_ = nullptr;
    int pending_bit_ = 7;
    bool marker_written_ = false;
    const objlib::OmSpace* last_marker_ = nullptr;
    uint16_t last_upper_ = 0;
    bool intel16_warned_ = false;
    // Where the Intel hex data records of the data pass go (null: to the
    // run's stream as text).
    HexRecordStore* kept_ = nullptr;
    // The writer of the kept records' lines while they come in address
    // order (null when there is none).
    HexLineWriter* lines_ = nullptr;
};

// Helpers of the text formats, shared with the tests.
std::string hex_record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data);
// The same line added to the end of `out`.
void append_hex_record(std::string& out, uint8_t type, uint16_t address, const uint8_t* data, size_t n);
// The length of such a line of n data bytes.
constexpr size_t hex_record_length(size_t n) { return 1 + 2 * (4 + n + 1) + 1; }
// The same line written at `p`, which has room for hex_record_length(n)
// characters; the place after it.
char* format_hex_record(char* p, uint8_t type, uint16_t address, const uint8_t* data, size_t n);

}  // namespace velmora::link
