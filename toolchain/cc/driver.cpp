// The compiler driver: see driver.h.
#include "driver.h"

#include <glob.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "files.h"
#include "folders.h"
#include "printf.h"
#include "process.h"
#include "xuxml.h"

namespace velmora::cc {

namespace {

const char* const kReduceOpt =
    "-NOGLOBALOPT -NOGLOBALCSE -NOGLOBALFOLD -NOGLOBALCOPY -NOLOOPOPT -NOLOCALOPT -NOLOCALCSE -NOLOCALFOLD "
    "-NOLOCALCOPY -OPTSIZE ";
// The name is relative, so the file lies in the current folder. cc_spawn reads and removes it
// after a swap run, and cc_finish removes what is left.
const char* const kStatusFile = "ostrastat.$$$";
// The values index passMs and the list of names printed by cc_finish, so the order must be the
// same in both.
enum Step { kFrontEnd = 0, kOptimizer = 1, kCodeGen = 2, kAssembler = 3 };

// Quotes inside the text are dropped first, so text that is already quoted still ends up with a
// single pair.
std::string quoted(const std::string& text) {
  std::string t;
  for (char c : text)
    if (c != '"') t.push_back(c);
  return "\"" + t + "\"";
}

std::string lower(std::string s) {
  // The cast matters for bytes above 127: a negative char is outside the range tolower accepts.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The folder part of a path (with its '/'), its name, and the name's extension.
struct PathParts {
  std::string folder, stem, extension;
};
// "sub/v.tar.c" gives "sub/", "v.tar" and ".c". A dot at the start of the name begins no
// extension, so ".c" is all stem.
PathParts split_path(const std::string& path) {
  PathParts p;
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  p.folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    p.stem = name;
  } else {
    p.stem = name.substr(0, dot);
    p.extension = name.substr(dot);
  }
  return p;
}

// Adds up the counts, but a -1 sticks: 2 and then 3 make 5, while -1 followed by 4 stays -1. Later
// successes therefore can't hide a failure.
void combine(int& status, int result) {
  if (result == -1) status = -1;
  else if (status != -1) status += result;
}

// What starting a program came to.
struct Spawned {
  bool started = false;
  int error = 0;    // why it did not start
  int result = -1;  // its exit status; -1 for 255, a signal or no start
};

}  // namespace

// The library folder ends in '/' and the other two don't. The code that joins file names to them
// depends on this difference.
CcContext::CcContext(std::ostream& output) : out(output) {
  std::string install = platform::installDir();
  configDir = install + "/config";
  programDir = install + "/bin";
  libraryDir = install + "/lib/std/";
}

void cc_usage(std::ostream& out) {
  out << "General:\n"
      << "-charsize:<n>   -shortsize:<n>    -intsize:<n>  -longsize:<n>   -floatsize:<n>\n"
      << "-doublesize:<n> -bitfieldsize:<n> -[no]asm      -cpu:<cpu>    \n"
      << "-maxerrs:<n>    -strtabsz:<n>     -[no]stkck    -stdinc:\"path\"  -usrinc:\"path\"\n"
      << "-asmsw:\"sw\"   -novexafe             -novexaopt         -nocode         -[no]debug\n"
      << "-[no]fplib      -model:<model>    -[no]link     -[no]keeplnk    -[no]strict\n"
      << "-[no]quiet      -version          -[no]warnskip -[no]warn\n"
      << "-help           -define:<def>     -const:<ram|rom>\n"
      << "\nC Listing:\n"
      << "-[no]list       -[no]listinc\n"
      << "\nAssembler Listing:\n"
      << "-[no]keepasm    -[no]keeplst      -[no]intsrc\n"
      << "\nOptimizations:\n"
      << "-noopt          -optsize        -optspeed       -[no]alias      -[no]globalopt\n"
      << "-[no]loopopt    -[no]intrinsics -[no]promote    -[no]localopt   -[no]localcse\n"
      << "-[no]localfold  -[no]localcopy  -[no]peephole   -[no]globalcse  -[no]globalfold\n"
      << "-[no]globalcopy -[no]jmpopt     -[no]fastcall   -[no]globaldead -[no]regvar\n"
      << "-[no]sdiopt     -[no]reduceopt\n";
}

// --- the driver's switch actions

void cc_switch(CcContext& cx, int32_t id, const std::string& value) {
  // Called for switches from the configuration files as well as from the command line, so for a
  // plain setting the latest call wins. An id without a case leaves the driver's settings alone.
  CcSettings& s = cx.s;
  switch (id) {
    case sw::HELP:
      cc_usage(cx.out);
      // Tells cc_main that a run without files still had a purpose, so it isn't reported as "No
      // file given".
      cx.answered = true;
      return;
    case sw::VERSION:
      cx.out << kProduct << " Version " << kVersion << "\n";
      cx.answered = true;
      return;
    // The flag means that no banner is due. file_argument sets the same flag after printing, which
    // keeps the banner to one per run.
    case sw::QUIET: s.banner = true; return;
    case sw::NOQUIET: s.banner = false; return;
    // Debugging also asks for the map, so the link file gets no NOMAP. A -NOMAP that comes later
    // clears the map alone.
    case sw::DEBUG: s.debug = s.map = true; return;
    case sw::CDI:
    case sw::NOCODE: s.nocode = true; return;
    case sw::ASM: s.assemble = true; return;
    case sw::NOASM: s.assemble = false; return;
    case sw::WATCH: s.watch = true; return;
    case sw::NOWATCH: s.watch = false; return;
    case sw::KEEPASM: s.keepAsm = true; return;
    case sw::NOKEEPASM: s.keepAsm = false; return;
    case sw::KEEPLST: s.keepLst = true; return;
    case sw::NOKEEPLST: s.keepLst = false; return;
    case sw::TIME: s.time = true; return;
    case sw::NOTIME: s.time = false; return;
    case sw::LINK: s.link = true; return;
    case sw::NOLINK: s.link = false; return;
    case sw::MAP: s.map = true; return;
    case sw::NOMAP: s.map = false; return;
    case sw::FPLIB: s.fplib = true; return;
    case sw::NOFPLIB: s.fplib = false; return;
    case sw::REDUCEOPT: s.reduceOpt = true; return;
    case sw::NOREDUCEOPT: s.reduceOpt = false; return;
    case sw::KEEPLNK: s.keepLnk = true; return;
    case sw::KEEPIR1: s.keepIr1 = true; return;
    case sw::KEEPIR2: s.keepIr2 = true; return;
    case sw::SPAWN: s.spawnTrace = true; return;
    case sw::SWAP: s.swap = true; return;
    case sw::SHOWMEM: s.showMem = true; return;
    case sw::NOVEXAFE: s.runPass1 = false; return;
    case sw::NOVEXAOPT: s.runPass2 = false; return;
    case sw::S68000: s.cpu = 0; return;
    case sw::S68020: s.cpu = 1; return;
    case sw::H8: s.cpu = 2; return;
    case sw::S8051: s.cpu = 3; return;
    case sw::HSTONE: s.cpu = 4; return;
    case sw::C19: s.cpu = 5; return;
    case sw::DORVEL: s.cpu = 6; return;
    case sw::PELLA: s.cpu = 7; return;
    case sw::QUILL: s.cpu = 8; return;
    case sw::KIRRA: s.cpu = 9; return;
    case sw::BRASK: s.cpu = 10; return;
    case sw::C24: s.cpu = 12; return;
    case sw::S738: s.cpu = 14; return;
    case sw::TX0: s.cpu = 16; return;
    case sw::VEXA: s.cpu = 17; return;
    case sw::KELB: s.cpu = 18; return;
    case sw::MORVA: s.cpu = 19; return;
    case sw::ASMSW: s.asmSwitches = inner_switch_text(value); return;
    case sw::LINKSW: s.linkSwitches = inner_switch_text(value); return;
    case sw::HEXFILE: {
      std::string v = value;
      if (!v.empty() && v[0] == '"') v.erase(0, 1);
      // The text ends at the closing quote, if there is one: "out.hex" in quotes becomes out.hex.
      // Without a quote, find returns npos and substr keeps the whole value.
      s.outputName = v.substr(0, v.find('"'));
      return;
    }
    case sw::STARTUP:
      // An empty value goes back to the library's own startup.obj, which cc_link_head uses when no
      // start-up is set.
      if (value.empty()) s.startup.reset();
      else s.startup = value;
      return;
    case sw::OF: s.linkFormat = value; return;
    case sw::ROM:
      s.romRange = value.substr(0, value.find('"'));
      // A range given by the user outranks the memory of the named CPU: cc_link_commands then
      // doesn't look the CPU's memory up.
      s.rangesGiven = true;
      return;
    // The end of the RAM range is the top of the linked memory, where the
    // stack starts: a program whose code and stack do not fit the default
    // 64 KB gets room with it.
    case sw::RAM:
      s.ramRange = value.substr(0, value.find('"'));
      s.rangesGiven = true;
      return;
    case sw::CPU: {
      static const char* const known[] = {"Vexa", "VexaN44", "VexaP71", "VexaP53", "VexaR26", "VexaR17", "VexaR35"};
      // Letter case is ignored in the comparison, but the table's spelling is what is stored,
      // because the name later forms a file name and an assembler switch: "vexan44" is kept as
      // "VexaN44".
      for (const char* k : known)
        if (upper(k) == upper(value)) {
          s.cpuName = k;
          return;
        }
      throw CcError{"CC: Unsupported CPU \"" + value + "\"\n", 1};
    }
    case sw::MODEL:
      // The empty test must come first: value[0] of an empty string is the null character, and
      // strchr finds that in every string, so an empty model would be accepted. The driver just
      // checks the letter and stores nothing.
      if (value.empty() || !std::strchr("SCMLTH", std::toupper(static_cast<unsigned char>(value[0]))))
        throw CcError{"CC: Illegal argument to \"-MODEL\" switch\n", 1};
      return;
    case sw::TABLE:
      if (value.empty() || !std::strchr("LH", std::toupper(static_cast<unsigned char>(value[0]))))
        throw CcError{"CC: Illegal argument to \"-TABLE\" switch\n", 1};
      return;
    case sw::XSTACK:
      // Checks the first character only, and keeps no value in the driver's settings.
      if (value.empty() || !std::isxdigit(static_cast<unsigned char>(value[0])))
        throw CcError{"CC: Illegal argument to \"/XSTACK\" switch\n", 1};
      return;
    default: return;
  }
}

// --- configuration files

namespace {

void read_config_file(const std::string& path, SwitchList& list) {
  std::ifstream in(path, std::ios::binary);
  // A configuration file is optional in both places it is looked for, so one that can't be opened
  // adds nothing and gives no message.
  if (!in) return;
  std::string line;
  while (std::getline(in, line)) {
    // getline removes the line feed but not a carriage return, which would otherwise stay attached
    // to the last switch of a line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    cc_merge_switches(list, cc_tokenize_line(line));
  }
}

void apply_driver_switches(CcContext& cx, const SwitchList& list) {
  // The number selects whose switches are picked: 1 to 3 are the front end, optimizer and code
  // generator, and 4 is the driver itself.
  cc_apply_options(cc_pass_options(list, 4), [&](int32_t id, const std::string& v) { cc_switch(cx, id, v); });
}

}  // namespace

void cc_read_config(CcContext& cx, bool forced) {
  // The switches gathered so far are set aside, so that just those read from the files are applied
  // to the driver below. Applying the old ones again could undo settings made since.
  SwitchList saved = std::move(cx.config);
  cx.config.clear();
  const char* name = forced ? "vexacc.fix" : "vexacc.con";
  // The program folder's file is read before the one in the current folder, and both are merged
  // into the same list.
  read_config_file(cx.programDir + "/" + name, cx.config);
  read_config_file(name, cx.config);
  apply_driver_switches(cx, cx.config);
  if (!saved.empty()) {
    // What was read is merged onto the earlier switches, not the other way round. With "forced"
    // the file thus comes after the command line's switches.
    cc_merge_switches(saved, cx.config);
    cx.config = std::move(saved);
  }
}

// --- starting programs

namespace {

void check_interrupt(CcContext& cx) {
  // Leaving by an exception lets PassFiles and Unsettled remove partial files on the way out.
  // cc_main catches it and returns 255.
  if (cx.interrupted && *cx.interrupted) throw CcError{"\n\nCompilation Aborted\n", 255};
}

enum class Mode { Environment, Arguments };

// Runs a program from the program folder and waits for it. The compiler passes get their arguments
// as one text in OSTRAARG, the assembler and linker as ordinary arguments. A swap run starts the
// swap program instead, with the real program and its arguments behind it, whichever mode was
// asked for.
Spawned cc_spawn(CcContext& cx, const std::string& program, const std::vector<std::string>& args, Mode mode) {
  check_interrupt(cx);
  std::string path = cx.programDir + "/" + program;
  platform::SpawnOptions o;
  o.input = o.output = o.errors = platform::SpawnOptions::Stream::Inherit;
  o.ownGroup = false;
  if (cx.s.swap) {
    o.argv = {cx.programDir + "/swap", path};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
  } else if (mode == Mode::Environment) {
    std::string value;
    for (const std::string& a : args) value += a + " ";
    o.argv = {path};
    o.environment = {"OSTRAARG=" + value};
  } else {
    o.argv = {path};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
  }
  // The child writes to the same streams, so text still buffered here would otherwise appear after
  // the child's.
  cx.out.flush();
  std::fflush(stdout);
  Spawned r;
  platform::ChildProcess child;
  // Cleared so that an older error isn't reported as the reason. If the start fails without
  // setting errno, ENOENT stands in.
  errno = 0;
  if (!child.start(o)) {
    r.error = errno ? errno : ENOENT;
    return r;
  }
  r.started = true;
  // Waiting in short turns lets the loop notice an interruption while the child runs. After the
  // kill, a last wait collects the child.
  while (!child.wait(100)) {
    if (cx.interrupted && *cx.interrupted) {
      child.kill();
      child.wait();
    }
  }
  // The child may have ended by itself during an interruption, and its result must not be taken as
  // a finished step.
  check_interrupt(cx);
  const platform::ExitStatus& st = child.status();
  // Exit code 255 is the programs' way to say failure and becomes -1, as does an end by signal.
  // Other codes are kept, since a pass may return a count.
  r.result = st.exited && st.code != 255 ? st.code : -1;
  if (cx.s.swap) {
    // The swap program leaves the run's status in a file; without one its
    // own exit status stands.
    std::string text;
    if (platform::readFile(kStatusFile, text)) {
      // The status is the value of the first byte, not a printed digit: a byte of 2 means 2. An
      // empty file or a byte of 255 counts as failure.
      r.result = text.empty() || uint8_t(text[0]) == 255 ? -1 : uint8_t(text[0]);
      platform::removeFile(kStatusFile);
    }
  }
  return r;
}

double elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// A pass: its result (-1 failed), with the step's time noted.
int run_pass(CcContext& cx, Step step, const char* program, const std::vector<std::string>& args) {
  auto t0 = std::chrono::steady_clock::now();
  Spawned r = cc_spawn(cx, program, args, Mode::Environment);
  cx.passMs[step] = elapsed_ms(t0);
  if (!r.started) {
    // The number shown is the system's error code, because the program never ran and has no exit
    // status.
    cx.out << "\nCC: Cannot spawn " << cx.programDir << "/" << program << ". status:" << r.error << "\n";
    return -1;
  }
  return r.result;
}

void trace_spawn(CcContext& cx, const char* label, const std::string& program, const std::vector<std::string>& args) {
  if (!cx.s.spawnTrace) return;
  cx.out << "----- " << label << ":\n" << cx.programDir << "/" << program;
  for (const std::string& a : args) cx.out << " " << a;
  cx.out << "\n";
}

// The intermediate files of one C source, named once their pass starts
// writing them. Whichever way the source's steps end (done, failed or
// interrupted) each is removed unless it is complete and the user keeps
// it: no partial .ir1, .ir2 or .src stays behind.
struct PassFiles {
  // A name stays empty until its pass is about to run, and an empty name means there is nothing to
  // remove. A keep flag is set after the pass has succeeded, so a partial file goes even if the
  // user asked to keep it.
  std::string ir1, ir2, src;
  bool keepIr1 = false, keepIr2 = false, keepSrc = false;
  PassFiles() = default;
  // A copy would remove the same files a second time, and too early if it went out of scope first.
  PassFiles(const PassFiles&) = delete;
  PassFiles& operator=(const PassFiles&) = delete;
  ~PassFiles() {
    if (!ir1.empty() && !keepIr1) platform::removeFile(ir1);
    if (!ir2.empty() && !keepIr2) platform::removeFile(ir2);
    if (!src.empty() && !keepSrc) platform::removeFile(src);
  }
};

// A file a step writes that is removed when the step is interrupted (the
// driver leaves by an exception) before it was settled.
struct Unsettled {
  // An empty path means there is nothing to guard. cc_link uses that when the command file is to
  // stay.
  std::string path;
  bool settled = false;
  explicit Unsettled(std::string p) : path(std::move(p)) {}
  Unsettled(const Unsettled&) = delete;
  Unsettled& operator=(const Unsettled&) = delete;
  ~Unsettled() {
    if (!settled && !path.empty()) platform::removeFile(path);
  }
};

// The three passes on one C source; 0 (or the second pass's count when no
// code is made) or -1.
int cc_run_passes(CcContext& cx, const std::string& path, const std::string& base, PassFiles& made) {
  cx.out << path << "\n";
  cx.out.flush();
  // The base has no folder, so intermediate files go to the current folder even for a source
  // elsewhere. The quotes hold a name with blanks together once the arguments are joined into one
  // text.
  const std::string ir1 = quoted(base + ".ir1"), ir2 = quoted(base + ".ir2");
  // When the optimizer is switched off, the code generator reads the front end's file directly.
  std::string input = ir1;
  // Each pass's result is handed to the next pass that runs. It is 0 if the front end is skipped.
  int last = 0;
  if (cx.s.runPass1) {
    if (cx.s.watch) cx.out << "Front-End\n";
    std::vector<std::string> args = {quoted(path), quoted(base + ".lis"), ir1, cc_pass_options(cx.config, 1)};
    trace_spawn(cx, "VEXAFE_WAIT", "vexafe", args);
    // Set before the pass starts, because an interruption throws out of run_pass. If the front end
    // is skipped the name stays empty, so an existing .ir1 used as input isn't removed.
    made.ir1 = base + ".ir1";
    last = run_pass(cx, kFrontEnd, "vexafe", args);
    if (last == -1) return -1;
    made.keepIr1 = cx.s.keepIr1;
  }
  if (cx.s.runPass2) {
    if (cx.s.watch) cx.out << "Optimizer\n";
    std::vector<std::string> args = {ir1, ir2, std::to_string(last), cc_pass_options(cx.config, 2)};
    trace_spawn(cx, "VEXAOPT_WAIT", "vexaopt", args);
    made.ir2 = base + ".ir2";
    last = run_pass(cx, kOptimizer, "vexaopt", args);
    if (last == -1) return -1;
    // Reached only when the pass didn't fail; until then the flag is false and the file is
    // removed.
    made.keepIr2 = cx.s.keepIr2;
    input = ir2;
  }
  // Without code generation the last count is the result, and the CPU check below isn't reached.
  if (cx.s.nocode) return last;
  if (cx.s.watch) cx.out << "Code Generator\n";
  // The check stands just before code generation, so the first two passes have already run and
  // reported their messages for another CPU.
  if (cx.s.cpu != kVexaCpu) {
    cx.out << "\nCC: Unsupported CPU selected\n";
    return -1;
  }
  std::vector<std::string> args = {input, quoted(base + ".src"), std::to_string(last), cc_pass_options(cx.config, 3)};
  trace_spawn(cx, "VEXACG_WAIT", "vexacg", args);
  made.src = base + ".src";
  // The code generator's only success is 0; what a failed one wrote is
  // not the module.
  if (run_pass(cx, kCodeGen, "vexacg", args) != 0) return -1;
  made.keepSrc = true;
  return 0;
}

int cc_assemble(CcContext& cx, const std::string& file, bool fromC, const std::string& base) {
  if (cx.s.watch) cx.out << "Assembler\n";
  std::string text = "-QUIET";
  // These switches belong to generated assembly. C tells names apart by letter case, so the
  // assembler must not fold them. A user's own .asm file keeps the assembler's defaults here.
  if (fromC) {
    text += "-NOIGCASE";
    if (!cx.s.keepLst) text += "-NOLIST";
    if (cx.s.showMem) text += "-SHOWMEM";
  }
  // The user's switches come after the driver's basic ones but before the CPU, -SDIOPT and -DEBUG.
  if (cx.s.asmSwitches) text += *cx.s.asmSwitches;
  // The CPU chosen for the compilation is the assembler's too (the family's
  // own name and parts it has no table of are left to its default).
  if (cx.s.cpuName && *cx.s.cpuName != "Vexa" && *cx.s.cpuName != "VexaP71") text += " -CPU:" + *cx.s.cpuName;
  text += " -SDIOPT";
  if (cx.s.debug) text += " -DEBUG";
  if (cx.s.cpu != kVexaCpu) {
    cx.out << "\nCC: ERROR -- No target CPU chosen\n";
    return -1;
  }
  std::vector<std::string> args = split_command_text(text);
  std::string name;
  for (char c : file)
    if (c != '"') name.push_back(c);
  // Added after the split, so a blank or '-' in the file name can't break it into several
  // arguments. It is passed without quotes because it is an argument of its own.
  args.push_back(name);
  if (cx.s.spawnTrace)
    cx.out << "----- ASM_WAIT:\n" << cx.programDir << "/vexaasm " << text << " " << quoted(name) << "\n";
  auto t0 = std::chrono::steady_clock::now();
  Unsettled object(base + ".obj");  // an interrupted assembler's object is no result
  Spawned r = cc_spawn(cx, "vexaasm", args, Mode::Arguments);
  // Reached when the assembler ended without an interruption, whatever its result. From here on
  // its object is left alone, while an exception from cc_spawn would have removed it.
  object.settled = true;
  cx.passMs[kAssembler] = elapsed_ms(t0);
  if (!r.started) {
    cx.out << "\nCC: Cannot execute assembler. Status: " << r.error << " \n";
    return -1;
  }
  // The assembler exits with 256 minus its error count: anything but 0 failed.
  if (r.result != 0) return -1;
  // A .src is removed here after a successful assembly of generated code. A user's own .asm never
  // is, because fromC is false for it.
  if (fromC && !cx.s.keepAsm) platform::removeFile(base + ".src");
  return 0;
}

int cc_process_file(CcContext& cx, const std::string& argument) {
  if (argument.empty()) return 0;
  PathParts parts = split_path(argument);
  // A name without an extension means a C source, so "v" looks for "v.c". The pattern may hold
  // wildcards, and every match is processed in turn.
  std::string pattern = parts.extension.empty() ? argument + ".c" : argument;
  glob_t g{};
  int rc = ::glob(pattern.c_str(), 0, nullptr, &g);
  std::vector<std::string> found;
  if (rc == 0)
    for (size_t i = 0; i < g.gl_pathc; ++i) found.emplace_back(g.gl_pathv[i]);
  // The names belong to the glob result and were copied above, since they are gone after this
  // call.
  globfree(&g);
  if (found.empty()) {
    cx.out << "CC: No file(s) \"" << pattern << "\" found\n";
    return -1;
  }
  int status = 0;
  for (const std::string& path : found) {
    check_interrupt(cx);
    PathParts p = split_path(path);
    const std::string& base = p.stem;
    // The first file found names the output unless -HEXFILE already did: "a.c b.c" links as "a".
    // Later files leave the name alone.
    if (!cx.s.outputName) cx.s.outputName = base;
    std::string ext = lower(p.extension);
    if (ext == ".c") {
      // An object from an earlier run must not survive a failed compilation, where it could pass
      // for the new one.
      platform::removeFile(base + ".obj");
      // Lives for this one source: when the block ends, its intermediate files are removed before
      // the next source starts.
      PassFiles made;
      int r = cc_run_passes(cx, path, base, made);
      combine(status, r);
      if (r != -1 && !cx.s.nocode && cx.s.assemble) {
        made.keepSrc = cx.s.keepAsm;  // an interrupted assembly keeps no source
        // A source the assembler refused is kept for the user to see.
        if (cc_assemble(cx, base + ".src", true, base) == -1) {
          made.keepSrc = true;
          combine(status, -1);
        }
      }
      // The object is listed even if its source failed. That does no linking by itself, because
      // cc_finish skips the link once the status is -1.
      cx.objects.push_back(base + ".obj");
    } else if (ext == ".asm") {
      combine(status, cc_assemble(cx, path, false, base));
      cx.objects.push_back(base + ".obj");
    } else if (ext == ".obj") {
      // Objects and libraries are just collected for the link, with the path they were found
      // under.
      cx.objects.push_back(path);
    } else if (ext == ".lib") {
      cx.libraries.push_back(path);
    } else {
      // Nothing is done with it, and the user is told so.
      cx.out << "CC: \"" << path
             << "\" is not a C source (.c), an assembly source (.asm), an object (.obj) or a library (.lib)\n";
      combine(status, -1);
    }
  }
  return status;
}

// Reads the hexadecimal number at the start of a text and stops at the first other character. "ok"
// is false when no digit is found, and the result is then 0.
uint64_t leading_hex(const std::string& text, bool& ok) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // The prefix is skipped only if a digit follows it. For "0x" alone the 0 itself is read, giving
  // a valid 0.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < text.size() &&
      std::isxdigit(static_cast<unsigned char>(text[i + 2])))
    i += 2;
  ok = i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]));
  uint64_t v = 0;
  for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
    int c = std::tolower(static_cast<unsigned char>(text[i]));
    // The mask keeps the low 32 bits, so "123456789" gives 0x23456789 instead of growing further.
    v = (v << 4 | uint64_t(c <= '9' ? c - '0' : c - 'a' + 10)) & 0xffffffffu;
  }
  return v;
}

void report_range(CcContext& cx, const std::string& text) {
  cx.out << "CC: Illegal address range \"" << text << "\"\n";
}

}  // namespace

// "1000-2FFF" gives "$1000". A text without a separator is reported and gives "0000"; one whose
// start isn't hexadecimal is reported and gives "$0". The link file is still written after such a
// message.
std::string cc_range_low(CcContext& cx, const std::string& text) {
  if (text.find_first_of("-:") == std::string::npos) {
    report_range(cx, text);
    return "0000";
  }
  bool ok;
  uint64_t v = leading_hex(text, ok);
  if (!ok) report_range(cx, text);
  return platform::formatText("$%" PRIx64, ok ? v : 0);
}

std::string cc_range_high(CcContext& cx, const std::string& text) {
  // A '-' is preferred as the separator, and ':' is looked for only if there is none.
  size_t sep = text.find('-');
  if (sep == std::string::npos) sep = text.find(':');
  if (sep == std::string::npos) {
    report_range(cx, text);
    bool ok;
    // With no upper end given, the range is taken to reach 0x1000 past the number, kept to 32
    // bits: "2000" gives 3000.
    return platform::formatText("%" PRIx64, (leading_hex(text, ok) + 0x1000) & 0xffffffffu);
  }
  bool ok;
  uint64_t v = leading_hex(text.substr(sep + 1), ok);
  if (!ok) {
    report_range(cx, text);
    v = 0xffffffffu;
  }
  std::string out = platform::formatText("$%" PRIx64, v);
  size_t semi = text.find(';', sep);
  // A semicolon starts another range, handled by recursion: "0-FFF;2000-2FFF" gives "$fff,$2000 :
  // $2fff". The caller writes the first low end itself, so the text begins with the first high
  // end.
  if (semi != std::string::npos) {
    std::string rest = text.substr(semi + 1);
    out += "," + cc_range_low(cx, rest) + " : " + cc_range_high(cx, rest);
  }
  return out;
}

CpuMemory cc_cpu_memory(const CcContext& cx, const std::string& cpu) {
  CpuMemory m;
  XuXml doc;
  // The CPU name becomes part of a file name, so one with '/' is refused to stay inside the
  // configuration folder. A missing or unreadable file leaves the result at its defaults, and the
  // caller falls back to the general memory range.
  if (cpu.empty() || cpu.find('/') != std::string::npos || doc.load(cx.configDir + "/" + cpu + ".tcpu") != 0) return m;
  auto range = [&](const char* space, std::string& low, std::string& high) {
    const std::string at = std::string("/Memory/MemorySpaces/Space[@name=") + space + "]/";
    std::string lo, hi;
    bool ok = true;
    // A space is taken whole or not at all: if either end is missing or isn't a plain number, both
    // of its ends stay unset.
    if (!doc.getText(at + "defaultLower", lo) || !doc.getText(at + "defaultUpper", hi)) return;
    for (std::string* t : {&lo, &hi}) {
      size_t a = t->find_first_not_of(" \t\r\n"), b = t->find_last_not_of(" \t\r\n");
      *t = a == std::string::npos ? "" : t->substr(a, b - a + 1);
      // The text goes into the link file behind a '$' as it is, so just hexadecimal digits are
      // allowed; "0x1000" fails on its 'x'.
      ok = ok && !t->empty() && t->find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    }
    if (!ok) return;
    low = lo;
    high = hi;
  };
  range("ROM", m.romLow, m.romHigh);
  range("RAM", m.ramLow, m.ramHigh);
  return m;
}

// The head of every link file: the format, the user's switches and the
// modules to link, start-up first and the run-time libraries last.
static void cc_link_head(std::ostream& f, CcContext& cx, const std::string& base) {
  f << "-format = " << cx.s.linkFormat << "\n";
  f << cx.s.linkSwitches << "\n";
  f << quoted(base) << " = ";
  f << (cx.s.startup ? quoted(*cx.s.startup) : quoted(cx.libraryDir + "startup.obj")) << ",";
  // Objects are listed in reverse, the last one given first: "a.c b.c" puts "b.obj" before
  // "a.obj". Libraries follow in the same manner.
  for (auto it = cx.objects.rbegin(); it != cx.objects.rend(); ++it) f << quoted(*it) << ",";
  for (auto it = cx.libraries.rbegin(); it != cx.libraries.rend(); ++it) f << quoted(*it) << ",";
  f << quoted(cx.libraryDir + (cx.s.debug ? "crtd.lib" : "crt.lib")) << ",";
  // One of the two is always linked: the floating-point library, or the fpdumy object in its
  // place.
  f << (cx.s.fplib ? quoted(cx.libraryDir + "fplib.lib") : quoted(cx.libraryDir + "fpdumy.obj")) << "\n";
  f << "ORDER DATA,TEXT\n";
}

std::string cc_link_commands(CcContext& cx, const std::string& base) {
  // A CPU named on the command line brings its memory: code and constants
  // in its ROM, data, stack and heap in its RAM, each space in its own range.
  CpuMemory memory;
  // Looked up only for a named CPU without a user's range. Otherwise the memory stays unknown and
  // the single range further down is used.
  if (cx.s.cpuName && !cx.s.rangesGiven) memory = cc_cpu_memory(cx, *cx.s.cpuName);
  if (memory.known()) {
    std::ostringstream f;
    cc_link_head(f, cx, base);
    f << "RANGE ROM $" << lower(memory.romLow) << ":$" << lower(memory.romHigh) << "\n";
    f << "RANGE RAM $" << lower(memory.ramLow) << ":$" << lower(memory.ramHigh) << "\n";
    // Initialised data is stored in ROM and used in RAM. The defined names give the address of the
    // copy, the address in use and the length.
    f << "COPY DATA ROM\n"
      << "LOCATE .startup at $" << lower(memory.romLow) << "\n"
      << "define __low_romdata = copy base of DATA\n"
      << "define __low_data = base of DATA\n"
      << "define __len_data = length of DATA\n"
      << "define __low_bss = base of BSS\n"
      << "define __len_bss = length of BSS\n"
      << "define __heaptop = highaddr of RAM\n"
      << "define __stack = highaddr of RAM\n"
      // The heap starts above everything placed in RAM.
      << "define __heapbot = top of RAM + 1\n"
      << "define __vector_base = base of DATA\n"
      << "define __low_romcode = copy base of CODE\n"
      << "define __low_code = base of CODE\n"
      << "define __len_code = length of CODE\n"
      << "define __copy_code_to_ram = 0\n";
    // NOMAP is written only if no map was asked for and the user gave no link switches of their
    // own.
    if (!cx.s.map && cx.s.linkSwitches.empty()) f << "NOMAP\n";
    return f.str();
  }
  std::ostringstream f;
  cc_link_head(f, cx, base);
  // One range spans both settings, from the low end of ROM to the high end of RAM: "0-7FFF" and
  // "8000-FFFF" give "$0:$ffff".
  f << "RANGE MEMORY " << cc_range_low(cx, cx.s.romRange) << ":" << cc_range_high(cx, cx.s.ramRange) << "\n";
  f << "COPY DATA ROM\n"
    << "LOCATE .startup at 0\n"
    << "GROUP MEMORY = ROM, RAM\n"
    << "define __low_romdata = copy base of DATA\n"
    << "define __low_data = base of DATA\n"
    << "define __len_data = length of DATA\n"
    << "define __low_bss = base of BSS\n"
    << "define __len_bss = length of BSS\n"
    << "define __heaptop = top of MEMORY\n"
    << "define __stack = highaddr of MEMORY\n"
    // The heap starts above everything placed in MEMORY, the copies of the
    // initialised data included.
    << "define __heapbot = top of MEMORY + 1\n"
    << "define __vector_base = base of DATA\n"
    << "define __low_romcode = copy base of CODE\n"
    << "define __low_code = base of CODE\n"
    << "define __len_code = length of CODE\n"
    << "define __copy_code_to_ram = 0\n";
  if (!cx.s.map && cx.s.linkSwitches.empty()) f << "NOMAP\n";
  return f.str();
}

namespace {

int cc_link(CcContext& cx) {
  // An '@' in the link switches means the user brings a command file. Then none is written here,
  // no output name is needed, and nothing is removed afterwards.
  bool commandFile = cx.s.linkSwitches.find('@') != std::string::npos;
  std::string lnk;
  if (!commandFile) {
    if (!cx.s.outputName) {
      cx.out << "CC: No output name for the linker command file\n";
      return -1;
    }
    PathParts p = split_path(*cx.s.outputName);
    // The folder is kept and the extension dropped: "out/p.hex" makes the module "out/p" and the
    // command file "out/p.lnk".
    std::string base = p.folder + p.stem;
    lnk = base + ".lnk";
    std::string text = cx.s.cpu == kVexaCpu ? cc_link_commands(cx, base) : "";
    std::string error;
    if (!platform::writeFileAtomic(lnk, text, &error)) throw CcError{"CC: Cannot create file \"" + lnk + "\" \n", 1};
  }
  // An interrupted link leaves no command file the user did not ask for.
  Unsettled commands(!commandFile && !cx.s.keepLnk ? lnk : std::string());
  int result = 0;
  // -KEEPLNK also leads here without linking; then the command file is all that is made.
  if (cx.s.link) {
    if (cx.s.watch) cx.out << "Linker\n";
    std::vector<std::string> args =
        commandFile ? split_command_text(cx.s.linkSwitches) : std::vector<std::string>{"@" + lnk};
    args.push_back("QUIET");
    Spawned r;
    // For another CPU nothing is started, and the untouched result reads as a program that did not
    // start.
    if (cx.s.cpu == kVexaCpu) r = cc_spawn(cx, "vexalink", args, Mode::Arguments);
    if (!r.started) cx.out << "***** Couldn't execute linker *****\n";
    // Any status but 0 is a failure, and so is a linker that never started, whose result is still
    // -1.
    result = r.result == 0 ? 0 : -1;
    cx.linked = true;
  }
  if (!commandFile && !cx.s.keepLnk) platform::removeFile(lnk);
  return result;
}

void print_banner(CcContext& cx) {
  cx.out << "\n"
         << kProduct << ", Version " << kVersion << "\n"
         << "Velmora toolchain for the Tarvane Vexa family\n"
         << "\n";
}

int cc_finish(CcContext& cx) {
  // Linking needs every earlier step to have succeeded. A positive status is a count and doesn't
  // prevent it.
  if (cx.status != -1 && (cx.s.link || cx.s.keepLnk)) combine(cx.status, cc_link(cx));
  if (!cx.s.banner && cx.status != 0 && cx.status != -1)
    cx.out << platform::formatText("\n%5d Errors\n%5d Warnings\n\n", 0, cx.status);
  if (cx.s.time) {
    double total = elapsed_ms(cx.started);
    cx.out << platform::formatText("time elapsed: %.3f sec\n", total * 0.001);
    // The total is the divisor of the percentages below.
    if (total != 0) {
      const char* const names[] = {"     vexafe time", "     vexaopt time", "     vexacg time", "    asm time"};
      for (int i = 0; i < 4; ++i)
        cx.out << platform::formatText("%s: %.3f (%3.0f%%)\n", names[i], cx.passMs[i] * 0.001,
                                       cx.passMs[i] * 100 / total);
    }
  }
  platform::removeFile(kStatusFile);
  if (cx.status == -1) return 255;
  // 255 is kept for failure, and an exit status has just eight bits, so a count of 256 would look
  // like 0. Larger counts therefore end at 254: 300 gives 254.
  return cx.status > 254 ? 254 : cx.status;
}

// One command-line switch (the argument begins with '-').
void command_line_switch(CcContext& cx, const std::string& arg) {
  // The first ':' or '=' ends the name, and later ones belong to the value: "-CPU:VexaN44" gives
  // "CPU" and "VexaN44".
  size_t sep = arg.find_first_of(":=");
  std::string name = arg.substr(1, sep == std::string::npos ? std::string::npos : sep - 1);
  std::optional<std::string> value;
  // An empty value isn't the same as none: "-STARTUP:" has a value of no characters and gets past
  // the check for a required argument.
  if (sep != std::string::npos) value = arg.substr(sep + 1);
  SwitchLookup found = cc_lookup_switch(name);
  std::string shown = arg.substr(0, sep);
  if (found.result == SwitchLookup::Ambiguous) throw CcError{"CC: Ambiguous switch \"" + shown + "\"\n", 1};
  if (found.result == SwitchLookup::Unknown) throw CcError{"CC: Unknown switch \"" + shown + "\"\n", 1};
  if (!value && (found.row->flags & SW_ARG_REQUIRED))
    throw CcError{std::string("CC: Argument required for \"-") + found.row->name + "\" switch\n", 1};
  // The switch takes two ways: it is queued for the passes, whose options come from the
  // configuration, and cc_switch applies it to the driver at once.
  cc_add_switch(found.row, value, cx.pending);
  cc_switch(cx, found.row->id, value.value_or(""));
}

void file_argument(CcContext& cx, const std::string& arg) {
  // Queued switches reach the passes with the next file, so they count for that file and those
  // after it. One given after the last file still changes the driver's own settings, such as those
  // for the link.
  cc_merge_switches(cx.config, cx.pending);
  cx.pending.clear();
  // The reduced set is merged after the user's switches, and the forced configuration file after
  // both.
  if (cx.s.reduceOpt) cc_merge_switches(cx.config, cc_tokenize_line(kReduceOpt));
  cc_read_config(cx, true);
  if (!cx.s.banner) {
    print_banner(cx);
    cx.s.banner = true;
  }
  cx.fileGiven = true;
  combine(cx.status, cc_process_file(cx, arg));
}

// The files an argument names, as cc_process_file finds them.
std::vector<std::string> files_of(const std::string& argument) {
  // Must build its pattern as cc_process_file does; otherwise the check for shared objects would
  // look at other files than those compiled.
  std::vector<std::string> found;
  if (argument.empty()) return found;
  std::string pattern = split_path(argument).extension.empty() ? argument + ".c" : argument;
  glob_t g{};
  if (::glob(pattern.c_str(), 0, nullptr, &g) == 0)
    for (size_t i = 0; i < g.gl_pathc; ++i) found.emplace_back(g.gl_pathv[i]);
  globfree(&g);
  return found;
}

std::string without_dot_folder(std::string path) {
  while (path.size() > 2 && path.compare(0, 2, "./") == 0) path.erase(0, 2);
  return path;
}

// Every C and assembly source writes its object as its name with .obj in
// the current folder: two that would write the same one (v.c and v.asm,
// a.c and sub/a.c), or one that would overwrite an object given as an
// input, are refused before anything is written. Otherwise the second
// object silently replaces the first and the link fails (or links the
// wrong module) far from the cause.
void refuse_shared_objects(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> writes;  // object, source
  std::vector<std::string> inputs;                          // objects given
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.empty() || arg[0] == '-') continue;
    for (const std::string& path : files_of(arg)) {
      PathParts p = split_path(path);
      std::string ext = lower(p.extension);
      // The object's name takes the stem alone, which is why sources from different folders can
      // meet in it. Names are expanded here before the first pass runs.
      if (ext == ".c" || ext == ".asm") writes.emplace_back(p.stem + ".obj", path);
      else if (ext == ".obj") inputs.push_back(without_dot_folder(path));
    }
  }
  for (size_t i = 0; i < writes.size(); ++i) {
    // Each source is compared with those before it, so naming the same file twice is refused as
    // well.
    for (size_t j = 0; j < i; ++j)
      if (writes[j].first == writes[i].first)
        throw CcError{"CC: \"" + writes[j].second + "\" and \"" + writes[i].second + "\" would both write \"" +
                          writes[i].first + "\"\n",
                      1};
    for (const std::string& input : inputs)
      if (input == writes[i].first)
        throw CcError{"CC: \"" + writes[i].second + "\" would write \"" + input + "\", which is given as an input\n",
                      1};
  }
}

}  // namespace

// Runs the whole job: checks for shared objects, reads the configuration, handles the arguments
// from left to right, compiling each file as it is met, and links at the end. Errors thrown on the
// way end here as a message and an exit status.
int cc_main(CcContext& cx, int argc, char** argv) {
  try {
    refuse_shared_objects(argc, argv);
    // Read before the arguments, so the command line can change what the configuration set.
    cc_read_config(cx, false);
    for (int i = 1; i < argc; ++i) {
      std::string arg = argv[i];
      // '-list-debug' is two switches; a value after ':' or '=' may hold '-'.
      while (!arg.empty() && arg[0] == '-') {
        size_t stop = arg.find_first_of(":=");
        size_t dash = arg.find('-', 1);
        // A '-' after the value's separator belongs to the value: "-asmsw:-x" stays whole, while
        // "-list-cpu:VexaN44" is cut after "-list".
        if (dash == std::string::npos || (stop != std::string::npos && dash > stop)) break;
        command_line_switch(cx, arg.substr(0, dash));
        arg.erase(0, dash);
      }
      check_interrupt(cx);
      if (!arg.empty() && arg[0] == '-') command_line_switch(cx, arg);
      else file_argument(cx, arg);
    }
    // Nothing to compile, assemble or link, and no question answered: the
    // run did nothing, and says so.
    if (!cx.fileGiven && !cx.answered && !cx.s.outputName) {
      cx.out << "CC: No file given\n";
      if (argc <= 1) cc_usage(cx.out);
      return 1;
    }
    return cc_finish(cx);
  } catch (const CcError& e) {
    // By now the guards have removed their partial files, so what is left is to show the text and
    // return the status it carries.
    cx.out << e.text;
    cx.out.flush();
    return e.status;
  }
}

}  // namespace velmora::cc
