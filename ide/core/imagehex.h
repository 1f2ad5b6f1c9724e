// Readers of programming images in Intel hex and Motorola S-record form.
//
// The downloader, the flash and OTP programmers and the debugger read an
// image as a sequence of blocks of contiguous bytes, each with its start
// address, and write them into target memory. A reader serves one pass over
// one file: construct, call readBlock (or readRecord) until it answers
// ImageEnd or ImageError, read errorText() after an error.
//
// Split addresses (0: none) keep a block from holding both h and h + 1, so
// that the flash programmer never gets a block spanning two regions.
#pragma once
#include "imageblock.h"

#include <cstdint>
#include <fstream>
#include <string>

// Results of the record and block operations of both readers.
enum ImageResult { ImageData = 0, ImageError = 1, ImageEnd = 2 };

// The value of a capital hexadecimal digit: "0"-"9" 0-9, "A"-"F" 10-15,
// any other character 0.
int hexDigitValue(char c);

class IntelHexFile {
public:
    static constexpr int kMaxCapacity = 10240;

    explicit IntelHexFile(const std::string& fileName);
    IntelHexFile(const IntelHexFile&) = delete;
    IntelHexFile& operator=(const IntelHexFile&) = delete;

    // The next data record: its address, its bytes (data must hold 255) and
    // their count. ImageEnd at the end record or the end of the file.
    int readRecord(uint32_t& address, uint8_t* data, uint32_t& count);
    // The next block of contiguous bytes, shorter than capacity (at most
    // kMaxCapacity); buffer must hold capacity bytes. With capacity 0 each
    // call reads one record and gives nothing.
    int readBlock(uint32_t& start, uint8_t* buffer, uint32_t& length, int capacity,
                  uint32_t split1 = 0, uint32_t split2 = 0);
    int progressPercent() const;

    // The sum of the file's data bytes, wrapping at 32 bits. With useFill, the
    // sum of a region of regionSize bytes of fillByte in which the file's
    // bytes replace fill bytes. False when the file cannot be read.
    bool checksum(uint32_t& sum, bool useFill, uint32_t regionSize, uint8_t fillByte);
    static bool checksumOfFile(const std::string& fileName, uint32_t& sum, bool useFill,
                               uint32_t regionSize, uint8_t fillByte);

    const std::string& fileName() const { return m_fileName; }
    uint32_t fileSize() const { return m_fileSize; }
    const std::string& errorText() const { return m_errorText; }

private:
    int fail(const char* format);
    int giveBlock(uint32_t n, int capacity, uint32_t& start, uint8_t* buffer, uint32_t& length);

    std::ifstream m_in;
    std::string m_fileName;
    uint32_t m_fileSize = 0;
    std::string m_errorText;
    uint32_t m_bytesRead = 0;
    uint32_t m_baseAddress = 0;
    bool m_endReached = false;
    ImageBlockGatherer m_blocks{ImageBlockGatherer::Fill::BelowCapacity};
};

class SRecordFile {
public:
    explicit SRecordFile(const std::string& fileName);
    SRecordFile(const SRecordFile&) = delete;
    SRecordFile& operator=(const SRecordFile&) = delete;

    // The next data record with at least one byte (data must hold 255).
    // ImageEnd only at the end of the file.
    int readRecord(uint32_t& address, uint8_t* data, uint32_t& count);
    // The next block of contiguous bytes, at most capacity bytes; buffer must
    // hold capacity bytes. With capacity 0 or less each call reads one record
    // and gives nothing.
    int readBlock(uint32_t& start, uint8_t* buffer, uint32_t& length, int capacity,
                  uint32_t split1 = 0, uint32_t split2 = 0);
    int progressPercent() const;

    // The address of the last type 7, 8 or 9 record.
    uint32_t entryAddress() const { return m_entryAddress; }
    const std::string& fileName() const { return m_fileName; }
    uint32_t fileSize() const { return m_fileSize; }
    const std::string& errorText() const { return m_errorText; }

private:
    int fail(const char* format);
    int giveBlock(uint32_t n, int capacity, uint32_t& start, uint8_t* buffer, uint32_t& length);

    std::ifstream m_in;
    std::string m_fileName;
    uint32_t m_fileSize = 0;
    std::string m_errorText;
    uint64_t m_consumed = 0;  // bytes of the file read so far
    bool m_atEof = false;
    bool m_ended = false;
    uint32_t m_entryAddress = 0;
    ImageBlockGatherer m_blocks{ImageBlockGatherer::Fill::UpToCapacity};
};
