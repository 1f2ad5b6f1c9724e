// vexacg as a user runs it, its parts put together in-process as the
// program puts them (the selector, the expansions, the optimiser and the
// per-function pipeline): `vexacg <ir> <src> 0 [options]` in a folder.
#pragma once
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "expand.h"
#include "optim.h"
#include "pipeline.h"
#include "select.h"

namespace velmora::cg::testing {

// The exit status and the messages of the run. `linked`: run-time routines
// the module is to take as linked in already (the size choice then calls
// them rather than take their inline forms).
inline std::pair<int, std::string> vexacg_in_process(const std::filesystem::path& folder, const std::string& ir,
                                                     const std::string& src, const std::string& options = "",
                                                     const std::vector<std::string>& linked = {}) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* console = open_memstream(&text, &size);
  int status;
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  {
    CgContext cx(console);
    CgOptimizer machine(cx);
    install_expansions(cx);
    CgSelector selection(cx);
    CgPipeline pipeline(cx, selection);
    cx.programDir = folder.string();
    cx.routinesCalled = linked;
    std::string irName = ir, srcName = src, list = options;
    char program[] = "vexacg", count[] = "0";
    char* argv[] = {program, irName.data(), srcName.data(), count, list.data(), nullptr};
    unsetenv("OSTRAARG");
    status = cg_main(cx, options.empty() ? 4 : 5, argv);
  }
  std::filesystem::current_path(here);
  std::fclose(console);
  std::string messages(text, size);
  std::free(text);
  return {status, messages};
}

}  // namespace velmora::cg::testing
