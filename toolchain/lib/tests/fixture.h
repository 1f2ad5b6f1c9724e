// Test helpers of the librarian: temporary folders, object modules written
// through the object-module library's writer, a library read back through
// its reader (as the linker reads one), and runs of the librarian in-process.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "librarian.h"
#include "writer.h"

namespace velmora::lib::test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
    std::string bytes;
    platform::readFile(p.string(), bytes);
    return bytes;
}

inline void write_file(const fs::path& p, const std::string& bytes) {
    ASSERT_TRUE(platform::writeFileAtomic(p.string(), bytes)) << p;
}

// A host for reading files back: counts what the library reports.
class ReadHost : public objlib::OmHost {
public:
    void fatal(OmContext& lib, int index) override { messages += lib.fatal_text(index); }
    void warning(OmContext& lib, int index, const char* text) override { messages += lib.warning_text(index, text); }
    void exit_program(int) override { messages += "exit\n"; }
    void data_run(OmContext&, const objlib::DataRun&) override {}
    uint32_t function5(uint32_t, uint32_t) override { return 0; }
    void place_attribute21(OmContext&, OmVariable*) override {}
    std::string messages;
};

// One module of a library as its reader sees it.
struct ReadMember {
    int slot = 0;
    bool deleted = false;
    uint32_t offset = 0, length = 0, block_size = 0;
    std::string module_name;
    std::vector<std::string> publics, externals;
};

struct ReadLibrary {
    bool ok = false;  // read without a message
    std::string messages;
    int slots = 0;  // W variables
    int used_slots = 0;
    int format_type = 0, status = -1;
    std::string date;
    std::vector<std::string> comments;
    std::vector<ReadMember> members;  // in slot order
    const ReadMember* find(const std::string& name) const {
        for (auto& m : members)
            if (!m.deleted && m.module_name == name) return &m;
        return nullptr;
    }
};

// Reads a library file through the object-module library.
ReadLibrary read_library(const std::string& path);

// A module file "<name>.obj" in the folder: the given publics (in section 1,
// at 0, 1, ...) and externals, and a data part of `code` bytes.
std::string write_module(const fs::path& folder, const std::string& file, const std::string& module_name,
                         const std::vector<std::string>& publics, const std::vector<std::string>& externals,
                         const std::string& code);

struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "vexalib-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempFolder() { fs::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// The outcome of one in-process run of the librarian.
struct RunOutcome {
    int status = 0;
    std::string output;
    std::string text() const { return output; }
};

// Runs lbr_main on the arguments in a fresh context (its current folder
// being `folder` for the run); `setup` may adjust the context first.
RunOutcome run_librarian(const fs::path& folder, const std::vector<std::string>& args,
                         const std::function<void(LibContext&)>& setup = {});

}  // namespace velmora::lib::test
