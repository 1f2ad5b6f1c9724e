// The expression reader and evaluator: reads the postfix terms of an IEEE 695
// expression from the stream and evaluates them at once on a small stack.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "files.h"
#include "ieee695.h"
#include "objlib.h"

namespace velmora::objlib {

namespace ieee = velmora::formats::ieee695;

namespace {

constexpr size_t kStackLimit = OmContext::kStackLimit;

uint32_t mask(uint32_t lo, uint32_t hi) {
    uint32_t top = hi >= 31 ? ~0u : (1u << (hi + 1)) - 1;
    return top & ~((1u << lo) - 1);
}

}  // namespace

OmContext::StackEntry OmContext::pop() {
    if (stack_.empty()) {
        fatal(81);
        abort_ = true;
        return {0, 0, false};
    }
    StackEntry e = stack_.back();
    stack_.pop_back();
    return e;
}

uint32_t OmContext::extract_bits(uint32_t value, uint32_t lo, uint32_t hi) {
    if (hi < lo) {
        fatal(36);
        return 0;
    }
    if (hi >= 32) {
        fatal(12);
        return 0;
    }
    return (value & mask(lo, hi)) >> lo;
}

uint32_t OmContext::insert_bits_value(uint32_t value, uint32_t field, uint32_t lo, uint32_t hi) {
    if (hi < lo) {
        fatal(31);
        return 0;
    }
    if (hi >= 32) {
        fatal(29);
        return 0;
    }
    return ((field << lo) & mask(lo, hi)) | (value & ~mask(lo, hi));
}

void OmContext::skip_to_term(int term, OmModule* m) {
    if (!m) {
        fatal(69);
        return;
    }
    int depth = 0;
    for (;;) {
        int b = om_get_byte(m);
        // The host's fatal callback may return at end of file: stop there.
        if (m->at_eof) return;
        if (b == term && depth == 0) return;
        if (ieee::isNumberStart(b)) {
            // A number's further bytes, whatever they are, end nothing.
            const unsigned n = ieee::numberBytes(static_cast<uint8_t>(b));
            for (unsigned i = 0; i < n && !m->at_eof; ++i) om_get_byte(m);
        } else if (b == om::kIf) {
            ++depth;
        } else if (b == om::kEnd) {
            if (--depth < 0) {
                fatal(23);
                depth = 0;
            }
        }
    }
}

uint32_t OmContext::om_eval_expr(OmModule* m, GlobalSymbol** unresolved) {
    last_known_ = false;
    if (!m) {
        fatal(69);
        return 0;
    }
    stack_.clear();
    if_depth_ = -1;
    abort_ = false;
    // Most values are a lone number: taken straight from the bytes at hand
    // when they hold the number and the byte after it.
    size_t have = 0;
    const uint8_t* p = m->stream && !m->at_eof ? bytes_ahead(m, have) : nullptr;
    uint32_t number = 0;
    size_t length = 0;
    if (p && ieee::decodeNumber(p, have, number, length) == ieee::Item::Ok && length < have &&
        p[length] != om::kSeparator) {
        take_ahead_and_look(m, p, length);
        push(number, 0, true);
        last_known_ = true;
        return number;
    }
    uint32_t value = 0;
    if (p && eval_from_bytes(m, unresolved, value)) return value;
    for (;;) {
        if (!read_term(m, unresolved)) return 0;
        int b = om_get_byte(m);
        if (b == om::kSeparator && !m->at_eof) {
            if (abort_) return 0;
            continue;
        }
        om_unget_byte(b, m);
        if (abort_) return 0;  // the stack fault was reported already
        if (stack_.size() == 1) {
            last_known_ = stack_.back().known;
            return stack_.back().value;
        }
        fatal(24);
        return 0;
    }
}

namespace {

constexpr uint32_t kNumberedLetters = om::letter_set("ABFILMNPRSWX");

// The terms eval_from_bytes takes: what they pop and push, and the kind of
// value they push (0 a number, 1 a truth value; 2 the kind of their last
// operand).
struct TermShape {
    uint8_t pops = 0;
    uint8_t kind = 0;
    bool numbers = false;  // its operands must be numbers (fatal 83 otherwise)
    bool taken = false;
};

constexpr TermShape shape_of(int b) {
    switch (b) {
        case om::kFalse:
        case om::kTrue: return {0, 1, false, true};
        case om::kAbs:
        case om::kNeg: return {1, 0, true, true};
        case om::kNot: return {1, 2, false, true};
        case om::kPlus:
        case om::kMinus:
        case om::kMul:
        case om::kMax:
        case om::kMin: return {2, 0, true, true};
        case om::kLess:
        case om::kGreater:
        case om::kEqual: return {2, 1, true, true};
        case om::kNotEqual: return {2, 1, false, true};
        case om::kXor: return {2, 2, false, true};
        default: return {};
    }
}

// A number of the byte stream at bytes[i]: its value and length, or false
// when it is not one or does not lie wholly before `end`.
// A lone 0x80 (a number of no further bytes), which writers never make, is
// left to the reader of the stream.
inline bool number_at(const uint8_t* bytes, size_t i, size_t end, uint32_t& value, size_t& length) {
    if (bytes[i] == 0x80) return false;
    return ieee::decodeNumber(bytes + i, end - i, value, length) == ieee::Item::Ok;
}

}  // namespace

size_t OmContext::usual_terms(const uint8_t* p, size_t have) {
    // Every term of the usual kind, the stack never over- or underrun,
    // numbers where numbers are needed, one value left.
    uint8_t kinds[kStackLimit];
    size_t depth = 0, i = 0;
    for (;;) {
        if (i >= have) return 0;
        const uint8_t b = p[i];
        uint32_t number;
        size_t length;
        if (ieee::isNumberStart(b)) {
            if (!number_at(p, i, have, number, length) || depth == kStackLimit) return 0;
            kinds[depth++] = 0;
            i += length;
        } else if (b >= 0xC1 && b <= 0xDA && om::letter_in(static_cast<char>(b - 0x80), kNumberedLetters)) {
            if (i + 1 >= have || !number_at(p, i + 1, have, number, length) || depth == kStackLimit) return 0;
            kinds[depth++] = 0;
            i += 1 + length;
        } else if (b == om::kSeparator) {
            ++i;
        } else if (b == om::kAnd || b == om::kOr) {
            if (depth < 2) return 0;
            --depth;
            kinds[depth - 1] = kinds[depth - 1] == 1 && kinds[depth] == 1 ? 1 : 0;
            ++i;
        } else if (b == om::kFunction) {
            // Only the shifts (6 right, 7 left).
            if (i + 1 >= have || (p[i + 1] != 6 && p[i + 1] != 7) || depth < 2 || kinds[depth - 1] || kinds[depth - 2])
                return 0;
            --depth;
            kinds[depth - 1] = 0;
            i += 2;
        } else {
            const TermShape t = shape_of(b);
            if (!t.taken || depth < t.pops || (t.pops == 0 && depth == kStackLimit)) return 0;
            uint8_t last = t.pops ? kinds[depth - 1] : 0;
            for (int k = 0; k < t.pops; ++k)
                if (t.numbers && kinds[depth - 1 - k] != 0) return 0;
            depth -= t.pops;
            kinds[depth++] = t.kind == 2 ? last : t.kind;
            ++i;
        }
        // After a term: a separator goes on, anything else ends the value.
        if (i >= have) return 0;
        if (p[i] == om::kSeparator) {
            ++i;
            continue;
        }
        break;
    }
    return depth == 1 ? i : 0;
}

OmContext::StackEntry OmContext::eval_terms(OmModule* m, const uint8_t* p, size_t length, GlobalSymbol** unresolved,
                                            ExternalMemo* memo) {
    // Evaluated as read_term evaluates them (on a stack of plain
    // entries: nothing of it is read before it is written).
    struct Entry {
        uint32_t value;
        int kind;
        bool known;
    };
    Entry stack[kStackLimit];
    size_t depth = 0;
    for (size_t i = 0; i < length;) {
        const uint8_t b = p[i];
        uint32_t number = 0;
        size_t n = 0;
        if (ieee::isNumberStart(b)) {
            number_at(p, i, length, number, n);
            stack[depth++] = {number, 0, true};
            i += n;
            continue;
        }
        if (b >= 0xC1 && b <= 0xDA) {
            number_at(p, i + 1, length, number, n);
            i += 1 + n;
            if (memo && b == om::letter('X') && memo->variable && memo->number == number) {
                stack[depth++] = {memo->value, 0, true};
                continue;
            }
            OmVariable* v = find_variable(static_cast<char>(b - 0x80), number, m);
            stack[depth++] = v ? Entry{variable_value(v, unresolved), 0, true} : Entry{0, 0, false};
            if (memo && v && b == om::letter('X')) *memo = {number, v, stack[depth - 1].value, memo->steady};
            else if (memo) memo->steady = false;
            continue;
        }
        ++i;
        switch (b) {
            case om::kSeparator: break;
            case om::kFalse: stack[depth++] = {0, 1, true}; break;
            case om::kTrue: stack[depth++] = {1, 1, true}; break;
            case om::kAbs:
            case om::kNeg: {
                Entry& y = stack[depth - 1];
                const int32_t s = static_cast<int32_t>(y.value);
                y.value = b == om::kAbs ? (s < 0 ? 0u - y.value : y.value) : 0u - y.value;
                break;
            }
            case om::kNot: {
                Entry& y = stack[depth - 1];
                y.value = y.kind == 1 ? (y.value == 1 ? 0 : 1) : ~y.value;
                break;
            }
            case om::kFunction: {
                const int fn = p[i++];
                const Entry y = stack[--depth];
                Entry& x = stack[depth - 1];
                const bool known = x.known && y.known;
                if (y.value > 32) {
                    warning(46);
                    if (memo) memo->steady = false;
                    x = {0, 0, known};
                    break;
                }
                const uint32_t s = y.value % 32;
                x = {fn == 6 ? static_cast<uint32_t>(static_cast<int32_t>(x.value) >> s) : x.value << s, 0, known};
                break;
            }
            default: {
                const Entry y = stack[--depth];
                Entry& x = stack[depth - 1];
                const bool known = x.known && y.known;
                uint32_t r = 0;
                int kind = 0;
                switch (b) {
                    case om::kPlus: r = x.value + y.value; break;
                    case om::kMinus: r = x.value - y.value; break;
                    case om::kMul: r = x.value * y.value; break;
                    case om::kMax: r = x.value > y.value ? x.value : y.value; break;
                    case om::kMin: r = x.value < y.value ? x.value : y.value; break;
                    case om::kLess: r = x.value < y.value, kind = 1; break;
                    case om::kGreater: r = x.value > y.value, kind = 1; break;
                    case om::kEqual: r = x.value == y.value, kind = 1; break;
                    case om::kNotEqual: r = x.value != y.value, kind = 1; break;
                    case om::kAnd:
                    case om::kOr:
                        if (x.kind == 1 && y.kind == 1) {
                            r = b == om::kAnd ? (x.value ? y.value : 0) : (x.value ? 1 : y.value);
                            kind = 1;
                        } else {
                            r = b == om::kAnd ? (x.value & y.value) : (x.value | y.value);
                        }
                        break;
                    case om::kXor: r = x.value ^ y.value, kind = y.kind; break;
                }
                x = {r, kind, known};
                break;
            }
        }
    }
    return {stack[0].value, stack[0].kind, stack[0].known};
}

bool OmContext::eval_from_bytes(OmModule* m, GlobalSymbol** unresolved, uint32_t& value) {
    size_t have = 0;
    const uint8_t* p = bytes_ahead(m, have);
    const size_t length = p ? usual_terms(p, have) : 0;
    if (!length) return false;
    const StackEntry result = eval_terms(m, p, length, unresolved);
    // As the long way leaves things after the terms and the byte after them.
    take_ahead_and_look(m, p, length);
    stack_.clear();
    stack_.push_back(result);
    last_known_ = result.known;
    value = result.value;
    return true;
}

bool OmContext::read_term(OmModule* m, GlobalSymbol** unresolved) {
    int b = om_get_byte(m);
    auto numbers = [&](const StackEntry& x, const StackEntry& y) {
        if (x.kind != 0 || y.kind != 0) fatal(83);
    };
    auto truth = [](bool t) { return t ? 1u : 0u; };
    if (ieee::isNumberStart(b)) {
        // A read past the end is reported by om_get_byte, which gives 0.
        auto next = [&](uint32_t& byte) {
            byte = static_cast<uint32_t>(om_get_byte(m));
            return true;
        };
        uint32_t v = 0;
        ieee::decodeNumber(static_cast<uint8_t>(b), next, v);
        push(v, 0, true);
        return true;
    }
    constexpr uint32_t kNumbered = om::letter_set("ABFILMNPRSWX");
    if (b >= 0xC1 && b <= 0xDA && om::letter_in(static_cast<char>(b - 0x80), kNumbered)) {
        // A letter and its number, as read_variable_name reads them.
        OmVariable* v = find_variable(static_cast<char>(b - 0x80), om_get_number(m), m);
        if (v) push(variable_value(v, unresolved), 0, true);
        else push(0, 0, false);
        return true;
    }
    if (b >= 0xC0 && b <= 0xDA) {
        om_unget_byte(b, m);
        auto name = read_variable_name(m);
        OmVariable* v = name ? find_variable(*name, m) : nullptr;
        if (v) push(variable_value(v, unresolved), 0, true);
        else push(0, 0, false);
        return true;
    }
    switch (b) {
        case om::kSeparator: return true;
        case om::kFalse: push(0, 1, true); return true;
        case om::kTrue: push(1, 1, true); return true;
        case om::kAbs:
        case om::kNeg: {
            StackEntry y = pop();
            if (y.kind != 0) fatal(83);
            int32_t s = static_cast<int32_t>(y.value);
            uint32_t r = b == om::kAbs ? (s < 0 ? 0u - y.value : y.value) : 0u - y.value;
            push(r, 0, y.known);
            return true;
        }
        case om::kNot: {
            StackEntry y = pop();
            if (y.kind == 1) push(y.value == 1 ? 0 : 1, 1, y.known);
            else push(~y.value, 0, y.known);
            return true;
        }
        default: break;
    }
    if (b >= om::kPlus && b <= om::kNotEqual) {
        StackEntry y = pop(), x = pop();
        bool known = x.known && y.known;
        if (b != om::kNotEqual) numbers(x, y);
        uint32_t r = 0;
        int kind = 0;
        switch (b) {
            case om::kPlus: r = x.value + y.value; break;
            case om::kMinus: r = x.value - y.value; break;
            case om::kMul: r = x.value * y.value; break;
            case om::kDiv: {
                int32_t xs = static_cast<int32_t>(x.value), ys = static_cast<int32_t>(y.value);
                if (ys == 0) {
                    fatal(89);
                    r = 0;
                } else if (xs == std::numeric_limits<int32_t>::min() && ys == -1) {
                    r = x.value;  // the one quotient that does not fit wraps to itself
                } else {
                    r = static_cast<uint32_t>(xs / ys);
                }
                break;
            }
            case om::kMod:
                if (y.value == 0) {
                    fatal(59);
                    r = 0;
                } else {
                    r = x.value % y.value;
                }
                break;
            case om::kMax: r = x.value > y.value ? x.value : y.value; break;
            case om::kMin: r = x.value < y.value ? x.value : y.value; break;
            case om::kLess: r = truth(x.value < y.value), kind = 1; break;
            case om::kGreater: r = truth(x.value > y.value), kind = 1; break;
            case om::kEqual: r = truth(x.value == y.value), kind = 1; break;
            case om::kNotEqual: r = truth(x.value != y.value), kind = 1; break;
        }
        push(r, kind, known);
        return true;
    }
    switch (b) {
        case om::kAnd:
        case om::kOr: {
            StackEntry y = pop(), x = pop();
            bool known = x.known && y.known;
            if (x.kind == 1 && y.kind == 1) {
                if (b == om::kAnd) push(x.value ? y.value : 0, 1, known);
                else push(x.value ? 1 : y.value, 1, known);
            } else {
                push(b == om::kAnd ? (x.value & y.value) : (x.value | y.value), 0, known);
            }
            return true;
        }
        case om::kXor: {
            StackEntry y = pop(), x = pop();
            push(x.value ^ y.value, y.kind, x.known && y.known);
            return true;
        }
        case om::kExtract: {
            StackEntry hi = pop(), lo = pop(), x = pop();
            if (hi.kind || lo.kind || x.kind) fatal(83);
            push(extract_bits(x.value, lo.value, hi.value), 0, x.known && lo.known && hi.known);
            return true;
        }
        case om::kInsert: {
            StackEntry hi = pop(), lo = pop(), f = pop(), x = pop();
            if (hi.kind || lo.kind || f.kind || x.kind) fatal(83);
            push(insert_bits_value(x.value, f.value, lo.value, hi.value), 0,
                 x.known && f.known && lo.known && hi.known);
            return true;
        }
        case om::kError: {
            StackEntry n = pop(), c = pop(), v = pop();
            if (v.kind == 1 || c.kind != 1 || n.kind == 1) fatal(83);
            if (c.kind == 1 && c.value) fatal(static_cast<int>(n.value));
            push(v.value, v.kind, v.known);
            return true;
        }
        case om::kIf: {
            StackEntry c = pop();
            push(0, 1, true);
            if (c.kind != 1) fatal(83);
            ++if_depth_;
            if (!c.value) skip_to_term(om::kElse, m);
            return true;
        }
        case om::kElse:
        case om::kEnd: {
            if (b == om::kElse) {
                if (if_depth_ < 0) {
                    fatal(22);
                    return true;
                }
                skip_to_term(om::kEnd, m);
            }
            if (if_depth_ < 0) {
                fatal(23);
                return true;
            }
            --if_depth_;
            StackEntry r = pop();
            pop();
            push(r.value, r.kind, r.known);
            return true;
        }
        case om::kFunction: break;
        default:
            if (b >= 0xBA && b <= 0xBF) {
                fatal(26);
                om_unget_byte(b, m);
            } else {
                fatal(25);
            }
            return true;
    }
    int fn = om_get_byte(m);
    switch (fn) {
        case 1: {
            StackEntry y = pop();
            push(y.known ? 1 : 0, 1, true);
            return true;
        }
        case 2:
            // The library never prints: the note goes to the host as a
            // warning that carries its own text.
            warning(50, "NOTE: FUNCTION TRANS IS NOT IMPLEMENTED.");
            push(0, 1, false);
            return true;
        case 3: {
            StackEntry hi = pop(), lo = pop(), f = pop(), x = pop();
            uint32_t v = x.value;
            if (hi.value < 31) v = insert_bits_value(v, extract_bits(v, lo.value, 31), hi.value + 1, 31);
            push(insert_bits_value(v, f.value, lo.value, hi.value), 0, x.known && f.known && lo.known && hi.known);
            return true;
        }
        case 4: {
            StackEntry s = pop(), bb = pop(), a = pop();
            if (s.value == 0) {
                fatal(89);
                push(0, 0, false);
                return true;
            }
            if (a.value / s.value != bb.value / s.value) warning(12);
            push(a.value, a.kind, a.known);
            return true;
        }
        case 5: {
            StackEntry y = pop(), x = pop();
            numbers(x, y);
            push(host_.function5(x.value, y.value), 0, x.known && y.known);
            return true;
        }
        case 6:
        case 7: {
            StackEntry y = pop(), x = pop();
            numbers(x, y);
            if (y.value > 32) {
                warning(46);
                push(0, 0, x.known && y.known);
                return true;
            }
            uint32_t n = y.value % 32;
            uint32_t r = fn == 6 ? static_cast<uint32_t>(static_cast<int32_t>(x.value) >> n) : x.value << n;
            push(r, 0, x.known && y.known);
            return true;
        }
        case 10:
        case 11:
        case 12:
        case 13: {
            int sep = om_get_byte(m);
            if (sep != om::kSeparator) {
                fatal(83);
                om_unget_byte(sep, m);
                return false;
            }
            int letter = om_get_byte(m);
            if (letter < 0xC1 || letter > 0xDA) {
                fatal(83);
                om_unget_byte(letter, m);
                return false;
            }
            om_unget_byte(letter, m);
            auto name = read_variable_name(m);
            OmVariable* v = name ? find_variable(*name, m) : nullptr;
            if (!v) {
                push(0, 0, false);
                return true;
            }
            uint32_t r = fn == 10 ? v->value : fn == 12 ? v->info().area : v->info().unit_offset;
            push(r, 0, true);
            return true;
        }
        default:
            fatal(26);
            om_unget_byte(fn, m);
            return true;
    }
}

}  // namespace velmora::objlib
