// The listing. At the end of assembly (after the object module) the
// listing pass reads the source files a second time and merges, line by
// line, the statement records that assembly left; a streamed run's row
// writer does the same while the source is read, up to the records whose
// output is final (outstream.h). The object column of each listing line
// (address and bytes) is filled from the item, location and equate
// records.
//
// ListingState holds what the listing keeps between the source and the
// end: the row writer of a streamed run, the banner suffix of a re-listing
// run and the re-listing's map.
//
// Layer: listing (README.md).
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "asm_context.h"
#include "outstream.h"

struct MapEntry {
  std::string name;
  uint32_t address = 0;
};

// The run's listing state, owned by the context.
struct ListingState : AsmExtension {
  bool relisting = false;     // the listing pass shows final values
  std::string banner_suffix;  // " RELISTED" in a re-listing run
  // The linker map's entries (re-listing), newest first.
  std::vector<MapEntry> map_segments, map_symbols;
  std::vector<SymbolEntry*> relocated;  // segments already moved
  // The listing's row writer, which lists the lines while they are read
  // when the output is streamed.
  std::unique_ptr<AsmExtension> listing_writer;
};

// Made on first use.
ListingState& listing_state(AsmContext& cx);

// Writes the listing file named by the driver. A listing that cannot be
// created is reported and answers true; false after a write error.
bool listing_pass(AsmContext& cx);

// The listing's row writer for a streamed run (outstream.h): it lists the
// lines while they are read, its rows spilled beside the listing.
ListingSink* open_listing_stream(AsmContext& cx);
