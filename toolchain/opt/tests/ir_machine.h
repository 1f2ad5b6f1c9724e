// A small machine that runs intermediate code the way the Vexa target does,
// for the optimiser's tests: the independent judge of "same meaning". It
// knows nothing of the optimiser; it reads a module through velmora_ir and
// executes it with the target's data layout (24-bit int and pointers,
// little-endian memory, arguments in 3-byte stack slots with the first at
// the lowest address, IEEE single floats) and its arithmetic (integers wrap
// at their type's width, the left operand's signedness decides division,
// remainder and right shift). UART0's transmit port (C0h) is the console;
// its line status (C5h) always says ready. printf and its part routines
// (__pf_<letter> on __pf_console) write there too, formatted by the host.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "layout.h"
#include "module.h"

namespace velmora::opt::test {

struct MachineResult {
  bool ok = false;
  std::string error;    // why it stopped, when not ok
  int64_t value = 0;    // what the function returned (integers, as its type reads them)
  std::string console;  // what it wrote to UART0
  uint64_t steps = 0;   // statements executed
};

class IrMachine {
 public:
  explicit IrMachine(const ir::IrModule& m);
  MachineResult run(const std::string& function = "main", uint64_t maxSteps = 20'000'000);
  // The bytes of a global variable after a run (empty when there is none).
  std::vector<uint8_t> global(const std::string& name) const;

 private:
  struct Value {
    enum Kind { Int, Float, Block } kind = Int;
    int64_t i = 0;   // Int: as the type reads it; Block: the address
    uint32_t f = 0;  // Float: IEEE single bits
    int width = 24;
    bool isSigned = true;
  };
  struct Function {
    ir::IrSymbol* proc = nullptr;
    std::vector<ir::IrNode*> code;
    std::unordered_map<const ir::IrSymbol*, size_t> labels;
    std::vector<ir::IrSymbol*> params, locals;
    uint32_t address = 0;
  };
  struct Frame {
    std::unordered_map<const ir::IrSymbol*, uint32_t> vars;
    uint32_t resultArea = 0;
  };
  struct Stop {
    std::string why;
  };

  void load();
  void place_global(ir::IrSymbol* s);
  void initialise(uint32_t at, ir::IrType* type, const ir::IrNode* init);
  uint32_t string_object(const ir::IrNode* datum);

  Value call(const Function& f, const std::vector<Value>& args);
  Value call_value(const Value& callee, const ir::IrNode* chain);
  Value call_builtin(const std::string& name, const std::vector<Value>& args);
  std::string convert_one(const std::string& spec, char letter, const Value& v);
  std::string c_string(uint32_t at);
  const Function* function_at(uint32_t address) const;
  const Function* function_named(const std::string& name) const;

  Value eval(const ir::IrNode* n);
  uint32_t address_of(const ir::IrNode* object);
  bool condition(const ir::IrNode* n);
  void assign(const ir::IrNode* dst, const Value& v);
  Value convert(const Value& v, ir::IrType* to);
  Value binary(int32_t op, const Value& a, const Value& b);
  Value load(uint32_t at, ir::IrType* type);
  void store(uint32_t at, ir::IrType* type, const Value& v);

  ir::IrType* type_of(const ir::IrNode* n);
  uint32_t variable_address(const ir::IrSymbol* s);
  bool io_type(const ir::IrType* t) const;
  uint32_t read_bytes(uint32_t at, int n);
  void write_bytes(uint32_t at, int n, uint32_t v);
  uint32_t size_of(ir::IrType* t);

  const ir::IrModule& m_;
  ir::TargetSettings settings_;
  ir::TypeLayout layout_;
  std::vector<uint8_t> mem_;
  std::map<uint32_t, uint8_t> ports_;
  std::vector<Function> functions_;
  std::unordered_map<std::string, size_t> byName_;
  std::unordered_map<std::string, uint32_t> globals_;          // file-level variables by name
  std::unordered_map<const ir::IrSymbol*, uint32_t> statics_;  // the rest of the static storage
  std::unordered_map<const ir::IrNode*, uint32_t> strings_;
  std::unordered_map<const ir::IrSymbol*, bool> ioVars_;
  uint32_t dataTop_ = 0x100000;
  uint32_t sp_ = 0xF00000;
  Frame* frame_ = nullptr;
  uint64_t steps_ = 0, maxSteps_ = 0;
  int depth_ = 0;
  std::string console_;
  std::string loadError_;
};

}  // namespace velmora::opt::test
