// The value display: integers in a radix, characters, floating values,
// strings, pointers with their targets, arrays and structures, nested to
// any depth, in the window layout (one line per scalar, posted to the
// Command page) or the captured layout (one line, returned to the caller).
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "cmdinterpreter.h"
#include "cmdoutput.h"
#include "cmdparser.h"
#include "debugcontext.h"
#include "debugger.h"
#include "debuginfo.h"
#include "expression.h"
#include "guarded.h"
#include "registertable.h"
#include "softdouble.h"
#include "targetaddress.h"
#include "valuetypes.h"

namespace velmora::cmdactions {

namespace {

// Elements of one array level shown at most; the rest is summed up as
// truncated.
constexpr unsigned kMostElements = 512;
// Characters a string display shows at most without a count.
constexpr unsigned kMostCharacters = 1535;
// Structures larger than this are not read in one block: their members
// read what they show.
constexpr uint32_t kLargestBlock = 4096;

// The display state of the line being shown.
struct DisplayState {
    bool captured = false;
    int width = 32;          // bits of the integer being printed
    bool quoteOpen = false;  // ASCIZ display opened its quote
};

DisplayState& state() {
    static thread_local DisplayState s;
    return s;
}

void out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void out(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    CommandInterpreter& interpreter = CommandInterpreter::current();
    (state().captured ? interpreter.resultText() : interpreter.pendingOutput()) += buffer;
}

// Text of the program's own (a name, a string): never a format.
void outText(const std::string& text) {
    CommandInterpreter& interpreter = CommandInterpreter::current();
    (state().captured ? interpreter.resultText() : interpreter.pendingOutput()) += text;
}

// Two blanks a level at the start of a window line.
void printIndent(int depth) {
    if (state().captured) return;
    const std::string& pending = CommandInterpreter::current().pendingOutput();
    if (!pending.empty() && pending.back() != '\n') return;
    for (int i = 1; i < depth; ++i) out("  ");
}

void endWindowLine() {
    if (!state().captured) out("\n");
}

// Posts the window's pending text; a long display goes in pieces that
// break at line ends, so that nothing of it is cut.
void flushWindow() {
    std::string& pending = CommandInterpreter::current().pendingOutput();
    std::string text;
    text.swap(pending);
    constexpr std::size_t kPiece = 3800;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = std::min(text.size(), from + kPiece);
        if (end < text.size()) {
            const std::size_t line = text.rfind('\n', end);
            if (line != std::string::npos && line > from) end = line + 1;
        }
        commandPrintf(COMMAND_OUTPUT, "%s", text.substr(from, end - from).c_str());
        from = end;
    }
}

bool isIntegerKind(int32_t k) { return k == CMDVALUE_INTEGER || k == CMDVALUE_INTEGER_CONSTANT; }
bool isFloatKind(int32_t k) { return k == CMDVALUE_FLOAT || k == CMDVALUE_FLOAT_CONSTANT; }
bool isFractKind(int32_t k) { return k >= CMDVALUE_FRACT && k <= CMDVALUE_UFRACT_CONSTANT; }

SoftDouble softOf(const CmdValue& v) { return SoftDouble{{v.word[0], v.word[1]}}; }

std::string registerName(const CmdValue& value) {
    const DebugSymbol* symbol = static_cast<const DebugSymbol*>(value.symbol);
    if (!symbol) return std::string();
    if (static_cast<int32_t>(symbol->value) == -99) return symbol->name ? symbol->name : "";
    const DebugRegister* reg = nullptr;
    return findDebugRegisterByNumber(static_cast<int32_t>(symbol->value), &reg) && reg ? reg->name : std::string();
}

void setDisplayWidth(const CmdValue& value) {
    const BasicTypeSizes s = typeSizes();
    DisplayState& d = state();
    if (value.bitField) {
        d.width = static_cast<int>(value.bitWidth);
        return;
    }
    switch (basicType(value.type)) {
        case 2:
        case 12: d.width = s.charSize; break;
        case 3:
        case 13: d.width = s.shortSize; break;
        case 5:
        case 15: d.width = s.longSize; break;
        case 6: d.width = s.floatSize; break;
        case 7: d.width = s.doubleSize; break;
        case 0: {
            d.width = s.intSize;
            // A computed value beyond the int's width shows at the long's.
            const int32_t v = value.intValue();
            const bool fits =
                s.intSize >= 32 || (v >= -(int64_t(1) << (s.intSize - 1)) && v < (int64_t(1) << (s.intSize - 1)));
            if (value.kind == CMDVALUE_INTEGER && !fits) d.width = s.longSize;
            break;
        }
        default: d.width = s.intSize; break;
    }
    if (outermostDerivation(value.type) != 0) d.width = s.intSize;
    if (d.width <= 0 || d.width > 32) d.width = 32;
}

uint32_t masked(uint32_t v, int width) { return width >= 32 ? v : v & ((1u << width) - 1); }

void printScalarValue(int radix, const CmdValue& value) {
    const int width = state().width;
    const uint32_t v = masked(value.word[0], width);
    switch (radix) {
        case 2: {
            std::string bits = "*";
            for (int i = width - 1; i >= 0; --i) {
                bits += ((v >> i) & 1) ? '1' : '0';
                if (i > 0 && i % 4 == 0) bits += i % 8 == 0 ? "  " : " ";
            }
            out("%s ", bits.c_str());
            return;
        }
        case 8:
            if (width <= 8) out("*%2lo ", static_cast<unsigned long>(v & 0xFF));
            else if (width <= 16) out("*%4lo ", static_cast<unsigned long>(v));
            else if (width <= 24) out("*%6lo ", static_cast<unsigned long>(v));
            else out("*%8lo ", static_cast<unsigned long>(v));
            return;
        case 16: out("*%0*lX ", (width + 3) / 4, static_cast<unsigned long>(v)); return;
        default: {
            // Signed types, and computed values (which are ints), show their
            // sign when its bit is set.
            const uint32_t basic = basicType(value.type);
            const bool isSigned =
                outermostDerivation(value.type) == 0 && ((basic >= 2 && basic <= 5) || (basic == 0 && !value.bitField));
            if (isSigned && width > 0 && ((v >> (width - 1)) & 1)) {
                const int64_t extended = width >= 32 ? int64_t(int32_t(v)) : int64_t(v) - (int64_t(1) << width);
                out("*%ld ", static_cast<long>(extended));
            } else {
                out("*%lu ", static_cast<unsigned long>(v));
            }
            return;
        }
    }
}

void printCharValue(int displayType, uint32_t character) {
    DisplayState& d = state();
    const unsigned char c = static_cast<unsigned char>(character);
    if (displayType == kDisplayAscii || c != 0) {
        if (displayType == kDisplayAsciz && !d.quoteOpen) {
            out(" \"");
            d.quoteOpen = true;
        }
        if (!std::isprint(c) && !std::isspace(c)) out("*%02x", c);
        else if (displayType == kDisplayAsciz) out("%c", c);
        else out("*'%02x'%c'", c, c);
        return;
    }
    if (displayType == kDisplayAsciz && d.quoteOpen) {
        out("\" ");
        d.quoteOpen = false;
    }
}

void formatValueLocation(const CmdValue& value) {
    if (value.operatorMark == 30) return;
    if (value.registerFlag) {
        const std::string name = registerName(value);
        outText(std::string("&") + (currentFamilyNumber() == 0 && value.kind == CMDVALUE_THROUGH_POINTER ? "R#" : "") +
                name);
        return;
    }
    outText("&" + addressTextOf(value.address));
}

// Applies the display type to a scalar value (not to arrays and
// structures, whose elements take it).
void applyDisplayType(CmdValue& value, int displayType) {
    const bool constant = value.kind == CMDVALUE_INTEGER_CONSTANT || value.kind == CMDVALUE_FLOAT_CONSTANT;
    const bool scalar = isIntegerKind(value.kind) || isFloatKind(value.kind) || isFractKind(value.kind) ||
                        value.kind == CMDVALUE_POINTER || value.kind == CMDVALUE_THROUGH_POINTER;
    if (!scalar || displayType == 0) return;
    if (displayType >= 2 && displayType <= 5) {
        // A floating value shown as an integer type is converted to an
        // integer first, unless it is an object of the target: that one
        // shows its own bytes read as the integer type.
        const bool fromObject = value.work[0] == kFromObject;
        if (isFloatKind(value.kind) && (constant || !fromObject)) {
            int32_t i = 0;
            softDoubleToInt(softOf(value), i);
            value.word[0] = static_cast<uint32_t>(i);
            value.word[1] = 0;
        }
        value.kind = constant ? CMDVALUE_INTEGER_CONSTANT : CMDVALUE_INTEGER;
        value.type = static_cast<uint32_t>(displayType);
        return;
    }
    if (displayType == 6 || displayType == 7 || displayType == kDisplayFract || displayType == kDisplayUfract) {
        if (constant) {
            if (value.kind == CMDVALUE_INTEGER_CONSTANT) {
                SoftDouble f;
                if (displayType == kDisplayFract) fractToSoftDouble(value.word[0], &f);
                else if (displayType == kDisplayUfract) ufractToSoftDouble(value.word[0], &f);
                else softDoubleFromInt(value.intValue(), f);
                value.word[0] = f.word[0];
                value.word[1] = f.word[1];
            }
            value.kind = CMDVALUE_FLOAT_CONSTANT;
            value.type = displayType == 7 ? 7 : 6;
            return;
        }
        value.kind = CMDVALUE_FLOAT;
        if (displayType == 6 || displayType == 7) {
            value.type = static_cast<uint32_t>(displayType);
        } else {
            // The object's bits read as a fraction of its size.
            const BasicTypeSizes s = typeSizes();
            const int32_t bits = basicTypeSize(basicType(value.type), s);
            const bool u = displayType == kDisplayUfract;
            value.type = bits == s.charSize                        ? (u ? 18 : 17)
                         : bits == s.shortSize                     ? (u ? 20 : 19)
                         : bits == s.longSize && bits != s.intSize ? (u ? 24 : 23)
                                                                   : (u ? 22 : 21);
        }
        return;
    }
    if (displayType == kDisplayAscii || displayType == kDisplayAsciz) {
        value.kind = constant ? CMDVALUE_INTEGER_CONSTANT : CMDVALUE_INTEGER;
        value.type = CMDTYPE_CHAR;
        value.size = 1;
    }
}

// The bytes of n units at the address, through the guarded char read.
bool readBlock(uint32_t address, uint32_t n, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (n == 0) return true;
    std::string text;
    const std::string at = addressTextOf(address);
    if (!cmdReadChars(at, text, n) || !parseHexBytes(text, bytes) || bytes.size() < n) {
        reportExpressionError("Unable to read memory at " + at);
        endLine();
        return false;
    }
    return true;
}

struct Shown {
    const uint8_t* image;
    std::size_t size;
};

// The part of an image that starts `offset` units in (none beyond it).
Shown slice(const uint8_t* image, std::size_t size, uint64_t offset) {
    if (!image || offset >= size) return {nullptr, 0};
    return {image + offset, size - static_cast<std::size_t>(offset)};
}

bool printScalarLoop(CmdValue& value, const CmdValue& count, int displayType, int radix, int depth,
                     const uint8_t* image, std::size_t imageSize, bool showLocation, bool inArray);
bool printArray(CmdValue& value, const CmdValue& count, int displayType, int radix, int depth, int mode,
                const uint8_t* image, std::size_t imageSize);
bool printStruct(CmdValue& value, int displayType, int radix, int depth, int mode, const uint8_t* image,
                 std::size_t imageSize, bool showLocation);
bool printPointer(CmdValue& value, int displayType, int radix, int depth, int mode, const uint8_t* image,
                  std::size_t imageSize, bool showLocation);

// Integers, characters and floating values: max(count, 1) elements, the
// address advancing by the element's size from the second on.
bool printScalarLoop(CmdValue& value, const CmdValue& count, int displayType, int radix, int depth,
                     const uint8_t* image, std::size_t imageSize, bool showLocation, bool inArray) {
    const bool asciz = displayType == kDisplayAsciz;
    const bool characters = displayType == kDisplayAscii || asciz;
    const bool constant = value.kind == CMDVALUE_INTEGER_CONSTANT || value.kind == CMDVALUE_FLOAT_CONSTANT;
    const bool fromObject = value.work[0] == kFromObject;
    const uint32_t requested = count.word[0];
    uint32_t n = requested > 0 ? requested : 1;
    if (asciz && requested == 0 && !constant && !inArray) n = kMostCharacters;
    const uint32_t elementUnits = std::max<uint32_t>(1, value.size);
    printIndent(depth);
    unsigned printed = 0;
    for (uint32_t i = 0; i < n; ++i) {
        CmdValue element = value;
        if (i > 0) {
            if (constant || !fromObject || value.registerFlag) break;
            element.address = velmora::target::movedWithinSpace(value.address, i * elementUnits);
        }
        if (fromObject && !constant) {
            const Shown part = slice(image, imageSize, uint64_t(i) * elementUnits);
            if (part.image) {
                if (!readTypedValue(element.type, element, true, part.image, part.size)) return false;
            } else if (!reloadValue(element)) {
                return false;
            }
            if (value.bitField) {
                const uint32_t mask = value.bitWidth >= 32 ? 0xFFFFFFFFu : (1u << value.bitWidth) - 1;
                uint32_t bits = (value.bitOffset >= 32 ? 0 : element.word[0] >> value.bitOffset) & mask;
                if (isSignedIntegerBasic(basicType(value.type)) && value.bitWidth > 0 && value.bitWidth < 32 &&
                    ((bits >> (value.bitWidth - 1)) & 1))
                    bits |= ~mask;
                element.word[0] = bits;
            }
        }
        if (isFloatKind(element.kind) || isFractKind(element.kind)) {
            if (showLocation) formatValueLocation(element);
            SoftDouble f = softOf(element);
            if (isFractKind(element.kind)) {
                if (element.kind == CMDVALUE_UFRACT || element.kind == CMDVALUE_UFRACT_CONSTANT)
                    ufractToSoftDouble(element.word[0], &f);
                else fractToSoftDouble(element.word[0], &f);
            }
            out("*%s ", formatDecimalNumber(f).c_str());
            continue;
        }
        if (i == 0) setDisplayWidth(element);
        if (characters) {
            const uint32_t c = element.word[0] & 0xFF;
            if (showLocation && !asciz) formatValueLocation(element);
            if (asciz && c == 0) {
                if (printed == 0 && depth > 1) out("\"\"");
                printCharValue(displayType, 0);
                break;
            }
            printCharValue(displayType, c);
            ++printed;
            continue;
        }
        if (showLocation) formatValueLocation(element);
        printScalarValue(radix, element);
    }
    if (asciz) printCharValue(kDisplayAsciz, 0);
    endWindowLine();
    return true;
}

bool printPointer(CmdValue& value, int displayType, int radix, int depth, int mode, const uint8_t* image,
                  std::size_t imageSize, bool showLocation) {
    if (value.work[0] == kFromObject && value.kind == CMDVALUE_POINTER) {
        if (image ? !readTypedValue(value.type, value, true, image, imageSize) : !reloadValue(value)) return false;
    }
    printIndent(depth);
    if (showLocation) formatValueLocation(value);
    const int family = currentFamilyNumber();
    if (value.registerFlag) {
        if (family == 0) {
            std::string text;
            cmdReadRegisterText(registerName(value), text);
            out("*@%04lX ", static_cast<unsigned long>(std::strtoul(text.c_str(), nullptr, 16) & 0xFFFF));
        } else {
            out("*@%s ", registerName(value).c_str());
        }
    } else {
        uint32_t pointer = value.word[0];
        if (family != 0 && family != 1 && family != 2) pointer = velmora::target::withoutSpaceTag(pointer);
        out("*@%s ", addressTextOf(pointer).c_str());
    }
    // A pointer to a structure shows the structure too, at the top.
    const uint32_t target = removeTypeDerivation(value.type);
    if (depth == 1 && typeDerivationLevel(target) == 0 && isStructBasic(basicType(target)) && value.structType) {
        CmdValue object = value;
        object.kind = CMDVALUE_STRUCT;
        object.type = target;
        object.address = value.word[0];
        object.registerFlag = 0;
        object.operatorMark = 0;
        if (!readTypedValue(target, object, false)) return false;
        if (!printStruct(object, displayType, radix, depth, mode, nullptr, 0, false)) return false;
        return true;
    }
    endWindowLine();
    return true;
}

bool printArray(CmdValue& value, const CmdValue& count, int displayType, int radix, int depth, int mode,
                const uint8_t* image, std::size_t imageSize) {
    const bool captured = state().captured;
    const bool asciz = displayType == kDisplayAsciz;
    const bool ascii = displayType == kDisplayAscii;
    printIndent(depth);
    out("&%s", addressTextOf(value.address).c_str());
    const unsigned applied = value.dimensionCount;
    const unsigned bound = count.word[0] > 0 ? count.word[0] : dimensionBound(value, applied);
    const bool rows = applied + 1 < dimensionTotal(value);
    if (captured && rows && depth == 1) out("{");
    if (!captured) out("\n");
    const uint32_t elementType = removeTypeDerivation(value.type);
    const uint32_t elementUnits = typeSize(elementType, dimensionsOf(value), applied + 1, mauBitsOf(value.address),
                                           static_cast<const DebugSymbol*>(value.structType));
    const unsigned shown = std::min(bound, kMostElements);
    const int32_t elementKind = valueKindOfType(elementType);
    const bool aggregate = elementKind == CMDVALUE_ARRAY || elementKind == CMDVALUE_STRUCT;

    // Only the elements that will be shown are read.
    std::vector<uint8_t> block;
    const uint64_t blockUnits = uint64_t(shown) * elementUnits;
    if (!image && elementUnits > 0 && (!aggregate || blockUnits <= kLargestBlock)) {
        if (!readBlock(value.address, static_cast<uint32_t>(std::min<uint64_t>(blockUnits, 0xFFFFFFFFu)), block))
            return false;
        image = block.data();
        imageSize = block.size();
    }
    CmdValue none = CmdValue::integerConstant(0);
    unsigned printedCharacters = 0;
    for (unsigned i = 0; i < bound; ++i) {
        if (i >= kMostElements) {
            out("[%u...%u]=truncated", i, bound - 1);
            if (!captured) out("\n");
            break;
        }
        CmdValue element = value;
        element.type = elementType;
        element.kind = elementKind;
        element.indices[std::min<unsigned>(applied, CmdValue::kMaxIndices - 1)] = static_cast<uint16_t>(i);
        element.dimensionCount = static_cast<uint16_t>(applied + 1);
        element.address = velmora::target::movedWithinSpace(value.address, i * elementUnits);
        element.work[0] = kFromObject;
        element.registerFlag = 0;
        element.operatorMark = 0;
        const Shown part = slice(image, imageSize, uint64_t(i) * elementUnits);
        if (aggregate) {
            if (captured) {
                if (elementKind == CMDVALUE_ARRAY) out("[%u]= {", i);
                else out(" [%u]=", i);
            } else {
                printIndent(depth + 1);
                for (unsigned k = 0; k <= applied && k < CmdValue::kMaxIndices; ++k) out("[%u]", element.indices[k]);
                out("\n");
            }
            if (elementKind == CMDVALUE_STRUCT && !readTypedValue(elementType, element, false)) return false;
            if (!printValue(element, none, displayType, radix, depth + 1, mode, part.image, part.size, false))
                return false;
            if (captured && elementKind == CMDVALUE_ARRAY) out(" } ");
            continue;
        }
        if (asciz) {
            // A string: the characters up to the first zero, without indices.
            CmdValue c = element;
            if (!readTypedValue(CMDTYPE_CHAR, c, true, part.image, part.size)) return false;
            const uint32_t ch = c.word[0] & 0xFF;
            if (ch == 0) break;
            printCharValue(kDisplayAsciz, ch);
            ++printedCharacters;
            continue;
        }
        if (captured) {
            if (i == 0 || ascii) out(" ");
            out("[%u]=", i);
        } else {
            printIndent(depth + 1);
            for (unsigned k = 0; k <= applied && k < CmdValue::kMaxIndices; ++k) out("[%u]", element.indices[k]);
            out(" ");
        }
        if (!readTypedValue(elementType, element, false)) return false;
        if (!printValue(element, none, displayType, radix, depth + 1, mode, part.image, part.size, false)) return false;
    }
    if (asciz) {
        if (printedCharacters == 0) out("\"\"");
        printCharValue(kDisplayAsciz, 0);
        endWindowLine();
    }
    if (captured && rows && depth == 1) out("} ");
    return true;
}

bool printStruct(CmdValue& value, int displayType, int radix, int depth, int mode, const uint8_t* image,
                 std::size_t imageSize, bool showLocation) {
    const bool captured = state().captured;
    const DebugSymbol* tag = static_cast<const DebugSymbol*>(value.structType);
    printIndent(depth);
    if (showLocation) formatValueLocation(value);
    out(captured ? "{ " : "{\n");
    const uint32_t size = tag && tag->typeInfo ? tag->typeInfo->size : 0;
    std::vector<uint8_t> block;
    if (!image && size > 0 && size <= kLargestBlock) {
        if (!readBlock(value.address, size, block)) return false;
        image = block.data();
        imageSize = block.size();
    }
    const BasicTypeSizes sizes = typeSizes();
    CmdValue none = CmdValue::integerConstant(0);
    for (const DebugSymbol* m = tag && tag->typeInfo ? tag->typeInfo->members : nullptr; m; m = m->next) {
        printIndent(depth + 1);
        outText(captured ? "." : "");
        outText(m->name ? m->name : "");
        outText("=");
        CmdValue member;
        member.type = m->typeWord;
        member.kind = valueKindOfType(m->typeWord);
        member.structType = m->tag;
        member.arrayType = m->typeInfo;
        member.symbol = m;
        member.text = m->name;
        member.work[0] = kFromObject;
        uint64_t offset = m->start;
        if (m->kind == kSymBitField) {
            const uint32_t basic = basicType(m->typeWord);
            const int32_t unitBits = basic == 14 ? sizes.intSize : basic == 15 ? sizes.longSize : sizes.charSize;
            const uint32_t unit = unitBits > 0 ? uint32_t(unitBits) : 8u;
            const uint32_t charBits = sizes.charSize > 0 ? uint32_t(sizes.charSize) : 8u;
            const uint32_t unitStart = (m->start / unit) * unit;
            offset = unitStart / charBits;
            member.bitField = 1;
            member.bitOffset = m->start - unitStart;
            member.bitWidth = m->end;
        }
        member.address = velmora::target::movedWithinSpace(value.address, static_cast<uint32_t>(offset));
        const Shown part = slice(image, imageSize, offset);
        if (member.kind != CMDVALUE_ARRAY && !readTypedValue(member.type, member, false)) return false;
        if (!printValue(member, none, displayType, radix, depth + 1, mode, part.image, part.size, false)) return false;
    }
    printIndent(depth);
    out(captured ? "} " : "}\n");
    return true;
}

}  // namespace

bool printValue(CmdValue& value, const CmdValue& count, int displayType, int radix, int depth, int mode,
                const uint8_t* image, std::size_t imageSize, bool showLocation) {
    DisplayState& d = state();
    d.captured = mode != 0;
    if (depth == 0) d.quoteOpen = false;

    if (value.kind == CMDVALUE_SYMBOL || value.kind == CMDVALUE_SYMBOL_LOCAL) {
        const DebugSymbol* symbol = static_cast<const DebugSymbol*>(value.symbol);
        if (symbol && (symbol->kind == kSymStructTag || symbol->kind == kSymUnionTag)) {
            if (d.captured) return false;
            if (depth == 0) {
                commandPrintf(COMMAND_ERROR, "%s", "Cannot examine structure tags");
                return false;
            }
        }
        CmdValue loaded = value;
        loadOperandValue(loaded, 0);
        if (loaded.kind == CMDVALUE_NONE) {
            if (!d.captured && loaded.text && CommandInterpreter::current().runningLine() &&
                !CommandInterpreter::current().runningLine()->stopped())
                commandPrintf(COMMAND_OUTPUT, "ERROR: %s", loaded.text);
            return false;
        }
        return printValue(loaded, count, displayType, radix, depth, mode, image, imageSize, true);
    }
    if (value.kind == 19 || value.kind == CMDVALUE_NONE) {
        if (!d.captured && value.text) {
            if (value.kind == 19) commandPrintf(COMMAND_OUTPUT, "Requested %s undefined.", value.text);
            else commandPrintf(COMMAND_OUTPUT, "ERROR: %s", value.text);
        }
        return false;
    }
    applyDisplayType(value, displayType);
    if (depth == 0) {
        if (d.captured) CommandInterpreter::current().resultText().clear();
        else CommandInterpreter::current().pendingOutput().clear();
        depth = 1;
    }
    const bool top = depth == 1;

    bool shown = true;
    switch (value.kind) {
        case CMDVALUE_INTEGER:
        case CMDVALUE_INTEGER_CONSTANT:
        case CMDVALUE_FLOAT:
        case CMDVALUE_FLOAT_CONSTANT:
        case CMDVALUE_FRACT:
        case CMDVALUE_FRACT_CONSTANT:
        case CMDVALUE_UFRACT:
        case CMDVALUE_UFRACT_CONSTANT:
            shown = printScalarLoop(value, count, displayType, radix, depth, image, imageSize, showLocation, false);
            break;
        case CMDVALUE_STRING:
        case CMDVALUE_STRING_CONSTANT:
            printIndent(depth);
            outText("\"");
            outText(value.text ? value.text : "");
            outText(d.captured ? "\" " : "\"\n");
            break;
        case CMDVALUE_POINTER:
        case CMDVALUE_THROUGH_POINTER:
            shown = printPointer(value, displayType, radix, depth, mode, image, imageSize, showLocation);
            break;
        case CMDVALUE_ARRAY: shown = printArray(value, count, displayType, radix, depth, mode, image, imageSize); break;
        case CMDVALUE_STRUCT:
            shown = printStruct(value, displayType, radix, depth, mode, image, imageSize, showLocation);
            break;
        case CMDVALUE_REGISTER_VARIABLE:
            printIndent(depth);
            if (showLocation) formatValueLocation(value);
            out(d.captured ? "@ " : "@\n");
            break;
        default:
            // A function or a value of no known kind: its address.
            printIndent(depth);
            if (showLocation) formatValueLocation(value);
            endWindowLine();
            break;
    }
    if (top && !d.captured) {
        if (shown) flushWindow();
        else CommandInterpreter::current().pendingOutput().clear();
    }
    return shown;
}

void printCurrentScope() {
    std::string& result = CommandInterpreter::current().resultText();
    result.clear();
    const std::string pcText = DebugContextRef()->getPcText();
    const std::string first = pcText.substr(0, pcText.find(','));
    if (first.empty()) return;
    uint32_t address = 0xFFFFFFFFu;
    cmdParseAddress(first, address);
    if (address == 0xFFFFFFFFu) return;
    DebugModule* module = nullptr;
    DebugSymbol* function = nullptr;
    if (!lookupAddress(address, &module, nullptr, nullptr, &function) || !function) return;
    const std::string name = function->name ? function->name : "";
    if (module && module->name) result += "#" + name + "(" + module->name + ") ";
    else result += name + " ";
    // Then the function's own symbols, in the order they were declared (the
    // reader keeps the latest first); type tags and members are no values.
    std::vector<const char*> names;
    for (const DebugSymbol* s = function->locals; s; s = s->next) {
        if (!s->name || !*s->name) continue;
        if (s->kind == kSymStructTag || s->kind == kSymUnionTag || s->kind == kSymStructMember ||
            s->kind == kSymUnionMember)
            continue;
        names.push_back(s->name);
    }
    for (auto it = names.rbegin(); it != names.rend(); ++it) result += std::string(*it) + " ";
}

}  // namespace velmora::cmdactions
