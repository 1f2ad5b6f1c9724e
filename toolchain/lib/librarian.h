// The object librarian vexalib: its settings, its process-wide state (one
// LibContext per program; tests make their own), its messages and the host
// services it gives the object-module library.
//
// A run reads command texts (the arguments, and the lines of @ command files),
// parses each through commands.cpp and carries out its commands on at most one
// open library at a time (library.cpp, members.cpp, rebuild.cpp). Before the
// first change to a library its bytes are copied into a backup beside it; a
// run that ends in a fatal error or an interrupt puts the backup back, so the
// library is left as it was found.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "objlib.h"

namespace velmora::lib {

using objlib::OmContext;
using objlib::OmDirectoryEntry;
using objlib::OmModule;
using objlib::OmVariable;

// Thrown by lbr_exit: the librarian ends by unwinding to main, which turns
// the status into the process's exit code.
struct LibExit {
    int status;
};

// The process exit code of a librarian status: a negative status -n becomes
// 256 - min(n, 255), so no failure reads as success.
int exit_code(int status);

struct LibOptions {
    bool warn = true;
    bool quiet = false;
    bool debug = false;
    long rebuild_reserve = 100;  // free slots an automatic rebuild adds
    std::string warnings_name;   // WARN IS <name>
};

// What it takes to undo the changes to the library named last: where it
// lives, its backup, and whether this run created it.
struct Rollback {
    std::string path;    // the library file as opened
    std::string backup;  // "<base>.bak" beside it
    bool backup_made = false;
    bool backup_kept = false;  // restoring failed: the backup stays for the user
    bool created = false;
    bool modified = false;
};

// The one banner text; the version goes into -VERSION as well.
extern const char* const kVersion;

class LibContext : public objlib::OmHost {
public:
    explicit LibContext(std::ostream& out);
    ~LibContext() override;

    OmContext lib{*this};
    LibOptions options;
    // Asked at every safe point: between commands, and between the blocks a
    // change copies. The program answers from its SIGINT flag; tests script it.
    std::function<bool()> interrupt_pending;

    // ---- driver (driver.cpp)
    [[noreturn]] void lbr_main(const std::vector<std::string>& args);
    void lbr_parse_text(const std::string& text);
    [[noreturn]] void lbr_exit(int status);
    // Reads a command file's lines and parses each (continuations joined,
    // ";" lines skipped, a last line without a line end left out).
    void read_command_file(std::FILE* f);
    // Acts on a waiting interrupt. In the middle of a change it waits for the
    // operation to finish unless the change can be undone from a backup.
    void poll_interrupt(bool mid_change = false);

    // ---- messages (messages.cpp)
    void lbr_warning(int number, const std::string& text = {});
    // Warning 614 that is not counted ("... was created." and the like).
    void lbr_note(const std::string& text);
    void lbr_fatal_hook(int number);
    void lbr_warning_hook(int number, const char* text);
    void lbr_usage();
    void lbr_banner();
    // Prints a message where messages go: nothing with WARN off, else the
    // warnings file when it is open, else standard output.
    void emit(const std::string& text);
    void open_warnings_file(const std::string& name);
    int errors() const { return errors_; }
    int warnings() const { return warnings_; }
    std::ostream& out() { return out_; }
    std::FILE* warnings_file() const { return wrn_; }

    // ---- the library (library.cpp, members.cpp, rebuild.cpp)
    void lbr_open_library(std::string name);
    void lbr_close_library();
    // Whether the library named last holds what the commands asked for;
    // when it does not, it is put back as it was, with an error that says so.
    // Gives the note of its creation once it is whole.
    bool lbr_library_complete();
    void lbr_operate(std::string name);
    void lbr_list();
    void lbr_rebuild(long reserve);
    OmModule* library() const { return library_; }
    const Rollback& rollback() const { return rollback_; }
    bool pending_add = false, pending_remove = false, pending_extract = false;

    // ---- object-library host services
    void fatal(OmContext& lib, int index) override;
    void warning(OmContext& lib, int index, const char* text) override;
    void exit_program(int code) override;
    void data_run(OmContext& lib, const objlib::DataRun& run) override;
    uint32_t function5(uint32_t a, uint32_t b) override;
    void place_attribute21(OmContext& lib, OmVariable* symbol) override;

private:
    // library.cpp
    OmModule* lbr_create_library(const std::string& name);
    void lbr_write_empty_library(OmModule* m);
    void make_backup();
    void find_slot_area();
    long file_size(std::FILE* f);
    void put32_at(std::FILE* f, long offset, uint32_t value);
    void lbr_patch_header_slot(int slot, uint32_t value);
    void lbr_patch_directory_block(const OmDirectoryEntry* e);
    void lbr_mark_deleted(OmDirectoryEntry* e);
    OmVariable* slot_variable(int slot);
    long block_offset(const OmDirectoryEntry* e);
    // Copies count bytes from one stream to another in blocks of `block`,
    // zeros where the source ends; with mark_end the last byte becomes 0xE1.
    void copy_bytes(std::FILE* from, long from_offset, long available, std::FILE* to, long to_offset, uint32_t count,
                    size_t block, bool mark_end);
    void write_directory_block(std::FILE* f, const OmDirectoryEntry* e, uint32_t size, uint32_t offset);
    // members.cpp
    OmModule* lbr_open_source(const std::string& name);
    void close_source(OmModule* m);
    OmDirectoryEntry* lbr_find_module(OmModule* source, const std::string& name);
    int lbr_free_slot();
    OmDirectoryEntry* lbr_best_hole(uint32_t length, const OmDirectoryEntry* except);
    void lbr_collect_symbols(OmModule* source, OmDirectoryEntry* e);
    uint32_t lbr_module_size(OmModule* m);
    OmModule* lbr_member_context(OmModule* library, OmDirectoryEntry* e);
    const std::string& lbr_member_name(const OmDirectoryEntry* e);
    void lbr_add_module(OmModule* source, OmDirectoryEntry* member, const std::string& name);
    void lbr_remove_module(OmModule* source, const std::string& name);
    void lbr_extract_module(const std::string& name);
    void lbr_copy_library_members(OmModule* source);
    // rebuild.cpp
    OmDirectoryEntry* lbr_find_entry(int slot);
    void lbr_remove_entry(OmDirectoryEntry* e);
    // Undoes what this run did to the library named last: closes it, puts its
    // backup back (or removes a library this run created) and removes files
    // that were being written.
    void abandon_changes();
    void close_library_stream();

    std::ostream& out_;
    std::FILE* wrn_ = nullptr;
    int errors_ = 0, warnings_ = 0;
    // The library named last: a module named for it that was not there
    // (the library is then not what was asked for), a library this run
    // created that was only looked into, and the note of its creation, given
    // once it is closed whole.
    bool module_missing_ = false;
    bool only_looked_ = false;
    std::string created_note_;
    bool banner_tried_ = false;
    bool ending_ = false;
    int next_file_number_ = 0;
    OmModule* library_ = nullptr;
    std::string library_name_;  // as named, with ".lib" added when it had no extension
    Rollback rollback_;
    long first_slot_value_ = 0;               // file offset of W0's value in the header
    std::vector<std::string> partial_files_;  // removed when the run is abandoned
    std::FILE* rebuild_stream_ = nullptr;
    std::unordered_map<const OmDirectoryEntry*, std::string> member_names_;
};

// Name helpers: the file part of a path (after its last '/' or '\'), whether
// that part has an extension, and a path's sibling with another extension.
std::string file_part(const std::string& path);
bool has_extension(const std::string& path);
std::string module_key(const std::string& name);  // file part without extension
std::string sibling_with_extension(const std::string& path, const std::string& ext);
// Whether two paths name one file (also when reached by two names).
bool same_file(const std::string& a, const std::string& b);

// Installs the SIGINT handler, which only sets a flag; the flag's state.
void install_interrupt_handler();
bool interrupt_signalled();

}  // namespace velmora::lib
