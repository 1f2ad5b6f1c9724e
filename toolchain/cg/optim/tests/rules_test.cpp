// The peephole rules, case by case: the code before and what mdiopt (and,
// for the late rewrites, the peephole phase) leaves of it, before or after
// allocation.
#include <gtest/gtest.h>

#include "optim_fixture.h"

namespace velmora::cg {
namespace {

using testing::OptimFixture;

// Before runs mdiopt with coloringStarted false, After runs it with the flag true, and Late adds
// the peephole phase. The same input can end differently in each: PUSH HL, POP HL stays under
// Before and goes under After, and LD A, 0 becomes CLRA under After but XOR A,A under Late.
enum Phase { Before, After, Late };

// The entries of kCases are initialised by position, so the order of these fields is part of the
// table.
struct RuleCase {
  // Also becomes the test's name once other characters are turned into underscores, so two names
  // must differ in more than punctuation.
  const char* name;
  Phase phase;
  // Instructions as emit reads them, separated by newlines, with labels on lines of their own and
  // @ before a symbol.
  const char* code;
  // The listing's form differs from the input's: a tab after the mnemonic, no space after the
  // comma, byte constants and displacements in hexadecimal after %, constants for a pair in
  // decimal. 120 is %78, and a negative displacement is shown in 32 bits, so IX-3 is IX+%FFFFFFFD.
  const char* expected;
};

// A case that rewrites is often followed by near copies that break one condition and must stay.
// The trailing stores to (IX+n) are there to keep a value wanted, and the loads over A, B or the
// flags to end one; removing such a line changes what the case tests. The listing is the result of
// all rules together, so a new rule can change cases written for another. Two worked limits: LEA
// IY, IY+100 folds into (IY+20) as 120 but not into (IY+30), since 130 is past the largest
// displacement of 127; a count from 2 up to 8 becomes LD B,%6.
const RuleCase kCases[] = {
    {"lea iy folded into an access within range", Before, "LEA IY, IY+100\nLD A, (IY+20)\nLD (IX+1), A\nRET",
     "LD\tA,(IY+%78)\nLD\t(IX+%1),A\nRET\n"},
    {"lea iy kept when an access would leave the range", Before, "LEA IY, IY+100\nLD A, (IY+30)\nLD (IX+1), A\nRET",
     "LEA\tIY,IY+%64\nLD\tA,(IY+%1E)\nLD\t(IX+%1),A\nRET\n"},
    {"push and pop of one register go after allocation", After, "PUSH HL\nPOP HL\nRET", "RET\n"},
    {"push and pop of one register stay before allocation", Before, "PUSH HL\nPOP HL\nRET", "PUSH\tHL\nPOP\tHL\nRET\n"},
    {"a dead pop goes with its push", After, "PUSH BC\nLD A, 1\nPOP BC\nLD (IX+1), A\nRET", "LD\t(IX+%1),%1\nRET\n"},
    {"a push before a call is the call's argument and stays", After, "LD BC, 2\nPUSH BC\nCALL @g\nPOP BC\nRET",
     "LD\tBC,2\nPUSH\tBC\nCALL\tg\nPOP\tBC\nRET\n"},
    {"pop and push back of a dead register", Before, "POP BC\nPUSH BC\nRET", "RET\n"},
    {"jmp to the next label becomes jr and goes", After, "JMP L1\nL1:\nRET", "L1:\nRET\n"},
    {"jmp becomes jr", After, "JMP L2\nL1:\nLD (IX+1), A\nL2:\nRET", "JR\tL2\nL1:\nLD\t(IX+%1),A\nL2:\nRET\n"},
    {"ld a,0 becomes clra after allocation", After, "LD A, 0\nLD (IX+1), A\nRET", "CLRA\nLD\t(IX+%1),A\nRET\n"},
    {"clra becomes xor a,a late", Late, "LD A, 0\nLD (IX+1), A\nRET", "XOR\tA,A\nLD\t(IX+%1),A\nRET\n"},
    {"ld a,0 stays while the flags are wanted", Late,
     "CP A, 5\nLD A, 0\nJR Z, L1\nLD (IX+1), A\nL1:\nLD (IX+2), A\nRET",
     "CP\tA,%5\nLD\tA,%0\nJR\tZ,L1\nLD\t(IX+%1),A\nL1:\nLD\t(IX+%2),A\nRET\n"},
    {"ld hl,0 becomes or a,a and sbc hl,hl late", Late, "LD HL, 0\nLD (@x), HL\nRET",
     "OR\tA,A\nSBC\tHL,HL\nLD\t(x),HL\nRET\n"},
    {"ld hl,0 stays while the flags are wanted", Late, "CP A, 5\nLD HL, 0\nJR Z, L1\nLD (@x), HL\nL1:\nRET",
     "CP\tA,%5\nLD\tHL,0\nJR\tZ,L1\nLD\t(x),HL\nL1:\nRET\n"},
    {"rcf becomes or a,a late", Late, "RCF\nJR NC, L1\nL1:\nRET", "OR\tA,A\nJR\tNC,L1\nL1:\nRET\n"},
    {"and; or a; jr nc keeps the or", Before, "AND A, 15\nOR A, A\nJR NC, L1\nLD (IX+1), A\nL1:\nRET",
     "AND\tA,%F\nOR\tA,A\nJR\tNC,L1\nLD\t(IX+%1),A\nL1:\nRET\n"},
    {"and; or a; jr z drops the or", Before, "AND A, 15\nOR A, A\nJR Z, L1\nLD (IX+1), A\nL1:\nRET",
     "AND\tA,%F\nJR\tZ,L1\nLD\t(IX+%1),A\nL1:\nRET\n"},
    {"3: a value through the stack is loaded where it is popped", Before,
     "LD HL, 5\nPUSH HL\nPOP BC\nLD HL, 2\nADD HL, BC\nLD (IX+1), HL\nRET",
     "LD\tBC,5\nLD\tHL,2\nADD\tHL,BC\nLD\t(IX+%1),HL\nRET\n"},
    {"4: a store through hl popped from iy", Before, "PUSH IY\nPOP HL\nLD (HL), A\nRET", "LD\t(IY+%0),A\nRET\n"},
    {"5: a popped register stored is the pushed one", Before, "PUSH DE\nPOP HL\nLD (IX+3), HL\nRET",
     "LD\t(IX+%3),DE\nRET\n"},
    {"6: a copy stored is its source", Before, "LD B, C\nLD (IX+2), B\nRET", "LD\t(IX+%2),C\nRET\n"},
    {"a store and its reload", Before, "LD (@x), A\nLD A, (@x)\nLD (IX+1), A\nRET", "LD\t(x),A\nLD\t(IX+%1),A\nRET\n"},
    {"a load from a slot copied goes straight to the copy", Before,
     "LD DE, (IX+3)\nLD HL, DE\nADD HL, BC\nLD (IX+6), HL\nRET", "LD\tHL,(IX+%3)\nADD\tHL,BC\nLD\t(IX+%6),HL\nRET\n"},
    {"hl saved, loaded and added back", Before, "LD DE, HL\nLD HL, 7\nADD HL, DE\nLD (IX+3), HL\nRET",
     "LD\tDE,7\nADD\tHL,DE\nLD\t(IX+%3),HL\nRET\n"},
    {"hl saved, loaded and added back in 16 bits", Before, "LD BC, HL\nLD HL, DE\nADD.SIS HL, BC\nLD (IX+3), HL\nRET",
     "LD\tBC,DE\nADD.SIS\tHL,BC\nLD\t(IX+%3),HL\nRET\n"},
    {"a byte xored with a cleared a and put back goes late", Late,
     "LD A, 0\nLD E, (IY+3)\nXOR A, E\nLD E, A\nLD (IX+3), E\nLD (IX+9), E\nLD A, (IX+4)\nLD (IX+5), A\nRET",
     "LD\tE,(IY+%3)\nLD\t(IX+%3),E\nLD\t(IX+%9),E\nLD\tA,(IX+%4)\nLD\t(IX+%5),A\nRET\n"},
    {"the xor with a cleared a stays while a is read after it", Late,
     "LD A, 0\nLD E, (IY+3)\nXOR A, E\nLD E, A\nLD (IX+3), E\nLD (IX+9), E\nLD (IX+4), A\nRET",
     "XOR\tA,A\nLD\tE,(IY+%3)\nXOR\tA,E\nLD\tE,A\nLD\t(IX+%3),E\nLD\t(IX+%9),E\nLD\t(IX+%4),A\nRET\n"},
    {"the xor with a cleared a stays while its flags are read", Late,
     "LD A, 0\nLD E, (IY+3)\nXOR A, E\nLD E, A\nJR Z, L1\nLD (IX+3), E\nL1:\nLD (IX+9), E\nRET",
     "XOR\tA,A\nLD\tE,(IY+%3)\nXOR\tA,E\nLD\tE,A\nJR\tZ,L1\nLD\t(IX+%3),E\nL1:\nLD\t(IX+%9),E\nRET\n"},
    {"16: inc iy folded into its access", Before, "INC IY\nLD A, (IY+2)\nLD (IX+1), A\nRET",
     "LD\tA,(IY+%3)\nLD\t(IX+%1),A\nRET\n"},
    {"a copy back goes", Before, "LD B, C\nLD C, B\nLD (IX+1), B\nLD (IX+2), C\nRET",
     "LD\t(IX+%1),C\nLD\t(IX+%2),C\nRET\n"},
    {"two leas of iy add up", Before, "LEA IY, IY+5\nLEA IY, IY+6\nLD (IX+3), IY\nRET",
     "LEA\tIY,IY+%B\nLD\t(IX+%3),IY\nRET\n"},
    {"22: lea iy copied becomes lea of the copy", Before, "LEA IY, IY+5\nLD HL, IY\nADD HL, DE\nLD (IX+3), HL\nRET",
     "LEA\tHL,IY+%5\nADD\tHL,DE\nLD\t(IX+%3),HL\nRET\n"},
    {"23: a load from a slot moves down to hl", Before,
     "LD DE, (IX+3)\nLD (IX+9), HL\nLD HL, DE\nADD HL, BC\nLD (IX+6), HL\nRET",
     "LD\t(IX+%9),HL\nLD\tHL,(IX+%3)\nADD\tHL,BC\nLD\t(IX+%6),HL\nRET\n"},
    {"25: bc reloaded from the slot just stored", Before, "LD (IX+3), DE\nLD BC, (IX+3)\nINC BC\nLD (IX+6), BC\nRET",
     "LD\t(IX+%3),DE\nLD\tBC,DE\nINC\tBC\nLD\t(IX+%6),BC\nRET\n"},
    {"26: hl reloaded from bc's slot", Before, "LD (IX+3), BC\nLD HL, (IX+3)\nADD HL, DE\nLD (IX+6), HL\nRET",
     "LD\t(IX+%3),BC\nLD\tHL,BC\nADD\tHL,DE\nLD\t(IX+%6),HL\nRET\n"},
    {"28: a constant stored through hl", After, "LD B, 7\nLD (HL), B\nRET", "LD\t(HL),%7\nRET\n"},
    {"32: lea hl and a load through it", Before, "LEA HL, IY+4\nLD BC, (HL)\nLD (IX+3), BC\nRET",
     "LD\tBC,(IY+%4)\nLD\t(IX+%3),BC\nRET\n"},
    {"33: lea iy from ix and on from iy", After, "LEA IY, IX+4\nLEA IY, IY+3\nLD (IX+9), IY\nRET",
     "LEA\tIY,IX+%7\nLD\t(IX+%9),IY\nRET\n"},
    {"33: a frame address through iy", After, "LD IY, IX\nLD DE, 5\nADD IY, DE\nLEA HL, IY+3\nLD (IX+3), HL\nRET",
     "LEA\tHL,IX+%8\nLD\t(IX+%3),HL\nRET\n"},
    {"35: a symbol's address plus an offset", After, "LD IY, @tab\nLEA HL, IY+3\nLD (IX+3), HL\nRET",
     "LD\tHL,tab+3\nLD\t(IX+%3),HL\nRET\n"},
    {"a low byte of a pair moved through the stack is read from the pair it came from", After,
     "LD HL, BC\nLD A, L\nADD A, 1\nLD (IX+1), A\nRET", "LD\tA,C\nADD\tA,%1\nLD\t(IX+%1),A\nRET\n"},
    {"a high byte likewise, into a store", After, "LD HL, DE\nLD (IX+1), H\nRET", "LD\t(IX+%1),D\nRET\n"},
    {"and from hl to bc, into an addition", After, "LD BC, HL\nADD A, C\nLD (IX+1), A\nRET",
     "ADD\tA,L\nLD\t(IX+%1),A\nRET\n"},
    {"the move of the pair stays when the pair is read again", After, "LD HL, BC\nLD (IX+1), L\nLD (IX+3), HL\nRET",
     "LD\tHL,BC\nLD\t(IX+%1),L\nLD\t(IX+%3),HL\nRET\n"},
    {"the move of the pair stays when its other byte is read", After, "LD HL, BC\nLD (IX+1), L\nLD (IX+2), H\nRET",
     "LD\tHL,BC\nLD\t(IX+%1),L\nLD\t(IX+%2),H\nRET\n"},
    {"the move of the pair stays when the byte is not read next", After,
     "LD HL, BC\nLD A, (IX+5)\nLD (IX+1), L\nLD (IX+2), A\nRET",
     "LD\tHL,BC\nLD\tA,(IX+%5)\nLD\t(IX+%1),L\nLD\t(IX+%2),A\nRET\n"},
    {"hl copied to de and then overwritten is exchanged", Late,
     "LD DE, HL\nLD HL, (IX+6)\nADD HL, DE\nLD (IX+3), HL\nLD (IX+9), DE\nRET",
     "EX\tDE,HL\nLD\tHL,(IX+%6)\nADD\tHL,DE\nLD\t(IX+%3),HL\nLD\t(IX+%9),DE\nRET\n"},
    {"de copied to hl and then dead is exchanged", Late, "LD HL, DE\nLD DE, 5\nADD HL, DE\nLD (IX+3), HL\nRET",
     "EX\tDE,HL\nLD\tDE,5\nADD\tHL,DE\nLD\t(IX+%3),HL\nRET\n"},
    {"the copy stays when the source is read again", Late, "LD DE, HL\nADD HL, DE\nLD (IX+3), HL\nRET",
     "LD\tDE,HL\nADD\tHL,DE\nLD\t(IX+%3),HL\nRET\n"},
    {"the copy stays when a byte of the source is read", Late, "LD HL, DE\nINC HL\nLD (IX+3), HL\nLD (IX+1), E\nRET",
     "LD\tHL,DE\nINC\tHL\nLD\t(IX+%3),HL\nLD\t(IX+%1),E\nRET\n"},
    {"the copy stays when the source is read after a byte write", Late,
     "LD DE, HL\nLD L, 1\nLD (IX+3), DE\nLD (IX+6), HL\nRET",
     "LD\tDE,HL\nLD\tL,%1\nLD\t(IX+%3),DE\nLD\t(IX+%6),HL\nRET\n"},
    {"the copy stays when the source is read past a branch", Late,
     "LD DE, HL\nINC DE\nLD (IX+3), DE\nJR Z, L1\nLD HL, 0\nL1:\nLD (IX+6), HL\nRET",
     "LD\tDE,HL\nINC\tDE\nLD\t(IX+%3),DE\nJR\tZ,L1\nOR\tA,A\nSBC\tHL,HL\nL1:\nLD\t(IX+%6),HL\nRET\n"},
    {"the copy is exchanged when the source is dead on both ways of a branch", Late,
     "LD DE, HL\nINC DE\nLD (IX+3), DE\nJR Z, L1\nLD HL, 0\nLD (IX+9), HL\nL1:\nLD HL, 2\nLD (IX+6), HL\nRET",
     "EX\tDE,HL\nINC\tDE\nLD\t(IX+%3),DE\nJR\tZ,L1\nOR\tA,A\nSBC\tHL,HL\nLD\t(IX+%9),HL\nL1:\nLD\tHL,2\nLD\t(IX+%6),"
     "HL\nRET\n"},
    {"bc copied from hl before hl is popped exchanges hl with the stack", Late,
     "PUSH DE\nLD BC, HL\nPOP HL\nADD HL, BC\nLD (IX+3), HL\nRET",
     "PUSH\tDE\nEX\t(SP),HL\nPOP\tBC\nADD\tHL,BC\nLD\t(IX+%3),HL\nRET\n"},
    {"the copy to bc stays when the pop is not next", Late,
     "PUSH DE\nLD BC, HL\nINC BC\nPOP HL\nADD HL, BC\nLD (IX+3), HL\nRET",
     "PUSH\tDE\nLD\tBC,HL\nINC\tBC\nPOP\tHL\nADD\tHL,BC\nLD\t(IX+%3),HL\nRET\n"},
    {"a byte loaded through iy copied from hl is loaded through hl", Late,
     "LD IY, HL\nLD A, (IY)\nLD (IX+1), A\nLD IY, (IX+6)\nLD (IY+1), A\nRET",
     "LD\tA,(HL)\nLD\t(IX+%1),A\nLD\tIY,(IX+%6)\nLD\t(IY+%1),A\nRET\n"},
    {"and a byte stored through it", Late, "LD IY, HL\nLD (IY), C\nRET", "LD\t(HL),C\nRET\n"},
    {"a from iy copied from bc is loaded through bc", Late, "LD IY, BC\nLD A, (IY)\nLD (IX+1), A\nRET",
     "LD\tA,(BC)\nLD\t(IX+%1),A\nRET\n"},
    {"the copy into iy stays when iy is read again", Late, "LD IY, HL\nLD A, (IY)\nLD (IY+1), A\nRET",
     "LD\tIY,HL\nLD\tA,(IY)\nLD\t(IY+%1),A\nRET\n"},
    {"the copy into iy stays for a displacement", Late, "LD IY, HL\nLD A, (IY+2)\nLD (IX+1), A\nRET",
     "LD\tIY,HL\nLD\tA,(IY+%2)\nLD\t(IX+%1),A\nRET\n"},
    {"the copy into iy stays where the pair has no such form", Late, "LD IY, DE\nLD C, (IY)\nLD (IX+1), C\nRET",
     "LD\tIY,DE\nLD\tC,(IY)\nLD\t(IX+%1),C\nRET\n"},
    {"the copy into iy stays when iy is read past a branch", Late,
     "LD IY, HL\nLD A, (IY)\nJR Z, L1\nLD IY, 0\nL1:\nLD (IY), A\nRET",
     "LD\tIY,HL\nLD\tA,(IY)\nJR\tZ,L1\nLD\tIY,0\nL1:\nLD\t(IY),A\nRET\n"},
    {"a word widened by the routine from de is widened in place", Late,
     "LD BC, DE\nCALL __stoiu\nLD (IX+3), HL\nLD BC, 1\nLD (IX+6), BC\nRET",
     "OR\tA,A\nSBC\tHL,HL\nLD\tH,D\nLD\tL,E\nLD\t(IX+%3),HL\nLD\tBC,1\nLD\t(IX+%6),BC\nRET\n"},
    {"and from hl through de", Late, "LD BC, HL\nCALL __stoiu\nLD (IX+3), HL\nLD DE, 1\nLD (IX+6), DE\nRET",
     "EX\tDE,HL\nOR\tA,A\nSBC\tHL,HL\nLD\tH,D\nLD\tL,E\nLD\t(IX+%3),HL\nLD\tDE,1\nLD\t(IX+%6),DE\nRET\n"},
    {"the routine's body replaces the call when its bc is read after", Late,
     "LD BC, DE\nCALL __stoiu\nADD HL, BC\nLD (IX+3), HL\nRET",
     "LD\tBC,DE\nOR\tA,A\nSBC\tHL,HL\nLD\tH,B\nLD\tL,C\nADD\tHL,BC\nLD\t(IX+%3),HL\nRET\n"},
    {"and for hl when de is read after", Late,
     "LD BC, HL\nCALL __stoiu\nADD HL, DE\nLD (IX+3), HL\nLD BC, 1\nLD (IX+6), BC\nRET",
     "LD\tBC,HL\nOR\tA,A\nSBC\tHL,HL\nLD\tH,B\nLD\tL,C\nADD\tHL,DE\nLD\t(IX+%3),HL\nLD\tBC,1\nLD\t(IX+%6),BC\nRET\n"},
    {"a long widened from a word made in hl and copied to bc takes its sign byte from the carry", Late,
     "LD A, B\nSEXT HL\nLD H, B\nLD L, C\nLD BC, HL\nCALL __itol\nLD (IX+3), HL\nLD (IX+6), A\nLD (IX+9), BC\nRET",
     "LD\tA,B\nSEXT\tHL\nLD\tH,B\nLD\tL,C\nLD\tBC,HL\nSBC\tA,A\nLD\t(IX+%3),HL\nLD\t(IX+%6),A\nLD\t(IX+%9),BC\n"
     "RET\n"},
    {"and from SBC HL,HL", Late,
     "LD A, B\nRLA\nSBC A, A\nSBC HL, HL\nLD H, B\nLD L, C\nLD BC, HL\nCALL __itol\nLD (IX+6), A\nLD (IX+9), BC\nRET",
     "LD\tA,B\nRLA\nSBC\tA,A\nSBC\tHL,HL\nLD\tH,B\nLD\tL,C\nLD\tBC,HL\nSBC\tA,A\nLD\t(IX+%6),A\nLD\t(IX+%9),BC\n"
     "RET\n"},
    {"after a copy from hl the routine's body doubles hl without copying it back", Late,
     "LD BC, HL\nCALL __itol\nLD (IX+6), A\nLD (IX+9), BC\nRET",
     "LD\tBC,HL\nADD\tHL,HL\nSBC\tA,A\nLD\t(IX+%6),A\nLD\t(IX+%9),BC\nRET\n"},
    {"the carry is not the sign once hl has changed since", Late,
     "SEXT HL\nINC HL\nLD BC, HL\nCALL __itol\nLD (IX+6), A\nLD (IX+9), BC\nRET",
     "SEXT\tHL\nINC\tHL\nLD\tBC,HL\nADD\tHL,HL\nSBC\tA,A\nLD\t(IX+%6),A\nLD\t(IX+%9),BC\nRET\n"},
    {"nor where a byte of hl was loaded from memory", Late,
     "SEXT HL\nLD L, (IX+3)\nLD BC, HL\nCALL __itol\nLD (IX+6), A\nLD (IX+9), BC\nRET",
     "SEXT\tHL\nLD\tL,(IX+%3)\nLD\tBC,HL\nADD\tHL,HL\nSBC\tA,A\nLD\t(IX+%6),A\nLD\t(IX+%9),BC\nRET\n"},
    {"a long widened for its low bytes alone loses the call, and the copy for it, late", Late,
     "LD BC, HL\nCALL __itol\nLD BC, 1\nLD A, 0\nLD (IX+6), A\nLD (IX+9), BC\nRET",
     "LD\tBC,1\nXOR\tA,A\nLD\t(IX+%6),A\nLD\t(IX+%9),BC\nRET\n"},
    {"a long added before a cleared a is added in place late", Late,
     "CALL __ladd\nXOR A, A\nLD (IX+3), HL\nLD (IX+6), E\nLD (IX+7), A\nRET",
     "ADD\tHL,BC\nADC\tA,E\nLD\tE,A\nXOR\tA,A\nLD\t(IX+%3),HL\nLD\t(IX+%6),E\nLD\t(IX+%7),A\nRET\n"},
    {"a pair copied back where it came from once the widening between goes loses both copies late", Late,
     "LD BC, HL\nCALL __itol\nLD HL, BC\nLD BC, 1\nLD A, 0\nLD (IX+3), HL\nLD (IX+6), A\nLD (IX+9), BC\nRET",
     "LD\tBC,1\nXOR\tA,A\nLD\t(IX+%3),HL\nLD\t(IX+%6),A\nLD\t(IX+%9),BC\nRET\n"},
    {"a shift count widened in hl keeps the widening where hl is read whole after", Late,
     "UEXT HL\nLD L, A\nLD BC, (IX+6)\nLD A, (IX+9)\nCALL __lshru\nLD (IX+3), BC\nLD (IX+9), HL\nRET",
     "UEXT\tHL\nLD\tL,A\nLD\tBC,(IX+%6)\nLD\tA,(IX+%9)\nCALL\t__lshru\nLD\t(IX+%3),BC\nLD\t(IX+%9),HL\nRET\n"},
    {"a byte widened in bc and moved to hl is made in hl", Late,
     "LD C, A\nLD B, 0\nLD HL, BC\nADD HL, HL\nLD (IX+3), HL\nRET",
     "LD\tL,A\nLD\tH,%0\nADD\tHL,HL\nLD\t(IX+%3),HL\nRET\n"},
    {"and through de, from the frame", Late, "LD E, (IX+6)\nLD D, 0\nLD HL, DE\nADD HL, HL\nLD (IX+3), HL\nRET",
     "LD\tL,(IX+%6)\nLD\tH,%0\nADD\tHL,HL\nLD\t(IX+%3),HL\nRET\n"},
    {"a byte already in l stays there", Late, "LD C, L\nLD B, 0\nLD HL, BC\nADD HL, HL\nLD (IX+3), HL\nRET",
     "LD\tH,%0\nADD\tHL,HL\nLD\t(IX+%3),HL\nRET\n"},
    {"the widened byte stays in bc when b is read after", Late,
     "LD C, A\nLD B, 0\nLD HL, BC\nADD HL, HL\nLD (IX+3), HL\nLD (IX+6), B\nRET",
     "LD\tC,A\nLD\tB,%0\nLD\tHL,BC\nADD\tHL,HL\nLD\t(IX+%3),HL\nLD\t(IX+%6),B\nRET\n"},
    {"and when the pair is read whole after c alone is written", Late,
     "LD C, A\nLD B, 0\nLD HL, BC\nADD HL, HL\nLD (IX+3), HL\nLD C, (IX+9)\nLD (IX+6), BC\nRET",
     "LD\tC,A\nLD\tB,%0\nLD\tHL,BC\nADD\tHL,HL\nLD\t(IX+%3),HL\nLD\tC,(IX+%9)\nLD\t(IX+%6),BC\nRET\n"},
    {"and when one way of a branch reads c", Late,
     "LD C, A\nLD B, 0\nLD HL, BC\nADD HL, HL\nLD (IX+3), HL\nJR Z, L1\nLD BC, 0\nLD (IX+6), BC\nRET\nL1:\nLD (IX+6), "
     "C\nRET",
     "LD\tC,A\nLD\tB,%0\nLD\tHL,BC\nADD\tHL,HL\nLD\t(IX+%3),HL\nJR\tZ,L1\nLD\tBC,0\nLD\t(IX+%6),BC\nRET\nL1:\n"
     "LD\t(IX+%6),C\nRET\n"},
    {"it is made in hl when both ways write the pair first", Late,
     "LD C, A\nLD B, 0\nLD HL, BC\nADD HL, HL\nLD (IX+3), HL\nJR Z, L1\nLD BC, 0\nLD (IX+6), BC\nRET\nL1:\nLD BC, "
     "1\nLD (IX+6), BC\nRET",
     "LD\tL,A\nLD\tH,%0\nADD\tHL,HL\nLD\t(IX+%3),HL\nJR\tZ,L1\nLD\tBC,0\nLD\t(IX+%6),BC\nRET\nL1:\nLD\tBC,1\nLD\t(IX+%"
     "6),BC\nRET\n"},
    {"a store below ix that nothing reads goes", Late, "LD (IX-3), BC\nLD (IX+3), BC\nRET", "LD\t(IX+%3),BC\nRET\n"},
    {"the store below ix stays when a load reads a byte of it", Late, "LD (IX-3), BC\nLD A, (IX-1)\nLD (IX+3), A\nRET",
     "LD\t(IX+%FFFFFFFD),BC\nLD\tA,(IX+%FFFFFFFF)\nLD\t(IX+%3),A\nRET\n"},
    {"and when the frame's address is taken", Late, "LD (IX-3), BC\nLEA HL, IX-6\nLD (IX+3), HL\nRET",
     "LD\t(IX+%FFFFFFFD),BC\nLEA\tHL,IX+%FFFFFFFA\nLD\t(IX+%3),HL\nRET\n"},
    {"a 16-bit or of hl and de through bc is done with de where bc and de are dead", Late,
     "LD BC, HL\nEX DE, HL\nLD A, L\nOR A, C\nLD L, A\nLD A, H\nOR A, B\nLD H, A\nLD (IX+3), HL\nLD BC, 1\n"
     "LD DE, 2\nLD (IX+6), BC\nLD (IX+9), DE\nRET",
     "LD\tA,L\nOR\tA,E\nLD\tL,A\nLD\tA,H\nOR\tA,D\nLD\tH,A\nLD\t(IX+%3),HL\nLD\tBC,1\nLD\tDE,2\nLD\t(IX+%6),BC\n"
     "LD\t(IX+%9),DE\nRET\n"},
    {"and where de is read only by an exchange into hl, which is dead after it", Late,
     "LD BC, HL\nEX DE, HL\nLD A, L\nOR A, C\nLD L, A\nLD A, H\nOR A, B\nLD H, A\nLD BC, 1\nEX DE, HL\n"
     "LD (IX+3), DE\nLD (IX+6), BC\nRET",
     "LD\tA,L\nOR\tA,E\nLD\tL,A\nLD\tA,H\nOR\tA,D\nLD\tH,A\nLD\tBC,1\nEX\tDE,HL\nLD\t(IX+%3),DE\nLD\t(IX+%6),BC\n"
     "RET\n"},
    {"but not where hl is read after the exchange", Late,
     "LD BC, HL\nEX DE, HL\nLD A, L\nOR A, C\nLD L, A\nLD A, H\nOR A, B\nLD H, A\nLD BC, 1\nEX DE, HL\n"
     "LD (IX+3), DE\nLD (IX+6), BC\nLD (IX+9), HL\nRET",
     "LD\tBC,HL\nEX\tDE,HL\nLD\tA,L\nOR\tA,C\nLD\tL,A\nLD\tA,H\nOR\tA,B\nLD\tH,A\nLD\tBC,1\nEX\tDE,HL\n"
     "LD\t(IX+%3),DE\nLD\t(IX+%6),BC\nLD\t(IX+%9),HL\nRET\n"},
    {"the xor through bc stays when de is read after", Late,
     "LD BC, HL\nEX DE, HL\nLD A, L\nXOR A, C\nLD L, A\nLD A, H\nXOR A, B\nLD H, A\nADD HL, DE\nLD (IX+3), HL\nRET",
     "LD\tBC,HL\nEX\tDE,HL\nLD\tA,L\nXOR\tA,C\nLD\tL,A\nLD\tA,H\nXOR\tA,B\nLD\tH,A\nADD\tHL,DE\nLD\t(IX+%3),HL\nRET\n"},
    {"the and through bc stays when bc is read after", Late,
     "LD BC, HL\nEX DE, HL\nLD A, L\nAND A, C\nLD L, A\nLD A, H\nAND A, B\nLD H, A\nLD (IX+3), HL\nLD (IX+6), BC\nRET",
     "LD\tBC,HL\nEX\tDE,HL\nLD\tA,L\nAND\tA,C\nLD\tL,A\nLD\tA,H\nAND\tA,B\nLD\tH,A\nLD\t(IX+%3),HL\nLD\t(IX+%6),BC\n"
     "RET\n"},
    {"a loop counted up in b to a constant counts down with djnz", Late,
     "LD B, 2\nJR L2\nL1:\nSRL (IX+1)\nINC B\nL2:\nLD A, B\nCP A, 8\nJR C, L1\nLD A, 5\nLD B, (IX+5)\nOR A, A\n"
     "LD (IX+3), A\nLD (IX+4), B\nRET",
     "LD\tB,%6\nL1:\nSRL\t(IX+%1)\nDJNZ\tL1\nLD\tA,%5\nLD\tB,(IX+%5)\nOR\tA,A\nLD\t(IX+%3),A\nLD\t(IX+%4),B\nRET\n"},
    {"the count stays when the body reads b", Late,
     "LD B, 0\nJR L2\nL1:\nLD (IX+1), B\nINC B\nL2:\nLD A, B\nCP A, 8\nJR C, L1\nLD A, 5\nLD B, (IX+5)\nOR A, A\n"
     "LD (IX+3), A\nLD (IX+4), B\nRET",
     "LD\tB,%0\nJR\tL2\nL1:\nLD\t(IX+%1),B\nINC\tB\nL2:\nLD\tA,B\nCP\tA,%8\nJR\tC,L1\nLD\tA,%5\nLD\tB,(IX+%5)\nOR\tA,"
     "A\nLD\t(IX+%3),A\nLD\t(IX+%4),B\nRET\n"},
    {"the count stays when b is read after the loop", Late,
     "LD B, 0\nJR L2\nL1:\nSRL (IX+1)\nINC B\nL2:\nLD A, B\nCP A, 8\nJR C, L1\nLD (IX+4), B\nRET",
     "LD\tB,%0\nJR\tL2\nL1:\nSRL\t(IX+%1)\nINC\tB\nL2:\nLD\tA,B\nCP\tA,%8\nJR\tC,L1\nLD\t(IX+%4),B\nRET\n"},
    {"the count stays when the body jumps out", Late,
     "LD B, 0\nJR L2\nL1:\nSRL (IX+1)\nJR Z, L3\nINC B\nL2:\nLD A, B\nCP A, 8\nJR C, L1\nL3:\nLD A, 5\nLD B, (IX+5)\n"
     "OR A, A\nLD (IX+3), A\nLD (IX+4), B\nRET",
     "LD\tB,%0\nJR\tL2\nL1:\nSRL\t(IX+%1)\nJR\tZ,L3\nINC\tB\nL2:\nLD\tA,B\nCP\tA,%8\nJR\tC,L1\nL3:\nLD\tA,%5\nLD\tB,("
     "IX+%5)\nOR\tA,A\nLD\t(IX+%3),A\nLD\t(IX+%4),B\nRET\n"},
    {"a jump to the djnz takes it and jumps past it", Late,
     "LD B, 0\nJR L2\nL1:\nSRL (IX+1)\nJR Z, L3\nSRL (IX+2)\nJR L4\nL3:\nSRL (IX+3)\nL4:\nINC B\nL2:\nLD A, B\n"
     "CP A, 8\nJR C, L1\nLD A, 5\nLD B, (IX+5)\nOR A, A\nLD (IX+3), A\nLD (IX+4), B\nRET",
     "LD\tB,%8\nL1:\nSRL\t(IX+%1)\nJR\tZ,L3\nSRL\t(IX+%2)\nDJNZ\tL1\nJR\tL__0\nL3:\nSRL\t(IX+%3)\nL4:\nDJNZ\tL1\n"
     "L__0:\nLD\tA,%5\nLD\tB,(IX+%5)\nOR\tA,A\nLD\t(IX+%3),A\nLD\t(IX+%4),B\nRET\n"},
    {"a jump to the djnz past labels alone goes", Late,
     "LD B, 0\nJR L2\nL1:\nSRL (IX+1)\nJR Z, L3\nSRL (IX+2)\nJR L4\nL3:\nL4:\nINC B\nL2:\nLD A, B\n"
     "CP A, 8\nJR C, L1\nLD A, 5\nLD B, (IX+5)\nOR A, A\nLD (IX+3), A\nLD (IX+4), B\nRET",
     "LD\tB,%8\nL1:\nSRL\t(IX+%1)\nJR\tZ,L3\nSRL\t(IX+%2)\nL3:\nL4:\nDJNZ\tL1\nLD\tA,%5\nLD\tB,(IX+%5)\nOR\tA,A\n"
     "LD\t(IX+%3),A\nLD\t(IX+%4),B\nRET\n"},
    {"a bit of a byte tested through a is tested in place", Late,
     "LD A, (IX+4)\nAND A, 4\nJR Z, L1\nSRL (IX+5)\nL1:\nSRL (IX+6)\nLD A, 1\nLD (IX+3), A\nRET",
     "BIT\t%2,(IX+%4)\nJR\tZ,L1\nSRL\t(IX+%5)\nL1:\nSRL\t(IX+%6)\nLD\t(IX+%3),%1\nRET\n"},
    {"the test stays when the carry it clears is read", Late,
     "LD A, (IX+4)\nAND A, 4\nJR Z, L1\nRR (IX+5)\nL1:\nSRL (IX+6)\nLD A, 1\nLD (IX+3), A\nRET",
     "LD\tA,(IX+%4)\nAND\tA,%4\nJR\tZ,L1\nRR\t(IX+%5)\nL1:\nSRL\t(IX+%6)\nLD\t(IX+%3),%1\nRET\n"},
    {"the test stays when a is read after", Late,
     "LD A, (IX+4)\nAND A, 4\nJR Z, L1\nSRL (IX+5)\nL1:\nSRL (IX+6)\nLD (IX+3), A\nRET",
     "LD\tA,(IX+%4)\nAND\tA,%4\nJR\tZ,L1\nSRL\t(IX+%5)\nL1:\nSRL\t(IX+%6)\nLD\t(IX+%3),A\nRET\n"},
    {"a pair loaded back from the bytes it was stored to keeps its value", Late,
     "LD (IX+3), HL\nLD (IX+9), BC\nLD HL, (IX+3)\nADD HL, DE\nLD (IX+6), HL\nRET",
     "LD\t(IX+%3),HL\nLD\t(IX+%9),BC\nADD\tHL,DE\nLD\t(IX+%6),HL\nRET\n"},
    {"a reload pushed and read nowhere after pushes the stored pair", Late,
     "LD (IX+3), HL\nLD BC, (IX+9)\nPUSH BC\nLD BC, (IX+3)\nPUSH BC\nCALL @g\nPOP BC\nPOP BC\nRET",
     "LD\t(IX+%3),HL\nLD\tBC,(IX+%9)\nPUSH\tBC\nPUSH\tHL\nCALL\tg\nPOP\tBC\nPOP\tBC\nRET\n"},
    {"de loaded from hl's bytes is exchanged with hl where hl is dead", Late,
     "LD (IX+3), HL\nLD DE, (IX+3)\nLD HL, 5\nADD HL, DE\nLD (IX+6), HL\nRET",
     "LD\t(IX+%3),HL\nEX\tDE,HL\nLD\tHL,5\nADD\tHL,DE\nLD\t(IX+%6),HL\nRET\n"},
    {"the reload stays when a byte of the slot is stored between", Late,
     "LD (IX+3), HL\nLD (IX+5), A\nLD DE, (IX+3)\nPUSH DE\nCALL @g\nPOP DE\nRET",
     "LD\t(IX+%3),HL\nLD\t(IX+%5),A\nLD\tDE,(IX+%3)\nPUSH\tDE\nCALL\tg\nPOP\tDE\nRET\n"},
    {"and when a store through a pointer comes between where an address in the frame is taken", Late,
     "LD (IX+3), HL\nLEA IY, IX+9\nLD (IY), A\nLD DE, (IX+3)\nPUSH DE\nPUSH IY\nCALL @g\nPOP DE\nPOP DE\nRET",
     "LD\t(IX+%3),HL\nLEA\tIY,IX+%9\nLD\t(IY),A\nLD\tDE,(IX+%3)\nPUSH\tDE\nPUSH\tIY\nCALL\tg\nPOP\tDE\nPOP\tDE\nRET\n"},
    {"but not where none is", Late, "LD (IX+3), HL\nLD (IY), A\nLD DE, (IX+3)\nPUSH DE\nCALL @g\nPOP DE\nRET",
     "LD\t(IX+%3),HL\nLD\t(IY),A\nPUSH\tHL\nCALL\tg\nPOP\tDE\nRET\n"},
    {"and when the stored pair changes between", Late,
     "LD (IX+3), HL\nINC HL\nLD BC, (IX+3)\nPUSH BC\nPUSH HL\nCALL @g\nPOP BC\nPOP BC\nRET",
     "LD\t(IX+%3),HL\nINC\tHL\nLD\tBC,(IX+%3)\nPUSH\tBC\nPUSH\tHL\nCALL\tg\nPOP\tBC\nPOP\tBC\nRET\n"},
    {"and across a call", Late, "LD (IX+3), HL\nCALL @g\nLD HL, (IX+3)\nLD (IX+6), HL\nRET",
     "LD\t(IX+%3),HL\nCALL\tg\nLD\tHL,(IX+%3)\nLD\t(IX+%6),HL\nRET\n"},
    {"the pushed reload stays when its pair is read after", Late,
     "LD (IX+3), BC\nLD DE, (IX+3)\nPUSH DE\nLD (IX+6), DE\nCALL @g\nPOP DE\nRET",
     "LD\t(IX+%3),BC\nLD\tDE,(IX+%3)\nPUSH\tDE\nLD\t(IX+%6),DE\nCALL\tg\nPOP\tDE\nRET\n"},
    {"a byte stored through iy copied from bc is stored through bc", Late, "LD IY, BC\nLD (IY), A\nRET",
     "LD\t(BC),A\nRET\n"},
    {"iy loaded back from bc's bytes for an access makes the access through bc", Late,
     "LD (IX+3), BC\nLD A, (IX+9)\nLD IY, (IX+3)\nADD A, 1\nLD (IY), A\nRET",
     "LD\t(IX+%3),BC\nLD\tA,(IX+%9)\nADD\tA,%1\nLD\t(BC),A\nRET\n"},
    {"the load of iy stays when iy is read after the access", Late,
     "LD (IX+3), BC\nLD IY, (IX+3)\nLD (IY), A\nLD (IY+1), A\nRET",
     "LD\t(IX+%3),BC\nLD\tIY,(IX+%3)\nLD\t(IY),A\nLD\t(IY+%1),A\nRET\n"},
    {"a load through hl copied from de loads through de", Late, "LD HL, DE\nLD A, (HL)\nLD (IX+1), A\nRET",
     "LD\tA,(DE)\nLD\t(IX+%1),A\nRET\n"},
    {"an access through iy copied from bc past code that leaves bc goes through bc", Late,
     "LD IY, BC\nLD HL, DE\nLD A, (IY)\nCP A, (HL)\nJR Z, L1\nLD (IX+1), A\nL1:\nRET",
     "EX\tDE,HL\nLD\tA,(BC)\nCP\tA,(HL)\nJR\tZ,L1\nLD\t(IX+%1),A\nL1:\nRET\n"},
    {"the copy into hl stays when its source changes before the access", Late,
     "LD HL, DE\nINC DE\nLD A, (HL)\nLD (IX+1), A\nLD (IX+3), DE\nRET",
     "LD\tHL,DE\nINC\tDE\nLD\tA,(HL)\nLD\t(IX+%1),A\nLD\t(IX+%3),DE\nRET\n"},
    {"a 16-bit count tested through hl is tested in its own pair", Late,
     "LD HL, DE\nLD A, H\nOR A, L\nJR NZ, L1\nLD (IX+3), DE\nL1:\nRET",
     "LD\tA,D\nOR\tA,E\nJR\tNZ,L1\nLD\t(IX+%3),DE\nL1:\nRET\n"},
    {"the count's copy stays when hl is read whole after", Late,
     "LD HL, DE\nLD A, H\nOR A, L\nJR NZ, L1\nLD (IX+3), HL\nL1:\nRET",
     "EX\tDE,HL\nLD\tA,H\nOR\tA,L\nJR\tNZ,L1\nLD\t(IX+%3),HL\nL1:\nRET\n"},
    {"a reload past a conditional jump keeps the stored pair", Late,
     "LD (IX+3), HL\nCP A, 1\nJR Z, L1\nLD HL, (IX+3)\nINC HL\nLD (IX+6), HL\nL1:\nRET",
     "LD\t(IX+%3),HL\nCP\tA,%1\nJR\tZ,L1\nINC\tHL\nLD\t(IX+%6),HL\nL1:\nRET\n"},
    {"a byte loaded again from the same place past a test of it is not loaded again", Late,
     "LD A, (BC)\nOR A, A\nJR Z, L1\nLD A, (BC)\nCP A, (HL)\nJR Z, L1\nLD (IX+1), A\nL1:\nRET",
     "LD\tA,(BC)\nOR\tA,A\nJR\tZ,L1\nCP\tA,(HL)\nJR\tZ,L1\nLD\t(IX+%1),A\nL1:\nRET\n"},
    {"another byte register takes a loaded byte from the first", Late,
     "LD A, (IX+6)\nCP A, 2\nJR NC, L1\nLD C, (IX+6)\nLD (IX+1), C\nL1:\nRET",
     "LD\tA,(IX+%6)\nCP\tA,%2\nJR\tNC,L1\nLD\tC,A\nLD\t(IX+%1),C\nL1:\nRET\n"},
    {"the byte is loaded again when memory is stored between", Late,
     "LD A, (IX+6)\nLD (HL), B\nLD C, (IX+6)\nLD (IX+1), C\nLD (IX+2), A\nRET",
     "LD\tA,(IX+%6)\nLD\t(HL),B\nLD\tC,(IX+%6)\nLD\t(IX+%1),C\nLD\t(IX+%2),A\nRET\n"},
    {"a load through a pointer into the pointer is loaded again", Late, "LD HL, (HL)\nLD HL, (HL)\nLD (IX+3), HL\nRET",
     "LD\tHL,(HL)\nLD\tHL,(HL)\nLD\t(IX+%3),HL\nRET\n"},
    {"and when its address changes between", Late,
     "LD A, (HL)\nINC HL\nLD C, (HL)\nLD (IX+1), C\nLD (IX+2), A\nLD (IX+3), HL\nRET",
     "LD\tA,(HL)\nINC\tHL\nLD\tC,(HL)\nLD\t(IX+%1),C\nLD\t(IX+%2),A\nLD\t(IX+%3),HL\nRET\n"},
    {"the loaded byte is taken at the label of a jump that is the only way there", Late,
     "LD A, (IX+6)\nCP A, 2\nJR NC, L1\nLD (IX+1), A\nJR L2\nL1:\nLD C, (IX+6)\nLD (IX+2), C\nL2:\nRET",
     "LD\tA,(IX+%6)\nCP\tA,%2\nJR\tNC,L1\nLD\t(IX+%1),A\nJR\tL2\nL1:\nLD\tC,A\nLD\t(IX+%2),C\nL2:\nRET\n"},
    {"but loaded again at a label that code falls into", Late,
     "LD A, (IX+6)\nCP A, 2\nJR NC, L1\nLD (IX+1), A\nLD A, 0\nL1:\nLD C, (IX+6)\nLD (IX+2), C\nLD (IX+3), A\nRET",
     "LD\tA,(IX+%6)\nCP\tA,%2\nJR\tNC,L1\nLD\t(IX+%1),A\nXOR\tA,A\nL1:\nLD\tC,(IX+%6)\nLD\t(IX+%2),C\n"
     "LD\t(IX+%3),A\nRET\n"},
    {"a 16-bit or with a zero-extended byte leaves the high byte as it is", Late,
     "LD C, (IX+6)\nLD B, 0\nLD A, L\nOR A, C\nLD L, A\nLD A, H\nOR A, B\nLD H, A\nLD (IX+3), HL\nLD BC, 1\n"
     "LD (IX+9), BC\nRET",
     "LD\tC,(IX+%6)\nLD\tA,L\nOR\tA,C\nLD\tL,A\nLD\t(IX+%3),HL\nLD\tBC,1\nLD\t(IX+%9),BC\nRET\n"},
    {"the or with the zero byte stays while its flags are read", Late,
     "LD C, (IX+6)\nLD B, 0\nLD A, L\nOR A, C\nLD L, A\nLD A, H\nOR A, B\nLD H, A\nJR Z, L1\nLD (IX+3), HL\n"
     "L1:\nLD (IX+6), BC\nRET",
     "LD\tC,(IX+%6)\nLD\tB,%0\nLD\tA,L\nOR\tA,C\nLD\tL,A\nLD\tA,H\nOR\tA,B\nLD\tH,A\nJR\tZ,L1\n"
     "LD\t(IX+%3),HL\nL1:\nLD\t(IX+%6),BC\nRET\n"},
    {"a zero or'ed with a byte is that byte", Late, "LD H, 0\nSRL L\nLD A, H\nOR A, D\nLD H, A\nLD (IX+3), HL\nRET",
     "SRL\tL\nLD\tH,D\nLD\t(IX+%3),HL\nRET\n"},
    {"and the zero stays when it is read before", Late,
     "LD H, 0\nLD (IX+9), H\nLD A, H\nXOR A, D\nLD H, A\nLD (IX+3), HL\nRET",
     "LD\tH,%0\nLD\t(IX+%9),H\nLD\tH,D\nLD\t(IX+%3),HL\nRET\n"},
    {"the or with the zero stays where its flags are read", Late,
     "LD H, 0\nLD A, H\nOR A, D\nLD H, A\nJR Z, L1\nLD (IX+3), HL\nL1:\nRET",
     "LD\tH,%0\nLD\tA,H\nOR\tA,D\nLD\tH,A\nJR\tZ,L1\nLD\t(IX+%3),HL\nL1:\nRET\n"},
    {"a pair copied only to be pushed is pushed itself", Late, "LD BC, HL\nPUSH BC\nCALL @g\nPOP BC\nRET",
     "PUSH\tHL\nCALL\tg\nPOP\tBC\nRET\n"},
    {"the copy stays when the pushed pair is read after", Late,
     "LD BC, HL\nPUSH BC\nLD (IX+3), BC\nCALL @g\nPOP BC\nRET",
     "LD\tBC,HL\nPUSH\tBC\nLD\t(IX+%3),BC\nCALL\tg\nPOP\tBC\nRET\n"},
    {"a count stepped through iy is stepped in its own pair", Late, "LD IY, (IX+9)\nLEA HL, IY-1\nLD (IX+9), HL\nRET",
     "LD\tHL,(IX+%9)\nDEC\tHL\nLD\t(IX+%9),HL\nRET\n"},
    {"and by two", Late, "LD IY, (IX+9)\nLEA BC, IY+2\nLD (IX+9), BC\nRET",
     "LD\tBC,(IX+%9)\nINC\tBC\nINC\tBC\nLD\t(IX+%9),BC\nRET\n"},
    {"the step through iy stays when iy is read after", Late,
     "LD IY, (IX+9)\nLEA HL, IY-1\nLD (IX+9), HL\nLD A, (IY)\nLD (IX+1), A\nRET",
     "LD\tIY,(IX+%9)\nLEA\tHL,IY+%FFFFFFFF\nLD\t(IX+%9),HL\nLD\tA,(IY)\nLD\t(IX+%1),A\nRET\n"},
    {"the low byte of a zero-extended pair plus a constant is added in a", Late,
     "LD HL, 0\nLD H, D\nLD L, E\nLD IY, HL\nLEA HL, IY+49\nLD A, L\nLD HL, (IX+3)\nLD (HL), A\nRET",
     "LD\tA,E\nADD\tA,%31\nLD\tHL,(IX+%3)\nLD\t(HL),A\nRET\n"},
    {"and of any pair from l", Late,
     "LD HL, (IX+6)\nINC HL\nLD IY, HL\nLEA HL, IY-1\nLD A, L\nLD HL, (IX+3)\nLD (HL), A\nRET",
     "LD\tHL,(IX+%6)\nINC\tHL\nLD\tA,L\nDEC\tA\nLD\tHL,(IX+%3)\nLD\t(HL),A\nRET\n"},
    {"the sum stays while the flags from before it are read", Late,
     "LD IY, HL\nLEA HL, IY+1\nLD A, L\nLD HL, (IX+3)\nJR C, L1\nLD (IX+1), A\nL1:\nLD (IX+6), HL\nRET",
     "LD\tIY,HL\nLEA\tHL,IY+%1\nLD\tA,L\nLD\tHL,(IX+%3)\nJR\tC,L1\nLD\t(IX+%1),A\nL1:\nLD\t(IX+%6),HL\nRET\n"},
    {"and while the sum's other bytes are read", Late,
     "LD IY, HL\nLEA HL, IY+1\nLD A, L\nLD (IX+3), HL\nLD (IX+1), A\nRET",
     "LD\tIY,HL\nLEA\tHL,IY+%1\nLD\t(IX+%3),HL\nLD\t(IX+%1),L\nRET\n"},
    {"and while a conditional return reads them", Late,
     "LD IY, HL\nLEA HL, IY+1\nLD A, L\nLD HL, (IX+3)\nLD (IX+1), A\nRET Z\nLD (IX+6), HL\nRET",
     "LD\tIY,HL\nLEA\tHL,IY+%1\nLD\tA,L\nLD\tHL,(IX+%3)\nLD\t(IX+%1),A\nRET\tZ\nLD\t(IX+%6),HL\nRET\n"},
    {"the sum goes where no flag is read", Late,
     "LD IY, HL\nLEA HL, IY+1\nLD A, L\nLD HL, (IX+3)\nLD (IX+1), A\nLD (IX+6), HL\nRET",
     "LD\tA,L\nINC\tA\nLD\tHL,(IX+%3)\nLD\t(IX+%1),A\nLD\t(IX+%6),HL\nRET\n"},
    {"a byte stored and read back into its register is not loaded again", Late,
     "LD (IX-7), A\nLD HL, (IX+3)\nLD (HL), A\nLD A, (IX-7)\nLD (IX+6), A\nRET",
     "LD\tHL,(IX+%3)\nLD\t(HL),A\nLD\t(IX+%6),A\nRET\n"},
    {"read into another register it is copied", Late,
     "LD (IX-7), A\nLD HL, (IX+3)\nLD C, (IX-7)\nLD (HL), C\nLD (IX+6), A\nRET",
     "LD\tHL,(IX+%3)\nLD\tC,A\nLD\t(HL),C\nLD\t(IX+%6),A\nRET\n"},
    {"the byte is loaded while its register changed between", Late,
     "LD (IX-7), A\nINC A\nLD C, (IX-7)\nLD (IX+6), C\nLD (IX+3), A\nRET",
     "LEA\tHL,IX+%FFFFFFF9\nLD\t(HL),A\nINC\tA\nLD\tC,(HL)\nLD\t(IX+%6),C\nLD\t(IX+%3),A\nRET\n"},
    {"and the second of two stores is the one taken", Late,
     "LD (IX-7), A\nLD (IX-7), B\nLD C, (IX-7)\nLD (IX+6), C\nLD (IX+3), A\nRET",
     "LD\tC,B\nLD\t(IX+%6),C\nLD\t(IX+%3),A\nRET\n"},
    {"a byte of the pair written is no byte register's value", Late,
     "LD (IX-7), L\nLD HL, (IX+3)\nLD C, (IX-7)\nLD (HL), C\nRET",
     "LD\t(IX+%FFFFFFF9),L\nLD\tHL,(IX+%3)\nLD\tC,(IX+%FFFFFFF9)\nLD\t(HL),C\nRET\n"},
    {"a byte of a pair stored is read back from the pair, the top byte from the frame", Late,
     "LD (IX-6), HL\nLD BC, (IX+3)\nLD A, (IX-6)\nLD (BC), A\nLD E, (IX-5)\nLD (IX+6), E\nLD D, (IX-4)\n"
     "LD (IX+9), D\nLD (IX+12), HL\nRET",
     "LD\t(IX+%FFFFFFFA),HL\nLD\tBC,(IX+%3)\nLD\tA,L\nLD\t(BC),A\nLD\tE,H\nLD\t(IX+%6),E\n"
     "LD\tD,(IX+%FFFFFFFC)\nLD\t(IX+%9),D\nLD\t(IX+%C),HL\nRET\n"},
    {"a word at a symbol's address is loaded from the symbol", Late, "LD HL, @g\nLD BC, (HL)\nPUSH BC\nRET",
     "LD\tBC,(g)\nPUSH\tBC\nRET\n"},
    {"and through the frame pointer, into hl itself", Late, "LEA HL, IX+8\nLD HL, (HL)\nPUSH HL\nRET",
     "LD\tHL,(IX+%8)\nPUSH\tHL\nRET\n"},
    {"an element past a step of hl is stored in place, a constant as well", Late,
     "LEA HL, IX+6\nLD (HL), 32\nLEA HL, IX+6\nINC HL\nLD (HL), A\nRET", "LD\t(IX+%6),%20\nLD\t(IX+%7),A\nRET\n"},
    {"a word through iy from the frame, with iy's displacement", Late, "LEA IY, IX+8\nLD BC, (IY+1)\nPUSH BC\nRET",
     "LD\tBC,(IX+%9)\nPUSH\tBC\nRET\n"},
    {"the address stays when hl is read after", Late, "LD HL, @g\nLD BC, (HL)\nPUSH BC\nPUSH HL\nRET",
     "LD\tHL,g\nLD\tBC,(HL)\nPUSH\tBC\nPUSH\tHL\nRET\n"},
    {"and when the byte stored is one of its own", Late, "LEA HL, IX+8\nLD (HL), L\nRET",
     "LEA\tHL,IX+%8\nLD\t(HL),L\nRET\n"},
    {"and where the machine has no such form", Late, "LD HL, @g\nLD C, (HL)\nLD (IX+3), C\nRET",
     "LD\tHL,g\nLD\tC,(HL)\nLD\t(IX+%3),C\nRET\n"},
    {"a constant pair whose low byte alone is read is loaded into the byte, along both ways", Late,
     "LD HL, 29\nJR Z, L1\nLD HL, 0\nL1:\nXOR A, L\nLD HL, (IX+3)\nLD (IX+6), A\nLD (IX+9), HL\nRET",
     "LD\tL,%1D\nJR\tZ,L1\nLD\tL,%0\nL1:\nXOR\tA,L\nLD\tHL,(IX+%3)\nLD\t(IX+%6),A\nLD\t(IX+%9),HL\nRET\n"},
    {"the pair stays whole where it is read whole, or its high byte, or it is returned", Late,
     "LD BC, 300\nLD A, C\nLD (IX+6), A\nLD (IX+9), BC\nLD DE, 7\nLD A, E\nLD (IX+6), A\nLD (IX+7), D\nLD HL, 5\nLD A, "
     "L\nLD (IX+6), A\nRET",
     "LD\tBC,300\nLEA\tHL,IX+%6\nLD\t(HL),C\nLD\t(IX+%9),BC\nLD\tDE,7\nLD\t(HL),E\nINC\tHL\nLD\t(HL),D\nLD\tHL,5\n"
     "LD\t(IX+%6),L\nRET\n"},
    {"the move of the pair stays before allocation", Before, "LD HL, BC\nLD (IX+1), L\nRET",
     "LD\tHL,BC\nLD\t(IX+%1),L\nRET\n"},
    {"a byte doubled and combined with a constant where its top bit was set takes the carry", Late,
     "LD A, (IX-7)\nAND A, 128\nJR Z, L1\nLD HL, 29\nJR L2\nL1:\nLD HL, 0\nL2:\nLD A, (IX-7)\nADD A, A\nXOR A, L\n"
     "XOR A, E\nLD (IX+3), A\nRET",
     "LD\tA,(IX+%FFFFFFF9)\nADD\tA,A\nJR\tNC,L1\nXOR\tA,%1D\nL1:\nL2:\nXOR\tA,E\nLD\t(IX+%3),A\nRET\n"},
    {"the arms stay where their register is read after", Late,
     "LD A, B\nAND A, 128\nJR Z, L1\nLD L, 29\nJR L2\nL1:\nLD L, 0\nL2:\nLD A, B\nADD A, A\nOR A, L\n"
     "LD (IX+3), A\nLD (IX+4), L\nRET",
     "LD\tA,B\nAND\tA,%80\nJR\tZ,L1\nLD\tL,%1D\nJR\tL2\nL1:\nLD\tL,%0\nL2:\nLD\tA,B\nADD\tA,A\nOR\tA,L\nLD\t(IX+%3),A\n"
     "LD\t(IX+%4),L\nRET\n"},
    {"the bytes of a long shifted in the frame go through hl", Late, "SRL (IX-1)\nRR (IX-2)\nRR (IX-3)\nRR (IX-4)\nRET",
     "LEA\tHL,IX+%FFFFFFFF\nSRL\t(HL)\nDEC\tHL\nRR\t(HL)\nDEC\tHL\nRR\t(HL)\nDEC\tHL\nRR\t(HL)\nRET\n"},
    {"bytes changed through a go through hl, which steps up", Late,
     "LD A, (IX-4)\nXOR A, 32\nLD (IX-4), A\nLD A, (IX-3)\nXOR A, 131\nLD (IX-3), A\nCALL @g\nLD BC, (IX-4)\n"
     "LD (IX+6), BC\nRET",
     "LEA\tHL,IX+%FFFFFFFC\nLD\tA,(HL)\nXOR\tA,%20\nLD\t(HL),A\nINC\tHL\nLD\tA,(HL)\nXOR\tA,%83\nLD\t(HL),A\n"
     "CALL\tg\nLD\tBC,(IX+%FFFFFFFC)\nLD\t(IX+%6),BC\nRET\n"},
    {"the bytes stay in the frame where hl is read after", Late,
     "SRL (IX-1)\nRR (IX-2)\nRR (IX-3)\nRR (IX-4)\nLD (IX+3), HL\nRET",
     "SRL\t(IX+%FFFFFFFF)\nRR\t(IX+%FFFFFFFE)\nRR\t(IX+%FFFFFFFD)\nRR\t(IX+%FFFFFFFC)\nLD\t(IX+%3),HL\nRET\n"},
    {"the bytes stay in the frame where a jump of the run leads to a read of hl", Late,
     "SRL (IX-1)\nJR NC, L1\nRR (IX-2)\nRR (IX-3)\nRR (IX-4)\nL1:\nLD (IX+3), HL\nRET",
     "SRL\t(IX+%FFFFFFFF)\nJR\tNC,L1\nRR\t(IX+%FFFFFFFE)\nRR\t(IX+%FFFFFFFD)\nRR\t(IX+%FFFFFFFC)\nL1:\nLD\t(IX+%3),"
     "HL\nRET\n"},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name; without
// it a failing parameter would be shown as the raw bytes of the structure.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// The fixture already is a test class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second test base.
struct Rules : OptimFixture, ::testing::WithParamInterface<RuleCase> {};

TEST_P(Rules, Rewrite) {
  const RuleCase& c = GetParam();
  // Comes before emit, as in the other helpers of these tests; some cases call routines such as
  // __stoiu, __itol and __ladd and expect the call to be replaced.
  list_runtime_routines();
  emit(c.code);
  // Must be set before mdiopt runs, since rules that depend on assigned registers look at it. Set
  // later, the After and Late cases would get the result of Before: LD HL, BC followed by a store
  // of L would keep its copy.
  m.coloringStarted = c.phase != Before;
  number();
  int status = exit_status([&] {
    velmora::cg::mdiopt(cx, code);
    // Works on what mdiopt has left, and the order matters. LD A, 0 first becomes CLRA and then
    // XOR A,A; where a later JR Z wants the flags of an earlier CP, the load stays, because XOR
    // would overwrite them.
    if (c.phase == Late) velmora::cg::peephole(cx, code);
  });
  // -999 is the status these tests expect when the passes return without ending the program. Any
  // other value stops the case here with the console text, before a half-rewritten listing is
  // compared.
  ASSERT_EQ(status, -999) << console();
  // The whole listing is compared as text, so an extra, missing or reordered instruction fails the
  // case, and the input is printed with the difference.
  EXPECT_EQ(listing(), c.expected) << c.code;
}

INSTANTIATE_TEST_SUITE_P(Peephole, Rules, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  // GoogleTest takes letters, digits and underscores in a parameter's name, so "16: inc iy"
  // becomes "16__inc_iy". The cast is needed because isalnum is undefined for a negative char.
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// The late pass over code in a frame of the given size, after allocation,
// with the frame's pad bytes.
struct LatePass : OptimFixture {
  // The frame is given as a negative size: -7 stands for locals from IX-7 to IX-1. padding lists
  // the displacements of bytes that belong to no variable and may be overwritten; by default there
  // are none. The result is the listing after both passes, and the tests may then look at cx for
  // what changed there.
  std::string late(const char* text, int32_t frame, std::vector<int32_t> padding = {}) {
    list_runtime_routines();
    cx.frameSize = frame;
    // Frame size and padding have to be in place before the passes run, because they decide which
    // stores may be dropped or widened.
    cx.framePadding = std::move(padding);
    emit(text);
    m.coloringStarted = true;
    number();
    int status = exit_status([&] {
      velmora::cg::mdiopt(cx, code);
      velmora::cg::peephole(cx, code);
    });
    // An EXPECT and not an ASSERT, since the fatal form returns without a value and does not
    // compile in a function that returns a string. The listing is therefore still returned and
    // compared after a bad status.
    EXPECT_EQ(status, -999) << console();
    return listing();
  }
};

// A volatile local is written and read as the source says: its stores and
// loads stay, whole pairs and single bytes alike.
TEST_F(LatePass, VolatileFrameBytesAreAccessedAsWritten) {
  // The ranges start at their first number and stop short of the second, which fits the accesses
  // below: one byte at IX-7, and the three bytes IX-4 to IX-2 that a 24-bit pair takes.
  cx.frameVolatile = {{-7, -6}, {-4, -1}};
  // Without the ranges several of these lines would change: the load of C would become LD C,A, as
  // the case for a byte read into another register shows, and the store of A, then unread, would
  // go.
  const char* code =
      "LD (IX-7), A\nLD C, (IX-7)\nLD (IX+6), C\nLD A, (IX-7)\nLD (IX-4), HL\nLD BC, (IX-4)\n"
      "LD (IX+9), BC\nLD (IX+3), A\nRET";
  // The same eight accesses in the same order. The reload of A stays although A still holds the
  // byte, and so does the reload of BC from the slot HL was just stored to.
  EXPECT_EQ(late(code, -7),
            "LD\t(IX+%FFFFFFF9),A\nLD\tC,(IX+%FFFFFFF9)\nLD\t(IX+%6),C\nLD\tA,(IX+%FFFFFFF9)\n"
            "LD\t(IX+%FFFFFFFC),HL\nLD\tBC,(IX+%FFFFFFFC)\nLD\t(IX+%9),BC\nLD\t(IX+%3),A\nRET\n");
}

// In a frame past the displacement's reach the far bytes are read through
// run-time routines (IX plus BC), which the late pass does not see: a
// store that looks unread there stays, and so does the frame.
struct FrameStores : LatePass {
  // The late pass over an unread store below IX in a frame of the size.
  std::string late(int32_t frame) { return LatePass::late("LD (IX-3), BC\nLD (IX+3), BC\nRET", frame); }
};

// A 16-bit local set to 0 beside the pad byte above it takes one store of
// HL, cleared first, where HL and the flags are free.
struct ZeroWords : LatePass {
  // Lays out a 16-bit local at IX-6 and IX-5 with its pad byte at IX-4. A store of HL at IX-6
  // writes exactly these three bytes, so nothing beside the variable is touched.
  std::string late(const char* text) { return LatePass::late(text, -6, {-4}); }
};

// A 16-bit variable of the module's own has a pad byte above it: its
// stores take the whole pair.
struct PaddedWords : LatePass {
  // Makes the variable that the code names with @, so it is called before late() emits the text.
  // With flags of 0 the variable counts as the module's own; IMPORT or VOLATILE makes it one whose
  // two bytes must be stored as they are.
  ir::IrSymbol* word(const char* name, uint32_t flags = 0) {
    ir::IrSymbol* s = sym(name, ir::sk::VARIABLE);
    // The 16-bit type is what leaves a pad byte: the variable has two bytes and a store of a pair
    // writes three.
    s->type = cx.uint16_type;
    s->staticLevel = 0;
    s->flags = flags;
    return s;
  }
};

// C goes to w and B to w+1, which is where LD (w),BC puts them; the pair's top byte falls on the
// pad byte. The address in HL is then needed by nothing and its load goes as well.
TEST_F(PaddedWords, AreStoredAsAWholePair) {
  word("w");
  EXPECT_EQ(late("LD HL, @w\nLD (HL), C\nINC HL\nLD (HL), B\nRET", 0), "LD\t(w),BC\nRET\n");
}
// HL was copied to BC only to free HL for the address. Once the store names w directly, HL keeps
// its value to the end, so it can be stored itself and the copy goes: five instructions become
// one.
TEST_F(PaddedWords, AreStoredFromHlWhereTheCopyThatFreedItDies) {
  word("w");
  EXPECT_EQ(late("LD BC, HL\nLD HL, @w\nLD (HL), C\nINC HL\nLD (HL), B\nRET", 0), "LD\t(w),HL\nRET\n");
}
// The load takes three bytes, the pad byte among them. Since the whole of HL was stored just
// before, all three match the register and the load can go; after two single byte stores the top
// byte would not be known.
TEST_F(PaddedWords, AreNotLoadedBackRightAfterTheirStore) {
  word("w");
  EXPECT_EQ(late("LD BC, HL\nLD HL, @w\nLD (HL), C\nINC HL\nLD (HL), B\nLD HL, (@w)\nLD (IX+3), HL\nRET", 0),
            "LD\t(w),HL\nLD\t(IX+%3),HL\nRET\n");
}
// The two zero bytes become one store of a zero pair. OR A,A clears the carry, so SBC HL,HL gives
// HL - HL - 0 = 0 in all 24 bits. This changes HL and the flags, and nothing here reads either
// afterwards.
TEST_F(PaddedWords, AreClearedThroughHl) {
  word("w");
  EXPECT_EQ(late("LD HL, @w\nLD (HL), 0\nINC HL\nLD (HL), 0\nRET", 0), "OR\tA,A\nSBC\tHL,HL\nLD\t(w),HL\nRET\n");
}
// The zeros come from A and go straight to w and w+1, without HL as a pointer. The call does not
// take A, so the XOR that cleared it has no reader left once HL is stored instead, and it goes
// too.
TEST_F(PaddedWords, AreClearedThroughHlWhereAIsDeadAtACall) {
  word("w");
  EXPECT_EQ(late("XOR A, A\nLD (@w), A\nLD (@w+1), A\nCALL @g\nRET", 0),
            "OR\tA,A\nSBC\tHL,HL\nLD\t(w),HL\nCALL\tg\nRET\n");
}
// For a variable defined in another module the pad byte is not taken for granted. A store of three
// bytes could reach whatever lies next to x, so the two single stores and the stepping of HL stay.
TEST_F(PaddedWords, KeepTheirBytesWhereNotTheModulesOwn) {
  word("x", ir::vf::IMPORT);
  EXPECT_EQ(late("LD HL, @x\nLD (HL), C\nINC HL\nLD (HL), B\nRET", 0),
            "LD\tHL,x\nLD\t(HL),C\nINC\tHL\nLD\t(HL),B\nRET\n");
}
// A volatile variable must be written with the accesses the source asks for. Joining the two byte
// stores would change their number and their width, and would write a third byte as well.
TEST_F(PaddedWords, KeepTheirBytesWhereVolatile) {
  word("v", ir::vf::VOLATILE);
  EXPECT_EQ(late("LD HL, @v\nLD (HL), C\nINC HL\nLD (HL), B\nRET", 0),
            "LD\tHL,v\nLD\t(HL),C\nINC\tHL\nLD\t(HL),B\nRET\n");
}
// After the sequence HL holds w+1, and the last store saves that value. Storing BC at w directly
// would leave out the load and the INC of HL, so IX+3 would receive whatever HL held before.
TEST_F(PaddedWords, KeepTheirBytesWhereHlIsReadAfter) {
  word("w");
  EXPECT_EQ(late("LD HL, @w\nLD (HL), C\nINC HL\nLD (HL), B\nLD (IX+3), HL\nRET", 0),
            "LD\tHL,w\nLD\t(HL),C\nINC\tHL\nLD\t(HL),B\nLD\t(IX+%3),HL\nRET\n");
}

// The store covers IX-6 to IX-4, the two bytes of the word and the pad byte. The call keeps the
// later read from taking its byte from a register, so the store has a reader and must stay, and A
// is loaded from the frame.
TEST_F(ZeroWords, AZeroWordBesideItsPadByteIsOneStoreOfHl) {
  EXPECT_EQ(late("LD (IX-6), 0\nLD (IX-5), 0\nCALL @g\nLD A, (IX-6)\nLD (IX+3), A\nRET"),
            "OR\tA,A\nSBC\tHL,HL\nLD\t(IX+%FFFFFFFA),HL\nCALL\tg\nLD\tA,(IX+%FFFFFFFA)\nLD\t(IX+%3),A\nRET\n");
}

// With no call between, HL still holds the word when A is loaded, and its low byte at IX-6 is L.
// The load becomes LD A,L; the store then has no reader left and goes too, leaving only the
// clearing of HL.
TEST_F(ZeroWords, ReadBackAtOnceItsByteComesFromHl) {
  EXPECT_EQ(late("LD (IX-6), 0\nLD (IX-5), 0\nLD A, (IX-6)\nLD (IX+3), A\nRET"),
            "OR\tA,A\nSBC\tHL,HL\nLD\tA,L\nLD\t(IX+%3),A\nRET\n");
}

// The last line stores HL, so its incoming value is wanted and HL may not be cleared. Nor may it
// serve as a pointer to the bytes, so both zero stores and both loads keep their displacements
// from IX.
TEST_F(ZeroWords, TheBytesStayWhereHlIsReadAfter) {
  EXPECT_EQ(late("LD (IX-6), 0\nLD (IX-5), 0\nLD A, (IX-6)\nLD (IX+3), A\nLD B, (IX-5)\nLD (IX+4), B\n"
                 "LD (IX+6), HL\nRET"),
            "LD\t(IX+%FFFFFFFA),%0\nLD\t(IX+%FFFFFFFB),%0\nLD\tA,(IX+%FFFFFFFA)\nLD\t(IX+%3),A\n"
            "LD\tB,(IX+%FFFFFFFB)\nLD\t(IX+%4),B\nLD\t(IX+%6),HL\nRET\n");
}

// Here the word lies at IX-5 and IX-4, so the byte marked as padding is its own high byte, and
// IX-3 above it is not known to be free. Three bytes stored at IX-5 would overwrite IX-3. The
// single stores stay, but since HL is free they go through it: LEA to IX-5, INC for the second
// byte, DEC to read the first one back.
TEST_F(ZeroWords, TheBytesStayWhereNoPadByteFollows) {
  EXPECT_EQ(late("LD (IX-5), 0\nLD (IX-4), 0\nLD A, (IX-5)\nLD (IX+3), A\nLD B, (IX-4)\nLD (IX+4), B\nRET"),
            "LEA\tHL,IX+%FFFFFFFB\nLD\t(HL),%0\nINC\tHL\nLD\t(HL),%0\nDEC\tHL\nLD\tA,(HL)\nLD\t(IX+%3),A\n"
            "LD\tB,(IX+%FFFFFFFC)\nLD\t(IX+%4),B\nRET\n");
}

// A widening call that stays a call (its BC read after) is the routine's
// own three instructions at the defaults. For size only while the module's
// calls cost less inline than the routine's seven bytes: four calls stay
// calls, three do not.
struct WideningCalls : LatePass {
  // Repeats one call and its surroundings the given number of times, in a function without a
  // frame. The ADD HL, BC after each call reads BC, which keeps the rules that do away with the
  // copy in BC from applying, so what is tested is the choice between the call and its body.
  std::string late(int calls) {
    std::string code;
    for (int k = 0; k < calls; ++k) code += "LD BC, (IX+6)\nCALL __stoiu\nADD HL, BC\nLD (IX+3), HL\n";
    // The joined string is a temporary that lives to the end of this statement, so the pointer
    // stays valid for the whole pass.
    return LatePass::late((code + "RET").c_str(), 0);
  }
  // The inline form clears HL through the carry and then copies the two low bytes: with 0x1234 in
  // BC, HL becomes 0x001234. Must repeat the same lines around the call as late() does, or the
  // comparison fails for a reason unrelated to inlining.
  static std::string expected(int calls, bool inlined) {
    std::string text;
    for (int k = 0; k < calls; ++k)
      text += inlined ? "LD\tBC,(IX+%6)\nOR\tA,A\nSBC\tHL,HL\nLD\tH,B\nLD\tL,C\nADD\tHL,BC\nLD\t(IX+%3),HL\n"
                      : "LD\tBC,(IX+%6)\nCALL\t__stoiu\nADD\tHL,BC\nLD\t(IX+%3),HL\n";
    return text + "RET\n";
  }
};

// Neither switch is set, so the number of calls plays no part; three calls are all replaced.
TEST_F(WideningCalls, AreInlineAtTheDefaults) { EXPECT_EQ(late(3), expected(3, true)); }

// Together with the test for three calls this fixes the point where the choice turns. The switch
// must be set before late(), which runs the passes.
TEST_F(WideningCalls, StayCallsForSizeWhenFourOrMore) {
  cx.sw.optSize = 1;
  EXPECT_EQ(late(4), expected(4, false));
}

// One call fewer than above and all of them are replaced. The decision is made for the module's
// calls as a whole, so the expected text has no mixture of calls and inline code.
TEST_F(WideningCalls, AreInlineForSizeWhenThree) {
  cx.sw.optSize = 1;
  EXPECT_EQ(late(3), expected(3, true));
}

// With noOpt a single call stays, although one call would be inline for size as well as at the
// defaults. The helper still runs both passes, so it is the switch that holds the rule back.
TEST_F(WideningCalls, StayCallsWithoutOptimisation) {
  cx.sw.noOpt = 1;
  EXPECT_EQ(late(1), expected(1, false));
}

// A long sum by __ladd (which keeps A) right before the return is ADD,
// ADC and LD where the function's result is not in A: a long's is in
// E:HL; a char's is A, and a conditional return or a later read of A keeps
// the call.
TEST_F(LatePass, ALongSumBeforeAReturnIsInlineUnlessAIsTheResult) {
  // The inline sum adds A:BC to E:HL. With 01:FFFFFF and 00:000001, ADD leaves HL at 0 with the
  // carry set, ADC makes A = 0 + 1 + 1 = 2, and LD E,A gives 02:000000. Unlike the call it
  // overwrites A, and this is why A must not be wanted afterwards.
  const std::string inlined = "ADD\tHL,BC\nADC\tA,E\nLD\tE,A\nRET\n", called = "CALL\t__ladd\nRET\n";
  // The null type stands for a function with no recorded result type and is treated like the long.
  // The int8 case differs from the first in nothing but the type, so the type alone keeps its
  // call. The last case returns a long but reads A after RET NZ, and that is enough to keep the
  // call.
  const struct {
    ir::IrType* type;
    const char* text;
    std::string expected;
  } cases[] = {
      {cx.int32_type, "CALL __ladd\nRET", inlined},
      {nullptr, "CALL __ladd\nRET", inlined},
      {cx.int8_type, "CALL __ladd\nRET", called},
      {cx.int32_type, "CALL __ladd\nRET NZ\nLD (IX+3), A\nRET", "CALL\t__ladd\nRET\tNZ\nLD\t(IX+%3),A\nRET\n"},
  };
  for (const auto& c : cases) {
    // All cases run in one fixture, so the section is emptied first; otherwise the next text would
    // follow the code of the case before it.
    cx.sections[code].first = cx.sections[code].last = nullptr;
    // Set before the pass, which reads it to tell whether A is still wanted at the return.
    cx.functionResultType = c.type;
    EXPECT_EQ(late(c.text, 0), c.expected) << c.text;
  }
}

// -128 is the lowest displacement an index register can reach, so all bytes of this frame can be
// seen by their accesses. Nothing reads IX-3, and the store goes; the store at IX+3 lies above IX,
// outside the locals, and stays.
TEST_F(FrameStores, AnUnreadStoreGoesWithTheFrameWithinReach) {
  EXPECT_EQ(late(-128), "LD\t(IX+%3),BC\nRET\n");
  // With the last access to a local gone the frame is given up as well, so the size changes from
  // -128 to 0.
  EXPECT_EQ(cx.frameSize, 0);
}

// A byte's load reads its byte alone, a pair's three: a pair stored above
// a byte read back stays only where a pair's load reaches it.
TEST_F(LatePass, AByteLoadKeepsOnlyTheStoreOfItsByte) {
  EXPECT_EQ(late("LD (IX-6), BC\nLD (IX-7), D\nCALL @g\nLD A, (IX-7)\nLD (IX+3), A\nRET", -7),
            "LD\t(IX+%FFFFFFF9),D\nCALL\tg\nLD\tA,(IX+%FFFFFFF9)\nLD\t(IX+%3),A\nRET\n");
}

// The same stores, but HL is loaded from IX-7, IX-6 and IX-5. Two of those bytes were written from
// BC, so its store must stay although IX-4 is read by nothing. Taking this load for a single byte
// would lose the upper two bytes of HL.
TEST_F(LatePass, APairLoadKeepsTheStoresItReaches) {
  EXPECT_EQ(late("LD (IX-6), BC\nLD (IX-7), D\nCALL @g\nLD HL, (IX-7)\nLD (IX+3), HL\nRET", -7),
            "LD\t(IX+%FFFFFFFA),BC\nLD\t(IX+%FFFFFFF9),D\nCALL\tg\nLD\tHL,(IX+%FFFFFFF9)\nLD\t(IX+%3),HL\nRET\n");
}

// A store whose bytes every way on writes again before reading them, or
// that meets the return first, goes; one that some way reads first stays,
// and so does one that is written again only in part.
TEST_F(LatePass, AStoreWrittenAgainOnEveryWayBeforeItsReadGoes) {
  EXPECT_EQ(late("LD HL, (IX-3)\nINC HL\nLD (IX-3), HL\nJR Z, L2\nLD (IX-3), DE\nJR L3\nL2:\nLD (IX-3), BC\nL3:\n"
                 "CALL @g\nLD HL, (IX-3)\nLD (IX+6), HL\nRET",
                 -3),
            "LD\tHL,(IX+%FFFFFFFD)\nINC\tHL\nJR\tZ,L2\nLD\t(IX+%FFFFFFFD),DE\nJR\tL3\nL2:\nLD\t(IX+%FFFFFFFD),BC\n"
            "L3:\nCALL\tg\nLD\tHL,(IX+%FFFFFFFD)\nLD\t(IX+%6),HL\nRET\n");
}

// Differs from the test above in the way through L2, which reads IX-2 before it stores BC. That is
// the middle byte of the stored HL, so the first store is wanted on one way and must stay for
// both.
TEST_F(LatePass, AStoreThatOneWayReadsFirstStays) {
  EXPECT_EQ(late("LD HL, (IX-3)\nINC HL\nLD (IX-3), HL\nJR Z, L2\nLD (IX-3), DE\nJR L3\nL2:\nLD A, (IX-2)\n"
                 "LD (IX+9), A\nLD (IX-3), BC\nL3:\nCALL @g\nLD HL, (IX-3)\nLD (IX+6), HL\nRET",
                 -3),
            "LD\tHL,(IX+%FFFFFFFD)\nINC\tHL\nLD\t(IX+%FFFFFFFD),HL\nJR\tZ,L2\nLD\t(IX+%FFFFFFFD),DE\nJR\tL3\nL2:\n"
            "LD\tA,(IX+%FFFFFFFE)\nLD\t(IX+%9),A\nLD\t(IX+%FFFFFFFD),BC\nL3:\nCALL\tg\nLD\tHL,(IX+%FFFFFFFD)\n"
            "LD\t(IX+%6),HL\nRET\n");
}

// A local has no reader once the function returns, so the store to IX-3 goes. The store to IX+6
// lies above IX, outside the locals, and stays.
TEST_F(LatePass, AStoreMetByTheReturnGoes) {
  EXPECT_EQ(late("LD HL, (IX-3)\nINC HL\nLD (IX+6), HL\nLD (IX-3), HL\nRET", -3),
            "LD\tHL,(IX+%FFFFFFFD)\nINC\tHL\nLD\t(IX+%6),HL\nRET\n");
}

// C replaces the byte at IX-3, while IX-2 and IX-1 still hold the upper bytes of HL when DE is
// loaded. The first store would be dead only if later stores covered all three of its bytes.
TEST_F(LatePass, AStoreWrittenAgainInPartStays) {
  EXPECT_EQ(late("LD HL, (IX-3)\nINC HL\nLD (IX-3), HL\nLD (IX-3), C\nCALL @g\nLD DE, (IX-3)\nLD (IX+6), DE\nRET", -3),
            "LD\tHL,(IX+%FFFFFFFD)\nINC\tHL\nLD\t(IX+%FFFFFFFD),HL\nLD\t(IX+%FFFFFFFD),C\nCALL\tg\n"
            "LD\tDE,(IX+%FFFFFFFD)\nLD\t(IX+%6),DE\nRET\n");
}

// With 200 bytes the frame reaches below IX-128. Bytes down there are accessed through calls and
// not by displacement, so the lack of a visible load proves nothing and the store to IX-3 is kept.
TEST_F(FrameStores, AFramePastTheReachKeepsItsStoresAndItsSize) {
  EXPECT_EQ(late(-200), "LD\t(IX+%FFFFFFFD),BC\nLD\t(IX+%3),BC\nRET\n");
  // The size must also stay as it was, or the far locals would lose their room while code may
  // still use them.
  EXPECT_EQ(cx.frameSize, -200);
}

}  // namespace
}  // namespace velmora::cg

namespace velmora::cg {
namespace {

// A byte local stepped through a register read nowhere after is stepped
// where it lies; read after, the register keeps its copy.
TEST_F(LatePass, AByteLocalSteppedThroughADeadRegisterIsSteppedInPlace) {
  EXPECT_EQ(late("LD C, (IX-1)\nINC C\nLD (IX-1), C\nCALL @g\nLD A, (IX-1)\nLD (IX+6), A\nRET", -1),
            "INC\t(IX+%FFFFFFFF)\nCALL\tg\nLD\tA,(IX+%FFFFFFFF)\nLD\t(IX+%6),A\nRET\n");
}

// C is stored to IX+6 as well, so it must hold the stepped value and the three instructions stay.
// HL is free before the call, so the load and the store go through it; both name the same byte, so
// it needs no INC or DEC. The load after the call uses IX again.
TEST_F(LatePass, AByteLocalSteppedThroughARegisterReadAfterStaysAsItIs) {
  EXPECT_EQ(late("LD C, (IX-1)\nDEC C\nLD (IX-1), C\nLD (IX+6), C\nCALL @g\nLD A, (IX-1)\nLD (IX+7), A\nRET", -1),
            "LEA\tHL,IX+%FFFFFFFF\nLD\tC,(HL)\nDEC\tC\nLD\t(HL),C\nLD\t(IX+%6),C\nCALL\tg\nLD\tA,(IX+%FFFFFFFF)\n"
            "LD\t(IX+%7),A\nRET\n");
}

// After the removal of redundant loads: a word in HL stored through HL at
// an index register's displacement is stored from L and H there, where HL
// and BC are read nowhere after (HL made again from the carry counts as
// not read); read after, the bytes go through HL as they did.
struct WordStores : OptimFixture {
  // Runs mdiopt and then the pass under test, without the peephole phase, so the listing shows
  // that pass's own work. It sets up the code in the same order as the other helpers: routines,
  // text, the allocation flag, numbers.
  std::string stored(const char* text) {
    list_runtime_routines();
    emit(text);
    m.coloringStarted = true;
    number();
    int status = exit_status([&] {
      velmora::cg::mdiopt(cx, code);
      // Comes after mdiopt, which sees the copies to BC and the stores through HL first. This pass
      // looks for the whole sequence of two copies, LEA, store, INC and store.
      velmora::cg::store_word_at_displacement(cx, code);
    });
    EXPECT_EQ(status, -999) << console();
    return listing();
  }
};

// BC holds a copy of HL while HL becomes the address IY+4, so L ends up at IY+4 and H at IY+5, and
// both can be stored there directly. BC is dead because it is loaded from IY+26 next. SBC HL,HL
// names HL as an operand, but its result depends on the carry alone, so HL counts as dead too.
TEST_F(WordStores, AreStoredFromLAndHWhereHlAndBcAreDeadAfter) {
  EXPECT_EQ(
      stored("LD B, H\nLD C, L\nLEA HL, IY+4\nLD (HL), C\nINC HL\nLD (HL), B\nLD BC, (IY+26)\nOR A, A\n"
             "SBC HL, HL\nSBC.SIS HL, BC\nLD (IX+6), HL\nRET"),
      "LD\t(IY+%4),L\nLD\t(IY+%5),H\nLD\tBC,(IY+%1A)\nOR\tA,A\nSBC\tHL,HL\nSBC.SIS\tHL,BC\nLD\t(IX+%6),HL\nRET\n");
}

// The last line stores BC, so the copies of H and L are wanted beyond the two byte stores. The
// sequence stays as it came, with IX as the base here; without the copies IX+6 would receive the
// old BC.
TEST_F(WordStores, GoThroughHlWhereBcIsReadAfter) {
  EXPECT_EQ(stored("LD B, H\nLD C, L\nLEA HL, IX-4\nLD (HL), C\nINC HL\nLD (HL), B\nLD (IX+6), BC\nRET"),
            "LD\tB,H\nLD\tC,L\nLEA\tHL,IX+%FFFFFFFC\nLD\t(HL),C\nINC\tHL\nLD\t(HL),B\nLD\t(IX+%6),BC\nRET\n");
}

}  // namespace
}  // namespace velmora::cg
