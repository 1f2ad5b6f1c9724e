// Intel hex and S-record lines; see hexrecords.h.
#include "hexrecords.h"

#include <cctype>

namespace velmora::formats {

namespace {

// Reads without a length check, so callers test the line first; Bytes also needs an even digit
// count. The forms part on characters beyond 'F': "G1" (16, 1) is 0x01 as Bytes but 0x101 as
// Digits.
uint32_t field(std::string_view line, size_t at, size_t digits, HexFields fields) {
    uint32_t v = 0;
    if (fields == HexFields::Digits) {
        // A digit can be negative (a blank gives -23); the mask keeps its sign bits from
        // overwriting the digits already shifted in.
        for (size_t i = 0; i < digits; ++i) v = v << 4 | (uint32_t(hexRecordDigit(line[at + i])) & 0xFF);
        return v;
    }
    for (size_t i = 0; i < digits; i += 2)
        v = v << 8 | (uint32_t(hexRecordDigit(line[at + i]) * 16 + hexRecordDigit(line[at + i + 1])) & 0xFF);
    return v;
}

void readData(std::string_view line, size_t at, HexRecord& record, size_t count, HexFields fields) {
    record.data.resize(count);
    for (size_t i = 0; i < count; ++i) record.data[i] = uint8_t(field(line, at + 2 * i, 2, fields));
}

uint32_t dataSum(const HexRecord& record) {
    uint32_t sum = 0;
    for (uint8_t b : record.data) sum += b;
    return sum;
}

// Whether the line holds the fields its count asks for (what follows them
// is not read).
bool lengthFits(std::string_view line, size_t needed) { return line.size() >= needed; }

}  // namespace

int hexRecordDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // toupper is undefined for negative values other than EOF, hence the cast.
    return std::toupper(static_cast<unsigned char>(c)) - 55;
}

// For ":02001000A5C089" the bytes before the checksum add up to 0x177, and 0x100 - 0x77 gives
// 0x89, as recorded. On false the record may already be partly overwritten.
bool decodeIntelHexLine(std::string_view line, const HexRecordForm& form, HexRecord& record) {
    // ':', count (2), address (4), type (2), data (2 each), checksum (2).
    if (line.size() < 11 || line[0] != ':') return false;
    record.count = field(line, 1, 2, form.fields);
    if (!lengthFits(line, 11 + 2 * size_t(record.count))) return false;
    record.address = field(line, 3, 4, form.fields);
    // A view into the line, so the record's type is valid only as long as the line's characters
    // are.
    record.type = line.substr(7, 2);
    record.typeValue = field(line, 7, 2, form.fields);
    readData(line, 9, record, record.count, form.fields);
    record.recorded = field(line, 9 + 2 * size_t(record.count), 2, form.fields);
    const uint32_t sum =
        record.count + (record.address >> 8) + (record.address & 0xFF) + record.typeValue + dataSum(record);
    // The outer mask turns 0x100 into 0 when the sum's low byte is 0.
    record.computed = (0x100 - (sum & 0xFF)) & 0xFF;
    return true;
}

// For "S1051000A5C085" the count 5 is two address bytes, two data bytes and the checksum; the sum
// 0x17A inverted and cut to 8 bits is 0x85.
bool decodeSRecordLine(std::string_view line, const HexRecordForm& form, HexRecord& record) {
    if (line.size() < 2 || line[0] != 'S') return false;
    size_t addressBytes = 0;
    switch (line[1]) {
        case '0':
        case '1':
        case '9': addressBytes = 2; break;
        case '5': addressBytes = form.countRecords ? 2 : 0; break;
        case '2':
        case '8': addressBytes = 3; break;
        case '3':
        case '7': addressBytes = 4; break;
        default: break;
    }
    // Zero address bytes marks a type that is refused, S5 without countRecords among them.
    if (addressBytes == 0 || line.size() < 4) return false;
    record.count = field(line, 2, 2, form.fields);
    // The count covers the address, the data and the checksum.
    if (record.count < addressBytes + 1 || !lengthFits(line, 4 + 2 * size_t(record.count))) return false;
    record.type = line.substr(1, 1);
    record.typeValue = uint32_t(line[1] - '0');
    record.address = field(line, 4, 2 * addressBytes, form.fields);
    const size_t dataAt = 4 + 2 * addressBytes;
    // Cannot wrap below zero, because the count was checked to cover the address and the checksum.
    const size_t dataCount = record.count - addressBytes - 1;
    readData(line, dataAt, record, dataCount, form.fields);
    record.recorded = field(line, dataAt + 2 * dataCount, 2, form.fields);
    const uint32_t a = record.address;
    const uint32_t sum =
        record.count + (a >> 24) + ((a >> 16) & 0xFF) + ((a >> 8) & 0xFF) + (a & 0xFF) + dataSum(record);
    record.computed = ~sum & 0xFF;
    return true;
}

int strictHexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool strictHexField(std::string_view line, size_t at, size_t digits, uint32_t& value) {
    // Testing the start first keeps the subtraction from wrapping, and no sum of the two can
    // overflow.
    if (at > line.size() || digits > line.size() - at) return false;
    uint32_t v = 0;
    for (size_t i = at; i < at + digits; ++i) {
        const int d = strictHexDigit(line[i]);
        if (d < 0) return false;
        v = v << 4 | uint32_t(d);
    }
    value = v;
    return true;
}

// Stops at the first bad field, so on false the fields before it are already set in head.
bool decodeIntelHexHead(std::string_view line, IntelHexHead& head) {
    // ':', count (2), address (4), type (2).
    return strictHexField(line, 1, 2, head.count) && strictHexField(line, 3, 4, head.address) &&
           strictHexField(line, 7, 2, head.type);
}

// Does not check the record's type or count; the caller must. ":020000040800F2" gives 0x0800.
bool decodeIntelHexAddressValue(std::string_view line, uint32_t& value) {
    return strictHexField(line, kIntelHexDataAt, 4, value);
}

}  // namespace velmora::formats
