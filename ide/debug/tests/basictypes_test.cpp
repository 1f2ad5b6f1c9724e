// The basic type sizes a session takes from its target and CPU family, and
// the conversions between integers and target bytes.
#include "debug_fixture.h"
#include "xttarget.h"

using namespace debugtest;

TEST(Bytes, IntegersAndTargetBytes) {
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(readBytesAsInteger(bytes, 3, true), 0x010203u);
    EXPECT_EQ(readBytesAsInteger(bytes, 3, false), 0x030201u);
    // Of more than four bytes the last four assembled remain.
    EXPECT_EQ(readBytesAsInteger(bytes, 6, true), 0x03040506u);
    EXPECT_EQ(readBytesAsInteger(bytes, 6, false), 0x04030201u);
    uint8_t out[6] = {9, 9, 9, 9, 9, 9};
    writeIntegerAsBytes(0x11223344, out, 2, true);
    EXPECT_EQ(out[0], 0x33);
    EXPECT_EQ(out[1], 0x44);
    writeIntegerAsBytes(0x11223344, out, 6, false);
    EXPECT_EQ(out[0], 0x44);
    EXPECT_EQ(out[3], 0x11);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[5], 0);
}

class Sizes : public DebugTest {};

TEST_F(Sizes, TheTargetsSizesAndTheFamilysPointers) {
    EXPECT_FALSE(basicTypeSizesSet());
    BasicTypeSizes s;
    // Without a project nothing can be set up.
    EXPECT_FALSE(getBasicTypeSizes(s));
    ASSERT_NE(create("p", "Standard"), nullptr);
    ASSERT_TRUE(getBasicTypeSizes(s));
    EXPECT_EQ(s.charSize, 8);
    EXPECT_EQ(s.shortSize, 16);
    EXPECT_EQ(s.intSize, 24);
    EXPECT_EQ(s.longSize, 32);
    EXPECT_EQ(s.floatSize, 32);
    EXPECT_EQ(s.bitfieldSize, 24);
    EXPECT_EQ(s.pointerSize, 24);
    EXPECT_EQ(s.nearPointerSize, 8);
    EXPECT_EQ(s.farPointerSize, 16);
    EXPECT_EQ(s.ioPointerSize, 16);
    EXPECT_EQ(s.constPointerSize, 24);
    Debugger& d = Debugger::instance();
    EXPECT_EQ(d.getTypeSizeBits(kTypeInt), 24);
    EXPECT_EQ(d.getTypeSizeBits(kTypeDouble), 64);  // whatever the target says
    EXPECT_EQ(d.getTypeSizeBits(kTypePointer), 24);
    // The accessors every debugger operation starts with.
    ASSERT_NE(getActiveTarget(), nullptr);
    EXPECT_EQ(getActiveTarget()->getName(), "VexaR26_Eval");
    ASSERT_NE(getActiveDebugTool(), nullptr);
    EXPECT_FALSE(isTargetConnected(getActiveTarget()));
    EXPECT_FALSE(isTargetConnected(nullptr));
}
