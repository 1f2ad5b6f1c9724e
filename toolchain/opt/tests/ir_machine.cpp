// The tests' machine for intermediate code. See ir_machine.h.
#include "ir_machine.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace velmora::opt::test {

using namespace velmora::ir;

namespace {

// The whole 24-bit address space, 16777216 bytes, so a three-byte pointer can name each byte of
// it.
constexpr uint32_t kMemory = 1u << 24;
// Bytes stored to the data port are appended to the console text, and the status port reads as
// 0x60 whatever was written to it, so a program that polls it sees the same answer each time.
constexpr uint32_t kUartData = 0xC0, kUartStatus = 0xC5;
// A pointer whose target carries one of these qualifiers reaches the port array instead of memory.
constexpr uint32_t kIoQualifiers = qa::NEAR | qa::FAR | qa::NEAR2 | qa::IO;

// Peels qualifier wrappers and forward references off a type until a real kind is left. The
// attributes met are ORed into quals, so the caller must set it to zero first and may collect over
// several calls. The result is null for a null type, an unresolved reference or a chain longer
// than 64 steps, which also ends a cycle.
const IrType* base_of(const IrType* t, uint32_t* quals = nullptr) {
  for (int i = 0; t && i < 64; ++i) {
    if (t->typeKind == tk::AUX_TYPE) {
      if (quals) *quals |= t->aux_attribute();
      t = t->aux_qualified();
    } else if (t->typeKind == tk::FORWARD_REF) {
      t = t->symbol ? t->symbol->type : nullptr;
    } else {
      return t;
    }
  }
  return nullptr;
}

// Cuts v to its low bits and extends it again by sign or zero, which keeps the rule that a value's
// i always fits its width and sign. 200 at width 8 becomes -56 if signed and stays 200 if not.
// Widths of 64 and more return early, as shifting by 64 is undefined; a signed width must be at
// least 1.
int64_t wrap(int64_t v, int width, bool isSigned) {
  if (width >= 64) return v;
  uint64_t mask = (uint64_t(1) << width) - 1;
  uint64_t u = uint64_t(v) & mask;
  if (isSigned && (u >> (width - 1))) u |= ~mask;
  return int64_t(u);
}

float as_float(uint32_t bits) {
  // Copying the bytes keeps the exact bit pattern and avoids the undefined behaviour of reading an
  // integer through a float pointer.
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

uint32_t float_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// The soft-float library's single layout as IEEE bits.
uint32_t ieee_from_soft(const SoftFloat& s) {
  // The library's word has the sign in bit 0, the exponent in bits 1 to 8, the high seven fraction
  // bits in 9 to 15 and the low sixteen on top. For 1.0 the exponent is 127, so x is 0xFE and the
  // result 0x3F800000.
  uint32_t x = 0;
  float_to_single_bits(&s, &x);
  uint32_t sign = x & 1, exponent = (x >> 1) & 0xff, high = (x >> 9) & 0x7f, low = x >> 16;
  return sign << 31 | exponent << 23 | high << 16 | low;
}

// Routines of the C library the machine provides itself, at addresses of
// their own: printf and its part routines, writing to the console.
constexpr uint32_t kBuiltinBase = 0xFF0000;
// The position in this table fixes a routine's address, kBuiltinBase plus four times the index,
// and call_value reverses that sum. For the __pf_ routines the last letter of the name also serves
// as the conversion letter.
const char* const kBuiltins[] = {"printf", "__pf_d", "__pf_u", "__pf_o", "__pf_x", "__pf_c",
                                 "__pf_s", "__pf_p", "__pf_e", "__pf_f", "__pf_g"};
constexpr int kBuiltinCount = int(sizeof kBuiltins / sizeof kBuiltins[0]);
int builtin_index(const char* name) {
  for (int i = 0; name && i < kBuiltinCount; ++i)
    if (std::strcmp(name, kBuiltins[i]) == 0) return i;
  return -1;
}

}  // namespace

// A module that cannot be loaded does not throw out of the constructor; the reason is kept and
// run() reports it. Memory starts as zeros, which is what gives objects without an initialiser
// their value.
IrMachine::IrMachine(const IrModule& m) : m_(m), layout_(settings_), mem_(kMemory, 0) {
  try {
    load();
  } catch (const Stop& s) {
    loadError_ = s.why;
  }
}

// --- the module

uint32_t IrMachine::size_of(IrType* t) {
  // At least one byte, so that objects of empty or unknown size still get addresses of their own.
  int32_t bytes = layout_.type_bytes(t);
  return bytes > 0 ? uint32_t(bytes) : 1;
}

// Looks through nested arrays as well, because the qualifier may sit on the element type and not
// on the array; quals gathers what is found at each level.
bool IrMachine::io_type(const IrType* t) const {
  uint32_t quals = 0;
  for (int i = 0; t && i < 64; ++i) {
    const IrType* b = base_of(t, &quals);
    if (!b || b->typeKind != tk::ARRAY) break;
    t = b->array_element();
  }
  return (quals & kIoQualifiers) != 0;
}

// Gives an object of static lifetime its address. Level 0 names are keyed by name, so that
// separate declarations of one object meet; others are keyed by symbol, so that two functions may
// each have a static of the same name.
void IrMachine::place_global(IrSymbol* s) {
  const IrType* b = base_of(s->type);
  if (b && b->typeKind == tk::FUNCTION) return;
  // An object placed by the program keeps the address it names and takes no room from the data
  // area.
  if ((s->flags & vf::PLACEMENT_MASK) == vf::AT_ADDRESS) {
    if (s->lexicalLevel == 0) globals_[s->name] = s->address;
    else statics_[s] = s->address;
    return;
  }
  // The console's output state of the C library's printf parts.
  if ((s->flags & vf::IMPORT) && s->lexicalLevel == 0 && std::strcmp(s->name, "__pf_console") == 0 &&
      !globals_.count(s->name)) {
    // Twelve bytes are reserved though nothing here reads them: what counts is the address, which
    // call_builtin compares with the first argument of each __pf_ call.
    globals_[s->name] = dataTop_;
    dataTop_ += 12;
    return;
  }
  if (s->flags & vf::IMPORT) return;  // defined by another declaration, or nowhere
  // A repeated declaration keeps the storage of the first, otherwise code and initialiser could
  // use different copies.
  if (s->lexicalLevel == 0 && globals_.count(s->name)) return;
  uint32_t at = dataTop_;
  dataTop_ += size_of(s->type);
  if (s->lexicalLevel == 0) globals_[s->name] = at;
  else statics_[s] = at;
}

// Places a literal when it is first evaluated and remembers it by node, so that a literal in a
// loop has the same address on each pass. This can move dataTop_ up while the program runs, which
// the stack check in call() takes into account.
uint32_t IrMachine::string_object(const IrNode* d) {
  auto it = strings_.find(d);
  if (it != strings_.end()) return it->second;
  int width = string_datum_width(d->datum->datumKind);
  uint32_t n = uint32_t(d->datum->length) * uint32_t(width);
  uint32_t at = dataTop_;
  // An empty literal takes one byte, so the next object does not share its address.
  dataTop_ += n ? n : 1;
  if (d->datum->chars) std::memcpy(&mem_[at], d->datum->chars, n);
  strings_[d] = at;
  return at;
}

// Walks the type and the initialiser together and writes constants into memory. Elements or fields
// without an initialiser are not touched and keep the zeros memory began with.
void IrMachine::initialise(uint32_t at, IrType* type, const IrNode* init) {
  const IrType* b = base_of(type);
  if (!b || !init) return;
  if (b->typeKind == tk::ARRAY) {
    if (init->nodeClass != nk::LIST) throw Stop{"array initialiser is no LIST"};
    uint32_t es = size_of(b->array_element());
    uint32_t i = 0;
    // Element i lies at i times the element size: with three-byte elements the third one starts at
    // at + 6.
    for (const IrNode* e = init->child[0]; e; e = e->next, ++i) initialise(at + i * es, b->array_element(), e);
    return;
  }
  if (b->typeKind == tk::RECORD) {
    if (init->nodeClass != nk::LIST) throw Stop{"record initialiser is no LIST"};
    const IrNode* e = init->child[0];
    for (const IrType* p = b->record_fields(); p && e; p = p->product_next(), e = e->next) {
      const IrType* field = p->product_item();
      IrSymbol* m = field ? field->symbol : nullptr;
      if (!m) break;
      const IrType* mt = base_of(m->type);
      if (mt && mt->typeKind == tk::BIT_VECTOR) {
        Value v = eval(e);
        int w = mt->a();
        uint32_t unitBytes = uint32_t(m->auSize) / 8;
        uint64_t unit = read_bytes(at + uint32_t(m->offset), int(unitBytes));
        // The field is merged into its unit so that neighbours already written there survive. With
        // w = 3 and bitOffset = 2 the mask is 0x1C, and the value 5 goes in as 0x14.
        uint64_t mask = ((uint64_t(1) << w) - 1) << m->bitOffset;
        unit = (unit & ~mask) | ((uint64_t(v.i) << m->bitOffset) & mask);
        write_bytes(at + uint32_t(m->offset), int(unitBytes), uint32_t(unit));
      } else {
        initialise(at + uint32_t(m->offset), m->type, e);
      }
      // Members of a union share their storage, so one initialiser is taken, for the first member.
      if (b->record_union()) break;
    }
    return;
  }
  // A scalar: a constant, an address, or an address plus or minus one.
  Value v = eval(init);
  // The constant is brought to the object's type first, as store() picks the bytes by type and
  // would otherwise write an integer's missing float bits.
  store(at, type, convert(v, type));
}

void IrMachine::load() {
  // Functions and their variables.
  std::vector<IrNode*> all;
  // The blocks are joined into one list, so a function is simply the nodes from its PROCEDURE
  // declaration to its END, whatever blocks they were in.
  for (const IrBlock* b : m_.blocks)
    for (IrNode* n = b->firstNode; n; n = n->next) all.push_back(n);
  // Initialisers wait until the whole module has been read, because one may take the address of a
  // function or object declared later, as a table of functions does.
  std::vector<std::pair<IrSymbol*, const IrNode*>> inits;
  Function* current = nullptr;
  for (IrNode* n : all) {
    if (n->nodeClass == nk::DECLARATION && n->symbol && n->symbol->symbolKind == sk::PROCEDURE) {
      Function f;
      f.proc = n->symbol;
      // Function i is at 0x100 + 4 * i: the first at 0x100, the third at 0x108. function_at()
      // relies on this spacing.
      f.address = 0x100 + 4 * uint32_t(functions_.size());
      byName_[f.proc->name] = functions_.size();
      functions_.push_back(std::move(f));
      // The pointer leads into the vector and growth may move its elements, so it is set anew
      // after each push_back.
      current = &functions_.back();
    }
    if (current) current->code.push_back(n);
    if (n->nodeClass == nk::DECLARATION && n->symbol && n->symbol->symbolKind == sk::VARIABLE) {
      IrSymbol* s = n->symbol;
      // Variables of a function are only noted here and get an address for each call; the rest,
      // statics inside functions included, are placed once for the whole run.
      if (s->staticLevel >= 1 && current) {
        if (s->flags & (vf::IN_PARAMETER | vf::OUT_PARAMETER)) current->params.push_back(s);
        else current->locals.push_back(s);
      } else {
        place_global(s);
        if (s->flags & vf::INITIALISED) inits.push_back({s, n->child[0]});
      }
    }
    // The label's own index is stored; a branch lands on the LABEL_DEF node, which call() steps
    // over.
    if (n->nodeClass == nk::LABEL_DEF && current && n->symbol) current->labels[n->symbol] = current->code.size() - 1;
    if (n->nodeClass == nk::END) current = nullptr;
  }
  for (auto& [s, init] : inits) {
    uint32_t at = s->lexicalLevel == 0 ? globals_[s->name] : statics_[s];
    initialise(at, s->type, init);
  }
}

// Copies out the present bytes of a level 0 object, so a test can look at memory after a run. An
// unknown name gives an empty vector; a found one gives at least one byte.
std::vector<uint8_t> IrMachine::global(const std::string& name) const {
  auto it = globals_.find(name);
  if (it == globals_.end()) return {};
  for (const IrBlock* b : m_.blocks)
    for (const IrNode* n = b->firstNode; n; n = n->next)
      if (n->nodeClass == nk::DECLARATION && n->symbol && n->symbol->name == name) {
        int32_t bytes = const_cast<TypeLayout&>(layout_).type_bytes(n->symbol->type);
        return std::vector<uint8_t>(mem_.begin() + it->second, mem_.begin() + it->second + std::max(bytes, 1));
      }
  return {};
}

const IrMachine::Function* IrMachine::function_at(uint32_t address) const {
  // Addresses between two entries are refused rather than rounded, so a damaged function pointer
  // is reported and does not call a neighbour.
  if (address < 0x100 || (address - 0x100) % 4) return nullptr;
  size_t i = (address - 0x100) / 4;
  return i < functions_.size() ? &functions_[i] : nullptr;
}

const IrMachine::Function* IrMachine::function_named(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &functions_[it->second];
}

// --- memory

uint32_t IrMachine::read_bytes(uint32_t at, int n) {
  // Addresses below 0x100 are refused, which catches reads through a null pointer and small
  // offsets from it.
  if (at + uint32_t(n) > kMemory || at < 0x100) throw Stop{"read outside memory at " + std::to_string(at)};
  uint32_t v = 0;
  // The lowest address holds the least significant byte: 0x34 followed by 0x12 reads as 0x1234.
  for (int i = 0; i < n; ++i) v |= uint32_t(mem_[at + uint32_t(i)]) << (8 * i);
  return v;
}

void IrMachine::write_bytes(uint32_t at, int n, uint32_t v) {
  // The limit is higher than for reading: from 0x100 to 0xFFFF a program may read but not write.
  if (at + uint32_t(n) > kMemory || at < 0x10000) throw Stop{"write outside memory at " + std::to_string(at)};
  for (int i = 0; i < n; ++i) mem_[at + uint32_t(i)] = uint8_t(v >> (8 * i));
}

// Reads an object as its type says. Integers, pointers and floats are fetched, while an aggregate
// gives a Block that holds its address, so its bytes are copied only when it is stored, passed or
// returned.
IrMachine::Value IrMachine::load(uint32_t at, IrType* type) {
  const IrType* b = base_of(type);
  if (!b) throw Stop{"load of an unknown type"};
  Value v;
  switch (b->typeKind) {
    case tk::INTEGER: {
      // The type carries its lowest and highest value, and width and sign follow from them: for
      // -128 to 127 the span is 255, and the negative lower bound makes it signed.
      v.width = bits_needed(b->word[1] - b->word[0]);
      v.isSigned = int32_t(b->word[0]) < 0;
      v.i = wrap(read_bytes(at, (v.width + 7) / 8), v.width, v.isSigned);
      return v;
    }
    case tk::POINTER:
    case tk::FUNCTION:
      v.width = 24;
      v.isSigned = false;
      v.i = read_bytes(at, 3);
      return v;
    case tk::FLOAT_POINT:
      v.kind = Value::Float;
      v.f = read_bytes(at, 4);
      return v;
    default:
      v.kind = Value::Block;
      v.i = at;
      return v;
  }
}

void IrMachine::store(uint32_t at, IrType* type, const Value& v) {
  const IrType* b = base_of(type);
  if (!b) throw Stop{"store of an unknown type"};
  switch (b->typeKind) {
    // Bytes beyond the type's size are dropped, so the value may be wider than the object; its
    // kind, though, must fit the type.
    case tk::INTEGER: write_bytes(at, (bits_needed(b->word[1] - b->word[0]) + 7) / 8, uint32_t(v.i)); return;
    case tk::POINTER:
    case tk::FUNCTION: write_bytes(at, 3, uint32_t(v.i)); return;
    case tk::FLOAT_POINT: write_bytes(at, 4, v.f); return;
    default: {
      uint32_t n = size_of(type);
      if (v.kind != Value::Block) throw Stop{"record assigned from a scalar"};
      if (at + n > kMemory || uint32_t(v.i) + n > kMemory) throw Stop{"block copy outside memory"};
      // Source and destination may overlap, as in a record assigned to itself through a pointer,
      // hence memmove.
      std::memmove(&mem_[at], &mem_[uint32_t(v.i)], n);
      return;
    }
  }
}

// --- types and values

IrType* IrMachine::type_of(const IrNode* n) {
  // Works out the type from the form of the node. Null means that the node tells none, as for a
  // constant, and callers have to expect it.
  switch (n->nodeClass) {
    case nk::DATUM: {
      if (n->datum->datumKind != dk::IDENTIFIER || !n->datum->symbol) return nullptr;
      IrSymbol* s = n->datum->symbol;
      if (s->symbolKind == sk::VARIABLE) return s->type;
      if (s->symbolKind == sk::MEMBER) {
        const IrType* b = base_of(s->type);
        // A bit-field counts as its declared integer type; its width in bits matters only where
        // the field itself is read or written.
        return b && b->typeKind == tk::BIT_VECTOR ? b->bitvector_base() : s->type;
      }
      return nullptr;
    }
    case nk::CONVERT: return n->type;
    case nk::REF: return type_of(n->child[1]);
    case nk::DEREFERENCE: {
      // The address of a named object, maybe with offsets added (one per
      // level of an aggregate): the object's type; else the target of the
      // pointer's type.
      const IrNode* p = n->child[0];
      // For an object's address plus 6 plus 2 this follows the left operands down to the ADDRESS
      // node, whose object gives the type. If another node is at the bottom, p stays on the whole
      // expression and its pointer type decides.
      auto offset = [](const IrNode* x) { return x->nodeClass == nk::ADD || x->nodeClass == nk::SUB; };
      const IrNode* base = p;
      while (offset(base)) base = base->child[0];
      if (base->nodeClass == nk::ADDRESS) p = base;
      IrType* target = nullptr;
      if (p->nodeClass == nk::ADDRESS) {
        target = type_of(p->child[0]);
      } else {
        const IrType* pt = base_of(type_of(n->child[0]));
        if (!pt || pt->typeKind != tk::POINTER) return nullptr;
        target = pt->pointer_target();
      }
      // A named array reached this way stands for one of its elements, so all array levels are
      // taken off.
      for (const IrType* b = base_of(target); b && b->typeKind == tk::ARRAY; b = base_of(target))
        target = b->array_element();
      return target;
    }
    default:
      // Operators take the type of their left operand. The test is on a range, so it depends on
      // the order of the node classes from NEGATE to XOR.
      if (n->nodeClass >= nk::NEGATE && n->nodeClass <= nk::XOR) return type_of(n->child[0]);
      if (n->nodeClass == nk::SHL || n->nodeClass == nk::SHR) return type_of(n->child[0]);
      return nullptr;
  }
}

IrMachine::Value IrMachine::convert(const Value& v, IrType* to) {
  const IrType* b = base_of(to);
  if (!b) return v;
  Value r;
  switch (b->typeKind) {
    case tk::INTEGER: {
      r.width = bits_needed(b->word[1] - b->word[0]);
      r.isSigned = int32_t(b->word[0]) < 0;
      if (v.kind == Value::Float) {
        float f = as_float(v.f);
        double t = std::trunc(double(f));
        // Written as a negation so that NaN, for which each comparison is false, stops the run as
        // well. Within the limits the number is cut toward zero and wrapped: 300.7 to an unsigned
        // 8-bit type gives 300 and then 44.
        if (!(t > -4294967296.0 && t < 4294967296.0)) throw Stop{"float too large for an integer"};
        r.i = wrap(int64_t(t), r.width, r.isSigned);
      } else {
        r.i = wrap(v.i, r.width, r.isSigned);
      }
      return r;
    }
    case tk::POINTER:
    case tk::FUNCTION:
      r.width = 24;
      r.isSigned = false;
      r.i = wrap(v.i, 24, false);
      return r;
    case tk::FLOAT_POINT:
      r.kind = Value::Float;
      // The source's sign decides how the integer is read, not the target's type.
      if (v.kind == Value::Float) r.f = v.f;
      else r.f = float_bits(v.isSigned ? float(v.i) : float(uint64_t(v.i)));
      return r;
    default: return v;
  }
}

IrMachine::Value IrMachine::binary(int32_t op, const Value& a, const Value& b) {
  // Both operands are read from their float bits, so an integer operand must already have passed
  // through a CONVERT node.
  if (a.kind == Value::Float || b.kind == Value::Float) {
    float x = as_float(a.f), y = as_float(b.f), r;
    switch (op) {
      case nk::ADD: r = x + y; break;
      case nk::SUB: r = x - y; break;
      case nk::MUL: r = x * y; break;
      case nk::DIV: r = x / y; break;
      default: throw Stop{"float operator " + std::to_string(op)};
    }
    Value v;
    v.kind = Value::Float;
    v.f = float_bits(r);
    return v;
  }
  // The result takes width and sign from the left operand: an unsigned 8-bit 250 plus 10 gives 4.
  Value v = a;
  int w = a.width;
  bool s = a.isSigned;
  uint64_t x = uint64_t(a.i), y = uint64_t(b.i);
  // The right operand as the operation reads it: in the left one's width.
  int64_t q = wrap(b.i, w, s);
  switch (op) {
    // The sums are done unsigned because overflow there is defined; wrap() then restores the sign.
    case nk::ADD: v.i = wrap(int64_t(x + y), w, s); break;
    case nk::SUB: v.i = wrap(int64_t(x - y), w, s); break;
    case nk::MUL: v.i = wrap(int64_t(x * y), w, s); break;
    case nk::AND: v.i = wrap(int64_t(x & y), w, s); break;
    case nk::OR: v.i = wrap(int64_t(x | y), w, s); break;
    case nk::XOR: v.i = wrap(int64_t(x ^ y), w, s); break;
    case nk::DIV:
    case nk::REM:
      // The test is on the narrowed divisor: 256 as the right operand of an 8-bit division counts
      // as zero and stops the run.
      if (q == 0) throw Stop{"division by zero"};
      v.i = wrap(op == nk::DIV ? a.i / q : a.i % q, w, s);
      break;
    // The count is not narrowed to the left operand's width. Outside 0 to 63 a left shift yields
    // 0, while a right shift stops the run.
    case nk::SHL: v.i = b.i >= 0 && b.i < 64 ? wrap(int64_t(x << b.i), w, s) : 0; break;
    case nk::SHR:
      if (b.i < 0 || b.i >= 64) throw Stop{"shift count out of range"};
      // A signed value shifts in copies of its sign, so -8 >> 1 is -4; an unsigned one shifts in
      // zeros.
      v.i = s ? wrap(a.i >> b.i, w, s) : wrap(int64_t(uint64_t(wrap(a.i, w, false)) >> b.i), w, s);
      break;
    default: throw Stop{"operator " + std::to_string(op)};
  }
  return v;
}

// The current call's variables come first, so each level of a recursion finds its own copy. During
// loading there is no frame, and just the static objects can be found.
uint32_t IrMachine::variable_address(const IrSymbol* s) {
  if (frame_) {
    auto it = frame_->vars.find(s);
    if (it != frame_->vars.end()) return it->second;
  }
  if (s->lexicalLevel == 0 || s->staticLevel == 0) {
    if (s->lexicalLevel == 0) {
      auto it = globals_.find(s->name);
      if (it != globals_.end()) return it->second;
    } else {
      auto it = statics_.find(s);
      if (it != statics_.end()) return it->second;
    }
  }
  throw Stop{std::string("variable without storage: ") + (s->name ? s->name : "?")};
}

// --- expressions

IrMachine::Value IrMachine::eval(const IrNode* n) {
  switch (n->nodeClass) {
    case nk::DATUM: {
      const IrDatum* d = n->datum;
      Value v;
      switch (d->datumKind) {
        case dk::INTEGER:
          v.i = d->intValue;
          // Constants are 32 bits wide and become narrower through a CONVERT node.
          v.width = 32;
          return v;
        case dk::FLOAT:
          v.kind = Value::Float;
          v.f = ieee_from_soft(d->floatValue);
          return v;
        case dk::IDENTIFIER: {
          IrSymbol* s = d->symbol;
          if (!s) throw Stop{"identifier without a symbol"};
          const IrType* b = s->symbolKind == sk::VARIABLE ? base_of(s->type) : nullptr;
          if (s->symbolKind == sk::PROCEDURE || (b && b->typeKind == tk::FUNCTION)) {
            // A function defined in the module wins over a built-in routine of the same name.
            const Function* f = function_named(s->name);
            int builtin = f ? -1 : builtin_index(s->name);
            if (!f && builtin < 0) throw Stop{std::string("no function ") + s->name};
            v.i = f ? f->address : kBuiltinBase + 4 * uint32_t(builtin);
            v.width = 24;
            v.isSigned = false;
            return v;
          }
          if (s->symbolKind != sk::VARIABLE) throw Stop{"value of a symbol that is no variable"};
          // A variable with one of these qualifiers lives in a port: one byte is read and then
          // widened to the variable's type.
          if (s->flags & (vf::NEAR | vf::FAR | vf::NEAR2)) {
            uint32_t port = s->address;
            v = convert(Value{Value::Int, port == kUartStatus ? 0x60 : ports_[port], 0, 8, false}, s->type);
            return v;
          }
          return load(variable_address(s), s->type);
        }
        default:
          if (string_datum_width(d->datumKind)) {
            v.kind = Value::Block;
            v.i = string_object(n);
            return v;
          }
          throw Stop{"datum kind " + std::to_string(d->datumKind)};
      }
    }
    case nk::CONVERT: return convert(eval(n->child[0]), n->type);
    case nk::NEGATE: {
      Value a = eval(n->child[0]);
      if (a.kind == Value::Float) {
        // Flipping the sign bit also turns 0.0 into -0.0, which subtracting from zero would not.
        a.f ^= 0x80000000u;
        return a;
      }
      // Negating the lowest value gives it back: -128 at 8 bits becomes 128 and wraps to -128.
      a.i = wrap(int64_t(0 - uint64_t(a.i)), a.width, a.isSigned);
      return a;
    }
    case nk::COMP: {
      Value a = eval(n->child[0]);
      a.i = wrap(~a.i, a.width, a.isSigned);
      return a;
    }
    case nk::ADD:
    case nk::SUB:
    case nk::MUL:
    case nk::DIV:
    case nk::REM:
    case nk::AND:
    case nk::OR:
    case nk::XOR:
    case nk::SHL:
    case nk::SHR: {
      // Two statements fix the order, left before right, which shows when an operand calls a
      // function with side effects.
      Value a = eval(n->child[0]);
      Value b = eval(n->child[1]);
      return binary(n->nodeClass, a, b);
    }
    case nk::DEREFERENCE: {
      IrType* t = type_of(n);
      uint32_t at = uint32_t(eval(n->child[0]).i);
      // Ports are reached through pointers here; the address of a named object goes to memory
      // without this test.
      if (n->child[0]->nodeClass != nk::ADDRESS) {
        const IrType* p = base_of(type_of(n->child[0]));
        if (p && p->typeKind == tk::POINTER && io_type(p->pointer_target())) {
          if (at == kUartStatus) return convert(Value{Value::Int, 0x60, 0, 8, false}, t);
          return convert(Value{Value::Int, ports_[at], 0, 8, false}, t);
        }
      }
      return load(at, t);
    }
    // The left operand evaluates to the aggregate's address, to which the member's offset is
    // added.
    case nk::REF: {
      uint32_t at = uint32_t(eval(n->child[0]).i);
      IrSymbol* m = n->child[1]->datum->symbol;
      const IrType* mt = base_of(m->type);
      at += uint32_t(m->offset);
      if (mt && mt->typeKind == tk::BIT_VECTOR) {
        int w = mt->a();
        uint64_t unit = read_bytes(at, m->auSize / 8);
        const IrType* bt = base_of(mt->bitvector_base());
        bool isSigned = bt && int32_t(bt->word[0]) < 0;
        Value v;
        v.width = bt ? bits_needed(bt->word[1] - bt->word[0]) : 24;
        v.isSigned = isSigned;
        int64_t bits = int64_t((unit >> m->bitOffset) & ((uint64_t(1) << w) - 1));
        // The first wrap extends the sign from the field's own width, the second fits the result
        // to the declared type. A signed field of 3 bits holding 110 reads as -2.
        v.i = wrap(wrap(bits, w, isSigned), v.width, isSigned);
        return v;
      }
      return load(at, m->type);
    }
    case nk::ADDRESS: {
      Value v;
      v.i = address_of(n->child[0]);
      v.width = 24;
      v.isSigned = false;
      return v;
    }
    // A piece of memory: start, offset and size are its three operands. The size is not part of
    // the value; whoever copies the block evaluates it from the node.
    case nk::SLICE: {
      Value v;
      v.kind = Value::Block;
      v.i = eval(n->child[0]).i + eval(n->child[1]).i;
      return v;
    }
    case nk::FCALL: {
      const IrNode* callee = n->child[0];
      // A call through a pointer uses the pointer's value itself; loading from that address would
      // read memory where no code is kept.
      Value c = callee->nodeClass == nk::DEREFERENCE ? eval(callee->child[0]) : eval(callee);
      return call_value(c, n->child[1]);
    }
    default: throw Stop{"value of node class " + std::to_string(n->nodeClass)};
  }
}

// The counterpart of eval(): where an object lies instead of what it holds. A function's name has
// no storage, so its address comes from eval(), and a call or slice already yields an address as
// its value.
uint32_t IrMachine::address_of(const IrNode* o) {
  switch (o->nodeClass) {
    case nk::DATUM:
      if (string_datum_width(o->datum->datumKind)) return string_object(o);
      if (o->datum->symbol && o->datum->symbol->symbolKind == sk::VARIABLE) {
        const IrType* b = base_of(o->datum->symbol->type);
        if (!(b && b->typeKind == tk::FUNCTION)) return variable_address(o->datum->symbol);
      }
      return uint32_t(eval(o).i);
    case nk::DEREFERENCE: return uint32_t(eval(o->child[0]).i);
    case nk::REF: return uint32_t(eval(o->child[0]).i) + uint32_t(o->child[1]->datum->symbol->offset);
    case nk::FCALL:
    case nk::SLICE: return uint32_t(eval(o).i);
    default: throw Stop{"address of node class " + std::to_string(o->nodeClass)};
  }
}

bool IrMachine::condition(const IrNode* n) {
  if (n->nodeClass == nk::BOOL_NOT) return !condition(n->child[0]);
  // Depends on the comparison classes being consecutive, and the test for unsigned ones below on
  // ULEQ being the first of those.
  if (n->nodeClass >= nk::EQ && n->nodeClass <= nk::UGT) {
    Value a = eval(n->child[0]);
    Value b = eval(n->child[1]);
    if (a.kind == Value::Float) {
      float x = as_float(a.f), y = as_float(b.f);
      switch (n->nodeClass) {
        case nk::EQ: return x == y;
        case nk::NEQ: return x != y;
        case nk::LT: return x < y;
        case nk::LEQ: return x <= y;
        case nk::GT: return x > y;
        case nk::GEQ: return x >= y;
        default: throw Stop{"unsigned comparison of floats"};
      }
    }
    int w = a.width;
    bool isUnsigned = n->nodeClass >= nk::ULEQ;
    // An ordered comparison of at most 8 bits is signed only if both sides are. An unsigned 200 is
    // therefore not less than 100, though its bits read as -56. Wider operands follow the operator
    // alone.
    if (!isUnsigned && n->nodeClass != nk::EQ && n->nodeClass != nk::NEQ && w <= 8)
      isUnsigned = !(a.isSigned && b.isSigned);
    // Both sides are read in the left one's width, so 0x1FF on the right of an 8-bit comparison
    // counts as 0xFF.
    int64_t x = wrap(a.i, w, !isUnsigned), y = wrap(b.i, w, !isUnsigned);
    switch (n->nodeClass) {
      case nk::EQ: return x == y;
      case nk::NEQ: return x != y;
      case nk::LT:
      case nk::ULT: return x < y;
      case nk::LEQ:
      case nk::ULEQ: return x <= y;
      case nk::GT:
      case nk::UGT: return x > y;
      default: return x >= y;
    }
  }
  Value v = eval(n);
  // Compared as a number, since -0.0 is false although its bits are not zero.
  if (v.kind == Value::Float) return as_float(v.f) != 0.0f;
  return v.i != 0;
}

// Stores a value already computed, choosing the place by the form of the destination. Conversion
// is not done here beyond cutting an integer to the object's bytes.
void IrMachine::assign(const IrNode* dst, const Value& v) {
  if (dst->nodeClass == nk::DATUM) {
    IrSymbol* s = dst->datum->symbol;
    if (s && (s->flags & (vf::NEAR | vf::FAR | vf::NEAR2))) {
      // Output is taken at the moment of the store, so the console text has the order in which the
      // program wrote it. The byte is kept in the port as well and can be read back.
      if (s->address == kUartData) console_.push_back(char(v.i));
      ports_[s->address] = uint8_t(v.i);
      return;
    }
    store(variable_address(s), s->type, v);
    return;
  }
  if (dst->nodeClass == nk::DEREFERENCE) {
    IrType* t = type_of(dst);
    uint32_t at = uint32_t(eval(dst->child[0]).i);
    const IrType* p = dst->child[0]->nodeClass == nk::ADDRESS ? nullptr : base_of(type_of(dst->child[0]));
    if (p && p->typeKind == tk::POINTER && io_type(p->pointer_target())) {
      if (at == kUartData) console_.push_back(char(v.i));
      ports_[at] = uint8_t(v.i);
      return;
    }
    store(at, t, v);
    return;
  }
  if (dst->nodeClass == nk::REF) {
    uint32_t at = uint32_t(eval(dst->child[0]).i);
    IrSymbol* m = dst->child[1]->datum->symbol;
    const IrType* mt = base_of(m->type);
    at += uint32_t(m->offset);
    if (mt && mt->typeKind == tk::BIT_VECTOR) {
      int w = mt->a();
      int bytes = m->auSize / 8;
      uint64_t unit = read_bytes(at, bytes);
      uint64_t mask = ((uint64_t(1) << w) - 1) << m->bitOffset;
      // Bits of the value beyond the field are masked off, and the other fields in the unit keep
      // theirs: 9 stored into 3 bits leaves 1.
      unit = (unit & ~mask) | ((uint64_t(v.i) << m->bitOffset) & mask);
      write_bytes(at, bytes, uint32_t(unit));
      return;
    }
    store(at, m->type, v);
    return;
  }
  if (dst->nodeClass == nk::SLICE) {
    uint32_t at = uint32_t(eval(dst->child[0]).i + eval(dst->child[1]).i);
    // The number of bytes comes from the destination; the source merely supplies the address.
    uint32_t n = uint32_t(eval(dst->child[2]).i);
    if (v.kind != Value::Block || at + n > kMemory) throw Stop{"bad block store"};
    std::memmove(&mem_[at], &mem_[uint32_t(v.i)], n);
    return;
  }
  throw Stop{"store into node class " + std::to_string(dst->nodeClass)};
}

// --- calls

IrMachine::Value IrMachine::call_value(const Value& callee, const IrNode* chain) {
  // A callee is just an address: one in the function table, or one in the built-in range, where
  // 0xFF0004 is the second entry. Anything else stops the run, a null function pointer included.
  const Function* f = function_at(uint32_t(callee.i));
  bool builtin = callee.i >= kBuiltinBase && callee.i < kBuiltinBase + 4 * kBuiltinCount;
  if (!f && !builtin) throw Stop{"call of address " + std::to_string(callee.i)};
  // The chain holds the last argument first: the code generator evaluates
  // them in that order and the first lands at the lowest address.
  std::vector<std::pair<Value, IrType*>> rev;
  for (const IrNode* l = chain; l && l->nodeClass == nk::LINK; l = l->child[1]) {
    const IrNode* a = l->child[0];
    Value v = eval(a);
    IrType* t = type_of(a);
    if (v.kind == Value::Block && a->nodeClass == nk::SLICE) t = nullptr;
    rev.push_back({v, t});
    if (v.kind == Value::Block) {
      // The size of a block argument: its type, or the SLICE's size.
      rev.back().first.width = a->nodeClass == nk::SLICE ? int(eval(a->child[2]).i) : int(size_of(t));
    }
  }
  std::vector<Value> args(rev.size());
  // Turns the evaluated list round, so that args[0] is the first argument as written in the
  // source.
  for (size_t i = 0; i < rev.size(); ++i) args[rev.size() - 1 - i] = rev[i].first;
  if (builtin) return call_builtin(kBuiltins[(callee.i - kBuiltinBase) / 4], args);
  return call(*f, args);
}

// --- printf and its parts

std::string IrMachine::c_string(uint32_t at) {
  std::string s;
  // The limit ends the search when a pointer leads to bytes without a terminator.
  for (; s.size() < 4096; ++at) {
    char c = char(read_bytes(at, 1));
    if (!c) return s;
    s += c;
  }
  throw Stop{"string without an end"};
}

// One conversion as the host writes it. spec: '%', flags, width and
// precision; the integer arrives read at the conversion's width.
std::string IrMachine::convert_one(const std::string& spec, char letter, const Value& v) {
  // snprintf cuts a single conversion to 511 characters.
  char out[512];
  switch (letter) {
    // The host prints 64 bits, so the caller must have wrapped the value before: -1 as a 16-bit %x
    // has to arrive as 65535 to print ffff.
    case 'd': std::snprintf(out, sizeof out, (spec + "lld").c_str(), static_cast<long long>(v.i)); break;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      std::snprintf(out, sizeof out, (spec + "ll" + letter).c_str(), static_cast<unsigned long long>(v.i));
      break;
    case 'c': std::snprintf(out, sizeof out, (spec + "c").c_str(), int(uint8_t(v.i))); break;
    case 's': std::snprintf(out, sizeof out, (spec + "s").c_str(), c_string(uint32_t(v.i)).c_str()); break;
    case 'p': std::snprintf(out, sizeof out, (spec + "llx").c_str(), static_cast<unsigned long long>(v.i)); break;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      if (v.kind != Value::Float) throw Stop{"float conversion of an integer"};
      std::snprintf(out, sizeof out, (spec + letter).c_str(), double(as_float(v.f)));
      break;
    default: throw Stop{std::string("conversion %") + letter};
  }
  return out;
}

IrMachine::Value IrMachine::call_builtin(const std::string& name, const std::vector<Value>& args) {
  Value none;
  if (name == "printf") {
    if (args.empty()) throw Stop{"printf without a format"};
    std::string f = c_string(uint32_t(args[0].i));
    size_t next = 1, before = console_.size();
    for (size_t i = 0; i < f.size(); ++i) {
      if (f[i] != '%') {
        console_ += f[i];
        continue;
      }
      // Flags, width and precision are passed on as written. A '*' is not among them and ends up
      // as the conversion letter, which stops the run.
      std::string spec = "%";
      while (++i < f.size() && std::strchr("-+ #0123456789.", f[i])) spec += f[i];
      // A plain int has 24 bits on this machine, l means 32, h 16 and hh 8. An argument of
      // 0xFFFFFF therefore prints as -1 with %d and as 16777215 with %u.
      int bits = 24;
      if (i < f.size() && f[i] == 'l') bits = 32, ++i;
      if (i < f.size() && f[i] == 'h') bits = 16, ++i;
      if (i < f.size() && f[i] == 'h') bits = 8, ++i;
      if (i >= f.size()) throw Stop{"printf format ends in a conversion"};
      char letter = f[i] == 'i' ? 'd' : f[i];
      if (letter == '%') {
        console_ += '%';
        continue;
      }
      if (next >= args.size()) throw Stop{"printf without an argument for %" + std::string(1, letter)};
      Value v = args[next++];
      // The argument read as the conversion's length says.
      if (letter == 'd') v.i = wrap(v.i, bits, true);
      if (letter == 'u' || letter == 'o' || letter == 'x' || letter == 'X') v.i = wrap(v.i, bits, false);
      console_ += convert_one(spec, letter, v);
    }
    // The result is the number of characters this call added, as C defines it for printf.
    Value count;
    count.i = int64_t(console_.size() - before);
    return count;
  }
  // __pf_<letter>(o, flags, width, precision, value)
  if (args.size() != 5) throw Stop{name + " with " + std::to_string(args.size()) + " arguments"};
  if (uint32_t(args[0].i) != globals_["__pf_console"]) throw Stop{name + " writes elsewhere than the console"};
  // A negative width or precision means that none was given. Flags 16 with width 4 and the letter
  // x build "%04x", which shows 10 as 000a; with 32 added the letter becomes X and the text 000A.
  int flags = int(args[1].i), width = int(args[2].i), precision = int(args[3].i);
  std::string spec = "%";
  for (auto [bit, c] : {std::pair{1, '-'}, {2, '+'}, {4, ' '}, {8, '#'}, {16, '0'}})
    if (flags & bit) spec += c;
  if (width >= 0) spec += std::to_string(width);
  if (precision >= 0) spec += "." + std::to_string(precision);
  char letter = name.back();
  if ((flags & 32) && (letter == 'x' || letter == 'e' || letter == 'g')) letter = char(letter - 'a' + 'A');
  Value v = args[4];
  // Here the value comes without a length, so unsigned conversions read it as 32 bits.
  if (letter == 'u' || letter == 'o' || letter == 'x' || letter == 'X') v.i = wrap(v.i, 32, false);
  console_ += convert_one(spec, letter, v);
  return none;
}

IrMachine::Value IrMachine::call(const Function& f, const std::vector<Value>& args) {
  // Each call in the program nests several C++ calls, so the limit ends a runaway recursion before
  // the host's own stack does.
  if (++depth_ > 3000) throw Stop{"calls nested too deep"};
  uint32_t savedSp = sp_;
  const IrType* rt = base_of(f.proc->type);
  bool record = rt && rt->typeKind == tk::RECORD;
  uint32_t result = 0;
  if (record) {
    sp_ -= size_of(f.proc->type);
    result = sp_;
    // The result area stays below the caller's stack pointer after the return and is given back
    // when the caller itself returns. Restoring the older pointer would let the next call
    // overwrite a record still in use.
    savedSp = sp_;  // the caller reads the result after the call
  }
  auto slot = [&](const Value& v) -> uint32_t {
    // Arguments take multiples of three bytes: 3 up to 24 bits, 6 for longer integers and floats,
    // and a block is rounded up, so a record of 7 bytes takes 9.
    if (v.kind == Value::Float) return 6;
    if (v.kind == Value::Block) return uint32_t((v.width + 2) / 3 * 3);
    return v.width > 24 ? 6 : 3;
  };
  // A function that returns a record gets the address of the result area as a hidden first
  // argument.
  uint32_t total = record ? 3 : 0;
  for (const Value& v : args) total += slot(v);
  sp_ -= total;
  uint32_t base = sp_;
  uint32_t at = base;
  if (record) {
    write_bytes(at, 3, result);
    at += 3;
  }
  std::vector<uint32_t> slots;
  for (const Value& v : args) {
    slots.push_back(at);
    if (v.kind == Value::Float) write_bytes(at, 4, v.f);
    else if (v.kind == Value::Block) std::memmove(&mem_[at], &mem_[uint32_t(v.i)], size_t(v.width));
    else write_bytes(at, v.width > 24 ? 4 : 3, uint32_t(v.i));
    at += slot(v);
  }
  // More arguments than parameters are allowed; the extra ones stay in their slots above the named
  // ones.
  if (slots.size() < f.params.size()) throw Stop{"too few arguments for " + std::string(f.proc->name)};
  Frame frame;
  frame.resultArea = result;
  // A parameter is its argument slot, so a function that steps its parameter changes this copy and
  // nothing of the caller's.
  for (size_t i = 0; i < f.params.size(); ++i) frame.vars[f.params[i]] = slots[i];
  for (IrSymbol* l : f.locals) {
    // Locals are not cleared and start with whatever earlier calls left on the stack.
    sp_ -= size_of(l->type);
    frame.vars[l] = sp_;
  }
  // Keeps 4096 bytes free between the data and the stack, since literals evaluated for the first
  // time still extend the data.
  if (sp_ < dataTop_ + 0x1000) throw Stop{"stack overflow"};
  Frame* saved = frame_;
  frame_ = &frame;
  Value ret;
  size_t pc = 0;
  bool done = false;
  while (!done && pc < f.code.size()) {
    // Counts over all nested calls, so an endless loop ends at the limit in whichever function it
    // runs.
    if (++steps_ > maxSteps_) throw Stop{"too many steps"};
    const IrNode* n = f.code[pc++];
    switch (n->nodeClass) {
      case nk::ASSIGN: {
        // The value is computed before the destination's address, which matters when both have
        // side effects.
        Value v = eval(n->child[1]);
        assign(n->child[0], v);
        break;
      }
      case nk::CALL: {
        const IrNode* callee = n->child[0];
        Value c = callee->nodeClass == nk::DEREFERENCE ? eval(callee->child[0]) : eval(callee);
        call_value(c, n->child[1]);
        break;
      }
      case nk::BRANCH:
        // With one operand the branch is unconditional; otherwise the second operand decides, and
        // a false condition goes on to the next node.
        if (n->operandCount == 1 || condition(n->child[1])) {
          auto it = f.labels.find(n->child[0]->datum->symbol);
          if (it == f.labels.end()) throw Stop{"branch to an undefined label"};
          pc = it->second;
        }
        break;
      case nk::CASE: {
        Value sel = eval(n->child[0]);
        // The default label is the target until a constant matches.
        const IrSymbol* target = n->child[1]->datum->symbol;
        for (const IrNode* l = n->child[2]; l && l->nodeClass == nk::LINK; l = l->child[1]) {
          const IrNode* s = l->child[0];
          // Constants are compared in the selector's width and sign, so the constant -1 matches an
          // unsigned 8-bit selector holding 255.
          if (wrap(s->child[0]->datum->intValue, sel.width, sel.isSigned) == sel.i) {
            target = s->child[1]->datum->symbol;
            break;
          }
        }
        auto it = f.labels.find(target);
        if (it == f.labels.end()) throw Stop{"case to an undefined label"};
        pc = it->second;
        break;
      }
      case nk::RETURN:
        if (n->operandCount == 1) {
          ret = eval(n->child[0]);
          if (record) {
            // The record is copied out now because it may be a local, whose place the next call
            // reuses.
            std::memmove(&mem_[result], &mem_[uint32_t(ret.i)], size_of(f.proc->type));
            ret.i = result;
          } else {
            // The caller sees a value of the declared type, even if the expression was wider: 300
            // returned as unsigned char gives 44.
            ret = convert(ret, f.proc->type);
          }
        }
        done = true;
        break;
      case nk::END: done = true; break;
      case nk::PASSTHRU: throw Stop{"inline assembly"};
      // Labels and declarations do nothing when reached; load() has already dealt with them.
      default: break;
    }
  }
  frame_ = saved;
  sp_ = savedSp;
  --depth_;
  return ret;
}

// Calls the function without arguments and turns a Stop into an error text. Console and step count
// are filled in on failure too, which shows how far the program came. Neither is reset here, so a
// further run on the same machine adds to both and counts against its limit from there.
MachineResult IrMachine::run(const std::string& function, uint64_t maxSteps) {
  MachineResult r;
  maxSteps_ = maxSteps;
  try {
    if (!loadError_.empty()) throw Stop{loadError_};
    const Function* f = function_named(function);
    if (!f) throw Stop{"no function " + function};
    Value v = call(*f, {});
    r.value = v.i;
    r.ok = true;
  } catch (const Stop& s) {
    r.error = s.why;
  }
  r.console = console_;
  r.steps = steps_;
  return r;
}

}  // namespace velmora::opt::test
