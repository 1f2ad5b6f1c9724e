// Image loaders; see loaders.h.
#include "loaders.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core.h"
#include "disasm.h"
#include "engine.h"
#include "hexrecords.h"
#include "ieee695.h"
#include "memory.h"
#include "registers.h"

namespace vexa {

namespace {

namespace vf = velmora::formats;
namespace ieee = velmora::formats::ieee695;

// A start address goes through its address text, as a host's would.
void applyStart(uint32_t value) {
  writeRegister(PC, parseAddressText(formatAddressText(value).c_str()));
  redirectToPC();
}

// ---------------------------------------------------------------------------
// IEEE 695 absolute.

struct Ieee695Reader {
  struct Stop {};  // ends the reader; the status holds why

  std::vector<uint8_t> file;
  size_t position = 0;
  uint32_t status = 0;
  uint32_t parts[8] = {};
  uint32_t bitsPerUnit = 8, unitsPerAddress = 1, byteOrder = 0;
  struct Section {
    uint8_t letter = 0;
    uint32_t width = 8;
  } sections[255];
  int current = -1;
  uint32_t spaceBits = 0, unitWidth = 8, loadAddress = 0, repeat = 1;

  [[noreturn]] void fail(uint32_t bit) {
    status |= bit;
    throw Stop{};
  }
  bool atEnd() const { return position >= file.size(); }
  uint8_t peek() {
    if (atEnd()) fail(kBadRecord);
    return file[position];
  }
  uint8_t byte() {
    const uint8_t b = peek();
    ++position;
    return b;
  }
  void expect(uint8_t b) {
    if (byte() != b) fail(kBadRecord);
  }
  // The bytes of an item: the end of the file ends the reader.
  bool next(uint32_t& b) {
    b = byte();
    return true;
  }

  // A number of any length keeps its low 32 bits.
  uint32_t number() {
    uint32_t v = 0;
    ieee::decodeNumber(
        byte(), [this](uint32_t& b) { return next(b); }, v, ieee::kAnyLength);
    return v;
  }

  void name() {
    uint32_t length = 0;
    if (ieee::decodeNameLength(
            byte(), [this](uint32_t& b) { return next(b); }, length) != ieee::Item::Ok)
      fail(kBadString);
    if (file.size() - position < length) fail(kBadRecord);
    position += length;
  }

  uint8_t sectionIndex() {
    const uint32_t index = number() & 0xFF;
    if (index >= 255) fail(kBadRecord);  // the table has entries 0 to 254
    return uint8_t(index);
  }

  void select(uint8_t index) {
    if (index == current) return;
    current = index;
    unitWidth = sections[index].width;
    spaceBits = 0;
    for (const MemorySpace& s : memorySpaces)
      if (s.letter == char(sections[index].letter)) spaceBits = s.spaceBits;
  }

  // The end of part i: the nearest offset of another part after it (0: the
  // part runs to the end of the file).
  size_t endOf(int i) const {
    size_t end = 0;
    for (uint32_t o : parts)
      if (o > parts[i] && (end == 0 || o < end)) end = o;
    return end;
  }
  bool partGoesOn(size_t end) const { return end ? position != end : !atEnd(); }

  void header() {
    expect(ieee::kMB);
    name();
    name();
    expect(ieee::kAD);
    bitsPerUnit = number();
    unitsPerAddress = number();
    if (!atEnd() && (peek() == ieee::letter('L') || peek() == ieee::letter('M')))
      byteOrder = byte() - ieee::letter('L');
    for (auto& s : sections) s.width = bitsPerUnit;
    unitWidth = bitsPerUnit;
    for (uint32_t i = 0; i < 8; ++i) {
      expect(ieee::kAS);
      expect(ieee::letter('W'));
      if (byte() != i) fail(kBadRecord);
      parts[i] = number();
    }
  }

  void sectionPart() {
    if (parts[2] == 0) {
      status |= kNoSections;
      return;
    }
    position = parts[2];
    for (const size_t end = endOf(2); partGoesOn(end);) {
      expect(ieee::kST);
      const uint8_t index = sectionIndex();
      expect(ieee::letter('A'));
      expect(ieee::letter('S'));
      const uint8_t kind = byte();
      if (kind != ieee::letter('P') && kind != ieee::letter('R')) fail(kBadRecord);
      name();
      number();
      number();
      sections[index].letter = uint8_t(number());
      expect(ieee::kAS);  // ASL
      expect(ieee::letter('L'));
      if (sectionIndex() != index) fail(kBadRecord);
      number();
      expect(ieee::kAS);  // ASF
      expect(ieee::letter('F'));
      if (sectionIndex() != index) fail(kBadRecord);
      const int16_t h = int16_t(number());
      if (h > 0) sections[index].width = bitsPerUnit / uint32_t(h);
      if (h < 0) sections[index].width = uint32_t(-h) * bitsPerUnit;
    }
  }

  void environmentPart() {
    if (parts[1] == 0) return;
    position = parts[1];
    for (const size_t end = endOf(1); partGoesOn(end);) {
      const uint8_t code = byte();
      if (code == ieee::kAS) {
        expect(ieee::letter('N'));  // ASN
        number();
        number();
      } else if (code == ieee::kCS) {
        number();
        expect(ieee::kCR);
      } else if (code == ieee::kNN) {
        number();
        name();
      } else if (code == ieee::kAT) {  // ATN
        expect(ieee::letter('N'));
        number();
        number();
        switch (number()) {
          case 50:
            for (int k = 0; k < 5 && !atEnd() && !ieee::isRecordCode(peek()); ++k) {
              if (k == 0) number();
              number();
            }
            break;
          case 51:
          case 55: name(); break;
          case 52:
          case 53:
          case 56: number(); break;
          case 54:
            number();
            number();
            number();
            if (!atEnd() && !ieee::isNumberStart(peek())) name();
            break;
          default: break;
        }
      } else {
        fail(kBadRecord);
      }
    }
  }

  void dataPart() {
    if (parts[5] == 0) {
      status |= kNoData;
      return;
    }
    position = parts[5];
    loadAddress = 0;
    repeat = 1;
    for (const size_t end = endOf(5); partGoesOn(end);) {
      const uint8_t code = byte();
      if (code == ieee::kAS) {
        expect(ieee::letter('P'));  // ASP
        const uint8_t index = sectionIndex();
        loadAddress = number();
        select(index);
      } else if (code == ieee::kSB) {
        select(sectionIndex());
      } else if (code == ieee::kLD) {
        const uint32_t units = number();
        // The memory holds bytes: a unit of a whole number of bytes is
        // written as those bytes, one address each; a unit of part of a
        // byte (an ASF ratio above the bits per unit gives width 0) has no
        // place in it and the record is bad.
        if (unitWidth == 0 || unitWidth % 8 != 0) fail(kBadRecord);
        const uint64_t bytes = uint64_t(units) * (unitWidth / 8);
        if (bytes >= 128) fail(kLoadOverflow);
        if (file.size() - position < bytes) fail(kBadRecord);
        const uint8_t* data = file.data() + position;
        position += size_t(bytes);
        // A repeat that would run past the end of the space is a bad
        // record, not a write that wraps around it over and over.
        const MemorySpace& space = spaceOfAddress(spaceBits);
        if (uint64_t(loadAddress & space.addressMask) + bytes * repeat > uint64_t(space.highest) + 1) fail(kBadRecord);
        for (uint32_t r = 0; r < repeat; ++r) {
          writeMemory(spaceBits | loadAddress, data, uint32_t(bytes));
          loadAddress += uint32_t(bytes);
        }
        repeat = 1;
      } else if (code == ieee::kRE) {
        repeat = number();
      } else if (code == ieee::kCS) {
        number();
        expect(ieee::kCR);
      } else {
        fail(kBadRecord);
      }
    }
  }

  bool trailerPart(uint32_t& start) {
    if (parts[6] == 0) {
      status |= kNoTrailer;
      return false;
    }
    position = parts[6];
    expect(ieee::kAS);  // ASG
    expect(ieee::letter('G'));
    if (peek() == ieee::kOpenUnchecked) {
      byte();
      start = number();
      if (peek() != ieee::kCloseUnchecked) select(sectionIndex());
      expect(ieee::kCloseUnchecked);
    } else {
      start = number();
      if (!atEnd() && !ieee::isRecordCode(peek())) select(sectionIndex());
    }
    return true;
  }
};

constexpr uint32_t kErrorBits = kBadRecord | kBadFileName | kBadString | kNameMemory | kLoadOverflow;

const char* ieeeMessage(uint32_t status) {
  const struct {
    uint32_t bit;
    const char* text;
  } messages[] = {
      {kBadRecord, "Bad record encountered in file \"%s\""},
      {kBadFileName, "Bad or missing filename \"%s\""},
      {kBadString, "Bad string encountered in file \"%s\""},
      {kNameMemory, "OMF695 load is out of memory processing file \"%s\""},
      {kLoadOverflow, "Buffer overflow while processing file \"%s\""},
  };
  for (const auto& m : messages)
    if (status & m.bit) return m.text;
  return nullptr;
}

// ---------------------------------------------------------------------------
// S-records and Intel hex: text lines of hexadecimal fields.

// Lines of a text file, read whole, without their line ends. False at the
// end of the file; `failed` tells a read error from the end.
bool nextLine(std::FILE* file, std::string& line, bool& failed) {
  line.clear();
  int c;
  while ((c = std::fgetc(file)) != EOF && c != '\n') line += char(c);
  if (c == EOF && line.empty()) {
    failed = std::ferror(file) != 0;
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Runs `record` over the lines of a text image until it returns false or
// the file ends; a file that does not open, or a read error, is reported.
template <class Record>
void readTextImage(const char* path, Record record) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) {
    logMessage(kMessageError, "Can't open file %s!", path);
    return;
  }
  std::string line;
  bool failed = false;
  while (nextLine(file, line, failed) && record(line)) {
  }
  if (failed) logMessage(kMessageError, "Can't open file %s!", path);
  std::fclose(file);
}

// The loader's lines: the fields their count asks for (what follows them,
// trailing blanks say, is not read, as in the IDE's readers), made digit by
// digit, and no S5 count records.
constexpr const vf::HexRecordForm& kForm = vf::kSimulatorLoaderForm;

void readSRecords(const char* path) {
  vf::HexRecord record;
  readTextImage(path, [&record](const std::string& line) {
    if (!vf::decodeSRecordLine(line, kForm, record)) {
      logMessage(kMessageError, "File contains invalid S-records");
      return false;
    }
    if (!record.checksumOk()) {
      logMessage(kMessageError, "Checksum error: %02x vs. %02x", record.recorded, record.computed);
      return false;
    }
    const char type = record.type[0];
    if (type == '1' || type == '2' || type == '3')
      writeMemory(record.address, record.data.data(), uint32_t(record.data.size()));
    else if (type != '0') applyStart(record.address);
    return true;
  });
}

void readIntelHex(const char* path) {
  uint32_t base = 0;
  vf::HexRecord record;
  readTextImage(path, [&base, &record](const std::string& line) {
    if (!vf::decodeIntelHexLine(line, kForm, record)) {
      logMessage(kMessageError, "File contains invalid hex records");
      return false;
    }
    if (!record.checksumOk()) {
      logMessage(kMessageError, "Checksum error: %02x vs. %02x", record.recorded, record.computed);
      return false;
    }
    const uint32_t count = record.count, address = record.address;
    const std::string_view type = record.type;
    const std::vector<uint8_t>& data = record.data;
    auto word = [&](size_t at) { return count > at + 1 ? uint32_t(data[at]) << 8 | data[at + 1] : 0; };
    if (type == "00") {
      writeMemory(base + address, data.data(), count);
    } else if (type == "02") {
      base = word(0) * 16;
    } else if (type == "04") {
      base = word(0) * 65536;
    } else if (type == "05") {
      applyStart(word(0) << 16 | word(2));
    } else if (type == "03") {
      applyStart(word(0) * 16 + word(2));  // CS x 16 + IP
    } else if (type == "01") {
      return false;
    }
    return true;
  });
}

}  // namespace

uint32_t readIeee695Absolute(const char* path, uint32_t& start, bool& haveStart) {
  Ieee695Reader r;
  haveStart = false;
  std::FILE* file = path && *path ? std::fopen(path, "rb") : nullptr;
  if (!file) return kBadFileName;
  uint8_t chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) r.file.insert(r.file.end(), chunk, chunk + n);
  std::fclose(file);
  try {
    r.header();
    r.sectionPart();
    r.environmentPart();
    r.dataPart();
    haveStart = r.trailerPart(start);
  } catch (const Ieee695Reader::Stop&) {
  }
  return r.status;
}

void uploadImage(const char* path, uint32_t kind) {
  const char* name = path ? path : "";
  if (kind == 0) {
    logMessage(kMessageInfo, "Loading S-Record file \"%s\"\r", name);
    readSRecords(name);
  } else if (kind == 1) {
    logMessage(kMessageInfo, "Loading Intel Hex-Record file \"%s\"\r", name);
    readIntelHex(name);
  } else {
    logMessage(kMessageInfo, "Loading IEEE-695 Absolute file \"%s\"\r", name);
    uint32_t start = 0;
    bool haveStart = false;
    const uint32_t status = readIeee695Absolute(name, start, haveStart);
    if (const char* message = ieeeMessage(status & kErrorBits)) logMessage(kMessageError, message, name);
    if (haveStart) applyStart(start);
  }
}

}  // namespace vexa
