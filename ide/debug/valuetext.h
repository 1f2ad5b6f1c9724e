// Tests on the shape of the print command's value texts, used by the
// editor's data tips and the locals list: a structure ("{ ..."), an array
// or indexed structure ("[0]" or "{["), a pointer ("@..." without "[" or
// "]"). Each works on a copy of its argument.
#pragma once
#include <string>

bool valueTextIsStruct(const std::string& text);
bool valueTextIsAggregate(const std::string& text);
bool valueTextIsPointer(const std::string& text);
