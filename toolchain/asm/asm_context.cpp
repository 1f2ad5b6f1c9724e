// The run's context (its constructor, which installs every stage's hooks,
// is the assembler's, in assembly.cpp), the expression-node allocator and
// the token names.
//
// Layer: core (README.md).
#include "asm_context.h"

#include <memory>
#include <new>
#include <vector>

#include "asm_tokens.h"

AsmContext::~AsmContext() {
  for (auto& f : files)
    if (f->handle) std::fclose(f->handle);
  // Expression trees reference symbols only by pointer; drop the trees first.
  scratch.reset();
  token_value = TokenValue{};
  for (auto& p : pushed) p.value = TokenValue{};
  statement_fields.clear();
  data_list.clear();
  statement_store.clear();
  symbol_store.for_each([](SymbolEntry& s) { s.expr.reset(); });
}

// Expression nodes are recycled through a free list: most are made and
// dropped within one line, and the allocator is the line loop's hot path.
namespace {
struct FreeNode {
  FreeNode* next;
};
// The blocks nodes are carved from stay for the whole process (reachable
// from here): a node released by a static object's destructor at exit still
// finds its block.
FreeNode* free_nodes = nullptr;
std::vector<void*>* node_blocks = new std::vector<void*>;
constexpr size_t kNodesPerBlock = 1024;

static_assert(sizeof(AsmExpr) >= sizeof(FreeNode));
}  // namespace

void* AsmExpr::operator new(size_t size) {
  if (size != sizeof(AsmExpr)) return ::operator new(size);
  if (!free_nodes) {
    // Raw storage: the nodes are constructed by the new-expression.
    auto* block = static_cast<AsmExpr*>(::operator new(sizeof(AsmExpr) * kNodesPerBlock));
    node_blocks->push_back(block);
    for (size_t i = kNodesPerBlock; i > 0; --i) {
      auto* n = reinterpret_cast<FreeNode*>(block + (i - 1));
      n->next = free_nodes;
      free_nodes = n;
    }
  }
  FreeNode* n = free_nodes;
  free_nodes = n->next;
  return n;
}

void AsmExpr::operator delete(void* p, size_t size) {
  if (!p) return;
  if (size != sizeof(AsmExpr)) {
    ::operator delete(p);
    return;
  }
  FreeNode* n = static_cast<FreeNode*>(p);
  n->next = free_nodes;
  free_nodes = n;
}

void ExprRef::destroy(AsmExpr* e) {
  // Iterative on the left spine so long chains do not exhaust the stack.
  for (;;) {
    AsmExpr* left = e->left;
    AsmExpr* right = e->right;
    delete e;
    release(right);
    if (!left || --left->refs != 0) return;
    e = left;
  }
}

namespace {
#define TOKEN(code, name, ...) {code, #name, "" __VA_OPT__(, ) __VA_ARGS__},
struct TokenRowInit {
  int code;
  const char* name;
  const char* forms[9];
};
const TokenRowInit kRows[] = {
#include "asm_tokens.def"
};
#undef TOKEN
}  // namespace

std::string_view token_name(int code) {
  for (const auto& r : kRows)
    if (r.code == code) return r.name;
  return {};
}

std::string_view token_text(int code) {
  for (const auto& r : kRows)
    if (r.code == code) return r.forms[1] ? r.forms[1] : "";
  return {};
}
