// The module start-up, the section writer and the section passes.
//
// The start-up opens the intermediate file, makes the built-in types and the
// operands code selection shares, names the module's code segment, writes
// the header of the assembly file and registers the run-time routines. The
// section writer writes a section's pending lines, with the C source lines
// they came from interleaved above the code when asked.
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <span>

#include "context.h"

namespace velmora::cg {

using namespace ir;

namespace {

// The bounds are kept as 32-bit words, so a high bound of -1 stands for 4294967295, which is how
// the unsigned 32-bit type is made.
IrType* integer(CgContext& cx, int32_t low, int32_t high) {
  IrType* t = cx.pools.make<IrType>(IrPool::Main);
  t->length = IrType::kSize;
  t->typeKind = tk::INTEGER;
  t->word[0] = uint32_t(low);
  t->word[1] = uint32_t(high);
  return t;
}

IrType* pointer_to(CgContext& cx, IrType* target) {
  IrType* t = cx.pools.make<IrType>(IrPool::Main);
  t->length = IrType::kSize;
  t->typeKind = tk::POINTER;
  t->ref[0] = target;
  return t;
}

// Puts one qualifier record in front of `base`, which stays unchanged and may be shared by several
// qualified types.
IrType* qualified(CgContext& cx, uint32_t attribute, IrType* base) {
  IrType* t = cx.pools.make<IrType>(IrPool::Main);
  t->length = IrType::kSize;
  t->typeKind = tk::AUX_TYPE;
  t->word[0] = attribute;
  t->ref[2] = base;
  return t;
}

IrType* floating(CgContext& cx, int32_t sizeKey) {
  IrType* t = cx.pools.make<IrType>(IrPool::Main);
  t->length = IrType::kSize;
  t->typeKind = tk::FLOAT_POINT;
  // The configured size picks the format: a key of 33 or more gives 15 digits and the wide limits,
  // 32 or less gives 6 digits and the narrow ones. The keys must therefore be loaded before the
  // built-in types are made.
  bool wide = cx.keys[sizeKey] >= 33;
  SoftFloat largest, smallest;
  float_from_text(wide ? "1E+307" : "3.4E+38", &largest);
  float_from_text(wide ? "1E-307" : "3.4E-38", &smallest);
  t->word[0] = wide ? 15 : 6;
  t->word[1] = largest.w[0];
  t->word[2] = largest.w[1];
  t->word[3] = smallest.w[0];
  t->word[4] = smallest.w[1];
  return t;
}

}  // namespace

void make_builtin_types(CgContext& cx) {
  cx.ref_node = cx.pools.make<IrNode>(IrPool::Main);
  cx.ref_node->nodeClass = nk::REF;
  cx.ref_node->operandCount = 2;
  cx.begin_node = cx.pools.make<IrNode>(IrPool::Main);
  cx.begin_node->nodeClass = nk::BEGIN;
  cx.begin_node->operandCount = 1;
  cx.bit_type = integer(cx, 0, 1);
  // The signed bounds need only span the right width for the size queries: 127 - (-127) = 254
  // still takes 8 bits.
  cx.int8_type = integer(cx, -127, 127);
  cx.uint8_type = integer(cx, 0, 255);
  cx.int16_type = integer(cx, -32767, 32767);
  cx.uint16_type = integer(cx, 0, 65535);
  cx.int24_type = integer(cx, -8388608, 8388607);
  cx.uint24_type = integer(cx, 0, 16777215);
  cx.int32_type = integer(cx, -2147483647, 2147483647);
  cx.uint32_type = integer(cx, 0, -1);
  cx.char_pointer_type = pointer_to(cx, cx.int8_type);
  cx.uint16_pointer_type = pointer_to(cx, cx.uint16_type);
  cx.near_pointer_type = pointer_to(cx, qualified(cx, qa::NEAR, cx.int8_type));
  cx.far_pointer_type = pointer_to(cx, qualified(cx, qa::FAR, cx.int8_type));
  cx.const_pointer_type = pointer_to(cx, qualified(cx, qa::CONST, cx.int8_type));
  cx.bank0_pointer_type = pointer_to(cx, qualified(cx, qa::BANK0, cx.int8_type));
  cx.bank1_pointer_type = pointer_to(cx, qualified(cx, qa::BANK1, cx.int8_type));
  cx.float_type = floating(cx, key::FloatSize);
  cx.double_type = floating(cx, key::DoubleSize);
  cx.array_type = cx.pools.make<IrType>(IrPool::Main);
  cx.array_type->length = IrType::kSize;
  cx.array_type->typeKind = tk::ARRAY;
  float_from_text("3.4e38", &cx.float_max);
  float_from_text("1.2e-38", &cx.float_min);
}

namespace {

// The character is made unsigned first because isalnum is undefined for negative values, which
// bytes above 127 have where char is signed.
bool segment_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_.$?#", c); }

// The option text as comment lines of at most about 50 characters.
void write_option_text(CgContext& cx) {
  std::string rest = cx.optionText;
  while (!rest.empty()) {
    if (rest.size() <= 50) {
      std::fprintf(cx.out, "; %s\n", rest.c_str());
      break;
    }
    // The break falls on the first blank at or after position 50, so no option is cut in two and a
    // line may run past 50. The blank itself is dropped, and text without a further blank goes out
    // as one line.
    size_t blank = rest.find(' ', 50);
    if (blank == std::string::npos) {
      std::fprintf(cx.out, "; %s\n", rest.c_str());
      break;
    }
    std::fprintf(cx.out, "; %s\n", rest.substr(0, blank).c_str());
    rest.erase(0, blank + 1);
  }
}

std::string current_folder() {
  std::string buf(4096, '\0');
  while (!::getcwd(buf.data(), buf.size())) {
    // ERANGE means only that the buffer is too small, so it is doubled and the call repeated. Any
    // other failure, such as a folder that has been removed, falls back to ".".
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
  // Cuts off the zero padding, which would otherwise remain part of the string.
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

}  // namespace

// Takes the text before the first dot, drops the folders and keeps at most the last seven
// characters: "out/t.src" gives "t" and "longmodule.src" gives "gmodule".
std::string module_tag(const std::string& name) {
  size_t dot = name.find('.');
  std::string before = dot == std::string::npos ? name : name.substr(0, dot);
  size_t start = before.find_last_of("./\\:");
  std::string tag = start == std::string::npos ? before : before.substr(start + 1);
  if (tag.size() > 7) tag = tag.substr(tag.size() - 7);
  return tag;
}

std::string relativize_path(const std::string& folderIn, const std::string& path) {
  std::string folder = folderIn;
  // The closing slash makes the folder comparable with pathFolder, which ends in one too.
  if (folder.empty() || folder.back() != '/') folder += '/';
  if (path.rfind("../", 0) == 0 || path.rfind("./", 0) == 0) return path;
  if (path.empty() || path[0] != '/') return "./" + path;  // already relative to the folder
  size_t slash = path.rfind('/');
  std::string pathFolder = path.substr(0, slash + 1), name = path.substr(slash + 1);
  if (pathFolder == folder) return "./" + name;
  size_t common = 0;
  // The common part grows only at a slash, so "/a/bc/" and "/a/bd/" share "/a/" and not "/a/b".
  for (size_t i = 0; i < folder.size() && i < pathFolder.size() && folder[i] == pathFolder[i]; ++i)
    if (folder[i] == '/') common = i + 1;
  std::string result;
  // One "../" for each folder level below the common part. From "/a/b/" to "/a/c/x.c" the common
  // part is "/a/", one level is left, and the result is "../c/x.c".
  for (size_t i = common; i < folder.size(); ++i)
    if (folder[i] == '/') result += "../";
  return result + pathFolder.substr(common) + name;
}

void make_fixed_operands(CgContext& cx) {
  const int code = find_space(cx, sec::CODE_SECT);
  // Numbering starts at 1, so entry 0 gets no operand here. Each operand points at the context's
  // own register record, and its type is the narrowest of the signed built-in types that holds the
  // register, or the bit type for a width of 1. make_builtin_types must have run before.
  for (int n = 1; n < kFixedRegisters; ++n) {
    CgOperand& op = cx.registerOperands[n];
    op.isOperand = 1;
    op.mode = am::REGDIR;
    op.reg = &cx.registers[n];
    int w = cx.registers[n].width;
    op.type = w == 1    ? cx.bit_type
              : w <= 8  ? cx.int8_type
              : w <= 16 ? cx.int16_type
              : w <= 24 ? cx.int24_type
                        : cx.int32_type;
  }
  size_t routines = 0;
  const RuntimeRoutine* table = runtime_routine_table(&routines);
  for (const RuntimeRoutine& routine : std::span(table, routines)) {
    const char* name = routine.name;
    IrSymbol* s = cx.pools.make<IrSymbol>(IrPool::Main);
    s->symbolKind = sk::VARIABLE;
    s->length = symbol_length_for_kind(sk::VARIABLE);
    s->name = name;
    s->flags = vf::IMPORT;
    CgOperand* op = new_operand(cx, am::SYMADDR);
    op->symbol = s;
    // Appended in the order of the table, so a routine's position there is also its position in
    // runtimeRoutines, provided that the list was empty before.
    cx.runtimeRoutines.push_back(op);
    EMIT(cx, ".IMPORT", {name, code});
  }
}

// Returns true when the module has no blocks: its end is then already written and nothing is left
// to translate. False means that the shared operands are ready and the caller goes on with the
// module.
bool cg_startup(CgContext& cx) {
  std::string path = cx.irName;
  if (!cx.sw.tempFolder.empty()) {
    size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) cut = path.find(':');
    // The folder of the given name is replaced, not extended: with "/tmp/" as the temporary folder
    // "src/t.ir2" becomes "/tmp/t.ir2". Nothing is put between the two parts, so the folder must
    // bring its own separator.
    path = cx.sw.tempFolder + (cut == std::string::npos ? path : path.substr(cut + 1));
  }
  cx.irPath = path;
  cx.reader = std::make_unique<IrFileReader>(cx.pools);
  // Static data is written from runs of numbers (next_initializer).
  cx.reader->set_pack_integer_runs(true);
  if (!cx.reader->open(path, cx.sw.pageSize)) {
    std::fprintf(cx.console, ">>>>> Cannot open ir file \"%s\" <<<<<\n", path.c_str());
    cg_exit(cx, -1);
  }
  open_output(cx);
  set_interrupt_files(cx.outName, cx.irPath);
  cx.file = cx.reader->source_name();
  make_builtin_types(cx);

  cx.moduleName = module_tag(cx.outName);
  if (cx.sw.modSect) {
    bool digit = !cx.moduleName.empty() &&
                 (std::isdigit(static_cast<unsigned char>(cx.moduleName[0])) || cx.moduleName[0] == '#');
    // A leading digit or '#' gets an underscore in front, and characters outside the permitted set
    // become underscores: "3des" gives "_3des_TEXT" and "my-mod" gives "my_mod_TEXT".
    std::string name = (digit ? "_" : "") + cx.moduleName + "_TEXT";
    for (char& c : name)
      if (!segment_char(c)) c = '_';
    cx.codeSegment = name;
  } else {
    cx.codeSegment = "CODE";
  }
  int code = find_space(cx, sec::CODE_SECT);
  // The name has to be in the table before enter_all_sections runs, since that takes each
  // section's entry line from it.
  cx.spaces[code].name = cx.codeSegment;
  cx.current = code;

  std::fprintf(cx.out, "; %s Release %s\n", kProduct, kRelease);
  write_option_text(cx);
  if (cx.sw.modSect)
    std::fprintf(cx.out, "\tDEFINE %s,SPACE=%s\n", cx.codeSegment.c_str(), cx.spaces[code].space.c_str());

  // The .FILE_DIR line is needed only until it is written. It is flushed before the release, so no
  // section still points into the freed storage, and before enter_all_sections, which empties
  // every list.
  cx.pools.pool_mark();
  std::string source = cx.file ? cx.file : "";
  std::string fileLine =
      source.find('/') == std::string::npos ? "./" + source : relativize_path(current_folder(), source);
  EMIT(cx, ".FILE_DIR", {fileLine});
  flush_section(cx, cx.current);
  cx.pools.pool_release_to_mark();
  enter_all_sections(cx);

  std::fputs("\t.assume ADL=1\n", cx.out);
  if (cx.sw.debug) std::fputs(".DEBUG \"C\"\n", cx.out);
  if (cx.sw.padBranch) std::fputs(".PADBRANCH CCODE\n", cx.out);
  // A module without blocks ends here, before make_fixed_operands, so its assembly file gets no
  // .IMPORT lines for the run-time routines.
  if (cx.reader->header().firstBlock == 0) {
    emit_module_end(cx);
    return true;
  }

  IrSymbol* unknown = cx.pools.make<IrSymbol>(IrPool::Main);
  unknown->symbolKind = sk::LABEL;
  unknown->name = "<unknown label>";
  cx.placeholder_label_operand.isOperand = 1;
  cx.placeholder_label_operand.mode = am::SYMADDR;
  cx.placeholder_label_operand.symbol = unknown;
  find_directive(cx, ".DEFINE_LABEL");

  make_fixed_operands(cx);
  std::memset(cx.used_registers, 0, sizeof cx.used_registers);
  return false;
}

// --- the section writer

void flush_section(CgContext& cx, int section) {
  Section& s = cx.sections[section];
  // Source lines go with the code section alone, and only when the module names its source file.
  bool interleave = cx.sw.intSrc && section == find_space(cx, sec::CODE_SECT) && cx.file && *cx.file;
  for (CgInstr* e = s.first; e; e = e->next) {
    if (interleave) {
      int32_t index = e->fileIndex;
      if (index != cx.curFileIndex && index < int32_t(cx.files.size())) {
        if (index < cx.curFileIndex) {
          bool deeperLater = false;
          for (CgInstr* later = e->next; later && !deeperLater; later = later->next)
            deeperLater = later->fileIndex >= cx.curFileIndex;
          if (!deeperLater) {
            // Each file remembers how far it was written, so that its listing resumes at that line
            // when control comes back to it.
            cx.files[size_t(cx.curFileIndex)].savedLine = cx.curLine;
            while (cx.curFileIndex > index) {
              SourceFile& f = cx.files[size_t(cx.curFileIndex)];
              if (cx.sw.listInc && f.handle) {
                std::fclose(f.handle);
                f.handle = nullptr;
              }
              --cx.curFileIndex;
            }
            cx.curLine = cx.files[size_t(cx.curFileIndex)].savedLine;
          }
        } else {
          if (cx.curFileIndex != -1) cx.files[size_t(cx.curFileIndex)].savedLine = cx.curLine;
          cx.curFileIndex = index;
          SourceFile& f = cx.files[size_t(index)];
          // Included files are opened only with listInc; otherwise the main source, index 0, is
          // the one file read. A file that is already open keeps its read position and takes the
          // other branch, which restores its line count.
          if ((index == 0 || cx.sw.listInc) && !f.name.empty() && !f.handle) {
            cx.curLine = f.savedLine = 0;
            // A source that is not there (moved, or compiled elsewhere) only
            // loses its lines among the instructions.
            f.handle = std::fopen(f.name.c_str(), "r");
          } else {
            cx.curLine = f.savedLine;
          }
        }
      }
      if (cx.curFileIndex >= 0 && (cx.sw.listInc || cx.curFileIndex == 0)) {
        SourceFile& f = cx.files[size_t(cx.curFileIndex)];
        while (f.handle && e->line > cx.curLine) {
          char* text = nullptr;
          size_t capacity = 0;
          ssize_t n = getline(&text, &capacity, f.handle);
          // At the end of the file the instruction is still printed, without source. getline may
          // have allocated the buffer even then, so it is freed on this path too.
          if (n <= 0) {
            std::free(text);
            break;
          }
          // Sources with CR LF endings would otherwise leave carriage returns inside the comment
          // lines.
          for (ssize_t i = 0; i < n; ++i)
            if (text[i] == '\r') text[i] = ' ';
          ++cx.curLine;
          std::fprintf(cx.out, ";%5d\t%s", cx.curLine, text);
          // A last line without a newline gets one; without it the instruction printed next would
          // become part of the comment.
          if (text[n - 1] != '\n') std::fputc('\n', cx.out);
          std::free(text);
        }
      }
    }
    print_instr(cx, cx.out, e);
  }
  // Leaves the section empty for new lines. The location counter stays as it is, and
  // flush_all_sections resets it where the space asks for that.
  s.first = s.last = nullptr;
}

// --- the section passes

void enter_all_sections(CgContext& cx) {
  // Lines go to the current section, so each section is made current in turn and the caller's is
  // put back at the end.
  int saved = cx.current;
  for (int i = 0; i < kSpaces; ++i) {
    cx.sections[i].first = cx.sections[i].last = nullptr;
    int k = cx.spaces[i].kind;
    // The kinds from PARM_INIT_SECT to PLACEMENT_SECT get no entry line, but their lists have been
    // emptied all the same. The test relies on the numeric order of the kinds.
    if (k >= sec::PARM_INIT_SECT && k <= sec::PLACEMENT_SECT) continue;
    cx.current = i;
    emit_kept_line(cx, cx.sectionStarts[i], cx.sectionStartTexts[i], ".ENTER_SEGMENT", {cx.spaces[i].name});
  }
  cx.current = saved;
}

void flush_all_sections(CgContext& cx) {
  int saved = cx.current;
  for (int i = 0; i < kSpaces; ++i) {
    Section& s = cx.sections[i];
    int k = cx.spaces[i].kind;
    if (!s.first || k == sec::PARM_INIT_SECT) continue;
    // A single line is just the section's .ENTER_SEGMENT, so there is nothing worth writing.
    // LOCAL_SECT and PLACEMENT_SECT are exempt: one line there counts as content.
    if (s.first == s.last && k != sec::LOCAL_SECT && k != sec::PLACEMENT_SECT) continue;
    // The assembler is still in the segment written last, so its entry line would be redundant and
    // is unlinked: a list of entry, a, b goes out as a, b. If it was the only line, `last` must be
    // cleared as well or it would point at a line no longer in the list.
    if (i == cx.lastWritten && k != sec::PLACEMENT_SECT) {
      s.first = s.first->next;
      if (s.first) s.first->prev = nullptr;
      else s.last = nullptr;
    }
    cx.lastWritten = i;
    cx.current = i;
    // The flush also takes the entry line off the list; enter_all_sections has to run again before
    // the section can open with one.
    flush_section(cx, i);
    if (cx.spaces[i].restart) s.location = 0;
  }
  cx.current = saved;
}

}  // namespace velmora::cg
