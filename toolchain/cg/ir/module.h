// A whole intermediate module in memory: built by a pass, or read from a
// file, and written out.
//
// Building and writing a module (what the front end and the optimiser do):
//
//   IrModule m("fib.c");                       // the main source file
//   IrType* int24 = m.integer_type(-8388608, 8388607);
//   IrSymbol* x = m.variable("x", int24, vf::EXPORT);
//   IrBlock* b = m.add_block();
//   m.declare(b, x, "fib.c", 1, m.int_datum(42));   // int x = 42;
//   m.add_statement(b, nk::ASSIGN, {m.ident(x), m.node(nk::ADD, {m.ident(x), m.int_datum(1)})},
//                   "fib.c", 2);
//   std::string error;
//   if (!write_ir_file(m, "fib.ir1", &error)) ...
//
// Records are plain structs (ir.h); the helpers fill the fields that keep a
// module readable (lengths, counts, flags); anything else may be set on the
// records directly. Types are written as trees wherever they are used, so
// one IrType may serve many places; a record type is best reached through a
// FORWARD_REF to its tag symbol, declared once. A symbol must be declared
// before any node or type names it, except through a FORWARD_REF.
//
// The writer lays the file out in the order the reader consumes it: header,
// blocks with their statements and everything hanging from them, then the
// string table (the main source file's name first, then every text in order
// of first use). A file it wrote, read and written again, is byte-identical.
//
// Build: link the CMake target velmora_ir.
#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ir.h"
#include "pools.h"

namespace velmora::ir {

class IrModule {
 public:
  explicit IrModule(std::string_view sourceName = "");
  ~IrModule();
  IrModule(const IrModule&) = delete;
  IrModule& operator=(const IrModule&) = delete;

  IrPools& pools() { return *pools_; }
  // The pool blocks, statements and expression nodes (with their data) come
  // from, and the one symbols come from; types always come from the main
  // pool. A builder that writes its module a piece at a time puts the code
  // (and the symbols only that code names) in the reader pool and releases
  // it once the piece is written (IrStreamWriter).
  void set_code_pool(IrPool pool) { codePool_ = pool; }
  void set_symbol_pool(IrPool pool) { symbolPool_ = pool; }
  const char* source_name() const { return sourceName_; }
  void set_source_name(std::string_view name) { sourceName_ = text(name); }

  // The blocks in file order.
  std::vector<IrBlock*> blocks;

  // A copy of the bytes that lives as long as the module, with a NUL after.
  const char* text(std::string_view bytes);

  // --- blocks and statements
  // A new block at the end; its number is its index.
  IrBlock* add_block(int32_t level = 0);
  // A statement at the end of the block; children are read by count.
  IrNode* add_statement(IrBlock* block, int32_t nodeClass, std::initializer_list<IrNode*> children,
                        std::string_view file, int32_t line);
  // DECLARATION of a symbol; a variable's initialiser sets its INITIALISED flag.
  IrNode* declare(IrBlock* block, IrSymbol* symbol, std::string_view file, int32_t line, IrNode* initialiser = nullptr);
  IrNode* define_label(IrBlock* block, IrSymbol* label, std::string_view file, int32_t line);

  // --- expression nodes
  IrNode* node(int32_t nodeClass, std::initializer_list<IrNode*> children = {});
  IrNode* int_datum(int32_t value);
  IrNode* float_datum(SoftFloat value);
  IrNode* ident(IrSymbol* symbol);
  IrNode* type_datum(IrType* type);
  // A string constant of a string kind; a wide kind takes two bytes per
  // character, low byte first.
  IrNode* string_datum(int32_t datumKind, std::string_view bytes);
  IrNode* convert(IrType* to, IrNode* value);
  IrNode* size_of(IrType* type);
  // A LIST of elements (an initialiser); elements may be LISTs themselves.
  IrNode* list(const std::vector<IrNode*>& elements);
  IrNode* link(IrNode* first, IrNode* second);

  // --- symbols (each with the record length of its kind)
  IrSymbol* symbol(int32_t symbolKind, std::string_view name);
  IrSymbol* variable(std::string_view name, IrType* type, uint32_t flags = 0);
  IrSymbol* procedure(std::string_view name, IrType* resultType, uint32_t flags = 0);
  IrSymbol* label(std::string_view name, uint32_t flags = 0);
  IrSymbol* member(std::string_view name, IrType* type);
  IrSymbol* type_name(std::string_view name, IrType* type);

  // --- types
  IrType* type(int32_t typeKind);
  IrType* integer_type(int32_t low, int32_t high);
  IrType* character_type() { return type(tk::CHARACTER); }
  IrType* boolean_type() { return type(tk::BOOLEAN); }
  IrType* void_type() { return type(tk::VVOID); }
  IrType* float_type(int32_t digits, SoftFloat largest, SoftFloat smallest);
  IrType* fixed_type(SoftFloat delta, int32_t low, int32_t high);
  IrType* pointer_to(IrType* target);
  IrType* array_of(IrType* element, int32_t low, int32_t high);
  IrType* bit_vector(int32_t bits, IrType* base);
  IrType* qualified(uint32_t attribute, IrType* base, uint32_t value = 0);
  IrType* function_type(IrType* result, int argumentCount = 0, bool varArgs = false);
  // A RECORD whose fields are the members in order (a PRODUCT chain of
  // FIELDs); tag is the type symbol naming it, if any.
  IrType* record_type(const std::vector<IrSymbol*>& members, bool isUnion = false, IrSymbol* tag = nullptr);
  IrType* forward_ref(IrSymbol* declaration);
  IrType* argument(IrSymbol* parameter, IrType* type);

 private:
  // The file name of the statements, kept once while it stays the same.
  const char* statement_file(std::string_view file);

  std::unique_ptr<IrPools> pools_;
  const char* sourceName_;
  std::string lastFile_;
  const char* lastFileText_ = nullptr;
  IrPool codePool_ = IrPool::Main;
  IrPool symbolPool_ = IrPool::Main;

  friend std::unique_ptr<IrModule> read_ir_module(const std::string&, std::string*, int);
};

// The record length (memory size) a symbol of the kind has.
uint8_t symbol_length_for_kind(int32_t symbolKind);

// The module as file bytes. Throws std::invalid_argument when the module
// could not be read back as it stands (a missing type or child, a symbol
// named before it is declared, nesting deeper than the reader takes).
std::string write_ir(const IrModule& module);
// Writes the file (through a temporary file renamed over it). False with
// the reason in error when the module is not writable or the file fails.
bool write_ir_file(const IrModule& module, const std::string& path, std::string* error = nullptr);

class IrWriter;

// Writes an intermediate file while its module is being built, so that a
// builder need not hold the whole module: the blocks handed over go to the
// file (through a temporary beside it) in the order given, numbered as they
// stand, and may be released once written; the symbol patches, the string
// table and the header follow at finish(). The bytes are those write_ir
// makes of a module holding the same blocks.
//
//   IrStreamWriter w(m.source_name());
//   if (!w.open("fib.ir1", &error)) ...
//   w.write_blocks(finishedBlocks);     // as often as pieces are done
//   if (!w.finish(&error)) ...
//
// write_blocks throws std::invalid_argument as write_ir does; the file is
// then not made. Without finish() (a failed run) nothing is left behind.
class IrStreamWriter {
 public:
  explicit IrStreamWriter(std::string_view sourceName);
  ~IrStreamWriter();
  IrStreamWriter(const IrStreamWriter&) = delete;
  IrStreamWriter& operator=(const IrStreamWriter&) = delete;

  // False with the reason in error when the file cannot be made.
  bool open(const std::string& path, std::string* error = nullptr);
  void write_blocks(const std::vector<IrBlock*>& blocks);
  // The elements of a LIST (child[0] set when count > 0) are made while it
  // is written, element(i) for each, and need not exist before: a long
  // initialiser is never held whole. The node element(i) answers is written
  // before element(i + 1) is asked for, so one node may serve them all. A
  // registration the next write_blocks does not use is dropped.
  void stream_list(const IrNode* list, size_t count, std::function<const IrNode*(size_t)> element);
  // Symbols written before that nothing written later names (a finished
  // function's parameters, labels and locals): their offsets are dropped.
  void forget(const std::vector<IrSymbol*>& symbols);
  // Completes the file and puts it in place; false with the reason in error.
  bool finish(std::string* error = nullptr);

 private:
  void abandon();

  std::string sourceName_;
  std::unique_ptr<IrWriter> writer_;
  std::string path_, target_, temporary_;
  int fd_ = -1;
};

// Reads every block of a file into a module. Null with the reason in error
// when the file cannot be opened or is damaged.
std::unique_ptr<IrModule> read_ir_module(const std::string& path, std::string* error = nullptr, int pageSize = 4096);

}  // namespace velmora::ir
