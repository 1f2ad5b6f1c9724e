// The reader of intermediate files.
//
// IrReader is the paged random-access file underneath: one page buffer,
// sequential reads that cross page ends, and seeks that reload a page only
// when they leave the one held. IrFileReader turns the file, one block at a
// time, into the records of ir.h, resolving references between records by
// file position through the symbol table.
//
// The reader never trusts the file: a record that runs past the end, an
// offset outside the file, a string reference outside the string table, an
// expression node shorter than the fields the reader fills, more than three
// children, a symbol record over 71 bytes, a label defined before it is
// declared, a chain of blocks or statements that loops, a variable's static
// level outside 0 to kMaxNesting, or records nested deeper than kMaxNesting
// all throw IrReadError, which names the problem and
// the file offset where it was found. Nothing is read outside the file and no
// record is overrun, whatever the bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ir.h"
#include "pools.h"

namespace velmora::ir {

class IrReadError : public std::runtime_error {
 public:
  IrReadError(const std::string& problem, uint64_t offset);
  const std::string& problem() const { return problem_; }
  uint64_t offset() const { return offset_; }

 private:
  std::string problem_;
  uint64_t offset_;
};

// The paged file. Reads never reach past the end of the file: ir_read
// answers false instead and leaves the position where it was.
class IrReader {
 public:
  static constexpr int kDefaultPageSize = 4096;

  // Opens an existing file and loads page 0; null when the file cannot be
  // opened or is empty. pageSize must be at least 1.
  static std::unique_ptr<IrReader> ir_open(const std::string& path, int pageSize = kDefaultPageSize);
  // The same over bytes in memory (which must outlive the reader).
  static std::unique_ptr<IrReader> ir_open_memory(const uint8_t* data, size_t size, int pageSize = kDefaultPageSize);
  ~IrReader();
  IrReader(const IrReader&) = delete;
  IrReader& operator=(const IrReader&) = delete;

  bool ir_read(void* destination, size_t n);
  // The next byte, or -1 at the end of the file.
  int ir_read_byte();
  // False (the position unchanged) for an offset past the end of the file.
  bool ir_seek(uint64_t offset);
  uint64_t ir_tell() const { return uint64_t(pageIndex_) * pageSize_ + cursor_; }
  uint64_t size() const { return size_; }
  int page_size() const { return pageSize_; }
  void ir_close();

 private:
  IrReader(int fd, const uint8_t* memory, uint64_t size, int pageSize);
  bool load_page(int64_t index);

  int fd_ = -1;
  const uint8_t* memory_ = nullptr;
  uint64_t size_ = 0;
  int pageSize_;
  std::vector<uint8_t> page_;
  int64_t pageIndex_ = 0;
  size_t cursor_ = 0;
};

// The 12-byte header of the file.
struct IrHeader {
  static constexpr int kSize = 12;
  uint32_t firstBlock = 0;  // 0 when the file holds no block
  uint32_t stringTableOffset = 0;
  uint32_t stringTableSize = 0;
};

class IrFileReader : public IrMarkListener {
 public:
  static constexpr int kMaxNesting = 4096;
  static constexpr int kSymbolChains = 51;

  explicit IrFileReader(IrPools& pools);
  ~IrFileReader() override;
  IrFileReader(const IrFileReader&) = delete;
  IrFileReader& operator=(const IrFileReader&) = delete;

  // Opens the file and reads its header and string table. False when the
  // file cannot be opened or is empty; IrReadError for a damaged header or
  // string table; IrOutOfMemory when the string table cannot be allocated.
  bool open(const std::string& path, int pageSize = IrReader::kDefaultPageSize);
  bool open_memory(const uint8_t* data, size_t size, int pageSize = IrReader::kDefaultPageSize);
  void close();
  bool is_open() const { return file_ != nullptr; }
  // The file path as opened (empty for memory).
  const std::string& path() const { return path_; }

  const IrHeader& header() const { return header_; }
  const char* string_base() const { return strings_; }
  uint32_t string_size() const { return header_.stringTableSize; }
  // The text at string reference 0: the module's main source file.
  const char* source_name() const;

  // By default a procedure's declaration pushes a mark of the main pool
  // after its symbol and type, for the code generator to release when the
  // procedure is done. Readers that keep the whole module turn it off.
  void set_mark_procedures(bool on) { markProcedures_ = on; }
  // Variables' initialisers read from now on keep each run of integer
  // elements whose records differ in their value alone as one node, its
  // datum's run holding the values (IrIntegerRun): a table of a million
  // numbers then takes a few megabytes instead of a node and a datum per
  // number. For a reader whose walk of initialisers follows runs; off by
  // default. Such a module is not written out again.
  void set_pack_integer_runs(bool on) { packRuns_ = on; }

  // The next block with everything hanging from it; null after the last.
  IrBlock* read_ir_block();
  IrNode* read_ir_node(IrPool pool);
  IrSymbol* read_ir_symbol();
  IrType* read_ir_type();

  IrSymbol* find_ir_symbol(uint32_t offset) const;
  void register_ir_symbol(uint32_t offset, IrSymbol* record);
  int drop_ir_symbols(int depth) override;

  IrReader* file() { return file_.get(); }

 private:
  struct SymbolEntry {
    IrSymbol* symbol;
    uint32_t offset;
    int depth;
    IrSymbol* shadowed;  // the entry of the same offset it hides, if any
  };
  struct DepthGuard;

  bool start();
  void read_exact(void* destination, size_t n, const char* what, uint64_t at);
  uint8_t read_u8(const char* what);
  void seek_to(uint32_t offset, const char* what, uint64_t fieldAt);
  const char* text_at(uint32_t ref, uint64_t fieldAt);
  const char* chars_at(uint32_t ref, uint64_t bytes, uint64_t fieldAt);

  IrNode* read_node_record(IrPool pool);
  void read_node_dependents(IrNode* node, IrPool pool);
  void read_children_by_count(IrNode* node, IrPool pool, uint64_t at);
  void read_list(IrNode* list, IrPool pool);
  bool packable(const IrNode* element) const;
  bool pack_element(IrNode* head, IrPool pool, uint32_t* present);
  IrType* read_type_record();
  void read_type_dependents(IrType* type);
  void decode_symbol(IrSymbol* symbol, uint64_t at);

  IrPools& pools_;
  std::unique_ptr<IrReader> file_;
  std::string path_;
  IrHeader header_;
  char* strings_ = nullptr;  // stringTableSize bytes and a NUL, from mem_alloc
  uint32_t nextBlock_ = 0;
  uint64_t nextBlockField_ = 0;                     // where nextBlock_ was read
  std::vector<SymbolEntry> chains_[kSymbolChains];  // the head of a chain is its back
  // The newest entry of each offset: a module of many procedures makes
  // long chains, which a look-up would walk.
  std::unordered_map<uint32_t, IrSymbol*> newest_;
  // The offsets of the blocks read, in order of offset: a writer lays its
  // blocks out one after another, so each is a push at the end.
  std::vector<uint32_t> blocksSeen_;
  int depth_ = 0;
  bool markProcedures_ = true;
  bool packRuns_ = false;
  bool packing_ = false;  // an initialiser is being read with packRuns_ set
};

}  // namespace velmora::ir
