// The target settings record sent with control 260, family by family, read
// back byte for byte from the block the driver received.
#include <gtest/gtest.h>

#include "family_fixture.h"

using namespace targettest;
using Link = velmora::target::XtTargetComm;

namespace {

class SettingsRecord : public ::testing::Test {
protected:
    void SetUp() override {
        install.linkDrivers(fakeDriverPath());
        ASSERT_TRUE(fake.bind(fakeDriverPath()));
    }
    // Connects and gives the record of the last control 260.
    std::vector<uint8_t> connectAndRead(const std::string& target, const std::string& group, int kind = 0) {
        install.start(target, "Simulator", group);
        if (kind >= 0) {
            XDebugTool* tool = install.makeTool("Tool", kind);
            EXPECT_NE(tool, nullptr);
            if (tool && kind == 8) {
                tool->setStringValue(6090, "127.0.0.1", true);
                tool->setIntValue(6091, 4040, true);
            }
        }
        EXPECT_EQ(install.connect(), 0);
        Link& link = install.link();
        return lastRecord();
    }
    std::vector<uint8_t> lastRecord() {
        const auto blocks = fake.controls(260);
        if (blocks.empty()) return {};
        return std::vector<uint8_t>(blocks.back().record.begin() + 100, blocks.back().record.end());
    }
    static uint32_t u32(const std::vector<uint8_t>& r, size_t offset) {
        uint32_t v = 0;
        std::memcpy(&v, r.data() + offset, 4);
        return v;
    }
    Installation install;
    FakeDriver fake;
};

}  // namespace

TEST_F(SettingsRecord, VexaTarget) {
    const auto r = connectAndRead("VexaP53_Eval", "Draxi", 3);
    ASSERT_EQ(r.size(), 1136u);
    EXPECT_EQ(u32(r, 0), 1136u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 4)), "VEXAP53");
    EXPECT_EQ(u32(r, 36), 0u);         // an oscillator, not the internal clock
    EXPECT_EQ(u32(r, 40), 50000000u);  // clock frequency
    EXPECT_EQ(u32(r, 44), 50000000u);  // debug clock: no PLL
    EXPECT_EQ(u32(r, 48), 0x20000u);   // flash size value 1FFFF, plus one
    EXPECT_EQ(r[52], 1);               // ADL mode
    EXPECT_EQ(u32(r, 56), 0u);
    EXPECT_EQ(u32(r, 60), 0xFFC000u);
    EXPECT_EQ(u32(r, 64), 0xFFFFu);
    EXPECT_EQ(u32(r, 68), 1u);         // value 6001 of this tool reads false
    EXPECT_EQ(u32(r, 72), 0xFFA000u);  // external RAM lower bound
    EXPECT_EQ(u32(r, 76), 0x1FFFu);    // upper minus lower
    EXPECT_EQ(r[80], 1);
    EXPECT_EQ(r[81], 0);
    EXPECT_EQ(r[82], 0xFF);
    EXPECT_EQ(r[83], 1);
    EXPECT_EQ(r[84], 4);
    EXPECT_EQ(r[85], 0);
    // No bus control mode on this CPU: the bus-mode bytes stay 0 although
    // the target gives 2.
    for (size_t at : {89u, 93u, 97u, 101u}) EXPECT_EQ(r[at], 0) << at;
    for (size_t at = 102; at < 1136; ++at) ASSERT_EQ(r[at], 0) << at;
    int clock = 0;
    install.link().getDebugClock(clock);
    EXPECT_EQ(clock, 50000000);

    // A reset with re-initialisation sends the stored record unchanged,
    // whatever the target says meanwhile.
    install.target()->setIntValue(2091, 20000000, true);
    ASSERT_TRUE(install.link().reset(1));
    EXPECT_TRUE(install.output.has("Successfully initialized target.", 1));
    EXPECT_EQ(fake.controls(260).size(), 2u);
    EXPECT_EQ(lastRecord(), r);
    fake.setResult(260, 3);
    EXPECT_FALSE(install.link().reset(1));
    EXPECT_TRUE(install.output.has("Failure re-initializing target.", 1));
}

TEST_F(SettingsRecord, VexaTargetWithoutExternalRamOrWaitStatesAndAPllWithoutOscillator) {
    for (const std::string file : {"targets/VexaP53_Eval.ttgt", "config/VexaP53.tcpu"}) {
        replaceIn(install.root / file, "<externalRamLower>FFA000</externalRamLower>", "");
        replaceIn(install.root / file, "<externalRamUpper>FFBFFF</externalRamUpper>", "");
        replaceIn(install.root / file, "<waitStates>4</waitStates>", "");
        replaceIn(install.root / file, "<oscFrequency>5000000</oscFrequency>", "");
        replaceIn(install.root / file, "<clockType>oscillator</clockType>", "<clockType>pll</clockType>");
    }
    const auto r = connectAndRead("VexaP53_Eval", "Draxi", 3);
    ASSERT_EQ(r.size(), 1136u);
    EXPECT_EQ(u32(r, 72), 0xFFC000u - 4096);
    EXPECT_EQ(u32(r, 76), 4096u);
    EXPECT_EQ(r[84], 4);
    EXPECT_EQ(u32(r, 44), 50000000u);
}

TEST_F(SettingsRecord, TirraFrequencyList) {
    FamilySpec f;
    f.group = "Tirra";
    f.familyXml = "<ControlReg readOnly=\"true\"><hasTargetConfig>true</hasTargetConfig></ControlReg>";
    f.cpuXml =
        "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency>"
        "<frequencies>1</frequencies></Clock><Memory><romSize readOnly=\"true\">4096</romSize></Memory>";
    f.targetXml =
        "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency>"
        "<frequencies>8000000,16000000, 20000000</frequencies></Clock>";
    addFamily(install, f);
    auto r = connectAndRead("TestCpu_Eval", "Tirra");
    ASSERT_EQ(r.size(), 1136u);
    EXPECT_EQ(u32(r, 48), 4096u);  // no flash RAM: the ROM size
    EXPECT_EQ(u32(r, 52), 1u);
    EXPECT_EQ(u32(r, 1092), 8000000u);
    EXPECT_EQ(u32(r, 1096), 16000000u);
    EXPECT_EQ(u32(r, 1100), 20000000u);
    EXPECT_EQ(u32(r, 1132), 3u);

    install.link().disconnect();
    std::string eleven;
    for (int i = 1; i <= 11; ++i) eleven += (i > 1 ? "," : "") + std::to_string(i);
    install.target()->setStringValue(2093, eleven, true);
    ASSERT_EQ(install.link().connect(true), 0);
    r = lastRecord();
    EXPECT_EQ(u32(r, 1092 + 4 * 9), 10u);
    EXPECT_EQ(u32(r, 1132), 10u);  // an eleventh entry is ignored
}

TEST_F(SettingsRecord, PellaVoltageOptionBitsAndFlags) {
    FamilySpec f;
    f.group = "Pella";
    f.familyXml =
        "<hasOtpProgramming readOnly=\"true\">true</hasOtpProgramming><fpgaImage>7</fpgaImage>"
        "<Memory readOnly=\"true\"><hasLinearAddress>true</hasLinearAddress></Memory>";
    f.drivers = "<ethernetEmulator>obVexaHollin.so</ethernetEmulator>";
    f.cpuXml =
        "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>"
        "<UserOptions readOnly=\"true\"><hasReadOption>true</hasReadOption><optionSize>4</optionSize>"
        "<OptionBit name=\"0\"><description>first</description><bitPosition>3</bitPosition></OptionBit>"
        "<OptionBit name=\"1\"><description>second</description><bitPosition>5</bitPosition></OptionBit>"
        "</UserOptions>";
    f.targetXml =
        "<Voltages><tvcc>standalone</tvcc></Voltages><UserOptions><optionBitsMask>1</optionBitsMask>"
        "</UserOptions>";
    addFamily(install, f);
    auto r = connectAndRead("TestCpu_Eval", "Pella", 8);
    ASSERT_EQ(r.size(), 1136u);
    float volts = -1;
    std::memcpy(&volts, r.data() + 52, 4);
    EXPECT_EQ(volts, 0.0f);
    EXPECT_EQ(u32(r, 56), 0x8u);  // option 0 at bit 3 enabled: word FFFFFFF7, sent inverted
    EXPECT_EQ(u32(r, 60), 1u | 2u | 4u);
    uint16_t fpga = 0, firmware = 0;
    std::memcpy(&fpga, r.data() + 64, 2);
    std::memcpy(&firmware, r.data() + 66, 2);
    EXPECT_EQ(fpga, 7);
    EXPECT_EQ(firmware, 1);

    install.link().disconnect();
    install.target()->setStringValue(2400, "3.3", true);
    ASSERT_EQ(install.link().connect(true), 0);
    r = lastRecord();
    std::memcpy(&volts, r.data() + 52, 4);
    EXPECT_EQ(volts, 3.3f);
}

TEST_F(SettingsRecord, MorvaChipSelects) {
    FamilySpec f;
    f.group = "Morva";
    f.cpuXml =
        "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>"
        "<Memory><hasExternalBus readOnly=\"true\">true</hasExternalBus><romSize readOnly=\"true\">4096"
        "</romSize></Memory>";
    f.targetXml =
        "<Memory><externalBusSelect>8bit</externalBusSelect><ChipSelects>"
        "<CS0><enabled>true</enabled><polarityHigh>true</polarityHigh><isaModeEnabled>false"
        "</isaModeEnabled><wordMode>false</wordMode><waitStates>3</waitStates><postReadWaitStates>2"
        "</postReadWaitStates><port>B</port></CS0>"
        "<CS1><enabled>false</enabled><polarityHigh>true</polarityHigh><waitStates>7</waitStates></CS1>"
        "</ChipSelects></Memory>";
    addFamily(install, f);
    const auto r = connectAndRead("TestCpu_Eval", "Morva");
    ASSERT_EQ(r.size(), 1136u);
    EXPECT_EQ(u32(r, 52), 8u);
    EXPECT_EQ(r[56], 0x80 | 0x40 | 0x10);
    EXPECT_EQ(r[57], 0x23);
    EXPECT_EQ(r[58], 'B');
    EXPECT_EQ(r[59], 0);  // CS1 is not enabled: three zero bytes
    EXPECT_EQ(r[60], 0);
    EXPECT_EQ(r[61], 0);
}

TEST_F(SettingsRecord, QuarnVoltageSequenceAndPages) {
    FamilySpec f;
    f.group = "Quarn";
    f.cpuXml =
        "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>"
        "<Memory><MemorySpaces readOnly=\"true\"><ramPageCount>3</ramPageCount></MemorySpaces></Memory>";
    f.flashXml = "<runVpp>1A2B</runVpp><initseq>F8=00;F9=0F</initseq>";
    addFamily(install, f);
    const auto r = connectAndRead("TestCpu_Eval", "Quarn");
    ASSERT_EQ(r.size(), 1136u);
    uint16_t vpp = 0;
    std::memcpy(&vpp, r.data() + 52, 2);
    EXPECT_EQ(vpp, 0x1A2B);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 54)), "F8=00;F9=0F");
    EXPECT_EQ(u32(r, 312), 3u);
}
