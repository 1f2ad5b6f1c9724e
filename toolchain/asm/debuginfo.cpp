// The object's debug part written from the compiler's debug directives
// (debug_directives.h): a block of type definitions, a block of the
// module's variables and functions, and a block of line numbers.
//
// Layer: object (README.md).
#include "debuginfo.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "directive_state.h"
#include "messages.h"
#include "objlib.h"
#include "objout.h"
#include "outstream.h"
#include "symbols.h"
#include "writer.h"

using velmora::objlib::ObjectWriter;
namespace om = velmora::objlib::om;

namespace {

// Name numbers run on from 101 through both the type block and the module block, since next_name_
// is not reset between them. An N number therefore stands for one name in the whole part.
constexpr int kFirstName = 101;
// Indices from 256 up are handed out by this writer. They cannot collide with the numbers written
// as they stand: base codes lie below 32, and a three-bit field times 32 gives at most 224.
constexpr int kFirstType = 256;
constexpr int kMaxDerived = 25;

// One source line tied to an address. module_block collects the entries in statement order and
// line_block writes them, so segment and space are resolved to numbers when the entry is made.
struct LineEntry {
  int32_t line = 0;
  uint32_t address = 0;
  uint32_t section = 0;
  int space = 0;
};

// One definition (.DEFINE up to .TYPE) with its attributes.
struct Definition {
  std::string name;
  const StatementRecord* define = nullptr;
  // Not const, unlike define, because type_definition replaces this record's expression with the
  // index of a composite type.
  StatementRecord* type = nullptr;
  // Indexed by directive code. It tells an attribute that was given as 0 or as empty text from one
  // that was not given.
  bool has[22] = {};
  int32_t klass = 0, reg = 0, value = 0, length = 0;
  // The expressions are kept beside their folded values: the type block writes a member's value
  // and length as expressions, while the module block writes the plain numbers.
  ExprRef value_expr, length_expr;
  std::string base, alias, space, tag;
  std::vector<int32_t> dims;
};

// Holds the state of one run. type_block has to come before module_block, which reads type words
// that type_block has rewritten, and module_block has to come before line_block, which writes the
// lines it gathered.
class DebugWriter {
 public:
  DebugWriter(AsmContext& cx, ObjectWriter& w) : cx_(cx), w_(w) {}

  void run() {
    for (StatementRecord* r = cx_.first_statement; r; r = r->next_in_run)
      if (r->kind == STMT_DEBUG) dirs_.push_back(r);
    module_ = !cx_.module_source_name.empty() ? cx_.module_source_name : cx_.source_name;
    // Tags are numbered before anything is written, so a definition can refer to a structure that
    // is described further on. A repeated name keeps its first number: A, B, A gives A 256 and B
    // 257, and next_type_ starts at 258.
    for (StatementRecord* r : dirs_)
      if (r->words[0] == DBG_TAG && tag_index(r->text) < 0) tags_.push_back(r->text);
    next_type_ = kFirstType + int(tags_.size());
    type_block();
    module_block();
    line_block();
  }

 private:
  // Past the end this gives 0, which type_block counts as outside the known codes 1 to 21, so
  // callers can test for a directive without checking the bound first.
  int code(size_t i) const { return i < dirs_.size() ? dirs_[i]->words[0] : 0; }
  // Past the end the last directive's line is used, so a message about a sequence that breaks off
  // still points near it.
  int line_of(size_t i) const { return i < dirs_.size() ? dirs_[i]->line : (dirs_.empty() ? 0 : dirs_.back()->line); }
  int32_t value(const StatementRecord* r) { return r && r->expr ? value_of(cx_, r->expr.get()) : 0; }

  [[noreturn]] void fatal(const std::string& text) { asm_fatal(cx_, text.c_str()); }
  [[noreturn]] void fatal_at(const char* head, int line) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "\nFatal Error (%s at line %d\n", head, line);
    fatal(buf);
  }

  int tag_index(const std::string& name) const {
    for (size_t i = 0; i < tags_.size(); ++i)
      if (tags_[i] == name) return kFirstType + int(i);
    return -1;
  }

  // A retired label still counts, so debug records can name labels whose local scope has ended by
  // the time the object is written.
  SymbolEntry* label(const std::string& name) {
    SymbolEntry* s = sym_lookup(cx_, name, SYM_UNDEFINED);
    return s && (s->kind == SYM_LABEL || s->kind == SYM_RETIRED_LABEL) ? s : nullptr;
  }
  SymbolEntry* segment_of(const SymbolEntry* s) const {
    return s && s->place && s->place->kind == SYM_SEGMENT ? s->place : nullptr;
  }
  int space_char_of_segment(const SymbolEntry* seg) const {
    return space_character(seg && seg->seg ? seg->seg->space : nullptr);
  }

  // ---- definitions

  // Reads the attributes of the definition at dirs_[i] (.DEFINE) up to and
  // including .TYPE; `module` selects the texts of the module block.
  Definition read_definition(size_t& i, bool module) {
    Definition d;
    d.define = dirs_[i];
    d.name = dirs_[i]->text;
    ++i;
    // These may occur once in a definition. .DIM may repeat and adds a dimension each time; .TAG
    // may repeat too, and the last one holds.
    static const struct {
      int code;
      const char* what;
    } kOnce[] = {
        {DBG_CLASS, "Class"}, {DBG_REG, "Register"},   {DBG_VALUE, "Value"},
        {DBG_BASE, "Base"},   {DBG_ALIAS, "Alias"},    {DBG_LENGTH, "Length"},
        {DBG_SPACE, "Space"}, {DBG_GREG, "Gregister"}, {DBG_GBIT, "Gbit"},
    };
    for (; i < dirs_.size(); ++i) {
      StatementRecord* r = dirs_[i];
      int c = r->words[0];
      if (c == DBG_TYPE) {
        // The index is left just behind .TYPE, where the caller expects .ENDEF.
        d.type = r;
        ++i;
        return d;
      }
      // An .ENDEF before any .TYPE ends in the same fatal message as running out of records.
      if (c == DBG_ENDEF) break;
      bool once = false;
      for (const auto& o : kOnce)
        if (o.code == c) {
          once = true;
          if (d.has[c]) {
            const char* what = o.what;
            if (module) {
              if (c == DBG_GBIT) what = "Gregister";
              fatal(std::string("\nFatal Error (040410) Invalid Debug ") + what + " Directive\n");
            }
            if (c == DBG_VALUE) fatal("\nFatal Error (040410) Invalid Debug Value Directive at line\n");
            char buf[128];
            std::snprintf(buf, sizeof buf, "\nFatal Error (040410) Invalid Debug %s Directive at line %d\n", what,
                          r->line);
            fatal(buf);
          }
        }
      if (!once && c != DBG_DIM && c != DBG_TAG && c != DBG_SIZE) {
        if (module) fatal("\nFatal Error (040411-B) Invalid Debug Directive\n");
        fatal_at("040411-A) Invalid Debug Directive", r->line);
      }
      d.has[c] = true;
      switch (c) {
        // Only the low five bits hold the class, so a value of 34 is read as class 2.
        case DBG_CLASS: d.klass = value(r) & 31; break;
        case DBG_REG: d.reg = value(r); break;
        case DBG_VALUE:
          d.value = value(r);
          d.value_expr = r->expr;
          break;
        case DBG_LENGTH:
          d.length = value(r);
          d.length_expr = r->expr;
          break;
        case DBG_BASE: d.base = r->text; break;
        case DBG_ALIAS: d.alias = r->text; break;
        case DBG_SPACE: d.space = r->text; break;
        case DBG_TAG: d.tag = r->text; break;
        case DBG_DIM: d.dims.push_back(value(r)); break;
        default: break;
      }
    }
    fatal_at("040401) Invalid Debug Directive: Expected type", line_of(i));
  }

  void expect_endef(size_t& i, bool module) {
    if (code(i) != DBG_ENDEF) {
      if (module) fatal("\nFatal Error (040428) Invalid Debug Directive\n");
      fatal_at("040401) Invalid Debug Directive: Expected endef", line_of(i));
    }
    ++i;
  }

  int32_t type_word(const Definition& d) { return d.type ? value(d.type) : 0; }

  // The index a simple or structured type is referred to by.
  int32_t base_index(int32_t base, const Definition& d, int line) {
    // 8 and 9 are the codes type_block writes for a record and a union. They do not say which one,
    // so the definition's tag supplies the index; an unknown tag is fatal.
    if (base != 8 && base != 9) return base;
    int t = tag_index(d.tag);
    if (t < 0) fatal_at("040404) Invalid structure id", line);
    return t;
  }

  void ty(int32_t index, int32_t name_number) {
    w_.byte(om::TY);
    w_.number(uint32_t(index));
    w_.byte(om::letter('N'));
    w_.number(uint32_t(name_number));
  }

  // The type word holds a base code in its low five bits and three-bit derivation fields above
  // them. For 836 the base is 4 and the fields, lowest first, are 2 and 3, so the types 64, 96 and
  // 4 are written in that order.
  void type_definition(size_t& i, bool member) {
    Definition d = read_definition(i, false);
    int line = d.type ? d.type->line : d.define->line;
    int32_t t = type_word(d);
    int number = 0;
    if (member) {
      // A member needs its number and name record first, because the type records that follow
      // refer to that number.
      number = next_name_++;
      w_.name_record(uint32_t(number), d.name);
    }
    // The comparison is unsigned, so a word with the top bit set counts as composite and the shift
    // below brings in zeros.
    if (uint32_t(t) >= 32) {
      int index = next_type_++;
      // This changes the statement record itself. When module_block reads the same .TYPE it gets
      // the index, for example 258, in place of the original word.
      d.type->expr = make_const(index);  // later references see the composite type
      if (!member) ty(index, 0);
      std::vector<int> fields;
      for (uint32_t rest = uint32_t(t) >> 5; rest; rest >>= 3) fields.push_back(int(rest & 7));
      if (int(fields.size()) > kMaxDerived) fatal_at("040402) Unexpected number of type attrbutes", line);
      size_t dim = 0;
      for (int f : fields) {
        ty(f * 32, member ? number : 0);
        // Field 3 uses up one .DIM, in the order given, and writes it as a value. If the
        // dimensions have run out, 0 is written.
        if (f == 3) {
          w_.assign_begin('N', uint32_t(member ? number : 0));
          w_.number(uint32_t(dim < d.dims.size() ? d.dims[dim] : 0));
          ++dim;
        }
      }
      // Each .DIM must have been matched by a field 3. This is checked for composite words, not
      // for simple ones.
      if (dim < d.dims.size()) fatal_at("040403) Not all array dimensions were handled", line);
      int32_t base = base_index(t & 31, d, line);
      if (member) {
        ty(base, number);
      } else {
        ty(base, 0);
        // Closes the type opened for this index. A member writes no such end, since its records
        // lie inside a structure that type_block closes.
        ty(0, 0);
      }
    } else if (member) {
      ty(base_index(t & 31, d, line), number);
    }
    if (member) {
      w_.assign_begin('N', uint32_t(number));
      write_expression(cx_, w_, d.value_expr.get());
      // The length is a second value for the same name number, so it has to follow the member's
      // value.
      if (d.has[DBG_LENGTH]) {
        w_.assign_begin('N', uint32_t(number));
        write_expression(cx_, w_, d.length_expr.get());
      }
    }
    expect_endef(i, false);
  }

  void type_block() {
    w_.block_begin(1, 0);
    w_.name(module_);
    for (size_t i = 0; i < dirs_.size();) {
      int c = code(i);
      if (c == DBG_DEFINE) {
        type_definition(i, false);
      } else if (c == DBG_BEGREC || c == DBG_BEGUNION) {
        const StatementRecord* r = dirs_[i];
        // A structure that some .TAG names already has its index from run(); one that is never
        // named takes the next free index.
        int index = tag_index(r->text);
        if (index < 0) index = next_type_++;
        ty(index, 0);
        int number = next_name_++;
        w_.name_record(uint32_t(number), r->text);
        ty(c == DBG_BEGREC ? 8 : 9, number);
        w_.assign_begin('N', uint32_t(number));
        write_expression(cx_, w_, r->expr.get());
        ++i;
        // Between the opening directive and .ENDREC only .DEFINE is accepted here; a nested record
        // or a .LINE is fatal.
        while (i < dirs_.size() && code(i) != DBG_ENDREC) {
          if (code(i) != DBG_DEFINE) fatal_at("040401) Invalid Debug Directive", line_of(i));
          type_definition(i, true);
        }
        ty(0, 0);
        if (i < dirs_.size()) ++i;
      } else if (c == DBG_LINE || c == DBG_BEGFUNC || c == DBG_ENDFUNC) {
        // These belong to module_block and are passed over here. Known directives outside a
        // definition, such as a stray .ENDEF, are fatal below.
        ++i;
      } else if (c < 1 || c > 21) {
        fatal("\nFatal Error (040401) Unknown Debug Directive\n");
      } else {
        fatal_at("040401) Invalid Debug Directive", line_of(i));
      }
    }
    w_.block_end();
  }

  // ---- module block

  void address_of(const std::string& name) {
    // A name without a label is written as the number 0. Otherwise the address goes out as a
    // symbol expression and not as a fixed number.
    SymbolEntry* s = label(name);
    if (!s) {
      w_.number(0);
      return;
    }
    ExprRef e = make_symbol_ref(cx_, s);
    write_expression(cx_, w_, e.get());
  }

  void relocated(uint32_t section, int32_t offset) {
    // Written in postfix order: the section's R variable, the offset, then the plus that joins
    // them.
    w_.variable('R', section);
    w_.separator();
    w_.number(uint32_t(offset));
    w_.separator();
    w_.op(om::kPlus);
  }

  void variable_definition(size_t& i) {
    Definition d = read_definition(i, true);
    int32_t t = type_word(d);
    int line = d.type ? d.type->line : d.define->line;
    // A plain 8 or 9 becomes the index of its tag. Other simple codes stay as they are, and
    // composite words already hold the index that type_block put there.
    int32_t type_index = (uint32_t(t) < 32 && ((t & 31) == 8 || (t & 31) == 9)) ? base_index(t & 31, d, line) : t;
    int number = next_name_++;
    w_.name_record(uint32_t(number), d.name);
    SymbolEntry* own = label(d.name);
    // A name that has no label in a segment is taken to lie in the segment the walk has reached.
    SymbolEntry* seg = segment_of(own) ? segment_of(own) : current_;
    int space = space_char_of_segment(seg);
    auto atn = [&](std::vector<uint32_t> values) {
      w_.byte(om::AT);
      w_.byte(om::letter('N'));
      w_.number(uint32_t(number));
      w_.number(uint32_t(type_index));
      for (uint32_t v : values) w_.number(v);
    };
    auto asn = [&]() { w_.assign_begin('N', uint32_t(number)); };
    auto alias_or_label = [&]() {
      asn();
      address_of(d.has[DBG_ALIAS] ? d.alias : d.name);
    };
    int k = d.klass;
    bool length_allowed = false;
    switch (k) {
      case 1: atn({1, uint32_t(d.value)}); break;
      case 2:
      case 3:
        // The second value tells whether there is a type, the third is 1 for class 2 and 0 for
        // class 3. The address comes from the alias, else from .VALUE as a segment offset, else
        // from the label of the same name; with none of these no address is written.
        atn({19, type_index != 0 ? 1u : 0u, k == 2 ? 1u : 0u});
        if (d.has[DBG_ALIAS]) {
          asn();
          address_of(d.alias);
        } else if (d.has[DBG_VALUE]) {
          asn();
          relocated(section_number(seg), d.value);
        } else if (own) {
          asn();
          address_of(d.name);
        }
        length_allowed = true;
        break;
      case 4: atn({2, uint32_t(d.has[DBG_REG] ? d.reg : t)}); break;
      case 5:
      case 19:
      case 21:
        atn({12, 0, 0, 1, uint32_t(space), 0});
        alias_or_label();
        length_allowed = true;
        break;
      case 6:
        atn({6, uint32_t(space_char_of_segment(current_))});
        asn();
        // Inside a function the value is an offset in the function's segment, even if the walk has
        // since switched to another one.
        relocated(section_number(function_segment_ ? function_segment_ : current_), d.value);
        break;
      case 9: atn({13, uint32_t(d.value)}); break;
      case 14:
      case 20:
      case 22:
      case 23:
        atn({12, 0, k == 23 ? 5u : 0u, 0, uint32_t(space), 0});
        if (d.has[DBG_ALIAS] || own) {
          alias_or_label();
        } else {
          asn();
          // With neither alias nor label, the variable is placed where the last statement in the
          // current segment ended.
          relocated(section_number(current_), int32_t(position_of(current_)));
        }
        length_allowed = true;
        break;
      case 17: atn({14, uint32_t(d.has[DBG_REG] ? d.reg : t)}); break;
      case 24: {
        atn({12});
        SymbolEntry* b = label(d.base);
        // An external base is written by its X index, since it has no address in this module. The
        // location that follows is the value as an offset from that base.
        if (b && b->scope == SCOPE_EXTERNAL) w_.variable('X', b->index);
        else address_of(d.base);
        int base_space = b ? space_char_of_segment(segment_of(b)) : 0;
        w_.number(3);
        w_.number(uint32_t(base_space ? base_space : 100));
        SymbolEntry* sp = d.has[DBG_SPACE] ? sym_lookup(cx_, d.space, SYM_SPACE) : nullptr;
        w_.number(uint32_t(sp ? space_character(sp) : space_char_of_segment(current_)));
        w_.number(0);
        asn();
        w_.number(uint32_t(d.value));
        length_allowed = true;
        break;
      }
      default: fatal("\nFatal Error (040407) Invalid Debug Class\n");
    }
    // For classes that leave length_allowed false, a .LENGTH is read but not written.
    if (length_allowed && d.has[DBG_LENGTH]) {
      asn();
      w_.number(uint32_t(d.length));
    }
    // A following .BEGFUNC takes its kind and type from here, so the function's own definition
    // must be the last one before it.
    last_class_ = k;
    last_type_ = type_index;
    expect_endef(i, true);
  }

  uint32_t position_of(const SymbolEntry* seg) const {
    for (const auto& p : positions_)
      if (p.first == seg) return p.second;
    // A segment with no recorded position is taken to be at its start; no segment at all gives 0.
    return seg && seg->seg ? seg->seg->start : 0;
  }
  void set_position(const SymbolEntry* seg, uint32_t at) {
    for (auto& p : positions_)
      if (p.first == seg) {
        p.second = at;
        return;
      }
    positions_.push_back({seg, at});
  }

  void add_line(int32_t line, uint32_t address, const SymbolEntry* seg) {
    lines_.push_back(LineEntry{line, address, section_number(seg), space_char_of_segment(seg)});
  }

  void module_block() {
    w_.block_begin(3, 0);
    w_.name(module_);
    current_ = nullptr;
    // Records that left while the source was read: where they left the walk.
    if (OutputStream* os = output_stream(cx_)) {
      // Statements that were already streamed out are skipped below, so the walk must start from
      // the segment and positions they left.
      current_ = os->debug.current;
      positions_ = os->debug.positions;
    }
    int open_records = 0;
    std::vector<int32_t> pending_lines;
    const DirectiveState& st = directive_state(cx_);
    size_t di = 0;  // index into dirs_ of the next directive record
    for (StatementRecord* r = cx_.first_statement; r; r = r->next_in_run) {
      if (r->stream_marks & (STREAM_DONE | STREAM_DEFERRED)) continue;  // in the walk's start already
      if (!current_ && r->owner && r->owner->kind == SYM_SEGMENT) current_ = r->owner;
      if (r->kind == STMT_ITEM || r->kind == STMT_DATA) {
        SymbolEntry* seg = r->owner ? r->owner : current_;
        // A .LINE has no address of its own. Lines wait until the next item, data statement or
        // segment switch: with 10 and 11 pending, both get that statement's location.
        for (int32_t l : pending_lines) add_line(l, r->location, seg);
        pending_lines.clear();
        set_position(seg, r->location + r->size);
        // Only statements in the function's own segment move its end, so data placed elsewhere in
        // between does not lengthen it.
        if (seg == function_segment_) function_end_ = r->location + r->size;
        continue;
      }
      if (r->kind == STMT_SEGMENT_SWITCH) {
        SymbolEntry* seg = r->owner;
        for (int32_t l : pending_lines) add_line(l, r->location, seg);
        pending_lines.clear();
        current_ = seg;
        continue;
      }
      if (r->kind != STMT_DEBUG) continue;
      // Keep the directive index in step with the walk.
      while (di < dirs_.size() && dirs_[di] != r) ++di;
      if (di >= dirs_.size()) continue;
      int c = r->words[0];
      // type_block has already written the record's contents. Only the nesting is counted here, so
      // that the walk resumes after the matching .ENDREC.
      if (open_records > 0) {
        if (c == DBG_BEGREC || c == DBG_BEGUNION) ++open_records;
        if (c == DBG_ENDREC) --open_records;
        continue;
      }
      switch (c) {
        case DBG_DEFINE: {
          size_t i = di;
          variable_definition(i);
          // Go on after the records the definition consumed (its .ENDEF).
          StatementRecord* last = dirs_[i - 1];
          while (r != last && r->next_in_run) r = r->next_in_run;
          di = i;
          break;
        }
        case DBG_BEGFUNC: {
          // The second name, when there is one, is the label to look up; the block still carries
          // the first name.
          auto it = st.debug_second_names.find(r);
          std::string target = it != st.debug_second_names.end() ? it->second : r->text;
          int32_t offset = 0;
          size_t plus = target.rfind('+');
          // A trailing decimal offset is split off: "start+12" becomes label "start" and offset
          // 12. If anything but digits follows the last plus, the whole text is the label name.
          if (plus != std::string::npos && plus + 1 < target.size() &&
              target.find_first_not_of("0123456789", plus + 1) == std::string::npos) {
            offset = std::atoi(target.c_str() + plus + 1);
            target.resize(plus);
          }
          SymbolEntry* l = label(target);
          SymbolEntry* seg = segment_of(l) ? segment_of(l) : current_;
          uint32_t start = (l ? l->offset : 0) + uint32_t(offset);
          // Class 2 opens block type 4 and class 3 block type 6. Any other class in the last
          // definition means no function definition came before, which is fatal.
          int type = last_class_ == 2 ? 4 : last_class_ == 3 ? 6 : 0;
          if (!type) fatal("\nFatal Error (040406) Invalid Debug Directive Class\n");
          w_.block_begin(type, 0);
          w_.name(r->text);
          w_.number(0);
          w_.number(uint32_t(last_type_));
          relocated(section_number(seg), int32_t(start));
          w_.number(uint32_t(space_char_of_segment(current_)));
          function_segment_ = seg;
          function_start_ = start;
          // Starting the end at the start gives an empty function the length 0.
          function_end_ = start;
          set_position(seg, start);
          add_line(value(r), start, seg);
          break;
        }
        case DBG_ENDFUNC:
          w_.block_end();
          // The length follows the block end because it is known only now: a start of 256 and a
          // last statement of 4 bytes at 416 give 164.
          w_.number(function_end_ - function_start_);
          function_segment_ = nullptr;
          break;
        case DBG_LINE: pending_lines.push_back(value(r)); break;
        case DBG_BEGREC:
        case DBG_BEGUNION: ++open_records; break;
        case DBG_ENDREC: break;
        case DBG_ALIAS:
        case DBG_LENGTH:
        case DBG_SPACE: break;
        default: fatal("\nFatal Error (040408) Invalid Debug Directive\n");
      }
    }
    // Lines after the last statement stay at the current position.
    for (int32_t l : pending_lines) add_line(l, position_of(current_), current_);
    w_.block_end();
  }

  void line_block() {
    w_.block_begin(5, 0);
    w_.name(module_);
    for (const LineEntry& e : lines_) {
      // Every line uses name number 0, so each attribute must be followed directly by its address.
      w_.attribute_n(0, 0, 7, {uint32_t(e.line), 0, uint32_t(e.space)});
      w_.assign_begin('N', 0);
      relocated(e.section, int32_t(e.address));
    }
    lines_.clear();
    w_.block_end();
  }

  AsmContext& cx_;
  ObjectWriter& w_;
  std::vector<StatementRecord*> dirs_;
  // A tag's position plus kFirstType is its type index, so entries must not be reordered once
  // records are written.
  std::vector<std::string> tags_;
  std::string module_;
  int next_name_ = kFirstName;
  int next_type_ = kFirstType;
  SymbolEntry* current_ = nullptr;
  std::vector<std::pair<const SymbolEntry*, uint32_t>> positions_;
  SymbolEntry* function_segment_ = nullptr;
  uint32_t function_start_ = 0, function_end_ = 0;
  int last_class_ = 0;
  int32_t last_type_ = 0;
  std::vector<LineEntry> lines_;
};

}  // namespace

// Type words in the statement records are rewritten on the way, so this is to be called once for a
// context: a second run would take the composite indices for type words.
void write_compiler_debug_part(AsmContext& cx, ObjectWriter& w) {
  DebugWriter writer(cx, w);
  writer.run();
}
