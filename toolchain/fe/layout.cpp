// Record layout: the byte offset of each member and, for bit-fields, the
// allocation unit and the first bit within it, by the rules the code
// generator lays records out with (Vexa.ini: every alignment 1, bit-fields
// in units of BitfieldSize bits, laid out the backward-compatible way).
#include "parser.h"

namespace velmora::fe {

namespace {

int64_t roundUp(int64_t a, int64_t b) { return b == 0 ? a : (a + b - 1) / b * b; }

}  // namespace

void Parser::completeRecord(Record* r) {
  const int64_t unitSize = cx_.options.bitfieldSize;
  if (r->isUnion) {
    int64_t size = 0;
    for (Field& f : r->fields) {
      f.offset = 0;
      f.bitOffset = 0;
      int64_t bits;
      if (f.bitWidth >= 0) {
        f.unitWidth = int32_t(unitSize);
        bits = unitSize;
      } else {
        f.unitWidth = 0;
        bits = int64_t(typeSize(f.type)) * 8;
      }
      if (bits > size) size = bits;
    }
    r->size = int32_t(roundUp(size, 8) / 8);
  } else {
    int64_t offset = 0;      // bits
    int64_t unit = 0;        // the current unit's size; 0: none
    int64_t unitStart = 0;
    auto close = [&]() {
      offset = roundUp(offset, unit);
      unit = 0;
      unitStart = offset;
    };
    for (Field& f : r->fields) {
      f.unitWidth = 0;
      f.bitOffset = 0;
      if (f.bitWidth < 0) {
        close();
        offset = roundUp(offset, 8);
        f.offset = int32_t(offset / 8);
        offset += int64_t(typeSize(f.type)) * 8;
        continue;
      }
      int64_t w = f.bitWidth;
      int64_t size = unitSize != 0 ? unitSize : int64_t(typeSize(f.type)) * 8;
      if (unit == 0) {
        unitStart = roundUp(offset, size);
      } else if (size != unit) {
        unitStart = roundUp(roundUp(offset, unit), size);
      }
      unit = size;
      if (offset < unitStart) offset = unitStart;
      if (w == 0 || unit < offset - unitStart + w) {
        unitStart = roundUp(offset, unit);
        offset = unitStart;
      }
      f.offset = int32_t(unitStart / 8);
      f.unitWidth = int32_t(unit);
      f.bitOffset = int32_t(offset - unitStart);
      offset += w;
    }
    close();
    r->size = int32_t(roundUp(offset, 8) / 8);
  }
  if (r->size == 0) r->size = 1;  // an empty record still takes a byte
  r->align = 1;
  r->complete = true;
  r->laidOut = true;
}

}  // namespace velmora::fe
