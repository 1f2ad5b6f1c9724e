// The back end of one function in vexacg: what happens when code selection
// reaches a function's end (its operations expanded, the optimisation and
// allocation phases, prologue, epilogue, symbol-table comments, the written
// sections), the lowering of switch statements into compare trees or case
// tables, and the register usage each compiled function leaves for the
// calls of later functions.
//
// A run's state lives in one CgPipeline, made after the code selector (main
// does it; tests make their own). It takes over the selector's function-end,
// switch and after-reduction hooks; its owner runs no translation once it
// is gone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "context.h"
#include "machine.h"
#include "optim.h"
#include "select.h"

namespace velmora::cg {

// A case table of the function, so that flow analysis learns that every case
// label (and the default) follows the table's jump.
struct CgSwitchRecord {
  int32_t line;
  IrSymbol* tableLabel;
  CgCaseEntry* cases;  // holes filled for a dense table
  IrSymbol* defaultLabel;
};

// What one compiled function leaves for the calls of later functions.
struct CgCalleeRecord {
  bool indirectCall = false;  // it calls through a pointer: it may change any register
  bool visited = false;       // scratch mark of the register-set union
  uint8_t registers[kFixedSetBytes] = {};
  std::string name;
  std::vector<std::string> callees;
};

class CgPipeline {
 public:
  CgPipeline(CgContext& cx, CgSelector& selector);
  ~CgPipeline();
  CgPipeline(const CgPipeline&) = delete;
  CgPipeline& operator=(const CgPipeline&) = delete;

  CgContext& cx;
  CgSelector& s;

  // The current function's case tables.
  std::vector<CgSwitchRecord> switches;
  // One record per compiled function, oldest first (searched newest first).
  std::vector<CgCalleeRecord> calleeRecords;
};

// ---------------------------------------------------------------- the function's back end
// Turns the function's operation list into its finished code and writes it,
// then leaves everything ready for the next function.
void cg_function_pipeline(CgPipeline& p);
// Fills the set with the registers the named function, and everything it
// calls, may use; every register when that is not known.
void callee_registers(CgPipeline& p, const char* name, uint8_t set[kFixedSetBytes]);
// The phase trace (TRACE3).
void trace_phase(CgContext& cx, const char* text);

// ---------------------------------------------------------------- switches
// Lowers one switch: its selector, default label and cases (sorted by value
// as unsigned numbers, each value once).
void gen_case_dispatch(CgPipeline& p, const CgOperand& selector, const CgOperand& defaultLabel, CgCaseEntry* cases);
// The table whose label starts with the given label name, or null.
const CgSwitchRecord* find_switch_record(const CgPipeline& p, const char* labelName);
void free_switch_records(CgPipeline& p);
// The operation that converts a scalar between widths in bits (1, 8, 16, 24,
// 32), zero-extending or, with extendSign, sign-extending a narrower one;
// the move of the width when they are equal.
int convert_op_for_widths(int to, int from, bool extendSign = false);

}  // namespace velmora::cg
