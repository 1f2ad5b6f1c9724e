// The open text of the simulator driver.
//
// The host opens the simulator driver with a text of the form
// "<folder>|SimCore=<library>|SimUART=<model>|SimTimer=<model>": the folder
// that holds the simulator library, then keys in any order, separated by
// "|". A key's value runs from the "=" after the key to the next "|" or the
// end of the text; a key that is absent has an empty value. The driver reads
// the folder, SimCore and SimUART; the timer model is always Ttimer.
#pragma once
#include <string>

namespace velmora::simdriver {

struct SimOpenText {
  std::string folder;   // '\' read as '/'; empty: the installation's bin/
  std::string simCore;  // the simulator library's file name
  std::string simUart;  // the UART model's file name or model name
};

SimOpenText parseOpenText(const std::string& text);

// The value of a key in the fields after the folder (in the whole text when
// it holds no "|").
std::string openTextValue(const std::string& text, const std::string& key);

// The folder the simulator library is loaded from.
std::string simulatorFolder(const SimOpenText& openText);
// The library's file name: a Windows ".dll" name is read as ".so". Whether
// it is a plain file name is the loader's check.
std::string simulatorLibraryName(const SimOpenText& openText);
// The model name of a model's file name ("Tuart.so" and "Tuart.dll" are the
// model Tuart).
std::string modelNameOf(const std::string& fileName);

}  // namespace velmora::simdriver
