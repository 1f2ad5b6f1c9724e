// XFlashData: the flash part of the core configuration.
//
// Three things live here, shared by the flash dialogs, the command language,
// target communication and the flash programmer (ide/programming):
//   - the installation's device databases: "CpuFlashDevice.xml" (how each
//     CPU's internal flash is programmed, by family with per-processor
//     overrides) and "FlashDevice.xml" (the external flash chips, by
//     manufacturer), with typed answers for the current CPU and the chip the
//     current target selects;
//   - the state of one programming job: the page list with its selection,
//     the address blocks of the project's flash files, the result messages
//     an operation leaves for its caller and the internal flash's base;
//   - the project's programmer settings, reached through the registered
//     extensions (the project model registers its own at start-up).
//
// Nothing here throws or shows anything: a missing file, entry, key, target
// or extension gives the empty answer each operation states. The OTP side
// of the configuration is in xotpdata.h.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xiproject.h"
#include "xotpdata.h"
#include "xuint96.h"
#include "xuxml.h"

class XCpu;
class XDeviceQuery;
class XtTarget;

// One step of an external chip's command sequence: the address text (empty
// when the sequence has fewer addresses than data) and the data text.
struct FlashSequenceStep {
    std::string address;
    std::string data;
    bool operator==(const FlashSequenceStep&) const = default;
};

// One erase page of the page list. Key 0 stands for the internal flash.
struct FlashPage {
    std::int32_t key = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;  // inclusive
    std::int32_t used = 0;  // 1: holds data to program
    bool selected = false;
    std::string name;
};

class XFlashData {
public:
    XFlashData();
    ~XFlashData();
    XFlashData(const XFlashData&) = delete;
    XFlashData& operator=(const XFlashData&) = delete;

    // ------------------------------------------------------------------
    // Device databases

    const XuXml& getFlashDevices() const { return *m_flashDevices; }
    const XuXml& getCpuFlashDevices() const { return *m_cpuFlashDevices; }
    // Loads whichever of the two files is not loaded yet; true when either
    // is loaded.
    bool loadDeviceFiles();
    bool areDevicesLoaded() const { return m_devicesLoaded; }

    // Kind 0 internal, 1 external flash of the named CPU (the current one
    // when the name is empty). Internal flash also needs the current family's
    // entry in "CpuFlashDevice.xml", external flash a loaded "FlashDevice.xml".
    bool isFlashSupported(int kind, const std::string& cpuName) const;

    // The path texts the queries stand for, for showing and logging:
    // "/Family[@name=<family>]/", with the processor "...Processor[@name=<cpu>]/".
    std::string cpuPath(bool withProcessor) const;
    std::string manufacturerDevicePath(const std::string& manufacturer, const std::string& device) const;
    std::string devicePath(bool withDevice) const;

    // A key of the current processor's entry, else of its family's.
    std::string getCpuValue(const std::string& key) const;
    bool hasCpuKey(const std::string& key) const;
    // A key of the selected manufacturer's entry, or of its selected device.
    std::string getDeviceValue(const std::string& key, bool withDevice) const;
    std::string getManufacturerDeviceValue(const std::string& manufacturer, const std::string& device,
                                           const std::string& key) const;
    // Command sequences: the n-th Address pairs with the n-th Data.
    bool getSequence(const std::string& name, std::vector<FlashSequenceStep>& steps) const;
    bool readSequence(const std::string& manufacturer, const std::string& device, const std::string& name,
                      std::vector<FlashSequenceStep>& steps) const;
    // The identification bytes of the "Manufacturer ID" or "Device ID"
    // sequence as one text; steps (may be null) receives the sequence.
    bool readManufacturerId(const std::string& manufacturer, const std::string& device, std::string& text,
                            std::vector<FlashSequenceStep>* steps) const;
    bool readDeviceId(const std::string& manufacturer, const std::string& device, std::string& text,
                      std::vector<FlashSequenceStep>* steps) const;
    bool getManufacturers(std::vector<std::string>& names) const;
    bool getFlashDevices(const std::string& manufacturer, std::vector<std::string>& names) const;
    // The selected device's erase pages as (first, last) offsets of one chip.
    bool getExternalPageRanges(std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges) const;
    int countPages(bool inDeviceFile) const;

    // The highest offset of the internal flash (its size minus one).
    unsigned getFlashSize() const;
    // The page size minus one; without a key the flash size value, else 511
    // for families 0 and 2 and 2047 for the others.
    unsigned getFlashPageSize() const;
    unsigned getInfoPageSize() const;
    bool hasInfoPage() const;
    bool hasMassErase() const;
    bool hasEraseEnable() const;
    bool isBurnVerifyEnabled() const;
    // The selected external device's highest offset of one chip.
    unsigned getDeviceSize() const;
    bool getInitSequence(std::string& text) const;
    // The low 16 bits of "runVpp"; false (value unchanged) when none.
    bool getRunVpp(std::uint16_t& value) const;

    // ------------------------------------------------------------------
    // Page list

    void addPage(std::int32_t key, std::uint32_t start, std::uint32_t end, std::int32_t used, bool selected,
                 const std::string& name);
    void clearPages();
    bool firstPage(std::int32_t& key, std::uint32_t& start, std::uint32_t& end, std::int32_t& used, bool& selected,
                   std::string& name);
    bool nextPage(std::int32_t& key, std::uint32_t& start, std::uint32_t& end, std::int32_t& used, bool& selected,
                  std::string& name);
    const std::list<FlashPage>& pages() const { return m_pages; }
    // Key 0 selects the internal flash; another key the first page with it.
    void setPageSelected(std::int32_t key, bool selected);
    bool isInternalFlashSelected() const { return m_internalFlashSelected; }
    void setInternalFlashSelected(bool on) { m_internalFlashSelected = on; }
    bool isExternalFlashSelected() const { return m_externalFlashSelected; }
    void setExternalFlashSelected(bool on) { m_externalFlashSelected = on; }
    // Set by the flash dialog once it has built the page list.
    bool isPageListValid() const { return m_pageListValid; }
    void setPageListValid(bool on) { m_pageListValid = on; }
    // Set by the flash programmer once it has identified the external chip.
    bool isExternalDeviceIdentified() const { return m_externalDeviceIdentified; }
    void setExternalDeviceIdentified(bool on) { m_externalDeviceIdentified = on; }

    // ------------------------------------------------------------------
    // Flash-file blocks

    // Rebuilds the blocks and their extent from the project's flash files;
    // false when there is none or one cannot be read.
    bool scanFlashFiles();
    void resetCheckedRange();
    bool getCheckedRange(std::uint32_t& low, std::uint32_t& high) const;
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& fileBlocks() const { return m_fileBlocks; }
    // Whether the files (shifted by the offset) have data in [low, high];
    // true while nothing is known about them.
    bool rangeHasFileData(std::uint32_t low, std::uint32_t high) const;
    bool fileDataMeetsRange(std::uint32_t first, std::uint32_t last) const { return rangeHasFileData(first, last); }
    // The serial-number address lies in [low, high).
    bool isSerialAddressInRange(std::uint32_t low, std::uint32_t high) const;

    // The range to program from the internal flash and the selected pages.
    bool getProgramRange(std::uint32_t& low, std::uint32_t& high) const;
    bool isRangeProgrammable(int kind, std::uint32_t begin, std::uint32_t end) const;

    // ------------------------------------------------------------------
    // Result messages

    void addMessage(const std::string& text) { m_messages.push_back(text); }
    void clearMessages();
    // Empty text when there is none, or when the cursor passed the last.
    std::string firstMessage();
    std::string nextMessage();
    const std::vector<std::string>& getMessages() const { return m_messages; }

    // ------------------------------------------------------------------
    // Internal flash base, current CPU and target

    unsigned getInternalFlashBase() const { return m_internalFlashBase; }
    bool setInternalFlashBase(unsigned address) {
        m_internalFlashBase = address;
        return true;
    }
    void getProcessorName(std::string& text) const;
    void getFamilyName(std::string& text) const;
    // Values 2250 to 2258 of the current target: the getters answer their
    // empty value and the setters false without one.
    std::string getExtFlashManufacturer() const;
    void getExtFlashManufacturer(std::string& text) const { text = getExtFlashManufacturer(); }
    bool setExtFlashManufacturer(const std::string& name);
    std::string getExtFlashDevice() const;
    void getExtFlashDevice(std::string& text) const { text = getExtFlashDevice(); }
    bool setExtFlashDevice(const std::string& name);
    bool isUsingInternalFlash() const;
    bool setUsingInternalFlash(bool on);
    bool isUsingExternalFlash() const;
    bool setUsingExternalFlash(bool on);
    int getExtFlashAddress() const;
    bool setExtFlashAddress(std::uint32_t address);
    int getExtFlashUnits() const;
    bool setExtFlashUnits(int units);
    bool getExtRamLower(int& value) const;
    bool getExtRamUpper(int& value) const;
    bool activeTargetSupportsExtFlashAutoSelect() const;
    // Only when the target supports auto-selection.
    bool getExtFlashAutoSelect(bool& flag) const;
    bool setExtFlashAutoSelect(bool flag);
    bool activeCpuHasNvds() const;

    // ------------------------------------------------------------------
    // Programmer settings, through the extensions

    // A null extension and one already there are not added.
    bool addExtension(XIFlashDataExtension* extension);
    bool removeExtension(XIFlashDataExtension* extension);
    const std::vector<XIFlashDataExtension*>& getExtensions() const { return m_extensions; }

    // Each asks every extension in order and answers whether any handled
    // the call; with none the out-argument is left alone.
    bool getSnEnable(bool& out) const { return forward(&XIFlashDataExtension::getSnEnable, out); }
    bool setSnEnable(bool v) const { return forward(&XIFlashDataExtension::setSnEnable, v); }
    bool getSn(XuInt96& out) const { return forward(&XIFlashDataExtension::getSn, out); }
    bool setSn(const XuInt96& v) const { return forward(&XIFlashDataExtension::setSn, v); }
    bool getSnAddress(std::int32_t& out) const { return forward(&XIFlashDataExtension::getSnAddress, out); }
    bool setSnAddress(std::int32_t v) const { return forward(&XIFlashDataExtension::setSnAddress, v); }
    bool getSnStep(XuInt96& out) const { return forward(&XIFlashDataExtension::getSnStep, out); }
    bool setSnStep(const XuInt96& v) const { return forward(&XIFlashDataExtension::setSnStep, v); }
    bool getIncludeSerial(bool& out) const { return forward(&XIFlashDataExtension::getIncludeSerial, out); }
    bool setIncludeSerial(bool v) const { return forward(&XIFlashDataExtension::setIncludeSerial, v); }
    bool getSnSize(std::int32_t& out) const { return forward(&XIFlashDataExtension::getSnSize, out); }
    bool setSnSize(std::int32_t v) const { return forward(&XIFlashDataExtension::setSnSize, v); }
    bool getSnFormat(std::int32_t& out) const { return forward(&XIFlashDataExtension::getSnFormat, out); }
    bool setSnFormat(std::int32_t v) const { return forward(&XIFlashDataExtension::setSnFormat, v); }
    bool getEraseInfoPage(bool& out) const { return forward(&XIFlashDataExtension::getEraseInfoPage, out); }
    bool setEraseInfoPage(bool v) const { return forward(&XIFlashDataExtension::setEraseInfoPage, v); }
    bool getUseNvds(bool& out) const { return forward(&XIFlashDataExtension::getUseNvds, out); }
    bool setUseNvds(bool v) const { return forward(&XIFlashDataExtension::setUseNvds, v); }
    bool getUseInfoPage(bool& out) const { return forward(&XIFlashDataExtension::getUseInfoPage, out); }
    bool setUseInfoPage(bool v) const { return forward(&XIFlashDataExtension::setUseInfoPage, v); }
    bool getEraseBeforeBurn(bool& out) const { return forward(&XIFlashDataExtension::getEraseBeforeBurn, out); }
    bool setEraseBeforeBurn(bool v) const { return forward(&XIFlashDataExtension::setEraseBeforeBurn, v); }
    bool getOffset(std::int32_t& out) const { return forward(&XIFlashDataExtension::getOffset, out); }
    bool setOffset(std::int32_t v) const { return forward(&XIFlashDataExtension::setOffset, v); }
    bool getUsePageErase(bool& out) const { return forward(&XIFlashDataExtension::getUsePageErase, out); }
    bool setUsePageErase(bool v) const { return forward(&XIFlashDataExtension::setUsePageErase, v); }
    bool getIncludeOptionBits(bool& out) const { return forward(&XIFlashDataExtension::getIncludeOptionBits, out); }
    bool setIncludeOptionBits(bool v) const { return forward(&XIFlashDataExtension::setIncludeOptionBits, v); }
    bool getSnMode(std::int32_t& out) const { return forward(&XIFlashDataExtension::getSnMode, out); }
    bool getFillMode(std::int32_t& out) const { return forward(&XIFlashDataExtension::getFillMode, out); }
    bool getFillValue(std::int32_t& out) const { return forward(&XIFlashDataExtension::getFillValue, out); }
    bool getFlashOptionFlags(std::int32_t& out) const {
        return forward(&XIFlashDataExtension::getFlashOptionFlags, out);
    }
    bool getWriteFlashOptions(bool& out) const { return forward(&XIFlashDataExtension::getWriteFlashOptions, out); }
    bool getFlashOptionWord(std::uint32_t& out) const {
        return forward(&XIFlashDataExtension::getFlashOptionWord, out);
    }
    bool getUseFlashOptionWord(bool& out) const { return forward(&XIFlashDataExtension::getUseFlashOptionWord, out); }

    // The same as values: false when nobody handled the call.
    bool isSnEnabled() const { return flag(&XIFlashDataExtension::getSnEnable); }
    bool isIncludeSerial() const { return flag(&XIFlashDataExtension::getIncludeSerial); }
    bool isEraseInfoPage() const { return flag(&XIFlashDataExtension::getEraseInfoPage); }
    bool isEraseBeforeBurn() const { return flag(&XIFlashDataExtension::getEraseBeforeBurn); }
    bool isUsePageErase() const { return flag(&XIFlashDataExtension::getUsePageErase); }
    bool isUseNvds() const { return flag(&XIFlashDataExtension::getUseNvds); }
    bool isUseInfoPage() const { return flag(&XIFlashDataExtension::getUseInfoPage); }
    bool isIncludeOptionBits() const { return flag(&XIFlashDataExtension::getIncludeOptionBits); }
    bool isWriteFlashOptions() const { return flag(&XIFlashDataExtension::getWriteFlashOptions); }
    bool isUseFlashOptionWord() const { return flag(&XIFlashDataExtension::getUseFlashOptionWord); }

    bool queryFlashFiles(std::vector<std::string>& files) const {
        return forward(&XIFlashDataExtension::getFlashFiles, files);
    }
    // The first flash file; false (path unchanged) when there is none.
    bool getFlashFiles(std::string& path) const;
    // The project's flash files become the one file given; the files are
    // rescanned whatever the extensions answered.
    bool setFlashFiles(const std::string& path);
    // Steps the project's serial number after a successful burn.
    void advanceSerialNumber();

private:
    template <class... Slot, class... Arg>
    bool forward(bool (XIFlashDataExtension::*slot)(Slot...), Arg&&... args) const {
        bool handled = false;
        for (XIFlashDataExtension* e : m_extensions) handled = (e->*slot)(args...) || handled;
        return handled;
    }
    bool flag(bool (XIFlashDataExtension::*slot)(bool&)) const {
        bool value = false;
        return forward(slot, value) && value;
    }
    XDeviceQuery cpuQuery(bool withProcessor) const;
    XDeviceQuery deviceQuery(const std::string& manufacturer, const std::string& device) const;
    bool readIdText(const std::string& manufacturer, const std::string& device, const std::string& sequence,
                    std::string& text, std::vector<FlashSequenceStep>* steps) const;

    std::unique_ptr<XuXml> m_flashDevices;
    std::unique_ptr<XuXml> m_cpuFlashDevices;
    bool m_devicesLoaded = false;

    std::list<FlashPage> m_pages;
    std::list<FlashPage>::iterator m_pageCursor;
    bool m_pageCursorValid = false;
    bool m_internalFlashSelected = false;
    bool m_externalFlashSelected = false;
    bool m_pageListValid = false;
    bool m_externalDeviceIdentified = false;
    unsigned m_internalFlashBase = 0;

    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_fileBlocks;
    std::uint32_t m_lowestFileAddress = 0;
    std::uint32_t m_highestFileAddress = 0;

    std::vector<std::string> m_messages;
    std::size_t m_messageCursor = 0;
    bool m_messageCursorValid = false;

    std::vector<XIFlashDataExtension*> m_extensions;
};
