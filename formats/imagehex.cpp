// Intel hex and S-record image readers; see imagehex.h.
#include "imagehex.h"

#include <algorithm>

namespace vf = velmora::formats;

namespace {

constexpr size_t kHexLineMax = 524;
constexpr size_t kSRecordLineMax = 519;

enum class LineResult { Line, TooLong, EndOfFile };

// Reads one line of at most limit characters (a final CR dropped), counting
// the bytes taken from the file. A longer line is not read further.
LineResult readLine(std::ifstream& in, size_t limit, std::string& line, uint64_t& consumed) {
    line.clear();
    std::streambuf* sb = in.rdbuf();
    bool any = false;
    for (;;) {
        int c = sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            break;
        }
        any = true;
        ++consumed;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
        if (line.size() > limit + 1) return LineResult::TooLong;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > limit) return LineResult::TooLong;
    return any ? LineResult::Line : LineResult::EndOfFile;
}

std::string withFile(const char* format, const std::string& fileName) {
    std::string out = format;
    auto pos = out.find("%s");
    if (pos != std::string::npos) out.replace(pos, 2, fileName);
    return out;
}

uint32_t sizeOf(std::ifstream& in) {
    in.seekg(0, std::ios::end);
    auto end = in.tellg();
    in.seekg(0, std::ios::beg);
    return end < 0 ? 0 : static_cast<uint32_t>(end);
}

}  // namespace

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// ------------------------------------------------------- both readers

ImageRecordFile::ImageRecordFile(const std::string& fileName, ImageBlockGatherer::Fill fill)
    : m_fileName(fileName), m_blocks(fill) {
    m_in.open(fileName, std::ios::in);
    if (m_in.is_open()) m_fileSize = sizeOf(m_in);
    else m_errorText = withFile("Unable to open %s", fileName);
}

int ImageRecordFile::fail(const char* format) {
    m_errorText = withFile(format, m_fileName);
    return ImageError;
}

int ImageRecordFile::giveBlock(uint32_t n, int capacity, uint32_t& start, uint8_t* buffer, uint32_t& length) {
    if (capacity < 0 || n > uint32_t(capacity)) return fail("Buffer size limit exceeded in file %s");
    start = m_blocks.pendingStart();
    m_blocks.give(n, buffer);
    length = n;
    return ImageData;
}

int ImageRecordFile::gatherBlock(uint32_t& start, uint8_t* buffer, uint32_t& length, int capacity, uint32_t split1,
                                 uint32_t split2) {
    uint8_t data[256];
    for (;;) {
        if (uint32_t n = m_blocks.readyLength(split1, split2)) return giveBlock(n, capacity, start, buffer, length);
        if (m_blocks.takeHeld()) continue;
        if (m_ended) {
            // Lines after the end are not read.
            if (m_blocks.pendingLength() == 0) return ImageEnd;
            return giveBlock(m_blocks.pendingLength(), capacity, start, buffer, length);
        }
        uint32_t address = 0, count = 0;
        int r = readRecord(address, data, count);
        if (r == ImageError) return ImageError;
        if (r == ImageEnd) {
            m_ended = true;
            continue;
        }
        if (capacity <= 0) return ImageData;
        m_blocks.offer(address, data, count, capacity);
    }
}

// ---------------------------------------------------------------- Intel hex

IntelHexFile::IntelHexFile(const std::string& fileName)
    : ImageRecordFile(fileName, ImageBlockGatherer::Fill::BelowCapacity) {}

int IntelHexFile::readRecord(uint32_t& address, uint8_t* data, uint32_t& count) {
    if (!m_in.is_open()) return fail("Unable to open %s");
    std::string line;
    uint64_t consumed = 0;
    for (;;) {
        LineResult lr = readLine(m_in, kHexLineMax, line, consumed);
        if (lr == LineResult::EndOfFile) {
            address = 0;
            count = 0;
            m_ended = true;
            return ImageEnd;
        }
        if (lr == LineResult::TooLong) return fail("Invalid Hex Record in file %s");
        if (line.empty()) continue;
        m_bytesRead += static_cast<uint32_t>(line.size()) + 2;
        vf::HexRecord& record = m_record;
        if (!vf::decodeIntelHexLine(line, vf::kImageReaderForm, record)) return fail("Invalid Hex Record in file %s");
        if (!record.checksumOk()) return fail("Invalid checksum in file %s");

        const std::string_view typeText = record.type;
        const uint32_t n = record.count;
        const uint32_t recordAddress = record.address;
        const uint32_t value = n >= 2 ? (uint32_t(record.data[0]) << 8) | record.data[1] : 0;
        if (typeText == "00" || typeText == "20") {
            std::copy(record.data.begin(), record.data.end(), data);
            count = n;
            address = m_baseAddress + recordAddress;
            return ImageData;
        }
        if (typeText == "22") {
            count = 0;
            return ImageData;
        }
        if (typeText == "02") {
            if (n != 2) return fail("Error Record type 0x02 with Bad Size in file %s");
            m_baseAddress = value * 16;
            continue;
        }
        if (typeText == "04") {
            if (n != 2) return fail("Error Record type 0x04 with Bad Size in file %s");
            m_baseAddress = value * 65536;
            continue;
        }
        if (typeText == "01") {
            count = n;
            address = m_baseAddress + recordAddress;
            return ImageEnd;
        }
        if (typeText == "05") return fail("Error cannot handle record type 0x5 in file %s");
        // Other types (start addresses and the like) carry nothing to load.
    }
}

int IntelHexFile::readBlock(uint32_t& start, uint8_t* buffer, uint32_t& length, int capacity, uint32_t split1,
                            uint32_t split2) {
    length = 0;
    if (capacity > kMaxCapacity) {
        m_errorText = "Size Limit " + std::to_string(capacity) + " exceeded MAX 10240 in file " + m_fileName;
        return ImageError;
    }
    return gatherBlock(start, buffer, length, capacity, split1, split2);
}

int IntelHexFile::progressPercent() const {
    // Line ends count as two bytes, so a file with LF line ends would pass 100.
    uint64_t size = m_fileSize == 0 ? 1 : m_fileSize;
    return static_cast<int>(std::min<uint64_t>(100, uint64_t(m_bytesRead) * 100 / size));
}

bool IntelHexFile::checksum(uint32_t& sum, bool useFill, uint32_t regionSize, uint8_t fillByte) {
    return checksumOfFile(m_fileName, sum, useFill, regionSize, fillByte);
}

bool IntelHexFile::checksumOfFile(const std::string& fileName, uint32_t& sum, bool useFill, uint32_t regionSize,
                                  uint8_t fillByte) {
    IntelHexFile file(fileName);
    uint32_t total = useFill ? regionSize * fillByte : 0;
    const bool replaceFill = useFill && regionSize != 0;
    uint8_t data[256];
    for (;;) {
        uint32_t address = 0, count = 0;
        int r = file.readRecord(address, data, count);
        if (r == ImageError) return false;
        if (r == ImageEnd) break;
        for (uint32_t i = 0; i < count; ++i) total += data[i] - (replaceFill ? uint32_t(fillByte) : 0u);
    }
    sum = total;
    return true;
}

// ---------------------------------------------------------------- S-records

SRecordFile::SRecordFile(const std::string& fileName)
    : ImageRecordFile(fileName, ImageBlockGatherer::Fill::UpToCapacity) {}

int SRecordFile::readRecord(uint32_t& address, uint8_t* data, uint32_t& count) {
    if (!m_in.is_open()) return fail("Unable to open %s");
    count = 0;
    std::string line;
    for (;;) {
        LineResult lr = readLine(m_in, kSRecordLineMax, line, m_consumed);
        if (lr == LineResult::TooLong) return fail("Error reading file %s");
        if (lr == LineResult::EndOfFile) {
            m_atEof = true;
            return ImageEnd;
        }
        if (line.empty()) continue;
        vf::HexRecord& record = m_record;
        // A line shorter than its count claims is no record.
        if (!vf::decodeSRecordLine(line, vf::kImageReaderForm, record)) return fail("Invalid S-Record in file %s");
        if (!record.checksumOk()) return fail("Invalid checksum in file %s");

        const uint32_t type = record.typeValue;
        if (type >= 7) {
            m_entryAddress = record.address;
            continue;
        }
        if (type == 0 || type == 5 || record.data.empty()) continue;
        std::copy(record.data.begin(), record.data.end(), data);
        address = record.address;
        count = static_cast<uint32_t>(record.data.size());
        return ImageData;
    }
}

int SRecordFile::readBlock(uint32_t& start, uint8_t* buffer, uint32_t& length, int capacity, uint32_t split1,
                           uint32_t split2) {
    length = 0;
    return gatherBlock(start, buffer, length, capacity, split1, split2);
}

int SRecordFile::progressPercent() const {
    if (m_fileSize == 0) return 0;
    if (m_atEof) return 100;
    return static_cast<int>(std::min<uint64_t>(100, m_consumed * 100 / m_fileSize));
}
