// The basic C types that typed target reads and writes take, their sizes,
// and the conversion between integers and target bytes.
//
// BasicTypeSizes is the expression evaluator's table of sizes in bits. It
// is kept here, below the evaluator, which reads and sets it; the session
// start fills it from the target and the CPU family.
#pragma once
#include <cstdint>

// Kinds of typed access (the numbers the command language and the windows
// pass).
enum BasicTypeKind : int {
    kTypeChar = 0,
    kTypeShort = 1,
    kTypeInt = 2,
    kTypeLong = 3,
    kTypeFloat = 4,
    kTypeDouble = 5,
    kTypeConstPointer = 6,
    kTypeNearPointer = 7,
    kTypeFarPointer = 8,
    kTypePointer = 9,
    kTypeIoPointer = 10,
};

// Sizes in bits, in the evaluator's order.
struct BasicTypeSizes {
    int32_t intSize = 0;
    int32_t charSize = 0;
    int32_t shortSize = 0;
    int32_t longSize = 0;
    int32_t floatSize = 0;
    int32_t doubleSize = 0;
    int32_t pointerSize = 0;
    int32_t nearPointerSize = 0;
    int32_t farPointerSize = 0;
    int32_t ioPointerSize = 0;
    int32_t bitfieldSize = 0;
    int32_t constPointerSize = 0;
};

// Copies the table; asks Debugger::setupBasicTypeSizes first while the
// table was never set. False when it is still unset afterwards.
bool getBasicTypeSizes(BasicTypeSizes& sizes);
void setBasicTypeSizes(const BasicTypeSizes& sizes);
// Forgets the table (it counts as never set again).
void clearBasicTypeSizes();
bool basicTypeSizesSet();

// An unsigned value of n bytes, the first most significant when bigEndian,
// the last otherwise; of more than 4 bytes the last 4 assembled remain.
uint32_t readBytesAsInteger(const uint8_t* bytes, unsigned n, bool bigEndian);
// The low n bytes of the value, most significant first when bigEndian.
void writeIntegerAsBytes(uint32_t value, uint8_t* bytes, unsigned n, bool bigEndian);
