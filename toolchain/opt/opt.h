// vexaopt, the second pass of the C compiler: it reads the front end's
// intermediate file (.ir1) and writes the one the code generator translates
// (.ir2), with the same meaning and, with the optimisation switches on, a
// smaller and faster program.
//
// The program is started by vexacc with OSTRAARG holding
//   "<base>.ir1" "<base>.ir2" <warning count> <options>
// (or the same arguments on the command line). It exits with the count it
// was given plus its own warnings (at most 254), or 255 when it failed; a
// failed run leaves no .ir2.
//
// With NOOPT, or with every part switched off, the module is written again
// as it came. The parts, each a small pass of its own over a function's
// flow graph:
//   LOCALOPT (on)   LOCALFOLD, LOCALCOPY, LOCALCSE within a basic block
//   JMPOPT (on)     branch chains, branches to the next statement, known
//                   conditions, unreachable code, unused labels
//   GLOBALOPT (off) GLOBALFOLD (constant propagation), GLOBALCOPY,
//                   GLOBALCSE (available expressions), GLOBALDEAD (dead
//                   stores, unused temporaries), LOOPOPT (invariants to the
//                   loop's preheader); and, without DEBUG, local scalars
//                   whose address is never taken become temporaries, so
//                   that the code generator keeps them in registers.
// ALIAS (the default) lets a store through a pointer or a call change any
// global and any variable whose address is taken; NOALIAS lets stores
// through pointers change no named variable. REDUCEOPT runs the passes once
// per function instead of until nothing changes. TRACE2 prints one line per
// change. GENPRINTF writes printf calls with a literal format as calls of
// the C library's part routines (genprintf.cpp). CACHE2 sets the reader's
// page size; MULTITHREAD is accepted. OPTION nodes change the switches from their function on and stay in
// the output for the code generator.
#pragma once
#include <cstdio>
#include <string>

#include "module.h"

namespace velmora::opt {

struct OptOptions {
  bool noopt = false;
  bool localopt = true, localfold = true, localcopy = true, localcse = true;
  bool jmpopt = true;
  bool globalopt = false, globalfold = true, globalcopy = true, globalcse = true, globaldead = true;
  bool loopopt = true;
  bool alias = true;       // NOALIAS: stores through pointers change no named variable
  bool debug = false;      // DEBUG keeps locals in the frame
  bool genprintf = false;  // printf with a literal format as calls of its part routines
  bool reduceopt = false;  // one round of the passes per function, not until nothing changes
  bool trace = false;      // TRACE2: one line per change on standard output
  int pageSize = 4096;     // CACHE2: the reader's page size
  std::string tempFolder;  // TEMPATH

  bool fold() const { return !noopt && ((globalopt && globalfold) || (localopt && localfold)); }
  bool copy() const { return !noopt && ((globalopt && globalcopy) || (localopt && localcopy)); }
  bool cse() const { return !noopt && ((globalopt && globalcse) || (localopt && localcse)); }
  bool jumps() const { return !noopt && jmpopt; }
  bool narrow() const { return !noopt && (localopt || globalopt); }
  bool global() const { return !noopt && globalopt; }
  bool printf_parts() const { return !noopt && genprintf; }
  bool any() const { return fold() || copy() || cse() || jumps() || global() || printf_parts() || narrow(); }
};

// Applies one item of a pass option list. A value the option cannot take:
// false, with the switch's name in *name.
bool apply_option(OptOptions& o, int id, const std::string& value, std::string* name);

// Raised for a bad value in an OPTION node of the module.
struct BadOption {
  std::string value, name;
};

// Optimises the module in place. TRACE2 lines go to trace. Throws BadOption.
// Answers the number of changes made.
int optimise_module(ir::IrModule& m, const OptOptions& options, std::FILE* trace);

// The same from one file to another, a group of blocks at a time: each
// function is read, optimised, written and let go before the next is read,
// so that memory follows the largest function rather than the module.
// Only where the passes over the whole module have nothing to do (every
// function exported, imported or otherwise special, no OPTION node, no
// TRACE2, no GENPRINTF) and the blocks are numbered in file order; false,
// with nothing written, where that does not hold or the input cannot be
// read or the output cannot be made, and optimise_module then does the
// work (and says what failed).
bool optimise_file_in_pieces(const std::string& input, const std::string& output, const OptOptions& options,
                             std::FILE* trace);

// The program entry; messages and TRACE2 lines go to console.
int optMain(int argc, char** argv, std::FILE* console = stdout);

}  // namespace velmora::opt
