// The parser: recursive descent over the preprocessor's tokens, with the
// semantic checks made as each construct is recognised, so that every
// expression leaves it typed and with its conversions explicit, every name
// bound to its declaration, and every initialiser in the shape of its object.
#pragma once
#include <deque>
#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ast.h"
#include "context.h"
#include "irtypes.h"
#include "preprocessor.h"
#include "types.h"

namespace velmora::fe {

class Parser {
 public:
  Parser(FeContext& cx, Preprocessor& pp, TranslationUnit& tu, TypeTable& tt, IrTypeMap& irTypes);
  // Parses and checks the whole unit into tu.
  void run();

  // --- used by the constant evaluator and the tests
  bool evalInt(Expr* e, int32_t& value, bool report);

 private:
  friend class ConstEval;

  // ----- tokens
  void fetch(Token& t);  // the next token from the preprocessor
  void fill();
  const Token& peek(size_t n);
  void advance();
  bool is(Tok k) const { return cur_.kind == k; }
  // The identifier that stands here, taken; null when none does.
  Ident* acceptIdentifier();
  bool accept(Tok k);
  bool expect(Tok k, const char* what);
  void skipTo(Tok a, Tok b = Tok::Eof, Tok c = Tok::Eof);
  std::string spelling(const Token& t) const;
  void gatherPragmas();

  // ----- scopes
  void pushScope();
  void popScope();
  int depth() const { return int(scopes_.size()) - 1; }
  Symbol* lookup(Ident* id) const { return static_cast<Symbol*>(id->binding); }
  Symbol* lookupInScope(Ident* id) const;
  void bind(Ident* id, Symbol* s);
  Symbol* newSymbol(SymKind k, Ident* name, const Type* t, SrcLoc loc);
  // Every symbol of a name made so far, in order, for the searches beyond
  // the visible bindings (the file's entity of a block's extern, an
  // implicit function's earlier declaration); indexed when first asked for.
  const std::vector<Symbol*>& symbolsNamed(const Ident* name);
  std::unordered_map<const Ident*, std::vector<Symbol*>> symbolsByName_;
  size_t symbolsIndexed_ = 0;
  bool isTypedefName(const Token& t) const;
  bool startsDeclaration(const Token& t) const;
  bool startsTypeName(const Token& t) const;

  // ----- declarations
  struct DeclSpec {
    SrcLoc loc;
    Storage storage = Storage::None;
    const Type* type = nullptr;
    uint8_t quals = 0;
    bool any = false;
    bool typeGiven = false;
    bool isInline = false;
    bool intrinsic = false;
    bool stackArgs = false;
    uint32_t funcFlags = 0;
    bool hasAt = false;
    uint32_t at = 0;
    int align = 0;
    bool declaredTag = false;
  };
  struct FuncInfo {
    std::vector<Param> params;
    std::vector<Ident*> identifiers;  // an old-style identifier list
    bool variadic = false;
    bool prototype = false;
    SrcLoc loc;
  };
  struct DeclNode {
    std::vector<uint8_t> pointers;  // qualifiers of each "*", outermost first
    std::unique_ptr<DeclNode> nested;
    Ident* name = nullptr;
    SrcLoc nameLoc;
    struct Suffix {
      bool function = false;
      int32_t count = -1;
      std::shared_ptr<FuncInfo> fn;
      // "[static const 3]", "[*]": only a parameter's array takes these; the
      // qualifiers go to the pointer the parameter becomes.
      uint8_t quals = 0;
      const char* parameterOnly = nullptr;  // the first such word, for the message
    };
    std::vector<Suffix> suffixes;
  };
  bool parseDeclSpec(DeclSpec& ds, bool allowStorage);
  const Type* resolveTypeSpec(DeclSpec& ds, int counts[], const Type* named, SrcLoc loc);
  const Type* parseRecord(DeclSpec& ds);
  const Type* parseEnum(DeclSpec& ds);
  void parseExtension(DeclSpec& ds);
  void parseDeclarator(DeclNode& d, bool allowAbstract);
  void parseDeclaratorNode(DeclNode& d, bool allowAbstract);
  void parseSuffixes(DeclNode& d);
  std::shared_ptr<FuncInfo> parseParameters();
  const Type* buildType(const DeclNode& d, const Type* base, const DeclSpec& ds, const FuncInfo** innerFn);
  const Type* parseTypeName();
  const Type* adjustParameter(const Type* t);
  void parseExternal();
  void parseDeclaration(bool fileScope, std::vector<Symbol*>* out);
  Symbol* declare(const DeclSpec& ds, Ident* name, const Type* type, SrcLoc loc, bool hasInit);
  void functionDefinition(const DeclSpec& ds, const DeclNode& d, const Type* type, const FuncInfo* fn);
  void attachAttributes(Symbol* s, const DeclSpec& ds);

  // ----- initialisers
  Init* parseInitializer(const Type* t, bool staticStorage, Symbol* object);
  Init* parseBraced(const Type* t, bool staticStorage, Symbol* object);
  void fillAggregate(Init* into, const Type* t, bool staticStorage, Symbol* object, bool braced, size_t start);
  void fillFirst(Init* in, const Type* t, bool staticStorage, Symbol* object, Expr* first);
  void continueLevel(Init* in, const Type* t, bool staticStorage, Symbol* object, size_t next);
  size_t designation(Init* in, const Type* t, bool staticStorage, Symbol* object);
  Init* initScalar(const Type* t, Expr* e, bool staticStorage, Symbol* object);
  // A scalar element of an object of static storage: its expression parsed
  // and checked, and an integer constant's tree replaced by one shared node
  // of its value (made since mark).
  Init* scalarElement(const Type* t, bool staticStorage, Symbol* object);
  // Whether the element's tree went for the shared node of its value.
  bool foldElement(Init* in, size_t mark);
  struct FoldKey {
    const Type* type;
    uint32_t value;
    bool implicit;
    bool operator==(const FoldKey&) const = default;
  };
  struct FoldKeyHash {
    size_t operator()(const FoldKey& k) const {
      return std::hash<const void*>()(k.type) ^ (size_t(k.value) * 0x9E3779B97F4A7C15ull) ^ size_t(k.implicit);
    }
  };
  std::unordered_map<FoldKey, Expr*, FoldKeyHash> foldedConstants_;
  // An element that is one number or character constant (or "-" and one)
  // is the initialiser its spelling gave before for the same element type,
  // when making that one asked for no message: a table repeats a few
  // hundred spellings a million times. Such an initialiser is shared by its
  // elements (nothing reads the place of a scalar element of static
  // storage, and nothing changes it once made).
  struct NumberInits {
    const Type* type = nullptr;
    std::vector<Init*> byValue;                         // decimal spellings below kSmallNumbers, then the same negated
    std::unordered_map<std::string, Init*> bySpelling;  // the others: wide flag, sign, spelling
  };
  static constexpr uint32_t kSmallNumbers = 10000;
  std::deque<NumberInits> numberInits_;  // a deque: the slots handed out stay put
  size_t lastNumberType_ = 0;
  std::string numberKey_;
  Init** knownConstant(const Type* t, const Token& constant, bool negated);
  const Type* completeArrayFromInit(const Type* t, Init* init);
  void checkStaticInit(Init* in, const Type* t, Symbol* object);

  // ----- statements
  Stmt* parseStatement();
  Stmt* parseCompound(bool newScope);
  Stmt* newStmt(SK k, SrcLoc loc);
  Stmt* parseAsm();
  void addPendingOptions(std::vector<Stmt*>& items);

  // ----- expressions
  Expr* parseExpr();
  Expr* parseAssign();
  Expr* parseConditional();
  Expr* parseBinary(int minPrec);
  Expr* parseCast();
  Expr* parseUnary();
  Expr* parsePostfix(Expr* e);
  Expr* parsePrimary();
  Expr* parseConstantExpr();
  Expr* parseSizeof(SrcLoc loc);
  Expr* compoundLiteral(const Type* t, SrcLoc loc);
  Expr* stringLiteral();
  Expr* callExpr(Expr* fn, SrcLoc loc);

  // ----- semantic helpers
  Expr* newExpr(EK k, const Type* t, SrcLoc loc);
  Expr* intConst(uint32_t v, const Type* t, SrcLoc loc);
  Expr* floatConst(const SoftFloat& f, const Type* t, SrcLoc loc);
  Expr* rvalue(Expr* e);
  Expr* promote(Expr* e);
  const Type* arithmeticResult(const Type* a, const Type* b);
  Expr* convert(Expr* e, const Type* t, bool implicit = true);
  Expr* assignConvert(Expr* e, const Type* t, const char* context, SrcLoc loc);
  Expr* scalarCondition(Expr* e, const char* what);
  // "( condition )" of an if, while or do statement.
  Expr* parenCondition(const char* what);
  // The body of a loop, where break and continue may stand.
  Stmt* loopBody();
  Expr* binary(Op op, Expr* a, Expr* b, SrcLoc loc);
  Expr* unary(Op op, Expr* a, SrcLoc loc);
  Expr* assign(Op op, Expr* a, Expr* b, SrcLoc loc);
  Expr* incDec(EK k, Expr* a, SrcLoc loc);
  Expr* addressOf(Expr* a, SrcLoc loc);
  Expr* deref(Expr* a, SrcLoc loc);
  Expr* member(Expr* a, Ident* name, bool arrow, SrcLoc loc);
  Expr* conditional(Expr* c, Expr* a, Expr* b, SrcLoc loc);
  bool isNullPointer(Expr* e) const;
  bool checkModifiable(Expr* e, SrcLoc loc);
  uint32_t normalize(uint32_t v, const Type* t) const;
  void markUse(Expr* e);
  Symbol* implicitFunction(Ident* name, SrcLoc loc);
  Symbol* funcNameSymbol(SrcLoc loc);
  void reportRange(SrcLoc loc, Msg m, ...);

  // Deepest nesting of declarators, statements and parenthesised
  // expressions; deeper input is refused before the stack runs out.
  static constexpr uint32_t kMaxNesting = 256;
  // One level of that nesting for as long as it lives.
  class Nested {
   public:
    Nested(Parser& p, SrcLoc loc) : n_(p.nesting_) {
      if (++n_ > kMaxNesting) p.cx_.diag.report(loc, Msg::NestingTooDeep);
    }
    ~Nested() { --n_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    uint32_t& n_;
  };

  FeContext& cx_;
  Preprocessor& pp_;
  TranslationUnit& tu_;
  TypeTable& tt_;
  IrTypeMap& irTypes_;
  Token cur_;
  // Where the last compound statement ended: its "}" (the token in its
  // place when the brace is missing). A function's epilogue lies there.
  SrcLoc compoundEnd_;
  std::deque<Token> ahead_;
  std::vector<PragmaOption> pendingOptions_;

  struct TagBinding {
    Record* record = nullptr;
    EnumInfo* en = nullptr;
    int scope = 0;
    TagBinding* prev = nullptr;
  };
  struct ScopeRecord {
    std::vector<std::pair<Ident*, Symbol*>> names;  // the binding each name had before
    std::unordered_set<const Ident*> bound;         // the names bound in this scope
    std::vector<std::pair<Ident*, TagBinding*>> tags;
  };
  std::vector<ScopeRecord> scopes_;
  std::deque<TagBinding> tagStore_;
  TagBinding* findTag(Ident* id) const { return static_cast<TagBinding*>(id->tagBinding); }

  // The function being parsed.
  FunctionDef* fn_ = nullptr;
  std::vector<SwitchInfo*> switches_;
  int loops_ = 0;
  int breakables_ = 0;
  uint32_t serial_ = 0;
  uint32_t nesting_ = 0;
  uint32_t literals_ = 0;  // compound literals so far, which name their objects
  uint64_t taken_ = 0;     // tokens taken so far
  // Error recovery stops before a closing bracket that may end an enclosing
  // construct; a loop over a list whose item took no token at all (a stray
  // ")" or "]") takes one, so that it always moves on.
  void moveOn(uint64_t before) {
    if (taken_ == before && !is(Tok::Eof)) advance();
  }
  bool unevaluated_ = false;  // inside sizeof
  Ident* funcNameId_;
};

}  // namespace velmora::fe
