// The register table of the project's CPU, its numbers from "beregs.ini",
// register groups and address unit sizes.
#include "debug_fixture.h"

using namespace debugtest;

namespace {

// Each test starts with an active project "p" and the path of a load file to which nothing was
// added; the register table itself is filled only when a test calls load.
class Registers : public DebugTest {
protected:
    void SetUp() override {
        DebugTest::SetUp();
        ASSERT_NE(create("p"), nullptr);
        lod = (work / "t.lod").string();
        OmfFile(lod).close();
        // Drops the output of creating the project, so that a test sees only the lines it causes
        // itself.
        broker.clear();
    }
    // A failed lookup gives -999 rather than 0, because 0 is a number a register can really have,
    // as IX does below.
    int32_t number(const std::string& name) {
        const DebugRegister* r = nullptr;
        return findDebugRegister(name, &r) ? r->number : -999;
    }
    std::string lod;
};

}  // namespace

TEST_F(Registers, TheTableHoldsTheCodeGeneratorsNumbers) {
    load(lod);
    ASSERT_GT(registerTableSize(), 20u);
    EXPECT_EQ(number("HL"), 10);
    EXPECT_EQ(number("hl"), 10);  // looked up in upper case
    EXPECT_EQ(number("IX"), 19);
    EXPECT_EQ(number("PC"), 22);
    EXPECT_EQ(number("HL'"), 53);
    EXPECT_EQ(number("NOSUCH"), -999);
    EXPECT_EQ(findDebugRegisterByName("hl"), nullptr);  // exact
    const DebugRegister* r = nullptr;
    ASSERT_TRUE(findDebugRegisterByNumber(10, &r));
    EXPECT_EQ(r->name, "HL");
    EXPECT_EQ(r->size, 4u);
    // r still points at HL here, so the null check that follows proves that a failed lookup clears
    // the caller's pointer.
    EXPECT_FALSE(findDebugRegisterByNumber(9999, &r));
    EXPECT_EQ(r, nullptr);
    EXPECT_FALSE(findDebugRegister("HL", nullptr));
}

TEST_F(Registers, ALowerCaseKeyAndTwoRegistersOfOneNumber) {
    // Must be written before load, which is when the numbers are read.
    coretest::writeFile((install / "config/beregs.ini").string(), "[registers]\nhl=77\nbc=5\nde=5\nnot_a_reg=3\n");
    load(lod);
    EXPECT_EQ(number("HL"), 77);
    const DebugRegister* r = nullptr;
    ASSERT_TRUE(findDebugRegisterByNumber(5, &r));
    EXPECT_EQ(r->name, "BC");  // the first in name order
    // Registers the file does not name keep the CPU data's address.
    EXPECT_EQ(number("IX"), 0);
    EXPECT_EQ(number("NOT_A_REG"), -999);
}

TEST_F(Registers, RebuiltAtEveryLoadAndEmptyWithoutAProject) {
    load(lod);
    EXPECT_GT(registerTableSize(), 0u);
    // The same load file is loaded again without a project: the table must end up empty, not keep
    // the entries of the first load.
    projects()->releaseProject(projects()->getActiveProjectPath());
    load(lod);
    EXPECT_EQ(registerTableSize(), 0u);
    EXPECT_FALSE(isRegisterGroupName("standard"));
}

TEST_F(Registers, RegisterGroupsAndAddressUnits) {
    EXPECT_TRUE(isRegisterGroupName("standard"));
    EXPECT_TRUE(isRegisterGroupName("uart0"));
    EXPECT_FALSE(isRegisterGroupName("nosuch"));
    EXPECT_EQ(getAddressMauSize("D#FFA000"), 8u);
    EXPECT_TRUE(debuggerLines().empty());
    EXPECT_EQ(getAddressMauSize("#100"), 8u);
    EXPECT_EQ(getAddressMauSize("Q#1"), 8u);
    EXPECT_EQ(getAddressMauSize("100"), 8u);
    // Three bad or bare texts give two lines: "100" without a prefix is accepted silently, and "Q"
    // is reported in lower case. All three still answer 8.
    EXPECT_EQ(debuggerLines(), (std::vector<std::string>{"Could not interpret address string input: #100",
                                                         "Illegal address prefix: q"}));
}
