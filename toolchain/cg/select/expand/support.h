// What the expansion routines share: fixed register operands, new
// temporaries by class, immediates and conditions, operand copies with
// another mode or displacement, emitting an instruction, calling a
// run-time routine, and reporting what a routine cannot expand.
//
// Everything here lives in namespace expand, so that the routines' own
// helpers never meet code selection's names in the program.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>

#include "expand.h"

namespace velmora::cg::expand {

// Register class selectors of set_register_operand.
enum Selector : int {
  PC_BC_DE_IY = 69,
  PC_PTR24 = 70,
  PC_TEMP32 = 71,
  PC_HL_IY = 75,
  PC_TEMP24_NO_IY = 76,
  PC_TEMP16_NO_IY = 77,
  PC_TEMP24 = 83,
  PC_TEMP16 = 84,
  PC_TEMP8 = 85,
  PC_IND = 86,
};
// Condition codes of the conditional jumps.
enum Condition : int { NZ = 0, Z = 1, NC = 2, CY = 3, PO = 4, PE = 5, P = 6, M = 7 };

// The memory bit of a mode: set for an operand that designates memory.
inline constexpr uint32_t kMemoryBit = 0x1;

inline bool fits8(int64_t d) { return d >= -128 && d <= 127; }
inline bool is_memory(const CgOperand& o) { return (o.mode & kMemoryBit) != 0; }

// The fixed register operand of register number n.
CgOperand fixed(CgContext& cx, int n);
// The same register in another addressing mode: (HL), (IY+d), IY+d.
CgOperand fixed(CgContext& cx, int n, uint32_t mode, int32_t value = 0);
// A new pseudo register of the class the selector names.
CgOperand temp(CgContext& cx, int selector);
// A new 32-bit temporary: an 8-bit high register attached to a 24-bit one.
CgOperand temp32(CgContext& cx);
// Two new 8-bit registers hi NEXT lo, both sons of the 24-bit register w;
// answers hi (REFERNEXT's byte parts).
CgOperand make_sons(CgContext& cx, const CgOperand& w, CgOperand* lo = nullptr);
CgOperand imm(CgContext& cx, int32_t value);
CgOperand condition(int c);
CgOperand with_mode(const CgOperand& o, uint32_t mode);
CgOperand with_value(const CgOperand& o, int32_t value);
CgOperand plus(const CgOperand& o, int32_t delta);

// The register of an operand is fixed register n.
bool is_reg(const CgOperand& o, int n);
bool is_reg(const CgRegister* r, int n);
// IX or IY: the bases of the indexed forms.
bool is_index_base(const CgRegister* r);
// A pseudo register of the class the selector names.
bool in_class(const CgRegister* r, int selector);
// The operand is the register-direct operand of fixed register n.
bool is_regdir(const CgOperand& o, int n);

// Instructions the machine header does not name, by mnemonic.
namespace xins {
int named(const char* mnemonic);
inline int ADD_SIS() { return named("ADD.SIS"); }
inline int RLA() { return named("RLA"); }
inline int SRA() { return named("SRA"); }
}  // namespace xins

// gen_instr with the operands given by reference or pointer.
void emit(CgContext& cx, int instruction, std::initializer_list<const CgOperand*> operands = {});
// CALL of a run-time routine by name, which the module then imports.
void call_routine(CgContext& cx, const char* name);
// A case a routine cannot expand: an error with the routine's text.
void report(CgContext& cx, const char* format, ...);
// Thrown after an error that leaves nothing sensible to go on with (a
// pointer to an internal-I/O object): the operation's expansion stops there.
struct Abandon {};

// Labels made for and defined inside a sequence.
CgOperand new_label(CgContext& cx);
void define_label(CgContext& cx, const CgOperand& label);
// The relation of two registers (CONSTRAN).
void relate(CgContext& cx, int kind, const CgOperand& a, const CgOperand& b);
// Whether pseudo registers may still be made.
bool allocation_done(CgContext& cx);
bool optimise_for_size(CgContext& cx);
bool optimise_for_speed(CgContext& cx);
// Whether a sequence takes its inline form rather than calling the run-time
// routine: with speed always; for size while the routine is not linked into
// the module yet and the inline forms' extra bytes so far, extra included,
// stay within the routine's own bytes. inline_form charges extra when it
// says yes; inline_form_affordable only asks.
// The bytes a run-time routine adds to a program when it is linked in, with
// the routines it calls itself; routines of one module (the library's
// toolchain/rt/support/<module>.asm) share them.
struct RoutineBytes {
  const char* name;
  const char* module;
  int32_t bytes;
};
std::span<const RoutineBytes> routine_byte_table();
const RoutineBytes* routine_bytes(const char* routine);  // nullptr when not listed
bool inline_form(CgContext& cx, const char* routine, int32_t extra);
bool inline_form_affordable(CgContext& cx, const char* routine, int32_t extra);
// The values that are zero above their lowest bytes: d, written by the
// operation being expanded, holds no set bit above its lowest `bytes`
// bytes (noted only where no other operation writes d); and how many of
// a value's lowest bytes may hold set bits (its own width when nothing is
// known).
void note_narrow_value(CgContext& cx, const CgOperand& d, int bytes);
int narrow_bytes(CgContext& cx, const CgOperand& v, int width);
// Whether the module links the routine's library module in anyway: some
// sequence has called it, or, optimising for size, the rehearsal saw one
// call it.
bool module_linked_anyway(CgContext& cx, const char* routine);
// In the size rehearsal: a sequence called the routine.
void note_call_in_rehearsal(CgContext& cx, const char* routine);

}  // namespace velmora::cg::expand
