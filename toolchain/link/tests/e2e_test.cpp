// A project built the way a user builds one: two assembly modules, one
// referring to the other's symbol, assembled by vexaasm and linked by
// vexalink with a command file into Intel hex, S-records, an IEEE 695
// absolute file and a map. The text outputs and the map are compared with
// committed files byte for byte; the absolute file is read back through the
// object-module library and through the formats library's image reader.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "image695.h"
#include "link.h"
#include "writer.h"
#include "program_run.h"

namespace velmora::link {
namespace {

namespace fs = std::filesystem;

using test::read_file;
using test::write_file;

struct EndToEnd : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "linkcore-e2e-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs a program of the build in the test folder; its exit status.
    int run(const std::string& program, const std::string& args, std::string& text) {
        return test::run_program(dir, program, args, text);
    }

    void build_project(const std::string& commands) {
        write_file(dir / "a.asm",
                   "        .global main\n"
                   "        .extern helper\n"
                   "        SEGMENT CODE\n"
                   "main:   .byte 1,2,3\n"
                   "        .word helper\n"
                   "        SEGMENT DATA\n"
                   "table:  .byte 11h,22h\n");
        write_file(dir / "b.asm",
                   "        .global helper\n"
                   "        SEGMENT CODE\n"
                   "helper: .byte 44h,55h\n");
        write_file(dir / "prog.cmd", commands);
        std::string text;
        ASSERT_EQ(run("vexaasm", "-CPU=VEXAP53 a.asm", text), 0) << text;
        ASSERT_EQ(run("vexaasm", "-CPU=VEXAP53 b.asm", text), 0) << text;
    }
};

const char* kCommands =
    "-FORMAT=INTEL,SREC,OMF695\n"
    "RANGE ROM $1000 - $1FFF\n"
    "RANGE RAM $8000 - $80FF\n"
    "LOCATE CODE AT $1100\n"
    "ORDER DATA\n"
    "COPY DATA ROM\n"
    "DEFINE stacktop = TOP OF RAM\n"
    "prog = a.obj, b.obj\n";

TEST_F(EndToEnd, TwoModulesLinkIntoHexSrecordsAbsoluteFileAndMap) {
    build_project(kCommands);
    std::string text;
    ASSERT_EQ(run("vexalink", "@prog.cmd", text), 0) << text;
    fs::path expected = fs::path(VELMORA_TEST_DATA) / "tests" / "data" / "core";
    for (const char* name : {"prog.hex", "prog.srec", "prog.map"})
        EXPECT_EQ(read_file(dir / name), read_file(expected / name)) << name << "\n" << text;

    // The absolute file through the formats library's image reader: the code where
    // LOCATE put it, with the reference to helper (0x1105) filled in, and
    // the DATA segment only at its copy in ROM.
    IeeeAbsFile f((dir / "prog.lod").string());
    ASSERT_EQ(f.readHeader(), IeeeAbsFile::Ok) << f.errorText();
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> blocks;
    for (;;) {
        uint8_t kind = 0, buffer[64];
        uint32_t start = 0, length = 0;
        auto st = f.readBlock(kind, start, buffer, length, sizeof buffer);
        if (st == IeeeAbsFile::EndOfData) break;
        ASSERT_EQ(st, IeeeAbsFile::Ok) << f.errorText();
        blocks.emplace_back(start, std::vector<uint8_t>(buffer, buffer + length));
    }
    std::sort(blocks.begin(), blocks.end());
    for (size_t i = 1; i < blocks.size();) {  // joins blocks that continue one another
        if (blocks[i - 1].first + blocks[i - 1].second.size() == blocks[i].first) {
            blocks[i - 1].second.insert(blocks[i - 1].second.end(), blocks[i].second.begin(), blocks[i].second.end());
            blocks.erase(blocks.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> want = {{0x1100, {1, 2, 3, 0x05, 0x11, 0x44, 0x55}},
                                                                   {0x1000, {0x11, 0x22}}};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(blocks, want);

    // And through the object-module library.
    std::ostringstream console;
    LinkContext back(console);
    back.lib.set_data_buffer_size(64);
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> runs;
    back.output_data = [&](LinkContext&, const DataRun& r) {
        if (r.end > r.start) runs.emplace_back(r.address, std::vector<uint8_t>(r.start, r.end));
    };
    try {
        objlib::OmModule* m = back.lib.open_module(1, (dir / "prog.lod").string(), "rb");
        ASSERT_NE(m, nullptr);
        back.lib.set_part(9, m);
        for (int part : {0, 1, 2, 3, 5, 6}) back.lib.set_part(part, m);
        back.lib.flush_data();
    } catch (const LinkExit& e) {
        FAIL() << "read back ended with " << e.status << "\n" << console.str();
    }
    std::vector<uint8_t> all;
    for (auto& r : runs) all.insert(all.end(), r.second.begin(), r.second.end());
    EXPECT_EQ(all.size(), 9u) << console.str();
    EXPECT_EQ(back.errors(), 0) << console.str();
}

// An image with a symbol left undefined cannot run: the warning stays a
// warning, but the link fails and the image goes (UNRESOLVED = FATAL makes
// the warning an error as well).
TEST_F(EndToEnd, UndefinedSymbolWarnsAndUnresolvedFatalDeletesTheOutputs) {
    build_project(kCommands);
    write_file(dir / "alone.cmd", "-FORMAT=SREC\nalone = a.obj\n");
    std::string text;
    EXPECT_NE(run("vexalink", "@alone.cmd", text), 0) << text;
    EXPECT_NE(text.find("WARNING (724) --> Symbol helper (a.obj) is not defined."), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR: \"alone.srec\" deleted: 1 symbol is not defined (724)."), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir / "alone.srec"));

    write_file(dir / "strict.cmd", "-FORMAT=SREC\nUNRESOLVED = FATAL\nstrict = a.obj\n");
    EXPECT_NE(run("vexalink", "@strict.cmd", text), 0) << text;
    EXPECT_NE(text.find("ERROR (724) --> Symbol helper (a.obj) is not defined."), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir / "strict.srec"));
}

TEST_F(EndToEnd, BrokenInputEndsTheLinkWithAFailureAndNoOutputs) {
    build_project(kCommands);
    std::string a = read_file(dir / "a.obj");
    write_file(dir / "cut.obj", a.substr(0, a.size() / 2));
    struct Case {
        const char* commands;
        const char* shown;
    } cases[] = {
        {"-FORMAT=SREC,INTEL\nout = a.obj, b.obj, cut.obj\n", "FATAL ERROR"},
        {"-FORMAT=SREC,INTEL\nRANGE ROM $ : 1\nout = a.obj, b.obj\n", "FATAL ERROR (1053)"},
    };
    for (auto& c : cases) {
        write_file(dir / "out.cmd", c.commands);
        std::string text;
        EXPECT_NE(run("vexalink", "@out.cmd", text), 0) << c.commands << text;
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        for (const char* name : {"out.srec", "out.hex", "out.map"})
            EXPECT_FALSE(fs::exists(dir / name)) << name << " after " << c.commands;
    }
}

// An AD record of 0 bits per unit (the 4-byte object EC 00 00 E1) is
// refused with its message, whatever the output format and wherever the
// module comes in the link; it once divided by zero in the IEEE 695 output
// when linked first and linked silently otherwise.
TEST_F(EndToEnd, ModuleOfZeroBitsPerUnitEndsTheLink) {
    build_project(kCommands);
    write_file(dir / "zero.obj", std::string("\xEC\x00\x00\xE1", 4));
    for (const char* format : {"OMF695", "INTEL"})
        for (const char* modules : {"zero.obj, a.obj, b.obj", "a.obj, b.obj, zero.obj"}) {
            write_file(dir / "out.cmd", std::string("-FORMAT=") + format + "\nout = " + modules + "\n");
            std::string text;
            // The run's failure status, with nothing left open behind it
            // that a leak check would report.
            EXPECT_EQ(run("vexalink", "@out.cmd", text), 255) << format << " " << modules << text;
            EXPECT_EQ(text.find("LeakSanitizer"), std::string::npos) << text;
            EXPECT_NE(text.find("(Module: zero.obj 00000003) FATAL ERROR (1039) --> Invalid mau size."),
                      std::string::npos)
                << text;
            for (const char* name : {"out.lod", "out.hex", "out.map"})
                EXPECT_FALSE(fs::exists(dir / name)) << name << " after " << format << " " << modules;
        }
}

TEST_F(EndToEnd, RelocatableObjectOutputKeepsTheModulesData) {
    build_project(kCommands);
    write_file(dir / "rel.cmd", "-FORMAT=OBJECT\nrel = a.obj, b.obj\n");
    std::string text;
    ASSERT_EQ(run("vexalink", "@rel.cmd", text), 0) << text;
    // Read back as a module: every module's data is there, in its own
    // sections of the output.
    std::ostringstream console;
    LinkContext back(console);
    back.lib.set_data_buffer_size(64);
    std::vector<uint8_t> bytes;
    back.output_data = [&](LinkContext&, const DataRun& r) { bytes.insert(bytes.end(), r.start, r.end); };
    try {
        objlib::OmModule* m = back.lib.open_module(1, (dir / "rel.obj").string(), "rb");
        ASSERT_NE(m, nullptr);
        back.lib.set_part(9, m);
        for (int part : {0, 1, 2, 3, 5}) back.lib.set_part(part, m);
        back.lib.flush_data();
    } catch (const LinkExit& e) {
        FAIL() << "read back ended with " << e.status << "\n" << console.str();
    }
    EXPECT_EQ(back.errors(), 0) << console.str();
    ASSERT_EQ(bytes.size(), 9u) << console.str();
    std::vector<uint8_t> plain = {bytes[0], bytes[1], bytes[2], bytes[5], bytes[6], bytes[7], bytes[8]};
    std::sort(plain.begin(), plain.end());
    EXPECT_EQ(plain, (std::vector<uint8_t>{1, 2, 3, 0x11, 0x22, 0x44, 0x55}));
}

// An object with debug records (written here directly, as a compiler would
// write them): the records come through into the absolute file with their
// values at the bound addresses and into the relocatable output, and both
// read back through the object-module library. The debug block of a
// section whose segment was moved to "NULL" is left out with its contents.
TEST_F(EndToEnd, DebugRecordsComeThroughIntoBothOutputs) {
    {
        std::ostringstream console;
        LinkContext w(console);
        objlib::OmModule* m = w.lib.open_module(1, (dir / "src.obj").string(), "w+b");
        ASSERT_NE(m, nullptr);
        objlib::ObjectWriter o(w.lib, m);
        o.module_begin("VEXAP53", "src");
        o.address_descriptor(8, 2);
        o.part_placeholders();
        o.begin_part(2);
        o.space_record(1, "ROM", "C");
        o.section_type(1, "CP", "CODE", 1);
        o.section_alignment(1, 1);
        o.assign('S', 1, 4);
        o.section_type(2, "CP", "JUNK", 1);
        o.section_alignment(2, 1);
        o.assign('S', 2, 2);
        o.begin_part(4);
        o.block_begin(3, 0);
        o.name("src");
        o.block_begin(11, 0);  // the CODE section: base R1
        o.name("ignored");
        o.number(0);
        o.number(1);
        o.variable('R', 1);
        o.name_record(32, "counter");
        o.attribute_n(32, 0, 2);  // attribute 2: one value, R1 + 2
        o.variable('R', 1);
        o.separator();
        o.number(2);
        o.separator();
        o.op(objlib::om::kPlus);
        o.block_end();
        o.block_begin(11, 0);  // the JUNK section, moved out of the image
        o.name("ignored");
        o.number(0);
        o.number(2);
        o.variable('R', 2);
        o.name_record(33, "dropped");
        o.block_end();
        o.block_end();
        o.begin_part(5);
        o.section_begin(1);
        o.load({0xCA, 0xFE, 0xBA, 0xBE}, 4);
        o.section_begin(2);
        o.load({0x99, 0x98}, 2);
        o.begin_part(7);
        o.module_end();
        w.lib.close_module(m);
    }
    write_file(dir / "dbg.cmd", "-FORMAT=OMF695,OBJECT\nRANGE ROM $2000 - $2FFF\nCHANGE JUNK = NULL\ndbg = src.obj\n");
    std::string text;
    ASSERT_EQ(run("vexalink", "@dbg.cmd", text), 0) << text;
    {
        // The image reader passes over the debug part.
        IeeeAbsFile f((dir / "dbg.lod").string());
        ASSERT_EQ(f.readHeader(), IeeeAbsFile::Ok) << f.errorText();
        uint8_t kind = 0, buffer[64];
        uint32_t start = 0, length = 0;
        ASSERT_EQ(f.readBlock(kind, start, buffer, length, sizeof buffer), IeeeAbsFile::Ok) << f.errorText();
        EXPECT_EQ(start, 0x2000u);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + length), (std::vector<uint8_t>{0xCA, 0xFE, 0xBA, 0xBE}));
        EXPECT_EQ(f.readBlock(kind, start, buffer, length, sizeof buffer), IeeeAbsFile::EndOfData);
    }
    for (const char* name : {"dbg.lod", "dbg.obj"}) {
        SCOPED_TRACE(name);
        std::string bytes = read_file(dir / name);
        EXPECT_EQ(bytes.find("dropped"), std::string::npos);
        EXPECT_NE(bytes.find("counter"), std::string::npos);
        std::ostringstream console;
        LinkContext back(console);
        back.lib.set_data_buffer_size(64);
        std::vector<uint8_t> data;
        back.output_data = [&](LinkContext&, const DataRun& r) { data.insert(data.end(), r.start, r.end); };
        try {
            objlib::OmModule* m = back.lib.open_module(1, (dir / name).string(), "rb");
            ASSERT_NE(m, nullptr);
            back.lib.set_part(9, m);
            for (int part : {0, 1, 2, 3, 4, 5}) back.lib.set_part(part, m);
            back.lib.flush_data();
            objlib::OmVariable* w4 = back.lib.find_variable("W4", m);
            ASSERT_NE(w4, nullptr);
            EXPECT_NE(w4->value, 0u);
            objlib::OmVariable* n = back.lib.find_variable("N32", m);
            ASSERT_NE(n, nullptr) << console.str();
            EXPECT_EQ(n->info().attr_number, 2u);
            EXPECT_EQ(n->info().attr_value(0), 0x2002u);
            EXPECT_EQ(back.lib.find_variable("N33", m), nullptr);
        } catch (const LinkExit& e) {
            FAIL() << "read back ended with " << e.status << "\n" << console.str();
        }
        EXPECT_EQ(back.errors(), 0) << console.str();
        EXPECT_EQ(console.str(), "");
        // The relocatable output keeps every section's data, the absolute
        // one only what is in the image.
        std::vector<uint8_t> want = {0xCA, 0xFE, 0xBA, 0xBE};
        if (std::string(name) == "dbg.obj") want.insert(want.end(), {0x99, 0x98});
        EXPECT_EQ(data, want) << console.str();
    }
}

// What a Debug build of an assembly project does: a module assembled with
// -debug (labels, an equate, the CPU's own equate, line records) links with
// -DEBUG into an absolute file and Intel hex. The debug records read back
// through the object-module library with the addresses binding fixed.
TEST_F(EndToEnd, AssembledDebugInformationLinksIntoAbsoluteFileAndHex) {
    write_file(dir / "m.asm",
               "        .global main\n"
               "COUNT   EQU 5\n"
               "        SEGMENT CODE\n"
               "main:   LD A,COUNT\n"
               "loop:   DEC A\n"
               "        JR NZ,loop\n"
               "        RET\n");
    write_file(dir / "m.cmd", "-FORMAT=INTEL,OMF695\n-DEBUG\nRANGE ROM $0 - $FFFF\nLOCATE CODE AT $1200\nm = m.obj\n");
    std::string text;
    ASSERT_EQ(run("vexaasm", "-CPU=VEXAR26 -debug m.asm", text), 0) << text;
    ASSERT_EQ(run("vexalink", "@m.cmd", text), 0) << text;
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
    EXPECT_NE(read_file(dir / "m.hex").find(":061200003E053D20FDC9"), std::string::npos) << read_file(dir / "m.hex");

    std::ostringstream console;
    LinkContext back(console);
    back.lib.set_data_buffer_size(64);
    back.output_data = [](LinkContext&, const DataRun&) {};
    std::map<std::string, std::pair<uint32_t, uint32_t>> symbols;  // name: attribute, value
    std::vector<std::pair<uint32_t, uint32_t>> lines;              // line, address
    try {
        objlib::OmModule* m = back.lib.open_module(1, (dir / "m.lod").string(), "rb");
        ASSERT_NE(m, nullptr);
        back.lib.set_part(9, m);
        for (int part : {0, 1, 2, 3, 4, 5}) back.lib.set_part(part, m);
        back.lib.flush_data();
        for (const auto& v : m->variables) {
            if (v->name[0] != 'N') continue;
            // Line records (7), equates (16) and labels (19); the others are
            // the output's own attributes.
            if (v->info().attr_number == 7) lines.emplace_back(v->info().attr_value(0), v->value);
            else if (v->info().attr_number == 16 || v->info().attr_number == 19)
                symbols[v->info().symbol_name] = {v->info().attr_number, v->value};
        }
    } catch (const LinkExit& e) {
        FAIL() << "read back ended with " << e.status << "\n" << console.str();
    }
    EXPECT_EQ(back.errors(), 0) << console.str();
    using Symbols = std::map<std::string, std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(symbols,
              (Symbols{{"COUNT", {16, 5}}, {"_VEXAR26", {16, 1}}, {"main", {19, 0x1200}}, {"loop", {19, 0x1202}}}));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::pair<uint32_t, uint32_t>>{{4, 0x1200}, {5, 0x1202}, {6, 0x1203}, {7, 0x1205}}));
}

// The absolute file's data: bit fields that are not whole bytes, a field
// too narrow for its value, a repeated load and a load longer than one
// output record, read back through the object-module library.
TEST_F(EndToEnd, LocatedDataPacksFieldsRepeatsAndSplitsLoads) {
    std::vector<uint8_t> long_load;
    for (int i = 0; i < 65; ++i) long_load.push_back(static_cast<uint8_t>(i));
    {
        std::ostringstream console;
        LinkContext w(console);
        objlib::OmModule* m = w.lib.open_module(1, (dir / "bits.obj").string(), "w+b");
        ASSERT_NE(m, nullptr);
        objlib::ObjectWriter o(w.lib, m);
        o.module_begin("VEXAP53", "bits");
        o.address_descriptor(8, 2);
        o.part_placeholders();
        o.begin_part(2);
        o.space_record(1, "ROM", "C");
        o.section_type(1, "CP", "CODE", 1);
        o.section_alignment(1, 1);
        o.assign('S', 1, 74);
        o.begin_part(5);
        o.section_begin(1);
        o.byte(objlib::om::LR);
        o.number(12);  // 12 bits ABC, then 4 bits D: two whole bytes
        o.byte(0xAB);
        o.byte(0xC0);
        o.number(4);
        o.byte(0xD0);
        o.byte(objlib::om::kOpenUnchecked);  // 0x12345 in 16 bits: out of range
        o.number(0x12345);
        o.number(16);
        o.byte(objlib::om::kCloseUnchecked);
        o.byte(objlib::om::kOpenUnchecked);  // -2 in 16 bits: in range
        o.number(0xFFFFFFFE);
        o.number(16);
        o.byte(objlib::om::kCloseUnchecked);
        o.repeat(3);
        o.load({0x77}, 1);
        o.load(long_load, 65);
        o.begin_part(7);
        o.module_end();
        w.lib.close_module(m);
    }
    write_file(dir / "bits.cmd", "-FORMAT=OMF695\nRANGE ROM $2000 - $2FFF\nbits = bits.obj\n");
    std::string text;
    ASSERT_EQ(run("vexalink", "@bits.cmd", text), 0) << text;
    size_t first = text.find("(915)");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("(915)", first + 1), std::string::npos) << text;

    std::ostringstream console;
    LinkContext back(console);
    back.lib.set_data_buffer_size(128);
    std::vector<uint8_t> data;
    std::vector<uint32_t> addresses;
    back.output_data = [&](LinkContext&, const DataRun& r) {
        if (r.end > r.start) addresses.push_back(r.address);
        data.insert(data.end(), r.start, r.end);
    };
    try {
        objlib::OmModule* m = back.lib.open_module(1, (dir / "bits.lod").string(), "rb");
        ASSERT_NE(m, nullptr);
        back.lib.set_part(9, m);
        for (int part : {0, 1, 2, 3, 5}) back.lib.set_part(part, m);
        back.lib.flush_data();
    } catch (const LinkExit& e) {
        FAIL() << "read back ended with " << e.status << "\n" << console.str();
    }
    std::vector<uint8_t> want = {0xAB, 0xCD, 0x23, 0x45, 0xFF, 0xFE, 0x77, 0x77, 0x77};
    want.insert(want.end(), long_load.begin(), long_load.end());
    EXPECT_EQ(data, want) << console.str();
    ASSERT_FALSE(addresses.empty());
    EXPECT_EQ(addresses.front(), 0x2000u);
    // 74 bytes: one load record of 64 and one of 10.
    std::string lod = read_file(dir / "bits.lod");
    EXPECT_NE(lod.find(std::string("\xED\x40\xAB\xCD", 4)), std::string::npos);
    EXPECT_NE(lod.find(std::string("\xED\x0A", 2)), std::string::npos);
}

// A module's start address (END with an operand) is an address in one of its
// sections: it takes the section's bound base, wherever binding put it.
TEST_F(EndToEnd, StartAddressFollowsItsSectionsBoundBase) {
    write_file(dir / "s.asm",
               "        SEGMENT CODE\n"
               "        .byte 9\n"
               "main:   .byte 1,2,3\n"
               "        END main\n");
    std::string text;
    ASSERT_EQ(run("vexaasm", "-CPU=VEXAP53 s.asm", text), 0) << text;
    struct Case {
        const char* placement;
        const char* s9;
    } cases[] = {
        {"RANGE ROM $1100 - $12FF\nLOCATE CODE AT $1100\n", "S9031101EA\n"},
        {"RANGE ROM $1200 - $12FF\n", "S9031201E9\n"},  // first fit in the range
    };
    for (auto& c : cases) {
        write_file(dir / "s.cmd", std::string("-FORMAT=SREC\n") + c.placement + "s = s.obj\n");
        ASSERT_EQ(run("vexalink", "@s.cmd", text), 0) << text;
        std::string srec = read_file(dir / "s.srec");
        ASSERT_GE(srec.size(), 11u);
        EXPECT_EQ(srec.substr(srec.size() - 11), c.s9) << c.placement << srec;
        std::string map = read_file(dir / "s.map");
        std::string want = std::string("(C:") + std::string(c.s9).substr(4, 4) + ") set in module";
        EXPECT_NE(map.find(want), std::string::npos) << map;
    }
}

}  // namespace
}  // namespace velmora::link
