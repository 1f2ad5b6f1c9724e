// irview: see irview.h.
#include "irview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "pools.h"
#include "reader.h"

namespace velmora::tools {

using namespace ir;

namespace {

// Indexed by node class, so the order must match the nk constants and the rows of kForms.
// print_statistics reads it for its row titles; the text printed for a node itself comes from
// kForms.
const char* const kNodeNames[nk::kCount] = {
    "DECLARATION", "BEGIN",  "END",  "ASSIGN",   "CALL",  "BRANCH", "CASE",    "RETURN", "LABEL_DEF",   "LINK",
    "SELECT",      "SIZEOF", "LIST", "DATUM",    "FCALL", "REF",    "SLICE",   "NEGATE", "COMP",        "ADD",
    "SUB",         "MUL",    "DIV",  "REM",      "MOD",   "AND",    "OR",      "XOR",    "EQ",          "NEQ",
    "LEQ",         "LT",     "GEQ",  "GT",       "ULEQ",  "ULT",    "UGEQ",    "UGT",    "DEREFERENCE", "ADDRESS",
    "CONVERT",     "SHL",    "SHR",  "BOOL_NOT", "EOA",   "OPTION", "PASSTHRU"};
const char* const kTypeNames[tk::kCount] = {
    "ARRAY",  "BIT_VECTOR", "_BOOLEAN", "CHARACTER", "FIXED_POINT", "FLOAT_POINT", "INTEGER",  "RECORD",     "POINTER",
    "STRING", "PRODUCT",    "FUNCTION", "VVOID",     "ARGUMENT",    "FIELD",       "AUX_TYPE", "FORWARD_REF"};
// Indexed by the row that integer_statistics picks. Row 0 collects upper bounds of 0 and 1, and
// print_statistics starts at row 1, so that title and its count are not printed.
const char* const kIntNames[7] = {"<invalid_type>", "char", "unsigned char", "short",
                                  "unsigned short", "long", "unsigned long"};

// The class part of a node, English and short, and what follows it.
enum Extra { kNone, kNextUse, kValueNumbers, kSymbolName, kLabelName, kType, kDatum, kConvert };
// For kSymbolName and kLabelName the two texts are printf formats and must hold exactly one %s.
// The other kinds go out through fputs, which is why the short form of MOD can be a bare percent
// sign.
struct NodeForm {
  bool statement;
  const char* english;
  const char* shortForm;
  Extra extra;
};
// One row per node class, in the order of the nk constants. A row with empty text, such as LIST,
// prints nothing for the node itself, but print_node still walks its children.
const NodeForm kForms[nk::kCount] = {
    {true, "DECLARATION %s ", ": %s ", kSymbolName},
    {true, "BEGIN\n", ".begin\n", kNone},
    {true, "END\n", ".end\n", kNone},
    {true, "ASSIGN ", "ASSIGN ", kNextUse},
    {true, "CALL ", ".call ", kNextUse},
    {true, "BRANCH ", ".branch ", kNextUse},
    {false, "CASE ", ".case ", kNone},
    {true, "RETURN ", ".return ", kNextUse},
    {true, "LABEL_DEF %s\n", ".label %s\n", kLabelName},
    {false, "LINK", "", kNone},
    {true, "SELECT ", ".select ", kNextUse},
    {false, "SIZEOF ", "? ", kType},
    {false, "", "", kNone},
    {false, "DATUM ", "", kDatum},
    {false, "FCALL ", "( ", kNextUse},
    {false, "REF ", "[ ", kNextUse},
    {false, "SLICE ", "[ ", kNone},
    {false, "NEGATE ", "- ", kNextUse},
    {false, "COMP ", "~ ", kNextUse},
    {false, "ADD ", "+ ", kValueNumbers},
    {false, "SUB ", "- ", kValueNumbers},
    {false, "MUL ", "* ", kValueNumbers},
    {false, "DIV ", "/ ", kValueNumbers},
    {false, "REM ", "\\ ", kValueNumbers},
    {false, "MOD ", "% ", kValueNumbers},
    {false, "AND ", "& ", kValueNumbers},
    {false, "OR ", "| ", kValueNumbers},
    {false, "XOR ", "^ ", kValueNumbers},
    {false, "EQ ", "== ", kValueNumbers},
    {false, "NEQ ", "!= ", kValueNumbers},
    {false, "LEQ ", "<= ", kValueNumbers},
    {false, "LT ", "< ", kValueNumbers},
    {false, "GEQ ", ">= ", kValueNumbers},
    {false, "GT ", "> ", kValueNumbers},
    {false, "ULEQ ", "U<= ", kValueNumbers},
    {false, "ULT ", "U< ", kValueNumbers},
    {false, "UGEQ ", "U>= ", kValueNumbers},
    {false, "UGT ", "U> ", kValueNumbers},
    {false, "DEREFERENCE ", "@ ", kNextUse},
    {false, "ADDRESS ", "# ", kNextUse},
    {false, "CONVERT ", "! ", kConvert},
    {false, "SHL ", "<< ", kValueNumbers},
    {false, "SHR ", ">> ", kValueNumbers},
    {false, "BOOL_NOT ", "not ", kNextUse},
    {false, "EOA\n", ")\n", kNone},
    {true, "OPTION ", ".option ", kNone},
    {true, "PASSTHRU ", ".passthru ", kNone},
};

// Clamps the stored operand count to 0..3, so loops over child[] stay within the first three
// entries whatever the file says: a count of 5 gives 3 and a count of -1 gives 0.
int children_of(const IrNode* n) {
  int count = n->operandCount;
  return count < 0 ? 0 : count > 3 ? 3 : count;
}

// Covers both a null symbol and a symbol without a name, so the result can go straight to a %s.
const char* name_of(const IrSymbol* s) { return s && s->name ? s->name : "<UNDEFINED>"; }

// Pages with a name of their own print as that name, others in decimal: 16 gives X, 17 gives 17.
// The string is returned by value, so a caller may use its c_str() only within the same full
// expression.
std::string page_name(uint32_t page) {
  switch (page) {
    case 16: return "X";
    case 240: return "SFR";
    case 241: return "SFR0";
    case 242: return "SFR1";
    default: return std::to_string(page);
  }
}

void print_usage(IrViewContext& cx) {
  std::fputs(
      "Usage:\n"
      "    irview irfile [options]\n\n"
      "options:\n"
      "    /B  -  Brief (suppress source file listing)\n"
      "    /E  -  Show results in English (use names for tokens)\n"
      "    /G  -  Show results in Gibberish (default)\n"
      "    /I  -  Show structure by indentation\n"
      "    /L  -  Show lines\n"
      "    /l  -  Show labels\n"
      "    /N  -  Show next use info\n"
      "    /S  -  Show statistics\n"
      "    /Quarn -  Show Quarn page infomation\n",
      cx.err);
}

// Prints one pair per operand: bit 4+i of nextUse, then bit i. With two operands and nextUse 0x21,
// operand 0 gives (0,1) and operand 1 gives (1,0). A null child still gets its pair, because only
// the operand count is looked at.
void next_use(IrViewContext& cx, const IrNode* n) {
  if (!cx.nextUse) return;
  for (int i = 0; i < children_of(n); ++i)
    std::fprintf(cx.out, "(%d,%d) ", (n->nextUse >> (4 + i)) & 1, (n->nextUse >> i) & 1);
}

// Prints the node's own label and then those of its operands. A missing operand prints as 0 so
// that the positions stay readable: label 7 with a first child labelled 3 and no second child
// gives "{ 7 - 3 0 } ".
void value_numbers(IrViewContext& cx, const IrNode* n) {
  if (!cx.valueNumbers) return;
  std::fprintf(cx.out, "{ %d - ", n->nodeLabel);
  for (int i = 0; i < children_of(n); ++i) std::fprintf(cx.out, "%d ", n->child[i] ? n->child[i]->nodeLabel : 0);
  std::fputs("} ", cx.out);
}

// Identifiers, integers, floats and types return from inside the switch. Other kinds fall out of
// it and are looked up in the string table below; a kind found in neither place prints nothing.
void print_datum(IrViewContext& cx, const IrDatum* d) {
  if (!d) return;
  bool e = cx.english;
  switch (d->datumKind) {
    case dk::IDENTIFIER:
      if (e) std::fputs("identifier ", cx.out);
      std::fprintf(cx.out, "%s ", name_of(d->symbol));
      return;
    case dk::INTEGER: {
      int32_t v = d->intValue;
      if (e) std::fputs("integer_const ", cx.out);
      // The cast through uint32_t comes before the widening to unsigned long. Where long has 64
      // bits, -1 then prints as ffffffffH and not as sixteen digits.
      std::fprintf(cx.out, "%3ld (%2lxH) ", long(v), static_cast<unsigned long>(uint32_t(v)));
      switch (v) {
        case 0: std::fputs("('\\0')", cx.out); break;
        case 8: std::fputs("('\\b')", cx.out); break;
        case 9: std::fputs("('\\t')", cx.out); break;
        case 10: std::fputs("('\\n')", cx.out); break;
        case 12: std::fputs("('\\f')", cx.out); break;
        case 13: std::fputs("('\\r')", cx.out); break;
        case 39: std::fputs("('\\'')", cx.out); break;
        default:
          // Control codes without an escape of their own are shown as a caret and a letter: 3 + 96
          // is 'c', so 3 prints ('^c'). Values 27 to 31, 127 and above, and negative ones get no
          // character form.
          if ((v >= 1 && v <= 7) || v == 11 || (v >= 14 && v <= 26)) std::fprintf(cx.out, "('^%c')", char(v + 96));
          else if (v >= 32 && v <= 126) std::fprintf(cx.out, "('%c')", char(v));
          break;
      }
      return;
    }
    case dk::FLOAT: {
      char text[32];
      if (e) std::fputs("float_const ", cx.out);
      std::fprintf(cx.out, "%sF ", float_to_text(&d->floatValue, text));
      return;
    }
    case dk::TYPE:
      std::fputs("^type ", cx.out);
      print_type(cx, d->type);
      return;
    default: break;
  }
  struct StringKind {
    int32_t kind;
    const char* english;
    const char* prefix;
  };
  static const StringKind kinds[] = {
      {dk::ROM_STRING, "rom  string_const ", "R"},
      {dk::NEAR_STRING, "near string_const ", "N"},
      {dk::PAGE0_STRING, "page0 string_const ", "P0"},
      {dk::FAR_STRING, "far string_const ", "F"},
      {dk::EROM_STRING, "erom string_const ", "E"},
      {dk::STRING, "string_const ", ""},
      {dk::WIDE_STRING, "wide string_const ", "L"},
      {dk::ROM_WIDE_STRING, "rom wide string_const ", "LR"},
      {dk::NEAR_WIDE_STRING, "near wide string_const ", "LN"},
      {dk::PAGE0_WIDE_STRING, "page0 wide string_const ", "LP0"},
      {dk::FAR_WIDE_STRING, "far wide string_const ", "LF"},
      {dk::EROM_WIDE_STRING, "erom wide string_const ", "LE"},
  };
  // At most one row matches, since the function returns after printing it. The prefix is printed
  // in both output styles, the words only in the English one.
  for (const StringKind& k : kinds) {
    if (k.kind != d->datumKind) continue;
    if (e) std::fputs(k.english, cx.out);
    std::fprintf(cx.out, "%s\"", k.prefix);
    // length counts characters, and the width of the string kind turns it into bytes. A wide
    // string is therefore listed byte by byte: length 3 at width 2 prints 6 bytes.
    size_t bytes = size_t(d->length) * unsigned(string_datum_width(d->datumKind));
    for (size_t i = 0; i < bytes && d->chars; ++i) {
      // Without the unsigned type, a byte such as 0xE9 would be negative where char is signed, and
      // %02x would print it as ffffffe9.
      unsigned char c = static_cast<unsigned char>(d->chars[i]);
      if (c >= 0x20 && c < 0x7f) std::fputc(c, cx.out);
      else std::fprintf(cx.out, "\\x%02x", c);
    }
    std::fputs("\" ", cx.out);
    return;
  }
}

// Walks the siblings through next, which print_node does not do for the node it is given. Nested
// LIST nodes recurse here to get braces of their own, as in {1,{2,3}}. A null first element prints
// {}.
void print_list(IrViewContext& cx, const IrNode* first) {
  std::fputc('{', cx.out);
  for (const IrNode* e = first; e; e = e->next) {
    if (e != first) std::fputc(',', cx.out);
    if (e->nodeClass == nk::LIST) print_list(cx, e->child[0]);
    else print_node(cx, e);
  }
  std::fputc('}', cx.out);
}

// Shared by symbol_part, for a declared member, and by print_type, for a FIELD inside a record. It
// prints the member's type too, so neither caller should print it again.
void member_attributes(IrViewContext& cx, const IrSymbol* s) {
  std::fprintf(cx.out, "^lexical_level %d ^offset %d ", s->lexicalLevel, s->offset);
  // Either value being nonzero is enough, so a bit field that starts at bit 0 still shows its
  // allocation unit.
  if (s->auSize || s->bitOffset) std::fprintf(cx.out, "^au_size %d ^bit_offset %d ", s->auSize, s->bitOffset);
  print_type(cx, s->type);
}

// declaration is the DECLARATION node that names the symbol. It is needed because the initial
// values hang on that node as child[0] and not on the symbol.
void variable_attributes(IrViewContext& cx, const IrSymbol* s, const IrNode* declaration) {
  std::fprintf(cx.out, "^uses %d ", s->uses);
  if (s->useCount) std::fprintf(cx.out, "^use_count %d ", s->useCount);
  if (s->rawUses) std::fprintf(cx.out, "^raw_uses %d ", s->rawUses);
  uint32_t f = s->flags;
  if (f & vf::TEMPORARY) std::fputs("^temporary ", cx.out);
  if (f & vf::IMPORT) std::fputs("^import ", cx.out);
  if (f & vf::EXPORT) std::fputs("^export ", cx.out);
  if (f & vf::VOLATILE) std::fputs("^volatile ", cx.out);
  // The page is shown only once cx.pages is set, either by the option or by an earlier near
  // qualifier that print_qualifier met. The form of this attribute can therefore change part way
  // through one dump.
  if (f & vf::NEAR) {
    if (cx.pages) std::fprintf(cx.out, "^%s[%s]", (f & vf::NEAR2) ? "near2" : "near", page_name(s->nearSpace).c_str());
    else std::fputs("^near ", cx.out);
  }
  // These flags are independent of each other: each one that is set prints its word, in the order
  // of this table.
  static const std::pair<uint32_t, const char*> more[] = {{vf::FAR, "^far "},
                                                          {vf::INTRINSIC, "^intrinsic "},
                                                          {vf::IN_PARAMETER, "^in_parameter "},
                                                          {vf::OUT_PARAMETER, "^out_parameter "},
                                                          {vf::REF_PARAMETER, "^ref_parameter "},
                                                          {vf::READ_ONLY, "^read_only "},
                                                          {vf::OPT_SPEED, "^optimize_speed "},
                                                          {vf::OPT_SIZE, "^optimize_size "},
                                                          {vf::GENERATED, "^generated "},
                                                          {vf::IGNORE, "^ignore "},
                                                          {vf::ADDRESS_TAKEN, "^has_address "}};
  for (const auto& [bit, text] : more)
    if (f & bit) std::fputs(text, cx.out);
  // Placement is a field of several bits, compared as a whole under its mask, so at most one form
  // is printed. The address member holds the alignment when the form is ALIGNED.
  switch (f & vf::PLACEMENT_MASK) {
    case vf::AT_NEXT: std::fputs("^at next ", cx.out); break;
    case vf::AT_ADDRESS: std::fprintf(cx.out, "^at 0x%x ", s->address); break;
    case vf::ALIGNED: std::fprintf(cx.out, "^align 0x%x ", s->address); break;
    default: break;
  }
  std::fprintf(cx.out, "^static_level %d ^lexical_level %d ", s->staticLevel, s->lexicalLevel);
  print_type(cx, s->type);
  if (f & vf::INITIALISED) {
    std::fputs("^initialization = ", cx.out);
    print_list(cx, declaration ? declaration->child[0] : nullptr);
  }
}

void procedure_attributes(IrViewContext& cx, const IrSymbol* s) {
  uint32_t f = s->flags;
  if (f & pf::IMPORT) std::fputs("^import ", cx.out);
  if (f & pf::EXPORT) std::fputs("^export ", cx.out);
  if (f & pf::CONCURRENT) std::fputs("^concurrent ", cx.out);
  // Both interrupt flags share one word, which appears once even when both are set.
  if (f & (pf::INTERRUPT | pf::INTERRUPT2)) std::fputs("^interrupt ", cx.out);
  if (f & pf::NMI) std::fputs("^nmi_interrupt ", cx.out);
  if (f & pf::REENTRANT) std::fputs("^reentrant ", cx.out);
  if (s->nonLeafCount) std::fprintf(cx.out, "^noleaf:%d ", s->nonLeafCount);
  else std::fputs("^leaf ", cx.out);
  // The two bits are tested together: exactly one of them prints its word, while both or neither
  // fall to the default and print nothing.
  switch (f & (pf::INTS_ENABLED | pf::INTS_DISABLED)) {
    case pf::INTS_ENABLED: std::fputs("^interrupts_enabled ", cx.out); break;
    case pf::INTS_DISABLED: std::fputs("^interrupts_disabled ", cx.out); break;
    default: break;
  }
  if (f & pf::VAR_ARGS) std::fputs("^var_args ", cx.out);
  if (f & pf::NEAR) std::fputs("^near ", cx.out);
  if (f & pf::FAR) std::fputs("^far ", cx.out);
  // Loops are reported only along with local calls; the LOOPS flag on its own leaves no trace in
  // the output.
  if (f & pf::LOCAL_CALLS) std::fputs(f & pf::LOOPS ? "^local_calls ^loops " : "^local_calls ", cx.out);
  std::fprintf(cx.out, "^hints:%X^lexical_level %d ^arg_count %d ^returns ", s->hints, s->lexicalLevel,
               s->argumentCount);
  // Completes the "^returns" printed just before, so nothing may be written between the two.
  print_type(cx, s->type);
}

// The line end at the bottom is written for every symbol kind, even an unknown one. print_node
// relies on it, because DECLARATION is not among the classes for which it ends the line itself.
void symbol_part(IrViewContext& cx, const IrSymbol* s, const IrNode* declaration) {
  switch (s->symbolKind) {
    case sk::TYPE:
      std::fprintf(cx.out, "^type ^lexical_level %d ", s->lexicalLevel);
      print_type(cx, s->type);
      break;
    case sk::LABEL:
      std::fputs("^label ", cx.out);
      if (s->flags & lf::IMPORT) std::fputs("^import ", cx.out);
      if (s->flags & lf::EXPORT) std::fputs("^export ", cx.out);
      if (s->flags & lf::DEBUG) std::fputs("^debug ", cx.out);
      std::fprintf(cx.out, "^uses %d ^lexical_level %d ", s->uses, s->lexicalLevel);
      break;
    case sk::VARIABLE:
      std::fputs("^variable ", cx.out);
      variable_attributes(cx, s, declaration);
      break;
    case sk::PROCEDURE:
      std::fputs("^procedure ", cx.out);
      procedure_attributes(cx, s);
      break;
    case sk::MEMBER:
      std::fputs("^member ", cx.out);
      member_attributes(cx, s);
      break;
    default: break;
  }
  std::fputc('\n', cx.out);
}

// The qualifier of an AUX_TYPE; false when the qualified type is not printed.
bool print_qualifier(IrViewContext& cx, const IrType* t) {
  // The return value steers print_type: true lets it go on to the qualified type, false ends the
  // chain at this qualifier.
  switch (t->aux_attribute()) {
    case qa::FUNC0: std::fputs("^func0 ", cx.out); break;
    case qa::FUNC1:
      std::fputs("^func1 ", cx.out);
      if (t->word[1] && t->func1Name) std::fprintf(cx.out, "( %s ) ", t->func1Name);
      break;
    case qa::CONST: std::fputs("^const ", cx.out); break;
    case qa::VOLATILE: std::fputs("^volatile ", cx.out); break;
    case qa::VOID: std::fputs("^void ", cx.out); break;
    case qa::ENUM: std::fputs("^enum ", cx.out); break;
    case qa::TYPEDEF_NAME: std::fputs("^typedef_name (what's this?)", cx.out); break;
    case qa::BANK1: std::fputs("^bank1 ", cx.out); break;
    case qa::BANK0: std::fputs("^bank0 ", cx.out); break;
    case qa::IO: std::fputs("^io ", cx.out); break;
    case qa::NONREENTRANT: std::fputs("^nonreentrant ", cx.out); break;
    case qa::REENTRANT: std::fputs("^reentrant ", cx.out); break;
    case qa::NEAR:
      // A nonzero page switches page output on for the rest of the run. After that a near
      // qualifier with page 0 prints as ^near[0], where before it printed as plain ^near.
      if (cx.pages || t->word[1]) {
        cx.pages = true;
        std::fprintf(cx.out, "^near[%s] ", page_name(t->word[1]).c_str());
      } else {
        std::fputs("^near ", cx.out);
      }
      break;
    case qa::FAR: std::fputs("^far ", cx.out); break;
    case qa::ALIGN: std::fprintf(cx.out, "^allign %d ", int32_t(t->word[1])); break;
    case qa::NEAR2:
      cx.pages = true;
      std::fprintf(cx.out, "^near2[%s] ", page_name(t->word[1]).c_str());
      break;
    // The word is the number itself, read as signed, so 0xFFFFFFFF prints as -1. This is the one
    // qualifier after which the qualified type is left out.
    case qa::NUMBER: std::fprintf(cx.out, "%ld ", long(int32_t(t->word[1]))); return false;
    case qa::VAR_ARG_MARK: std::fputs("... ", cx.out); break;
    case qa::ERROR: std::fputs("^error ", cx.out); break;
    default: break;
  }
  return true;
}

// Classifies a range by its upper bound alone: 127 counts as char, 255 as unsigned char, 32767 as
// short, 65535 as unsigned short and 65536 as long. A negative bound counts as unsigned long,
// since a 32-bit unsigned maximum reads as -1 here.
void integer_statistics(IrViewContext& cx, int32_t high) {
  int row = high < 0 ? 6 : high > 65535 ? 5 : high > 32767 ? 4 : high > 255 ? 3 : high > 127 ? 2 : high > 1 ? 1 : 0;
  ++cx.intStats[row];
}

}  // namespace

// The context owns the source file opened last by print_block, so it has to be passed by
// reference: a copy would close the same file a second time. The out and err streams are left
// open.
IrViewContext::~IrViewContext() {
  if (source) std::fclose(source);
}

// Prints a type from the outside in, so a pointer to a character gives "^pointer ^char ". Each
// turn prints one type and puts the type it wraps in next; a kind that leaves next null ends the
// walk. A null type prints nothing.
void print_type(IrViewContext& cx, const IrType* t) {
  // A chain of PRODUCTs is followed in a loop, so a long field list does not nest.
  while (t) {
    // The range check protects the array index against an unknown kind. Visits are counted, not
    // distinct types, so a type reached from two declarations counts twice.
    if (cx.statistics && t->typeKind >= 0 && t->typeKind < tk::kCount) ++cx.typeStats[t->typeKind];
    const IrType* next = nullptr;
    switch (t->typeKind) {
      case tk::ARRAY:
        std::fputs("^array ", cx.out);
        // A zero first word means that both bounds are constants stored in the type. Otherwise the
        // array is sized by an expression tree, which is printed in their place.
        if (t->word[0] == 0) std::fprintf(cx.out, "^static %ld %ld ", long(t->b()), long(t->c()));
        else {
          std::fputs("^dynamic ", cx.out);
          print_node(cx, t->tree);
        }
        next = t->array_element();
        break;
      case tk::BIT_VECTOR:
        std::fprintf(cx.out, "^bits %ld ", long(t->a()));
        next = t->bitvector_base();
        break;
      case tk::BOOLEAN: std::fputs("^boolean ", cx.out); break;
      case tk::CHARACTER: std::fputs("^char ", cx.out); break;
      case tk::FIXED_POINT: {
        char delta[32];
        SoftFloat d = t->fixed_delta();
        std::fprintf(cx.out, "^fixed ^delta %s %ld %ld ", float_to_text(&d, delta), long(t->c()), long(t->d()));
        break;
      }
      case tk::FLOAT_POINT: {
        // Two buffers, because both texts have to exist at the same time for the single fprintf
        // below.
        char largest[32], smallest[32];
        SoftFloat l = t->float_largest(), s = t->float_smallest();
        std::fprintf(cx.out, "^float ^digits %d %s %s ", t->float_digits(), float_to_text(&l, largest),
                     float_to_text(&s, smallest));
        break;
      }
      case tk::INTEGER:
        std::fprintf(cx.out, "^integer %ld %ld ", long(t->a()), long(t->b()));
        if (cx.statistics) integer_statistics(cx, t->b());
        break;
      case tk::RECORD:
        std::fputs(t->word[0] == 0 ? "^record " : "^overlay ", cx.out);
        next = t->record_fields();
        break;
      case tk::POINTER:
        std::fputs("^pointer ", cx.out);
        next = t->pointer_target();
        break;
      case tk::STRING:
        std::fputs(t->word[0] == 0 ? "^string ^static " : "^string ^dynamic ", cx.out);
        print_node(cx, t->tree);
        break;
      case tk::PRODUCT:
        // The item is printed by recursion and the rest of the chain by the loop. The recursion
        // depth thus follows how deeply types are nested, not how many fields a record has.
        print_type(cx, t->product_item());
        next = t->product_next();
        break;
      case tk::FUNCTION:
        std::fputs("^function ", cx.out);
        if (t->function_var_args()) std::fputs("^var_args ", cx.out);
        std::fprintf(cx.out, "^arg_count %d ^returns ", t->function_arg_count());
        next = t->function_result();
        break;
      case tk::VVOID: std::fputs("^void ", cx.out); break;
      case tk::ARGUMENT:
        std::fputs("^arg ", cx.out);
        if (t->symbol) std::fprintf(cx.out, "%s ", name_of(t->symbol));
        next = t->argument_type();
        break;
      // Each field starts a line of its own, indented by two spaces per lexical level. next stays
      // null because member_attributes prints the field's type, and the following field comes from
      // the enclosing PRODUCT.
      case tk::FIELD:
        std::fputc('\n', cx.out);
        if (const IrSymbol* m = t->symbol) {
          // The cap of 1000 keeps a wild level in a damaged file from flooding the output with
          // blanks.
          for (int i = 0; i < m->lexicalLevel && i < 1000; ++i) std::fputs("  ", cx.out);
          std::fprintf(cx.out, ": %s ^member ", name_of(m));
          member_attributes(cx, m);
        }
        break;
      case tk::AUX_TYPE:
        if (print_qualifier(cx, t)) next = t->aux_qualified();
        break;
      case tk::FORWARD_REF: std::fprintf(cx.out, "^forward_ref %s ", name_of(t->symbol)); break;
      default: break;
    }
    t = next;
  }
}

// Prints the node first and then its operands from left to right. It does not follow next, so the
// siblings are up to the caller: print_block for statements, print_list for initial values.
void print_node(IrViewContext& cx, const IrNode* n) {
  if (!n) return;
  // Saved because a statement overwrites cx.level below. Restoring it after the children lets each
  // top-level statement start from the same level again.
  int entry = cx.level;
  // A class outside the tables has no form and is not counted, but its operands are still printed.
  bool known = n->nodeClass >= 0 && n->nodeClass < nk::kCount;
  if (cx.statistics && known) ++cx.nodeStats[n->nodeClass];
  ++cx.level;
  if (cx.indent) {
    std::fputc('\n', cx.out);
    // The context starts at level -1, so a top-level statement arrives here with 0 and gets no
    // indentation. It then sets the level to 1, so its operands are indented by 6 blanks and
    // theirs by 9.
    for (int i = 0; i < cx.level; ++i) std::fputs("   ", cx.out);
  }
  const NodeForm* form = known ? &kForms[n->nodeClass] : nullptr;
  if (form && form->statement) {
    std::fprintf(cx.out, "%04ld ", long(n->line));
    cx.level = 1;
    if (cx.indent) std::fputs("\n   ", cx.out);
  }
  if (form) {
    const char* text = cx.english ? form->english : form->shortForm;
    switch (form->extra) {
      case kSymbolName:
        std::fprintf(cx.out, text, name_of(n->symbol));
        if (n->symbol) symbol_part(cx, n->symbol, n);
        break;
      case kLabelName: std::fprintf(cx.out, text, name_of(n->symbol)); break;
      case kNextUse:
        std::fputs(text, cx.out);
        next_use(cx, n);
        break;
      case kValueNumbers:
        std::fputs(text, cx.out);
        value_numbers(cx, n);
        next_use(cx, n);
        break;
      case kType:
        std::fputs(text, cx.out);
        print_type(cx, n->type);
        break;
      case kDatum:
        std::fputs(text, cx.out);
        print_datum(cx, n->datum);
        break;
      case kConvert:
        std::fputs(text, cx.out);
        // print_type is silent on a null type, so the missing target of a conversion is marked
        // here.
        if (!n->type) std::fputs("eRRor ", cx.out);
        print_type(cx, n->type);
        break;
      case kNone: std::fputs(text, cx.out); break;
    }
  }
  for (int i = 0; i < children_of(n); ++i) {
    // In the short form the bracket opens between the first operand of a call and the second. The
    // closing one is the short text of an EOA node.
    if (!cx.english && i == 1 && (n->nodeClass == nk::CALL || n->nodeClass == nk::FCALL)) std::fputs("( ", cx.out);
    print_node(cx, n->child[i]);
  }
  cx.level = entry;
  // Ends the line for classes whose own text does not. BEGIN, END, LABEL_DEF and EOA carry the
  // line end in their form, and DECLARATION gets it from symbol_part.
  switch (n->nodeClass) {
    case nk::ASSIGN:
    case nk::BRANCH:
    case nk::CASE:
    case nk::RETURN:
    case nk::OPTION:
    case nk::PASSTHRU:
      if (cx.indent) std::fputc('\n', cx.out);
      std::fputc('\n', cx.out);
      break;
    default: break;
  }
}

void print_block(IrViewContext& cx, const IrBlock* b) {
  for (const IrNode* n = b->firstNode; n; n = n->next) {
    if (cx.sourceListing) {
      if (n->sourceFile && *n->sourceFile && cx.sourceName != n->sourceFile) {
        cx.sourceLine = 0;
        cx.sourceName = n->sourceFile;
        if (cx.source) std::fclose(cx.source);
        cx.source = std::fopen(n->sourceFile, "r");
        std::fprintf(cx.out, "----- source file: %s\n", n->sourceFile);
        if (!cx.source) std::fprintf(cx.err, "\n\n***** Cannot open source file \"%s\" *****\n\n", n->sourceFile);
      }
      if (n == b->firstNode)
        std::fprintf(cx.out, "-------------------------------- Block: %d  Level: %d\n", b->blockNumber, b->level);
      if (cx.source && n->line > cx.sourceLine) {
        for (long want = long(n->line) - cx.sourceLine; want > 0; --want) {
          // Starting from a null pointer makes getline allocate a buffer on each turn. It can do
          // so even when it reads nothing, so the free below has to come before the break.
          char* line = nullptr;
          size_t capacity = 0;
          ssize_t got = getline(&line, &capacity, cx.source);
          bool complete = got > 0 && line[got - 1] == '\n';
          if (complete) {
            line[--got] = '\0';
            // Drops the carriage return of a file with CRLF line ends. The length is tested again
            // because an empty line has none left once the newline is gone.
            if (got > 0 && line[got - 1] == '\r') line[--got] = '\0';
            std::fprintf(cx.out, "%5d %s\n", ++cx.sourceLine, line);
          }
          std::free(line);
          if (!complete) break;  // the end of the file; a last line without its end is not shown
        }
      }
    }
    if (cx.lines) std::fprintf(cx.out, "(%ld) ", long(n->line));
    print_node(cx, n);
  }
}

// The counters are filled by print_node and print_type as they print, so this is meaningful only
// after the blocks have gone through print_block.
void print_statistics(IrViewContext& cx) {
  std::fputs("\nNode usage statistics:\n", cx.out);
  for (int i = 0; i < nk::kCount; ++i) std::fprintf(cx.out, "%s: %8ld\n", kNodeNames[i], cx.nodeStats[i]);
  std::fputs("\nType usage statistics:\n", cx.out);
  for (int i = 0; i < tk::kCount; ++i) std::fprintf(cx.out, "%s: %8ld\n", kTypeNames[i], cx.typeStats[i]);
  std::fputs("\nInteger usage statistics:\n", cx.out);
  for (int i = 1; i <= 6; ++i) std::fprintf(cx.out, "%s: %8ld\n", kIntNames[i], cx.intStats[i]);
  std::fputs("\n\n", cx.out);
}

int irview_main(IrViewContext& cx, int argc, char** argv) {
  std::fputs("\n\nBasic Block IR Dumper\nVelmora intermediate-file viewer for the Vexa toolchain\n\n", cx.out);
  if (argc < 2) {
    print_usage(cx);
    return 1;
  }
  // Asked for the usage (the first argument is otherwise the file, so a
  // file of such a name is reached as ./--help).
  if (argc == 2) {
    const std::string a = argv[1];
    if (a == "--help" || a == "-help" || a == "-h" || a == "-?" || a == "/?") {
      print_usage(cx);
      return 0;
    }
  }
  std::string path = argv[1];
  for (int i = 2; i < argc; ++i) {
    const char* a = argv[i];
    // The test for an empty letter has to come before strchr, which would find the terminating
    // null and accept a lone "/". Only the first letter counts, so /Q and /Quarn are the same
    // option, and "-" works like "/".
    if ((a[0] != '/' && a[0] != '-') || !a[1] || !std::strchr("BEGILNQSUl", a[1])) {
      std::fprintf(cx.err, "Invalid option %s\n", a);
      print_usage(cx);
      return 1;
    }
    // Options apply from left to right, so the last of a pair wins: /E /G ends in the short form.
    switch (a[1]) {
      case 'B': cx.sourceListing = false; break;
      case 'E': cx.english = true; break;
      case 'G': cx.english = false; break;
      case 'I': cx.indent = true; break;
      case 'U': cx.indent = false; break;
      case 'L': cx.lines = true; break;
      case 'l': cx.valueNumbers = true; break;
      case 'N': cx.nextUse = true; break;
      case 'S': cx.statistics = true; break;
      case 'Q': cx.pages = true; break;
      default: break;
    }
  }
  // Declared before the reader that is built on it, so that it is destroyed after the reader.
  IrPools pools;
  IrFileReader reader(pools);
  reader.set_mark_procedures(false);
  try {
    if (!reader.open(path)) {
      // A file that is there but holds nothing is no intermediate file.
      struct stat st;
      // The message about an empty file needs a regular, readable file of size 0. An empty file
      // without read permission gets the general message instead.
      if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && ::access(path.c_str(), R_OK) == 0)
        std::fprintf(cx.err, ">>>>> Damaged file \"%s\": it is empty <<<<<\n", path.c_str());
      else std::fprintf(cx.err, ">>>>> Could not open file \"%s\" <<<<<\n", path.c_str());
      return 1;
    }
    // Blocks are printed as they are read, so whatever precedes a damaged place is still shown.
    // The block must be printed in full before the release below, since its nodes live in the
    // pools.
    while (const IrBlock* b = reader.read_ir_block()) {
      print_block(cx, b);
      // The block's nodes go; symbols and types stay for later blocks.
      pools.pool_release();
    }
  } catch (const IrReadError& e) {
    // Pushes out the buffered dump before the error is written, so that the message follows the
    // last printed block when both streams go to the same place.
    std::fflush(cx.out);
    std::fprintf(cx.err, ">>>>> Damaged file \"%s\": %s <<<<<\n", path.c_str(), e.what());
    return 1;
  } catch (const IrOutOfMemory&) {
    std::fflush(cx.out);
    std::fputs("\n\n***** Out of memory *****\n", cx.err);
    return 1;
  }
  // Reached only when the whole file was read; after a read error or lack of memory no statistics
  // are printed.
  if (cx.statistics) print_statistics(cx);
  return 0;
}

}  // namespace velmora::tools
