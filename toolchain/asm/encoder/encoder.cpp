// The encoder's entry points for any host (see encoder.h): the interpreter
// of interpreter.h run through EncoderHost's virtual functions, and the
// look-ups.
//
// Layer: machine (README.md).
#include "encoder.h"

#include <string>

#include "interpreter.h"

namespace asm_encoder {

// Indexed by the Suffix values in their declared order, so kLIS (3) gives 0x49 and kNoSuffix gives
// 0. There is no bounds check: a new suffix needs its entry here as well.
uint8_t prefix_byte(Suffix suffix) {
  static const uint8_t kPrefix[] = {0, 0x5B, 0x52, 0x49, 0x40};
  return kPrefix[suffix];
}

// These entry points pass straight on to the routines of the same name in interpreter.h. The
// interpret:: qualifier is needed: without it the call would find this function again and recurse.
void run_class_handler(EncoderHost& host, int class_id) { interpret::run_class_handler(host, class_id); }
void run_class_error(EncoderHost& host, int class_id) { interpret::run_class_error(host, class_id); }
void register_code_action(EncoderHost& host, int32_t code) { interpret::register_code_action(host, code); }
void run_form(EncoderHost& host, int form_id) { interpret::run_form(host, form_id); }
void pack_suffix(EncoderHost& host, Suffix suffix) { interpret::pack_suffix(host, suffix); }
void pack_suffix_lil(EncoderHost& host) { pack_suffix(host, kLIL); }
void pack_suffix_sil(EncoderHost& host) { pack_suffix(host, kSIL); }
void pack_suffix_lis(EncoderHost& host) { pack_suffix(host, kLIS); }
void pack_suffix_sis(EncoderHost& host) { pack_suffix(host, kSIS); }
void end_suffixed_group(EncoderHost& host) { interpret::end_suffixed_group(host); }
void pass_top_value(EncoderHost& host) { interpret::pass_top_value(host); }
void run_close_action(EncoderHost& host, int close_id) { interpret::run_close_action(host, close_id); }
void close_instruction(EncoderHost& host) { run_close_action(host, 0); }

// Writes *number only when the check fails, so callers must look at the returned text first. The
// text still holds its %d, which with_operand fills in.
const char* class_check_failure(ClassCheck check, int32_t v, int* number) {
  switch (check) {
    case ClassCheck::Byte:
      if (vexa_isa::fits_byte(v)) return nullptr;
      *number = 101;
      return "Value is out of range for operand %d";
    case ClassCheck::Bit:
      if (vexa_isa::is_bit_number(v)) return nullptr;
      *number = 102;
      return "Bit number number is out of range [0..7] in operand %d";
    case ClassCheck::Restart:
      if (vexa_isa::is_restart_vector(v)) return nullptr;
      *number = 103;
      return "Invalid operand to RST";
    case ClassCheck::InterruptMode:
      if (vexa_isa::is_interrupt_mode(v)) return nullptr;
      *number = 102;
      return "Operand %d must be 0, 1, or 2";
    case ClassCheck::Offset:
      if (vexa_isa::fits_displacement(v)) return nullptr;
      *number = 102;
      return "Offset in operand %d is out of range";
    // None and Backend have no range test here and count as passed.
    default: return nullptr;
  }
}

// Copies the text and swaps each %d for the number, so "Operand %d must be 0, 1, or 2" with 2
// begins "Operand 2". A percent sign before anything else is kept. The text must not be null.
std::string with_operand(const char* text, int operand) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '%' && p[1] == 'd') {
      out += std::to_string(operand);
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

int find_class(std::string_view name) {
  for (int i = 0; i < kClassCount; ++i)
    if (name == kClasses[i].name) return i;
  return -1;
}

// Forms without a text share the empty string, so a look-up by text cannot tell them apart; the
// first one in the table is returned.
int find_form(std::string_view form_text) {
  for (int i = 0; i < kFormCount; ++i)
    if (form_text == kForms[i].text) return i;
  return -1;
}

int find_close_action(std::string_view mnemonic) {
  // Starts at 1 because entry 0 is the general close_instruction, which is also the fallback. The
  // result is thus a valid id for run_close_action even for an unknown mnemonic.
  for (int i = 1; i < kCloseActionCount; ++i)
    if (mnemonic == kCloseActions[i].mnemonic) return i;
  return 0;
}

// The comparison is exact, including case, and the mnemonic must carry its suffix if it has one.
// Unlike find_close_action it can return -1, so test the result before using it as an index.
int find_instruction(std::string_view mnemonic) {
  for (int i = 0; i < kInstructionCount; ++i)
    if (mnemonic == instruction_table[i].mnemonic) return i;
  return -1;
}

}  // namespace asm_encoder
