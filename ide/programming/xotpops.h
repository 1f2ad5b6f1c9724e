// XOtpOps: the OTP programming jobs of the OTP dialog and the OTP command.
//
// Each operation works on the current target's link to an OTP programmer
// (or an emulator that programs OTP parts): it connects, downloads the
// device's programming algorithm, and then runs one of the programmer's
// operations (blank check, burn, verify, checksums, copy to its memory,
// option bits) or loads an Intel hex file into the programmer's memory
// (the target's code space, prefix "C"). Every outcome is a result code;
// a failure leaves its reason in errorText, which callers show right after.
//
// One object exists, owned by XOtpRegistry (made through the creator that
// registerProgrammingParts installs). It runs on its caller's thread and
// blocks while the link works; it takes no lock of its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class XtTarget;
struct OptionBitsSpec;
namespace velmora::target {
class XtTargetComm;
}

class XOtpOps {
public:
    enum Result : int {
        Success = 0,
        Cancelled = 1,     // by the user (hex-file load only)
        Failure = 2,       // errorText says why when a text is known
        NoConnection = 5,  // no target, or its connection failed (connect only)
    };

    XOtpOps();
    virtual ~XOtpOps();
    XOtpOps(const XOtpOps&) = delete;
    XOtpOps& operator=(const XOtpOps&) = delete;

    int connect();
    void disconnect();
    // The connected tool's kind and firmware version.
    bool describeTool(std::string& text);
    // The start of every device operation: connect and download the
    // device's algorithm.
    int prepare();
    int loadAlgorithm(const std::string& fileName);

    int blankCheck();
    // Burns the programmer's memory with the serial number and option bits,
    // checks the option bits, steps the serial number and reads the
    // programmed device's checksum.
    int program(std::uint32_t& checksum);
    int verify(std::uint32_t& checksum);
    int deviceChecksum(std::uint32_t& checksum);
    int copyToRam(std::uint32_t& checksum);
    int memoryChecksum(std::uint32_t& checksum);
    int readOptionBits(std::uint32_t& mask);
    // Compares the device's option bits with the target's wanted mask.
    int verifyOptionBits();
    // The device's option word for the target's wanted mask (value 2401);
    // all ones without one.
    std::uint32_t getOptionWord();
    int writeSerialNumber();
    // Writes bytes into the programmer's memory; true when there was nothing
    // to write or the write succeeded.
    bool writeHexRecord(std::uint32_t address, const std::uint8_t* bytes, std::size_t count);
    int loadHexFile();
    // errorText becomes the driver's last status text, which is forgotten.
    void finish();

    const std::string& lastMessage() const { return errorText; }

    std::string errorText;
    std::vector<std::uint8_t> algorithmImage;
    bool algorithmLoaded = false;

private:
    // The current target and its link; false (both null) without them.
    static bool targetLink(XtTarget*& target, velmora::target::XtTargetComm*& link);
    static bool deviceSpec(OptionBitsSpec& spec);
    // Writes bytes into the programmer's memory, reporting a failure.
    int writeProgrammerMemory(std::uint32_t address, const std::uint8_t* bytes, std::size_t count);
};
