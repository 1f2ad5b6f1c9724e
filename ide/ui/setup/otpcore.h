// The OTP Programming dialog over the core: the operations of the OTP
// service as OtpDlg runs them, and the dialog's surroundings (connecting,
// the device list and its description, the option bits, the stored
// serialization, pad and voltage, and storing them back before each
// operation).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "otpdlg.h"

class XOtpOps;
class XOtpData;

class OtpCoreOps : public OtpOperations {
public:
    OtpCoreOps();
    int blankCheck() override;
    int program(uint32_t& checksum) override;
    int verify(uint32_t& checksum) override;
    int deviceChecksum(uint32_t& checksum) override;
    int memoryChecksum(uint32_t& checksum) override;
    int readOptionBits(uint32_t& mask) override;
    int copyToRam(uint32_t& checksum) override;
    int loadHexFile() override;
    std::string lastMessage() override;
    uint32_t currentSerial() override;

private:
    XOtpOps* m_ops;
    XOtpData* m_data;
};

class OtpSession {
public:
    OtpSession();
    // Connects and reads everything the dialog shows; false: the
    // connection failed and no dialog is to show.
    bool open();
    // A device chosen in the list: its option bits unticked, its ROM size
    // and voltage choice.
    void deviceChanged(int index);
    // The dialog's fields into the OTP settings (nothing without a device).
    void store();
    // View/Edit Memory: the CPU whose memory the chosen device is (its
    // alias, else its own name); empty when the device has no description
    // or no such CPU exists.
    std::string memoryCpu() const;
    // Opens the memory view (the view's runner: CPU, address in and out)
    // and keeps the address it answers; false: nothing opened.
    bool viewMemory(const std::function<bool(const std::string&, std::string&)>& run);
    // A ROM-less CPU's part: the first of the devices, sorted by name,
    // whose ROM is at least the CPU's; the largest when none is.
    static size_t romlessChoice(const std::vector<std::int32_t>& sizes, std::int32_t romSize);

    OtpCoreOps ops;
    OtpDlg dlg{ops};
    // The debugger runs: the device is the current CPU and no file loads.
    bool sessionMode = false;
    std::vector<std::string> devices;
    int deviceIndex = -1;
    std::vector<std::string> optionItems;
    std::vector<bool> optionChecks;
    bool readOptionsShown = false;
    bool voltageShown = false;
    int voltage = 0;  // 0 low, 1 high
    std::string hexPath;

private:
    void updateDevice();
    void fillOptionBits(uint32_t mask);
    std::string m_family;
};
