// A byte or a word of a long variable in memory, (uint16_t)(x >> 16) or
// (uint8_t)(x >> 24), is read where it lies: *(uint16_t *)((char *)&x + 2).
// The shift of the whole long moves its bytes through the stack (some
// eleven bytes of code), the read is one load.
//
// Only for a variable of its own in memory (a static, a local or a
// parameter kept in the frame, not a temporary in registers), neither
// volatile nor in a special space, and a shift by whole bytes that leaves
// the converted bits within the variable. The pass runs after the others:
// the address it takes would keep them from following the variable.
#include "fold.h"
#include "passes.h"

namespace velmora::opt {

namespace {

constexpr uint32_t kTemporary = vf::TEMPORARY | vf::GENERATED;

// Whether v is a plain long variable that lives in memory.
bool long_in_memory(const IrSymbol* v) {
  if (!v || v->symbolKind != sk::VARIABLE || (v->flags & kTemporary) == kTemporary) return false;
  if (v->flags & (kSpecialVariableFlags | vf::OUT_PARAMETER | vf::REF_PARAMETER)) return false;
  uint32_t quals = 0;
  const IrType* t = strip_type(v->type, &quals);
  if (quals & kSpecialQualifiers) return false;
  const Scalar s = scalar_of(t);
  return s.kind == Scalar::Int && s.width == 32;
}

class Words {
 public:
  explicit Words(PassContext& cx) : cx_(cx), b_(cx.fn.builder()), m_(cx.fn.module) {}

  bool run() {
    bool changed = false;
    for (Stmt& s : cx_.fn.code) {
      IrNode* statement = s.node;
      if (!statement || tree_facts(statement).unknown) continue;
      visit_slots(statement, [&](IrNode** slot, Place place, IrNode*) {
        if (place != Place::Value && place != Place::Condition) return;
        IrNode* read = word_read(*slot);
        if (!read) return;
        cx_.trace.note(cx_.options.global() ? "GLOBALOPT" : "LOCALOPT", statement, tree_text(*slot) + " read in place");
        *slot = read;
        changed = true;
      });
    }
    return changed;
  }

 private:
  // CONVERT(T, SHR(x, k)) with T of 8 or 16 bits and k a multiple of 8:
  // the load of T at x's byte k / 8; null where that does not hold.
  IrNode* word_read(IrNode* n) {
    if (n->nodeClass != nk::CONVERT || n->operandCount < 1) return nullptr;
    IrType* to = value_type(n);
    const Scalar ts = scalar_of(to);
    if (!to || ts.kind != Scalar::Int || (ts.width != 8 && ts.width != 16)) return nullptr;
    IrNode* shift = n->child[0];
    if (!shift || shift->nodeClass != nk::SHR || shift->operandCount != 2) return nullptr;
    IrNode* x = shift->child[0];
    IrSymbol* v = x->nodeClass == nk::DATUM ? datum_variable(x) : nullptr;
    if (!long_in_memory(v)) return nullptr;
    const auto k = constant_of(shift->child[1]);
    if (!k || k->kind != Const::Int || k->v <= 0 || k->v % 8 != 0 || k->v + ts.width > 32) return nullptr;
    IrType* target = value_declaration_type(to);
    IrType* whole = value_declaration_type(v->type);
    if (!target || !whole) return nullptr;
    // The front end's own shape of ((char *)&x + n).
    IrNode* bytes =
        b_.convert(m_.pointer_to(char_type()), b_.convert(m_.pointer_to(whole), b_.address(b_.variable(v))));
    IrNode* at = b_.binary(nk::ADD, bytes, b_.constant(int24_type(), int32_t(k->v / 8)));
    return b_.dereference(b_.convert(m_.pointer_to(target), at));
  }

  IrType* char_type() {
    if (!char_) char_ = m_.integer_type(-128, 127);
    return char_;
  }
  IrType* int24_type() {
    if (!int24_) int24_ = m_.integer_type(-8388608, 8388607);
    return int24_;
  }

  PassContext& cx_;
  fe::IrBuilder& b_;
  IrModule& m_;
  IrType* char_ = nullptr;
  IrType* int24_ = nullptr;
};

}  // namespace

bool read_words_in_place(PassContext& cx) { return Words(cx).run(); }

}  // namespace velmora::opt
