// Re-listing from the linker's map: with -relist:<mapfile> the source is
// assembled as usual, but instead of an object file the listing is written
// with every segment moved to the base the map gives and every external
// reference showing its final address. Only two sections of the map are
// read: SEGMENTS WITHIN MODULES (this module's segment bases) and
// EXTERNAL DEFINITIONS (the symbols' addresses).
//
// Layer: listing (README.md).
#pragma once
#include <string>

#include "asm_context.h"

// Replaces the object writing of the end of assembly.
void relist(AsmContext& cx);
// Reads the map named by -relist; true when both sections were read.
bool read_linker_map(AsmContext& cx);
// The address of a segment or symbol of that name in the map (segments
// first); 0 when absent, with warning 582 when `report` is true.
uint32_t relist_lookup(AsmContext& cx, const std::string& name, bool report);
void relocate_from_map(AsmContext& cx);
void free_map_entries(AsmContext& cx);
