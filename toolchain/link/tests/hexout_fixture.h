// Test helpers of the linker's outputs: a link context in a temporary folder
// and small object modules written with the object library's writer.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link.h"
#include "writer.h"

namespace velmora::link::test {

// One section of a test module: its segment name, type letters, space, size
// and the bytes its data part loads (at the section's start).
struct TestSection {
    std::string name;
    std::string letters = "CP";
    std::string space = "ROM";
    uint32_t size = 0;
    std::vector<uint8_t> data;
    uint32_t mau = 0;  // bits per unit when it differs from the module's
};

// A function of a test module's call graph: its sections (numbers from 1)
// and the names it calls.
struct TestFunction {
    std::string name;
    std::vector<uint32_t> sections;
    std::vector<std::string> calls;
};

// A public symbol of a test module: name, section number (from 1), value.
struct TestPublic {
    std::string name;
    uint32_t section = 1;
    uint32_t value = 0;
};

// The names part's records: each public defined in its section at its
// value, then the externals, both numbered from 1.
inline void write_names(objlib::ObjectWriter& w, const std::vector<TestPublic>& publics,
                        const std::vector<std::string>& externals) {
    uint32_t index = 1;
    for (auto& p : publics) {
        w.section_begin(p.section);
        w.public_name(index, p.name);
        w.attribute_i(index, 0, 0, 0);
        w.assign('I', index, p.value);
        ++index;
    }
    index = 1;
    for (auto& x : externals) w.external_name(index++, x);
}

struct OutputTest : ::testing::Test {
    std::ostringstream out;
    LinkContext link{out};
    std::string dir;
    int files = 0;
    // Symbols the next module() defines and refers to; consumed by it.
    std::vector<TestPublic> next_publics;
    std::vector<std::string> next_externals;

    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "linkout-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        link.lib.set_data_buffer_size(64);
        link.lib.space_id("NULL", std::string("~"));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // With `relative`, the test runs inside the folder and names files
    // without it (for outputs that print file names).
    bool relative = false;
    std::string path(const std::string& name) const { return relative ? name : dir + "/" + name; }

    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool exists(const std::string& file) { return std::filesystem::exists(file); }

    // Writes a module file with the sections and loads it into the link.
    objlib::OmModule* module(const std::string& file, const std::string& name, const std::vector<TestSection>& sections,
                             uint32_t mau = 8, const std::string& processor = "VEXA24",
                             const std::vector<TestFunction>& functions = {}) {
        std::string p = path(file);
        objlib::OmModule* m = link.lib.open_module(800 + ++files, p, "w+b");
        objlib::ObjectWriter w(link.lib, m);
        w.module_begin(processor, name);
        w.address_descriptor(mau, 3);
        w.part_placeholders();
        w.begin_part(2);
        std::vector<std::string> spaces;
        for (auto& s : sections) {
            uint32_t n = 0;
            for (; n < spaces.size(); ++n)
                if (spaces[n] == s.space) break;
            if (n == spaces.size()) {
                spaces.push_back(s.space);
                w.space_record(n + 1, s.space);
            }
        }
        for (size_t i = 0; i < sections.size(); ++i) {
            uint32_t space = 1;
            for (; space <= spaces.size(); ++space)
                if (spaces[space - 1] == sections[i].space) break;
            w.section_type(static_cast<uint32_t>(i + 1), sections[i].letters, sections[i].name, space);
            w.assign('S', static_cast<uint32_t>(i + 1), sections[i].size);
            if (sections[i].mau > mau)  // a negative ratio: units wider than the module's
                w.assign('F', static_cast<uint32_t>(i + 1),
                         static_cast<uint32_t>(-static_cast<int32_t>(sections[i].mau / mau)));
        }
        for (auto& f : functions) {
            w.byte(objlib::om::AS);
            w.byte(objlib::om::letter('E'));
            w.name(f.name);
            for (uint32_t n : f.sections) w.number(n);
            for (auto& c : f.calls) {
                w.byte(objlib::om::AS);
                w.byte(objlib::om::letter('C'));
                w.name(c);
            }
        }
        if (!next_publics.empty() || !next_externals.empty()) {
            w.begin_part(3);
            write_names(w, next_publics, next_externals);
        }
        next_publics.clear();
        next_externals.clear();
        w.begin_part(5);
        for (size_t i = 0; i < sections.size(); ++i) {
            if (sections[i].data.empty()) continue;
            w.section_begin(static_cast<uint32_t>(i + 1));
            // Load records of at most 64 bytes: the size of the loader's buffer.
            auto& d = sections[i].data;
            for (size_t at = 0; at < d.size(); at += 64) {
                std::vector<uint8_t> part(d.begin() + at, d.begin() + std::min(d.size(), at + 64));
                uint32_t unit = sections[i].mau ? sections[i].mau : mau;
                w.load(part, static_cast<uint32_t>(part.size() * 8 / unit));
            }
        }
        w.begin_part(7);
        w.module_end();
        link.lib.close_module(m);
        try {
            link.load_object_file(p);
        } catch (const LinkExit& e) {
            ADD_FAILURE() << "load failed " << e.status << "\n" << out.str();
            return nullptr;
        }
        return link.modules.back();
    }

    // Places section n of a module at an address, as the binding would.
    void place(objlib::OmModule* m, uint32_t section, uint32_t base) {
        objlib::OmBinding* b = link.lib.find_binding(m, section);
        ASSERT_NE(b, nullptr);
        b->base = b->current = base;
        if (b->segment) {
            auto& s = link.model.segment(b->segment);
            const objlib::OmSection* sec = m->section(section);
            s.base = base;
            s.top = base + (sec ? sec->size : 0);
        }
    }

    // Runs f; the link's exit status, or nothing when it did not end.
    template <class F>
    std::optional<int> run(F f) {
        try {
            f();
        } catch (const LinkExit& e) {
            return e.status;
        }
        return std::nullopt;
    }

    // Runs f as run() does while files may grow to no more than limit
    // bytes (the signal of a file grown too large is ignored meanwhile).
    template <class F>
    std::optional<int> run_with_file_limit(rlim_t limit, F f) {
        struct rlimit old;
        getrlimit(RLIMIT_FSIZE, &old);
        auto handler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
        auto status = run(f);
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, handler);
        return status;
    }
};

}  // namespace velmora::link::test
