// The expression evaluator: one C operator on operands the rule actions
// built. Integer arithmetic is signed 32-bit and wraps (INT_MIN / -1 and
// INT_MIN % -1 included) without ever trapping on the host; floating
// arithmetic is the command language's soft doubles', fractions their
// fixed-point routines.
#include <cstdio>
#include <cstring>

#include "cmdinterpreter.h"
#include "cmdoutput.h"
#include "debuginfo.h"
#include "expression.h"
#include "guarded.h"
#include "softdouble.h"
#include "targetaddress.h"
#include "valuetypes.h"

namespace velmora::cmdactions {

namespace {

// The longest string an operator makes.
constexpr std::size_t kStringLimit = 1535;

// The values are the operator codes that evaluateExpression receives as op. A code with no case
// there, such as 1 or 9, leaves the result merely cleared. The comparisons must stay contiguous
// from kGreaterEqual (20) to kNotEqual (25), because binary recognises them by that range.
enum Op : int {
    kIndex = 0,
    kMember = 2,
    kMemberThroughPointer = 3,
    kDereference = 4,
    kPlus = 5,
    kMinus = 6,
    kNot = 7,
    kComplement = 8,
    kMultiply = 10,
    kDivide = 11,
    kModulo = 12,
    kAdd = 13,
    kSubtract = 14,
    kShiftLeft = 15,
    kShiftRight = 16,
    kXor = 17,
    kOr = 18,
    kAnd = 19,
    kGreaterEqual = 20,
    kLess = 21,
    kLessEqual = 22,
    kGreater = 23,
    kEqual = 24,
    kNotEqual = 25,
    kConditional = 26,
    kAssign = 27,
    kAddressOf = 30,
    kWdiGet = 31,
};

// These tests accept both the plain and the constant kind of a family. Whether a value is constant
// is carried separately, through isConstant, so an operator can choose its arithmetic first and
// the result's kind afterwards.
bool isInt(const CmdValue& v) { return v.kind == CMDVALUE_INTEGER || v.kind == CMDVALUE_INTEGER_CONSTANT; }
bool isFloat(const CmdValue& v) { return v.kind == CMDVALUE_FLOAT || v.kind == CMDVALUE_FLOAT_CONSTANT; }
bool isString(const CmdValue& v) { return v.kind == CMDVALUE_STRING || v.kind == CMDVALUE_STRING_CONSTANT; }
bool isFract(const CmdValue& v) { return v.kind == CMDVALUE_FRACT || v.kind == CMDVALUE_FRACT_CONSTANT; }
bool isUfract(const CmdValue& v) { return v.kind == CMDVALUE_UFRACT || v.kind == CMDVALUE_UFRACT_CONSTANT; }
// Pointers, arrays and structures never count as constant here, so a result computed from one of
// them and a literal is not marked constant through this test.
bool isConstant(const CmdValue& v) {
    return v.kind == CMDVALUE_INTEGER_CONSTANT || v.kind == CMDVALUE_FLOAT_CONSTANT ||
           v.kind == CMDVALUE_STRING_CONSTANT || v.kind == CMDVALUE_FRACT_CONSTANT ||
           v.kind == CMDVALUE_UFRACT_CONSTANT;
}

// The two words are taken as they stand and nothing is converted, so the caller must have checked
// isFloat first. An integer passed here would be misread as half of a double.
SoftDouble softOf(const CmdValue& v) { return SoftDouble{{v.word[0], v.word[1]}}; }

// Only the kind and the two words are set; type, address and the bit-field members of r keep what
// they held. Clearing word[1] removes the second half of a double that r may have carried before.
void setInteger(CmdValue& r, uint32_t value, bool constant) {
    r.kind = constant ? CMDVALUE_INTEGER_CONSTANT : CMDVALUE_INTEGER;
    r.word[0] = value;
    r.word[1] = 0;
}

void setFloat(CmdValue& r, const SoftDouble& f, bool constant) {
    r.kind = constant ? CMDVALUE_FLOAT_CONSTANT : CMDVALUE_FLOAT;
    r.word[0] = f.word[0];
    r.word[1] = f.word[1];
}

// A fraction of the family of `like`; a constant when `constant`.
void setFract(CmdValue& r, uint32_t word, const CmdValue& like, bool constant) {
    // Only an unsigned fraction gives an unsigned result. For any other kind in like, the result
    // is a signed fraction.
    if (isUfract(like)) r.kind = constant ? CMDVALUE_UFRACT_CONSTANT : CMDVALUE_UFRACT;
    else r.kind = constant ? CMDVALUE_FRACT_CONSTANT : CMDVALUE_FRACT;
    r.word[0] = word;
    r.word[1] = 0;
}

// The text is cut before it is handed over, so joining two strings of 1000 characters keeps the
// first 1535. The result always has the constant kind.
void setString(CmdValue& r, std::string text) {
    if (text.size() > kStringLimit) text.resize(kStringLimit);
    r.kind = CMDVALUE_STRING_CONSTANT;
    r.type = CMDTYPE_STRING;
    // r.text must outlive this call, and the local string is destroyed on return, so the pointer
    // comes from the interpreter's temporary strings.
    r.text = CommandInterpreter::current().trackTempString(text);
}

// A value without text reads as the empty string, since a std::string must not be built from a
// null pointer.
std::string textOf(const CmdValue& v) { return v.text ? v.text : ""; }

// Fails: the error, the result without a value, the line ended.
void fail(CmdValue& r, const std::string& message) {
    // Only the kind of r is changed, and control comes back to the caller, which has to return by
    // itself after calling this.
    reportExpressionError(message);
    r.kind = CMDVALUE_NONE;
    endLine();
}

// Loads an operand with its value; false (the result made the failure)
// when it has none.
bool load(CmdValue& r, CmdValue* v) {
    if (!v) {
        r.kind = CMDVALUE_NONE;
        return false;
    }
    // The operand is loaded in place, so the caller goes on with the updated *v. The second
    // argument 1 asks for the value, where locate passes 0.
    loadOperandValue(*v, 1);
    if (v->kind == CMDVALUE_NONE) {
        // Copying the valueless operand into the result lets a failure in a subexpression pass up
        // through the enclosing operators, without load adding a message of its own.
        r = *v;
        return false;
    }
    return true;
}

// Loads an operand as a location only.
bool locate(CmdValue& r, CmdValue* v) {
    if (!v) {
        r.kind = CMDVALUE_NONE;
        return false;
    }
    loadOperandValue(*v, 0);
    if (v->kind == CMDVALUE_NONE) {
        r = *v;
        return false;
    }
    return true;
}

// A debug address moved by a number of units within its memory space.
uint32_t offsetAddress(uint32_t address, int64_t units) {
    // The cast keeps the low 32 bits of the distance, so moving back by 4 is passed on as
    // 0xFFFFFFFC.
    return velmora::target::movedWithinSpace(address, static_cast<uint32_t>(units));
}

int32_t toInt(uint32_t w) { return static_cast<int32_t>(w); }

// C's integer operators on 32-bit words, wrapping; false for a zero
// divisor.
bool integerOp(int op, uint32_t a, uint32_t b, uint32_t& out) {
    // Multiply, add, subtract and left shift stay on the unsigned words, where overflow is defined
    // and the low 32 bits match the signed result. The signed copies serve division, remainder and
    // right shift, where the sign changes the answer.
    const int32_t sa = toInt(a), sb = toInt(b);
    switch (op) {
        case kMultiply: out = a * b; return true;
        case kDivide:
        case kModulo:
            if (b == 0) return false;
            // A divisor of -1 is kept away from the host's division, because INT_MIN / -1
            // overflows a signed int and can trap. Negating the unsigned word gives the same
            // quotient: 7 / -1 becomes 0xFFFFFFF9, which is -7.
            if (sb == -1) {
                out = op == kDivide ? 0u - a : 0u;  // INT_MIN / -1 wraps to INT_MIN, its remainder is 0
                return true;
            }
            // The host's division truncates toward zero, so -7 / 2 gives -3 and -7 % 2 gives -1.
            out = static_cast<uint32_t>(op == kDivide ? sa / sb : sa % sb);
            return true;
        case kAdd: out = a + b; return true;
        case kSubtract: out = a - b; return true;
        // Counts are reduced to 0 to 31, because shifting a 32-bit word by 32 or more is
        // undefined. A shift of 1 by 33 is thus a shift by 1 and gives 2.
        case kShiftLeft: out = a << (b & 31); return true;
        // The signed operand makes this an arithmetic shift that keeps the sign: -8 shifted right
        // by 1 is -4.
        case kShiftRight: out = static_cast<uint32_t>(sa >> (b & 31)); return true;
        case kXor: out = a ^ b; return true;
        case kOr: out = a | b; return true;
        case kAnd: out = a & b; return true;
        // An operator without a case yields 0 and still counts as success; false is reserved for
        // the zero divisor, which callers report as such.
        default: out = 0; return true;
    }
}

// c is a three-way result: negative, zero or positive for left below, equal to or above right. The
// default case stands for kNotEqual, so only the six comparison codes may be passed.
bool compareResult(int op, int c) {
    switch (op) {
        case kGreaterEqual: return c >= 0;
        case kLess: return c < 0;
        case kLessEqual: return c <= 0;
        case kGreater: return c > 0;
        case kEqual: return c == 0;
        default: return c != 0;
    }
}

bool isZero(const CmdValue& v) {
    if (isFloat(v)) {
        // A double occupies both words, so looking at word[0] alone would ignore half of it. The
        // other kinds are judged by their first word; for a pointer that is the address it holds.
        return softDoubleCompare(softOf(v), kSoftDoubleZero) == 0;
    }
    return v.word[0] == 0;
}

// --- index, member, dereference ---

void indexValue(CmdValue& r, CmdValue* first, CmdValue* second) {
    // Each call applies one subscript. For a[1][2] the first call leaves an array with
    // dimensionCount 1, and the second call takes that as its first operand and reaches the
    // element. The index is loaded only once the first operand has proved indexable.
    if (!load(r, first)) return;
    const bool fromArray = first->kind == CMDVALUE_ARRAY;
    if (!fromArray && first->kind != CMDVALUE_POINTER) {
        // An element of an array indexed once more than it has dimensions.
        if (first->dimensionCount > 0 && first->dimensionCount >= dimensionTotal(*first)) {
            fail(r, "Too many dimensions");
            return;
        }
        // While output is captured the mistake gives a constant 0, with no message and no ended
        // line. memberValue and the -> case do the same.
        if (outputCaptured()) {
            setInteger(r, 0, true);
            return;
        }
        fail(r, "Cannot index a non-array");
        return;
    }
    if (!load(r, second)) return;
    if (!isInt(*second)) {
        fail(r, "Array index must be integer type");
        return;
    }
    const int32_t index = second->intValue();
    const uint32_t type = removeTypeDerivation(first->type);
    const uint32_t mau = mauBitsOf(first->address);
    // The result starts cleared and takes over only the descriptive fields, which a following
    // subscript or member access on this result needs.
    r = CmdValue();
    r.type = type;
    r.structType = first->structType;
    r.arrayType = first->arrayType;
    r.symbol = first->symbol;
    r.text = first->text;
    if (fromArray) {
        // applied counts the subscripts already used, so it is also the position of the dimension
        // this index belongs to. It is checked against kMaxIndices as well as the declared
        // dimensions, because it selects the slot written in r.indices below.
        const unsigned applied = first->dimensionCount;
        if (applied >= dimensionTotal(*first) || applied >= CmdValue::kMaxIndices) {
            fail(r, "Too many dimensions");
            return;
        }
        // A dimension of 4 accepts 0 to 3. The negative test comes first so that the cast to
        // unsigned only sees values it preserves. An index on a pointer has no such bound and may
        // be negative.
        if (index < 0 || uint32_t(index) >= dimensionBound(*first, applied)) {
            fail(r, "Array index out of range");
            return;
        }
        // The stride is the size of what remains after this subscript, with the dimensions counted
        // from applied + 1. For int a[3][4], a[2] steps over two rows of four ints, which is eight
        // ints.
        const uint32_t size =
            typeSize(type, dimensionsOf(*first), applied + 1, mau, static_cast<const DebugSymbol*>(first->structType));
        std::memcpy(r.indices, first->indices, sizeof r.indices);
        r.indices[applied] = static_cast<uint16_t>(index);
        r.dimensionCount = static_cast<uint16_t>(applied + 1);
        // The product is formed in 64 bits, so a large index times a large size cannot overflow
        // before offsetAddress reduces it.
        r.address = offsetAddress(first->address, int64_t(index) * size);
    } else {
        const uint32_t size =
            typeSize(type, dimensionsOf(*first), 0, mau, static_cast<const DebugSymbol*>(first->structType));
        r.dimensionCount = 0;
        // The base is the address the pointer holds in word[0], not the address where the pointer
        // itself is stored.
        r.address = offsetAddress(first->word[0], int64_t(index) * size);
    }
    r.kind = valueKindOfType(type);
    // What is left is still an array, so there is no single value to read; only its location goes
    // on to the next subscript.
    if (r.kind == CMDVALUE_ARRAY) {
        r.work[0] = kFromObject;
        return;
    }
    // For a structure the last argument is false: a member access needs only its address, not a
    // value.
    readTypedValue(type, r, r.kind != CMDVALUE_STRUCT);
}

// The members form a linked list, and the first one whose name matches exactly wins. Null means
// either no such member or an object without structure information; memberValue reports both in
// the same way.
const DebugSymbol* findMember(const CmdValue& object, const std::string& name) {
    const DebugSymbol* tag = static_cast<const DebugSymbol*>(object.structType);
    if (!tag || !tag->typeInfo) return nullptr;
    for (const DebugSymbol* m = tag->typeInfo->members; m; m = m->next)
        if (m->name && name == m->name) return m;
    return nullptr;
}

void memberValue(CmdValue& r, CmdValue* first, CmdValue* second) {
    if (!load(r, first)) return;
    // The object may be a structure or a pointer exactly one level above one, so a pointer works
    // on the left of "." too. A pointer to a pointer to a structure is refused, because removing
    // one derivation still leaves another.
    const bool structType = isStructBasic(basicType(first->type));
    const bool object = first->kind == CMDVALUE_STRUCT || (first->kind == CMDVALUE_POINTER &&
                                                           typeDerivationLevel(removeTypeDerivation(first->type)) == 0);
    if (!structType || !object) {
        if (outputCaptured()) {
            setInteger(r, 0, true);
            return;
        }
        fail(r, "Expression left of \".\" is not a struct or union");
        return;
    }
    const std::string name = second ? textOf(*second) : std::string();
    const DebugSymbol* member = findMember(*first, name);
    if (!member) {
        fail(r, "\"" + name + "\" is not a member of this struct or union");
        return;
    }
    // A structure lies at its own address, while a pointer leads to the structure through the word
    // it holds.
    const uint32_t base = first->kind == CMDVALUE_POINTER ? first->word[0] : first->address;
    r = CmdValue();
    r.type = member->typeWord;
    r.structType = member->tag;
    r.arrayType = member->typeInfo;
    r.symbol = member;
    r.text = member->name;
    r.kind = valueKindOfType(r.type);
    // For a bit field, start is a position in bits and end is the width; for the other members
    // start is used directly as an address offset. With a 16-bit unit, 8-bit chars, start 21 and
    // width 3, unitStart is 16, the address is base + 2 and the offset within the unit is 5.
    if (member->kind == kSymBitField) {
        const BasicTypeSizes sizes = typeSizes();
        const uint32_t basic = basicType(member->typeWord);
        const int32_t unitBits = basic == 14 ? sizes.intSize : basic == 15 ? sizes.longSize : sizes.charSize;
        const uint32_t unit = unitBits > 0 ? uint32_t(unitBits) : 8u;
        const uint32_t position = member->start, width = member->end;
        const uint32_t unitStart = (position / unit) * unit;
        const uint32_t charBits = sizes.charSize > 0 ? uint32_t(sizes.charSize) : 8u;
        r.address = offsetAddress(base, unitStart / charBits);
        if (!readTypedValue(member->typeWord, r, true)) return;
        // The code generator packs a structure's bit fields from the least
        // significant bit of their unit up.
        const uint32_t offset = position - unitStart;
        // A width of 32 has its own mask because shifting by 32 is undefined. A width of 3 gives
        // the mask 7.
        const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
        uint32_t bits = (offset >= 32 ? 0 : r.word[0] >> offset) & mask;
        // A signed field is extended from its top bit: the bits 101 in a 3-bit field become
        // 0xFFFFFFFD, which is -3. At width 32 the word already carries its sign.
        if (isSignedIntegerBasic(basic) && width > 0 && width < 32 && ((bits >> (width - 1)) & 1)) bits |= ~mask;
        r.word[0] = bits;
        // assign needs these three fields to put a new value back into the unit without disturbing
        // its neighbours.
        r.bitField = 1;
        r.bitOffset = offset;
        r.bitWidth = width;
        return;
    }
    r.address = offsetAddress(base, member->start);
    if (r.kind == CMDVALUE_ARRAY) {
        r.work[0] = kFromObject;
        return;
    }
    readTypedValue(r.type, r, r.kind != CMDVALUE_STRUCT);
}

void dereference(CmdValue& r, CmdValue* first) {
    if (!load(r, first)) return;
    // An integer is taken as an address and an int is read there, so dereferencing 0x1000 reads
    // the int at 0x1000. A register variable supplies its own address instead.
    if (isInt(*first) || first->kind == CMDVALUE_REGISTER_VARIABLE) {
        r.address = isInt(*first) ? first->word[0] : first->address;
        r.kind = CMDVALUE_THROUGH_POINTER;
        readTypedValue(CMDTYPE_INT, r, true);
        return;
    }
    if (first->kind != CMDVALUE_POINTER) {
        // While output is captured there is no message, but unlike indexing, the result here has
        // no value instead of a constant 0.
        if (outputCaptured()) {
            r.kind = CMDVALUE_NONE;
            endLine();
            return;
        }
        fail(r, "Cannot dereference a non-pointer");
        return;
    }
    r.kind = CMDVALUE_THROUGH_POINTER;
    r.address = first->word[0];
    r.type = removeTypeDerivation(first->type);
    r.structType = first->structType;
    r.arrayType = first->arrayType;
    r.text = first->text;
    const uint32_t d = outermostDerivation(r.type);
    if (d == kDeriveFunction) {
        fail(r, "Cannot dereference a pointer to a function");
        return;
    }
    // A pointer to an array yields the array as a location. dimensionCount starts at 0 so that the
    // next subscript applies to the first dimension.
    if (d == kDeriveArray) {
        r.kind = CMDVALUE_ARRAY;
        r.dimensionCount = 0;
        r.work[0] = kFromObject;
        return;
    }
    // Only a bare structure is left without a value. A type that is derived from a structure, such
    // as a pointer to one, has d other than 0 and is read.
    readTypedValue(r.type, r, !isStructBasic(basicType(r.type)) || d != 0);
}

// --- unary operators ---

void unary(CmdValue& r, int op, CmdValue* first) {
    // A combination that no case handles, such as complement on a double, reports nothing and
    // leaves r as evaluateExpression cleared it.
    if (!load(r, first)) return;
    const CmdValue& a = *first;
    switch (op) {
        case kPlus:
            // The unsigned fraction is the one kind that unary plus changes: its word is halved
            // and the result becomes a signed fraction.
            if (isUfract(a)) {
                uint32_t w = 0;
                fractHalve(a.word[0], &w);
                r.kind = isConstant(a) ? CMDVALUE_FRACT_CONSTANT : CMDVALUE_FRACT;
                r.word[0] = w;
            } else if (isInt(a) || isFloat(a) || isFract(a)) {
                r = a;
            }
            return;
        case kMinus:
            if (isInt(a)) {
                // Negation works on the unsigned word, so INT_MIN negates to itself without signed
                // overflow.
                setInteger(r, 0u - a.word[0], isConstant(a));
            } else if (isFloat(a)) {
                SoftDouble out;
                softDoubleSub(kSoftDoubleZero, softOf(a), out);
                setFloat(r, out, isConstant(a));
            } else if (isFract(a) || isUfract(a)) {
                uint32_t w = 0;
                fractSub(0, a.word[0], &w);
                setFract(r, w, a, isConstant(a));
            }
            return;
        case kNot:
            // The result is an integer whatever the operand's family was, so a zero double or a
            // zero fraction gives 1.
            if (isInt(a) || isFloat(a) || isFract(a) || isUfract(a)) setInteger(r, isZero(a) ? 1 : 0, isConstant(a));
            return;
        case kComplement:
            if (isInt(a)) setInteger(r, ~a.word[0], isConstant(a));
            return;
        default: return;
    }
}

// --- binary operators ---

void binary(CmdValue& r, int op, CmdValue* first, CmdValue* second) {
    // Both operands are loaded before anything is decided, so a missing value on either side ends
    // the operation even if the other would suffice.
    if (!load(r, first) || !load(r, second)) return;
    CmdValue& a = *first;
    CmdValue& b = *second;
    // This call comes before the constant test and the choice of arithmetic, so both see the
    // operands as it leaves them. From here on, the kind of the left operand mostly decides which
    // branch runs.
    checkOperandTypes(a, b);
    const bool constants = isConstant(a) && isConstant(b);

    if (op >= kGreaterEqual && op <= kNotEqual) {
        int c = 0;
        // With a pointer on either side the words compare unsigned, so 0x80000000 lies above 1.
        // Between two integers the same word is INT_MIN and lies below it.
        if (isInt(a) || a.kind == CMDVALUE_POINTER) {
            // Pointers compare as the addresses they hold.
            if (a.kind == CMDVALUE_POINTER || b.kind == CMDVALUE_POINTER)
                c = a.word[0] < b.word[0] ? -1 : a.word[0] > b.word[0];
            else c = toInt(a.word[0]) < toInt(b.word[0]) ? -1 : toInt(a.word[0]) > toInt(b.word[0]);
        } else if (isFloat(a)) {
            c = softDoubleCompare(softOf(a), softOf(b));
        } else if (isString(a)) {
            const int s = std::strcmp(textOf(a).c_str(), textOf(b).c_str());  // unsigned bytes
            c = s < 0 ? -1 : s > 0;
        } else if (isFract(a) || isUfract(a)) {
            c = fractCompare(a.word[0], b.word[0]);
        }
        // A comparison gives a constant 0 or 1 whatever its operands were, so the constants flag
        // plays no part here.
        setInteger(r, compareResult(op, c) ? 1 : 0, true);
        return;
    }

    if (a.kind == CMDVALUE_POINTER || b.kind == CMDVALUE_POINTER) {
        if (op == kAdd) {
            if (a.kind == CMDVALUE_POINTER && b.kind == CMDVALUE_POINTER) {
                fail(r, "Cannot add two pointers");
                return;
            }
            // Addition accepts the pointer on either side. The copy keeps the pointer's type and
            // structure information, while work[0] and operatorMark are reset because they
            // describe the operand and not the sum; otherwise the mark set by addressOf would
            // survive into &x + 1.
            const CmdValue& pointer = a.kind == CMDVALUE_POINTER ? a : b;
            const CmdValue& other = a.kind == CMDVALUE_POINTER ? b : a;
            r = pointer;
            r.kind = CMDVALUE_POINTER;
            r.word[0] = pointer.word[0] + other.word[0];
            r.work[0] = 0;
            r.operatorMark = 0;
            return;
        }
        if (op == kSubtract && a.kind == CMDVALUE_POINTER) {
            if (b.kind == CMDVALUE_POINTER) {
                setInteger(r, a.word[0] - b.word[0], true);
                return;
            }
            r = a;
            r.word[0] = a.word[0] - b.word[0];
            r.work[0] = 0;
            r.operatorMark = 0;
            return;
        }
    }

    if (isInt(a)) {
        // A pointer on the right can still arrive here, for any operator but addition, and then
        // takes part with the address it holds.
        if (!isInt(b) && b.kind != CMDVALUE_POINTER) return;
        uint32_t out = 0;
        // A zero divisor is reported but does not go through fail: the result is a constant 0 and
        // the enclosing expression goes on with it. Doubles and fractions below follow the same
        // rule.
        if (!integerOp(op, a.word[0], b.word[0], out)) {
            reportExpressionError("Division by zero");
            setInteger(r, 0, true);
            return;
        }
        setInteger(r, out, op == kAnd || constants);
        return;
    }
    if (isFloat(a)) {
        if (!isFloat(b)) return;
        const SoftDouble x = softOf(a), y = softOf(b);
        SoftDouble out;
        switch (op) {
            case kMultiply: softDoubleMul(x, y, out); break;
            case kDivide:
                if (softDoubleCompare(y, kSoftDoubleZero) == 0) {
                    reportExpressionError("Division by zero");
                    setFloat(r, kSoftDoubleZero, true);
                    return;
                }
                softDoubleDiv(x, y, out);
                break;
            case kAdd: softDoubleAdd(x, y, out); break;
            case kSubtract: softDoubleSub(x, y, out); break;
            // Remainder, shifts and bitwise operators have no meaning for doubles; the result
            // stays cleared and nothing is reported.
            default: return;
        }
        setFloat(r, out, constants);
        return;
    }
    if (isFract(a) || isUfract(a)) {
        if (!isFract(b) && !isUfract(b)) return;
        const bool constant = isConstant(a);
        const bool isSigned = isFract(a);
        uint32_t out = 0;
        switch (op) {
            case kMultiply: (isSigned ? fractMul : ufractMul)(a.word[0], b.word[0], &out); break;
            case kDivide:
                if (b.word[0] == 0) {
                    reportExpressionError("Division by zero");
                    setFract(r, 0, a, true);
                    return;
                }
                (isSigned ? fractDiv : ufractDiv)(a.word[0], b.word[0], &out);
                break;
            case kAdd: fractAdd(a.word[0], b.word[0], &out); break;
            case kSubtract: fractSub(a.word[0], b.word[0], &out); break;
            default: return;
        }
        setFract(r, out, a, constant);
        return;
    }
    if (isString(a) && isString(b)) {
        const std::string x = textOf(a), y = textOf(b);
        if (op == kAdd) {
            setString(r, x + y);
        } else if (op == kSubtract) {
            std::string out = x;
            // Subtracting a string removes its first occurrence only: "abcabc" minus "bc" gives
            // "aabc". An empty right side counts as not found and leaves the left text as it is.
            const std::size_t at = y.empty() ? std::string::npos : out.find(y);
            if (at != std::string::npos) out.erase(at, y.size());
            setString(r, out);
        }
    }
}

void conditional(CmdValue& r, CmdValue* first, CmdValue* second, CmdValue* third) {
    // Both alternatives are loaded before the condition is tested, so the one not chosen is read
    // too, and if it has no value the whole expression has none.
    if (!load(r, first) || !load(r, second) || !load(r, third)) return;
    checkOperandTypes(*second, *third);
    // The condition is tested as the value it is.
    const bool condition = !isZero(*first);
    const CmdValue& chosen = condition ? *second : *third;
    // The family of the result follows the second operand even when the third is chosen, which
    // relies on checkOperandTypes having run on the pair. Other kinds, such as pointers, are
    // copied whole.
    if (isInt(*second)) {
        setInteger(r, chosen.word[0], true);
    } else if (isFloat(*second)) {
        setFloat(r, softOf(chosen), true);
    } else if (isFract(*second) || isUfract(*second)) {
        setFract(r, chosen.word[0], *second, true);
    } else {
        r = chosen;
    }
}

// --- assignment ---

void assign(CmdValue& r, CmdValue* target, CmdValue* codeValue, CmdValue* right) {
    // codeValue selects the assignment: 0 or null is the plain one, 1 to 10 are the compound ones
    // in the order of kIntegerOps. The work is done on the copies t and v, and r receives the
    // outcome only at the end, so a failed store leaves r cleared.
    if (!target || !right) {
        r.kind = CMDVALUE_NONE;
        return;
    }
    if (!load(r, right)) return;
    const int code = codeValue ? codeValue->intValue() : 0;
    CmdValue t = *target;
    switch (t.kind) {
        // An integer constant on the left is an address, and the assignment treats the char stored
        // there as its target. The size is the char width in bits rounded up to bytes, so 16 bits
        // give 2.
        case CMDVALUE_INTEGER_CONSTANT: {
            const uint32_t address = t.word[0];
            t = CmdValue();
            t.kind = CMDVALUE_INTEGER;
            t.address = address;
            t.type = CMDTYPE_CHAR;
            t.size = static_cast<uint32_t>(typeSizes().charSize + 7) / 8;
            t.work[0] = kFromObject;
            break;
        }
        case CMDVALUE_FLOAT_CONSTANT:
        case CMDVALUE_STRING_CONSTANT:
        case CMDVALUE_FRACT_CONSTANT:
        case CMDVALUE_UFRACT_CONSTANT: fail(r, "Lvalue cannot be a constant"); return;
        default: break;
    }
    // A compound assignment computes on the target's value, so it is read.
    if (t.kind != CMDVALUE_NONE && t.kind != CMDVALUE_PARSER_MADE && !(code == 0 ? locate(r, &t) : load(r, &t))) return;

    // The right side is converted to the target's family before any arithmetic. Adding 2.5 to an
    // integer target therefore adds an already converted integer instead of converting a double
    // sum.
    CmdValue v = *right;
    if (isInt(t)) {
        if (isFloat(v)) {
            int32_t i = 0;
            softDoubleToInt(softOf(v), i);
            setInteger(v, static_cast<uint32_t>(i), false);
        } else if (!isInt(v) && v.kind != CMDVALUE_POINTER && v.kind != CMDVALUE_PARSER_MADE) {
            fail(r, "Illegal operand type combination");
            return;
        }
    } else if (isFloat(t)) {
        if (isInt(v)) {
            SoftDouble f;
            softDoubleFromInt(v.intValue(), f);
            setFloat(v, f, false);
        } else if (!isFloat(v)) {
            fail(r, "Illegal operand type combination");
            return;
        }
    } else if (isString(t)) {
        // A number assigned to a string becomes its decimal text, 42 giving "42". The buffer is
        // ample, since a 32-bit value needs at most 11 characters and the terminator.
        if (isInt(v)) {
            char buffer[24];
            std::snprintf(buffer, sizeof buffer, "%ld", long(v.intValue()));
            setString(v, buffer);
        } else if (isFloat(v)) {
            setString(v, formatDecimalNumber(softOf(v)));
        }
    } else if (t.kind != CMDVALUE_POINTER && t.kind != CMDVALUE_NONE && t.kind != CMDVALUE_PARSER_MADE) {
        fail(r, "Lvalue must be integer, floating point, pointer or string type");
        return;
    }

    bool write = false;
    if (isInt(t) || t.kind == CMDVALUE_PARSER_MADE) {
        uint32_t out = t.word[0];
        // The table is indexed by the assignment code: 1 is addition, 6 is right shift and 7 is
        // left shift. Slot 0 is only a filler, because plain assignment is handled before the
        // lookup.
        static const int kIntegerOps[] = {-1,          kAdd,       kSubtract, kMultiply, kDivide, kModulo,
                                          kShiftRight, kShiftLeft, kAnd,      kXor,      kOr};
        if (code == 0) {
            out = v.word[0];
        } else if (code > 0 && code <= 10 && !integerOp(kIntegerOps[code], t.word[0], v.word[0], out)) {
            reportExpressionError("Division by zero");
            // On a zero divisor the result is the target with its old value, and nothing is
            // stored.
            r = t;
            return;
        }
        // Such a target takes the kind of the right side along with the value, and returns before
        // the store step, so no memory is written.
        if (t.kind == CMDVALUE_PARSER_MADE) {
            t.kind = v.kind;
            t.word[0] = out;
            r = t;
            return;
        }
        t.word[0] = out;
        write = true;
    } else if (isFloat(t)) {
        const SoftDouble x = softOf(t), y = softOf(v);
        SoftDouble out = x;
        switch (code) {
            case 0: out = y; break;
            case 1: softDoubleAdd(x, y, out); break;
            case 2: softDoubleSub(x, y, out); break;
            case 3: softDoubleMul(x, y, out); break;
            case 4:
                if (softDoubleCompare(y, kSoftDoubleZero) == 0) {
                    reportExpressionError("Division by zero");
                    r = t;
                    return;
                }
                softDoubleDiv(x, y, out);
                break;
            default: break;
        }
        t.word[0] = out.word[0];
        t.word[1] = out.word[1];
        write = true;
    } else if (isString(t)) {
        // The new text travels in t to the result; write stays false, so storeOperandValue is not
        // called for strings.
        const std::string x = textOf(t), y = textOf(v);
        std::string out = x;
        if (code == 0) out = y;
        else if (code == 1 || code == 8) out = x + y;
        else if (code == 2 && !y.empty() && out.find(y) != std::string::npos) out.erase(out.find(y), y.size());
        setString(t, out);
    } else if (t.kind == CMDVALUE_POINTER) {
        // The table is indexed by the assignment code. Codes 0 to 2 are allowed for pointers and
        // have null entries, so the range test below must keep them from reaching fail.
        static const char* const kPointerErrors[] = {nullptr,
                                                     nullptr,
                                                     nullptr,
                                                     "Cannot multiply pointers",
                                                     "Cannot divide pointers",
                                                     "Cannot modulo pointers",
                                                     "Cannot shift pointers",
                                                     "Cannot shift pointers",
                                                     "Cannot and pointers",
                                                     "Cannot xor pointers",
                                                     "Cannot or pointers"};
        if (code >= 3 && code <= 10) {
            fail(r, kPointerErrors[code]);
            return;
        }
        t.word[0] = code == 0 ? v.word[0] : code == 1 ? t.word[0] + v.word[0] : t.word[0] - v.word[0];
        write = true;
    } else {
        r = t;  // an earlier step failed: nothing happens
        return;
    }

    if (write) {
        // t.word[0] holds only the field's own bits, so the whole unit is read again and merged.
        // With a unit of 0xFF, offset 5, width 3 and a new value of 2, the mask is 0xE0, the kept
        // bits are 0x1F, and 0x5F is stored.
        if (t.bitField) {
            // The other bits of the storage unit stay as the target holds them.
            CmdValue unit = t;
            if (!reloadValue(unit)) return;
            const uint32_t width = t.bitWidth, offset = t.bitOffset;
            const uint32_t mask = (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1) << (offset & 31);
            const uint32_t field = t.word[0];
            t.word[0] = (unit.word[0] & ~mask) | ((field << (offset & 31)) & mask);
            if (!storeOperandValue(t.type, t)) return;
            // The merged unit was needed only for the store; the value of the assignment
            // expression is the field again.
            t.word[0] = field;
        } else if (!storeOperandValue(t.type, t)) {
            return;
        }
    }
    r = t;
}

void addressOf(CmdValue& r, CmdValue* first) {
    // Taking an address needs only the operand's location, so its value is not requested.
    if (!locate(r, first)) return;
    const uint32_t type = setTypeDerivation(first->type, kDerivePointer);
    // An unchanged type word means that the pointer level could not be added, so comparing the two
    // is how the failure is noticed.
    if (type == first->type) {
        reportExpressionError("Derived type structure full");
        r.kind = CMDVALUE_NONE;
        return;
    }
    r = CmdValue();
    r.kind = CMDVALUE_POINTER;
    // The operand's address becomes the value of the pointer, while the pointer's own address is 0
    // because this result is not stored in memory.
    r.word[0] = first->address;
    r.type = type;
    r.structType = first->structType;
    r.arrayType = first->arrayType;
    r.text = first->text;
    r.address = 0;
    // The mark equals the code of kAddressOf and tells a freshly taken address from other pointers
    // until pointer arithmetic resets it.
    r.operatorMark = 30;
}

}  // namespace

// The result is cleared before any operand is read, so it must not be the same object as one of
// them. Helpers rely on the clearing when they return without setting anything. Operands are not
// constant inputs, since loading updates them in place. For kAssign, second is the assignment code
// and third the right side.
void evaluateExpression(CmdValue& result, int op, CmdValue* first, CmdValue* second, CmdValue* third) {
    result = CmdValue();
    switch (op) {
        case kIndex: return indexValue(result, first, second);
        case kMember: return memberValue(result, first, second);
        // The arrow is carried out as a dereference into a temporary followed by the same member
        // lookup as ".". A dereference without a value is passed on as it is.
        case kMemberThroughPointer: {
            CmdValue object;
            dereference(object, first);
            if (object.kind == CMDVALUE_NONE) {
                result = object;
                return;
            }
            // The dereferenced type must be a structure with no derivation left, so a pointer to a
            // pointer to a structure is refused here.
            if (!isStructBasic(basicType(object.type)) || outermostDerivation(object.type) != 0) {
                if (outputCaptured()) {
                    setInteger(result, 0, true);
                    return;
                }
                fail(result, "Expression left of \"->\" is not a pointer to a struct or union");
                return;
            }
            return memberValue(result, &object, second);
        }
        case kDereference: return dereference(result, first);
        case kPlus:
        case kMinus:
        case kNot:
        case kComplement: return unary(result, op, first);
        case kMultiply:
        case kDivide:
        case kModulo:
        case kAdd:
        case kSubtract:
        case kShiftLeft:
        case kShiftRight:
        case kXor:
        case kOr:
        case kAnd:
        case kGreaterEqual:
        case kLess:
        case kLessEqual:
        case kGreater:
        case kEqual:
        case kNotEqual: return binary(result, op, first, second);
        case kConditional: return conditional(result, first, second, third);
        case kAssign: return assign(result, first, second, third);
        case kAddressOf: return addressOf(result, first);
        // The operand, if there is one, is still loaded before the operator is declared
        // unsupported, and the expression goes on with a constant 0.
        case kWdiGet:
            if (first) loadOperandValue(*first, 1);
            cmdUnsupported();
            setInteger(result, 0, true);
            return;
        default: return;
    }
}

}  // namespace velmora::cmdactions
