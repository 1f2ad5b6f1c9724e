// Address texts, value texts and typed target access: the shipped Vexa CPU,
// a big-endian copy of its family and a family of group Morva with its own
// spaces, and reads and writes by text on the simulator.
#include <gtest/gtest.h>

#include "basictypes.h"
#include "debugger.h"
#include "family_fixture.h"
#include "valuetext.h"
#include "xcpuregistry.h"

using namespace targettest;

namespace {

// The family-1 sizes a session start makes for the Vexa targets.
BasicTypeSizes vexaSizes() {
    BasicTypeSizes s;
    s.charSize = 8;
    s.shortSize = 16;
    s.intSize = 24;
    s.longSize = 32;
    s.floatSize = 32;
    s.doubleSize = 32;
    s.bitfieldSize = 24;
    s.pointerSize = 24;
    s.nearPointerSize = 8;
    s.farPointerSize = 16;
    s.ioPointerSize = 16;
    s.constPointerSize = 24;
    return s;
}

class Texts : public ::testing::Test {
protected:
    void SetUp() override { setBasicTypeSizes(vexaSizes()); }
    void TearDown() override {
        Debugger::destroyInstance();
        clearBasicTypeSizes();
    }
    Debugger& d() { return Debugger::instance(); }
    std::string format(uint32_t address, int space) {
        std::string text = "untouched";
        d().formatAddressText(text, address, space);
        return text;
    }
    std::string values(const std::vector<uint8_t>& bytes, unsigned count, int kind) {
        std::string text;
        EXPECT_TRUE(d().formatValues(text, bytes.data(), count, kind));
        return text;
    }
    std::vector<uint8_t> bytesOf(const std::string& text, unsigned count, int kind) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(d().parseValues(text, bytes, count, kind));
        return bytes;
    }
    Installation install;
};

}  // namespace

TEST_F(Texts, AddressTextsWithoutACpu) {
    uint32_t a = 0;
    int space = 0;
    ASSERT_TRUE(d().parseAddressText("100", a, space));
    EXPECT_EQ(a, 0x100u);
    EXPECT_EQ(space, -1);
    ASSERT_TRUE(d().parseAddressText("#100", a, space));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(space, -1);
    ASSERT_TRUE(d().parseAddressText("  0x1f", a, space));
    EXPECT_EQ(a, 0x1Fu);
}

TEST_F(Texts, AddressTextsOfTheVexaSpaces) {
    install.start("VexaR26_Eval", "Simulator");
    uint32_t a = 0;
    int space = 0;
    for (const char* text : {"c#100", "C#100", "AC#100"}) {
        ASSERT_TRUE(d().parseAddressText(text, a, space)) << text;
        EXPECT_EQ(a, 0x100u) << text;
        EXPECT_EQ(space, 6) << text;  // ROM, prefix C
    }
    ASSERT_TRUE(d().parseAddressText("D#FFFFFFFF", a, space));
    EXPECT_EQ(a, 0xFFFFFFu);  // a 24-bit space
    EXPECT_EQ(space, 5);
    ASSERT_TRUE(d().parseAddressText("i#1234", a, space));
    EXPECT_EQ(a, 0x34u);  // 8 bits
    // An unknown prefix: false, the outputs untouched.
    a = 7;
    space = 9;
    EXPECT_FALSE(d().parseAddressText("Q#1B", a, space));
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(space, 9);
    // The outside callers' form needs a connected target.
    EXPECT_FALSE(d().parseAddress("C#100", a, space));

    EXPECT_EQ(format(0x1234, 6), "C#001234");
    EXPECT_EQ(format(0x1234, -1), "1234");
    EXPECT_EQ(format(0xF0001234, 6), "C#001234");   // the space bits are cut
    EXPECT_EQ(format(0x1234, 7), "E#1234");         // ExtIO: 16 bits
    EXPECT_EQ(format(0x12345678, 6), "C#2345678");  // longer than the space: more digits
    EXPECT_EQ(format(0x1234, 33), "untouched");     // no such space
}

TEST_F(Texts, ValueTextsOnALittleEndianCpu) {
    install.start("VexaR26_Eval", "Simulator");
    EXPECT_EQ(values({0x0A, 0x7F, 0x00, 0xFF}, 4, kTypeChar), "0A 7F 00 FF ");
    EXPECT_EQ(values({0x34, 0x12, 0x00}, 1, kTypeInt), "001234 ");
    EXPECT_EQ(values({0x34, 0x12}, 1, kTypeShort), "1234 ");
    // A single pointer is its address text; several are numbers.
    EXPECT_EQ(values({0x00, 0xA0, 0xFF}, 1, kTypePointer), "D#FFA000");
    EXPECT_EQ(values({0x00, 0xA0, 0xFF, 0x01, 0x00, 0x00}, 2, kTypePointer), "FFA000 000001 ");
    EXPECT_EQ(values({0x10, 0x00, 0x00}, 1, kTypeConstPointer), "C#000010");

    EXPECT_EQ(bytesOf("12345", 1, kTypeChar), (std::vector<uint8_t>{0x45}));
    EXPECT_EQ(bytesOf("1 2 3", 2, kTypeChar), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(bytesOf("  1   2  ", 5, kTypeShort), (std::vector<uint8_t>{1, 0, 2, 0}));
    EXPECT_EQ(bytesOf("0x123456 zz", 2, kTypeInt), (std::vector<uint8_t>{0x56, 0x34, 0x12, 0, 0, 0}));
    EXPECT_EQ(bytesOf("1", 1, kTypeFloat), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(bytesOf("-2.5", 1, kTypeFloat), (std::vector<uint8_t>{0x00, 0x00, 0x20, 0xC0}));
    // A double: the word with sign and exponent first, each word in the
    // CPU's order.
    EXPECT_EQ(bytesOf("1", 1, kTypeDouble), (std::vector<uint8_t>{0x00, 0x00, 0xF0, 0x3F, 0, 0, 0, 0}));
    EXPECT_EQ(values({0x00, 0x00, 0x80, 0x3F}, 1, kTypeFloat), "1.0 ");
    EXPECT_EQ(values({0x00, 0x00, 0x20, 0xC0, 0x00, 0x00, 0x80, 0x3F}, 2, kTypeFloat), "-2.5 1.0 ");
    EXPECT_EQ(values({0x00, 0x00, 0xF0, 0x3F, 0, 0, 0, 0}, 1, kTypeDouble), "1.0 ");

    // A kind without a size, or beyond the list, converts nothing.
    std::string text = "kept";
    EXPECT_FALSE(d().formatValues(text, nullptr, 1, 11));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(d().parseValues("1", bytes, 1, -1));
    EXPECT_EQ(d().getTypeSizeBits(kTypeDouble), 64);
    EXPECT_EQ(d().getTypeSizeBits(12), 0);
}

// Floating texts beyond the format's range are its infinities: too small
// minus infinity and too large plus infinity, whatever the sign, as the
// decimal conversion gives them; the texts of the infinities read back.
TEST_F(Texts, FloatingTextsBeyondTheRangeAreTheInfinities) {
    install.start("VexaR26_Eval", "Simulator");
    const std::vector<uint8_t> minusInfinity = {0x00, 0x00, 0x80, 0xFF}, plusInfinity = {0x00, 0x00, 0x80, 0x7F};
    EXPECT_EQ(bytesOf("1e-39", 1, kTypeFloat), minusInfinity);
    EXPECT_EQ(bytesOf("-1e-39", 1, kTypeFloat), minusInfinity);
    EXPECT_EQ(bytesOf("1e39", 1, kTypeFloat), plusInfinity);
    EXPECT_EQ(bytesOf("-1e39", 1, kTypeFloat), plusInfinity);
    EXPECT_EQ(bytesOf("1e-309", 1, kTypeDouble), (std::vector<uint8_t>{0x00, 0x00, 0xF0, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(bytesOf("1e309", 1, kTypeDouble), (std::vector<uint8_t>{0x00, 0x00, 0xF0, 0x7F, 0, 0, 0, 0}));
    EXPECT_EQ(values(minusInfinity, 1, kTypeFloat), "-INF ");
    EXPECT_EQ(values(plusInfinity, 1, kTypeFloat), "+INF ");
    EXPECT_EQ(bytesOf("-INF", 1, kTypeFloat), minusInfinity);
    EXPECT_EQ(bytesOf("+INF", 1, kTypeDouble), (std::vector<uint8_t>{0x00, 0x00, 0xF0, 0x7F, 0, 0, 0, 0}));
    // Within the range a single is rounded by the first bit it drops.
    EXPECT_EQ(bytesOf("0.1", 1, kTypeFloat), (std::vector<uint8_t>{0xCD, 0xCC, 0xCC, 0x3D}));
    EXPECT_EQ(values(bytesOf("1.13937373572616E-300", 1, kTypeDouble), 1, kTypeDouble), "1.13937373572616E-300 ");
}

TEST_F(Texts, ValueTextsOnABigEndianCpu) {
    replaceIn(install.root / "config/DefaultCpuConfigs.xml", "<bigEndian readOnly=\"true\">false</bigEndian>",
              "<bigEndian readOnly=\"true\">true</bigEndian>");
    install.start("VexaR26_Eval", "Simulator");
    EXPECT_EQ(values({0x12, 0x34}, 1, kTypeShort), "1234 ");
    EXPECT_EQ(bytesOf("1", 1, kTypeFloat), (std::vector<uint8_t>{0x3F, 0x80, 0x00, 0x00}));
    EXPECT_EQ(bytesOf("1234", 1, kTypeShort), (std::vector<uint8_t>{0x12, 0x34}));
    // Characters are stored least significant byte first on every CPU.
    EXPECT_EQ(bytesOf("41", 1, kTypeChar), (std::vector<uint8_t>{0x41}));
    EXPECT_EQ(values({0x3F, 0x80, 0x00, 0x00}, 1, kTypeFloat), "1.0 ");
}

TEST_F(Texts, PointersOfTheMorvaFamily) {
    FamilySpec morva;
    morva.group = "Morva";
    morva.cpuXml = "<Memory><MemorySpaces>" + space("RAM", "R", 32) + space("ROM", "P", 32) + space("XData", "X", 16) +
                   "<nearPointer>RAM</nearPointer><farPointer>RAM</farPointer><pointer>RAM</pointer>"
                   "<constPointer>ROM</constPointer><ioPointer>RAM</ioPointer></MemorySpaces></Memory>";
    addFamily(install, morva);
    install.start("TestCpu_Eval", "", "Morva");
    BasicTypeSizes s = vexaSizes();
    s.nearPointerSize = 16;
    s.farPointerSize = 32;
    s.pointerSize = 32;
    setBasicTypeSizes(s);
    uint32_t a = 0;
    int id = 0;
    ASSERT_TRUE(d().parseAddressText("X#12345", a, id));
    EXPECT_EQ(a, 0x2345u);
    // A near pointer holding 0x8000 is sign-extended to 32 bits: the upper
    // half all ones, printed whole, as family 3 keeps all 32 bits.
    EXPECT_EQ(values({0x00, 0x80}, 1, kTypeNearPointer), "R#FFFF8000");
    // A RAM pointer whose bits 16-23 are zero is shown in ROM.
    EXPECT_EQ(values({0x34, 0x12, 0x00, 0x01}, 1, kTypePointer), "P#01001234");
    EXPECT_EQ(values({0x34, 0x12, 0x05, 0x01}, 1, kTypePointer), "R#01051234");
    EXPECT_EQ(format(0xF0000010, 5), "R#F0000010");
}

TEST_F(Texts, TheShapesOfPrintedValues) {
    EXPECT_TRUE(valueTextIsStruct(" { .a=*01 } "));
    EXPECT_FALSE(valueTextIsStruct("*01 {"));
    EXPECT_TRUE(valueTextIsAggregate("{ [0]=*01 } "));
    EXPECT_TRUE(valueTextIsAggregate("{ [ 1]=*01 } "));
    EXPECT_TRUE(valueTextIsAggregate("{[ 1 ]"));
    EXPECT_FALSE(valueTextIsAggregate("{ .a=*01 } "));
    EXPECT_TRUE(valueTextIsPointer(" @D#FFA000 "));
    EXPECT_FALSE(valueTextIsPointer("@D#FFA000 [0]"));
    EXPECT_FALSE(valueTextIsPointer("*@D#FFA000"));
}

// Typed reads and writes by text go to the simulator and come back.
class TypedAccess : public Texts {
protected:
    void SetUp() override {
        Texts::SetUp();
        for (const char* name : {"obVexaSim.so", "vexasim.so", "Tuart.so", "Ttimer.so"})
            install.link(name, buildPath(std::string("bin/") + name));
        install.start("VexaR26_Eval", "Simulator");
    }
};

TEST_F(TypedAccess, ReadsAndWritesByTextOnTheSimulator) {
    std::string text = "kept";
    // Nothing is connected yet.
    EXPECT_FALSE(d().readMemory("D#FFA000", text, 1, kTypeChar));
    EXPECT_EQ(text, "kept");
    ASSERT_EQ(install.connect(), 0);
    ASSERT_TRUE(d().writeMemory("D#FFA000", "0A 7F 00 FF", 4, kTypeChar));
    ASSERT_TRUE(d().readMemory("D#FFA000", text, 4, kTypeChar));
    EXPECT_EQ(text, "0A 7F 00 FF ");
    uint8_t raw[4] = {};
    ASSERT_TRUE(install.link().readMemory(5, 0xFFA000, 4, raw));
    EXPECT_EQ(raw[1], 0x7F);
    // Without a prefix: the pointer's space (RAM).
    ASSERT_TRUE(d().writeMemory("FFA010", "123456", 1, kTypeInt));
    ASSERT_TRUE(d().readMemory("d#ffa010", text, 1, kTypeInt));
    EXPECT_EQ(text, "123456 ");
    ASSERT_TRUE(d().writeMemory("D#FFA020", "1.5", 1, kTypeFloat));
    ASSERT_TRUE(d().readMemory("D#FFA020", text, 1, kTypeFloat));
    EXPECT_EQ(text, "1.5 ");
    ASSERT_TRUE(d().readMemory("D#FFA000", text, 1, kTypePointer));
    EXPECT_EQ(text, "D#007F0A");
    // Fewer values than asked for: only those are written.
    ASSERT_TRUE(d().writeMemory("D#FFA000", "11", 4, kTypeChar));
    ASSERT_TRUE(d().readMemory("D#FFA000", text, 4, kTypeChar));
    EXPECT_EQ(text, "11 7F 00 FF ");
    EXPECT_FALSE(d().writeMemory("D#FFA000", "", 2, kTypeChar));
    // An unknown prefix never reaches the target.
    EXPECT_FALSE(d().readMemory("Q#0", text, 1, kTypeChar));
    EXPECT_FALSE(d().writeMemory("Q#0", "1", 1, kTypeChar));
    uint32_t a = 0;
    int id = 0;
    EXPECT_TRUE(d().parseAddress("C#100", a, id));
}

// An integer read at a typed address is the one the value text at the
// address text of the same debug address gives, for every integer kind,
// with and without a space tag; nothing is read without a connection.
TEST_F(TypedAccess, IntegersAtTypedAddressesAreWhatTheirValueTextsSay) {
    uint32_t value = 7;
    EXPECT_FALSE(d().readInteger(velmora::target::TargetAddress::plain(0xFFA000), kTypeChar, value));
    EXPECT_EQ(value, 7u);
    ASSERT_EQ(install.connect(), 0);
    ASSERT_TRUE(d().writeMemory("D#FFA000", "81 7F 00 FF 12 34 56 78 9A", 9, kTypeChar));
    for (uint32_t debugAddress : {0x80FFA000u, 0x80FFA001u, 0x80FFA003u, 0x00FFA002u, 0x80FFA005u}) {
        std::string addressText;
        ASSERT_TRUE(d().formatAddress(debugAddress, addressText));
        velmora::target::TargetAddress at;
        ASSERT_TRUE(d().targetAddressOf(debugAddress, at));
        for (int kind : {kTypeChar, kTypeShort, kTypeInt, kTypeLong}) {
            SCOPED_TRACE(addressText + " kind " + std::to_string(kind));
            std::string text;
            ASSERT_TRUE(d().readMemory(addressText, text, 1, kind));
            ASSERT_TRUE(d().readInteger(at, kind, value));
            EXPECT_EQ(value, static_cast<uint32_t>(std::stoul(text, nullptr, 16)));
        }
    }
    EXPECT_FALSE(d().readInteger(velmora::target::TargetAddress::plain(0xFFA000), 99, value));
}
