// Intel hex and Motorola S-record lines: the fields of one record.
//
// Both formats are text lines of hexadecimal fields: Intel hex
// ":ccaaaatt<data>ss" (count, 16-bit address, type, data, checksum: the
// two's complement of the sum of the bytes before it), S-records
// "Stcc<address><data>ss" (type digit, count of the bytes after it, an
// address of 2, 3 or 4 bytes by type, data, checksum: the one's complement of
// the sum of the bytes after the type). Every reader of these files (the
// IDE's image readers, simrun through them, the simulator's loader) cuts its
// lines into fields here; what a reader does with a record, and what it
// says of one that is wrong, stays with the reader.
//
// The readers of whole records take any character as a digit: '0'-'9' as
// such, any other as its upper-case code less 55, so that 'A'-'F' are 10-15
// and other characters give other values, which the checksum usually
// catches. Where the readers differ, a form names the difference.
//
// The readers of the leading fields alone (the linker's sorted output, over
// its own temporary file, and the debugger's memory loader), which take the
// data as text of their own and judge no checksum, take only hexadecimal
// digits: decodeIntelHexHead below.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora::formats {

// How the digits of a field make its value.
enum class HexFields {
    Bytes,   // each pair of digits is a byte, digit * 16 + digit cut to 8 bits
    Digits,  // each digit, cut to 8 bits, is shifted into the field by 4 bits
};

// Every form reads the fields a line's count asks for and nothing after
// them: a line shorter than its count is no record, one with more
// characters (trailing blanks, say) is the record its fields make.
struct HexRecordForm {
    HexFields fields = HexFields::Bytes;
    bool countRecords = true;  // S5 lines (a count of the records before) are records
};

// The form of the IDE's image readers, and of the simulator's loader.
inline constexpr HexRecordForm kImageReaderForm{HexFields::Bytes, true};
inline constexpr HexRecordForm kSimulatorLoaderForm{HexFields::Digits, false};

struct HexRecord {
    std::string_view type;      // Intel hex: the two characters of the type field; S: the type digit
    uint32_t typeValue = 0;     // Intel hex: the type field's value
    uint32_t count = 0;         // the count field
    uint32_t address = 0;       // the address field
    std::vector<uint8_t> data;  // the data bytes
    uint32_t recorded = 0;      // the checksum field
    uint32_t computed = 0;      // the checksum of the fields
    bool checksumOk() const { return recorded == computed; }
};

// The value of one digit as the readers take it (see above).
int hexRecordDigit(char c);

// Cuts an Intel hex line (without its line end) into the record; false
// when the line is no record of the form: it does not start with ':', or
// it is shorter than its count asks. The checksum is not judged here.
bool decodeIntelHexLine(std::string_view line, const HexRecordForm& form, HexRecord& record);
// The same for an S-record line: false also for a type that is none of
// S0-S3, S5 (with countRecords) and S7-S9.
bool decodeSRecordLine(std::string_view line, const HexRecordForm& form, HexRecord& record);

// The value of a hexadecimal digit ('0'-'9', 'A'-'F', 'a'-'f'), -1 for any
// other character code and for -1 (no character).
int strictHexDigit(int c);
// The value of the `digits` hexadecimal digits at `at`; false when the line
// is shorter or holds another character there.
bool strictHexField(std::string_view line, std::size_t at, std::size_t digits, uint32_t& value);

// The fields before an Intel hex record's data, in hexadecimal digits only.
struct IntelHexHead {
    uint32_t count = 0, address = 0, type = 0;
};
// Where an Intel hex line's data starts.
inline constexpr std::size_t kIntelHexDataAt = 9;
// Count, address and type of an Intel hex line; false when the line is
// shorter than them or one of their characters is no hexadecimal digit.
// The first character (the ':') is not looked at: a reader that needs it
// judges it, and what it does with other lines, itself. Nothing after the
// type is read.
bool decodeIntelHexHead(std::string_view line, IntelHexHead& head);
// The 16-bit value an extended address record (types 2 and 4) carries in
// its first two data bytes; false as for the head.
bool decodeIntelHexAddressValue(std::string_view line, uint32_t& value);

}  // namespace velmora::formats
