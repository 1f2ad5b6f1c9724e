// Fuzz target: vexacg run in-process as the driver runs it.
//
// The input's first byte gives the length of a pass option list that
// follows it; the rest is the intermediate file. The run must end with an
// exit status and its messages, never a crash or a hang, whatever the bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "context.h"

namespace {

// A private folder for the run's files, made once.
const std::string& scratch() {
  static const std::string folder = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "fuzz-vexacg-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    std::string path = made ? made : ".";
    std::ofstream(path + "/Vexa.ini") << "IntSize=24\nDoubleSize=32\nPointerSize=24\nBitfieldSize=24\n";
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t optionLength = size ? data[0] : 0;
  if (optionLength > size - (size ? 1 : 0)) optionLength = size ? size - 1 : 0;
  std::string options(reinterpret_cast<const char*>(data) + (size ? 1 : 0), optionLength);
  std::string ir(reinterpret_cast<const char*>(data) + (size ? 1 : 0) + optionLength,
                 size - (size ? 1 : 0) - optionLength);
  const std::string& dir = scratch();
  std::string irPath = dir + "/t.ir2", srcPath = dir + "/t.src";
  std::ofstream(irPath, std::ios::binary) << ir;
  static std::FILE* sink = std::fopen("/dev/null", "w");
  velmora::cg::CgContext cx(sink);
  cx.programDir = dir;
  cx.sw.intSrc = 0;  // no source file to interleave
  std::string ini = "17," + options;
  char a0[] = "vexacg", a3[] = "0";
  std::string a1 = irPath, a2 = srcPath;
  char* argv[] = {a0, a1.data(), a2.data(), a3, ini.data(), nullptr};
  unsetenv("OSTRAARG");
  velmora::cg::cg_main(cx, 5, argv);
  return 0;
}
