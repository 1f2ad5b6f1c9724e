// The run's context, the expression-node allocator and the token names.
#include "asm_context.h"

#include <new>

#include "asm_tokens.h"
#include "line_parser.h"
#include "listing.h"

AsmContext::AsmContext() {
#ifdef VELMORA_ASM_HAS_PARSER
  hooks.keyword_acceptable = &keyword_acceptable;
  hooks.parse_line = &parse_line;
#endif
  install_output_hooks(*this);
  line = "\r\n";
}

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
  for (auto& s : symbol_store) s.expr.reset();
}

// Expression nodes are recycled through a free list: most are made and
// dropped within one line, and the allocator is the line loop's hot path.
namespace {
struct FreeNode {
  FreeNode* next;
};
thread_local FreeNode* free_nodes = nullptr;
}  // namespace

void* AsmExpr::operator new(size_t size) {
  if (free_nodes && size == sizeof(AsmExpr)) {
    FreeNode* n = free_nodes;
    free_nodes = n->next;
    return n;
  }
  return ::operator new(size < sizeof(FreeNode) ? sizeof(FreeNode) : size);
}

void AsmExpr::operator delete(void* p) {
  if (!p) return;
  FreeNode* n = static_cast<FreeNode*>(p);
  n->next = free_nodes;
  free_nodes = n;
}

void ExprRef::release(AsmExpr* e) {
  // Iterative on the left spine so long chains do not exhaust the stack.
  while (e && --e->refs == 0) {
    AsmExpr* left = e->left;
    AsmExpr* right = e->right;
    delete e;
    release(right);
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
