// The streamed output: while the source is read, statements whose output is
// final leave their record early, so the records held stay few whatever the
// length of the source.
//
// A record is done when nothing the rest of the source can bring changes
// what the end of assembly would make of it: its location cannot move (no
// jump before it in its segment may still grow), its fields fold now to what
// they would fold to at the end, and folding them reports nothing. A done
// record's object bytes go to the object spill, per segment; the listing's
// row writer lists the source lines up to the first record that is not done
// (its rows go to the listing spill); the records it has listed are then
// recycled. Records are done whole source lines at a time, in source order.
// A line whose statements have final locations but values still unknown (a
// forward reference) waits on its own: its records leave the run's list but
// stay in their segments, its object bytes leave a hole in the spill and its
// listing rows a mark, both filled at the end. A statement whose size may
// still change (a jump whose reach is not known) holds the lines after it
// until it is settled, or to the end. Label and equate records stay with
// their symbols.
//
// The stream is the layout's: it settles what it can of the jumps while the
// source is read (span.h sizes them) and hands what is final to the writers
// through ObjectSink and ListingSink, which it knows of nothing else.
//
// The spills are files in the output folder, removed as soon as they are
// made, so no exit path leaves them behind. Only the program streams (the
// tests that examine the records after a run see them all); a run with
// -relist, -debug, -items or compiler debug directives, or whose source names
// structures, keeps its records to the end as before.
//
// Layer: layout (README.md).
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "asm_context.h"
#include "record_list.h"
#include "source_scan.h"

// StatementRecord::stream_marks.
enum StreamMark : uint16_t {
  STREAM_GROUP_START = 1,  // the first record of a source line and what it expanded to
  STREAM_SETTLED = 2,      // its location is final (during one attempt)
  STREAM_DONE = 4,         // its output is final; its object bytes are in the spill
  STREAM_DEFERRED = 8,     // its location is final, its values are not: it waits out of the run's list
  STREAM_READY = 16,       // its output is final (during one attempt)
  STREAM_GROWN = 32,       // a relative jump made absolute while the source was read
  STREAM_HOLE = 64,        // it waits with a hole in the object spill
  // kFieldsFit (records.h) is the top bit.
};

// What the end of assembly needs to know of a segment whose records left.
struct SegmentStream {
  bool has_label = false;                       // a label record left
  std::vector<const StatementRecord*> equates;  // equate records that left (kept)
};

struct FixupForm;  // below: a line waiting for one label, in a small entry
struct WaitingFixup;

// The writers a streamed run hands its output to as it goes. The stream
// knows them only through these two interfaces; the object and listing
// writers implement them, and the program registers the ways to make them
// when it turns streaming on (StreamWriters).
//
// The object writer's spill of the data part: the bytes of done records in
// source order, the places of records that wait left as holes (numbered in
// the order they are left), filled when those are done.
class ObjectSink {
 public:
  virtual ~ObjectSink() = default;
  // A done record, or the done records from `first` to `last` (inclusive)
  // of the run's list; records without data-part bytes are passed over.
  virtual void record_done(AsmContext& cx, StatementRecord& r) = 0;
  virtual void records_done(AsmContext& cx, StatementRecord* first, StatementRecord* last) = 0;
  // Leaves the place of a record that waits; answers the hole's number
  // (-1: none was left).
  virtual long leave_hole(AsmContext& cx, StatementRecord& r) = 0;
  // A record that waited, done now: its bytes fill hole number `hole`.
  virtual void fill_hole(AsmContext& cx, long hole, StatementRecord& r) = 0;
  // The same for the record a line waiting as a fix-up stands for, when
  // its label is final in a relocatable segment and its numbers fit their
  // fields: written from the fix-up and its form.
  virtual void fill_fixup_hole(AsmContext& cx, long hole, const FixupForm& form, const WaitingFixup& w) = 0;
  // The end of the streamed run: the holes of the lines still waiting and
  // their records, which the object's data part is written from.
  virtual void holes_left(const std::vector<std::pair<long, const StatementRecord*>>& holes) = 0;
};
// The listing's row writer, which lists the lines while they are read.
class ListingSink {
 public:
  virtual ~ListingSink() = default;
  // Lists the source lines before the line keyed (stop_file, stop_line)
  // and the records before `limit`; answers the first record it has not
  // listed (null: all).
  virtual StatementRecord* list_before(const StatementRecord* limit, int stop_file, int stop_line) = 0;
  // Lists the lines that waited whose records are all done now; `done`
  // holds the records done since the last time.
  virtual void waiting_done(const std::vector<StatementRecord*>& done) = 0;
};
// How the stream makes its writers, once the first lines are done; a
// writer that cannot be made (null) keeps the records to the end.
struct StreamWriters {
  std::unique_ptr<ObjectSink> (*open_object)(AsmContext& cx) = nullptr;
  ListingSink* (*open_listing)(AsmContext& cx) = nullptr;  // owned by the listing
};

// The state the compiler debug information's walk of the records would have
// after the records that left: the current segment and each segment's end.
struct DebugWalkPrefix {
  SymbolEntry* current = nullptr;
  std::vector<std::pair<const SymbolEntry*, uint32_t>> positions;
  size_t last = 0;  // the entry set last
};

// A line that waits only for one name's value, as a single item whose
// fields are constants or that name under a mask and a shift (a jump or a
// call to a label further on, an address loaded from one): what its record
// holds that the object needs, in a small entry of its own instead of the
// record, its field list and its trees. While such lines wait for labels
// far ahead they can be many; the record is made again, for a moment, when
// the name's place is final, and for good at the end if it never is. What
// many such lines have alike (the instruction, its fields' layout, the
// segment and file) is their form, kept once (FixupForm).
struct FixupForm {
  static constexpr int kMostFields = 5;
  enum Shape : uint8_t { CONSTANT, NAME, NAME_MASKED, NAME_SHIFTED, NAME_SHIFTED_MASKED };
  struct Field {
    uint8_t first = 0, width = 0;
    uint8_t shape = CONSTANT;
    uint8_t shift = 0;  // NAME_SHIFTED*: the name's value shifted right this far; CONSTANT: 1 when
                        // the field's number is the value too (else 0)
    int32_t value = 0;  // CONSTANT: the value; NAME_*MASKED: the mask
  };
  SymbolEntry* owner = nullptr;
  const std::string* file_name = nullptr;
  const void* warning_rules = nullptr;
  const void* instruction = nullptr;
  uint16_t size = 0;
  uint8_t symbol_op = 0;
  uint8_t count = 0;
  Field fields[kMostFields];
};
struct WaitingFixup {
  SymbolEntry* symbol = nullptr;
  int32_t line = 0;  // not in use: the next entry not in use (-1: none)
  uint32_t location = 0;
  uint32_t form = 0;  // in OutputStream::fixup_forms
  int16_t file = 0;
  uint16_t marks = 0;
};

// The positions of the label records of an attempt's window, by record:
// a table at most half full, made anew for each window.
class LabelPlaces {
 public:
  void clear(size_t labels) {
    size_t size = 16;
    while (size < 2 * labels) size <<= 1;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
  }
  void set(const StatementRecord* r, long at) {
    size_t i = slot_of(r);
    while (slots_[i].record && slots_[i].record != r) i = (i + 1) & mask_;
    slots_[i] = Slot{r, at};
  }
  // The position of `r`, null when it is no label record of the window.
  const long* find(const StatementRecord* r) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = slot_of(r);; i = (i + 1) & mask_) {
      if (slots_[i].record == r) return &slots_[i].at;
      if (!slots_[i].record) return nullptr;
    }
  }

 private:
  struct Slot {
    const StatementRecord* record = nullptr;
    long at = 0;
  };
  size_t slot_of(const StatementRecord* r) const {
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(r)) * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
};

struct OutputStream : RecordListener, AsmExtension {
  ~OutputStream() override;
  StatementRecord& make_record(AsmContext& cx) override;
  bool stopped = false;
  bool scanned = false;              // the main source was looked at
  int32_t last_line = -1;            // lines_assembled at the last group start
  int32_t lines_since = 0;           // source lines since the last attempt
  int32_t first_attempt = 32;        // source lines between attempts
  int32_t attempt_every = 32;        // ... doubled while lines keep waiting
  StatementRecord* limit = nullptr;  // the first record not done (null: the next one made)
  std::vector<StatementRecord*> free_records;
  std::unordered_map<const SymbolEntry*, SegmentStream> segments;
  SourceFacts facts;
  bool facts_read = false;
  bool includes_named = true;  // the first look found an include (or did not look)
  bool early_sizing = false;   // jumps out of reach grow as soon as that is certain
  DebugWalkPrefix debug;
  StreamWriters writers;
  std::unique_ptr<ObjectSink> object;   // the object writer's spill
  ListingSink* listing_rows = nullptr;  // the listing's row writer
  // Lines that wait: their records from first to last, not yet taken out
  // of the run's list, or their fix-up. A completed line's entry is taken
  // by a later one, so the entries are as many as lines wait at once.
  struct Waiting {
    StatementRecord* first;
    StatementRecord* last;
    int32_t first_hole;   // the number of its first record's hole in the object spill (-1: none)
    int32_t fixup;        // its entry in `fixups` when it waits as one (first and last are null), else -1
    uint32_t order;       // its place among all lines that waited (source order)
    int32_t parked_next;  // the next line parked on the same name, or entry not in use (-1: none)
  };
  std::deque<Waiting> waiting;        // in blocks that never move
  int32_t free_waiting = -1;          // the first entry not in use, the next in its `parked_next`
  std::deque<int32_t> attached;       // lines whose records are still in the run's list, in order
  std::vector<int32_t> detached_now;  // lines taken out of it by the last recycling
  uint32_t lines_waited = 0;          // lines that waited so far (the next one's order)
  // Once the stream stops and the entries go: how many were still waiting,
  // the most entries and fix-ups held at once, and the fix-ups' forms.
  size_t lines_left = 0, most_waiting = 0, most_fixups = 0, fixup_form_count = 0;
  uint32_t orders_detached = 0;  // lines of lower order are out of the run's list
  // A waiting line is looked at again only when what held it may have
  // changed: each is parked on the label (or equate record) it waits for,
  // and woken when that label's or record's place becomes final. A line
  // held by nothing that can change stays parked to the end. The lines
  // parked on a name are chained from its entry (SymbolEntry::parked)
  // through their `parked_next`.
  std::unordered_map<const StatementRecord*, std::vector<size_t>> parked_on_equates;
  std::vector<size_t> woken;                                   // waiting lines to look at again
  std::deque<WaitingFixup> fixups;                             // in blocks that never move; entries are reused
  int32_t free_fixups = -1;                                    // the first entry not in use, the next in its `line`
  size_t fixups_waiting = 0;                                   // lines that wait as a fix-up now
  std::vector<FixupForm> fixup_forms;                          // each form once
  std::unordered_multimap<size_t, uint32_t> fixup_form_index;  // by a hash of the form
  uint32_t recent_forms[2] = {UINT32_MAX, UINT32_MAX};         // the forms met last, the latest first
  bool spills_open = false;
  size_t fill_batch_bytes = size_t(1) << 16;  // the filled holes' bytes gathered before they go to a file
  int64_t records_done = 0;                   // records completed while the source was read
  // Scratch of an attempt.
  std::vector<std::pair<SymbolEntry*, std::vector<StatementRecord*>>> buckets;
  std::vector<size_t> bucket_labels;  // the label records of each bucket
  std::vector<SymbolEntry*> labels;
  // A relative jump of the window and the span it covers: [low, high] in
  // positions of its segment's records (-1: before the window).
  struct Jump {
    size_t at;
    long low, high;
    int width;
    bool measured;  // its displacement is known (below), as things stood after the walk
    int64_t displacement;
  };
  std::vector<Jump> jumps;
  LabelPlaces label_at;
  std::vector<std::pair<size_t, uint32_t>> grown;  // settle_window's jumps grown in its walk: index, growth
  // Externals that folds of records seen done referred to (the end marks
  // them referred to, as its own folding would have).
  std::unordered_set<SymbolEntry*> externals;
};

// Turns streaming on for the run, with the writers it hands its output to
// (the program's enable_output_streaming registers the object and listing
// writers).
void start_output_stream(AsmContext& cx, const StreamWriters& writers);
// The run's stream, null when it does not stream.
OutputStream* output_stream(AsmContext& cx);
// Makes a spill file beside `path`, already removed from its folder; null
// when none can be made.
std::FILE* open_spill_file(const std::string& path);

// The end of assembly: no record leaves any more.
void stream_stop(AsmContext& cx);
// A segment's stream state (null: none of its records left).
const SegmentStream* stream_segment(AsmContext& cx, const SymbolEntry* segment);
