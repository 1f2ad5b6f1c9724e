// The constant expression evaluator EVALEXP: the value of an initialiser of
// a static object or the bound of a dynamic array, as an integer, a
// soft-float constant or an address (a symbol and an offset). Address
// arithmetic the code generator cannot finish is handed to the assembler as
// text: the operand's symbol becomes a copy named by the expression. Integer
// arithmetic wraps in 32 bits as on the target; a zero divisor is reported.
#include <cstring>

#include "context.h"

namespace velmora::cg {

using namespace ir;

namespace {

bool is_address(const CgOperand& op) { return op.mode == am::SYMADDR || op.mode == am::ABSADDR; }

// A copy of the operand's symbol, named by the text.
void rename_symbol(CgContext& cx, CgOperand& op, const std::string& name) {
  IrSymbol* copy = cx.pools.make<IrSymbol>(IrPool::Main);
  if (op.symbol) *copy = *op.symbol;
  copy->name = cx.pools.pool_strdup(name.c_str());
  op.symbol = copy;
}

const char* name_of(const CgOperand& op) { return op.symbol && op.symbol->name ? op.symbol->name : ""; }

// Both operands must be integer immediates; reports once when one is not.
void integer_check(CgContext& cx, const CgOperand& left, const CgOperand* right) {
  if (left.mode != am::IMMSCALAR || (right && right->mode != am::IMMSCALAR)) diagnostic(cx, 33, 0);
}

int32_t wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// An operation with the integer check; the result keeps the left operand's mode.
int binary_integer(CgContext& cx, const IrNode* n, CgOperand& r, int operandMode) {
  CgOperand right{};
  int ret = EVALEXP(cx, n->child[0], operandMode, r);
  EVALEXP(cx, n->child[1], operandMode, right);
  integer_check(cx, r, &right);
  int32_t a = r.value, b = right.value;
  switch (n->nodeClass) {
    case nk::MUL: r.value = wrap(int64_t(a) * b); break;
    case nk::DIV:
    case nk::REM:
    case nk::MOD:
      if (b == 0) {
        diagnostic(cx, 24, 0);
        r.value = 0;
      } else if (a == INT32_MIN && b == -1) {
        r.value = n->nodeClass == nk::DIV ? INT32_MIN : 0;
      } else {
        r.value = n->nodeClass == nk::DIV ? a / b : a % b;
      }
      break;
    case nk::AND: r.value = a & b; break;
    case nk::OR: r.value = a | b; break;
    case nk::XOR: r.value = a ^ b; break;
    case nk::SHL: r.value = int32_t(uint32_t(a) << (uint32_t(b) & 31)); break;
    case nk::SHR: r.value = a >> (uint32_t(b) & 31); break;
    default: break;
  }
  return ret;
}

int add_or_subtract(CgContext& cx, const IrNode* n, int mode, CgOperand& r) {
  bool sub = n->nodeClass == nk::SUB;
  CgOperand right{};
  if (mode == kEvalFloat) {
    CgOperand left{};
    EVALEXP(cx, n->child[0], kEvalFloat, left);
    EVALEXP(cx, n->child[1], kEvalFloat, right);
    r = left;
    if (sub) float_subtract(&left.floatValue, &right.floatValue, &r.floatValue);
    else float_add(&left.floatValue, &right.floatValue, &r.floatValue);
    return kEvalFloat;
  }
  int ret = EVALEXP(cx, n->child[0], mode, r);
  EVALEXP(cx, n->child[1], mode, right);
  const char* sep = sub ? "-" : " + ";
  if (is_address(r) && is_address(right)) {
    rename_symbol(cx, r, std::string(name_of(r)) + sep + name_of(right));
    return kEvalInteger;
  }
  if (is_address(r)) {
    rename_symbol(cx, r, std::string(name_of(r)) + sep + std::to_string(right.value));
    return ret;
  }
  if (is_address(right)) {
    if (sub) {
      // A number minus an address has no value the assembler can take.
      diagnostic(cx, 33, 0);
      r.mode = am::IMMSCALAR;
      r.symbol = nullptr;
      return kEvalInteger;
    }
    int32_t left = r.value;
    r = right;
    rename_symbol(cx, r, std::string(name_of(right)) + " + " + std::to_string(left));
    return kEvalAddress;
  }
  integer_check(cx, r, &right);
  r.value = sub ? wrap(int64_t(r.value) - right.value) : wrap(int64_t(r.value) + right.value);
  return ret;
}

void set_float_bool(CgOperand& r, bool holds) { float_from_int(holds ? 1 : 0, &r.floatValue); }

}  // namespace

int EVALEXP(CgContext& cx, const IrNode* n, int mode, CgOperand& r) {
  int32_t unitBits = cx.spaces[cx.current].unitBits;
  int ret = mode;
  IrType* type = nullptr;
  if (!n) internal_error(cx, 2, 3);
  switch (n->nodeClass) {
    case nk::DATUM: {
      const IrDatum* d = n->datum;
      if (!d) internal_error(cx, 2, 3);
      if (int width = string_datum_width(d->datumKind)) {
        int saved = cx.current;
        select_space(cx, sec::STRING_SECT);
        make_local_label(cx, r);
        EMIT(cx, ".DEFINE_LABEL", {r.labelName, &r});
        std::string_view bytes(d->chars ? d->chars : "", size_t(d->length) * unsigned(width));
        EMIT(cx, width == 2 ? ".DEFINE_WSTRING" : ".DEFINE_STRING", {EmitArg::bytes(bytes)});
        cx.current = saved;
        type = width == 2 ? cx.uint16_pointer_type : cx.char_pointer_type;
        ret = kEvalAddress;
      } else if (d->datumKind == dk::IDENTIFIER) {
        IrSymbol* s = d->symbol;
        if (!s) internal_error(cx, 2, 3);
        if (s->symbolKind == sk::MEMBER) {
          r.mode = am::IMMSCALAR;
          r.value = s->offset;
          type = s->type;
          ret = kEvalInteger;
        } else {
          r.mode = am::ABSADDR;
          r.symbol = s;
          r.value = 0;
          type = s->type;
          if (s->symbolKind == sk::VARIABLE && (s->flags & vf::IMPORT) && s->name)
            if (ImportEntry* e = cx.find_import_entry(s->name)) e->referenced = true;
          ret = kEvalAddress;
        }
      } else if (d->datumKind == dk::INTEGER || d->datumKind == dk::FLOAT) {
        if (mode == kEvalFloat) {
          if (d->datumKind == dk::FLOAT) r.floatValue = d->floatValue;
          else float_from_int(d->intValue, &r.floatValue);
          r.mode = am::FLOAT_IMM;
          type = cx.double_type;
          ret = kEvalFloat;
        } else {
          if (d->datumKind == dk::FLOAT) float_to_int_rounded(&d->floatValue, &r.value);
          else r.value = d->intValue;
          r.mode = am::IMMSCALAR;
          type = cx.int32_type;
          ret = kEvalInteger;
        }
      } else {
        std::fprintf(cx.console, "\n***** EVALEXP -- Unexpected op type: %d *****\n", n->nodeClass);
        cg_exit(cx, -1);
      }
      break;
    }
    case nk::SIZEOF: {
      int32_t bits = cx.layout.type_bits(n->type);
      int32_t size = unitBits ? bits / unitBits : 0;
      r.mode = am::IMMSCALAR;
      r.value = size;
      if (mode == kEvalFloat) float_from_int(size, &r.floatValue);
      type = cx.int32_type;
      break;
    }
    case nk::CONVERT: {
      CgOperand inner{};
      ret = EVALEXP(cx, n->child[0], mode, inner);
      r = inner;
      type = n->type;
      break;
    }
    case nk::ADDRESS:
      EVALEXP(cx, n->child[0], mode, r);
      if (r.mode != am::IMMSCALAR) r.mode = am::SYMADDR;
      type = cx.char_pointer_type;
      ret = kEvalAddress;
      break;
    case nk::DEREFERENCE:
      EVALEXP(cx, n->child[0], mode, r);
      type = cx.char_pointer_type;
      ret = kEvalAddress;
      break;
    case nk::ADD:
    case nk::REF:
    case nk::SUB:
      ret = add_or_subtract(cx, n, mode, r);
      type = r.type;
      break;
    case nk::MUL:
    case nk::DIV:
      if (mode == kEvalFloat) {
        CgOperand right{};
        EVALEXP(cx, n->child[0], kEvalFloat, r);
        EVALEXP(cx, n->child[1], kEvalFloat, right);
        SoftFloat a = r.floatValue;
        if (n->nodeClass == nk::MUL) float_multiply(&a, &right.floatValue, &r.floatValue);
        else float_divide(&a, &right.floatValue, &r.floatValue);
        type = r.type;
        break;
      }
      ret = binary_integer(cx, n, r, kEvalInteger);
      type = r.type;
      break;
    case nk::REM:
    case nk::MOD:
    case nk::SHR:
      ret = binary_integer(cx, n, r, kEvalInteger);
      type = r.type;
      break;
    case nk::AND:
    case nk::OR:
    case nk::XOR:
    case nk::SHL:
      ret = binary_integer(cx, n, r, mode == kEvalFloat ? kEvalInteger : mode);
      type = r.type;
      break;
    case nk::EQ:
    case nk::NEQ:
    case nk::LT:
    case nk::LEQ:
    case nk::GT:
    case nk::GEQ: {
      CgOperand right{};
      if (mode == kEvalInteger) {
        EVALEXP(cx, n->child[0], kEvalInteger, r);
        EVALEXP(cx, n->child[1], kEvalInteger, right);
        integer_check(cx, r, &right);
        int32_t a = r.value, b = right.value;
        bool holds = n->nodeClass == nk::EQ    ? a == b
                     : n->nodeClass == nk::NEQ ? a != b
                     : n->nodeClass == nk::LT  ? a < b
                     : n->nodeClass == nk::LEQ ? a <= b
                     : n->nodeClass == nk::GT  ? a > b
                                               : a >= b;
        r.value = holds ? 1 : 0;
      } else {
        EVALEXP(cx, n->child[0], kEvalFloat, r);
        EVALEXP(cx, n->child[1], kEvalFloat, right);
        int c = float_compare(&r.floatValue, &right.floatValue);
        bool holds = n->nodeClass == nk::EQ    ? c == 0
                     : n->nodeClass == nk::NEQ ? c != 0
                     : n->nodeClass == nk::LT  ? c < 0
                     : n->nodeClass == nk::LEQ ? c <= 0
                     : n->nodeClass == nk::GT  ? c > 0
                                               : c >= 0;
        set_float_bool(r, holds);
        ret = kEvalFloat;
      }
      type = r.type;
      break;
    }
    case nk::NEGATE:
      if (mode == kEvalInteger) {
        EVALEXP(cx, n->child[0], kEvalInteger, r);
        integer_check(cx, r, nullptr);
        r.value = wrap(-int64_t(r.value));
      } else {
        EVALEXP(cx, n->child[0], kEvalFloat, r);
        SoftFloat v = r.floatValue;
        float_negate(&v, &r.floatValue);
        ret = kEvalFloat;
      }
      type = r.type;
      break;
    case nk::COMP:
      EVALEXP(cx, n->child[0], kEvalInteger, r);
      integer_check(cx, r, nullptr);
      r.value = ~r.value;
      if (mode != kEvalInteger) float_from_int(r.value, &r.floatValue);
      type = r.type;
      break;
    default:
      std::fprintf(cx.console, "\n***** EVALEXP -- Unexpected op type: %d *****\n", n->nodeClass);
      cg_exit(cx, -1);
  }
  r.isOperand = 1;
  r.type = type;
  return ret;
}

}  // namespace velmora::cg
