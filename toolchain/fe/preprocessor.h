// The preprocessor (translation phase 4): directives, conditional groups,
// #include with the search order of the includer's folder, USRINC, STDINC
// and <install>/include, object- and function-like macros with # and ##,
// variadic macros, the _Pragma operator and the predefined names.
//
// Macro expansion keeps a stack of token lists above the current file's
// lexer. A macro stays disabled while its replacement is rescanned; a name
// met while its macro is disabled is marked so that it never expands again.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "lexer.h"
#include "token.h"

namespace velmora::fe {

class FeContext;

// "#pragma <switch>[:value]" for the switches of passes 2 and 3 in the
// compiler driver's switch table (the Preprocessor's SwitchPragma).
bool passSwitchPragma(const std::string& name, const std::string* value, std::string& item, std::string& error);

struct Macro {
  Ident* name = nullptr;
  bool function = false;
  bool variadic = false;
  std::vector<Ident*> params;  // a variadic macro's last one is __VA_ARGS__
  std::vector<Token> body;
  std::vector<int16_t> paramOf;  // per body token: parameter index or -1
  enum class Builtin { None, File, Line, Date, Time, Pragma } builtin = Builtin::None;
  bool disabled = false;
  SrcLoc loc;
};

// What a pragma asks of the later passes: an option item for an OPTION node
// ("72:name," or "231:DISABLE 431,") at the place where it stood.
struct PragmaOption {
  SrcLoc loc;
  std::string text;
};

// Watches the preprocessor for the C listing and the kept preprocessed file.
class PpObserver {
 public:
  virtual ~PpObserver() = default;
  // A file was entered from the #include at `from` (from.line 0: the main file).
  virtual void enterFile(SrcLoc from, const SourceFile& file) { (void)from, (void)file; }
  // The file entered last has ended.
  virtual void leaveFile() {}
  // A token handed to the parser.
  virtual void delivered(const Token& t) { (void)t; }
};

class Preprocessor {
 public:
  explicit Preprocessor(FeContext& cx);
  ~Preprocessor();

  // Defines the predefined names and the command line's -define names,
  // then opens the main file; false (with the message given) when it
  // cannot be read.
  bool begin(const std::string& path);
  // Starts on a text in memory (tests).
  void beginText(const std::string& name, const std::string& text);

  // The next token after macro expansion; Eof at the end of the main file.
  void next(Token& t);

  // Pragma options collected since the last call, in source order.
  std::vector<PragmaOption> takePragmas() { return std::move(pragmas_); }
  bool pragmasPending() const { return !pragmas_.empty(); }

  void addObserver(PpObserver* o) { observers_.push_back(o); }
  Macro* findMacro(Ident* id) const { return id->macro; }
  // Decides how "#pragma <name>[:value]" for a switch of the later passes
  // becomes an option item; answers false for names it does not know.
  // `value` is null for "#pragma <name>" and the text after the colon for
  // "#pragma <name>:<value>"; `item` receives the option item, `error` what
  // is wrong with the value.
  using SwitchPragma = bool (*)(const std::string& name, const std::string* value, std::string& item,
                                std::string& error);
  void setSwitchPragma(SwitchPragma f) { switchPragma_ = f; }

 private:
  struct Conditional {
    SrcLoc loc;
    bool taken;  // a group of this #if has been taken
    bool sawElse;
    const char* directive;
  };
  struct Source {
    std::unique_ptr<Lexer> lexer;
    std::vector<Conditional> conditionals;
  };
  struct Context {
    std::vector<Token> tokens;
    size_t pos = 0;
    Macro* macro = nullptr;  // enabled again when the list is used up
    bool barrier = false;    // answers Eof instead of ending
  };

  void pushFile(const SourceFile& f, SrcLoc from);
  Lexer& lexer() { return *sources_.back().lexer; }
  void readToken(Token& t);
  void readFromFile(Token& t);
  bool expandMacro(Token& t);  // true when a replacement was pushed
  bool collectArguments(Macro* m, const Token& nameTok, std::vector<std::vector<Token>>& args);
  void substitute(Macro* m, const Token& nameTok, std::vector<std::vector<Token>>& args, std::vector<Token>& out);
  std::vector<Token> expandList(const std::vector<Token>& in);
  Token stringify(const std::vector<Token>& arg, const Token& at);
  bool paste(Token& left, const Token& right);
  void pushContext(std::vector<Token> tokens, Macro* m, bool barrier);

  // Directives.
  void directive(const Token& hash);
  void collectLine(std::vector<Token>& out);
  void doDefine(const Token& at);
  void doUndef(const Token& at);
  void doInclude(const Token& at);
  void doIf(const Token& at, const char* kind);
  void doElse(const Token& at, const char* kind);
  void doEndif(const Token& at);
  void doLine(const Token& at);
  void doError(const Token& at);
  void doPragma(const Token& at, std::vector<Token> line);
  void skipGroup();
  bool evalCondition(std::vector<Token> line, const Token& at, const char* kind);
  std::string findInclude(const std::string& name, bool angled) const;
  void definePredefined();
  void builtinToken(Macro* m, Token& t);
  void pragmaOperator(const Token& at);
  void endOfFile();

  FeContext& cx_;
  std::vector<Source> sources_;
  std::vector<Context> contexts_;
  std::vector<std::vector<Token>> spare_;  // token lists for reuse
  std::vector<std::unique_ptr<Macro>> macros_;
  std::vector<PragmaOption> pragmas_;
  std::vector<PpObserver*> observers_;
  SwitchPragma switchPragma_ = nullptr;
  bool quietRedefine_ = false;
  bool done_ = false;
  std::string date_, time_;
  Ident* definedId_;
  Ident* vaArgsId_;
  Ident* pragmaId_;
};

}  // namespace velmora::fe
