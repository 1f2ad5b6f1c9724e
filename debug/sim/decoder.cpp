// Decoder: the generated form table linked into groups and forms, the
// literal group-by-group match, a pre-filtered index over the first two
// bytes for the engine's fetch path, the operand interpreter and the
// bit-field extractor.
#include "decoder.h"

#include <cstring>
#include <vector>

namespace vexa {

namespace {

struct GeneratedForm {
  uint16_t group;
  uint8_t lengthCode;
  uint8_t value[6];
  uint8_t mask[6];
  OperandSpec operands[3];
  StageEntry stages[11];
};

struct GeneratedGroup {
  const char* mnemonic;
  uint8_t operandCount;
  uint32_t flags;
  uint16_t firstForm;
  uint16_t formCount;
};

}  // namespace
}  // namespace vexa

#include "forms_table.inc"

namespace vexa {

static_assert(generatedFormCount == kFormCount, "the form table must hold every form");
static_assert(generatedGroupCount == kGroupCount, "the form table must hold every group");

namespace {

FormEncoding encodings[kFormCount];
InstructionForm forms[kFormCount];
PatternGroup groups[kGroupCount];

// Group and form pattern folded into one 48-bit test per form, with the
// encodings the pattern admits that the instruction set does not have: a
// register field whose code selects no register of its table (r code 6,
// rrS code 2, rr3 code 3) and the interrupt-mode code 1 (IM has the modes
// 0, 1 and 2 as the codes 0, 2 and 3). Such an encoding is not the form:
// the search goes on, as for a pattern that does not match, so that it is
// an earlier meaning of its bytes (40h alone is LD B,B) or no instruction
// at all, never an instruction with an operand that is not there.
struct Match {
  uint64_t groupValue, groupMask, formValue, formMask;
  uint64_t absentMask[2], absentValue[2];
};
Match matches[kFormCount];

// Candidates per first two bytes, in matching order.
std::vector<uint16_t> candidateList;
uint32_t candidateStart[65537];

uint64_t pack(const uint8_t* b) {
  uint64_t v = 0;
  for (int i = 0; i < 6; ++i) v |= uint64_t(b[i]) << (8 * i);
  return v;
}

bool matchesForm(int fi, uint64_t x) {
  const Match& m = matches[fi];
  return (((x ^ m.groupValue) & m.groupMask) | ((x ^ m.formValue) & m.formMask)) == 0 &&
         (x & m.absentMask[0]) != m.absentValue[0] && (x & m.absentMask[1]) != m.absentValue[1];
}

// The code of a field that names nothing of the instruction set, with the
// field's width in bits; width 0 when every code of the field is one.
struct AbsentCode {
  unsigned width, code;
};
AbsentCode absentCodeOf(const OperandSpec& s) {
  if (s.kind == OperandKind::RegisterField) {
    if (s.table == kTableR) return {3, 6};
    if (s.table == kTableRRS) return {2, 2};
    if (s.table == kTableRR3) return {2, 3};
  }
  if (s.kind == OperandKind::Field && s.table == kFieldMode) return {2, 1};
  return {0, 0};
}

unsigned lengthOf(const InstructionForm& f, unsigned adl) {
  unsigned code = f.encoding->lengthCode;
  unsigned bits;
  if (code == 253) bits = adl ? 48 : 40;
  else if (code == 254) bits = adl ? 40 : 32;
  else if (code == 255) bits = adl ? 32 : 24;
  else bits = code;
  if (f.group->minimumLength > bits) bits = f.group->minimumLength;
  return bits;
}

struct Build {
  Build() {
    for (int i = 0; i < kFormCount; ++i) {
      const GeneratedForm& g = generatedForms[i];
      FormEncoding& e = encodings[i];
      e.lengthCode = g.lengthCode;
      std::memcpy(e.value, g.value, 6);
      std::memcpy(e.mask, g.mask, 6);
      for (int k = 0; k < 3; ++k) e.operands[k] = g.operands[k];
      InstructionForm& f = forms[i];
      f.encoding = &e;
      f.group = &groups[g.group];
      f.actionMask = 0;
      for (int k = 0; k < 11; ++k) {
        f.stages[k] = g.stages[k];
        if (f.stages[k].action) f.actionMask = uint16_t(f.actionMask | (1u << k));
      }
      f.index = uint16_t(i);
      f.deriveWorkFrom();
    }
    for (int gi = 0; gi < kGroupCount; ++gi) {
      const GeneratedGroup& gg = generatedGroups[gi];
      PatternGroup& p = groups[gi];
      p.mnemonic = gg.mnemonic;
      p.operandCount = gg.operandCount;
      p.flags = gg.flags;
      p.forms = &forms[gg.firstForm];
      // The group pattern: the bits every form of the group tests alike.
      uint8_t minimum = 255;
      for (int b = 0; b < 6; ++b) {
        uint8_t m = 0xFF, v = forms[gg.firstForm].encoding->value[b];
        for (int k = 0; k < gg.formCount; ++k) {
          const FormEncoding& e = *forms[gg.firstForm + k].encoding;
          m &= e.mask[b] & ~(e.value[b] ^ v);
        }
        p.mask[b] = m;
        p.value[b] = v & m;
      }
      for (int k = 0; k < gg.formCount; ++k) {
        InstructionForm& f = forms[gg.firstForm + k];
        f.next = k + 1 < gg.formCount ? &forms[gg.firstForm + k + 1] : nullptr;
        unsigned code = f.encoding->lengthCode;
        unsigned shortBits = code == 253 ? 40 : code == 254 ? 32 : code == 255 ? 24 : code;
        if (shortBits < minimum) minimum = uint8_t(shortBits);
      }
      p.minimumLength = minimum;
    }
    for (int i = 0; i < kFormCount; ++i) {
      forms[i].shortBits = uint8_t(lengthOf(forms[i], 0));
      forms[i].longBits = uint8_t(lengthOf(forms[i], 1));
      const PatternGroup& g = *forms[i].group;
      Match& m = matches[i];
      m = {pack(g.value), pack(g.mask), pack(forms[i].encoding->value), pack(forms[i].encoding->mask), {}, {}};
      // A mask that no value meets: never absent.
      m.absentMask[0] = m.absentMask[1] = 0;
      m.absentValue[0] = m.absentValue[1] = 1;
      int k = 0;
      for (const OperandSpec& s : forms[i].encoding->operands) {
        const AbsentCode a = absentCodeOf(s);
        if (a.width == 0 || k == 2) continue;
        const unsigned at = 8 * s.fieldByte + s.fieldShift;
        m.absentMask[k] = uint64_t((1u << a.width) - 1) << at;
        m.absentValue[k] = uint64_t(a.code) << at;
        ++k;
      }
    }
    // Index over the first two bytes.
    const uint64_t low2 = 0xFFFF;
    std::vector<uint16_t> byFirst[256];
    for (int b0 = 0; b0 < 256; ++b0)
      for (int i = 0; i < kFormCount; ++i) {
        const Match& m = matches[i];
        uint64_t x = uint64_t(b0);
        if ((((x ^ m.groupValue) & m.groupMask & 0xFF) | ((x ^ m.formValue) & m.formMask & 0xFF)) == 0)
          byFirst[b0].push_back(uint16_t(i));
      }
    for (uint32_t key = 0; key < 65536; ++key) {
      candidateStart[key] = uint32_t(candidateList.size());
      uint64_t x = (key >> 8) | ((key & 0xFF) << 8);  // key = b0 << 8 | b1
      for (uint16_t i : byFirst[key >> 8]) {
        const Match& m = matches[i];
        if ((((x ^ m.groupValue) & m.groupMask & low2) | ((x ^ m.formValue) & m.formMask & low2)) == 0)
          candidateList.push_back(i);
      }
    }
    candidateStart[65536] = uint32_t(candidateList.size());
  }
} build;

}  // namespace

const PatternGroup* const patternGroups = groups;
const InstructionForm* const instructionForms = forms;

DecodeResult decodeInstructionAt(const uint8_t* bytes, unsigned adl) {
  uint32_t key = (uint32_t(bytes[0]) << 8) | bytes[1];
  uint64_t x = pack(bytes);
  for (uint32_t k = candidateStart[key], end = candidateStart[key + 1]; k < end; ++k) {
    int i = candidateList[k];
    if (matchesForm(i, x)) return {&forms[i], adl ? forms[i].longBits : forms[i].shortBits};
  }
  return {nullptr, 0};
}

void InstructionForm::deriveWorkFrom() {
  int8_t next = -100;
  for (int k = 15; k >= 0; --k) {
    if (k < 11 && ((actionMask >> k) & 1)) next = int8_t(k);
    workFrom[k] = next;
  }
}

DecodeResult decodeInstruction(const uint8_t* bytes) { return decodeInstructionAt(bytes, readRegister(ADL)); }

DecodeResult decodeInstructionByScan(const uint8_t* bytes, unsigned adl) {
  for (int gi = 0; gi < kGroupCount; ++gi) {
    const PatternGroup& g = groups[gi];
    bool groupMatches = true;
    for (int b = 0; b < 6; ++b)
      if ((bytes[b] ^ g.value[b]) & g.mask[b]) groupMatches = false;
    if (!groupMatches) continue;
    for (const InstructionForm* f = g.forms; f; f = f->next) {
      bool ok = true;
      for (int b = 0; b < 6; ++b)
        if ((bytes[b] ^ f->encoding->value[b]) & f->encoding->mask[b]) ok = false;
      for (const OperandSpec& s : f->encoding->operands) {
        const AbsentCode a = absentCodeOf(s);
        if (a.width && ((bytes[s.fieldByte] >> s.fieldShift) & ((1u << a.width) - 1)) == a.code) ok = false;
      }
      if (ok) return {f, lengthOf(*f, adl)};
    }
  }
  return {nullptr, 0};
}

uint32_t extractBits(uint32_t spec, const uint8_t* bytes) {
  static const uint32_t masks9[9] = {0, 1, 3, 7, 15, 31, 63, 127, 255};
  uint32_t w = spec & 0xFF;
  if (w == 0) return 0;
  uint32_t p = (spec >> 8) & 0xFF;
  uint32_t k = p % 8, e = k + w;
  const uint8_t* b = bytes + p / 8;
  if (w <= 8 && e <= 8) return (uint32_t(b[0]) >> (8 - e)) & masks9[w];
  if (w <= 16 && e <= 16) return ((uint32_t(b[0]) << 8 | b[1]) >> (16 - e)) & ((1u << w) - 1);
  uint32_t v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  uint32_t m = w >= 32 ? 0xFFFFFFFFu : (1u << w) - 1;
  return (e >= 32 ? v : v >> (32 - e)) & m;
}

namespace {

constexpr RegisterId kTables[7][8] = {
    {B, C, D, E, H, L, kNoRegister, A}, {BC, DE, HL, SP},          {BC, DE, HL, AF}, {BC, DE, IX, SP}, {BC, DE, IY, SP},
    {BC, DE, kNoRegister, SP},          {BC, DE, HL, kNoRegister},
};

uint32_t dataValue(const uint8_t* bytes, const OperandSpec& s) {
  uint32_t v = 0;
  for (int i = s.dataBytes - 1; i >= 0; --i) v = (v << 8) | bytes[s.dataPos + i];
  return v;
}

}  // namespace

void FormEncoding::decodeOperands(const uint8_t* bytes, InstructionRecord& record) const {
  for (int k = 0; k < 3; ++k) {
    const OperandSpec& s = operands[k];
    OperandSlot& slot = record.operand[k];
    uint32_t field = (bytes[s.fieldByte] >> s.fieldShift);
    switch (s.kind) {
      case OperandKind::None:
      case OperandKind::Condition:
      case OperandKind::Fixed: break;
      case OperandKind::Register: slot.reg = RegisterId(s.reg); break;
      case OperandKind::RegisterField: slot.reg = kTables[s.table][field & (s.table == kTableR ? 7 : 3)]; break;
      case OperandKind::Immediate: slot.value = dataValue(bytes, s); break;
      case OperandKind::Relative: {
        // The target as the jump reaches it: in ADL mode the sum wraps at
        // 24 bits, in 16-bit mode at 16 bits within the page of the PC.
        const uint32_t pc = readRegister(PC) & 0xFFFFFF;
        const uint32_t sum = pc + uint32_t(int32_t(int8_t(bytes[s.dataPos])));
        slot.value = readRegister(ADL) ? sum & 0xFFFFFF : (pc & 0xFF0000) | (sum & 0xFFFF);
        break;
      }
      case OperandKind::Field:
        if (s.table == kFieldBit) slot.value = field & 7;
        else if (s.table == kFieldRestart) slot.value = 8 * (field & 7);
        else slot.value = (field & 3) <= 1 ? 0 : (field & 3) - 1;
        break;
      case OperandKind::Indirect: slot.indirect = RegisterId(s.reg); break;
      case OperandKind::Indexed:
        slot.indirect = RegisterId(s.reg);
        slot.displacement = bytes[s.dataPos];
        break;
      case OperandKind::Address: slot.address = dataValue(bytes, s); break;
      case OperandKind::Offset:
        slot.reg = RegisterId(s.reg);
        slot.offset = bytes[s.dataPos];
        break;
    }
  }
}

const char* registerName(RegisterId r) { return r == kNoRegister ? "?????" : registerTable[r].name; }

}  // namespace vexa
