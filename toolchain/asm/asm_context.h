// The assembler's process-wide state: one AsmContext per run, created by the
// program's main and by each test. Every routine of the assembler takes it as
// its first argument.
//
// Layer: core (README.md).
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "arena.h"
#include "dynlib.h"
#include "name_index.h"
#include "records.h"

// Thrown by asm_exit: the run ends with `code` (the driver turns it into the
// process's exit status). Nothing below the driver calls exit() itself.
struct AsmExit {
  int code;
};

struct AsmSettings {
  bool igcase = false;
  bool list = true;
  bool initial_listing = true;
  bool listing_on = true;
  int page_width = 132;
  int page_length = 56;
  bool quiet = false;
  bool items = false;
  bool genobj = true;
  bool sdiopt = true;
  bool debug = false;
  bool listmac = true;
  bool warn = true;
  bool condlist = true;
  bool relist = false;
  std::string map_file;
  bool name = false;
  bool metrics = false;
  bool macfirst = true;
  int macro_depth_limit = 50;
  // Lines one line of the file may expand into, nested calls included: a
  // macro that calls itself twice would otherwise double its work with each
  // level of depth. And the lines all expansions of a run may make.
  int64_t macro_line_limit = 100000;
  int64_t macro_total_limit = 1000000;
  int tab_width = 4;
  char macro_delimiters[2] = {'{', '}'};
  int cpu = -1;
  std::string include_path;
  std::string program_directory;
  bool delayopt = false, stallcheck = true, hazardcheck = true, showmem = false;
};

struct SourceFile {
  std::FILE* handle = nullptr;  // unbuffered: read in blocks into `buffer`
  std::string name;
  uint16_t saved_line = 0;
  uint8_t index = 0;
  bool at_end = false;         // nothing more to read from the handle
  bool block_has_nul = false;  // the block in `buffer` holds a NUL character
  std::vector<char> buffer;    // read ahead: the unread part is [begin, end)
  size_t begin = 0, end = 0;
};

struct QueuedLine {
  int32_t call = 0;
  int32_t index = 0;
  uint16_t not_listed = 0;
  std::string text;
};

// Hooks the parser and the line-level pre-processor install. Absent hooks
// mean: every keyword is acceptable, lines are not pre-processed, and lines
// are scanned to their end without being parsed.
struct AsmHooks {
  bool (*keyword_acceptable)(AsmContext&, int code) = nullptr;
  void (*parse_line)(AsmContext&) = nullptr;
  bool (*preprocess_line)(AsmContext&) = nullptr;  // true: line consumed
  void (*finish_macro_line)(AsmContext&) = nullptr;
  // The end of assembly (object file, listing); absent: the values are
  // settled and the totals printed.
  void (*end_of_assembly)(AsmContext&) = nullptr;
};

enum class AsmPhase { Assembly, EndOfAssembly };

// State that a part of the assembler keeps per run beside the context (the
// parser's value stack, the encoder's scratch records): owned by the
// context, so it lives exactly as long as the run and costs no look-up.
struct AsmExtension {
  virtual ~AsmExtension() = default;
};

class RecordListener;   // record_list.h
struct GrammarActions;  // parser.h

struct AsmContext {
  AsmContext();
  ~AsmContext();
  AsmContext(const AsmContext&) = delete;
  AsmContext& operator=(const AsmContext&) = delete;

  AsmSettings settings;
  AsmHooks hooks;
  std::unique_ptr<AsmExtension> parser_state;
  std::unique_ptr<AsmExtension> encoder_state;
  std::unique_ptr<AsmExtension> preprocessor_state;
  std::unique_ptr<AsmExtension> layout_state;
  std::unique_ptr<AsmExtension> listing_state;
  std::unique_ptr<AsmExtension> line_memo;  // the statements' lines remembered (statement_actions.h)
  AsmPhase phase = AsmPhase::Assembly;
  std::FILE* out = stdout;  // console output of messages, banner, totals

  // Counters.
  int32_t errors = 0;
  int32_t warnings = 0;
  int32_t lines_assembled = 0;
  int32_t line_number = 0;
  int32_t include_depth = 0;
  int32_t files_opened = 0;
  int32_t current_file_index = 0;

  // Driver.
  std::string source_name;
  std::string listing_name, object_name, debug_name;
  std::string date_text, time_text;
  bool cpu_chosen() const { return settings.cpu >= 0; }

  // Messages.
  StatementRecord* message_statement = nullptr;
  int32_t last_listed_line = -1;
  std::string last_file_named;
  std::string format_buffer;
  std::string library_line;
  std::FILE* library_log = nullptr;
  // Answers the warning state for a shown number (0 report, 1 suppress,
  // 2 once, 3 error); installed by the warning directives.
  int (*warning_state)(AsmContext&, int shown, const void* rules) = nullptr;
  const void* current_warning_rules = nullptr;
  // Full path of the outside message formatter (OstraError.so beside the
  // program); empty: the assembler prints its messages in its own formats.
  std::string outside_formatter;
  // The formatter's library, loaded at the first message and kept for the
  // run, with its export (null when it could not be had): the path it was
  // asked for, so that a failed load is not tried again at every message.
  velmora::platform::DynamicLibrary outside_library;
  void* outside_entry = nullptr;
  std::string outside_loaded;
  // While set, a message is not reported but only noted in message_probe_hit
  // (the output stream's trial folding asks whether a fold would report).
  bool message_probe = false;
  bool message_probe_hit = false;
  // Grows with every message asked for, reported or suppressed.
  int64_t message_calls = 0;

  // Symbol table.
  static constexpr int kBuckets = 521;
  SymbolEntry* buckets[kBuckets] = {};
  Arena<SymbolEntry> symbol_store;
  size_t symbols_added = 0;  // entries chained into the buckets so far
  // The entries in the order for_each_symbol visits them, as the buckets
  // stood when `walk_order_of` entries had been added.
  std::vector<SymbolEntry*> walk_order;
  size_t walk_order_of = 0;
  NameIndex by_name;  // newest entry of a name
  int32_t symbol_counter = 1;
  std::vector<SymbolEntry*> pending_labels;
  std::vector<SymbolEntry*> retire_queue;
  bool globals = false;
  SymbolEntry* current_frame = nullptr;
  bool string_equates = false;
  // Lengths (1..63) and first characters of the string equates' names:
  // lines without a possible match skip the substitution pass.
  uint64_t string_equate_lengths = 0;
  uint8_t string_equate_initial[256] = {};
  // The initials with bit 5 set (a letter's two cases alike), each spread
  // over the eight bytes of a word, while there are at most four of them
  // (-1: more).
  uint64_t string_equate_initial_words[4] = {};
  int string_equate_initial_word_count = 0;
  // Bits set by the keywords' name hashes: a name whose bit is clear is no
  // keyword in any letter case.
  uint64_t keyword_filter[1024] = {};
  std::string fold_upper_buffer, fold_lower_buffer;
  std::string escape_buffer;  // result of decode_escapes

  // Address spaces, segments and statement records.
  SymbolEntry* default_space = nullptr;
  SymbolEntry* current_segment = nullptr;
  std::vector<SymbolEntry*> spaces;    // in creation order
  std::vector<SymbolEntry*> segments;  // in creation order
  int32_t segment_counter = 1;
  int32_t space_counter = 1;
  std::vector<SymbolEntry*> segment_stack;
  bool org_counter_seeded = false;
  uint32_t org_counter = 0;
  Arena<StatementRecord, 512> statement_store;
  StatementRecord* first_statement = nullptr;
  StatementRecord* last_statement = nullptr;
  StatementRecord* current_statement = nullptr;  // end-of-assembly evaluation
  RecordListener* record_listener = nullptr;     // hears of every record made (record_list.h)
  ExprRef start_address;                         // named by END (none: no operand)
  int32_t start_line = 0;                        // the END line, for messages
  bool in_struct = false;                        // set by the structure code
  bool in_union = false;
  int32_t padbranch_mode = 0;
  bool adl = false;

  // Items and data.
  std::vector<ItemField> statement_fields;
  // Shared constant value nodes, by a hash of the value (shared_const):
  // tokens and settled fields of the same value hold one node. A field's
  // value is often an operation code with its byte operand merged in: room
  // for thousands keeps most of a program's values made once.
  ExprRef settled_constants[4096];
  // Plans of the statement layouts met last, by a hash of the layout
  // (settle_fields); sized on first use.
  std::vector<SettlePlan> settle_plans;
  const void* (*instruction_entry)(AsmContext&, int number) = nullptr;
  int32_t current_instruction = -1;
  int32_t operand_number = 1;
  bool reencoding = false;
  std::vector<DataEntry> data_list;
  std::vector<MetricEntry> metrics;
  std::string module_source_name;
  ExprRef scratch;
  int eval_depth = 0;  // guards equate chains that lead back to themselves

  // Source files and line input.
  std::vector<std::unique_ptr<SourceFile>> files;  // the open files, innermost last
  std::string include_names[21];                   // by file number 1..20
  std::string line;                                // current logical line, ends in "\r\n"
  std::deque<QueuedLine> macro_queue;
  std::unique_ptr<QueuedLine> current_macro_line;
  bool preprocessing = false;
  bool first_pass = true;

  // Scanner.
  size_t scan_pos = 0;
  size_t token_start = 0;
  int32_t token = 0;
  TokenValue token_value;
  // Cleared when the scanner reads a token of the line that is not a
  // keyword, a register, an integer or plain punctuation (a name, "$",
  // a string, a floating constant): the line's meaning then depends on more
  // than its text. Set again by whoever wants to know, before the line.
  bool line_plain = true;
  // While set, the integers of the line that start at these places (in the
  // order of the places) are read as references to the names beside them,
  // instead of as their values: the line's statements are then made of the
  // line's shape, whatever its numbers (statement_actions.h).
  // The names of the line that start at `name_at` are read as the entries
  // `name_stand_ins` the same way; without stand-ins they are read as
  // written, and keep the line plain.
  struct LiteralStandIns {
    const size_t* at = nullptr;
    SymbolEntry* const* names = nullptr;
    int count = 0;
    mutable int read = 0;  // the integers read so far
    const size_t* name_at = nullptr;
    SymbolEntry* const* name_stand_ins = nullptr;
    int name_count = 0;
    mutable int names_read = 0;  // the names read as stand-ins so far
  };
  const LiteralStandIns* literal_stand_ins = nullptr;
  // The parser's own scans leave a name's text in the line: while this view
  // is set it is the current token's text, and token_value.text is not.
  std::string_view token_text_view;
  char token_text_keep[32] = {};  // holds a viewed text past its line
  struct PushedToken {
    int32_t code;
    TokenValue value;
    bool has_value;
  };
  PushedToken pushed[2];
  int pushed_count = 0;
  int32_t local_label_counter = 0;
  char local_label_char = '$';
  bool hex_identifiers = true;
  bool keywords_installed = false;
  // The last name the line pre-scan read and looked up, so that the scanner
  // need not read and look it up again: its text, its lexeme, its hash and
  // the newest entry of its name as written (when looked up, at the name
  // index's `generation`).
  struct NameNote {
    char text[16] = {};
    uint8_t len = 0;  // 0: no note
    bool hex_identifiers = false;
    bool has_entry = false;
    int32_t cls = 0, code = 0;
    uint64_t hash = 0;
    SymbolEntry* entry = nullptr;
    uint64_t generation = 0;
  };
  NameNote name_note;
  // The grammar's actions, by rule, that the parser calls (parser.h).
  const GrammarActions* grammar_actions = nullptr;
  // Resolves a name through the WITH scopes of the structure code.
  SymbolEntry* (*with_resolve)(AsmContext&, std::string_view name) = nullptr;
};
