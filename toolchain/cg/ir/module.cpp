// Building a module and reading a whole one: see module.h.
#include "module.h"

#include <cstring>

#include "reader.h"

namespace velmora::ir {

uint8_t symbol_length_for_kind(int32_t symbolKind) {
  switch (symbolKind) {
    case sk::TYPE: return 22;
    case sk::LABEL: return 30;
    case sk::VARIABLE: return 71;
    case sk::PROCEDURE: return 51;
    case sk::MEMBER: return 34;
    case sk::TYPED: return 22;
    default: return 14;
  }
}

IrModule::IrModule(std::string_view sourceName) : pools_(std::make_unique<IrPools>()) {
  sourceName_ = text(sourceName);
}

IrModule::~IrModule() = default;

const char* IrModule::text(std::string_view bytes) {
  auto* p = static_cast<char*>(pools_->mem_alloc(bytes.size() + 1));
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

// --- blocks and statements

IrBlock* IrModule::add_block(int32_t level) {
  auto* b = pools_->make<IrBlock>(codePool_);
  b->level = level;
  b->blockNumber = int32_t(blocks.size());
  blocks.push_back(b);
  return b;
}

namespace {

void append_statement(IrBlock* block, IrNode* n) {
  n->prev = block->lastNode;
  if (block->lastNode) block->lastNode->next = n;
  else block->firstNode = n;
  block->lastNode = n;
}

void set_children(IrNode* n, std::initializer_list<IrNode*> children) {
  int i = 0;
  for (IrNode* c : children) {
    if (i < 3) n->child[i] = c;
    ++i;
  }
  n->operandCount = int8_t(i);
}

}  // namespace

const char* IrModule::statement_file(std::string_view file) {
  if (!lastFileText_ || file != lastFile_) {
    lastFile_.assign(file);
    lastFileText_ = text(file);
  }
  return lastFileText_;
}

IrNode* IrModule::add_statement(IrBlock* block, int32_t nodeClass, std::initializer_list<IrNode*> children,
                                std::string_view file, int32_t line) {
  auto* n = pools_->make<IrNode>(codePool_);
  n->length = IrNode::kStatementSize;
  n->nodeClass = nodeClass;
  set_children(n, children);
  n->sourceFile = statement_file(file);
  n->line = line;
  append_statement(block, n);
  return n;
}

IrNode* IrModule::declare(IrBlock* block, IrSymbol* symbol, std::string_view file, int32_t line, IrNode* initialiser) {
  IrNode* n = add_statement(block, nk::DECLARATION, {}, file, line);
  n->symbol = symbol;
  if (initialiser) {
    n->child[0] = initialiser;
    symbol->flags |= vf::INITIALISED;
  }
  return n;
}

IrNode* IrModule::define_label(IrBlock* block, IrSymbol* label, std::string_view file, int32_t line) {
  IrNode* n = add_statement(block, nk::LABEL_DEF, {}, file, line);
  n->symbol = label;
  return n;
}

// --- expression nodes

IrNode* IrModule::node(int32_t nodeClass, std::initializer_list<IrNode*> children) {
  auto* n = pools_->make<IrNode>(codePool_);
  n->length = IrNode::kMinExpressionSize;
  n->nodeClass = nodeClass;
  set_children(n, children);
  return n;
}

namespace {
IrDatum* new_datum(IrPools& pools, IrPool pool, IrNode* n, int32_t kind) {
  auto* d = pools.make<IrDatum>(pool);
  d->datumKind = kind;
  n->datum = d;
  return d;
}
}  // namespace

IrNode* IrModule::int_datum(int32_t value) {
  IrNode* n = node(nk::DATUM);
  new_datum(*pools_, codePool_, n, dk::INTEGER)->intValue = value;
  return n;
}

IrNode* IrModule::float_datum(SoftFloat value) {
  IrNode* n = node(nk::DATUM);
  new_datum(*pools_, codePool_, n, dk::FLOAT)->floatValue = value;
  return n;
}

IrNode* IrModule::ident(IrSymbol* symbol) {
  IrNode* n = node(nk::DATUM);
  new_datum(*pools_, codePool_, n, dk::IDENTIFIER)->symbol = symbol;
  return n;
}

IrNode* IrModule::type_datum(IrType* type) {
  IrNode* n = node(nk::DATUM);
  new_datum(*pools_, codePool_, n, dk::TYPE)->type = type;
  return n;
}

IrNode* IrModule::string_datum(int32_t datumKind, std::string_view bytes) {
  IrNode* n = node(nk::DATUM);
  IrDatum* d = new_datum(*pools_, codePool_, n, datumKind);
  int width = string_datum_width(datumKind);
  d->chars = text(bytes);
  d->length = uint16_t(bytes.size() / unsigned(width ? width : 1));
  return n;
}

IrNode* IrModule::convert(IrType* to, IrNode* value) {
  IrNode* n = node(nk::CONVERT, {value});
  n->type = to;
  return n;
}

IrNode* IrModule::size_of(IrType* type) {
  IrNode* n = node(nk::SIZEOF);
  n->type = type;
  return n;
}

IrNode* IrModule::list(const std::vector<IrNode*>& elements) {
  IrNode* n = node(nk::LIST);
  IrNode** slot = &n->child[0];
  for (IrNode* e : elements) {
    *slot = e;
    slot = &e->next;
  }
  return n;
}

IrNode* IrModule::link(IrNode* first, IrNode* second) {
  IrNode* n = node(nk::LINK);
  n->child[0] = first;
  n->child[1] = second;
  return n;
}

// --- symbols

IrSymbol* IrModule::symbol(int32_t symbolKind, std::string_view name) {
  auto* s = pools_->make<IrSymbol>(symbolPool_);
  s->symbolKind = symbolKind;
  s->length = symbol_length_for_kind(symbolKind);
  s->name = text(name);
  return s;
}

IrSymbol* IrModule::variable(std::string_view name, IrType* type, uint32_t flags) {
  IrSymbol* s = symbol(sk::VARIABLE, name);
  s->type = type;
  s->flags = flags;
  return s;
}

IrSymbol* IrModule::procedure(std::string_view name, IrType* resultType, uint32_t flags) {
  IrSymbol* s = symbol(sk::PROCEDURE, name);
  s->type = resultType;
  s->flags = flags;
  return s;
}

IrSymbol* IrModule::label(std::string_view name, uint32_t flags) {
  IrSymbol* s = symbol(sk::LABEL, name);
  s->flags = flags;
  return s;
}

IrSymbol* IrModule::member(std::string_view name, IrType* type) {
  IrSymbol* s = symbol(sk::MEMBER, name);
  s->type = type;
  return s;
}

IrSymbol* IrModule::type_name(std::string_view name, IrType* type) {
  IrSymbol* s = symbol(sk::TYPE, name);
  s->type = type;
  return s;
}

// --- types

IrType* IrModule::type(int32_t typeKind) {
  auto* t = pools_->make<IrType>(IrPool::Main);
  t->length = IrType::kSize;
  t->typeKind = typeKind;
  return t;
}

IrType* IrModule::integer_type(int32_t low, int32_t high) {
  IrType* t = type(tk::INTEGER);
  t->word[0] = uint32_t(low);
  t->word[1] = uint32_t(high);
  return t;
}

IrType* IrModule::float_type(int32_t digits, SoftFloat largest, SoftFloat smallest) {
  IrType* t = type(tk::FLOAT_POINT);
  t->word[0] = uint32_t(digits);
  t->word[1] = largest.w[0];
  t->word[2] = largest.w[1];
  t->word[3] = smallest.w[0];
  t->word[4] = smallest.w[1];
  return t;
}

IrType* IrModule::fixed_type(SoftFloat delta, int32_t low, int32_t high) {
  IrType* t = type(tk::FIXED_POINT);
  t->word[0] = delta.w[0];
  t->word[1] = delta.w[1];
  t->word[2] = uint32_t(low);
  t->word[3] = uint32_t(high);
  return t;
}

IrType* IrModule::pointer_to(IrType* target) {
  IrType* t = type(tk::POINTER);
  t->ref[0] = target;
  return t;
}

IrType* IrModule::array_of(IrType* element, int32_t low, int32_t high) {
  IrType* t = type(tk::ARRAY);
  t->word[1] = uint32_t(low);
  t->word[2] = uint32_t(high);
  t->ref[3] = element;
  return t;
}

IrType* IrModule::bit_vector(int32_t bits, IrType* base) {
  IrType* t = type(tk::BIT_VECTOR);
  t->word[0] = uint32_t(bits);
  t->ref[1] = base;
  return t;
}

IrType* IrModule::qualified(uint32_t attribute, IrType* base, uint32_t value) {
  IrType* t = type(tk::AUX_TYPE);
  t->word[0] = attribute;
  t->word[1] = value;
  t->ref[2] = base;
  return t;
}

IrType* IrModule::function_type(IrType* result, int argumentCount, bool varArgs) {
  IrType* t = type(tk::FUNCTION);
  t->ref[1] = result;
  t->word[2] = (varArgs ? 1u : 0u) | (uint32_t(uint8_t(argumentCount)) << 8);
  return t;
}

IrType* IrModule::record_type(const std::vector<IrSymbol*>& members, bool isUnion, IrSymbol* tag) {
  IrType* t = type(tk::RECORD);
  t->word[0] = isUnion ? 1 : 0;
  t->symbol = tag;
  IrType** slot = &t->ref[1];
  for (IrSymbol* m : members) {
    IrType* field = type(tk::FIELD);
    field->symbol = m;
    IrType* product = type(tk::PRODUCT);
    product->ref[0] = field;
    *slot = product;
    slot = &product->ref[1];
  }
  return t;
}

IrType* IrModule::forward_ref(IrSymbol* declaration) {
  IrType* t = type(tk::FORWARD_REF);
  t->symbol = declaration;
  return t;
}

IrType* IrModule::argument(IrSymbol* parameter, IrType* argType) {
  IrType* t = type(tk::ARGUMENT);
  t->symbol = parameter;
  t->ref[1] = argType;
  return t;
}

// --- reading a whole module

std::unique_ptr<IrModule> read_ir_module(const std::string& path, std::string* error, int pageSize) {
  auto module = std::make_unique<IrModule>("");
  try {
    IrFileReader reader(module->pools());
    reader.set_mark_procedures(false);
    if (!reader.open(path, pageSize)) {
      if (error) *error = "cannot open \"" + path + "\"";
      return nullptr;
    }
    module->sourceName_ = reader.source_name();
    while (IrBlock* b = reader.read_ir_block()) module->blocks.push_back(b);
  } catch (const IrReadError& e) {
    if (error) *error = e.what();
    return nullptr;
  } catch (const IrOutOfMemory& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  return module;
}

}  // namespace velmora::ir
