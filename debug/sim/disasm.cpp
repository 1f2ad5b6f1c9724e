// Disassembly lines and address texts.
#include "disasm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "memory.h"
#include "softfloat.h"

namespace vexa {

namespace {

// Indexed by the three-bit condition code of the opcode, so the order is fixed by the encoding.
const char* const kConditions[8] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
// Indexed by the table field of the operand's spec, not by opcode bits.
const char* const kFixedTexts[5] = {"C", "NC", "Z", "NZ", "AF'"};

// Upper-case digits behind a percent sign, without leading zeros: 26 becomes %1A.
std::string hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%%%lX", (unsigned long)v);
  return b;
}

// Writes the PC register in the width the mode gives: all 24 bits in ADL
// mode, only the low 16 bits otherwise.
void setPcInMode(uint32_t value) {
  // Bits outside the mode's width stay as they are: with PC 123456h and ADL off, the value 0789h
  // gives 120789h. As setting and restoring touch the same bits, a second call with the saved PC
  // undoes the first, provided ADL has not changed.
  uint32_t pc = readRegister(PC);
  if (readRegister(ADL)) writeRegister(PC, (pc & ~0xFFFFFFu) | (value & 0xFFFFFF));
  else writeRegister(PC, (pc & ~0xFFFFu) | (value & 0xFFFF));
}

}  // namespace

// Expects the slot that decodeOperands filled for the same form and position. Condition and Fixed
// operands leave their slot empty, so their texts come from the instruction bytes and the spec
// instead.
std::string formatOperand(const InstructionForm& form, int position, const OperandSlot& slot, const uint8_t* bytes) {
  const OperandSpec& s = form.encoding->operands[position];
  const bool adl = readRegister(ADL) != 0;
  switch (s.formatter) {
    case Formatter::None: return {};
    case Formatter::Register: return registerName(slot.reg);
    case Formatter::Indirect: return std::string("(") + registerName(slot.indirect) + ")";
    // The displacement is printed as the raw byte, not as a signed number: -1 shows as +%FF.
    case Formatter::Indexed: return std::string("(") + registerName(slot.indirect) + "+" + hex(slot.displacement) + ")";
    case Formatter::Offset: return std::string(registerName(slot.reg)) + "+" + hex(slot.offset);
    case Formatter::Immediate: return hex(slot.value);
    // In 16-bit mode only the low two data bytes count: 123456h prints as %3456.
    case Formatter::ModeImmediate: return hex(adl ? slot.value : slot.value & 0xFFFF);
    case Formatter::Address:
    case Formatter::Port: return "(" + hex(slot.address) + ")";
    case Formatter::ModeAddress: return "(" + hex(adl ? slot.address : slot.address & 0xFFFF) + ")";
    // The spec packs a width of 3 and a start 2 bits below the top of the field's byte; 2048 is 8
    // bits times 256, one byte further on. That selects bits 5-3: CAh gives 1, "Z".
    case Formatter::Condition: return kConditions[extractBits(3 + 256 * 2 + 2048 * s.fieldByte, bytes)];
    case Formatter::Fixed: return kFixedTexts[s.table < 5 ? s.table : 0];
  }
  return {};
}

// Writes count lines of exactly kLineWidth characters, each ended by a carriage return and with no
// NUL, so text must hold count * kLineWidth characters. Decoding looks at six bytes per line, so
// bytes must have 6 * count readable. Returns the distance covered in address units, not bytes.
uint32_t formatInstructionLines(const uint8_t* bytes, uint32_t address, char* text, int16_t count, uint32_t pcBias) {
  if (count <= 0) return 0;
  const MemorySpace& space = spaceOfAddress(address);
  const MemorySpace& code = memorySpaces[kCodeSpace];
  const uint32_t unitWidth = uint32_t(space.unitWidth);
  const uint32_t base = address & 0x1FFFFFFFu;
  const char* addressFormat = code.addressDigits <= 2   ? "%02lX "
                              : code.addressDigits <= 4 ? "%04lX "
                              : code.addressDigits <= 6 ? "%06lX "
                                                        : "%08lX ";
  // In 16-bit mode a line's address wraps within the page, as the program
  // counter does.
  const uint32_t wrap = readRegister(ADL) ? 0xFFFFFFFFu : 0xFFFFu;
  // Two counters run side by side: offset in address units for the printed address, position in
  // bytes for the input. A 32-bit instruction moves position by 4, and offset by 4 with 8-bit
  // units or 2 with 16-bit ones.
  uint32_t offset = 0;
  size_t position = 0;
  for (int line = 0; line < count; ++line) {
    char* out = text + size_t(line) * kLineWidth;
    // Build the line in a scratch buffer so no line can run past its 80
    // characters whatever the operands print.
    std::string s;
    s += code.letter;
    s += '#';
    char b[32];
    // With ADL off, base 12FFFEh and offset 4 give 120002h, not 130002h.
    const uint32_t at = (base & ~wrap) | ((base + offset) & wrap);
    std::snprintf(b, sizeof b, addressFormat, (unsigned long)(at & code.addressMask));
    s += b;
    const uint8_t* ib = bytes + position;
    DecodeResult d = decodeInstruction(ib);
    if (!d.form) {
      // Bytes that match no form are shown and skipped six at a time; there is no search for a
      // valid instruction inside them.
      for (int i = 0; i < 6; ++i) {
        std::snprintf(b, sizeof b, "%02X", ib[i]);
        s += b;
      }
      s += " | <Illegal Instruction>";
      position += 6;
      offset += 48 / unitWidth;
    } else {
      unsigned n = d.bits / 8;
      for (unsigned i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", ib[i]);
        s += b;
      }
      // Digits and blanks together fill 13 columns, the same as the 12 digits and one blank of an
      // illegal line, so the bars line up.
      if (2 * n <= 12) s.append(13 - 2 * n, ' ');
      s += "| ";
      uint32_t next = offset + d.bits / unitWidth;
      uint32_t savedPc = readRegister(PC);
      // decodeOperands takes relative targets from the PC register, which must therefore stand
      // behind this instruction for a moment. A two-byte jump at 1000h with displacement FEh needs
      // PC 1002h to reach 1000h. The bias moves only the targets, not the printed addresses.
      setPcInMode(base + next + pcBias);
      InstructionRecord record;
      d.form->encoding->decodeOperands(ib, record);
      std::snprintf(b, sizeof b, "%-8s", d.form->group->mnemonic);
      s += b;
      const PatternGroup& g = *d.form->group;
      bool first = true;
      for (int j = 1; j <= g.operandCount && j <= 3; ++j) {
        if (d.form->encoding->operands[j - 1].formatter == Formatter::None) continue;
        // A mnemonic that fills its column (CALL.SIS) keeps one space
        // before its operands.
        if (first && s.back() != ' ') s += ' ';
        first = false;
        // A comma is written only if the operand directly before was printed, so a hidden one
        // leaves no stray separator.
        if (j > 1 && d.form->encoding->operands[j - 2].formatter != Formatter::None) s += ',';
        s += formatOperand(*d.form, j - 1, record.operand[j - 1], ib);
      }
      setPcInMode(savedPc);
      position += n;
      offset = next;
    }
    // Leaves the last column free for the carriage return; longer text is cut and shorter text is
    // filled with blanks.
    if (s.size() > kLineWidth - 1) s.resize(kLineWidth - 1);
    std::memset(out, ' ', kLineWidth);
    std::memcpy(out, s.data(), s.size());
    out[kLineWidth - 1] = '\r';
  }
  return offset;
}

// Address texts.

int formatAddressText(uint32_t address, char* buffer) {
  // Without an exact space the text is eight bare digits. The longest result is a letter, '#',
  // eight digits and the NUL, so the buffer needs 11 characters. The return value does not count
  // the NUL.
  const MemorySpace* s = exactSpaceOfAddress(address);
  if (!s) return std::sprintf(buffer, "%08lX", (unsigned long)(address & 0x1FFFFFFFu));
  const char* format = s->addressDigits <= 4 ? "%c%s%04lX" : s->addressDigits <= 6 ? "%c%s%06lX" : "%c%s%08lX";
  return std::sprintf(buffer, format, s->letter, "#", (unsigned long)(address & s->addressMask));
}

std::string formatAddressText(uint32_t address) {
  char b[32];
  formatAddressText(address, b);
  return b;
}

namespace {
// Reads up to the first character that is not a hex digit; a text without digits gives 0, just
// like a real zero.
uint32_t readHex(const char* p) {
  char* end = nullptr;
  unsigned long v = std::strtoul(p, &end, 16);
  return end == p ? 0 : uint32_t(v);
}
}  // namespace

// Takes what formatAddressText writes. Without '#' the number is used whole, including space bits
// 31-29. With '#' the space comes from the very first character, in either case, and only the low
// 29 bits of the number are kept; an unknown letter leaves the number as read. Null gives 0.
uint32_t parseAddressText(const char* text) {
  if (!text) return 0;
  const char* hash = std::strchr(text, '#');
  if (!hash) return readHex(text);
  uint32_t number = readHex(hash + 1);
  char letter = char(std::toupper((unsigned char)text[0]));
  for (const MemorySpace& s : memorySpaces)
    if (s.letter == letter) return s.spaceBits | (number & 0x1FFFFFFFu);
  return number;
}

namespace {
std::string combine(const char* a, const char* b, bool add) {
  uint32_t x = parseAddressText(a), y = parseAddressText(b);
  const MemorySpace& s = spaceOfAddress(x);
  uint32_t m = s.addressMask;
  // Both operands are cut to the mask of the first one's space, and the result stays in that
  // space. With a mask of FFFFFFh, 0 - 1 gives FFFFFFh and FFFFFFh + 2 gives 1.
  uint32_t r = ((add ? (x & m) + (y & m) : (x & m) - (y & m)) & m) | s.spaceBits;
  return formatAddressText(r);
}
}  // namespace

std::string addAddressTexts(const char* a, const char* b) { return combine(a, b, true); }
std::string subtractAddressTexts(const char* a, const char* b) { return combine(a, b, false); }

std::string hexText8(uint32_t value) {
  char b[16];
  std::snprintf(b, sizeof b, "%08lX", (unsigned long)value);
  return b;
}

std::string dumpMemory(const char* addressText, int unitBytes, int count) {
  if (count <= 0 || unitBytes < 1 || unitBytes > 4) return {};
  uint32_t address = parseAddressText(addressText);
  std::vector<uint8_t> data(size_t(count) * unitBytes);
  // Read in pieces of at most 12288 bytes, the address advancing each time.
  size_t done = 0;
  while (done < data.size()) {
    uint32_t piece = uint32_t(std::min<size_t>(12288, data.size() - done));
    readMemory(address, data.data() + done, piece);
    // Only the low 29 bits advance, so a dump past the end of a space wraps to its start instead
    // of changing the space bits: 3FFFFFFFh + 1 gives 20000000h.
    address = (address & 0xE0000000u) | ((address + piece) & 0x1FFFFFFFu);
    done += piece;
  }
  static const char* const formats[5] = {"", "%02lX ", "%04lX ", "%06lX ", "%08lX "};
  std::string out;
  char b[16];
  for (int i = 0; i < count; ++i) {
    uint32_t v = 0;
    // Memory is little-endian, so the unit is built from its last byte down: 34h 12h prints as
    // 1234.
    for (int k = unitBytes - 1; k >= 0; --k) v = (v << 8) | data[size_t(i) * unitBytes + k];
    std::snprintf(b, sizeof b, formats[unitBytes], (unsigned long)v);
    out += b;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// For a single unit the dumped digits are parsed back and shown as an address whose space follows
// from the size: one byte means internal I/O, two bytes external I/O, three or four code. Any
// other count returns the plain dump.
std::string readPointer(const char* addressText, int unitBytes, int count) {
  std::string dump = dumpMemory(addressText, unitBytes, count);
  if (count != 1) return dump;
  uint32_t v = uint32_t(std::strtoul(dump.c_str(), nullptr, 16));
  if (unitBytes == 1) return formatAddressText((v & 0xFF) | memorySpaces[kIntIoSpace].spaceBits);
  if (unitBytes == 2) return formatAddressText((v & 0xFFFF) | memorySpaces[kExtIoSpace].spaceBits);
  return formatAddressText(v | memorySpaces[kCodeSpace].spaceBits);
}

// Parses all values before the first write. Unreadable text ends the list, and the values before
// it are still written.
void fillMemory(const char* addressText, const char* values, int unitBytes, int count) {
  if (count <= 0 || unitBytes < 1 || unitBytes > 4 || !values) return;
  uint32_t address = parseAddressText(addressText);
  std::vector<uint8_t> data;
  const char* p = values;
  for (int i = 0; i < count; ++i) {
    // A values text with fewer values than the count ends the fill early.
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    char* end = nullptr;
    unsigned long v = std::strtoul(p, &end, 16);
    if (end == p) break;
    // Low byte first, and only as many bytes as the unit has: 1234h with one-byte units stores
    // 34h.
    for (int k = 0; k < unitBytes; ++k) data.push_back(uint8_t(v >> (8 * k)));
    // Goes on behind the next blank, so the rest of a value is dropped: "12xyz 34" gives 12h and
    // 34h. A tab does not end a value.
    const char* space = std::strchr(end, ' ');
    p = space ? space + 1 : end + std::strlen(end);
  }
  size_t done = 0;
  while (done < data.size()) {
    uint32_t piece = uint32_t(std::min<size_t>(12288, data.size() - done));
    writeMemory(address, data.data() + done, piece);
    address = (address & 0xE0000000u) | ((address + piece) & 0x1FFFFFFFu);
    done += piece;
  }
}

namespace {
// IEEE 754 single-precision bits and the soft format's single field order
// (sign in bit 0, exponent in bits 1-8, fraction bits 22-16 in bits 9-15,
// 15-0 in bits 16-31).
uint32_t softSingleOf(uint32_t ieee) {
  // For example, -1.5 is BFC00000h: sign 1, exponent 7Fh moved to FEh and fraction bits 40h moved
  // to 8000h give 80FFh. ieeeOf is the exact reverse.
  return (ieee >> 31) | ((ieee >> 23) & 0xFF) << 1 | ((ieee >> 16) & 0x7F) << 9 | (ieee & 0xFFFF) << 16;
}
uint32_t ieeeOf(uint32_t soft) {
  return (soft & 1) << 31 | ((soft >> 1) & 0xFF) << 23 | ((soft >> 9) & 0x7F) << 16 | (soft >> 16);
}
}  // namespace

std::string dumpFloats(const char* addressText, int count) {
  if (count <= 0) return {};
  std::vector<uint8_t> data(size_t(count) * 4);
  readMemory(parseAddressText(addressText), data.data(), uint32_t(data.size()));
  std::string out;
  char text[40];
  for (int i = 0; i < count; ++i) {
    uint32_t ieee = 0;
    for (int k = 3; k >= 0; --k) ieee = (ieee << 8) | data[size_t(i) * 4 + size_t(k)];
    SoftFloat value;
    float_from_single_bits(softSingleOf(ieee), &value);
    if (!out.empty()) out += ' ';
    out += float_to_text(&value, text);
  }
  return out;
}

// Each value is written as soon as it is converted, unlike in fillMemory, so a bad text leaves the
// values before it in memory.
void fillFloats(const char* addressText, const char* values, int count) {
  if (count <= 0 || !values) return;
  uint32_t address = parseAddressText(addressText);
  const char* p = values;
  for (int i = 0; i < count; ++i) {
    // A values text with fewer values than the count ends the fill early.
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    SoftFloat value;
    // The copy ends at the next blank, so the conversion sees one number and not the rest of the
    // list.
    const int status = float_from_text(std::string(p, std::strcspn(p, " ")).c_str(), &value);
    // Lost precision is accepted, as a decimal like 0.1 has no finite binary fraction; any other
    // status ends the fill.
    if (status != kFloatOk && status != kFloatPrecisionLost) break;
    uint32_t soft = 0;
    float_to_single_bits(&value, &soft);
    const uint32_t ieee = ieeeOf(soft);
    const uint8_t bytes[4] = {uint8_t(ieee), uint8_t(ieee >> 8), uint8_t(ieee >> 16), uint8_t(ieee >> 24)};
    writeMemory(address, bytes, 4);
    address = (address & 0xE0000000u) | ((address + 4) & 0x1FFFFFFFu);
    const char* space = std::strchr(p, ' ');
    p = space ? space + 1 : p + std::strlen(p);
  }
}

}  // namespace vexa
