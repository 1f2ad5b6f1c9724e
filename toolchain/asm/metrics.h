// The metrics file: usage counts of registers, addressing modes and
// instruction forms, carried across runs in "metrics.dat" in the current
// directory. count_metric (values.h) counts during the run; the file's
// counts are merged with the run's at the end, so each run adds its counts
// to those of the runs before it.
//
// Layer: object (README.md).
#pragma once
#include <string>
#include <vector>

#include "asm_context.h"

inline constexpr const char* kMetricsFile = "metrics.dat";

// Reads `path` as a list, newest entry first; a missing file is an empty list.
std::vector<MetricEntry> read_metrics_file(const std::string& path);
// Adds the run's counts (cx.metrics, newest first) to `list` as counting
// them one by one after reading the file would have.
void merge_metric_counts(std::vector<MetricEntry>& list, const std::vector<MetricEntry>& run);
// Writes the list: registers, then addressing modes, then forms, each group
// in list order. False when the file cannot be written.
bool write_metrics_list(const std::string& path, const std::vector<MetricEntry>& list);
// The end-of-run step with -metrics: read, merge, write (reported on failure).
void write_metrics_file(AsmContext& cx);
