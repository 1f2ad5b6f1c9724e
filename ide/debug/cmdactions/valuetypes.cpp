// Type words, type sizes and the texts of target bytes.
#include "valuetypes.h"

#include <cctype>
#include <cstdio>

#include "debugger.h"
#include "debuginfo.h"
#include "xcpu.h"

namespace velmora::cmdactions {

bool isIntegerBasic(uint32_t basic) {
    return (basic >= 2 && basic <= 5) || (basic >= 12 && basic <= 16) || basic == 25;
}

int typeDerivationLevel(uint32_t type) {
    for (int level = 1; level <= int(kMostDerivations); ++level)
        if ((type >> (2 + 3 * level)) & 7) return level;
    return 0;
}

uint32_t setTypeDerivation(uint32_t type, uint32_t code) {
    if ((type >> (2 + 3 * kMostDerivations)) & 7) return type;
    const uint32_t fields = (type >> 5) & ((1u << (3 * (kMostDerivations - 1))) - 1);
    return (type & ~(((1u << (3 * kMostDerivations)) - 1) << 5)) | (fields << 8) | ((code & 7) << 5);
}

uint32_t removeTypeDerivation(uint32_t type) {
    const uint32_t fields = (type >> 8) & ((1u << (3 * (kMostDerivations - 1))) - 1);
    return (type & ~(((1u << (3 * kMostDerivations)) - 1) << 5)) | (fields << 5);
}

int32_t valueKindOfType(uint32_t type) {
    const uint32_t d = outermostDerivation(type);
    if (d == kDeriveFunction) return CMDVALUE_FUNCTION;
    if (d == kDeriveArray) return CMDVALUE_ARRAY;
    if (d != 0) return CMDVALUE_POINTER;
    const uint32_t b = basicType(type);
    if (isIntegerBasic(b)) return CMDVALUE_INTEGER;
    if (isFloatingBasic(b)) return CMDVALUE_FLOAT;
    if (isStructBasic(b)) return CMDVALUE_STRUCT;
    if (isSignedFractBasic(b)) return CMDVALUE_FRACT;
    if (isUnsignedFractBasic(b)) return CMDVALUE_UFRACT;
    return CMDVALUE_NONE;
}

BasicTypeSizes typeSizes() {
    BasicTypeSizes sizes;
    if (getBasicTypeSizes(sizes) && sizes.charSize > 0) return sizes;
    // Without the target's sizes integers are computed and shown at 32 bits
    // rather than masked to nothing.
    BasicTypeSizes fallback;
    fallback.intSize = 32;
    fallback.charSize = 8;
    fallback.shortSize = 16;
    fallback.longSize = 32;
    fallback.floatSize = 32;
    fallback.doubleSize = 64;
    fallback.pointerSize = 32;
    fallback.nearPointerSize = 32;
    fallback.farPointerSize = 32;
    fallback.ioPointerSize = 32;
    fallback.bitfieldSize = 32;
    fallback.constPointerSize = 32;
    return fallback;
}

int32_t basicTypeSize(uint32_t basic, const BasicTypeSizes& s) {
    switch (basic) {
        case 2:
        case 12:
        case 17:
        case 18: return s.charSize;
        case 3:
        case 13:
        case 19:
        case 20: return s.shortSize;
        case 5:
        case 15:
        case 23:
        case 24: return s.longSize;
        case 6: return s.floatSize;
        case 7: return s.doubleSize;
        default: return s.intSize;
    }
}

int32_t basicTypeSize(uint32_t basic) { return basicTypeSize(basic, typeSizes()); }

int32_t pointerTypeSize(uint32_t derivation, const BasicTypeSizes& s) {
    switch (derivation) {
        case 4: return s.nearPointerSize;
        case 5:
        case 6: return s.farPointerSize;
        case 7: return s.ioPointerSize;
        default: return s.pointerSize;
    }
}

int pointerAccessKind(uint32_t derivation) {
    switch (derivation) {
        case 1: return kTypePointer;
        case 4: return kTypeNearPointer;
        case 5: return kTypeFarPointer;
        case 6: return kTypeConstPointer;
        case 7: return kTypeIoPointer;
        default: return -1;
    }
}

int basicAccessKind(uint32_t basic, const BasicTypeSizes& s) {
    switch (basic) {
        case 2:
        case 12:
        case 17:
        case 18: return kTypeChar;
        case 3:
        case 13:
        case 19:
        case 20: return kTypeShort;
        case 5:
        case 15:
        case 23:
        case 24: return kTypeLong;
        case 6: return kTypeFloat;
        case 7: return kTypeDouble;
        case 16:
        case 25: return kTypeChar;  // a bit-sized item: the smallest unit
        default: return s.intSize > 0 ? kTypeInt : kTypeLong;
    }
}

const DebugTypeInfo* dimensionsOf(const CmdValue& value) { return static_cast<const DebugTypeInfo*>(value.arrayType); }

unsigned dimensionBound(const CmdValue& value, unsigned dimension) {
    const DebugTypeInfo* info = dimensionsOf(value);
    if (!info || dimension >= info->dimensionCount) return 0;
    return info->dimensions[dimension];
}

unsigned dimensionTotal(const CmdValue& value) {
    const DebugTypeInfo* info = dimensionsOf(value);
    return info ? info->dimensionCount : 0;
}

uint32_t arrayElementCount(const CmdValue& value) {
    const DebugTypeInfo* info = dimensionsOf(value);
    if (!info || info->dimensionCount == 0) return 0;
    uint64_t n = 1;
    for (unsigned i = 0; i < info->dimensionCount; ++i) {
        n *= info->dimensions[i];
        if (n > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(n);
}

uint32_t typeSize(uint32_t type, const DebugTypeInfo* dimensions, unsigned index, uint32_t mauBits,
                  const DebugSymbol* structTag) {
    if (mauBits == 0) mauBits = 8;
    const BasicTypeSizes sizes = typeSizes();
    const uint32_t d = outermostDerivation(type);
    auto units = [&](int32_t bits) { return bits <= 0 ? 0u : (uint32_t(bits) + mauBits - 1) / mauBits; };
    if (isPointerDerivation(d)) return units(pointerTypeSize(d, sizes));
    if (d == kDeriveFunction) return 1;
    if (d == kDeriveArray) {
        const uint32_t bound = dimensions && index < dimensions->dimensionCount ? dimensions->dimensions[index] : 0;
        const uint64_t total =
            uint64_t(bound) * typeSize(removeTypeDerivation(type), dimensions, index + 1, mauBits, structTag);
        return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(total);
    }
    const uint32_t b = basicType(type);
    if (isStructBasic(b)) return structTag && structTag->typeInfo ? structTag->typeInfo->size : 0;
    if (b == kBasicBit || b == kBasicBoolBit) return 1;
    return units(basicTypeSize(b, sizes));
}

uint32_t mauBitsOf(uint32_t debugAddress) {
    XCpu* cpu = currentCpu();
    if (!cpu) return 8;
    const int id = spaceOfDebugAddress(debugAddress);
    XCpuMemorySpace space;
    if (id == -1 || !cpu->getMemorySpace(id, space) || space.getMauSize() <= 0) return 8;
    return static_cast<uint32_t>(space.getMauSize());
}

// --- texts of target bytes ---

bool cpuBigEndian() {
    XCpu* cpu = currentCpu();
    return cpu && cpu->isBigEndian();
}

uint32_t integerOfBytes(const uint8_t* bytes, unsigned n, bool bigEndian) {
    return readBytesAsInteger(bytes, n, bigEndian);
}

namespace {

std::string joinItems(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += ' ';
        text += item;
    }
    return text;
}

std::string hexItem(uint32_t value, unsigned digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", int(digits), value);
    return buffer;
}

// Items of n bytes, combined in the byte order given and written most
// significant first.
std::string formatItems(const uint8_t* bytes, std::size_t count, unsigned n, bool bigEndian) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < count; ++i)
        items.push_back(hexItem(readBytesAsInteger(bytes + i * n, n, bigEndian), 2 * n));
    return joinItems(items);
}

}  // namespace

std::string formatDataItems8(const uint8_t* bytes, std::size_t count) { return formatItems(bytes, count, 1, false); }

std::string formatDataItems16(const uint8_t* bytes, std::size_t count, bool bigEndian) {
    return formatItems(bytes, count, 2, bigEndian);
}

std::string formatDataItems32(const uint8_t* bytes, std::size_t count, bool bigEndian) {
    return formatItems(bytes, count, 4, bigEndian);
}

std::string formatDataItemsN(const uint8_t* bytes, std::size_t count, int family) {
    switch (family) {
        case 0:
        case 2: return formatItems(bytes, count, 2, true);  // as stored
        case 1: return formatItems(bytes, count, 3, false);
        case 3: return formatItems(bytes, count, 4, true);
        default: return std::string();
    }
}

bool parseHexBytes(const std::string& text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size()) return true;
        std::size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        const std::string item = text.substr(i, end - i);
        if (item.size() > 2 || !std::isxdigit(static_cast<unsigned char>(item[0])) ||
            (item.size() == 2 && !std::isxdigit(static_cast<unsigned char>(item[1]))))
            return false;
        bytes.push_back(static_cast<uint8_t>(std::stoul(item, nullptr, 16)));
        i = end;
    }
}

std::string formatPointerItems(uint32_t derivation, const uint8_t* bytes, std::size_t count, int family, bool bigEndian,
                               const BasicTypeSizes& sizes) {
    const bool one = count == 1;
    auto prefixed = [&](const char* prefix, const std::string& items) {
        return one ? std::string(prefix) + items : items;
    };
    switch (family) {
        case 0:
        case 2:
            switch (derivation) {
                case 1:
                    return "R#" + (sizes.pointerSize == 8 ? formatDataItems8(bytes, count)
                                                          : formatDataItems16(bytes, count, bigEndian));
                case 4: return "R#" + formatDataItems8(bytes, count);
                case 5: return "R#" + formatDataItems16(bytes, count, bigEndian);
                case 6: return "C#" + formatDataItems16(bytes, count, bigEndian);
                case 7: return family == 2 ? "P#" + formatDataItems16(bytes, count, bigEndian) : std::string();
                default: return std::string();
            }
        case 3:
            switch (derivation) {
                case 1:
                case 5: return "E#" + formatDataItems32(bytes, count, bigEndian);
                case 4: return "R#" + formatDataItems16(bytes, count, bigEndian);
                case 6: return "C#" + formatDataItems16(bytes, count, bigEndian);
                default: return std::string();
            }
        case 1:
            switch (derivation) {
                case 1:
                    return one ? "C#" + formatDataItemsN(bytes, count, 1) : formatDataItems32(bytes, count, bigEndian);
                case 4: return prefixed("I#", formatDataItems8(bytes, count));
                case 5: return prefixed("E#", formatDataItems16(bytes, count, bigEndian));
                case 6: return prefixed("C#", formatDataItems32(bytes, count, bigEndian));
                default: return std::string();
            }
        default: return std::string();
    }
}

}  // namespace velmora::cmdactions
