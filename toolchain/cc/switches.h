// The compiler driver's switches: the table (switches.tab, turned into C++
// at build time), lookup by unique prefix, the switch lists that collect
// what each pass receives, the tokenizer of configuration lines, and the
// option strings that carry switches to the passes.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::cc {

enum SwitchFlags : uint8_t {
  SW_ARG_REQUIRED = 0x80,
  SW_ARG_ALLOWED = 0x40,
  SW_DRIVER = 0x10,
  SW_CODE_GEN = 0x08,
  SW_OPTIMIZER = 0x04,
  SW_FRONT_END = 0x02,
};

struct SwitchRow {
  const char* name;
  uint8_t flags;
  int32_t id;
  const char* opposite;  // name of the switch it cancels; "" for none
};

// Identifiers the driver itself refers to.
namespace sw {
enum : int32_t {
  INTSIZE = 5,
  LIST = 18,
  NOLIST = 19,
  ASM = 21,
  WATCH = 26,
  NOASM = 32,
  KEEPASM = 33,
  NOKEEPASM = 34,
  ASMSW = 35,
  NOCODE = 41,
  TIME = 42,
  NOTIME = 43,
  S68020 = 44,
  S68000 = 45,
  H8 = 47,
  DEBUG = 48,
  CDI = 49,
  FPLIB = 50,
  NOFPLIB = 51,
  MODEL = 52,
  RAM = 53,
  ROM = 54,
  OF = 55,
  LINK = 58,
  NOLINK = 59,
  MAP = 60,
  NOMAP = 61,
  STARTUP = 62,
  KEEPLNK = 63,
  LINKSW = 65,
  SWAP = 74,
  NOSWAP = 75,
  SHOWMEM = 78,
  S8051 = 82,
  HEXFILE = 83,
  XSTACK = 84,
  KEEPLST = 90,
  NOKEEPLST = 91,
  HSTONE = 93,
  C19 = 94,
  DEFINE = 106,
  DORVEL = 107,
  PELLA = 108,
  BRASK = 109,
  KIRRA = 110,
  QUILL = 111,
  TABLE = 115,
  CPU = 121,
  C24 = 126,
  NOVEXAFE = 149,
  NOVEXAOPT = 150,
  NOWATCH = 151,
  S738 = 165,
  NODEFINE = 167,
  TX0 = 189,
  QUIET = 198,
  NOQUIET = 199,
  VEXA = 201,
  KELB = 202,
  MORVA = 203,
  VERSION = 204,
  HELP = 205,
  KEEPIR1 = 206,
  KEEPIR2 = 207,
  SPAWN = 208,
  REDUCEOPT = 218,
  NOREDUCEOPT = 219,
};
}  // namespace sw

const std::vector<SwitchRow>& switch_table();
const SwitchRow* cc_switch_by_id(int32_t id);

struct SwitchLookup {
  enum Result { Found, Ambiguous, Unknown } result;
  const SwitchRow* row;
};
// Case-insensitive: an exact name wins; else the one row the name begins.
SwitchLookup cc_lookup_switch(std::string_view name);

struct SwitchNode {
  const SwitchRow* row;
  std::optional<std::string> value;  // absent when given without an argument
};
// A switch list; the front is the head, where new nodes go.
using SwitchList = std::vector<SwitchNode>;

// Adds a switch at the head: it first removes the switch's own earlier node
// and its opposite's (DEFINE removes nothing); a DEFINE value is split at
// blanks outside double quotes into one node per word, "X" becoming "X=0".
void cc_add_switch(const SwitchRow* row, const std::optional<std::string>& value, SwitchList& list);
// Adds every node of source, head first, to target (or target becomes
// source when it is empty).
void cc_merge_switches(SwitchList& target, const SwitchList& source);

// Raised for the driver's numbered failures: the text printed, then the
// run ends with the exit status.
struct CcError {
  std::string text;
  int status;
};

// The switches of one configuration line (file names are ignored). Throws
// CcError for an unknown or ambiguous switch and for a value without one.
SwitchList cc_tokenize_line(std::string_view line);

// The option string of a receiver (1, 2, 3 the passes, 4 the driver):
// "id[:value]," for every node of the list, from its head, whose row has
// the receiver's bit. A value holding blanks or commas is written in double
// quotes unless it holds one already. Throws CcError (status 1) for a value
// on a switch that takes none or a missing required one.
std::string cc_pass_options(const SwitchList& list, int receiver);
// Calls handler(id, value) for each item of an option string: the value
// runs to the next comma outside double quotes, which are removed.
void cc_apply_options(std::string_view text, const std::function<void(int32_t, const std::string&)>& handler);

// Splits a switch text as a command line is read: at blanks and tabs
// outside double quotes, which are removed.
std::vector<std::string> split_command_text(std::string_view text);
// The text of a switch that passes switches on to another program (-asmsw,
// -linksw): one pair of double quotes around the whole value is dropped and
// each \" inside it becomes ", so that a value written as
// -asmsw:"-include:\"a;b\" -list" hands on -include:"a;b" and -list.
std::string inner_switch_text(std::string_view value);

}  // namespace velmora::cc
