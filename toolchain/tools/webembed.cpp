// webembed: a file as a C array for the embedded web server; see webembed.h.
//
// The C file is written whole to a temporary file beside it and renamed into
// place, so a write that fails (a full disk) leaves no partial file and an
// older output as it was.
#include "webembed.h"

#include <algorithm>
#include <cctype>

#include "files.h"

namespace velmora::tools {

namespace {

std::string slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

std::optional<EmbedNames> embed_names(const std::string& input, const std::optional<std::string>& folder) {
  // The last '.' anywhere counts, also one in a folder name when the file
  // name itself has none.
  std::string path = slashes(input);
  auto dot = path.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  EmbedNames n;
  n.extension = path.substr(dot + 1);
  n.stem = path.substr(0, dot);
  auto cut = n.stem.rfind('/');
  std::string base = cut == std::string::npos ? n.stem : n.stem.substr(cut + 1);
  const std::string name = base + "_" + n.extension;
  n.identifier = name;
  // The identifier is C's: a character no identifier may hold (a blank, a
  // hyphen) becomes '_', and one that would begin with a digit gets '_'
  // in front. The file keeps the name the build expects.
  for (char& c : n.identifier)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) c = '_';
  if (std::isdigit(static_cast<unsigned char>(n.identifier[0]))) n.identifier.insert(0, 1, '_');
  n.output = folder ? slashes(*folder) + "/" + name + ".c" : n.stem + "_" + n.extension + ".c";
  return n;
}

std::string embed_source(const std::string& identifier, const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 5 + bytes.size() / 5 + 4 * identifier.size() + 256);
  text += "/* THIS IS AN AUTOMATICALLY GENERATED FILE */\n";
  text += "/* DO NOT EDIT - CHANGES MADE TO THIS FILE WILL BE LOST */\n";
  text += "#include <http.h>\n";
  text += "const unsigned char " + identifier + "_data[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 10 == 0) text += "\n\t";
    auto b = static_cast<unsigned char>(bytes[i]);
    text += "0x";
    text += kHex[b >> 4];
    text += kHex[b & 15];
    text += ',';
  }
  if (bytes.empty()) {
    // C has no array of no elements: one zero byte stands there, and the
    // page's size stays 0.
    text += "\n\t0x00,};\n";
    text += "const struct staticpage " + identifier + "={(unsigned char *)" + identifier + "_data,0};\n";
    return text;
  }
  text += "};\n";
  text += "const struct staticpage " + identifier + "={(unsigned char *)" + identifier + "_data,sizeof(" + identifier +
          "_data)};\n";
  return text;
}

int webembed_main(const std::vector<std::string>& args, std::ostream& messages) {
  const bool asked = args.size() == 1 && (args[0] == "--help" || args[0] == "-help" || args[0] == "-h" ||
                                          args[0] == "-?" || args[0] == "/?");
  if (asked || (args.size() != 1 && args.size() != 2)) {
    messages << "webembed <filename.ext>  or\n"
             << "webembed <output directory> <filename.ext>\n";
    // Asked for, the usage is the run's whole work (a file of such a name
    // is reached as ./--help).
    return asked ? 0 : kEmbedUsage;
  }
  const std::string input = slashes(args.back());
  std::optional<std::string> folder;
  if (args.size() == 2) folder = slashes(args[0]);

  std::string bytes;
  if (!platform::readFile(input, bytes)) {
    messages << "Unable to open " << input << "\n";
    return kEmbedNoInput;
  }
  messages << "Opened " << input << "\n";
  auto names = embed_names(input, folder);
  if (!names) {
    messages << "Can't find the '.' in " << input << "\n";
    return kEmbedNoDot;
  }
  // A folder that cannot be made shows when the file cannot be written.
  if (folder) platform::makeDirectories(*folder);
  if (!platform::writeFileAtomic(names->output, embed_source(names->identifier, bytes))) {
    messages << "Unable to open " << names->output << "\n";
    return kEmbedNoOutput;
  }
  messages << "Opening " << names->output << "\n";
  return kEmbedOk;
}

}  // namespace velmora::tools
