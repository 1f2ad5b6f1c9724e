// The Flash Loader's operations and status log as a presenter: each guarded
// operation runs once at a time, stores the settings, calls the flash
// services and flushes the messages they collected into the log; a
// successful one closes the dialog when "Close Dialog when Complete" is
// checked.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

// The flash programming services and the dialog's surroundings, as the
// operations need them (the real ones over the flash loader, or a test's).
class FlashServices {
public:
    virtual ~FlashServices() = default;
    // The result-message list.
    std::deque<std::string> messages;
    void addMessage(const std::string& text) { messages.push_back(text); }

    virtual void storeSettings() = 0;
    virtual void loadSerialControls() = 0;
    virtual bool programFlash(bool verify) = 0;
    virtual bool hasProgramRange() = 0;
    virtual bool erase() = 0;
    virtual bool verifyFiles() = 0;
    virtual bool readSerialNumber() = 0;
    virtual bool burnSerialNumber() = 0;
    virtual bool calculateChecksum() = 0;
    virtual bool hasTarget() = 0;
    virtual bool readFlashCrc(uint32_t& crc) = 0;
    virtual bool askYesNo(const std::string& question) = 0;
    // Runs the memory view on the ROM space from the address text; answers
    // the address it shows at the end; false without a CPU.
    virtual bool memoryView(std::string& address) = 0;
};

class FlashOperations {
public:
    enum Button : int {
        Erase = 1008,
        Program = 1011,
        ProgramVerify = 1009,
        Verify = 1246,
        ReadSerial = 1247,
        BurnSerial = 1455,
        Crc = 1617,
        Checksum = 1250,
        Memory = 1251
    };

    explicit FlashOperations(FlashServices& services) : m_services(services) {}

    // A button; guarded ones do nothing while another runs.
    void press(int button);
    bool busy() const { return m_busy; }
    bool closeWhenComplete = false;
    // The dialog ended its modal run after a success.
    bool closed() const { return m_closed; }
    const std::string& log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    std::string memoryAddress;

    // Empties the message list into the log (emptied first with clear); an
    // empty text ends it, dropping the rest.
    void flushMessages(bool clear);

private:
    void finish(bool result);
    bool guarded(int button) const;

    FlashServices& m_services;
    std::string m_log;
    bool m_busy = false;
    bool m_closed = false;
};
