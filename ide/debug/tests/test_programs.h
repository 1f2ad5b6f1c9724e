// The programs the debugger tests build and debug: the assembly demo, the
// recursive sum in C and the same sum as the code generator writes it.
#pragma once

#include <string>

namespace debugtest {

// demo: main doubles 21 in a subroutine and stores the result.
inline const char* const kDemoAsm =
    "; demo: main doubles 21 in a subroutine and stores the result.\n"
    "        XDEF    _main, _twice, result\n"
    "        SEGMENT CODE\n"
    "        .ASSUME ADL=0\n"
    "        JP.LIL  start\n"
    "        .ASSUME ADL=1\n"
    "start:  LD      SP, 0FFC000H\n"
    "        CALL    _main\n"
    "        HALT\n"
    "_main:  LD      HL, 21\n"
    "        CALL    _twice\n"
    "        LD      (result), HL\n"
    "        RET\n"
    "_twice: ADD     HL, HL\n"
    "        RET\n"
    "        SEGMENT DATA\n"
    "result: DS      3\n"
    "        END\n";

inline const char* const kSumC =
    "int result;\n"
    "int sum(int n)\n"
    "{\n"
    "    if (n == 0)\n"
    "        return 0;\n"
    "    return n + sum(n - 1);\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    result = sum(3);\n"
    "    return 0;\n"
    "}\n";

// sum.c as the code generator writes it; n is the argument at frame offset
// 6 (class 9). With ownStart the program has a start of its own that puts
// the stack at FFC000h (else the project's start-up module runs first);
// mainLocals goes into main's function block.
inline std::string sumSource(bool ownStart, const std::string& mainLocals = std::string()) {
    return std::string(
               "\tFILE\t\"../sum.c\"\n"
               "\t.assume ADL=1\n"
               ".DEBUG \"C\"\n") +
           (ownStart ? "\tSEGMENT CODE\n"
                       "\t.ASSUME ADL=0\n"
                       "\tJP.LIL\tstart\n"
                       "\t.ASSUME ADL=1\n"
                       "start:\tLD\tSP,0FFC000H\n"
                       "\tCALL\t_main\n"
                       "\tHALT\n"
                     : "") +
           "\tSEGMENT BSS\n"
           "_result:\n"
           "\tDS\t3\n"
           ".DEFINE \"result\"\n.ALIAS \"_result\"\n.CLASS 83\n.VALUE _result\n.TYPE 4\n.ENDEF\n"
           "\tSEGMENT CODE\n"
           "_sum:\n"
           ".DEFINE \"_sum\"\n.VALUE _sum\n.CLASS 2\n.TYPE 68\n.ENDEF\n"
           ".BEGFUNC \"sum\",2,\"_sum\"\n"
           ".LINE 2\n"
           ".DEFINE \"n\"\n.CLASS 9\n.VALUE 6\n.TYPE 4\n.ENDEF\n"
           "\tPUSH\tIX\n\tLD\tIX,0\n\tADD\tIX,SP\n"
           ".LINE 4\n"
           "\tLD\tBC,0\n\tLD\tHL,(IX+%6)\n\tOR\tA,A\n\tSBC\tHL,BC\n\tJR\tNZ,F__2\n"
           ".LINE 5\n"
           "\tJR\tF__1\n"
           "F__2:\n"
           ".LINE 6\n"
           "\tLD\tIY,(IX+%6)\n\tLEA\tBC,IY+%FFFFFFFF\n\tPUSH\tBC\n\tCALL\t_sum\n\tPOP\tBC\n"
           "\tLD\tBC,(IX+%6)\n\tADD\tHL,BC\n\tLD\tBC,HL\n"
           "F__1:\n"
           ".LINE 7\n"
           "\tLD\tHL,BC\n\tLD\tSP,IX\n\tPOP\tIX\n\tRET\t\n"
           ".ENDFUNC \"sum\",7,\"_sum\"\n"
           "_main:\n"
           ".DEFINE \"_main\"\n.VALUE _main\n.CLASS 2\n.TYPE 68\n.ENDEF\n"
           "\tPUSH\tIX\n\tLD\tIX,0\n\tADD\tIX,SP\n"
           ".BEGFUNC \"main\",8,\"_main\"\n" +
           mainLocals +
           "\tLD\tBC,3\n\tPUSH\tBC\n"
           ".LINE 10\n"
           "\tCALL\t_sum\n\tPOP\tBC\n\tLD\t(_result),HL\n"
           ".LINE 11\n"
           ".LINE 12\n"
           "\tOR\tA,A\n\tSBC\tHL,HL\n\tLD\tSP,IX\n\tPOP\tIX\n\tRET\t\n"
           ".ENDFUNC \"main\",12,\"_main\"\n"
           "\tXDEF _main\n\tXDEF _sum\n\tXDEF _result\n\tEND\n";
}

}  // namespace debugtest
