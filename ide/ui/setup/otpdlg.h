// The OTP dialog's working state as a presenter: the digit count of a
// device's ROM size, the serialization (mode, size, number, address) with
// its checks, the pad choice, and the programming operations run one at a
// time with their outcome appended to the status log.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "xpromptrouter.h"

// The programming operations the dialog runs (0: success); the real ones
// are the OTP service's, a test puts its own in.
class OtpOperations {
public:
    virtual ~OtpOperations() = default;
    virtual int blankCheck() = 0;
    virtual int program(uint32_t& checksum) = 0;
    virtual int verify(uint32_t& checksum) = 0;
    virtual int deviceChecksum(uint32_t& checksum) = 0;
    virtual int memoryChecksum(uint32_t& checksum) = 0;
    virtual int readOptionBits(uint32_t& mask) = 0;
    virtual int copyToRam(uint32_t& checksum) = 0;
    virtual int loadHexFile() = 0;
    // The reason of the last failure.
    virtual std::string lastMessage() = 0;
    // The serial number the service holds now (a burn advances it).
    virtual uint32_t currentSerial() = 0;
};

class OtpDlg {
public:
    enum Operation : int {
        BlankCheck = 1014,
        Burn = 1005,
        Verify = 1006,
        OtpChecksum = 1009,
        RamChecksum = 1010,
        ReadOptions = 1008,
        Read = 1004,
        LoadFile = 1022
    };
    enum SerialMode : int { SerialNone = 0, Pseudorandom = 1, Sequential = 2 };
    enum Pad : int { PadZero = 0, PadOther = 1, PadNone = 2, PadFF = 255 };

    explicit OtpDlg(OtpOperations& ops);

    // Hexadecimal digits of addresses and checksums for a ROM size.
    static int digitCount(uint32_t romSize);
    void setRomSize(uint32_t romSize);
    int digits() const { return m_digits; }

    // --- serialization ---
    int serialMode = SerialNone;
    int serialSize = 1;
    uint32_t serialNumber = 0;
    uint32_t serialAddress = 0;
    std::string serialText, addressText;
    static uint32_t sizeMask(int size);
    void showSerialization();
    void chooseSerialSize(int size);
    // The serial edit lost the focus; toSizeRadio: to one of the size
    // buttons, which leaves the value unchecked. False: refused (the focus
    // goes back to the edit).
    bool onSerialFocusLost(bool toSizeRadio);
    void onAddressFocusLost();
    bool serialGroupsEnabled() const { return serialMode != SerialNone; }
    size_t serialLimit() const { return static_cast<size_t>(2 * serialSize); }

    // --- pad ---
    int padChoice = PadNone;
    std::string otherText;
    void setPadFrom(bool flag, uint8_t byte);
    void padSetting(bool& flag, uint8_t& byte) const;

    // --- operations ---
    bool busy() const { return m_busy; }
    // Runs the operation unless one runs; true when it ran. store is
    // called before each operation that stores the settings.
    bool runOperation(int id);
    std::function<void()> store;
    // An operation has ended (its id): the view shows the outcome.
    std::function<void(int)> ended;
    // Read Options' mask for the device-options window.
    std::function<void(uint32_t)> showOptions;
    const std::string& log() const { return m_log; }
    void appendLog(const std::string& line);
    void clearLog() { m_log.clear(); }

    // The address View/Edit Memory opens at: zeros of the digit count at
    // first, then the last address the memory view answered.
    std::string memoryAddress;
    // The serial address field takes hexadecimal digits and backspace only.
    static bool hexKeyAccepted(int key);
    // The status log's menu: Copy only with a selection, Clear only with
    // text.
    bool copyEnabled(bool hasSelection) const { return hasSelection; }
    bool clearEnabled() const { return !m_log.empty(); }

    // Error messages (text, kind); the prompt router unless set.
    std::function<void(const std::string&, int)> message;

private:
    std::string hex(uint32_t v) const;

    OtpOperations& m_ops;
    int m_digits = 4;
    uint32_t m_romSize = 0;
    bool m_busy = false;
    std::string m_log;
};
