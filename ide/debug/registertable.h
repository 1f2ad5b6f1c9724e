// The register table: the project CPU's registers by the numbers the debug
// information names them with.
//
// A register variable in the debug information carries a register number,
// while the command language and the register display name registers by
// text. The table maps the upper-case names of the CPU's registers to their
// numbers: the CPU data's address of each register, overridden by the
// installation's "beregs.ini" (section "registers", one key per register
// name, case ignored), which holds the numbers the code generator writes.
// It is rebuilt at every load of debug information and does not follow
// later changes of the project's CPU.
//
// Beside it: whether a word names a register group of the CPU, and how many
// bits one address unit of the space named in an address text holds.
#pragma once
#include <cstdint>
#include <string>

struct DebugRegister {
    std::string name;  // upper case
    int32_t number = 0;
    uint32_t size = 4;
    uint16_t shortSize = 4;
};

// Empties the table and fills it for the active project's CPU.
void rebuildRegisterTable();
void clearRegisterTable();
std::size_t registerTableSize();

// Upper-cases a copy of the name and looks it up; false with no output.
bool findDebugRegister(const std::string& name, const DebugRegister** record);
// Exact look-up of an upper-case name.
const DebugRegister* findDebugRegisterByName(const std::string& name);
// The first record in name order with the number; the output null and
// false when none.
bool findDebugRegisterByNumber(int32_t number, const DebugRegister** record);

// True when the active project's CPU has a register group of that name
// (case ignored).
bool isRegisterGroupName(const std::string& name);
// Bits per address unit of the space the address text's prefix names (or
// of the first space whose mask has 0 in its low four bits); 8 after a
// message when that cannot be found.
uint32_t getAddressMauSize(const std::string& addressText);
