// The optimiser's run over a module: the switches as the module's OPTION
// nodes change them, and per function the passes in rounds until nothing
// changes. See opt.h.
#include <memory>
#include <stdexcept>

#include "cfg.h"
#include "genprintf.h"
#include "passargs.h"
#include "passes.h"
#include "reader.h"

namespace velmora::opt {

namespace {

// Applies the switches of an OPTION node.
void apply_option_node(OptOptions& o, const IrNode* n) {
  const IrNode* d = n->operandCount > 0 ? n->child[0] : nullptr;
  if (!d || !d->datum || string_datum_width(d->datum->datumKind) != 1 || !d->datum->chars) return;
  std::string list(d->datum->chars, d->datum->length);
  ir::cg_parse_options(list, [&](int id, const std::string& value) {
    std::string name;
    if (!apply_option(o, id, value, &name)) throw BadOption{value, name};
  });
}

// `again`: the rounds once more, over code the first run already went
// through, with a function's code written into it.
void optimise_function(OptFunction& fn, const OptOptions& o, ModuleImports& imports, std::FILE* traceFile, int& changes,
                       bool again = false) {
  if (!fn.understood || !FlowGraph(fn.code).valid()) return;
  Trace trace(o.trace ? traceFile : nullptr, fn.name);
  PassContext cx{fn, o, trace};
  bool global = o.global();
  bool any = false;
  // The part routines' calls first: their arguments then take part in
  // every other pass.
  if (again) {
    any = true;
  } else {
    if (o.printf_parts()) any |= expand_printf_calls(cx, imports);
    // Before the promotion, whose copies of the parameters then take the
    // jump's assignments.
    if (o.narrow() && !o.debug) any |= eliminate_tail_recursion(cx);
    if (o.narrow() && !o.debug) any |= promote_locals(cx);
    // Operations narrowed first, so that the other passes see the narrow ones.
    if (o.narrow()) any |= narrow_operations(cx);
    if (o.narrow()) any |= late_increments(cx);
  }
  // Each round can open the way for the next: a constant makes a branch
  // known, a removed branch joins two blocks, a copy leaves a dead store.
  int rounds = o.reduceopt ? 1 : 12;
  for (int round = 0; round < rounds; ++round) {
    bool changed = false;
    if (o.jumps()) changed |= optimise_jumps(cx);
    if (o.fold()) changed |= fold_constants(cx, global && o.globalfold);
    if (o.copy()) changed |= propagate_copies(cx, global && o.globalcopy);
    // Invariants leave the loops before common expressions are looked for,
    // so that one temporary serves both.
    if (global && o.loopopt) changed |= hoist_loop_invariants(cx);
    if (o.cse()) changed |= eliminate_common_expressions(cx, global && o.globalcse);
    if (global && o.globaldead) changed |= remove_dead_stores(cx, true);
    else if (!global && o.copy() && !o.debug) changed |= remove_dead_stores(cx, false);
    any |= changed;
    if (!changed) break;
  }
  if (o.narrow() && !o.debug) any |= read_words_in_place(cx);
  if (any) any |= share_temporary_slots(cx);
  finish_function(fn, any);
  changes += trace.changes();
}

}  // namespace

namespace {

// The module's statements again, each function's code as `function` leaves
// it; `between` sees the statements outside the functions as they pass.
template <class Function, class Between>
void rewrite_functions(ModuleCode& mc, Function&& function, Between&& between) {
  std::vector<Stmt> out;
  out.reserve(mc.stmts.size());
  size_t next = 0;
  for (size_t i = 0; i < mc.stmts.size();) {
    if (next < mc.functions.size() && mc.functions[next].begin == i) {
      const ModuleCode::Range r = mc.functions[next++];
      std::vector<Stmt> code(mc.stmts.begin() + long(r.begin), mc.stmts.begin() + long(r.end));
      function(code);
      out.insert(out.end(), code.begin(), code.end());
      i = r.end;
      continue;
    }
    between(mc.stmts[i]);
    out.push_back(mc.stmts[i++]);
  }
  mc.stmts = std::move(out);
}

}  // namespace

int optimise_module(IrModule& m, const OptOptions& start, std::FILE* trace) {
  ModuleCode mc(m);
  int tempCounter = 0, changes = 0;
  ModuleImports imports(m, mc.stmts);
  OptOptions o = start;
  rewrite_functions(
      mc,
      [&](std::vector<Stmt>& code) {
        // A function's own switches count from the function on.
        for (const Stmt& s : code)
          if (s.node->nodeClass == nk::OPTION) apply_option_node(o, s.node);
        if (!o.any()) return;
        OptFunction fn(m, std::move(code), tempCounter);
        optimise_function(fn, o, imports, trace, changes);
        code = std::move(fn.code);
      },
      [&](const Stmt& s) {
        if (s.node->nodeClass == nk::OPTION) apply_option_node(o, s.node);
      });
  imports.place(mc.stmts);
  mc.relink(m);
  if (!start.narrow() || start.debug) return changes;
  ModuleCode written(m);
  const std::unordered_set<const IrSymbol*> callers =
      inline_single_calls(m, written, tempCounter, start.trace ? trace : nullptr);
  if (!callers.empty()) {
    changes += int(callers.size());
    rewrite_functions(
        written,
        [&](std::vector<Stmt>& code) {
          if (!callers.count(code.front().node->symbol)) return;
          OptFunction fn(m, std::move(code), tempCounter);
          optimise_function(fn, start, imports, trace, changes, true);
          code = std::move(fn.code);
        },
        [](const Stmt&) {});
    written.relink(m);
  }
  ModuleCode final(m);
  mark_local_calls(final);
  return changes;
}

namespace {

// The packed elements of an initialiser: a run's head counts as its values.
size_t list_elements(const IrNode* list, bool* packed) {
  size_t count = 0;
  for (const IrNode* e = list->child[0]; e; e = e->next) {
    const IrIntegerRun* run = e->nodeClass == nk::DATUM && e->datum ? e->datum->run : nullptr;
    count += run ? run->count : 1;
    if (run) *packed = true;
  }
  return count;
}

// Whether some LIST of the initialiser holds packed elements.
bool has_packed_elements(const IrNode* n) {
  if (!n || n->nodeClass != nk::LIST) return false;
  bool packed = false;
  list_elements(n, &packed);
  for (const IrNode* e = n->child[0]; e && !packed; e = e->next) packed = has_packed_elements(e);
  return packed;
}

// Each LIST of the initialiser that holds packed elements is written with
// its elements made one at a time, every value of a run in one node.
void stream_packed_lists(IrStreamWriter& out, const IrNode* n) {
  if (!n || n->nodeClass != nk::LIST) return;
  for (const IrNode* e = n->child[0]; e; e = e->next) stream_packed_lists(out, e);
  bool packed = false;
  const size_t count = list_elements(n, &packed);
  if (!packed) return;
  struct Cursor {
    const IrNode* at;
    uint32_t index = 0;
    IrNode node;
    IrDatum datum;
  };
  auto cursor = std::make_shared<Cursor>();
  cursor->at = n->child[0];
  out.stream_list(n, count, [cursor](size_t) -> const IrNode* {
    Cursor& c = *cursor;
    const IrNode* e = c.at;
    const IrIntegerRun* run = e->nodeClass == nk::DATUM && e->datum ? e->datum->run : nullptr;
    if (!run) {
      c.at = e->next;
      return e;
    }
    c.node = *e;
    c.datum = *e->datum;
    c.datum.run = nullptr;
    c.datum.intValue = run->values[c.index];
    c.node.datum = &c.datum;
    if (++c.index == run->count) {
      c.index = 0;
      c.at = e->next;
    }
    return &c.node;
  });
}

}  // namespace

bool optimise_file_in_pieces(const std::string& input, const std::string& output, const OptOptions& start,
                             std::FILE* trace) {
  if (start.trace || start.printf_parts()) return false;
  IrModule m("");
  int tempCounter = 0, changes = 0;
  try {
    IrFileReader reader(m.pools());
    reader.set_mark_procedures(false);
    // A table's numbers are held as runs of values, not as a node each.
    reader.set_pack_integer_runs(true);
    if (!reader.open(input, start.pageSize)) return false;
    m.set_source_name(reader.source_name());
    // The printf expansion alone looks names up; it is off here.
    ModuleImports imports(m, {});
    // What the passes build for a function goes with the blocks it was
    // read with; symbols and types stay (the writer knows symbols by their
    // address, which must not serve another one later).
    m.set_code_pool(IrPool::Reader);
    IrStreamWriter out(m.source_name());
    if (!out.open(output)) return false;
    std::vector<IrBlock*> group;
    int32_t readIndex = 0, numbered = 0;
    // Whether a procedure's declaration waits for its END: the blocks read
    // since are one function's, and stay together.
    bool open = false;
    auto write_group = [&] {
      if (group.empty()) return true;
      m.blocks = std::move(group);
      group.clear();
      ModuleCode mc(m);
      // The passes see a function's initialisers as the front end wrote
      // them.
      for (const ModuleCode::Range& r : mc.functions)
        for (size_t i = r.begin; i < r.end; ++i)
          if (mc.stmts[i].node->nodeClass == nk::DECLARATION && has_packed_elements(mc.stmts[i].node->child[0]))
            return false;
      rewrite_functions(
          mc,
          [&](std::vector<Stmt>& code) {
            if (!start.any()) return;
            OptFunction fn(m, std::move(code), tempCounter);
            optimise_function(fn, start, imports, trace, changes);
            code = std::move(fn.code);
          },
          [](const Stmt&) {});
      // Numbered as the whole module's blocks are, the ones that end
      // without statements (and so are not written) counted.
      for (IrBlock* k : m.blocks) k->blockNumber = numbered++;
      mc.relink(m);
      for (const Stmt& st : mc.stmts)
        if (st.node->nodeClass == nk::DECLARATION) stream_packed_lists(out, st.node->child[0]);
      out.write_blocks(m.blocks);
      m.blocks.clear();
      // Nothing names a written statement or node again.
      m.pools().pool_release();
      return true;
    };
    while (IrBlock* b = reader.read_ir_block()) {
      if (b->blockNumber != readIndex++) return false;
      for (const IrNode* n = b->firstNode; n; n = n->next) {
        if (n->nodeClass == nk::OPTION) return false;
        if (n->nodeClass == nk::DECLARATION && n->symbol && n->symbol->symbolKind == sk::PROCEDURE) {
          if (module_wide_candidate(n->symbol)) return false;
          open = true;
        } else if (n->nodeClass == nk::END) {
          open = false;
        }
      }
      group.push_back(b);
      if (!open && !write_group()) return false;
    }
    if (!write_group()) return false;
    return out.finish();
  } catch (const IrReadError&) {
  } catch (const IrOutOfMemory&) {
  } catch (const std::invalid_argument&) {
  }
  return false;
}

}  // namespace velmora::opt
