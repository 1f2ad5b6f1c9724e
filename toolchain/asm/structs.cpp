// Structures, unions, TAG, field instantiation and WITH scopes.
//
// Layer: statements (README.md).
#include "structs.h"

#include <algorithm>

#include "asm_tokens.h"
#include "data.h"
#include "directive_state.h"
#include "messages.h"
#include "record_list.h"
#include "segments.h"
#include "symbols.h"

namespace {

bool is_structure(const SymbolEntry* s) { return s && (s->kind == SYM_STRUCT || s->kind == SYM_UNION); }

StructInfo* info_of(AsmContext& cx, const SymbolEntry* s) {
  auto& map = directive_state(cx).structs;
  auto it = map.find(s);
  return it == map.end() ? nullptr : &it->second;
}

std::vector<SymbolEntry*>& type_list(AsmContext& cx, SymbolEntry* s) {
  if (!s->type_list) s->type_list = &directive_state(cx).type_lists.emplace_back();
  return *static_cast<std::vector<SymbolEntry*>*>(s->type_list);
}

SymbolEntry* find_or_make(AsmContext& cx, const std::string& name) {
  SymbolEntry* s = sym_lookup(cx, name, SYM_UNDEFINED);
  if (!s) s = sym_add(cx, name, SYM_UNDEFINED);
  return s;
}

// A structure named by an operand: the entry itself, or the structure of
// that name when the scanner found another entry first.
SymbolEntry* structure_named(AsmContext& cx, SymbolEntry* s) {
  if (!s || is_structure(s)) return s;
  if (SymbolEntry* t = sym_lookup(cx, s->name, SYM_STRUCT)) return t;
  if (SymbolEntry* u = sym_lookup(cx, s->name, SYM_UNION)) return u;
  return s;
}

// The names of the structure's fields without its prefix, taken anew when
// the prefix's length is not the one they were taken with.
const std::unordered_set<std::string>& field_tails(StructInfo& info) {
  if (info.tails_after != info.prefix.size()) {
    info.tails.clear();
    info.tails_after = info.prefix.size();
    for (const SymbolEntry* f : info.fields)
      if (f->name.size() > info.tails_after) info.tails.insert(f->name.substr(info.tails_after));
  }
  return info.tails;
}

void record_field(AsmContext& cx, SymbolEntry* structure, SymbolEntry* field) {
  StructInfo* info = info_of(cx, structure);
  if (!info || !info->field_set.insert(field).second) return;
  info->fields.push_back(field);
  // The names without the prefix are kept up to date once taken.
  if (info->tails_after == info->prefix.size() && field->name.size() > info->tails_after)
    info->tails.insert(field->name.substr(info->tails_after));
}

void set_open_struct(AsmContext& cx, SymbolEntry* s) {
  directive_state(cx).open_struct = s;
  cx.in_struct = s != nullptr;
  cx.in_union = s && s->kind == SYM_UNION;
}

uint32_t round_up(uint32_t value, int32_t alignment) {
  if (alignment < 2) return value;
  uint32_t a = uint32_t(alignment);
  return (value + a - 1) / a * a;
}

// The fields of `structure` and of its bases, nearest first.
void collect_fields(AsmContext& cx, SymbolEntry* structure, std::vector<std::pair<SymbolEntry*, SymbolEntry*>>& out,
                    int depth) {
  if (!structure || depth > 64) return;
  if (StructInfo* info = info_of(cx, structure)) {
    for (SymbolEntry* f : info->fields) out.emplace_back(structure, f);
    collect_fields(cx, info->base, out, depth + 1);
  }
}

// Aligns a typed object's statement to `alignment`: a typed-alignment
// record just before the object's statement pads its location (an earlier
// one is reused, so settling the fields again at the end changes nothing
// twice), and everything after it moves by the padding added.
void align_object_statement(AsmContext& cx, StatementRecord* statement, int32_t alignment) {
  SymbolEntry* segment = statement->owner;
  if (!segment || !segment->seg) return;
  const uint32_t at =
      statement->kind == STMT_LABEL && statement->symbol ? statement->symbol->offset : statement->location;
  StatementRecord* pad = statement->prev_in_segment;
  if (!pad || pad->kind != STMT_TYPED_ALIGN) {
    // Made at the end of the run's list, then moved in front of the
    // object's statement in both lists, with the object's line.
    StatementRecord* before_last = cx.last_statement;
    pad = append_statement_to(cx, STMT_TYPED_ALIGN, nullptr);
    StatementRecord* prev = nullptr;
    StatementRecord* r = cx.first_statement;
    for (; r && r != statement; r = r->next_in_run) prev = r;
    if (r) {
      if (before_last) before_last->next_in_run = nullptr;
      cx.last_statement = before_last;
      pad->next_in_run = statement;
      if (prev) prev->next_in_run = pad;
      else cx.first_statement = pad;
    }
    pad->file = statement->file;
    pad->line = statement->line;
    pad->file_name = statement->file_name;
    pad->warning_rules = statement->warning_rules;
    pad->owner = segment;
    segment->seg->aligns = true;
    pad->prev_in_segment = statement->prev_in_segment;
    pad->next_in_segment = statement;
    if (statement->prev_in_segment) statement->prev_in_segment->next_in_segment = pad;
    else segment->seg->first = pad;
    statement->prev_in_segment = pad;
    pad->location = at;
  }
  pad->words[0] = alignment;
  const uint32_t aligned = round_up(pad->location, alignment);
  pad->words[1] = int32_t(aligned);
  shift_following_statements(cx, pad, int(aligned - at));
  if (segment->kind == SYM_STRUCT || segment->kind == SYM_UNION || !segment->seg->absolute)
    raise_segment_alignment(*segment->seg, alignment);
}

}  // namespace

bool is_struct_directive_token(int code) {
  return code == T_D_STRUCT || code == T_D_UNION || code == T_D_ENDSTRUCT || code == T_D_TAG;
}

int32_t struct_size(const SymbolEntry* structure) {
  return structure && structure->seg ? int32_t(structure->seg->top) : 0;
}

void not_in_struct_error(AsmContext& cx, const char* what) {
  if (directive_state(cx).open_struct || cx.in_struct || cx.in_union)
    asm_error(cx, 77, "%s are not permitted within structure declarations", what);
}

SymbolEntry* struct_field_label(AsmContext& cx, SymbolEntry* label) {
  DirectiveState& st = directive_state(cx);
  if (!st.open_struct || !label) return label;
  StructInfo* info = info_of(cx, st.open_struct);
  if (!info) return label;
  SymbolEntry* field = label;
  if (!info->prefix.empty() && label->name.compare(0, info->prefix.size(), info->prefix) != 0)
    field = find_or_make(cx, info->prefix + label->name);
  if (field) record_field(cx, st.open_struct, field);
  return field ? field : label;
}

void begin_struct(AsmContext& cx, TokenValue& name, TokenValue* operand, int operand_form, int kind) {
  DirectiveState& st = directive_state(cx);
  if (st.open_struct) asm_error(cx, 74, "Nested STRUCT definitions are not permitted");
  SymbolEntry* entry = name.symbol;
  bool anonymous = entry == nullptr;
  if (anonymous) entry = find_or_make(cx, "$$" + std::to_string(++st.anonymous_structs) + "_struct");
  if (!entry) return;
  int32_t offset = 0;
  SymbolEntry* base = nullptr;
  if (operand_form == STRUCT_OFFSET && operand) {
    ExprRef v = operand->expr ? eval_expr(cx, operand->expr) : ExprRef();
    if (is_const(v.get())) offset = v->value;
    else asm_error(cx, 7, "Structure offset must be constant");
  } else if (operand_form == STRUCT_BASE && operand) {
    SymbolEntry* b = structure_named(cx, operand->symbol);
    if (b && b->kind == SYM_STRUCT) {
      base = b;
      offset = struct_size(b);
    } else {
      asm_error(cx, 79, "%s is not a structure name", operand->symbol ? operand->symbol->name.c_str() : "");
    }
  }
  TokenValue seg_name;
  seg_name.symbol = entry;
  std::vector<SegmentClause> clauses;
  TokenValue org;
  org.expr = make_const(offset);
  add_segment_clause(clauses, org, SegmentClause::Org);
  define_segment(cx, &seg_name, clauses);
  if (!entry->seg) return;  // refused (already defined): no structure is opened
  cx.segment_stack.push_back(cx.current_segment);
  cx.current_segment = entry;
  entry->kind = kind == SYM_UNION ? SYM_UNION : SYM_STRUCT;
  StructInfo& info = st.structs[entry];
  info.base = base;
  if (base) entry->seg->alignment = base->seg->alignment;
  info.prefix = anonymous ? std::string() : entry->name + ".";
  set_open_struct(cx, entry);
}

void end_struct(AsmContext& cx, TokenValue& label, TokenValue* name) {
  DirectiveState& st = directive_state(cx);
  SymbolEntry* s = st.open_struct;
  if (!s) {
    asm_error(cx, 79, "Not inside a structure definition");
    return;
  }
  if (name && name->symbol && name->symbol->name != s->name)
    asm_warning(cx, 78, "Structure name missmatch for struct %s", s->name.c_str());
  Segment& seg = *s->seg;
  seg.top = round_up(seg.top, seg.alignment);
  SymbolEntry* restored = nullptr;
  if (!cx.segment_stack.empty()) {
    restored = cx.segment_stack.back();
    cx.segment_stack.pop_back();
  }
  if (restored) cx.current_segment = restored;
  set_open_struct(cx, is_structure(restored) ? restored : nullptr);
  if (label.symbol) define_expr_equate(cx, label.symbol->name, make_const(int32_t(seg.top)));
}

void tag_object(AsmContext& cx, TokenValue& label, TokenValue& structure_value, TokenValue* repeat) {
  DirectiveState& st = directive_state(cx);
  SymbolEntry* structure = structure_named(cx, structure_value.symbol);
  if (!is_structure(structure)) {
    asm_error(cx, 79, "%s is not a structure or union name",
              structure_value.symbol ? structure_value.symbol->name.c_str() : structure_value.text.c_str());
    return;
  }
  // A structure holds no copy of itself: tagged inside its own declaration,
  // each instance would add its fields to the structure again, and every
  // later instance would copy those too, under ever longer names.
  if (structure == st.open_struct) {
    asm_error(cx, 79, "%s cannot be tagged within its own declaration", structure->name.c_str());
    return;
  }
  SymbolEntry* object = label.symbol;
  if (st.open_struct) {
    if (!object) object = find_or_make(cx, "$$" + std::to_string(++st.anonymous_structs) + "_tag");
    object = struct_field_label(cx, object);
    if (object) define_label_entry(cx, object, SCOPE_LOCAL);
  } else if (object && object->kind == SYM_UNDEFINED) {
    // A label on the TAG line outside a structure labels the location.
    define_label_entry(cx, object, SCOPE_LOCAL);
  }
  if (!object) return;
  type_list(cx, object).push_back(structure);
  if (st.open_struct) {
    instantiate_fields(cx, object, true);
    type_list(cx, object).clear();
    const uint32_t size = uint32_t(struct_size(structure));
    int32_t count = 1;
    if (repeat && repeat->expr) {
      ExprRef v = eval_expr(cx, repeat->expr);
      if (is_const(v.get()) && v->value > 0) count = v->value;
    }
    uint32_t total = size + uint32_t(count - 1) * round_up(size, structure->seg->alignment);
    if (total > 0) {
      ExprRef n = make_const(int32_t(total));
      allocate_block(cx, DATA_BYTE, &n);
    }
    return;
  }
  if (repeat && repeat->expr) asm_warning(cx, 71, "Repeat count on a TAG is only meaningfull within a STRUCT.");
  // The object's field names exist from here on, so references written
  // later find them; earlier references are the same entries, settled now.
  instantiate_fields(cx, object, true);
}

void instantiate_fields(AsmContext& cx, SymbolEntry* object, bool create) {
  if (!object) return;
  DirectiveState& st = directive_state(cx);
  std::vector<SymbolEntry*> structures;
  SymbolEntry* segment = nullptr;
  switch (object->kind) {
    case SYM_UNDEFINED:
    case SYM_LABEL:
      if (object->type_list) structures = *static_cast<std::vector<SymbolEntry*>*>(object->type_list);
      segment = object->place && object->place->kind == SYM_SEGMENT ? object->place : nullptr;
      break;
    case SYM_STRUCT:
    case SYM_UNION:
      if (StructInfo* info = info_of(cx, object))
        if (info->base) structures.push_back(info->base);
      segment = object;
      break;
    case SYM_EXPR_EQU:
      if (object->type_list) structures = *static_cast<std::vector<SymbolEntry*>*>(object->type_list);
      segment = object->segment;
      break;
    default: return;
  }
  if (structures.empty()) return;
  SymbolEntry* saved = cx.current_segment;
  if (segment) cx.current_segment = segment;
  int32_t combined = 1;
  for (SymbolEntry* structure : structures) {
    StructInfo* info = info_of(cx, structure);
    if (!info) continue;
    const std::vector<SymbolEntry*> fields = info->fields;  // instantiation may add to open structures
    for (SymbolEntry* field : fields) {
      if (field->kind != SYM_LABEL && field->kind != SYM_EXPR_EQU) continue;
      // The object must suit every structure it carries: the least
      // multiple of the alignment so far that each structure's divides.
      const int32_t wanted = structure->seg ? structure->seg->alignment : 1;
      if (combined == 1) {
        combined = wanted;
      } else if (wanted > 1) {
        const int32_t step = combined;
        while (combined % wanted != 0) combined += step;
      }
      std::string own = field->name.substr(std::min(info->prefix.size(), field->name.size()));
      std::string qualified = object->name + "." + own;
      SymbolEntry* entry = sym_lookup(cx, qualified, SYM_UNDEFINED);
      if (!entry && create) entry = sym_add(cx, qualified, SYM_UNDEFINED);
      if (!entry) continue;
      if (entry->kind == SYM_LABEL && entry->defined) {
        StatementRecord* saved_statement = cx.message_statement;
        cx.message_statement = object->statement;
        phase_error(cx, 0, "Field " + qualified + " is defined twice in object " + object->name);
        cx.message_statement = saved_statement;
        continue;
      }
      ExprRef field_value = field->kind == SYM_LABEL ? make_const(int32_t(field->offset)) : field->expr;
      if (object->kind == SYM_STRUCT || object->kind == SYM_UNION) {
        if (field->kind != SYM_LABEL) continue;
        entry->kind = SYM_LABEL;
        entry->scope = field->scope;
        entry->defined = field->defined;
        entry->data_type = field->data_type;
        entry->place = field->place;
        entry->offset = field->offset;
        entry->index = field->index;
        entry->statement = field->statement;
        entry->type_list = field->type_list;
      } else if (object->kind == SYM_EXPR_EQU) {
        entry->kind = SYM_EXPR_EQU;
        entry->is_public = object->is_public;
        entry->origin = object->origin;
        entry->segment = cx.current_segment;
        entry->expr = make_expr(cx, OP_ADD, object->expr, field_value);
      } else {
        entry->kind = SYM_EXPR_EQU;
        entry->segment = cx.current_segment;
        entry->expr = make_expr(cx, OP_ADD, make_symbol_ref(cx, object), field_value);
      }
      if (cx.phase == AsmPhase::Assembly && st.open_struct) record_field(cx, st.open_struct, entry);
    }
  }
  if (combined > 1 && object->statement) align_object_statement(cx, object->statement, combined);
  cx.current_segment = saved;
}

void instantiate_all_fields(AsmContext& cx) {
  // Without a structure and a label typed by one no entry has fields to
  // make: the walk over every entry is spared.
  const DirectiveState& st = directive_state(cx);
  if (st.structs.empty() && st.type_lists.empty()) return;
  std::vector<SymbolEntry*> all;
  for_each_symbol(cx, [&](SymbolEntry* s) { all.push_back(s); });
  for (SymbolEntry* s : all) instantiate_fields(cx, s, false);
}

void with_begin(AsmContext& cx, TokenValue& object) {
  // Every name read under WITH is looked for in each object on the stack:
  // WITH statements left open (in a macro that ends without ENDWITH, say)
  // would make each name cost more than the one before.
  constexpr size_t kMostNested = 64;
  auto& stack = directive_state(cx).with_stack;
  if (object.symbol && stack.size() >= kMostNested) {
    asm_error(cx, 73, "More than %d nested WITH statements", int(kMostNested));
    return;
  }
  if (object.symbol) stack.push_back(object.symbol);
}

void with_end(AsmContext& cx, TokenValue* name) {
  DirectiveState& st = directive_state(cx);
  if (st.with_stack.empty()) {
    asm_error(cx, 73, "No active WITH statement");
    return;
  }
  SymbolEntry* object = st.with_stack.back();
  st.with_stack.pop_back();
  if (name && name->symbol && name->symbol->name != object->name)
    asm_warning(cx, 78, "With name missmatch for object %s", object->name.c_str());
}

std::string resolve_with(AsmContext& cx, const std::string& name) {
  DirectiveState& st = directive_state(cx);
  std::string candidate;
  for (auto it = st.with_stack.rbegin(); it != st.with_stack.rend(); ++it) {
    SymbolEntry* object = *it;
    std::vector<SymbolEntry*> structures;
    if (object->kind == SYM_LABEL && object->type_list)
      structures = *static_cast<std::vector<SymbolEntry*>*>(object->type_list);
    else if (is_structure(object)) structures.push_back(object);
    bool found = false;
    if (structures.empty()) {
      found = sym_lookup(cx, object->name + "." + name, SYM_UNDEFINED) != nullptr &&
              sym_lookup(cx, object->name + "." + name, SYM_UNDEFINED)->kind != SYM_UNDEFINED;
    }
    // A field of the structure or of one of its bases (as collect_fields
    // walks them) whose name without its owner's prefix is the name.
    for (SymbolEntry* structure : structures) {
      int depth = 0;
      for (SymbolEntry* owner = structure; owner && depth <= 64 && !found; ++depth) {
        StructInfo* info = info_of(cx, owner);
        if (!info) break;
        found = field_tails(*info).count(name) != 0;
        owner = info->base;
      }
    }
    if (!found) continue;
    std::string here = object->name + "." + name;
    if (candidate.empty()) {
      candidate = here;
    } else {
      asm_warning(cx, 72, "%s ambiguous, using %s, not %s.%s", name.c_str(), candidate.c_str(), object->name.c_str(),
                  name.c_str());
    }
  }
  if (candidate.empty()) return name;
  SymbolEntry* bare = sym_lookup(cx, name, SYM_UNDEFINED);
  if (bare && bare->kind != SYM_UNDEFINED)
    asm_warning(cx, 72, "%s ambigious, using %s, not global %s", name.c_str(), candidate.c_str(), name.c_str());
  return candidate;
}
