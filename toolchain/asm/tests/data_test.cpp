// Constant conversions, escaped strings and the bytes of data statements.
#include <vector>

#include "asm_fixture.h"
#include "constants.h"
#include "data.h"
#include "record_list.h"
#include "segments.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks constant conversion, escape decoding, the bytes of data statements and fraction
// arithmetic by calling the assembler's functions directly instead of assembling source text. The
// emit helper queues values with add_initialiser, has data_statement build a record from them and
// reads that record back as bytes. Error cases are matched in the captured console text; output()
// returns only what is new since its last call, so each check also uses up the messages before it.
class DataTest : public AsmFixture {
 protected:
  // Runs one data statement of `kind` over the values and returns its bytes.
  Bytes emit(int kind, std::vector<ExprRef> values, ExprRef block = {}) {
    for (auto& v : values) add_initialiser(cx_, v, nullptr);
    data_statement(cx_, kind, block ? &block : nullptr);
    // The newest record need not be the data record, so walk back to the nearest one; without any,
    // the result is empty and last_ is null.
    const StatementRecord* r = cx_.last_statement;
    while (r && r->kind != STMT_DATA) r = r->prev_in_segment;
    last_ = r;
    return r ? data_to_bytes(r->data) : Bytes{};
  }
  ExprRef c(int32_t v) { return make_const(v); }
  ExprRef f(const char* text) {
    SoftFloat v;
    float_from_text(text, &v);
    return make_float(v);
  }
  const StatementRecord* last_ = nullptr;
};

TEST_F(DataTest, ConstantConversions) {
  int32_t v;
  // 4294967295 sets all 32 bits, which an int32_t reads as -1.
  convert_decimal(cx_, &v, "4294967295");
  EXPECT_EQ(v, -1);
  convert_decimal(cx_, &v, "1_000_000");
  EXPECT_EQ(v, 1000000);
  EXPECT_EQ(output(), "");
  convert_decimal(cx_, &v, "12345678901");
  EXPECT_NE(output().find("ERROR (520) Decimal Constant overflow"), std::string::npos);
  // 1234567890 alone would fit in 32 bits, but with the suffix D the overflow error is expected.
  convert_decimal(cx_, &v, "1234567890D");
  EXPECT_NE(output().find("ERROR (520) Decimal Constant overflow"), std::string::npos);
  // Ten digits can still exceed 32 bits: 4294967296 is 2^32 and would wrap to 0.
  for (const char* wraps : {"9999999999", "4294967296"}) {
    SCOPED_TRACE(wraps);
    convert_decimal(cx_, &v, wraps);
    EXPECT_NE(output().find("ERROR (520) Decimal Constant overflow"), std::string::npos);
  }
  // Nine digits, but the leading 0 adds nothing, so the value still fits.
  convert_hex(cx_, &v, "0FFFFFFFFH");
  EXPECT_EQ(v, -1);
  EXPECT_EQ(output(), "");
  convert_hex(cx_, &v, "100000000H");
  EXPECT_NE(output().find("ERROR (520) Hex Constant overflow"), std::string::npos);
  // 0xC8 is 200; as a signed char it is 200 - 256 = -56.
  EXPECT_EQ(char_constant("\xC8")->value, -56);
  EXPECT_TRUE(is_hex_with_suffix("BEEFh"));
  EXPECT_FALSE(is_hex_with_suffix("BEEF"));
  EXPECT_FALSE(is_hex_with_suffix("AHX"));
}

TEST_F(DataTest, EscapedStrings) {
  // Unknown or incomplete escapes stay as written. The backslash inside "?\?(" only keeps the C++
  // compiler from seeing a trigraph; the decoder gets two question marks.
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\\x41", "A"},  {"\\101", "A"}, {"\\q", "\\q"},   {"?\?(", "["},      {"a\\nb", "a\nb"}, {"\\\"", "\""},
      {"?\?/n", "\n"}, {"?a", "?a"},   {"?\?z", "?\?z"}, {"\\x4G", "\x04G"}, {"\\xZ", "\\xZ"},  {"x\\", "x\\"},
  };
  for (auto k : cases) EXPECT_EQ(decode_escapes(cx_, k.in), k.out) << k.in;
}

TEST_F(DataTest, BytesOfTheDataDirectives) {
  EXPECT_EQ(emit(DATA_WORD, {c(0x1234)}), (Bytes{0x34, 0x12}));
  EXPECT_EQ(emit(DATA_DBYTE, {c(0x1234)}), (Bytes{0x12, 0x34}));
  EXPECT_EQ(emit(DATA_WORD24, {c(0x123456)}), (Bytes{0x56, 0x34, 0x12}));
  EXPECT_EQ(emit(DATA_LONG, {c(0x12345678)}), (Bytes{0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(emit(DATA_FLOAT, {f("1.0")}), (Bytes{0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(emit(DATA_DOUBLE, {f("1.0")}), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  EXPECT_EQ(emit(DATA_DOUBLE, {c(2)}), (Bytes{0, 0, 0, 0, 0, 0, 0x00, 0x40}));
  // A fraction is scaled by 2^15: 0.5 gives 0x4000, low byte first.
  EXPECT_EQ(emit(DATA_FRACT, {f("0.5")}), (Bytes{0x00, 0x40}));
  EXPECT_EQ(emit(DATA_FRACT, {f("-1.0")}), (Bytes{0x00, 0x80}));
  // 1.0 would scale to 0x8000, the pattern of -1.0, so the largest positive value is expected.
  EXPECT_EQ(emit(DATA_FRACT, {f("1.0")}), (Bytes{0xFF, 0x7F}));
  EXPECT_EQ(emit(DATA_UBFRACT, {f("0.5")}), (Bytes{0x80}));
  // Unlike the signed form, 1.0 does not saturate here: 256 leaves a zero byte.
  EXPECT_EQ(emit(DATA_UBFRACT, {f("1.0")}), (Bytes{0x00}));
  EXPECT_EQ(emit(DATA_BYTE, {c(-1)}), (Bytes{0xFF}));
  EXPECT_EQ(output(), "");
  EXPECT_EQ(cx_.errors, 0);
}

TEST_F(DataTest, MergingRangesAndBlocks) {
  EXPECT_EQ(emit(DATA_BYTE, {c(1), c(2)}), (Bytes{0x01, 0x02}));
  ASSERT_EQ(last_->data.size(), 1u);  // one 16-bit merged constant
  EXPECT_EQ(last_->data[0].size, 16);
  // The first byte takes the high half: 1 * 256 + 2.
  EXPECT_EQ(last_->data[0].value->value, 0x0102);
  uint32_t before = current_seg(cx_).location;
  emit(DATA_BYTE, {c(256)});
  EXPECT_NE(output().find("ERROR (535) Range error"), std::string::npos);
  EXPECT_EQ(current_seg(cx_).location, before + 1);  // still occupies its byte
  before = current_seg(cx_).location;
  Bytes blk = emit(DATA_BYTE, {c(7)}, c(4));
  EXPECT_EQ(current_seg(cx_).location, before + 4);
  EXPECT_EQ(blk.size(), 4u);
  EXPECT_EQ(blk[0], 7);
  ASSERT_EQ(last_->data.size(), 2u);
  EXPECT_FALSE(last_->data[1].value);  // the rest is reserved without a value
  emit(DATA_BYTE, {c(1), c(2), c(3)}, c(2));
  EXPECT_NE(output().find("ERROR (508) Too many initializers for memory allocated"), std::string::npos);
  EXPECT_EQ(emit(DATA_ASCIZ, {make_const(0)}), (Bytes{0, 0}));  // an empty string is one 0 element
  EXPECT_EQ(emit(DATA_ASCII, {string_list_expr(cx_, "AB")}), (Bytes{'A', 'B'}));
  EXPECT_EQ(emit(DATA_FLOAT, {make_symbol_ref(cx_, nullptr)}).size(), 4u);
  EXPECT_NE(output().find("ERROR (515) Illegal relocatable initializer in float directive"), std::string::npos);
  emit(DATA_BYTE, {f("1.5")});
  EXPECT_NE(output().find("ERROR (514) Floating point initializer in scalar directive"), std::string::npos);
}

TEST_F(DataTest, RepeatCounts) {
  ExprRef value = c(9), repeat = c(3);
  add_initialiser(cx_, value, &repeat);
  data_statement(cx_, DATA_BYTE, nullptr);
  // The data record is the one before the newest, the step that emit makes with its loop.
  EXPECT_EQ(data_to_bytes(cx_.last_statement->prev_in_segment->data), (Bytes{9, 9, 9}));
  ExprRef bad = c(0);
  check_repeat(cx_, bad);
  // After the error a count of 1 replaces the 0.
  EXPECT_EQ(bad->value, 1);
  EXPECT_NE(output().find("ERROR (537) Illegal array elements/instances index"), std::string::npos);
}

TEST_F(DataTest, Fractions) {
  EXPECT_EQ(fract_negate(INT32_MIN), INT32_MAX);
  // Unsigned fractions are scaled by 2^32, so this is 0.5 * 0.5 = 0.25; the signed ones below use
  // 2^31.
  EXPECT_EQ(ufract_multiply(0x80000000u, 0x80000000u), 0x40000000u);
  EXPECT_EQ(fract_multiply(0x40000000, 0x40000000), 0x20000000);
  EXPECT_EQ(fract_multiply(-0x40000000, 0x40000000), -0x20000000);
  EXPECT_EQ(ufract_divide(0x40000000u, 0x80000000u), 0x80000000u);
  // 0.5 / 0.25 is 2, outside the fraction range, and 0 is expected.
  EXPECT_EQ(ufract_divide(0x80000000u, 0x40000000u), 0u);
  EXPECT_EQ(fract_to_text(0x40000000, true), "0.5");
  EXPECT_EQ(fract_to_text(INT32_MIN, true), "-1.0");
  // With false the bits are read as unsigned: 0xC0000000 / 2^32 = 0.75, where a signed reading
  // would give -0.5.
  EXPECT_EQ(fract_to_text(int32_t(0xC0000000u), false), "0.75");
  EXPECT_EQ(fract_compare(1, 2), -1);
}

}  // namespace
