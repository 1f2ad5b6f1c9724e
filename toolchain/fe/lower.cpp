// Lowering of the checked unit to the intermediate module. See lower.h and
// irbuilder.h for the shapes written.
#include "lower.h"

#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "consteval.h"
#include "irbuilder.h"

namespace velmora::fe {

using namespace velmora::ir;

namespace {

// Trees deeper than this are cut into statements through temporaries, so
// the code generator's selection stack (150 entries) never overflows.
constexpr int kMaxTreeDepth = 48;

int32_t nodeClassOf(Op op) {
  switch (op) {
    case Op::Mul: return nk::MUL;
    case Op::Div: return nk::DIV;
    case Op::Rem: return nk::REM;
    case Op::Add: return nk::ADD;
    case Op::Sub: return nk::SUB;
    case Op::Shl: return nk::SHL;
    case Op::Shr: return nk::SHR;
    case Op::BitAnd: return nk::AND;
    case Op::BitXor: return nk::XOR;
    case Op::BitOr: return nk::OR;
    case Op::Neg: return nk::NEGATE;
    case Op::Compl: return nk::COMP;
    default: return nk::ADD;
  }
}

// Qualifiers of an object, through array levels to the elements.
uint8_t objectQuals(const Type* t) {
  while (t->isArray()) t = t->base;
  return t->quals;
}

bool hasStaticStorage(const Symbol* s) {
  return s->kind == SymKind::Var && (s->scope == 0 || s->storage == Storage::Static);
}

class Lowering {
 public:
  Lowering(FeContext& cx, TranslationUnit& tu, TypeTable& tt, IrTypeMap& types, ir::IrStreamWriter* out)
      : cx_(cx), tu_(tu), tt_(tt), types_(types), m_(types.module()), b_(m_), out_(out) {}

  void run();

 private:
  // Every block so far is finished: to the file, and its code released.
  void writeFinishedBlocks();

  enum class State { None, InProgress, Declared };

  IrType* irType(const Type* t) { return types_.get(t->unqual == t ? t : t); }
  void place(SrcLoc loc) {
    if (loc.line) b_.setPlace(cx_.sources.name(loc.file), int32_t(loc.line));
  }
  IrBlock* declBlock() { return inFunction_ ? pre_ : fileBlock_; }

  // --- symbols
  IrSymbol* makeVariable(Symbol* s, uint32_t flags, int32_t staticLevel, int32_t lexicalLevel, bool own = false);
  // A symbol only the function being lowered names (a parameter, local,
  // label or temporary): when the file is written as it is made, it goes
  // with the function's code, and the writer forgets it (finishedLocals_).
  template <class Make>
  IrSymbol* ownSymbol(Make make) {
    if (!out_ || !inFunction_) return make();
    m_.set_symbol_pool(ir::IrPool::Reader);
    IrSymbol* s = make();
    m_.set_symbol_pool(ir::IrPool::Main);
    return s;
  }
  IrSymbol* global(Symbol* s);
  IrSymbol* symbolOf(Symbol* s);
  IrSymbol* temp(const Type* t);
  IrSymbol* frameTemp(const Type* t);
  IrSymbol* newLabel(const std::string& name = "");
  void collectGlobals(Stmt* s, std::vector<Symbol*>& out);
  void collectGlobals(Expr* e, std::vector<Symbol*>& out);
  void collectGlobals(Init* in, std::vector<Symbol*>& out);
  // The file-scope variables of each name, in the order they were made
  // (inline assembly names them), indexed when first asked for.
  const std::unordered_map<const Ident*, std::vector<Symbol*>>& fileVariables();
  std::unordered_map<const Ident*, std::vector<Symbol*>> fileVariables_;
  bool fileVariablesIndexed_ = false;
  void findReachable();

  // --- initialisers of static objects
  IrNode* staticInit(const Type* t, Init* in, Symbol* object);
  // An array of integer constants long enough to matter, when the file is
  // written as it is made: a LIST whose elements are made as it is written,
  // the values held as numbers, not nodes. Null for any other array.
  IrNode* streamedIntegers(const Type* t, Init* in, int32_t n);
  static constexpr int32_t kStreamedListMin = 64;
  IrNode* zeroNode(const Type* t);
  bool allZero(const Type* t, Init* in);

  // --- functions and statements
  void lowerFunction(FunctionDef* fn);
  void statement(Stmt* s);
  void initLocal(Symbol* sym);
  bool constantInit(const Type* t, Init* in);
  void initObject(const Type* t, Init* in, const std::function<IrNode*()>& address);

  // --- expressions
  IrNode* value(Expr* e);
  IrNode* valueRaw(Expr* e);
  IrNode* lvalue(Expr* e);
  IrNode* blockValue(Expr* e);
  IrNode* recordAddress(Expr* e);
  IrNode* callNode(Expr* e, bool statement);
  IrNode* relation(Expr* e);
  IrNode* boolValue(Expr* e);
  // A _Bool temporary holding n != 0 (with negate, n == 0).
  IrNode* toBool(IrNode* n, bool negate = false);
  IrNode* convertNode(IrNode* n, const Type* from, const Type* to);
  IrNode* spill(IrNode* n, const Type* t);
  IrNode* exactElementCount(Expr* e);
  void branchIf(Expr* e, bool sense, IrSymbol* target);
  void effect(Expr* e);
  IrNode* assignment(Expr* e, bool wantValue);
  IrNode* incDec(Expr* e, bool wantValue);
  IrNode* conditional(Expr* e, bool wantValue);
  Expr* stabilize(Expr* lv);
  bool pureAddress(const Expr* e) const;
  Expr* tempVar(IrSymbol* t, const Type* type);

  FeContext& cx_;
  TranslationUnit& tu_;
  TypeTable& tt_;
  IrTypeMap& types_;
  IrModule& m_;
  IrBuilder b_;
  ir::IrStreamWriter* out_;
  int32_t blocksWritten_ = 0;
  std::vector<IrSymbol*> finishedLocals_;  // the last function's own symbols

  IrBlock* fileBlock_ = nullptr;
  IrBlock* pre_ = nullptr;
  bool inFunction_ = false;
  std::unordered_map<const Symbol*, State> state_;
  std::unordered_set<const Symbol*> reachable_;
  std::unordered_set<const Symbol*> lowered_;

  // The function being lowered.
  FunctionDef* fn_ = nullptr;
  std::vector<IrBlock*> fnBlocks_;
  std::vector<IrSymbol*> labels_;
  std::vector<IrSymbol*> locals_;  // temporaries and templates, declared after the body
  IrSymbol* exit_ = nullptr;
  IrSymbol* result_ = nullptr;
  // A jump target made when the first jump to it is: loops and switches
  // whose break or continue nobody uses define no label for it.
  struct Target {
    IrSymbol* label = nullptr;
  };
  IrSymbol* use(Target& t) {
    if (!t.label) t.label = newLabel();
    return t.label;
  }
  void define(Target& t) {
    if (t.label) b_.defineLabel(t.label);
  }
  std::vector<Target*> breaks_;
  std::vector<Target*> continues_;
  // The body of a loop (cont set) or a switch (cont null), with the
  // targets its break and continue statements jump to.
  void body(Stmt* s, Target& brk, Target* cont) {
    breaks_.push_back(&brk);
    if (cont) continues_.push_back(cont);
    statement(s);
    breaks_.pop_back();
    if (cont) continues_.pop_back();
  }
  const Stmt* finalReturn_ = nullptr;  // the body's last statement, when a return
  int calls_ = 0;
  uint32_t labelCount_ = 0;
  uint32_t tempCount_ = 0;
  std::unordered_map<IrSymbol*, IrNode*> copyInits_;
};

// ---------------------------------------------------------------------------
// Symbols

IrSymbol* Lowering::makeVariable(Symbol* s, uint32_t flags, int32_t staticLevel, int32_t lexicalLevel, bool own) {
  uint8_t q = objectQuals(s->type);
  if (q & QVolatile) flags |= vf::VOLATILE;
  if (q & QConst) flags |= vf::READ_ONLY;
  if (q & QIntIO) flags |= vf::NEAR;
  if (q & QExtIO) flags |= vf::FAR;
  if (s->addressTaken) flags |= vf::ADDRESS_TAKEN;
  if (s->hasAddress) flags |= vf::AT_ADDRESS;
  else if (s->align) flags |= vf::ALIGNED;
  IrType* type = irType(s->type);
  std::string name = irName(s->name->name);
  IrSymbol* v = own ? ownSymbol([&] { return m_.variable(name, type, flags); }) : m_.variable(name, type, flags);
  v->address = s->hasAddress ? s->address : uint32_t(s->align);
  v->staticLevel = staticLevel;
  v->lexicalLevel = lexicalLevel;
  int32_t uses = s->addressTaken ? -1 : s->uses;
  v->uses = v->useCount = v->rawUses = uses;
  s->ir = v;
  return v;
}

IrSymbol* Lowering::global(Symbol* s) {
  State& st = state_[s];
  if (st == State::Declared) return static_cast<IrSymbol*>(s->ir);
  place(s->loc);
  if (s->kind == SymKind::Func) {
    uint32_t flags = 0;
    if (s->intrinsic) {
      flags = vf::INTRINSIC;
    } else if (!s->body) {
      flags = vf::IMPORT;
    }
    // A function defined later in the unit: a plain FUNCTION variable of
    // its name, which writes nothing; the procedure comes with its body.
    IrSymbol* v = m_.variable(irName(s->name->name), irType(s->type), flags);
    // An intrinsic keeps its name (level 0 would prefix "_"): the code
    // generator finds its expansion by that name.
    v->lexicalLevel = s->intrinsic ? 1 : 0;
    b_.declare(declBlock(), v);
    s->ir = v;
    st = State::Declared;
    return v;
  }
  if (st == State::InProgress) {
    // Initialisers that name each other: an ignored variable of the same
    // name stands in for the one being declared.
    IrSymbol* v = m_.variable(irName(s->name->name), irType(s->type), vf::IGNORE);
    b_.declare(declBlock(), v);
    return v;
  }
  st = State::InProgress;
  if (!s->defined) {
    IrSymbol* v = makeVariable(s, vf::IMPORT, 0, 0);
    b_.declare(declBlock(), v);
    st = State::Declared;
    return v;
  }
  IrNode* init = nullptr;
  if (s->init && !allZero(s->type, s->init)) init = staticInit(s->type, s->init, s);
  uint32_t flags = s->linkage == Linkage::External ? uint32_t(vf::EXPORT) : 0u;
  IrSymbol* v = makeVariable(s, flags, 0, 0);
  place(s->loc);
  b_.declare(declBlock(), v, init);
  st = State::Declared;
  return v;
}

IrSymbol* Lowering::symbolOf(Symbol* s) {
  if (s->kind == SymKind::Func || (s->kind == SymKind::Var && s->scope == 0)) return global(s);
  return static_cast<IrSymbol*>(s->ir);
}

IrSymbol* Lowering::temp(const Type* t) {
  t = t->unqual;
  uint32_t flags = vf::GENERATED | vf::TEMPORARY;
  // No register class holds a pointer into an I/O space.
  if (t->isPointer() && (objectQuals(t->base) & (QIntIO | QExtIO))) flags = vf::GENERATED;
  IrType* type = irType(t);
  std::string name = "_t" + std::to_string(++tempCount_);
  IrSymbol* v = ownSymbol([&] { return m_.variable(name, type, flags); });
  v->staticLevel = 1;
  v->lexicalLevel = 1;
  v->uses = v->useCount = v->rawUses = 2;
  locals_.push_back(v);
  return v;
}

IrSymbol* Lowering::frameTemp(const Type* t) {
  IrType* type = irType(t->unqual);
  std::string name = "_t" + std::to_string(++tempCount_);
  IrSymbol* v = ownSymbol([&] { return m_.variable(name, type, vf::GENERATED); });
  v->staticLevel = 1;
  v->lexicalLevel = 1;
  v->uses = v->useCount = v->rawUses = 2;
  locals_.push_back(v);
  return v;
}

IrSymbol* Lowering::newLabel(const std::string& name) {
  std::string n = "F__" + std::to_string(++labelCount_);
  if (!name.empty()) n += "_" + name;
  IrSymbol* l = ownSymbol([&] { return m_.label(n); });
  l->lexicalLevel = 1;
  labels_.push_back(l);
  return l;
}

// Globals (file-scope objects and functions) that code or initialisers name.
void Lowering::collectGlobals(Expr* e, std::vector<Symbol*>& out) {
  if (!e) return;
  if (e->kind == EK::Var && (e->sym->kind == SymKind::Func || e->sym->scope == 0)) {
    out.push_back(e->sym);
  }
  collectGlobals(e->a, out);
  collectGlobals(e->b, out);
  collectGlobals(e->c, out);
  for (uint32_t i = 0; i < e->argCount; ++i) collectGlobals(e->args[i], out);
}

const std::unordered_map<const Ident*, std::vector<Symbol*>>& Lowering::fileVariables() {
  if (!fileVariablesIndexed_) {
    for (Symbol* g : tu_.symbols) {
      if (g->kind == SymKind::Var && g->scope == 0) fileVariables_[g->name].push_back(g);
    }
    fileVariablesIndexed_ = true;
  }
  return fileVariables_;
}

void Lowering::collectGlobals(Init* in, std::vector<Symbol*>& out) {
  if (!in) return;
  collectGlobals(in->expr, out);
  for (Init* e : in->elems) collectGlobals(e, out);
}

void Lowering::collectGlobals(Stmt* s, std::vector<Symbol*>& out) {
  // An else-if chain goes along in a loop: its else comes last.
  for (; s && s->kind == SK::If && s->items.empty() && s->decls.empty(); s = s->other) {
    collectGlobals(s->expr, out);
    collectGlobals(s->step, out);
    collectGlobals(s->body, out);
  }
  if (!s) return;
  collectGlobals(s->expr, out);
  collectGlobals(s->step, out);
  collectGlobals(s->body, out);
  collectGlobals(s->other, out);
  for (Stmt* i : s->items) collectGlobals(i, out);
  for (Symbol* d : s->decls) collectGlobals(d->init, out);
  if (s->kind == SK::Asm) {
    // Variables named in inline assembly.
    const std::string& t = s->text;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] != '\\') continue;
      size_t j = i + 1;
      while (j < t.size() && (isalnum(static_cast<unsigned char>(t[j])) || t[j] == '_')) ++j;
      Ident* id = cx_.idents.get(t.substr(i + 1, j - i - 1));
      auto named = fileVariables().find(id);
      if (named != fileVariables().end()) out.insert(out.end(), named->second.begin(), named->second.end());
    }
  }
}

void Lowering::findReachable() {
  // Every function but an inline one is written; an inline one when code
  // that is written names it.
  bool anyInline = false;
  for (FunctionDef* f : tu_.functions) anyInline |= f->sym->isInline;
  if (!anyInline) {
    for (FunctionDef* f : tu_.functions) reachable_.insert(f->sym);
    return;
  }
  std::vector<Symbol*> work;
  for (FunctionDef* f : tu_.functions) {
    if (!f->sym->isInline) work.push_back(f->sym);
  }
  for (Symbol* s : tu_.symbols) {
    if (s->kind == SymKind::Var && hasStaticStorage(s) && s->init) {
      std::vector<Symbol*> refs;
      collectGlobals(s->init, refs);
      for (Symbol* r : refs) {
        if (r->kind == SymKind::Func) work.push_back(r);
      }
    }
  }
  while (!work.empty()) {
    Symbol* f = work.back();
    work.pop_back();
    if (!reachable_.insert(f).second || !f->body) continue;
    std::vector<Symbol*> refs;
    collectGlobals(f->body->body, refs);
    for (Symbol* l : f->body->locals) collectGlobals(l->init, refs);
    std::unordered_set<const Symbol*> seen;
    for (Symbol* r : refs) {
      if (!seen.insert(r).second) continue;
      if (r->kind == SymKind::Func) work.push_back(r);
      if (r->kind == SymKind::Var && r->init) {
        std::vector<Symbol*> inner;
        collectGlobals(r->init, inner);
        for (Symbol* x : inner) {
          if (x->kind == SymKind::Func) work.push_back(x);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Static initialisers

bool Lowering::allZero(const Type* t, Init* in) {
  if (!in) return true;
  if (in->str) {
    for (uint32_t u : in->str->units) {
      if (u) return false;
    }
    return true;
  }
  if (in->expr) {
    ConstValue v;
    if (!evalConstant(in->expr, v)) return false;
    if (v.kind == ConstValue::Kind::Int) return v.ival == 0;
    if (v.kind == ConstValue::Kind::Float) return float_is_zero(v.fval) && !float_sign(v.fval);
    return false;
  }
  for (size_t i = 0; i < in->elems.size(); ++i) {
    const Type* et = t;
    if (t->isArray()) {
      et = t->base;
    } else if (t->isRecord()) {
      size_t fi = in->unionField >= 0 ? size_t(in->unionField) : i;
      if (fi < t->record->fields.size()) et = t->record->fields[fi].type;
    }
    if (!allZero(et, in->elems[i])) return false;
  }
  return true;
}

IrNode* Lowering::zeroNode(const Type* t) {
  t = t->unqual;
  if (t->isArray()) {
    std::vector<IrNode*> elems;
    for (int32_t i = 0; i < std::max<int32_t>(t->count, 0); ++i) elems.push_back(zeroNode(t->base));
    return m_.list(elems);
  }
  if (t->isRecord()) {
    std::vector<IrNode*> elems;
    for (const Field& f : t->record->fields) {
      elems.push_back(f.bitWidth >= 0 ? m_.int_datum(0) : zeroNode(f.type));
      if (t->record->isUnion) break;
    }
    return m_.list(elems);
  }
  if (t->isFloating()) return m_.float_datum(kFloatZero);
  return m_.int_datum(0);
}

IrNode* Lowering::streamedIntegers(const Type* t, Init* in, int32_t n) {
  if (!out_ || n < kStreamedListMin || !t->base->unqual->isIntegerOrEnum()) return nullptr;
  std::vector<int32_t> values(size_t(n), 0);
  for (size_t i = 0; i < values.size() && i < in->elems.size(); ++i) {
    Init* e = in->elems[i];
    if (!e) continue;
    ConstValue v;
    if (!e->expr || !evalConstant(e->expr, v) || v.kind != ConstValue::Kind::Int) return nullptr;
    values[i] = int32_t(v.ival);
  }
  // One INTEGER datum, as staticInit makes each, serves every element.
  IrNode* element = m_.int_datum(0);
  IrNode* list = m_.list({});
  list->child[0] = element;
  size_t count = values.size();
  out_->stream_list(list, count, [values = std::move(values), element](size_t i) {
    element->datum->intValue = values[i];
    return element;
  });
  return list;
}

IrNode* Lowering::staticInit(const Type* t, Init* in, Symbol* object) {
  t = t->unqual;
  if (!in) return zeroNode(t);
  if (in->str) {
    std::vector<IrNode*> elems;
    int32_t n = t->count >= 0 ? t->count : int32_t(in->str->units.size() + 1);
    for (int32_t i = 0; i < n; ++i) {
      uint32_t u = size_t(i) < in->str->units.size() ? in->str->units[size_t(i)] : 0;
      elems.push_back(m_.int_datum(int32_t(u)));
    }
    return m_.list(elems);
  }
  if (in->expr) {
    ConstValue v;
    if (!evalConstant(in->expr, v)) return zeroNode(t);  // reported by the parser
    switch (v.kind) {
      case ConstValue::Kind::Int: return m_.int_datum(int32_t(v.ival));
      case ConstValue::Kind::Float: return m_.float_datum(v.fval);
      case ConstValue::Kind::Address: {
        IrNode* base;
        if (v.sym) {
          base = m_.ident(v.sym->scope == 0 || v.sym->kind == SymKind::Func ? global(v.sym)
                                                                            : static_cast<IrSymbol*>(v.sym->ir));
        } else {
          std::string bytes;
          for (uint32_t u : v.str->units) {
            bytes += char(u & 0xff);
            if (v.str->wide) bytes += char((u >> 8) & 0xff);
          }
          bytes += '\0';
          if (v.str->wide) bytes += '\0';
          base = b_.string(bytes, v.str->wide);
        }
        if (v.offset > 0) return b_.binary(nk::ADD, base, m_.int_datum(v.offset));
        if (v.offset < 0) return b_.binary(nk::SUB, base, m_.int_datum(-v.offset));
        return base;
      }
      default: return zeroNode(t);
    }
  }
  std::vector<IrNode*> elems;
  if (t->isArray()) {
    int32_t n = t->count >= 0 ? t->count : int32_t(in->elems.size());
    if (IrNode* list = streamedIntegers(t, in, n)) return list;
    for (int32_t i = 0; i < n; ++i) {
      Init* e = size_t(i) < in->elems.size() ? in->elems[size_t(i)] : nullptr;
      elems.push_back(staticInit(t->base, e, object));
    }
  } else if (t->isRecord() && !t->record->isUnion) {
    const auto& fields = t->record->fields;
    for (size_t i = 0; i < fields.size(); ++i) {
      Init* e = i < in->elems.size() ? in->elems[i] : nullptr;
      elems.push_back(fields[i].bitWidth >= 0 && !fields[i].name ? m_.int_datum(0)
                                                                 : staticInit(fields[i].type, e, object));
    }
  } else if (t->isRecord()) {
    // The code generator writes a union's first member.
    if (in->unionField > 0 &&
        !allZero(t->record->fields[size_t(in->unionField)].type, in->elems.empty() ? nullptr : in->elems[0])) {
      cx_.diag.report(in->loc, Msg::UnionInitialiser);
    }
    Init* e = in->unionField == 0 && !in->elems.empty() ? in->elems[0] : nullptr;
    elems.push_back(staticInit(t->record->fields[0].type, e, object));
  }
  return m_.list(elems);
}

// ---------------------------------------------------------------------------
// Functions

void Lowering::lowerFunction(FunctionDef* fn) {
  fn_ = fn;
  Symbol* fs = fn->sym;
  // Every global the body names is declared before the procedure, outside
  // its blocks (the code generator forgets what a procedure declares).
  pre_ = m_.add_block(0);
  inFunction_ = true;
  {
    std::vector<Symbol*> refs;
    collectGlobals(fn->body, refs);
    for (Symbol* l : fn->locals) collectGlobals(l->init, refs);
    for (Symbol* r : refs) {
      if (r != fs && state_[r] != State::Declared) global(r);
    }
  }
  fnBlocks_.clear();
  labels_.clear();
  locals_.clear();
  calls_ = 0;
  b_.setBlockList(&fnBlocks_, 1);
  place(fn->loc);
  IrBlock* first = b_.newBlock();
  // The procedure symbol.
  const Type* ft = fs->type;
  uint32_t flags = 0;
  if (fs->linkage == Linkage::External && !fs->isInline) flags |= pf::EXPORT;
  if (ft->variadic) flags |= pf::VAR_ARGS;
  if (fs->funcFlags & kFuncInterrupt) flags |= pf::INTERRUPT2;
  if (fs->funcFlags & kFuncFastInterrupt) flags |= pf::INTERRUPT;
  if (fs->funcFlags & kFuncNmi) flags |= pf::NMI;
  IrSymbol* proc = m_.procedure(irName(fs->name->name), types_.resultType(ft), flags);
  proc->argumentCount = int32_t(fn->params.size());
  fs->ir = proc;
  state_[fs] = State::Declared;
  lowered_.insert(fs);
  std::vector<IrSymbol*> params;
  for (Symbol* p : fn->params) params.push_back(makeVariable(p, vf::IN_PARAMETER, 1, 1, true));
  // Block-scope variables; statics are data the code generator writes here.
  std::vector<std::pair<IrSymbol*, IrNode*>> locals;
  for (Symbol* l : fn->locals) {
    if (l->storage == Storage::Static) {
      IrSymbol* v = makeVariable(l, 0, 0, l->scope, true);
      IrNode* init = l->init && !allZero(l->type, l->init) ? staticInit(l->type, l->init, l) : nullptr;
      locals.emplace_back(v, init);
    } else {
      locals.emplace_back(makeVariable(l, 0, 1, l->scope, true), nullptr);
    }
  }
  for (Symbol* l : fn->labels) l->ir = newLabel(irName(l->name->name));
  exit_ = newLabel();
  const Type* rt = ft->base->unqual;
  result_ = nullptr;
  if (!rt->isVoid()) result_ = rt->isRecord() ? frameTemp(rt) : temp(rt);
  // The body, in blocks after the declarations.
  b_.newBlock();
  finalReturn_ = nullptr;
  if (fn->body && !fn->body->items.empty() && fn->body->items.back()->kind == SK::Return &&
      !(fs->name->name == "main" && result_ && rt->isIntegerOrEnum())) {
    finalReturn_ = fn->body->items.back();
  }
  statement(fn->body);
  if (fs->name->name == "main" && result_ && rt->isIntegerOrEnum()) {
    // Falling off the end of main returns 0.
    place(fn->end);
    b_.assign(b_.variable(result_), b_.constant(irType(rt), 0));
  }
  place(fn->end);
  b_.defineLabel(exit_);
  b_.returnStatement(result_ ? b_.variable(result_) : nullptr);
  b_.marker(nk::END);
  // Now that every label and temporary is known, the first block.
  proc->nonLeafCount = calls_;
  b_.setBlock(first);
  place(fn->loc);
  b_.declare(first, proc);
  for (IrSymbol* p : params) b_.declare(first, p);
  for (IrSymbol* l : labels_) b_.declare(first, l);
  for (auto& [v, init] : locals) b_.declare(first, v, init);
  for (IrSymbol* v : locals_) {
    auto it = copyInits_.find(v);
    b_.declare(first, v, it == copyInits_.end() ? nullptr : it->second);
  }
  copyInits_.clear();
  b_.marker(nk::BEGIN);
  for (IrBlock* blk : fnBlocks_) m_.blocks.push_back(blk);
  fnBlocks_.clear();
  if (out_) {
    finishedLocals_ = params;
    for (IrSymbol* l : labels_) finishedLocals_.push_back(l);
    for (auto& [v, init] : locals) finishedLocals_.push_back(v);
    for (IrSymbol* v : locals_) finishedLocals_.push_back(v);
  }
  b_.setBlockList(nullptr, 0);
  inFunction_ = false;
  writeFinishedBlocks();
  fileBlock_ = m_.add_block(0);
  b_.setBlock(fileBlock_);
  fn_ = nullptr;
}

void Lowering::statement(Stmt* s) {
  if (!s) return;
  place(s->loc);
  switch (s->kind) {
    case SK::Compound:
      for (Stmt* i : s->items) statement(i);
      break;
    case SK::Null: break;
    case SK::Expr: effect(s->expr); break;
    case SK::Decl:
      for (Symbol* d : s->decls) {
        if (d->storage != Storage::Static && d->init) {
          place(d->loc);
          initLocal(d);
        }
      }
      break;
    case SK::If: {
      // An else-if chain is lowered in a loop, its ends' labels defined
      // innermost first after the last else, as nested ifs define them.
      std::vector<IrSymbol*> ends;
      for (Stmt* cur = s;;) {
        IrSymbol* other = newLabel();
        branchIf(cur->expr, false, other);
        statement(cur->body);
        if (!cur->other) {
          b_.defineLabel(other);
          break;
        }
        IrSymbol* end = newLabel();
        place(cur->loc);
        b_.branch(end);
        b_.defineLabel(other);
        ends.push_back(end);
        Stmt* next = cur->other;
        if (next->kind != SK::If) {
          statement(next);
          break;
        }
        place(next->loc);
        cur = next;
      }
      for (auto end = ends.rbegin(); end != ends.rend(); ++end) b_.defineLabel(*end);
      break;
    }
    case SK::While:
    case SK::For: {
      if (s->kind == SK::For && s->other) statement(s->other);
      IrSymbol* top = newLabel();
      IrSymbol* test = s->expr ? newLabel() : nullptr;
      Target cont, brk;
      place(s->loc);
      if (test) b_.branch(test);
      b_.defineLabel(top);
      body(s->body, brk, &cont);
      place(s->loc);
      define(cont);
      if (s->step) effect(s->step);
      if (test) {
        b_.defineLabel(test);
        branchIf(s->expr, true, top);
      } else {
        b_.branch(top);
      }
      define(brk);
      break;
    }
    case SK::Do: {
      IrSymbol* top = newLabel();
      Target cont, brk;
      b_.defineLabel(top);
      body(s->body, brk, &cont);
      place(s->loc);
      define(cont);
      branchIf(s->expr, true, top);
      define(brk);
      break;
    }
    case SK::Switch: {
      Target brk;
      IrNode* selector = value(s->expr);
      IrSymbol* deflt = nullptr;
      if (s->sw->defaultLabel) {
        deflt = newLabel();
        s->sw->defaultLabel->ir = deflt;
      } else {
        deflt = use(brk);
      }
      std::vector<std::pair<int32_t, IrSymbol*>> cases;
      for (auto& c : s->sw->cases) {
        IrSymbol* l = newLabel();
        c.second->ir = l;
        cases.emplace_back(int32_t(c.first), l);
      }
      place(s->loc);
      if (cases.empty()) {
        // Nothing to select: the selector is still evaluated.
        IrSymbol* t = temp(s->expr->type);
        b_.assign(b_.variable(t), selector);
        b_.branch(deflt);
      } else {
        b_.caseStatement(selector, deflt, cases);
      }
      body(s->body, brk, nullptr);
      define(brk);
      break;
    }
    case SK::Case:
    case SK::Default:
      if (s->ir) b_.defineLabel(static_cast<IrSymbol*>(s->ir));
      statement(s->body);
      break;
    case SK::Label:
      b_.defineLabel(static_cast<IrSymbol*>(s->label->ir));
      statement(s->body);
      break;
    case SK::Goto: b_.branch(static_cast<IrSymbol*>(s->label->ir)); break;
    case SK::Break:
      if (!breaks_.empty()) b_.branch(use(*breaks_.back()));
      break;
    case SK::Continue:
      if (!continues_.empty()) b_.branch(use(*continues_.back()));
      break;
    case SK::Return:
      if (s->expr) {
        if (!result_) {
          effect(s->expr);
        } else if (s->expr->type->isRecord()) {
          b_.assign(b_.variable(result_), blockValue(s->expr));
        } else {
          b_.assign(b_.variable(result_), value(s->expr));
        }
      }
      place(s->loc);
      // The exit follows the body's last statement.
      if (s != finalReturn_) b_.branch(exit_);
      break;
    case SK::Asm: b_.passthru(s->text); break;
    case SK::Option: b_.option(s->text); break;
  }
}

// ---------------------------------------------------------------------------
// Local initialisers

bool Lowering::constantInit(const Type* t, Init* in) {
  if (!in) return true;
  if (in->str) return true;
  if (in->expr) {
    ConstValue v;
    return !t->isRecord() && evalConstant(in->expr, v);
  }
  if (t->isRecord() && t->record->isUnion && in->unionField > 0) return false;
  for (size_t i = 0; i < in->elems.size(); ++i) {
    const Type* et = t->isArray() ? t->base : t->record->fields[t->record->isUnion ? 0 : i].type;
    if (!constantInit(et, in->elems[i])) return false;
  }
  return true;
}

void Lowering::initLocal(Symbol* sym) {
  const Type* t = sym->type->unqual;
  Init* in = sym->init;
  IrSymbol* v = static_cast<IrSymbol*>(sym->ir);
  if (in->expr) {
    if (t->isRecord()) {
      b_.assign(b_.variable(v), blockValue(in->expr));
    } else {
      b_.assign(b_.variable(v), value(in->expr));
    }
    return;
  }
  // An aggregate: from a constant copy when every part is constant, else
  // part by part (the parts not given are zero).
  if (constantInit(t, in) && typeSize(t) > 6) {
    // A constant object of the function (data the code generator writes).
    IrType* ct = irType(t);
    if (!(objectQuals(t) & QConst)) ct = m_.qualified(qa::CONST, ct);
    std::string name = "c" + std::to_string(++tempCount_);
    IrSymbol* copy = ownSymbol([&] { return m_.variable(name, ct, vf::GENERATED | vf::READ_ONLY); });
    copy->lexicalLevel = 1;
    IrNode* init = allZero(t, in) ? nullptr : staticInit(t, in, sym);
    locals_.push_back(copy);
    if (init) copyInits_[copy] = init;
    if (t->isRecord()) {
      b_.assign(b_.variable(v), b_.variable(copy));
    } else {
      IrType* it = types_.intType();
      b_.assign(b_.slice(b_.address(b_.variable(v)), typeSize(t), it),
                b_.slice(b_.address(b_.variable(copy)), typeSize(t), it));
    }
    return;
  }
  initObject(t, in, [this, v]() { return b_.address(b_.variable(v)); });
}

void Lowering::initObject(const Type* t, Init* in, const std::function<IrNode*()>& address) {
  t = t->unqual;
  IrType* it = types_.intType();
  if (t->isRecord() && in && in->expr) {
    // A structure value initialises the whole element, as an assignment
    // through a pointer to it would.
    IrNode* src = blockValue(in->expr);
    b_.assign(b_.dereference(b_.convert(irType(tt_.pointerTo(t)), address())), src);
    return;
  }
  if (t->isArray()) {
    int32_t esize = typeSize(t->base);
    for (int32_t i = 0; i < std::max<int32_t>(t->count, 0); ++i) {
      Init* e = nullptr;
      if (in && in->str) {
        uint32_t u = size_t(i) < in->str->units.size() ? in->str->units[size_t(i)] : 0;
        IrNode* dst = b_.dereference(b_.binary(nk::ADD, address(), b_.constant(it, i * esize)));
        b_.assign(dst, b_.constant(irType(t->base), int32_t(u)));
        continue;
      }
      if (in && size_t(i) < in->elems.size()) e = in->elems[size_t(i)];
      int32_t off = i * esize;
      // A structure or union element is reached through a pointer of its
      // own type, as an index expression reaches it: its members are read
      // off that pointer.
      const Type* element = t->base->unqual;
      initObject(t->base, e, [this, address, off, it, element]() {
        IrNode* at = b_.binary(nk::ADD, address(), b_.constant(it, off));
        return element->isRecord() ? b_.convert(irType(tt_.pointerTo(element)), at) : at;
      });
    }
    return;
  }
  if (t->isRecord()) {
    const auto& fields = t->record->fields;
    size_t n = t->record->isUnion ? 1 : fields.size();
    for (size_t i = 0; i < n; ++i) {
      size_t fi = t->record->isUnion && in && in->unionField > 0 ? size_t(in->unionField) : i;
      const Field& f = fields[fi];
      if (f.bitWidth >= 0 && !f.name) continue;
      Init* e = in && i < in->elems.size() ? in->elems[i] : nullptr;
      IrSymbol* ms = types_.memberSymbol(&f);
      if (f.type->isRecord() && e && e->expr) {
        IrNode* src = blockValue(e->expr);
        b_.assign(b_.member(address(), ms), src);
        continue;
      }
      if (f.type->isAggregate()) {
        initObject(f.type, e, [this, address, ms]() { return b_.address(b_.member(address(), ms)); });
        continue;
      }
      IrNode* src = e && e->expr
                        ? (f.type->isRecord() ? blockValue(e->expr) : value(e->expr))
                        : (f.type->isFloating() ? b_.floatConstant(kFloatZero) : b_.constant(irType(f.type), 0));
      b_.assign(b_.member(address(), ms), src);
    }
    return;
  }
  // A scalar part.
  IrNode* dst = b_.dereference(address());
  IrNode* src;
  if (in && in->expr) {
    src = t->isRecord() ? blockValue(in->expr) : value(in->expr);
  } else {
    src = t->isFloating() ? b_.floatConstant(kFloatZero) : b_.constant(irType(t), 0);
  }
  b_.assign(dst, src);
}

// ---------------------------------------------------------------------------
// Expressions

IrNode* Lowering::convertNode(IrNode* n, const Type* from, const Type* to) {
  from = from->unqual;
  to = to->unqual;
  if (from == to) return n;
  if (to->kind == TypeKind::Bool) return toBool(n);
  return b_.convert(irType(to), n);
}

IrNode* Lowering::spill(IrNode* n, const Type* t) {
  if (!t->isScalar() || !b_.deeperThan(n, kMaxTreeDepth)) return n;
  IrSymbol* v = temp(t);
  b_.assign(b_.variable(v), n);
  return b_.variable(v);
}

// The elements between two pointers into one array, (p - q) / size: the
// byte difference is a multiple of the size, so the quotient is exact and
// needs no division. An arithmetic shift takes out the size's factors of
// two, and a product by the inverse of its odd part modulo 2^w leaves the
// quotient in the low w bits (o * inverse = 1 + m 2^w, so d o^-1 = d/o + d/o
// m 2^w). The shift needs the whole difference, so int must be as wide as a
// pointer; a narrower int keeps the division.
IrNode* Lowering::exactElementCount(Expr* e) {
  if (e->op != Op::Div || e->b->kind != EK::IntConst || e->a->kind != EK::Binary || !e->a->pointerArith ||
      e->a->op != Op::Sub || !e->a->a->type->isPointer() || !e->a->b->type->isPointer())
    return nullptr;
  const int32_t bits = typeSize(e->type->unqual) * 8;
  uint32_t size = e->b->ival;
  if (size <= 1 || bits > 32 || typeSize(e->type->unqual) < typeSize(e->a->a->type->unqual)) return nullptr;
  int32_t shift = 0;
  while (!(size & 1)) {
    size >>= 1;
    ++shift;
  }
  // Newton's step doubles the correct low bits of an odd number's inverse;
  // x = size is right in three bits, four steps give 48.
  uint32_t inverse = size;
  for (int i = 0; i < 4; ++i) inverse *= 2 - size * inverse;
  const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  const uint32_t sign = 1u << (bits - 1);
  const int32_t factor = int32_t(((inverse & mask) ^ sign) - sign);
  IrType* t = irType(e->type->unqual);
  IrNode* q = value(e->a);
  if (shift) q = b_.binary(nk::SHR, q, b_.constant(t, shift));
  if (size != 1) q = b_.binary(nk::MUL, q, b_.constant(t, factor));
  return q;
}

IrNode* Lowering::value(Expr* e) {
  IrNode* n = valueRaw(e);
  return n ? spill(n, e->type->unqual) : n;
}

IrNode* Lowering::valueRaw(Expr* e) {
  IrType* it = types_.intType();
  switch (e->kind) {
    case EK::IntConst:
      if (e->type->isFloating()) return b_.floatConstant(kFloatZero);
      return b_.constant(irType(e->type->unqual), int32_t(e->ival));
    case EK::FloatConst: return b_.floatConstant(e->fval);
    case EK::Var:
    case EK::Deref:
    case EK::Member:
    case EK::FuncName:
      if (e->type->isRecord()) return blockValue(e);
      return lvalue(e);
    case EK::String: return b_.address(lvalue(e));
    case EK::AddrOf: {
      Expr* a = e->a;
      if (a->kind == EK::Var && a->sym->kind == SymKind::Func) {
        IrNode* f = b_.variable(symbolOf(a->sym));
        return f;
      }
      IrNode* addr;
      if (a->kind == EK::Deref) {
        addr = value(a->a);
        return convertNode(addr, a->a->type, e->type);
      }
      addr = a->kind == EK::Member && a->type->isRecord() && !a->lvalue ? recordAddress(a) : b_.address(lvalue(a));
      return b_.convert(irType(e->type->unqual), addr);
    }
    case EK::Unary:
      if (e->op == Op::Not) return boolValue(e);
      return b_.unary(nodeClassOf(e->op), value(e->a));
    case EK::Binary: {
      switch (e->op) {
        case Op::LogAnd:
        case Op::LogOr:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge:
        case Op::Eq:
        case Op::Ne: return boolValue(e);
        default: break;
      }
      if (e->pointerArith && e->op == Op::Sub && e->a->type->isPointer() && e->b->type->isPointer()) {
        IrNode* diff = b_.binary(nk::SUB, value(e->a), value(e->b));
        return b_.convert(irType(e->type->unqual), diff);
      }
      if (IrNode* q = exactElementCount(e)) return q;
      IrNode* a = value(e->a);
      IrNode* b = value(e->b);
      (void)it;
      return b_.binary(nodeClassOf(e->op), a, b);
    }
    case EK::Assign: return assignment(e, true);
    case EK::PreInc:
    case EK::PreDec:
    case EK::PostInc:
    case EK::PostDec: return incDec(e, true);
    case EK::Call:
      if (e->type->isRecord()) return blockValue(e);
      return callNode(e, false);
    case EK::Cond: return conditional(e, true);
    case EK::Comma: effect(e->a); return value(e->b);
    case EK::Convert:
      if (e->type->isVoid()) {
        effect(e->a);
        return nullptr;
      }
      if (e->type->unqual->kind == TypeKind::Bool && !e->a->type->isRecord()) {
        return toBool(value(e->a));
      }
      return convertNode(value(e->a), e->a->type, e->type);
  }
  return b_.constant(it, 0);
}

IrNode* Lowering::lvalue(Expr* e) {
  switch (e->kind) {
    case EK::Var:
      if (e->compoundLiteral && e->sym->init) {
        place(e->loc);
        initLocal(e->sym);
      }
      return b_.variable(symbolOf(e->sym));
    case EK::FuncName: return b_.variable(static_cast<IrSymbol*>(fn_->funcName->ir));
    case EK::Deref: return b_.dereference(value(e->a));
    case EK::String: {
      std::string bytes;
      for (uint32_t u : e->str->units) {
        bytes += char(u & 0xff);
        if (e->str->wide) bytes += char((u >> 8) & 0xff);
      }
      bytes += '\0';
      if (e->str->wide) bytes += '\0';
      return b_.string(bytes, e->str->wide);
    }
    case EK::Member: {
      IrSymbol* ms = types_.memberSymbol(e->field);
      return b_.member(recordAddress(e->a), ms);
    }
    default: {
      // Not an object (a cast's value, say): a temporary holds it.
      IrSymbol* t = temp(e->type);
      b_.assign(b_.variable(t), value(e));
      return b_.variable(t);
    }
  }
}

// The address of the record that a member access starts from.
IrNode* Lowering::recordAddress(Expr* rec) {
  // rec is the pointer (for ->) or the record (for .).
  if (rec->type->isPointer()) return value(rec);
  if (rec->kind == EK::Deref) return value(rec->a);
  if (rec->kind == EK::Call) return b_.address(callNode(rec, false));
  if (rec->lvalue || rec->kind == EK::Var || rec->kind == EK::Member) {
    if (rec->kind == EK::Member) return b_.address(lvalue(rec));
    return b_.address(lvalue(rec));
  }
  // A record value that is no object: copied to a frame temporary.
  IrSymbol* t = frameTemp(rec->type);
  b_.assign(b_.variable(t), blockValue(rec));
  return b_.address(b_.variable(t));
}

IrNode* Lowering::blockValue(Expr* e) {
  switch (e->kind) {
    case EK::Var:
    case EK::Deref:
    case EK::Member: return lvalue(e);
    case EK::Call:
      // A call's record comes back as the address of its result area.
      return b_.slice(b_.address(callNode(e, false)), typeSize(e->type), types_.intType());
    case EK::Assign: {
      assignment(e, false);
      return blockValue(e->a);
    }
    case EK::Comma: effect(e->a); return blockValue(e->b);
    case EK::Cond: {
      IrSymbol* t = frameTemp(e->type);
      IrSymbol* other = newLabel();
      IrSymbol* end = newLabel();
      branchIf(e->a, false, other);
      b_.assign(b_.variable(t), blockValue(e->b));
      b_.branch(end);
      b_.defineLabel(other);
      b_.assign(b_.variable(t), blockValue(e->c));
      b_.defineLabel(end);
      return b_.variable(t);
    }
    default: return lvalue(e);
  }
}

IrNode* Lowering::callNode(Expr* e, bool asStatement) {
  ++calls_;
  Expr* f = e->a;
  IrNode* callee;
  if (f->kind == EK::AddrOf && f->a->kind == EK::Var && f->a->sym->kind == SymKind::Func) {
    callee = b_.variable(symbolOf(f->a->sym));
  } else {
    callee = b_.dereference(value(f));
  }
  std::vector<IrNode*> args;
  for (uint32_t i = 0; i < e->argCount; ++i) {
    Expr* a = e->args[i];
    args.push_back(a->type->isRecord() ? blockValue(a) : value(a));
  }
  if (asStatement) return b_.callStatement(callee, args);
  return b_.call(callee, args);
}

IrNode* Lowering::relation(Expr* e) {
  const Type* t = e->opType ? e->opType->unqual : e->a->type->unqual;
  bool isUnsigned = t->isPointer() || (t->isIntegerOrEnum() && !isSignedInt(t, tt_));
  int32_t c;
  switch (e->op) {
    case Op::Lt: c = isUnsigned ? nk::ULT : nk::LT; break;
    case Op::Gt: c = isUnsigned ? nk::UGT : nk::GT; break;
    case Op::Le: c = isUnsigned ? nk::ULEQ : nk::LEQ; break;
    case Op::Ge: c = isUnsigned ? nk::UGEQ : nk::GEQ; break;
    case Op::Eq: c = nk::EQ; break;
    default: c = nk::NEQ; break;
  }
  IrNode* a = value(e->a);
  IrNode* b = value(e->b);
  return b_.binary(c, a, b);
}

void Lowering::branchIf(Expr* e, bool sense, IrSymbol* target) {
  switch (e->kind) {
    case EK::IntConst:
      if ((e->ival != 0) == sense) b_.branch(target);
      return;
    case EK::FloatConst:
      if (!float_is_zero(e->fval) == sense) b_.branch(target);
      return;
    case EK::Unary:
      if (e->op == Op::Not) {
        branchIf(e->a, !sense, target);
        return;
      }
      break;
    case EK::Comma:
      effect(e->a);
      branchIf(e->b, sense, target);
      return;
    case EK::Binary:
      if (e->op == Op::LogAnd || e->op == Op::LogOr) {
        bool isAnd = e->op == Op::LogAnd;
        if (sense == isAnd) {
          // (a && b) true: both; (a || b) false: neither.
          IrSymbol* skip = newLabel();
          branchIf(e->a, !sense, skip);
          branchIf(e->b, sense, target);
          b_.defineLabel(skip);
        } else {
          branchIf(e->a, sense, target);
          branchIf(e->b, sense, target);
        }
        return;
      }
      if (e->op >= Op::Lt && e->op <= Op::Ne) {
        IrNode* r = relation(e);
        b_.branch(target, sense ? r : b_.unary(nk::BOOL_NOT, r));
        return;
      }
      break;
    default: break;
  }
  IrNode* v = value(e);
  if (!v) return;
  b_.branch(target, sense ? v : b_.unary(nk::BOOL_NOT, v));
}

IrNode* Lowering::boolValue(Expr* e) {
  IrSymbol* t = temp(e->type);
  IrSymbol* done = newLabel();
  IrType* ty = irType(e->type->unqual);
  b_.assign(b_.variable(t), b_.constant(ty, 1));
  branchIf(e, true, done);
  b_.assign(b_.variable(t), b_.constant(ty, 0));
  b_.defineLabel(done);
  return b_.variable(t);
}

IrNode* Lowering::toBool(IrNode* n, bool negate) {
  const Type* bt = tt_.basic(TypeKind::Bool);
  IrSymbol* t = temp(bt);
  IrSymbol* done = newLabel();
  b_.assign(b_.variable(t), b_.constant(irType(bt), negate ? 1 : 0));
  b_.branch(done, b_.unary(nk::BOOL_NOT, n));
  b_.assign(b_.variable(t), b_.constant(irType(bt), negate ? 0 : 1));
  b_.defineLabel(done);
  return b_.variable(t);
}

void Lowering::effect(Expr* e) {
  if (!e) return;
  switch (e->kind) {
    case EK::Assign: assignment(e, false); return;
    case EK::PreInc:
    case EK::PreDec:
    case EK::PostInc:
    case EK::PostDec: incDec(e, false); return;
    case EK::Call: callNode(e, true); return;
    case EK::Comma:
      effect(e->a);
      effect(e->b);
      return;
    case EK::Cond: conditional(e, false); return;
    case EK::Convert: effect(e->a); return;
    case EK::Binary:
      if (e->op == Op::LogAnd || e->op == Op::LogOr) {
        // b runs only when a does not decide.
        IrSymbol* skip = newLabel();
        branchIf(e->a, e->op == Op::LogOr, skip);
        effect(e->b);
        b_.defineLabel(skip);
        return;
      }
      effect(e->a);
      effect(e->b);
      return;
    case EK::Unary:
    case EK::AddrOf: effect(e->a); return;
    case EK::Var:
    case EK::Deref:
    case EK::Member:
      if (objectQuals(e->type) & QVolatile) {
        // A volatile object is read even when the value is not used.
        if (e->type->isScalar()) {
          IrSymbol* t = temp(e->type);
          b_.assign(b_.variable(t), value(e));
        }
        return;
      }
      if (e->kind == EK::Deref) effect(e->a);
      if (e->kind == EK::Member) effect(e->a);
      return;
    default: return;
  }
}

// An lvalue whose address can be computed twice without doing anything
// twice: the same object, or *t for a temporary pointer t.
bool Lowering::pureAddress(const Expr* e) const {
  switch (e->kind) {
    case EK::Var:
    case EK::FuncName: return true;
    case EK::IntConst: return true;
    case EK::Member:
      return e->arrow ? (e->a->kind == EK::Var && !(objectQuals(e->a->type) & QVolatile)) : pureAddress(e->a);
    case EK::Deref:
      return (e->a->kind == EK::Var && !(objectQuals(e->a->type) & QVolatile)) || e->a->kind == EK::IntConst ||
             (e->a->kind == EK::Convert && e->a->a->kind == EK::IntConst) ||
             (e->a->kind == EK::AddrOf && pureAddress(e->a->a));
    default: return false;
  }
}

Expr* Lowering::tempVar(IrSymbol* t, const Type* type) {
  Symbol* s = tu_.arena.make<Symbol>();
  s->kind = SymKind::Var;
  s->name = cx_.idents.get(t->name);
  s->type = type;
  s->scope = 1;
  s->storage = Storage::Auto;
  s->ir = t;
  Expr* v = tu_.arena.expr();
  v->kind = EK::Var;
  v->type = type;
  v->sym = s;
  v->lvalue = true;
  return v;
}

Expr* Lowering::stabilize(Expr* lv) {
  if (pureAddress(lv)) return lv;
  // Member of a record reached some other way: keep the record's address.
  if (lv->kind == EK::Member) {
    const Type* rt = lv->arrow ? lv->a->type->unqual : tt_.pointerTo(lv->a->type);
    IrSymbol* p = frameTemp(rt);
    b_.assign(b_.variable(p), recordAddress(lv->a));
    Expr* copy = tu_.arena.expr();
    *copy = *lv;
    copy->arrow = true;
    copy->a = tempVar(p, rt);
    return copy;
  }
  if (lv->kind == EK::Deref) {
    const Type* pt = lv->a->type->unqual;
    IrSymbol* p = frameTemp(pt);
    b_.assign(b_.variable(p), value(lv->a));
    Expr* copy = tu_.arena.expr();
    *copy = *lv;
    copy->a = tempVar(p, pt);
    return copy;
  }
  return lv;
}

IrNode* Lowering::assignment(Expr* e, bool wantValue) {
  const Type* t = e->type->unqual;
  if (t->isRecord()) {
    IrNode* src = blockValue(e->b);
    Expr* place = wantValue ? stabilize(e->a) : e->a;
    b_.assign(blockValue(place), src);
    return wantValue ? blockValue(place) : nullptr;
  }
  if (e->op == Op::None) {
    IrNode* src = value(e->b);
    if (wantValue) {
      IrSymbol* v = temp(t);
      b_.assign(b_.variable(v), src);
      b_.assign(lvalue(e->a), b_.variable(v));
      return b_.variable(v);
    }
    b_.assign(lvalue(e->a), src);
    return nullptr;
  }
  // a op= b: the operation in its type, the result back in a's.
  Expr* place = stabilize(e->a);
  const Type* opt = e->opType ? e->opType->unqual : t;
  IrNode* rhs = value(e->b);
  IrNode* result;
  bool narrow = t->isIntegerOrEnum() && opt->isIntegerOrEnum() && t != opt &&
                (e->op == Op::Add || e->op == Op::Sub || e->op == Op::BitAnd || e->op == Op::BitOr ||
                 e->op == Op::BitXor || e->op == Op::Mul) &&
                t->kind != TypeKind::Bool;
  if (narrow) {
    // The low bits of these operations do not depend on the high ones.
    result = b_.binary(nodeClassOf(e->op), value(place), convertNode(rhs, opt, t));
  } else {
    IrNode* cur = convertNode(value(place), t, opt);
    result = convertNode(b_.binary(nodeClassOf(e->op), cur, rhs), opt, t);
  }
  if (wantValue) {
    IrSymbol* v = temp(t);
    b_.assign(b_.variable(v), result);
    b_.assign(lvalue(place), b_.variable(v));
    return b_.variable(v);
  }
  b_.assign(lvalue(place), result);
  return nullptr;
}

IrNode* Lowering::incDec(Expr* e, bool wantValue) {
  const Type* t = e->type->unqual;
  bool inc = e->kind == EK::PreInc || e->kind == EK::PostInc;
  bool post = e->kind == EK::PostInc || e->kind == EK::PostDec;
  Expr* place = stabilize(e->a);
  auto stepped = [&](IrNode* cur) -> IrNode* {
    if (t->kind == TypeKind::Bool) {
      if (inc) return b_.constant(irType(t), 1);
      // b-- flips a _Bool.
      return toBool(cur, true);
    }
    IrNode* step;
    if (t->isFloating()) {
      SoftFloat one = kFloatOne;
      step = b_.floatConstant(one);
    } else if (t->isPointer()) {
      step = b_.constant(types_.intType(), int32_t(e->ival));
    } else {
      step = b_.constant(irType(t), 1);
    }
    return b_.binary(inc ? nk::ADD : nk::SUB, cur, step);
  };
  if (!wantValue) {
    b_.assign(lvalue(place), stepped(value(place)));
    return nullptr;
  }
  IrSymbol* v = temp(t);
  if (post) {
    b_.assign(b_.variable(v), value(place));
    b_.assign(lvalue(place), stepped(b_.variable(v)));
  } else {
    b_.assign(b_.variable(v), stepped(value(place)));
    b_.assign(lvalue(place), b_.variable(v));
  }
  return b_.variable(v);
}

IrNode* Lowering::conditional(Expr* e, bool wantValue) {
  const Type* t = e->type->unqual;
  if (t->isRecord()) return blockValue(e);
  IrSymbol* other = newLabel();
  IrSymbol* end = newLabel();
  bool keep = wantValue && !t->isVoid();
  IrSymbol* v = keep ? temp(t) : nullptr;
  branchIf(e->a, false, other);
  if (keep) {
    b_.assign(b_.variable(v), value(e->b));
  } else {
    effect(e->b);
  }
  b_.branch(end);
  b_.defineLabel(other);
  if (keep) {
    b_.assign(b_.variable(v), value(e->c));
  } else {
    effect(e->c);
  }
  b_.defineLabel(end);
  return keep ? b_.variable(v) : nullptr;
}

// ---------------------------------------------------------------------------
// The unit

void Lowering::writeFinishedBlocks() {
  if (!out_) return;
  std::vector<IrBlock*> kept;
  for (IrBlock* blk : m_.blocks) {
    if (!blk->firstNode) continue;
    blk->blockNumber = blocksWritten_++;
    kept.push_back(blk);
  }
  out_->write_blocks(kept);
  out_->forget(finishedLocals_);
  finishedLocals_.clear();
  m_.blocks.clear();
  // Nothing names a written statement or node again: their pool goes.
  m_.pools().pool_release();
  b_.setBlock(nullptr);
}

void Lowering::run() {
  b_.setPlace(m_.source_name(), 1);
  fileBlock_ = m_.add_block(0);
  b_.setBlock(fileBlock_);
  // Every record first: its tag declared once, named through FORWARD_REF.
  for (Record* r : tu_.records) {
    IrSymbol* tag = types_.tagSymbol(r);
    place(r->loc);
    b_.declare(fileBlock_, tag);
  }
  findReachable();
  for (const TopItem& item : tu_.items) {
    if (!item.sym) {
      place(item.loc);
      b_.setBlock(fileBlock_);
      b_.option(item.option);
      continue;
    }
    Symbol* s = item.sym;
    if (s->kind == SymKind::Func) {
      if (item.definition && s->body && reachable_.count(s) && !lowered_.count(s)) {
        lowerFunction(s->body);
      }
      continue;
    }
    if (s->kind == SymKind::Var && s->defined) global(s);
  }
  writeFinishedBlocks();
  // Blocks without statements go; the rest are numbered in order.
  std::vector<IrBlock*> kept;
  for (IrBlock* blk : m_.blocks) {
    if (blk->firstNode) kept.push_back(blk);
  }
  m_.blocks = kept;
  for (size_t i = 0; i < m_.blocks.size(); ++i) m_.blocks[i]->blockNumber = int32_t(i);
}

}  // namespace

void lowerUnit(FeContext& cx, TranslationUnit& tu, TypeTable& tt, IrTypeMap& types, ir::IrStreamWriter* out) {
  Lowering l(cx, tu, tt, types, out);
  l.run();
}

}  // namespace velmora::fe
