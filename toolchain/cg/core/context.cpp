// The context of a run and the tables it starts from: the memory-space
// table, the fixed registers with their relations, the configuration keys;
// and the stand-ins of the services other folders build.
#include <algorithm>
#include <cstring>
#include <sstream>

#include "context.h"
#include "vexa_isa.h"

namespace velmora::cg {

namespace {

struct SpaceRow {
  const char* name;
  int kind;
  const char* space;
  int unit, pointer, restart;
};
#include "cg_spaces_table.inc"

// The relations text holds comma-separated items, each a kind from kRelationNames and a register
// name with a blank between, such as "NEXT C". The constructor of CgContext turns it into a linked
// list.
struct RegisterRow {
  int number;
  const char* name;
  int width, saved, special;
  const char* relations;
};
#include "cg_registers_table.inc"

#include "cg_config_keys_table.inc"

#include "cg_runtime_table.inc"

// The position of a name here becomes CgRelation::kind, so the order must stay that of
// RelationKind: "ALIAS" is at 5, "ATTACH" at 12.
const char* const kRelationNames[] = {
    "PARENT",     "SON",          "NEXT",         "PREVIOUS", "SAME",           "ALIAS",  "NOT_PARENT",
    "NOT_SON",    "NOT_NEXT",     "NOT_PREVIOUS", "NOT_SAME", "NOT_ALIAS_NAME", "ATTACH", "RETURN_REG",
    "ARG_REG",    "VARIABLE_REG", "DYNAMIC_BASE", "LINKED",   "MEMORY_ALIAS",   "EVEN",   "ODD",
    "READ_ALIAS", "WRITE_ALIAS",  "AUX1",         "AUX2"};

// One static object, made on first use, serves every context and outlives them, so no context
// frees it.
CgServices& stand_in_services() {
  static CgServices services;
  return services;
}

}  // namespace

int fixed_register_number(std::string_view name) {
  for (const RegisterRow& row : kRegisterRows)
    if (name == row.name) return row.number;
  // Not 0, which is the number of reg::NONE.
  return -1;
}

const ConfigKey* config_key_table(size_t* count) {
  *count = sizeof kConfigKeys / sizeof kConfigKeys[0];
  return kConfigKeys;
}

const RuntimeRoutine* runtime_routine_table(size_t* count) {
  *count = std::size(kRuntime);
  return kRuntime;
}

// On false the set keeps the bits of the names read before the bad one. An empty text gives an
// empty set and true.
bool register_set_of_names(const char* names, uint8_t set[7]) {
  std::memset(set, 0, 7);
  std::stringstream list(names);
  std::string name;
  while (list >> name) {
    const RegisterRow* found = nullptr;
    for (const RegisterRow& row : kRegisterRows)
      if (name == row.name) found = &row;
    if (!found || found->number == 0) return false;
    // The highest bit of a byte stands for its lowest register: HL, number 10, sets 0x80 >> 2 =
    // 0x20 in byte 1. Seven bytes hold 56 bits, enough for the numbers 0 to 53.
    set[found->number / 8] |= uint8_t(0x80 >> (found->number % 8));
  }
  return true;
}

// --- the stand-ins

CgOperation* CgServices::gen_op(CgContext& cx, int, std::initializer_list<const CgOperand*>) {
  // internal_error does not return, so no result is needed after it.
  internal_error(cx, 5, 3);
}
CgOperation* CgServices::gen_debug_op(CgContext& cx, std::string_view, const std::string&, CgRegister*) {
  internal_error(cx, 5, 3);
}
void CgServices::gen_instr(CgContext& cx, int, std::initializer_list<const CgOperand*>) { internal_error(cx, 9, 0); }
// The two lookups answer null where the generating routines above end the run.
const CgInstrDescriptor* CgServices::find_instruction(const std::string&) { return nullptr; }
const CgInstrForm* CgServices::match_instr_form(CgContext&, CgInstr*) { return nullptr; }

// --- the context

CgContext::CgContext(std::FILE* consoleStream) : console(consoleStream), services(&stand_in_services()) {
  // The row's position in the table becomes the section's index, which spaces and sections share.
  for (int i = 0; i < kSpaces; ++i) {
    const SpaceRow& r = kSpaceRows[i];
    spaces[i] = SpaceEntry{r.name, r.kind, r.space, int16_t(r.unit), int16_t(r.pointer), int16_t(r.restart)};
  }
  load_config_defaults(*this);

  // The fixed registers and their relations, from the register table.
  for (const RegisterRow& row : kRegisterRows) {
    CgRegister& r = registers[row.number];
    r.name = row.name;
    r.width = int8_t(row.width);
    r.saved = uint8_t(row.saved);
    r.special = uint8_t(row.special);
    r.number = int16_t(row.number);
    // A negative register code is stored as 0, so an index of 0 alone does not show that a
    // register has an encoding.
    r.index = int16_t(std::max(vexa_isa::register_code(row.name), 0));
    // This points into the context itself, which therefore must stay where it was built.
    r.operand = &registerOperands[row.number];
  }
  // A second pass, because a relation may name a register whose row comes later in the table.
  for (const RegisterRow& row : kRegisterRows) {
    std::stringstream list(row.relations);
    std::string item;
    // Appending at the tail keeps the relations in the order of the table's text. The last
    // record's next stays null because pool records come zero-filled.
    CgRelation** tail = &registers[row.number].relations;
    while (std::getline(list, item, ',')) {
      std::stringstream words(item);
      std::string kindName, target;
      words >> kindName >> target;
      int kind = -1;
      for (int k = 0; k < int(std::size(kRelationNames)); ++k)
        if (kindName == kRelationNames[k]) kind = k;
      CgRegister* partner = nullptr;
      // A number without a row has a null name and must be passed over before the comparison.
      for (CgRegister& other : registers)
        if (other.name && target == other.name) partner = &other;
      // An item with an unknown kind or register is dropped without a message, and the rest of the
      // list is still read.
      if (kind < 0 || !partner) continue;
      auto* rel = static_cast<CgRelation*>(pools.mem_alloc(sizeof(CgRelation)));
      rel->kind = kind;
      rel->target = partner;
      *tail = rel;
      tail = &rel->next;
    }
  }
}

// Code that closes out or a source file earlier must also set its pointer to null, or it would be
// closed twice here. The console stream stays open, as the caller passed it in.
CgContext::~CgContext() {
  for (SourceFile& f : files)
    if (f.handle) std::fclose(f.handle);
  if (out) std::fclose(out);
  reader.reset();
}

// target holds copies, so a changed key does not show there until this runs again.
void CgContext::refresh_target() {
  ir::TargetSettings& t = target;
  t.ProcessorFamily = keys[key::ProcessorFamily];
  t.MemoryModel = keys[key::MemoryModel];
  t.AllocateConstsInRAM = keys[key::AllocateConstsInRAM];
  t.BackwardCompatibleBitfields = keys[key::BackwardCompatibleBitfields];
  t.AUsSizedByType = keys[key::AUsSizedByType];
  t.BitfieldsOverlapAUs = keys[key::BitfieldsOverlapAUs];
  t.NewAUatTypeChange = keys[key::NewAUatTypeChange];
  t.BitfieldSize = keys[key::BitfieldSize];
  t.CharSize = keys[key::CharSize];
  t.ShortSize = keys[key::ShortSize];
  t.IntSize = keys[key::IntSize];
  t.LongSize = keys[key::LongSize];
  t.FloatSize = keys[key::FloatSize];
  t.DoubleSize = keys[key::DoubleSize];
  t.PointerSize = keys[key::PointerSize];
  t.NearPointerSize = keys[key::NearPointerSize];
  t.FarPointerSize = keys[key::FarPointerSize];
  t.Bank0PointerSize = keys[key::Bank0PointerSize];
  t.Bank1PointerSize = keys[key::Bank1PointerSize];
  t.FunctionPointerSize = keys[key::FunctionPointerSize];
  int32_t* align[] = {&t.CharAlignment,           &t.ShortAlignment,        &t.IntAlignment,
                      &t.LongAlignment,           &t.FloatAlignment,        &t.DoubleAlignment,
                      &t.LongDoubleAlignment,     &t.PointerAlignment,      &t.NearPointerAlignment,
                      &t.FarPointerAlignment,     &t.Bank0PointerAlignment, &t.Bank1PointerAlignment,
                      &t.FunctionPointerAlignment};
  // The array must follow the key numbers from CharAlignment, 27, without a gap: i = 2 reads key
  // 29 into IntAlignment and i = 12 reads key 39 into FunctionPointerAlignment.
  for (int i = 0; i < 13; ++i) *align[i] = keys[key::CharAlignment + i];
}

}  // namespace velmora::cg
