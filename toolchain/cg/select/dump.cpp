// Operations as text, one line each: the operation's name and its operands,
// destination first. What the selection tests compare with their golden
// files, and what a trace of the selection prints.
#include "select.h"

namespace velmora::cg {

namespace {

// A null register or one without a name gives "?", so a half-built operand can still be printed.
std::string register_text(const CgRegister* r) { return r && r->name ? r->name : "?"; }

// Zero gives no text; a positive value needs its plus added, while to_string already brings the
// minus: 5 gives "+5", -3 gives "-3".
std::string offset_text(int32_t v) {
  if (v == 0) return "";
  return (v > 0 ? "+" : "") + std::to_string(v);
}

std::string symbol_text(const CgOperandImage& o) { return o.symbol && o.symbol->name ? o.symbol->name : ""; }

}  // namespace

std::string operand_dump(const CgOperandImage& o) {
  // The bit-field mark is cleared only in this copy, so the switch sees the plain mode and the
  // test of o.mode after it still finds the mark.
  uint32_t mode = o.mode & ~am::BITFIELD;
  // The displacement-size and scaled-index marks of address arithmetic.
  if (mode != am::SYMADDR && mode != am::ABSADDR && mode != am::SYM_PLUS_REG) mode &= ~(0xC000u | 0x80u);
  std::string text;
  switch (mode) {
    case 0: text = "-"; break;
    case am::REGDIR: text = register_text(o.reg); break;
    case am::REGIND: text = "[" + register_text(o.reg) + "]"; break;
    case am::IMMSCALAR: text = "#" + std::to_string(o.value); break;
    case am::REG_PLUS: text = register_text(o.reg) + offset_text(o.value); break;
    case am::INDEXED: text = "[" + register_text(o.reg) + offset_text(o.value) + "]"; break;
    case am::FLOAT_IMM: {
      char buffer[40];
      text = std::string("#") + float_to_text(&o.floatValue, buffer);
      break;
    }
    case am::SYMADDR: text = "&" + symbol_text(o) + offset_text(o.value); break;
    case am::ABSADDR:
      // Without a symbol the bare number is printed, so address 0 reads "[0]"; offset_text would
      // leave the brackets empty.
      text = "[" + (o.symbol ? symbol_text(o) + offset_text(o.value) : std::to_string(o.value)) + "]";
      break;
    case am::SYM_PLUS_REG: text = "[" + register_text(o.reg) + "+" + symbol_text(o) + offset_text(o.value) + "]"; break;
    default: {
      char buffer[16];
      // Prints the mode as it came, including the marks cleared above for the switch.
      std::snprintf(buffer, sizeof buffer, "%08X", o.mode);
      text = std::string("<") + buffer + ">";
    }
  }
  // Offset first, then width: offset 3 and width 5 add "{3:5}".
  if (o.mode & am::BITFIELD) text += "{" + std::to_string(o.bitOffset) + ":" + std::to_string(o.bitWidth) + "}";
  return text;
}

std::string operation_dump(const CgOperation& op) {
  std::string line = op.descriptor && op.descriptor->name ? op.descriptor->name : std::to_string(op.number);
  if (op.number == opn::ASM || op.number == opn::DEBUG) {
    // Trailing newlines go because operations_dump ends each operation with its own; newlines
    // inside the text stay.
    std::string text = op.text;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return line + " " + text;
  }
  const char* separator = " ";
  for (size_t i = 0; i < 4; ++i) {
    const CgOperand* o = op.operands[i];
    // An absent operand leaves no gap, and the separator stays a space until one is printed.
    if (!o) continue;
    // The bit-field operations keep their offset and width as numbers.
    line += separator + (op::is_bitfield(op.number) && i >= 2 ? "#" + std::to_string(o->value) : operand_dump(*o));
    separator = ", ";
  }
  if (op.number == opn::IRETURN) line += " #" + std::to_string(op.integer);
  return line;
}

// Follows the next links from head; a null head gives an empty string.
std::string operations_dump(const CgOperation* head) {
  std::string text;
  for (const CgOperation* o = head; o; o = o->next) text += operation_dump(*o) + "\n";
  return text;
}

}  // namespace velmora::cg
