// What the code generator's core asks of the parts that other folders of
// toolchain/cg build: the operation list and machine instructions of the
// machine description, instruction forms, and the optimisation and register
// allocation phases of the per-function pipeline.
//
// The core calls them through this interface; a folder that builds one of
// them derives from CgServices and installs itself in the context. Until
// then the stand-ins below hold: no instruction has a form (so inline
// assembly goes out as text, its documented fallback), the phases do
// nothing, and asking for an operation or an instruction is an internal
// error, since only function bodies make them.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "cgtypes.h"

namespace velmora::cg {

struct CgContext;
struct CgOperation;  // an abstract operation of the function's list (machine description)
class CgMachine;     // the machine description's state of a run

class CgServices {
 public:
  virtual ~CgServices() = default;

  // --- operation list
  // Appends operation `operation` with copies of the operands' images.
  virtual CgOperation* gen_op(CgContext& cx, int operation, std::initializer_list<const CgOperand*> operands);
  // Appends a DEBUG operation (275) of the directive whose text is already
  // formatted; reg is the register a ".SYM_REG" record names.
  virtual CgOperation* gen_debug_op(CgContext& cx, std::string_view directive, const std::string& text,
                                    CgRegister* reg);

  // --- machine instructions
  // Appends a machine instruction of the descriptor to the current section.
  virtual void gen_instr(CgContext& cx, int descriptor, std::initializer_list<const CgOperand*> operands);
  // The descriptor of the machine instruction of that mnemonic; null for none.
  virtual const CgInstrDescriptor* find_instruction(const std::string& mnemonic);
  // The form the instruction's operands take; null when none fits.
  virtual const CgInstrForm* match_instr_form(CgContext& cx, CgInstr* instruction);

  // The machine description, once a folder that builds it is installed.
  virtual CgMachine* machine() { return nullptr; }

  // --- phases of the per-function pipeline
  virtual void jmpopt(CgContext&) {}
  virtual void mdiopt(CgContext&, int /*section*/) {}
  virtual void cse(CgContext&, int /*section*/) {}
  virtual void gcolor(CgContext&) {}
  virtual void allocate_spill_locations(CgContext&) {}
  virtual void peephole(CgContext&, int /*section*/) {}
  virtual bool frame_in_iy(CgContext&, int /*section*/) { return false; }
  virtual bool frame_through_sp(CgContext&, int /*section*/) { return false; }
  virtual void frame_from_pushes(CgContext&, int /*section*/) {}
  // The rewrites that follow the frame's final form.
  virtual void after_frame(CgContext&, int /*section*/) {}
  virtual void cross_jump(CgContext&) {}
  virtual void reaching_definitions(CgContext&) {}
  virtual void outline_repeats(CgContext&, int /*section*/, const ir::IrSymbol* /*function*/) {}
  virtual void size_register_sets(CgContext&) {}
  virtual void number_instructions(CgContext&, int /*section*/) {}
  virtual void free_instr_list(CgContext&) {}
};

// What reads the module's functions: code selection, once a folder that
// builds it installs itself in the context. Without one the core reads
// file-scope declarations alone, and a function is an internal error.
class CgTranslator {
 public:
  virtual ~CgTranslator() = default;
  virtual void translate(CgContext& cx) = 0;
};

}  // namespace velmora::cg
