// The two checksum dialogs. CrcChecksumDlg checks a range of the target's
// flash, rounds it up to whole CRC blocks and asks the target for the CRC
// (the IDE computes none itself). CheckSumDlg sums the data bytes of an
// Intel hex file, cut to the current target's address mask.
#pragma once
#include <cstdint>
#include <string>

#include "memorydialogs.h"

class CrcChecksumDlg {
public:
    // blockSize -1: the whole device, shown on one result line; 0: nothing
    // is requested. With handleConnection the link is disconnected on close.
    CrcChecksumDlg(int blockSize, bool handleConnection);
    virtual ~CrcChecksumDlg() = default;

    // False: the dialog ends at once (the link could not be connected).
    bool initDialog();
    // The Read button.
    void read();
    // Close: disconnects when the dialog handles the connection.
    void close();

    bool wholeDevice() const { return m_blockSize == -1; }
    int blockSize() const { return m_blockSize; }

    std::string startText, endText;
    std::string crcText;     // the CRC value control
    std::string resultLine;  // whole-device mode's line
    DialogMessageSink message = routeDialogMessage;

    // --- what the target supplies (a test puts its own in) ---
    virtual bool hasTarget();
    // The flash size in bytes; -1 when unknown.
    virtual int64_t flashSize();
    virtual bool isConnected();
    // 0 connected.
    virtual int connect();
    virtual void disconnect();
    virtual bool requestCrc(uint32_t& crc, uint32_t start, uint32_t length);

private:
    int m_blockSize;
    bool m_handleConnection;
};

class CheckSumDlg {
public:
    // The result text for the file: "0x" and the masked sum in as many
    // digits as the mask has, "Invalid File" when the file is not a sound
    // Intel hex file, empty (result hidden) for an empty name or anything
    // but an existing regular file. The kept file name becomes path when
    // the file was read.
    static std::string computeChecksum(const std::string& path);
    static std::string computeChecksum(const std::string& path, uint32_t mask);
    // The current target's address mask; 0xFFFF without a target.
    static uint32_t addressMask();
    // The file of the last computation in this run (empty at start).
    static std::string& keptFileName();
};
