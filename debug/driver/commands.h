// Command scripts: the debug hardware is driven by text commands whose texts
// the driver does not carry. Every operation names a command; its template
// is read from the command-script file that the host named at open (one
// INI section per command, the values of its keys joined in file order,
// capitalised), formatted with the operation's values, given its binary
// blocks at the "#B" markers and exchanged over the current link.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "errortext.h"
#include "utilities.h"

namespace velmora::driver {

// Names of the commands that the core's operations send.
namespace cmd {
inline constexpr const char* kGetRegister = "GET_REG";  // + register number
inline constexpr const char* kSetRegister = "SET_REG";  // + register number
inline constexpr const char* kGetAllRegisters = "GET_ALL_REGS";
inline constexpr const char* kSetBreakpoint = "BRKSET_ID";  // + breakpoint number
inline constexpr const char* kClearBreakpoint = "BRKCLR_ONE";
inline constexpr const char* kClearAllBreakpoints = "BRKCLR_ALL";
}  // namespace cmd

// The register that holds the program counter.
inline constexpr uint32_t kProgramCounter = 21;

// A template that its values do not fit, or a packet too small for a block.
inline constexpr uint32_t kTemplateMismatch = OB_COMMAND_FAILED;
// A reply that does not hold the bytes its command asks for.
inline constexpr uint32_t kReplyLength = 0xE0000006;

// The template of a command: 0, or kNoCommandScript when the file, the
// section or every value is missing. The name goes to the transfer log.
uint32_t lookupCommandScript(const std::string& name, std::string& templ);

// Formats a template; kTemplateMismatch when it does not fit its values.
template <class... Values>
uint32_t formatCommand(std::string& out, const std::string& templ, const Values&... values) {
  try {
    format(out, templ, values...);
    return 0;
  } catch (const XuException&) {
    return kTemplateMismatch;
  }
}

// A binary block for a marker of the template.
struct Block {
  std::string marker;  // "#B", "#B0", "#B1" or "#B2"
  const void* bytes;
  size_t count;
};
// Replaces the first occurrence of each marker in text by its block. Markers
// are found in the text as formatted, so bytes of a block never take the
// place of a later marker. False when a marker is missing (nothing replaced
// for it).
bool spliceBlocks(std::string& text, const std::vector<Block>& blocks);
inline bool spliceBlock(std::string& text, const std::string& marker, const void* bytes, size_t count) {
  return spliceBlocks(text, {Block{marker, bytes, count}});
}

// One piece of a chunked block write.
struct Chunk {
  uint32_t address;  // target address of the piece
  size_t offset;     // position of the piece in the data
  size_t length;
};
// Writes count bytes through the template of name, at most C bytes a packet
// where C = usablePacketLength - 27 - the template's length: each piece is
// formatted by formatChunk, gets its bytes at "#B", is exchanged as a query
// and its reply checked by checkReply. The first failure ends the write. A
// packet too small for any data fails with kTemplateMismatch, sending
// nothing.
uint32_t writeBlockInChunks(
    const std::string& name, uint32_t usablePacketLength, uint32_t address, const uint8_t* data, size_t count,
    const std::function<uint32_t(const std::string& templ, const Chunk&, std::string& out)>& formatChunk,
    const std::function<uint32_t(const std::string& reply)>& checkReply);

// The register and breakpoint commands. Each answers 0 or the link's,
// template's or reply's code, and 0xE0000002 when there is no link.
uint32_t setRegisterScript(uint32_t id, uint32_t value);
uint32_t getRegisterScript(uint32_t id, int32_t* value);
uint32_t getAllRegistersScript(std::string& reply);
uint32_t setBreakpointScript(uint32_t address, uint32_t index);
uint32_t clearBreakpointScript(uint32_t index);
uint32_t clearAllBreakpointsScript();

}  // namespace velmora::driver
