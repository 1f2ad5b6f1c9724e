// Operand loading, reading typed values and writing them back.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "cmdinterpreter.h"
#include "cmdoutput.h"
#include "debugcontext.h"
#include "debugger.h"
#include "debuginfo.h"
#include "expression.h"
#include "guarded.h"
#include "registertable.h"
#include "softdouble.h"
#include "valuetypes.h"
#include "xustring.h"

namespace velmora::cmdactions {

namespace {

// Symbol values are unsigned, so a location of 0xFFFFFFFF matches this only after the cast to
// int32_t in loadOperandValue. A register variable with that location has nowhere to be read from.
constexpr int32_t kNoLocation = -1;
// This register number tells registerNameOf to skip the register table and use the symbol's own
// name as the register name.
constexpr int32_t kUnknownRegister = -99;

// Parsing stops at the first character that is not a hex digit, and text with no leading digits
// gives 0. The cast keeps the low 32 bits, so "1FFFFFFFF" becomes 0xFFFFFFFF.
uint32_t scanHex(const std::string& text) {
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 16);
    return static_cast<uint32_t>(v);
}

// Widths of 32 and more, or of 0 and less, return the value unchanged, because shifting 1u by 32
// or by a negative count is undefined. With 8 bits, 0x1FF becomes 0xFF.
uint32_t lowBits(uint32_t value, int32_t bits) { return bits <= 0 || bits >= 32 ? value : value & ((1u << bits) - 1); }

// Bits above the width are dropped before the sign bit is copied upwards, so stray high bits in
// the input do not matter. With 8 bits, 0x80 becomes 0xFFFFFF80 and 0x17F becomes 0x7F.
uint32_t signExtend(uint32_t value, int32_t bits) {
    if (bits <= 0 || bits >= 32) return value;
    value &= (1u << bits) - 1;
    return (value >> (bits - 1)) & 1 ? value | ~((1u << bits) - 1) : value;
}

// A floating value occupies both words of the CmdValue, while the integer and pointer branches use
// word[0] and clear word[1]. The kind must therefore be known before the words are read as a soft
// double.
SoftDouble softOf(const CmdValue& v) { return SoftDouble{{v.word[0], v.word[1]}}; }
void setSoft(CmdValue& v, const SoftDouble& f) {
    v.word[0] = f.word[0];
    v.word[1] = f.word[1];
}

// An IEEE single (sign in bit 31) as a soft value.
SoftDouble softOfIeeeSingle(uint32_t ieee) {
    SoftDouble f;
    // The conversion takes two steps: the IEEE bit pattern becomes the library's own 32-bit form
    // first, and that form is then widened.
    softDoubleFromFloat32(softFloat32OfIeeeSingle(ieee), f);
    return f;
}

// The soft value of a decimal text the debugger wrote.
SoftDouble softOfText(const std::string& text) {
    std::string t = text;
    XuString::trim(t, " ");
    SoftDouble f;
    const int code = parseDecimalNumber(t.c_str(), f);
    // The infinities are looked up only after the number parser has rejected the text. Other
    // rejected text yields zero without a message, so callers cannot tell it from a real zero.
    if (code == kDecimalNotANumber) {
        if (t == "+INF") return kSoftDoublePlusInfinity;
        if (t == "-INF") return kSoftDoubleMinusInfinity;
        return kSoftDoubleZero;
    }
    return f;
}

std::string decimalText(const SoftDouble& f) { return formatDecimalNumber(f); }

std::string hexText(uint32_t value) {
    char buffer[16];
    // The digits are not padded, so 0xAB gives "AB" and 0 gives "0". The cast matches the %lX
    // format, and eight digits with the terminator fit the buffer.
    std::snprintf(buffer, sizeof buffer, "%lX", static_cast<unsigned long>(value));
    return buffer;
}

// Returns false after reporting, so that a caller can report and fail in one return statement.
// Callers pass only the object, such as "register " and its name, and the fixed start of the
// message is added here.
bool readFailed(const std::string& what) {
    reportExpressionError("Unable to read " + what);
    endLine();
    return false;
}

bool writeFailed(const std::string& what) {
    reportExpressionError("Unable to write " + what);
    endLine();
    return false;
}

// A double of the target is a float when its size is 32 bits.
bool doubleIsSingle(const BasicTypeSizes& sizes) { return sizes.doubleSize <= 32; }

// Reads one item of a typed-access kind at the address as the debugger's
// value text.
bool readItem(int kind, const std::string& address, std::string& text) {
    // Each sized kind is read with a count of 1. A kind without a case, including a negative one
    // from the access-kind lookup, ends in cmdReadUnsupported, whose result the caller treats like
    // that of a read.
    switch (kind) {
        case kTypeChar: return cmdReadChars(address, text, 1);
        case kTypeShort: return cmdReadShorts(address, text, 1);
        case kTypeInt: return cmdReadInts(address, text, 1);
        case kTypeLong: return cmdReadLongs(address, text, 1);
        case kTypeFloat: return cmdReadFloats(address, text, 1);
        case kTypeDouble: return cmdReadDoubles(address, text, 1);
        case kTypeConstPointer: return cmdReadConstPointer(address, text);
        case kTypeNearPointer: return cmdReadNearPointer(address, text);
        case kTypeFarPointer: return cmdReadFarPointer(address, text);
        case kTypePointer: return cmdReadPointer(address, text);
        case kTypeIoPointer: return cmdReadIoPointer(address, text);
        default: return cmdReadUnsupported();
    }
}

bool writeItem(int kind, const std::string& address, const std::string& text) {
    switch (kind) {
        case kTypeChar: return cmdWriteChars(address, text, 1);
        case kTypeShort: return cmdWriteShorts(address, text, 1);
        case kTypeInt: return cmdWriteInts(address, text, 1);
        case kTypeLong: return cmdWriteLongs(address, text, 1);
        case kTypeFloat: return cmdWriteFloats(address, text, 1);
        case kTypeDouble: return cmdWriteDouble(address, text, 1);
        case kTypeConstPointer: return cmdWriteConstPointer(address, text);
        case kTypeNearPointer: return cmdWriteNearPointer(address, text);
        case kTypeFarPointer: return cmdWriteFarPointer(address, text);
        default: return cmdReadUnsupported();
    }
}

// The integer kind whose size is the given number of bits.
int integerKindOfBits(int32_t bits, const BasicTypeSizes& s) {
    // The first match wins where sizes coincide: if short and int are both 16 bits, 16 gives
    // kTypeShort. A width that matches none of the three is handled as a long.
    if (bits == s.charSize) return kTypeChar;
    if (bits == s.shortSize) return kTypeShort;
    if (bits == s.intSize) return kTypeInt;
    return kTypeLong;
}

// --- registers ---

// The register a loaded register variable lives in: its name, or empty.
std::string registerNameOf(const CmdValue& value, bool second = false) {
    const DebugSymbol* symbol = static_cast<const DebugSymbol*>(value.symbol);
    if (!symbol) return std::string();
    const int32_t number = static_cast<int32_t>(symbol->value);
    // A register known only by name has no number to add one to, so asking for its second half
    // gives an empty name. Callers take that as a failure for a two-register double.
    if (number == kUnknownRegister) return second || !symbol->name ? std::string() : std::string(symbol->name);
    const DebugRegister* reg = nullptr;
    if (!findDebugRegisterByNumber(number + (second ? 1 : 0), &reg) || !reg) return std::string();
    return reg->name;
}

// Works from value.symbol and value.type, so both must be set before the call. The register
// arrives as hex text, and the type decides whether its bits become a soft double, a pointer or an
// integer. Without a register name the value turns into CMDVALUE_NONE, but a failed read leaves
// its kind as it was.
bool readRegisterValue(CmdValue& value) {
    const std::string name = registerNameOf(value);
    if (name.empty()) {
        commandPrintf(COMMAND_OUTPUT, "%s", "ERROR: register not valid for this command.");
        value.kind = CMDVALUE_NONE;
        value.text = "register not valid for this command.";
        endLine();
        return false;
    }
    std::string text;
    if (!cmdReadRegisterText(name, text)) return readFailed("register " + name);
    const uint32_t basic = basicType(value.type);
    const uint32_t bits = scanHex(text);
    if (outermostDerivation(value.type) == 0 && isFloatingBasic(basic)) {
        SoftDouble f;
        const BasicTypeSizes sizes = typeSizes();
        // Basic type 6 takes one register whatever the size table says. Another floating type does
        // so only when the target's double is no wider than 32 bits.
        if (basic == 6 || doubleIsSingle(sizes)) {
            f = softOfIeeeSingle(bits);
        } else {
            // A double spans this register (high word) and the next.
            const std::string next = registerNameOf(value, true);
            std::string low;
            // The message names the first register even when the second could not be read, since
            // the first identifies the variable.
            if (next.empty() || !cmdReadRegisterText(next, low)) return readFailed("register " + name);
            f = softDoubleOfIeeeDouble(bits, scanHex(low));
        }
        value.kind = CMDVALUE_FLOAT;
        setSoft(value, f);
    } else {
        value.kind = outermostDerivation(value.type) != 0 ? CMDVALUE_POINTER : CMDVALUE_INTEGER;
        const int32_t width = basicTypeSize(basic);
        value.word[0] = isSignedIntegerBasic(basic) ? signExtend(bits, width) : bits;
        value.word[1] = 0;
    }
    return true;
}

}  // namespace

std::string addressTextOf(uint32_t address) {
    std::string text;
    // When the address formatter declines, plain hex digits are used, so callers get text for any
    // address.
    if (!cmdFormatAddress(address, text)) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%X", address);
        text = buffer;
    }
    return text;
}

// Classifies the value by type and, when fetch is set, loads its contents. Without fetch only
// type, kind, size and similar descriptive fields change, and the words keep their old contents.
// An image, if given, stands in for target memory and must begin at the item. False is returned
// only after a read failure was reported; by then kind and size are already set.
bool readTypedValue(uint32_t type, CmdValue& value, bool fetch, const uint8_t* image, std::size_t imageSize) {
    const BasicTypeSizes sizes = typeSizes();
    const bool big = cpuBigEndian();
    const uint32_t d = outermostDerivation(type);
    const uint32_t basic = basicType(type);
    // The text is needed only for target reads. The image branches leave it empty and therefore
    // format the address themselves in their messages.
    const std::string address = fetch && !image ? addressTextOf(value.address) : std::string();
    value.type = type;
    value.work[0] = kFromObject;

    // The bytes of one item, from the image or read as the debugger's text.
    auto itemBytes = [&](int32_t bits) -> unsigned { return bits <= 0 ? 0u : unsigned(bits + 7) / 8; };
    // An image longer than the item is accepted and only its first n bytes are used; a shorter one
    // is refused before any byte is touched.
    auto fromImage = [&](unsigned n, uint32_t& out) {
        if (imageSize < n) return false;
        out = integerOfBytes(image, n, big);
        return true;
    };
    // Delivers the raw bits without sign extension or scaling, because integers, fractions and
    // bits each finish them differently. Target reads choose the access kind by width, not by the
    // declared type.
    auto readInteger = [&](int32_t bits, uint32_t& out) {
        if (image) {
            if (fromImage(itemBytes(bits), out)) return true;
            return readFailed("memory at " + addressTextOf(value.address));
        }
        if (!cmdReadInteger(value.address, integerKindOfBits(bits, sizes), out))
            return readFailed("memory at " + address);
        return true;
    };
    // The image holds IEEE bytes, whereas the debugger answers with decimal text, so the two
    // sources need different decoders.
    auto readSingle = [&](SoftDouble& f) {
        if (image) {
            uint32_t ieee = 0;
            if (!fromImage(4, ieee)) return readFailed("memory at " + addressTextOf(value.address));
            f = softOfIeeeSingle(ieee);
            return true;
        }
        std::string text;
        if (!cmdReadFloats(address, text, 1)) return readFailed("memory at " + address);
        f = softOfText(text);
        return true;
    };

    // Derivations are tested before basic types, because for a pointer or function the basic type
    // describes what it leads to. A pointer to float must be loaded as a pointer, not as a float.
    // Functions and arrays carry no contents here, so they succeed with size 0 even when fetch is
    // set.
    if (d == kDeriveFunction) {
        value.kind = CMDVALUE_FUNCTION;
        value.size = 0;
        return true;
    }
    if (d == kDeriveArray) {
        value.kind = CMDVALUE_ARRAY;
        value.size = 0;
        return true;
    }
    if (isPointerDerivation(d)) {
        value.kind = CMDVALUE_POINTER;
        const int32_t bits = pointerTypeSize(d, sizes);
        value.size = itemBytes(bits);
        if (!fetch) return true;
        std::string text;
        if (image) {
            const unsigned n = itemBytes(bits);
            if (n == 0 || imageSize < n) return readFailed("memory at " + addressTextOf(value.address));
            const int kind = pointerAccessKind(d);
            // Image bytes are turned into the same kind of text that a target read gives, so both
            // sources share the parsing below. The local formatter steps in when there is no
            // access kind or the debugger cannot format the item.
            if (kind < 0 || !Debugger::instance().formatValues(text, image, 1, kind))
                text = formatPointerItems(d, image, 1, currentFamilyNumber(), big, sizes);
        } else if (!readItem(pointerAccessKind(d), address, text)) {
            return readFailed("memory at " + address);
        }
        // Takes the digits after the first '#', or the whole text if there is none, so "X#1234"
        // starts as 0x1234. This has to come before cmdParseAddress, which receives the variable
        // and whose result is not tested.
        uint32_t pointer = scanHex(text.substr(text.find('#') == std::string::npos ? 0 : text.find('#') + 1));
        cmdParseAddress(text, pointer);
        value.word[0] = pointer;
        value.word[1] = 0;
        return true;
    }
    if (isStructBasic(basic)) {
        value.kind = CMDVALUE_STRUCT;
        value.size = 0;
        return true;
    }
    if (isFloatingBasic(basic)) {
        value.kind = CMDVALUE_FLOAT;
        const bool single = basic == 6 || doubleIsSingle(sizes);
        value.size = single ? 4 : 8;
        if (!fetch) return true;
        SoftDouble f;
        if (single) {
            if (!readSingle(f)) return false;
        } else if (image) {
            if (imageSize < 8) return readFailed("memory at " + addressTextOf(value.address));
            f = softDoubleOfIeeeDouble(integerOfBytes(image, 4, big), integerOfBytes(image + 4, 4, big));
        } else {
            std::string text;
            if (!cmdReadDoubles(address, text, 1)) return readFailed("memory at " + address);
            f = softOfText(text);
        }
        setSoft(value, f);
        return true;
    }
    if (isSignedFractBasic(basic) || isUnsignedFractBasic(basic)) {
        // A fraction of n bits is the top n bits of the 32-bit form.
        const int32_t bits = basicTypeSize(basic, sizes);
        value.kind = CMDVALUE_FLOAT;
        value.size = itemBytes(bits);
        if (!fetch) return true;
        uint32_t raw = 0;
        if (!readInteger(bits, raw)) return false;
        // The shift moves the item's top bit to bit 31, where the 32-bit form has it: a 16-bit
        // 0x4000 becomes 0x40000000. Widths outside 1 to 31 skip it, as a shift by 32 or more is
        // undefined.
        const uint32_t word = bits > 0 && bits < 32 ? raw << (32 - bits) : raw;
        SoftDouble f;
        if (isSignedFractBasic(basic)) fractToSoftDouble(word, &f);
        else ufractToSoftDouble(word, &f);
        setSoft(value, f);
        return true;
    }
    if (basic == kBasicBit || basic == kBasicBoolBit) {
        value.kind = CMDVALUE_INTEGER;
        value.size = 1;
        if (!fetch) return true;
        uint32_t raw = 0;
        if (!readInteger(sizes.charSize, raw)) return false;
        // A kBasicBoolBit is normalised to all ones or zero, so a stored 1 and a stored 5 compare
        // equal. A kBasicBit keeps the byte that was read.
        value.word[0] = basic == kBasicBoolBit ? (raw != 0 ? 0xFFFFFFFFu : 0u) : raw;
        value.word[1] = 0;
        return true;
    }
    if (isIntegerBasic(basic)) {
        const int32_t bits = basicTypeSize(basic, sizes);
        value.kind = CMDVALUE_INTEGER;
        value.size = itemBytes(bits);
        if (!fetch) return true;
        uint32_t raw = 0;
        if (!readInteger(bits, raw)) return false;
        // Signed values are held sign-extended, so that they compare and
        // compute as the program sees them.
        if (basic == kBasicShort && sizes.shortSize == 8) raw = signExtend(raw, 8);
        else if (isSignedIntegerBasic(basic)) raw = signExtend(raw, bits);
        else raw = lowBits(raw, bits);
        // With an 8-bit char holding 0xFF, the word is 0xFFFFFFFF if the type is signed and
        // 0x000000FF if it is unsigned.
        value.word[0] = raw;
        value.word[1] = 0;
        return true;
    }
    // An unknown type is not a read failure: the result is still true, and callers must look at
    // the kind to notice it.
    value.kind = CMDVALUE_NONE;
    value.text = "value of unknown type";
    return true;
}

// Turns a symbol or deferred operand into a plain value; operands of other kinds pass through
// unchanged. Nothing is returned, so a missing symbol, frame or location shows as CMDVALUE_NONE
// with the reason in text. With fetch 0 the type and place are resolved but the contents are not
// read.
void loadOperandValue(CmdValue& value, int fetch) {
    if (value.kind == CMDVALUE_REGISTER_VARIABLE || value.kind == CMDVALUE_THROUGH_POINTER) {
        if (!fetch) return;
        // The read replaces the deferred kind with that of the type, so loading the same operand
        // again does nothing. A register variable is read as an int, the other kind by its own
        // type.
        readTypedValue(value.kind == CMDVALUE_REGISTER_VARIABLE ? CMDTYPE_INT : value.type, value, true);
        return;
    }
    if (value.kind != CMDVALUE_SYMBOL && value.kind != CMDVALUE_SYMBOL_LOCAL) return;
    const DebugSymbol* symbol = static_cast<const DebugSymbol*>(value.symbol);
    if (!symbol) {
        value.kind = CMDVALUE_NONE;
        value.text = "Symbol not defined";
        return;
    }
    // Cleared first, because a value left marked as a register would send reloadValue and
    // storeOperandValue to a register instead of memory.
    value.registerFlag = 0;
    value.type = symbol->typeWord;
    value.scope = 0;
    value.dimensionCount = 0;
    value.arrayType = symbol->typeInfo;
    value.structType = symbol->tag;
    value.text = symbol->name;
    const uint32_t location = symbol->value;
    if (symbol->kind == kSymFunction || outermostDerivation(value.type) == kDeriveFunction) {
        const uint32_t start = symbol->kind == kSymFunction ? symbol->start : location;
        value.kind = CMDVALUE_INTEGER_CONSTANT;
        // The word keeps only the low 24 bits while the address field keeps them all: a start of
        // 0x01001234 gives the word 0x001234.
        value.word[0] = start & 0x00FFFFFFu;
        value.word[1] = 0;
        value.address = start;
        // An address: shown as wide as an int whatever the function returns.
        if (outermostDerivation(value.type) != kDeriveFunction) value.type = CMDTYPE_INT;
        return;
    }
    switch (symbol->kind) {
        case kSymFrameOffset:
        case kSymParameter: {
            const std::string frame = DebugContextRef()->getFramePointerText();
            uint32_t address = 0;
            // The symbol's location is an offset here and becomes an address only together with
            // the current frame pointer. If either the frame text or the conversion is missing,
            // the operand ends as CMDVALUE_NONE and no memory is read.
            if (frame.empty() || !cmdFrameSlotAddress(frame, location, address)) {
                value.kind = CMDVALUE_NONE;
                value.text = "Debugger not active.";
                return;
            }
            value.address = address;
            readTypedValue(value.type, value, fetch != 0);
            return;
        }
        case kSymKind2:
        case kSymAddress:
            value.address = location;
            // An address symbol without any type stays deferred even when fetch is set. A later
            // load with fetch then reads it as an int from the address stored just above.
            if (symbol->kind == kSymAddress && basicType(value.type) == 0 && outermostDerivation(value.type) == 0) {
                value.kind = CMDVALUE_REGISTER_VARIABLE;
                value.work[0] = kFromObject;
                return;
            }
            readTypedValue(value.type, value, fetch != 0);
            return;
        case kSymStatic:
        case kSymGlobal:
        case 14:
        case 19:
        case 20:
        case 22:
        case kSymKind23:
            value.address = location;
            readTypedValue(value.type, value, fetch != 0);
            return;
        case kSymRegister:
        case kSymKind17: {
            if (static_cast<int32_t>(location) == kNoLocation) {
                static const char* const kOptimizedOut = "Variable has been optimized out.";
                // While output is captured the message becomes the command's result text;
                // otherwise it is printed as an error.
                if (outputCaptured()) CommandInterpreter::current().resultText() = kOptimizedOut;
                else commandPrintf(COMMAND_ERROR, "%s", kOptimizedOut);
                value.kind = CMDVALUE_NONE;
                value.text = kOptimizedOut;
                endLine();
                return;
            }
            // From here on the flag, not the address, decides where the value lives. The symbol
            // pointer must stay valid too, since registerNameOf looks the register up through it
            // at each reload and store.
            value.registerFlag = 1;
            value.address = 0;
            value.work[0] = kFromObject;
            value.kind = valueKindOfType(value.type);
            if (value.kind == CMDVALUE_FRACT || value.kind == CMDVALUE_UFRACT) value.kind = CMDVALUE_FLOAT;
            if (fetch) readRegisterValue(value);
            return;
        }
        default:
            commandPrintf(COMMAND_ERROR, "***** value: Unexpected Storage Class: %d *****", int(symbol->kind));
            value.kind = CMDVALUE_NONE;
            value.text = "Unexpected Storage Class";
            endLine();
            return;
    }
}

// Reads the contents again from the place an earlier load settled, without looking at the symbol's
// storage class. Type, flag and address must therefore still be those of that load.
bool reloadValue(CmdValue& value) {
    if (value.registerFlag) return readRegisterValue(value);
    return readTypedValue(value.type, value, true);
}

// The inverse of reading: type selects the width and format, and registerFlag selects register or
// memory. Floating and fraction types expect a soft double in both words; the rest use word[0]
// alone. Most failures are reported through writeFailed, and false means the store did not
// complete.
bool storeOperandValue(uint32_t type, CmdValue& value) {
    const BasicTypeSizes sizes = typeSizes();
    const uint32_t d = outermostDerivation(type);
    const uint32_t basic = basicType(type);
    if (value.registerFlag) {
        const std::string name = registerNameOf(value);
        if (name.empty()) {
            commandPrintf(COMMAND_OUTPUT, "%s", "ERROR: register not valid for this command.");
            return false;
        }
        std::string text;
        if (d == 0 && isFloatingBasic(basic)) {
            const SoftDouble f = softOf(value);
            if (basic == 7 && !doubleIsSingle(sizes)) {
                const std::string next = registerNameOf(value, true);
                uint32_t high = 0, low = 0;
                ieeeDoubleOfSoftDouble(f, high, low);
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "%08lX", static_cast<unsigned long>(low));
                // The low half goes to the following register first. If that fails, the function
                // returns before the register holding the high half is changed.
                if (next.empty() || !cmdWriteRegisterText(next, buffer)) return writeFailed("register " + name);
                std::snprintf(buffer, sizeof buffer, "%08lX", static_cast<unsigned long>(high));
                text = buffer;
            } else {
                SoftFloat32 single = 0;
                softDoubleToFloat32(f, single);
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "%08lX",
                              static_cast<unsigned long>(ieeeSingleOfSoftFloat32(single)));
                text = buffer;
            }
        } else {
            char buffer[16];
            // A register receives all 32 bits as eight padded digits, so 0x12 is sent as
            // "00000012" whatever the width of the type.
            std::snprintf(buffer, sizeof buffer, "%08lX", static_cast<unsigned long>(value.word[0]));
            text = buffer;
        }
        if (!cmdWriteRegisterText(name, text)) return writeFailed("register " + name);
        // Writing the program counter moves the place where the target is stopped, so the stop
        // location kept elsewhere has to be refreshed. Register names are compared without regard
        // to case.
        if (XuString::equalsNoCase(name, "PC")) refreshStopLocation();
        return true;
    }

    const std::string address = addressTextOf(value.address);
    if (isPointerDerivation(d)) {
        // This derivation is written as an integer of the pointer's width: with 16 bits, 0xFF1234
        // is sent as "1234". The other pointer derivations go out as formatted address text under
        // their own access kind.
        if (d == kDerivePointer) {
            const int32_t bits = pointerTypeSize(d, sizes);
            if (!writeItem(integerKindOfBits(bits, sizes), address, hexText(lowBits(value.word[0], bits))))
                return writeFailed("memory at " + address);
            return true;
        }
        if (!writeItem(pointerAccessKind(d), address, addressTextOf(value.word[0])))
            return writeFailed("memory at " + address);
        return true;
    }
    if (isFloatingBasic(basic)) {
        // Floating contents travel to memory as decimal text, the same form that softOfText parses
        // when they are read back.
        const std::string text = decimalText(softOf(value));
        const bool ok =
            basic == 6 || doubleIsSingle(sizes) ? cmdWriteFloats(address, text, 1) : cmdWriteDouble(address, text, 1);
        return ok || writeFailed("memory at " + address);
    }
    if (isSignedFractBasic(basic) || isUnsignedFractBasic(basic)) {
        const int32_t bits = basicTypeSize(basic, sizes);
        uint32_t word = 0;
        if (isSignedFractBasic(basic)) softDoubleToFract(softOf(value), &word);
        else softDoubleToUfract(softOf(value), &word);
        // Undoes the shift made on reading: for 16 bits, 0x40000000 becomes 0x4000. Precision
        // below the item's lowest bit is dropped.
        const uint32_t raw = bits > 0 && bits < 32 ? word >> (32 - bits) : word;
        if (!writeItem(integerKindOfBits(bits, sizes), address, hexText(lowBits(raw, bits))))
            return writeFailed("memory at " + address);
        return true;
    }
    if (basic == kBasicBit || basic == kBasicBoolBit) {
        // Any nonzero word is stored as 1, so the all-ones form of a kBasicBoolBit does not reach
        // memory.
        if (!cmdWriteChars(address, value.word[0] ? "1" : "0", 1)) return writeFailed("memory at " + address);
        return true;
    }
    const int32_t bits = basicTypeSize(basic, sizes);
    // Masking removes the sign extension added on reading: an 8-bit -1 is held as 0xFFFFFFFF and
    // sent as "FF".
    if (!writeItem(basicAccessKind(basic, sizes), address, hexText(lowBits(value.word[0], bits))))
        return writeFailed("memory at " + address);
    return true;
}

}  // namespace velmora::cmdactions
