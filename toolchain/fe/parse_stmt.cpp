// Statements: control flow, labels, switch cases, declarations in blocks,
// inline assembly and the pragmas met between statements.
#include "literals.h"
#include "parser.h"

namespace velmora::fe {

// Nodes come from the translation unit's arena, so callers may drop or link them without deleting
// anything. Only kind and loc are filled in here; the caller sets whatever else its kind of
// statement needs.
Stmt* Parser::newStmt(SK k, SrcLoc loc) {
  Stmt* s = tu_.arena.make<Stmt>();
  s->kind = k;
  s->loc = loc;
  return s;
}

void Parser::addPendingOptions(std::vector<Stmt*>& items) {
  for (auto& p : pendingOptions_) {
    Stmt* s = newStmt(SK::Option, p.loc);
    s->text = p.text;
    items.push_back(s);
  }
  pendingOptions_.clear();
}

// functionDefinition() passes newScope as false because it has already opened the scope that holds
// the parameters: in `int f(int a) { int a; }` both names then fall in one scope and the second is
// reported. If the "{" is missing, an empty Compound is returned and no token is consumed.
Stmt* Parser::parseCompound(bool newScope) {
  Stmt* c = newStmt(SK::Compound, cur_.loc);
  if (!expect(Tok::LBrace, "\"{\"")) return c;
  if (newScope) pushScope();
  while (!is(Tok::RBrace) && !is(Tok::Eof)) {
    addPendingOptions(c->items);
    // The token count before the item goes to moveOn() after it, which lets the loop notice an
    // item that consumed nothing.
    uint64_t before = taken_;
    // A typedef name can also be a label. After `typedef int T;`, the text `T: x = 1;` would look
    // like a declaration, so the colon is checked first and the item goes to parseStatement().
    if (startsDeclaration(cur_) && !(is(Tok::Identifier) && peek(1).kind == Tok::Colon)) {
      Stmt* d = newStmt(SK::Decl, cur_.loc);
      parseDeclaration(false, &d->decls);
      c->items.push_back(d);
    } else {
      c->items.push_back(parseStatement());
    }
    moveOn(before);
  }
  addPendingOptions(c->items);
  if (newScope) popScope();
  // Must be taken before expect() moves past the "}". Inner blocks write the same field earlier,
  // so once a function body has been parsed it holds the position of the body's own closing brace.
  compoundEnd_ = cur_.loc;
  expect(Tok::RBrace, "\"}\"");
  return c;
}

// Yields an Asm statement with the joined text of its strings, after marking the variables that
// the text names. If no string follows the "(", a message is given and a Null statement stands in.
Stmt* Parser::parseAsm() {
  SrcLoc loc = cur_.loc;
  advance();
  Stmt* s = newStmt(SK::Asm, loc);
  expect(Tok::LParen, "\"(\"");
  if (!is(Tok::String)) {
    cx_.diag.report(cur_.loc, Msg::Expected, "a string", spelling(cur_).c_str());
    skipTo(Tok::Semi, Tok::RBrace);
    accept(Tok::Semi);
    return newStmt(SK::Null, loc);
  }
  std::vector<uint32_t> units;
  while (is(Tok::String)) {
    decodeQuoted(cx_, cur_, units);
    // Adjacent string literals run together into one text, and each decoded unit keeps its low 8
    // bits.
    for (uint32_t u : units) s->text += char(u & 0xff);
    advance();
  }
  expect(Tok::RParen, "\")\"");
  expect(Tok::Semi, "\";\"");
  // A backslash names a variable: it must be one the code generator can
  // name (a file-scope object, a parameter or an automatic variable).
  const std::string& t = s->text;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\\') continue;
    size_t j = i + 1;
    while (j < t.size() && (isalnum(static_cast<unsigned char>(t[j])) || t[j] == '_')) ++j;
    if (j == i + 1) continue;
    std::string name = t.substr(i + 1, j - i - 1);
    Ident* id = cx_.idents.get(name);
    Symbol* v = lookup(id);
    // A static variable declared inside a block is refused, while one at file scope passes because
    // its scope is 0.
    bool ok = v && v->kind == SymKind::Var && !(v->scope > 0 && v->storage == Storage::Static);
    if (!ok) {
      cx_.diag.report(loc, Msg::AsmVariable, name.c_str());
    } else {
      // A variable mentioned only in assembly text still counts as used.
      v->used = true;
      ++v->uses;
    }
    // The loop's ++i then lands on the first character after the name. For the text `\ab,X`, i is
    // 0 and j stops at 3, so i becomes 2 here and scanning resumes at the comma.
    i = j - 1;
  }
  return s;
}

// Shared by if, while and do. The for statement reads its own condition, since that one ends at a
// ";" and may be absent.
Expr* Parser::parenCondition(const char* what) {
  expect(Tok::LParen, "\"(\"");
  Expr* e = scalarCondition(parseExpr(), what);
  expect(Tok::RParen, "\")\"");
  return e;
}

// A loop raises both counters, whereas a switch raises breakables_ alone. A continue inside a
// switch inside a loop is therefore accepted, and one in a switch without a loop is reported.
Stmt* Parser::loopBody() {
  ++loops_;
  ++breakables_;
  Stmt* body = parseStatement();
  --loops_;
  --breakables_;
  return body;
}

// Parses one statement, including its closing ";" where it has one. Labels, case and default take
// the statement after them as their body by recursion, so `case 1: case 2: x;` becomes Case 1
// holding Case 2 holding the expression.
Stmt* Parser::parseStatement() {
  SrcLoc loc = cur_.loc;
  Nested nested(*this, loc);
  switch (cur_.kind) {
    case Tok::LBrace: return parseCompound(true);
    case Tok::Semi: advance(); return newStmt(SK::Null, loc);
    case Tok::Kw_asm: return parseAsm();
    case Tok::Kw_if: {
      // An else-if chain is as long as the source makes it: each `if`
      // after an `else` is read here in a loop, at the chain's own level.
      Stmt* first = nullptr;
      // Points to where the next If belongs: first for the head of the chain, then the other field
      // of the previous If. For `if (a) x; else if (b) y; else z;`, the If of b goes into the
      // other field of the If of a, and z into that of b.
      Stmt** slot = &first;
      for (SrcLoc at = loc;;) {
        advance();
        Stmt* s = newStmt(SK::If, at);
        *slot = s;
        s->expr = parenCondition("if");
        s->body = parseStatement();
        // Any else belonging to an if inside the body was taken while that body was parsed, so an
        // else found here pairs with s.
        if (!accept(Tok::Kw_else)) break;
        if (cur_.kind != Tok::Kw_if) {
          s->other = parseStatement();
          break;
        }
        at = cur_.loc;
        slot = &s->other;
      }
      return first;
    }
    case Tok::Kw_while: {
      advance();
      Stmt* s = newStmt(SK::While, loc);
      s->expr = parenCondition("while");
      s->body = loopBody();
      return s;
    }
    case Tok::Kw_do: {
      advance();
      Stmt* s = newStmt(SK::Do, loc);
      s->body = loopBody();
      if (expect(Tok::Kw_while, "\"while\"")) {
        s->expr = parenCondition("while");
      } else {
        // Without a "while" the condition becomes the constant 0, so the Do node still has an
        // expression.
        s->expr = intConst(0, tt_.intType(), loc);
      }
      expect(Tok::Semi, "\";\"");
      return s;
    }
    case Tok::Kw_for: {
      advance();
      Stmt* s = newStmt(SK::For, loc);
      expect(Tok::LParen, "\"(\"");
      // The scope covers the initial declaration and the body, so `for (int i = 0; ...)` ends the
      // life of i with the loop. A braced body opens a further scope inside it.
      pushScope();
      if (startsDeclaration(cur_)) {
        Stmt* d = newStmt(SK::Decl, cur_.loc);
        // parseDeclaration() consumes the first ";" itself, which is why only the expression form
        // below expects one.
        parseDeclaration(false, &d->decls);
        s->other = d;
      } else {
        if (!is(Tok::Semi)) {
          Stmt* e = newStmt(SK::Expr, cur_.loc);
          e->expr = parseExpr();
          s->other = e;
        }
        expect(Tok::Semi, "\";\"");
      }
      if (!is(Tok::Semi)) s->expr = scalarCondition(parseExpr(), "for");
      expect(Tok::Semi, "\";\"");
      if (!is(Tok::RParen)) s->step = parseExpr();
      expect(Tok::RParen, "\")\"");
      s->body = loopBody();
      popScope();
      return s;
    }
    case Tok::Kw_switch: {
      advance();
      Stmt* s = newStmt(SK::Switch, loc);
      expect(Tok::LParen, "\"(\"");
      Expr* e = rvalue(parseExpr());
      expect(Tok::RParen, "\")\"");
      if (!e->type->isIntegerOrEnum()) {
        cx_.diag.report(e->loc, Msg::InvalidOperands, "switch");
        // After the message a constant of type int replaces the operand, so promote() and the case
        // labels still have an integer type to work with.
        e = intConst(0, tt_.intType(), e->loc);
      }
      s->expr = promote(e);
      s->sw = tu_.arena.make<SwitchInfo>();
      s->sw->type = s->expr->type->unqual;
      // On the stack only while the body is parsed. Its last entry is the innermost switch, the
      // one that case and default labels attach to.
      switches_.push_back(s->sw);
      ++breakables_;
      s->body = parseStatement();
      --breakables_;
      switches_.pop_back();
      return s;
    }
    case Tok::Kw_case: {
      advance();
      Stmt* s = newStmt(SK::Case, loc);
      Expr* v = parseConstantExpr();
      expect(Tok::Colon, "\":\"");
      int32_t value = 0;
      if (!evalInt(v, value, false) || !v->type->isIntegerOrEnum()) {
        cx_.diag.report(v->loc, Msg::CaseNotConstant);
      }
      if (switches_.empty()) {
        cx_.diag.report(loc, Msg::CaseOutsideSwitch, "case");
      } else {
        SwitchInfo* sw = switches_.back();
        s->sw = sw;
        // The value as the switch's promoted type holds it.
        s->caseValue = normalize(uint32_t(value), sw->type);
        // Labels are compared after conversion to the switch's type, so two that differ as written
        // but become equal in that type collide. The message shows the value as written, and the
        // label is recorded either way.
        for (auto& c : sw->cases) {
          if (c.first == s->caseValue) {
            cx_.diag.report(loc, Msg::DuplicateCase, std::to_string(value).c_str());
          }
        }
        sw->cases.emplace_back(s->caseValue, s);
      }
      s->body = parseStatement();
      return s;
    }
    case Tok::Kw_default: {
      advance();
      Stmt* s = newStmt(SK::Default, loc);
      expect(Tok::Colon, "\":\"");
      if (switches_.empty()) {
        cx_.diag.report(loc, Msg::CaseOutsideSwitch, "default");
      } else {
        SwitchInfo* sw = switches_.back();
        if (sw->defaultLabel) cx_.diag.report(loc, Msg::DuplicateDefault);
        sw->defaultLabel = s;
        s->sw = sw;
      }
      s->body = parseStatement();
      return s;
    }
    case Tok::Kw_goto: {
      advance();
      Stmt* s = newStmt(SK::Goto, loc);
      if (!is(Tok::Identifier)) {
        cx_.diag.report(cur_.loc, Msg::ExpectedIdentifier, spelling(cur_).c_str());
      } else {
        Ident* id = cur_.ident;
        // Labels have their own binding in the identifier, so a label and a variable may share a
        // name. Whichever comes first, goto or label, creates the symbol and adds it to
        // fn_->labels, where functionDefinition() checks that it was defined.
        Symbol* l = static_cast<Symbol*>(id->labelBinding);
        if (!l) {
          l = newSymbol(SymKind::Label, id, tt_.voidType(), cur_.loc);
          id->labelBinding = l;
          fn_->labels.push_back(l);
        }
        l->used = true;
        s->label = l;
        advance();
      }
      expect(Tok::Semi, "\";\"");
      return s;
    }
    case Tok::Kw_break:
    case Tok::Kw_continue: {
      bool isBreak = is(Tok::Kw_break);
      advance();
      Stmt* s = newStmt(isBreak ? SK::Break : SK::Continue, loc);
      if (isBreak ? breakables_ == 0 : loops_ == 0) {
        cx_.diag.report(loc, isBreak ? Msg::BreakOutside : Msg::ContinueOutside);
      }
      expect(Tok::Semi, "\";\"");
      return s;
    }
    case Tok::Kw_return: {
      advance();
      Stmt* s = newStmt(SK::Return, loc);
      // Reads the return type through fn_, so a return may be parsed only while
      // functionDefinition() has fn_ set.
      const Type* rt = fn_->sym->type->base->unqual;
      if (!is(Tok::Semi)) {
        Expr* e = rvalue(parseExpr());
        if (rt->isVoid()) {
          // An expression of type void is accepted here: in a void function, `return g();` passes
          // if g returns void as well.
          if (!e->type->isVoid()) cx_.diag.report(loc, Msg::ReturnValueInVoid);
          s->expr = e;
        } else {
          // The value becomes the function's type here (vexacg would not
          // extend an 8-bit value returned from a long function).
          s->expr = assignConvert(e, rt, "return", loc);
        }
      } else if (!rt->isVoid()) {
        cx_.diag.report(loc, Msg::ReturnWithoutValue);
      }
      expect(Tok::Semi, "\";\"");
      return s;
    }
    case Tok::Identifier:
      if (peek(1).kind == Tok::Colon) {
        Ident* id = cur_.ident;
        // The two calls pass the name and the colon; id was saved first because cur_ changes.
        advance();
        advance();
        Stmt* s = newStmt(SK::Label, loc);
        Symbol* l = static_cast<Symbol*>(id->labelBinding);
        if (!l) {
          l = newSymbol(SymKind::Label, id, tt_.voidType(), loc);
          id->labelBinding = l;
          fn_->labels.push_back(l);
        }
        if (l->defined) cx_.diag.report(loc, Msg::LabelRedefined, id->name.c_str());
        l->defined = true;
        // An earlier goto may have created the symbol with its own position, which the label's
        // position now replaces.
        l->loc = loc;
        s->label = l;
        if (is(Tok::RBrace)) {
          s->body = newStmt(SK::Null, cur_.loc);  // a label at the end of a block
        } else {
          s->body = parseStatement();
        }
        return s;
      }
      break;
    default: break;
  }
  // parseCompound() handles the declarations that stand directly in a block, so this is reached by
  // one that follows a label or case, or forms an unbraced body.
  if (startsDeclaration(cur_)) {
    Stmt* d = newStmt(SK::Decl, cur_.loc);
    parseDeclaration(false, &d->decls);
    return d;
  }
  Stmt* s = newStmt(SK::Expr, loc);
  int errors = cx_.diag.errors();
  s->expr = parseExpr();
  // After a message inside the expression the rest of the statement is
  // passed over without a second one about the missing ";".
  if (cx_.diag.errors() > errors ? !accept(Tok::Semi) : !expect(Tok::Semi, "\";\"")) {
    // Stopping at "}" as well as ";" keeps a broken statement from swallowing the end of its
    // block; only the ";" is then consumed.
    skipTo(Tok::Semi, Tok::RBrace);
    accept(Tok::Semi);
  }
  return s;
}

}  // namespace velmora::fe
