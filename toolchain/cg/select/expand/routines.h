// The expansion routines by family, as the routines call one another:
// destination first, every operand a copy of its own (a routine may change
// the records it is given without reaching its caller's).
#pragma once
#include "support.h"

namespace velmora::cg::expand {

using Op = CgOperand;

// --- large displacements: true when the move was done that way
bool large_move(CgContext& cx, int width, const Op& destination, const Op& source);

// --- moves
void move8(CgContext& cx, Op d, Op s);
void move16(CgContext& cx, Op d, Op s);
void move24(CgContext& cx, Op d, Op s);
void move32(CgContext& cx, Op d, Op s);

// --- frames, calls, vectors
void RETURN(CgContext& cx);
void IRETURN(CgContext& cx, int32_t nmi);
void CALL(CgContext& cx, Op target);
void JUMP(CgContext& cx, Op target);
void ei(CgContext& cx);
void di(CgContext& cx);
void SET_VECTOR(CgContext& cx, const Op& vector, const Op& handler);

// --- switch dispatch, block copy, pointer load
void CASE(CgContext& cx, Op selector, const Op& width, const Op& sequential);
void SWBRANCH(CgContext& cx, const Op& target);
void BLOCKMOVE(CgContext& cx, Op d, Op s, Op count);
void addressDEREF24(CgContext& cx, Op d, Op pointer);

// --- argument pushes
void scalarPUSH8(CgContext& cx, Op a);
void scalarPUSH16(CgContext& cx, Op a);
void scalarPUSH24(CgContext& cx, Op a);
void scalarPUSH32(CgContext& cx, Op a);

// --- integer width conversions
void scalarU8TOscalar16(CgContext& cx, Op d, Op s);
void scalarS8TOscalar16(CgContext& cx, Op d, Op s);
void scalarU8TOscalar24(CgContext& cx, Op d, Op s);
void scalarS8TOscalar24(CgContext& cx, Op d, Op s);
void scalarU8TOscalar32(CgContext& cx, Op d, Op s);
void scalarS8TOscalar32(CgContext& cx, Op d, Op s);
void scalar8TOscalar1(CgContext& cx, Op d, Op s);
void scalarU16TOscalar24(CgContext& cx, Op d, Op s);
void scalarS16TOscalar24(CgContext& cx, Op d, Op s);
void scalarU16TOscalar32(CgContext& cx, Op d, Op s);
void scalarS16TOscalar32(CgContext& cx, Op d, Op s);
void scalarU24TOscalar32(CgContext& cx, Op d, Op s);
void scalarS24TOscalar32(CgContext& cx, Op d, Op s);
void scalar16TOscalar8(CgContext& cx, Op d, Op s);
void scalar24TOscalar8(CgContext& cx, Op d, Op s);
void scalar24TOscalar16(CgContext& cx, Op d, Op s);
void scalar32TOscalar8(CgContext& cx, Op d, Op s);
void scalar32TOscalar16(CgContext& cx, Op d, Op s);
void scalar32TOscalar24(CgContext& cx, Op d, Op s);

// --- float and fraction conversions: by operation number
void float_conversion(CgContext& cx, int operation, Op d, Op s);

// --- bit fields
void bitfield_load(CgContext& cx, bool isSigned, Op d, Op word, int32_t offset, int32_t width);
void bitfield_store(CgContext& cx, Op word, Op value, int32_t offset, int32_t width);

// --- add and subtract
void scalarADD8(CgContext& cx, Op d, Op a, Op b);
void scalarSUB8(CgContext& cx, Op d, Op a, Op b);
void scalarADD16(CgContext& cx, Op d, Op a, Op b);
void scalarSUB16(CgContext& cx, Op d, Op a, Op b);
void scalarADD24(CgContext& cx, Op d, Op a, Op b);
void scalarSUB24(CgContext& cx, Op d, Op a, Op b);
void scalarADD32(CgContext& cx, Op d, Op a, Op b);
void scalarSUB32(CgContext& cx, Op d, Op a, Op b);

// --- compares and branches (by operation number)
void scalarCMP8(CgContext& cx, Op a, Op b);
void scalarCMP16(CgContext& cx, Op a, Op b);
void scalarCMP24(CgContext& cx, Op a, Op b);
void scalarCMP32(CgContext& cx, Op a, Op b);
void floatCMP32(CgContext& cx, Op a, Op b);
void branch(CgContext& cx, int operation, const Op& target);

// --- logic, complement, negation
void scalarAND8(CgContext& cx, Op d, Op a, Op b);
void scalarOR8(CgContext& cx, Op d, Op a, Op b);
void scalarXOR8(CgContext& cx, Op d, Op a, Op b);
void scalarAND(CgContext& cx, int width, Op d, Op a, Op b);
// One byte of a register through A with a constant: nothing where the
// constant leaves the byte as it is, a load where it decides it (AND with
// 0, OR with FFh), CPL for an XOR with FFh. `read` keeps a deciding byte
// going through A, so that the register is read.
void logic_byte_imm(CgContext& cx, int instruction, Op reg, uint32_t k, bool read = false);
// OR and XOR of 16 to 32 bits: the run-time routine call.
void logic_call(CgContext& cx, int width, const char* routine, Op d, Op a, Op b);
void unary(CgContext& cx, int operation, Op d, Op a);

// --- shifts: kind 0 left, 1 arithmetic right, 2 logical right
void shift(CgContext& cx, int width, int kind, Op d, Op a, Op b);
// A widening of s (8, 16 or 24 bits) into d followed by a shift of a wider
// value that alone reads d, as its count: the shift's routine is given the
// count's low byte alone (a count of 256 or more is past every width as
// much as the byte's), so the widening is not made; false where the form
// does not apply.
bool shift_by_widened_count(CgContext& cx, int from, const Op& d, const Op& s);
// A run of 32-bit operations from the one being expanded, which writes d,
// that only moves, clears and combines whole bytes of one value, expanded
// as one byte permutation; false where there is none.
bool permute_bytes(CgContext& cx, const Op& d);

// --- multiply, divide, remainder
void multiply8(CgContext& cx, bool fract, Op d, Op a, Op b);
void scalarMUL16(CgContext& cx, const char* routine, Op d, Op a, Op b);
void scalarMUL24(CgContext& cx, const char* routine, Op d, Op a, Op b);
void divide(CgContext& cx, int operation, Op d, Op a, Op b);

// --- float and fract arithmetic
void float_arith(CgContext& cx, const char* routine, Op d, Op a, Op b);
void floatNEG32(CgContext& cx, Op d, Op a);
void fract_arith(CgContext& cx, int operation, Op d, Op a, Op b);

// The result steps of the routines that answer in A:BC: a new 32-bit
// temporary loaded from A:BC, then the destination from it.
void result_from_abc(CgContext& cx, const Op& d);

}  // namespace velmora::cg::expand
