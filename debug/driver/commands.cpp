// Command scripts; see commands.h.
#include "commands.h"

#include "ini.h"
#include "link.h"
#include "settings.h"
#include "transferlog.h"

#include <algorithm>

namespace velmora::driver {

uint32_t lookupCommandScript(const std::string& name, std::string& templ) {
  logCommandName(name);
  // Read afresh at every lookup: an edited script file takes effect at once.
  formats::IniFile doc;
  doc.load(IniFile(commandScriptPath()).path());
  std::vector<std::string> keys;
  if (IniFile::getKeyNames(doc, name, keys) == 0) return kNoCommandScript;
  std::string text;
  for (const auto& key : keys) {
    std::string value;
    if (IniFile::getString(doc, name, key, "", value)) text += value;
  }
  if (text.empty()) return kNoCommandScript;
  for (auto& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  replaceAll(text, "%S", "%s");
  templ = std::move(text);
  return 0;
}

bool spliceBlocks(std::string& text, const std::vector<Block>& blocks) {
  struct Place {
    size_t at;
    const Block* block;
  };
  std::vector<Place> places;
  bool all = true;
  for (const auto& b : blocks) {
    size_t at = text.find(b.marker);
    if (at == std::string::npos) {
      all = false;
      continue;
    }
    places.push_back({at, &b});
  }
  // From the right, so earlier positions stay valid.
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.at > b.at; });
  for (const auto& p : places)
    text.replace(p.at, p.block->marker.size(), static_cast<const char*>(p.block->bytes), p.block->count);
  return all;
}

uint32_t writeBlockInChunks(const std::string& name, uint32_t usablePacketLength, uint32_t address, const uint8_t* data,
                            size_t count,
                            const std::function<uint32_t(const std::string&, const Chunk&, std::string&)>& formatChunk,
                            const std::function<uint32_t(const std::string&)>& checkReply) {
  if (!currentLink()) return kLinkNotOpen;
  std::string templ;
  if (uint32_t rc = lookupCommandScript(name, templ)) return rc;
  int64_t capacity = static_cast<int64_t>(usablePacketLength) - 27 - static_cast<int64_t>(templ.size());
  if (capacity <= 0) return kTemplateMismatch;
  Chunk chunk{address, 0, 0};
  while (chunk.offset < count) {
    chunk.length = std::min<size_t>(static_cast<size_t>(capacity), count - chunk.offset);
    std::string text;
    if (uint32_t rc = formatChunk(templ, chunk, text)) return rc;
    spliceBlock(text, "#B", data + chunk.offset, chunk.length);
    std::string reply;
    if (uint32_t rc = sendQuery(text, reply, 0)) return rc;
    if (uint32_t rc = checkReply(reply)) return rc;
    chunk.address += static_cast<uint32_t>(chunk.length);
    chunk.offset += chunk.length;
  }
  return 0;
}

namespace {

// Bytes of a register's value in SET_REG and GET_REG.
int setWidthOf(uint32_t id) {
  if (id <= 1 || id == 5 || id == 6 || (id >= 13 && id <= 18)) return 1;
  if (id == 12 || id == 20) return 2;
  if (id <= 21) return 3;
  return 0;
}

size_t getWidthOf(uint32_t id) {
  if ((id >= 2 && id <= 4) || (id >= 7 && id <= 11) || id > 18) return 4;
  if (id == 12) return 2;
  return 1;
}

uint32_t lookupNumbered(const char* name, uint32_t number, std::string& templ) {
  return lookupCommandScript(name + std::to_string(number), templ);
}

}  // namespace

uint32_t setRegisterScript(uint32_t id, uint32_t value) {
  if (!currentLink()) return kLinkNotOpen;
  std::string templ, text;
  if (uint32_t rc = lookupNumbered(cmd::kSetRegister, id, templ)) return rc;
  uint32_t upper = (value >> 16) & 0xFF, high = (value >> 8) & 0xFF, low = value & 0xFF;
  uint32_t rc = 0;
  switch (setWidthOf(id)) {
    case 1: rc = formatCommand(text, templ, low); break;
    case 2: rc = formatCommand(text, templ, high, low); break;
    case 3: rc = formatCommand(text, templ, upper, high, low); break;
    default: text = templ; break;
  }
  return rc ? rc : sendCommand(text, 0);
}

uint32_t getRegisterScript(uint32_t id, int32_t* value) {
  if (!currentLink()) return kLinkNotOpen;
  std::string templ, reply;
  if (uint32_t rc = lookupNumbered(cmd::kGetRegister, id, templ)) return rc;
  if (uint32_t rc = sendQuery(templ, reply, 0)) return rc;
  size_t width = getWidthOf(id);
  if (reply.size() < width) return kReplyLength;
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(reply[i])) << (8 * i);
  if (value) *value = static_cast<int32_t>(v);
  return 0;
}

uint32_t getAllRegistersScript(std::string& reply) {
  if (!currentLink()) return kLinkNotOpen;
  std::string templ;
  if (uint32_t rc = lookupCommandScript(cmd::kGetAllRegisters, templ)) return rc;
  return sendQuery(templ, reply, 0);
}

uint32_t setBreakpointScript(uint32_t address, uint32_t index) {
  if (!currentLink()) return kLinkNotOpen;
  std::string templ, text;
  if (uint32_t rc = lookupNumbered(cmd::kSetBreakpoint, index, templ)) return rc;
  if (uint32_t rc = formatCommand(text, templ, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF))
    return rc;
  return sendCommand(text, 0);
}

uint32_t clearBreakpointScript(uint32_t index) {
  if (!currentLink()) return kLinkNotOpen;
  std::string templ, text;
  if (uint32_t rc = lookupCommandScript(cmd::kClearBreakpoint, templ)) return rc;
  if (uint32_t rc = formatCommand(text, templ, index)) return rc;
  return sendCommand(text, 0);
}

uint32_t clearAllBreakpointsScript() {
  if (!currentLink()) return kLinkNotOpen;
  std::string templ;
  if (uint32_t rc = lookupCommandScript(cmd::kClearAllBreakpoints, templ)) return rc;
  return sendCommand(templ, 0);
}

}  // namespace velmora::driver
