// The reduction actions of the selection grammar, as the generated tables
// name them (select.grammar: `=> act::name [argument]`).
//
// An action reads its rule's values from the parse stack, appends
// operations and leaves the value of the rule's left side in the selector's
// reduceResult. The argument, where the grammar gives one, is the width in
// bits the action works on; the actions that run a table (assignments,
// conversions) find their row by the rule being reduced.
#pragma once
#include <cstdint>

namespace velmora::cg {

class CgSelector;
using SelectAction = void (*)(CgSelector& s, int32_t argument);

namespace act {
void pass_up(CgSelector&, int32_t);
void memory_add(CgSelector&, int32_t);
void dereference(CgSelector&, int32_t);
void dereference_address(CgSelector&, int32_t);
void dereference_by_width(CgSelector&, int32_t);
void address_of(CgSelector&, int32_t);
void ref(CgSelector&, int32_t);
void ref_call(CgSelector&, int32_t);
void base_call(CgSelector&, int32_t);
void slice(CgSelector&, int32_t);
void slice_call(CgSelector&, int32_t);
void block_memory(CgSelector&, int32_t);
void assign(CgSelector&, int32_t);
void bit_unary(CgSelector&, int32_t);
void bit_binary(CgSelector&, int32_t);
void int_unary(CgSelector&, int32_t);
void int_binary(CgSelector&, int32_t);
void float_unary(CgSelector&, int32_t);
void float_binary(CgSelector&, int32_t);
void place_label(CgSelector&, int32_t);
void branch(CgSelector&, int32_t);
void branch_if(CgSelector&, int32_t);
void case_statement(CgSelector&, int32_t);
void return_value(CgSelector&, int32_t);
void return_block(CgSelector&, int32_t);
void function_end(CgSelector&, int32_t);
void condition_not(CgSelector&, int32_t);
void value_condition(CgSelector&, int32_t);
void relation(CgSelector&, int32_t);
void relation_bit(CgSelector&, int32_t);
void relation_bit_pred(CgSelector&, int32_t);
void relop(CgSelector&, int32_t);
void merge_selections(CgSelector&, int32_t);
void no_selections(CgSelector&, int32_t);
void selection(CgSelector&, int32_t);
void function_call(CgSelector&, int32_t);
void procedure_call(CgSelector&, int32_t);
void first_argument(CgSelector&, int32_t);
void more_arguments(CgSelector&, int32_t);
void argument(CgSelector&, int32_t);
void block_argument(CgSelector&, int32_t);
void convert(CgSelector&, int32_t);
void condition_value(CgSelector&, int32_t);
void callee(CgSelector&, int32_t);
}  // namespace act

}  // namespace velmora::cg
