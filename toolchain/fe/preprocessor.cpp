// The preprocessor: directives, conditional groups, includes and macro
// expansion. See preprocessor.h.
#include "preprocessor.h"

#include <cstdlib>
#include <ctime>

#include "context.h"
#include "files.h"
#include "literals.h"
#include "outputtime.h"

namespace velmora::fe {

namespace {

constexpr size_t kMaxIncludeDepth = 200;
constexpr size_t kMaxExpansionDepth = 4000;

// Two bodies are the same when kinds, spellings and the presence of space between tokens agree.
// The amount of space does not matter, nor does space before the first token.
bool sameTokens(const std::vector<Token>& a, const std::vector<Token>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].text != b[i].text) return false;
    if (i > 0 && ((a[i].flags ^ b[i].flags) & kLeadingSpace)) return false;
  }
  return true;
}

std::string spell(const std::vector<Token>& line, size_t from = 0) {
  std::string s;
  for (size_t i = from; i < line.size(); ++i) {
    if (i > from && (line[i].flags & kLeadingSpace)) s += ' ';
    s += line[i].text;
  }
  return s;
}

}  // namespace

Preprocessor::Preprocessor(FeContext& cx) : cx_(cx) {
  definedId_ = cx.idents.get("defined");
  vaArgsId_ = cx.idents.get("__VA_ARGS__");
  pragmaId_ = cx.idents.get("_Pragma");
}

Preprocessor::~Preprocessor() {
  // Identifiers outlive this object; take our macros off them.
  for (auto& m : macros_) {
    // The name may since have been undefined or given a newer macro, so the binding is cleared
    // only if it still points at this one.
    if (m->name && m->name->macro == m.get()) m->name->macro = nullptr;
  }
}

void Preprocessor::definePredefined() {
  // The date and time of the translation: SOURCE_DATE_EPOCH when set.
  const std::tm tm = platform::outputTime();
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  // The day is padded with a space, not a zero, as the C standard asks of __DATE__: "Jan  5 2024".
  std::snprintf(buf, sizeof buf, "\"%s %2d %04d\"", kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_year + 1900);
  date_ = buf;
  std::snprintf(buf, sizeof buf, "\"%02d:%02d:%02d\"", tm.tm_hour, tm.tm_min, tm.tm_sec);
  time_ = buf;

  struct {
    const char* name;
    Macro::Builtin kind;
  } builtins[] = {{"__FILE__", Macro::Builtin::File},
                  {"__LINE__", Macro::Builtin::Line},
                  {"__DATE__", Macro::Builtin::Date},
                  {"__TIME__", Macro::Builtin::Time},
                  {"_Pragma", Macro::Builtin::Pragma}};
  for (auto& b : builtins) {
    auto m = std::make_unique<Macro>();
    m->name = cx_.idents.get(b.name);
    m->builtin = b.kind;
    m->name->macro = m.get();
    macros_.push_back(std::move(m));
  }
  // Ordinary predefined names, then the command line's names, which may
  // replace them without a message.
  std::string text =
      "#define __STDC__ 1\n"
      "#define __STDC_VERSION__ 199409L\n"
      "#define __STDC_HOSTED__ 0\n"
      "#define __VEXA__ 1\n";
  if (!cx_.options.charSigned) text += "#define __CHAR_UNSIGNED__ 1\n";
  if (!cx_.options.cpu.empty()) {
    std::string cpu;
    for (char c : cx_.options.cpu) cpu += char(std::toupper(static_cast<unsigned char>(c)));
    text += "#define _" + cpu + " 1\n";
  }
  for (auto& d : cx_.options.defines) {
    text += "#define " + d.first + " " + d.second + "\n";
  }
  const SourceFile* f = cx_.sources.loadText("<command line>", text);
  // The definitions are run through the ordinary directive code as a small file of their own,
  // before the main file is pushed. Only directives are acted on, and no token is delivered from
  // it.
  pushFile(*f, SrcLoc{});
  quietRedefine_ = true;
  Token t;
  size_t depth = sources_.size();
  while (sources_.size() >= depth) {
    Lexer& lx = lexer();
    lx.next(t);
    if (t.kind == Tok::Eof) {
      // Popped here and not by endOfFile, since the loop must stop at the end of this text rather
      // than read on. Observers hear nothing of it, just as pushFile did not announce it.
      sources_.pop_back();
      break;
    }
    if (t.kind == Tok::Hash) directive(t);
  }
  quietRedefine_ = false;
}

// The predefined macros are made before the file is loaded, so they exist even when this returns
// false.
bool Preprocessor::begin(const std::string& path) {
  definePredefined();
  const SourceFile* f = cx_.sources.load(path);
  if (!f) return false;
  pushFile(*f, SrcLoc{});
  return true;
}

void Preprocessor::beginText(const std::string& name, const std::string& text) {
  definePredefined();
  const SourceFile* f = cx_.sources.loadText(name, text);
  cx_.sources.nameIndex(name);
  pushFile(*f, SrcLoc{});
}

void Preprocessor::pushFile(const SourceFile& f, SrcLoc from) {
  if (sources_.size() >= kMaxIncludeDepth) {
    cx_.diag.report(from, Msg::IncludeTooDeep, int(kMaxIncludeDepth));
  }
  Source s;
  s.lexer = std::make_unique<Lexer>(cx_, f);
  sources_.push_back(std::move(s));
  if (f.path != "<command line>") {
    for (PpObserver* o : observers_) o->enterFile(from, f);
  }
}

// Puts tokens in front of everything still to be read. With a macro, that macro stays disabled
// until the tokens are used up; with barrier set, reading stops at their end instead of going on
// to what lies below.
void Preprocessor::pushContext(std::vector<Token> tokens, Macro* m, bool barrier) {
  Context c;
  c.tokens = std::move(tokens);
  c.macro = m;
  c.barrier = barrier;
  contexts_.push_back(std::move(c));
}

// Takes the next unexpanded token: from the innermost context first, then from the file once no
// context is left.
void Preprocessor::readToken(Token& t) {
  while (!contexts_.empty()) {
    Context& c = contexts_.back();
    if (c.pos < c.tokens.size()) {
      t = c.tokens[c.pos++];
      return;
    }
    // A barrier context is not popped here; it gives Eof on every further read until expandList
    // removes it.
    if (c.barrier) {
      t = Token{};
      t.kind = Tok::Eof;
      return;
    }
    // A macro is enabled again only when a token beyond its expansion is asked for. With "#define
    // f f", the inner f is the last token of its context, yet it is still met while f is disabled.
    if (c.macro) c.macro->disabled = false;
    c.tokens.clear();
    // The emptied vector is kept for expandMacro, which reuses its storage for a later expansion.
    spare_.push_back(std::move(c.tokens));
    contexts_.pop_back();
  }
  readFromFile(t);
}

// Directives are carried out here, below macro expansion, so one that stands between the arguments
// of an invocation also takes effect. The lexer is fetched anew on each turn because a directive
// or the end of a file may change the source stack.
void Preprocessor::readFromFile(Token& t) {
  for (;;) {
    if (sources_.empty()) {
      t = Token{};
      t.kind = Tok::Eof;
      return;
    }
    lexer().next(t);
    // A "#" elsewhere in a line is an ordinary token. Those that come from a macro pass through
    // readToken's contexts and do not get here.
    if (t.kind == Tok::Hash && (t.flags & kLineStart)) {
      directive(t);
      continue;
    }
    if (t.kind == Tok::Eof) {
      endOfFile();
      if (sources_.empty()) {
        t.kind = Tok::Eof;
        return;
      }
      continue;
    }
    return;
  }
}

// Conditionals belong to their source, so an #if must be closed in the file that opened it; each
// one left open is reported where it began.
void Preprocessor::endOfFile() {
  Source& s = sources_.back();
  for (auto& c : s.conditionals) {
    cx_.diag.report(c.loc, Msg::UnterminatedConditional, c.directive);
  }
  if (s.lexer->file().path != "<command line>") {
    for (PpObserver* o : observers_) o->leaveFile();
  }
  sources_.pop_back();
}

// Delivers the next fully expanded token. When expandMacro returns true, the name is gone and its
// replacement, if any, is waiting to be read; when false, t itself is delivered, perhaps rewritten
// by builtinToken.
void Preprocessor::next(Token& t) {
  for (;;) {
    readToken(t);
    if (t.kind == Tok::Identifier && t.ident->macro && !(t.flags & kNoExpand)) {
      if (expandMacro(t)) continue;
    }
    if (t.kind == Tok::Eof) done_ = true;
    for (PpObserver* o : observers_) o->delivered(t);
    return;
  }
}

// Turns the name token itself into the value. Since substitute gives body tokens the place of the
// invocation, __LINE__ in a macro body yields the line where that macro was used.
void Preprocessor::builtinToken(Macro* m, Token& t) {
  std::string text;
  switch (m->builtin) {
    case Macro::Builtin::File: {
      text = "\"";
      for (char c : cx_.sources.name(t.loc.file)) {
        // The name becomes a string literal, so quotes and backslashes in it are escaped: a\b is
        // written as "a\\b".
        if (c == '"' || c == '\\') text += '\\';
        text += c;
      }
      text += "\"";
      t.kind = Tok::String;
      break;
    }
    case Macro::Builtin::Line:
      text = std::to_string(t.loc.line);
      t.kind = Tok::Number;
      break;
    case Macro::Builtin::Date:
      text = date_;
      t.kind = Tok::String;
      break;
    case Macro::Builtin::Time:
      text = time_;
      t.kind = Tok::String;
      break;
    default: break;
  }
  // A token only views its text, so the string is handed to the context to outlive this call.
  t.text = cx_.keep(std::move(text));
  t.ident = nullptr;
  t.flags |= kFromMacro;
}

bool Preprocessor::expandMacro(Token& t) {
  Macro* m = t.ident->macro;
  if (m->disabled) {
    // The mark stays on the token, so the name is not expanded later either, even after the macro
    // has been enabled again.
    t.flags |= kNoExpand;
    return false;
  }
  if (m->builtin != Macro::Builtin::None) {
    if (m->builtin == Macro::Builtin::Pragma) {
      pragmaOperator(t);
      return true;
    }
    builtinToken(m, t);
    return false;
  }
  std::vector<std::vector<Token>> args;
  if (m->function) {
    Token n;
    readToken(n);
    // The name of a function-like macro without "(" stands for itself. The token read too far goes
    // into a context of its own and comes right after the name. It may be the Eof of a barrier,
    // which expandList allows for.
    if (n.kind != Tok::LParen) {
      // Not an invocation: give the token back.
      std::vector<Token> back;
      back.push_back(n);
      pushContext(std::move(back), nullptr, false);
      return false;
    }
    // True although nothing was pushed: the message has been given, the invocation is dropped and
    // the caller reads on.
    if (!collectArguments(m, t, args)) return true;
  }
  if (contexts_.size() > kMaxExpansionDepth) {
    cx_.diag.report(t.loc, Msg::NestingTooDeep);
  }
  std::vector<Token> out;
  if (!spare_.empty()) {
    out = std::move(spare_.back());
    spare_.pop_back();
  }
  // Substitution comes before the macro is disabled, because the arguments are expanded in it and
  // may use the same macro. With "#define f(x) x+1", f(f(1)) gives 1+1+1; disabled earlier, the
  // inner f would stay a plain name.
  substitute(m, t, args, out);
  m->disabled = true;
  pushContext(std::move(out), m, false);
  return true;
}

// Reads up to the ")" that matches the "(" already taken, splitting at commas outside inner
// parentheses. The arguments are stored unexpanded, as "#" and "##" need them.
bool Preprocessor::collectArguments(Macro* m, const Token& nameTok, std::vector<std::vector<Token>>& args) {
  args.emplace_back();
  int depth = 0;
  size_t fixed = m->params.size() - (m->variadic ? 1 : 0);
  for (;;) {
    Token a;
    readToken(a);
    if (a.kind == Tok::Eof || a.kind == Tok::EndOfDirective) {
      cx_.diag.report(nameTok.loc, Msg::UnterminatedArguments, m->name->name.c_str());
      return false;
    }
    if (a.kind == Tok::LParen) {
      ++depth;
    } else if (a.kind == Tok::RParen) {
      if (depth == 0) break;
      --depth;
    } else if (a.kind == Tok::Comma && depth == 0 && !(m->variadic && args.size() > fixed)) {
      args.emplace_back();
      continue;
    }
    a.flags &= uint8_t(~kLineStart);
    args.back().push_back(a);
  }
  // f() passes one empty argument, which a macro of no parameters takes as none.
  if (m->params.empty() && args.size() == 1 && args[0].empty()) args.clear();
  if (m->variadic && args.size() == fixed) args.emplace_back();  // empty variable part
  if (args.size() != m->params.size()) {
    cx_.diag.report(nameTok.loc, Msg::ArgumentCount, m->name->name.c_str(), int(m->params.size()), int(args.size()));
    return false;
  }
  return true;
}

// Expands a list on its own, as for a macro argument or a directive's line. The barrier keeps a
// function-like name at the end of the list from taking a "(" that lies beyond it; such a name is
// left unmarked and can still be expanded on the rescan.
std::vector<Token> Preprocessor::expandList(const std::vector<Token>& in) {
  std::vector<Token> out;
  pushContext(in, nullptr, true);
  size_t level = contexts_.size();
  for (;;) {
    Token t;
    readToken(t);
    // Eof ends the list only when the barrier's own context is on top. One pushed back by
    // expandMacro comes from a context above it and is skipped below.
    if (t.kind == Tok::Eof && contexts_.size() == level) break;
    if (t.kind == Tok::Identifier && t.ident->macro && !(t.flags & kNoExpand)) {
      if (expandMacro(t)) continue;
    }
    if (t.kind == Tok::Eof) continue;  // a pushed-back end of the list
    out.push_back(t);
  }
  contexts_.pop_back();
  return out;
}

// Spells an unexpanded argument as a string literal. Whatever space stood between two tokens
// becomes one blank, and space before the first is dropped.
Token Preprocessor::stringify(const std::vector<Token>& arg, const Token& at) {
  std::string s = "\"";
  for (size_t i = 0; i < arg.size(); ++i) {
    const Token& a = arg[i];
    if (a.kind == Tok::Placemarker) continue;
    if (i > 0 && (a.flags & kLeadingSpace)) s += ' ';
    // Only literals have their quotes and backslashes escaped: the argument "a\n", quotes
    // included, becomes "\"a\\n\"".
    if (a.kind == Tok::String || a.kind == Tok::CharConst) {
      for (char c : a.text) {
        if (c == '"' || c == '\\') s += '\\';
        s += c;
      }
    } else {
      s += a.text;
    }
  }
  s += '"';
  Token t;
  t.kind = Tok::String;
  t.loc = at.loc;
  t.text = cx_.keep(std::move(s));
  return t;
}

// Joins right onto left for "##". A placemarker stands for an empty argument, and joining with it
// yields the other side, which keeps the spacing of left. On failure left is unchanged and the
// caller keeps both tokens.
bool Preprocessor::paste(Token& left, const Token& right) {
  if (right.kind == Tok::Placemarker) return true;
  if (left.kind == Tok::Placemarker) {
    uint8_t keep = left.flags & kLeadingSpace;
    left = right;
    left.flags = uint8_t((left.flags & ~kLeadingSpace) | keep);
    return true;
  }
  std::string text = std::string(left.text) + std::string(right.text);
  // Lex the joined text alone; it must be exactly one token.
  SourceFile tmp;
  tmp.path = "<paste>";
  tmp.text = text + "\n";
  tmp.segments.push_back({0, 1, 1});
  Lexer lx(cx_, tmp);
  Token t;
  lx.next(t);
  Token rest;
  lx.next(rest);
  // The size is compared as well, so that nothing of the joined text was passed over. "+" and "+"
  // give "++"; "+" and "x" lex as two tokens and are refused.
  if (t.kind == Tok::Eof || rest.kind != Tok::Eof || t.text.size() != text.size()) {
    cx_.diag.report(left.loc, Msg::PasteInvalid, std::string(left.text).c_str(), std::string(right.text).c_str());
    return false;
  }
  std::string_view kept = cx_.keep(text);
  left.kind = t.kind;
  left.text = kept;
  // The flags are built afresh without kNoExpand, and the name is looked up again, so a pasted
  // identifier that names a macro can be expanded on the rescan.
  left.flags = uint8_t((left.flags & kLeadingSpace) | (t.flags & kWide) | kFromMacro);
  left.ident = t.kind == Tok::Identifier ? cx_.idents.get(kept) : nullptr;
  return true;
}

// Builds the replacement list in out. An operand of "#" or "##" is inserted as written, while
// other uses of a parameter get the fully expanded argument. The result is not scanned here:
// expandMacro pushes it as a context, and reading that context does the rescan.
void Preprocessor::substitute(Macro* m, const Token& nameTok, std::vector<std::vector<Token>>& args,
                              std::vector<Token>& out) {
  std::vector<std::vector<Token>> expanded(args.size());
  std::vector<bool> haveExpanded(args.size(), false);
  const auto& body = m->body;
  size_t start = out.size();
  for (size_t i = 0; i < body.size(); ++i) {
    const Token& b = body[i];
    int p = m->paramOf.empty() ? -1 : m->paramOf[i];
    // # parameter
    if (m->function && b.kind == Tok::Hash && i + 1 < body.size() && m->paramOf[i + 1] >= 0) {
      Token s = stringify(args[size_t(m->paramOf[i + 1])], nameTok);
      s.flags = uint8_t((b.flags & kLeadingSpace) | kFromMacro);
      out.push_back(s);
      ++i;
      continue;
    }
    bool nextIsPaste = i + 1 < body.size() && body[i + 1].kind == Tok::HashHash;
    bool prevIsPaste = i > 0 && body[i - 1].kind == Tok::HashHash;
    if (b.kind == Tok::HashHash && i > 0 && i + 1 < body.size()) {
      // Paste the last token out with the next body item's first token.
      const Token& nb = body[i + 1];
      int np = m->paramOf.empty() ? -1 : m->paramOf[i + 1];
      std::vector<Token> rightToks;
      if (np >= 0) {
        rightToks = args[size_t(np)];
        // An empty argument still needs a token to paste with, or "a ## x" would join the wrong
        // neighbours.
        if (rightToks.empty()) {
          Token pm;
          pm.kind = Tok::Placemarker;
          rightToks.push_back(pm);
        }
      } else {
        rightToks.push_back(nb);
      }
      if (out.size() == start) {
        out.insert(out.end(), rightToks.begin(), rightToks.end());
      } else if (paste(out.back(), rightToks[0])) {
        out.insert(out.end(), rightToks.begin() + 1, rightToks.end());
      } else {
        out.insert(out.end(), rightToks.begin(), rightToks.end());
      }
      ++i;
      continue;
    }
    if (p >= 0) {
      const std::vector<Token>* src;
      if (nextIsPaste || prevIsPaste) {
        src = &args[size_t(p)];
        if (src->empty()) {
          Token pm;
          pm.kind = Tok::Placemarker;
          pm.flags = b.flags & kLeadingSpace;
          out.push_back(pm);
          continue;
        }
      } else {
        // Expanded on first need and then reused for further uses of the parameter. An argument
        // used only with "#" or "##" is not expanded at all, and so gives no messages from
        // expansion.
        if (!haveExpanded[size_t(p)]) {
          expanded[size_t(p)] = expandList(args[size_t(p)]);
          haveExpanded[size_t(p)] = true;
        }
        src = &expanded[size_t(p)];
      }
      size_t first = out.size();
      out.insert(out.end(), src->begin(), src->end());
      if (out.size() > first) {
        // The space before the argument comes from the parameter's place in the body, not from the
        // call: for "-x", the call f( 1) gives "-1" without a blank.
        out[first].flags = uint8_t((out[first].flags & ~kLeadingSpace) | (b.flags & kLeadingSpace));
      }
      continue;
    }
    out.push_back(b);
  }
  // Placemarkers go; every token takes the place of the invocation.
  size_t w = start;
  for (size_t r = start; r < out.size(); ++r) {
    if (out[r].kind == Tok::Placemarker) continue;
    out[w] = out[r];
    // Messages and line numbers thus refer to the invocation and not to the #define.
    out[w].loc = nameTok.loc;
    out[w].flags = uint8_t((out[w].flags & ~kLineStart) | kFromMacro);
    ++w;
  }
  out.resize(w);
  // The first token stands where the name stood, so it takes over the name's leading space and
  // line start.
  if (w > start) {
    out[start].flags =
        uint8_t((out[start].flags & ~(kLeadingSpace | kLineStart)) | (nameTok.flags & (kLeadingSpace | kLineStart)));
  }
}

void Preprocessor::pragmaOperator(const Token& at) {
  Token lp, str, rp;
  readToken(lp);
  if (lp.kind == Tok::LParen) readToken(str);
  if (lp.kind == Tok::LParen && str.kind == Tok::String) readToken(rp);
  if (lp.kind != Tok::LParen || str.kind != Tok::String || rp.kind != Tok::RParen) {
    cx_.diag.report(at.loc, Msg::PragmaOperandNotString);
    return;
  }
  // Destringize and read the text as the tokens of a #pragma line.
  std::string text;
  std::string_view s = str.text;
  // Drops the prefix of a wide literal, so that index 0 is the opening quote in both cases.
  if (str.flags & kWide) s.remove_prefix(1);
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] == '\\' && (s[i + 1] == '"' || s[i + 1] == '\\')) ++i;
    text += s[i];
  }
  const SourceFile* f = cx_.sources.loadText("<_Pragma>", text);
  Lexer lx(cx_, *f);
  lx.setDirectiveMode(true);
  std::vector<Token> line;
  for (;;) {
    Token t;
    lx.next(t);
    if (t.kind == Tok::EndOfDirective || t.kind == Tok::Eof) break;
    // The words are given the place of the operator, since their own would lie in the temporary
    // text.
    t.loc = at.loc;
    line.push_back(t);
  }
  doPragma(at, std::move(line));
}

// ---------------------------------------------------------------------------
// Directives

void Preprocessor::collectLine(std::vector<Token>& out) {
  // Needs the lexer in directive mode, which is what makes the end of the line come as a token.
  // That token is consumed but not stored.
  for (;;) {
    Token t;
    lexer().next(t);
    if (t.kind == Tok::EndOfDirective || t.kind == Tok::Eof) return;
    out.push_back(t);
  }
}

// Directive mode is on while the line is read and must be off again before ordinary text follows,
// so each way out resets it.
void Preprocessor::directive(const Token&) {
  Lexer& lx = lexer();
  lx.setDirectiveMode(true);
  Token name;
  lx.next(name);
  if (name.kind == Tok::EndOfDirective) {
    lx.setDirectiveMode(false);
    return;  // the null directive
  }
  std::string_view n = name.text;
  // Names such as "if" and "else" are C keywords and arrive with keyword kinds. They are let
  // through here, and the directives are told apart by spelling.
  if (name.kind != Tok::Identifier && name.kind < Tok::Kw_auto) {
    cx_.diag.report(name.loc, Msg::UnknownDirective, std::string(n).c_str());
    lx.skipRestOfLine();
    lx.setDirectiveMode(false);
    return;
  }
  if (n == "define") {
    doDefine(name);
  } else if (n == "undef") {
    doUndef(name);
  } else if (n == "include") {
    doInclude(name);
    return;  // the new file's lexer is current; the old one was reset
  } else if (n == "if" || n == "ifdef" || n == "ifndef") {
    doIf(name, n == "if" ? "if" : n == "ifdef" ? "ifdef" : "ifndef");
  } else if (n == "elif" || n == "else") {
    doElse(name, n == "elif" ? "elif" : "else");
  } else if (n == "endif") {
    doEndif(name);
  } else if (n == "line") {
    doLine(name);
  } else if (n == "error") {
    doError(name);
  } else if (n == "pragma") {
    std::vector<Token> line;
    collectLine(line);
    doPragma(name, std::move(line));
  } else {
    cx_.diag.report(name.loc, Msg::UnknownDirective, std::string(n).c_str());
    lx.skipRestOfLine();
  }
  if (!sources_.empty()) lexer().setDirectiveMode(false);
}

// Builds the macro completely before binding it to its name. An error that returns early leaves an
// earlier definition in force.
void Preprocessor::doDefine(const Token& at) {
  std::vector<Token> line;
  collectLine(line);
  if (line.empty()) {
    cx_.diag.report(at.loc, Msg::MacroNameMissing);
    return;
  }
  const Token& nameTok = line[0];
  if (nameTok.kind != Tok::Identifier) {
    cx_.diag.report(nameTok.loc, Msg::MacroNameNotIdentifier);
    return;
  }
  if (nameTok.ident == definedId_) {
    cx_.diag.report(nameTok.loc, Msg::DefineDefined);
    return;
  }
  auto m = std::make_unique<Macro>();
  m->name = nameTok.ident;
  m->loc = nameTok.loc;
  size_t i = 1;
  // Only a "(" that touches the name opens a parameter list: "#define f(x) x" takes a parameter,
  // while "#define f (x)" has the body "(x)".
  if (i < line.size() && line[i].kind == Tok::LParen && !(line[i].flags & kLeadingSpace)) {
    m->function = true;
    ++i;
    bool ok = false;
    if (i < line.size() && line[i].kind == Tok::RParen) {
      ok = true;
      ++i;
    } else {
      while (i < line.size()) {
        const Token& p = line[i];
        if (p.kind == Tok::Ellipsis) {
          m->variadic = true;
          m->params.push_back(vaArgsId_);
          ++i;
          ok = i < line.size() && line[i].kind == Tok::RParen;
          ++i;
          break;
        }
        // Also ends the list at a ")" after a comma, so "(a,)" leaves ok false and is refused.
        // __VA_ARGS__ cannot be used as an ordinary parameter name.
        if (p.kind != Tok::Identifier || p.ident == vaArgsId_) break;
        for (Ident* q : m->params) {
          if (q == p.ident) {
            cx_.diag.report(p.loc, Msg::DuplicateParameter, p.ident->name.c_str());
            return;
          }
        }
        m->params.push_back(p.ident);
        ++i;
        if (i < line.size() && line[i].kind == Tok::Comma) {
          ++i;
          continue;
        }
        ok = i < line.size() && line[i].kind == Tok::RParen;
        ++i;
        break;
      }
    }
    if (!ok) {
      cx_.diag.report(nameTok.loc, Msg::BadParameterList);
      return;
    }
  }
  for (; i < line.size(); ++i) {
    Token b = line[i];
    b.flags &= uint8_t(~kLineStart);
    m->body.push_back(b);
  }
  if (!m->body.empty()) m->body[0].flags &= uint8_t(~kLeadingSpace);
  // Parameter index of each body token, or -1. It runs parallel to body, so substitute can look
  // parameters up by position without comparing names.
  m->paramOf.assign(m->body.size(), -1);
  for (size_t k = 0; k < m->body.size(); ++k) {
    const Token& b = m->body[k];
    if (b.kind != Tok::Identifier) continue;
    for (size_t p = 0; p < m->params.size(); ++p) {
      if (m->params[p] == b.ident) m->paramOf[k] = int16_t(p);
    }
    if (b.ident == vaArgsId_ && !m->variadic) {
      cx_.diag.report(b.loc, Msg::VaArgsOutsideVariadic);
    }
  }
  if (m->function) {
    for (size_t k = 0; k < m->body.size(); ++k) {
      // In a function-like macro "#" must stand before a parameter. An object-like macro may hold
      // it as an ordinary token.
      if (m->body[k].kind == Tok::Hash && (k + 1 >= m->body.size() || m->paramOf[k + 1] < 0)) {
        cx_.diag.report(m->body[k].loc, Msg::HashNotParameter);
        return;
      }
    }
  }
  if (!m->body.empty() && (m->body.front().kind == Tok::HashHash || m->body.back().kind == Tok::HashHash)) {
    cx_.diag.report(nameTok.loc, Msg::HashHashAtEdge);
    return;
  }
  Macro* old = m->name->macro;
  if (old && !quietRedefine_) {
    // Repeating a definition unchanged is silent. Redefining a built-in one is reported, since it
    // has no body to compare with.
    bool same = old->builtin == Macro::Builtin::None && old->function == m->function && old->variadic == m->variadic &&
                old->params == m->params && sameTokens(old->body, m->body);
    if (!same) cx_.diag.report(nameTok.loc, Msg::MacroRedefined, m->name->name.c_str());
  }
  m->name->macro = m.get();
  // The replaced macro stays in macros_, because a context may still point to it and will enable
  // it again when its tokens run out.
  macros_.push_back(std::move(m));
}

void Preprocessor::doUndef(const Token& at) {
  std::vector<Token> line;
  collectLine(line);
  if (line.empty()) {
    cx_.diag.report(at.loc, Msg::MacroNameMissing);
    return;
  }
  if (line[0].kind != Tok::Identifier) {
    cx_.diag.report(line[0].loc, Msg::MacroNameNotIdentifier);
    return;
  }
  if (line.size() > 1) cx_.diag.report(line[1].loc, Msg::ExtraTokens, "undef");
  Macro* m = line[0].ident->macro;
  if (m && m->builtin != Macro::Builtin::None) {
    cx_.diag.report(line[0].loc, Msg::UndefPredefined, m->name->name.c_str());
    return;
  }
  // Only the binding goes. The object stays in macros_, so an expansion of it that is still being
  // read is not disturbed.
  line[0].ident->macro = nullptr;
}

// Returns the first regular file found, or an empty string. The order is the including file's
// folder (quoted names only), the user folders, the system folders and then the installation. An
// absolute name is tried just as it is.
std::string Preprocessor::findInclude(const std::string& name, bool angled) const {
  if (!name.empty() && name[0] == '/') return platform::isRegularFile(name) ? name : "";
  auto tryIn = [&](const std::string& folder) -> std::string {
    std::string p = joinPath(folder, name);
    return platform::isRegularFile(p) ? p : "";
  };
  if (!angled) {
    std::string p = tryIn(sources_.back().lexer->file().folder);
    if (!p.empty()) return p;
  }
  for (auto& f : cx_.options.userInclude) {
    std::string p = tryIn(f);
    if (!p.empty()) return p;
  }
  for (auto& f : cx_.options.systemInclude) {
    std::string p = tryIn(f);
    if (!p.empty()) return p;
  }
  if (!cx_.installInclude.empty()) {
    // Installation data: the exact name, else a match ignoring case.
    std::string p = platform::findInstallFile(cx_.installInclude, name);
    if (!p.empty() && platform::isRegularFile(p)) return p;
  }
  return "";
}

void Preprocessor::doInclude(const Token& at) {
  Lexer& lx = lexer();
  lx.setHeaderNameMode(true);
  std::vector<Token> line;
  collectLine(line);
  lx.setHeaderNameMode(false);
  // Reset before pushFile, while lexer() is still the including file's; directive() returns after
  // an include without doing so.
  lx.setDirectiveMode(false);
  std::string name;
  bool angled = false;
  bool ok = false;
  if (!line.empty() && (line[0].kind == Tok::HeaderName || (line[0].kind == Tok::String && !(line[0].flags & kWide)))) {
    // Removes the delimiters, which are one character on each side for both <name> and "name".
    name = std::string(line[0].text.substr(1, line[0].text.size() - 2));
    angled = line[0].kind == Tok::HeaderName;
    ok = true;
    if (line.size() > 1) cx_.diag.report(line[1].loc, Msg::ExtraTokens, "include");
  } else if (!line.empty()) {
    // Neither form stood there directly, so the line is macro-expanded and must then give one of
    // them. For "<", the name is put together again from the spellings up to ">".
    std::vector<Token> x = expandList(line);
    if (!x.empty() && x[0].kind == Tok::String && !(x[0].flags & kWide)) {
      name = std::string(x[0].text.substr(1, x[0].text.size() - 2));
      ok = true;
    } else if (!x.empty() && x[0].kind == Tok::Less) {
      size_t k = 1;
      for (; k < x.size() && x[k].kind != Tok::Greater; ++k) {
        if (k > 1 && (x[k].flags & kLeadingSpace)) name += ' ';
        name += x[k].text;
      }
      ok = k < x.size();
      angled = true;
    }
  }
  if (!ok || name.empty()) {
    cx_.diag.report(at.loc, Msg::IncludeSyntax);
    return;
  }
  // Backslashes count as folder separators: sub\a.h is looked up as sub/a.h.
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  std::string path = findInclude(name, angled);
  const SourceFile* f = path.empty() ? nullptr : cx_.sources.load(path);
  if (!f) {
    cx_.diag.report(at.loc, Msg::IncludeNotFound, name.c_str());
    return;
  }
  if (sources_.size() >= kMaxIncludeDepth) {
    cx_.diag.report(at.loc, Msg::IncludeTooDeep, int(kMaxIncludeDepth));
    return;
  }
  pushFile(*f, at.loc);
}

void Preprocessor::doIf(const Token& at, const char* kind) {
  std::vector<Token> line;
  collectLine(line);
  bool value = false;
  // The third character tells the kinds apart: the terminator for "if", 'd' for "ifdef" and 'n'
  // for "ifndef".
  if (kind[2] == 0) {  // "if"
    value = evalCondition(std::move(line), at, kind);
  } else {
    if (line.empty() || line[0].kind != Tok::Identifier) {
      cx_.diag.report(line.empty() ? at.loc : line[0].loc,
                      line.empty() ? Msg::MacroNameMissing : Msg::MacroNameNotIdentifier);
    } else {
      if (line.size() > 1) cx_.diag.report(line[1].loc, Msg::ExtraTokens, kind);
      bool defined = line[0].ident->macro != nullptr;
      value = kind[2] == 'd' ? defined : !defined;
    }
  }
  // Pushed before any skipping, because skipGroup works on the innermost entry: it marks it taken
  // at a later group or pops it at #endif. The value doubles as "a group has been taken".
  sources_.back().conditionals.push_back(Conditional{at.loc, value, false, kind});
  if (!value) {
    lexer().setDirectiveMode(false);
    skipGroup();
  }
}

// Reached only from text that is being read, so a group of this conditional has already been used.
// The condition of an #elif is therefore read but not evaluated.
void Preprocessor::doElse(const Token& at, const char* kind) {
  // Met while a group is being taken: every later group is skipped.
  auto& conds = sources_.back().conditionals;
  std::vector<Token> line;
  collectLine(line);
  if (conds.empty()) {
    cx_.diag.report(at.loc, Msg::ElseWithoutIf, kind);
    return;
  }
  Conditional& c = conds.back();
  if (c.sawElse) cx_.diag.report(at.loc, Msg::ElseAfterElse, kind);
  if (kind[2] == 's') {
    c.sawElse = true;
    if (!line.empty()) cx_.diag.report(line[0].loc, Msg::ExtraTokens, kind);
  }
  c.taken = true;
  lexer().setDirectiveMode(false);
  skipGroup();
}

// Closes a conditional whose last group was read. After a skipped group, skipGroup consumes the
// #endif itself.
void Preprocessor::doEndif(const Token& at) {
  auto& conds = sources_.back().conditionals;
  std::vector<Token> line;
  collectLine(line);
  if (!line.empty()) cx_.diag.report(line[0].loc, Msg::ExtraTokens, "endif");
  if (conds.empty()) {
    cx_.diag.report(at.loc, Msg::ElseWithoutIf, "endif");
    return;
  }
  conds.pop_back();
}

// On return, the lexer stands either after the #endif, with the conditional popped, or at the
// start of a group to be read.
void Preprocessor::skipGroup() {
  // Skips lines until the #elif, #else or #endif that ends the group at
  // this nesting level; #elif and #else may start a taken group.
  Lexer& lx = lexer();
  auto& conds = sources_.back().conditionals;
  int depth = 0;
  Token hash;
  while (lx.skipToDirective(hash)) {
    lx.setDirectiveMode(true);
    Token name;
    lx.next(name);
    if (name.kind == Tok::EndOfDirective) {
      lx.setDirectiveMode(false);
      continue;
    }
    std::string_view n = name.text;
    if (name.kind == Tok::Identifier || name.kind >= Tok::Kw_auto) {
      if (n == "if" || n == "ifdef" || n == "ifndef") {
        // Inner conditionals are only counted. Their conditions are not evaluated, and their #elif
        // and #else are passed over while depth is above 0.
        ++depth;
      } else if (n == "endif") {
        if (depth == 0) {
          std::vector<Token> line;
          collectLine(line);
          lx.setDirectiveMode(false);
          conds.pop_back();
          return;
        }
        --depth;
      } else if (depth == 0 && (n == "elif" || n == "else")) {
        Conditional& c = conds.back();
        if (c.sawElse) cx_.diag.report(name.loc, Msg::ElseAfterElse, n == "else" ? "else" : "elif");
        if (n == "else") {
          c.sawElse = true;
          std::vector<Token> line;
          collectLine(line);
          if (!line.empty()) cx_.diag.report(line[0].loc, Msg::ExtraTokens, "else");
          lx.setDirectiveMode(false);
          if (!c.taken) {
            c.taken = true;
            return;
          }
          continue;
        }
        std::vector<Token> line;
        collectLine(line);
        lx.setDirectiveMode(false);
        // Once a group has been taken, later conditions are not evaluated, so they give no
        // messages.
        if (!c.taken && evalCondition(std::move(line), name, "elif")) {
          c.taken = true;
          return;
        }
        continue;
      }
    }
    lx.skipRestOfLine();
    lx.setDirectiveMode(false);
  }
  // The end of the file inside the group: reported when the file ends.
}

// The operands are macro-expanded first. Accepted are a number of decimal digits alone, or one
// followed by a single string; without the string, the current file name is kept.
void Preprocessor::doLine(const Token& at) {
  std::vector<Token> line;
  collectLine(line);
  std::vector<Token> x = expandList(line);
  bool ok = !x.empty() && x[0].kind == Tok::Number;
  uint32_t number = 0;
  if (ok) {
    for (char c : x[0].text) {
      if (c < '0' || c > '9') ok = false;
      number = number * 10 + uint32_t(c - '0');
    }
  }
  if (ok && x.size() > 1 && (x[1].kind != Tok::String || x.size() > 2)) ok = false;
  if (!ok) {
    cx_.diag.report(at.loc, Msg::LineSyntax);
    return;
  }
  Lexer& lx = lexer();
  uint32_t nameIndex = lx.nameIndex();
  if (x.size() > 1) {
    std::string_view s = x[1].text;
    nameIndex = cx_.sources.nameIndex(std::string(s.substr(1, s.size() - 2)));
  }
  lx.setPresumed(number, nameIndex);
}

void Preprocessor::doError(const Token& at) {
  std::vector<Token> line;
  collectLine(line);
  // The text is spelled from the raw tokens, so macros in it are not expanded and each run of
  // space shows as one blank.
  cx_.diag.report(at.loc, Msg::ErrorDirective, spell(line).c_str());
}

}  // namespace velmora::fe
