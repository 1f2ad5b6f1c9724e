// Debug-symbol records: one block of directives per symbol, record layouts,
// function brackets and line numbers, in the assembler's debugger records.
// Records at file scope go out through EMIT; records of a function body
// become DEBUG operations of its operation list, so that they keep their
// place among the instructions through optimisation.
#include <cstring>

#include "context.h"

namespace velmora::cg {

using namespace ir;

namespace {

constexpr int kGuard = 256;

bool is_kind(const IrType* t, int32_t kind) { return t && t->typeKind == kind; }

// A record: a DEBUG operation inside a function, else a line through EMIT.
void record(CgContext& cx, const char* name, std::initializer_list<EmitArg> args, bool alwaysOperation = false) {
  if (cx.scopeLevel > 0 || alwaysOperation) {
    std::string text;
    size_t cursor = 0;
    std::vector<EmitArg> list(args);
    format_directive(cx, text, find_directive(cx, name), list, cursor);
    CgRegister* reg = nullptr;
    if (!list.empty())
      if (CgRegister* const* r = std::get_if<CgRegister*>(&list.back().v)) reg = *r;
    cx.services->gen_debug_op(cx, name, text, reg);
  } else {
    EMIT(cx, name, args);
  }
}

std::string dec(int64_t v) { return std::to_string(v); }

int integer_base(int bits, bool isUnsigned, bool& whole) {
  whole = false;
  if (bits == 1) {
    if (isUnsigned) whole = true;
    return isUnsigned ? 16 : 25;
  }
  int code = bits <= 8 ? 2 : bits <= 16 ? 3 : bits <= 24 ? 4 : 5;
  return isUnsigned ? code + 10 : code;
}

// Array and pointer levels of a type, for the complexity test.
int depth_cost(IrType* t) {
  int cost = 5;
  for (int g = 0; t && g < kGuard; ++g) {
    if (t->typeKind == tk::ARRAY) {
      cost += 3;
      t = t->array_element();
    } else if (t->typeKind == tk::POINTER) {
      cost += 3;
      t = t->pointer_target();
    } else if (t->typeKind == tk::AUX_TYPE) {
      t = t->aux_qualified();
    } else if (t->typeKind == tk::FUNCTION) {
      t = t->function_result();
    } else {
      break;
    }
  }
  return cost;
}

bool chain_holds(IrType* t, uint32_t a, uint32_t b = 0) {
  for (int g = 0; t && g < kGuard; ++g) {
    if (t->typeKind == tk::ARRAY) {
      t = t->array_element();
    } else if (t->typeKind == tk::AUX_TYPE) {
      if (t->aux_attribute() == a || (b && t->aux_attribute() == b)) return true;
      t = t->aux_qualified();
    } else {
      return false;
    }
  }
  return false;
}

bool const_or_const_array(IrType* t) {
  for (int g = 0; t && g < kGuard; ++g) {
    if (t->typeKind == tk::AUX_TYPE) {
      if (t->aux_attribute() == qa::CONST) return true;
      t = t->aux_qualified();
    } else if (t->typeKind == tk::ARRAY) {
      t = t->array_element();
    } else {
      return false;
    }
  }
  return false;
}

}  // namespace

void gen_line_number(CgContext& cx, int32_t line) {
  if (cx.startLine > 0 && line != 0 && line > cx.lastLine) {
    std::string text;
    size_t cursor = 0;
    std::vector<EmitArg> args{EmitArg(line)};
    format_directive(cx, text, find_directive(cx, ".SYM_LINE_NUMBER"), args, cursor);
    cx.services->gen_debug_op(cx, ".SYM_LINE_NUMBER", text, nullptr);
    cx.lastLine = line;
  }
}

void gen_begfunc_record(CgContext& cx, IrSymbol* f) {
  cx.lastLine = 1;
  cx.startLine = cx.line;
  std::string name = f && f->name ? f->name : "";
  std::string label = name;
  if (cx.sw.padBranch && f && (f->flags & (pf::INTERRUPT | pf::INTERRUPT2 | pf::NMI))) label += "+1";
  cx.functionName = f ? f->name : nullptr;
  record(cx, ".SYM_BEGFUNC", {name.empty() ? "" : name.substr(1), dec(cx.startLine), label}, true);
}

void gen_endfunc_record(CgContext& cx) {
  cx.startLine = -1;
  std::string name = cx.functionName ? cx.functionName : "";
  EMIT(cx, ".SYM_ENDFUNC", {name.empty() ? "" : name.substr(1), dec(cx.lastLine), name});
}

int32_t type_code(CgContext& cx, int32_t code, IrType* t, int level) {
  if (level == 0 && depth_cost(t) > 32) {
    diagnostic(cx, 34, 1);
    return 14;
  }
  for (int g = 0; t && g < kGuard; ++g) {
    uint32_t shift = uint32_t(3 * level) & 31;
    switch (t->typeKind) {
      case tk::ARRAY: {
        code |= int32_t(3u << shift);
        int64_t count;
        if (t->array_dynamic()) {
          CgOperand bound{};
          EVALEXP(cx, t->tree, kEvalInteger, bound);
          count = bound.value;
        } else {
          count = int64_t(t->c()) - t->b() + 1;
        }
        record(cx, ".SYM_DIM", {dec(count)});
        t = t->array_element();
        ++level;
        continue;
      }
      case tk::POINTER: {
        IrType* target = t->pointer_target();
        int derived = chain_holds(target, qa::CONST)             ? 6
                      : chain_holds(target, qa::BANK0, qa::NEAR) ? 4
                      : chain_holds(target, qa::BANK1, qa::FAR)  ? 5
                                                                 : 1;
        code |= int32_t(uint32_t(derived) << shift);
        t = target;
        ++level;
        continue;
      }
      case tk::FUNCTION:
        code |= int32_t(2u << shift);
        t = t->function_result();
        ++level;
        continue;
      case tk::AUX_TYPE:
        switch (t->aux_attribute()) {
          case qa::VOID: return int32_t(uint32_t(code) << 5) | 1;
          case qa::CONST:
          case qa::VOLATILE:
          case qa::NEAR:
          case qa::FAR:
          case qa::BANK0:
          case qa::BANK1:
          case qa::REENTRANT:
          case qa::NONREENTRANT: t = t->aux_qualified(); continue;
          default: return code;
        }
      case tk::FORWARD_REF:
        record(cx, ".SYM_TAG", {t->symbol && t->symbol->name ? t->symbol->name : ""});
        return int32_t(uint32_t(code) << 5) | 8;
      case tk::CHARACTER: return int32_t(uint32_t(code) << 5) | 2;
      case tk::FLOAT_POINT: return int32_t(uint32_t(code) << 5) | 6;
      case tk::INTEGER: {
        bool whole;
        int base = integer_base(bits_needed(t->word[1] - t->word[0]), t->a() >= 0, whole);
        return whole ? base : int32_t(uint32_t(code) << 5) | base;
      }
      case tk::FIXED_POINT: {
        int bits = bits_needed(t->word[3] - t->word[2]);
        int base = (bits <= 8 ? 17 : bits <= 16 ? 19 : bits <= 24 ? 21 : 23) + (t->c() >= 0 ? 1 : 0);
        return int32_t(uint32_t(code) << 5) | base;
      }
      case tk::BIT_VECTOR: {
        IrType* b = t->bitvector_base();
        for (int h = 0; is_kind(b, tk::AUX_TYPE) && h < kGuard; ++h) b = b->aux_qualified();
        if (!is_kind(b, tk::INTEGER)) return code;
        bool whole;
        return integer_base(bits_needed(b->word[1] - b->word[0]), b->a() >= 0, whole);
      }
      default: return code;
    }
  }
  return code;
}

void gen_member_records(CgContext& cx, IrType* fields, int scl) {
  for (IrType* p = fields; p;) {
    IrType* field = p->typeKind == tk::PRODUCT ? p->product_item() : p;
    p = p->typeKind == tk::PRODUCT ? p->product_next() : nullptr;
    if (!is_kind(field, tk::FIELD) || !field->symbol) continue;
    IrSymbol* m = field->symbol;
    record(cx, ".SYM_DEF", {m->name ? m->name : ""});
    IrType* base = m->type;
    for (int g = 0; is_kind(base, tk::AUX_TYPE) && g < kGuard; ++g) base = base->aux_qualified();
    if (is_kind(base, tk::BIT_VECTOR)) {
      record(cx, ".SYM_VAL", {dec(int64_t(m->offset) * 8 + m->bitOffset)});
      record(cx, ".SYM_SCL", {dec(18)});
      record(cx, ".SYM_LENGTH", {dec(base->a())});
      record(cx, ".SYM_TYPE", {dec(16)});
    } else {
      record(cx, ".SYM_VAL", {dec(m->offset)});
      record(cx, ".SYM_SCL", {dec(scl)});
      record(cx, ".SYM_TYPE", {dec(type_code(cx, 0, m->type, 0))});
    }
    record(cx, ".SYM_ENDEF", {});
  }
}

void gen_symbol_records(CgContext& cx, IrSymbol* s) {
  if (!s) return;
  const char* name = s->name ? s->name : "";
  const char* afterFirst = *name ? name + 1 : name;
  switch (s->symbolKind) {
    case sk::PROCEDURE:
      cx.scopeLevel = 0;
      cx.functionName = s->name;
      record(cx, ".SYM_DEF", {name}, true);
      record(cx, ".SYM_VAL", {name}, true);
      record(cx, ".SYM_SCL", {dec((s->flags & pf::EXPORT) ? 2 : 3)}, true);
      cx.scopeLevel = 1;
      record(cx, ".SYM_TYPE", {dec(type_code(cx, 2, s->type, 1))});
      record(cx, ".SYM_ENDEF", {});
      return;
    case sk::TYPE: {
      cx.scopeLevel = s->lexicalLevel;
      IrType* t = s->type;
      for (int g = 0; is_kind(t, tk::AUX_TYPE) && g < kGuard; ++g) t = t->aux_qualified();
      if (!is_kind(t, tk::RECORD) || !t->record_fields()) return;
      int32_t unit = cx.spaces[cx.current].unitBits;
      int64_t size = unit ? int64_t(uint32_t(cx.layout.type_bits(t)) / uint32_t(unit)) : 0;
      bool isUnion = t->record_union();
      record(cx, isUnion ? ".SYM_BEGOVL" : ".SYM_BEGREC", {name, dec(size)});
      gen_member_records(cx, t->record_fields(), isUnion ? 11 : 8);
      record(cx, ".SYM_ENDREC", {name});
      return;
    }
    case sk::VARIABLE: {
      if (s->flags & vf::GENERATED) return;
      cx.scopeLevel = s->lexicalLevel;
      if (s->flags & (vf::TEMPORARY | vf::IMPORT)) return;
      int space = is_near_access(cx, typed_operand(s->type)) ? 128 : 64;
      bool always = false;
      auto initialised_class = [&] {
        if (s->flags & vf::INITIALISED) return space + (const_or_const_array(s->type) ? 20 : 5);
        return space + 19;
      };
      if ((s->flags & vf::EXPORT) || (s->staticLevel == 0 && s->lexicalLevel == 0)) {
        record(cx, ".SYM_DEF", {afterFirst});
        record(cx, ".SYM_ALIAS", {name});
        record(cx, ".SYM_SCL", {dec((s->flags & vf::READ_ONLY) ? space + 21 : initialised_class())});
        record(cx, ".SYM_VAL", {name});
      } else if (s->staticLevel == 0) {
        always = true;
        std::string shortName = afterFirst;
        size_t digits = 0;
        while (digits < shortName.size() && std::isdigit(static_cast<unsigned char>(shortName[digits]))) ++digits;
        record(cx, ".SYM_DEF", {shortName.substr(digits)}, true);
        record(cx, ".SYM_ALIAS", {name}, true);
        record(cx, ".SYM_SCL", {dec((s->flags & vf::READ_ONLY) ? 20 : initialised_class())}, true);
        record(cx, ".SYM_VAL", {name}, true);
      } else if (s->flags & vf::OPT_SPEED) {
        record(cx, ".SYM_DEF", {name});
        record(cx, ".SYM_SCL", {dec((s->flags & (vf::IN_PARAMETER | vf::OUT_PARAMETER)) ? 17 : 4)});
        CgRegister* r = s->registerBindings ? s->registerBindings->operand.reg : nullptr;
        record(cx, ".SYM_REG", {register_number(r), r});
      } else {
        // A parameter on the stack is class 9, as one in a register is 17,
        // so the debugger can tell a frame's arguments from its locals.
        record(cx, ".SYM_DEF", {name});
        record(cx, ".SYM_SCL", {dec((s->flags & (vf::IN_PARAMETER | vf::OUT_PARAMETER)) ? 9 : 65)});
        record(cx, ".SYM_VAL", {dec(s->frameOffset)});
      }
      record(cx, ".SYM_TYPE", {dec(type_code(cx, 0, s->type, 0))}, always);
      record(cx, ".SYM_ENDEF", {}, always);
      return;
    }
    default: return;
  }
}

}  // namespace velmora::cg
