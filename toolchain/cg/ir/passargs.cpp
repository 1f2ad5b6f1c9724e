// Pass arguments and option lists: see passargs.h.
#include "passargs.h"

#include <cstdint>
#include <cstdlib>

namespace velmora::ir {

// Turns the text a pass is started with into words, option callbacks and file names.
// pass_arguments chooses between the environment and argv, and sends the environment text through
// split_env_args. The words keep their quotes, which strip_quotes can take off later, while
// cg_parse_options drops them from option values itself and reads its ids with scan_decimal. The
// functions share no state, and their results are copies that do not depend on the input text.
std::vector<std::string> split_env_args(std::string_view value) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  for (char c : value) {
    if (quoted) {
      word.push_back(c);
      if (c == '"') quoted = false;
    } else if (c == ' ' || c == '\t') {
      words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
      if (c == '"') quoted = true;
    }
  }
  // When every argument ends in a blank, nothing is left here, and pushing regardless would add an
  // empty last argument.
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> pass_arguments(int argc, char** argv) {
  if (const char* env = std::getenv("OSTRAARG")) return split_env_args(env);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::string strip_quotes(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '"') out.push_back(c);
  return out;
}

std::string temp_folder_path(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  size_t cut = name.find_last_of("/\\");
  // The colon counts only when there is no slash, so "a:b/c" is cut at the slash and leaves "c".
  if (cut == std::string_view::npos) cut = name.find(':');
  std::string path(folder);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.back() != '/') path.push_back('/');
  path.append(cut == std::string_view::npos ? name : name.substr(cut + 1));
  return path;
}

bool scan_decimal(std::string_view text, int& value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  uint32_t v = 0;
  // Unsigned arithmetic makes overflow well defined: 4294967297 wraps to 1.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10u + uint32_t(text[i] - '0');
  value = int(negative ? 0u - v : v);
  return true;
}

void cg_parse_options(std::string_view list, const std::function<void(int id, const std::string& value)>& handler) {
  size_t i = 0;
  while (i < list.size()) {
    size_t idEnd = list.find_first_of(":,", i);
    if (idEnd == std::string_view::npos) idEnd = list.size();
    std::string_view idText = list.substr(i, idEnd - i);
    i = idEnd;
    std::string value;
    if (i < list.size() && list[i] == ':') {
      ++i;
      while (i < list.size() && list[i] != ',') {
        // Quoted and plain stretches may alternate within one value: 5:"a,b"c calls the handler
        // with 5 and a,bc. An unclosed quote takes the rest of the list.
        if (list[i] == '"') {
          size_t close = list.find('"', i + 1);
          if (close == std::string_view::npos) close = list.size();
          value.append(list.substr(i + 1, close - i - 1));
          i = close < list.size() ? close + 1 : close;
        } else {
          value.push_back(list[i++]);
        }
      }
    }
    int id;
    if (scan_decimal(idText, id)) handler(id, value);
    if (i < list.size() && list[i] == ',') ++i;
    while (i < list.size() && list[i] == ' ') ++i;
  }
}

}  // namespace velmora::ir
