// The linker's driver: command line and command files, the order of the
// passes, the host services it gives the object-module library, the list of
// created outputs, the totals and the exit status.
#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "core.h"
#include "heap.h"
#include "link.h"
#include "mapfile.h"
#include "recordcopy.h"

namespace velmora::link {

int exit_code(int status) {
    if (status >= 0) return status > 255 ? 255 : status;
    return 256 - std::min(-status, 255);
}

LinkContext::LinkContext(std::ostream& console) : console_(console) {
    // Every module is read at load, again for its symbols' values and again
    // for its data: from a copy of its file made once.
    lib.read_whole_files = true;
}

LinkContext::~LinkContext() {
    if (command_log) std::fclose(command_log);
    if (map_file) std::fclose(map_file);
}

void LinkContext::link_exit(int status) {
    console_ << std::flush;
    throw LinkExit{status};
}

std::vector<OmModule*> LinkContext::linked_modules() const {
    std::vector<OmModule*> list;
    for (OmModule* m : modules) {
        // A member loaded from a library is in `modules` too, behind the
        // command line's files; it is listed with its library.
        if (m->directory) continue;
        if (!m->is_library()) {
            list.push_back(m);
            continue;
        }
        for (auto& e : m->directories)
            if (e && e->loaded && e->member && !e->deleted) list.push_back(e->member);
    }
    return list;
}

void LinkContext::remember_output_file(const std::string& name) {
    created_outputs.insert(created_outputs.begin(), name);
}

void LinkContext::delete_outputs_if_fatal() {
    bool unresolved = options.unresolved_fatal && undefined_ > 0;
    bool warned = options.warn_fatal && warnings_ > 0;
    if (!unresolved && !warned) return;
    for (const auto& name : created_outputs) std::remove(name.c_str());
    console_ << "\nERROR: Object file(s) deleted because of option "
             << (unresolved ? "unresolved=fatal" : "warning=fatal") << ".\n";
    if (options.map) console_ << "Consult " << options.map_name << " for more information.\n";
    link_exit(-1);
}

// A link whose image cannot be used fails: symbols left undefined (unless
// only a relocatable object is made, where they are external), code or data
// placed where it cannot be, or an output that could not be written. The
// warnings have said what; the unusable outputs go, so that a build does not
// take them for done, and the link ends with an error naming them.
void LinkContext::fail_if_unusable() {
    const bool image = options.srec || options.intel || options.intel32 || options.omf695;
    std::string why;
    if (undefined_ > 0 && image)
        why = std::to_string(undefined_) + (undefined_ == 1 ? " symbol is" : " symbols are") + " not defined (724)";
    if (misplaced_ > 0)
        why += std::string(why.empty() ? "" : "; ") + "code or data lies outside its memory or overlaps (747)";
    if (why.empty() && not_written_.empty()) return;
    std::string names;
    for (const auto& name : created_outputs) {
        if (name == options.map_name) continue;
        std::remove(name.c_str());
        names += (names.empty() ? "\"" : ", \"") + name + "\"";
    }
    if (!why.empty()) console_ << "\nERROR: " << (names.empty() ? "No output" : names) << " deleted: " << why << ".\n";
    for (const auto& name : not_written_) console_ << "\nERROR: \"" << name << "\" could not be written.\n";
    console_ << std::flush;
    link_exit(-1);
}

void LinkContext::allocate_global_registers(OmVariable* symbol) {
    if (!symbol) return;
    uint32_t n = symbol->value;
    for (auto& set : register_sets) {
        if (set.full || set.capacity < set.used || set.capacity - set.used < n) continue;
        set.in_use = true;
        symbol->value = set.base;
        objlib::OmSymbolFields& fields = symbol->edit();
        fields.area = set.bank;  // read back by escape function 12
        fields.unit_offset = set.used;
        fields.placed = true;
        set.used += n;
        if (set.used % 256 == set.capacity) set.full = true;
        return;
    }
    link_warning(49);
}

void LinkContext::parse_command_line(const std::string& line) {
    if (command_log) std::fprintf(command_log, "%s\n", line.c_str());
    parsed_lines.push_back(line);
    if (command_parser) command_parser(*this, line);
    else parser.parse_line(line);
}

void LinkContext::add_command(CommandKind kind, std::string first, std::string second, std::vector<RangeSpec> ranges,
                              std::unique_ptr<LinkExpr> expr) {
    LinkCommand c;
    c.kind = kind;
    c.first_name = std::move(first);
    c.second_name = std::move(second);
    c.ranges = std::move(ranges);
    c.expression = std::move(expr);
    model.commands.push_back(std::move(c));
}

void LinkContext::reset_link_state() {
    lib.start_address = OmContext::StartAddress{};
    lib.clear_global_symbols();
    for (OmModule* m : modules) lib.close_module(m);
    modules.clear();
}

namespace {

// An object named without an extension is a ".obj" file.
std::string object_file_name(const std::string& name) {
    return name.find('.') == std::string::npos ? name + ".obj" : name;
}

}  // namespace

void LinkContext::prefetch_objects(const std::vector<std::string>& names) {
    std::vector<std::string> files;
    files.reserve(names.size());
    for (const auto& name : names) files.push_back(object_file_name(name));
    lib.prefetch_files(std::move(files));
    // Loading a module builds up about this much of the heap (its
    // variables, sections, symbols and bindings): for a link of many, the
    // heap's pages are made ready while the first modules load.
    constexpr size_t kHeapPerModule = 8 << 10;
    if (names.size() >= 32) platform::touchHeapAhead(names.size() * kHeapPerModule);
}

void LinkContext::load_object_file(const std::string& name) {
    std::string file = object_file_name(name);
    lib.search_dir1 = options.environment_path;
    lib.search_dir2 = options.search_path;
    OmModule* m = lib.open_module(++file_counter, file, "rb");
    if (!m) {
        link_warning(31, {file});
        link_exit(-1);
    }
    lib.set_part(9, m);
    if (!m->is_library()) {
        for (int part = 0; part <= 3; ++part) lib.set_part(part, m);
        if (options.debug) lib.set_part(4, m);
    }
    if (m->execution_status != 0) link_warning(15, {file});
    // Only one module file is open at a time: the context stays, the file
    // is opened again by the passes that need it.
    lib.release_pass_stream(m->stream);
    m->stream = nullptr;
    m->open = false;
    modules.push_back(m);
}

bool LinkContext::read_logical_line(std::FILE* f, std::string& line) {
    line.clear();
    for (;;) {
        std::string physical;
        int c;
        bool ended = false;
        // The file is this thread's alone: no lock for each of its bytes.
        while ((c = getc_unlocked(f)) != EOF) {
            if (c == '\n') {
                ended = true;
                break;
            }
            physical.push_back(static_cast<char>(c));
        }
        // A last line without a line end is a command line too; at the end
        // of the file nothing is left.
        if (!ended && physical.empty() && line.empty()) return false;
        if (!physical.empty() && physical.back() == '\r') physical.pop_back();
        line += physical;
        if (!ended || line.empty() || line.back() != '\\') return true;
        line.pop_back();  // the next physical line takes the backslash's place
    }
}

void LinkContext::read_command_file(std::FILE* f) {
    // The file is closed however the reading ends: a command that ends the
    // link unwinds through here.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    std::string line;
    while (read_logical_line(f, line)) {
        size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == ';') continue;
        parse_command_line(line);
    }
}

// ---- object-library host services

void LinkContext::fatal(OmContext&, int index) { lib_fatal_callback(index); }

void LinkContext::warning(OmContext&, int index, const char* text) { lib_warning_callback(index, text); }

void LinkContext::exit_program(int code) {
    // The library asks to end only where it cannot go on: that is a failure.
    link_exit(code == 0 ? -1 : code);
}

void LinkContext::data_run(OmContext&, const DataRun& run) {
    if (output_data) output_data(*this, run);
    long bytes = static_cast<long>(run.end - run.start);
    long bits = bytes * 8 + (7 - run.bit_position);
    long mau = lib.data.mau_size ? static_cast<long>(lib.data.mau_size) : 1;
    if (bits % mau != 0) {
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "BUFFER ERROR -> %s -- PC (%lx) buf size %ld MAU %ld buffer was reset and "
                      "buffer was not on an mau boundary!\n",
                      run.module ? run.module->file_name.c_str() : "", static_cast<unsigned long>(run.address), bytes,
                      mau);
        link_log(options.warn, buf);
    }
}

uint32_t LinkContext::function5(uint32_t, uint32_t) { return 0; }

void LinkContext::place_attribute21(OmContext&, OmVariable* symbol) { allocate_global_registers(symbol); }

// ---- the run

void link_main(LinkContext& link, const std::vector<std::string>& args) {
    auto& out = link.console();
    // The usage or the version asked for is all the run does, and it has
    // done it: a script that asks must not see a failure.
    if (args.size() == 1 && strcasecmp(args[0].c_str(), "-HELP") == 0) {
        link.print_usage();
        link.link_exit(0);
    }
    if (args.size() == 1 && strcasecmp(args[0].c_str(), "-VERSION") == 0) {
        out << "\nTarvane IEEE 695 Linker/Locator Version 6.25 (19073001)\n";
        link.link_exit(0);
    }
    out << "Linking...\n" << std::flush;
    if (args.empty()) {
        link.print_banner();
        link.print_usage();
        link.link_exit(0);
    }
    link.lib.path_separator = '/';
    link.model.clear_type_limits();
    link.lib.set_data_buffer_size(64);
    link.options.colour = true;
    // The command log is private to this run: a temporary file that vanishes
    // when it is closed, so it neither clobbers a map named "link.map" nor
    // collides with a second link in the same folder.
    link.command_log = std::tmpfile();
    if (!link.command_log) {
        link.link_warning(31, {"link.map"});
        link.link_exit(-1);
    }

    std::string buffer;
    auto flush_buffer = [&]() {
        if (!buffer.empty()) link.parse_command_line(buffer);
        buffer.clear();
    };
    for (const auto& arg : args) {
        if (arg.empty() || arg[0] != '@') {
            buffer += arg + " ";
            continue;
        }
        flush_buffer();
        std::string name = arg.substr(1);
        name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
        link.lib.search_dir1 = link.options.environment_path;
        link.lib.search_dir2 = link.options.search_path;
        std::FILE* f = link.lib.om_open_file(name, "r");
        if (!f) {
            out << "Cannot open file \"" << name << "\"\n";
            link.link_exit(-1);
        }
        link.read_command_file(f);
    }
    flush_buffer();
    link.lib.end_prefetch();

    link.lib.space_id("NULL", std::string("~"));

    LinkOutputs outputs(link);
    LinkCore core(link, &outputs.overlays);
    RecordCopier copier(link);
    outputs.ieee.copy_module_part = [&copier](IeeeOutput& out, OmModule* m, int part) {
        return copier.copy_module_part(out, m, part);
    };
    auto progress = [&](const char* text) {
        if (!link.options.quiet) out << text << std::flush;
    };
    if (!link.options.quiet) link.print_banner();
    progress("Resolving external defs...\n");
    core.resolve_externals();
    progress("Pre-processing linker expressions...\n");
    core.preprocess_commands();
    if (link.options.colour) {
        progress("Segment ordering...\n");
        outputs.build_call_graph();
        core.graph = &outputs.graph;
    }
    progress("Ln and Rn expressions...\n");
    core.bind_spaces();
    progress("XDEF and XREF expressions...\n");
    core.reread_externals();
    progress("Late Bindings...\n");
    core.late_bindings();
    progress("Undefined Checks...\n");
    progress("Generating Output...\n");
    if (!link.modules.empty()) {
        outputs.write_outputs();
        core.check_undefined_symbols();
        outputs.write_link_map();
        outputs.write_console_summary(out);
    }

    std::fclose(link.command_log);
    link.command_log = nullptr;

    if (link.options.warn && !link.options.quiet)
        out << "\n" << link.errors() << " Errors\n" << link.warnings() << " Warnings\n" << std::flush;
    if (link.errors() != 0) link.link_exit(-link.errors());
    link.delete_outputs_if_fatal();
    link.fail_if_unusable();
    if (!link.options.quiet) out << "Link Completed\n";
    link.link_exit(0);
}

}  // namespace velmora::link
