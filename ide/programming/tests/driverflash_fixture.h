// The flash programmer on the driver core's test driver: its scripted device
// holds the internal flash in memory and answers the flash controls, and its
// flash chips model external flash. The Vexa family is given external flash
// in the test installation: two chips of the maker "Acme" at 400000h and
// 480000h on chip selects CS0 and CS1, beside the internal flash.
#pragma once
#include "programming_fixture.h"

#include <sstream>

#include "xflashloader.h"
#include "xstateregistry.h"

namespace progtest {

// The external chips' database: a chip that answers 01 A4 after its
// identify command, another kind that answers nothing here, and a copy of
// the first with interrupt jump tables.
inline std::string chipDatabase() {
    std::string pages;
    for (int i = 0; i < 8; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "<page>%X %X</page>", i * 0x10000, i * 0x10000 + 0xFFFF);
        pages += text;
    }
    const std::string sequences =
        "<readArray>F0</readArray><eraseVerifyMask>80</eraseVerifyMask><eraseVerifyValue>80</eraseVerifyValue>"
        "<UnlockVerifyMask>80</UnlockVerifyMask><UnlockVerifyValue>80</UnlockVerifyValue>"
        "<Sequence name=\"Identify\"><Address>555</Address><Data>AA</Data><Address>2AA</Address><Data>55</Data>"
        "<Address>555</Address><Data>90</Data></Sequence>"
        "<Sequence name=\"Erase\"><Address>555</Address><Data>AA</Data><Address>2AA</Address><Data>55</Data>"
        "<Address>555</Address><Data>80</Data><Address>XXX</Address><Data>30</Data></Sequence>"
        "<Sequence name=\"Write\"><Address>555</Address><Data>AA</Data><Address>2AA</Address><Data>55</Data>"
        "<Address>555</Address><Data>A0</Data></Sequence>";
    return "<FlashDevices>"
           "<Manufacture name=\"Zeta\"><Flash_Device name=\"Z8\"><deviceSize>7FFFF</deviceSize>" +
           pages + sequences +
           "<Sequence name=\"Manufacturer ID\"><Address>0</Address><Data>1F</Data></Sequence>"
           "<Sequence name=\"Device ID\"><Address>1</Address><Data>22</Data></Sequence></Flash_Device></Manufacture>"
           "<Manufacture name=\"Acme\"><Flash_Device name=\"AX29\"><deviceSize>7FFFF</deviceSize>" +
           pages + sequences +
           "<Sequence name=\"Manufacturer ID\"><Address>0</Address><Data>01</Data></Sequence>"
           "<Sequence name=\"Device ID\"><Address>1</Address><Data>A4</Data></Sequence></Flash_Device>"
           "<Flash_Device name=\"AX29J\"><deviceSize>7FFFF</deviceSize>" +
           pages + sequences +
           "<interruptJumpTableBase>100</interruptJumpTableBase>"
           "<interruptJumpDestination>40000</interruptJumpDestination></Flash_Device></Manufacture>"
           "</FlashDevices>";
}

class DriverFlash : public ProgrammingTest {
protected:
    void SetUp() override {
        ProgrammingTest::SetUp();
        install.link("obVexaHollin.so", buildPath("tests/obTestDriver.so"));
        ASSERT_TRUE(lib.open(buildPath("tests/obTestDriver.so"))) << lib.error();
        setReply = lib.function<void (*)(const char*, unsigned, const void*, int)>("obTest_SetReply");
        clearDevice = lib.function<void (*)()>("obTest_Clear");
        deviceCalls = lib.function<int (*)(char*, int)>("obTest_Calls");
        programmerCalls = lib.function<int (*)(char*, int)>("obTest_ProgrammerCalls");
        chipAdd = lib.function<void (*)(unsigned, unsigned, unsigned, unsigned, unsigned, const unsigned char*, int)>(
            "obTest_ChipAdd");
        chipRefuse = lib.function<void (*)(const char*, int)>("obTest_ChipRefuse");
        chipClear = lib.function<void (*)()>("obTest_ChipClear");
        chipBytes = lib.function<void (*)(unsigned, unsigned char*, int)>("obTest_ChipBytes");
        codeSpace = lib.function<void (*)(unsigned)>("obTest_CodeSpace");
        ASSERT_TRUE(setReply && clearDevice && deviceCalls && programmerCalls && chipAdd && chipRefuse && chipClear &&
                    chipBytes && codeSpace);
        clearDevice();
        chipClear();
    }
    void TearDown() override {
        ProgrammingTest::TearDown();
        clearDevice();
        chipClear();
    }
    // The Vexa family with external flash (and its auto-selection), and the
    // chips' database.
    void externalFlashData() {
        replaceIn(install.root / "config" / "DefaultCpuConfigs.xml",
                  "<hasExternalFlash readOnly=\"true\">false</hasExternalFlash>",
                  "<hasExternalFlash readOnly=\"true\">true</hasExternalFlash>");
        insertBefore(install.root / "config" / "DefaultCpuConfigs.xml", "<familyGroup>Draxi</familyGroup>",
                     "<ExtFlash><externalAutoSelect>false</externalAutoSelect></ExtFlash>");
        install.write("config/FlashDevice.xml", chipDatabase());
    }
    // A Vexa target on the test driver through the pod's driver name.
    void startVexa(const std::string& target = "VexaP53_Eval") {
        start(target, "Simulator");
        ASSERT_NE(install.makeTool("Pod", 1), nullptr);
        install.link().connectPollMs = 5;
        // The program counter (register 21, "RR 15;") reads FFE000.
        setReply("RR 15;", 0, "\x00\xE0\xFF\x00", 4);
        codeSpace(1);  // the Vexa family's code space
    }
    // Two chips on CS0 and CS1; the target uses both flashes and names the
    // chip.
    void useChips(const std::string& device = "AX29") {
        XtTarget* t = install.target();
        const unsigned selects[][3] = {{0x40, 0x47, 8}, {0x48, 0x4F, 8}};
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(t->setUnsignedValue(2180 + 4 * i + k, selects[i][k], true));
        XFlashData* f = flash();
        ASSERT_TRUE(f->setUsingExternalFlash(true));
        ASSERT_TRUE(f->setExtFlashAddress(0x400000));
        ASSERT_TRUE(f->setExtFlashUnits(2));
        ASSERT_TRUE(f->setExtFlashManufacturer("Acme"));
        ASSERT_TRUE(f->setExtFlashDevice(device));
        const unsigned char codes[] = {0x01, 0xA4};
        chipAdd(0x400000, 0x80000, 0x10000, 0x90, 0xF0, codes, 2);
        chipAdd(0x480000, 0x80000, 0x10000, 0x90, 0xF0, codes, 2);
    }
    static std::vector<std::string> lines(int (*of)(char*, int), const std::string& prefix) {
        std::vector<char> buffer(1 << 22);
        of(buffer.data(), static_cast<int>(buffer.size()));
        std::vector<std::string> out;
        std::istringstream in(buffer.data());
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    std::vector<std::string> chipCalls(const std::string& prefix) { return lines(programmerCalls, prefix); }
    std::vector<std::string> driverCalls(const std::string& prefix) { return lines(deviceCalls, prefix); }
    std::vector<uint8_t> chip(uint32_t address, int count) {
        std::vector<uint8_t> out(static_cast<size_t>(count));
        chipBytes(address, out.data(), count);
        return out;
    }
    void clearCalls() {
        clearDevice();
        setReply("RR 15;", 0, "\x00\xE0\xFF\x00", 4);
    }
    // The keys of the pages of the list that are used and selected.
    std::vector<int> selectedKeys() {
        std::vector<int> out;
        for (const FlashPage& p : flash()->pages())
            if (p.used == 1 && p.selected) out.push_back(p.key);
        return out;
    }

    velmora::platform::DynamicLibrary lib;
    void (*setReply)(const char*, unsigned, const void*, int) = nullptr;
    void (*clearDevice)() = nullptr;
    int (*deviceCalls)(char*, int) = nullptr;
    int (*programmerCalls)(char*, int) = nullptr;
    void (*chipAdd)(unsigned, unsigned, unsigned, unsigned, unsigned, const unsigned char*, int) = nullptr;
    void (*chipRefuse)(const char*, int) = nullptr;
    void (*chipClear)() = nullptr;
    void (*chipBytes)(unsigned, unsigned char*, int) = nullptr;
    void (*codeSpace)(unsigned) = nullptr;
};

}  // namespace progtest
