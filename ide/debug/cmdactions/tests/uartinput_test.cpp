// The simulator's UART input from the command language, as the Command
// page, batch files and cmdrun type it: a UART command far longer than the
// UART's input queue reaches a program on the real simulator whole.
#include <string>

#include "cmdactions.h"
#include "cmdinterpreter.h"
#include "guarded.h"
#include "obrinapi.h"
#include "session_fixture.h"
#include "uart_echo.h"

using namespace velmora::cmdactions;

namespace {

// Sends back every byte UART0 receives, at 115,200 baud from the 20 MHz
// clock, as a real program would read a terminal.
const char* const kEchoAsm =
    "        XDEF    _main\n"
    "UART0_DATA  EQU 0C0h\n"
    "UART0_DLM   EQU 0C1h\n"
    "UART0_LCTL  EQU 0C3h\n"
    "UART0_LSR   EQU 0C5h\n"
    "        SEGMENT CODE\n"
    "        .ASSUME ADL=0\n"
    "        JP.LIL  _main\n"
    "        .ASSUME ADL=1\n"
    "_main:  LD      A, 80h\n"
    "        OUT0    (UART0_LCTL), A\n"
    "        LD      A, 11\n"
    "        OUT0    (UART0_DATA), A\n"
    "        XOR     A\n"
    "        OUT0    (UART0_DLM), A\n"
    "        LD      A, 03h\n"
    "        OUT0    (UART0_LCTL), A\n"
    "poll:   IN0     A, (UART0_LSR)\n"
    "        BIT     0, A\n"
    "        JR      Z, poll\n"
    "        IN0     A, (UART0_DATA)\n"
    "        OUT0    (UART0_DATA), A\n"
    "        JR      poll\n"
    "        END\n";

class UartInput : public debugtest::SessionTest {};

}  // namespace

TEST_F(UartInput, AUartCommandBeyondTheQueueReachesTheProgramWhole) {
    Project* project = makeProject("echo", "Assembly Only", "echo.asm", kEchoAsm);
    ASSERT_NE(project, nullptr);
    project->setModified(false);
    targettest::UartEcho echo;
    velmora::target::addUartListener(&echo);
    cmdGo();
    ASSERT_TRUE(d().sessionActive);
    CommandOperations operations;
    addExpressionOperations(operations);
    CommandInterpreter interp;
    interp.setOperations(operations);
    // 1,000 characters in two commands (a string of the command language
    // holds up to 511), then a short one behind them: the UART's queue
    // holds 127.
    std::string paste;
    for (int i = 0; i < 1000; ++i)
        paste += "abcdefghijklmnopqrstuvwxyz0123456789 ,.;:!?-+*/()<>[]{}=#"[(i * 37 + i / 57) % 57];
    interp.interpretCommand(("UART 0 << \"" + paste.substr(0, 500) + "\"").c_str());
    interp.interpretCommand(("UART 0 << \"" + paste.substr(500) + "\"").c_str());
    interp.interpretCommand("UART 0 << \"and after it\"");
    EXPECT_EQ(echo.waitFor(paste.size() + 12), paste + "and after it");
    EXPECT_EQ(broker.texts("Command"), std::vector<std::string>{});
    velmora::target::removeUartListener(&echo);
    d().halt();
    ASSERT_TRUE(waitStopped());
}
