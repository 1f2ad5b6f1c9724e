// The one interpreter of the encoder's descriptor tables, as templates over
// the host: encoder.cpp instantiates it for EncoderHost (any host, through
// its virtual functions) and the assembler for its own final host, whose
// calls the compiler makes directly.
//
// Every routine here is a reduction action of the parser: it reads the
// records of the rule's right side through the host, changes them, and names
// the rule's value. The order of the steps inside each routine is the order
// in which the assembler has always packed an instruction: operands' own
// fields first, the form's fixed fields second, so that a later field wins
// where two overlap.
//
// Layer: machine (README.md).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "encoder.h"
#include "vexa_isa.h"

namespace asm_encoder::interpret {

// Scratch records used by the form actions.
constexpr int kFormScratch = 3;  // record 3 holds the fields of a form without operands

template <class Host>
std::string with_operand_number(Host& host, const char* text) {
  return with_operand(text, host.operand_number());
}

inline bool lookup_map(const ClassField& f, int32_t key, int32_t& value) {
  for (int i = 0; i < f.map_count; ++i) {
    const MapPair& p = kMapPairs[f.map_begin + i];
    if (p.key == key) {
      value = p.value;
      return true;
    }
  }
  value = 0;  // the map operator's value when no key matches
  return false;
}

inline int32_t apply_op(ValueOp op, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  switch (op) {
    case ValueOp::Low8: return static_cast<int32_t>(u & 0xFF);
    case ValueOp::Shift8: return v >> 8;
    case ValueOp::Shift8Low8: return (v >> 8) & 0xFF;
    case ValueOp::Shift16: return v >> 16;
    case ValueOp::Negate: return static_cast<int32_t>(0u - u);
    default: return v;
  }
}

template <class Host>
void add_constant_field(Host& host, Record* record, int first, int last, int32_t value) {
  FieldValue v;
  v.constant = value;
  host.add_pack_action(record, {first, 0}, {last, 0}, v);
}

// Queues a form's fixed fields on the record. A host may instead place them
// among the statement's fields at once when the record has nothing queued
// (place_fixed_fields gives true then): the same fields as the flush that
// follows, as nothing in between looks at the statement's fields. Made part
// of its callers: it runs once per form.
template <class Host>
__attribute__((always_inline)) inline void add_fixed_fields(Host& host, Record* record, uint16_t begin,
                                                            uint16_t count) {
  if constexpr (requires { host.place_fixed_fields(record, begin, count); }) {
    if (host.place_fixed_fields(record, begin, count)) return;
  }
  for (int i = 0; i < count; ++i) {
    const FixedField& f = kFixedFields[begin + i];
    add_constant_field(host, record, f.first, f.last, f.value);
  }
}

// The pack actions of one class on its operand record (made part of the
// class handler: it runs once or twice per operand).
template <class Host>
__attribute__((always_inline)) inline void add_class_fields(Host& host, const ClassDesc& k, Record* record) {
  for (int i = 0; i < k.field_count; ++i) {
    const ClassField& f = kClassFields[k.field_begin + i];
    FieldValue v;
    switch (f.source) {
      case FieldSource::Constant: v.constant = f.constant; break;
      case FieldSource::Code: {
        // A register operand's value is always its code, a constant.
        int32_t code;
        if constexpr (requires { host.constant_code(record); }) code = host.constant_code(record);
        else code = host.constant_value(record).value_or(0);
        v.constant = code;
        if (f.map_count) lookup_map(f, code, v.constant);
        break;
      }
      case FieldSource::ClassCode: {
        int32_t code = host.class_code(record);
        v.constant = code;
        if (f.map_count) lookup_map(f, code, v.constant);
        break;
      }
      case FieldSource::Operand: {
        std::optional<int32_t> value = host.constant_value(record);
        if (value && f.op != ValueOp::Relative) {
          v.constant = apply_op(f.op, *value);
          if (f.map_count) lookup_map(f, v.constant, v.constant);
        } else {
          // Not known yet: the field stays an expression of the operand.
          v.is_constant = false;
          v.op = f.op;
          if (f.map_count) {
            v.map = &kMapPairs[f.map_begin];
            v.map_count = f.map_count;
          }
        }
        break;
      }
    }
    if constexpr (requires { host.add_constant_action(record, f, v.constant); }) {
      if (v.is_constant && !v.map) {
        host.add_constant_action(record, f, v.constant);
        continue;
      }
    }
    host.add_pack_action(record, {f.first, f.first_per_position}, {f.last, f.last_per_position}, v);
  }
}

template <class Host>
void run_class_check(Host& host, const ClassDesc& k, Record* record) {
  if (k.check == ClassCheck::None) return;
  std::optional<int32_t> value = host.constant_value(record);
  if (k.check == ClassCheck::Backend) {
    int32_t code = value.value_or(0);
    if (code < 0 || code > 5) host.asm_error(100, "For backend only");
    return;
  }
  if (!value) {
    // Not known yet (a name defined further on): checked once it is.
    host.defer_check(record, k.check);
    return;
  }
  // Only an absolute offset is known to be out of range; the value as
  // written counts, before a minus form negates it.
  if (k.check == ClassCheck::Offset && !host.is_absolute(record)) return;
  int number = 0;
  if (const char* text = class_check_failure(k.check, *value, &number))
    host.asm_error(number, with_operand_number(host, text));
}

// Where the operand record of a class's rule lies, and where its value comes
// from, by the rule's shape.
template <class Host>
Record* take_operand_record(Host& host, OperandShape shape) {
  switch (shape) {
    case OperandShape::RegisterInParens: return host.stack_value(2);
    case OperandShape::ExprInParens: {
      Record* open = host.stack_value(2);
      host.copy_value(open, host.stack_value(1));
      return open;
    }
    case OperandShape::IndexOffset: {
      Record* reg = host.stack_value(2);
      host.copy_value(reg, host.stack_value(0));
      return reg;
    }
    case OperandShape::IndexInParens: {
      Record* open = host.stack_value(4);
      host.copy_value(open, host.stack_value(1));
      return open;
    }
    default: return host.stack_value(0);
  }
}

template <class Host>
void run_cpu_check(Host& host, const char* message) {
  if (message && host.selected_cpu() < 1) host.asm_error(110, message);
}

template <class Host>
void run_form_check(Host& host, const FormDesc& f, Record* first, Record* second) {
  // Both checks look at the register codes that the operands packed.
  if (f.check == FormCheck::None) return;
  std::optional<int32_t> r = host.constant_value(first);
  if (!r || *r < 0 || *r > 7 || *r == 6) return;
  if (f.check == FormCheck::SameRegister) {
    if (host.constant_value(second) == r) host.asm_error(109, "Instruction not supported by Vexa");
  } else {
    host.asm_error(109, "Address indirection is not supported ");
  }
}

// Made part of the class handler action that runs it (once per operand).
template <class Host>
__attribute__((always_inline)) inline void run_class_handler(Host& host, int class_id) {
  const ClassDesc& k = kClasses[class_id];
  if (k.shape == OperandShape::Combined) {
    Record* record = host.stack_value(0);
    if (k.field_count) {
      // AC_cc and AC_cc_byte2: the condition in the class code becomes a field.
      host.zero_scratch(3);
      add_class_fields(host, k, record);
    }
    host.set_reduction_value(record);
    return;
  }
  Record* record = take_operand_record(host, k.shape);
  host.zero_scratch(4);
  if (!k.keep_code) host.set_class_code(record, k.code);
  host.clear_pending(record);
  add_class_fields(host, k, record);
  run_class_check(host, k, record);
  if (host.counts_metrics()) host.count_metric(1, k.name);
  host.set_reduction_value(record);
}

template <class Host>
void run_class_error(Host& host, int class_id) {
  const ClassDesc& k = kClasses[class_id];
  host.zero_scratch(1);
  Record* dummy = host.scratch(0);
  host.asm_error(1, with_operand_number(host, k.error_text));
  host.set_class_code(dummy, 0);
  host.set_constant_value(dummy, 0);
  host.set_reduction_value(dummy);
}

template <class Host>
void register_code_action(Host& host, int32_t code) {
  host.zero_scratch(1);
  Record* r = host.scratch(0);
  host.set_constant_value(r, code);
  host.set_class_code(r, code);
  host.set_reduction_value(r);
}

template <class Host>
void run_form(Host& host, int form_id) {
  const FormDesc& f = kForms[form_id];
  Record* first = nullptr;
  if (f.operand_count > 0) {
    Record* second = nullptr;
    if (f.operand_count == 2) {
      first = host.stack_value(2);
      second = host.stack_value(0);
    } else {
      first = host.stack_value(0);
    }
    host.zero_scratch(f.cpu_message ? 5 : 3);
    host.apply_pack_actions(first, 0, f.mask);
    if (second) host.apply_pack_actions(second, 1, 0);
    add_fixed_fields(host, first, f.fixed_begin, f.fixed_count);
    run_form_check(host, f, first, second);
    run_cpu_check(host, f.cpu_message);
    host.apply_pack_actions(first, 0, 0);
  } else {
    host.zero_scratch(f.cpu_message ? 5 : 4);
    first = host.scratch(kFormScratch);
    add_fixed_fields(host, first, f.fixed_begin, f.fixed_count);
    run_cpu_check(host, f.cpu_message);
    host.apply_pack_actions(first, 0, 0);
  }
  if (f.code_mark) host.mark_statement_code();
  host.operand_number() = 1;
  // Every form records its instruction, the suffixed forms without operands
  // included, so that a statement's record never inherits the number of the
  // statement before it.
  host.current_instruction() = f.instruction;
  if (*f.text && host.counts_metrics()) host.count_metric(2, f.text);
  switch (f.shape) {
    case FormShape::OperandList:
    case FormShape::SuffixedList:
    case FormShape::EmptyList: host.set_reduction_value(first); break;
    default: break;  // a statement rule leaves no value
  }
}

template <class Host>
void pack_suffix(Host& host, Suffix suffix) {
  Record* list = host.stack_value(0);
  host.zero_scratch(3);
  add_constant_field(host, list, 0, 7, prefix_byte(suffix));
  host.apply_pack_actions(list, 0, 0);
  host.operand_number() = 1;
}

template <class Host>
void end_suffixed_group(Host& host) {
  host.operand_number() = 1;
  host.set_reduction_value(host.stack_value(0));
}

template <class Host>
void pass_top_value(Host& host) {
  host.set_reduction_value(host.stack_value(0));
}

template <class Host>
void run_close_action(Host& host, int close_id) {
  const CloseDesc& c = kCloseActions[close_id];
  Record* list = host.stack_value(0);
  if (c.fixed_count) {
    host.zero_scratch(3);
    add_fixed_fields(host, list, c.fixed_begin, c.fixed_count);
  }
  host.apply_pack_actions(list, 0, 0);
  if (c.code_mark) host.mark_statement_code();
  host.operand_number() = 1;
}

}  // namespace asm_encoder::interpret
