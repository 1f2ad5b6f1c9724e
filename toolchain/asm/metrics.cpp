// Reading, merging and writing the metrics file.
//
// Layer: object (README.md).
#include "metrics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages.h"

std::vector<MetricEntry> read_metrics_file(const std::string& path) {
  std::vector<MetricEntry> list;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return list;
  char line[256];
  // A last line without its line end is not taken.
  while (std::fgets(line, sizeof line, f) && !std::feof(f)) {
    int kind;
    if (std::strncmp(line, "REG", 3) == 0) kind = 0;
    else if (std::strncmp(line, "ADM", 3) == 0) kind = 1;
    else if (std::strncmp(line, "INS", 3) == 0) kind = 2;
    else continue;
    if (std::strlen(line) < 5) continue;
    char* p = line + 4;
    long count = std::strtol(p, nullptr, 10);
    if (*p == '-' || *p == '+') ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p) ++p;  // the tab
    std::string name = p;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    list.insert(list.begin(), MetricEntry{kind, name, int32_t(count)});
  }
  std::fclose(f);
  return list;
}

void merge_metric_counts(std::vector<MetricEntry>& list, const std::vector<MetricEntry>& run) {
  // The run's list is newest first: replay it oldest first.
  for (auto it = run.rbegin(); it != run.rend(); ++it) {
    bool found = false;
    for (auto& m : list)
      if (m.kind == it->kind && m.name == it->name) {
        m.count += it->count;
        found = true;
        break;
      }
    if (!found) list.insert(list.begin(), *it);
  }
}

bool write_metrics_list(const std::string& path, const std::vector<MetricEntry>& list) {
  std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "w");
  if (!f) return false;
  static const char* const kWords[] = {"REG", "ADM", "INS"};
  for (int kind = 0; kind < 3; ++kind)
    for (const auto& m : list)
      if (m.kind == kind) std::fprintf(f, "%s\t%ld\t%s\n", kWords[kind], long(m.count), m.name.c_str());
  bool ok = std::fflush(f) == 0 && !std::ferror(f);
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

void write_metrics_file(AsmContext& cx) {
  std::vector<MetricEntry> list = read_metrics_file(kMetricsFile);
  merge_metric_counts(list, cx.metrics);
  if (!write_metrics_list(kMetricsFile, list)) {
    // The counts the user asked for are lost: the run fails.
    std::fprintf(cx.out, "\nERROR - Could not write %s\n", kMetricsFile);
    ++cx.errors;
  }
}
