// The operation expansions of code selection: the routines that turn every
// abstract operation of a function's list into Vexa machine instructions
// (gen_instr), and the intrinsic bodies (REFER, GETREG32, the I/O checks,
// the interrupt and argument-loading helpers) the routines share.
//
// install_expansions fills the routine column of the run's operation table
// and the intrinsic table of the machine description; the dispatcher then
// calls a routine per operation. The routines also call one another
// directly, destination first: the moves are the general way to load or
// store a value of a width, and the conversions, pushes and arithmetic are
// built from them. Which instructions a routine emits depends on the modes
// of its operands, the size/speed and debug settings, and whether register
// allocation has finished (CgMachine::coloringStarted): after it no pseudo
// register may be made, and the moves save what they use instead.
//
// A case a routine cannot expand is an error through diagnostic (message 0,
// the routine's own text); the error count makes the run fail.
#pragma once
#include <cstdint>

#include "context.h"
#include "machine.h"

namespace velmora::cg {

// Installs every expansion routine and intrinsic body in the run's tables.
void install_expansions(CgContext& cx);

// --- operand referencing and I/O objects
void REFER(CgContext& cx, CgOperand& result, const CgOperand& operand);
void REFERNEXT(CgContext& cx, CgOperand& result, const CgOperand& operand);
void REFERNEXT32(CgContext& cx, CgOperand& result, const CgOperand& operand);
void REFER32(CgContext& cx, CgOperand& low, CgOperand& high, const CgOperand& operand);
void GETREG32(CgContext& cx, CgOperand& operand);
bool ISINTIO(CgContext& cx, const CgOperand& operand);
bool ISEXTIO(CgContext& cx, const CgOperand& operand);
void IOCHECK8(CgContext& cx, CgOperand& operand);
void IOCHECK16(CgContext& cx, CgOperand& operand);
void IOCHECK24(CgContext& cx, CgOperand& operand);
void IOCHECK32(CgContext& cx, CgOperand& operand);
void LOADARGS32(CgContext& cx, const CgOperand& a, const CgOperand& b);
void LOADARGS32_ARITH(CgContext& cx, const CgOperand& a, const CgOperand& b);

// --- moves (the spill code calls them too, after allocation)
void scalarMOVE8(CgContext& cx, CgOperand& destination, CgOperand& source);
void scalarMOVE16(CgContext& cx, CgOperand& destination, CgOperand& source);
void scalarMOVE24(CgContext& cx, CgOperand& destination, CgOperand& source);
void scalarMOVE32(CgContext& cx, CgOperand& destination, CgOperand& source);

// --- frames, placed by the per-function pipeline once allocation is done;
// saving: the interrupt function pushes the registers it uses (else it
// switches to the alternate bank).
void ENTER(CgContext& cx);
void LEAVE(CgContext& cx);
void IENTER(CgContext& cx, int saving);
void ILEAVE(CgContext& cx, int saving);
// Whether the frame's function is an interrupt function, and its saving
// argument.
bool is_interrupt_function(const CgMachine::Frame& frame);
int interrupt_saving(const CgMachine::Frame& frame);

// An operation's expansion routine with its operands, as the dispatcher
// passes them: nullptr where the routine takes a number instead.
int expand_operation(CgContext& cx, int operation, CgOperand* a, CgOperand* b = nullptr, CgOperand* c = nullptr,
                     CgOperand* d = nullptr, int32_t n0 = 0, int32_t n1 = 0);

}  // namespace velmora::cg
