// XFlashLoader: the flash programmer.
//
// A short-lived object that a caller (the flash dialogs, the option-bits
// page, the flash commands, target communication's download) builds for one
// or a few operations on the current target: it connects (or uses the
// connection that is open), drives the CPU's flash controller by the keys of
// "CpuFlashDevice.xml" and the external chips by their command sequences of
// "FlashDevice.xml", inspects the target and builds the flash data's page
// list, erases, programs the project's flash files (Intel hex images) and
// verifies them, burns and reads serial numbers, writes option bits and sums
// the internal flash.
//
// Every operation answers true or false, appends what the user should read
// to the flash data's result messages and keeps a last result (0 none,
// 1 failure, 2 cancelled by the user); none throws. While an operation works
// on the target the application state "programming" is held. A connection
// the loader opened is its own to close (disconnect); one that was open
// before is never closed by it. Progress goes through the prompt router,
// none when quiet.
//
// The source files follow the operations: connection and controller access
// (flashloader_connect.cpp), inspection (flashloader_inspect.cpp), erase,
// programming with the fifth family's path, verification, serial numbers,
// option bits and the checksum.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flashloader.h"
#include "xflashdata.h"

class XPromptProgress;
class XtTarget;
namespace velmora::target {
class XtTargetComm;
}

class XFlashLoader : public velmora::target::XIFlashLoader {
public:
    enum LastError : std::int32_t { kNone = 0, kFailed = 1, kCancelled = 2 };

    XFlashLoader();
    ~XFlashLoader() override;

    // --- connection
    bool connect();
    void disconnect();
    void disconnectIfCommandsRunning();
    // Appends "[ERROR] Code (%d) : " and the code's text; answers false.
    bool errorText(int code);

    // --- flash controller
    bool writeFlashRegister(const std::string& key, std::uint32_t value);
    bool writeFlashRegisterFromKey(const std::string& registerKey, const std::string& valueKey);
    bool setFlashController(bool internalEnabled);
    bool prepareRead(std::uint32_t address);
    bool unlockFlashController();
    bool runSequence(const std::vector<FlashSequenceStep>& steps, std::uint32_t base);

    // --- inspection
    bool inspectFlash() override;
    bool gatherTargetInfo(bool autoSelect);
    bool identifyDevice(std::uint32_t base, const std::string& manufacturer, const std::string& device);
    bool identifyByIdKeys(std::uint32_t base, const std::string& manufacturer, const std::string& device);
    bool scanDevices(std::uint32_t base, std::string& manufacturer, std::string& device);
    std::string chipSelectNameAt(std::uint32_t address);
    bool isChipSelectEnabled(const std::string& name);

    // --- erase
    bool erase(bool disconnectWhenScripted);
    bool eraseInternalPages();
    bool massEraseInternal();
    bool eraseInternalAllPages();
    bool eraseInfoPage();
    bool eraseExternalPages();
    bool eraseExternalRange(const std::uint32_t* starts, const std::uint32_t* ends, std::uint32_t count);
    bool eraseExternalRange(const std::vector<std::uint32_t>& starts, const std::vector<std::uint32_t>& ends) override;

    // --- programming
    bool programFlash(bool verify);
    bool writeRange(std::uint32_t address, const std::uint8_t* data, std::uint32_t length);
    bool writeInternal(std::uint32_t address, const std::uint8_t* data, std::uint32_t length);
    bool writeExternal(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) override;
    bool writeInterruptJumpTables(std::uint32_t first);
    // The fifth family's path.
    bool programHexFile(bool verify);
    bool writeFlashOptions();
    bool writeOptionBytes(std::uint32_t flags, std::uint32_t word, bool useWord, bool storeWord);

    // --- verification
    bool verifyBlock(std::uint32_t address, const std::uint8_t* data, std::uint32_t length);
    bool verifyFiles();

    // --- serial numbers
    bool readSerialNumber();
    bool burnSerialNumber(bool connectFirst);

    // --- option bits and checksum
    bool readOptionBits(std::uint32_t& value);
    bool programOptionBits(std::uint32_t value);
    bool calculateChecksum(std::uint32_t& sum);

    std::int32_t writeBlockSize = 0;
    std::int32_t readBlockSize = 0;
    bool verifyWrites = false;
    std::int32_t lastError = kNone;
    // True while this loader has not opened the connection itself.
    bool leaveConnected = true;
    // No progress display.
    bool quiet = false;

private:
    // A progress display through the prompt router, none when quiet (or
    // forced, on the fifth family's path); every call is harmless without one.
    class Progress {
    public:
        Progress(bool show, int low, int high, const std::string& title, const std::string& text);
        ~Progress();
        bool exists() const { return m_progress != nullptr; }
        void setText(const std::string& text);
        void setPos(int position, const std::string& text = std::string());
        void step(int n);
        bool isCanceled();
        void end();

    private:
        std::unique_ptr<XPromptProgress> m_progress;
        int m_position = 0;
    };

    static XtTarget* target();
    static velmora::target::XtTargetComm* link();
    static XFlashData* data();
    static int family();
    static bool commandsRunning();
    static void message(const std::string& text);
    // "Unable to access target.", failure; always false.
    bool noTarget();
    bool fail(const std::string& text);
    // The name by which the link reaches the CPU's ROM space (external chips,
    // read-back).
    static std::string romLabel();
    // The space of memory-mapped flash registers (IOData for family 3).
    static int registerSpace();
    bool readRom(std::uint32_t address, std::uint8_t* buffer, std::uint32_t count);
    // One byte of the register a key names, read from its space.
    bool readFlashRegister(const std::string& key, std::uint8_t& value);
    // The serial number's last 2 x size hexadecimal digits and their bytes,
    // most significant first.
    static void serialBytes(const XuInt96& value, std::int32_t size, std::string& digits,
                            std::vector<std::uint8_t>& bytes);
    // Reads the burnt number back; steps it when it matches, else puts the
    // burnt value back.
    bool checkSerialReadBack(const XuInt96& burned);
};
