// The assembler's object output: header, parts and records of the module,
// the expression writer and the byte image of items.
//
// Layer: object (README.md).
#include "objout.h"
#include "files.h"
#include "outputtime.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <unordered_map>

#include "data.h"
#include "debuginfo.h"
#include "directive_state.h"
#include "items.h"
#include "messages.h"
#include "objlib.h"
#include "outstream.h"
#include "symbols.h"
#include "writer.h"

using velmora::objlib::ObjectWriter;
using velmora::objlib::OmContext;
using velmora::objlib::OmHost;
namespace om = velmora::objlib::om;

namespace {

// The stream buffer of the object file; the bytes the object spill holds
// before it writes them.
constexpr size_t kObjectBuffer = 1 << 18;

// Thrown by the library host's fatal callback: the module cannot be
// completed, and the writer removes what it wrote.
struct ObjectWriteFailed {};

// The services the object-module library asks of the assembler: its
// messages go to the console, numbered as the library's are shown.
class AsmObjectHost : public OmHost {
 public:
  explicit AsmObjectHost(AsmContext& cx) : cx_(cx) {}
  void fatal(OmContext& lib, int index) override {
    if (index > om::kLastFatal) std::fprintf(cx_.out, "***** User error number %d *****\n", index);
    else std::fprintf(cx_.out, "%s\n", lib.fatal_text(index).c_str());
    throw ObjectWriteFailed{};
  }
  void warning(OmContext& lib, int index, const char* text) override {
    if (index > om::kLastWarning) std::fprintf(cx_.out, "***** User warning number %d *****\n", index);
    else std::fprintf(cx_.out, "%s\n", lib.warning_text(index, text).c_str());
  }
  void exit_program(int) override { throw ObjectWriteFailed{}; }
  void data_run(OmContext&, const velmora::objlib::DataRun&) override {}
  uint32_t function5(uint32_t a, uint32_t) override { return a; }
  void place_attribute21(OmContext&, velmora::objlib::OmVariable*) override {}

 private:
  AsmContext& cx_;
};

bool is_absolute_segment(const SymbolEntry* s) { return s && s->seg && s->seg->absolute; }

// An address in a segment: a plain number in an absolute segment, else
// R<section> + offset.
template <class W>
void write_address(W& w, const SymbolEntry* segment, uint32_t address) {
  if (!segment || is_absolute_segment(segment)) {
    w.number(address);
    return;
  }
  w.variable('R', section_number(segment));
  w.separator();
  w.number(address);
  w.separator();
  w.op(om::kPlus);
}

template <class W>
void write_expr(AsmContext& cx, W& w, const AsmExpr* e);

template <class W>
void binary(AsmContext& cx, W& w, const AsmExpr* e, int code) {
  write_expr(cx, w, e->left);
  w.separator();
  write_expr(cx, w, e->right);
  w.separator();
  w.op(code);
}

// The expression writer, over the object writer itself or a record's run of
// bytes (DataWriter::RunSink): anything with its byte, number and term calls.
template <class W>
void write_expr(AsmContext& cx, W& w, const AsmExpr* e) {
  if (!e) {
    w.number(0);
    return;
  }
  switch (e->op) {
    case OP_SYMBOL:
    case OP_SYMBOL1:
    case OP_SYMBOL2: {
      SymbolEntry* s = e->symbol;
      if (!s) {
        w.number(0);
        return;
      }
      if (s->kind == SYM_EXPR_EQU || s->kind == SYM_RETIRED_EQU) {
        if (s->expr.get() == e) w.number(0);
        else write_expr(cx, w, s->expr.get());
        return;
      }
      if (s->kind == SYM_REGISTER_EQU) {
        w.variable('I', uint32_t(s->greg_index));
        return;
      }
      if (s->kind != SYM_LABEL && s->kind != SYM_RETIRED_LABEL) {
        w.number(0);
        return;
      }
      if (s->scope == SCOPE_EXTERNAL) {
        w.variable('X', s->index);
        return;
      }
      if (!s->defined) {
        w.number(0);
        return;
      }
      write_address(w, s->place && s->place->kind == SYM_SEGMENT ? s->place : nullptr, s->offset);
      return;
    }
    case OP_CONST: w.number(uint32_t(e->value)); return;
    case OP_ADD: binary(cx, w, e, om::kPlus); return;
    case OP_SUB: binary(cx, w, e, om::kMinus); return;
    case OP_MUL: binary(cx, w, e, om::kMul); return;
    case OP_DIV: binary(cx, w, e, om::kDiv); return;
    case OP_MOD: binary(cx, w, e, om::kMod); return;
    case OP_SHR:
    case OP_SHL:
      write_expr(cx, w, e->left);
      w.separator();
      write_expr(cx, w, e->right);
      w.separator();
      w.function(e->op == OP_SHR ? 6 : 7);
      return;
    case OP_AND: binary(cx, w, e, om::kAnd); return;
    case OP_OR: binary(cx, w, e, om::kOr); return;
    case OP_XOR: binary(cx, w, e, om::kXor); return;
    case OP_NEG:
      write_expr(cx, w, e->left);
      w.separator();
      w.op(om::kNeg);
      return;
    case OP_NOT:
    case OP_LNOT:
      write_expr(cx, w, e->left);
      w.separator();
      w.op(om::kNot);
      return;
    case OP_SEG_OFFSET: {
      const AsmExpr* x = e->left;
      if (is_symbol_ref(x) && x->symbol && x->symbol->kind == SYM_LABEL) {
        SymbolEntry* s = x->symbol;
        if (s->scope == SCOPE_EXTERNAL) {
          statement_error(cx, 6, "Illegal use of XREF'd Label \"" + s->name + "\"");
          w.number(0);
        } else {
          w.number(s->offset);
        }
        return;
      }
      write_expr(cx, w, x);
      return;
    }
    case OP_LIST:
      write_expr(cx, w, e->left);
      if (e->right) {
        w.separator();
        write_expr(cx, w, e->right);
      }
      return;
    case OP_STMT_SIZE: w.number(cx.current_statement ? cx.current_statement->size : 0); return;
    case OP_HIGH:
    case OP_LOW:
    case OP_HIGH16:
    case OP_LOW16:
    case OP_TOP: {
      int lo = 0, hi = 0;
      switch (e->op) {
        case OP_HIGH:
          lo = 8;
          hi = 15;
          break;
        case OP_LOW:
          lo = 0;
          hi = 7;
          break;
        case OP_HIGH16:
          lo = 16;
          hi = 31;
          break;
        case OP_LOW16:
          lo = 0;
          hi = 15;
          break;
        default:
          lo = 16;
          hi = 23;
          break;
      }
      write_expr(cx, w, e->left);
      w.separator();
      w.number(uint32_t(lo));
      w.separator();
      w.number(uint32_t(hi));
      w.separator();
      w.op(om::kExtract);
      return;
    }
    case OP_PC: write_address(w, cx.current_segment, cx.current_statement ? cx.current_statement->location : 0); return;
    case OP_OFFSET:
      write_expr(cx, w, e->left);
      w.separator();
      w.variable('L', section_number(cx.current_segment));
      w.separator();
      w.op(om::kMinus);
      return;
    case OP_MAP_PAIR: write_expr(cx, w, e->left); return;
    case OP_EQ: binary(cx, w, e, om::kEqual); return;
    case OP_NE: binary(cx, w, e, om::kNotEqual); return;
    case OP_GT: binary(cx, w, e, om::kGreater); return;
    case OP_LT: binary(cx, w, e, om::kLess); return;
    case OP_GE:
    case OP_LE:
      binary(cx, w, e, e->op == OP_GE ? om::kLess : om::kGreater);
      w.separator();
      w.op(om::kNot);
      return;
    case OP_COND:
    case OP_THEN_ELSE: {
      const AsmExpr* pair = e->right;
      write_expr(cx, w, e->left);
      w.separator();
      w.op(om::kIf);
      w.separator();
      write_expr(cx, w, pair ? pair->left : nullptr);
      w.separator();
      w.op(om::kElse);
      w.separator();
      write_expr(cx, w, pair ? pair->right : nullptr);
      w.separator();
      w.op(om::kEnd);
      return;
    }
    case OP_CALL_OPT:
      write_expr(cx, w, e->right);
      w.separator();
      write_expr(cx, w, e->left);
      w.separator();
      w.function(5);
      return;
    case OP_EQU_PC: {
      auto* st = static_cast<const StatementRecord*>(e->aux);
      SymbolEntry* seg = e->segment ? e->segment : (st ? st->owner : nullptr);
      write_address(w, seg, st ? st->location : 0);
      return;
    }
    case OP_ERROR:
      w.number(0);
      w.separator();
      w.op(om::kTrue);
      w.separator();
      w.number(uint32_t(e->value + 100));
      w.separator();
      w.op(om::kError);
      return;
    case OP_GREG:
    case OP_DGREG:
    case OP_GBIT:
    case OP_DGBIT: {
      int code = e->op == OP_GREG ? 0x0A : e->op == OP_DGREG ? 0x0C : e->op == OP_GBIT ? 0x0B : 0x0D;
      w.function(code);
      w.separator();
      write_expr(cx, w, e->left);
      return;
    }
    default: w.number(0); return;
  }
}

uint32_t single_bits(const SoftFloat& f) {
  uint32_t bits = 0;
  float_to_single_bits(&f, &bits);
  return bits;
}

bool segment_has_items(const SymbolEntry* s) {
  for (StatementRecord* r = s->seg->first; r; r = r->next_in_segment)
    if (r->kind == STMT_ITEM || r->kind == STMT_DATA) return true;
  return false;
}

bool refers_to_relocatable(const AsmExpr* e, int depth = 0) {
  if (!e || depth > 200) return false;
  if (e->op == OP_EQU_PC) return true;
  if ((e->op >= OP_ADD && e->op <= OP_NOT) || (e->op >= OP_HIGH && e->op <= OP_LOW16) ||
      (e->op >= OP_LNOT && e->op <= OP_THEN_ELSE))
    return refers_to_relocatable(e->left, depth + 1) || refers_to_relocatable(e->right, depth + 1);
  return false;
}

// The module's bits per MAU: those of the current segment's space.
uint32_t module_mau(AsmContext& cx) {
  SymbolEntry* space = cx.current_segment && cx.current_segment->seg ? cx.current_segment->seg->space : nullptr;
  return space ? space->space->mau_width : 8;
}

// `value`'s low `width` bits moved to the top of ceil(width/8) bytes: an
// item field's form in the data part, its bytes taken highest first.
inline uint64_t left_aligned(uint32_t value, int width) {
  int bytes = (width + 7) / 8;
  uint64_t v = width >= 32 ? value : (uint64_t(value) & ((uint64_t(1) << width) - 1));
  return v << (bytes * 8 - width);
}

// The object spill's bytes: held in memory, written to its file in large
// blocks. A failed write marks it failed (the end of assembly reports that
// as the object's own write failure).
class SpillBytes {
 public:
  explicit SpillBytes(std::FILE* file)
      : file_(file), capacity_(kObjectBuffer), buffer_(std::make_unique<uint8_t[]>(capacity_)) {}
  ~SpillBytes() {
    if (file_) std::fclose(file_);
  }
  SpillBytes(const SpillBytes&) = delete;
  SpillBytes& operator=(const SpillBytes&) = delete;

  // Room for `n` bytes (at most kKeptBlock) at the end; commit() keeps
  // those of them written.
  uint8_t* room(size_t n) {
    if (n > capacity_ - held_) drain();
    return buffer_.get() + held_;
  }
  void commit(size_t n) { held_ += n; }
  void append(const uint8_t* data, size_t n) {
    if (n > capacity_) {
      drain();
      write(data, n);
      return;
    }
    std::memcpy(room(n), data, n);
    held_ += n;
  }
  // Where the next byte goes in the spill.
  long position() const { return written_ + long(held_); }
  bool failed() const { return failed_; }
  // Writes what is held; false when the spill has failed.
  bool drain() {
    write(buffer_.get(), held_);
    held_ = 0;
    return !failed_;
  }
  std::FILE* file() const { return file_; }

 private:
  void write(const uint8_t* data, size_t n) {
    if (!failed_ && n > 0 && std::fwrite(data, 1, n, file_) != n) {
      failed_ = true;
    }
    written_ += long(n);
  }

  static constexpr size_t kKeptBlock = size_t(1) << 12;
  std::FILE* file_;
  size_t capacity_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t held_ = 0;
  long written_ = 0;
  bool failed_ = false;
};

// The data part's records of one statement: a new location when it does
// not follow on, then its loads. They go to the module's writer, or to the
// object spill's bytes.
class DataWriter {
 public:
  DataWriter(AsmContext& cx, ObjectWriter& w, uint32_t module_mau) : cx_(cx), w_(&w), module_mau_(module_mau) {}
  DataWriter(AsmContext& cx, SpillBytes& out, uint32_t module_mau) : cx_(cx), out_(&out), module_mau_(module_mau) {}
  DataWriter(AsmContext& cx, std::vector<uint8_t>& out, uint32_t module_mau)
      : cx_(cx), kept_(&out), module_mau_(module_mau) {}

  // `location` is where the segment's data part stands, and moves on.
  void record(SymbolEntry* s, const StatementRecord& r, uint32_t& location) {
    switch (r.kind) {
      case STMT_ITEM:
      case STMT_DATA:
        if (r.location != location) write_set_location(s, r.location);
        location = r.location;
        if (r.kind == STMT_DATA) {
          write_data_chunks(r);
          location += r.size;
        } else {
          write_lr_record(r);
          location += uint32_t(item_size_without_pad(r));
        }
        break;
      case STMT_LOCATION:
      case STMT_STRUCT_ORG:
        write_set_location(s, r.location);
        location = r.location;
        break;
      default: break;
    }
    flush_run();
  }

  // The AS P record that sets the location counter, then the address.
  void write_set_location(SymbolEntry* s, uint32_t address) {
    put(om::AS);
    put(om::letter('P'));
    put_number(section_number(s));
    RunSink run{*this};
    write_address(run, s, address);
  }

  // The RE, LD and LR records of a data item's chunks.
  void write_data_chunks(const StatementRecord& r) {
    if (r.data.empty() || !r.data.front().value) return;
    for (const DataEntry& d : r.data) {
      if (!d.value) continue;
      if (d.repeat > 1) {
        put(om::RE);  // ObjectWriter::repeat's record
        put_number(d.repeat);
      }
      const AsmExpr* v = d.value.get();
      int b = d.size;
      uint32_t mau = module_mau_ ? module_mau_ : 8;
      if (is_const(v)) {
        put(om::LD);
        put_number(uint32_t(b) / mau);
        put_left_aligned(uint32_t(v->value), b);
      } else if (is_float(v)) {
        if (b == 32) {
          put(om::LD);
          put_number(32 / mau);
          put_left_aligned(single_bits(v->fvalue), 32);
        } else {
          for (int k = 0; k < 2; ++k) {
            put(om::LD);
            put_number(32 / mau);
            put_left_aligned(double_word_to_ieee(k, v->fvalue.w[0], v->fvalue.w[1]), 32);
          }
        }
      } else {
        put(om::LR);
        put(om::kOpenUnchecked);
        RunSink run{*this};
        write_expr(cx_, run, v);
        put_number(uint32_t(b));
        put(om::kCloseUnchecked);
      }
    }
  }

  // One LR record of an item's pack actions.
  void write_lr_record(const StatementRecord& r) {
    put(om::LR);
    for (const ItemField& f : r.fields) {
      const AsmExpr* v = f.value.get();
      int width = f.width;
      if (is_const(v)) {
        put_number(uint32_t(width));
        put_left_aligned(uint32_t(v->value), width);
      } else if (is_float(v)) {
        if (width == 32) {
          put_number(32);
          put_left_aligned(single_bits(v->fvalue), 32);
        } else {
          for (int k = 0; k < 2; ++k) {
            put_number(32);
            put_left_aligned(double_word_to_ieee(k, v->fvalue.w[0], v->fvalue.w[1]), 32);
          }
        }
      } else if (v && v->op == OP_MAP) {
        put_number(uint32_t(width));
        put_left_aligned(uint32_t(value_of(cx_, v)), width);
      } else if (v && v->op == OP_MAP_PAIR && v->right) {
        swapped_value(v, width);
      } else if (!put_label_field(v, width)) {
        put(om::kOpenUnchecked);
        RunSink run{*this};
        write_expr(cx_, run, v);
        put_number(uint32_t(width));
        put(om::kCloseUnchecked);
      }
    }
  }

  // The usual field that is not a number: a label's address, or one of its
  // bytes (shifted right, masked, or both: a jump's or a load's operand),
  // written by put_label_term. False (nothing written) for any other value.
  bool put_label_field(const AsmExpr* v, int width) {
    if (!v) return false;
    const AsmExpr* n = v;
    const int32_t* mask = nullptr;
    const int32_t* shift = nullptr;
    if (n->op == OP_AND && n->left && n->right && n->right->op == OP_CONST) {
      mask = &n->right->value;
      n = n->left;
    }
    if (n->op == OP_SHR && n->left && n->right && n->right->op == OP_CONST) {
      shift = &n->right->value;
      n = n->left;
    }
    if (!is_symbol_ref(n)) return false;
    return put_label_term(n->symbol, shift, mask, width);
  }

  // The field's term of a label (shifted right by `shift`, masked by
  // `mask`, when given) as write_expr writes it, with its room made once
  // instead of a check for each byte and without the walk's calls. False
  // (nothing written) when write_expr would write the name otherwise (no
  // label, an external, one not defined).
  bool put_label_term(const SymbolEntry* s, const int32_t* shift, const int32_t* mask, int width) {
    if (!s || (s->kind != SYM_LABEL && s->kind != SYM_RETIRED_LABEL) || s->scope == SCOPE_EXTERNAL || !s->defined)
      return false;
    // At most 1 + (1 + 5 + 1 + 5 + 2) + (1 + 5 + 3) + (1 + 5 + 2) + 5 + 1 = 38 bytes.
    constexpr size_t kMost = 38;
    if (sizeof run_ - run_n_ < kMost) flush_run();
    uint8_t* p = run_ + run_n_;
    *p++ = uint8_t(om::kOpenUnchecked);
    const SymbolEntry* segment = s->place && s->place->kind == SYM_SEGMENT ? s->place : nullptr;
    if (!segment || is_absolute_segment(segment)) {
      p = encode_number(p, s->offset);
    } else {
      *p++ = uint8_t(om::letter('R'));
      p = encode_number(p, section_number(segment));
      *p++ = uint8_t(om::kSeparator);
      p = encode_number(p, s->offset);
      *p++ = uint8_t(om::kSeparator);
      *p++ = uint8_t(om::kPlus);
    }
    if (shift) {
      *p++ = uint8_t(om::kSeparator);
      p = encode_number(p, uint32_t(*shift));
      *p++ = uint8_t(om::kSeparator);
      *p++ = uint8_t(om::kFunction);
      *p++ = 6;
    }
    if (mask) {
      *p++ = uint8_t(om::kSeparator);
      p = encode_number(p, uint32_t(*mask));
      *p++ = uint8_t(om::kSeparator);
      *p++ = uint8_t(om::kAnd);
    }
    p = encode_number(p, uint32_t(width));
    *p++ = uint8_t(om::kCloseUnchecked);
    run_n_ = size_t(p - run_);
    return true;
  }

  // The record a line waiting as a fix-up stands for (record_of_fixup
  // makes it), as record() writes it where the data part stands at
  // `location`: its fields are numbers and the fix-up's label, which must
  // be one put_label_term writes.
  void fixup_record(SymbolEntry* s, const FixupForm& form, const WaitingFixup& w, uint32_t location) {
    if (w.location != location) write_set_location(s, w.location);
    put(om::LR);
    for (int k = 0; k < form.count; ++k) {
      const FixupForm::Field& d = form.fields[k];
      const int32_t shift = d.shift;
      switch (d.shape) {
        case FixupForm::CONSTANT:
          put_number(d.width);
          put_left_aligned(uint32_t(d.value), d.width);
          break;
        case FixupForm::NAME: put_label_term(w.symbol, nullptr, nullptr, d.width); break;
        case FixupForm::NAME_MASKED: put_label_term(w.symbol, nullptr, &d.value, d.width); break;
        case FixupForm::NAME_SHIFTED: put_label_term(w.symbol, &shift, nullptr, d.width); break;
        default: put_label_term(w.symbol, &shift, &d.value, d.width); break;
      }
    }
    flush_run();
  }

  // A byte-reversed value: its MAUs lowest first, each extracted in turn.
  void swapped_value(const AsmExpr* v, int width) {
    int m = value_of(cx_, v->right);
    int n = m > 0 ? width / m : 0;
    if (n < 1 || n > 4) return;  // no such form is encoded
    RunSink w{*this};
    if (n == 1) {
      w.byte(om::kOpenUnchecked);
      write_expr(cx_, w, v->left);
      w.number(uint32_t(width));
      w.byte(om::kCloseUnchecked);
      return;
    }
    for (int k = 0; k <= n - 2; ++k) {
      w.byte(om::kOpenUnchecked);
      write_expr(cx_, w, v->left);
      w.separator();
      w.number(uint32_t(k * m));
      w.separator();
      w.number(uint32_t(k * m + m - 1));
      w.separator();
      w.op(om::kExtract);
      w.number(uint32_t(m));
      w.byte(om::kCloseUnchecked);
    }
    w.byte(om::kOpenUnchecked);
    write_expr(cx_, w, v->left);
    w.separator();
    w.number(uint32_t((n - 1) * m));
    w.separator();
    w.function(6);
    w.number(uint32_t(m));
    w.byte(om::kCloseUnchecked);
  }

 private:
  // The expression writer's view of the run: its terms join the record's
  // other bytes.
  struct RunSink {
    DataWriter& d;
    void byte(int b) { d.put(b); }
    void number(uint32_t value) { d.put_number(value); }
    void separator() { d.put(om::kSeparator); }
    void op(int code) { d.put(code); }
    void function(int n) {
      d.put(om::kFunction);
      d.put(n);
    }
    void variable(char letter, uint32_t n = 0) {
      d.put(om::letter(letter));
      if (letter != 'G') d.put_number(n);
    }
  };

  // The bytes of a record gather here and go to the writer a block
  // at a time; whatever the writer is given directly is preceded by a flush.
  void put(int b) {
    if (run_n_ == sizeof run_) flush_run();
    run_[run_n_++] = uint8_t(b);
  }
  // ObjectWriter::number's encoding.
  // Room for its five bytes at most is made once (the run goes to the
  // writer a little sooner, the bytes are the same).
  void put_number(uint32_t value) {
    if (sizeof run_ - run_n_ < 5) flush_run();
    run_n_ = size_t(encode_number(run_ + run_n_, value) - run_);
  }
  // The number's one to five bytes at `p`; answers the end.
  [[gnu::always_inline]] static uint8_t* encode_number(uint8_t* p, uint32_t value) {
    if (value < 128) {
      *p++ = uint8_t(value);
      return p;
    }
    int n = 4;
    while (n > 1 && ((value >> (8 * (n - 1))) & 0xFF) == 0) --n;
    *p++ = uint8_t(0x80 + n);
    for (int i = n; i >= 1; --i) *p++ = uint8_t((value >> (8 * (i - 1))) & 0xFF);
    return p;
  }
  // Bits `value`'s low `width` bits, left-aligned in ceil(width/8) bytes.
  void put_left_aligned(uint32_t value, int width) {
    int bytes = (width + 7) / 8;
    uint64_t v = left_aligned(value, width);
    for (int i = bytes - 1; i >= 0; --i) put(int((v >> (8 * i)) & 0xff));
  }
  // Out of line: put() stays small enough to be inlined everywhere.
  __attribute__((noinline)) void flush_run() {
    size_t n = run_n_;
    run_n_ = 0;
    if (kept_) kept_->insert(kept_->end(), run_, run_ + n);
    else if (out_) out_->append(run_, n);
    else w_->bytes(run_, n);
  }

  AsmContext& cx_;
  ObjectWriter* w_ = nullptr;
  SpillBytes* out_ = nullptr;
  std::vector<uint8_t>* kept_ = nullptr;
  uint32_t module_mau_;
  uint8_t run_[256];
  size_t run_n_ = 0;
};

// A segment's part of the spill.
struct SpillSegment {
  bool has_items = false;  // an item or data record's bytes are in the spill
  bool located = false;    // `location` is set
  uint32_t location = 0;   // the data part's location after the spilled records
  // Its data part so far, in order: runs of the spill and the holes of
  // lines that waited, a few bytes each (see ObjectSpill), in blocks that
  // never move.
  std::deque<uint8_t> pieces;
  long run_end = 0;        // where its last run in the spill ended
  long last_hole = -1;     // the number of its last hole
  int32_t fill_slot = -1;  // its number among the segments with holes
};

// Whether the spill takes the record: one with data-part bytes, in a segment.
bool spilled(const StatementRecord& r) {
  return (r.kind == STMT_ITEM || r.kind == STMT_DATA || r.kind == STMT_LOCATION || r.kind == STMT_STRUCT_ORG) &&
         r.owner && r.owner->kind == SYM_SEGMENT && r.owner->seg;
}

// The data part's bytes of the records that left while the source was
// read, in runs per segment: the object writer's sink of a streamed run.
class ObjectSpill : public ObjectSink {
 public:
  // The records' bytes come a few at a time: they gather in memory and go
  // to the file in large writes. The bytes of filled holes go to a file of
  // their own in batches of `fill_batch_bytes`.
  ObjectSpill(std::FILE* file, size_t fill_batch_bytes) : bytes_(file), fill_batch_bytes_(fill_batch_bytes) {}
  ~ObjectSpill() override {
    if (fill_file_) std::fclose(fill_file_);
  }

  void record_done(AsmContext& cx, StatementRecord& r) override {
    if (spilled(r)) add(cx, r);
  }
  void records_done(AsmContext& cx, StatementRecord* first, StatementRecord* last) override {
    for (StatementRecord* r = first;; r = r->next_in_run) {
      // An item of the segment whose run is being written, where its data
      // part stands, goes straight to the bytes when its fields are all
      // constants (what add does for it after its look-ups); any other
      // record goes through add.
      if (r->kind == STMT_ITEM && r->owner == chunk_segment_ && r->owner == last_segment_ && last_part_ &&
          last_part_->located && !bytes_.failed() && constant_item(*r, last_part_->location))
        last_part_->has_items = true;
      else if (spilled(*r)) add(cx, *r);
      if (r == last) break;
    }
  }
  long leave_hole(AsmContext&, StatementRecord& r) override {
    if (r.kind != STMT_ITEM && r.kind != STMT_DATA) return -1;
    if (!r.owner || r.owner->kind != SYM_SEGMENT || !r.owner->seg) return -1;
    return add_hole(r);
  }

  // The segment's part (null: none of its records came here).
  const SpillSegment* segment(const SymbolEntry* s) const {
    auto it = segments_.find(s);
    return it == segments_.end() ? nullptr : &it->second;
  }

  void add(AsmContext& cx, StatementRecord& r) {
    if (bytes_.failed()) return;
    SymbolEntry* s = r.owner;
    // Records come in runs of one segment: its entry is looked up once a run.
    if (s != last_segment_ || !last_part_) {
      last_part_ = &segments_[s];
      last_segment_ = s;
    }
    SpillSegment& ss = *last_part_;
    if (chunk_segment_ != s) {
      close_chunk();
      chunk_segment_ = s;
      chunk_start_ = bytes_.position();
    }
    if (!ss.located) {
      ss.located = true;
      ss.location = s->seg->start;
    }
    if (!constant_item(r, ss.location)) write_record(cx, s, r, ss.location);
    if (r.kind == STMT_ITEM || r.kind == STMT_DATA) ss.has_items = true;
  }

  // An item whose fields are all constants, where the data part stands:
  // the bytes DataWriter::lr_record makes of it, made straight. False
  // (nothing written) for any other record.
  bool constant_item(const StatementRecord& r, uint32_t& location) {
    if (r.kind != STMT_ITEM || r.location != location) return false;
    size_t fields = r.fields.size();
    if (fields > 64) return false;
    // LR, then per field its width (one byte: below 128) and its value's
    // low `width` bits left-aligned in whole bytes. The bytes are made as
    // the fields are looked at: a field that is not such a constant stops
    // it before anything is committed.
    uint8_t* out = bytes_.room(1 + 5 * fields);
    uint8_t* p = out;
    *p++ = uint8_t(om::LR);
    for (const ItemField& f : r.fields) {
      const AsmExpr* e = f.value.get();
      int width = f.width;
      if (!is_const(e) || width < 1 || width > 32) return false;
      int bytes = (width + 7) / 8;
      uint64_t v = left_aligned(uint32_t(e->value), width);
      *p++ = uint8_t(width);
      if constexpr (std::endian::native == std::endian::little) {
        // The value's bytes, highest first, as one store of four: the room
        // asked for holds them, and those past the value's own are written
        // over by what follows or never committed.
        const uint32_t top_first = __builtin_bswap32(uint32_t(v << (32 - 8 * bytes)));
        std::memcpy(p, &top_first, 4);
        p += bytes;
        continue;
      }
      switch (bytes) {
        case 4: *p++ = uint8_t(v >> 24); [[fallthrough]];
        case 3: *p++ = uint8_t(v >> 16); [[fallthrough]];
        case 2: *p++ = uint8_t(v >> 8); [[fallthrough]];
        default: *p++ = uint8_t(v);
      }
    }
    bytes_.commit(size_t(p - out));
    location = r.location + uint32_t(item_size_without_pad(r));
    return true;
  }

  // A record that waits: its place in the segment's pieces, after the run
  // of the segment written since the last piece. The data part's location
  // before it is kept by the hole's number until the hole is filled.
  // Answers the hole's number.
  long add_hole(StatementRecord& r) {
    SymbolEntry* s = r.owner;
    SpillSegment& ss = segments_[s];
    if (chunk_segment_ != s) close_chunk();  // another segment's run is a piece of its own
    long at = bytes_.position();
    if (chunk_segment_ == s) add_run(ss, chunk_start_, at - chunk_start_);
    chunk_segment_ = nullptr;
    chunk_start_ = at;
    if (!ss.located) {
      ss.located = true;
      ss.location = s->seg->start;
    }
    if (ss.fill_slot < 0) ss.fill_slot = fill_slots_++;
    long n = long(hole_location_.size());
    put_piece(ss, uint64_t(n - ss.last_hole), kHole);
    ss.last_hole = n;
    hole_location_.push_back(ss.location);
    filled_.push_back(false);
    ss.location = r.location + (r.kind == STMT_ITEM ? uint32_t(item_size_without_pad(r)) : r.size);
    if (r.kind == STMT_ITEM || r.kind == STMT_DATA) ss.has_items = true;
    return n;
  }

  // A record that waited, done now: its bytes in hole `n`'s place. Lines
  // complete in any order, so the bytes gather in memory, each tagged with
  // its segment and hole, and go to a file of their own a batch at a time,
  // each batch in the order of the holes; the end merges the batches.
  void fill_hole(AsmContext& cx, long n, StatementRecord& r) override {
    if (n < 0 || size_t(n) >= filled_.size() || filled_[size_t(n)]) return;
    auto it = segments_.find(r.owner);
    if (it == segments_.end() || it->second.fill_slot < 0) return;
    size_t start = fill_bytes_.size();
    uint32_t location = hole_location_[size_t(n)];
    SymbolEntry* segment = cx.current_segment;
    StatementRecord* statement = cx.current_statement;
    cx.current_segment = r.owner;
    cx.current_statement = &r;
    DataWriter(cx, fill_bytes_, module_mau(cx)).record(r.owner, r, location);
    cx.current_segment = segment;
    cx.current_statement = statement;
    fills_.push_back({uint32_t(it->second.fill_slot), uint32_t(n), start, fill_bytes_.size() - start});
    filled_[size_t(n)] = true;
    if (fill_bytes_.size() >= fill_batch_bytes_) flush_fills(cx);
  }

  // fill_hole for the record of a line waiting as a fix-up, written from
  // the fix-up without the record.
  void fill_fixup_hole(AsmContext& cx, long n, const FixupForm& form, const WaitingFixup& w) override {
    if (n < 0 || size_t(n) >= filled_.size() || filled_[size_t(n)]) return;
    auto it = segments_.find(form.owner);
    if (it == segments_.end() || it->second.fill_slot < 0) return;
    size_t start = fill_bytes_.size();
    SymbolEntry* segment = cx.current_segment;
    cx.current_segment = form.owner;
    DataWriter(cx, fill_bytes_, module_mau(cx)).fixup_record(form.owner, form, w, hole_location_[size_t(n)]);
    cx.current_segment = segment;
    fills_.push_back({uint32_t(it->second.fill_slot), uint32_t(n), start, fill_bytes_.size() - start});
    filled_[size_t(n)] = true;
    if (fill_bytes_.size() >= fill_batch_bytes_) flush_fills(cx);
  }

  // The end of the source: the batch still gathering stays in memory,
  // ordered as the others.
  void finish_fills() {
    if (finished_) return;
    finished_ = true;
    FillBatch batch;
    batch.in_memory = true;
    format_fills(final_batch_, batch);
    batch.end = long(final_batch_.size());
    fill_batches_.push_back(std::move(batch));
    fills_.clear();
    fills_.shrink_to_fit();
    fill_bytes_.clear();
    fill_bytes_.shrink_to_fit();
    if (fill_file_ && std::fflush(fill_file_) != 0) fill_failed_ = true;
  }

  // The records of the holes not filled, which the end writes from.
  void holes_left(const std::vector<std::pair<long, const StatementRecord*>>& holes) override {
    unfilled_.clear();
    for (const auto& [hole, r] : holes)
      if (size_t(hole) < filled_.size() && !filled_[size_t(hole)]) unfilled_.push_back({hole, r});
    std::sort(unfilled_.begin(), unfilled_.end());
  }

  // Writes the segment's data part from the spill, in order: its runs, the
  // bytes of the holes filled while the source was read, and for each hole
  // still open `open(record, location)` (after what was copied so far has
  // gone to the module). False when the spill cannot be read. A failed
  // write is the writer's to report; the copy stops there.
  template <class F>
  bool write_segment(const SpillSegment& ss, ObjectWriter& to, const velmora::objlib::OmModule* m, F&& open) {
    FillMerge merge(*this, ss.fill_slot);
    long run_end = 0, hole = -1;
    for (auto it = ss.pieces.begin(); it != ss.pieces.end();) {
      uint64_t v = get_varint(it, ss.pieces.end());
      uint64_t value = v >> 2;
      switch (PieceKind(v & 3)) {
        case kRunFollowing:
        case kRunAt: {
          long offset = run_end;
          if ((v & 3) == kRunAt) offset += long(get_varint(it, ss.pieces.end()));
          if (!copy_run(offset, long(value), to, m)) return false;
          run_end = offset + long(value);
          break;
        }
        case kHole: {
          hole += long(value);
          if (size_t(hole) >= filled_.size()) return false;
          if (filled_[size_t(hole)]) {
            if (!m->stream || !merge.copy(hole, to)) return false;
            break;
          }
          flush_staged(to);
          auto found = std::lower_bound(unfilled_.begin(), unfilled_.end(),
                                        std::make_pair(hole, (const StatementRecord*)nullptr));
          if (found != unfilled_.end() && found->first == hole) open(found->second, hole_location_[size_t(hole)]);
          break;
        }
        default: return false;
      }
      if (m->stream && ferror_unlocked(m->stream)) return true;
    }
    flush_staged(to);
    return !fill_failed_;
  }

  // Writes what the copies have gathered: before anything else goes to the
  // module, and after the last piece.
  void flush_staged(ObjectWriter& to) {
    if (staged_.empty()) return;
    to.bytes(staged_.data(), staged_.size());
    staged_.clear();
  }

  // The pieces between lines that waited are short: their bytes gather and
  // go to the module's writer in large writes.
  void stage(ObjectWriter& to, const uint8_t* bytes, size_t n) {
    staged_.insert(staged_.end(), bytes, bytes + n);
    if (staged_.size() >= kReadWindow) flush_staged(to);
  }

  // Writes a record's data at `location` (moved past it), with the record
  // and its segment current as the end would have them.
  void write_record(AsmContext& cx, SymbolEntry* s, StatementRecord& r, uint32_t& location) {
    SymbolEntry* segment = cx.current_segment;
    StatementRecord* statement = cx.current_statement;
    cx.current_segment = s;
    cx.current_statement = &r;
    DataWriter(cx, bytes_, module_mau(cx)).record(s, r, location);
    cx.current_segment = segment;
    cx.current_statement = statement;
  }

  // Ends the run being written: every piece is in its segment's list.
  void close_chunk() {
    long at = bytes_.position();
    if (chunk_segment_ && at > chunk_start_) add_run(segments_[chunk_segment_], chunk_start_, at - chunk_start_);
    chunk_segment_ = nullptr;
    chunk_start_ = at;
  }

 private:
  // A segment's pieces are numbers of 7 bits a byte (the last byte below
  // 128), the low two bits of the first saying what follows: a run that
  // starts where the segment's last one ended (its length), a run elsewhere
  // (its length, then how far past the last run's end it starts), or a
  // hole (how many holes on from the segment's last one).
  enum PieceKind : uint64_t { kRunFollowing = 0, kRunAt = 1, kHole = 2 };

  static void put_varint(std::deque<uint8_t>& out, uint64_t v) {
    while (v >= 0x80) {
      out.push_back(uint8_t(v | 0x80));
      v >>= 7;
    }
    out.push_back(uint8_t(v));
  }
  static void put_varint(std::vector<uint8_t>& out, uint64_t v) {
    while (v >= 0x80) {
      out.push_back(uint8_t(v | 0x80));
      v >>= 7;
    }
    out.push_back(uint8_t(v));
  }
  template <class It>
  static uint64_t get_varint(It& it, It end) {
    uint64_t v = 0;
    for (int shift = 0; it != end && shift < 64; shift += 7) {
      uint8_t b = *it++;
      v |= uint64_t(b & 0x7f) << shift;
      if (!(b & 0x80)) break;
    }
    return v;
  }
  static void put_piece(SpillSegment& ss, uint64_t value, PieceKind kind) { put_varint(ss.pieces, value << 2 | kind); }

  void add_run(SpillSegment& ss, long offset, long length) {
    if (length <= 0) return;
    if (offset == ss.run_end) {
      put_piece(ss, uint64_t(length), kRunFollowing);
    } else {
      put_piece(ss, uint64_t(length), kRunAt);
      put_varint(ss.pieces, uint64_t(offset - ss.run_end));
    }
    ss.run_end = offset + length;
  }

  // Copies a run of the spill to the module through its writer. A
  // segment's runs lie in order in the spill, between those of the other
  // segments: they are read through a few windows of it.
  bool copy_run(long offset, long length, ObjectWriter& to, const velmora::objlib::OmModule* m) {
    if (!m->stream) return false;
    if (length > 0 && read_from_ != bytes_.position()) {
      // Written to since the windows were read: they may be old.
      if (!bytes_.drain() || std::fflush(bytes_.file()) != 0) return false;
      read_from_ = bytes_.position();
      windows_.forget();
    }
    while (length > 0) {
      size_t n = std::min(size_t(length), kReadWindow);
      const uint8_t* bytes = windows_.bytes(offset, n);
      if (!bytes) return false;
      stage(to, bytes, n);
      if (ferror_unlocked(m->stream)) return true;
      offset += long(n);
      length -= long(n);
    }
    return true;
  }

  // The bytes of a filled hole while they gather.
  struct Fill {
    uint32_t slot, hole;
    size_t offset, length;
  };
  // A batch of fills in the fill file (or, the last, in memory): per fill
  // its hole and length as numbers of 7 bits a byte, then its bytes; in
  // the order of segment slot and hole, each slot's from `sections`.
  struct FillBatch {
    bool in_memory = false;
    std::vector<std::pair<uint32_t, long>> sections;  // slot, where its fills start
    long end = 0;
  };

  // The fills gathered, in the order of segment and hole, to `out`.
  void format_fills(std::vector<uint8_t>& out, FillBatch& batch) {
    std::sort(fills_.begin(), fills_.end(),
              [](const Fill& a, const Fill& b) { return a.slot != b.slot ? a.slot < b.slot : a.hole < b.hole; });
    long base = batch.in_memory ? 0 : fill_written_;
    out.clear();
    for (const Fill& f : fills_) {
      if (batch.sections.empty() || batch.sections.back().first != f.slot)
        batch.sections.push_back({f.slot, base + long(out.size())});
      put_varint(out, f.hole);
      put_varint(out, f.length);
      out.insert(out.end(), fill_bytes_.begin() + long(f.offset), fill_bytes_.begin() + long(f.offset + f.length));
    }
  }

  // Writes the fills gathered to the fill file as a batch. Without a file
  // they stay in memory.
  void flush_fills(AsmContext& cx) {
    if (fills_.empty() || fill_file_failed_) return;
    if (!fill_file_) {
      fill_file_ = open_spill_file(cx.object_name);
      if (!fill_file_) {
        fill_file_failed_ = true;
        return;
      }
    }
    FillBatch batch;
    format_fills(scratch_, batch);
    if (std::fwrite(scratch_.data(), 1, scratch_.size(), fill_file_) != scratch_.size()) fill_failed_ = true;
    fill_written_ += long(scratch_.size());
    batch.end = fill_written_;
    fill_batches_.push_back(std::move(batch));
    fills_.clear();
    fill_bytes_.clear();
  }

  // Reads one segment's fills from every batch in the order of their holes.
  class FillMerge {
   public:
    FillMerge(ObjectSpill& spill, int32_t slot) : spill_(spill) {
      if (slot < 0) return;
      for (const FillBatch& b : spill.fill_batches_) {
        auto at = std::lower_bound(b.sections.begin(), b.sections.end(), std::make_pair(uint32_t(slot), long(-1)));
        if (at == b.sections.end() || at->first != uint32_t(slot)) continue;
        Cursor c;
        c.batch = &b;
        c.pos = at->second;
        c.end = at + 1 == b.sections.end() ? b.end : (at + 1)->second;
        if (next_entry(c)) cursors_.push_back(std::move(c));
      }
      for (size_t i = 0; i < cursors_.size(); ++i) heap_.push_back(i);
      std::make_heap(heap_.begin(), heap_.end(), later());
    }

    // Copies the bytes of hole `hole`, the next one of the segment's filled
    // holes, to the module.
    bool copy(long hole, ObjectWriter& to) {
      if (heap_.empty()) return false;
      std::pop_heap(heap_.begin(), heap_.end(), later());
      Cursor& c = cursors_[heap_.back()];
      if (long(c.hole) != hole) return false;
      for (uint64_t left = c.length; left > 0;) {
        if (c.at == c.have && !refill(c)) return false;
        size_t n = size_t(std::min<uint64_t>(left, c.have - c.at));
        spill_.stage(to, c.buffer.data() + c.at, n);
        c.at += n;
        left -= n;
      }
      if (next_entry(c)) std::push_heap(heap_.begin(), heap_.end(), later());
      else heap_.pop_back();
      return true;
    }

   private:
    static constexpr size_t kWindow = 2048;
    struct Cursor {
      const FillBatch* batch = nullptr;
      long pos = 0, end = 0;  // what is left to read of the slot's section
      std::vector<uint8_t> buffer;
      size_t at = 0, have = 0;
      uint32_t hole = 0;
      uint64_t length = 0;
    };
    // The heap's order: the cursor at the lowest hole on top.
    struct Later {
      const std::vector<Cursor>* cursors;
      bool operator()(size_t a, size_t b) const { return (*cursors)[a].hole > (*cursors)[b].hole; }
    };
    Later later() const { return Later{&cursors_}; }
    bool refill(Cursor& c) {
      if (c.pos >= c.end) return false;
      size_t n = std::min(kWindow, size_t(c.end - c.pos));
      c.buffer.resize(kWindow);
      if (c.batch->in_memory) {
        std::memcpy(c.buffer.data(), spill_.final_batch_.data() + c.pos, n);
      } else {
        ssize_t got = ::pread(fileno(spill_.fill_file_), c.buffer.data(), n, c.pos);
        if (got <= 0) return false;
        n = size_t(got);
      }
      c.pos += long(n);
      c.at = 0;
      c.have = n;
      return true;
    }
    bool varint(Cursor& c, uint64_t& v) {
      v = 0;
      for (int shift = 0; shift < 64; shift += 7) {
        if (c.at == c.have && !refill(c)) return false;
        uint8_t b = c.buffer[c.at++];
        v |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) return true;
      }
      return false;
    }
    // The next fill's hole and length; false at the section's end.
    bool next_entry(Cursor& c) {
      uint64_t hole = 0;
      if (!varint(c, hole) || !varint(c, c.length)) return false;
      c.hole = uint32_t(hole);
      return true;
    }

    ObjectSpill& spill_;
    std::vector<Cursor> cursors_;
    std::vector<size_t> heap_;
  };

  SpillBytes bytes_;
  // The spill read back at the end, through a few windows of it.
  static constexpr size_t kReadWindow = size_t(1) << 16;
  velmora::platform::WindowedReader windows_{fileno(bytes_.file()), 4, kReadWindow};
  long read_from_ = -1;  // the spill's length when the windows were read
  const SymbolEntry* chunk_segment_ = nullptr;
  const SymbolEntry* last_segment_ = nullptr;
  std::unordered_map<const SymbolEntry*, SpillSegment> segments_;
  SpillSegment* last_part_ = nullptr;  // the entries of segments_ stay where they are
  size_t fill_batch_bytes_;
  long chunk_start_ = 0;
  std::vector<uint8_t> staged_;  // copied bytes not yet written to the module
  // Per hole by number, until the end: the data part's location before it
  // and whether it was filled.
  std::deque<uint32_t> hole_location_;
  std::vector<bool> filled_;
  int32_t fill_slots_ = 0;  // segments with holes
  // The fills gathering, the batches written and the last batch's bytes.
  std::vector<Fill> fills_;
  std::vector<uint8_t> fill_bytes_;
  std::vector<FillBatch> fill_batches_;
  std::vector<uint8_t> final_batch_, scratch_;
  std::FILE* fill_file_ = nullptr;
  bool fill_file_failed_ = false;  // none could be made: the fills stay in memory
  bool fill_failed_ = false;       // a write or flush of it failed
  bool finished_ = false;
  long fill_written_ = 0;
  // The holes still open at the end, by number.
  std::vector<std::pair<long, const StatementRecord*>> unfilled_;
};

class ModuleWriter {
 public:
  ModuleWriter(AsmContext& cx, OmContext& lib, ObjectWriter& w) : cx_(cx), lib_(lib), w_(w) {}

  // The header (MB, AD, the part placeholders) and part 0.
  void begin_object(const std::string& module_name) {
    w_.module_begin("assembler", module_name);
    SymbolEntry* space = cx_.current_segment && cx_.current_segment->seg ? cx_.current_segment->seg->space : nullptr;
    uint32_t mau = module_mau(cx_);
    uint32_t per = space ? space->space->units_per_address : 1;
    module_mau_ = mau;
    w_.address_descriptor(mau & 0xffff, per & 0xffff, true);
    w_.part_placeholders();
    w_.begin_part(0);
    w_.name_record(38, "NN38");
    w_.attribute_n(38, 0, 38, {2});
    w_.name_record(39, "NN39");
    w_.attribute_n(39, 0, 39, {cx_.settings.igcase ? 1u : 2u});
  }

  // Segments of length 0 that hold a label, or an equate of a relocatable
  // value, are written as present though empty.
  void find_not_empty_segments() {
    for_each_symbol(cx_, [&](SymbolEntry* s) {
      if (s->kind != SYM_SEGMENT || !s->seg || s->seg->top != s->seg->start) return;
      if (const SegmentStream* ss = stream_segment(cx_, s)) {
        bool found = ss->has_label;
        for (const StatementRecord* r : ss->equates) found = found || refers_to_relocatable(r->expr.get());
        if (found) {
          not_empty_.push_back(s);
          return;
        }
      }
      for (StatementRecord* r = s->seg->first; r; r = r->next_in_segment)
        if (r->kind == STMT_LABEL || (r->kind == STMT_EQUATE && refers_to_relocatable(r->expr.get()))) {
          not_empty_.push_back(s);
          return;
        }
    });
  }

  void data_part() {
    OutputStream* os = output_stream(cx_);
    auto* spill = os && os->object ? static_cast<ObjectSpill*>(os->object.get()) : nullptr;
    if (spill) {
      spill->close_chunk();
      spill->finish_fills();
    }
    bool started = false;
    for_each_symbol(cx_, [&](SymbolEntry* s) {
      if (s->kind != SYM_SEGMENT || !s->seg) return;
      Segment& seg = *s->seg;
      const SpillSegment* ss = spill ? spill->segment(s) : nullptr;
      if (!(ss && ss->has_items) && !segment_has_items(s)) return;
      if (!started) {
        start_data_part();
        started = true;
      }
      cx_.current_segment = s;
      write_section_begin(s);
      uint32_t location = seg.start;
      DataWriter data(cx_, w_, module_mau_);
      if (ss && ss->located) {
        // The records that left while the source was read: their bytes
        // are in the spill, in order, with the places of those that waited.
        velmora::objlib::OmModule* m = lib_.current_module();
        bool copied = spill && spill->write_segment(*ss, w_, m, [&](const StatementRecord* r, uint32_t at) {
          cx_.current_statement = const_cast<StatementRecord*>(r);
          cx_.message_statement = const_cast<StatementRecord*>(r);
          cx_.line_number = r->line;
          location = at;
          data.record(s, *r, location);
        });
        if (!copied) {
          m->read_position = m->write_position;
          lib_.fatal(56);
        }
        location = ss->location;
      }
      for (StatementRecord* r = seg.first; r; r = r->next_in_segment) {
        if (r->stream_marks & (STREAM_DONE | STREAM_DEFERRED)) continue;
        cx_.current_statement = r;
        cx_.message_statement = r;
        cx_.line_number = r->line;
        data.record(s, *r, location);
      }
    });
    cx_.current_statement = nullptr;
  }

  // Whether the lower-case form of `name` occurs in the body of any macro;
  // the answer per name is kept, as every call of a macro makes its local
  // labels again under the same shown name.
  bool named_in_macro_text(const std::string& name) {
    std::string lower = fold_lower(cx_, name);
    auto known = in_macro_text_.find(lower);
    if (known != in_macro_text_.end()) return known->second;
    bool found = false;
    for (const MacroDefinition& d : directive_state(cx_).macros) {
      for (const std::string& line : d.body) {
        if (line.find(lower) != std::string::npos) {
          found = true;
          break;
        }
      }
      if (found) break;
    }
    in_macro_text_.emplace(std::move(lower), found);
    return found;
  }

  // The assembler's own debug information (-debug without compiler debug
  // directives): per segment its labels and one line entry per statement
  // that placed code or data. Lines from an included file sit in a nested
  // file block of their own, and the lines of a macro expansion are those
  // of the source line that called it.
  void write_asm_debug_blocks(const std::string& source_path) {
    w_.begin_part(4);
    uint32_t number = 101;
    w_.block_begin(10, 0);
    w_.name(source_path);
    w_.name("");
    w_.number(0);
    // One walk of the run in source order: the name of every included file
    // by the index its records carry, and the calling line of every code or
    // data statement of an expansion.
    std::vector<const std::string*> file_names;
    std::unordered_map<const StatementRecord*, int32_t> called_from;
    const StatementRecord* base = nullptr;
    for (const StatementRecord* r = cx_.first_statement; r; r = r->next_in_run) {
      if (r->kind == STMT_INCLUDE && r->words[0] > 0) {
        if (file_names.size() <= size_t(r->words[0])) file_names.resize(size_t(r->words[0]) + 1, nullptr);
        file_names[size_t(r->words[0])] = &r->text;
      }
      if (r->kind == STMT_LINE_BASE) {
        base = r;
      } else if (r->file > 0) {
        if (base && (r->file != base->file || r->line != base->line)) base = nullptr;
      } else if (base && (r->kind == STMT_ITEM || r->kind == STMT_DATA)) {
        called_from.emplace(r, base->line);
      }
    }
    auto file_name = [&](const StatementRecord* r) -> const std::string& {
      if (r->file > 0 && size_t(r->file) < file_names.size() && file_names[size_t(r->file)])
        return *file_names[size_t(r->file)];
      return r->file_name ? *r->file_name : cx_.source_name;
    };
    for_each_symbol(cx_, [&](SymbolEntry* s) {
      if (s->kind != SYM_SEGMENT || !s->seg) return;
      Segment& seg = *s->seg;
      bool not_empty = std::find(not_empty_.begin(), not_empty_.end(), s) != not_empty_.end();
      if (seg.top == seg.start && !not_empty && !seg.first) return;
      uint32_t n = section_number(s);
      int space = space_character(seg.space);
      uint32_t size = seg.absolute ? seg.top : seg.top - seg.start;
      if (size == 0 && not_empty) size = 0xffffffffu;
      auto segment_block = [&]() {
        w_.block_begin(11, 0);
        w_.name(s->name);
        w_.number(0);
        w_.number(n);
        if (seg.absolute) w_.number(seg.start);
        else w_.variable('R', n);
        if (space) w_.number(uint32_t(space));
      };
      segment_block();
      for_each_symbol(cx_, [&](SymbolEntry* l) {
        if (l->kind != SYM_LABEL || l->place != s || !l->defined || l->scope == SCOPE_EXTERNAL) return;
        std::string name = l->name;
        // A label made for a macro's local name shows under that name, and
        // not at all when a macro's text already holds it in lower case.
        if (name.size() > 2 && name[0] == '_' && name[1] == '_') {
          size_t p = 2;
          while (p < name.size() && name[p] >= '0' && name[p] <= '9') ++p;
          if (p > 2) {
            name = "$$" + name.substr(p);
            if (named_in_macro_text(name)) return;
          }
        }
        w_.name_record(number, name);
        w_.attribute_n(number, l->data_type, 19, {l->data_type ? 1u : 0u, l->scope == SCOPE_PUBLIC ? 1u : 0u});
        w_.assign_begin('N', number);
        write_address(w_, s, l->offset);
        number += 2;
      });
      // The files whose blocks are open, the main source (index 1) at the
      // bottom; each nested file has a file block and a segment block.
      std::vector<int32_t> levels{1};
      auto open_file = [&](const std::string& name, int32_t level) {
        w_.block_begin(10, 0);
        w_.name(name);
        w_.name("");
        w_.number(0);
        segment_block();
        levels.push_back(level);
      };
      auto close_file = [&]() {
        w_.block_end();
        w_.number(size);
        w_.block_end();
        levels.pop_back();
      };
      for (StatementRecord* r = seg.first; r; r = r->next_in_segment) {
        if (r->file > 0 && r->file != levels.back()) {
          // Back in a file already open: close what was included from it;
          // else lines of a file whose inclusion this segment did not see.
          if (std::find(levels.begin(), levels.end(), r->file) != levels.end()) {
            while (levels.back() != r->file) close_file();
          } else {
            open_file(file_name(r), r->file);
          }
        }
        if (r->kind == STMT_INCLUDE) {
          open_file(r->text, r->words[0]);
          continue;
        }
        if (r->kind != STMT_ITEM && r->kind != STMT_DATA) continue;
        int32_t line = r->line;
        if (r->file <= 0) {
          auto it = called_from.find(r);
          if (it != called_from.end()) line = it->second;
        }
        w_.name_record(number, "");
        w_.attribute_n(number, 0, 7, {uint32_t(line), 0, uint32_t(space)});
        w_.assign_begin('N', number);
        w_.variable('R', n);
        w_.separator();
        w_.number(r->location - seg.start);
        w_.separator();
        w_.op(om::kPlus);
        ++number;
      }
      while (levels.size() > 1) close_file();
      w_.block_end();
      w_.number(size);
    });
    for_each_symbol(cx_, [&](SymbolEntry* e) {
      if (e->kind != SYM_EXPR_EQU || e->origin != kEquateOrigin) return;
      w_.name_record(number, e->name);
      w_.attribute_n(number, 0, 16, {1, e->is_public ? 1u : 0u});
      w_.assign_begin('N', number);
      write_expression(cx_, w_, e->expr.get());
      number += 2;
    });
    w_.block_end();
  }

  void info_part() {
    w_.begin_part(1);
    const std::tm tm = velmora::platform::outputTime();
    w_.name_record(50, "NN50");
    w_.attribute_n(50, 0, 50,
                   {uint32_t(tm.tm_year + 1900), uint32_t(tm.tm_mon + 1), uint32_t(tm.tm_mday), uint32_t(tm.tm_hour),
                    uint32_t(tm.tm_min), uint32_t(tm.tm_sec)});
    w_.name_record(52, "NN52");
    w_.attribute_n(52, 0, 52, {cx_.warnings ? 1u : cx_.errors ? 2u : 0u});
  }

  SymbolEntry* code_segment() {
    SymbolEntry* s = sym_lookup(cx_, "CODE", SYM_SEGMENT);
    return s;
  }

  void external_part() {
    bool begun = false;
    auto begin = [&]() {
      if (!begun) w_.begin_part(3);
      begun = true;
    };
    for_each_symbol(cx_, [&](SymbolEntry* s) {
      // An external is written once an expression referred to it.
      if (s->kind == SYM_LABEL && s->scope == SCOPE_EXTERNAL && s->defined) {
        begin();
        w_.external_name(s->index, s->name);
      }
    });
    uint32_t last_section = 0;
    auto section_for = [&](SymbolEntry* seg) {
      if (!seg || seg->kind != SYM_SEGMENT) seg = code_segment();
      uint32_t n = section_number(seg);
      if (n != last_section) {
        w_.section_begin(n);
        last_section = n;
      }
      return seg;
    };
    for_each_symbol(cx_, [&](SymbolEntry* s) {
      if (s->kind == SYM_LABEL && s->scope == SCOPE_PUBLIC && s->defined) {
        begin();
        SymbolEntry* seg = section_for(s->place);
        w_.public_name(s->index, s->name);
        SymbolEntry* space = seg && seg->seg ? seg->seg->space : nullptr;
        w_.attribute_i(s->index, 0, 19, uint32_t(space_character(space)));
        w_.assign_begin('I', s->index);
        write_address(w_, s->place && s->place->kind == SYM_SEGMENT ? s->place : seg, s->offset);
      } else if (s->kind == SYM_EXPR_EQU && s->is_public) {
        begin();
        SymbolEntry* seg = section_for(s->segment);
        uint32_t n = uint32_t(cx_.symbol_counter++);
        w_.public_name(n, s->name);
        SymbolEntry* space = seg && seg->seg ? seg->seg->space : nullptr;
        w_.attribute_i(n, 0, 19, uint32_t(space_character(space)));
        w_.assign_begin('I', n);
        write_expression(cx_, w_, s->expr.get());
      } else if (s->kind == SYM_REGISTER_EQU) {
        begin();
        uint32_t n = uint32_t(cx_.symbol_counter++);
        w_.public_name(n, s->name);
        w_.attribute_i(n, 0, 21, 0);
        w_.assign('I', n, uint32_t(s->greg_value));
      }
    });
  }

  void section_part() {
    w_.begin_part(2);
    for (SymbolEntry* sp : cx_.spaces) {
      std::optional<std::string_view> second;
      if (!sp->space->letter.empty()) second = sp->space->letter;
      w_.space_record(sp->space->index, sp->name, second);
    }
    for_each_symbol(cx_, [&](SymbolEntry* s) {
      if (s->kind != SYM_SEGMENT || !s->seg) return;
      Segment& seg = *s->seg;
      uint32_t n = section_number(s);
      uint32_t space_number = seg.space ? seg.space->space->index : 0;
      w_.section_type(n, seg.absolute ? "ASD" : "CD", s->name, space_number);
      w_.section_alignment(n, uint32_t(seg.alignment));
      uint32_t size = seg.top - seg.start;
      if (size == 0 && std::find(not_empty_.begin(), not_empty_.end(), s) != not_empty_.end()) size = 0xffffffffu;
      w_.assign('S', n, size);
      uint32_t space_mau = seg.space ? seg.space->space->mau_width : module_mau_;
      if (space_mau != module_mau_ && space_mau && module_mau_) {
        int32_t ratio = space_mau < module_mau_ ? int32_t(module_mau_ / space_mau) : -int32_t(space_mau / module_mau_);
        w_.assign('F', n, uint32_t(ratio) & 0xffff);
      }
      if (seg.absolute) w_.assign('R', n, seg.start);
    });
    // The call graph: each function (frame) with its section and callees.
    for_each_symbol(cx_, [&](SymbolEntry* s) {
      if (s->kind != SYM_FRAME) return;
      w_.byte(om::AS);
      w_.byte(om::letter('E'));
      w_.name(s->name);
      w_.number(s->frame_segment);
      for (SymbolEntry* callee : s->frame_calls) {
        if (!callee) continue;
        w_.byte(om::AS);
        w_.byte(om::letter('C'));
        w_.name(callee->name);
      }
    });
  }

  void start_part() {
    if (!cx_.start_address) return;
    w_.begin_part(6);
    w_.byte(om::AS);
    w_.byte(om::letter('G'));
    w_.byte(om::kOpenUnchecked);
    write_expression(cx_, w_, cx_.start_address.get());
    SymbolEntry* sym = first_symbol(cx_.start_address.get());
    if (sym && sym->kind == SYM_LABEL && sym->place && sym->place->kind == SYM_SEGMENT)
      w_.number(section_number(sym->place));
    w_.byte(om::kCloseUnchecked);
  }

  // Parts 1, 3, 2 and 6, and the module end.
  void end_object() {
    info_part();
    external_part();
    section_part();
    start_part();
    w_.begin_part(7);
    w_.module_end();
  }

  // Moves to the end of the file and patches W5: the data part begins.
  void start_data_part() {
    std::fseek(lib_.current_module()->stream, 0, SEEK_END);
    w_.begin_part(5);
  }

  // SB with the segment's section number.
  void write_section_begin(SymbolEntry* segment) { w_.section_begin(section_number(segment)); }

 private:
  AsmContext& cx_;
  OmContext& lib_;
  ObjectWriter& w_;
  uint32_t module_mau_ = 8;
  std::vector<SymbolEntry*> not_empty_;
  std::unordered_map<std::string, bool> in_macro_text_;
};

std::string module_name_of(AsmContext& cx) {
  if (!cx.module_source_name.empty()) return cx.module_source_name;
  return cx.source_name;
}

}  // namespace

int space_character(const SymbolEntry* space) {
  if (!space || !space->space || space->space->letter.empty()) return 0;
  return static_cast<unsigned char>(space->space->letter[0]);
}

void write_expression(AsmContext& cx, ObjectWriter& w, const AsmExpr* e) { write_expr(cx, w, e); }

bool write_object_file(AsmContext& cx, const std::string& path) {
  std::string temp = path + ".tmp" + std::to_string(::getpid());
  AsmObjectHost host(cx);
  // The module's stream buffer, made before the library so that it outlives
  // every stream the library closes.
  auto buffer = std::make_unique<char[]>(kObjectBuffer);
  OmContext lib(host);
  velmora::objlib::OmModule* m = nullptr;
  try {
    m = lib.open_module(0, temp, "w+b");
  } catch (const ObjectWriteFailed&) {
    m = nullptr;
  }
  if (m && m->stream) std::setvbuf(m->stream, buffer.get(), _IOFBF, kObjectBuffer);
  if (!m) {
    std::remove(temp.c_str());
    asm_error(cx, 23, "Unable to open \"%s\" in write mode", path.c_str());
    asm_exit(cx, 1);
  }
  SymbolEntry* saved_segment = cx.current_segment;
  bool ok = true;
  try {
    ObjectWriter w(lib, m);
    ModuleWriter mw(cx, lib, w);
    mw.begin_object(module_name_of(cx));
    mw.find_not_empty_segments();
    if (directive_state(cx).has_debug_directives) {
      w.begin_part(4);
      write_compiler_debug_part(cx, w);
    } else if (cx.settings.debug) {
      mw.write_asm_debug_blocks(cx.source_name);
    }
    mw.data_part();
    mw.end_object();
    if (std::fflush(m->stream) != 0 || std::ferror(m->stream)) {
      m->read_position = m->write_position;
      host.fatal(lib, 56);
    }
  } catch (const ObjectWriteFailed&) {
    ok = false;
  } catch (const AsmExit&) {
    // A fatal message of the debug information ends the run: the module
    // is incomplete, so nothing of it stays.
    if (m->stream) std::fclose(m->stream);
    m->stream = nullptr;
    lib.close_module(m);
    std::remove(temp.c_str());
    cx.current_segment = saved_segment;
    throw;
  }
  cx.current_segment = saved_segment;
  cx.current_statement = nullptr;
  std::FILE* f = m->stream;
  m->stream = nullptr;
  if (f && std::fclose(f) != 0) ok = false;
  lib.close_module(m);
  if (ok && !velmora::platform::moveIntoPlace(temp, path)) {
    // Written in full beside it, the module cannot take the object's name
    // (a folder of that name, a folder without write access).
    asm_error(cx, 23, "Unable to open \"%s\" in write mode", path.c_str());
    ok = false;
  }
  if (!ok) std::remove(temp.c_str());
  return ok;
}

std::unique_ptr<ObjectSink> open_object_spill(AsmContext& cx) {
  std::FILE* f = open_spill_file(cx.object_name);
  if (!f) return nullptr;
  const OutputStream* os = output_stream(cx);
  return std::make_unique<ObjectSpill>(f, os ? os->fill_batch_bytes : size_t(1) << 16);
}
