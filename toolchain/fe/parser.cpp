// The parser: tokens, scopes and declarations. Expressions, statements and
// initialisers follow in parse_expr.cpp, parse_stmt.cpp and initializer.cpp.
#include "parser.h"

#include <cstdarg>

#include "literals.h"

namespace velmora::fe {

namespace {

// parseParameters() reports a prototype with more parameters than this, but keeps the whole list.
constexpr size_t kMaxParameters = 127;

}  // namespace

// The first ScopeRecord is the file scope, at depth 0. Every popScope() in this file matches a
// pushScope(), so that record stays and scopes_.back() is valid throughout. No token is read yet;
// run() does that.
Parser::Parser(FeContext& cx, Preprocessor& pp, TranslationUnit& tu, TypeTable& tt, IrTypeMap& irTypes)
    : cx_(cx), pp_(pp), tu_(tu), tt_(tt), irTypes_(irTypes) {
  scopes_.emplace_back();
  funcNameId_ = cx.idents.get("__func__");
}

// ---------------------------------------------------------------------------
// Tokens

void Parser::fetch(Token& t) {
  pp_.next(t);
  while (t.kind == Tok::Other) {
    // A character that starts no token of C: reported and passed over.
    cx_.diag.report(t.loc, Msg::StrayCharacter, spelling(t).c_str());
    pp_.next(t);
  }
  // Keywords arrive as identifiers and are told apart here by the kind stored in their Ident,
  // where Tok::Identifier means an ordinary name. Both the current token and the lookahead come
  // through fetch(), so the rest of the parser can test for Kw_ kinds directly.
  if (t.kind == Tok::Identifier && t.ident->keyword != Tok::Identifier) t.kind = t.ident->keyword;
}

void Parser::fill() {
  Token t;
  fetch(t);
  ahead_.push_back(t);
}

// Counts from 1: peek(1) is the token after cur_, and n must not be 0. The result refers into
// ahead_, so copy what you need before an advance() removes that token.
const Token& Parser::peek(size_t n) {
  while (ahead_.size() < n) fill();
  return ahead_[n - 1];
}

void Parser::advance() {
  // Counts every token taken, whether fetched or drawn from the lookahead. Loops compare it
  // through moveOn() to detect a round that made no progress.
  ++taken_;
  if (ahead_.empty()) {
    fetch(cur_);
  } else {
    cur_ = ahead_.front();
    ahead_.pop_front();
  }
  gatherPragmas();
}

void Parser::gatherPragmas() {
  if (pp_.pragmasPending()) {
    for (auto& p : pp_.takePragmas()) pendingOptions_.push_back(std::move(p));
  }
}

bool Parser::accept(Tok k) {
  if (cur_.kind != k) return false;
  advance();
  return true;
}

std::string Parser::spelling(const Token& t) const {
  if (t.kind == Tok::Eof) return "end of file";
  // Control characters and bytes beyond ASCII are shown by their code.
  std::string out;
  for (char ch : t.text) {
    // Plain char may be signed. Without the conversion a byte such as 0xE9 could be negative, and
    // the shift below would index outside kHex.
    auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F) {
      out += ch;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      // The byte 0xE9 is shown as \xE9: its high half is 14, giving E, and its low half is 9.
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// On a mismatch the message names the token found and nothing is consumed; recovery is left to the
// caller, usually through skipTo(). The text in what brings its own quotation marks where it wants
// them.
bool Parser::expect(Tok k, const char* what) {
  if (accept(k)) return true;
  cx_.diag.report(cur_.loc, Msg::Expected, what, spelling(cur_).c_str());
  return false;
}

// Stops in front of the first wanted token outside brackets opened on the way, without consuming
// it. Searching for ";" from the f in `f(a; b);` passes over the inner one at depth 1 and stops at
// the last.
void Parser::skipTo(Tok a, Tok b, Tok c) {
  int depth = 0;
  while (!is(Tok::Eof)) {
    if (depth == 0 && (is(a) || is(b) || is(c))) return;
    if (is(Tok::LBrace) || is(Tok::LParen) || is(Tok::LBracket)) ++depth;
    if (is(Tok::RBrace) || is(Tok::RParen) || is(Tok::RBracket)) {
      // A closing bracket that was not opened during the skip belongs to an enclosing construct,
      // so the scan ends there even if the caller did not ask for it.
      if (depth == 0) return;
      --depth;
    }
    advance();
  }
}

void Parser::reportRange(SrcLoc loc, Msg m, ...) {
  va_list args;
  va_start(args, m);
  cx_.diag.vreport(loc, m, args);
  va_end(args);
}

// ---------------------------------------------------------------------------
// Scopes

void Parser::pushScope() {
  // The scope is added even past the limit, so the caller's matching popScope() still removes its
  // own record.
  scopes_.emplace_back();
  if (scopes_.size() > kMaxNesting) cx_.diag.report(cur_.loc, Msg::NestingTooDeep);
}

// Undoes the bindings from last to first. If x was bound twice in this scope, the records hold the
// outer symbol and then the first inner one; going backwards leaves the outer symbol in place,
// while going forwards would leave the inner one bound after its scope ended.
void Parser::popScope() {
  ScopeRecord& s = scopes_.back();
  for (auto it = s.names.rbegin(); it != s.names.rend(); ++it) it->first->binding = it->second;
  for (auto it = s.tags.rbegin(); it != s.tags.rend(); ++it) it->first->tagBinding = it->second;
  scopes_.pop_back();
}

// lookup() gives the binding now in force, which may come from an outer scope. The bound set tells
// whether the innermost scope made it.
Symbol* Parser::lookupInScope(Ident* id) const { return scopes_.back().bound.count(id) ? lookup(id) : nullptr; }

void Parser::bind(Ident* id, Symbol* s) {
  // The previous binding has to be saved before id->binding changes, since popScope() restores it
  // from here.
  scopes_.back().names.emplace_back(id, lookup(id));
  scopes_.back().bound.insert(id);
  id->binding = s;
}

// Builds the index by name as it is needed. symbolsIndexed_ remembers how far tu_.symbols has been
// read, so each symbol is filed once. This relies on symbols being appended to that list and
// keeping their names.
const std::vector<Symbol*>& Parser::symbolsNamed(const Ident* name) {
  for (; symbolsIndexed_ < tu_.symbols.size(); ++symbolsIndexed_) {
    Symbol* s = tu_.symbols[symbolsIndexed_];
    if (s->name) symbolsByName_[s->name].push_back(s);
  }
  return symbolsByName_[name];
}

// Creates and records the symbol but does not make it visible; that takes a bind(). The scope is
// the current depth, which declare() resets to 0 for entities with linkage.
Symbol* Parser::newSymbol(SymKind k, Ident* name, const Type* t, SrcLoc loc) {
  Symbol* s = tu_.arena.make<Symbol>();
  s->kind = k;
  s->name = name;
  s->type = t;
  s->loc = loc;
  s->scope = depth();
  s->serial = ++serial_;
  tu_.symbols.push_back(s);
  return s;
}

bool Parser::isTypedefName(const Token& t) const {
  if (t.kind != Tok::Identifier) return false;
  // Judged by the binding now in force: a local variable that hides a typedef makes the same word
  // an ordinary identifier again.
  Symbol* s = lookup(t.ident);
  return s && s->kind == SymKind::Typedef;
}

bool Parser::startsTypeName(const Token& t) const {
  switch (t.kind) {
    case Tok::Kw_void:
    case Tok::Kw_char:
    case Tok::Kw_short:
    case Tok::Kw_int:
    case Tok::Kw_long:
    case Tok::Kw_float:
    case Tok::Kw_double:
    case Tok::Kw_signed:
    case Tok::Kw_unsigned:
    case Tok::Kw_Bool:
    case Tok::Kw_Complex:
    case Tok::Kw_Imaginary:
    case Tok::Kw_struct:
    case Tok::Kw_union:
    case Tok::Kw_enum:
    case Tok::Kw_const:
    case Tok::Kw_volatile:
    case Tok::Kw_restrict:
    case Tok::Kw_INTIO:
    case Tok::Kw_EXTIO:
    case Tok::Kw_stackargs: return true;
    case Tok::Identifier: return isTypedefName(t);
    default: return false;
  }
}

// Adds the storage classes and extension words to those of startsTypeName(). Keep both lists in
// step with parseDeclSpec(): a word accepted here but not taken there would end in a message about
// an expected declaration.
bool Parser::startsDeclaration(const Token& t) const {
  switch (t.kind) {
    case Tok::Kw_typedef:
    case Tok::Kw_extern:
    case Tok::Kw_static:
    case Tok::Kw_auto:
    case Tok::Kw_register:
    case Tok::Kw_inline:
    case Tok::Kw_interrupt:
    case Tok::Kw_fast_interrupt:
    case Tok::Kw_nmi:
    case Tok::Kw_intrinsic:
    case Tok::Kw_at:
    case Tok::Kw_align: return true;
    default: return startsTypeName(t);
  }
}

// ---------------------------------------------------------------------------
// Declaration specifiers

void Parser::parseExtension(DeclSpec& ds) {
  // __at(address) and __align(n), after the specifiers or a declarator.
  Tok k = cur_.kind;
  SrcLoc loc = cur_.loc;
  advance();
  expect(Tok::LParen, "\"(\"");
  Expr* e = parseConstantExpr();
  expect(Tok::RParen, "\")\"");
  int32_t v = 0;
  if (!evalInt(e, v, false)) {
    cx_.diag.report(loc, k == Tok::Kw_at ? Msg::NonConstantAddress : Msg::NotConstant, k == Tok::Kw_at ? "__at" : "");
    return;
  }
  if (k == Tok::Kw_at) {
    ds.hasAt = true;
    ds.at = uint32_t(v);
  } else {
    // A power of two shares no bit with the number below it: 8 & 7 is 0 and passes, while 12 & 11
    // is 8 and is refused. Zero would pass that test, hence the check for v <= 0.
    if (v <= 0 || (v & (v - 1)) != 0) {
      cx_.diag.report(loc, Msg::BadAlignment);
      return;
    }
    ds.align = v;
  }
}

// Takes specifiers in any order until a token fits none of them, then lets resolveTypeSpec() judge
// the collected words together. Returns whether any specifier was read. ds.type can be null even
// then, as after a lone `static`, and the callers put int in its place. allowStorage is false for
// structure members and type names.
bool Parser::parseDeclSpec(DeclSpec& ds, bool allowStorage) {
  // Counts of the basic type words: void char short int long float double
  // signed unsigned _Bool _Complex.
  enum { kVoid, kChar, kShort, kInt, kLong, kFloat, kDouble, kSigned, kUnsigned, kBool, kComplex, kWords };
  // Passed to resolveTypeSpec() as a plain array, so the enum there must list the words in this
  // same order.
  int counts[kWords] = {};
  const Type* named = nullptr;
  ds.loc = cur_.loc;
  bool any = false;
  for (;;) {
    Tok k = cur_.kind;
    Storage st = Storage::None;
    switch (k) {
      case Tok::Kw_typedef: st = Storage::Typedef; break;
      case Tok::Kw_extern: st = Storage::Extern; break;
      case Tok::Kw_static: st = Storage::Static; break;
      case Tok::Kw_auto: st = Storage::Auto; break;
      case Tok::Kw_register: st = Storage::Register; break;
      default: break;
    }
    if (st != Storage::None) {
      if (!allowStorage) {
        if (st != Storage::Register) cx_.diag.report(cur_.loc, Msg::BadStorageClass, tokSpelling(k));
      } else if (ds.storage != Storage::None) {
        // The first storage class stays in ds; the second is reported and passed over.
        cx_.diag.report(cur_.loc, Msg::StorageClassCombination);
      } else {
        ds.storage = st;
      }
      any = true;
      advance();
      continue;
    }
    uint8_t q = 0;
    switch (k) {
      case Tok::Kw_const: q = QConst; break;
      case Tok::Kw_volatile: q = QVolatile; break;
      case Tok::Kw_restrict: q = QRestrict; break;
      case Tok::Kw_INTIO: q = QIntIO; break;
      case Tok::Kw_EXTIO: q = QExtIO; break;
      default: break;
    }
    if (q) {
      if ((ds.quals & q) && q != QRestrict) cx_.diag.report(cur_.loc, Msg::DuplicateQualifier, tokSpelling(k));
      ds.quals |= q;
      any = true;
      advance();
      continue;
    }
    switch (k) {
      case Tok::Kw_inline:
        ds.isInline = true;
        any = true;
        advance();
        continue;
      case Tok::Kw_intrinsic:
        ds.intrinsic = true;
        any = true;
        advance();
        continue;
      case Tok::Kw_stackargs:
        ds.stackArgs = true;
        any = true;
        advance();
        continue;
      case Tok::Kw_interrupt:
        ds.funcFlags |= kFuncInterrupt;
        any = true;
        advance();
        continue;
      case Tok::Kw_fast_interrupt:
        ds.funcFlags |= kFuncFastInterrupt;
        any = true;
        advance();
        continue;
      case Tok::Kw_nmi:
        ds.funcFlags |= kFuncNmi;
        any = true;
        advance();
        continue;
      case Tok::Kw_at:
      case Tok::Kw_align:
        parseExtension(ds);
        any = true;
        continue;
      default: break;
    }
    int word = -1;
    switch (k) {
      case Tok::Kw_void: word = kVoid; break;
      case Tok::Kw_char: word = kChar; break;
      case Tok::Kw_short: word = kShort; break;
      case Tok::Kw_int: word = kInt; break;
      case Tok::Kw_long: word = kLong; break;
      case Tok::Kw_float: word = kFloat; break;
      case Tok::Kw_double: word = kDouble; break;
      case Tok::Kw_signed: word = kSigned; break;
      case Tok::Kw_unsigned: word = kUnsigned; break;
      case Tok::Kw_Bool: word = kBool; break;
      case Tok::Kw_Complex:
      case Tok::Kw_Imaginary: word = kComplex; break;
      default: break;
    }
    if (word >= 0) {
      if (named) cx_.diag.report(cur_.loc, Msg::TypeSpecifierCombination);
      ++counts[word];
      any = true;
      ds.typeGiven = true;
      advance();
      continue;
    }
    if (k == Tok::Kw_struct || k == Tok::Kw_union || k == Tok::Kw_enum) {
      bool hadWords = false;
      for (int i = 0; i < kWords; ++i) hadWords |= counts[i] != 0;
      if (named || hadWords) cx_.diag.report(cur_.loc, Msg::TypeSpecifierCombination);
      // Both parsers start at the keyword and consume it themselves, so there is no advance()
      // here.
      named = k == Tok::Kw_enum ? parseEnum(ds) : parseRecord(ds);
      any = true;
      ds.typeGiven = true;
      continue;
    }
    // A typedef name counts as the type only while none has been given. After `typedef int T;`, an
    // inner `unsigned T;` stops here at T, which then becomes the declared name.
    if (k == Tok::Identifier && !named && !ds.typeGiven && isTypedefName(cur_)) {
      Symbol* s = lookup(cur_.ident);
      s->used = true;
      named = s->type;
      any = true;
      ds.typeGiven = true;
      advance();
      continue;
    }
    break;
  }
  ds.any = any;
  // Runs even if nothing was read; with all counts at zero and no named type the result is null.
  ds.type = resolveTypeSpec(ds, counts, named, ds.loc);
  return any;
}

// Picks a type even for a bad combination, so parsing goes on after the message. Null means that
// no type word was given. The order of the tests matters: float, double, char and short come
// before long, so that each can judge a long written beside it.
const Type* Parser::resolveTypeSpec(DeclSpec& ds, int c[], const Type* named, SrcLoc loc) {
  enum { kVoid, kChar, kShort, kInt, kLong, kFloat, kDouble, kSigned, kUnsigned, kBool, kComplex };
  const Type* t = nullptr;
  if (c[kComplex]) {
    cx_.diag.report(loc, Msg::ComplexType);
    return tt_.doubleType();
  }
  if (c[kLong] >= 2) {
    cx_.diag.report(loc, Msg::LongLong);
    // The type continues as a single long. For `long long int` the count drops from 2 to 1 and the
    // result is Long; the repetition check below leaves long out.
    c[kLong] = 1;
  }
  int total = 0;
  for (int i = 0; i <= kBool; ++i) total += c[i];
  bool bad = c[kSigned] && c[kUnsigned];
  for (int i = 0; i <= kBool; ++i) bad |= c[i] > 1 && i != kLong;
  if (named) {
    t = named;
  } else if (total == 0) {
    t = nullptr;  // no type: the caller decides (implicit int)
  } else if (c[kVoid]) {
    bad |= total != 1;
    t = tt_.voidType();
  } else if (c[kBool]) {
    bad |= total != 1;
    t = tt_.basic(TypeKind::Bool);
  } else if (c[kFloat]) {
    bad |= total != 1;
    t = tt_.floatType();
  } else if (c[kDouble]) {
    // One word for double plus any long: `long double` has a total of 2 and passes, while
    // `unsigned double` also has 2 but only 1 is allowed.
    bad |= total != 1 + c[kLong];
    t = c[kLong] ? tt_.basic(TypeKind::LongDouble) : tt_.doubleType();
  } else if (c[kChar]) {
    bad |= c[kShort] || c[kLong] || c[kInt];
    // Plain char comes from charType(), while an explicit signed or unsigned selects SChar or
    // UChar.
    t = c[kSigned] ? tt_.basic(TypeKind::SChar) : c[kUnsigned] ? tt_.basic(TypeKind::UChar) : tt_.charType();
  } else if (c[kShort]) {
    bad |= c[kLong] != 0;
    t = tt_.basic(c[kUnsigned] ? TypeKind::UShort : TypeKind::Short);
  } else if (c[kLong]) {
    t = tt_.basic(c[kUnsigned] ? TypeKind::ULong : TypeKind::Long);
  } else {
    t = tt_.basic(c[kUnsigned] ? TypeKind::UInt : TypeKind::Int);
  }
  if (bad) cx_.diag.report(loc, Msg::TypeSpecifierCombination);
  if (t && ds.quals) t = tt_.qualified(t, ds.quals & ~QRestrict);
  return t;
}

Ident* Parser::acceptIdentifier() {
  if (!is(Tok::Identifier)) return nullptr;
  Ident* id = cur_.ident;
  advance();
  return id;
}

// Handles a reference (`struct S x`), a declaration (`struct S;`) and a definition with members.
// The first time a tag is seen its record is created without members, so pointers to it can be
// formed before it is completed.
const Type* Parser::parseRecord(DeclSpec& ds) {
  bool isUnion = is(Tok::Kw_union);
  SrcLoc loc = cur_.loc;
  advance();
  SrcLoc tagLoc = cur_.loc;
  Ident* tag = acceptIdentifier();
  Record* r = nullptr;
  if (tag) {
    TagBinding* b = findTag(tag);
    bool defining = is(Tok::LBrace);
    // A bare `struct S;` introduces the tag in the current scope, even where an outer scope has
    // one of the same name. With a declarator after it, as in `struct S *p;`, the outer tag is
    // used.
    bool declaringOnly = !defining && is(Tok::Semi) && ds.storage == Storage::None;
    if (b && (defining || declaringOnly) && b->scope != depth()) b = nullptr;  // a new tag here
    if (b) {
      // A binding without a record belongs to an enum. After the message b is dropped and a new
      // record is bound to the tag.
      if (!b->record || b->record->isUnion != isUnion) {
        cx_.diag.report(tagLoc, Msg::TagKindMismatch, tag->name.c_str());
        b = nullptr;
      } else {
        r = b->record;
      }
    }
    if (!r) {
      r = tt_.newRecord(isUnion, tag, tagLoc);
      tu_.records.push_back(r);
      tagStore_.emplace_back();
      TagBinding* nb = &tagStore_.back();
      nb->record = r;
      nb->scope = depth();
      // The former binding is saved before the next line replaces it, for popScope() to restore.
      scopes_.back().tags.emplace_back(tag, findTag(tag));
      // Identifiers keep a pointer into tagStore_, so its entries must not move as it grows. The
      // tag is bound before the members are read, which lets `struct N { struct N *next; }` refer
      // to itself.
      tag->tagBinding = nb;
      ds.declaredTag = true;
    }
  } else {
    r = tt_.newRecord(isUnion, nullptr, loc);
    tu_.records.push_back(r);
  }
  if (accept(Tok::LBrace)) {
    ds.declaredTag = true;
    if (r->complete) {
      cx_.diag.report(tagLoc, Msg::TagRedefined, isUnion ? "union" : "struct", tag ? tag->name.c_str() : "");
      // The second definition fills a record of its own, so the members of the first stay as they
      // were and the tag still names the first.
      r = tt_.newRecord(isUnion, tag, tagLoc);
      tu_.records.push_back(r);
    }
    while (!is(Tok::RBrace) && !is(Tok::Eof)) {
      DeclSpec fs;
      uint64_t before = taken_;
      if (!parseDeclSpec(fs, false) || !fs.type) {
        if (!fs.any) {
          cx_.diag.report(cur_.loc, Msg::ExpectedDeclaration, spelling(cur_).c_str());
          skipTo(Tok::Semi, Tok::RBrace);
          accept(Tok::Semi);
          moveOn(before);
          continue;
        }
        // Specifiers without a type word, such as a lone `const`, give a member of type int.
        fs.type = tt_.intType();
      }
      if (is(Tok::Semi)) {
        cx_.diag.report(cur_.loc, Msg::EmptyDeclaration);
        advance();
        continue;
      }
      for (;;) {
        DeclNode d;
        Field f;
        f.loc = cur_.loc;
        // An unnamed bit-field such as `int : 3;` has no declarator, so the colon may follow the
        // type directly.
        if (!is(Tok::Colon)) {
          parseDeclarator(d, false);
          f.loc = d.nameLoc;
        }
        f.name = d.name;
        f.type = buildType(d, fs.type, fs, nullptr);
        if (accept(Tok::Colon)) {
          Expr* w = parseConstantExpr();
          int32_t width = 0;
          const char* nm = f.name ? f.name->name.c_str() : "";
          if (!f.type->isIntegerOrEnum()) {
            cx_.diag.report(f.loc, Msg::BitFieldType, nm);
          } else if (!evalInt(w, width, true) || width < 0 || width > intWidth(f.type) || (width == 0 && f.name)) {
            // Zero is a valid width only without a name: `int : 0;` passes, while `int a : 0;` is
            // reported. A refused width becomes 1 so the member can still be laid out.
            cx_.diag.report(f.loc, Msg::BitFieldWidth, nm);
            width = 1;
          }
          f.bitWidth = width;
        } else if (!f.name) {
          cx_.diag.report(f.loc, Msg::ExpectedIdentifier, spelling(cur_).c_str());
        }
        // A negative width marks an ordinary member. One that has no usable size is reported and
        // given a type that has one: a function becomes a pointer, an incomplete type becomes int,
        // and an open array gets one element.
        if (f.bitWidth < 0) {
          if (f.type->isFunction()) {
            cx_.diag.report(f.loc, Msg::IncompleteType, f.name ? f.name->name.c_str() : "");
            f.type = tt_.pointerTo(f.type);
          } else if (typeSize(f.type) == 0 && !(f.type->isArray() && f.type->count < 0)) {
            cx_.diag.report(f.loc, Msg::IncompleteType, f.name ? f.name->name.c_str() : "");
            f.type = tt_.intType();
          } else if (f.type->isArray() && f.type->count < 0) {
            cx_.diag.report(f.loc, Msg::IncompleteType, f.name ? f.name->name.c_str() : "");
            f.type = tt_.arrayOf(f.type->base, 1);
          }
        }
        if (f.name && r->find(f.name)) {
          // The repeated member is left out of the record, so a name finds one field.
          cx_.diag.report(f.loc, Msg::DuplicateMember, f.name->name.c_str());
        } else if (f.name || f.bitWidth >= 0) {
          r->fields.push_back(f);
        }
        if (!accept(Tok::Comma)) break;
      }
      if (!expect(Tok::Semi, "\";\"")) {
        skipTo(Tok::Semi, Tok::RBrace);
        accept(Tok::Semi);
      }
    }
    expect(Tok::RBrace, "\"}\"");
    // Layout waits for the closing brace because it needs the full member list.
    irTypes_.layOut(r);
  } else if (!tag) {
    cx_.diag.report(cur_.loc, Msg::Expected, "\"{\"", spelling(cur_).c_str());
  }
  return tt_.recordType(r);
}

const Type* Parser::parseEnum(DeclSpec& ds) {
  SrcLoc loc = cur_.loc;
  advance();
  SrcLoc tagLoc = cur_.loc;
  Ident* tag = acceptIdentifier();
  EnumInfo* e = nullptr;
  if (tag) {
    TagBinding* b = findTag(tag);
    // A definition in an inner scope makes a new enum, even if an outer one has the same tag.
    if (b && is(Tok::LBrace) && b->scope != depth()) b = nullptr;
    if (b) {
      if (!b->en) {
        cx_.diag.report(tagLoc, Msg::TagKindMismatch, tag->name.c_str());
      } else {
        e = b->en;
      }
    }
    if (!e) {
      e = tt_.newEnum(tag);
      tagStore_.emplace_back();
      TagBinding* nb = &tagStore_.back();
      nb->en = e;
      nb->scope = depth();
      scopes_.back().tags.emplace_back(tag, findTag(tag));
      tag->tagBinding = nb;
      ds.declaredTag = true;
    }
  } else {
    e = tt_.newEnum(nullptr);
  }
  const Type* et = tt_.enumType(e);
  if (accept(Tok::LBrace)) {
    ds.declaredTag = true;
    if (e->complete) cx_.diag.report(tagLoc, Msg::TagRedefined, "enum", tag ? tag->name.c_str() : "");
    // Holds the value for the next enumerator: `enum { A, B = 5, C }` gives 0, 5 and 6, since an
    // explicit value is written straight into next and then incremented.
    int32_t next = 0;
    while (is(Tok::Identifier)) {
      Ident* name = cur_.ident;
      SrcLoc nloc = cur_.loc;
      advance();
      if (accept(Tok::Assign)) {
        Expr* v = parseConstantExpr();
        if (!evalInt(v, next, false)) cx_.diag.report(nloc, Msg::EnumValueNotConstant);
      }
      // These bounds are the range of a signed 24-bit int. After `A = 0x7fffff`, a following B
      // would be 0x800000, so it is reported and brought back into the range of int.
      if (next > 0x7fffff || next < -0x800000) {
        cx_.diag.report(nloc, Msg::ConstantTruncated, std::to_string(next).c_str(), "int");
        next = int32_t(normalize(uint32_t(next), tt_.intType()));
      }
      Symbol* old = lookupInScope(name);
      if (old) cx_.diag.report(nloc, Msg::Redeclared, name->name.c_str());
      Symbol* s = newSymbol(SymKind::EnumConst, name, et, nloc);
      s->enumValue = next;
      // Bound after its own value was read and before the next enumerator. In `enum { A = 2, B = A
      // + 1 }` B is therefore 3, while an A within A's own value would mean an outer A.
      bind(name, s);
      ++next;
      // A comma before the "}" is accepted, because the loop simply ends when no identifier
      // follows.
      if (!accept(Tok::Comma)) break;
    }
    expect(Tok::RBrace, "\"}\"");
    e->complete = true;
  } else if (!tag) {
    cx_.diag.report(loc, Msg::Expected, "\"{\"", spelling(cur_).c_str());
  }
  return et;
}

// ---------------------------------------------------------------------------
// Declarators

namespace {

// Whether a parenthesised part of a declarator only wraps the name, as in
// "int (f)(int)": it changes nothing of the type.
template <class Node>
bool onlyWraps(const Node& n) {
  // In `((f))(int)` the inner nodes add nothing, so they only wrap. In `(*f)(int)` the inner node
  // holds a pointer, so it does not.
  return n.pointers.empty() && n.suffixes.empty() && (!n.nested || onlyWraps(*n.nested));
}

}  // namespace

// However deep the parentheses, d.name and d.nameLoc hold the declared name afterwards, so callers
// look only at the outer node. For an abstract declarator d.name stays null.
void Parser::parseDeclarator(DeclNode& d, bool allowAbstract) {
  parseDeclaratorNode(d, allowAbstract);
  // The name of a parenthesised declarator is the outer node's name.
  for (DeclNode* n = d.nested.get(); n && !d.name; n = n->nested.get()) {
    if (n->name) {
      d.name = n->name;
      d.nameLoc = n->nameLoc;
    }
  }
}

// Records the written shape and forms no type; buildType() does that later. `int *(*p)[3]` gives
// an outer node with one pointer and the suffix [3], and a nested node with one pointer and the
// name p.
void Parser::parseDeclaratorNode(DeclNode& d, bool allowAbstract) {
  Nested nested(*this, cur_.loc);
  while (accept(Tok::Star)) {
    uint8_t q = 0;
    for (;;) {
      if (accept(Tok::Kw_const)) q |= QConst;
      else if (accept(Tok::Kw_volatile)) q |= QVolatile;
      else if (accept(Tok::Kw_restrict)) q |= QRestrict;
      else if (accept(Tok::Kw_INTIO)) q |= QIntIO;
      else if (accept(Tok::Kw_EXTIO)) q |= QExtIO;
      else break;
    }
    d.pointers.push_back(q);
  }
  // Set even where no name follows, so messages about abstract declarators have a position.
  d.nameLoc = cur_.loc;
  if (is(Tok::Identifier)) {
    d.name = cur_.ident;
    advance();
  } else if (is(Tok::LParen)) {
    const Token& n = peek(1);
    bool nested = n.kind == Tok::Star || n.kind == Tok::LParen || n.kind == Tok::LBracket ||
                  (n.kind == Tok::Identifier && !isTypedefName(n));
    // After "(" a star, another bracket or an ordinary identifier starts a nested declarator.
    // Anything else is left for parseSuffixes() as a parameter list: with T a typedef, `int (T)`
    // is a function taking T, while `int (x)` declares x.
    if (nested) {
      advance();
      d.nested = std::make_unique<DeclNode>();
      parseDeclaratorNode(*d.nested, allowAbstract);
      expect(Tok::RParen, "\")\"");
    }
  } else if (!allowAbstract) {
    cx_.diag.report(cur_.loc, Msg::ExpectedIdentifier, spelling(cur_).c_str());
  }
  parseSuffixes(d);
}

// Suffixes are stored from left to right as written; buildType() walks them from the right.
void Parser::parseSuffixes(DeclNode& d) {
  for (;;) {
    if (accept(Tok::LBracket)) {
      DeclNode::Suffix s;
      for (;;) {
        const char* word = nullptr;
        if (accept(Tok::Kw_static)) word = "static";
        else if (accept(Tok::Kw_const)) word = "const", s.quals |= QConst;
        else if (accept(Tok::Kw_volatile)) word = "volatile", s.quals |= QVolatile;
        else if (accept(Tok::Kw_restrict)) word = "restrict", s.quals |= QRestrict;
        else break;
        // The first word that is allowed only in a parameter's own array is kept for the message.
        // parseParameters() clears it where it is allowed, and buildType() reports what remains.
        if (!s.parameterOnly) s.parameterOnly = word;
      }
      if (is(Tok::Star) && peek(1).kind == Tok::RBracket) {
        // An array of unspecified size in a prototype.
        advance();
        // The count is left as it was, the same as for empty brackets.
        if (!s.parameterOnly) s.parameterOnly = "*";
      } else if (!is(Tok::RBracket)) {
        SrcLoc loc = cur_.loc;
        Expr* e = parseAssign();
        int32_t n = 0;
        if (!evalInt(e, n, false)) {
          // An integer expression that cannot be evaluated would make an array of variable length;
          // any other kind is simply not a constant size.
          cx_.diag.report(loc,
                          e->type && e->type->isIntegerOrEnum() ? Msg::VariableLengthArray : Msg::ArraySizeNotConstant);
          n = 1;
        } else if (n <= 0 && !(n == 0 && !cx_.options.strict)) {
          // Zero gets here only under the strict option: `int a[0]` is otherwise kept with count
          // 0, while `int a[-1]` is reported in either mode and becomes one element.
          cx_.diag.report(loc, Msg::ArraySizeNegative);
          n = 1;
        }
        s.count = n;
      }
      expect(Tok::RBracket, "\"]\"");
      d.suffixes.push_back(s);
    } else if (is(Tok::LParen)) {
      advance();
      DeclNode::Suffix s;
      s.function = true;
      s.fn = parseParameters();
      d.suffixes.push_back(s);
    } else {
      return;
    }
  }
}

const Type* Parser::adjustParameter(const Type* t) {
  // Only the outermost array turns into a pointer: `int a[3][4]` becomes a pointer to an array of
  // 4 int.
  if (t->isArray()) return tt_.qualified(tt_.pointerTo(t->base), 0);
  if (t->isFunction()) return tt_.pointerTo(t);
  return t;
}

std::shared_ptr<Parser::FuncInfo> Parser::parseParameters() {
  // After "(": a prototype's parameters, an old-style identifier list, or
  // nothing; up to and including ")".
  auto fn = std::make_shared<FuncInfo>();
  fn->loc = cur_.loc;
  // Empty parentheses leave prototype false and both lists empty, unlike (void), which sets
  // prototype.
  if (accept(Tok::RParen)) return fn;
  if (is(Tok::Identifier) && !isTypedefName(cur_)) {
    for (;;) {
      if (!is(Tok::Identifier)) {
        cx_.diag.report(cur_.loc, Msg::ExpectedIdentifier, spelling(cur_).c_str());
        break;
      }
      fn->identifiers.push_back(cur_.ident);
      advance();
      if (!accept(Tok::Comma)) break;
    }
    if (!expect(Tok::RParen, "\")\"")) skipTo(Tok::RParen), accept(Tok::RParen);
    return fn;
  }
  fn->prototype = true;
  // Parameter names and tags declared in the list live in a scope of their own, so a later
  // parameter can refer to an earlier one. The scope ends with the list; functionDefinition()
  // makes fresh symbols for the body.
  pushScope();
  for (;;) {
    if (accept(Tok::Ellipsis)) {
      fn->variadic = true;
      if (fn->params.empty()) cx_.diag.report(cur_.loc, Msg::BadParameterList);
      break;
    }
    DeclSpec ps;
    SrcLoc loc = cur_.loc;
    if (!parseDeclSpec(ps, true)) {
      cx_.diag.report(cur_.loc, Msg::ExpectedDeclaration, spelling(cur_).c_str());
      skipTo(Tok::RParen);
      break;
    }
    if (!ps.type) ps.type = tt_.intType();
    if (ps.storage != Storage::None && ps.storage != Storage::Register) {
      cx_.diag.report(loc, Msg::BadStorageClass, "storage class");
    }
    DeclNode d;
    parseDeclarator(d, true);
    // The array that the parameter itself is may carry qualifiers and
    // "static": the first suffix of the part that does more than wrap the name.
    uint8_t pointerQuals = 0;
    {
      // For `int a[static 4]` this is the outer node, and its [static 4] is allowed. For `int
      // (*a)[static 3]` it is the nested node, which has no suffix, so the word stays marked on
      // the outer one and buildType() reports it.
      DeclNode* top = &d;
      while (top->nested && !onlyWraps(*top->nested)) top = top->nested.get();
      if (!top->suffixes.empty() && !top->suffixes[0].function) {
        pointerQuals = top->suffixes[0].quals;
        top->suffixes[0].parameterOnly = nullptr;
      }
    }
    const Type* t = buildType(d, ps.type, ps, nullptr);
    // Means "no parameters" only if the void is unqualified, unnamed, first in the list and
    // directly followed by the ")". Any other void parameter is reported below.
    if (t->isVoid() && !d.name && fn->params.empty() && is(Tok::RParen) && t->quals == 0) {
      break;  // (void)
    }
    if (t->isVoid()) cx_.diag.report(loc, Msg::VoidParameter);
    Param p;
    p.type = adjustParameter(t);
    // Qualifiers written inside the brackets belong to the pointer the array becomes: `int a[const
    // 4]` gives a const pointer to int.
    if (t->isArray() && (pointerQuals & ~QRestrict)) p.type = tt_.qualified(p.type, uint8_t(pointerQuals & ~QRestrict));
    p.name = d.name;
    p.loc = d.name ? d.nameLoc : loc;
    fn->params.push_back(p);
    if (d.name) {
      Symbol* s = newSymbol(SymKind::Var, d.name, p.type, p.loc);
      s->isParam = true;
      bind(d.name, s);
    }
    if (!accept(Tok::Comma)) break;
  }
  // Each way out of the loop is a break, so the scope is closed on the error paths too.
  popScope();
  if (fn->params.size() > kMaxParameters) {
    cx_.diag.report(fn->loc, Msg::TooManyParameters, int(kMaxParameters));
  }
  if (!expect(Tok::RParen, "\")\"")) {
    skipTo(Tok::RParen);
    accept(Tok::RParen);
  }
  return fn;
}

// Applies a node's own pointers, then its suffixes from right to left, then hands the result to
// the nested node as its base. For `int *(*p)[3]` the steps are int, pointer to int, array of 3 of
// those, and, inside the parentheses, a pointer to that array.
const Type* Parser::buildType(const DeclNode& d, const Type* base, const DeclSpec& ds, const FuncInfo** innerFn) {
  const Type* t = base;
  // The parameter list that belongs to the name itself is the first suffix
  // of the innermost part that does more than wrap the name.
  const bool nameHere = !d.nested || onlyWraps(*d.nested);
  for (uint8_t q : d.pointers) {
    t = tt_.pointerTo(t);
    // Restrict is dropped from the type, and the two I/O qualifiers are removed and reported on
    // the next line.
    if (q & ~QRestrict) t = tt_.qualified(t, uint8_t(q & ~(QRestrict | QIntIO | QExtIO)));
    if (q & (QIntIO | QExtIO)) cx_.diag.report(d.nameLoc, Msg::ExtensionMisplaced, "__INTIO");
  }
  // From the right, `int a[2][3]` first becomes an array of 3 int and then an array of 2 of those.
  for (auto it = d.suffixes.rbegin(); it != d.suffixes.rend(); ++it) {
    if (it->function) {
      if (t->isArray() || t->isFunction()) {
        cx_.diag.report(d.nameLoc, Msg::FunctionReturnsArray);
        t = tt_.intType();
      }
      const FuncInfo& fn = *it->fn;
      std::vector<Param> params = fn.params;
      if (!fn.prototype) {
        for (Ident* id : fn.identifiers) {
          Param p;
          p.name = id;
          // Identifiers of an old-style list count as int for now; functionDefinition() rebuilds
          // the type once their declarations have been read.
          p.type = tt_.intType();
          params.push_back(p);
        }
      }
      t = tt_.function(t, params, fn.variadic, fn.prototype, ds.stackArgs);
      // The last step of the reverse walk is the suffix next to the name. In `int (*f(int
      // a))(char)` the list wanted is (int a) from the nested node, not (char). The pointer refers
      // to data held by the DeclNode, so it must not outlive it.
      if (innerFn && nameHere && it == d.suffixes.rend() - 1) *innerFn = it->fn.get();
    } else {
      if (it->parameterOnly) cx_.diag.report(d.nameLoc, Msg::ExtensionMisplaced, it->parameterOnly);
      if (t->isFunction()) {
        cx_.diag.report(d.nameLoc, Msg::ArrayOfFunctions);
        t = tt_.intType();
      } else if (typeSize(t) == 0 && !t->isVoid()) {
        cx_.diag.report(d.nameLoc, Msg::IncompleteType, d.name ? d.name->name.c_str() : "");
      } else if (t->isVoid()) {
        cx_.diag.report(d.nameLoc, Msg::IncompleteType, d.name ? d.name->name.c_str() : "");
        // An array of void continues as an array of char, so it has a usable element type.
        t = tt_.charType();
      }
      t = tt_.arrayOf(t, it->count);
    }
  }
  if (d.nested) {
    // The outer part of a parenthesised declarator applies inside out.
    const FuncInfo* nestedFn = nullptr;
    const Type* r = buildType(*d.nested, t, ds, innerFn ? &nestedFn : nullptr);
    if (innerFn && !nameHere) *innerFn = nestedFn;
    return r;
  }
  return t;
}

// Reads a type without a declared name. Storage classes are refused through allowStorage, a name
// is reported and otherwise ignored, and a missing type becomes int.
const Type* Parser::parseTypeName() {
  DeclSpec ds;
  parseDeclSpec(ds, false);
  if (!ds.type) {
    cx_.diag.report(cur_.loc, Msg::Expected, "a type", spelling(cur_).c_str());
    ds.type = tt_.intType();
  }
  DeclNode d;
  parseDeclarator(d, true);
  if (d.name) cx_.diag.report(d.nameLoc, Msg::Expected, "\")\"", d.name->name.c_str());
  return buildType(d, ds.type, ds, nullptr);
}

// ---------------------------------------------------------------------------
// Declarations

void Parser::attachAttributes(Symbol* s, const DeclSpec& ds) {
  // Runs for every declaration of an entity, so attributes add up on one symbol: function flags
  // are merged, while a later address or alignment replaces an earlier one. The caller must have
  // set the storage and scope by now, because the check at the end reads them.
  if (ds.hasAt) {
    s->hasAddress = true;
    s->address = ds.at;
  }
  if (ds.align) s->align = ds.align;
  if (s->kind == SymKind::Func) {
    s->funcFlags |= ds.funcFlags;
    if (ds.isInline) s->isInline = true;
    // Without the intrinsics option the word is accepted but has no effect on the symbol.
    if (ds.intrinsic && cx_.options.intrinsics) s->intrinsic = true;
  } else if (ds.funcFlags || ds.isInline || ds.intrinsic) {
    cx_.diag.report(s->loc, Msg::ExtensionMisplaced,
                    ds.isInline    ? "inline"
                    : ds.intrinsic ? "__intrinsic"
                                   : "__interrupt");
  }
  bool staticObject =
      s->kind == SymKind::Var && (s->scope == 0 || s->storage == Storage::Static || s->storage == Storage::Extern);
  // A fixed address or alignment is meant for objects that exist throughout the program, so
  // automatic variables and functions are reported.
  if ((ds.hasAt || ds.align) && !staticObject) {
    cx_.diag.report(s->loc, Msg::ExtensionMisplaced, ds.hasAt ? "__at" : "__align");
  }
}

// Returns the symbol a declarator stands for, and this may be an earlier one: typedefs and block
// objects get a new symbol each time, while names with linkage are merged with a previous
// declaration. Callers should therefore use the symbol's type afterwards, not the one they passed
// in.
Symbol* Parser::declare(const DeclSpec& ds, Ident* name, const Type* type, SrcLoc loc, bool hasInit) {
  bool fileScope = depth() == 0;
  const char* nm = name->name.c_str();
  if (ds.storage == Storage::Typedef) {
    Symbol* old = lookupInScope(name);
    // Repeating a typedef in the same scope is accepted if the types are compatible.
    if (old && !(old->kind == SymKind::Typedef && compatible(old->type, type))) {
      cx_.diag.report(loc, Msg::Redeclared, nm);
    }
    Symbol* s = newSymbol(SymKind::Typedef, name, type, loc);
    s->storage = Storage::Typedef;
    bind(name, s);
    if (hasInit) cx_.diag.report(loc, Msg::InitialiserType, nm);
    return s;
  }
  bool isFunc = type->isFunction();
  Storage st = ds.storage;
  if (isFunc && !fileScope && st != Storage::Extern && st != Storage::None) {
    cx_.diag.report(loc, Msg::BadStorageClass, st == Storage::Static ? "static" : "auto");
    // A function declared inside a block has linkage whatever was written, so after the message it
    // is treated as extern.
    st = Storage::Extern;
  }
  if (fileScope && (st == Storage::Auto || st == Storage::Register)) {
    cx_.diag.report(loc, Msg::BadStorageClass, st == Storage::Auto ? "auto" : "register");
    st = Storage::None;
  }
  // Names with linkage: file scope, or extern (and functions) in a block.
  bool hasLinkage = fileScope || st == Storage::Extern || isFunc;
  if (hasLinkage) {
    // Used only if no earlier declaration is found. After `static int x;`, a later `extern int x;`
    // merges with it and stays internal.
    Linkage link = st == Storage::Static ? Linkage::Internal : Linkage::External;
    if (ds.isInline && isFunc && st != Storage::Extern) link = Linkage::Internal;
    // An earlier declaration of the same entity: in this scope, or the
    // visible one with linkage.
    Symbol* old = lookupInScope(name);
    if (!old) {
      Symbol* vis = lookup(name);
      // Without a declaration in this scope, the visible one counts if it has linkage. An outer
      // local variable has none and cannot be continued by an extern.
      if (vis && (vis->kind == SymKind::Var || vis->kind == SymKind::Func) && vis->linkage != Linkage::None) {
        old = vis;
      }
    }
    if (!old && !fileScope) {
      // An extern declaration in a block meets the file's entity of that name.
      for (Symbol* s : symbolsNamed(name)) {
        // Reached, for example, when a local x hides the file's x and an inner block says `extern
        // int x;`, or when an earlier extern was made in a block that has since closed.
        if (s->scope == 0 && s->linkage != Linkage::None && !s->decl) {
          old = s;
          break;
        }
      }
    }
    if (old && old->kind != SymKind::Var && old->kind != SymKind::Func) {
      // A typedef or enumerator of the same name is a conflict only in the same scope; from an
      // outer scope it is merely hidden by the new symbol.
      if (old->scope == depth()) cx_.diag.report(loc, Msg::Redeclared, nm);
      old = nullptr;
    }
    if (old) {
      if (old->decl) old = old->decl;
      bool sameKind = (old->kind == SymKind::Func) == isFunc;
      if (!sameKind || !compatible(old->type, type)) {
        // Arrays may complete their size; functions may gain a prototype.
        bool ok = false;
        if (sameKind && old->type->isArray() && type->isArray() && compatible(old->type->base, type->base) &&
            (old->type->count < 0 || type->count < 0)) {
          ok = true;
          // Only a declaration with a size replaces the type, so a later `int a[]` leaves an
          // earlier `int a[10]` as it was.
          if (type->count >= 0) old->type = type;
        } else if (sameKind && isFunc && compatible(old->type->base, type->base) &&
                   (!old->type->prototype || !type->prototype)) {
          ok = true;
          // The declaration with a prototype wins, whichever came first, so later uses see the
          // parameter types.
          if (type->prototype) old->type = type;
        }
        if (!ok) cx_.diag.report(loc, Msg::Redeclared, nm);
      } else if (isFunc && type->prototype && !old->type->prototype) {
        old->type = type;
      }
      if (st == Storage::Static && old->linkage == Linkage::External && fileScope && old->scope == 0 &&
          !old->isInline) {
        cx_.diag.report(loc, Msg::Redeclared, nm);
      }
      // Makes the entity visible in this block too, until popScope() restores what it hid. Skipped
      // if this scope already refers to it, which avoids a needless record.
      if (lookupInScope(name) != old) bind(name, old);
      attachAttributes(old, ds);
      return old;
    }
    Symbol* s = newSymbol(isFunc ? SymKind::Func : SymKind::Var, name, type, loc);
    s->storage = st;
    s->linkage = link;
    // Has to precede attachAttributes(), which takes scope 0 as a sign that the object may have an
    // address or alignment.
    s->scope = 0;  // an entity with linkage belongs to the file
    bind(name, s);
    if (!fileScope) {
      // Visible only in this block, but declared for the whole file.
      tu_.items.push_back(TopItem{s, "", loc});
    }
    attachAttributes(s, ds);
    return s;
  }
  // Block-scope objects without linkage.
  if (Symbol* old = lookupInScope(name)) {
    (void)old;
    // Only the message is given: the new object is bound as well and hides the first for the rest
    // of the block.
    cx_.diag.report(loc, Msg::Redeclared, nm);
  }
  Symbol* s = newSymbol(SymKind::Var, name, type, loc);
  // Block objects without a storage class are automatic. Static ones pass through here too and are
  // also listed in fn_->locals.
  s->storage = st == Storage::None ? Storage::Auto : st;
  bind(name, s);
  attachAttributes(s, ds);
  if (fn_) fn_->locals.push_back(s);
  return s;
}

void Parser::parseExternal() {
  if (!pendingOptions_.empty()) {
    for (auto& p : pendingOptions_) tu_.items.push_back(TopItem{nullptr, p.text, p.loc});
    pendingOptions_.clear();
  }
  if (is(Tok::Semi)) {
    advance();
    return;
  }
  if (is(Tok::Kw_asm)) {
    cx_.diag.report(cur_.loc, Msg::ExtensionMisplaced, "asm");
    skipTo(Tok::Semi);
    accept(Tok::Semi);
    return;
  }
  parseDeclaration(true, nullptr);
}

// Parses the specifiers once and then each declarator of the comma list, up to and including the
// ";". At file scope the results go to tu_.items. In a block, out receives the variables without
// linkage, so extern declarations and typedefs are not in it.
void Parser::parseDeclaration(bool fileScope, std::vector<Symbol*>* out) {
  DeclSpec ds;
  SrcLoc start = cur_.loc;
  bool any = parseDeclSpec(ds, true);
  if (!any) {
    // Old style: a function defined without a type ("main() {...}").
    if (fileScope && is(Tok::Identifier) && peek(1).kind == Tok::LParen) {
      ds.any = true;
    } else {
      cx_.diag.report(cur_.loc, Msg::ExpectedDeclaration, spelling(cur_).c_str());
      skipTo(Tok::Semi, fileScope ? Tok::Eof : Tok::RBrace);
      accept(Tok::Semi);
      return;
    }
  }
  if (is(Tok::Semi)) {
    // Something like `int;` declares nothing, while `struct S;` or an enum definition has set
    // declaredTag and is complete without a declarator.
    if (!ds.declaredTag) cx_.diag.report(start, Msg::EmptyDeclaration);
    advance();
    return;
  }
  bool first = true;
  for (;;) {
    DeclNode d;
    parseDeclarator(d, false);
    if (is(Tok::Kw_at) || is(Tok::Kw_align)) {
      while (is(Tok::Kw_at) || is(Tok::Kw_align)) parseExtension(ds);
    }
    // parseDeclarator() has already reported the missing name, so all that is left is to find the
    // end of the declaration.
    if (!d.name) {
      skipTo(Tok::Semi, Tok::RBrace);
      accept(Tok::Semi);
      return;
    }
    const Type* base = ds.type;
    if (!base) {
      cx_.diag.report(d.nameLoc, Msg::ImplicitInt, d.name->name.c_str());
      base = tt_.intType();
      // Stored in ds so the message comes once: in `static a, b;` it names a, and b finds int
      // already there.
      ds.type = base;
    }
    const FuncInfo* fnInfo = nullptr;
    const Type* t = buildType(d, base, ds, &fnInfo);
    // A definition must be the first declarator at file scope and have its own parameter list,
    // which fnInfo shows; a function type taken from a typedef has none. It is recognised by a
    // "{", or, for an old-style list as in `int f(a) int a; {`, by the declarations that follow
    // it.
    if (t->isFunction() && fileScope && first && fnInfo &&
        (is(Tok::LBrace) || (!fnInfo->prototype && !fnInfo->identifiers.empty() && startsDeclaration(cur_)))) {
      functionDefinition(ds, d, t, fnInfo);
      return;
    }
    first = false;
    bool hasInit = is(Tok::Assign);
    // The name is bound before its initialiser is parsed, so `int x = sizeof x;` refers to the new
    // x.
    Symbol* s = declare(ds, d.name, t, d.nameLoc, hasInit);
    if (fileScope && s->scope == 0) tu_.items.push_back(TopItem{s, "", d.nameLoc});
    if (out && s->kind == SymKind::Var && s->linkage == Linkage::None) out->push_back(s);
    if (hasInit) {
      advance();
      if (s->kind != SymKind::Var || ds.storage == Storage::Typedef) {
        cx_.diag.report(d.nameLoc, Msg::FunctionInitialised, d.name->name.c_str());
        // The initialiser is still read, as if for an int, so that its tokens are consumed and the
        // next declarator can be parsed.
        parseInitializer(tt_.intType(), false, nullptr);
      } else if (!fileScope && ds.storage == Storage::Extern) {
        cx_.diag.report(d.nameLoc, Msg::ExternInitialised, d.name->name.c_str());
        parseInitializer(s->type, false, nullptr);
      } else {
        bool staticStorage = fileScope || s->storage == Storage::Static;
        if (s->init || (s->defined && fileScope)) {
          cx_.diag.report(d.nameLoc, Msg::Redefined, d.name->name.c_str());
        }
        Init* in = parseInitializer(s->type, staticStorage, s);
        // `int a[] = {1, 2, 3};` gets its element count from the initialiser.
        s->type = completeArrayFromInit(s->type, in);
        s->init = in;
        s->defined = true;
        s->tentative = false;
      }
    } else if (s->kind == SymKind::Var) {
      if (fileScope && ds.storage != Storage::Extern) {
        // A file-scope `int x;` may be repeated or followed by a definition with an initialiser.
        // It is only marked here; run() settles it after the last declaration.
        if (!s->defined) s->tentative = true;
      } else if (!fileScope && ds.storage != Storage::Extern && typeSize(s->type) == 0) {
        // An automatic or static object in a block needs its size at once, so an incomplete type
        // is reported and replaced by int.
        cx_.diag.report(d.nameLoc, Msg::IncompleteType, d.name->name.c_str());
        s->type = tt_.intType();
      }
    }
    if (!accept(Tok::Comma)) break;
  }
  if (!expect(Tok::Semi, "\";\"")) {
    skipTo(Tok::Semi, fileScope ? Tok::Eof : Tok::RBrace);
    accept(Tok::Semi);
  }
}

// Declares the function before its body, so the body can call it, then parses the body with the
// parameters in scope. fn_ is set for just that time: return, goto, labels and local variables all
// go through it.
void Parser::functionDefinition(const DeclSpec& ds, const DeclNode& d, const Type* type, const FuncInfo* fnInfo) {
  // Old-style parameter declarations give the identifiers their types.
  std::vector<Param> params = fnInfo->params;
  if (!fnInfo->prototype) {
    params.clear();
    for (Ident* id : fnInfo->identifiers) {
      Param p;
      p.name = id;
      // Null marks an identifier not yet declared; those still null after the declarations become
      // int. In `f(a, b) long b; {` b is long and a is int.
      p.type = nullptr;
      p.loc = d.nameLoc;
      params.push_back(p);
    }
    if (!fnInfo->identifiers.empty() && (cx_.options.ansiPrototypes || cx_.options.strict)) {
      cx_.diag.report(d.nameLoc, Msg::OldStyleDefinition, d.name->name.c_str());
    }
    while (startsDeclaration(cur_)) {
      DeclSpec ps;
      parseDeclSpec(ps, true);
      if (!ps.type) ps.type = tt_.intType();
      for (;;) {
        DeclNode pd;
        parseDeclarator(pd, false);
        if (pd.name) {
          const Type* pt = adjustParameter(buildType(pd, ps.type, ps, nullptr));
          bool found = false;
          for (Param& p : params) {
            if (p.name == pd.name) {
              p.type = pt;
              p.loc = pd.nameLoc;
              found = true;
            }
          }
          if (!found) cx_.diag.report(pd.nameLoc, Msg::ParameterNotInList, pd.name->name.c_str());
        }
        if (!accept(Tok::Comma)) break;
      }
      expect(Tok::Semi, "\";\"");
    }
    for (Param& p : params) {
      if (!p.type) p.type = tt_.intType();
    }
    // Rebuilt with the declared parameter types but still not a prototype, so it differs from a
    // function declared with typed parameters.
    type = tt_.function(type->base, params, false, false, type->stackArgs);
  }
  Symbol* s = declare(ds, d.name, type, d.nameLoc, false);
  // If the name already belongs to a variable, declare() has reported it and returned that
  // variable, to which no body can be attached.
  if (s->kind != SymKind::Func) return;
  if (s->defined) cx_.diag.report(d.nameLoc, Msg::Redefined, d.name->name.c_str());
  s->defined = true;
  // The definition's own parameter names and types.
  if (!fnInfo->prototype) s->type = type;
  // Tests the symbol's flags and not ds, so an interrupt word given in an earlier declaration
  // counts as well. Such a function must take no parameters and return void.
  if ((s->funcFlags & (kFuncInterrupt | kFuncFastInterrupt | kFuncNmi)) && (!params.empty() || !type->base->isVoid())) {
    cx_.diag.report(d.nameLoc, Msg::InterruptSignature);
  }
  tu_.items.push_back(TopItem{s, "", d.nameLoc, true});
  FunctionDef* fn = tu_.arena.make<FunctionDef>();
  fn->sym = s;
  fn->loc = d.nameLoc;
  s->body = fn;
  tu_.functions.push_back(fn);
  fn_ = fn;
  // Holds the parameters and the body's outermost declarations together, which is why
  // parseCompound() is told below not to open another.
  pushScope();
  for (const Param& p : params) {
    if (!p.name) {
      cx_.diag.report(p.loc, Msg::ParameterNameMissing);
      // No symbol is made for an unnamed parameter, so fn->params can be shorter than the
      // parameter list of the type.
      continue;
    }
    if (p.type->isVoid() || (typeSize(p.type) == 0 && !p.type->isPointer())) {
      cx_.diag.report(p.loc, Msg::IncompleteType, p.name->name.c_str());
    }
    if (lookupInScope(p.name)) cx_.diag.report(p.loc, Msg::Redeclared, p.name->name.c_str());
    Symbol* ps = newSymbol(SymKind::Var, p.name, p.type, p.loc);
    ps->isParam = true;
    ps->storage = Storage::Auto;
    bind(p.name, ps);
    fn->params.push_back(ps);
  }
  if (!is(Tok::LBrace)) {
    cx_.diag.report(cur_.loc, Msg::Expected, "\"{\"", spelling(cur_).c_str());
  }
  fn->body = parseCompound(false);
  // The closing label and the return belong to the line of the "}", not
  // to whatever follows it.
  fn->end = compoundEnd_;
  popScope();
  // Labels: each used label must be defined.
  for (Symbol* l : fn->labels) {
    // The position is that of the first goto, since no label has replaced it.
    if (!l->defined) cx_.diag.report(l->loc, Msg::LabelUndefined, l->name->name.c_str());
    // Label names are local to a function. Clearing the binding lets the next function use the
    // same name for a label of its own.
    l->name->labelBinding = nullptr;
  }
  fn_ = nullptr;
}

// The first advance() fills cur_, which every other method expects to hold an unread token.
// moveOn() receives the count from before each round, so a declaration that consumed nothing can
// be noticed.
void Parser::run() {
  advance();
  while (!is(Tok::Eof)) {
    uint64_t before = taken_;
    parseExternal();
    moveOn(before);
  }
  if (!pendingOptions_.empty()) {
    for (auto& p : pendingOptions_) tu_.items.push_back(TopItem{nullptr, p.text, p.loc});
    pendingOptions_.clear();
  }
  // Tentative definitions that stayed so are definitions of zero.
  for (Symbol* s : tu_.symbols) {
    if (s->kind == SymKind::Var && s->scope == 0 && s->tentative && !s->defined && !s->decl) {
      // An array that never got a size, as with a lone `int a[];`, is given one element.
      if (s->type->isArray() && s->type->count < 0) s->type = tt_.arrayOf(s->type->base, 1);
      if (typeSize(s->type) == 0) {
        cx_.diag.report(s->loc, Msg::IncompleteType, s->name->name.c_str());
      }
      // Set even after the message above, so the symbol counts as defined from here on.
      s->defined = true;
    }
  }
}

}  // namespace velmora::fe
