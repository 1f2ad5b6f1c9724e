// Reader of IEEE 695 absolute files as programming images.
//
// The linker's load file is read as blocks of contiguous bytes, each with its
// start address and the kind of its section, for downloading, verifying and
// programming. The header is checked first (module begin, address descriptor,
// the eight part offsets, the sections with their unit sizes); the blocks then
// come from the load records of the data part. Block rules and split
// addresses are those of the hex readers (imagehex.h).
#pragma once
#include <cstdint>
#include <fstream>
#include <string>

class IeeeAbsFile {
public:
    enum Result {
        Ok = 0,
        InvalidHeader = 1,
        BadRecord = 2,
        UnsupportedRecord = 3,
        BadString = 4,
        NumberTooLarge = 5,
        ReadError = 6,
        EndOfData = 7,
    };

    explicit IeeeAbsFile(const std::string& fileName);
    IeeeAbsFile(const IeeeAbsFile&) = delete;
    IeeeAbsFile& operator=(const IeeeAbsFile&) = delete;

    // Reads and checks the header; readBlock calls it on first use.
    int readHeader();
    // The next block: its section kind, start address and length. Bytes go to
    // buffer when it is given and capacity is above 0 (at most capacity
    // bytes); otherwise they are passed over. With capacity 0 or less a call
    // covers at most one load record. EndOfData after the last block.
    int readBlock(uint8_t& sectionKind, uint32_t& start, uint8_t* buffer, uint32_t& length, int capacity,
                  uint32_t split1 = 0, uint32_t split2 = 0);
    // The lowest and highest address of the data of one section kind (255:
    // every kind). Leaves a pass in progress where it was. False when the
    // data cannot be read or holds nothing of that kind.
    bool getAddressRange(uint32_t& lowest, uint32_t& highest, uint8_t sectionKind = 255);
    int progressPercent() const;

    // The sum of every data byte, wrapping at 32 bits; false when the file
    // cannot be read to its end.
    bool checksum(uint32_t& sum);
    static bool checksumOfFile(const std::string& fileName, uint32_t& sum);

    // Building blocks: one expected byte, a number of up to 32 bits, a name,
    // and giving the last byte back.
    int expectByte(uint8_t value);
    int readNumber(uint32_t& value);
    int readString(std::string& text);
    void putBack();

    const std::string& fileName() const { return m_fileName; }
    const std::string& errorText() const { return m_errorText; }
    uint32_t position() const { return m_position; }
    uint32_t bitsPerMau() const { return m_bitsPerMau; }
    bool bigEndian() const { return m_bigEndian; }
    uint32_t partOffset(int part) const { return m_partOffset[part & 7]; }
    uint8_t sectionKindOf(uint32_t section) const { return m_sections[section & 0xFF].kind; }
    uint32_t sectionMauBits(uint32_t section) const { return m_sections[section & 0xFF].mauBits; }

private:
    struct Section {
        uint8_t kind = 0;
        uint32_t mauBits = 0;
    };
    struct PassState {
        uint32_t position, currentAddress, loadRemaining, repeatCount, recordStart, currentSection;
        bool ended;
    };

    int readByte(uint8_t& b);
    // The decoders' byte source over readByte: false once a read failed, with
    // its result left in r.
    auto nextByte(int& r) {
        return [this, &r](uint32_t& byte) {
            uint8_t c = 0;
            r = readByte(c);
            byte = c;
            return r == Ok;
        };
    }
    void seekTo(uint32_t offset);
    int fail(int result, const char* format);
    int failAt(int result, const char* format, uint32_t location);
    uint32_t partEnd(uint32_t offset) const;  // smallest part offset above offset, else all ones
    uint32_t dataLimit() const;               // end of the data part, within the file
    int readAddressDescriptor();
    int readPartOffsets();
    int readSections();
    int readTrailer();
    int checkModuleEnd();
    int loadBytes(uint8_t* buffer, uint32_t& length, int capacity, uint32_t split1, uint32_t split2);

    std::ifstream m_in;
    std::string m_fileName;
    std::string m_errorText;
    uint32_t m_fileSize = 0;
    uint32_t m_position = 0;
    bool m_headerRead = false;
    uint32_t m_bitsPerMau = 1;
    bool m_bigEndian = false;
    uint32_t m_partOffset[8] = {};
    uint32_t m_dataEnd = 0;
    Section m_sections[256];
    uint32_t m_currentSection = 0;
    uint32_t m_currentAddress = 0;
    uint32_t m_loadRemaining = 0;
    uint32_t m_repeatCount = 0;
    uint32_t m_recordStart = 0;
    bool m_ended = false;
};
