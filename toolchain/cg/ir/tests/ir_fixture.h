// Helpers of the intermediate-file tests: a temporary folder, files in it,
// and small modules whose byte layout the tests know.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "module.h"
#include "reader.h"

namespace velmora::ir::testing {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ir-test-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name, const std::string& bytes) const {
    std::string p = (path / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
};

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline uint32_t word_at(const std::string& bytes, size_t at) {
  return load32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
}
inline void set_word(std::string& bytes, size_t at, uint32_t v) { store32(reinterpret_cast<uint8_t*>(&bytes[at]), v); }

// One block: "int8 x = 5;" then "x = x + 1;". Its layout:
//   12 block, 44 DECLARATION, 84 symbol x (70 bytes), 154 INTEGER type,
//   179 DATUM 5 (+ datum at 207), 219 ASSIGN, 259 DATUM x (+287),
//   299 ADD, 327 DATUM x (+355), 367 DATUM 1 (+395), 407 string table.
struct SmallModule {
  static constexpr size_t kBlock = 12, kDecl = 44, kSymbol = 84, kType = 154, kInit = 179, kAssign = 219, kLhs = 259,
                          kAdd = 299, kStrings = 407;
  IrModule m{"small.c"};
  IrSymbol* x;
  SmallModule() {
    x = m.variable("x", m.integer_type(-128, 127));
    IrBlock* b = m.add_block();
    m.declare(b, x, "small.c", 1, m.int_datum(5));
    m.add_statement(b, nk::ASSIGN, {m.ident(x), m.node(nk::ADD, {m.ident(x), m.int_datum(1)})}, "small.c", 2);
  }
  std::string bytes() const { return write_ir(m); }
};

// Reads every block of the bytes; the error text when the reader refuses.
inline std::string read_all(const std::string& bytes, int pageSize = 4096, int* blocks = nullptr) {
  IrPools pools;
  IrFileReader reader(pools);
  reader.set_mark_procedures(false);
  try {
    if (!reader.open_memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pageSize))
      return "cannot open";
    int n = 0;
    while (reader.read_ir_block()) ++n;
    if (blocks) *blocks = n;
  } catch (const IrReadError& e) {
    return e.what();
  }
  return "";
}

}  // namespace velmora::ir::testing
