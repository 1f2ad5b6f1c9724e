// Initialisers: brace elision, designators and string literals for
// character arrays, brought into one Init tree in the shape of the object,
// with the constant check that objects of static storage need.
#include "parser.h"

namespace velmora::fe {

namespace {

bool isCharType(const Type* t) {
  TypeKind k = t->unqual->kind;
  return k == TypeKind::Char || k == TypeKind::SChar || k == TypeKind::UChar;
}

// Members that initialisers fill: named ones (unnamed bit-fields are skipped).
bool fillable(const Type* t, size_t i) { return !t->isRecord() || t->record->fields[i].name != nullptr; }

// Whether a string literal initialises an array of type t itself: an array
// of characters (a wide string for an array of wide characters).
bool takesString(const Type* t) {
  if (!t->isArray()) return false;
  TypeKind k = t->base->unqual->kind;
  return isCharType(t->base) || k == TypeKind::UShort;
}

}  // namespace

// The number of element slots of an aggregate (-1: an array of unknown size).
static int64_t slotCount(const Type* t) {
  if (t->isArray()) return t->count;
  if (t->isRecord()) return int64_t(t->record->fields.size());
  return 1;
}

static const Type* slotType(const Type* t, size_t i) {
  if (t->isArray()) return t->base;
  return t->record->fields[i].type;
}

Init* Parser::initScalar(const Type* t, Expr* e, bool staticStorage, Symbol* object) {
  Init* in = tu_.arena.make<Init>();
  in->loc = e->loc;
  in->expr = assignConvert(e, t, "initialisation", e->loc);
  if (staticStorage) checkStaticInit(in, t, object);
  return in;
}

Init* Parser::parseInitializer(const Type* t, bool staticStorage, Symbol* object) {
  if (is(Tok::LBrace)) return parseBraced(t, staticStorage, object);
  SrcLoc loc = cur_.loc;
  const char* name = object ? object->name->name.c_str() : "";
  if (t->isArray() && is(Tok::String)) {
    Expr* s = stringLiteral();
    bool wideArray = t->base->unqual->kind == TypeKind::UShort;
    if (!(isCharType(t->base) && !s->str->wide) && !(wideArray && s->str->wide)) {
      cx_.diag.report(loc, Msg::InitialiserType, name);
      return nullptr;
    }
    if (t->count >= 0 && int64_t(s->str->units.size()) > t->count) {
      cx_.diag.report(loc, Msg::StringTooLong, name);
    }
    Init* in = tu_.arena.make<Init>();
    in->loc = loc;
    in->str = s->str;
    return in;
  }
  size_t mark = tu_.arena.exprCount();
  Expr* e = parseAssign();
  if (t->isArray() || (t->isRecord() && !(rvalue(e)->type->isRecord()))) {
    cx_.diag.report(loc, Msg::InitialiserType, name);
    return nullptr;
  }
  if (t->isRecord() && staticStorage) {
    cx_.diag.report(loc, Msg::InitialiserNotConstant, name);
    return nullptr;
  }
  Init* in = initScalar(t, e, staticStorage, object);
  if (staticStorage) foldElement(in, mark);
  return in;
}

// The slot of the cache for a constant token (negated by a "-" before it)
// as an element of type t.
Init** Parser::knownConstant(const Type* t, const Token& constant, bool negated) {
  if (lastNumberType_ >= numberInits_.size() || numberInits_[lastNumberType_].type != t) {
    size_t i = 0;
    while (i < numberInits_.size() && numberInits_[i].type != t) ++i;
    if (i == numberInits_.size()) numberInits_.emplace_back().type = t;
    lastNumberType_ = i;
  }
  NumberInits& known = numberInits_[lastNumberType_];
  std::string_view spelling = constant.text;
  // A plain decimal number (no leading zero, which would make it octal).
  uint32_t v = 0;
  bool small = constant.kind == Tok::Number && !spelling.empty() && spelling.size() <= 4 &&
               (spelling[0] != '0' || spelling.size() == 1);
  for (size_t i = 0; small && i < spelling.size(); ++i) {
    unsigned d = unsigned(spelling[i] - '0');
    small = d < 10;
    v = v * 10 + d;
  }
  if (small) {
    if (known.byValue.empty()) known.byValue.resize(2 * kSmallNumbers);
    return &known.byValue[negated ? kSmallNumbers + v : v];
  }
  numberKey_.assign(1, char(constant.flags & kWide));
  numberKey_ += negated ? '-' : '+';
  numberKey_.append(spelling);
  return &known.bySpelling[numberKey_];
}

Init* Parser::scalarElement(const Type* t, bool staticStorage, Symbol* object) {
  Init** known = nullptr;
  size_t length = 0;  // the element's tokens, when it is a constant alone
  if (staticStorage) {
    // After a "-" the parser reads the next token before anything else, so
    // looking at it here changes no order of messages.
    bool negated = is(Tok::Minus);
    const Token& constant = negated ? peek(1) : cur_;
    if (constant.kind == Tok::Number || constant.kind == Tok::CharConst) {
      length = negated ? 2 : 1;
      known = knownConstant(t, constant, negated);
      if (*known) {
        // Only the constant alone: "1 + 2" is parsed as written.
        Tok after = peek(length).kind;
        if (after == Tok::Comma || after == Tok::RBrace) {
          for (size_t i = 0; i < length; ++i) advance();
          return *known;
        }
        known = nullptr;
      }
    }
  }
  size_t mark = tu_.arena.exprCount();
  uint64_t taken = taken_;
  uint64_t reports = cx_.diag.attempts();
  Init* in = initScalar(t, parseAssign(), staticStorage, object);
  if (staticStorage && foldElement(in, mark) && known && taken_ == taken + length && cx_.diag.attempts() == reports) {
    *known = in;
  }
  return in;
}

// A long table of numbers would otherwise keep two or more nodes per number
// for the whole compilation. Only trees of plain arithmetic go: nothing else
// names their nodes.
bool Parser::foldElement(Init* in, size_t mark) {
  if (!in || !in->expr) return false;
  const Expr* root = in->expr;
  if (root->kind != EK::IntConst || root->a || root->b || root->c || root->args || root->sym || root->str ||
      root->field)
    return false;
  size_t end = tu_.arena.exprCount();
  if (end <= mark || end - mark > 8) return false;
  bool rootMade = false;
  for (size_t i = mark; i < end; ++i) {
    const Expr& x = tu_.arena.exprAt(i);
    if (x.kind != EK::IntConst && x.kind != EK::Convert && x.kind != EK::Unary && x.kind != EK::Binary) return false;
    if (x.sym || x.str || x.args) return false;
    rootMade |= &x == root;
  }
  if (!rootMade) return false;
  Expr value = *root;
  FoldKey key{value.type, value.ival, value.implicit};
  tu_.arena.dropExprsFrom(mark);
  Expr*& shared = foldedConstants_[key];
  if (!shared) {
    shared = tu_.arena.expr();
    *shared = value;
  }
  in->expr = shared;
  return true;
}

Init* Parser::parseBraced(const Type* t, bool staticStorage, Symbol* object) {
  SrcLoc loc = cur_.loc;
  advance();  // {
  Init* in = nullptr;
  if (takesString(t) && is(Tok::String)) {
    // A character array's string in braces.
    in = parseInitializer(t, staticStorage, object);
    accept(Tok::Comma);
  } else if (t->isAggregate()) {
    in = tu_.arena.make<Init>();
    in->loc = loc;
    fillAggregate(in, t, staticStorage, object, true, 0);
  } else {
    // A scalar in braces.
    if (is(Tok::RBrace)) {
      cx_.diag.report(cur_.loc, Msg::ExpectedExpression, spelling(cur_).c_str());
    } else {
      in = parseInitializer(t, staticStorage, object);
      if (accept(Tok::Comma) && !is(Tok::RBrace)) {
        cx_.diag.report(cur_.loc, Msg::TooManyInitialisers, object ? object->name->name.c_str() : "");
        skipTo(Tok::RBrace);
      }
    }
  }
  if (!expect(Tok::RBrace, "\"}\"")) {
    skipTo(Tok::RBrace);
    accept(Tok::RBrace);
  }
  return in;
}

// Fills `in` (an aggregate of type t) from the initialisers that follow.
// Braced: the list of this aggregate's own braces, up to "}". Not braced
// (brace elision): as many initialisers as the aggregate takes, leaving a
// designator or a surplus to the enclosing list.
void Parser::fillAggregate(Init* in, const Type* t, bool staticStorage, Symbol* object, bool braced, size_t start) {
  const char* name = object ? object->name->name.c_str() : "";
  size_t idx = start;
  int64_t count = slotCount(t);
  bool isUnion = t->kind == TypeKind::Union;
  auto full = [&](size_t i) {
    if (isUnion) return count == 0 || (in->unionField >= 0 && i > 0);
    return count >= 0 && int64_t(i) >= count;
  };
  auto skipUnnamed = [&]() {
    while (t->isRecord() && !isUnion && int64_t(idx) < count && !fillable(t, idx)) ++idx;
  };
  // One element at slot i: braces, a nested aggregate without braces, a
  // string for a character array, or a scalar.
  auto element = [&](size_t i) {
    if (t->isArray() && count < 0 && in->elems.size() <= i) in->elems.resize(i + 1);
    if (in->elems.size() < size_t(std::max<int64_t>(count, 0))) in->elems.resize(size_t(count));
    if (isUnion) {
      in->elems.resize(1);
      in->unionField = int(i);
    }
    Init*& slot = in->elems[isUnion ? 0 : i];
    const Type* st = slotType(t, i);
    if (is(Tok::LBrace)) {
      slot = parseBraced(st, staticStorage, object);
      return;
    }
    if (takesString(st) && is(Tok::String)) {
      slot = parseInitializer(st, staticStorage, object);
      return;
    }
    if (st->isAggregate() && is(Tok::String)) {
      // The string goes to the first character array or scalar inside.
      Init* sub = tu_.arena.make<Init>();
      sub->loc = cur_.loc;
      slot = sub;
      fillFirst(sub, st, staticStorage, object, nullptr);
      return;
    }
    if (st->isAggregate()) {
      if (st->isRecord()) {
        // A structure-typed value initialises the member whole.
        Expr* e = parseAssign();
        Expr* r = rvalue(e);
        if (r->type->isRecord() && r->type->record == st->record) {
          if (staticStorage) cx_.diag.report(e->loc, Msg::InitialiserNotConstant, name);
          slot = initScalar(st, e, false, object);
          return;
        }
        // Otherwise the value starts the member's own list.
        Init* sub = tu_.arena.make<Init>();
        sub->loc = e->loc;
        slot = sub;
        fillFirst(sub, st, staticStorage, object, e);
        return;
      }
      Init* sub = tu_.arena.make<Init>();
      sub->loc = cur_.loc;
      slot = sub;
      fillAggregate(sub, st, staticStorage, object, false, 0);
      return;
    }
    slot = scalarElement(st, staticStorage, object);
  };
  for (;;) {
    if (is(Tok::RBrace) || is(Tok::Eof)) break;
    if (is(Tok::LBracket) || is(Tok::Dot)) {
      if (!braced) return;
      idx = designation(in, t, staticStorage, object) + 1;
    } else {
      skipUnnamed();
      if (full(idx)) {
        if (!braced) return;
        cx_.diag.report(cur_.loc, Msg::TooManyInitialisers, name);
        skipTo(Tok::RBrace);
        break;
      }
      element(idx);
      ++idx;
    }
    skipUnnamed();
    if (!is(Tok::Comma)) break;
    if (!braced) {
      const Token& n = peek(1);
      if (full(idx) || n.kind == Tok::RBrace || n.kind == Tok::LBracket || n.kind == Tok::Dot) return;
    }
    advance();
  }
  if (t->isArray() && count >= 0 && in->elems.size() < size_t(count)) in->elems.resize(size_t(count));
  if (t->isRecord() && !isUnion && in->elems.size() < t->record->fields.size()) {
    in->elems.resize(t->record->fields.size());
  }
}

// Like fillAggregate without braces, with the first initialiser already read
// (null: a string literal is next, which initialises the first character
// array on the way to the first scalar, or else that scalar).
void Parser::fillFirst(Init* in, const Type* t, bool staticStorage, Symbol* object, Expr* first) {
  // Descend to the first scalar of t, which `first` initialises.
  const Type* st = t;
  Init* at = in;
  std::vector<std::pair<Init*, const Type*>> path;
  while (st->isAggregate()) {
    size_t i = 0;
    if (st->isRecord()) {
      while (i < st->record->fields.size() && !fillable(st, i)) ++i;
      if (i >= st->record->fields.size()) break;
    }
    if (st->kind == TypeKind::Union) {
      at->elems.resize(1);
      at->unionField = int(i);
    } else {
      size_t n = size_t(std::max<int64_t>(slotCount(st), 1));
      if (at->elems.size() < n) at->elems.resize(n);
    }
    path.emplace_back(at, st);
    const Type* inner = slotType(st, i);
    Init*& slot = at->elems[st->kind == TypeKind::Union ? 0 : i];
    if (!first) {
      if (takesString(inner)) {
        slot = parseInitializer(inner, staticStorage, object);
        break;
      }
      if (!inner->isAggregate()) {
        slot = scalarElement(inner, staticStorage, object);
        break;
      }
      Init* sub = tu_.arena.make<Init>();
      sub->loc = cur_.loc;
      slot = sub;
      at = sub;
      st = inner;
      continue;
    }
    // A structure value of the member's own type initialises it whole.
    const Type* ft = rvalue(first)->type;
    bool whole = inner->isRecord() && ft->isRecord() && ft->record == inner->record;
    if (!inner->isAggregate() || whole) {
      if (whole && staticStorage)
        cx_.diag.report(first->loc, Msg::InitialiserNotConstant, object ? object->name->name.c_str() : "");
      at->elems[0 + (st->kind == TypeKind::Union ? 0 : i)] = initScalar(inner, first, staticStorage && !whole, object);
      break;
    }
    Init* sub = tu_.arena.make<Init>();
    sub->loc = first->loc;
    at->elems[st->kind == TypeKind::Union ? 0 : i] = sub;
    at = sub;
    st = inner;
  }
  // The rest of each level, innermost first, continues without braces.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const Type* lt = it->second;
    size_t first = 0;
    while (lt->isRecord() && first < lt->record->fields.size() && !fillable(lt, first)) ++first;
    continueLevel(it->first, lt, staticStorage, object, first + 1);
  }
}

// Continues an aggregate without braces from slot `next`, when a comma and
// an initialiser for it follow.
void Parser::continueLevel(Init* in, const Type* t, bool staticStorage, Symbol* object, size_t next) {
  if (t->kind == TypeKind::Union) return;
  int64_t count = slotCount(t);
  while (t->isRecord() && int64_t(next) < count && !fillable(t, next)) ++next;
  if (count >= 0 && int64_t(next) >= count) return;
  if (!is(Tok::Comma)) return;
  const Token& n = peek(1);
  if (n.kind == Tok::RBrace || n.kind == Tok::LBracket || n.kind == Tok::Dot) return;
  advance();
  fillAggregate(in, t, staticStorage, object, false, next);
}

// "[n]" or ".name" designators, "=", and the initialiser; answers the slot
// of this level that the first designator chose.
size_t Parser::designation(Init* in, const Type* t, bool staticStorage, Symbol* object) {
  const char* name = object ? object->name->name.c_str() : "";
  if (cx_.options.strict) cx_.diag.report(cur_.loc, Msg::StrictC99, "A designator");
  size_t idx = 0;
  SrcLoc loc = cur_.loc;
  if (accept(Tok::LBracket)) {
    Expr* e = parseConstantExpr();
    expect(Tok::RBracket, "\"]\"");
    int32_t v = 0;
    if (!t->isArray() || !evalInt(e, v, true) || v < 0 || (t->count >= 0 && v >= t->count)) {
      cx_.diag.report(loc, Msg::BadDesignator);
      v = 0;
    }
    idx = size_t(v);
  } else {
    advance();  // .
    if (!t->isRecord() || !is(Tok::Identifier)) {
      cx_.diag.report(loc, Msg::BadDesignator);
    } else {
      const Field* f = t->record->find(cur_.ident);
      if (!f) {
        cx_.diag.report(cur_.loc, Msg::NoMember, cur_.ident->name.c_str());
      } else {
        idx = size_t(f - t->record->fields.data());
      }
    }
    if (is(Tok::Identifier)) advance();
  }
  if (t->isArray() && t->count < 0 && in->elems.size() <= idx) in->elems.resize(idx + 1);
  if (!t->isArray() && t->kind != TypeKind::Union && in->elems.size() < t->record->fields.size()) {
    in->elems.resize(t->record->fields.size());
  }
  if (t->kind == TypeKind::Union) {
    in->elems.resize(1);
    in->unionField = int(idx);
  }
  if (t->isArray() && in->elems.size() < size_t(std::max<int64_t>(t->count, 0))) {
    in->elems.resize(size_t(t->count));
  }
  if (t->isArray() ? idx >= in->elems.size() : idx >= t->record->fields.size()) {
    // An array without elements, or a record without members (one whose
    // definition failed): nothing to initialise, and the designator has had
    // its message.
    skipTo(Tok::Comma, Tok::RBrace);
    return idx;
  }
  Init*& slot = in->elems[t->kind == TypeKind::Union ? 0 : idx];
  const Type* st = t->isAggregate() ? slotType(t, idx) : t;
  if (is(Tok::LBracket) || is(Tok::Dot)) {
    // A deeper designator: into the member, which keeps what it had.
    if (!st->isAggregate()) {
      cx_.diag.report(cur_.loc, Msg::BadDesignator);
      skipTo(Tok::Comma, Tok::RBrace);
      return idx;
    }
    if (!slot || slot->expr || slot->str) {
      slot = tu_.arena.make<Init>();
      slot->loc = loc;
    }
    size_t inner = designation(slot, st, staticStorage, object);
    // Initialisers after it continue in the member.
    continueLevel(slot, st, staticStorage, object, inner + 1);
    return idx;
  }
  expect(Tok::Assign, "\"=\"");
  if (is(Tok::LBrace)) {
    slot = parseBraced(st, staticStorage, object);
  } else if (takesString(st) && is(Tok::String)) {
    slot = parseInitializer(st, staticStorage, object);
  } else if (st->isAggregate() && is(Tok::String)) {
    slot = tu_.arena.make<Init>();
    slot->loc = cur_.loc;
    fillFirst(slot, st, staticStorage, object, nullptr);
  } else if (st->isAggregate()) {
    Init* sub = tu_.arena.make<Init>();
    sub->loc = cur_.loc;
    slot = sub;
    if (st->isRecord()) {
      Expr* e = parseAssign();
      Expr* r = rvalue(e);
      if (r->type->isRecord() && r->type->record == st->record) {
        slot = initScalar(st, e, false, object);
        if (staticStorage) cx_.diag.report(e->loc, Msg::InitialiserNotConstant, name);
      } else {
        fillFirst(sub, st, staticStorage, object, e);
      }
    } else {
      fillAggregate(sub, st, staticStorage, object, false, 0);
    }
  } else {
    slot = scalarElement(st, staticStorage, object);
  }
  return idx;
}

const Type* Parser::completeArrayFromInit(const Type* t, Init* init) {
  if (!t->isArray() || t->count >= 0 || !init) return t;
  int32_t n = init->str ? int32_t(init->str->units.size() + 1) : int32_t(init->elems.size());
  if (n == 0) {
    cx_.diag.report(init->loc, Msg::ArraySizeNegative);
    n = 1;
  }
  return tt_.arrayOf(t->base, n);
}

}  // namespace velmora::fe

#include "consteval.h"

namespace velmora::fe {

void Parser::checkStaticInit(Init* in, const Type* t, Symbol* object) {
  if (!in || !in->expr) return;
  ConstValue v;
  bool ok = evalConstant(in->expr, v);
  if (ok && v.kind == ConstValue::Kind::Address && t->isIntegerOrEnum() && typeSize(t) < 3) ok = false;
  if (!ok) {
    cx_.diag.report(in->loc, Msg::InitialiserNotConstant, object ? object->name->name.c_str() : "");
  }
}

}  // namespace velmora::fe
