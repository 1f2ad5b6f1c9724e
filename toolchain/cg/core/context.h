// The code generator vexacg: the one context of a run and the routines of
// its core.
//
// vexacg, the compiler's third pass, turns an intermediate file (.ir2) into
// an assembly module (.src) for vexaasm. Everything a run knows lives in
// CgContext, created by main; every routine takes it first. The core holds
// program control, pass options and "Vexa.ini", diagnostics, the operand
// utilities, the module start-up and section writer, the directive writer
// EMIT, sections and static data, debug records, the constant evaluator and
// the text of instructions. Function bodies (code selection, the machine
// description, optimisation and allocation) come through CgServices.
//
// A run ends by throwing CgExit with its status (-1 for a failure); main
// turns it into the process's exit status.
#pragma once
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "cgtypes.h"
#include "layout.h"
#include "module.h"
#include "pools.h"
#include "reader.h"
#include "services.h"

namespace velmora::cg {

inline constexpr const char* kProduct = "Tarvane Vexa ANSI C Compiler";
inline constexpr const char* kRelease = "3.4";

// Ends the run with a status (-1 a failure, 1 a bad model or const argument,
// 3 a bad string-table size).
struct CgExit {
  int status;
};

// Numbers of the configuration keys the code generator reads.
namespace key {
enum : int {
  ProcessorFamily = 1,
  MemoryModel = 3,
  AllocateConstsInRAM = 4,
  BackwardCompatibleBitfields = 6,
  AUsSizedByType = 7,
  BitfieldsOverlapAUs = 8,
  NewAUatTypeChange = 9,
  BitfieldsPackL2R = 10,
  CharSize = 13,
  ShortSize = 14,
  IntSize = 15,
  LongSize = 16,
  FloatSize = 17,
  DoubleSize = 18,
  PointerSize = 20,
  NearPointerSize = 21,
  FarPointerSize = 22,
  Bank0PointerSize = 23,
  Bank1PointerSize = 24,
  FunctionPointerSize = 25,
  BitfieldSize = 26,
  CharAlignment = 27,
  IntAlignment = 29,
  FunctionPointerAlignment = 39,
  ReduceOptimization = 47,
  OptimizeForSize = 49,
  DebugInfo = 66,
  InstructionScheduling = 73,
  Starchaining = 74,
};
inline constexpr int kCount = 79;
}  // namespace key

struct ConfigKey {
  int number;
  const char* name;
  int32_t defaultValue;
};
const ConfigKey* config_key_table(size_t* count);
// The number of the fixed register of that name (A, BC, IYL ...); -1 for none.
int fixed_register_number(std::string_view name);

// A run-time routine with its register contract (runtime.tab): the fixed
// registers it reads and writes, as blank-separated names, and the call
// flag, set only for __indcall.
struct RuntimeRoutine {
  const char* name;
  const char* reads;
  const char* writes;
  int flag;
};
// The run-time routines in table order.
const RuntimeRoutine* runtime_routine_table(size_t* count);
// Fills a register bit set (register n at bit 7 - n mod 8 of byte n div 8)
// with the fixed registers a contract text names; false when a name is no
// fixed register.
bool register_set_of_names(const char* names, uint8_t set[7]);

// Switches the pass options set.
struct CgSwitches {
  int32_t pageSize = 4096;
  int32_t listInc = 0;
  int32_t noOpt = 0;
  int32_t optSize = 0;
  int32_t optSpeed = 1;
  int32_t speedAsked = 0;  // -optspeed given, not only the default
  int32_t optLink = 0;
  int32_t intSrc = 1;
  std::string tempFolder;  // empty: none; else ends in '/'
  int32_t debug = 0;
  int32_t trace = 0;  // the phase and transfer traces on the console
  int32_t watch = 0;
  int32_t model = 0;
  int32_t constInRam = 0;
  int32_t fastCalls = 0;
  int32_t globalOpt = 0;
  int32_t interproc = 0;
  int32_t modSect = 0;
  int32_t padBranch = 0;
  int32_t warnings = 1;
};

// The message-control list: levels of (number, state) entries.
struct MessageControl {
  enum State : int32_t { Enabled = 0, Disabled = 1, Once = 2, Error = 4 };
  struct Entry {
    Entry* next;
    int32_t number;
    int32_t state;
  };
  struct Level {
    Level* older;
    Entry* entries;
    int32_t pushed;
  };
  Level* current = nullptr;
  std::vector<std::unique_ptr<Entry>> entryStore;
  std::vector<std::unique_ptr<Level>> levelStore;
};
void message_control_add(MessageControl& mc, int32_t state, int32_t number);
void message_control_push(MessageControl& mc);
int message_control_pop(MessageControl& mc);
int32_t message_control_lookup(MessageControl& mc, int32_t number);

struct SpaceEntry {
  std::string name;  // the section's segment name
  int kind;
  std::string space;  // ROM, RAM, ...
  int16_t unitBits;
  int16_t pointerBits;
  int16_t restart;
};

struct Section {
  CgInstr* first = nullptr;
  CgInstr* last = nullptr;
  int32_t location = 0;
};

struct ImportEntry {
  bool referenced = false;
  uint8_t section = 0;
  bool suppressed = false;
  std::string name;
};

struct SourceFile {
  std::string name;
  std::FILE* handle = nullptr;
  int32_t savedLine = 0;
};

// One argument of EMIT, checked against the directive's kind.
struct EmitArg {
  std::variant<int64_t, std::string, SoftFloat, std::string_view, const CgOperand*, CgRegister*> v;
  EmitArg(int v) : v(int64_t(v)) {}
  EmitArg(long v) : v(int64_t(v)) {}
  EmitArg(long long v) : v(int64_t(v)) {}
  EmitArg(unsigned v) : v(int64_t(v)) {}
  EmitArg(const char* s) : v(std::string(s ? s : "")) {}
  EmitArg(std::string s) : v(std::move(s)) {}
  EmitArg(SoftFloat f) : v(f) {}
  // A byte string (kinds 5 and 13): the bytes, with their count.
  static EmitArg bytes(std::string_view b) {
    EmitArg a(0);
    a.v = b;
    return a;
  }
  EmitArg(const CgOperand* o) : v(o) {}
  EmitArg(CgRegister* r) : v(r) {}
};

struct CgContext {
  explicit CgContext(std::FILE* console = stdout);
  ~CgContext();
  CgContext(const CgContext&) = delete;
  CgContext& operator=(const CgContext&) = delete;

  std::FILE* console;  // messages
  CgServices* services;
  CgTranslator* translator = nullptr;

  // --- program control
  int32_t errors = 0;
  int32_t warnings = 0;
  std::FILE* out = nullptr;
  std::string outName;
  std::string irName;
  std::string irPath;
  std::string optionText;
  std::string programDir;

  // --- options and configuration
  int32_t keys[key::kCount + 1] = {};
  CgSwitches sw;
  ir::TargetSettings target;  // the type-size keys, refreshed as they change
  ir::TypeLayout layout{target};
  void refresh_target();

  // --- diagnostics: the current source position
  MessageControl messages;
  int32_t line = 0;
  const char* file = nullptr;

  // --- the intermediate file
  ir::IrPools pools;
  std::unique_ptr<ir::IrFileReader> reader;

  // --- built-in types, prototype nodes, shared operands
  IrType *bit_type = nullptr, *int8_type = nullptr, *uint8_type = nullptr, *int16_type = nullptr,
         *uint16_type = nullptr, *int24_type = nullptr, *uint24_type = nullptr, *int32_type = nullptr,
         *uint32_type = nullptr, *char_pointer_type = nullptr, *uint16_pointer_type = nullptr,
         *near_pointer_type = nullptr, *far_pointer_type = nullptr, *const_pointer_type = nullptr,
         *bank0_pointer_type = nullptr, *bank1_pointer_type = nullptr, *float_type = nullptr, *double_type = nullptr,
         *array_type = nullptr;
  IrNode* ref_node = nullptr;
  IrNode* begin_node = nullptr;
  SoftFloat float_max{}, float_min{};
  CgOperand placeholder_label_operand{};
  CgRegister registers[kFixedRegisters]{};
  CgOperand registerOperands[kFixedRegisters]{};
  std::vector<CgOperand*> runtimeRoutines;
  // Optimising for size, per run-time routine of the module: whether it has
  // been called (so it is linked in), and the bytes its inline forms have
  // cost so far beyond the calls they stand for.
  std::vector<std::pair<std::string, int32_t>> inlineSpent;
  std::vector<std::string> routinesCalled;
  // Optimising for size the choice between a routine and its inline forms
  // is made once for the whole module: a first, silent run through the
  // module (sizeRehearsal set, its output thrown away) tallies per routine
  // module the inline forms' extra bytes and whether some sequence calls it
  // anyway; planInlineForms, set by the program, makes that run when the
  // first choice comes up. Without it the choice is made as the uses come.
  struct InlineTally {
    std::string module;
    int32_t extra = 0;    // the bytes of every inline form beyond its call
    bool called = false;  // a sequence with no inline form calls it
  };
  bool sizeRehearsal = false;
  std::vector<InlineTally> inlineTallies;
  std::vector<InlineTally> (*planInlineForms)(int argc, char** argv) = nullptr;
  int planArgc = 0;
  char** planArgv = nullptr;
  bool inlinePlanned = false;
  std::vector<InlineTally> inlinePlan;
  uint8_t used_registers[7] = {};
  // The function being generated, as its optimisation and allocation phases
  // read it: the frame size (the negative offset below IX at which its
  // locals end; colouring and the call-save pass lower it) and its result
  // type (null or void for none).
  int32_t frameSize = 0;
  IrType* functionResultType = nullptr;
  // The frame bytes (offsets from IX) that belong to no object: the rest of
  // a parameter's 3-byte stack word and the byte above a 16-bit local.
  // A 16-bit store may write a whole register pair where the byte after it
  // is one of these.
  std::vector<int32_t> framePadding;
  bool frame_padding_at(int32_t offset) const {
    return std::find(framePadding.begin(), framePadding.end(), offset) != framePadding.end();
  }
  // The frame bytes [first, second) of the volatile locals and parameters:
  // every access to them is made as written.
  std::vector<std::pair<int32_t, int32_t>> frameVolatile;
  bool frame_volatile_within(int32_t from, int32_t to) const {
    for (const auto& [first, end] : frameVolatile)
      if (from < end && first < to) return true;
    return false;
  }

  // --- module names and source interleave
  std::string moduleName;
  std::string codeSegment;
  int32_t curFileIndex = -1;
  int32_t curLine = -1;
  std::vector<SourceFile> files;
  std::string lastFileSeen;
  int32_t lastFileIndex = -1;

  // --- sections, directives, imports and exports
  SpaceEntry spaces[kSpaces];
  Section sections[kSpaces];
  // The line that opens each section, made again after every function and
  // every object at file scope, when the one before has been written or
  // dropped: one record per section serves them all, where a new one each
  // time would stay in the pool below the next function's mark for the
  // rest of the module.
  CgInstr sectionStarts[kSpaces]{};
  std::string sectionStartTexts[kSpaces];
  int current = 0;
  int lastWritten = -1;
  std::list<ImportEntry> imports;   // the front is the newest
  std::deque<std::string> exports;  // the back is the newest
  // The same names, found without a walk of the lists: a module of many
  // functions exports each and would otherwise compare every name with all
  // those before it.
  std::unordered_map<std::string, std::list<ImportEntry>::iterator> importIndex;
  std::unordered_set<std::string_view> exportNames;  // the texts of `exports`
  ImportEntry* find_import_entry(const char* name) {
    auto it = importIndex.find(name);
    return it == importIndex.end() ? nullptr : &*it->second;
  }
  int32_t labelCounter = 0;
  std::vector<IrSymbol*> asmLabels;

  // --- static data being written
  struct InitState {
    int section = 0;
    int32_t unitBits = 8;
    const IrNode* nesting[49] = {};
    int32_t depth = 0;
    uint32_t pendingOffset = 0xFFFFFFFFu;
    int32_t unitWidth = 0;
    uint32_t accumulator = 0;
    CgOperand result{};
    // The run of packed integers the cursor stands at (ir::IrIntegerRun):
    // the index of its next element, and a node and datum that stand for
    // that element.
    const IrNode* runNode = nullptr;
    uint32_t runIndex = 0;
    IrNode runElement{};
    ir::IrDatum runDatum{};
  } init;

  // --- debug records
  int32_t lastLine = -1;
  int32_t startLine = -1;
  int32_t scopeLevel = 0;
  const char* functionName = nullptr;

  // --- declarations at file scope (until code selection reads functions)
  int32_t localStaticCounter = 0;
  std::vector<IrSymbol*> staticVariables;
  std::vector<IrSymbol*> functionVariables;
};

// ---------------------------------------------------------------- control
// The whole run; answers the exit status (0 to 255).
int cg_main(CgContext& cx, int argc, char** argv);
[[noreturn]] void cg_exit(CgContext& cx, int status);
// The folder of the running program, where "Vexa.ini" is looked for.
std::string exe_directory();
// Opens the output file (cx.outName) unless cx.out is set; a failure is
// fatal. The start-up calls it once the input is open.
void open_output(CgContext& cx);
// The interrupt handler's files: set when each is opened.
void set_interrupt_files(const std::string& output, const std::string& intermediate);
void install_interrupt_handler();

// ---------------------------------------------------------------- options
void load_config_defaults(CgContext& cx);
// Reads "Vexa.ini" into the keys: 0, or the bits 2 (a bad line) and 4 (an
// unknown key); -2 when the file cannot be opened.
int read_config_file(CgContext& cx, const std::string& path);
// Applies one option; with optionText, appends its display form.
void cg_pass_option(CgContext& cx, int id, const std::string& value, std::string* optionText);
void apply_option_list(CgContext& cx, std::string_view list, std::string* optionText);
// Reads a number as C reads one: decimal, 0x hexadecimal, 0 octal; 0 when none.
int32_t c_number(std::string_view text);

// ---------------------------------------------------------------- diagnostics
void diagnostic(CgContext& cx, int number, int severity, ...);
[[noreturn]] void internal_error(CgContext& cx, int module, int check);

// ---------------------------------------------------------------- operands
CgOperand* new_operand(CgContext& cx, uint32_t mode);
void make_int_immediate(CgContext& cx, CgOperand& op, int32_t n);
void make_float_immediate(CgContext& cx, CgOperand& op, const char* text);
void make_local_label(CgContext& cx, CgOperand& op);
void make_case_entry(CgContext& cx, CgOperand& result, const CgOperand& value, const CgOperand& label);
ImportEntry* find_import(CgContext& cx, const CgOperand& op);
int is_power_of_two_immediate(const CgOperand& op, int low, int high);
int is_volatile_operand(const CgOperandImage& op);
// Whether a type is volatile, or an array of volatile elements.
bool is_volatile_type(IrType* t);
// Whether the module's 16-bit variable s has a third byte above it, which
// a store of a whole register pair may overwrite (data.cpp).
bool padded_word(const CgContext& cx, const IrSymbol* s);
// is_volatile_operand, and for an access at IX+d one that may meet a
// volatile object of the frame (three bytes from d).
bool is_volatile_memory(const CgContext& cx, const CgOperandImage& op);
void strip_volatile(CgContext& cx, CgOperand& op);
int same_operand(const CgOperand& a, const CgOperand& b);
// A pseudo register's number: it follows the registers of every class
// before its own (the class keeps where its own begin).
inline int pseudo_register_number(const CgRegister* r) { return r->pclass->first + r->index; }
inline int register_number(const CgRegister* r) {
  if (!r) return 0;
  if (r->kind != 3 || !r->pclass) return r->number;
  return pseudo_register_number(r);
}
// The built-in signed integer type of the smallest width that holds n.
IrType* int_type_for(CgContext& cx, int64_t n);

// ---------------------------------------------------------------- operand text
char* operand_text(const CgOperandImage* op, char* buffer);
namespace text {
char* register_name(char* b, const CgOperandImage* op);
char* register_indirect(char* b, const CgOperandImage* op);
char* immediate(char* b, const CgOperandImage* op);
char* register_plus(char* b, const CgOperandImage* op);
char* indexed_ix(char* b, const CgOperandImage* op);
char* indexed_iy(char* b, const CgOperandImage* op);
char* address(char* b, const CgOperandImage* op);
char* memory(char* b, const CgOperandImage* op);
char* condition(char* b, const CgOperandImage* op);
char* alternate_pair(char* b, const CgOperandImage* op);
// The fixed names: the register (or its indirect form) whatever the operand.
OperandTextRoutine fixed_register(int number);
OperandTextRoutine fixed_indirect(int number);
}  // namespace text
char* format_operand(char* buffer, const CgInstrForm* form, int position, const CgOperandImage* op);
void print_instr(CgContext& cx, std::FILE* file, const CgInstr* entry);
// A machine instruction's operands as the assembly output writes them,
// separated by commas.
std::string operands_text(const CgInstr* entry);
// The mnemonic, a tab and the operands: the instruction as the assembler
// reads it, without a comment.
std::string instruction_text(const CgInstr* entry);

// ---------------------------------------------------------------- IR queries
IrType* value_type(const CgOperand& op);
int is_const_operand(const CgOperand& op);
int is_address_operand(const CgOperand& op);
// An integer immediate (not a float, not a symbol's address), and one of the value n.
int is_integer_immediate(const CgOperand& op);
int is_immediate_value(const CgOperand& op, int32_t n);
int is_float_immediate(const CgOperand& op);
int is_float_immediate_value(const CgOperand& op, const char* text);
int is_bitfield_operand(const CgOperand& op);
int is_member_offset(const CgOperand& op);
int is_constant_relation(const CgOperand& op);
int is_jump_relation(const CgOperand& op);
int pred_true(const CgOperand& op);
int is_array_type(const CgOperand& op);
int is_pointer_type(const CgOperand& op);
int is_record_type(const CgOperand& op);
int is_aggregate_type(const CgOperand& op);
int is_void_qualified(const CgOperand& op);
int is_const_target(const CgOperand& op);
int is_bit_type(const CgOperand& op);
int is_int8_type(const CgOperand& op);
int is_int16_type(const CgOperand& op);
int is_int24_type(const CgOperand& op);
int is_int32_type(const CgOperand& op);
int is_signed_type(const CgOperand& op);
int is_float_type(const CgOperand& op);
int is_double_type(const CgOperand& op);
int is_fixed_or_float_immediate(const CgOperand& op);
int is_near_space(const CgOperand& op);
int is_far_space(const CgOperand& op);
int is_bank0_space(const CgOperand& op);
int is_bank1_space(const CgOperand& op);
int is_rom_space(const CgOperand& op);
int is_near_or_bank0_space(const CgOperand& op);
int is_bank1_object(const CgOperand& op);
int is_far_access(const CgContext& cx, const CgOperand& op);
int is_near_access(const CgContext& cx, const CgOperand& op);
int uses_stack_arguments(const CgContext& cx, const IrSymbol* symbol);
// Whether calls of the procedure pass arguments in registers: all calls
// with -fastcall, or one only its own module calls.
bool takes_register_arguments(const CgContext& cx, const IrSymbol* procedure);
int is_reserved_register(const CgContext& cx, int number);
// An operand whose type is t, for the queries.
CgOperand typed_operand(IrType* t);

// ---------------------------------------------------------------- start-up and sections
// True when the file held no block and the module was ended at once.
bool cg_startup(CgContext& cx);
// The built-in types, prototype nodes and float limits (part of the start-up).
void make_builtin_types(CgContext& cx);
// The fixed registers' operands and the run-time routines' operands, each
// routine imported (part of the start-up).
void make_fixed_operands(CgContext& cx);
void flush_section(CgContext& cx, int section);
std::string relativize_path(const std::string& folder, const std::string& path);
void enter_all_sections(CgContext& cx);
void flush_all_sections(CgContext& cx);

// ---------------------------------------------------------------- inline assembly
void emit_asm_text(CgContext& cx, const char* text);
IrSymbol* asm_label_symbol(CgContext& cx, std::string_view name);
int parse_asm_instruction(CgContext& cx, CgInstr* line);
std::string expand_asm_text(CgContext& cx, const char* text);
IrSymbol* find_asm_variable(CgContext& cx, const std::string& name);

// ---------------------------------------------------------------- directives
const DirectiveEntry* find_directive(CgContext& cx, std::string_view name);
void EMIT(CgContext& cx, std::string_view name, std::initializer_list<EmitArg> args = {});
// EMIT of a one-line directive (no string, import or export) into a record
// the caller keeps, its text in `text`: both must outlive the line, which
// is appended to the current section like any other.
void emit_kept_line(CgContext& cx, CgInstr& line, std::string& text, std::string_view name,
                    std::initializer_list<EmitArg> args = {});
// Formats one directive (not the string kinds) into text; the units it counts.
int format_directive(CgContext& cx, std::string& text, const DirectiveEntry* entry, const std::vector<EmitArg>& args,
                     size_t& cursor);
void emit_module_end(CgContext& cx);
// Lines of one number each (directives of kind 8, as ".DEFINE_BYTE"),
// written as EMIT writes them one by one but kept a few hundred to a
// record: a table of a million numbers then takes the bytes of its text,
// not a record and a copy of its text per number. The lines go to the
// current section when another section is asked for and at flush().
class NumberLines {
 public:
  explicit NumberLines(CgContext& cx) : cx_(cx) {}
  ~NumberLines() = default;
  NumberLines(const NumberLines&) = delete;
  NumberLines& operator=(const NumberLines&) = delete;
  // EMIT(cx, directive, {value}), the name spelled as the table spells it.
  void add(std::string_view directive, int64_t value);
  void flush();

 private:
  CgContext& cx_;
  std::string text_;
  int section_ = -1;
  int32_t location_ = 0;
  const DirectiveEntry* first_ = nullptr;
  std::string_view lastName_;
  const DirectiveEntry* lastEntry_ = nullptr;
  size_t prefix_ = std::string::npos;  // the last entry's template is its first prefix_ characters and one number
};
// The index of the current source file in the file table, which EMIT and the
// machine instructions share; a file it has not seen is added. -1 when the
// table is full and the file is new.
inline constexpr size_t kMaxSourceFiles = 200;
int32_t source_file_index(CgContext& cx);
// Appends a line (a directive or an instruction) to the current section,
// with the current source line.
void append_line(CgContext& cx, CgInstr* line);
// The longest line written for a string before it is split: the assembler
// reads lines of up to 4092 characters.
inline constexpr size_t kMaxStringLine = 4000;

// ---------------------------------------------------------------- sections and data
int select_space(CgContext& cx, int kind);
int find_space(const CgContext& cx, int kind);
int current_section_kind(const CgContext& cx);
void choose_data_section(CgContext& cx, IrType* type);
void emit_data_object(CgContext& cx, IrSymbol* symbol, const IrNode* initialiser);
void emit_initializer_value(CgContext& cx, IrType* type, const IrNode*& cursor, int32_t& total);
int next_initializer(CgContext& cx, const IrNode*& cursor, CgOperand& result, int mode);
void emit_bit_unit(CgContext& cx, int32_t width, uint32_t bits);
// The module tag of placed data: from the output file's name.
std::string module_tag(const std::string& outputName);

// ---------------------------------------------------------------- debug records
void gen_line_number(CgContext& cx, int32_t line);
void gen_begfunc_record(CgContext& cx, IrSymbol* function);
void gen_endfunc_record(CgContext& cx);
void gen_symbol_records(CgContext& cx, IrSymbol* symbol);
int32_t type_code(CgContext& cx, int32_t code, IrType* type, int level);
void gen_member_records(CgContext& cx, IrType* fields, int scl);

// ---------------------------------------------------------------- constant evaluator
enum EvalMode { kEvalFloat = 5, kEvalInteger = 6, kEvalAddress = 8 };
int EVALEXP(CgContext& cx, const IrNode* node, int mode, CgOperand& result);

// ---------------------------------------------------------------- the module without functions
// Reads every block and handles its declarations and options; a procedure
// or a statement is an internal error until code selection reads them.
void translate_declarations(CgContext& cx);
// A declaration as the file scope writes it: assembler names, imports,
// exports, static data. Answers the symbol when it is a procedure or a
// frame variable, which code selection goes on with; null when done.
IrSymbol* handle_declaration(CgContext& cx, const IrNode* node);

}  // namespace velmora::cg
