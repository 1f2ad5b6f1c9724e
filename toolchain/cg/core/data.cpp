// Sections and static data: the memory-space table, the choice of a static
// object's section, and the writing of the object: its placement segment,
// alignment, label, and either a reservation of its size or its initial
// values in the layout of its type, bit fields packed into their units.
#include <cstring>

#include "context.h"

namespace velmora::cg {

using namespace ir;

namespace {

// Upper bound on the steps of the type-chain walks below, so a chain that loops back on itself
// ends the walk instead of hanging it.
constexpr int kGuard = 256;

// Accepts a null type and answers false, so the walks below can test the result of a previous step
// without a check of their own.
bool is_kind(const IrType* t, int32_t kind) { return t && t->typeKind == kind; }

// Strips the qualifiers from the outside in and may return null: for a null type, or when 256
// steps have not reached the end. A forward reference is left unresolved, so callers that need the
// real type resolve it themselves.
IrType* base_of(IrType* t) {
  for (int g = 0; is_kind(t, tk::AUX_TYPE) && g < kGuard; ++g) t = t->aux_qualified();
  return is_kind(t, tk::AUX_TYPE) ? nullptr : t;
}

bool is_aux(const IrType* t, uint32_t attribute) { return is_kind(t, tk::AUX_TYPE) && t->aux_attribute() == attribute; }

// Takes off one qualifier at most, and only volatile or align. A const or a memory-space qualifier
// stays in view for choose_data_section, which decides by it.
IrType* step_volatile_align(IrType* t) {
  if (is_aux(t, qa::VOLATILE) || is_aux(t, qa::ALIGN)) return t->aux_qualified();
  return t;
}

// const through arrays and pointer targets.
bool is_const_type(IrType* t) {
  // The test comes before each step, so const at any level of the chain counts, for example on the
  // elements of an array.
  for (int g = 0; t && g < kGuard; ++g) {
    if (is_aux(t, qa::CONST)) return true;
    if (t->typeKind == tk::AUX_TYPE) t = t->aux_qualified();
    else if (t->typeKind == tk::ARRAY) t = t->array_element();
    else if (t->typeKind == tk::POINTER) t = t->pointer_target();
    else return false;
  }
  return false;
}

// The low w bits set: mask(5) is 0x1F. Both ends are handled apart because shifting a 32-bit value
// by 32 is undefined.
uint32_t mask(int32_t w) {
  if (w <= 0) return 0;
  if (w >= 32) return 0xFFFFFFFFu;
  return 0xFFFFFFFFu >> (32 - w);
}

std::string text_of(const CgOperandImage& op) {
  char buffer[256];
  return operand_text(&op, buffer);
}

// Must run before alignment() and define_label(), since it can change both the current section and
// the segment that their lines go to. Without a placement flag it does nothing.
void placement_segment(CgContext& cx, IrSymbol* s) {
  uint32_t placement = s->flags & vf::PLACEMENT_MASK;
  if (!placement) return;
  // Taken before select_space, which makes the placement section current and would give its space
  // name instead.
  std::string space = cx.spaces[cx.current].space;
  select_space(cx, sec::PLACEMENT_SECT);
  // The object simply follows the previous one in the placement section, so no new segment is
  // opened.
  if (placement == vf::AT_NEXT) return;
  const char* keyWord = "ALIGN";
  if (placement == vf::AT_ADDRESS) {
    keyWord = "ORG";
    CgOperand own = typed_operand(s->type);
    if (is_near_or_bank0_space(own)) space = "INTIO";
    // Tested after the near case, so EXTIO wins if both hold. In model 3 a static object counts as
    // far without a qualifier.
    if (is_far_space(own) || (s->staticLevel == 0 && cx.sw.model == 3)) space = "EXTIO";
  }
  std::string tag;
  // Only an object that is not exported carries the module's tag, which keeps equal static names
  // in different modules from sharing a segment name. Characters other than letters and digits
  // become underscores. An exported "_x" has an empty tag and gives "___x_segment".
  if (!(s->flags & vf::EXPORT)) {
    tag = module_tag(cx.outName);
    for (char& c : tag)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  std::string segment = "_" + tag + "_" + std::string(s->name ? s->name : "") + "_segment";
  EMIT(cx, ".DEFINE_SEGMENT", {segment, space, keyWord, int64_t(s->address)});
  EMIT(cx, ".ENTER_SEGMENT", {segment});
}

// Works from the outside in and writes one .ALIGN for each align qualifier it meets, those on
// array elements included. It stops at the first type that is not an alignment, a forward
// reference or an array.
void alignment(CgContext& cx, IrType* t) {
  for (int g = 0; t && g < kGuard; ++g) {
    if (is_aux(t, qa::ALIGN)) {
      EMIT(cx, ".ALIGN", {int64_t(int32_t(t->aux_value()))});
      t = t->aux_qualified();
    } else if (t->typeKind == tk::FORWARD_REF) {
      t = resolve_forward(t);
    } else if (t->typeKind == tk::ARRAY) {
      t = t->array_element();
    } else {
      return;
    }
  }
}

void define_label(CgContext& cx, IrSymbol* s) {
  CgOperand* op = new_operand(cx, am::SYMADDR);
  op->symbol = s;
  op->type = s->type;
  EMIT(cx, ".DEFINE_LABEL", {s->name ? s->name : "", op});
}

}  // namespace

// A 16-bit scalar of the module's own, uninitialised and in no special
// place, takes a third byte above it in optimised builds, as a 16-bit
// local does: a store of the whole register pair (LD (sym),HL) then
// overwrites nothing, three or more bytes of code fewer than a byte at a
// time. Another module that names it stores its two bytes as before.
bool padded_word(const CgContext& cx, const IrSymbol* s) {
  if (!s || s->symbolKind != sk::VARIABLE || s->staticLevel != 0 || cx.sw.debug || cx.sw.noOpt) return false;
  // Initialised data writes exactly its two bytes, and an import is laid out elsewhere, so neither
  // has a third byte to give. The answer must stay the same for a symbol during its emission, as
  // reserve() and emit_data_object() both ask.
  if (s->flags & (vf::IMPORT | vf::INITIALISED | vf::VOLATILE | vf::NEAR | vf::FAR | vf::NEAR2 | vf::PLACEMENT_MASK))
    return false;
  IrType* t = s->type;
  if (!t || is_volatile_type(t)) return false;
  // Only plain qualifiers on the way: a space or an alignment keeps its layout.
  int guard = 0;
  // This check has to precede base_of, which drops every qualifier and would hide a space or an
  // alignment.
  for (IrType* q = t; is_kind(q, tk::AUX_TYPE) && guard < 64; q = q->aux_qualified(), ++guard) {
    const uint32_t a = q->aux_attribute();
    if (a != qa::CONST && a != qa::ENUM && a != qa::TYPEDEF_NAME) return false;
  }
  IrType* b = base_of(resolve_forward(t));
  if (!b || b->typeKind != tk::INTEGER) return false;
  return is_int16_type(typed_operand(b));
}

namespace {

// Writes the storage of an object without initial values. Scalars get the directive of their
// width; arrays, records and unknown types get a byte block of bits / unitBits units, so 80 bits
// in 8-bit units reserve 10.
void reserve(CgContext& cx, IrSymbol* s, IrType* type, int32_t bits, int32_t unitBits) {
  if (padded_word(cx, s)) {
    EMIT(cx, ".ALLOCATE_BYTE_BLOCK", {3});
    return;
  }
  IrType* t = base_of(resolve_forward(type));
  // Qualifiers can hide a forward reference from the first resolution, so one uncovered by base_of
  // is resolved once more.
  if (is_kind(t, tk::FORWARD_REF)) t = base_of(resolve_forward(t));
  int64_t units = unitBits ? int64_t(uint32_t(bits) / uint32_t(unitBits)) : 0;
  if (!t || t->typeKind == tk::ARRAY || t->typeKind == tk::RECORD) {
    EMIT(cx, ".ALLOCATE_BYTE_BLOCK", {units});
    return;
  }
  CgOperand op = typed_operand(t);
  if (is_int8_type(op)) EMIT(cx, ".ALLOCATE_BYTE_BLOCK", {1});
  else if (is_int16_type(op)) EMIT(cx, ".ALLOCATE_WORD_BLOCK", {1});
  else if (is_int24_type(op)) EMIT(cx, ".ALLOCATE_BYTE_BLOCK", {3});
  else if (is_int32_type(op)) EMIT(cx, ".ALLOCATE_LONG_BLOCK", {1});
  else if (is_kind(t, tk::FLOAT_POINT) && t->float_digits() <= 15) EMIT(cx, ".ALLOCATE_FLT_BLOCK", {1});
  else if (is_kind(t, tk::FLOAT_POINT)) EMIT(cx, ".ALLOCATE_DBL_BLOCK", {1});
  else EMIT(cx, ".ALLOCATE_BYTE_BLOCK", {units});
}

// Walks the members in layout order, with `own` as the count of units written since the record's
// start. Bit fields collect in st.accumulator until their unit is complete; other members go
// through emit_initializer_value, which may come back here for a nested record.
void record_value(CgContext& cx, IrType* record, const IrNode*& cursor, int32_t& total) {
  CgContext::InitState& st = cx.init;
  int32_t own = 0;
  // All ones means that no bit unit is open. The state lives in cx.init and is shared with nested
  // records, so an open unit has to be written before a nested record starts.
  st.pendingOffset = 0xFFFFFFFFu;
  st.accumulator = 0;
  auto write_pending = [&] {
    emit_bit_unit(cx, st.unitWidth, st.accumulator);
    own += st.unitWidth / 8;
    st.pendingOffset = 0xFFFFFFFFu;
    st.unitWidth = 0;
    st.accumulator = 0;
  };
  // The members, in order: a union writes its first only.
  std::vector<IrType*> fields;
  // The member list is a chain of PRODUCT nodes whose last link may be a bare FIELD, or just one
  // FIELD. Both forms end up in `fields`.
  for (IrType* p = record->record_fields(); p && fields.size() < 100000;) {
    if (p->typeKind == tk::PRODUCT) {
      IrType* item = p->product_item();
      for (int g = 0; is_kind(item, tk::PRODUCT) && g < kGuard; ++g) item = item->product_item();
      if (is_kind(item, tk::FIELD)) fields.push_back(item);
      p = p->product_next();
    } else {
      if (p->typeKind == tk::FIELD) fields.push_back(p);
      break;
    }
    if (record->record_union() && !fields.empty()) break;
  }
  for (IrType* f : fields) {
    IrSymbol* m = f->symbol;
    // A member without a symbol consumes no initialiser; its room is filled by the gap before the
    // next member or by the padding at the end.
    if (!m) continue;
    IrType* bv = base_of(m->type);
    bool bitfield = is_kind(bv, tk::BIT_VECTOR);
    uint32_t value = 0;
    int32_t width = bitfield ? bv->a() : 0;
    if (bitfield) {
      next_initializer(cx, cursor, st.result, kEvalInteger);
      value = uint32_t(st.result.value) & mask(width);
      // A negative bitOffset means that the field starts in the unit still open and ends in the
      // next. With an 8-bit unit, bitOffset -3 and value 22 (10110), the shift is 5: the low bits
      // 110 fill bits 5 to 7 here, and the remaining 10 goes into the new unit below.
      if (m->bitOffset < 0 && st.pendingOffset != 0xFFFFFFFFu) {
        int32_t shift = st.unitWidth + m->bitOffset;
        if (shift >= 0 && shift < 32) st.accumulator = (st.accumulator | (value << shift)) & mask(st.unitWidth);
      }
    }
    // Fields at the same offset share a unit, so it is written only when a member starts further
    // on. This must follow the step above, which still adds bits to the open unit.
    if (st.pendingOffset != 0xFFFFFFFFu && st.pendingOffset < uint32_t(m->offset)) write_pending();
    if (own < m->offset) {
      EMIT(cx, ".ALLOCATE_BYTE_BLOCK", {int64_t(m->offset - own)});
      own = m->offset;
    }
    if (bitfield) {
      st.pendingOffset = uint32_t(m->offset);
      st.unitWidth = m->auSize;
      // A field of value 5 at bitOffset 2 adds 20. For a negative offset the bits already placed
      // in the previous unit are shifted out. Shifts of 32 or more give 0, as C++ leaves them
      // undefined.
      uint32_t shifted = m->bitOffset >= 0 ? (m->bitOffset < 32 ? value << m->bitOffset : 0)
                                           : (-m->bitOffset < 32 ? value >> -m->bitOffset : 0);
      st.accumulator = (st.accumulator | shifted) & mask(st.unitWidth);
    } else {
      emit_initializer_value(cx, m->type, cursor, own);
    }
  }
  // No later member closes the last unit, so it is written here, before the size is compared.
  if (st.pendingOffset != 0xFFFFFFFFu) write_pending();
  st.accumulator = 0;
  int32_t size = cx.layout.type_bytes(record);
  if (size > own) EMIT(cx, ".ALLOCATE_BYTE_BLOCK", {int64_t(size - own)});
  total += own;
}

// The lines of an integer of the width just evaluated (cx.init.result): a
// number's through `lines` when given, an address's at once.
void integer_value(CgContext& cx, int32_t bits, NumberLines* lines) {
  const CgOperand& r = cx.init.result;
  const bool address = (r.mode & am::SYMADDR) == am::SYMADDR;
  const int32_t v = r.value;
  auto text = [&] { return address ? text_of(r) : std::to_string(v); };
  auto number = [&](std::string_view directive, int64_t n) {
    if (lines) lines->add(directive, n);
    else EMIT(cx, directive, {n});
  };
  // Numbers still queued in `lines` come earlier in the object, so they are flushed before the
  // address is written directly; otherwise the values would change order.
  auto address_line = [&](std::string_view directive) {
    if (lines) lines->flush();
    EMIT(cx, directive, {text()});
  };
  switch (bits) {
    case 8:
    case 16: {
      const bool byte = bits == 8;
      if (address) {
        address_line(byte ? ".DEFINE_BYTE_ADDR" : ".DEFINE_WORD_ADDR");
      } else {
        // For a byte the limit is 256: 300 raises diagnostic 4 and is written as 44. A negative
        // value is cut to its two's complement form, so -1 becomes 255 without a diagnostic.
        const int32_t limit = int32_t(1) << bits;
        if (v >= limit) diagnostic(cx, 4, 1, text().c_str());
        number(byte ? ".DEFINE_BYTE" : ".DEFINE_WORD", v & (limit - 1));
      }
      break;
    }
    case 24:
      if (address) {
        address_line(".DEFINE_WORD24_ADDR");
      } else {
        // The low word goes first and the high byte after it: 0x123456 is written as 0x3456, then
        // 0x12.
        number(".DEFINE_WORD", v & 0xFFFF);
        number(".DEFINE_BYTE", (uint32_t(v) >> 16) & 0xFF);
      }
      break;
    case 32:
      if (address) address_line(".DEFINE_LONG_ADDR");
      else number(".DEFINE_LONG", v);
      break;
    default: break;
  }
}

}  // namespace

// Returns an index into cx.spaces, not a section kind, or -1 when the table has no such kind.
int find_space(const CgContext& cx, int kind) {
  for (int i = 0; i < kSpaces; ++i)
    if (cx.spaces[i].kind == kind) return i;
  return -1;
}

// Makes the section current for the code that follows but writes nothing itself. The assignment
// relies on internal_error not returning, as -1 would be a bad index.
int select_space(CgContext& cx, int kind) {
  int i = find_space(cx, kind);
  if (i < 0) internal_error(cx, 4, 0);
  cx.current = i;
  return i;
}

int current_section_kind(const CgContext& cx) { return cx.spaces[cx.current].kind; }

// Decides by the outermost qualifier left after volatile or align is taken off, both around an
// array and on its elements. A near or far section missing from the table falls back to the data
// section.
void choose_data_section(CgContext& cx, IrType* type) {
  IrType* t = step_volatile_align(type);
  for (int g = 0; is_kind(t, tk::ARRAY) && g < kGuard; ++g) t = t->array_element();
  t = step_volatile_align(t);
  auto data_or = [&](int kind) { return find_space(cx, kind) >= 0 ? kind : int(sec::DATA_SECT); };
  int kind = sec::DATA_SECT;
  if (is_kind(t, tk::AUX_TYPE)) {
    uint32_t a = t->aux_attribute();
    // Constants go with the text unless the constInRam switch asks for them in data.
    if (a == qa::CONST) kind = cx.sw.constInRam ? sec::DATA_SECT : sec::TEXT_SECT;
    else if (a == qa::NEAR || a == qa::BANK0) kind = data_or(sec::NEAR_DATA_SECT);
    else if (a == qa::FAR || a == qa::BANK1) kind = data_or(sec::FAR_DATA_SECT);
  } else if (find_space(cx, sec::DATA_SECT) < 0) {
    // Without a data section, unqualified objects go to near data, or else to far data;
    // select_space raises an internal error if that is missing too.
    kind = find_space(cx, sec::NEAR_DATA_SECT) >= 0 ? sec::NEAR_DATA_SECT : sec::FAR_DATA_SECT;
  }
  select_space(cx, kind);
}

// Expects choose_data_section to have set the current section. It writes placement, alignment,
// label and contents in that order, so the label names the aligned address inside the right
// segment, and finally restores the caller's section.
void emit_data_object(CgContext& cx, IrSymbol* s, const IrNode* initialiser) {
  int saved = cx.current;
  int32_t bits = cx.layout.type_bits(base_of(s->type) ? base_of(s->type) : s->type);
  // Only when no pool mark is outstanding does this call set its own, and then flush and release
  // at the end. Under a caller's mark it leaves both alone.
  bool flush = cx.pools.mark_depth() == 0;
  if (flush) cx.pools.pool_mark();
  int32_t unitBits = cx.spaces[cx.current].unitBits;
  if (s->flags & vf::INITIALISED) {
    // Switches to the initialised twin of the section. This has to come before placement_segment,
    // which reads the space name of the current section. Constants in the text section stay where
    // they are.
    int kind = current_section_kind(cx);
    if (kind == sec::NEAR_DATA_SECT) select_space(cx, sec::NEAR_INIT_DATA_SECT);
    else if (kind == sec::FAR_DATA_SECT) select_space(cx, sec::FAR_INIT_DATA_SECT);
    else if (kind == sec::DATA_SECT) select_space(cx, sec::INIT_DATA_SECT);
    cx.init.section = cx.current;
    cx.init.unitBits = cx.spaces[cx.current].unitBits;
    IrType* valueType = is_kind(s->type, tk::AUX_TYPE) ? s->type->aux_qualified() : s->type;
    placement_segment(cx, s);
    alignment(cx, s->type);
    if ((s->flags & vf::PLACEMENT_MASK) == vf::AT_ADDRESS && !is_const_type(s->type)) diagnostic(cx, 30, 0);
    define_label(cx, s);
    if (initialiser) {
      // Nesting and run position are left over from the previous object and must be cleared, or
      // next_initializer could resume in the wrong tree.
      cx.init.depth = 0;
      cx.init.runNode = nullptr;
      int32_t total = 0;
      const IrNode* cursor = initialiser;
      emit_initializer_value(cx, valueType, cursor, total);
    }
  } else {
    placement_segment(cx, s);
    alignment(cx, s->type);
    define_label(cx, s);
    reserve(cx, s, s->type, bits, unitBits);
  }
  if (cx.sw.debug) gen_symbol_records(cx, s);
  if (flush) {
    // The flush comes before the release, while everything allocated since the mark still exists.
    flush_all_sections(cx);
    cx.pools.pool_release_to_mark();
    enter_all_sections(cx);
  }
  const uint32_t units = padded_word(cx, s) ? 3u : unitBits ? uint32_t(bits) / uint32_t(unitBits) : 0u;
  // The location now lies just past the object, so its start is found by subtracting its size:
  // 0x105 after 5 units gives 0x100. It is read before cx.current is restored, because the object
  // may have gone to another section.
  s->frameOffset = unitBits ? int32_t(uint32_t(cx.sections[cx.current].location) - units) : 0;
  cx.current = saved;
}

// Delivers the scalars of a nested initialiser one per call, evaluated into `result`, and moves
// the cursor on. In {1, {2, 3}, 4} the node of 4 is saved on entering the inner list and taken up
// again after 3.
int next_initializer(CgContext& cx, const IrNode*& cursor, CgOperand& result, int mode) {
  CgContext::InitState& st = cx.init;
  for (;;) {
    // A loop, since several lists can end at the same element. An empty list also lands here at
    // once. Running out at depth 0 means that the type wants more values than the tree holds.
    while (!cursor) {
      if (st.depth == 0) internal_error(cx, 2, 0);
      cursor = st.nesting[--st.depth];
    }
    if (cursor->nodeClass != nk::LIST) break;
    if (st.depth == 49) internal_error(cx, 2, 1);
    // The sibling is saved even when null; the loop above then pops a further level.
    st.nesting[st.depth++] = cursor->next;
    cursor = cursor->child[0];
  }
  const IrNode* element = cursor;
  const IrIntegerRun* run = element->datum ? element->datum->run : nullptr;
  if (run && run->count > 1) {
    // A packed run gives its values one by one, the first by its own node.
    const uint32_t i = st.runNode == element ? st.runIndex : 0;
    // The node is copied when the second value is due, and later values only overwrite the number
    // in the copy, so the tree keeps its first value. The copy's run is cleared so that it stands
    // for a single value.
    if (i == 1) {
      st.runElement = *element;
      st.runDatum = *element->datum;
      st.runDatum.run = nullptr;
      st.runElement.datum = &st.runDatum;
    }
    if (i > 0) {
      st.runDatum.intValue = run->values[i];
      store32(st.runDatum.raw + 4, uint32_t(run->values[i]));
      element = &st.runElement;
    }
    // The cursor stays on the run's node until its last value is handed out. For the values 7, 8,
    // 9 three calls see the same node, with runIndex going 0, 1, 2.
    if (i + 1 < run->count) {
      st.runNode = cursor;
      st.runIndex = i + 1;
    } else {
      cursor = cursor->next;
      st.runNode = nullptr;
      st.runIndex = 0;
    }
  } else {
    cursor = element->next;
  }
  result = CgOperand{};
  return EVALEXP(cx, element, mode, result);
}

void emit_bit_unit(CgContext& cx, int32_t width, uint32_t bits) {
  switch (width) {
    case 8: EMIT(cx, ".DEFINE_BYTE", {int64_t(bits & 0xFF)}); break;
    case 16: EMIT(cx, ".DEFINE_WORD", {int64_t(bits & 0xFFFF)}); break;
    case 24: EMIT(cx, ".DEFINE_WORD24", {int64_t(bits & 0xFFFFFF)}); break;
    // Passed as a signed number, so 0xFFFFFFFF is written as -1.
    case 32: EMIT(cx, ".DEFINE_LONG", {int64_t(int32_t(bits))}); break;
    default: break;
  }
}

// Follows the type and pulls one initialiser for each scalar it reaches, while the shared cursor
// advances. `total` grows by the units written; record_value depends on it to find the gaps
// between members.
void emit_initializer_value(CgContext& cx, IrType* t, const IrNode*& cursor, int32_t& total) {
  if (!t) return;
  CgContext::InitState& st = cx.init;
  int32_t unit = st.unitBits ? st.unitBits : 8;
  switch (t->typeKind) {
    case tk::ARRAY: {
      int64_t low = t->b(), high = t->c();
      if (t->array_dynamic()) {
        CgOperand bound{};
        EVALEXP(cx, t->tree, kEvalInteger, bound);
        low = 0;
        high = bound.value;
      }
      // An upper bound of -1 is taken as 0, so with a low bound of 0 one element is written.
      if (high == -1) high = 0;
      // An element of no size writes nothing and takes no initialiser.
      if (cx.layout.type_bits(t->array_element()) == 0) return;
      // Integer elements (the common table) keep their lines together.
      IrType* scalar = t->array_element();
      // Qualifiers and forward references are looked through first, so a table of const integers
      // also takes the grouped path.
      for (int g = 0; g < kGuard && (is_kind(scalar, tk::AUX_TYPE) || is_kind(scalar, tk::FORWARD_REF)); ++g)
        scalar = scalar->typeKind == tk::AUX_TYPE ? scalar->aux_qualified() : resolve_forward(scalar);
      if (is_kind(scalar, tk::INTEGER)) {
        const int32_t bits = cx.layout.type_bits(scalar);
        NumberLines lines(cx);
        for (int64_t i = low; i <= high; ++i) {
          next_initializer(cx, cursor, st.result, kEvalInteger);
          integer_value(cx, bits, &lines);
          total += bits / unit;
        }
        // The queue must be emptied before returning, or lines written directly by the next member
        // would come ahead of these numbers.
        lines.flush();
        return;
      }
      for (int64_t i = low; i <= high; ++i) emit_initializer_value(cx, t->array_element(), cursor, total);
      return;
    }
    case tk::BOOLEAN:
    case tk::CHARACTER:
      next_initializer(cx, cursor, st.result, kEvalInteger);
      EMIT(cx, ".DEFINE_BYTE", {int64_t(st.result.value)});
      total += 1;
      return;
    case tk::FIXED_POINT: {
      next_initializer(cx, cursor, st.result, kEvalFloat);
      int32_t bits = cx.layout.type_bits(t);
      uint32_t v;
      if (t->c() < 0) {
        int32_t sv;
        float_to_signed(&st.result.floatValue, &sv);
        v = uint32_t(sv);
      } else {
        float_to_unsigned(&st.result.floatValue, &v);
      }
      // The converted value is aligned to the top of 32 bits, so a narrower type keeps the upper
      // bits: 0x80000000 becomes 0x80 in 8 bits.
      v = bits <= 8 ? v >> 24 : bits <= 16 ? v >> 16 : bits <= 24 ? v >> 8 : v;
      if (bits <= 8) EMIT(cx, ".DEFINE_BYTE", {int64_t(v)});
      else if (bits <= 16) EMIT(cx, ".DEFINE_WORD", {int64_t(v)});
      else if (bits <= 24) EMIT(cx, ".DEFINE_WORD24", {int64_t(v & 0xFFFFFF)});
      else EMIT(cx, ".DEFINE_LONG", {int64_t(int32_t(v))});
      total += bits / unit;
      return;
    }
    case tk::FLOAT_POINT: {
      next_initializer(cx, cursor, st.result, kEvalFloat);
      int32_t bits = cx.layout.type_bits(t);
      EMIT(cx, bits == 32 ? ".DEFINE_FLOAT" : ".DEFINE_DOUBLE", {st.result.floatValue});
      total += bits / unit;
      return;
    }
    case tk::INTEGER: {
      next_initializer(cx, cursor, st.result, kEvalInteger);
      int32_t bits = cx.layout.type_bits(t);
      integer_value(cx, bits, nullptr);
      total += bits / unit;
      return;
    }
    case tk::RECORD: record_value(cx, t, cursor, total); return;
    case tk::POINTER:
      next_initializer(cx, cursor, st.result, kEvalAddress);
      EMIT(cx, ".DEFINE_WORD24_ADDR", {text_of(st.result)});
      total += 3;
      return;
    case tk::PRODUCT:
      for (IrType* p = t; p;) {
        emit_initializer_value(cx, p->product_item(), cursor, total);
        IrType* next = p->product_next();
        // The last link of the chain may be an item itself rather than another PRODUCT; it is
        // written here and ends the walk.
        if (next && next->typeKind != tk::PRODUCT) {
          emit_initializer_value(cx, next, cursor, total);
          break;
        }
        p = next;
      }
      return;
    case tk::FIELD:
      if (t->symbol) emit_initializer_value(cx, t->symbol->type, cursor, total);
      return;
    case tk::FORWARD_REF: emit_initializer_value(cx, resolve_forward(t), cursor, total); return;
    case tk::AUX_TYPE: emit_initializer_value(cx, t->aux_qualified(), cursor, total); return;
    // Bit vectors also end here when met outside record_value, which packs them itself.
    default: internal_error(cx, 2, 2);
  }
}

}  // namespace velmora::cg
