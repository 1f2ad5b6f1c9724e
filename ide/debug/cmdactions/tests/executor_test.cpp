// The debugger command executor without a debug session: the register and
// symbol reports and their refusals, the codes that do nothing, the codes
// without a row, the rows whose operations other actions install (with the
// executor's conversions of their operands), IF and the evaluator's codes.
#include "executor.h"
#include "script_fixture.h"
#include "xuexception.h"

using namespace velmora::cmdactions;
using scripttest::ScriptTest;
using Strings = std::vector<std::string>;
using Posted = std::vector<std::pair<std::string, int>>;

namespace {

class Executor : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        ASSERT_NE(create("p"), nullptr);
        // Done once the project exists, because the register tests need a table that knows HL.
        rebuildRegisterTable();
    }
    void TearDown() override {
        // The recorders hold this fixture's address, so one left installed would write into a
        // destroyed object when its code next runs.
        for (int code : m_installed) setExecutorOperation(code, nullptr);
        ScriptTest::TearDown();
    }
    // Installs a recorder of the converted operands for a code.
    void record(int code) {
        m_installed.push_back(code);
        setExecutorOperation(code, [this](ExecutorArgs& args) {
            calls.push_back(args);
            return 1;
        });
    }
    // One entry for each recorded command, in the order run. Tests clear it between groups so that
    // the indexes start at 0 again.
    std::vector<ExecutorArgs> calls;

private:
    std::vector<int> m_installed;
};

CmdOperand text(const char* t) {
    CmdOperand o;
    o.form = CmdOperand::TEXT;
    o.text = t;
    return o;
}

// The number repeats the record's integer value, so that both views of the operand agree. A symbol
// in the value is still the caller's and has to outlive the call.
CmdOperand recordOf(const CmdValue& v) {
    CmdOperand o;
    o.form = CmdOperand::RECORD;
    o.record = v;
    o.number = v.intValue();
    return o;
}

constexpr int kError = 3, kOutput = 1;

}  // namespace

TEST_F(Executor, RegisterFormsWithoutANameOrWithAnUnknownOne) {
    // A register can be refused at three stages, each with its own message: the name is empty, the
    // table does not have it, or the read fails. The messages give an unknown name as it was
    // typed.
    const std::vector<std::pair<std::string, Posted>> cases = {
        {"SHOW REG \"\"", {{"Register was not specified.", kError}}},
        {"SET REG \"\" \"5\"", {{"Register was not specified.", kError}}},
        {"SHOW REGGROUP \"\"", {{"Register was not specified.", kError}}},
        {"SHOW REG \"NOSUCH\"", {{"Register \"NOSUCH\" not defined", kError}}},
        {"SET REG \"nosuch\" \"1\"", {{"Register \"nosuch\" not defined", kError}}},
        {"SHOW REGGROUP \"nosuch\"", {{"Register Group \"nosuch\" not defined", kError}}},
        // A register the table knows, without a target to read it from.
        {"SHOW REG \"HL\"", {{"Unable to read register HL", kError}}},
        // A file or bank that is not an integer is refused before anything is read.
        {"SHOW REG 1 : \"x\"", {{"Invalid optional register file/bank type for SHOW REGISTER", kError}}},
        {"SHOW REG", {{"Unable to read the registers", kError}}},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(posted(line), expected) << line;
}

TEST_F(Executor, ReportsOfClockSymbolsAndScope) {
    // The clock's failure is output, not an error.
    EXPECT_EQ(posted("SHOW CYCLES"), (Posted{{"Unable to retrieve clock cycles", kOutput}}));
    EXPECT_EQ(posted("LIST SYMBOL nosuch"), (Posted{{"Symbol \"nosuch\" not found.", kError}}));
    broker.clear();
    // The result is 1 although the command is refused, so a caller cannot tell a refusal from the
    // result; the post is what shows it.
    EXPECT_EQ(executeDebugCommand(31, std::vector<CmdOperand>{text("")}), 1);
    EXPECT_EQ(broker.texts("Command"), Strings{"Symbol name is not specified."});
    // GO to a function that does not exist: the only failing result but 95.
    broker.clear();
    EXPECT_EQ(executeDebugCommand(7, std::vector<CmdOperand>{text("nosuch")}), 0);
    EXPECT_EQ(broker.texts("Command"), Strings{"Function \"nosuch\" not found"});
    EXPECT_EQ(posted("SHOW WATCH LOCALS"), (Posted{{"SHOW_WATCH_LOCAL", kError}}));
    EXPECT_EQ(posted("SHOW WATCH FUNCTION"), Posted{});
}

TEST_F(Executor, CodesThatDoNothingAndCodesWithoutARow) {
    for (const char* line : {"SHOW WATCH", "SHOW WATCH ALL", "LIST WATCH"}) EXPECT_EQ(posted(line), Posted{}) << line;
    const Posted invalid = {{"Invalid case defined in INTERP.", kError}};
    EXPECT_EQ(posted("SHOW PROFILE"), invalid);
    EXPECT_EQ(posted("LIST CALLS"), invalid);
    // Gaps between the codes in use and a negative code end alike: one message and the result 1.
    for (int code : {0, 2, 8, 45, 83, 118, 119, 122, 131, -1}) {
        broker.clear();
        EXPECT_EQ(executeDebugCommand(code, std::vector<CmdOperand>{}), 1) << code;
        EXPECT_EQ(broker.texts("Command"), Strings{"Invalid case defined in INTERP."}) << code;
    }
    EXPECT_EQ(posted("SHELLCMD \"ls -l\""), (Posted{{"Command not supported.", kError}}));
    EXPECT_EQ(posted("SHELLCMD WAIT \"ls\""), (Posted{{"Command not supported.", kError}}));
    const Posted unsupported = {{"The command entered is not supported by this software.", kError}};
    EXPECT_EQ(posted("WDIPUT 1 2"), unsupported);
}

TEST_F(Executor, RowsOfOtherActionsWaitForTheirOperations) {
    const Posted unsupported = {{"The command entered is not supported by this software.", kError}};
    for (const char* line : {"TRACE SETUP", "FLASH SETUP", "OTP SETUP", "CRC", "FBDSSIZE", "CHECKSUM \"f\""})
        EXPECT_EQ(posted(line), unsupported) << line;
    // An operation can be installed only for a code that has a row. Code 118 has none, so the call
    // returns false, while the codes above have rows without an operation and answer with the
    // unsupported message.
    EXPECT_FALSE(setExecutorOperation(118, [](ExecutorArgs&) { return 1; }));
    ASSERT_NE(findExecutorEntry(114), nullptr);
    EXPECT_EQ(findExecutorEntry(119), nullptr);
}

TEST_F(Executor, OperandConversionsOfTheFlashOtpEventTraceAndMemoryCodes) {
    for (int code : {100, 108, 111, 114, 117, 120, 123, 125, 126, 127}) record(code);
    // The checked access throws if a command did not reach its recorder or passed too few
    // operands, instead of reading past the end.
    auto number = [&](std::size_t call, std::size_t i) { return calls.at(call).at(i).number; };
    auto textAt = [&](std::size_t call, std::size_t i) { return calls.at(call).at(i).text; };

    interp.interpretCommand("CRC STARTADDRESS = \"400\"");
    interp.interpretCommand("CRC STARTADDRESS = \"0x1F\" ENDADDRESS = \"\"");
    interp.interpretCommand("CRC STARTADDRESS = \"zz\"");
    ASSERT_EQ(calls.size(), 3u);
    // Addresses are read as hexadecimal with or without the 0x.
    EXPECT_EQ(number(0, 0), 0x400);
    EXPECT_EQ(number(0, 1), -1);  // absent
    EXPECT_EQ(number(1, 0), 0x1F);
    EXPECT_EQ(number(1, 1), -1);  // empty
    EXPECT_EQ(number(2, 0), -1);  // not a number
    calls.clear();

    // The memory commands take 0 for an absent address.
    interp.interpretCommand("LOADMEM SPACE = \"RAM\" FORMAT = HEX \"f.hex\"");
    interp.interpretCommand("SAVEMEM SPACE = \"RAM\" FORMAT = TEXT STARTADDRESS = \"FFB000\"");
    interp.interpretCommand("FILLMEM SPACE = \"RAM\" VALUE = \"5A\" ENDADDRESS = \"FFB00F\"");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(textAt(0, 0), "RAM");
    // Operand 1 is the format, where HEX is 0 and TEXT is 2; operand 3 is the address that was
    // left out.
    EXPECT_EQ(number(0, 1), 0);
    EXPECT_EQ(textAt(0, 2), "f.hex");
    EXPECT_EQ(number(0, 3), 0);
    EXPECT_EQ(number(1, 1), 2);
    EXPECT_EQ(number(1, 3), 0xFFB000);
    EXPECT_EQ(number(1, 4), 0);
    EXPECT_EQ(textAt(2, 1), "5A");
    EXPECT_EQ(number(2, 2), 0);
    EXPECT_EQ(number(2, 3), 0xFFB00F);
    calls.clear();

    // OTP: the option bits as a mask (bit n mod 32), the hexadecimal parts,
    // PAD at most 256, the increment 0/1/2 and -1 for what is left out.
    interp.interpretCommand(
        "OTP BURN \"o.hex\" OPTIONBITS = \"0,3\" SERIALNUMBER = \"1A\" SERIALSIZE = \"3\" "
        "SERIALINCTYPE SEQUENTIAL PAD = \"300\" REPEAT");
    interp.interpretCommand("OTP READOPTIONS OPTIONBITS = \"33, 2\" SERIALINCTYPE NONE PAD = \"20\"");
    interp.interpretCommand("OTP VERIFY SERIALINCTYPE PSEUDORANDOM");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(number(0, 0), 1);
    EXPECT_EQ(textAt(0, 1), "o.hex");
    // Bits 0 and 3 give 1 + 8 = 9. In the second command, bit 33 wraps to bit 1 and the blank
    // before the 2 is skipped, giving 2 + 4 = 6.
    EXPECT_EQ(number(0, 2), 9);
    EXPECT_EQ(number(0, 3), 0x1A);
    // The serial address was left out, between a number and a size that were given.
    EXPECT_EQ(number(0, 4), -1);
    EXPECT_EQ(number(0, 5), 3);
    // SEQUENTIAL is 2, PSEUDORANDOM 1 and NONE 0, so NONE differs from the -1 of a part left out.
    EXPECT_EQ(number(0, 6), 2);
    // PAD is hexadecimal: 300 is 768, which is cut to 256.
    EXPECT_EQ(number(0, 7), 256);
    EXPECT_EQ(number(0, 8), 1);
    EXPECT_EQ(number(1, 2), 6);
    EXPECT_EQ(number(1, 6), 0);
    EXPECT_EQ(number(1, 7), 0x20);
    EXPECT_EQ(number(2, 2), -1);
    EXPECT_EQ(number(2, 6), 1);
    EXPECT_EQ(number(2, 7), -1);
    calls.clear();

    // Trigger events: DISABLE becomes "000" in the PC part, "00" in the others.
    interp.interpretCommand("EVENT WHEN PC CLEAR AND PORT0 DISABLE PORT1 = \"1F\" THEN BREAKONLIMIT : 5");
    ASSERT_EQ(calls.size(), 1u);
    // CLEAR on the PC part gives the same text as DISABLE.
    EXPECT_EQ(textAt(0, 0), "000");
    EXPECT_EQ(textAt(0, 2), "00");
    EXPECT_EQ(textAt(0, 4), "1F");
    EXPECT_EQ(number(0, 13), 5);
    calls.clear();

    interp.interpretCommand("TRACE GET FRAMES = \"100\" \"t.txt\" TIMESTAMP OFF");
    interp.interpretCommand("TRACE GET");
    ASSERT_EQ(calls.size(), 2u);
    // The frame count is decimal, unlike the addresses above: 100 stays 100 and does not become
    // 256.
    EXPECT_EQ(number(0, 0), 100);
    EXPECT_EQ(textAt(0, 2), "t.txt");
    EXPECT_EQ(number(0, 3), 0);
    EXPECT_EQ(number(1, 0), -1);
    // Without the TIMESTAMP part the time stamps are on.
    EXPECT_EQ(number(1, 3), 1);
    calls.clear();

    // FLASH OPTIONS passes its eighteen parts; alone, all of them as not given.
    interp.interpretCommand("FLASH OPTIONS");
    interp.interpretCommand("FLASH BURNVERIFY REPEAT");
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[0].size(), 18u);
    // These ten are the numeric parts and the eight in the next loop the text parts, eighteen
    // together.
    for (std::size_t i : {2u, 4u, 7u, 8u, 9u, 12u, 14u, 15u, 16u, 17u}) EXPECT_EQ(number(0, i), -1) << i;
    for (std::size_t i : {0u, 1u, 3u, 5u, 6u, 10u, 11u, 13u}) EXPECT_EQ(textAt(0, i), "") << i;
    EXPECT_EQ(number(1, 0), 3);
    EXPECT_EQ(number(1, 1), 1);
}

TEST_F(Executor, AnOperationThatThrowsBecomesAnError) {
    // Recorded first so that TearDown knows the code; the next line replaces the recorder with the
    // operation that throws.
    record(101);
    setExecutorOperation(101, [](ExecutorArgs&) -> int { throw XuException(1, 3, "flash", "the flash said no"); });
    EXPECT_EQ(posted("FLASH SETUP"), (Posted{{"the flash said no", kError}}));
}

TEST_F(Executor, IfRunsTheLineOfItsBranch) {
    // Each branch is given a line whose post is known without a session and differs from the
    // other's, so the post tells which one ran.
    const Posted yes = {{"Unable to retrieve clock cycles", kOutput}};
    const Posted no = {{"Symbol \"nosuch\" not found.", kError}};
    EXPECT_EQ(posted("IF 1 \"SHOW CYCLES\" ELSE \"LIST SYMBOL nosuch\""), yes);
    EXPECT_EQ(posted("IF 2 - 2 \"SHOW CYCLES\" ELSE \"LIST SYMBOL nosuch\""), no);
    EXPECT_EQ(posted("IF 0 \"SHOW CYCLES\""), Posted{});
}

TEST_F(Executor, TheEvaluatorsCodes) {
    // 95: the location of a symbol of storage class 4, else 0.
    DebugSymbol symbol;
    symbol.kind = 4;
    symbol.value = 0x1234;
    CmdValue v;
    v.kind = CMDVALUE_SYMBOL;
    v.symbol = &symbol;
    // A value that neither result below has, so that a word left unwritten would show.
    v.word[0] = 7;
    // The executor writes its result back into the operand, so the vector has to be kept and read
    // after the call.
    std::vector<CmdOperand> operands = {recordOf(v)};
    EXPECT_EQ(executeDebugCommand(95, std::span<CmdOperand>(operands)), 1);
    EXPECT_EQ(operands[0].record.word[0], 0x1234u);
    // The record holds a pointer to this symbol, so the change is seen by the next call.
    symbol.kind = kSymStatic;
    operands = {recordOf(v)};
    EXPECT_EQ(executeDebugCommand(95, std::span<CmdOperand>(operands)), 0);
    EXPECT_EQ(operands[0].record.word[0], 0u);
    // 97: unsupported, and 0 stored as the result.
    CmdValue result = CmdValue::integerConstant(99);
    // The second operand takes the result; it starts at 99 so that the stored 0 can be seen.
    operands = {recordOf(CmdValue::integerConstant(1)), recordOf(result)};
    broker.clear();
    EXPECT_EQ(executeDebugCommand(97, std::span<CmdOperand>(operands)), 1);
    EXPECT_EQ(operands[1].record.word[0], 0u);
    EXPECT_EQ(broker.texts("Command"), Strings{"The command entered is not supported by this software."});
}
