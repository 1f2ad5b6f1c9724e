// The linearizer: the token source of the selection parser.
//
// Each time the parser's token list runs dry it takes the next statement
// node of the intermediate file and appends that statement's tokens: the
// nodes of its expression tree in prefix order (an assignment's source
// before its destination), each leaf an operand, then END_OF_STATEMENT.
// Declarations produce no tokens but are handled as they come: a procedure
// opens a function (entry label, frame, register parameters), static data
// goes to the data writer, frame variables get their slots or registers.
// Inline assembly and option nodes bypass the parser.
#include <cstring>

#include "select.h"

namespace velmora::cg {

using namespace ir;

namespace {

const char* dollars_to_underscores(CgContext& cx, const char* name) {
  if (!name || !std::strchr(name, '$')) return name;
  char* copy = cx.pools.pool_strdup(name);
  for (char* p = copy; *p; ++p)
    if (*p == '$') *p = '_';
  return copy;
}

void advance(CgSelector& s, IrNode* statement) { s.node = statement ? statement->next : nullptr; }

bool in_function_variables(CgContext& cx, IrSymbol* v) {
  for (IrSymbol* f : cx.functionVariables)
    if (f == v) return true;
  return false;
}

// --- declarations

void open_procedure(CgSelector& s, IrSymbol* p) {
  CgContext& cx = s.cx;
  ++s.procedureCount;
  cx.functionVariables.clear();
  cx.framePadding.clear();
  cx.frameVolatile.clear();
  if (cx.sw.watch) std::fprintf(cx.console, "----- %s\n", p->name ? p->name : "");
  refresh_register_classes(cx);
  std::memset(s.parameterRegisters, 0, sizeof s.parameterRegisters);
  select_space(cx, sec::CODE_SECT);
  s.procedure = p;
  s.procedureName = p->name;
  s.staticsBefore = cx.staticVariables.size();
  s.padBranch = cx.sw.padBranch;
  CgOperand* entry = new_operand(cx, am::SYMADDR);
  entry->symbol = p;
  if (p->flags & pf::EXPORT) EMIT(cx, ".EXPORT", {p->name});
  else mark_import_defined(s, *entry);
  gen_op(cx, opn::LABEL, {entry});
  s.localOffset = 0;
  s.temporaryArea = 0;
  IrType* result = past_qualifiers(p->type);
  s.parameterOffset = is_kind(result, tk::RECORD) || is_kind(result, tk::FORWARD_REF) ? 9 : 6;
}

// A compiler temporary of a scalar type lives in pseudo registers of the
// first class that takes it; false when no class does. A pointer temporary
// takes a register pair only when the optimiser asked for one (OPT_SPEED):
// it does so where a walked pointer has the pairs to itself, while a pointer
// in a function full of calls and helpers would be spilled and reloaded
// around each of them at more cost than its frame slot.
bool place_in_registers(CgSelector& s, IrSymbol* v) {
  CgContext& cx = s.cx;
  if (is_kind(v->type, tk::POINTER) && !(v->flags & vf::OPT_SPEED)) return false;
  IrType* t = past_qualifiers(v->type);
  if (!is_kind(t, tk::INTEGER) && !is_kind(t, tk::FIXED_POINT) && !is_kind(t, tk::FLOAT_POINT) &&
      !is_kind(t, tk::POINTER))
    return false;
  CgRegisterClass* c = register_class_for_type(cx, kLocalStorage, v->type, nullptr, 1);
  if (!c) return false;
  bind_register_variable(cx, v, c);
  v->flags |= vf::OPT_SPEED;
  return true;
}

void place_local(CgSelector& s, IrSymbol* v) {
  CgContext& cx = s.cx;
  const bool temporary = (v->flags & (vf::TEMPORARY | vf::GENERATED)) == (vf::TEMPORARY | vf::GENERATED);
  if (temporary && place_in_registers(s, v)) return;
  int32_t size =
      cx.layout.type_bits(v->type) / unit_bits(cx, {sec::DATA_SECT, sec::NEAR_DATA_SECT, sec::FAR_DATA_SECT});
  if (size < 1) size = 1;
  const int32_t taken = place_in_frame(s, v, size);
  if (temporary) s.temporaryArea += taken;
}

}  // namespace

int32_t place_in_frame(CgSelector& s, IrSymbol* v, int32_t size, bool pad) {
  CgContext& cx = s.cx;
  // A 16-bit scalar gets a third byte above it, so that it is stored with
  // one LD (IX+d),rr rather than a byte at a time: three bytes of code
  // fewer a store for one of stack. Debug builds keep the frame packed.
  const bool padded = pad && size == 2 && !cx.sw.debug && is_int16_type(typed_operand(v->type));
  s.localOffset -= padded ? 3 : size;
  v->frameOffset = s.localOffset;
  if (padded) cx.framePadding.push_back(v->frameOffset + 2);
  if (is_volatile_type(v->type)) cx.frameVolatile.emplace_back(v->frameOffset, v->frameOffset + size);
  return padded ? 3 : size;
}

namespace {

void place_parameter(CgSelector& s, IrSymbol* v) {
  CgContext& cx = s.cx;
  if (bind_parameter(s, v)) return;
  v->frameOffset = s.parameterOffset;
  const int32_t unit = unit_bits(cx, {sec::NEAR_DATA_SECT, sec::FAR_DATA_SECT, sec::DATA_SECT});
  int32_t bits = cx.layout.type_bits(v->type);
  if (bits < unit) bits = unit;
  int32_t size = bits / unit;
  CgOperand value = typed_operand(v->type);
  if (is_int8_type(value)) size += 2;
  else if (is_int16_type(value)) size += 1;
  else if (is_int32_type(value) || is_float_type(value)) size += 2;
  // Each parameter takes whole 3-byte stack words.
  if (size % 3 == 1) size += 2;
  else if (size % 3 == 2) size += 1;
  for (int32_t at = bits / unit; at < size; ++at) cx.framePadding.push_back(v->frameOffset + at);
  if (is_volatile_type(v->type)) cx.frameVolatile.emplace_back(v->frameOffset, v->frameOffset + size);
  s.parameterOffset += size;
}

void declaration(CgSelector& s, IrNode* node) {
  CgContext& cx = s.cx;
  IrSymbol* v = handle_declaration(cx, node);
  if (!v) return;
  if (v->symbolKind == sk::PROCEDURE) {
    open_procedure(s, v);
    if (cx.sw.debug) {
      select_space(cx, sec::CODE_SECT);
      gen_symbol_records(cx, v);
      gen_begfunc_record(cx, v);
    }
    return;
  }
  // A variable in the current function's frame.
  if (v->flags & (vf::IN_PARAMETER | vf::OUT_PARAMETER)) place_parameter(s, v);
  else place_local(s, v);
  if (cx.sw.debug) gen_symbol_records(cx, v);
  cx.functionVariables.insert(cx.functionVariables.begin(), v);
}

// --- expression trees

CgOperand* identifier_operand(CgSelector& s, IrSymbol* sym, IrNode* datum, IrNode* parent, int* token) {
  CgContext& cx = s.cx;
  *token = nk::DATUM;
  switch (sym->symbolKind) {
    case sk::MEMBER: {
      CgOperand* op = new_operand(cx, 0);
      make_int_immediate(cx, *op, sym->offset);
      IrType* t = sym->type;
      if (is_kind(past_qualifiers(t), tk::BIT_VECTOR)) {
        IrType* vector = past_qualifiers(t);
        op->mode |= am::BITFIELD;
        op->bitWidth = vector->a();
        op->bitOffset = sym->bitOffset;
        op->type = vector->bitvector_base();
      } else {
        op->type = t;
      }
      op->opFlags |= 0x100;
      return op;
    }
    case sk::LABEL: {
      CgOperand* op = new_operand(cx, am::SYMADDR);
      op->symbol = sym;
      *token = CgSelector::LABEL;
      return op;
    }
    case sk::PROCEDURE: {
      CgOperand* op = new_operand(cx, am::SYMADDR);
      op->symbol = sym;
      IrType* f = cx.pools.make<IrType>(IrPool::Main);
      f->typeKind = tk::FUNCTION;
      f->ref[1] = sym->type;
      op->type = f;
      return op;
    }
    case sk::VARIABLE: break;
    default: return nullptr;
  }
  IrType* type = sym->type;
  if (is_kind(type, tk::FORWARD_REF)) type = resolve_forward(type);
  if (!in_function_variables(cx, sym)) {
    cx.functionVariables.insert(cx.functionVariables.begin(), sym);
    sym->registerBindings = nullptr;
  }
  if (sym->registerBindings) {
    CgOperand* op = new_operand(cx, 0);
    static_cast<CgOperandImage&>(*op) = sym->registerBindings->operand;
    op->isOperand = 1;
    op->type = type;
    return op;
  }
  if (sym->staticLevel == 0) {
    CgOperand* op = new_operand(cx, is_kind(type, tk::FUNCTION) ? am::SYMADDR : am::ABSADDR);
    op->symbol = sym;
    op->type = type;
    return op;
  }
  // A frame variable: memory at IX plus its offset, through the REF rule.
  cx.ref_node->child[1] = datum;
  cx.ref_node->nextUse = parent ? parent->nextUse : 0;
  append_token(s, nk::REF, 2, cx.ref_node, nullptr);
  for (int32_t l = 1; l < sym->staticLevel; ++l) append_token(s, nk::DEREFERENCE, 1, cx.begin_node, nullptr);
  CgOperand* frame = new_operand(cx, am::REGDIR);
  *frame = cx.registerOperands[reg::IX];
  frame->isOperand = 1;
  IrType* array = cx.pools.make<IrType>(IrPool::Main);
  array->typeKind = tk::ARRAY;
  array->ref[3] = type;
  frame->type = array;
  append_token(s, nk::DATUM, 0, nullptr, frame);
  CgOperand* offset = new_operand(cx, 0);
  make_int_immediate(cx, *offset, sym->frameOffset);
  return offset;
}

void datum(CgSelector& s, IrNode* node, IrNode* parent) {
  CgContext& cx = s.cx;
  const IrDatum* d = node->datum;
  if (!d) return;
  int token = nk::DATUM;
  CgOperand* op = nullptr;
  if (d->datumKind == dk::INTEGER) {
    op = new_operand(cx, 0);
    make_int_immediate(cx, *op, d->intValue);
  } else if (d->datumKind == dk::FLOAT) {
    op = new_operand(cx, 0);
    make_float_constant(cx, *op, d->floatValue.w[0], d->floatValue.w[1]);
  } else if (d->datumKind == dk::STRING || d->datumKind == dk::WIDE_STRING) {
    const bool wide = d->datumKind == dk::WIDE_STRING;
    op = new_operand(cx, 0);
    make_local_label(cx, *op);
    op->mode = am::ABSADDR;
    op->opFlags &= ~0x600u;
    select_space(cx, sec::STRING_SECT);
    EMIT(cx, ".ALIGN", {1});
    EMIT(cx, ".DEFINE_LABEL", {op->labelName, op});
    std::string_view bytes(d->chars ? d->chars : "", size_t(d->length) * (wide ? 2u : 1u));
    EMIT(cx, wide ? ".DEFINE_WSTRING" : ".DEFINE_STRING", {EmitArg::bytes(bytes)});
    op->type = wide ? cx.uint16_type : cx.int8_type;
  } else if (d->datumKind == dk::IDENTIFIER && d->symbol) {
    op = identifier_operand(s, d->symbol, node, parent, &token);
  }
  if (op) append_token(s, token, 0, node, op);
}

bool narrowable(const IrNode* n) {
  return n && n->nodeClass == nk::CONVERT && n->operandCount >= 1 && n->child[0] &&
         n->child[0]->nodeClass == nk::DATUM && n->child[0]->datum;
}

// The value of a narrowable side: a constant, or an 8-bit variable with its
// signedness.
struct Side {
  bool constant = false, variable = false, isSigned = false;
  int32_t value = 0;
};

Side side_of(const IrNode* convert) {
  Side side;
  const IrDatum* d = convert->child[0]->datum;
  if (d->datumKind == dk::INTEGER) {
    side.constant = true;
    side.value = d->intValue;
  } else if (d->datumKind == dk::IDENTIFIER && d->symbol && d->symbol->symbolKind == sk::VARIABLE) {
    CgOperand v = typed_operand(d->symbol->type);
    if (is_int8_type(v)) {
      side.variable = true;
      side.isSigned = is_signed_type(v);
    }
  }
  return side;
}

bool fits_byte(int32_t v) { return v >= -128 && v <= 254; }

// Both sides of a comparison are widened 8-bit values or constants that
// fit one: the comparison is made on the bytes.
bool narrow_comparison(const IrNode* node) {
  if (node->operandCount < 2 || !narrowable(node->child[0]) || !narrowable(node->child[1])) return false;
  Side a = side_of(node->child[0]), b = side_of(node->child[1]);
  if (!(a.constant || a.variable) || !(b.constant || b.variable)) return false;
  if (a.constant && !fits_byte(a.value)) return false;
  if (b.constant && !fits_byte(b.value)) return false;
  auto fits_variable = [](const Side& var, const Side& c) {
    return var.isSigned ? c.value >= -128 && c.value <= 127 : c.value >= 0 && c.value <= 254;
  };
  // A signed and an unsigned byte order differently once widened (-59 is
  // below 151 as ints, above it as bytes of either kind).
  if (a.variable && b.variable && a.isSigned != b.isSigned) return false;
  if (a.variable && b.constant && !fits_variable(a, b)) return false;
  if (b.variable && a.constant && !fits_variable(b, a)) return false;
  return true;
}

}  // namespace

void free_token(CgSelector& s, CgToken* token) { s.tokenRecords.give(token); }

void append_token(CgSelector& s, int token, int count, IrNode* node, CgOperand* operand) {
  CgContext& cx = s.cx;
  select_space(cx, sec::CODE_SECT);
  CgToken* t = s.tokenRecords.take();
  *t = CgToken{};
  t->record.opFlags = uint32_t(token);
  t->record.mode = uint32_t(count);
  t->record.node = node;
  if (token == nk::DATUM || token == CgSelector::LABEL) t->carried = operand;
  if (s.tokenTail) s.tokenTail->next = t;
  else s.tokenHead = t;
  s.tokenTail = t;
}

void remember_static(CgSelector& s, IrSymbol* symbol) {
  s.cx.staticVariables.insert(s.cx.staticVariables.begin(), symbol);
  symbol->registerBindings = nullptr;
}

void mark_import_defined(CgSelector& s, const CgOperand& operand) {
  if (!operand.symbol || !operand.symbol->name) return;
  if (ImportEntry* e = s.cx.find_import_entry(operand.symbol->name)) e->suppressed = true;
}

void linearize_tree(CgSelector& s, IrNode* node, IrNode* parent) {
  if (!node) return;
  switch (node->nodeClass) {
    case nk::DATUM: datum(s, node, parent); return;
    case nk::SIZEOF: {
      CgOperand* op = new_operand(s.cx, 0);
      const int32_t unit = unit_bits(s.cx, {sec::DATA_SECT});
      make_int_immediate(s.cx, *op, s.cx.layout.type_bits(node->type) / unit);
      append_token(s, nk::DATUM, 0, node, op);
      return;
    }
    case nk::ASSIGN:
      append_token(s, nk::ASSIGN, node->operandCount, node, nullptr);
      linearize_tree(s, node->child[1], node);
      linearize_tree(s, node->child[0], node);
      return;
    case nk::LINK:  // a LINK's children are there by presence, whatever its count says
      linearize_tree(s, node->child[0], node);
      linearize_tree(s, node->child[1], node);
      return;
    default: break;
  }
  append_token(s, node->nodeClass, node->operandCount, node, nullptr);
  if (node->nodeClass >= nk::EQ && node->nodeClass <= nk::UGT && narrow_comparison(node)) {
    linearize_tree(s, node->child[0]->child[0], node->child[0]);
    linearize_tree(s, node->child[1]->child[0], node->child[1]);
    return;
  }
  for (int i = 0; i < node->operandCount && i < 3; ++i) linearize_tree(s, node->child[i], node);
}

void linearize_next(CgSelector& s) {
  CgContext& cx = s.cx;
  if (!s.node) {
    cx.pools.pool_release();
    s.block = s.blockRead && s.block && s.block->nextBlockOffset == 0 ? nullptr : cx.reader->read_ir_block();
    s.blockRead = true;
    if (!s.block) {
      append_token(s, CgSelector::END_OF_INPUT, 0, nullptr, nullptr);
      return;
    }
    s.node = s.block->firstNode;
    if (!s.node) return;
  }
  IrNode* n = s.node;
  s.previousLine = cx.line;
  cx.line = n->line;
  cx.file = n->sourceFile;
  switch (n->nodeClass) {
    case nk::PASSTHRU: {
      const IrNode* text = n->child[0];
      const char* chars = text && text->datum && text->datum->chars ? text->datum->chars : "";
      CgOpArgs args;
      args.text = std::string_view(chars, text && text->datum ? text->datum->length : 0);
      gen_op(cx, opn::ASM, args);
      advance(s, n);
      return;
    }
    case nk::OPTION: {
      const IrNode* text = n->child[0];
      if (text && text->datum && text->datum->chars)
        apply_option_list(cx, std::string_view(text->datum->chars, text->datum->length), nullptr);
      advance(s, n);
      return;
    }
    case nk::LABEL_DEF: {
      IrSymbol* label = n->symbol;
      CgOperand* op = new_operand(cx, am::SYMADDR);
      if (label) label->name = dollars_to_underscores(cx, label->name);
      op->symbol = label;
      append_token(s, CgSelector::LABEL, 0, n, op);
      append_token(s, CgSelector::END_OF_STATEMENT, 0, nullptr, nullptr);
      advance(s, n);
      return;
    }
    case nk::DECLARATION:
      declaration(s, n);
      advance(s, n);
      return;
    case nk::CASE: {
      append_token(s, nk::CASE, 3, n, nullptr);
      linearize_tree(s, n->child[0], n);
      linearize_tree(s, n->child[1], n);
      if (IrNode* chain = n->child[2]) {
        // The links are walked as nodes of their own under the CASE's line;
        // after the last one the walk goes on after the CASE.
        s.caseStatement = n;
        chain->line = cx.line;
        chain->sourceFile = cx.file;
        s.node = chain;
      } else {
        append_token(s, CgSelector::END_OF_STATEMENT, 0, nullptr, nullptr);
        advance(s, n);
      }
      return;
    }
    case nk::LINK:
      linearize_tree(s, n->child[0], n);
      if (IrNode* next = n->child[1]) {
        next->line = cx.line;
        next->sourceFile = cx.file;
        s.node = next;
      } else {
        append_token(s, CgSelector::END_OF_STATEMENT, 0, nullptr, nullptr);
        advance(s, s.caseStatement);
        s.caseStatement = nullptr;
      }
      return;
    default:
      linearize_tree(s, n, nullptr);
      append_token(s, CgSelector::END_OF_STATEMENT, 0, s.block->firstNode, nullptr);
      advance(s, n);
      return;
  }
}

}  // namespace velmora::cg
