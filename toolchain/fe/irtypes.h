// The C types of the front end as types of the intermediate file, and the
// layout of records by the code generator's own routines (velmora_ir's
// TypeLayout with the target settings of the pass options), so that the
// front end's sizeof and offsetof are the code generator's.
//
// Integers are INTEGER ranges (_Bool an 8-bit one holding 0 and 1, enums
// int), floats one 6-digit FLOAT_POINT (IEEE single), qualifiers AUX_TYPE
// records (__INTIO near, __EXTIO far, then volatile, then const; never two
// of a kind in one chain), records a FORWARD_REF to their tag symbol.
#pragma once
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "layout.h"
#include "module.h"
#include "types.h"

namespace velmora::fe {

struct FeOptions;

// A C name as a name of the intermediate file. The code generator writes a
// name into operands of at most 255 characters (with "_", brackets and an
// offset around it), so a longer identifier becomes its first characters
// and a hash of all of them: every character stays significant.
std::string irName(const std::string& name);

class IrTypeMap {
 public:
  IrTypeMap(ir::IrModule& module, const FeOptions& options);

  ir::IrModule& module() { return m_; }
  ir::TypeLayout& layout() { return layout_; }

  ir::IrType* get(const Type* t);
  // The tag symbol of a record, its RECORD built once the record is complete.
  ir::IrSymbol* tagSymbol(Record* r);
  // Builds a complete record's RECORD type, lays it out and copies the
  // member offsets, unit widths, bit offsets and the size into r.
  void layOut(Record* r);
  // The member symbol of a field of a laid-out record.
  ir::IrSymbol* memberSymbol(const Field* f) const {
    auto it = members_.find(f);
    return it == members_.end() ? nullptr : it->second;
  }
  // Every record that has a tag symbol, in the order they were made.
  const std::vector<Record*>& records() const { return records_; }
  // The IR type of a function's result as calls see it: with the func0
  // qualifier when its arguments always go on the stack.
  ir::IrType* resultType(const Type* function);

  ir::IrType* intType() { return get(intType_); }

 private:
  ir::IrType* build(const Type* t);
  ir::IrType* integer(TypeKind k);

  ir::IrModule& m_;
  const FeOptions& options_;
  ir::TargetSettings settings_;
  ir::TypeLayout layout_;
  std::unordered_map<const Type*, ir::IrType*> cache_;
  std::map<const Field*, ir::IrSymbol*> members_;
  std::map<TypeKind, ir::IrType*> integers_;
  ir::IrType* float_ = nullptr;
  std::vector<Record*> records_;
  const Type* intType_ = nullptr;
  Type intProto_;
};

}  // namespace velmora::fe
