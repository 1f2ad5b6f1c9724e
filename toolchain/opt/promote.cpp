// GLOBALOPT without DEBUG: local scalars whose address is never taken
// become temporaries, which the code generator keeps in registers. Pointers
// into an I/O space stay in the frame: no register class holds them.
#include "passes.h"
#include "vars.h"

namespace velmora::opt {

bool promote_locals(PassContext& cx) {
  OptFunction& fn = cx.fn;
  VarTable vars(fn);
  bool changed = false;
  constexpr uint32_t kTemporary = vf::TEMPORARY | vf::GENERATED;
  for (const Stmt& s : fn.code) {
    const IrNode* n = s.node;
    if (n->nodeClass != nk::DECLARATION || !n->symbol) continue;
    IrSymbol* v = n->symbol;
    int i = vars.index(v);
    if (i < 0 || vars.cls(i) != VarClass::Local) continue;
    if ((v->flags & kTemporary) == kTemporary) continue;
    if (v->flags & (vf::IN_PARAMETER | vf::OUT_PARAMETER | vf::INITIALISED)) continue;
    const IrType* t = strip_type(v->type);
    if (t && t->typeKind == tk::POINTER) {
      uint32_t quals = 0;
      strip_type(t->pointer_target(), &quals);
      if (quals & (qa::NEAR | qa::FAR | qa::NEAR2 | qa::IO)) continue;
    }
    v->flags |= kTemporary;
    fn.promoted.insert(v);
    cx.trace.note("GLOBALOPT", n, std::string(v->name ? v->name : "?") + " kept in a register");
    changed = true;
  }
  return changed;
}

}  // namespace velmora::opt
