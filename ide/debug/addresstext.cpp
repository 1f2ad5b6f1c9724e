// Address and value texts: how the debugger, its windows and the command
// language write target addresses and values, the typed target reads and
// writes addressed by text, and the integer read at a typed address.
//
// An address text is a memory space's one-character prefix, '#' and
// hexadecimal digits ("C#001234"), or bare hexadecimal digits for an address
// without a space. A value text is a run of values each followed by one
// blank: integers in hexadecimal, floating-point values in decimal; a single
// pointer is the address text it holds, without the blank. Floating-point
// values go through the command language's soft doubles and their decimal
// text, never the host's floating point.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debugger.h"
#include "debuggertargetaccess.h"
#include "softdouble.h"
#include "valuetext.h"
#include "xcpu.h"
#include "xttarget.h"
#include "xttargetcomm.h"
#include "xustring.h"

namespace {

// Memory-space ids used by name.
constexpr int kSpaceCode = 0, kSpaceRam = 5, kSpaceRom = 6, kSpaceErom = 12;

// Hexadecimal as the C library reads it (blanks, a sign and "0x" allowed,
// stops at the first other character), kept to 32 bits.
uint32_t readHex(const char* text) {
    const unsigned long long v = std::strtoull(text, nullptr, 16);
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

bool cpuBigEndian(const XCpu* cpu) {
    bool big = false;
    return cpu && cpu->getBoolValue(XVAL_BIG_ENDIAN, big) && big;
}

std::vector<std::string> splitValues(const std::string& text) {
    std::vector<std::string> values;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t from = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > from) values.push_back(text.substr(from, i - from));
    }
    return values;
}

// The soft value of a decimal text. A value beyond the format's range is
// the infinity the conversion gives: too small minus infinity, too large
// plus infinity; the texts "+INF" and "-INF" the other way are read back
// as those.
SoftDouble softFromText(const std::string& text) {
    SoftDouble value;
    if (parseDecimalNumber(text.c_str(), value) == kDecimalNotANumber) {
        if (text == "+INF") return kSoftDoublePlusInfinity;
        if (text == "-INF") return kSoftDoubleMinusInfinity;
    }
    return value;
}

uint32_t ieeeSingleFromText(const std::string& text) {
    SoftFloat32 single = 0;
    softDoubleToFloat32(softFromText(text), single);
    return ieeeSingleOfSoftFloat32(single);
}

std::string textOfIeeeSingle(uint32_t ieee) {
    SoftDouble value;
    softDoubleFromFloat32(softFloat32OfIeeeSingle(ieee), value);
    return formatDecimalNumber(value);
}

// IEEE 754 double as its high word (sign, exponent, fraction bits 51..32)
// and low word, from and to the soft value.
void ieeeDoubleFromText(const std::string& text, uint32_t& high, uint32_t& low) {
    ieeeDoubleOfSoftDouble(softFromText(text), high, low);
}

std::string textOfIeeeDouble(uint32_t high, uint32_t low) {
    return formatDecimalNumber(softDoubleOfIeeeDouble(high, low));
}

// The bytes one value of a kind takes in target memory; 0 for a kind of
// no size. A float is always 4 bytes of IEEE single precision and a double
// 8 bytes, whatever the sizes table says, once the kind has a size.
unsigned elementSize(const DebuggerTargetAccess& d, int kind) {
    const int bits = d.getTypeSizeBits(kind);
    const unsigned bytes = bits > 0 ? static_cast<unsigned>(bits + 7) / 8 : 0;
    if (bytes == 0) return 0;
    if (kind == kTypeFloat) return 4;
    if (kind == kTypeDouble) return 8;
    return bytes;
}

velmora::target::XtTargetComm* activeLink() {
    XtTarget* target = getActiveTarget();
    if (!isTargetConnected(target)) return nullptr;
    return velmora::target::XtTargetComm::of(target);
}

// Fills the buffer from the target at an address of a space; an address of
// no space is read in the CPU's pointer space.
bool readTargetBytes(velmora::target::XtTargetComm& link, int spaceId, uint32_t address, std::vector<uint8_t>& buffer) {
    if (spaceId == -1) {
        XCpu* cpu = currentCpu();
        if (!cpu || !cpu->getPointerSpaceId(kTypePointer, spaceId)) return false;
    }
    return link.readMemory(spaceId, address, static_cast<uint32_t>(buffer.size()), buffer.data());
}

}  // namespace

bool DebuggerTargetAccess::parseAddressText(const std::string& text, uint32_t& address, int& spaceId) const {
    const std::size_t hash = text.find('#');
    if (hash == std::string::npos || hash == 0) {
        address = readHex(text.c_str());
        spaceId = -1;
        return true;
    }
    XCpu* cpu = currentCpu();
    if (!cpu) return false;
    XCpuMemorySpace space;
    if (!cpu->findMemorySpace(std::string(1, text[hash - 1]), space)) return false;
    spaceId = space.getId();
    uint32_t value = readHex(text.c_str() + hash + 1);
    const int bits = space.getAddressSize();
    if (bits > 0 && bits < 32) value &= (1u << bits) - 1;
    address = value;
    return true;
}

bool DebuggerTargetAccess::formatAddressText(std::string& text, uint32_t address, int spaceId) const {
    if (currentFamilyNumber() != 3) address = velmora::target::withoutSpaceTag(address);
    char buffer[48];
    if (spaceId == -1) {
        std::snprintf(buffer, sizeof buffer, "%X", address);
        text = buffer;
        return true;
    }
    XCpu* cpu = currentCpu();
    XCpuMemorySpace space;
    if (!cpu || !cpu->getMemorySpace(spaceId, space)) return false;
    std::snprintf(buffer, sizeof buffer, "#%0*X", space.getAddressSize() / 4, address);
    text = space.getPrefix() + buffer;
    return true;
}

bool DebuggerTargetAccess::parseAddress(const std::string& text, uint32_t& address, int& spaceId) const {
    if (!isTargetConnected(getActiveTarget())) return false;
    return parseAddressText(text, address, spaceId);
}

int DebuggerTargetAccess::getTypeSizeBits(int kind) const {
    BasicTypeSizes s;
    getBasicTypeSizes(s);
    switch (kind) {
        case kTypeChar: return s.charSize;
        case kTypeShort: return s.shortSize;
        case kTypeInt: return s.intSize;
        case kTypeLong: return s.longSize;
        case kTypeFloat: return s.floatSize;
        case kTypeDouble: return 64;
        case kTypeConstPointer: return s.constPointerSize;
        case kTypeNearPointer: return s.nearPointerSize;
        case kTypeFarPointer: return s.farPointerSize;
        case kTypePointer: return s.pointerSize;
        case kTypeIoPointer: return s.ioPointerSize;
        default: return 0;
    }
}

bool DebuggerTargetAccess::parseValues(const std::string& valueText, std::vector<uint8_t>& bytes, unsigned count,
                                       int kind, unsigned* converted) const {
    if (converted) *converted = 0;
    const std::vector<std::string> values = splitValues(valueText);
    const unsigned n = static_cast<unsigned>(std::min<std::size_t>(count, values.size()));
    const bool big = cpuBigEndian(currentCpu());
    const unsigned size = elementSize(*this, kind);
    if (size == 0) return false;
    bytes.assign(static_cast<std::size_t>(n) * size, 0);
    for (unsigned i = 0; i < n; ++i) {
        uint8_t* at = bytes.data() + static_cast<std::size_t>(i) * size;
        if (kind == kTypeFloat) {
            writeIntegerAsBytes(ieeeSingleFromText(values[i]), at, 4, big);
        } else if (kind == kTypeDouble) {
            uint32_t high = 0, low = 0;
            ieeeDoubleFromText(values[i], high, low);
            writeIntegerAsBytes(high, at, 4, big);
            writeIntegerAsBytes(low, at + 4, 4, big);
        } else {
            // Characters go least significant byte first on every CPU.
            writeIntegerAsBytes(readHex(values[i].c_str()), at, size, kind == kTypeChar ? false : big);
        }
    }
    if (converted) *converted = n;
    return true;
}

bool DebuggerTargetAccess::formatValues(std::string& valueText, const uint8_t* bytes, unsigned count, int kind) const {
    valueText.clear();
    XCpu* cpu = currentCpu();
    const bool big = cpuBigEndian(cpu);
    const unsigned size = elementSize(*this, kind);
    if (size == 0) return false;
    const bool pointer = kind >= kTypeConstPointer && kind <= kTypeIoPointer;
    if (pointer && count == 1) {
        int spaceId = -1;
        if (!cpu || !cpu->getPointerSpaceId(kind, spaceId)) return false;
        uint32_t value = readBytesAsInteger(bytes, size, big);
        const int family = currentFamilyNumber();
        if (family == 3) {
            const unsigned farBytes = static_cast<unsigned>(getTypeSizeBits(kTypeFarPointer) + 7) / 8;
            if (size < farBytes && size < 4 && (value >> (size * 8 - 1)) & 1) value |= ~0u << (size * 8);
            if (spaceId == kSpaceRam && ((value >> 16) & 0xFF) == 0) spaceId = kSpaceRom;
        } else if (family == 2 && kind == kTypeIoPointer) {
            value |= 0x10000;
        }
        return formatAddressText(valueText, value, spaceId);
    }
    char buffer[48];
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* at = bytes + static_cast<std::size_t>(i) * size;
        if (kind == kTypeFloat) {
            valueText += textOfIeeeSingle(readBytesAsInteger(at, 4, big)) + " ";
        } else if (kind == kTypeDouble) {
            valueText += textOfIeeeDouble(readBytesAsInteger(at, 4, big), readBytesAsInteger(at + 4, 4, big)) + " ";
        } else {
            std::snprintf(buffer, sizeof buffer, "%0*X ", static_cast<int>(2 * size),
                          readBytesAsInteger(at, size, big));
            valueText += buffer;
        }
    }
    return true;
}

bool DebuggerTargetAccess::readMemory(const std::string& addressText, std::string& valueText, unsigned count,
                                      int kind) {
    velmora::target::XtTargetComm* link = activeLink();
    if (!link) return false;
    const unsigned size = elementSize(*this, kind);
    if (size == 0) return false;
    uint32_t address = 0;
    int spaceId = -1;
    if (!parseAddressText(addressText, address, spaceId)) return false;
    std::vector<uint8_t> buffer(static_cast<std::size_t>(size) * count);
    if (!readTargetBytes(*link, spaceId, address, buffer)) return false;
    std::string text;
    if (!formatValues(text, buffer.data(), count, kind)) return false;
    valueText = std::move(text);
    return true;
}

bool DebuggerTargetAccess::readInteger(const velmora::target::TargetAddress& at, int kind, uint32_t& value) {
    velmora::target::XtTargetComm* link = activeLink();
    if (!link) return false;
    const unsigned size = elementSize(*this, kind);
    if (size == 0) return false;
    std::vector<uint8_t> buffer(size);
    if (!readTargetBytes(*link, at.space, at.value, buffer)) return false;
    value = readBytesAsInteger(buffer.data(), size, cpuBigEndian(currentCpu()));
    return true;
}

bool DebuggerTargetAccess::writeMemory(const std::string& addressText, const std::string& valueText, unsigned count,
                                       int kind) {
    velmora::target::XtTargetComm* link = activeLink();
    if (!link) return false;
    if (elementSize(*this, kind) == 0) return false;
    uint32_t address = 0;
    int spaceId = -1;
    if (!parseAddressText(addressText, address, spaceId)) return false;
    if (spaceId == -1) {
        XCpu* cpu = currentCpu();
        if (!cpu || !cpu->getPointerSpaceId(kTypePointer, spaceId)) return false;
    }
    std::vector<uint8_t> buffer;
    unsigned converted = 0;
    if (!parseValues(valueText, buffer, count, kind, &converted)) return false;
    // Only the values the text gives are written: no memory is filled with
    // values nobody supplied.
    if (converted < count && converted == 0) return false;
    const uint32_t n = static_cast<uint32_t>(buffer.size());
    if (spaceId == kSpaceCode || spaceId == kSpaceRom || spaceId == kSpaceErom)
        return link->writeTargetMemory(spaceId, address, n, buffer.data(), 0);
    return link->writeMemory(spaceId, address, n, buffer.data());
}

// --- shapes of the print command's value texts ---

bool valueTextIsStruct(const std::string& text) {
    std::string t = text;
    XuString::trim(t, " ");
    return !t.empty() && t[0] == '{';
}

bool valueTextIsAggregate(const std::string& text) {
    std::string t = text;
    XuString::removeChar(t, ' ');
    return t.find("[0]") != std::string::npos || t.find("{[") != std::string::npos;
}

bool valueTextIsPointer(const std::string& text) {
    std::string t = text;
    XuString::removeChar(t, ' ');
    return !t.empty() && t[0] == '@' && t.find_first_of("[]") == std::string::npos;
}
