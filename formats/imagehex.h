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
#include "hexrecords.h"
#include "imageblock.h"

#include <cstdint>
#include <fstream>
#include <string>

// Results of the record and block operations of both readers.
enum ImageResult { ImageData = 0, ImageError = 1, ImageEnd = 2 };

// The value of a capital hexadecimal digit: "0"-"9" 0-9, "A"-"F" 10-15,
// any other character 0.
int hexDigitValue(char c);

// What both readers share: the open file, its size, the last error and the
// joining of records into blocks. Each reader supplies its own record format
// through readRecord.
class ImageRecordFile {
public:
    ImageRecordFile(const ImageRecordFile&) = delete;
    ImageRecordFile& operator=(const ImageRecordFile&) = delete;
    virtual ~ImageRecordFile() = default;

    // The next data record: its address, its bytes (data must hold 255) and
    // their count.
    virtual int readRecord(uint32_t& address, uint8_t* data, uint32_t& count) = 0;

    const std::string& fileName() const { return m_fileName; }
    uint32_t fileSize() const { return m_fileSize; }
    const std::string& errorText() const { return m_errorText; }

protected:
    ImageRecordFile(const std::string& fileName, ImageBlockGatherer::Fill fill);

    // Sets the error text (format's "%s" replaced by the file name).
    int fail(const char* format);
    // Reads records into blocks until one is ready, as readBlock describes.
    int gatherBlock(uint32_t& start, uint8_t* buffer, uint32_t& length, int capacity, uint32_t split1, uint32_t split2);

    std::ifstream m_in;
    std::string m_fileName;
    uint32_t m_fileSize = 0;
    std::string m_errorText;
    // Set once readRecord has answered ImageEnd; no record is read after it.
    bool m_ended = false;
    // The fields of the line last read.
    velmora::formats::HexRecord m_record;

private:
    int giveBlock(uint32_t n, int capacity, uint32_t& start, uint8_t* buffer, uint32_t& length);

    ImageBlockGatherer m_blocks;
};

class IntelHexFile : public ImageRecordFile {
public:
    static constexpr int kMaxCapacity = 10240;

    explicit IntelHexFile(const std::string& fileName);

    // The next data record: its address, its bytes (data must hold 255) and
    // their count. ImageEnd at the end record or the end of the file.
    int readRecord(uint32_t& address, uint8_t* data, uint32_t& count) override;
    // The next block of contiguous bytes, shorter than capacity (at most
    // kMaxCapacity); buffer must hold capacity bytes. With capacity 0 each
    // call reads one record and gives nothing.
    int readBlock(uint32_t& start, uint8_t* buffer, uint32_t& length, int capacity, uint32_t split1 = 0,
                  uint32_t split2 = 0);
    int progressPercent() const;

    // The sum of the file's data bytes, wrapping at 32 bits. With useFill, the
    // sum of a region of regionSize bytes of fillByte in which the file's
    // bytes replace fill bytes. False when the file cannot be read.
    bool checksum(uint32_t& sum, bool useFill, uint32_t regionSize, uint8_t fillByte);
    static bool checksumOfFile(const std::string& fileName, uint32_t& sum, bool useFill, uint32_t regionSize,
                               uint8_t fillByte);

private:
    uint32_t m_bytesRead = 0;
    uint32_t m_baseAddress = 0;
};

class SRecordFile : public ImageRecordFile {
public:
    explicit SRecordFile(const std::string& fileName);

    // The next data record with at least one byte (data must hold 255).
    // ImageEnd only at the end of the file.
    int readRecord(uint32_t& address, uint8_t* data, uint32_t& count) override;
    // The next block of contiguous bytes, at most capacity bytes; buffer must
    // hold capacity bytes. With capacity 0 or less each call reads one record
    // and gives nothing.
    int readBlock(uint32_t& start, uint8_t* buffer, uint32_t& length, int capacity, uint32_t split1 = 0,
                  uint32_t split2 = 0);
    int progressPercent() const;

    // The address of the last type 7, 8 or 9 record.
    uint32_t entryAddress() const { return m_entryAddress; }

private:
    uint64_t m_consumed = 0;  // bytes of the file read so far
    bool m_atEof = false;
    uint32_t m_entryAddress = 0;
};
