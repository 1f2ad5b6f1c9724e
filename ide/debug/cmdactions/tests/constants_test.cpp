// Expressions over constants, without a debug session: C's operators on
// integers, floating values and strings, the errors that go on and those
// that end the line, and the display of values in each radix and layout.
// Without a project the integers are 32 bits wide.
#include <cstdio>
#include <random>

#include "cmdactions_fixture.h"

using cmdactionstest::CommandTest;
using Strings = std::vector<std::string>;

namespace {

// Runs one line at a time through the fixture's interpreter and compares the text that comes back.
// Both output modes are tested, because the same error can be worded or carried on differently in
// each: captured() returns the result text, while window() returns the posts to the Command page.
// The interpreter and its default radix belong to the fixture, which is built anew for each test,
// so a radix set in one does not reach the next. The last test checks generated expressions
// against values computed alongside them.
class Constants : public CommandTest {};

}  // namespace

// The conditional groups to the right, so 1 ? 2 : 3 ? 4 : 5 is 2 and not 4. The lowest integer
// divided by -1 wraps to itself, and 7 / -2 is cut towards zero to -3, FFFFFFFD. A shift count is
// taken modulo 32, so 33 shifts by 1, and >> keeps the sign: -16 >> 2 is -4. Subtracting a string
// takes out its first occurrence, and changes nothing when there is none.
TEST_F(Constants, IntegerFloatingAndStringOperators) {
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"? 1 + 2", "*00000003 "},
        {"? 2.5 * 2", "*5.0 "},
        {"? 1 ? 2 : 3 ? 4 : 5", "*00000002 "},
        {"? 0 ? 2 : 0 ? 4 : 5", "*00000005 "},
        {"? -2147483648 / -1", "*80000000 "},
        {"? 7 / -2", "*FFFFFFFD "},
        {"? 1 << 33", "*00000002 "},
        {"? -16 >> 2", "*FFFFFFFC "},
        {"? !2.5", "*00000000 "},
        {"? !0", "*00000001 "},
        {"? ~2.5", "*00000000 "},
        {"? ~0", "*FFFFFFFF "},
        {"? 1.5 + 1", "*2.5 "},
        {"? 1 - 0.5", "*0.5 "},
        {"? 10.0 / 4", "*2.5 "},
        {"? 3 > 2.5", "*00000001 "},
        {"? \"abcabc\" - \"b\"", "\"acabc\" "},
        {"? \"ab\" + \"cd\"", "\"abcd\" "},
        {"? \"ab\" - \"x\"", "\"ab\" "},
        {"? \"abc\" < \"abd\"", "*00000001 "},
        {"? \"abc\" >= \"abc\"", "*00000001 "},
        {"? 6 && 3", "*00000002 "},  // && and || are the bitwise operators
        {"? 4 || 1", "*00000005 "},
    };
    for (const Case& c : cases) EXPECT_EQ(captured(c.line), c.text) << c.line;
}

TEST_F(Constants, DivisionByZeroGoesOnWithZero) {
    EXPECT_EQ(window("E 1 / 0"), (Strings{"expression error: Division by zero", "*00000000 "}));
    // The broker still holds the posts of the line before, so this has to come before the next
    // window(), which clears them. The error goes out under both categories, the value under
    // Command alone.
    EXPECT_EQ(broker.texts("Notice"), Strings{"expression error: Division by zero"});
    EXPECT_EQ(window("E 1.0 / 0"), (Strings{"expression error: Division by zero", "*0 "}));
    // Captured, the value is what the line leaves.
    EXPECT_EQ(captured("? 5 / 0"), "*00000000 ");
}

TEST_F(Constants, StringsInTheWindow) {
    EXPECT_EQ(window("E \"abcabc\" - \"b\""), Strings{"\"acabc\""});
    EXPECT_EQ(window("E \"100%s\""), Strings{"\"100%s\""});
}

TEST_F(Constants, ErrorsThatEndTheLine) {
    // A single post with no value after it shows that the line ended here, where a division by
    // zero posts its error and then a value.
    EXPECT_EQ(window("SET \"abc\" = 1"), Strings{"expression error: Lvalue cannot be a constant"});
    EXPECT_EQ(window("SET 2.5 = 1"), Strings{"expression error: Lvalue cannot be a constant"});
    EXPECT_EQ(window("E *2.5"), Strings{"expression error: Cannot dereference a non-pointer"});
    EXPECT_EQ(window("E 5[1]"), Strings{"expression error: Cannot index a non-array"});
    EXPECT_EQ(window("E (5).x"), Strings{"expression error: Expression left of \".\" is not a struct or union"});
    // Captured, an index of a non-array is 0 and the line goes on.
    EXPECT_EQ(captured("? 5[1]"), "*00000000 ");
    EXPECT_EQ(captured("? (5).x"), "*00000000 ");
    // No debug information: identifiers are unknown.
    EXPECT_EQ(window("E nosuch + 1"), Strings{"Identifier \"nosuch\" not defined within current scope"});
    EXPECT_EQ(captured("? nosuch"), "Symbol not defined");
    // A string with an integer: the operator runs on them as they are, and
    // adds nothing.
    EXPECT_EQ(window("E \"a\" + 1"), (Strings{"expression error: Illegal operand type combination", "*00000000 "}));
}

TEST_F(Constants, TheFourRadixes) {
    // A 16-bit value (SHORT), 0x00FF.
    EXPECT_EQ(captured("? SHORT 0xFF"), "*00FF ");
    // Octal is padded on the left with blanks, to four columns for 16 bits and to eight for the
    // 32-bit value at the end of this test.
    EXPECT_EQ(captured("? SHORT OCT 0xFF"), "* 377 ");
    EXPECT_EQ(captured("? SHORT BIN 0xFF"), "*0000 0000  1111 1111 ");
    EXPECT_EQ(captured("? SHORT BIN 0x1234"), "*0001 0010  0011 0100 ");
    // The default radix holds for the later lines that name no radix of their own, so it is set
    // back to 16 before the hexadecimal results below.
    interp.setDefaultRadix(10);
    EXPECT_EQ(captured("? SHORT 0xFF"), "*255 ");
    // A char of -1 shows its sign in decimal.
    EXPECT_EQ(captured("? CHAR -1"), "*-1 ");
    EXPECT_EQ(captured("? -1"), "*-1 ");
    EXPECT_EQ(captured("? CHAR 65"), "*65 ");
    interp.setDefaultRadix(16);
    EXPECT_EQ(captured("? CHAR -1"), "*FF ");
    EXPECT_EQ(captured("? LONG 0x12345678"), "*12345678 ");
    EXPECT_EQ(captured("? OCT 8"), "*      10 ");
}

TEST_F(Constants, CharactersAndFloatingDisplay) {
    EXPECT_EQ(captured("? ASCII 'A'"), "*'41'A'");
    EXPECT_EQ(captured("? ASCII 1"), "*01");
    EXPECT_EQ(captured("? FLOAT 3"), "*3.0 ");
    EXPECT_EQ(captured("? INTEGER 2.75"), "*00000002 ");
    EXPECT_EQ(captured("? 1234567.0"), "*1.234567E+6 ");
    EXPECT_EQ(captured("? 0.0001"), "*0.0001 ");
    EXPECT_EQ(captured("? -2.5"), "*-2.5 ");
    // A fraction display of an integer's bits.
    EXPECT_EQ(captured("? FRACT 0x40000000"), "*0.5 ");
    // The unsigned fraction is the bits over 2^32, so 0xC0000000 gives 3/4; the signed one above
    // is over 2^31, so 0x40000000 gives 1/2.
    EXPECT_EQ(captured("? UFRACT 0xC0000000"), "*0.75 ");
}

TEST_F(Constants, WithoutASessionNothingIsReadAndNoLineCrashes) {
    for (const char* line : {"E *0x1000", "E REG PC", "E REG NOSUCH", "SET 0x1000 = 5", "E &5", "E *(int)3",
                             "E 1 ? \"a\" : 2", "E \"x\"[0]", "E -\"x\"", "E &\"x\"", "SET REG A = 1", "E REG A + 1",
                             "? *0", "E \"a\" < 1", "E ((((1))))->x", "E FRACT 1.5", "E ASCIZ 65", "E 1 : 2"}) {
        // The results are dropped, since coming back at all is the check here.
        window(line);
        captured(line);
    }
    EXPECT_EQ(window("E *0x1000"), Strings{"expression error: Unable to read memory at 1000"});
    EXPECT_EQ(captured("? *0x1000"), "expression error: Unable to read memory at 1000");
}

// Random constant expressions of every integer operator give the host's
// 32-bit wrapping results.
TEST_F(Constants, RandomIntegerExpressionsAgreeWithTheHost) {
    // The fixed seed makes the same expressions on each run, so a failure can be repeated.
    std::mt19937 random(56);
    struct Node {
        std::string text;
        uint32_t value;
    };
    auto constant = [&]() -> Node {
        uint32_t v = 0;
        switch (random() % 4) {
            case 0: v = random() % 10; break;
            case 1: v = random() % 100000; break;
            case 2: v = random(); break;
            default: v = 0x80000000u + random() % 3; break;
        }
        char text[32];
        // A decimal above 2147483647 has to be read as the same 32-bit pattern: 2147483648 is
        // 80000000.
        if (random() % 2) std::snprintf(text, sizeof text, "0x%X", v);
        else std::snprintf(text, sizeof text, "%u", v);
        return {text, v};
    };
    std::function<Node(int)> make = [&](int depth) -> Node {
        // Depth 0 bounds the recursion; the one chance in four of stopping early varies the
        // shapes.
        if (depth == 0 || random() % 4 == 0) return constant();
        const int choice = int(random() % 21);
        if (choice < 3) {
            const Node a = make(depth - 1);
            const char* op[] = {"-", "~", "!"};
            const uint32_t v = choice == 0 ? 0u - a.value : choice == 1 ? ~a.value : (a.value == 0 ? 1u : 0u);
            return {std::string(op[choice]) + "(" + a.text + ")", v};
        }
        if (choice == 3) {
            // Declarators are evaluated from left to right, which keeps the order of the random
            // draws, and so the expressions, independent of the compiler.
            const Node c = make(depth - 1), a = make(depth - 1), b = make(depth - 1);
            return {"(" + c.text + " ? " + a.text + " : " + b.text + ")", c.value ? a.value : b.value};
        }
        const Node a = make(depth - 1), b = make(depth - 1);
        const int32_t sa = int32_t(a.value), sb = int32_t(b.value);
        // (There is no remainder operator: "%" begins an identifier.)
        static const char* const ops[] = {"*", "/",  "/",  "+", "-",  "<<", ">>", "^",  "|",
                                          "&", "&&", "||", "<", "<=", ">",  ">=", "==", "!="};
        // The index into ops is also the case number below, so the two have to be changed
        // together.
        const int k = choice - 4 < 18 ? choice - 4 : 0;
        uint32_t v = 0;
        switch (k) {
            case 0: v = a.value * b.value; break;
            // A zero divisor gives 0, as the interpreter goes on with. Dividing by -1 is done as
            // an unsigned negation, because the lowest integer divided by -1 overflows on the
            // host: 0 - 0x80000000 wraps to 0x80000000.
            case 1: v = b.value == 0 ? 0 : sb == -1 ? 0u - a.value : uint32_t(sa / sb); break;
            case 2: v = b.value == 0 ? 0 : sb == -1 ? 0u - a.value : uint32_t(sa / sb); break;
            case 3: v = a.value + b.value; break;
            case 4: v = a.value - b.value; break;
            // The mask follows the interpreter's modulo 32 and keeps the host from shifting by 32
            // or more, which C++ leaves undefined.
            case 5: v = a.value << (b.value & 31); break;
            case 6: v = uint32_t(sa >> (b.value & 31)); break;
            case 7: v = a.value ^ b.value; break;
            case 8:
            case 11: v = a.value | b.value; break;
            case 9:
            case 10: v = a.value & b.value; break;
            case 12: v = sa < sb; break;
            case 13: v = sa <= sb; break;
            case 14: v = sa > sb; break;
            case 15: v = sa >= sb; break;
            case 16: v = sa == sb; break;
            default: v = sa != sb; break;
        }
        // The parentheses fix the grouping, so precedence plays no part in a mismatch.
        return {"(" + a.text + " " + ops[k] + " " + b.text + ")", v};
    };
    for (int i = 0; i < 400; ++i) {
        const Node n = make(4);
        char expected[32];
        std::snprintf(expected, sizeof expected, "*%08X ", n.value);
        ASSERT_EQ(captured("? " + n.text), expected) << n.text;
    }
}
