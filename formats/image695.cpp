// IEEE 695 absolute image reader; see image695.h.
#include "image695.h"

#include <algorithm>
#include <vector>

#include "ieee695.h"

using namespace velmora::formats::ieee695;

namespace {

std::string format(const char* text, const std::string& fileName, uint32_t location) {
    std::string out = text;
    auto pos = out.find("%s");
    if (pos != std::string::npos) out.replace(pos, 2, fileName);
    pos = out.find("%d");
    if (pos != std::string::npos) out.replace(pos, 2, std::to_string(location));
    return out;
}

}  // namespace

IeeeAbsFile::IeeeAbsFile(const std::string& fileName) : m_fileName(fileName) {
    m_in.open(fileName, std::ios::in | std::ios::binary);
    if (!m_in.is_open()) {
        m_errorText = format("Unable to open %s", fileName, 0);
        return;
    }
    m_in.seekg(0, std::ios::end);
    auto end = m_in.tellg();
    m_fileSize = end < 0 ? 0 : static_cast<uint32_t>(std::min<std::streamoff>(end, 0xFFFFFFFF));
    m_in.seekg(0, std::ios::beg);
}

int IeeeAbsFile::fail(int result, const char* text) {
    m_errorText = format(text, m_fileName, 0);
    return result;
}

int IeeeAbsFile::failAt(int result, const char* text, uint32_t location) {
    m_errorText = format(text, m_fileName, location);
    return result;
}

void IeeeAbsFile::seekTo(uint32_t offset) {
    m_in.clear();
    m_in.seekg(offset, std::ios::beg);
    m_position = offset;
}

int IeeeAbsFile::readByte(uint8_t& b) {
    int c = m_in.get();
    if (c == std::char_traits<char>::eof()) {
        if (m_in.eof()) return EndOfData;
        return fail(ReadError, "Error reading file %s");
    }
    b = static_cast<uint8_t>(c);
    ++m_position;
    return Ok;
}

void IeeeAbsFile::putBack() {
    if (m_position > 0) seekTo(m_position - 1);
}

int IeeeAbsFile::expectByte(uint8_t value) {
    uint8_t b = 0;
    if (int r = readByte(b)) return r;
    if (b != value) return failAt(BadRecord, "Invalid or unsupported record in file %s at location %d", m_position - 1);
    return Ok;
}

int IeeeAbsFile::readNumber(uint32_t& value) {
    uint8_t b = 0;
    if (int r = readByte(b)) return r;
    int r = Ok;
    auto next = nextByte(r);
    switch (decodeNumber(b, next, value)) {
        case Item::Ok: return Ok;
        case Item::TooLong: return fail(NumberTooLarge, "Number exceeds 32-bits in file %s");
        default: return r;
    }
}

int IeeeAbsFile::readString(std::string& text) {
    uint8_t b = 0;
    if (int r = readByte(b)) return r;
    int r = Ok;
    auto next = nextByte(r);
    uint32_t length = 0;
    switch (decodeNameLength(b, next, length)) {
        case Item::Ok: break;
        case Item::NotAName: return fail(BadString, "Bad string in file %s");
        default: return r;
    }
    text.clear();
    for (uint32_t i = 0; i < length; ++i) {
        if (int r = readByte(b)) return r;
        text.push_back(static_cast<char>(b));
    }
    return Ok;
}

uint32_t IeeeAbsFile::partEnd(uint32_t offset) const {
    uint32_t end = 0xFFFFFFFF;
    for (uint32_t p : m_partOffset)
        if (p > offset) end = std::min(end, p);
    return end;
}

uint32_t IeeeAbsFile::dataLimit() const { return std::min(m_dataEnd, m_fileSize); }

int IeeeAbsFile::readAddressDescriptor() {
    if (int r = expectByte(kAD)) return r;
    uint32_t unitsPerAddress = 0;
    if (int r = readNumber(m_bitsPerMau)) return r;
    if (int r = readNumber(unitsPerAddress)) return r;
    uint8_t order = 0;
    if (int r = readByte(order)) return r;
    if (order == letter('L')) m_bigEndian = false;
    else if (order == letter('M')) m_bigEndian = true;
    else putBack();
    return Ok;
}

int IeeeAbsFile::readPartOffsets() {
    for (uint32_t i = 0; i < 8; ++i) {
        if (int r = expectByte(kAS)) return r;
        if (int r = expectByte(letter('W'))) return r;
        if (int r = expectByte(static_cast<uint8_t>(i))) return r;
        if (int r = readNumber(m_partOffset[i])) return r;
    }
    return Ok;
}

int IeeeAbsFile::readSections() {
    if (m_partOffset[2] == 0) return Ok;
    seekTo(m_partOffset[2]);
    const uint32_t end = std::min(partEnd(m_partOffset[2]), m_fileSize);
    while (m_position < end) {
        uint32_t index = 0, n1 = 0, n2 = 0, n3 = 0, check = 0, value = 0;
        std::string name;
        uint8_t b = 0;
        if (int r = expectByte(kST)) return r;
        if (int r = readNumber(index)) return r;
        if (index > 255)
            return failAt(BadRecord, "Index out of range in ST record in file %s at location %d", m_position - 1);
        if (int r = expectByte(letter('A'))) return r;
        if (int r = expectByte(letter('S'))) return r;
        if (int r = readByte(b)) return r;
        if (b != letter('P') && b != letter('R'))
            return failAt(BadRecord, "Invalid ST record in file %s at location %d", m_position - 1);
        if (int r = readString(name)) return r;
        for (uint32_t* n : {&n1, &n2, &n3})
            if (int r = readNumber(*n)) return r;
        m_sections[index].kind = static_cast<uint8_t>(n3 & 0xFF);

        if (int r = expectByte(kAS)) return r;
        if (int r = expectByte(letter('L'))) return r;
        if (int r = readNumber(check)) return r;
        if (check != index) return failAt(BadRecord, "Invalid ASL record in file %s at location %d", m_position - 1);
        if (int r = readNumber(value)) return r;  // base address, not needed for loading

        if (int r = expectByte(kAS)) return r;
        if (int r = expectByte(letter('F'))) return r;
        if (int r = readNumber(check)) return r;
        if (check != index) return failAt(BadRecord, "Invalid ASF record in file %s at location %d", m_position - 1);
        if (int r = readNumber(value)) return r;
        const int32_t factor = static_cast<int32_t>(value);
        m_sections[index].mauBits = factor >= 1 ? m_bitsPerMau / static_cast<uint32_t>(factor)
                                                : static_cast<uint32_t>(-int64_t(factor) * m_bitsPerMau);
    }
    return Ok;
}

int IeeeAbsFile::readHeader() {
    if (!m_in.is_open()) return fail(ReadError, "Unable to open %s");
    m_headerRead = false;
    seekTo(0);
    if (expectByte(kMB) != Ok) return fail(InvalidHeader, "Invalid header in file %s");
    std::string processor, module;
    int r = readString(processor);
    if (r == Ok) r = readString(module);
    if (r == Ok) r = readAddressDescriptor();
    if (r == Ok) r = readPartOffsets();
    if (r == Ok) r = readSections();
    // A header cut short by the end of the file is no end of the data.
    if (r == EndOfData) return fail(InvalidHeader, "Invalid header in file %s");
    if (r != Ok) return r;
    m_dataEnd = partEnd(m_partOffset[5]);
    seekTo(0);
    m_headerRead = true;
    return Ok;
}

int IeeeAbsFile::readTrailer() {
    if (m_partOffset[6] == 0) return Ok;
    seekTo(m_partOffset[6]);
    if (int r = expectByte(kAS)) return r == EndOfData ? fail(BadRecord, "Bad record in file %s") : r;
    if (int r = expectByte(letter('G'))) return r == EndOfData ? fail(BadRecord, "Bad record in file %s") : r;
    // The execution start address: "(" number [number] ")" or number [number].
    // It is checked for form only.
    auto malformed = [this] { return fail(BadRecord, "Bad record in file %s"); };
    uint32_t value = 0;
    uint8_t b = 0;
    if (readByte(b) != Ok) return malformed();
    if (b == kOpenUnchecked) {
        if (readNumber(value) != Ok) return malformed();
        if (readByte(b) != Ok) return malformed();
        if (b != kCloseUnchecked) {
            putBack();
            if (readNumber(value) != Ok || expectByte(kCloseUnchecked) != Ok) return malformed();
        }
        return Ok;
    }
    putBack();
    if (readNumber(value) != Ok) return malformed();
    int r = readByte(b);
    if (r == EndOfData) return Ok;
    if (r != Ok) return r;
    putBack();
    if (isNumberStart(b) && readNumber(value) != Ok) return malformed();
    return Ok;
}

int IeeeAbsFile::checkModuleEnd() {
    if (m_partOffset[7] == 0) return fail(ReadError, "Error reading file %s");
    seekTo(m_partOffset[7]);
    int r = expectByte(kME);
    return r == EndOfData ? fail(BadRecord, "Bad record in file %s") : r;
}

// Gives bytes of the current load record to the block and decides whether
// the block ends. Answers -1 when reading should go on.
int IeeeAbsFile::loadBytes(uint8_t* buffer, uint32_t& length, int capacity, uint32_t split1, uint32_t split2) {
    if (capacity > 0 && length >= uint32_t(capacity)) return Ok;
    uint32_t take = m_loadRemaining;
    for (uint32_t h : {split1, split2}) {
        // The block may run to a split address but not past it.
        if (h != 0 && h >= m_currentAddress && uint64_t(h) < uint64_t(m_currentAddress) + take - 1)
            take = h - m_currentAddress + 1;
    }
    if (capacity > 0) take = std::min(take, uint32_t(capacity) - length);
    if (buffer && capacity > 0) {
        m_in.read(reinterpret_cast<char*>(buffer + length), take);
        if (static_cast<uint32_t>(m_in.gcount()) != take) return fail(BadRecord, "Bad record in file %s");
        m_position += take;
    } else {
        seekTo(m_position + take);
    }
    length += take;
    m_currentAddress += take;
    m_loadRemaining -= take;
    if (m_loadRemaining == 0) {
        if (m_repeatCount >= 2) {
            --m_repeatCount;
            seekTo(m_recordStart);
        } else {
            m_repeatCount = 0;
        }
    }
    const bool endsAtSplit =
        (split1 != 0 && m_currentAddress - 1 == split1) || (split2 != 0 && m_currentAddress - 1 == split2);
    if (m_position < m_dataEnd) {
        if (m_loadRemaining > 0 || capacity <= 0 || length >= uint32_t(capacity) || endsAtSplit) return Ok;
        return -1;
    }
    // The data part is used up: the file must still end in order.
    if (int r = readTrailer()) return r;
    int r = checkModuleEnd();
    if (r == Ok) m_ended = true;
    return r;
}

int IeeeAbsFile::readBlock(uint8_t& sectionKind, uint32_t& start, uint8_t* buffer, uint32_t& length, int capacity,
                           uint32_t split1, uint32_t split2) {
    sectionKind = m_sections[m_currentSection].kind;
    length = 0;
    if (!m_in.is_open()) return fail(ReadError, "Unable to open %s");
    if (!m_headerRead) {
        if (int r = readHeader()) return r;
    }
    if (m_ended || m_partOffset[5] == 0 || m_position >= m_dataEnd) {
        m_ended = true;
        return EndOfData;
    }
    if (m_position < m_partOffset[5]) {
        m_loadRemaining = 0;
        m_repeatCount = 0;
        seekTo(m_partOffset[5]);
    }
    // Inside a record the end of the file means the record was cut short.
    auto inRecord = [this](int r) { return r == EndOfData ? fail(BadRecord, "Bad record in file %s") : r; };
    auto sectionIndex = [&](uint32_t& index) {
        if (int r = readNumber(index)) return inRecord(r);
        if (index > 255) return fail(BadRecord, "Bad record in file %s");
        return int(Ok);
    };
    for (;;) {
        if (m_loadRemaining > 0) {
            if (length == 0) start = m_currentAddress;
            int r = loadBytes(buffer, length, capacity, split1, split2);
            if (r >= 0) return r;
            continue;
        }
        m_recordStart = m_position;
        uint8_t b = 0;
        int r = readByte(b);
        if (r == EndOfData) {
            // The data part was the last part: the file's end ends the data.
            if (length > 0) return Ok;
            m_ended = true;
            return EndOfData;
        }
        if (r) return r;
        switch (b) {
            case kAS: {
                uint8_t c = 0;
                if ((r = readByte(c))) return inRecord(r);
                if (c == letter('R') || c == letter('W')) return UnsupportedRecord;
                if (c != letter('P')) return BadRecord;
                uint32_t index = 0, address = 0;
                if ((r = sectionIndex(index))) return r;
                if ((r = readNumber(address))) return inRecord(r);
                const bool moves = index != m_currentSection || address != m_currentAddress;
                m_currentSection = index;
                m_currentAddress = address;
                if (length > 0 && moves) return Ok;
                sectionKind = m_sections[index].kind;
                break;
            }
            case kIR: return fail(UnsupportedRecord, "Unsupported record (IR) in file %s");
            case kLR: return fail(UnsupportedRecord, "Unsupported record (LR) in file %s");
            case kLT: return fail(UnsupportedRecord, "Unsupported record (LT) in file %s");
            case kSB: {
                uint32_t index = 0;
                if ((r = sectionIndex(index))) return r;
                if (index != m_currentSection) {
                    m_currentSection = index;
                    if (length > 0) return Ok;
                    sectionKind = m_sections[index].kind;
                }
                break;
            }
            case kST: return Ok;
            case kLD: {
                uint32_t units = 0;
                if ((r = readNumber(units))) return inRecord(r);
                const uint64_t bytes = uint64_t(units) * m_sections[m_currentSection].mauBits / 8;
                // The counts come from the file: a record must lie within the data
                // part, and its repeats within the 32-bit address space.
                const uint64_t times = m_repeatCount >= 2 ? m_repeatCount : 1;
                if (m_position + bytes > dataLimit() ||
                    uint64_t(m_currentAddress) + bytes * times > (uint64_t(1) << 32))
                    return fail(BadRecord, "Bad record in file %s");
                if (bytes == 0) {
                    m_repeatCount = 0;  // repeating nothing gives nothing
                    break;
                }
                m_loadRemaining = static_cast<uint32_t>(bytes);
                continue;  // the bytes are taken at the top of the loop
            }
            case kCS: {
                uint32_t ignored = 0;
                if ((r = readNumber(ignored))) return inRecord(r);
                break;
            }
            case kCR: break;
            case kRE:
                if ((r = readNumber(m_repeatCount))) return inRecord(r);
                break;
            default: return fail(BadRecord, "Bad record in file %s");
        }
        if (m_position >= m_dataEnd) return Ok;
    }
}

bool IeeeAbsFile::getAddressRange(uint32_t& lowest, uint32_t& highest, uint8_t sectionKind) {
    const PassState kept{m_position,    m_currentAddress, m_loadRemaining, m_repeatCount,
                         m_recordStart, m_currentSection, m_ended};
    if (m_headerRead) seekTo(m_partOffset[5]);
    m_loadRemaining = 0;
    m_repeatCount = 0;
    m_ended = false;
    uint32_t low = 0xFFFFFFFF, high = 0;
    bool found = false, readable = true;
    for (;;) {
        uint8_t kind = 0;
        uint32_t start = 0, length = 0;
        int r = readBlock(kind, start, nullptr, length, 0);
        if (r == EndOfData) break;
        if (r != Ok) {
            readable = false;
            break;
        }
        if (length > 0 && (sectionKind == 255 || kind == sectionKind)) {
            found = true;
            low = std::min(low, start);
            high = std::max(high, start + length - 1);
        }
    }
    // The pass in progress goes on where it was whatever this one met: a
    // caller that reads blocks and asks between them must not start over.
    m_currentAddress = kept.currentAddress;
    m_loadRemaining = kept.loadRemaining;
    m_repeatCount = kept.repeatCount;
    m_recordStart = kept.recordStart;
    m_currentSection = kept.currentSection;
    m_ended = kept.ended;
    seekTo(kept.position);
    if (!readable || !found) return false;
    lowest = low;
    highest = high;
    return true;
}

int IeeeAbsFile::progressPercent() const {
    const uint32_t dataStart = m_partOffset[5];
    if (!m_headerRead) return 0;
    if (dataStart == 0) return m_ended ? 100 : 0;
    if (m_position <= dataStart) return 0;
    const uint32_t end = dataLimit();
    if (m_position >= end || end <= dataStart) return 100;
    return static_cast<int>(uint64_t(m_position - dataStart) * 100 / (end - dataStart));
}

bool IeeeAbsFile::checksum(uint32_t& sum) { return checksumOfFile(m_fileName, sum); }

bool IeeeAbsFile::checksumOfFile(const std::string& fileName, uint32_t& sum) {
    IeeeAbsFile file(fileName);
    std::vector<uint8_t> buffer(1024);
    uint32_t total = 0;
    for (;;) {
        uint8_t kind = 0;
        uint32_t start = 0, length = 0;
        int r = file.readBlock(kind, start, buffer.data(), length, 1024);
        if (r != Ok) {
            // Only a file read to its end has a checksum.
            if (r != EndOfData) return false;
            break;
        }
        for (uint32_t i = 0; i < length; ++i) total += buffer[i];
    }
    sum = total;
    return true;
}
