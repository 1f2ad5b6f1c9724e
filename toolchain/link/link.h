// The linker and locator vexalink: its settings, its process-wide state (one
// LinkContext per program; tests make their own), its messages and the host
// services it supplies to the object-module library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commands.h"
#include "model.h"
#include "objlib.h"

namespace velmora::link {

using objlib::DataRun;
using objlib::OmContext;
using objlib::OmModule;
using objlib::OmVariable;

// Thrown by link_exit: the linker ends by unwinding to main, which turns the
// status into the process's exit code.
struct LinkExit {
    int status;
};

// The process exit code of a linker status: failures are never 0, and a
// negative status -n becomes 256 - min(n, 255).
int exit_code(int status);

enum class SortKey { Name, Address };

struct LinkOptions {
    bool srec = true, intel = false, intel32 = false, omf695 = false, object = false;
    bool full = false, omf51 = false, map = true, xref = true, warn = true, quiet = true;
    bool debug = true, case_sensitive = true, heading = true, warn_overlap = true;
    bool warn_fatal = false, unresolved_fatal = false, colour = false;
    SortKey sort = SortKey::Name;
    bool sort_ascending = true;
    uint32_t record_size = 64;
    bool pad_hex = false;
    uint8_t pad_byte = 0xFF;
    uint32_t pad_length = 0;
    bool trace = false, parser_trace = false;
    std::optional<std::string> environment_path, search_path;
    int address_format = 3;
    std::string srec_name, hex_name, lod_name, obj_name, map_name, ful_name, wrn_name;
};

// A set of global registers that GREGS declares.
struct GlobalRegisterSet {
    uint32_t base = 0, bank = 0, capacity = 0, used = 0;
    bool in_use = false, full = false;
};

class LinkContext : public objlib::OmHost {
public:
    explicit LinkContext(std::ostream& console);
    ~LinkContext() override;

    OmContext lib{*this};
    LinkOptions options;
    LinkModel model;
    std::vector<GlobalRegisterSet> register_sets;
    std::vector<std::string> created_outputs;  // newest first
    std::FILE* command_log = nullptr;          // private temporary file
    std::FILE* map_file = nullptr;
    std::vector<std::string> parsed_lines;  // every command line handed to the parser
    // Replaces the command-language parser (tests of the driver alone).
    std::function<void(LinkContext&, const std::string&)> command_parser;
    CommandParser parser{*this};
    std::vector<OmModule*> modules;  // loaded modules, in load order
    // The modules that make up the image, each once: a library's loaded
    // members at the library's place.
    std::vector<OmModule*> linked_modules() const;
    int file_counter = 0;
    // The output writer's data hook (S-records, hex); called for each run.
    std::function<void(LinkContext&, const DataRun&)> output_data;
    // Called before the outputs read modules in the way that may change the
    // link's model (a data part read in turn, an IEEE 695 output): what a
    // thread reads of the model alongside them is settled first.
    std::function<void()> before_model_changes;

    // ---- messages
    std::string link_warning_text(int index, const std::vector<std::string>& args = {});
    void link_warning(int index, const std::vector<std::string>& args = {});
    void lib_fatal_callback(int index);
    void lib_warning_callback(int index, const char* text);
    void link_log(bool console, const std::string& text);
    void print_banner();
    void print_usage();
    int errors() const { return lib.fatal_count(); }
    int warnings() const { return warnings_; }
    int undefined() const { return undefined_; }
    // Warning 747 of code or data placed where it cannot be: an overlap or
    // an address outside its space or format. The image is then unusable.
    void placement_warning(const std::string& text);
    // An output that could not be created or written (its warning given).
    void output_not_written(const std::string& name);

    // ---- driver
    [[noreturn]] void link_exit(int status);
    void remember_output_file(const std::string& name);
    void delete_outputs_if_fatal();
    void allocate_global_registers(OmVariable* symbol);
    void parse_command_line(const std::string& line);
    void load_object_file(const std::string& name);
    // Starts reading the files of these objects (named as load_object_file
    // is given them) ahead of their loading.
    void prefetch_objects(const std::vector<std::string>& names);
    void reset_link_state();
    void add_command(CommandKind kind, std::string first = {}, std::string second = {},
                     std::vector<RangeSpec> ranges = {}, std::unique_ptr<LinkExpr> expr = {});
    void read_command_file(std::FILE* f);
    // Reads one logical line; false at the end of the file.
    bool read_logical_line(std::FILE* f, std::string& line);
    std::ostream& console() { return console_; }

    // ---- object-library host services
    void fatal(OmContext& lib, int index) override;
    void warning(OmContext& lib, int index, const char* text) override;
    void exit_program(int code) override;
    void data_run(OmContext& lib, const DataRun& run) override;
    uint32_t function5(uint32_t a, uint32_t b) override;
    void place_attribute21(OmContext& lib, OmVariable* symbol) override;

    // Ends the run when what it made cannot be used: see the driver.
    void fail_if_unusable();

private:
    std::string current_place() const;
    std::ostream& console_;
    int warnings_ = 0, undefined_ = 0, misplaced_ = 0;
    std::vector<std::string> not_written_;
    bool banner_printed_ = false;
};

// The whole run: options, command lines and files, the passes, the summary.
// Ends by throwing LinkExit.
[[noreturn]] void link_main(LinkContext& link, const std::vector<std::string>& args);

// Fills the %s and %d place-holders of a message text in order.
std::string fill_text(const std::string& format, const std::vector<std::string>& args);

const char* linker_warning_message(int index);  // index 0..58, else nullptr

}  // namespace velmora::link
