// The numbers of the abstract operations code selection emits, by name.
//
// The operation table of the machine description numbers the operations in
// regular blocks (one block of 23 per integer width, the float, fract and
// conversion rows after them); the names below follow that numbering, and a
// test holds every one of them against the table's own names.
#pragma once

namespace velmora::cg::opn {

// The integer operations: one block of 23 per width 8, 16, 24, 32.
enum Scalar : int {
  CMP = 0,
  ADD,
  SUB,
  ADDC,
  SUBC,
  MULU,
  MULS,
  DIVU,
  DIVS,
  REMU,
  REMS,
  AND,
  OR,
  XOR,
  SHL,
  SHRU,
  SHRS,
  NOT,
  NEG,
  MOVE,
  BFLOADS,
  BFLOADU,
  BFSTORE,
};
constexpr int width_index(int bits) { return bits <= 8 ? 0 : bits <= 16 ? 1 : bits <= 24 ? 2 : 3; }
// The operation of that kind and width (widths above 24 bits take 32).
constexpr int scalar(Scalar k, int bits) { return 19 + 23 * width_index(bits) + k; }

// The float operations of 32 and 64 bits.
enum Float : int { FCMP = 0, FADD, FSUB, FMUL, FDIV, FNEG, FMOVE };
constexpr int floating(Float k, int bits) { return (bits > 32 ? 118 : 111) + k; }

enum : int {
  addressDEREF8 = 9,
  addressDEREF16 = 10,
  addressDEREF24 = 11,
  addressDEREF32 = 12,
  scalarMOVE1 = 14,
  scalarNOT1 = 15,
  scalarAND1 = 16,
  scalarOR1 = 17,
  scalarXOR1 = 18,
  float32TOfractS8 = 125,
  float32TOfractS16 = 126,
  float32TOfractS24 = 127,
  float32TOfractU8 = 128,
  float32TOfractU16 = 129,
  float32TOfractU24 = 130,
  fractS8TOfloat32 = 147,
  fractS16TOfloat32 = 148,
  fractS24TOfloat32 = 149,
  fractU8TOfloat32 = 150,
  fractU16TOfloat32 = 151,
  fractU24TOfloat32 = 152,
  scalarU1TOscalar8 = 153,
  scalarU1TOscalar16 = 154,
  scalarU1TOscalar24 = 155,
  scalarU1TOscalar32 = 156,
  scalarS1TOscalar8 = 157,
  scalarS1TOscalar16 = 158,
  scalarS1TOscalar24 = 159,
  scalarS1TOscalar32 = 160,
  scalar8TOscalar1 = 161,
  scalarU8TOscalar16 = 162,
  scalarU8TOscalar24 = 163,
  scalarU8TOscalar32 = 164,
  scalarS8TOscalar16 = 165,
  scalarS8TOscalar24 = 166,
  scalarS8TOscalar32 = 167,
  scalar16TOscalar1 = 168,
  scalar16TOscalar8 = 169,
  scalarU16TOscalar24 = 170,
  scalarS16TOscalar24 = 171,
  scalarU16TOscalar32 = 172,
  scalarS16TOscalar32 = 173,
  scalar24TOscalar1 = 174,
  scalar24TOscalar8 = 175,
  scalar24TOscalar16 = 176,
  scalarU24TOscalar32 = 177,
  scalarS24TOscalar32 = 178,
  scalar32TOscalar1 = 179,
  scalar32TOscalar8 = 180,
  scalar32TOscalar16 = 181,
  scalar32TOscalar24 = 182,
  scalarU1TOfloat32 = 183,
  scalarS1TOfloat32 = 184,
  scalarU8TOfloat32 = 185,
  scalarS8TOfloat32 = 186,
  scalarU16TOfloat32 = 187,
  scalarS16TOfloat32 = 188,
  scalarU24TOfloat32 = 189,
  scalarS24TOfloat32 = 190,
  scalarU32TOfloat32 = 191,
  scalarS32TOfloat32 = 192,
  scalarU1TOfloat64 = 193,
  scalarS1TOfloat64 = 194,
  float32TOfloat64 = 203,
  float64TOfloat32 = 204,
  float32TOscalar1 = 205,
  float32TOscalar8 = 206,
  float32TOscalar16 = 207,
  float32TOscalar24 = 208,
  float32TOscalar32 = 209,
  float64TOscalar1 = 210,
  float64TOscalar8 = 211,
  float64TOscalar16 = 212,
  float64TOscalar24 = 213,
  float64TOscalar32 = 214,
  JUMP = 228,
  CALL = 229,
  RETURN = 230,
  IRETURN = 231,
  scalarTESTSet1 = 232,
  scalarTESTReset1 = 233,
  scalarBRANCHEQ = 242,
  scalarBRANCHNE = 243,
  scalarBRANCHGE = 245,
  scalarBRANCHLT = 246,
  scalarBRANCHUGE = 249,
  scalarBRANCHULT = 250,
  floatBRANCHGE = 255,
  floatBRANCHLT = 256,
  scalarPUSH8 = 258,
  floatPUSH32 = 262,
  floatPUSH64 = 263,
  BLOCKMOVE = 270,
  CASE = 271,
  LABEL = 273,
  ASM = 274,
  DEBUG = 275,
};

// fractMULU, fractMULS, fractDIVU, fractDIVS of a width.
constexpr int fract_mul(bool isSigned, int bits) { return 131 + 4 * width_index(bits) + (isSigned ? 1 : 0); }
constexpr int fract_div(bool isSigned, int bits) { return 133 + 4 * width_index(bits) + (isSigned ? 1 : 0); }

}  // namespace velmora::cg::opn
