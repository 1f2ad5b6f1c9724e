// The pieces below the command lines: the kinds the evaluator gives its
// results, type words and sizes, the texts of target bytes, the value
// display of records no command line makes, and the guard the debugger
// operations hold.
#include "cmdactions_fixture.h"
#include "cmdoutput.h"
#include "debugcontext.h"
#include "debugger.h"
#include "debuginfo.h"
#include "expression.h"
#include "guarded.h"
#include "softdouble.h"
#include "valuetypes.h"
#include "xstateregistry.h"

using cmdactionstest::CommandTest;
using namespace velmora::cmdactions;

namespace {

class Units : public CommandTest {
protected:
    static CmdValue integerValue(int32_t v) {
        CmdValue value = CmdValue::integerConstant(v);
        value.kind = CMDVALUE_INTEGER;
        return value;
    }
    CmdValue evaluate(int op, CmdValue a, CmdValue b = CmdValue(), CmdValue c = CmdValue()) {
        CmdValue result;
        evaluateExpression(result, op, &a, &b, &c);
        return result;
    }
    // The captured display of a record (outside a line, through the
    // process's interpreter).
    std::string display(CmdValue value, int displayType = 0, int radix = 16) {
        CommandInterpreter& process = CommandInterpreter::process();
        process.setCommandOutputToWindow(false);
        CmdValue count = CmdValue::integerConstant(0);
        printValue(value, count, displayType, radix, 0, 5);
        process.setCommandOutputToWindow(true);
        return process.resultText();
    }
};

struct StateRecorder : XIStateRegistryListener {
    void stateChanged(const std::string& name, bool active) override {
        if (name == "commands running") changes.push_back(active);
    }
    std::vector<bool> changes;
};

}  // namespace

TEST_F(Units, ResultKindsOfTheOperators) {
    const CmdValue x = integerValue(6), one = CmdValue::integerConstant(1);
    // & is always a constant, | only of two constants.
    EXPECT_EQ(evaluate(19, x, one).kind, CMDVALUE_INTEGER_CONSTANT);
    EXPECT_EQ(evaluate(19, x, one).intValue(), 0);
    EXPECT_EQ(evaluate(18, x, one).kind, CMDVALUE_INTEGER);
    EXPECT_EQ(evaluate(18, x, one).intValue(), 7);
    EXPECT_EQ(evaluate(18, one, one).kind, CMDVALUE_INTEGER_CONSTANT);
    // Comparisons are constants; an integer and a floating constant give a
    // floating value.
    EXPECT_EQ(evaluate(21, x, one).kind, CMDVALUE_INTEGER_CONSTANT);
    CmdValue half;
    half.kind = CMDVALUE_FLOAT_CONSTANT;
    SoftDouble f;
    parseDecimalNumber("0.5", f);
    half.word[0] = f.word[0];
    half.word[1] = f.word[1];
    EXPECT_EQ(evaluate(13, x, half).kind, CMDVALUE_FLOAT);
    EXPECT_EQ(evaluate(13, one, half).kind, CMDVALUE_FLOAT_CONSTANT);
    // The remainder wraps as the quotient does: no trap on INT_MIN % -1.
    EXPECT_EQ(evaluate(12, CmdValue::integerConstant(INT32_MIN), CmdValue::integerConstant(-1)).intValue(), 0);
    EXPECT_EQ(evaluate(12, CmdValue::integerConstant(-7), CmdValue::integerConstant(3)).intValue(), -1);
    EXPECT_EQ(evaluate(11, CmdValue::integerConstant(INT32_MIN), CmdValue::integerConstant(-1)).intValue(), INT32_MIN);
    // Fractions keep the family of the first operand.
    CmdValue a, b;
    a.kind = CMDVALUE_FRACT;
    a.word[0] = 0x40000000u;
    b.kind = CMDVALUE_FRACT_CONSTANT;
    b.word[0] = 0x40000000u;
    CmdValue product = evaluate(10, a, b);
    EXPECT_EQ(product.kind, CMDVALUE_FRACT);
    EXPECT_EQ(product.word[0], 0x20000000u);
    CmdValue u = b;
    u.kind = CMDVALUE_UFRACT_CONSTANT;
    u.word[0] = 0x80000000u;
    CmdValue plus = evaluate(5, u);
    EXPECT_EQ(plus.kind, CMDVALUE_FRACT_CONSTANT);
    EXPECT_EQ(plus.word[0], 0x40000000u);
    EXPECT_EQ(evaluate(11, a, CmdValue()).kind, CMDVALUE_INTEGER);  // another kind: nothing
    CmdValue zero = b;
    zero.word[0] = 0;
    EXPECT_EQ(evaluate(11, a, zero).kind, CMDVALUE_FRACT_CONSTANT);
    // The conditional's result is a constant of the branches' kind.
    EXPECT_EQ(evaluate(26, x, integerValue(2), integerValue(3)).kind, CMDVALUE_INTEGER_CONSTANT);
    EXPECT_EQ(evaluate(26, x, integerValue(2), integerValue(3)).intValue(), 2);
    EXPECT_EQ(evaluate(26, half, one, half).kind, CMDVALUE_FLOAT_CONSTANT);
}

TEST_F(Units, PointersAndAddresses) {
    CmdValue p;
    p.kind = CMDVALUE_POINTER;
    p.type = 4 | 1 << 5;
    p.word[0] = 0x80FFA06Cu;
    // Pointer arithmetic with + and - is not scaled.
    CmdValue sum = evaluate(13, p, CmdValue::integerConstant(1));
    EXPECT_EQ(sum.kind, CMDVALUE_POINTER);
    EXPECT_EQ(sum.word[0], 0x80FFA06Du);
    EXPECT_EQ(evaluate(13, CmdValue::integerConstant(2), p).word[0], 0x80FFA06Eu);
    CmdValue q = p;
    q.word[0] = 0x80FFA070u;
    EXPECT_EQ(evaluate(14, q, p).kind, CMDVALUE_INTEGER_CONSTANT);
    EXPECT_EQ(evaluate(14, q, p).intValue(), 4);
    CommandInterpreter::process().setCommandOutputToWindow(false);
    EXPECT_EQ(evaluate(13, p, q).kind, CMDVALUE_NONE);
    CommandInterpreter::process().setCommandOutputToWindow(true);
    EXPECT_EQ(CommandInterpreter::process().resultText(), "expression error: Cannot add two pointers");
}

TEST_F(Units, TypeWords) {
    EXPECT_EQ(typeDerivationLevel(4), 0);
    EXPECT_EQ(typeDerivationLevel(4 | 1 << 5), 1);
    EXPECT_EQ(typeDerivationLevel(4 | 3 << 8), 2);
    // A new derivation is the outermost; the others move up.
    EXPECT_EQ(setTypeDerivation(4 | 3 << 5, 1), 4u | 1 << 5 | 3 << 8);
    EXPECT_EQ(removeTypeDerivation(4u | 1 << 5 | 3 << 8), 4u | 3 << 5);
    EXPECT_EQ(removeTypeDerivation(4), 4u);
    uint32_t full = 4;
    for (int i = 0; i < 6; ++i) full = setTypeDerivation(full, 1);
    EXPECT_EQ(setTypeDerivation(full, 3), full);
    EXPECT_EQ(valueKindOfType(4 | 2 << 5), CMDVALUE_FUNCTION);
    EXPECT_EQ(valueKindOfType(4 | 3 << 5), CMDVALUE_ARRAY);
    EXPECT_EQ(valueKindOfType(8 | 5 << 5), CMDVALUE_POINTER);
    EXPECT_EQ(valueKindOfType(9), CMDVALUE_STRUCT);
    EXPECT_EQ(valueKindOfType(19), CMDVALUE_FRACT);
    EXPECT_EQ(valueKindOfType(20), CMDVALUE_UFRACT);
    EXPECT_EQ(valueKindOfType(7), CMDVALUE_FLOAT);
    EXPECT_EQ(valueKindOfType(1), CMDVALUE_NONE);

    // An int array of 10 with 16-bit ints and 8-bit units takes 20 units.
    BasicTypeSizes sizes;
    sizes.intSize = 16;
    sizes.charSize = 8;
    sizes.shortSize = 16;
    sizes.longSize = 32;
    sizes.floatSize = 32;
    sizes.doubleSize = 64;
    sizes.pointerSize = 16;
    sizes.bitfieldSize = 16;
    setBasicTypeSizes(sizes);
    DebugTypeInfo dims;
    dims.dimensionCount = 1;
    dims.dimensions[0] = 10;
    EXPECT_EQ(typeSize(4 | 3 << 5, &dims, 0, 8, nullptr), 20u);
    EXPECT_EQ(typeSize(5, nullptr, 0, 8, nullptr), 4u);
    EXPECT_EQ(typeSize(4 | 2 << 5, nullptr, 0, 8, nullptr), 1u);
    DebugTypeInfo two;
    two.dimensionCount = 2;
    two.dimensions[0] = 3;
    two.dimensions[1] = 4;
    EXPECT_EQ(typeSize(2 | 3 << 5 | 3 << 8, &two, 0, 8, nullptr), 12u);
    EXPECT_EQ(typeSize(2 | 3 << 5, &two, 1, 8, nullptr), 4u);
    DebugSymbol tag;
    DebugTypeInfo members;
    members.size = 9;
    tag.typeInfo = &members;
    EXPECT_EQ(typeSize(8, nullptr, 0, 8, &tag), 9u);
    // Without the table integers are 32 bits.
    clearBasicTypeSizes();
    EXPECT_EQ(typeSize(4, nullptr, 0, 8, nullptr), 4u);
}

TEST_F(Units, TextsOfTargetBytes) {
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(formatDataItems16(bytes, 1, true), "1234");
    EXPECT_EQ(formatDataItems16(bytes, 1, false), "3412");
    EXPECT_EQ(formatDataItems16(bytes, 2, false), "3412 7856");
    EXPECT_EQ(formatDataItems32(bytes, 1, false), "78563412");
    EXPECT_EQ(formatDataItems8(bytes, 3), "12 34 56");
    EXPECT_EQ(formatDataItemsN(bytes, 1, 1), "563412");
    EXPECT_EQ(formatDataItemsN(bytes, 1, 0), "1234");
    EXPECT_EQ(formatDataItemsN(bytes, 1, 7), "");
    BasicTypeSizes sizes = typeSizes();
    // A generic pointer of the Vexa family shown alone: "C#" and six digits.
    EXPECT_EQ(formatPointerItems(1, bytes, 1, 1, false, sizes), "C#563412");
    EXPECT_EQ(formatPointerItems(1, bytes, 1, 9, false, sizes), "");
    EXPECT_EQ(formatPointerItems(4, bytes, 1, 1, false, sizes), "I#12");
    std::vector<uint8_t> parsed;
    EXPECT_TRUE(parseHexBytes("41 2C 01 00 FE", parsed));
    EXPECT_EQ(parsed, (std::vector<uint8_t>{0x41, 0x2C, 0x01, 0x00, 0xFE}));
    EXPECT_FALSE(parseHexBytes("41 2C0", parsed));
    EXPECT_FALSE(parseHexBytes("4G", parsed));
}

TEST_F(Units, DisplayOfCharactersAndFractions) {
    CmdValue c = CmdValue::integerConstant(-1);
    c.type = 2;
    EXPECT_EQ(display(c, 0, 10), "*-1 ");
    c.type = 12;  // unsigned char
    c.word[0] = 255;
    EXPECT_EQ(display(c, 0, 10), "*255 ");
    CmdValue fraction;
    fraction.kind = CMDVALUE_FRACT_CONSTANT;
    fraction.word[0] = 0xC0000000u;
    EXPECT_EQ(display(fraction), "*-0.5 ");
    CmdValue text;
    text.kind = CMDVALUE_STRING_CONSTANT;
    text.text = "a%sb";
    EXPECT_EQ(display(text), "\"a%sb\" ");
}

TEST_F(Units, EveryGuardedCallHoldsCommandsRunning) {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    StateRecorder recorder;
    states->addListener(&recorder);
    std::string text;
    EXPECT_FALSE(cmdReadChars("D#FFA000", text, 1));  // no target: refused
    EXPECT_FALSE(cmdReadRegisterText("PC", text));
    uint32_t address = 7;
    cmdParseAddress("D#10", address);
    EXPECT_EQ(address, 7u);  // not parsed without a connected target
    EXPECT_FALSE(isCommandsRunning());
    states->removeListener(&recorder);
    XuSingleton<XStateRegistry>::release();
    EXPECT_EQ(recorder.changes, (std::vector<bool>{true, false, true, false, true, false}));

    // The guard counts: a nested one keeps the state until the outer ends.
    {
        CommandsRunningGuard outer;
        EXPECT_TRUE(isCommandsRunning());
        cmdReadChars("D#FFA000", text, 1);
        EXPECT_TRUE(isCommandsRunning());
    }
    EXPECT_FALSE(isCommandsRunning());
    // An exception that passes releases it.
    try {
        CommandsRunningGuard guard;
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(isCommandsRunning());
}

TEST_F(Units, TheLoadFileNameIsCutToItsBuffer) {
    Readers* readers = Readers::acquire();
    readers->setExecutable("/a/rather/long/path/prog.lod");
    char small[8];
    cmdShowLoadFile(small, sizeof small);
    EXPECT_STREQ(small, "/a/rath");
    char whole[64];
    cmdShowLoadFile(whole, sizeof whole);
    EXPECT_STREQ(whole, "/a/rather/long/path/prog.lod");
    readers->clearLoadState();
    Readers::release();
}

TEST_F(Units, ACommandLineHandedToTheUserInterface) {
    EXPECT_TRUE(cmdRunCommandText("E total"));
    EXPECT_EQ(listener->takeCommandLines(), std::vector<std::string>{"E total"});
    // The scope text of a program-counter list of any length, without one
    // in a function: nothing.
    DebugContextInfo* context = DebugContextInfo::acquire();
    context->setContext(std::string(300, '1') + ",C#000010", "");
    CommandInterpreter::process().resultText() = "old";
    printCurrentScope();
    EXPECT_EQ(CommandInterpreter::process().resultText(), "");
    context->setContext("", "");
    DebugContextInfo::release();
}
