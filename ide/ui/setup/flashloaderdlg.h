// The Flash Loader dialog's opening and settings as a presenter: the checks
// and connection before it shows, the internal-flash item, the block list
// built from the flash data's page list, the file and option fields read
// back into the project's programmer settings, and the operations of
// FlashOperations run over the real flash programmer.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flashops.h"

class XFlashLoader;

struct FlashBlockLine {
    std::string text;
    std::int32_t key = 0;
    bool enabled = true;  // false: a greyed run of addresses that are no flash
    bool selected = false;
};

// A manufacturer of the flash-device database with its devices.
struct FlashMaker {
    std::string name;
    std::vector<std::string> devices;
    bool expanded = false;
};

class FlashLoaderDlg : public FlashServices {
public:
    enum Opening { NoTarget, NoFlash, NoDatabase, ConnectFailed, Opened };

    FlashLoaderDlg();
    ~FlashLoaderDlg() override;

    // Everything before the dialog shows: the target, its CPU's flash and
    // database, the connection. Anything but Opened shows no dialog; a
    // failed connection has posted its messages to "Notice".
    Opening open();
    // After the dialog: the target saved when it changed, the link closed.
    void finish();

    // Reads the settings into the fields, fills the internal item and
    // refreshes; false without a current CPU.
    bool initDialog();
    // Inspects the target when flash is in use and rebuilds the block list
    // and the button states.
    void refresh();

    // The internal-flash item clicked: switches internal flash only when
    // the CPU also has external flash.
    void toggleInternalFlash();
    void selectBlock(std::size_t line, bool selected);
    void selectAll(bool on);
    // A file field left, or a file chosen with "..." (forced re-read).
    void fileFieldsLeft(bool force = false);
    void offsetLeft();
    void press(int button) { operations.press(button); }

    // The serialization area. The handlers store what the fields hold, as
    // the stored settings expect it, and show it again.
    void serialEnableClicked(bool on);
    void serialFormatClicked(bool decimal);
    void serialSizeChosen(int size);
    // Enter in the serial number field: the number is stored and shown as
    // stored (a decimal past 2^64 - 1 becomes 0).
    void serialCommitted();
    void serialAddressLeft();
    void infoPageClicked(bool on);
    void nvdsClicked(bool on);
    void includeSerialClicked(bool on);
    bool serialEnabled = false, serialDecimal = true, includeSerial = false;
    bool useInfoPage = false, useNvds = false, eraseInfoPage = false;
    bool infoPageShown = false, nvdsShown = false, eraseInfoPageShown = false;
    bool serialButtonsEnabled = false;
    int serialSize = 1;  // bytes, 1 to 8
    std::string serialText, serialAddressText, serialStepText;
    // Leaving the increment field (Enter too) only marks the project.
    void serialStepLeft();
    // The CPU has user option bits.
    bool optionBitsShown = false;

    // The external flash: the devices of the flash-device database by
    // manufacturer, the one in use ticked, its base address and units.
    void fillDeviceTree();
    // A tree item clicked: a device (its place under its manufacturer) or,
    // with device -1, a manufacturer. A device ticks it, unticks it or
    // swaps it for the ticked one, by what flash is in use.
    void deviceClicked(int maker, int device);
    void flashBaseLeft();
    void unitsChosen(int count);
    void autoDetectClicked(bool on);
    bool externalAvailable = false;
    std::vector<FlashMaker> deviceTree;
    int chosenMaker = -1, chosenDevice = -1;  // the device in use, or -1
    bool baseControlsEnabled = false;         // "Flash Base:" and "Units:": only with the external flash in use
    std::string flashBaseText;
    int units = 1;  // 1 to 8
    bool autoDetectShown = false, autoDetect = false;

    std::string title;
    std::string fileName, folder, offsetText;
    bool eraseBeforeBurn = false, usePageErase = false;
    bool internalAvailable = false, internalInUse = false, externalInUse = false;
    bool checksumShown = false, crcShown = false;
    bool eraseEnabled = false, programEnabled = false, memoryEnabled = false;
    std::vector<FlashBlockLine> blocks;
    FlashOperations operations{*this};
    // Answers the Erase question (the view's message box).
    std::function<bool(const std::string&)> ask;

    // --- FlashServices over the flash programmer
    void storeSettings() override;
    void loadSerialControls() override;
    bool programFlash(bool verify) override;
    bool hasProgramRange() override;
    bool erase() override;
    bool verifyFiles() override;
    bool readSerialNumber() override;
    bool burnSerialNumber() override;
    bool calculateChecksum() override;
    bool hasTarget() override;
    bool readFlashCrc(std::uint32_t& crc) override;
    bool askYesNo(const std::string& question) override { return ask && ask(question); }
    // The memory view on the ROM space from the address text (set by the
    // view); false without one.
    bool memoryView(std::string& address) override { return showMemory && showMemory(address); }
    std::function<bool(std::string&)> showMemory;

private:
    // The flash data's messages moved to the operations' list.
    void takeMessages();
    std::string storedFile() const;
    void markChanged();
    bool m_hasInfoPage = false, m_hasNvds = false;
    std::unique_ptr<XFlashLoader> m_loader;
    bool m_selectAll = false, m_deselectAll = false, m_warnOutside = false;
    bool m_autoSelecting = false;
    void showChosenBase();
    void autoSelectDevice();
};
