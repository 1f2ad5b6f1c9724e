// The listing pass with its object column, and the row writer that lists
// the lines while a streamed run reads them.
//
// Layer: listing (README.md).
#include "listing.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "data.h"
#include "items.h"
#include "messages.h"
#include "outstream.h"
#include "source.h"
#include "values.h"

namespace {

const char kBanner[] = "Tarvane Vexa Macro Assembler Version 4.3 (19073001)";
constexpr size_t kColumnWidth = 25;
// A code column made with blanks after it, read in one piece.
constexpr size_t kPaddedColumn = 32;
// The listing file's buffer: small, as the page layout hands it blocks of
// kSpillChunk, which then go out in a write or two without being copied.
constexpr int kListingBuffer = 4096;

// Statement-record kinds only the listing reads.
enum ListingKind {
  LIST_ON = 4,
  LIST_OFF = 5,
  LIST_PAGE = 6,
  LIST_MACRO_LINE = 9,
  LIST_SUPPRESS = 22,
  LIST_RESUME = 23,
  LIST_SKIP_LINE = 24,
};

constexpr size_t kReadBlock = 1 << 15;
// A source row's lengths in its run: the fixed part's (one byte) and the
// whole row's (four, most significant first).
constexpr size_t kRunLength = 5;

struct ListingFile {
  std::FILE* handle = nullptr;
  std::string name;
  int index = 0;
  int line = 0;
  std::unique_ptr<char[]> block;  // read ahead of the line being listed
  size_t pos = 0, len = 0;
  bool at_end = false;
};

int display_width(std::string_view text, int tab) {
  int col = 0;
  for (char c : text) {
    if (c == '\n' || c == '\r') break;
    if (c == '\t' && tab > 0) col = (col / tab + 1) * tab;
    else ++col;
  }
  return col;
}

// Cuts `text` at display column `limit`, keeping its line feed.
std::string cut_at_column(std::string_view text, int limit, int tab) {
  int col = 0;
  std::string out;
  for (char c : text) {
    if (c == '\n' || c == '\r') break;
    int next = (c == '\t' && tab > 0) ? (col / tab + 1) * tab : col + 1;
    if (next > limit) break;
    out += c;
    col = next;
  }
  out += '\n';
  return out;
}

// The listing is made in two stages. The row writer merges the source lines
// with the statement records and leaves rows: a source line with its object
// column, a further object row, a message, a page eject, a title. The page
// layout then writes them with the page settings in force at the end of the
// run (a PW or PL anywhere in the source applies to the whole listing), so
// rows can be made while the source is still being read and kept in a spill
// until then.
enum RowType : char {
  ROW_FIRST_HEADER = 'P',  // the header of the first page
  ROW_HEADER_FILE = 'H',   // the file the page header names from now on
  ROW_TITLE = 'T',
  ROW_SUBTITLE = 'U',
  // Source lines in a row (object column, include letter, expansion mark,
  // line number, source text): their count, the bytes of their text, the
  // longest source text, the text of every line, then each line's fixed
  // part and whole length.
  ROW_SOURCE_RUN = 'L',
  ROW_CODE = 'C',     // an object column of its own
  ROW_MESSAGE = 'M',  // page-break flags and the message
  ROW_EJECT = 'E',
  ROW_RAW = 'R',      // text as it stands (the items trace)
  ROW_TOTALS = 'F',   // listing on, header allowed
  ROW_WAITING = 'W',  // the rows of a line listed later (its number)
  ROW_BLOCK = 'B',    // rows listed later, stored here (skipped in sequence)
};

// Rows go to and come back from the spill in large blocks, a system call
// each, so the time the kernel spends on the spill stays small.
constexpr size_t kSpillChunk = 1 << 18;
// Unread bytes below which reading back refills: more than a source row of
// the longest physical line takes.
constexpr size_t kRowRoom = 1 << 13;

// Each byte's two upper-case hexadecimal digits.
constexpr auto kHexPairs = [] {
  std::array<char, 512> t{};
  const char* d = "0123456789ABCDEF";
  for (int i = 0; i < 256; ++i) {
    t[size_t(2 * i)] = d[i >> 4];
    t[size_t(2 * i + 1)] = d[i & 15];
  }
  return t;
}();
const char* const kPairs = kHexPairs.data();

// 00 to 99.
constexpr auto kDecimalPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[size_t(2 * i)] = char('0' + i / 10);
    t[size_t(2 * i + 1)] = char('0' + i % 10);
  }
  return t;
}();

// A listing row's code column: an address and up to 25 columns of hex
// digits (a value is moved to a new row before it would pass them), held
// in place. Text past its room is dropped, which the column's width rules
// never ask for.
class CodeColumn {
 public:
  void clear() { n_ = 0; }
  bool empty() const { return n_ == 0; }
  size_t size() const { return n_; }
  void append(const char* p, size_t k) {
    k = std::min(k, sizeof d_ - n_);
    std::memcpy(d_ + n_, p, k);
    n_ += k;
  }
  CodeColumn& operator+=(char c) {
    append(&c, 1);
    return *this;
  }
  CodeColumn& operator=(std::string_view t) {
    n_ = 0;
    append(t.data(), t.size());
    return *this;
  }
  operator std::string_view() const { return {d_, n_}; }

 private:
  char d_[64];
  size_t n_ = 0;
};

// A growing run of bytes for the rows and the listing text: appends are a
// capacity check and a copy, and a row can be written in place (room, then
// commit) instead of being made apart and copied in. Grown bytes are not
// cleared first.
class ByteBuffer {
 public:
  char* data() { return p_.get(); }
  const char* data() const { return p_.get(); }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  void clear() { n_ = 0; }
  operator std::string_view() const { return {p_.get(), n_}; }
  void reserve(size_t total) {
    if (cap_ < total) grow(total);
  }
  // Room for k more bytes after the last, counted once committed.
  char* room(size_t k) {
    if (cap_ - n_ < k) grow(n_ + k);
    return p_.get() + n_;
  }
  void commit(size_t k) { n_ += k; }
  // Keeps the first n bytes (n no more than the capacity).
  void resize_within(size_t n) { n_ = std::min(n, cap_); }
  void append(const char* s, size_t k) {
    if (k == 0) return;
    std::memcpy(room(k), s, k);
    n_ += k;
  }
  void append(std::string_view t) { append(t.data(), t.size()); }
  void append(size_t k, char c) {
    std::memset(room(k), c, k);
    n_ += k;
  }
  ByteBuffer& operator+=(char c) {
    *room(1) = c;
    ++n_;
    return *this;
  }
  ByteBuffer& operator+=(std::string_view t) {
    append(t);
    return *this;
  }
  void swap(ByteBuffer& o) noexcept {
    p_.swap(o.p_);
    std::swap(n_, o.n_);
    std::swap(cap_, o.cap_);
  }

 private:
  [[gnu::noinline]] void grow(size_t need) {
    size_t cap = std::max({need, 2 * cap_, size_t(256)});
    std::unique_ptr<char[]> q(new char[cap]);
    if (n_) std::memcpy(q.get(), p_.get(), n_);
    p_ = std::move(q);
    cap_ = cap;
  }

  std::unique_ptr<char[]> p_;
  size_t n_ = 0, cap_ = 0;
};

}  // namespace

// Rows on their way from the row writer to the page layout: held in memory,
// and past kSpillChunk bytes written to the spill file when there is one.
class ListingRows : public AsmExtension {
 public:
  explicit ListingRows(std::FILE* spill) : spill_(spill) {
    // A block, the row that passes it and the lengths of the run it closes.
    if (spill_) buf_.reserve(2 * kSpillChunk);
  }
  ~ListingRows() override {
    if (spill_) std::fclose(spill_);
  }

  void type(char t) {
    if (run_at_ != kNoRun) close_run();
    buf_ += t;
  }
  void number(uint32_t v) {
    char b[4];
    put_number(b, v);
    buf_.append(b, 4);
  }
  void text(std::string_view t) {
    number(uint32_t(t.size()));
    buf_.append(t.data(), t.size());
  }
  // A source line's row: the code column padded to its width, the include
  // letter, the expansion mark and the line number right-aligned in 5 (the
  // row's fixed part), then the text; stored together so the page layout
  // copies them in one piece.
  // `padded`: the column's bytes are followed by blanks up to kPaddedColumn.
  [[gnu::always_inline]] void source(std::string_view column, char letter, char expansion, int line,
                                     std::string_view source_text, bool padded = false) {
    static const char kBlanks[48] = "                                               ";
    // The fixed part: the column in 25 blanks (or as long as it is), two
    // blanks, the letter and the mark, the number in 5 and four blanks;
    // written with the row's lengths and text straight into the buffer.
    size_t c = std::min(column.size(), size_t(48));
    size_t width = std::max(c, kColumnWidth);
    if (run_at_ == kNoRun) open_run();
    char* head = buf_.room(width + 24 + source_text.size());
    if (padded && c <= kColumnWidth) {
      std::memcpy(head, column.data(), kPaddedColumn);
    } else {
      std::memcpy(head, kBlanks, 32);
      std::memcpy(head, column.data(), c);
    }
    char* p = head + width;
    std::memcpy(p, kBlanks, 16);
    p[2] = letter;
    p[3] = expansion;
    p += 4;
    if (line >= 0 && line < 100000) {
      // Lines mostly come in order: the last number's digits are counted
      // on by one.
      if (line != digits_line_ + 1 || line == 0) {
        std::memcpy(digits_, kBlanks, 5);
        char* d = digits_ + 5;
        uint32_t v = uint32_t(line);
        while (v >= 10) {
          d -= 2;
          std::memcpy(d, kDecimalPairs.data() + 2 * (v % 100), 2);
          v /= 100;
        }
        if (v != 0 || d == digits_ + 5) *--d = char('0' + v);
      } else {
        int i = 4;
        while (digits_[i] == '9') digits_[i--] = '0';
        digits_[i] = digits_[i] == ' ' ? '1' : char(digits_[i] + 1);
      }
      digits_line_ = line;
      std::memcpy(p, digits_, 5);
      p += 9;
    } else {
      char number[16];
      char* end = std::to_chars(number, number + sizeof number, line).ptr;
      size_t k = size_t(end - number);
      std::memcpy(p + (k < 5 ? 5 - k : 0), number, k);
      p += std::max<size_t>(k, 5);
      std::memcpy(p, kBlanks, 4);
      p += 4;
    }
    size_t fixed = size_t(p - head);
    size_t total = fixed + source_text.size();
    std::memcpy(p, source_text.data(), source_text.size());
    buf_.commit(total);
    // The fixed part is at most 48 + 4 + 11 + 4 bytes; a source text is a
    // physical line of any length.
    unsigned char* l = reinterpret_cast<unsigned char*>(run_lengths_.room(kRunLength));
    l[0] = static_cast<unsigned char>(fixed);
    for (int b = 0; b < 4; ++b) l[1 + b] = static_cast<unsigned char>(total >> (24 - 8 * b));
    run_lengths_.commit(kRunLength);
    ++run_rows_;
    run_widest_ = std::max(run_widest_, uint32_t(source_text.size()));
  }
  void row_done() {
    if (spill_ && buf_.size() >= kSpillChunk) {
      if (run_at_ != kNoRun) close_run();
      flush();
    }
  }
  // Stores rows made apart (a line that waited) in the stream, skipped in
  // sequence; answers where their bytes are.
  uint64_t append_block(std::string_view bytes) {
    type(ROW_BLOCK);
    number(uint32_t(bytes.size()));
    uint64_t at = written_ + buf_.size();
    buf_.append(bytes.data(), bytes.size());
    row_done();
    return at;
  }
  // Once reading: the bytes of a block stored with append_block.
  std::string read_block_at(uint64_t at, uint32_t length) {
    std::string out;
    if (!spill_) {
      if (at + length <= end_) out.assign(block_.data() + at, length);
      else failed_ = true;
      return out;
    }
    out.resize(length);
    if (::pread(fileno(spill_), out.data(), length, off_t(at)) != ssize_t(length)) failed_ = true;
    return out;
  }
  static std::unique_ptr<ListingRows> from_bytes(std::string_view bytes) {
    auto rows = std::make_unique<ListingRows>(nullptr);
    rows->buf_.append(bytes);
    return rows;
  }
  std::string_view bytes() {
    if (run_at_ != kNoRun) close_run();
    return buf_;
  }
  bool failed() const { return failed_; }
  void clear() {
    buf_.clear();
    run_at_ = kNoRun;
    run_lengths_.clear();
  }

  // Reading back, once every row is made: the spill in blocks, then what
  // is still in memory.
  void start_reading() {
    if (run_at_ != kNoRun) close_run();
    if (spill_) {
      flush();
      if (::lseek(fileno(spill_), 0, SEEK_SET) != 0) failed_ = true;
      from_spill_ = true;
      end_ = 0;
    } else {
      block_.swap(buf_);
      end_ = block_.size();
    }
    pos_ = 0;
  }
  // The next row's type, 0 at the end.
  char next_type() {
    if (!begin_row()) return 0;
    return block_.data()[pos_++];
  }
  uint32_t read_number() {
    if (end_ - pos_ < 4 && !ensure_slow(4)) {
      failed_ = true;
      return 0;
    }
    const unsigned char* b = reinterpret_cast<const unsigned char*>(block_.data() + pos_);
    pos_ += 4;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  }
  void read_text(std::string& out) { out.assign(read_view()); }
  // n bytes of the current row, valid until the next row is begun.
  std::string_view read_bytes(size_t n) {
    if (end_ - pos_ < n && !ensure_slow(n)) {
      failed_ = true;
      return {};
    }
    std::string_view v(block_.data() + pos_, n);
    pos_ += n;
    return v;
  }
  // A text of the current row, valid until the next row is begun.
  std::string_view read_view() { return read_bytes(read_number()); }
  // Makes a row readable without refilling (the few rows longer than
  // kRowRoom refill as they are read); false at the end.
  bool begin_row() {
    if (end_ - pos_ < kRowRoom && from_spill_) refill();
    return pos_ < end_;
  }

 private:
  // The spill is only written and read here, with the file's own calls
  // (its stdio stream only owns the file).
  void flush() {
    const char* p = buf_.data();
    size_t left = buf_.size();
    while (left > 0 && !failed_) {
      ssize_t n = ::write(fileno(spill_), p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed_ = true;
        break;
      }
      p += n;
      left -= size_t(n);
    }
    written_ += buf_.size();
    buf_.clear();
  }
  static void put_number(char* b, uint32_t v) {
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
  }
  // At least n unread bytes in block_, refilled from the spill and then
  // from what never left memory.
  [[gnu::noinline]] bool ensure_slow(size_t n) {
    while (end_ - pos_ < n) {
      if (!from_spill_) return false;
      refill();
    }
    return true;
  }
  void refill() {
    // The few unread bytes move to the front; the block is sized once.
    size_t have = end_ - pos_;
    if (have > 0) std::memmove(block_.data(), block_.data() + pos_, have);
    block_.resize_within(have);
    block_.reserve(have + 2 * kSpillChunk);
    pos_ = 0;
    ssize_t got;
    do got = ::read(fileno(spill_), block_.data() + have, 2 * kSpillChunk);
    while (got < 0 && errno == EINTR);
    end_ = have + size_t(std::max<ssize_t>(got, 0));
    if (got <= 0) {
      if (got < 0) failed_ = true;
      from_spill_ = false;
    }
  }

  // A run of source rows is open from its header at run_at_ to the end
  // of buf_; its lengths wait in run_lengths_ until it is closed.
  static constexpr size_t kNoRun = ~size_t(0);
  void open_run() {
    run_at_ = buf_.size();
    char* h = buf_.room(13);
    std::memset(h, 0, 13);
    h[0] = char(ROW_SOURCE_RUN);
    buf_.commit(13);
    run_rows_ = 0;
    run_widest_ = 0;
    run_lengths_.clear();
  }
  void close_run() {
    char* h = buf_.data() + run_at_;
    put_number(h + 1, run_rows_);
    put_number(h + 5, uint32_t(buf_.size() - run_at_ - 13));
    put_number(h + 9, run_widest_);
    buf_.append(run_lengths_.data(), run_lengths_.size());
    run_lengths_.clear();
    run_at_ = kNoRun;
  }

  std::FILE* spill_;
  size_t run_at_ = kNoRun;
  uint32_t run_rows_ = 0, run_widest_ = 0;
  ByteBuffer run_lengths_;
  int digits_line_ = -2;  // the line number last written ...
  char digits_[5] = {};   // ... right-aligned in five
  uint64_t written_ = 0;  // bytes in the spill
  ByteBuffer buf_;        // rows not yet in the spill
  ByteBuffer block_;      // rows being read back
  size_t end_ = 0;        // ... its bytes in use
  size_t pos_ = 0;
  bool from_spill_ = false;
  bool failed_ = false;
};

namespace {

// Writes the rows to the listing file in pages: the header on each new page,
// source lines cut at the page width.
class PageLayout {
 public:
  PageLayout(AsmContext& cx, std::FILE* out) : cx_(cx), out_(out), st_(listing_state(cx)) {
    out_buf_.reserve(kSpillChunk + kRowRoom);
  }

  // `waiting` answers the rows of a line that waited, by number.
  template <class Waiting>
  void run(ListingRows& rows, Waiting&& waiting) {
    rows.start_reading();
    for (char t; (t = rows.next_type()) != 0;) {
      switch (t) {
        case ROW_WAITING: {
          if (ListingRows* w = waiting(rows.read_number())) run(*w, waiting);
          break;
        }
        case ROW_BLOCK: rows.read_view(); break;
        case ROW_FIRST_HEADER: header(); break;
        case ROW_HEADER_FILE: rows.read_text(header_file_); break;
        case ROW_TITLE:
        case ROW_SUBTITLE: {
          std::string_view a = rows.read_view();
          if (int(a.size()) > cx_.settings.page_width) a = a.substr(0, size_t(cx_.settings.page_width));
          (t == ROW_TITLE ? title_ : subtitle_).assign(a);
          break;
        }
        case ROW_SOURCE_RUN: {
          uint32_t count = rows.read_number();
          uint32_t bytes = rows.read_number();
          uint32_t widest = rows.read_number();
          std::string_view all = rows.read_bytes(size_t(bytes) + kRunLength * size_t(count));
          if (all.size() != size_t(bytes) + kRunLength * size_t(count)) break;  // a damaged spill
          source_run(all.substr(0, bytes), reinterpret_cast<const unsigned char*>(all.data() + bytes), count, widest);
          break;
        }
        case ROW_CODE: {
          std::string_view column = rows.read_view();
          if (page_full()) header();
          out_buf_.append(column);
          out_buf_ += '\n';
          ++lines_on_page_;
          break;
        }
        case ROW_MESSAGE: {
          uint32_t flags = rows.read_number();
          std::string_view m = rows.read_view();
          if (page_full() && (flags & 1) && (flags & 2)) header();
          // "-----" and the message ending in a line feed, cut to the page
          // width, written up to any NUL.
          std::string& text = row_;
          text.assign("-----");
          text.append(m);
          if (text.back() != '\n') text += '\n';
          if (int(text.size()) - 1 > cx_.settings.page_width) {
            text.resize(size_t(cx_.settings.page_width));
            text += '\n';
          }
          out_buf_.append(up_to_nul(text));
          ++lines_on_page_;
          break;
        }
        case ROW_EJECT:
          if (cx_.settings.page_length != 0) lines_on_page_ = cx_.settings.page_length;
          break;
        case ROW_RAW: out_buf_.append(rows.read_view()); break;
        case ROW_TOTALS: {
          uint32_t flags = rows.read_number();
          if (!(flags & 1)) break;
          if (cx_.settings.page_length != 0 && cx_.settings.page_length - lines_on_page_ < 4 && (flags & 2)) header();
          char totals[128];
          std::snprintf(totals, sizeof totals, "\n\nErrors: %d\nWarnings: %d\nLines Assembled: %d\n", cx_.errors,
                        cx_.warnings, cx_.lines_assembled);
          out_buf_ += totals;
          break;
        }
        default: flush(); return;  // a damaged spill: the rest is lost, and the write is reported failed
      }
      if (out_buf_.size() >= kSpillChunk) flush();
    }
    flush();
  }

 private:
  void flush() {
    std::fwrite(out_buf_.data(), 1, out_buf_.size(), out_);
    out_buf_.clear();
  }

  void spaces(size_t n) {
    static const char kSpaces[] = "                                                                ";
    while (n > 0) {
      size_t k = std::min(n, sizeof kSpaces - 1);
      out_buf_.append(kSpaces, k);
      n -= k;
    }
  }

  // Text up to its first NUL, as printf's %s writes it.
  static std::string_view up_to_nul(std::string_view t) { return t.substr(0, t.find('\0')); }

  void header() {
    if (page_number_ > 1) out_buf_ += '\f';
    if (!header_made_) {
      // The same on every page but for the page number.
      banner_ = std::string(kBanner) + st_.banner_suffix;
      char left[128];
      std::snprintf(left, sizeof left, "%s     %s     page: ", cx_.date_text.c_str(), cx_.time_text.c_str());
      right_prefix_ = left;
      header_made_ = true;
    }
    // The prefix (at most 127 bytes) and the number right-aligned in 3,
    // cut at the same place a formatted 128 bytes would be.
    char right[160];
    size_t n = right_prefix_.size();
    std::memcpy(right, right_prefix_.data(), n);
    char number[16];
    char* end = std::to_chars(number, number + sizeof number, page_number_).ptr;
    size_t k = size_t(end - number);
    for (; k < 3; ++k) right[n++] = ' ';
    k = size_t(end - number);
    std::memcpy(right + n, number, k);
    n = std::min<size_t>(n + k, 127);
    int pad = cx_.settings.page_width - int(banner_.size()) - int(n);
    out_buf_.append(up_to_nul(banner_));
    if (pad > 0) out_buf_.append(size_t(pad), ' ');
    out_buf_.append(right, n);
    out_buf_ += "\n\n";
    int lines = 2;
    for (const std::string* t : {&title_, &subtitle_}) {
      if (t->empty()) continue;
      int w = display_width(*t, cx_.settings.tab_width);
      int pad_t = (cx_.settings.page_width - w) / 2;
      if (pad_t > 0) out_buf_.append(size_t(pad_t), ' ');
      out_buf_.append(up_to_nul(*t));
      out_buf_ += '\n';
      ++lines;
    }
    out_buf_ += "\nPC     Object              I  Line    Source ";
    out_buf_.append(up_to_nul(header_file_));
    out_buf_ += '\n';
    lines_on_page_ = lines + 2;
    ++page_number_;
  }

  bool page_full() const { return cx_.settings.page_length != 0 && lines_on_page_ >= cx_.settings.page_length; }

  // A run of source rows. When no row of it needs cutting at the page
  // width and none holds a NUL, the rows go out as they stand, as many at
  // a time as the page has room for; else row by row.
  void source_run(std::string_view text, const unsigned char* lengths, uint32_t count, uint32_t widest) {
    auto length = [lengths](uint32_t i) {
      const unsigned char* l = lengths + kRunLength * i + 1;
      return size_t(l[0]) << 24 | size_t(l[1]) << 16 | size_t(l[2]) << 8 | l[3];
    };
    int tab = cx_.settings.tab_width;
    bool as_they_stand =
        int64_t(widest) * std::max(tab, 1) + 33 <= cx_.settings.page_width && !std::memchr(text.data(), 0, text.size());
    size_t at = 0;
    for (uint32_t i = 0; i < count;) {
      if (!as_they_stand) {
        // A damaged spill's lengths are kept within the text.
        std::string_view row = text.substr(std::min(at, text.size()), length(i));
        source_row(row, std::min<size_t>(lengths[kRunLength * i], row.size()));
        at += length(i);
        ++i;
      } else {
        if (page_full()) header();
        uint32_t k = count - i;
        if (cx_.settings.page_length != 0) {
          int room = cx_.settings.page_length - lines_on_page_;
          k = std::min(k, uint32_t(std::max(room, 1)));
        }
        size_t n = 0;
        for (uint32_t j = i; j < i + k; ++j) n += length(j);
        n = std::min(n, text.size() - std::min(at, text.size()));
        out_buf_.append(text.data() + at, n);
        at += n;
        lines_on_page_ += int(k);
        i += k;
      }
      if (out_buf_.size() >= kSpillChunk) flush();
    }
  }

  // A source row: its fixed part (the first `fixed` bytes: the code column
  // padded to 25, the include letter, the expansion mark, the line number
  // right-aligned in 5) and the source text cut at the page width, up to
  // any NUL.
  void source_row(std::string_view row, size_t fixed) {
    if (page_full()) header();
    ++lines_on_page_;
    std::string_view source = row.substr(fixed);
    int tab = cx_.settings.tab_width;
    // A line no wider than its length times the tab width needs no look.
    if (int64_t(source.size()) * std::max(tab, 1) + 33 > cx_.settings.page_width &&
        display_width(source, tab) + 33 > cx_.settings.page_width) {
      out_buf_.append(row.data(), fixed);
      std::string cut = cut_at_column(source, cx_.settings.page_width - 33, tab);
      out_buf_.append(up_to_nul(cut));
      return;
    }
    if (std::memchr(source.data(), 0, source.size())) {
      out_buf_.append(row.data(), fixed);
      out_buf_.append(up_to_nul(source));
      return;
    }
    out_buf_.append(row);
  }

  AsmContext& cx_;
  std::FILE* out_;
  ListingState& st_;
  std::string header_file_, title_, subtitle_, row_;
  bool header_made_ = false;
  std::string banner_, right_prefix_;
  ByteBuffer out_buf_;  // written to the file a block at a time
  int page_number_ = 1;
  int lines_on_page_ = 1000;
};

}  // namespace

// Merges the source lines with the statement records into rows. While the
// output is streamed it is advanced in steps: up to the first record whose
// object bytes are not final, never into the line being read.
class ListingWriter : public AsmExtension, public ListingSink {
 public:
  ListingWriter(AsmContext& cx, std::unique_ptr<ListingRows> rows)
      : cx_(cx), st_(listing_state(cx)), rows_(std::move(rows)) {}
  ~ListingWriter() override {
    for (ListingFile& f : files_) std::fclose(f.handle);
  }

  // The stream's steps (ListingSink).
  StatementRecord* list_before(const StatementRecord* limit, int stop_file, int stop_line) override {
    advance(limit, stop_file, stop_line, false);
    return cursor();
  }
  void waiting_done(const std::vector<StatementRecord*>& done) override { list_waiting_lines(done); }

  ListingRows& rows() { return *rows_; }

  // The first header and the records before the first source line.
  void start() {
    started_ = true;
    listing_on_ = cx_.settings.initial_listing;
    cursor_ = cx_.first_statement;
    if (active()) rows_->type(ROW_FIRST_HEADER);
    line_number_ = 0;
    file_index_ = 0;
    list_records_for_line();
    open_file(cx_.source_name);
  }

  // Lists source lines until the line keyed (stop_file, stop_line) or, with
  // `to_end`, to the end of the source; records up to `limit` (exclusive).
  void advance(const StatementRecord* limit, int stop_file, int stop_line, bool to_end) {
    limit_ = limit;
    if (!started_) start();
    else cursor_ = cx_.first_statement;  // the records listed before are gone
    while (!files_.empty()) {
      ListingFile& f = files_.back();
      if (!have_line_) {
        if (!read_physical(f, text_, next_line_)) {
          close_file();
          continue;
        }
        ++f.line;
        have_line_ = true;
      }
      if (!to_end && f.index == stop_file && f.line == stop_line) break;
      have_line_ = false;
      line_number_ = f.line;
      file_index_ = f.index;
      line_ = next_line_;
      printed_ = false;
      // The common line first, in line here; any other line the long way.
      if (!more() || !list_single_item_line()) list_records_for_line();
      rows_->row_done();
    }
    limit_ = nullptr;
  }

  // The first record not yet listed (null: every record was).
  StatementRecord* cursor() const { return cursor_; }

  void finish() {
    rows_->type(ROW_TOTALS);
    rows_->number((listing_on_ ? 1u : 0u) | (active() ? 2u : 0u));
  }

 private:
  // One physical line with its line feed (a CR before it dropped), read as
  // the assembler reads it, whole however long, so the line numbers agree
  // with the records'. False at the end of the file.
  // `line` is the line: in the file's block when the line lies there whole
  // as it stands (most do), else in `text`; valid until the next read.
  static bool read_physical(ListingFile& f, std::string& text, std::string_view& line) {
    if (f.pos < f.len) {
      const char* start = f.block.get() + f.pos;
      size_t n = f.len - f.pos;
      const char* nl = static_cast<const char*>(std::memchr(start, '\n', n));
      if (nl && (nl == start || nl[-1] != '\r')) {
        size_t take = size_t(nl - start) + 1;
        f.pos += take;
        line = std::string_view(start, take);
        return true;
      }
    }
    bool read = read_physical_in_pieces(f, text);
    line = text;
    return read;
  }
  static bool read_physical_in_pieces(ListingFile& f, std::string& text) {
    text.clear();
    bool any = false;
    for (;;) {
      if (f.pos == f.len) {
        if (f.at_end) break;
        f.pos = 0;
        f.len = std::fread(f.block.get(), 1, kReadBlock, f.handle);
        if (f.len == 0) {
          f.at_end = true;
          break;
        }
      }
      const char* start = f.block.get() + f.pos;
      size_t n = f.len - f.pos;
      const char* nl = static_cast<const char*>(std::memchr(start, '\n', n));
      size_t take = nl ? size_t(nl - start) + 1 : n;
      any = true;
      text.append(start, take);
      f.pos += take;
      if (nl) break;
    }
    if (!any) return false;
    if (text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n') {
      text.erase(text.size() - 2, 1);
    }
    if (text.empty() || text.back() != '\n') text += '\n';
    return true;
  }

  void header_file_changed() {
    rows_->type(ROW_HEADER_FILE);
    rows_->text(files_.empty() ? std::string_view() : std::string_view(files_.back().name));
  }

  void open_file(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "r");
    if (!f) return;
    ListingFile lf;
    lf.handle = f;
    lf.name = name;
    lf.index = ++file_counter_;
    lf.block = std::make_unique<char[]>(kReadBlock);
    files_.push_back(std::move(lf));
    include_depth_ = int(files_.size()) - 1;
    header_file_changed();
  }

  void close_file() {
    std::fclose(files_.back().handle);
    files_.pop_back();
    include_depth_ = files_.empty() ? 0 : int(files_.size()) - 1;
    if (!files_.empty()) {
      line_number_ = files_.back().line;
      file_index_ = files_.back().index;
    }
    header_file_changed();
  }

  bool active() const { return listing_on_ && !suppressed_ && !skip_line_; }
  bool more() const { return cursor_ && cursor_ != limit_; }

  // ------------------------------------------------------------ lines

  void list_source_line() {
    list_source_line(column_);
    column_.clear();
  }
  [[gnu::always_inline]] void list_source_line(std::string_view column, bool padded = false) {
    printed_ = true;
    if (listing_on_ && !suppressed_ && !skip_line_)
      rows_->source(column, char(64 + include_depth_ + 1), expansion_ ? '+' : ' ', line_number_, line_, padded);
    skip_line_ = false;
  }

  void list_messages(std::vector<std::string>& messages) {
    for (const std::string& m : messages) {
      rows_->type(ROW_MESSAGE);
      rows_->number((listing_on_ && !suppressed_ ? 1u : 0u) | (!skip_line_ ? 2u : 0u));
      rows_->text(m);
    }
    messages.clear();
  }

  bool belongs_here(StatementRecord* r) const {
    if (r->line != line_number_) return false;
    if (r->file == file_index_) return true;
    // Keyed by the negative file index: an expansion line's record while
    // expansions are not listed, unless it is a listed expansion's record
    // whose call number happens to be the same.
    return r->file == -file_index_ && !expansion_record_after(r);
  }

  // The records of an expansion line come before the expansion-line record
  // (kind 9) that the line loop leaves when the line is done: answers that
  // record when `first` starts such a group.
  StatementRecord* expansion_record_after(StatementRecord* first) const {
    if (first->file >= 0) return nullptr;
    StatementRecord* q = first;
    while (q && q != limit_ && q->file == first->file && q->line == first->line && q->kind != LIST_MACRO_LINE)
      q = q->next_in_run;
    if (q && q != limit_ && q->kind == LIST_MACRO_LINE && q->words[0] == -first->file && q->words[1] == first->line)
      return q;
    return nullptr;
  }

  // The expansion-line record ending the group `first` starts, when that
  // expansion line belongs to the current source line.
  StatementRecord* expansion_group_end(StatementRecord* first) const {
    StatementRecord* q = expansion_record_after(first);
    return q && q->file == file_index_ && q->line == line_number_ ? q : nullptr;
  }

  // What a line is listed from besides its text and records: kept for a
  // line that waits and put back when it is listed later.
  struct LineState {
    int line_number = 0, file_index = 0, include_depth = 0;
    bool listing_on = true, suppressed = false, skip_line = false;
    SymbolEntry* segment = nullptr;
  };
  LineState line_state() const {
    return {line_number_, file_index_, include_depth_, listing_on_, suppressed_, skip_line_, segment_};
  }
  void set_line_state(const LineState& s) {
    line_number_ = s.line_number;
    file_index_ = s.file_index;
    include_depth_ = s.include_depth;
    listing_on_ = s.listing_on;
    suppressed_ = s.suppressed;
    skip_line_ = s.skip_line;
    segment_ = s.segment;
  }

  // A line whose records wait (their values are known only later): a mark
  // in the rows, the state it starts from, and a pass that lists nothing
  // but leaves the state as listing the line would.
  void wait_line() {
    WaitingLine w;
    w.first = cursor_;
    w.line.assign(line_);
    w.state = line_state();
    rows_->type(ROW_WAITING);
    rows_->number(uint32_t(waiting_.size()));
    std::swap(rows_, scratch_rows_);
    dry_ = true;
    list_records_for_line();
    dry_ = false;
    std::swap(rows_, scratch_rows_);
    scratch_rows_->clear();
    w.end = cursor_;
    for (StatementRecord* r = w.first; r && r != w.end; r = r->next_in_run) waiting_line_of_[r] = waiting_.size();
    waiting_.push_back(std::move(w));
  }

 public:
  // Lists the lines that waited, each from the state it started from, into
  // rows of its own: all of them (the end), or while the source is read
  // those whose records are all done, their rows then stored in the stream.
  void list_waiting_lines(bool all) {
    std::vector<size_t> lines;
    for (size_t i = first_open_; i < waiting_.size(); ++i) lines.push_back(i);
    list_waiting_lines(lines, all);
    waiting_line_of_.clear();
  }
  // The same for the lines that hold one of `done`, records done just now.
  void list_waiting_lines(const std::vector<StatementRecord*>& done) {
    std::vector<size_t> lines;
    for (StatementRecord* r : done) {
      auto it = waiting_line_of_.find(r);
      if (it != waiting_line_of_.end()) lines.push_back(it->second);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    list_waiting_lines(lines, false);
  }

 private:
  void list_waiting_lines(const std::vector<size_t>& lines, bool all) {
    std::string_view saved_line = line_;
    LineState saved_state = line_state();
    bool saved_printed = printed_;
    StatementRecord* saved_cursor = cursor_;
    const StatementRecord* saved_limit = limit_;
    for (size_t i : lines) {
      WaitingLine& w = waiting_[i];
      if (w.rows || w.stored) continue;
      if (!all) {
        bool done = true;
        for (StatementRecord* r = w.first; r && r != w.end; r = r->next_in_run)
          done = done && (r->stream_marks & STREAM_DONE);
        if (!done) continue;
        for (StatementRecord* r = w.first; r && r != w.end; r = r->next_in_run) waiting_line_of_.erase(r);
      }
      line_ = w.line;
      set_line_state(w.state);
      printed_ = false;
      expansion_ = false;
      column_.clear();
      cursor_ = w.first;
      limit_ = w.end;
      w.rows = std::make_unique<ListingRows>(nullptr);
      std::swap(rows_, w.rows);
      rendering_ = true;
      list_records_for_line();
      rendering_ = false;
      std::swap(rows_, w.rows);
      if (!all) {
        w.length = uint32_t(w.rows->bytes().size());
        w.at = rows_->append_block(w.rows->bytes());
        w.stored = true;
        w.rows.reset();
      }
      w.first = w.end = nullptr;  // its records may go
    }
    while (first_open_ < waiting_.size() && (waiting_[first_open_].stored || waiting_[first_open_].rows)) ++first_open_;
    line_ = saved_line;
    set_line_state(saved_state);
    printed_ = saved_printed;
    cursor_ = saved_cursor;
    limit_ = saved_limit;
  }

 public:
  // The rows of waiting line n, once every line was listed.
  ListingRows* waiting_rows(uint32_t n) {
    if (n >= waiting_.size()) return nullptr;
    WaitingLine& w = waiting_[n];
    if (!w.rows && w.stored) w.rows = ListingRows::from_bytes(rows_->read_block_at(w.at, w.length));
    return w.rows.get();
  }

 private:
  void list_records_for_line() {
    if (!dry_ && !rendering_ && more() && (cursor_->stream_marks & STREAM_DEFERRED) &&
        (expansion_group_end(cursor_) || belongs_here(cursor_))) {
      wait_line();
      return;
    }
    std::vector<std::string>& messages = dry_ ? dry_messages_ : messages_;
    messages.clear();
    while (more()) {
      StatementRecord* r = cursor_;
      if (StatementRecord* end = expansion_group_end(r)) {
        if (!printed_) list_source_line();
        list_macro_line(r, end);
        cursor_ = end->next_in_run;
        continue;
      }
      if (!belongs_here(r)) break;
      cursor_ = r->next_in_run;
      if (r->kind == STMT_MESSAGE) {
        messages.push_back(r->text);
        continue;
      }
      if (r->file == file_index_) {
        if (r->kind == LIST_MACRO_LINE) {
          // An expansion line that left no records of its own.
          if (!printed_) list_source_line();
          list_macro_line(nullptr, r);
          continue;
        }
        handle_record(r);
      } else if (r->kind != STMT_ITEM && r->kind != STMT_DATA && r->kind != STMT_LABEL && r->kind != STMT_EQUATE) {
        // An expansion line's record while expansions are not listed: only
        // its messages and listing switches count.
        handle_record(r);
      }
      // Taken after the record was shown: showing it may add a message.
      for (const auto& m : r->messages) messages.push_back(m);
      if (r->kind == STMT_INCLUDE) break;  // the included file's lines come next
    }
    if (!printed_ && file_index_ != 0) list_source_line();
    list_messages(messages);
  }

  // The common line: a source line whose only record is an item of its
  // own (after a label of its own, perhaps), listed as the loop above would
  // list it; false (nothing done) for any other line (a line that waits
  // among them). Only while rows are made, not in a dry pass.
  [[gnu::always_inline]] bool list_single_item_line() {
    StatementRecord* r = cursor_;
    StatementRecord* label = nullptr;
    if (r->kind == STMT_LABEL) {
      // A label on the item's own line: listed first, as the loop would.
      label = r;
      r = r->next_in_run;
      if (!r || r == limit_ || label->line != line_number_ || label->file != file_index_ ||
          (label->stream_marks & STREAM_DEFERRED) || !label->messages.empty())
        return false;
    }
    if (r->kind != STMT_ITEM || r->line != line_number_ || r->file != file_index_ || file_index_ == 0) return false;
    if ((r->stream_marks & STREAM_DEFERRED) || !r->messages.empty() || printed_ || expansion_) return false;
    // The next record must start another line and no expansion group.
    const StatementRecord* next = r->next_in_run;
    if (next && next != limit_ && (next->file < 0 || (next->file == file_index_ && next->line == line_number_)))
      return false;
    cursor_ = r->next_in_run;
    if (label) list_statement(label);
    if (r->owner && r->owner->kind == SYM_SEGMENT) segment_ = r->owner;
    list_item(r);  // as list_statement would, outside a dry pass
    if (!printed_) list_source_line();
    if (!r->messages.empty()) {
      messages_.assign(r->messages.begin(), r->messages.end());
      list_messages(messages_);
    }
    return true;
  }

  // One expansion line: the records from `first` up to the expansion-line
  // record `line` (words[0] the call, words[1] the index, text the line),
  // printed with a "+" and the calling line's number, then its messages.
  void list_macro_line(StatementRecord* first, StatementRecord* line) {
    std::string_view saved = line_;
    line_ = line->text;
    if (line_.empty() || line_.back() != '\n') {
      macro_line_.assign(line_);
      macro_line_ += '\n';
      line_ = macro_line_;
    }
    printed_ = false;
    expansion_ = true;
    std::vector<std::string> messages;
    for (StatementRecord* x = first; x && x != line; x = x->next_in_run) {
      if (x->kind == STMT_MESSAGE) {
        messages.push_back(x->text);
        continue;
      }
      handle_record(x);
      for (const auto& m : x->messages) messages.push_back(m);
    }
    if (!printed_) list_source_line();
    list_messages(messages);
    expansion_ = false;
    line_ = saved;
    printed_ = true;
  }

  void handle_record(StatementRecord* r) {
    switch (r->kind) {
      case STMT_ITEM:
      case STMT_DATA:
      case STMT_LOCATION:
      case STMT_STRUCT_ORG:
      case STMT_SEGMENT_SWITCH:
      case STMT_LABEL:
      case STMT_EQUATE: list_statement(r); break;
      case LIST_ON: listing_on_ = true; break;
      case LIST_OFF: listing_on_ = false; break;
      case LIST_PAGE: rows_->type(ROW_EJECT); break;
      case STMT_INCLUDE:
        if (!printed_) list_source_line();
        open_file(r->text);
        break;
      case STMT_TITLE:
      case STMT_SUBTITLE: {
        std::string t = r->text;
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        rows_->type(r->kind == STMT_TITLE ? ROW_TITLE : ROW_SUBTITLE);
        rows_->text(t);
        break;
      }
      case LIST_SUPPRESS: suppressed_ = true; break;
      case LIST_RESUME: suppressed_ = false; break;
      case LIST_SKIP_LINE: skip_line_ = true; break;
      default: break;
    }
  }

  // ------------------------------------------------------------ object column

  int mau() const {
    if (segment_ && segment_->seg && segment_->seg->space) return segment_->seg->space->space->mau_width;
    return 8;
  }

  // Appends `digits` upper-case hexadecimal digits of `value` to the column.
  void append_hex(uint32_t value, int digits, bool blank = false) {
    static const char kDigits[] = "0123456789ABCDEF";
    char buf[9];
    int i = digits - 1;
    for (; i >= 1; i -= 2) {
      std::memcpy(buf + i - 1, kPairs + 2 * (value & 0xFF), 2);
      value >>= 8;
    }
    if (i == 0) buf[0] = kDigits[value & 0xF];
    buf[digits] = ' ';
    column_.append(buf, size_t(digits) + (blank ? 1 : 0));
  }

  void list_address() {
    if (!active()) return;
    column_.clear();
    append_hex(location_ & 0xFFFFFFu, 6, true);
  }

  void list_blank_address() {
    if (!active()) return;
    column_ = "       ";
  }

  void list_hex(uint32_t value, int bytes, bool blank) {
    if (bytes >= 4) {
      append_hex(value, 8, blank);
    } else if (bytes > 0) {
      append_hex(value & ((1u << (8 * bytes)) - 1), 2 * bytes, blank);
    } else {
      column_ += '0';  // no width: the masked value, zero
      if (blank) column_ += ' ';
    }
  }

  void reserve_code_column(int bytes) {
    if (column_.size() + size_t(2 * bytes) > kColumnWidth) {
      flush_code_line();
      list_address();
    }
  }

  void flush_code_line() {
    flush_code_line(column_);
    column_.clear();
  }
  void flush_code_line(std::string_view column) {
    if (!printed_) {
      list_source_line(column);
    } else if (active()) {
      rows_->type(ROW_CODE);
      rows_->text(column);
    }
  }

  void select_segment(int number) {
    if (segment_ && segment_->seg && segment_->seg->index == number) return;
    for (SymbolEntry* s : cx_.segments)
      if (s->kind == SYM_SEGMENT && s->seg && s->seg->index == number) segment_ = s;
  }

  // The items trace goes into the listing as it stands.
  template <class F>
  void raw_text(F&& write) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    if (!f) return;
    write(f);
    std::fclose(f);
    rows_->type(ROW_RAW);
    rows_->text(std::string_view(text, size));
    std::free(text);
  }

  // An item or data record about to be shown: its location, and the
  // statement and segment its values are read for.
  [[gnu::always_inline]] void enter_statement(StatementRecord* r) {
    location_ = r->location;
    cx_.current_statement = r;
    cx_.message_statement = r;
    cx_.current_segment = segment_ ? segment_ : cx_.current_segment;
  }

  // An item record (not in a dry pass), its segment taken.
  [[gnu::always_inline]] void list_item(StatementRecord* r) {
    enter_statement(r);
    // Its fields are shown at the size the item has without a branch's pad.
    uint16_t saved = r->size;
    r->size = uint16_t(item_size_without_pad(*r));
    if (active()) list_item_fields(*r);
    r->size = saved;
  }

  void list_statement(StatementRecord* r) {
    if (r->owner && r->owner->kind == SYM_SEGMENT) segment_ = r->owner;
    if (dry_) {
      // Only what later lines see: the segment.
      if (r->kind == STMT_LOCATION || r->kind == STMT_SEGMENT_SWITCH) select_segment(r->words[1]);
      return;
    }
    switch (r->kind) {
      case STMT_ITEM: list_item(r); break;
      case STMT_DATA:
        enter_statement(r);
        if (active()) list_data(*r);
        break;
      case STMT_LOCATION:
      case STMT_SEGMENT_SWITCH:
        location_ = r->location;
        select_segment(r->words[1]);
        break;
      case STMT_STRUCT_ORG:
        location_ = r->location;
        list_address();
        break;
      case STMT_LABEL:
        location_ = r->symbol ? r->symbol->offset : r->location;
        list_address();
        break;
      case STMT_EQUATE:
        location_ = r->location;
        if (active()) {
          list_blank_address();
          list_hex(uint32_t(value_of(cx_, r->expr.get())), 4, true);
        }
        break;
      default: break;
    }
  }

  void advance_maus(int& mau_bits) { advance_maus(mau_bits, mau()); }
  void advance_maus(int& mau_bits, int m) {
    location_ += uint32_t(mau_bits / m);
    mau_bits %= m;
  }

  void list_float(const SoftFloat& f, int width) {
    if (width == 32) {
      uint32_t bits = 0;
      float_to_single_bits(&f, &bits);
      reserve_code_column(4);
      list_hex(float_word_to_ieee(bits), 4, true);
      location_ += 2;
    } else {
      reserve_code_column(8);
      list_hex(double_word_to_ieee(0, f.w[0], f.w[1]), 4, false);
      list_hex(double_word_to_ieee(1, f.w[0], f.w[1]), 4, true);
      location_ += 4;
    }
  }

  int32_t field_value(const AsmExpr* e, int width) {
    if (e && e->op == OP_CONST) return e->value;
    if (e && e->op == OP_MAP_PAIR && e->right) {
      int m = value_of(cx_, e->right);
      return swap_maus_value(cx_, value_of(cx_, e->left), m, m > 0 ? width / m : 1);
    }
    return value_of(cx_, e);
  }

  // The common item: byte-wide memory units, no floating field, no field
  // that would carry its group past 32 bits, no bits left over at the end
  // and a code column that fits one row. Its column is made here in one
  // go, as the general path below would make it; false (nothing done)
  // when the item is not such an item. The layout depends on the widths
  // only and the values are read without side effects, so giving up half
  // way leaves nothing to undo.
  [[gnu::always_inline]] bool list_plain_item(const StatementRecord& r) {
    if (st_.relisting || mau() != 8) return false;
    size_t count = r.fields.size();
    if (item_is_padded(r) && count > 0) --count;  // the branch pad is not listed
    char col[kPaddedColumn + 8];
    std::memset(col, ' ', kPaddedColumn);
    uint32_t address = location_ & 0xFFFFFFu;
    std::memcpy(col, kPairs + 2 * (address >> 16), 2);
    std::memcpy(col + 2, kPairs + 2 * ((address >> 8) & 0xFF), 2);
    std::memcpy(col + 4, kPairs + 2 * (address & 0xFF), 2);
    col[6] = ' ';
    size_t n = 7;
    uint32_t group = 0, bytes_done = 0;
    int group_bits = 0;
    for (size_t i = 0; i < count; ++i) {
      const ItemField& f = r.fields[i];
      const AsmExpr* e = f.value.get();
      int w = f.width;
      if (group_bits + w > 32) return false;
      int32_t v;
      if (e && e->op == OP_CONST) v = e->value;
      else if (is_float(e)) return false;
      else v = field_value(e, w);
      uint32_t uv = w >= 32 ? uint32_t(v) : uint32_t(v) & ((1u << w) - 1);
      group = group_bits == 0 ? uv : (group << w) | uv;
      group_bits += w;
      if (group_bits % 8 != 0 && group_bits < 32) continue;
      int bytes = group_bits / 8;
      group_bits = 0;
      if (bytes == 0) continue;
      if (n + size_t(2 * bytes) > kColumnWidth) return false;
      bytes_done += uint32_t(bytes);
      for (int k = bytes - 1; k >= 0; --k) {
        std::memcpy(col + n, kPairs + 2 * ((group >> (8 * k)) & 0xFF), 2);
        n += 2;
      }
      col[n++] = ' ';
    }
    if (group_bits != 0) return false;
    location_ += bytes_done;
    column_.clear();
    if (!printed_) list_source_line(std::string_view(col, n), true);
    else flush_code_line(std::string_view(col, n));
    return true;
  }

  [[gnu::always_inline]] void list_item_fields(StatementRecord& r) {
    if (!cx_.settings.items && list_plain_item(r)) return;
    list_any_item_fields(r);
  }

  [[gnu::noinline]] void list_any_item_fields(StatementRecord& r) {
    if (cx_.settings.items) raw_text([&](std::FILE* f) { trace_items(cx_, f, r.fields); });
    list_address();
    uint32_t group = 0;
    int group_bits = 0, mau_bits = 0;
    int m = mau();
    size_t count = r.fields.size();
    if (item_is_padded(r) && count > 0) --count;
    for (size_t i = 0; i < count; ++i) {
      const ItemField& f = r.fields[i];
      int w = f.width;
      if (is_float(f.value.get())) {
        list_float(f.value->fvalue, w);
        group_bits = 0;
        continue;
      }
      int32_t v = field_value(f.value.get(), w);
      if (st_.relisting && w < 32) {
        int32_t high = v >> w;
        if (high != 0 && high != -1) {
          char buf[128];
          std::snprintf(buf, sizeof buf, "Expression  Range Error: Attempt to fit %XH in %d bit field", uint32_t(v), w);
          statement_warning(cx_, 35, buf);
        }
      }
      uint32_t uv = w >= 32 ? uint32_t(v) : uint32_t(v) & ((1u << w) - 1);
      for (;;) {
        if (group_bits == 0) {
          group = uv;
        } else if (group_bits + w <= 32) {
          group = (w >= 32 ? 0 : group << w) | uv;
        } else {
          // The group would pass 32 bits: write its first 32 and go on
          // with the rest of this field.
          int over = group_bits + w - 32;
          int keep = w - over;
          group = (keep >= 32 ? 0 : group << keep) | (uv >> over);
          reserve_code_column(4);
          list_hex(group, 4, true);
          mau_bits += keep;
          advance_maus(mau_bits, m);
          uv &= over >= 32 ? 0xffffffffu : (1u << over) - 1;
          group_bits = 0;
          w = over;
          continue;
        }
        group_bits += w;
        mau_bits += w;
        if (group_bits >= 32 || mau_bits % m == 0) flush_group(group, group_bits, mau_bits, m);
        break;
      }
    }
    if (group_bits != 0) {
      reserve_code_column(group_bits / 8);
      list_hex(group, group_bits / 8, true);
    }
    if (!column_.empty()) flush_code_line();
  }

  void flush_group(uint32_t group, int& group_bits, int& mau_bits, int m) {
    int bytes = group_bits / 8;
    if (bytes > 0) {
      reserve_code_column(bytes);
      list_hex(group, bytes, true);
    }
    advance_maus(mau_bits, m);
    group_bits = 0;
  }

  void list_data(StatementRecord& r) {
    list_address();
    if (cx_.settings.items) raw_text([&](std::FILE* f) { trace_data(cx_, f, r.data); });
    int m = mau();
    for (const DataEntry& d : r.data) {
      int n = d.size / 8;
      uint32_t u = uint32_t(m ? d.size / m : 0);
      const AsmExpr* v = d.value.get();
      if (!v) {
        location_ += u * d.repeat;
        continue;
      }
      for (int k = 0; k < d.repeat; ++k) {
        if (is_float(v)) {
          list_float(v->fvalue, d.size);
        } else {
          reserve_code_column(n);
          list_hex(uint32_t(field_value(v, d.size)), n, true);
          location_ += u;
        }
      }
    }
    if (!column_.empty()) flush_code_line();
  }

  AsmContext& cx_;
  ListingState& st_;
  std::unique_ptr<ListingRows> rows_;
  std::vector<ListingFile> files_;
  int file_counter_ = 0;
  int include_depth_ = 0;
  int file_index_ = 0;
  int line_number_ = 0;
  // The line being listed and the line read ahead (each in a file's block,
  // in text_, in macro_line_ or in a waiting line's copy).
  std::string_view line_, next_line_;
  std::string text_, macro_line_;
  bool have_line_ = false;  // next_line_ is read but not listed
  bool started_ = false;
  bool listing_on_ = true, suppressed_ = false, skip_line_ = false, printed_ = false, expansion_ = false;
  CodeColumn column_;
  StatementRecord* cursor_ = nullptr;
  const StatementRecord* limit_ = nullptr;
  std::vector<std::string> messages_, dry_messages_;
  uint32_t location_ = 0;
  SymbolEntry* segment_ = nullptr;
  // Lines that wait.
  struct WaitingLine {
    StatementRecord* first = nullptr;
    StatementRecord* end = nullptr;
    std::string line;
    LineState state;
    std::unique_ptr<ListingRows> rows;
    bool stored = false;  // listed while the source was read, its rows in the stream
    uint64_t at = 0;
    uint32_t length = 0;
  };
  size_t first_open_ = 0;  // waiting_ before it are listed
  std::vector<WaitingLine> waiting_;
  // The waiting line each record of a waiting line belongs to, until listed.
  std::unordered_map<const StatementRecord*, size_t> waiting_line_of_;
  std::unique_ptr<ListingRows> scratch_rows_ = std::make_unique<ListingRows>(nullptr);
  bool dry_ = false, rendering_ = false;
};

ListingState& listing_state(AsmContext& cx) {
  if (!cx.listing_state) cx.listing_state = std::make_unique<ListingState>();
  return static_cast<ListingState&>(*cx.listing_state);
}

namespace {

// The run's row writer, made on first use with its rows spilled to `spill`
// when given (else kept in memory).
ListingWriter* listing_writer(AsmContext& cx, std::FILE* spill) {
  ListingState& st = listing_state(cx);
  if (!st.listing_writer) st.listing_writer = std::make_unique<ListingWriter>(cx, std::make_unique<ListingRows>(spill));
  else if (spill) std::fclose(spill);
  return static_cast<ListingWriter*>(st.listing_writer.get());
}

}  // namespace

ListingSink* open_listing_stream(AsmContext& cx) { return listing_writer(cx, open_spill_file(cx.listing_name)); }

bool listing_pass(AsmContext& cx) {
  ListingState& st = listing_state(cx);
  std::FILE* out = std::fopen(cx.listing_name.c_str(), "w");
  if (!out) {
    // Reported only: the run's result stands without its listing.
    std::fprintf(cx.out, "\nERROR - Could not open %s for listing\n", cx.listing_name.c_str());
    st.listing_writer.reset();
    return true;
  }
  std::vector<char> buffer(kListingBuffer);
  std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
  SymbolEntry* saved_segment = cx.current_segment;
  cx.files_opened = 0;
  cx.include_depth = 0;
  cx.current_file_index = 0;
  cx.line_number = 0;
  // The writer that listed the lines while they were read goes on; else
  // every line is listed now, its rows kept in memory.
  ListingWriter* w = listing_writer(cx, nullptr);
  w->advance(nullptr, 0, 0, true);
  w->finish();
  w->list_waiting_lines(true);
  cx.current_segment = saved_segment;
  cx.current_statement = nullptr;
  PageLayout(cx, out).run(w->rows(), [w](uint32_t n) { return w->waiting_rows(n); });
  bool ok = !w->rows().failed();
  st.listing_writer.reset();
  ok = std::fflush(out) == 0 && !std::ferror(out) && ok;
  ok = std::fclose(out) == 0 && ok;
  if (!ok) std::fprintf(cx.out, "\nERROR - Could not write %s\n", cx.listing_name.c_str());
  return ok;
}
