// A stand-in for the compiler passes and the swap program in the driver's
// tests. It is installed under the names vexafe, vexaopt, vexacg and swap;
// its name says which it plays. It appends how it was started to
// "passes.log" in the current folder, writes the output file a pass writes,
// and takes its orders from files in the current folder:
//   <name>.exit      its exit status (default 0)
//   <name>.hang      write its output and <name>.pid (its process id),
//                    print "started", then wait until its input closes
//   standin.src      the assembly text vexacg writes (default: a small module)
//   swap.status      the byte swap leaves in "ostrastat.$$$" (none: no file)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// OSTRAARG's words, quotes removed.
std::vector<std::string> words(const std::string& value) {
  std::vector<std::string> out;
  std::string w;
  bool quoted = false, any = false;
  for (char c : value) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) out.push_back(w);
      w.clear();
      any = false;
    } else {
      w.push_back(c);
      any = true;
    }
  }
  if (any) out.push_back(w);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string role = argv[0];
  role = role.substr(role.rfind('/') + 1);
  const char* env = std::getenv("OSTRAARG");
  std::string log = role + " argc=" + std::to_string(argc);
  for (int i = 1; i < argc; ++i) log += " [" + std::string(argv[i]) + "]";
  log += env ? " OSTRAARG=[" + std::string(env) + "]\n" : " OSTRAARG unset\n";
  std::ofstream(std::string("passes.log"), std::ios::app) << log;

  if (exists(role + ".hang")) {
    // What an interrupted pass leaves: its output begun.
    std::vector<std::string> args = words(env ? env : "");
    const size_t out = role == "vexafe" ? 2 : 1;
    if (role != "swap" && args.size() > out) write_text(args[out], "partial\n");
    write_text(role + ".pid", std::to_string(getpid()));
    std::printf("started\n");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
  }
  int status = exists(role + ".exit") ? std::atoi(read_text(role + ".exit").c_str()) : 0;

  if (role == "swap") {
    if (exists("swap.status")) {
      std::string byte(1, char(std::atoi(read_text("swap.status").c_str())));
      write_text("ostrastat.$$$", byte);
    }
    return status;
  }
  std::vector<std::string> args = words(env ? env : "");
  if (role == "vexafe" && args.size() > 2) write_text(args[2], "ir1 of " + args[0] + "\n");
  if (role == "vexaopt" && args.size() > 1) write_text(args[1], "ir2 from " + args[0] + "\n");
  if (role == "vexacg" && args.size() > 1)
    write_text(args[1], exists("standin.src") ? read_text("standin.src") : "        SEGMENT CODE\n_m:     .byte 1\n");
  return status;
}
