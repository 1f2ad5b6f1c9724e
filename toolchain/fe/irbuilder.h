// The front end's builder of intermediate code: every node shape it makes
// is one the code generator's selection grammar covers, so passes that
// build code through it (the front end's lowering, the global optimiser)
// stay within the grammar.
//
// Expression shapes:
//   constant        CONVERT(type, DATUM n)           (the DATUM alone would be typed
//                                                      by its value's width)
//   variable        DATUM(symbol)
//   address         ADDRESS(object)                  object: DATUM, REF, DEREFERENCE
//   dereference     DEREFERENCE(pointer value)
//   member          REF(address of the record, DATUM(member))
//   operator        class(left, right) with both operands of one width and
//                   the left one carrying the signedness
//   conversion      CONVERT(type, value)
//   call            FCALL(callee, LINK(argN, ... LINK(arg1, EOA)))
//                   (the first argument written last, so it lands at IX+6)
//   relation        EQ ... UGT of two values of one width (ULT ... for
//                   unsigned values and pointers); BOOL_NOT(condition)
// Statements:
//   ASSIGN(destination, source), CALL(callee, LINK...), BRANCH(label [, condition]),
//   LABEL_DEF, CASE(selector, default, LINK(SELECT(value, label), LINK ...)),
//   RETURN [value], BEGIN, END, OPTION(DATUM text), PASSTHRU(DATUM text).
// A label or a branch ends the current basic block; the next statement
// starts a new one.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "module.h"

namespace velmora::fe {

class IrBuilder {
 public:
  explicit IrBuilder(ir::IrModule& m) : m_(m) {}
  ir::IrModule& module() { return m_; }

  // --- where statements go
  void setPlace(const std::string& file, int32_t line) {
    file_ = file;
    line_ = line;
  }
  const std::string& file() const { return file_; }
  int32_t line() const { return line_; }
  // Statements go to `block` from now on.
  void setBlock(ir::IrBlock* block) {
    block_ = block;
    blockEnded_ = false;
  }
  ir::IrBlock* block() const { return block_; }
  // Where a new block is put: the blocks of the function being built.
  void setBlockList(std::vector<ir::IrBlock*>* list, int32_t level) {
    blockList_ = list;
    level_ = level;
  }
  ir::IrBlock* newBlock();

  // --- statements
  ir::IrNode* assign(ir::IrNode* destination, ir::IrNode* source);
  ir::IrNode* callStatement(ir::IrNode* callee, const std::vector<ir::IrNode*>& args);
  ir::IrNode* branch(ir::IrSymbol* label, ir::IrNode* condition = nullptr);
  ir::IrNode* defineLabel(ir::IrSymbol* label);
  ir::IrNode* caseStatement(ir::IrNode* selector, ir::IrSymbol* defaultLabel,
                            const std::vector<std::pair<int32_t, ir::IrSymbol*>>& cases);
  ir::IrNode* returnStatement(ir::IrNode* value);
  ir::IrNode* marker(int32_t nodeClass);  // BEGIN, END
  ir::IrNode* option(const std::string& item);
  ir::IrNode* passthru(const std::string& text);
  ir::IrNode* declare(ir::IrBlock* block, ir::IrSymbol* s, ir::IrNode* initialiser = nullptr);

  // --- expressions
  ir::IrNode* constant(ir::IrType* type, int32_t value) { return m_.convert(type, m_.int_datum(value)); }
  ir::IrNode* floatConstant(SoftFloat v) { return m_.float_datum(v); }
  ir::IrNode* variable(ir::IrSymbol* s) { return m_.ident(s); }
  ir::IrNode* address(ir::IrNode* object) { return node(ir::nk::ADDRESS, {object}); }
  ir::IrNode* dereference(ir::IrNode* pointer) { return node(ir::nk::DEREFERENCE, {pointer}); }
  ir::IrNode* member(ir::IrNode* recordAddress, ir::IrSymbol* m) {
    return node(ir::nk::REF, {recordAddress, m_.ident(m)});
  }
  // A record-sized piece of memory at an address: SLICE(address, 0, size).
  ir::IrNode* slice(ir::IrNode* address, int32_t bytes, ir::IrType* intType) {
    return node(ir::nk::SLICE, {address, constant(intType, 0), constant(intType, bytes)});
  }
  ir::IrNode* binary(int32_t nodeClass, ir::IrNode* a, ir::IrNode* b) { return node(nodeClass, {a, b}); }
  ir::IrNode* unary(int32_t nodeClass, ir::IrNode* a) { return node(nodeClass, {a}); }
  ir::IrNode* convert(ir::IrType* to, ir::IrNode* value) { return m_.convert(to, value); }
  ir::IrNode* call(ir::IrNode* callee, const std::vector<ir::IrNode*>& args);
  ir::IrNode* string(const std::string& bytes, bool wide);
  ir::IrNode* node(int32_t nodeClass, std::initializer_list<ir::IrNode*> children);
  ir::IrNode* link(ir::IrNode* first, ir::IrNode* second);

  // The parse-stack depth the code generator needs to select a tree, about
  // two entries per pending operator and operand.
  int depth(const ir::IrNode* n);
  // Whether the tree needs more than `limit`: small trees are known not to
  // without walking them twice.
  bool deeperThan(const ir::IrNode* n, int limit);

 private:
  ir::IrNode* statement(int32_t nodeClass, std::initializer_list<ir::IrNode*> children);
  void endBlock() { blockEnded_ = true; }

  ir::IrModule& m_;
  ir::IrBlock* block_ = nullptr;
  bool blockEnded_ = false;
  std::vector<ir::IrBlock*>* blockList_ = nullptr;
  int32_t level_ = 0;
  std::string file_;
  int32_t line_ = 0;
};

}  // namespace velmora::fe
