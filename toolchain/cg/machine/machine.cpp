// The machine description's state of a run: made after the context, it
// installs itself as the context's services, so that the core's requests
// (operations, instructions, forms) reach it, and gives them back when it
// goes.
#include "machine.h"

namespace velmora::cg {

void init_register_classes(CgMachine& m);

CgMachine::CgMachine(CgContext& context) : cx(context), previous_(context.services) {
  const CgOperationDescriptor* rows = operation_rows();
  for (int i = 0; i < op::kCount; ++i) operations[size_t(i)] = rows[i];
  init_register_classes(*this);
  cx.services = this;
}

CgMachine::~CgMachine() {
  // A run that ends inside a function leaves its operations behind.
  for (CgOperation* o = head; o;) o = free_operation(o);
  head = tail = nullptr;
  free_register_uses(cx, uses);
  uses = nullptr;
  if (cx.services == this) cx.services = previous_;
}

CgMachine& machine(CgContext& cx) {
  CgMachine* m = cx.services ? cx.services->machine() : nullptr;
  if (!m) internal_error(cx, 5, 3);
  return *m;
}

}  // namespace velmora::cg
