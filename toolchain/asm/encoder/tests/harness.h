// A stand-in for the assembler around the encoder, for tests: a value stack
// of operand records, pack actions, the statement's bit fields with their
// range check, messages and metrics, and a small statement reader that picks
// the form of a source line from the operand classes' own data (operand
// shapes, lookahead and ADL conditions) and then runs the encoder's actions
// in the order the parser reduces them.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "encoder.h"

namespace encoder_test {

// An operand's value: a known integer, or an unresolved name.
struct Value {
  bool known = true;
  int32_t value = 0;
  std::string text;  // the unresolved expression, for display
};

struct Pending {
  asm_encoder::BitPosition first, last;
  asm_encoder::FieldValue field;
  Value operand;
};

struct TestRecord {
  int32_t code = 0;
  Value value;
  std::vector<Pending> pending;  // oldest first
};

struct StatementField {
  int first = 0, width = 0;
  Value value;
};

struct Result {
  bool parsed = false;                // a form was found for the line
  std::string form;                   // its form text (or mnemonic)
  std::string bytes;                  // "DD 46 FD"; "??" for a byte not yet known
  std::vector<std::string> messages;  // "601 Value is out of range for operand 2"
  int current_instruction = -1;
  int operand_number = 1;
};

class TestHost : public asm_encoder::EncoderHost {
 public:
  bool adl = false;
  int cpu = 1;
  std::map<std::string, int> metrics;  // "kind:name" -> count
  std::vector<std::string> messages;
  int operand_number_ = 1;
  int instruction_number_ = -1;
  std::vector<TestRecord> stack;
  std::vector<StatementField> fields;

  // The parser's side: reduce a rule of `length` symbols with `action`.
  template <class F>
  void reduce(int length, F action) {
    reduction_ = nullptr;
    action();
    TestRecord value = reduction_ ? *reduction_ : TestRecord{};
    stack.resize(stack.size() - length);
    stack.push_back(value);
  }
  void push(TestRecord r = {}) { stack.push_back(std::move(r)); }
  // Ends the statement: settles the fields into bytes.
  std::string close_item();

  asm_encoder::Record* stack_value(int from_top) override;
  void set_reduction_value(asm_encoder::Record* record) override;
  asm_encoder::Record* scratch(int index) override;
  void zero_scratch(int count) override;
  int32_t class_code(asm_encoder::Record* record) override;
  void set_class_code(asm_encoder::Record* record, int32_t code) override;
  std::optional<int32_t> constant_value(asm_encoder::Record* record) override;
  bool is_absolute(asm_encoder::Record* record) override;
  void set_constant_value(asm_encoder::Record* record, int32_t value) override;
  void copy_value(asm_encoder::Record* to, asm_encoder::Record* from) override;
  void clear_pending(asm_encoder::Record* record) override;
  void add_pack_action(asm_encoder::Record* record, asm_encoder::BitPosition first, asm_encoder::BitPosition last,
                       const asm_encoder::FieldValue& value) override;
  void apply_pack_actions(asm_encoder::Record* record, int position, int mask) override;
  void asm_error(int number, const std::string& text) override;
  void count_metric(int kind, const std::string& name) override;
  int selected_cpu() override { return cpu; }
  void mark_statement_code() override { ++code_marks; }
  int& operand_number() override { return operand_number_; }
  int& current_instruction() override { return instruction_number_; }

  int code_marks = 0;

 private:
  TestRecord* reduction_ = nullptr;
  TestRecord scratch_[5];
  void add_field(int first, int width, const Value& value);
};

// Assembles one source line (an instruction statement) on the host.
Result assemble(TestHost& host, const std::string& line);

}  // namespace encoder_test
