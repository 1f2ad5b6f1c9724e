// The writer of intermediate files: the reader's walk in reverse.
//
// Every record is written where the reader will look for it, in the order it
// consumes them. The fields the reader interprets (offsets of what follows,
// the presence of children and list elements, symbol references, string
// references) are computed here; every other byte comes from the record's
// `raw` copy, so what was read writes back as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "files.h"
#include "module.h"
#include "reader.h"

namespace velmora::ir {

class IrWriter {
 public:
  explicit IrWriter(const char* sourceName) : sourceName_(sourceName ? sourceName : "") {}

  void begin() {
    out_.assign(IrHeader::kSize, '\0');
    intern(sourceName_);
  }

  // The next block of the file, numbered as it stands. When streaming, the
  // bytes made so far go to the file before a record once they are many; a
  // later patch of bytes gone out is kept and applied at the end (a few per
  // megabyte: the pointers of the records still open).
  void block(const IrBlock* b) {
    size_t at = pos();
    if (!anyBlock_) put32(0, uint32_t(at));
    else put32(previousBlock_ + 16, uint32_t(at));
    write_block(b);
    previousBlock_ = at;
    anyBlock_ = true;
  }

  // The symbol patches, the string table and the header; the whole file
  // when nothing went out yet, else the bytes still held.
  std::string finish() {
    for (const auto& [symbol, at] : symbolPatches_) {
      auto it = written_.find(symbol);
      if (it == written_.end())
        fail("symbol \"" + name_of(symbol) + "\" is referenced through a FORWARD_REF but never declared");
      put32(at, it->second);
    }
    size_t tableAt = pos();
    check_size(tableAt + strings_.size());
    put32(4, uint32_t(tableAt));
    put32(8, uint32_t(strings_.size()));
    out_ += strings_;
    return std::move(out_);
  }

  // Symbols nothing names any more (a finished function's own): their
  // offsets need not be kept.
  void forget(const std::vector<IrSymbol*>& symbols) {
    for (const IrSymbol* sym : symbols) written_.erase(sym);
  }

  // A LIST whose elements are made one at a time as it is written, by
  // element(0) ... element(count - 1); a registration its block did not use
  // goes after the next blocks are written.
  void stream_list(const IrNode* list, size_t count, std::function<const IrNode*(size_t)> element) {
    lazyLists_[list] = LazyList{count, std::move(element)};
  }
  void drop_lazy_lists() { lazyLists_.clear(); }

  // Streaming: the bytes go to fd as they are made.
  void set_output(int fd) { fd_ = fd; }
  size_t flushed() const { return flushed_; }
  // Patches of bytes that already went out: (offset, value).
  const std::vector<std::pair<size_t, uint32_t>>& late_patches() const { return late_; }
  // The first write error (an errno), 0 when none.
  int io_error() const { return ioError_; }

  static constexpr size_t kFlushSize = 1 << 20;

 private:
  void flush() {
    if (!ioError_) {
      const char* p = out_.data();
      size_t left = out_.size();
      while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
          if (errno == EINTR) continue;
          ioError_ = errno;
          break;
        }
        p += n;
        left -= size_t(n);
      }
    }
    flushed_ += out_.size();
    out_.clear();
  }

  size_t pos() const { return flushed_ + out_.size(); }

  [[noreturn]] static void fail(const std::string& why) { throw std::invalid_argument(why); }

  static std::string name_of(const IrSymbol* s) { return s->name ? s->name : ""; }

  static void check_size(size_t n) {
    if (n > 0xffffffffu) fail("module larger than 4 GB");
  }

  void put32(size_t at, uint32_t v) {
    if (at < flushed_) late_.emplace_back(at, v);
    else store32(reinterpret_cast<uint8_t*>(&out_[at - flushed_]), v);
  }

  size_t append(const uint8_t* bytes, size_t n) {
    if (fd_ >= 0 && out_.size() >= kFlushSize) flush();
    size_t at = pos();
    out_.append(reinterpret_cast<const char*>(bytes), n);
    check_size(pos());
    return at;
  }

  uint32_t intern(std::string_view bytes) {
    auto it = stringRefs_.find(std::string(bytes));
    if (it != stringRefs_.end()) return it->second;
    uint32_t ref = uint32_t(strings_.size());
    strings_.append(bytes);
    strings_.push_back('\0');
    stringRefs_.emplace(std::string(bytes), ref);
    return ref;
  }
  uint32_t intern(const char* text) { return intern(std::string_view(text ? text : "")); }

  struct Depth {
    IrWriter& w;
    explicit Depth(IrWriter& writer) : w(writer) {
      if (++w.depth_ > IrFileReader::kMaxNesting)
        fail("records nested deeper than " + std::to_string(IrFileReader::kMaxNesting));
    }
    ~Depth() { --w.depth_; }
  };

  // The offset of a symbol named by a reference: one declared before, or
  // one a FORWARD_REF has announced (its offset is filled in at the end).
  uint32_t symbol_reference(const IrSymbol* s, size_t fieldAt, const char* what) {
    if (!s) return 0;
    auto it = written_.find(s);
    if (it != written_.end()) return it->second;
    if (!announced_.count(s)) fail(std::string(what) + " names symbol \"" + name_of(s) + "\" before it is declared");
    symbolPatches_.emplace_back(s, fieldAt);
    return 0;
  }

  // --- blocks and statements

  void write_block(const IrBlock* b) {
    if (!b->firstNode) fail("block " + std::to_string(b->blockNumber) + " has no statement");
    uint8_t image[IrBlock::kSize];
    std::memcpy(image, b->raw, sizeof image);
    store32(image + 8, 0);
    store32(image + 16, 0);
    store32(image + 24, uint32_t(b->level));
    store32(image + 28, uint32_t(b->blockNumber));
    size_t at = append(image, sizeof image);
    size_t previous = 0;
    for (const IrNode* n = b->firstNode; n; n = n->next) {
      size_t nodeAt = pos();
      put32(n == b->firstNode ? at + 8 : previous + 20, uint32_t(nodeAt));
      write_statement(n);
      previous = nodeAt;
    }
  }

  void node_image(const IrNode* n, uint8_t* image) {
    std::memcpy(image, n->raw, IrNode::kStatementSize);
    image[1] = uint8_t(n->operandCount);
    image[2] = n->nextUse;
    image[3] = n->nodeLabel;
    store32(image + 4, uint32_t(n->nodeClass));
  }

  void write_statement(const IrNode* n) {
    uint8_t image[IrNode::kStatementSize];
    node_image(n, image);
    image[0] = n->length;
    store32(image + 20, 0);
    // Statements in a row mostly name one file: its reference is kept.
    const char* file = n->sourceFile ? n->sourceFile : sourceName_;
    if (file != lastFile_) {
      lastFile_ = file;
      lastFileRef_ = intern(file);
    }
    store32(image + 28, lastFileRef_);
    store32(image + 32, uint32_t(n->line));
    append(image, sizeof image);
    if (n->nodeClass == nk::DECLARATION) {
      const IrSymbol* s = n->symbol;
      if (!s) fail("DECLARATION without a symbol");
      write_symbol(s);
      bool initialised = s->symbolKind == sk::VARIABLE && (s->flags & vf::INITIALISED);
      if (initialised != (n->child[0] != nullptr))
        fail("variable \"" + name_of(s) + "\": an initialiser goes with the INITIALISED flag, and only with it");
      if (initialised) write_node(n->child[0], false);
    } else if (n->nodeClass == nk::LABEL_DEF) {
      if (!n->symbol || n->symbol->symbolKind != sk::LABEL) fail("LABEL_DEF without a label symbol");
      auto it = written_.find(n->symbol);
      if (it == written_.end()) fail("label \"" + name_of(n->symbol) + "\" defined before it is declared");
      uint8_t ext[12];
      store32(ext, n->labelExtension[0]);
      store32(ext + 4, it->second);
      store32(ext + 8, n->labelExtension[2]);
      append(ext, sizeof ext);
    } else {
      write_children_by_count(n);
    }
  }

  void write_children_by_count(const IrNode* n) {
    if (n->operandCount < 0 || n->operandCount > 3)
      fail("node of class " + std::to_string(n->nodeClass) + " with " + std::to_string(n->operandCount) + " children");
    for (int i = 0; i < 3; ++i) {
      if (i < n->operandCount && !n->child[i])
        fail("node of class " + std::to_string(n->nodeClass) + " lacks child " + std::to_string(i));
      if (i >= n->operandCount && n->child[i])
        fail("node of class " + std::to_string(n->nodeClass) + " has a child beyond its count");
    }
    for (int i = 0; i < n->operandCount; ++i) write_node(n->child[i], false);
  }

  // --- expression nodes

  // inChain: the node is a list element or a LIST's sibling, whose `next`
  // tells the reader whether another follows; the chain's owner writes the
  // nodes that follow.
  void write_node(const IrNode* n, bool inChain) {
    Depth depth(*this);
    // A chain of LINKs goes out in a loop, as the reader reads it: each
    // LINK's element one level down, the next LINK at the chain's level.
    while (const IrNode* next = write_node_record(n, inChain)) {
      n = next;
      inChain = false;
    }
  }

  // The node, its record and what hangs from it but for the LINK after a
  // LINK, which it answers for the caller to write next.
  const IrNode* write_node_record(const IrNode* n, bool inChain) {
    if (n->length < IrNode::kMinExpressionSize)
      fail("expression node of class " + std::to_string(n->nodeClass) + " shorter than " +
           std::to_string(IrNode::kMinExpressionSize) + " bytes");
    bool isList = n->nodeClass == nk::LIST;
    if (!inChain && !isList && n->next)
      fail("node of class " + std::to_string(n->nodeClass) + " has a next outside a list");
    uint8_t image[IrNode::kStatementSize];
    node_image(n, image);
    image[0] = n->length;
    store32(image + 28, n->sourceFileRef);
    store32(image + 32, uint32_t(n->line));
    if (inChain || isList) store32(image + 20, 0);
    if (isList) store32(image + 8, n->child[0] ? uint32_t(pos() + n->length) : 0);
    if (n->nodeClass == nk::LINK) {
      store32(image + 8, n->child[0] ? uint32_t(pos() + n->length) : 0);
      store32(image + 12, 0);
    }
    size_t at = append(image, std::min<size_t>(n->length, IrNode::kStatementSize));
    if (n->length > IrNode::kStatementSize) {
      size_t extra = n->length - IrNode::kStatementSize;
      if (n->extra) append(n->extra, extra);
      else out_.append(extra, '\0');
    }
    switch (n->nodeClass) {
      case nk::DATUM: write_datum(n); break;
      case nk::SIZEOF:
      case nk::CONVERT:
        if (!n->type) fail("SIZEOF or CONVERT without a type");
        write_type(n->type);
        write_children_by_count(n);
        break;
      case nk::LIST: {
        size_t previous = 0;
        auto lazy = lazyLists_.empty() ? lazyLists_.end() : lazyLists_.find(n);
        bool madeLazily = lazy != lazyLists_.end();
        if (madeLazily) {
          LazyList made = std::move(lazy->second);
          lazyLists_.erase(lazy);
          for (size_t i = 0; i < made.count; ++i) {
            const IrNode* e = made.element(i);
            size_t eAt = pos();
            if (previous) put32(previous + 20, uint32_t(eAt));
            write_node(e, true);
            previous = eAt;
          }
        }
        for (const IrNode* e = madeLazily ? nullptr : n->child[0]; e; e = e->next) {
          size_t eAt = pos();
          if (previous) put32(previous + 20, uint32_t(eAt));
          write_node(e, true);
          previous = eAt;
        }
        if (!inChain) {
          size_t previous = at;
          for (const IrNode* s = n->next; s; s = s->next) {
            put32(previous + 20, uint32_t(pos()));
            previous = pos();
            write_node(s, true);
          }
        }
        break;
      }
      case nk::LINK:
        if (n->child[0]) write_node(n->child[0], false);
        if (n->child[1]) {
          put32(at + 12, uint32_t(pos()));
          if (n->child[1]->nodeClass == nk::LINK) return n->child[1];
          write_node(n->child[1], false);
        }
        break;
      default: write_children_by_count(n); break;
    }
    return nullptr;
  }

  void write_datum(const IrNode* n) {
    const IrDatum* d = n->datum;
    if (!d) fail("DATUM without its datum record");
    uint8_t image[IrDatum::kSize];
    std::memcpy(image, d->raw, sizeof image);
    store32(image, uint32_t(d->datumKind));
    size_t at = pos();
    switch (d->datumKind) {
      case dk::IDENTIFIER:
        store32(image + 4, 0);
        append(image, sizeof image);
        if (uint32_t offset = symbol_reference(d->symbol, at + 4, "identifier")) put32(at + 4, offset);
        return;
      case dk::INTEGER: store32(image + 4, uint32_t(d->intValue)); break;
      case dk::FLOAT:
        store32(image + 4, d->floatValue.w[0]);
        store32(image + 8, d->floatValue.w[1]);
        break;
      case dk::TYPE:
        if (!d->type) fail("type DATUM without a type");
        append(image, sizeof image);
        write_type(d->type);
        return;
      default:
        if (int width = string_datum_width(d->datumKind)) {
          size_t bytes = size_t(d->length) * unsigned(width);
          if (!d->chars && bytes) fail("string DATUM without its characters");
          store32(image + 4, intern(std::string_view(d->chars ? d->chars : "", bytes)));
          store16(image + 8, d->length);
        }
        break;
    }
    append(image, sizeof image);
  }

  // --- symbols

  void write_symbol(const IrSymbol* s) {
    Depth depth(*this);
    if (s->length < 2 || s->length > IrSymbol::kMaxSize)
      fail("symbol \"" + name_of(s) + "\" of length " + std::to_string(s->length));
    uint8_t r[IrSymbol::kMaxSize];
    std::memcpy(r, s->raw, sizeof r);
    r[0] = s->length;
    store32(r + 2, uint32_t(s->symbolKind));
    store32(r + 6, intern(s->name));
    switch (s->symbolKind) {
      case sk::TYPE: store32(r + 18, uint32_t(s->lexicalLevel)); break;
      case sk::LABEL:
        store32(r + 14, s->flags);
        store32(r + 18, uint32_t(s->lexicalLevel));
        store32(r + 26, uint32_t(s->uses));
        break;
      case sk::VARIABLE:
        store32(r + 14, s->flags);
        store32(r + 18, s->address);
        r[22] = s->nearSpace;
        store32(r + 27, uint32_t(s->staticLevel));
        store32(r + 31, uint32_t(s->lexicalLevel));
        store32(r + 35, uint32_t(s->uses));
        store32(r + 39, uint32_t(s->useCount));
        store32(r + 43, uint32_t(s->rawUses));
        break;
      case sk::PROCEDURE:
        store32(r + 14, s->flags);
        store32(r + 18, uint32_t(s->nonLeafCount));
        store32(r + 26, uint32_t(s->lexicalLevel));
        store32(r + 46, uint32_t(s->argumentCount));
        r[50] = s->hints;
        break;
      case sk::MEMBER:
        store32(r + 18, uint32_t(s->lexicalLevel));
        store32(r + 22, uint32_t(s->offset));
        store32(r + 26, uint32_t(s->auSize));
        store32(r + 30, uint32_t(s->bitOffset));
        break;
      default: break;
    }
    size_t at = pos();
    written_.emplace(s, uint32_t(at));
    out_.push_back(char(r[0]));
    append(r + 2, s->length - 2u);
    if (symbol_has_type_tree(s->symbolKind)) {
      if (!s->type) fail("symbol \"" + name_of(s) + "\" without a type");
      write_type(s->type);
    }
  }

  // --- types

  size_t type_record(const IrType* t) {
    if (t->length < 5) fail("type record shorter than 5 bytes");
    uint8_t image[IrType::kSize];
    std::memcpy(image, t->raw, sizeof image);
    image[0] = t->length;
    store32(image + 1, uint32_t(t->typeKind));
    for (int i = 0; i < 5; ++i) store32(image + 5 + 4 * i, t->word[i]);
    size_t at = pos();
    size_t follows = at + t->length;
    switch (t->typeKind) {
      case tk::ARRAY:
        if (t->word[0] == 1 && !t->tree) fail("dynamic ARRAY without its bound");
        if (!t->ref[3]) fail("ARRAY without an element type");
        break;
      case tk::BIT_VECTOR:
      case tk::FUNCTION:
        if (!t->ref[1]) fail("BIT_VECTOR or FUNCTION without its type");
        break;
      case tk::RECORD:
        store32(image + 9, t->ref[1] ? uint32_t(follows) : 0);
        store32(image + 13, 0);
        break;
      case tk::POINTER:
        if (!t->ref[0]) fail("POINTER without a target type");
        break;
      case tk::STRING:
        if (!t->tree) fail("STRING without its length");
        break;
      case tk::PRODUCT:
        store32(image + 5, t->ref[0] ? uint32_t(follows) : 0);
        store32(image + 9, 0);
        break;
      case tk::ARGUMENT:
        store32(image + 5, 0);
        if (!t->ref[1]) fail("ARGUMENT without a type");
        break;
      case tk::FIELD:
        if (!t->symbol) fail("FIELD without its member");
        break;
      case tk::AUX_TYPE:
        if (t->word[0] == qa::FUNC1) store32(image + 9, t->func1Name ? intern(t->func1Name) : 0);
        store32(image + 13, t->ref[2] ? uint32_t(follows) : 0);
        break;
      case tk::FORWARD_REF: store32(image + 5, 0); break;
      default: break;
    }
    append(image, std::min<size_t>(t->length, IrType::kSize));
    if (t->length > IrType::kSize) {
      size_t extra = t->length - IrType::kSize;
      if (t->extra) append(t->extra, extra);
      else out_.append(extra, '\0');
    }
    switch (t->typeKind) {
      case tk::RECORD:
        if (uint32_t offset = symbol_reference(t->symbol, at + 13, "RECORD tag")) put32(at + 13, offset);
        break;
      case tk::ARGUMENT:
        if (uint32_t offset = symbol_reference(t->symbol, at + 5, "ARGUMENT")) put32(at + 5, offset);
        break;
      case tk::FORWARD_REF:
        if (t->symbol) {
          auto it = written_.find(t->symbol);
          if (it != written_.end()) {
            put32(at + 5, it->second);
          } else {
            announced_.insert(t->symbol);
            symbolPatches_.emplace_back(t->symbol, at + 5);
          }
        }
        break;
      default: break;
    }
    return at;
  }

  void write_type(const IrType* t) {
    Depth depth(*this);
    size_t at = type_record(t);
    type_dependents(t, at);
  }

  void type_dependents(const IrType* t, size_t at) {
    switch (t->typeKind) {
      case tk::ARRAY:
        if (t->word[0] == 1) write_node(t->tree, false);
        write_type(t->ref[3]);
        break;
      case tk::BIT_VECTOR:
      case tk::FUNCTION: write_type(t->ref[1]); break;
      case tk::RECORD:
        if (t->ref[1]) write_type(t->ref[1]);
        break;
      case tk::POINTER: write_type(t->ref[0]); break;
      case tk::STRING: write_node(t->tree, false); break;
      case tk::PRODUCT:
        // A chain of PRODUCTs is written in a loop, as the reader reads it;
        // each record went out with B = 0 and B announces the next one.
        for (const IrType* cur = t;;) {
          if (cur->ref[0]) write_type(cur->ref[0]);
          const IrType* next = cur->ref[1];
          if (!next) break;
          size_t nextAt = type_record(next);
          put32(at + 9, uint32_t(nextAt));
          if (next->typeKind != tk::PRODUCT) {
            Depth depth(*this);
            type_dependents(next, nextAt);
            break;
          }
          cur = next;
          at = nextAt;
        }
        break;
      case tk::ARGUMENT: write_type(t->ref[1]); break;
      case tk::FIELD: write_symbol(t->symbol); break;
      case tk::AUX_TYPE:
        if (t->ref[2]) write_type(t->ref[2]);
        break;
      default: break;
    }
  }

  const char* sourceName_;
  std::string out_;
  size_t flushed_ = 0;
  int fd_ = -1;
  int ioError_ = 0;
  std::vector<std::pair<size_t, uint32_t>> late_;
  struct LazyList {
    size_t count;
    std::function<const IrNode*(size_t)> element;
  };
  std::unordered_map<const IrNode*, LazyList> lazyLists_;
  size_t previousBlock_ = 0;
  bool anyBlock_ = false;
  std::string strings_;
  std::unordered_map<std::string, uint32_t> stringRefs_;
  const char* lastFile_ = nullptr;
  uint32_t lastFileRef_ = 0;
  std::unordered_map<const IrSymbol*, uint32_t> written_;
  std::unordered_set<const IrSymbol*> announced_;
  std::vector<std::pair<const IrSymbol*, size_t>> symbolPatches_;
  int depth_ = 0;
};

std::string write_ir(const IrModule& module) {
  IrWriter w(module.source_name());
  w.begin();
  for (const IrBlock* b : module.blocks) w.block(b);
  return w.finish();
}

bool write_ir_file(const IrModule& module, const std::string& path, std::string* error) {
  std::string bytes;
  try {
    bytes = write_ir(module);
  } catch (const std::invalid_argument& e) {
    if (error) *error = e.what();
    return false;
  }
  return platform::writeFileAtomic(path, bytes, error);
}

// --- writing a piece at a time

IrStreamWriter::IrStreamWriter(std::string_view sourceName)
    : sourceName_(sourceName), writer_(std::make_unique<IrWriter>(sourceName_.c_str())) {
  writer_->begin();
}

IrStreamWriter::~IrStreamWriter() { abandon(); }

void IrStreamWriter::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
  }
}

bool IrStreamWriter::open(const std::string& path, std::string* error) {
  path_ = path;
  auto fail = [&](int err) {
    if (error) *error = path + ": " + std::strerror(err);
    return false;
  };
  if (path.empty() || path.back() == '/') return fail(EINVAL);
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
  // A device or a pipe, or a link to one, is written in place at the end,
  // as a whole file is: the pieces are held.
  if (exists && !S_ISREG(st.st_mode)) return true;
  // A temporary beside the file (beside a link's target), renamed over it
  // at the end; a failed run leaves neither.
  std::string temporary, target;
  const unsigned oldMode = exists ? st.st_mode : 0;
  const int fd = platform::createReplacement(path, exists ? &oldMode : nullptr, temporary, target);
  if (fd < 0) return fail(errno);
  fd_ = fd;
  temporary_ = temporary;
  target_ = target;
  writer_->set_output(fd_);
  return true;
}

void IrStreamWriter::write_blocks(const std::vector<IrBlock*>& blocks) {
  for (const IrBlock* b : blocks) writer_->block(b);
  writer_->drop_lazy_lists();
}

void IrStreamWriter::stream_list(const IrNode* list, size_t count, std::function<const IrNode*(size_t)> element) {
  writer_->stream_list(list, count, std::move(element));
}

void IrStreamWriter::forget(const std::vector<IrSymbol*>& symbols) { writer_->forget(symbols); }

bool IrStreamWriter::finish(std::string* error) {
  auto fail = [&](int err) {
    if (error) *error = path_ + ": " + std::strerror(err);
    abandon();
    return false;
  };
  std::string rest;
  try {
    rest = writer_->finish();
  } catch (const std::invalid_argument& e) {
    if (error) *error = e.what();
    abandon();
    return false;
  }
  if (fd_ < 0) return platform::writeFileAtomic(path_, rest, error);
  if (writer_->io_error()) return fail(writer_->io_error());
  for (size_t done = 0; done < rest.size();) {
    ssize_t n = ::write(fd_, rest.data() + done, rest.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    done += size_t(n);
  }
  for (const auto& [at, value] : writer_->late_patches()) {
    uint8_t bytes[4];
    store32(bytes, value);
    if (::pwrite(fd_, bytes, 4, off_t(at)) != 4) return fail(errno ? errno : EIO);
  }
  if (::fsync(fd_) != 0) return fail(errno);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temporary_.c_str());
    if (error) *error = path_ + ": " + std::strerror(err);
    return false;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    int err = errno;
    ::unlink(temporary_.c_str());
    if (error) *error = path_ + ": " + std::strerror(err);
    return false;
  }
  return true;
}

}  // namespace velmora::ir
