// Floating expressions of the command language against a small model of
// its soft arithmetic: random expressions of decimal constants with + - *
// /, unary minus, comparisons and the INTEGER display, evaluated by the
// model and by the interpreter (in this process, and through cmdrun), and
// every text compared.
//
// The model is written from the description of the format and not from
// the package: values are IEEE-ordered 64-bit patterns, significands whole
// numbers in 128-bit host integers (80 bits: the hidden bit at 68, the
// guard word's 16 bits below the four words of the significand), and
// decimal text uses 64-bit integers and the host's strtod only for the
// powers of ten of the table. It checks itself against the host's IEEE
// arithmetic where the two must agree. Where the description's rule would
// give a plainly wrong value, model and package share the sound rule
// instead: a quotient never gets the exponent field 0 or 2047, a decimal
// scale is limited by the value's range rather than by 308, the integer
// conversion adds its one only below bits it drops, a comparison takes the
// sign of a difference beyond the range, and an infinite operand stays the
// answer of a product or quotient.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

#include "cmdactions_fixture.h"
#include "cmdrunner.h"
#include "process.h"

using cmdactionstest::CommandTest;

namespace {

namespace model {

using u128 = unsigned __int128;
constexpr uint64_t kSign = uint64_t{1} << 63;
constexpr uint64_t kFractionMask = (uint64_t{1} << 52) - 1;
constexpr uint64_t kPlusInfinity = uint64_t{0x7FF} << 52;
constexpr uint64_t kMinusInfinity = kSign | kPlusInfinity;
constexpr u128 k80 = u128(1) << 80;

bool negative(uint64_t v) { return (v & kSign) != 0; }
int exponent(uint64_t v) { return int((v >> 52) & 0x7FF); }
uint64_t significand(uint64_t v) { return (v & kFractionMask) | uint64_t{1} << 52; }
bool isZero(uint64_t v) { return (v & ~kSign) == 0; }
bool isInfinite(uint64_t v) { return (v & ~kSign) == kPlusInfinity; }

uint64_t make(bool sign, int e, uint64_t sig) {
    return (sign ? kSign : 0) | uint64_t(e & 0x7FF) << 52 | (sig & kFractionMask);
}
// Exponents 1 to 2046 hold finite values; below is "too small", above
// "too large", whatever the sign.
uint64_t limited(bool sign, int e, uint64_t sig) {
    if (e < 1) return kMinusInfinity;
    if (e > 2046) return kPlusInfinity;
    return make(sign, e, sig);
}

// The sum before the exponent's limits.
struct Sum {
    bool given = false;  // the answer is `value` as it stands
    uint64_t value = 0;
    bool zero = false;
    bool sign = false;
    int e = 0;
    uint64_t sig = 0;
};

Sum rawAdd(uint64_t a, uint64_t b) {
    Sum s;
    if (isZero(a)) return {true, b};
    if (isZero(b) || isInfinite(a)) return {true, a};
    if (isInfinite(b)) return {true, b};
    u128 x = u128(significand(a)) << 16, y = u128(significand(b)) << 16;
    int ea = exponent(a), eb = exponent(b), e = ea > eb ? ea : eb;
    if (ea < eb) x = eb - ea >= 80 ? 0 : x >> (eb - ea);
    if (eb < ea) y = ea - eb >= 80 ? 0 : y >> (ea - eb);
    u128 sum;
    bool sign;
    if (negative(a) && negative(b)) {
        sum = x + y;
        sign = true;
    } else {
        if (negative(a)) x = (k80 - x) % k80;
        if (negative(b)) y = (k80 - y) % k80;
        sum = (x + y) % k80;
        sign = (sum >> 79) & 1;
        if (sign) sum = (k80 - sum) % k80;
    }
    if (sum == 0) {
        s.zero = true;
        return s;
    }
    while (sum >> 69) {
        sum >>= 1;
        ++e;
    }
    while (!((sum >> 68) & 1)) {
        sum <<= 1;
        --e;
    }
    s.sign = sign;
    s.e = e;
    s.sig = uint64_t(sum >> 16);  // the guard word goes
    return s;
}

uint64_t add(uint64_t a, uint64_t b) {
    const Sum s = rawAdd(a, b);
    if (s.given) return s.value;
    if (s.zero) return 0;
    return limited(s.sign, s.e, s.sig);
}
uint64_t sub(uint64_t a, uint64_t b) { return add(a, b ^ kSign); }

int compare(uint64_t a, uint64_t b) {
    const Sum s = rawAdd(a, b ^ kSign);
    if (s.given) return isZero(s.value) ? 0 : negative(s.value) ? -1 : 1;
    if (s.zero) return 0;
    return s.sign ? -1 : 1;
}

uint64_t mul(uint64_t a, uint64_t b) {
    if (isZero(a) || isZero(b)) return 0;
    if (isInfinite(a)) return a;  // out of range stays out of range
    if (isInfinite(b)) return b;
    const bool sign = negative(a) != negative(b);
    const uint64_t A = significand(a), B = significand(b);
    auto limb = [](uint64_t m, int i) { return uint32_t(m >> (48 - 16 * i)) & 0xFFFF; };
    // The two lowest columns of 16-bit partial products: their carries go
    // up rounded at half; the rest of the product is kept exactly.
    const uint64_t a3b3 = uint64_t(limb(A, 3)) * limb(B, 3);
    const uint64_t col6 = a3b3 & 0xFFFF;
    const uint64_t col5 =
        ((uint64_t(limb(A, 2)) * limb(B, 3)) & 0xFFFF) + ((uint64_t(limb(A, 3)) * limb(B, 2)) & 0xFFFF) + (a3b3 >> 16);
    const uint64_t c6 = (col6 + 0x8000) >> 16;
    const uint64_t c5 = (col5 + c6 + 0x8000) >> 16;
    const u128 product = u128(A) * B;
    u128 k = ((product - (u128(col5) << 16) - col6) >> 32) + c5;
    int e = exponent(a) + exponent(b) - 1023 + int((k >> 73) & 1);
    while (k >> 69) k >>= 1;
    if ((k >> 15) & 1) {
        k = ((k >> 16) + 1) << 16;
        if (k >> 69) {
            k >>= 1;
            ++e;
        }
    }
    return limited(sign, e, uint64_t(k >> 16));
}

uint64_t div(uint64_t a, uint64_t b) {
    const bool sign = negative(a) != negative(b);
    if (isZero(a)) return 0;
    if (isZero(b)) return kPlusInfinity | (sign ? kSign : 0);
    if (isInfinite(a)) return a;
    if (isInfinite(b)) return b;
    int d = exponent(a) - exponent(b);
    if (d < -1023) return kMinusInfinity;
    if (d >= 1025) return kPlusInfinity;
    u128 r = u128(significand(a)) << 16, dv = u128(significand(b)) << 16, q = 0;
    for (int bit = 68; bit >= 13; --bit) {
        if (r >= dv) {
            r -= dv;
            q |= u128(1) << bit;
        }
        dv >>= 1;
    }
    if (!((q >> 68) & 1)) {
        q <<= 1;
        if (--d < -1022) return kMinusInfinity;
    }
    if ((q >> 15) & 1) {
        q = ((q >> 16) + 1) << 16;
        if (q >> 69) {
            q >>= 1;
            if (++d > 1024) return kPlusInfinity;
        }
    }
    return limited(sign, d + 1023, uint64_t(q >> 16));
}

uint64_t fromInt(int32_t n) {
    if (n == 0) return 0;
    uint64_t m = n < 0 ? uint64_t(-int64_t(n)) : uint64_t(n);
    int e = 1054;
    while (!(m & 0x80000000u)) {
        m <<= 1;
        --e;
    }
    return make(n < 0, e, (m & 0x7FFFFFFF) << 21);
}

// The integer conversion: one added below the kept bits where a shift
// drops some.
int32_t toInt(uint64_t v) {
    const int k = 1053 - exponent(v);
    if (k < 0 || k > 30) return 0;
    uint32_t m = uint32_t(significand(v) >> 22);
    if (k > 0) ++m;
    m >>= k;
    return negative(v) ? -int32_t(m) : int32_t(m);
}

// The table: 10^(2^i), the nearest doubles.
uint64_t power(int i) {
    const double p = std::strtod(("1e" + std::to_string(1 << i)).c_str(), nullptr);
    uint64_t bits;
    std::memcpy(&bits, &p, 8);
    return bits;
}

// Decimal text; false when it is not a number.
bool parse(const std::string& text, uint64_t& value) {
    enum { kStart, kAfterSign, kInteger, kFraction, kAfterE, kExponentSign, kExponent, kSuffix };
    bool sign = false, exponentNegative = false, inExponent = false, converted = false;
    uint64_t digits = 0, exponentDigits = 0;
    int counted = 0, scale = 0;
    auto take = [&](uint64_t& into, int d) {  // true when taken
        if (counted < 15) {
            if (d == 0 && counted == 0) return true;
            ++counted;
            into = into * 10 + uint64_t(d);
            return true;
        }
        if (counted == 15 && d >= 5) ++into;
        ++counted;
        return false;
    };
    auto convert = [&] {
        if (digits == 0) {
            value = sign ? kSign : 0;
        } else {
            uint64_t m = digits;
            int e = 1075;
            while (!(m >> 52)) {
                m <<= 1;
                --e;
            }
            value = make(sign, e, m);
        }
        converted = true;
    };
    int state = kStart;
    std::size_t i = 0;
    for (;; ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        const bool digit = c >= '0' && c <= '9';
        const bool known =
            digit || c == '\0' || c == ' ' || c == '+' || c == '-' || c == '.' || std::strchr("EeFfLl", c) != nullptr;
        if (!known) return false;
        int next = -1;  // -1 not a number, -2 the end
        if (c == '\0' || c == ' ') {
            next = state == kStart && c == ' '                                                           ? kStart
                   : (state == kInteger || state == kFraction || state == kExponent || state == kSuffix) ? -2
                                                                                                         : -1;
        } else if (state == kSuffix) {
            next = -2;
        } else if (digit) {
            next = state == kStart || state == kAfterSign || state == kInteger        ? kInteger
                   : state == kFraction                                               ? kFraction
                   : state == kAfterE || state == kExponentSign || state == kExponent ? kExponent
                                                                                      : -1;
        } else if (c == '+' || c == '-') {
            next = state == kStart ? kAfterSign : state == kAfterE ? kExponentSign : -1;
        } else if (c == '.') {
            next = state == kStart || state == kInteger ? kFraction : -1;
        } else if (c == 'E' || c == 'e') {
            next = state == kInteger || state == kFraction ? kAfterE : -1;
            counted = 0;
        } else if (c == 'F' || c == 'f' || c == 'L' || c == 'l') {
            next = state == kFraction || state == kExponent ? kSuffix : -1;
        }
        if (next == -1) return false;
        if (next == -2) break;
        if (next == kAfterSign && c == '-') sign = true;
        if (next == kInteger && !take(digits, c - '0')) ++scale;
        if (next == kFraction && state == kFraction && take(digits, c - '0')) --scale;
        if (next == kAfterE) {
            convert();
            inExponent = true;
        }
        if (next == kExponentSign && c == '-') exponentNegative = true;
        if (next == kExponent) take(exponentDigits, c - '0');
        if (next == kSuffix && !inExponent) convert();
        state = next;
    }
    if (!converted) convert();
    const int written = int(exponentDigits & 0xFFFF);
    scale += exponentNegative ? -written : written;
    if (scale == 0 || isZero(value)) return true;
    if (scale < -511) {
        value = kMinusInfinity;
        return true;
    }
    if (scale > 511) {
        value = kPlusInfinity;
        return true;
    }
    const int magnitude = std::abs(scale);
    for (int bit = 0; bit < 9; ++bit)
        if ((magnitude >> bit) & 1) value = scale < 0 ? div(value, power(bit)) : mul(value, power(bit));
    return true;
}

uint64_t parsed(const std::string& text) {
    uint64_t v = 0;
    parse(text, v);
    return v;
}

std::string format(uint64_t v) {
    if (compare(v, 0) == 0) return "0";
    if (v == kPlusInfinity) return "+INF";
    if (v == kMinusInfinity) return "-INF";
    // The scale: the integer part of (1075 + 5.5 - E) / 3.321928095.
    const uint64_t t = div(sub(add(fromInt(1075), parsed("5.5")), fromInt(exponent(v))), parsed("3.321928095"));
    int n = 0;
    if (exponent(t) >= 1023) n = int(significand(t) >> (1075 - exponent(t)));
    if (negative(t)) n = -n;
    uint64_t scaled = v;
    if (n >= 308) {
        if (n & 1) ++n;
        const uint64_t half = parsed("1e" + std::to_string(n / 2));
        scaled = mul(mul(scaled, half), half);
    } else {
        scaled = mul(scaled, parsed("1e" + std::to_string(n)));
    }
    int last = -n;  // the decimal exponent of the last digit
    u128 whole = significand(scaled);
    if (exponent(scaled) > 1075) whole <<= (exponent(scaled) - 1075);
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(whole % 10)));
        whole /= 10;
    } while (whole != 0);
    if (digits.size() > 15) {
        const bool up = digits[15] >= '5';
        last += int(digits.size() - 15);
        digits.resize(15);
        if (up) {
            int i = 14;
            while (i >= 0 && digits[std::size_t(i)] == '9') digits[std::size_t(i--)] = '0';
            if (i < 0) digits.insert(digits.begin(), '1');
            else ++digits[std::size_t(i)];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++last;
    }
    const int d = int(digits.size()), p = d + last;
    std::string out = negative(v) ? "-" : "";
    if (p > 6 || p < -4)
        out += digits.substr(0, 1) + "." + (d > 1 ? digits.substr(1) : "0") + "E" + (p - 1 < 0 ? "-" : "+") +
               std::to_string(std::abs(p - 1));
    else if (p > 0 && last < 0) out += digits.substr(0, std::size_t(p)) + "." + digits.substr(std::size_t(p));
    else if (p > 0) out += digits + std::string(std::size_t(last), '0') + ".0";
    else out += "0." + std::string(std::size_t(-p), '0') + digits;
    return out;
}

}  // namespace model

double host(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
uint64_t bitsOf(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}
uint64_t ulps(double a, double b) {
    int64_t ia, ib;
    std::memcpy(&ia, &a, 8);
    std::memcpy(&ib, &b, 8);
    return ia > ib ? uint64_t(ia - ib) : uint64_t(ib - ia);
}

// One random expression: its text, and what the model says the query
// shows (the value, a comparison's 0 or 1, or the INTEGER display).
struct Expression {
    std::string text;
    std::string shown;
    bool dividesByZero = false;
};

class Generator {
public:
    explicit Generator(uint32_t seed) : m_random(seed) {}

    Expression next() {
        m_divides = false;
        Expression e;
        const unsigned form = m_random() % 10;
        if (form < 6) {
            const auto [text, value] = make(3);
            e.text = "? " + text;
            e.shown = "*" + model::format(value) + " ";
        } else if (form < 9) {
            static const char* const ops[] = {"<", "<=", ">", ">=", "==", "!="};
            const auto [ta, a] = make(2);
            const auto [tb, b] = make(2);
            const int op = int(m_random() % 6);
            const int c = model::compare(a, b);
            const bool r = op == 0   ? c < 0
                           : op == 1 ? c <= 0
                           : op == 2 ? c > 0
                           : op == 3 ? c >= 0
                           : op == 4 ? c == 0
                                     : c != 0;
            e.text = "? " + ta + " " + ops[op] + " " + tb;
            e.shown = r ? "*00000001 " : "*00000000 ";
        } else {
            const auto [text, value] = make(2);
            char hex[16];
            std::snprintf(hex, sizeof hex, "*%08X ", uint32_t(model::toInt(value)));
            e.text = "? INTEGER (" + text + ")";
            e.shown = hex;
        }
        e.dividesByZero = m_divides;
        return e;
    }

private:
    // A decimal constant as a user types one: up to 17 significant digits,
    // a point, sometimes an exponent; now and then near the ends of the
    // range or the precision.
    std::pair<std::string, uint64_t> constant() {
        static const char* const special[] = {"0.0",
                                              "1.0",
                                              "0.1",
                                              "1.1102230246251565e-16",
                                              "1.0e-18",
                                              "2.2250738585072014E-308",
                                              "3.e-308",
                                              "1.7976931348623157E+308",
                                              "1.0e309",
                                              "1.0e-309",
                                              "9.999999999999999",
                                              "2147483647.5",
                                              "1073741824.0"};
        std::string t;
        if (m_random() % 8 == 0) {
            t = special[m_random() % (sizeof special / sizeof *special)];
        } else {
            const int n = 1 + int(m_random() % 17), point = 1 + int(m_random() % unsigned(n));
            for (int k = 0; k < n; ++k) {
                if (k == point) t += '.';
                t += char('0' + (k == 0 ? 1 + m_random() % 9 : m_random() % 10));
            }
            if (point == n) t += ".";
            const unsigned kind = m_random() % 4;
            if (kind == 1) t += "e" + std::to_string(int(m_random() % 40) - 20);
            if (kind == 2) t += "E" + std::to_string(int(m_random() % 640) - 320);
            // (an exponent without a sign needs the point before it: it has one)
        }
        return {t, model::parsed(t)};
    }

    std::pair<std::string, uint64_t> make(int depth) {
        if (depth == 0 || m_random() % 3 == 0) return constant();
        const unsigned op = m_random() % 9;
        if (op == 0) {
            const auto [t, v] = make(depth - 1);
            return {"(-(" + t + "))", model::sub(0, v)};
        }
        const auto [ta, a] = make(depth - 1);
        const auto [tb, b] = make(depth - 1);
        switch (op % 4) {
            case 0: return {"(" + ta + " + " + tb + ")", model::add(a, b)};
            case 1: return {"(" + ta + " - " + tb + ")", model::sub(a, b)};
            case 2: return {"(" + ta + " * " + tb + ")", model::mul(a, b)};
            default:
                if (model::compare(b, 0) == 0) {
                    m_divides = true;
                    return {"(" + ta + " / " + tb + ")", 0};
                }
                return {"(" + ta + " / " + tb + ")", model::div(a, b)};
        }
    }

    std::mt19937 m_random;
    bool m_divides = false;
};

class FloatModel : public CommandTest {};

}  // namespace

// Where the model's arithmetic and the host's IEEE arithmetic must agree
// (products and quotients within the last bit, sums of one sign at or one
// bit below the rounded sum, the integer conversion of values whose
// fraction is not within 2^-k of the next integer), they do: the model
// describes the format it claims to.
TEST(FloatModelItself, AgreesWithTheHostWhereTheyMust) {
    std::mt19937_64 random(220);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-100, 100);
    for (int i = 0; i < 20000; ++i) {
        double x = std::ldexp(mantissa(random), exponent(random)), y = std::ldexp(mantissa(random), exponent(random));
        if (random() & 1) {
            x = -x;
            y = -y;
        }
        const uint64_t a = bitsOf(x), b = bitsOf(y);
        ASSERT_LE(ulps(host(model::mul(a, b)), x * y), 1u) << x << " * " << y;
        ASSERT_LE(ulps(host(model::div(a, b)), x / y), 1u) << x << " / " << y;
        ASSERT_LE(ulps(host(model::add(a, b)), x + y), 1u) << x << " + " << y;
        ASSERT_LE(std::fabs(host(model::add(a, b))), std::fabs(x + y));
        ASSERT_EQ(model::compare(a, b), x < y ? -1 : x > y ? 1 : 0);
        // A value of 1 or more goes up to the next integer when its
        // fraction is within 2^-k of it, k being the bits the shift drops.
        const double z = std::ldexp(mantissa(random), int(random() % 30)) - 0.5;
        const int k = 30 - std::ilogb(z);
        const double whole = std::trunc(z);
        const int32_t expected = z < 1 ? 0 : int32_t(whole) + (z - whole >= 1 - std::ldexp(1.0, -k) ? 1 : 0);
        ASSERT_EQ(model::toInt(bitsOf(z)), expected) << z;
    }
    EXPECT_EQ(model::format(bitsOf(1234567.0)), "1.234567E+6");
    EXPECT_EQ(model::format(bitsOf(0.0001)), "0.0001");
    EXPECT_EQ(host(model::parsed("2.5e-3")), 0.0025);
}

// Thousands of random expressions give the model's texts through the
// interpreter in this process.
TEST_F(FloatModel, RandomExpressionsAgreeWithTheModel) {
    Generator generator(220);
    int compared = 0;
    for (int i = 0; i < 6000; ++i) {
        const Expression e = generator.next();
        ASSERT_EQ(captured(e.text), e.shown) << e.text;
        ++compared;
    }
    EXPECT_EQ(compared, 6000);
}

// And a thousand more through cmdrun, a line each on its standard input.
TEST_F(FloatModel, RandomExpressionsAgreeThroughCmdrun) {
    Generator generator(2201);
    std::vector<Expression> expressions;
    std::string input;
    while (expressions.size() < 1000) {
        Expression e = generator.next();
        if (e.dividesByZero) continue;  // (that reports an error line as well)
        input += e.text + "\n";
        expressions.push_back(e);
    }
    velmora::platform::SpawnOptions options;
    options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/cmdrun"};
    options.workDir = dir.path();
    options.input = velmora::platform::SpawnOptions::Stream::Pipe;
    options.mergeErrors = true;
    options.environment = {"VELMORA_CONFIG_HOME=" + (std::filesystem::path(dir.path()) / "user").string()};
    velmora::platform::ChildProcess child;
    ASSERT_TRUE(child.start(options)) << child.error();
    child.writeInput(input);
    child.closeInput();
    std::string output, errors;
    child.readAll(output, errors, 300000);
    ASSERT_TRUE(child.wait(300000));
    EXPECT_EQ(child.status().code, 0) << output.substr(0, 2000);
    std::istringstream lines(output);
    std::size_t i = 0;
    for (std::string line; std::getline(lines, line); ++i) {
        ASSERT_LT(i, expressions.size()) << line;
        ASSERT_EQ(line, expressions[i].shown) << expressions[i].text;
    }
    EXPECT_EQ(i, expressions.size());
}

// The IDE's Command page runs its lines through the command runner (the
// interpreter with its output captured): it shows the same answers.
TEST_F(FloatModel, TheCommandPageShowsTheSameAnswers) {
    CmdRunner runner;
    auto answer = [&](const std::string& line) {
        broker.clear();
        runner.run(line);
        const std::vector<std::string> shown = broker.texts("Command");
        EXPECT_EQ(shown.front(), "COMMAND: " + line);
        return shown.size() == 2 ? shown[1] : std::string("(") + std::to_string(shown.size()) + " lines)";
    };
    EXPECT_EQ(answer("? 1.0 - 1.1102230246251565e-16 < 1.0"), "*00000001 ");
    EXPECT_EQ(answer("? (1.0-0.1) > 0.9"), "*00000000 ");
    EXPECT_EQ(answer("? (1.0-1.0e-18) < 1.0"), "*00000001 ");
    EXPECT_EQ(answer("? 3.e-308 / 1.5"), "*-INF ");
    EXPECT_EQ(answer("? 1.0e-30 == 10.0e-31"), "*00000000 ");
    EXPECT_EQ(answer("? INTEGER 2147483647.5"), "*7FFFFFFF ");
    EXPECT_EQ(answer("? INTEGER 175 * 1.5"), "*00000106 ");
    Generator generator(2202);
    for (int i = 0; i < 300; ++i) {
        const Expression e = generator.next();
        if (e.dividesByZero) continue;  // (its error is a line of its own)
        ASSERT_EQ(answer(e.text), e.shown) << e.text;
    }
}
