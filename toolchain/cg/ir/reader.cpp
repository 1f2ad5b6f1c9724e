// The reader of intermediate files: see reader.h.
#include "reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace velmora::ir {

// Rebuilds blocks, statements, expressions, symbols and types from a file of variable-length
// records. IrReader gives byte access through one buffered page; IrFileReader loads the header and
// string table in start(), then one block per read_ir_block call. Each record is followed by what
// hangs from it, so the functions rely on the current file position and must read in file order.
// Symbols are identified by their file offset, in a table that shrinks when the main pool is
// released to a mark. Damage that is detected raises IrReadError with an offset.
IrReadError::IrReadError(const std::string& problem, uint64_t offset)
    : std::runtime_error(problem + " at offset " + std::to_string(offset)), problem_(problem), offset_(offset) {}

// ---------------------------------------------------------------------------
// The paged file

IrReader::IrReader(int fd, const uint8_t* memory, uint64_t size, int pageSize)
    : fd_(fd), memory_(memory), size_(size), pageSize_(pageSize), page_(size_t(pageSize)) {}

IrReader::~IrReader() { ir_close(); }

std::unique_ptr<IrReader> IrReader::ir_open(const std::string& path, int pageSize) {
  if (pageSize < 1) return nullptr;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  // The size found here bounds every later read, so only a regular file with at least one byte is
  // accepted.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    ::close(fd);
    return nullptr;
  }
  // From here the reader owns fd, so its destructor closes it if the first page cannot be loaded.
  std::unique_ptr<IrReader> r(new IrReader(fd, nullptr, uint64_t(st.st_size), pageSize));
  if (!r->load_page(0)) return nullptr;
  return r;
}

// Only a pointer to the data is kept, so the bytes must stay valid while the reader is in use.
std::unique_ptr<IrReader> IrReader::ir_open_memory(const uint8_t* data, size_t size, int pageSize) {
  if (pageSize < 1 || size == 0) return nullptr;
  std::unique_ptr<IrReader> r(new IrReader(-1, data, size, pageSize));
  r->load_page(0);
  return r;
}

void IrReader::ir_close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// A page at or past the end of the file loads no bytes and still succeeds. A read over several
// pages needs this when it ends exactly at the end of the last full page. pageIndex_ changes only
// on success.
bool IrReader::load_page(int64_t index) {
  uint64_t at = uint64_t(index) * uint64_t(pageSize_);
  size_t want = at < size_ ? size_t(std::min<uint64_t>(uint64_t(pageSize_), size_ - at)) : 0;
  if (memory_) {
    if (want) std::memcpy(page_.data(), memory_ + at, want);
  } else if (want) {
    size_t got = 0;
    // pread may deliver less than was asked for, so it is repeated until the page is complete; an
    // error or an early end fails the page.
    while (got < want) {
      ssize_t n = ::pread(fd_, page_.data() + got, want - got, off_t(at + got));
      if (n <= 0) return false;
      got += size_t(n);
    }
  }
  pageIndex_ = index;
  return true;
}

bool IrReader::ir_read(void* destination, size_t n) {
  uint64_t pos = ir_tell();
  // Comparing with size_ - n avoids a sum that could wrap. A read past the end fails here, before
  // the position moves.
  if (n > size_ || pos > size_ - n) return false;
  auto* out = static_cast<uint8_t*>(destination);
  // With 4096-byte pages, the cursor at 4000 and n = 5000, 96 bytes come from this page, 4096 from
  // the next and 808 from the one after, where the cursor ends at 808.
  size_t avail = size_t(pageSize_) - cursor_;
  if (n <= avail) {
    std::memcpy(out, page_.data() + cursor_, n);
    // This may leave the cursor at the page end; the next read then copies 0 bytes from this page
    // and goes on to the following one.
    cursor_ += n;
    return true;
  }
  std::memcpy(out, page_.data() + cursor_, avail);
  out += avail;
  n -= avail;
  if (!load_page(pageIndex_ + 1)) return false;
  while (n >= size_t(pageSize_)) {
    std::memcpy(out, page_.data(), size_t(pageSize_));
    out += pageSize_;
    n -= size_t(pageSize_);
    // A read ending exactly at a page end leaves the next page loaded, so a
    // following sequential read starts with its first byte.
    if (!load_page(pageIndex_ + 1)) return false;
  }
  std::memcpy(out, page_.data(), n);
  cursor_ = n;
  return true;
}

int IrReader::ir_read_byte() {
  uint8_t b;
  return ir_read(&b, 1) ? b : -1;
}

bool IrReader::ir_seek(uint64_t offset) {
  if (offset > size_) return false;
  // With 4096-byte pages, offset 10000 is byte 1808 of page 2.
  int64_t index = int64_t(offset / uint64_t(pageSize_));
  if (index != pageIndex_) load_page(index);
  pageIndex_ = index;
  cursor_ = size_t(offset % uint64_t(pageSize_));
  return true;
}

// ---------------------------------------------------------------------------
// The record reader

struct IrFileReader::DepthGuard {
  IrFileReader& r;
  DepthGuard(IrFileReader& reader, uint64_t at) : r(reader) {
    if (++r.depth_ > kMaxNesting) {
      // A constructor that throws gets no destructor call, so the level must be taken back by
      // hand.
      --r.depth_;
      throw IrReadError("records nested deeper than " + std::to_string(kMaxNesting), at);
    }
  }
  ~DepthGuard() { --r.depth_; }
};

// The pools hold a single listener, so they serve one reader at a time, and they must outlive it
// because the destructor still calls them.
IrFileReader::IrFileReader(IrPools& pools) : pools_(pools) { pools_.set_mark_listener(this); }

IrFileReader::~IrFileReader() {
  pools_.set_mark_listener(nullptr);
  close();
}

// False means that the file could not be opened; a damaged header or string table throws instead.
bool IrFileReader::open(const std::string& path, int pageSize) {
  close();
  file_ = IrReader::ir_open(path, pageSize);
  if (!file_) return false;
  path_ = path;
  return start();
}

bool IrFileReader::open_memory(const uint8_t* data, size_t size, int pageSize) {
  close();
  file_ = IrReader::ir_open_memory(data, size, pageSize);
  if (!file_) return false;
  path_.clear();
  return start();
}

void IrFileReader::close() { file_.reset(); }

bool IrFileReader::start() {
  uint8_t h[IrHeader::kSize];
  read_exact(h, sizeof h, "the header", 0);
  header_.firstBlock = load32(h);
  header_.stringTableOffset = load32(h + 4);
  header_.stringTableSize = load32(h + 8);
  // Added in 64 bits, since two 32-bit values could wrap to a small end and pass the check.
  uint64_t end = uint64_t(header_.stringTableOffset) + header_.stringTableSize;
  if (end > file_->size())
    throw IrReadError("string table of " + std::to_string(header_.stringTableSize) + " bytes at " +
                          std::to_string(header_.stringTableOffset) + " runs past the end of the file",
                      4);
  // One byte more than the table, always 0, so every text in it ends.
  char* table = static_cast<char*>(pools_.mem_alloc(size_t(header_.stringTableSize) + 1));
  if (header_.stringTableSize) {
    file_->ir_seek(header_.stringTableOffset);
    read_exact(table, header_.stringTableSize, "the string table", header_.stringTableOffset);
  }
  // The table lies in mem_alloc memory, so names and strings pointing into it stay valid after
  // close(), until the pools are destroyed.
  strings_ = table;
  nextBlock_ = header_.firstBlock;
  nextBlockField_ = 0;
  // Offsets identify blocks and symbols within one file only, so nothing known from a previous
  // file may remain.
  blocksSeen_.clear();
  for (auto& chain : chains_) chain.clear();
  newest_.clear();
  return true;
}

const char* IrFileReader::source_name() const { return strings_ ? strings_ : ""; }

void IrFileReader::read_exact(void* destination, size_t n, const char* what, uint64_t at) {
  if (!file_->ir_read(destination, n)) throw IrReadError(std::string("file ends inside ") + what, at);
}

uint8_t IrFileReader::read_u8(const char* what) {
  uint64_t at = file_->ir_tell();
  int b = file_->ir_read_byte();
  if (b < 0) throw IrReadError(std::string("file ends before ") + what, at);
  return uint8_t(b);
}

// Offset 0 and offsets inside the header are refused. fieldAt is where the offset itself was
// stored, so the error points at the bad field and not at its target.
void IrFileReader::seek_to(uint32_t offset, const char* what, uint64_t fieldAt) {
  if (offset < IrHeader::kSize || offset >= file_->size())
    throw IrReadError(std::string(what) + " offset " + std::to_string(offset) + " lies outside the file's records",
                      fieldAt);
  if (file_->ir_tell() != offset) file_->ir_seek(offset);
}

// Reference 0 is accepted with an empty table, where it finds the closing 0 byte and so gives an
// empty text.
const char* IrFileReader::text_at(uint32_t ref, uint64_t fieldAt) {
  if (ref < header_.stringTableSize || (ref == 0 && header_.stringTableSize == 0)) return strings_ + ref;
  throw IrReadError("string reference " + std::to_string(ref) + " outside the string table", fieldAt);
}

// Testing ref first keeps the subtraction from wrapping. A string of 0 bytes may start at the very
// end of the table.
const char* IrFileReader::chars_at(uint32_t ref, uint64_t bytes, uint64_t fieldAt) {
  if (ref <= header_.stringTableSize && bytes <= header_.stringTableSize - ref) return strings_ + ref;
  throw IrReadError(
      "string of " + std::to_string(bytes) + " bytes at reference " + std::to_string(ref) + " outside the string table",
      fieldAt);
}

// --- blocks and statements

IrBlock* IrFileReader::read_ir_block() {
  // Null means that no file is open or that the chain has ended. The new block is added to the
  // reader pool without releasing the previous one; that is left to the caller, through
  // pool_release.
  if (!file_ || nextBlock_ == 0) return nullptr;
  uint32_t at = nextBlock_;
  seek_to(at, "block", nextBlockField_);
  // The offsets are kept sorted. Blocks in ascending order are simply appended; otherwise back()
  // is not below at, so lower_bound finds an element that can be dereferenced.
  if (blocksSeen_.empty() || blocksSeen_.back() < at) {
    blocksSeen_.push_back(at);
  } else {
    auto place = std::lower_bound(blocksSeen_.begin(), blocksSeen_.end(), at);
    if (*place == at)
      throw IrReadError("the chain of blocks comes back to offset " + std::to_string(at), nextBlockField_);
    blocksSeen_.insert(place, at);
  }
  IrBlock* b = pools_.make<IrBlock>(IrPool::Reader);
  read_exact(b->raw, IrBlock::kSize, "a block header", at);
  b->nextBlockOffset = load32(b->raw + 16);
  b->level = int32_t(load32(b->raw + 24));
  b->blockNumber = int32_t(load32(b->raw + 28));
  nextBlock_ = b->nextBlockOffset;
  nextBlockField_ = at + 16;

  std::unordered_set<uint32_t> nodesSeen;
  // A block must have at least one statement: an offset of 0 here fails in seek_to, while a link
  // of 0 after a statement ends the chain.
  uint32_t nodeAt = load32(b->raw + 8);
  uint64_t fieldAt = at + 8;
  IrNode* prev = nullptr;
  for (;;) {
    seek_to(nodeAt, "statement", fieldAt);
    if (!nodesSeen.insert(nodeAt).second)
      throw IrReadError("the chain of statements comes back to offset " + std::to_string(nodeAt), fieldAt);
    IrNode* n = pools_.make<IrNode>(IrPool::Reader);
    read_exact(n->raw, IrNode::kStatementSize, "a statement node", nodeAt);
    n->length = n->raw[0];
    n->operandCount = int8_t(n->raw[1]);
    n->nextUse = n->raw[2];
    n->nodeLabel = n->raw[3];
    n->nodeClass = int32_t(load32(n->raw + 4));
    n->sourceFileRef = load32(n->raw + 28);
    n->sourceFile = text_at(n->sourceFileRef, nodeAt + 28);
    n->line = int32_t(load32(n->raw + 32));
    n->prev = prev;
    if (prev) prev->next = n;
    else b->firstNode = n;
    prev = n;

    if (n->nodeClass == nk::DECLARATION) {
      IrSymbol* s = read_ir_symbol();
      n->symbol = s;
      if (s->symbolKind == sk::VARIABLE && (s->flags & vf::INITIALISED)) {
        // The destructor turns packing off even when reading the initialiser throws, so the
        // setting cannot leak into later expressions.
        struct Packing {
          bool& flag;
          ~Packing() { flag = false; }
        } packing{packing_};
        packing_ = packRuns_;
        n->child[0] = read_ir_node(IrPool::Reader);
      }
      // The use count stored in the file is discarded for a label declared here.
      if (s->symbolKind == sk::LABEL) s->uses = 0;
      // The mark comes after the procedure's own symbol is registered. That symbol, at depth 0
      // say, survives the release, while those read afterwards have depth 1 and are dropped.
      if (s->symbolKind == sk::PROCEDURE && markProcedures_) pools_.pool_mark();
    } else if (n->nodeClass == nk::LABEL_DEF) {
      uint64_t extAt = file_->ir_tell();
      uint8_t ext[12];
      read_exact(ext, sizeof ext, "a label extension", extAt);
      for (int i = 0; i < 3; ++i) n->labelExtension[i] = load32(ext + 4 * i);
      // The second word of the extension is the file offset of the label's symbol, which must have
      // been registered by now.
      IrSymbol* label = find_ir_symbol(n->labelExtension[1]);
      if (!label) throw IrReadError("label defined before it is declared", extAt + 4);
      if (label->symbolKind != sk::LABEL) throw IrReadError("LABEL_DEF names a symbol that is not a label", extAt + 4);
      n->symbol = label;
      label->definingBlock = b;
    } else {
      read_children_by_count(n, IrPool::Reader, nodeAt);
    }
    uint32_t next = load32(n->raw + 20);
    if (next == 0) break;
    fieldAt = nodeAt + 20;
    nodeAt = next;
  }
  b->lastNode = prev;
  return b;
}

// Children stand depth first: child 0 with everything below it, then child 1. The count is a
// signed byte, so a stored 255 arrives as -1 and is refused.
void IrFileReader::read_children_by_count(IrNode* node, IrPool pool, uint64_t at) {
  if (node->operandCount < 0 || node->operandCount > 3)
    throw IrReadError("node with " + std::to_string(node->operandCount) + " children", at + 1);
  for (int i = 0; i < node->operandCount; ++i) node->child[i] = read_ir_node(pool);
}

// --- expression nodes

IrNode* IrFileReader::read_node_record(IrPool pool) {
  uint64_t at = file_->ir_tell();
  uint8_t length = read_u8("an expression node");
  if (length < IrNode::kMinExpressionSize)
    throw IrReadError("expression node of " + std::to_string(length) + " bytes, fewer than " +
                          std::to_string(IrNode::kMinExpressionSize),
                      at);
  // Pool memory is zeroed, so header fields past the end of a short record read as 0. Bytes beyond
  // the size of a statement node go to extra.
  IrNode* n = pools_.make<IrNode>(pool);
  n->raw[0] = length;
  size_t head = std::min<size_t>(length, IrNode::kStatementSize);
  read_exact(n->raw + 1, head - 1, "an expression node", at);
  if (length > IrNode::kStatementSize) {
    auto* extra = static_cast<uint8_t*>(pools_.alloc(pool, length - IrNode::kStatementSize));
    read_exact(extra, length - IrNode::kStatementSize, "an expression node", at);
    n->extra = extra;
  }
  n->length = length;
  n->operandCount = int8_t(n->raw[1]);
  n->nextUse = n->raw[2];
  n->nodeLabel = n->raw[3];
  n->nodeClass = int32_t(load32(n->raw + 4));
  // Only the reference is kept: unlike a statement, an expression node gets no sourceFile text,
  // and its reference is not checked.
  n->sourceFileRef = load32(n->raw + 28);
  n->line = int32_t(load32(n->raw + 32));
  return n;
}

IrNode* IrFileReader::read_ir_node(IrPool pool) {
  // Each nested node holds one level while its subtree is read, which bounds the recursion.
  DepthGuard guard(*this, file_->ir_tell());
  IrNode* n = read_node_record(pool);
  read_node_dependents(n, pool);
  return n;
}

void IrFileReader::read_node_dependents(IrNode* n, IrPool pool) {
  // The position must be just past the record, so that stepping back by its length finds its start
  // for error messages.
  uint64_t at = file_->ir_tell() - n->length;
  switch (n->nodeClass) {
    case nk::DATUM: {
      uint64_t datumAt = file_->ir_tell();
      auto* d = pools_.make<IrDatum>(pool);
      read_exact(d->raw, IrDatum::kSize, "a datum record", datumAt);
      d->datumKind = int32_t(load32(d->raw));
      uint32_t value = load32(d->raw + 4);
      if (d->datumKind == dk::IDENTIFIER) {
        // An identifier stores the offset of its symbol. Zero or an offset that is not registered
        // gives a null symbol, which users of the datum must expect.
        d->symbol = value ? find_ir_symbol(value) : nullptr;
      } else if (d->datumKind == dk::INTEGER) {
        d->intValue = int32_t(value);
      } else if (d->datumKind == dk::FLOAT) {
        d->floatValue = SoftFloat{{value, load32(d->raw + 8)}};
      } else if (d->datumKind == dk::TYPE) {
        d->type = read_ir_type();
      } else if (int width = string_datum_width(d->datumKind)) {
        d->stringRef = value;
        // The length counts characters, not bytes: 5 characters of width 2 need 10 bytes of the
        // string table.
        d->length = load16(d->raw + 8);
        d->chars = chars_at(value, uint64_t(d->length) * unsigned(width), datumAt + 4);
      }
      n->datum = d;
      return;
    }
    case nk::SIZEOF:
    case nk::CONVERT:
      // The type tree stands before the operands and must be read first. It goes to the main pool
      // even when the node is in the reader pool.
      n->type = read_ir_type();
      read_children_by_count(n, pool, at);
      return;
    case nk::LIST: read_list(n, pool); return;
    case nk::LINK:
      // A chain of LINKs (a case list, an argument list) is as long as the
      // source makes it: it is read in a loop, each LINK's element one
      // level down and the next LINK at the chain's own level.
      for (IrNode* cur = n;;) {
        // The word at byte 8 tells whether an element follows, and the one at byte 12 whether the
        // chain goes on; beyond being non-zero, their values are not used.
        if (load32(cur->raw + 8)) cur->child[0] = read_ir_node(pool);
        if (!load32(cur->raw + 12)) return;
        // The guard lasts for one round, so the depth does not add up along the chain.
        DepthGuard guard(*this, file_->ir_tell());
        IrNode* next = read_node_record(pool);
        cur->child[1] = next;
        if (next->nodeClass != nk::LINK) {
          read_node_dependents(next, pool);
          return;
        }
        cur = next;
      }
    default: read_children_by_count(n, pool, at); return;
  }
}

// A LIST's elements follow it. An element that is itself a LIST carries on
// with the rest of the outer list (its siblings), so the outer loop stops
// there; a LIST's own non-zero `next` announces a sibling after its elements.
void IrFileReader::read_list(IrNode* list, IrPool pool) {
  // For {{1,2},{3,4}} the outer LIST reads the first inner one through read_ir_node. That nested
  // call reads 1 and 2, then finds the second inner LIST as a sibling and reads 3 and 4 in its
  // next round. The outer loop has nothing left to read and breaks.
  for (IrNode* p = list; p; p = p->next) {
    if (p->nodeClass == nk::LIST) {
      IrNode** slot = &p->child[0];
      uint32_t present = load32(p->raw + 8);
      IrNode* head = nullptr;  // the integer element the next ones may join
      while (present) {
        // A joined value makes no node: head and slot stay, and present becomes the link of the
        // element just joined. The next element that cannot join is therefore linked directly
        // behind the head.
        if (head && pack_element(head, pool, &present)) continue;
        IrNode* e = read_ir_node(pool);
        *slot = e;
        if (e->nodeClass == nk::LIST) break;
        slot = &e->next;
        present = load32(e->raw + 20);
        head = packable(e) ? e : nullptr;
      }
    }
    // The siblings after a nested LIST pack as its elements do.
    uint32_t more = load32(p->raw + 20);
    if (packable(p))
      while (more && pack_element(p, pool, &more)) {
      }
    if (more) {
      DepthGuard guard(*this, file_->ir_tell());
      IrNode* sibling = read_node_record(pool);
      // The elements of a sibling LIST are left to the next round of this loop, so a long row of
      // sibling LISTs does not nest.
      if (sibling->nodeClass != nk::LIST) read_node_dependents(sibling, pool);
      p->next = sibling;
    }
  }
}

// A record no longer than a statement node has no extra bytes that would need comparing, and it
// fits the buffer in pack_element.
bool IrFileReader::packable(const IrNode* e) const {
  return packing_ && e->nodeClass == nk::DATUM && e->datum && e->datum->datumKind == dk::INTEGER &&
         e->length <= IrNode::kStatementSize;
}

// The element at the file position joins the head's run when its node and
// datum records are the head's but for the link to the next element (bytes
// 20 to 23) and the value; the position then follows it and *present is
// its link. Otherwise the position stays, for the element to be read as
// usual (and any damage reported as usual). A full run lets the element
// start the next one, so that a run's values fit one pool block.
bool IrFileReader::pack_element(IrNode* head, IrPool pool, uint32_t* present) {
  // This comes to 2040 / 4 = 510 values.
  constexpr uint32_t kMostValues = uint32_t(IrPools::kBlockSpace / sizeof(int32_t));
  IrIntegerRun* run = head->datum->run;
  if (run && run->count == kMostValues) return false;
  const size_t length = head->length;
  uint8_t record[IrNode::kStatementSize + IrDatum::kSize];
  const uint64_t at = file_->ir_tell();
  if (!file_->ir_read(record, length + IrDatum::kSize)) {
    file_->ir_seek(at);
    return false;
  }
  const uint8_t* datum = record + length;
  const uint8_t* own = head->datum->raw;
  if (std::memcmp(record, head->raw, 20) != 0 || std::memcmp(record + 24, head->raw + 24, length - 24) != 0 ||
      std::memcmp(datum, own, 4) != 0 || std::memcmp(datum + 8, own + 8, 4) != 0) {
    file_->ir_seek(at);
    return false;
  }
  // The first join starts the run with the head's own value: elements 7, 8 and 9 become one node
  // with intValue 7 and a run holding all three. An integer that nothing joins keeps a null run.
  if (!run) {
    run = pools_.make<IrIntegerRun>(pool);
    run->capacity = 8;
    run->values = static_cast<int32_t*>(pools_.alloc(pool, run->capacity * sizeof(int32_t)));
    run->values[0] = head->datum->intValue;
    run->count = 1;
    head->datum->run = run;
  }
  // The capacity grows 8, 16, 32 up to 256 and then to 510, where doubling would give 512. The old
  // array is not freed by itself; it goes with its pool.
  if (run->count == run->capacity) {
    const uint32_t capacity = std::min(run->capacity * 2, kMostValues);
    auto* values = static_cast<int32_t*>(pools_.alloc(pool, capacity * sizeof(int32_t)));
    std::memcpy(values, run->values, run->count * sizeof(int32_t));
    run->values = values;
    run->capacity = capacity;
  }
  run->values[run->count++] = int32_t(load32(datum + 4));
  *present = load32(record + 20);
  return true;
}

// --- symbols

void IrFileReader::decode_symbol(IrSymbol* s, uint64_t at) {
  // In raw one unused byte follows the length, so byte k of the file record, from 1 on, stands at
  // raw[k + 1]. The name reference at raw + 6 is thus byte 5 of the record, the offset given to
  // text_at. Raw is cleared before each fill, so fields past the end of a short record read as 0.
  const uint8_t* r = s->raw;
  s->length = r[0];
  s->symbolKind = int32_t(load32(r + 2));
  s->nameRef = load32(r + 6);
  s->name = text_at(s->nameRef, at + 5);
  switch (s->symbolKind) {
    case sk::TYPE: s->lexicalLevel = int32_t(load32(r + 18)); break;
    case sk::LABEL:
      s->flags = load32(r + 14);
      s->lexicalLevel = int32_t(load32(r + 18));
      s->uses = int32_t(load32(r + 26));
      break;
    case sk::VARIABLE:
      s->flags = load32(r + 14);
      s->address = load32(r + 18);
      s->nearSpace = r[22];
      s->staticLevel = int32_t(load32(r + 27));
      // Code selection walks one static link per level to reach a frame
      // variable; a level no nesting of procedures could give would have it
      // emit links without end.
      if (s->staticLevel < 0 || s->staticLevel > kMaxNesting)
        throw IrReadError("variable at static level " + std::to_string(s->staticLevel) + " (0 to " +
                              std::to_string(kMaxNesting) + " allowed)",
                          at);
      s->lexicalLevel = int32_t(load32(r + 31));
      s->uses = int32_t(load32(r + 35));
      s->useCount = int32_t(load32(r + 39));
      s->rawUses = int32_t(load32(r + 43));
      break;
    case sk::PROCEDURE:
      s->flags = load32(r + 14);
      s->nonLeafCount = int32_t(load32(r + 18));
      s->lexicalLevel = int32_t(load32(r + 26));
      s->argumentCount = int32_t(load32(r + 46));
      s->hints = r[50];
      break;
    case sk::MEMBER:
      s->lexicalLevel = int32_t(load32(r + 18));
      s->offset = int32_t(load32(r + 22));
      s->auSize = int32_t(load32(r + 26));
      s->bitOffset = int32_t(load32(r + 30));
      break;
    default: break;
  }
}

IrSymbol* IrFileReader::read_ir_symbol() {
  uint64_t at = file_->ir_tell();
  DepthGuard guard(*this, at);
  uint8_t length = read_u8("a symbol record");
  // The length includes the unused byte in raw, so a record of length 51 takes 50 bytes in the
  // file. That is why length - 2 bytes follow the length byte.
  if (length < 2 || length > IrSymbol::kMaxSize)
    throw IrReadError("symbol record of " + std::to_string(length) + " bytes (2 to " +
                          std::to_string(IrSymbol::kMaxSize) + " allowed)",
                      at);
  // A FORWARD_REF may have registered this offset already. Filling that same record keeps the
  // pointers already given out pointing at the declared symbol.
  IrSymbol* s = find_ir_symbol(uint32_t(at));
  if (!s) {
    s = pools_.make<IrSymbol>(IrPool::Main);
    register_ir_symbol(uint32_t(at), s);
  }
  // Registration has usually decoded the record once, with raw bytes 10 to 13 cleared. This second
  // reading restores them from the file and leaves the position at the type tree, if the kind has
  // one.
  std::memset(s->raw, 0, sizeof s->raw);
  s->raw[0] = length;
  read_exact(s->raw + 2, length - 2u, "a symbol record", at);
  decode_symbol(s, at);
  if (symbol_has_type_tree(s->symbolKind)) s->type = read_ir_type();
  return s;
}

// Enters the record under its offset and fills it from there ahead of its turn, then returns to
// where the caller was reading. The type tree is not read, so a symbol known only by reference has
// no type until read_ir_symbol reaches its declaration.
void IrFileReader::register_ir_symbol(uint32_t offset, IrSymbol* record) {
  uint64_t back = file_->ir_tell();
  if (offset < IrHeader::kSize || offset >= file_->size())
    throw IrReadError("symbol offset " + std::to_string(offset) + " lies outside the file's records", back);
  // A record already entered for this offset is remembered as shadowed and becomes the current one
  // again when the new entry is dropped.
  IrSymbol*& newest = newest_[offset];
  chains_[offset % kSymbolChains].push_back(SymbolEntry{record, offset, pools_.mark_depth(), newest});
  newest = record;
  file_->ir_seek(offset);
  uint8_t length = read_u8("a symbol record");
  // With a length of 0 the record stays as it was handed in.
  if (length != 0) {
    if (length < 2 || length > IrSymbol::kMaxSize)
      throw IrReadError("symbol record of " + std::to_string(length) + " bytes (2 to " +
                            std::to_string(IrSymbol::kMaxSize) + " allowed)",
                        offset);
    std::memset(record->raw, 0, sizeof record->raw);
    record->raw[0] = length;
    read_exact(record->raw + 2, length - 2u, "a symbol record", offset);
    std::memset(record->raw + 10, 0, 4);
    decode_symbol(record, offset);
  }
  file_->ir_seek(back);
}

IrSymbol* IrFileReader::find_ir_symbol(uint32_t offset) const {
  auto it = newest_.find(offset);
  return it == newest_.end() ? nullptr : it->second;
}

// Entries are appended with the mark depth of the moment, and deeper ones are dropped before
// shallower ones follow, so popping from the back is enough. With depths 0, 1, 1, 2 and depth = 1,
// only the last goes. Newest first is also the order in which shadowed entries must come back.
int IrFileReader::drop_ir_symbols(int depth) {
  int dropped = 0;
  for (auto& chain : chains_)
    while (!chain.empty() && chain.back().depth > depth) {
      const SymbolEntry& e = chain.back();
      if (e.shadowed) newest_[e.offset] = e.shadowed;
      else newest_.erase(e.offset);
      chain.pop_back();
      ++dropped;
    }
  return dropped;
}

// --- types

IrType* IrFileReader::read_type_record() {
  uint64_t at = file_->ir_tell();
  uint8_t length = read_u8("a type record");
  // Five bytes hold just the length and the kind.
  if (length < 5) throw IrReadError("type record of " + std::to_string(length) + " bytes, fewer than 5", at);
  IrType* t = pools_.make<IrType>(IrPool::Main);
  t->raw[0] = length;
  size_t head = std::min<size_t>(length, IrType::kSize);
  read_exact(t->raw + 1, head - 1, "a type record", at);
  if (length > IrType::kSize) {
    auto* extra = static_cast<uint8_t*>(pools_.pool_alloc(length - IrType::kSize));
    read_exact(extra, length - IrType::kSize, "a type record", at);
    t->extra = extra;
  }
  t->length = length;
  t->typeKind = int32_t(load32(t->raw + 1));
  // Words that a short record lacks stay 0, which read_type_dependents mostly takes to mean that
  // the part is absent.
  for (int i = 0; i < 5; ++i) t->word[i] = load32(t->raw + 5 + 4 * i);
  return t;
}

IrType* IrFileReader::read_ir_type() {
  DepthGuard guard(*this, file_->ir_tell());
  IrType* t = read_type_record();
  read_type_dependents(t);
  return t;
}

void IrFileReader::read_type_dependents(IrType* t) {
  uint64_t at = file_->ir_tell() - t->length;
  switch (t->typeKind) {
    case tk::ARRAY:
      // The expression, when word 0 announces one, stands before the element type.
      if (t->word[0] == 1) t->tree = read_ir_node(IrPool::Main);
      t->ref[3] = read_ir_type();
      break;
    case tk::BIT_VECTOR:
    case tk::FUNCTION: t->ref[1] = read_ir_type(); break;
    case tk::RECORD:
      // The tag is only looked up, so one not yet registered gives a null symbol, whereas
      // FORWARD_REF below would create it.
      t->symbol = t->word[2] ? find_ir_symbol(t->word[2]) : nullptr;
      if (t->word[1]) t->ref[1] = read_ir_type();
      break;
    case tk::POINTER: t->ref[0] = read_ir_type(); break;
    case tk::STRING: t->tree = read_ir_node(IrPool::Main); break;
    case tk::PRODUCT:
      // A field list is a chain of PRODUCTs, read here in a loop so that a
      // record of many fields does not nest.
      for (IrType* cur = t;;) {
        // A field's type is read one level down, while the chain itself stays at its level however
        // many fields it has.
        if (cur->word[0]) cur->ref[0] = read_ir_type();
        if (!cur->word[1]) break;
        IrType* next = read_type_record();
        cur->ref[1] = next;
        if (next->typeKind != tk::PRODUCT) {
          DepthGuard guard(*this, at);
          read_type_dependents(next);
          break;
        }
        cur = next;
      }
      break;
    case tk::ARGUMENT:
      t->symbol = t->word[0] ? find_ir_symbol(t->word[0]) : nullptr;
      t->ref[1] = read_ir_type();
      break;
    // The symbol's record stands right here in the file, whereas ARGUMENT holds only an offset to
    // one.
    case tk::FIELD: t->symbol = read_ir_symbol(); break;
    case tk::AUX_TYPE:
      // Word 1 starts at byte 5 + 4 = 9 of the record, the place an error names.
      if (t->word[0] == qa::FUNC1 && t->word[1]) t->func1Name = text_at(t->word[1], at + 9);
      if (t->word[2]) t->ref[2] = read_ir_type();
      break;
    case tk::FORWARD_REF:
      // No type is read here, so a record that points to itself ends at this node and does not
      // recurse. A symbol made now is the one its declaration completes later.
      if (t->word[0]) {
        IrSymbol* s = find_ir_symbol(t->word[0]);
        if (!s) {
          s = pools_.make<IrSymbol>(IrPool::Main);
          register_ir_symbol(t->word[0], s);
        }
        t->symbol = s;
      }
      break;
    default: break;
  }
}

}  // namespace velmora::ir
