// Every command form: the routine it reaches and the operands it hands on,
// seen through the recorders.
#include <gtest/gtest.h>

#include "cmdlang_test_util.h"

using cmdlangtest::InterpreterTest;
using Strings = std::vector<std::string>;

namespace {

struct Case {
    const char* line;
    Strings calls;
};

class Forms : public InterpreterTest {
protected:
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            recorder.calls.clear();
            broker.clear();
            run(c.line);
            EXPECT_EQ(recorder.calls, c.calls) << c.line;
            EXPECT_TRUE(command().empty()) << c.line << ": " << (command().empty() ? "" : command().front());
        }
    }
};

const char* const kPrint = "print 'x' type 0 radix 16 count 0 depth 0 mode 0";

}  // namespace

TEST_F(Forms, Breakpoints) {
    check({
        {"BP LINE 20 :3", {"exec 48(0, rec 20, rec 3, null, null, 0)"}},
        {"BP TEMP LINE 10", {"exec 48(0, rec 10, 0, null, null, 1)"}},
        {"bp temporary ln 10", {"exec 48(0, rec 10, 0, null, null, 1)"}},
        {"BP MOD \"main.c\" LINE 20", {"module main.c", "exec 48(rec 'main.c', rec 20, 0, null, null, 0)"}},
        {"BP TEMP MODULE main LNS 7 COND \"i>2\" DO \"GO\"",
         {"module main", "exec 48(rec 'main', rec 7, 0, \"i>2\", \"GO\", 1)"}},
        {"BP main :2 COND \"x>1\" DO \"GO\"", {"exec 49(\"main\", rec 2, \"x>1\", \"GO\", 0)"}},
        {"BP AT 0x100", {"exec 50(rec 256, 0, null, null, 0)"}},
        {"BP WHEN READ REG 16 MASK 255", {"exec 51(0, 0, rec 16, rec 255)"}},
        {"BP WHEN WRITE 16", {"exec 51(1, 1, rec 16, -2)"}},
        {"BP WHEN 16", {"exec 51(2, 1, rec 16, -2)"}},
        {"LIST BP", {"exec 17()"}},
        {"LI BP", {"exec 17()"}},
        {"ENABLE BP 3", {"exec 44(rec 3)"}},
        {"ENABLE BP ALL", {"exec 43()"}},
        {"DISABLE BP 2", {"exec 42(rec 2)"}},
        {"DISABLE BP ALL", {"exec 41()"}},
        {"CA ALL", {"exec 37()"}},
        {"CANCEL ALL", {"exec 37()"}},
        {"CLEAR ALL", {"exec 37()"}},
        {"CANCEL main", {"exec 39(\"main\")"}},
        {"CA LINE 12", {"exec 38(0, rec 12)"}},
        {"CA MOD m LINE 12", {"module m", "exec 38(rec 'm', rec 12)"}},
        {"CANCEL BP 1", {"exec 40(rec 1)"}},
        {"CANCEL BP WHEN REG 16", {"exec 94(0, rec 16)"}},
        {"CANCEL BP WHEN 16", {"exec 94(1, rec 16)"}},
    });
}

TEST_F(Forms, RunControlAndTarget) {
    check({
        {"GO", {"exec 6()"}},
        {"G", {"exec 6()"}},
        {"GO main", {"exec 7(\"main\")"}},
        {"GO STOP", {"exec 7(\"STOP\")"}},
        {"STEP", {"exec 9(1)"}},
        {"STEP 5", {"exec 9(rec 5)"}},
        {"SI", {"exec 10(1)"}},
        {"STEPIN 2", {"exec 10(rec 2)"}},
        {"SO", {"exec 85(1)"}},
        {"STEPOUT 2", {"exec 85(rec 2)"}},
        {"STOP", {"exec 84()"}},
        {"BREAK", {"exec 84()"}},
        {"RESET", {"exec 5()"}},
        {"CONNECT", {"exec 98()"}},
        {"DOWNLOAD", {"exec 99()"}},
        {"UPLOAD", {"exec 3(null)"}},
        {"UPLOAD \"f.hex\"", {"exec 3(\"f.hex\")"}},
        {"UPLOAD f", {"exec 3(\"f\")"}},
        {"VERIFY", {"exec 4(null)"}},
        {"VERIFY \"f.hex\"", {"exec 4(\"f.hex\")"}},
        {"QUIT", {"endDebugSession"}},
        {"Q", {"endDebugSession"}},
        {"WDIPUT 1 2", {"exec 96(rec 1, rec 2)"}},
        {"WDIPUT (1, 2)", {"exec 96(rec 1, rec 2)"}},
        {"WDIPUT 1 (-2)", {"eval 6", "exec 96(rec 1, rec -2)"}},
        {"UPDATE DEBUGWIN", {"exec 130()"}},
        {"PC", {"showPc"}},
        {"FP", {"showFp"}},
        {"ASSEMBLE 0x100 \"nop\"", {"parseAddress 256 'nop'"}},
        {"UART 0 << \"hi\"", {"uart 0 \"hi\" 2"}},
        {"UART x << \"hi\"", {"lookup x", "uart 'x' \"hi\" 2"}},
    });
}

TEST_F(Forms, ValuesRegistersAndSymbols) {
    check({
        {"E x", {"lookup x", kPrint}},
        {"EX x", {"lookup x", kPrint}},
        {"? x", {"lookup x", kPrint}},
        {"E CHAR OCT x :4", {"lookup x", "print 'x' type 2 radix 8 count 4 depth 0 mode 0"}},
        {"? BIN LONG x", {"lookup x", "print 'x' type 5 radix 2 count 0 depth 0 mode 0"}},
        {"E ASCIZ x", {"lookup x", "print 'x' type 102 radix 16 count 0 depth 0 mode 0"}},
        {"E UFRACT x", {"lookup x", "print 'x' type 27 radix 16 count 0 depth 0 mode 0"}},
        {"E ALL", {"lookup ALL", "print 'ALL' type 0 radix 16 count 0 depth 0 mode 0"}},
        {"E 1 ? 2 : 3 ? 4 : 5", {"eval 26", "eval 26", "print 2 type 0 radix 16 count 0 depth 0 mode 0"}},
        {"E a && b", {"lookup a", "lookup b", "eval 19", "print 0 type 0 radix 16 count 0 depth 0 mode 0"}},
        {"E a || b", {"lookup a", "lookup b", "eval 18", "print 0 type 0 radix 16 count 0 depth 0 mode 0"}},
        {"E 1 + 2 * 3", {"eval 10", "eval 13", "print 7 type 0 radix 16 count 0 depth 0 mode 0"}},
        {"E (1 + 2) * 3", {"eval 13", "eval 10", "print 9 type 0 radix 16 count 0 depth 0 mode 0"}},
        {"E 10 - 2 - 3", {"eval 14", "eval 14", "print 5 type 0 radix 16 count 0 depth 0 mode 0"}},
        {"E -2 < 1 == 1", {"eval 6", "eval 21", "eval 24", "print 1 type 0 radix 16 count 0 depth 0 mode 0"}},
        {"E p->next.v[2]",
         {"lookup p", "eval 3", "eval 2", "eval 0", "print 0 type 0 radix 16 count 0 depth 0 mode 0"}},
        {"E &*x", {"lookup x", "eval 4", "eval 30", "print 0 type 0 radix 16 count 0 depth 0 mode 0"}},
        {"E REG HL", {"register HL", "print 'HL' type 0 radix 16 count 0 depth 0 mode 0"}},
        {"E C#100", {"address 'C' 100", "print 100 type 0 radix 16 count 0 depth 0 mode 0"}},
        {"E 3#0x10", {"address 3 16", "print 16 type 0 radix 16 count 0 depth 0 mode 0"}},
        {"E WDIGET (1)", {"eval 31", "print 0 type 0 radix 16 count 0 depth 0 mode 0"}},
        {"SET x = y = 3", {"lookup x", "lookup y", "eval 27", "eval 27"}},
        {"SET x |= 1", {"lookup x", "eval 27"}},
        {"SET DEC x = 1", {"lookup x", "eval 27"}},
        {"SET ASCII x = 1", {"lookup x", "eval 27"}},
        {"SHOW REG \"HL\"", {"exec 29(\"HL\")"}},
        {"SH REGS \"HL\"", {"exec 29(\"HL\")"}},
        {"SHOW REGGROUP \"CPU\"", {"exec 129(\"CPU\")"}},
        {"SHOW REG", {"exec 30(none, none)"}},
        {"SHOW REGISTERS 2 : 1", {"exec 30(rec 2, rec 1)"}},
        {"SHOW REG 2", {"exec 30(rec 2, none)"}},
        {"SET REG \"HL\" \"5\"", {"exec 128(\"HL\", \"5\")"}},
        {"SHOW CYCLES", {"exec 24()"}},
        {"SHOW CYCLE", {"exec 24()"}},
        {"LIST SYMBOLS", {"exec 32()"}},
        {"LIST SYMS", {"exec 32()"}},
        {"LIST SYM main", {"exec 31(\"main\")"}},
        {"IF x \"GO\"", {"lookup x", "if 'x' \"GO\" null"}},
        {"IF 1 \"a\" ELSE \"b\"", {"if 1 \"a\" \"b\""}},
    });
    // Written without blanks, 2:1 is one integer token of the colon form,
    // which has no value.
    recorder.calls.clear();
    run("SHOW REG 2:1");
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(command(), Strings{"INTCONST  - Unexpected character"});
}

TEST_F(Forms, KeywordsNoRuleUsesAreIdentifiers) {
    const char* const unused[] = {
        "AS",        "CALL",       "CATEGORY", "COMMAND", "CMD",   "EDIT",   "END",    "FILL",   "NEXT",   "INTEL",
        "IS",        "ITEM",       "LENGTH",   "LO",      "LOAD",  "MAX",    "OMF695", "OR",     "PATH",   "RAD",
        "RADIX",     "RANGE",      "REGBANK",  "REGFILE", "FIRST", "RUN",    "SCALAR", "SELECT", "SERIAL", "SELECTS",
        "SELECTION", "SELECTIONS", "SREC",     "STATUS",  "STAT",  "UNLOAD", "VAL"};
    ASSERT_EQ(std::size(unused), 37u);
    for (const char* word : unused) {
        recorder.calls.clear();
        run(std::string("E ") + word);
        ASSERT_FALSE(recorder.calls.empty()) << word;
        EXPECT_EQ(recorder.calls.front(), std::string("lookup ") + word);
        recorder.calls.clear();
        run(std::string("GO ") + word + " :: BP " + word);
        EXPECT_EQ(recorder.calls, (Strings{std::string("exec 7(\"") + word + "\")",
                                           std::string("exec 49(\"") + word + "\", 0, null, null, 0)"}));
    }
    EXPECT_TRUE(command().empty());
}

TEST_F(Forms, WatchForms) {
    check({
        {"WATCH x", {"lookup x", "load 'x' 1"}},
        {"DEL WATCH x", {"lookup x", "load 'x' 1"}},
        {"DELETE WATCH CHAR x", {"lookup x", "load 'x' 1"}},
        {"WATCH x :: E y", {"lookup x", "load 'x' 1", "lookup y", "print 'y' type 0 radix 16 count 0 depth 0 mode 0"}},
        {"LIST WATCH", {"exec 82()"}},
        {"SHOW WATCH", {"exec 33()"}},
        {"SHOW WATCH FUNC", {"exec 34()"}},
        {"SHOW WATCH FUNCTION", {"exec 34()"}},
        {"SHOW WATCH LOCALS", {"exec 35()"}},
        {"SHOW WATCH LOCAL", {"exec 35()"}},
        {"SHOW WATCH ALL", {"exec 36()"}},
    });
    // EX_WATCH displays in the captured layout and hands the text back,
    // while output otherwise stays on the window.
    recorder.calls.clear();
    EXPECT_EQ(run("EX_WATCH 0x1F"), "&C#000010*00001F ");
    EXPECT_EQ(recorder.calls, Strings{"print 31 type 0 radix 16 count 0 depth 0 mode 5"});
    EXPECT_TRUE(interp.isCommandOutputToWindow());
    // A line that ends inside its operand leaves the output on the window too.
    recorder.undefined = {"nope"};
    run("EX_WATCH nope");
    EXPECT_TRUE(interp.isCommandOutputToWindow());
}

TEST_F(Forms, FormsTheExecutorHasNoOperationFor) {
    check({
        {"SHOW CODE", {"exec 22(0, 0)"}},
        {"SHOW CODE :4", {"exec 22(0, rec 4)"}},
        {"SHOW CODE AT 16 :2", {"exec 22(rec 16, rec 2)"}},
        {"SHOW MEM CHAR OCT AT 16", {"exec 26(2, 8, rec 16, 0)"}},
        {"SHOW MEMORY AT 16 :3", {"exec 26(0, 16, rec 16, rec 3)"}},
        {"LIST MODS", {"exec 28()"}},
        {"LIST MODULES", {"exec 28()"}},
        {"LIST FILES", {"exec 83()"}},
        {"LIST BITMAP", {"exec 83()"}},
        {"LIST CALLS", {"exec 18()"}},
        {"RESET PROFILE", {"exec 62()"}},
        {"DEFINE PROFILE AT 1 TO 2", {"exec 58(rec 1, rec 2)"}},
        {"DEFINE PROFILE main", {"exec 59(\"main\")"}},
        {"DEFINE PROFILE ALL", {"exec 61()"}},
        {"SHOW PROFILE", {"exec 65()"}},
        {"START PROFILE", {"exec 63()"}},
        {"STOP PROFILE", {"exec 64()"}},
        {"DELETE HISTORY \"h\"", {"exec 13(\"h\")"}},
        {"DISABLE HIST \"h\"", {"exec 14(\"h\")"}},
        {"ENABLE HISTORY \"h\"", {"exec 15(\"h\", null)"}},
        {"ENABLE HISTORY \"h\" \"t\"", {"exec 15(\"h\", \"t\")"}},
        {"LIST HISTORY", {"exec 19()"}},
        {"HISTORY \"h\" 1 TO 2 :3", {"exec 16(\"h\", rec 1, rec 2, rec 3)"}},
        {"HISTORY \"h\" 1", {"exec 16(\"h\", rec 1, 0, 0)"}},
        {"SHOW HISTORY \"h\"", {"exec 25(\"h\", null, 0)"}},
        {"SHOW HISTORY \"h\" \"t\" :2", {"exec 25(\"h\", \"t\", rec 2)"}},
        {"DEFINE INTERRUPT FILE \"f\" 16 REPEAT", {"exec 66(\"f\", rec 16, 0)"}},
        {"DELETE INTERRUPT FILES \"f\"", {"exec 67(\"f\")"}},
        {"ENABLE INTERRUPT BITMAP \"f\"", {"exec 68(\"f\")"}},
        {"DISABLE INTERRUPT FILE \"f\"", {"exec 69(\"f\")"}},
        {"DEFINE INPUT FILE \"f\" REG 16 CLOSE", {"exec 70(\"f\", rec 16, 1, 0)"}},
        {"DEFINE INPUT FILE \"f\" 16 REPEAT", {"exec 70(\"f\", rec 16, 0, 1)"}},
        {"DELETE INPUT FILE \"f\"", {"exec 71(\"f\")"}},
        {"ENABLE INPUT FILE \"f\"", {"exec 72(\"f\")"}},
        {"DISABLE INPUT FILE \"f\"", {"exec 73(\"f\")"}},
        {"DEFINE OUTPUT FILE \"f\" 16 ASCII TIMED", {"exec 74(\"f\", rec 16, 101, 1, 1)"}},
        {"DEFINE OUTPUT FILE \"f\" REG 16 BIN", {"exec 74(\"f\", rec 16, 2, 0, 0)"}},
        {"DELETE OUTPUT FILE \"f\"", {"exec 75(\"f\")"}},
        {"ENABLE OUTPUT FILE \"f\"", {"exec 76(\"f\")"}},
        {"DISABLE OUTPUT FILE \"f\"", {"exec 77(\"f\")"}},
        {"DEFINE OUTPUT WINDOW \"w\" REG 16 OCT", {"exec 78(\"w\", rec 16, 8, 0, 0)"}},
        {"DELETE OUTPUT WINDS \"w\"", {"exec 79(\"w\")"}},
        {"ENABLE OUTPUT WIND \"w\"", {"exec 80(\"w\")"}},
        {"DISABLE OUTPUT WINDOWS \"w\"", {"exec 81(\"w\")"}},
    });
}

TEST_F(Forms, ProjectsBuildsAndOptions) {
    check({
        {"OPEN PROJECT \"demo.velmoraproj\"", {"projectOpen \"demo.velmoraproj\""}},
        {"OPEN PROJECT \"w\\\\demo.velmoraproj\"", {"projectOpen \"w/demo.velmoraproj\""}},
        {"CLOSE PROJECT", {"projectClose"}},
        {"NEW PROJECT \"p\" \"VexaR26\" \"Executable\"", {"projectNew \"p\" \"VexaR26\" null \"Executable\" null 1"}},
        {"NEW PROJECT \"p\" \"t\" \"Executable\" NOREPLACE", {"projectNew \"p\" \"t\" null \"Executable\" null 0"}},
        {"NEW PROJECT \"p\" \"t\" \"Executable\" \"VexaR26\"",
         {"projectNew \"p\" \"t\" null \"Executable\" \"VexaR26\" 1"}},
        {"NEW PROJECT \"p\" \"t\" \"Standard\" \"Executable\" \"VexaR26\" NOREPLACE",
         {"projectNew \"p\" \"t\" \"Standard\" \"Executable\" \"VexaR26\" 0"}},
        {"ADD FILE \"main.c\"", {"fileAdd \"main.c\""}},
        {"ADD FILES \"main.c\"", {"fileAdd \"main.c\""}},
        {"REMOVE FILE \"main.c\"", {"fileRemove \"main.c\""}},
        {"BUILD", {"build"}},
        {"REBUILD", {"rebuild"}},
        {"MAKEFILE \"m.mak\"", {"makefile \"m.mak\""}},
        {"MAKFILE \"m.mak\"", {"makefile \"m.mak\""}},
        {"EXIT", {"exit"}},
        {"PWD", {"pwd"}},
        {"CD \"sub\"", {"cd \"sub\""}},
        {"WAIT", {"wait 0"}},
        {"WAIT 250", {"wait 250"}},
        {"WAIT -1", {"eval 6", "wait 300000"}},
        {"WAIT -5", {"eval 6", "wait -5"}},
        {"WAIT BP", {"waitForStop 0"}},
        {"WAIT BP 1000", {"waitForStop 1000"}},
        {"WAIT BP -1", {"eval 6", "waitForStop -1"}},
        {"WAIT n", {"lookup n", "load 'n' 1", "wait 7"}},
        {"SET CONFIG \"Test\"", {"configurationSet \"Test\" \"\""}},
        {"SET CONFIG \"Test\" \"Release\"", {"configurationSet \"Test\" \"Release\""}},
        {"DEL CONFIG \"Test\"", {"configurationDelete \"Test\""}},
        {"OPTION Linker a = TRUE b = 5 c = \"t\"",
         {"optionNumber \"Linker\" \"a\" 1", "optionNumber \"Linker\" \"b\" 5", "optionText \"Linker\" \"c\" \"t\""}},
        {"OPTION General debug = FALSE", {"optionNumber \"General\" \"debug\" 0"}},
        // A text's escapes are decoded: a value of several lines fits on one line.
        {"OPTION Linker list = \"a\\\\b\\r\\nc\"", {"optionText \"Linker\" \"list\" \"a\\b\r\nc\""}},
        {"OPTION GET Linker exeform", {"optionShow \"Linker\" \"exeform\""}},
        {"DEFINES ASSEMBLER ADD \"X=1\"", {"defineAdd \"ASSEMBLER\" \"X=1\""}},
        {"DEFINES COMPILER REPLACE \"a\" \"b\"", {"defineReplace \"COMPILER\" \"a\" \"b\""}},
        {"DEFINES COMPILER REMOVE \"a\"", {"defineRemove \"COMPILER\" \"a\""}},
        {"SET SIMOPTS \"x\"", {}},
    });
}

TEST_F(Forms, TargetsAndDebugTools) {
    check({
        {"TARGET HELP", {"targetHelp"}},
        {"TARGET SET \"VexaR26_Eval\"", {"targetSelect \"VexaR26_Eval\""}},
        {"TARGET SET \"frequency\" \"20000000\"", {"targetSet \"frequency\" \"20000000\""}},
        {"TARGET GET \"FREQUENCY\"", {"targetGet \"FREQUENCY\""}},
        {"TARGET SETUP", {"targetSetup"}},
        {"TARGET LIST", {"targetList \"\" \"\""}},
        {"TARGET LIST CPU = \"VexaR26\" FAMILY = \"Draxi\"", {"targetList \"Draxi\" \"VexaR26\""}},
        {"TARGET DEL NAME = \"mine\"", {"targetDelete \"mine\""}},
        {"TARGET DELETE", {"targetDelete \"\""}},
        {"TARGET COPY NAME = \"mine\" SOURCE = \"VexaR26_Eval\" \"true\"",
         {"targetCopy \"mine\" \"VexaR26_Eval\" \"true\""}},
        {"TARGET COPY SOURCE = \"s\"", {"targetCopy \"\" \"s\" null"}},
        {"TARGET CREATE NAME = \"n\" CPU = \"VexaR26\"", {"targetCreate \"n\" \"VexaR26\" null"}},
        {"TARGET CREATE CPU = \"VexaR26\" \"true\"", {"targetCreate \"\" \"VexaR26\" \"true\""}},
        {"TARGET SAVE", {"targetSave \"\" null"}},
        {"TARGET SAVE NAME = \"n\" \"TRUE\"", {"targetSave \"n\" \"TRUE\""}},
        {"DEBUGTOOL HELP", {"toolHelp"}},
        {"DEBUGTOOL SET \"Simulator\"", {"toolSelect \"Simulator\""}},
        {"DEBUGTOOL SET \"hasTrace\" \"true\"", {"toolSet \"hasTrace\" \"true\""}},
        {"DEBUGTOOL GET \"commType\"", {"toolGet \"commType\""}},
        {"DEBUGTOOL SETUP", {"toolSetup"}},
        {"DEBUGTOOL LIST", {"toolList \"\""}},
        {"DEBUGTOOL LIST COMMTYPE = \"usb\"", {"toolList \"usb\""}},
        {"DEBUGTOOL CREATE NAME = \"n\" COMMTYPE = \"usb\"", {"toolCreate \"n\" \"usb\""}},
        {"DEBUGTOOL SAVE NAME = \"n\"", {"toolSave \"n\""}},
        {"DEBUGTOOL COPY NAME = \"a\" SOURCE = \"b\"", {"targetCopy \"a\" \"b\" null"}},
    });
}

TEST_F(Forms, BatchEchoAndShellCommands) {
    check({
        {"BATCH \"f.cmd\"", {"batch \"f.cmd\" 0"}},
        {"BATCH WAIT \"f.cmd\"", {"batch \"f.cmd\" 1"}},
        {"GO :: @ \"f.cmd\"", {"exec 6()", "batch \"f.cmd\" 0"}},
        {"SHELLCMD \"ls\"", {"exec 102(\"ls\", 0)"}},
        {"SHELLCMD WAIT \"a\\\\b\"", {"exec 102(\"a\\b\", 1)"}},
    });
    run("ECHO ON");
    EXPECT_TRUE(interp.isCommandEcho());
    interp.setCommandEcho(false);
    run("ECHO ON :: ECHO OFF");
    EXPECT_FALSE(interp.isCommandEcho());
}

TEST_F(Forms, FlashOtpChecksumsAndMemoryFiles) {
    check({
        {"FLASH SETUP", {"exec 101()"}},
        {"FLASH HELP", {"exec 124()"}},
        {"FLASH OPTIONS",
         {"exec 123(\"\", \"\", -1, \"\", -1, \"\", \"\", -1, -1, -1, \"\", \"\", -1, \"\", -1, -1, -1, -1)"}},
        {"FLASH OPTIONS EIP",
         {"exec 123(\"\", \"\", -1, \"\", -1, \"\", \"\", -1, 0, -1, \"\", \"\", -1, \"\", -1, -1, -1, -1)"}},
        {"FLASH OPTIONS NEIP",
         {"exec 123(\"\", \"\", -1, \"\", -1, \"\", \"\", -1, 1, -1, \"\", \"\", -1, \"\", -1, -1, -1, -1)"}},
        {"FLASH OPTIONS \"f.hex\" FLASHBASE = \"8000\" NUMFLASH = 2 OFFSET = \"10\" EXTMEM MANUF = \"m\" "
         "DEVICE = \"d\" EBF NEIP ISN SERIALADDRESS = \"100\" SERIALNUMBER = \"1234\" SERIALSIZE = 4 "
         "INCREMENT = \"1\" IP NVDS PBF AUTO",
         {"exec 123(\"f.hex\", \"8000\", rec 2, \"10\", 1, \"m\", \"d\", 1, 1, 1, \"100\", \"1234\", rec 4, \"1\", "
          "1, 1, 1, 1)"}},
        {"FLASH OPTIONS BOTHMEM NEBF NISN NIP NNVDS NPBF NAUTO",
         {"exec 123(\"\", \"\", -1, \"\", 2, \"\", \"\", 0, -1, 0, \"\", \"\", -1, \"\", 0, 0, 0, 0)"}},
        {"FLASH BURNVERIFY REPEAT", {"exec 100(3, 1)"}},
        {"FLASH ERASE", {"exec 100(1, 0)"}},
        {"FLASH BURNSERIAL", {"exec 100(6, 0)"}},
        {"CHECKSUM \"a\\\\b.hex\"", {"exec 115(\"a\\\\b.hex\")"}},
        {"CRC", {"exec 114(\"\", \"\")"}},
        {"CRC STARTADDRESS = \"0\" ENDADDRESS = \"FF\"", {"exec 114(\"0\", \"FF\")"}},
        {"FBDSSIZE = 4", {"exec 117(rec 4)"}},
        {"FBDSSIZE", {"exec 116()"}},
        {"OTP SETUP", {"exec 121()"}},
        {"OTP READOPTIONS", {"exec 120(7, \"\", \"\", \"\", \"\", \"\", 0, \"\", 0)"}},
        {"OTP BURN \"f.hex\" OPTIONBITS = \"0,3\" SERIALNUMBER = \"1\" SERIALADDRESS = \"2\" SERIALSIZE = \"3\" "
         "SERIALINCTYPE SEQUENTIAL PAD = \"FF\" REPEAT",
         {"exec 120(1, \"f.hex\", \"0,3\", \"1\", \"2\", \"3\", 3, \"FF\", 1)"}},
        {"OTP VERIFY SERIALINCTYPE NONE", {"exec 120(2, \"\", \"\", \"\", \"\", \"\", 1, \"\", 0)"}},
        {"OTP BLANKCHECK SERIALINCTYPE PSEUDORANDOM", {"exec 120(3, \"\", \"\", \"\", \"\", \"\", 2, \"\", 0)"}},
        {"LOADMEM SPACE = \"RAM\" FORMAT = HEX \"f.hex\" STARTADDRESS = \"FFB000\"",
         {"exec 125(\"RAM\", 0, \"f.hex\", \"FFB000\")"}},
        {"SAVEMEM SPACE = \"ram\" FORMAT = TEXT", {"exec 126(\"ram\", 2, \"\", \"\", \"\")"}},
        {"SAVEMEM SPACE = \"RAM\" FORMAT = BIN \"f.bin\" STARTADDRESS = \"FFB000\" ENDADDRESS = \"FFB00F\"",
         {"exec 126(\"RAM\", 1, \"f.bin\", \"FFB000\", \"FFB00F\")"}},
        {"FILLMEM SPACE = \"RAM\" VALUE = \"5A\" STARTADDRESS = \"1\" ENDADDRESS = \"2\"",
         {"exec 127(\"RAM\", \"5A\", \"1\", \"2\")"}},
        {"FILLMEM SPACE = \"RAM\" VALUE = \"5A\"", {"exec 127(\"RAM\", \"5A\", \"\", \"\")"}},
    });
}

TEST_F(Forms, TraceAndTriggerEvents) {
    check({
        {"EVENTS ENABLE", {"exec 106()"}},
        {"EVENTS DISABLE", {"exec 105()"}},
        {"EVENTS RESET : 2", {"exec 113(rec 2)"}},
        {"EVENTS RESET", {"exec 107()"}},
        {"EVENTS SETUP", {"exec 104()"}},
        {"TRACE SETUP", {"exec 103()"}},
        {"TRACE CLEAR", {"exec 112()"}},
        {"TRACE SET", {"exec 110(\"\", \"\")"}},
        {"TRACE SET BREAKONFULL ON FILTER DISASM", {"exec 110(\"ON\", \"DISASM\")"}},
        {"TRACE SET FILTER UNFILTERED", {"exec 110(\"\", \"UNFILTERED\")"}},
        {"TRACE GET", {"exec 111(\"\", \"\", \"\", 1)"}},
        {"TRACE GET FRAMES = \"100\" FILTER RAW \"t.txt\" TIMESTAMP OFF", {"exec 111(\"100\", \"RAW\", \"t.txt\", 0)"}},
        // The port form.
        {"EVENT WHEN PC CLEAR AND PORT0 = \"12\" THEN BREAKONLIMIT : 5",
         {"exec 108(\"DISABLE\", \"\", \"12\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", -1, rec 5)"}},
        {"EVENT WHEN PORT1 = \"5A\" PORT1MASK = \"FF\" TRIGGERIN : 1 THEN BREAKONLIMIT : 100",
         {"exec 108(\"\", \"\", \"\", \"\", \"5A\", \"FF\", \"\", \"\", \"\", \"\", \"\", \"\", 1, rec 100)"}},
        {"EVENT WHEN TRIGGERIN OFF THEN BREAK",
         {"exec 108(\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", -2, -2)"}},
        {"EVENT WHEN TRIGGERIN : -3 THEN BREAKONLIMIT",
         {"eval 6", "exec 108(\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", -1, -3)"}},
        {"EVENT WHEN PC = \"1\" THEN BREAKONLIMIT : -4",
         {"eval 6", "exec 108(\"1\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", -1, rec 0)"}},
        {"EVENT WHEN THEN",
         {"exec 108(\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", -1, -1)"}},
        // The register form.
        {"EVENT WHEN PC = \"1234\" PCMASK = \"FFFF\" THEN BREAK ON",
         {"exec 109(0, \"1234\", \"FFFF\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"ON\", \"\", "
          "\"\")"}},
        {"EVENT : 3 WHEN REGREAD ON THEN TRACE WHILETRUE",
         {"exec 109(rec 3, \"\", \"\", \"\", \"\", \"\", \"\", \"ON\", \"\", \"\", \"\", \"\", \"8\", \"\", \"\", "
          "\"\")"}},
        {"EVENT : 4 WHEN THEN",
         {"exec 109(rec 4, \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\")"}},
        {"EVENT WHEN PC DISABLE THEN TRIGGEROUT PULSE",
         {"exec 109(0, \"DISABLE\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"60\", "
          "\"\")"}},
        {"EVENT WHEN REGADDR = \"10\" AND RAMASK = \"FF\" AND REGDATA DISABLE RDMASK = \"1\" REGWRITE OFF "
         "FLAGS = \"2\" FMASK = \"3\" TRIGGERIN ON THEN TRACE OFF AND BREAK OFF TRIGGEROUT TOGGLE ARMNEXTEVENT ON",
         {"exec 109(0, \"\", \"\", \"10\", \"FF\", \"DISABLE\", \"1\", \"\", \"OFF\", \"2\", \"3\", \"ON\", \"4\", "
          "\"OFF\", \"40\", \"ON\")"}},
    });
    // Parts of both forms in one command.
    recorder.calls.clear();
    run("EVENT WHEN REGADDR = \"1\" PORT0 = \"2\" THEN");
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(command(), Strings{"ERROR -- Syntax Error"});
}
