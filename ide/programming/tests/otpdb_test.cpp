// The OTP device database and the OTP settings: the database entry of the
// current debug tool, device descriptions with their family defaults,
// aliases and CPU data, and the settings' changes and serial steps.
#include "programming_fixture.h"
#include "xustring.h"

using namespace progtest;

namespace {

class OtpDb : public ProgrammingTest {
protected:
    void SetUp() override {
        ProgrammingTest::SetUp();
        addOtpFamily(install);
    }
    XOtpConfig* otpConfig() { return install.config->getOtpRegistry()->getOtpConfig(); }
    void useTool(int kind) { ASSERT_NE(install.makeTool("Tool" + std::to_string(kind), kind), nullptr); }
};

}  // namespace

TEST_F(OtpDb, TheEntryOfTheCurrentTool) {
    start("P8_Eval", "Simulator", "Pella");
    EXPECT_TRUE(install.config->getOtpRegistry()->isDatabaseLoaded());
    XOtpConfig* db = otpConfig();
    std::string path = "kept";
    std::vector<std::string> names;

    useTool(9);
    ASSERT_TRUE(db->emulatorPath(path, ""));
    EXPECT_EQ(path, "/Emulator[@name=OTP_Programmer_USB]/CpuFamily[@name=PellaFamily]/");
    ASSERT_TRUE(db->getDevices(names, ""));
    EXPECT_EQ(names, (std::vector<std::string>{"P8", "U1"}));
    ASSERT_TRUE(db->getDevices(names, "Bare"));
    EXPECT_EQ(names, std::vector<std::string>{"P9R"});

    // Every other kind takes the emulators' entry, names in any case.
    for (int kind : {7, 6, 2}) {
        useTool(kind);
        ASSERT_TRUE(db->emulatorPath(path, "")) << kind;
        EXPECT_EQ(path, "/Emulator[@name=Emulator]/CpuFamily[@name=PellaFamily]/");
        ASSERT_TRUE(db->getDevices(names, "")) << kind;
        EXPECT_EQ(names, (std::vector<std::string>{"P8", "P8A", "P7"}));
    }
    EXPECT_FALSE(db->getDevices(names, "NoSuchFamily"));
    useTool(8);  // the Ethernet programmer has no entry here
    EXPECT_FALSE(db->getDevices(names, ""));

    // No current debug tool: no entry at all.
    install.tools()->setCurrentTool("");
    path = "kept";
    EXPECT_FALSE(db->emulatorPath(path, ""));
    EXPECT_EQ(path, "kept");
    OptionBitsSpec spec;
    EXPECT_FALSE(db->getDeviceInfo("P8", spec, ""));
}

TEST_F(OtpDb, DeviceDescriptions) {
    start("P8_Eval", "Simulator", "Pella");
    XOtpConfig* db = otpConfig();
    useTool(7);
    OptionBitsSpec spec;
    // The device's own algorithm; an empty high-voltage one falls back to
    // the family's; the memory and option bits of its CPU.
    ASSERT_TRUE(db->getDeviceInfo("P8", spec, ""));
    EXPECT_EQ(spec.name, "P8");
    EXPECT_EQ(spec.alias, "");
    EXPECT_EQ(spec.algorithm, "p8.hex");
    EXPECT_EQ(spec.algorithmHighVcc, "pfhv.hex");
    EXPECT_EQ(spec.romSize, 4096);
    EXPECT_EQ(spec.optionSize, 1);
    EXPECT_TRUE(spec.hasReadOption);
    ASSERT_EQ(spec.optionBits.size(), 2u);
    EXPECT_EQ(spec.optionBits[0].description, "Watchdog at reset");
    EXPECT_EQ(spec.optionBits[1].bitPosition, 5);
    // An alias names the CPU description; the algorithms are the family's.
    ASSERT_TRUE(db->getDeviceInfo("p8a", spec, ""));
    EXPECT_EQ(spec.alias, "P8");
    EXPECT_EQ(spec.algorithm, "pf.hex");
    EXPECT_EQ(spec.romSize, 4096);
    EXPECT_EQ(spec.optionBits.size(), 2u);
    // A device whose CPU the database of CPUs does not know: false, with
    // the texts read so far.
    EXPECT_FALSE(db->getDeviceInfo("P7", spec, ""));
    EXPECT_EQ(spec.algorithm, "p7.hex");
    EXPECT_EQ(spec.romSize, 0);
    // The CPU's own device.
    ASSERT_TRUE(db->getCpuDeviceInfo(install.cpus()->getCpu("P8"), spec, ""));
    EXPECT_EQ(spec.algorithm, "p8.hex");
    EXPECT_FALSE(db->getCpuDeviceInfo(nullptr, spec, ""));

    useTool(9);
    // Listed only under the programmer: the current CPU's family is taken.
    ASSERT_TRUE(db->getDeviceInfo("U1", spec, ""));
    EXPECT_EQ(spec.algorithm, "u1.hex");
    EXPECT_EQ(spec.algorithmHighVcc, "");
    // A ROM-less part needs no algorithm.
    ASSERT_TRUE(db->getDeviceInfo("P9R", spec, "Bare"));
    EXPECT_EQ(spec.algorithm, "");
    EXPECT_EQ(spec.romSize, 0);
    // The family of a device is that of the emulators' entry that lists it.
    std::string family = "kept";
    ASSERT_TRUE(db->findDeviceFamily("P8A", family));
    EXPECT_EQ(family, "pellafamily");
    family = "kept";
    ASSERT_TRUE(db->findDeviceFamily("U1", family));
    EXPECT_EQ(family, "kept");
}

// A database written by hand in other capitals (element names, attribute
// names and the values the queries compare) lists the same devices with the
// same algorithms as the one spelt as shipped.
TEST_F(OtpDb, AnySpellingOfTheNames) {
    const std::string canonical =
        "<OtpDevices><Emulator name=\"Emulator\"><CpuFamily name=\"PellaFamily\">"
        "<algorithm>pf.hex</algorithm><algorithmHighVcc>pfhv.hex</algorithmHighVcc>"
        "<Device name=\"P8\"><algorithm>p8.hex</algorithm><algorithmHighVcc>p8hv.hex</algorithmHighVcc></Device>"
        "<Device name=\"P8A\"><Alias>P8</Alias></Device>"
        "<Device name=\"P9R\"/></CpuFamily></Emulator>"
        "<Emulator name=\"OTP_Programmer_USB\"><CpuFamily name=\"PellaFamily\">"
        "<Device name=\"U1\"><Alias>P8</Alias><algorithm>u1.hex</algorithm></Device></CpuFamily></Emulator>"
        "</OtpDevices>";
    const std::string capitals =
        "<OTPDEVICES><EMULATOR NAME=\"EMULATOR\"><cpufamily name=\"pellafamily\">"
        "<ALGORITHM>pf.hex</ALGORITHM><ALGORITHMHIGHVCC>pfhv.hex</ALGORITHMHIGHVCC>"
        "<DEVICE Name=\"P8\"><ALGORITHM>p8.hex</ALGORITHM><algorithmhighvcc>p8hv.hex</algorithmhighvcc></DEVICE>"
        "<device NAME=\"P8A\"><ALIAS>P8</ALIAS></device>"
        "<DeViCe name=\"P9R\"/></cpufamily></EMULATOR>"
        "<emulator name=\"otp_programmer_usb\"><CPUFAMILY NAME=\"PELLAFAMILY\">"
        "<DEVICE NAME=\"U1\"><alias>P8</alias><Algorithm>u1.hex</Algorithm></DEVICE></CPUFAMILY></emulator>"
        "</OTPDEVICES>";
    struct Listing {
        std::vector<std::string> emulators, programmer;
        std::vector<std::string> algorithms;  // name: algorithm, high-voltage one, alias, ROM size
        std::string family;
        bool operator==(const Listing&) const = default;
    };
    auto list = [&](const std::string& xml) {
        install.write("config/OtpDevice.xml", xml);
        start("P8_Eval", "Simulator", "Pella");
        Listing l;
        XOtpConfig* db = otpConfig();
        useTool(7);
        EXPECT_TRUE(db->getDevices(l.emulators, "PellaFamily"));
        for (const std::string& name : l.emulators) {
            OptionBitsSpec spec;
            db->getDeviceInfo(name, spec, "");
            l.algorithms.push_back(name + ": " + spec.algorithm + " " + spec.algorithmHighVcc + " " + spec.alias + " " +
                                   std::to_string(spec.romSize));
        }
        EXPECT_TRUE(db->findDeviceFamily("p8a", l.family));
        useTool(9);
        EXPECT_TRUE(db->getDevices(l.programmer, ""));
        OptionBitsSpec spec;
        EXPECT_TRUE(db->getDeviceInfo("U1", spec, ""));
        l.algorithms.push_back("U1: " + spec.algorithm + " " + spec.alias + " " + std::to_string(spec.romSize));
        flash()->removeExtension(&settings);
        install.stop();
        return l;
    };
    const Listing expected = list(canonical);
    EXPECT_EQ(expected.emulators, (std::vector<std::string>{"P8", "P8A", "P9R"}));
    EXPECT_EQ(expected.programmer, std::vector<std::string>{"U1"});
    EXPECT_EQ(expected.algorithms,
              (std::vector<std::string>{"P8: p8.hex p8hv.hex  4096", "P8A: pf.hex pfhv.hex P8 4096",
                                        "P9R: pf.hex pfhv.hex  0", "U1: u1.hex P8 4096"}));
    EXPECT_EQ(expected.family, "PellaFamily");
    const Listing other = list(capitals);
    EXPECT_EQ(other.emulators, expected.emulators);
    EXPECT_EQ(other.programmer, expected.programmer);
    EXPECT_EQ(other.algorithms, expected.algorithms);
    EXPECT_TRUE(XuString::equalsNoCase(other.family, expected.family)) << other.family;
}

TEST_F(OtpDb, WithoutADatabase) {
    fs::remove(install.root / "config" / "OtpDevice.xml");
    start("P8_Eval", "Simulator", "Pella");
    useTool(9);
    EXPECT_FALSE(install.config->getOtpRegistry()->isDatabaseLoaded());
    std::vector<std::string> names{"kept"};
    EXPECT_FALSE(otpConfig()->getDevices(names, ""));
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
    OptionBitsSpec spec;
    EXPECT_FALSE(otpConfig()->getDeviceInfo("P8", spec, ""));
    std::string family;
    EXPECT_FALSE(otpConfig()->findDeviceFamily("P8", family));
}

TEST_F(OtpDb, SettingsChangesAndSerialSteps) {
    start("P8_Eval", "Simulator", "Pella");
    XOtpData* d = otp();
    d->setDeviceName("P8");
    d->setOptionBitsMask(3);
    EXPECT_EQ(d->changeFlags, 7);
    // The target keeps the wanted option bits.
    int mask = 0;
    ASSERT_TRUE(install.target()->getIntValue(2401, mask));
    EXPECT_EQ(mask, 3);
    d->clearModified();
    d->changeFlags = 0;
    // The same name in other letters changes nothing; another clears the mask.
    d->setDeviceName("p8");
    EXPECT_EQ(d->deviceName, "P8");
    EXPECT_EQ(d->optionBitsMask, 3u);
    EXPECT_FALSE(d->modified);
    EXPECT_EQ(d->changeFlags, 0);
    d->setDeviceName("P8A");
    EXPECT_EQ(d->optionBitsMask, 0u);
    EXPECT_TRUE(d->modified);

    d->clearModified();
    OtpLoadFileInfo info;
    info.path = "images/Image.hex";
    d->setLoadFileInfo(info);
    EXPECT_TRUE(d->modified);
    d->clearModified();
    info.path = "IMAGES/image.HEX";
    d->setLoadFileInfo(info);
    EXPECT_FALSE(d->modified);
    info.pad = true;
    d->setLoadFileInfo(info);
    EXPECT_TRUE(d->modified);
    EXPECT_EQ(d->loadFileInfo->padValue, 0xFF);

    d->clearModified();
    d->setSerial(*d->serial);
    EXPECT_FALSE(d->modified);
    d->setVoltageMode(1);
    EXPECT_TRUE(d->modified);
    EXPECT_EQ(d->changeFlags & kOtpVoltageChanged, kOtpVoltageChanged);

    // Without a target the mask is kept all the same.
    install.targets()->setCurrentTarget("");
    d->setOptionBitsMask(5);
    EXPECT_EQ(d->optionBitsMask, 5u);

    const struct {
        int mode, size;
        uint32_t value, next;
    } steps[] = {{1, 1, 0, 0x83},     {1, 4, 0, 0x36183}, {1, 2, 0xFFFF, (0xFFFFu * 1909 + 221571) & 0xFFFF},
                 {2, 1, 0xFF, 0x100}, {0, 1, 7, 7},       {2, 4, 0xFFFFFFFF, 0}};
    for (const auto& s : steps) {
        OtpSerial serial;
        serial.mode = s.mode;
        serial.size = s.size;
        serial.value = s.value;
        serial.advance();
        EXPECT_EQ(serial.value, s.next) << s.mode << " " << s.size << " " << s.value;
    }
}
