// Test helpers: a host that records what the library reports, a notation
// that makes object-file fixtures readable, and temporary folders.
//
// Fixture notation (obj): tokens separated by blanks:
//   E0       a byte in hexadecimal (two digits)
//   #300     a number in its IEEE 695 encoding (#-1 is all 32 bits set)
//   #32:5    a number in the five-byte form
//   'CODE'   a name in its IEEE 695 encoding
//   @130     a name of that many 'x' characters
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objlib.h"

namespace velmora::objlib::test {

std::vector<uint8_t> obj(std::string_view text);
std::string hex(const std::vector<uint8_t>& bytes);
// A module image as one line per record: the record's name (AS and AT with
// their letter, as ASW or ATN) and the hex bytes of its fields.
std::string dump_records(const std::vector<uint8_t>& bytes);

struct Message {
    int index;
    std::string text;  // the library's text as the host would print it
};

class TestHost : public OmHost {
public:
    void fatal(OmContext& lib, int index) override { fatals.push_back({index, lib.fatal_text(index)}); }
    void warning(OmContext& lib, int index, const char* text) override {
        warnings.push_back({index, lib.warning_text(index, text)});
        warning_args.push_back(text ? text : "");
    }
    void exit_program(int code) override { exits.push_back(code); }
    void data_run(OmContext&, const DataRun& run) override {
        Run r;
        r.address = run.address;
        r.bytes.assign(run.start, run.end);
        r.bit_position = run.bit_position;
        r.copies = run.copies ? run.copies->size() : 0;
        r.space = run.space;
        runs.push_back(r);
    }
    std::optional<uint32_t> next_address(uint32_t a, uint32_t n) override {
        if (address_step) return a + n * *address_step;
        return std::nullopt;
    }
    std::optional<bool> out_of_range(uint32_t v, int w) override {
        if (range_answer) return *range_answer;
        (void)v;
        (void)w;
        return std::nullopt;
    }
    uint32_t function5(uint32_t a, uint32_t b) override { return a * 1000 + b; }
    void place_attribute21(OmContext&, OmVariable* v) override { placed.push_back(v); }

    std::vector<int> fatal_numbers() const {
        std::vector<int> out;
        for (auto& f : fatals) out.push_back(f.index);
        return out;
    }
    std::vector<int> warning_numbers() const {
        std::vector<int> out;
        for (auto& w : warnings) out.push_back(w.index);
        return out;
    }

    struct Run {
        uint32_t address = 0;
        std::vector<uint8_t> bytes;
        int bit_position = 7;
        size_t copies = 0;
        OmSpace* space = nullptr;
    };
    std::vector<Message> fatals, warnings;
    std::vector<std::string> warning_args;
    std::vector<int> exits;
    std::vector<Run> runs;
    std::vector<OmVariable*> placed;
    std::optional<uint32_t> address_step;
    std::optional<bool> range_answer;
};

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
    std::string path_;
};

// Writes the bytes to a file in the folder and opens it as a module.
OmModule* open_bytes(OmContext& lib, const TempDir& dir, const std::vector<uint8_t>& bytes, int number = 1,
                     const std::string& name = "t.obj");

// Reads m's records one by one until the module end record (E1) is next or
// the file ends; the end record itself is left unread.
void read_records_to_end(OmContext& lib, OmModule* m);

// A minimal module image: header with part offsets pointing at the given
// parts (each a fixture text), in part order 0..7, followed by ME.
std::vector<uint8_t> module_image(const std::vector<std::pair<int, std::string>>& parts,
                                  const std::string& module_name = "m", const std::string& ad = "EC #8 #1 CD");

}  // namespace velmora::objlib::test
