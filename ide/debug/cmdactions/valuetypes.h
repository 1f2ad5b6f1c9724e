// The command language's view of C types: the debug type word, the sizes
// of the basic types, and the texts in which target bytes, pointers and
// floating values are written for each CPU family.
//
// A DebugTypeWord holds the basic type in bits 0-4 and derivations in
// 3-bit fields from bit 5 up, the outermost first (1 and 4-7 pointers, 2 a
// function, 3 an array); 0 ends the list. The command language works with
// six of them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "basictypes.h"
#include "cmdvalue.h"

struct DebugSymbol;
struct DebugTypeInfo;

namespace velmora::cmdactions {

enum : uint32_t {
    kDerivePointer = 1,
    kDeriveFunction = 2,
    kDeriveArray = 3,
    kMostDerivations = 6,
};

// Basic types beyond the scanner's.
enum : uint32_t {
    kBasicShort = 3,
    kBasicStruct = 8,
    kBasicUnion = 9,
    kBasicUnsignedChar = 12,
    kBasicUnsignedShort = 13,
    kBasicBit = 16,
    kBasicBoolBit = 25,
};

inline uint32_t basicType(uint32_t type) { return type & 0x1F; }
inline uint32_t outermostDerivation(uint32_t type) { return (type >> 5) & 7; }
inline bool isPointerDerivation(uint32_t code) { return code == 1 || (code >= 4 && code <= 7); }
bool isIntegerBasic(uint32_t basic);
inline bool isFloatingBasic(uint32_t basic) { return basic == 6 || basic == 7; }
inline bool isStructBasic(uint32_t basic) { return basic == kBasicStruct || basic == kBasicUnion; }
inline bool isSignedFractBasic(uint32_t basic) { return basic == 17 || basic == 19 || basic == 21 || basic == 23; }
inline bool isUnsignedFractBasic(uint32_t basic) { return basic == 18 || basic == 20 || basic == 22 || basic == 24; }
// Signed integer types whose values are sign-extended: char, int, long (and
// short).
inline bool isSignedIntegerBasic(uint32_t basic) { return basic >= 2 && basic <= 5; }

// The place (1 to 6) of the first derivation field in use; 0 for none.
int typeDerivationLevel(uint32_t type);
// A new outermost derivation; a word whose sixth field is in use does not
// change.
uint32_t setTypeDerivation(uint32_t type, uint32_t code);
// Drops the outermost derivation.
uint32_t removeTypeDerivation(uint32_t type);
// The kind a value of this type gets when it is loaded.
int32_t valueKindOfType(uint32_t type);

// The basic-type sizes in bits the command language computes with: the
// debugger's table, or, while that is not set (no project or target),
// 32-bit integers.
BasicTypeSizes typeSizes();
// Bits of a basic type by the table.
int32_t basicTypeSize(uint32_t basic, const BasicTypeSizes& sizes);
int32_t basicTypeSize(uint32_t basic);
// Bits of a pointer of that derivation code.
int32_t pointerTypeSize(uint32_t derivation, const BasicTypeSizes& sizes);
// The typed-access kind (BasicTypeKind) of a pointer derivation and of a
// basic integer or floating type; -1 for none.
int pointerAccessKind(uint32_t derivation);
int basicAccessKind(uint32_t basic, const BasicTypeSizes& sizes);

// The size in memory units of mauBits bits: pointers by their derivation,
// an array the element size times the bound of the current dimension
// (dimension `index` of the record), a structure or union its recorded
// size, a function and the bit types 1, anything else its basic size.
uint32_t typeSize(uint32_t type, const DebugTypeInfo* dimensions, unsigned index, uint32_t mauBits,
                  const DebugSymbol* structTag);
// The product of all dimension bounds of an array value.
uint32_t arrayElementCount(const CmdValue& value);
// The dimension record of a value and the bound of one of its dimensions
// (0 when there is none).
const DebugTypeInfo* dimensionsOf(const CmdValue& value);
unsigned dimensionBound(const CmdValue& value, unsigned dimension);
unsigned dimensionTotal(const CmdValue& value);
// Bits of one address unit of the memory space a debug address names (8
// when the CPU does not say).
uint32_t mauBitsOf(uint32_t debugAddress);

// --- texts of target bytes ---
// The current CPU's byte order (little-endian without a CPU).
bool cpuBigEndian();
// Items each followed by a blank, the last blank removed.
std::string formatDataItems8(const uint8_t* bytes, std::size_t count);
std::string formatDataItems16(const uint8_t* bytes, std::size_t count, bool bigEndian);
std::string formatDataItems32(const uint8_t* bytes, std::size_t count, bool bigEndian);
// Items of the family's address size; empty for a family without one.
std::string formatDataItemsN(const uint8_t* bytes, std::size_t count, int family);
// Bytes of blank-separated two-digit hexadecimal items; false (bytes as far
// as they were read) at an item that is not one.
bool parseHexBytes(const std::string& text, std::vector<uint8_t>& bytes);
// The text of pointers of a derivation held in the bytes, by family (empty
// where the family has no form for it).
std::string formatPointerItems(uint32_t derivation, const uint8_t* bytes, std::size_t count, int family, bool bigEndian,
                               const BasicTypeSizes& sizes);
// An unsigned integer of n bytes in the CPU's byte order.
uint32_t integerOfBytes(const uint8_t* bytes, unsigned n, bool bigEndian);

}  // namespace velmora::cmdactions
