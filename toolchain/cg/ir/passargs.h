// How the compiler passes read their arguments.
//
// The driver starts each pass with its arguments in the environment variable
// OSTRAARG (the source or intermediate file, the output file, the warning
// count, the option list), each followed by one blank. The option list is a
// sequence of "id[:value]," items, the ids those of the driver's switch
// table. Every pass splits both the same way, through these two routines.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::ir {

// Splits an OSTRAARG value into words: a blank or a TAB ends a word, each
// on its own, so two in a row give an empty word; a double quote starts a
// stretch that runs to the next double quote (or the end) and belongs to the
// word, blanks and quotes included. A final word is kept when it is not empty.
std::vector<std::string> split_env_args(std::string_view value);

// The arguments of a pass: OSTRAARG's words when the variable is set (even
// to an empty value), else argv[1..argc-1].
std::vector<std::string> pass_arguments(int argc, char** argv);

// Removes every double-quote character.
std::string strip_quotes(std::string_view text);

// Parses an option list and calls handler(id, value) for each item, in
// order: a decimal id, then optionally ':' and a value up to the next ','
// (a double-quoted stretch is copied without its quotes and may hold
// commas), closed by ',' and any blanks after it; the last item needs no
// comma. An item whose id is not a number is skipped. Texts of any length.
void cg_parse_options(std::string_view list, const std::function<void(int id, const std::string& value)>& handler);

// Where a pass finds or puts an intermediate file when a temporary folder
// is set (TEMPATH): the folder, then the file part of the name (the text
// after its last slash or backslash, else after its first colon, else the
// whole name). Without a folder, the name itself.
std::string temp_folder_path(std::string_view folder, std::string_view name);

// The decimal number at the start of the text as "%d" reads it (leading
// blanks, an optional sign, digits, wrapping in 32 bits); false when there
// are no digits.
bool scan_decimal(std::string_view text, int& value);

}  // namespace velmora::ir
