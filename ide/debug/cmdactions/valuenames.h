// The words by which command scripts name the values of a target, of its
// CPU's data and of a debug tool (frequency, cpu, cs0Enabled, commType).
//
// Each word is a value id of the model; the value's type (integer, hex,
// text, boolean, list) is the model's own answer for that id. Words compare
// ignoring letter case, whole words only.
#pragma once
#include <string>
#include <vector>

#include "model_values.h"

namespace velmora::cmdactions {

// The id and type of a value word; false (nothing written) for a word that
// names no value.
bool ValueIdFromName(const std::string& name, int& id, XCpuValueType& type);

// Every word with its id, the chip-select words expanded (for tests).
struct ValueName {
    std::string name;
    int id;
};
const std::vector<ValueName>& valueNames();

}  // namespace velmora::cmdactions
