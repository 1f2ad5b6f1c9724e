// Message numbering, counting and the console formats, and the small value
// utilities.
#include "asm_fixture.h"
#include "constants.h"
#include "data.h"
#include "messages.h"
#include "record_list.h"
#include "segments.h"
#include "source.h"
#include "symbols.h"
#include "values.h"

#include <filesystem>
#include <fstream>

namespace {

// Each test drives the assembler context directly and compares the exact console text. Message
// functions take a base number and the console shows it plus 500, so 86 appears as 586. The
// output() helper hands back only what was written since its previous call, so the order of the
// checks matters. The counters in cx_ keep accumulating within a test, and later expectations
// build on earlier ones.
class MessagesTest : public AsmFixture {};

TEST_F(MessagesTest, CountingAndVisibility) {
  asm_warning(cx_, 86, "counted %d", 1);
  EXPECT_EQ(output(), "WARNING (586) counted 1\n");
  EXPECT_EQ(cx_.warnings, 1);
  asm_warning(cx_, 206, "shown, not counted");
  EXPECT_EQ(output(), "WARNING (706) shown, not counted\n");
  EXPECT_EQ(cx_.warnings, 1);
  // Turning warnings off silences asm_warning but still counts it, while statement_warning prints
  // regardless of the setting.
  cx_.settings.warn = false;
  asm_warning(cx_, 86, "hidden");
  EXPECT_EQ(output(), "");
  EXPECT_EQ(cx_.warnings, 2);
  statement_warning(cx_, 6, "always shown");
  EXPECT_EQ(cx_.warnings, 3);
  EXPECT_NE(output().find("WARNING (506) always shown"), std::string::npos);
  // Warnings leave object output enabled; the first error switches it off.
  EXPECT_TRUE(cx_.settings.genobj);
  asm_error(cx_, 1, "Syntax Error");
  EXPECT_EQ(output(), "ERROR (501) Syntax Error\n");
  EXPECT_EQ(cx_.errors, 1);
  EXPECT_FALSE(cx_.settings.genobj);
  EXPECT_FALSE(cx_.settings.debug);
}

// A warning number the warning directives promote to an error.
int promote_86(AsmContext&, int shown, const void*) { return shown == 586 ? WARN_ERROR : WARN_REPORT; }

TEST_F(MessagesTest, PromotedWarningAndStatementMessages) {
  // The hook is given the shown number, which is why promote_86 compares with 586 although the
  // call passes 86.
  cx_.warning_state = &promote_86;
  asm_warning(cx_, 86, "promoted");
  EXPECT_EQ(output(), "ERROR (586) promoted\n");
  EXPECT_EQ(cx_.errors, 1);
  StatementRecord* r = append_statement(cx_, STMT_ITEM);
  r->line = 42;
  // statement_error takes its line from message_statement. The "Line: 42" prefix goes to the
  // console only; the copy stored on the record lacks it.
  cx_.message_statement = r;
  statement_error(cx_, 35, "Range error");
  EXPECT_EQ(output(), "Line: 42 ERROR (535) Range error\n");
  ASSERT_EQ(r->messages.size(), 1u);
  EXPECT_EQ(r->messages[0], "ERROR (535) Range error\n");
}

TEST_F(MessagesTest, SourceLineEchoedOnceAndIncludeAnnounced) {
  namespace fs = std::filesystem;
  // The process id in the name keeps concurrent runs out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("asm_messages_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A CR LF source line is echoed with a plain LF, like any other.
  std::ofstream(dir / "main.asm") << "first\r\n";
  std::ofstream(dir / "inc.asm") << "inner\n";
  ASSERT_TRUE(open_source_file(cx_, (dir / "main.asm").string(), true));
  ASSERT_TRUE(read_source_line(cx_));
  asm_error(cx_, 1, "one");
  asm_error(cx_, 1, "two");
  EXPECT_EQ(output(), "    1\tfirst\nERROR (501) one\nERROR (501) two\n");
  ASSERT_TRUE(open_source_file(cx_, (dir / "inc.asm").string(), true));
  ASSERT_TRUE(read_source_line(cx_));
  asm_warning(cx_, 86, "inside");
  std::string name = (dir / "inc.asm").string();
  // The file banner comes once before the echoed source line and again before the message itself.
  EXPECT_EQ(output(),
            "----- File: " + name + " -----\n    1\tinner\n----- File: " + name + " -----\nWARNING (586) inside\n");
  // The message is attached to the line for the listing.
  EXPECT_EQ(cx_.last_statement->kind, STMT_MESSAGE);
  EXPECT_EQ(cx_.last_statement->text, "WARNING (586) inside\n");
  fs::remove_all(dir);
}

TEST_F(MessagesTest, FatalTextsAndLibraryHooks) {
  EXPECT_THROW(asm_fatal(cx_, "Out of memory\n"), AsmExit);
  EXPECT_EQ(output(), "Out of memory\n");
  EXPECT_EQ(cx_.errors, 0);
  // Text is held back until a newline arrives, and the backspace removes the "c", so the two calls
  // together print "abde".
  library_print(cx_, "abc\bd");
  EXPECT_EQ(output(), "");
  library_print(cx_, "e\n");
  EXPECT_EQ(output(), "abde\n");
  try {
    library_exit(cx_, 7);
    FAIL();
  } catch (const AsmExit& e) {
    EXPECT_EQ(e.code, 7);
  }
}

TEST_F(MessagesTest, ValueUtilities) {
  EXPECT_EQ(binary_constant_value(cx_, "101b"), 5);
  // Leading zeros do not count towards the width: 41 digits still give 1, whereas a 1 followed by
  // 32 zeros needs 33 bits and overflows.
  EXPECT_EQ(binary_constant_value(cx_, std::string(40, '0') + "1B"), 1);
  EXPECT_EQ(cx_.errors, 0);
  binary_constant_value(cx_, "1" + std::string(32, '0') + "b");
  EXPECT_NE(output().find("ERROR (520) Binary constant overflow"), std::string::npos);
  int errors = cx_.errors;
  // An 8-bit field accepts -256 to 255, so one step beyond either end is an error.
  check_field_range(cx_, make_const(-256).get(), 8);
  check_field_range(cx_, make_const(255).get(), 8);
  EXPECT_EQ(cx_.errors, errors);
  check_field_range(cx_, make_const(256).get(), 8);
  check_field_range(cx_, make_const(-257).get(), 8);
  EXPECT_EQ(cx_.errors, errors + 2);
  EXPECT_TRUE(constant_in_range(make_const(5).get(), 0, 7));
  SymbolEntry* l = sym_add(cx_, "lbl", SYM_LABEL);
  // A symbol reference is not a constant, so the answer is false whatever the range.
  EXPECT_FALSE(constant_in_range(make_symbol_ref(cx_, l).get(), 0, 7));
  EXPECT_EQ(float_word_to_ieee(kSingleOne), 0x3F800000u);
  ExprRef s = string_to_expression(cx_, "AB");
  EXPECT_EQ(expression_text(cx_, s.get()), "$41,$42");
}

}  // namespace
