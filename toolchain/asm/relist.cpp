// Re-listing: reading the linker's map and moving segments and externals
// to their final addresses before the listing pass.
//
// Layer: listing (README.md).
#include "relist.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data.h"
#include "items.h"
#include "listing.h"
#include "messages.h"
#include "span.h"
#include "symbols.h"

namespace {

// fgets counts the terminating NUL in this size, so a longer line comes back in pieces, and only
// its last piece ends in a newline.
constexpr int kMapLine = 512;

const char kSegmentsTitle[] = "SEGMENTS WITHIN MODULES";
const char kExternalsTitle[] = "EXTERNAL DEFINITIONS";

// Reads one line of at most 511 characters; false at the end of the file.
bool read_line(std::FILE* f, std::string& line) {
  char buf[kMapLine];
  if (!std::fgets(buf, sizeof buf, f)) return false;
  line = buf;
  return true;
}

// A string shorter than the prefix compares unequal, so short or empty lines need no length check.
bool starts_with(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

std::string upper(std::string s) {
  // The cast matters because toupper is undefined for negative values, which a plain char above
  // 127 can be.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The hexadecimal number after the first ":" of an address text (or at its
// start when it has none); blanks and tabs before the text are skipped.
uint32_t address_from(const std::string& rest) {
  size_t p = 0;
  while (p < rest.size() && is_blank(rest[p])) ++p;
  std::string text = rest.substr(p);
  size_t colon = text.find(':');
  // With "C:001234" parsing starts after the colon and gives 0x1234. strtoul stops at the first
  // character that is no hexadecimal digit, such as the newline, and gives 0 when there are no
  // digits.
  const char* start = colon == std::string::npos ? text.c_str() : text.c_str() + colon + 1;
  return uint32_t(std::strtoul(start, nullptr, 16));
}

// Reads the map strictly forward, so the segments section has to come before the externals. The
// file is borrowed: read_linker_map opens and closes it.
class MapReader {
 public:
  MapReader(AsmContext& cx, std::FILE* f) : cx_(cx), f_(f), st_(listing_state(cx)) {}

  bool read() {
    const std::string& map = cx_.settings.map_file;
    if (!find_title(kSegmentsTitle)) {
      statement_warning(cx_, 80, "Relist: Error reading map file " + map + ", could not find " + kSegmentsTitle);
      return false;
    }
    // The object name is looked for anywhere in a line, with both sides in upper case, so the
    // letter case the linker used does not matter.
    std::string key = upper(cx_.object_name);
    std::string line;
    for (;;) {
      if (!read_line(f_, line)) {
        statement_warning(cx_, 80, "Relist: No entry found in map file for " + key);
        return false;
      }
      if (upper(line).find(key) != std::string::npos) break;
    }
    // The match may be in the first piece of an overlong line. The rest of that line is consumed
    // here, or skip(3) would count its pieces as lines.
    if (line.empty() || line.back() != '\n') {
      std::string rest;
      while (read_line(f_, rest) && (rest.empty() || rest.back() != '\n')) {
      }
    }
    if (!skip(3)) return false;
    // The first line without ": " ends the segment list, and it is consumed by the test.
    while (read_line(f_, line) && line.find(": ") != std::string::npos) {
      size_t at = line.find(": ") + 2;
      std::string name;
      size_t end;
      size_t was = line.find("(was ", at);
      size_t name_end = at;
      while (name_end < line.size() && !is_blank(line[name_end]) && line[name_end] != '\n') ++name_end;
      // A renamed segment is stored under its old name, the one this module's source uses. In "X:
      // NEW (was OLD) C:001234" name_end is 6 and "(was " is at 7, so the name becomes OLD and the
      // address is read from what follows the ")".
      if (was != std::string::npos && was <= name_end + 1) {
        size_t from = was + 5;
        end = from;
        while (end < line.size() && line[end] != ')' && !is_blank(line[end]) && line[end] != '\n') ++end;
        name = line.substr(from, end - from);
        if (end < line.size() && line[end] == ')') ++end;
      } else {
        name = line.substr(at, name_end - at);
        end = name_end;
      }
      // Entries go in at the front and relist_lookup takes the first match, so for a repeated name
      // the entry latest in the map wins.
      st_.map_segments.insert(st_.map_segments.begin(), MapEntry{name, address_from(line.substr(end))});
    }
    if (!find_title(kExternalsTitle)) {
      statement_warning(cx_, 80, "Relist: Error reading map file " + map + ", could not find " + kExternalsTitle);
      return false;
    }
    if (!skip(4)) return false;
    while (read_line(f_, line)) {
      size_t end = 0;
      while (end < line.size() && !is_blank(line[end]) && line[end] != '\n' && line[end] != '\r') ++end;
      std::string name = line.substr(0, end);
      if (name.size() == 1 || name.empty()) break;  // the empty line before the count
      st_.map_symbols.insert(st_.map_symbols.begin(), MapEntry{name, address_from(line.substr(end))});
    }
    return true;
  }

 private:
  // Consumes lines up to and including the title, leaving the file at the line after it.
  bool find_title(const char* title) {
    std::string line;
    while (read_line(f_, line)) {
      // The linker writes a title after a form feed.
      size_t p = 0;
      while (p < line.size() && (line[p] == '\f')) ++p;
      if (starts_with(line.substr(p), title)) return true;
    }
    return false;
  }

  // Running out of lines here is an error, whereas a missing title or module entry only gives a
  // warning; read() returns false for all of them.
  bool skip(int n) {
    std::string line;
    for (int i = 0; i < n; ++i)
      if (!read_line(f_, line)) {
        statement_error(cx_, 80,
                        "Relist: Unexpected end of file encountered reading map file " + cx_.settings.map_file);
        return false;
      }
    return true;
  }

  AsmContext& cx_;
  std::FILE* f_;
  ListingState& st_;
};

// True when the expression uses the location counter or a label outside an absolute segment; a
// label with no known place counts as relocatable. The depth limit bounds the recursion, and
// anything deeper counts as not relocatable.
bool refers_to_relocatable(const AsmExpr* e, int depth = 0) {
  if (!e || depth > 200) return false;
  if (e->op == OP_EQU_PC) return true;
  if (is_symbol_ref(e) && e->symbol && e->symbol->kind == SYM_LABEL) {
    const SymbolEntry* s = e->symbol;
    return !(s->place && s->place->seg && s->place->seg->absolute);
  }
  return refers_to_relocatable(e->left, depth + 1) || refers_to_relocatable(e->right, depth + 1);
}

// Folds the trees that finalise_statements left in items and data. It must follow
// relocate_from_map, since folding earlier would fix addresses from before the move.
void final_evaluation(AsmContext& cx) {
  SymbolEntry* saved = cx.current_segment;
  for_each_symbol(cx, [&](SymbolEntry* seg) {
    if (seg->kind != SYM_SEGMENT || !seg->seg) return;
    cx.current_segment = seg;
    for (StatementRecord* r = seg->seg->first; r; r = r->next_in_segment) {
      if (r->kind != STMT_ITEM && r->kind != STMT_DATA) continue;
      cx.current_statement = r;
      cx.message_statement = r;
      if (r->kind == STMT_ITEM) {
        uint16_t size = r->size;
        // The fields are folded with the size without padding in place, then the recorded size is
        // put back.
        r->size = uint16_t(item_size_without_pad(*r));
        fold_item_fields(cx, r->fields);
        r->size = size;
      } else {
        fold_data_entries(cx, r->data);
      }
    }
  });
  cx.current_segment = saved;
  cx.current_statement = nullptr;
}

}  // namespace

bool read_linker_map(AsmContext& cx) {
  // Nothing is written to the map: it is opened for reading only.
  std::FILE* f = std::fopen(cx.settings.map_file.c_str(), "r");
  if (!f) {
    statement_error(cx, 81, "Relist: Error opening map file " + cx.settings.map_file);
    return false;
  }
  MapReader reader(cx, f);
  bool ok = reader.read();
  std::fclose(f);
  return ok;
}

// A result of 0 can also be a real address, so only the warning tells an absent name apart.
uint32_t relist_lookup(AsmContext& cx, const std::string& name, bool report) {
  ListingState& st = listing_state(cx);
  for (const MapEntry& e : st.map_segments)
    if (e.name == name) return e.address;
  for (const MapEntry& e : st.map_symbols)
    if (e.name == name) return e.address;
  if (report) statement_warning(cx, 82, "Relist: Symbol " + name + " not found in map file");
  return 0;
}

void free_map_entries(AsmContext& cx) {
  ListingState& st = listing_state(cx);
  st.map_segments.clear();
  st.map_symbols.clear();
}

void relocate_from_map(AsmContext& cx) {
  ListingState& st = listing_state(cx);
  if (cx.start_address) {
    int32_t saved = cx.line_number;
    cx.line_number = cx.start_line;
    eval_in_place(cx, cx.start_address);
    cx.line_number = saved;
  }
  std::vector<SymbolEntry*> relocatable;
  for_each_symbol(cx, [&](SymbolEntry* s) {
    // Only segments without contents are examined: those with contents get a map lookup below
    // anyway. An empty one needs its base only if it holds a label or a relocatable equate.
    if (s->kind != SYM_SEGMENT || !s->seg || s->seg->top != s->seg->start) return;
    for (StatementRecord* r = s->seg->first; r; r = r->next_in_segment)
      if (r->kind == STMT_LABEL || (r->kind == STMT_EQUATE && refers_to_relocatable(r->expr.get()))) {
        relocatable.push_back(s);
        break;
      }
  });
  SymbolEntry* saved_segment = cx.current_segment;
  for_each_symbol(cx, [&](SymbolEntry* s) {
    if (s->kind != SYM_SEGMENT || !s->seg || !s->seg->first) return;
    // The shift is added to the stored locations, so a segment handled twice would move twice.
    if (std::find(st.relocated.begin(), st.relocated.end(), s) != st.relocated.end()) return;
    st.relocated.push_back(s);
    Segment& seg = *s->seg;
    uint32_t shift = seg.start;
    bool has_contents = seg.top != seg.start;
    if (has_contents || std::find(relocatable.begin(), relocatable.end(), s) != relocatable.end()) {
      cx.message_statement = seg.first;
      uint32_t base = relist_lookup(cx, s->name, true);
      // With start 0x100 and base 0x2000 the shift is 0x1F00, and a record at 0x120 moves to
      // 0x2020. A segment missing from the map gets base 0 and a warning.
      shift = base - seg.start;
      seg.location += shift;
    }
    cx.current_segment = s;
    for (StatementRecord* r = seg.first; r; r = r->next_in_segment) {
      switch (r->kind) {
        case STMT_ITEM:
        case STMT_DATA:
          cx.message_statement = r;
          cx.line_number = r->line;
          r->location += shift;
          break;
        case STMT_SEGMENT_SWITCH:
        case STMT_STRUCT_ORG:
        case STMT_LOCATION:
        case STMT_ALIGN:
        case STMT_TYPED_ALIGN: r->location += shift; break;
        case STMT_LABEL:
          // Labels move through their symbol's offset, which is what expressions referring to them
          // use.
          if (r->symbol) r->symbol->offset += shift;
          break;
        case STMT_EQUATE:
          r->location += shift;
          if (r->expr) {
            // The equate's own location has already moved when its expression is evaluated.
            cx.current_statement = r;
            ExprRef v = eval_expr(cx, r->expr);
            (void)v;
          }
          break;
        default: break;
      }
    }
  });
  cx.current_segment = saved_segment;
  cx.current_statement = nullptr;
  check_public_labels(cx);
  for_each_symbol(cx, [&](SymbolEntry* s) {
    // An external missing from the map silently gets offset 0, as reporting is off.
    if (s->kind == SYM_LABEL && s->scope == SCOPE_EXTERNAL) s->offset = relist_lookup(cx, s->name, false);
  });
}

void relist(AsmContext& cx) {
  ListingState& st = listing_state(cx);
  cx.message_statement = cx.first_statement;
  // The final pass without folding: the fields stay trees until the
  // segments have moved.
  finalise_statements(cx, false);
  if (!cx.settings.list) return;
  if (cx.errors) {
    statement_error(cx, 83, "Errors encountered, relist aborted");
    return;
  }
  st.banner_suffix = " RELISTED";
  // Without a complete map no listing is written.
  if (!read_linker_map(cx)) return;
  relocate_from_map(cx);
  // The flag is set just for the final folding and the listing pass, and the map entries are kept
  // until both are done.
  st.relisting = true;
  final_evaluation(cx);
  listing_pass(cx);
  st.relisting = false;
  free_map_entries(cx);
}
