// Library files: their layout, adding into holes, extracting, replacing,
// rebuilding, and a run that is interrupted or fails leaving the library as
// it was. Libraries are read back through the object-module library's
// reader, the way the linker reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "fixture.h"

namespace velmora::lib::test {
namespace {

std::set<std::string> as_set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

// Reads four bytes, highest first: 00 00 01 2C gives 300. The cast to uint8_t keeps a byte of 0x80
// or more from being sign-extended where char is signed.
uint32_t be32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// A module as the library stores it: the file's bytes, zeros up to a whole
// number of 256-byte blocks, the last byte 0xE1.
std::string stored(const std::string& module) {
    // A module of 300 bytes grows to 512, one of 256 stays at 256 and has its own last byte set.
    // Applying this twice changes nothing more, which lets an extracted module be compared after
    // it is added again. The module must hold at least one byte.
    std::string out = module;
    out.resize((module.size() + 255) / 256 * 256, '\0');
    out.back() = '\xE1';
    return out;
}

struct Library : ::testing::Test {
    TempFolder dir;
    std::string module(const std::string& name, size_t code_size, char fill = 'x',
                       std::vector<std::string> externals = {}) {
        write_module(dir.path, name + ".obj", name + ".asm", {name + "_one", name + "_two"}, externals,
                     std::string(code_size, fill));
        return read_file(dir / (name + ".obj"));
    }
    // The whole text goes in as one argument, so a test can write several commands in a row as a
    // user would in quotes.
    RunOutcome run(const std::string& text, const std::function<void(LibContext&)>& setup = {}) {
        return run_librarian(dir.path, {text}, setup);
    }
    // Offsets count from the start of the library file, and the length includes the padding, so
    // the result compares directly with stored().
    std::string data_of(const std::string& lib, const ReadMember& m) {
        return read_file(dir / lib).substr(m.offset, m.length);
    }
};

TEST_F(Library, NewLibraryGetsAHundredFreeSlotsAndItsFirstModuleInW2) {
    std::string a = module("a", 300, 'x', {"outside"});
    auto r = run("new.lib = +a.obj");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\nLibrary: new.lib was created.\n"), std::string::npos) << r.output;

    std::string bytes = read_file(dir / "new.lib");
    // The header is 1 + 8 + 8 = 17 bytes: the lead byte, then two names with a length byte before
    // each. With the 11 bytes checked next, the slots start at 28; a library name of another
    // length moves them.
    EXPECT_EQ(bytes.substr(0, 17), std::string("\xE0\x07LIBRARY\x07new.lib"));
    // The length 11 is given because the text holds zero bytes, at which a plain literal would
    // end.
    EXPECT_EQ(bytes.substr(17, 11), std::string("\xEC\x84\0\0\0\0\x84\0\0\0\0", 11));
    for (uint32_t k = 0; k < 102; ++k) {  // twelve-byte slot records W0 to W101
        // W2 lies at 28 + 24 = 52 and W101 at 1240, so the slot table ends at 1252. A record is
        // three lead bytes, the slot number in four, one more lead byte and the value in four.
        size_t at = 28 + 12 * k;
        ASSERT_EQ(bytes.substr(at, 3), "\xE2\xD7\x84") << k;
        EXPECT_EQ(be32(bytes, at + 3), k);
        EXPECT_EQ(static_cast<uint8_t>(bytes[at + 7]), 0x84);
        // W0 and W1 are taken before any module comes in, so 102 slots are those two and a hundred
        // for modules; this one has used the first.
        EXPECT_EQ(be32(bytes, at + 8) != 0, k <= 2) << k;
    }
    EXPECT_EQ(bytes.back(), '\xE1');

    auto lib = read_library(dir / "new.lib");
    ASSERT_TRUE(lib.ok) << lib.messages;
    EXPECT_EQ(lib.slots, 102);
    EXPECT_EQ(lib.used_slots, 3);
    EXPECT_EQ(lib.format_type, 4);
    EXPECT_EQ(lib.status, 0);
    EXPECT_EQ(lib.date, "11/14/2023 22:13:20");  // the tests' SOURCE_DATE_EPOCH
    ASSERT_EQ(lib.members.size(), 1u);
    const ReadMember& m = lib.members[0];
    EXPECT_EQ(m.slot, 2);
    EXPECT_EQ(m.module_name, "a.asm");
    EXPECT_EQ(as_set(m.publics), (std::set<std::string>{"a_one", "a_two"}));
    EXPECT_EQ(m.externals, std::vector<std::string>{"outside"});
    EXPECT_EQ(data_of("new.lib", m), stored(a));
    EXPECT_EQ(m.offset + m.length, bytes.size());  // behind its directory block, at the end
}

TEST_F(Library, RemovedModulesSpaceIsReusedAndRebuildCompacts) {
    module("big", 700);
    module("c", 40);
    std::string small = module("small", 10);
    ASSERT_EQ(run("h.lib = +big.obj +c.obj").status, 0);
    auto before = read_library(dir / "h.lib");
    const ReadMember big = *before.find("big.asm");
    size_t size_before = read_file(dir / "h.lib").size();

    auto r = run("QUIET h.lib = -big +small.obj LIST");
    // The names are not listed in the order they were written: c_two comes before c_one, though
    // module() writes c_one first. The text therefore fixes the librarian's own order of names.
    EXPECT_EQ(r.output,
              "\n\nLIST OF LIBRARY MODULES:\n------------------------\nModule: c.asm\n        XDEF: c_two\n"
              "        XDEF: c_one\nModule: small.asm\n        XDEF: small_one\n        XDEF: small_two\n"
              "Library: h.lib contains 2 modules\n");
    auto after = read_library(dir / "h.lib");
    ASSERT_TRUE(after.ok) << after.messages;
    const ReadMember* s = after.find("small.asm");
    ASSERT_NE(s, nullptr);
    // The new module takes the next slot, not the removed one's: W2 still describes what is left
    // of the hole.
    EXPECT_EQ(s->slot, 4);
    EXPECT_EQ(s->offset, big.offset);  // in the removed module's space
    EXPECT_EQ(data_of("h.lib", *s), stored(small));
    ASSERT_TRUE(after.members[0].deleted);  // the rest of the hole, still removed
    // The module is put at the front of the hole and the rest stays a removed entry. A hole of
    // 1024 bytes that takes a module of 256 would keep 768, starting 256 further on.
    EXPECT_EQ(after.members[0].offset, big.offset + s->length);
    EXPECT_EQ(after.members[0].length, big.length - s->length);
    std::string bytes = read_file(dir / "h.lib");
    // The module's bytes went into the hole, so the file grows only by the new directory block and
    // the end byte behind it.
    EXPECT_EQ(bytes.size(), size_before + s->block_size + 1);  // the new block and a closing 0xE1
    EXPECT_EQ(bytes.back(), '\xE1');

    ASSERT_EQ(run("h.lib = REBUILD").status, 0);
    auto rebuilt = read_library(dir / "h.lib");
    ASSERT_TRUE(rebuilt.ok) << rebuilt.messages;
    ASSERT_EQ(rebuilt.members.size(), 2u);          // the removed module is gone
    // Slots are counted by the highest number in use, not by the modules held: W0 to W4 make five,
    // although W2 no longer has a module.
    EXPECT_EQ(rebuilt.slots, 105);                  // a hundred free besides the five in use
    EXPECT_EQ(rebuilt.find("small.asm")->slot, 4);  // and modules keep theirs
    EXPECT_EQ(data_of("h.lib", *rebuilt.find("small.asm")), stored(small));
    // More must go than the unused rest of the hole, even though the table gains three slots of
    // twelve bytes.
    EXPECT_LT(read_file(dir / "h.lib").size(), bytes.size() - big.length + s->length);
}

TEST_F(Library, ExtractWritesTheStoredModuleWithItsPadding) {
    std::string m = module("m", 50);
    ASSERT_EQ(run("e.lib = +m.obj").status, 0);
    // The object is deleted first, so the file found later can only come from the extraction.
    fs::remove(dir / "m.obj");
    auto r = run("WARN = log e.lib = *m *gone");
    // A module that cannot be extracted is a warning and leaves the status at 0, unlike a module
    // to be added that is not found.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "Created Module: m.obj\n\n0 Errors\n1 Warnings\n");
    EXPECT_NE(read_file(dir / "log.wrn").find("WARNING (607) --> Library module \"gone\" was not found."),
              std::string::npos);
    EXPECT_EQ(read_file(dir / "m.obj"), stored(m));
    // The extracted file is a module again.
    ASSERT_EQ(run("again.lib = +m.obj").status, 0);
    // The extracted file already fills whole blocks and ends in 0xE1, so storing it again adds no
    // second padding.
    EXPECT_EQ(data_of("again.lib", *read_library(dir / "again.lib").find("m.asm")), stored(m));
}

TEST_F(Library, ReplaceOneModuleOrEveryModuleOfAnotherLibrary) {
    module("a", 20, 'a');
    module("b", 20, 'b');
    fs::create_directory(dir / "v2");
    // The folder is part of the file name only. The module is still a.asm, which is what lets it
    // replace the first one; its 600 bytes of code no longer fit where 20 were.
    std::string a2 = write_module(dir.path, "v2/a.obj", "a.asm", {"a_new"}, {}, std::string(600, '2'));
    std::string b2 = write_module(dir.path, "v2/b.obj", "b.asm", {"b_new"}, {}, "22");
    ASSERT_EQ(run("main.lib = +a.obj +b.obj").status, 0);
    ASSERT_EQ(run("main.lib = -+v2/a.obj").status, 0);
    auto lib = read_library(dir / "main.lib");
    EXPECT_EQ(data_of("main.lib", *lib.find("a.asm")), stored(read_file(a2)));
    EXPECT_EQ(lib.find("a.asm")->publics, std::vector<std::string>{"a_new"});

    ASSERT_EQ(run("QUIET other.lib = +v2/a.obj +v2/b.obj").status, 0);
    ASSERT_EQ(run("main.lib = -+other.lib").status, 0);
    lib = read_library(dir / "main.lib");
    ASSERT_TRUE(lib.ok) << lib.messages;
    // Only b is checked for new bytes here, since a was already replaced by the run before; b can
    // have changed only through other.lib.
    EXPECT_EQ(data_of("main.lib", *lib.find("b.asm")), stored(read_file(b2)));
    EXPECT_EQ(lib.find("b.asm")->publics, std::vector<std::string>{"b_new"});
    // Removed entries stay in the directory until a rebuild, so only those in use are counted.
    EXPECT_EQ(std::count_if(lib.members.begin(), lib.members.end(), [](auto& m) { return !m.deleted; }), 2);

    // A library cannot take its own modules.
    auto r = run("main.lib = +main.lib");
    EXPECT_NE(r.output.find("WARNING (600) --> Library main.lib cannot be added to itself."), std::string::npos)
        << r.output;
}

TEST_F(Library, ModuleHoldingTheEndByteKeepsAllItsBytesBetweenLibraries) {
    // The code is filled with the byte that also closes a library and a stored module. A copy that
    // stopped at the first 0xE1 would lose nearly all of it, both from the object file and from
    // one library to another.
    std::string e1 = module("e1", 700, '\xE1');
    ASSERT_EQ(run("one.lib = +e1.obj").status, 0);
    ASSERT_EQ(run("two.lib = +one.lib").status, 0);
    auto one = read_library(dir / "one.lib"), two = read_library(dir / "two.lib");
    ASSERT_TRUE(two.ok) << two.messages;
    EXPECT_EQ(data_of("two.lib", *two.find("e1.asm")), stored(e1));
    EXPECT_EQ(data_of("two.lib", *two.find("e1.asm")), data_of("one.lib", *one.find("e1.asm")));
}

TEST_F(Library, NamesDifferingInCaseAreOneModule) {
    module("m", 5);
    // M.obj and m.obj have to be two files here, so the test needs a file system that tells case
    // apart.
    write_module(dir.path, "M.obj", "M.asm", {"other"}, {}, "zz");
    ASSERT_EQ(run("c.lib = +m.obj").status, 0);
    auto r = run("c.lib = +M.obj");
    EXPECT_NE(r.output.find("\nModule: M.asm already exists in the library, add ignored.\n"), std::string::npos);
    EXPECT_NE(r.output.find("\n0 Warnings\n"), std::string::npos);  // a note, not counted
    // The first -M removes the module added as m.asm; the second finds nothing left and gives the
    // message.
    r = run("c.lib = -M -M");
    EXPECT_NE(r.output.find("\nModule: M.obj is not in the library.\n"), std::string::npos) << r.output;
    auto lib = read_library(dir / "c.lib");
    ASSERT_EQ(lib.members.size(), 1u);
    EXPECT_TRUE(lib.members[0].deleted);
}

TEST_F(Library, RebuildTakesItsReserveAndNeverDropsSlots) {
    auto r = run("DEBUG r.lib = REBUILD $20");
    EXPECT_NE(r.output.find("Rebuild 32\n"), std::string::npos);
    auto lib = read_library(dir / "r.lib");
    ASSERT_TRUE(lib.ok) << lib.messages;
    // $20 is hexadecimal, 32, and is the number of free slots, not the total.
    EXPECT_EQ(lib.slots - lib.used_slots, 32);
    ASSERT_EQ(run("r.lib = REBUILD 5").status, 0);
    // Two slots in use and five free would be 7, but the 34 already there, 2 + 32, are kept.
    EXPECT_EQ(read_library(dir / "r.lib").slots, 34);
    // More slots than a slot number can count are not made.
    ASSERT_EQ(run("r.lib = REBUILD 999999999999").status, 0);
    // The request is cut to what slot numbers can reach, 0 to 65535, and the run still succeeds.
    EXPECT_EQ(read_library(dir / "r.lib").slots, 65536);
}

TEST_F(Library, RebuildCarriesTheCommandTextsAndIsReproducible) {
    // A library whose environment part holds a command text, as the linker
    // writes such texts: attribute 51 after six numbers.
    auto n = [](uint32_t v) { return std::string("\x84", 1) + char(v >> 24) + char(v >> 16) + char(v >> 8) + char(v); };
    auto name = [](const std::string& s) { return std::string(1, char(s.size())) + s; };
    // The header is 26 bytes: 1 + 8 + 6, then 1 + 5 + 5. Two slot records of 12 follow, so W1 must
    // hold 50, where part1 begins; the sum head.size() + 24 below gives that.
    std::string head = "\xE0" + name("LIBRARY") + name("t.lib") + "\xEC" + n(0) + n(0);
    std::string part1 = "\xF0" + n(150) + name("ATN_150") + "\xF1\xCE" + n(150) + n(0) + n(51);
    for (int i = 0; i < 6; ++i) part1 += n(0);
    part1 += name("link = a.obj");
    std::string file =
        head + "\xE2\xD7" + n(0) + n(0) + "\xE2\xD7" + n(1) + n(uint32_t(head.size() + 24)) + part1 + "\xE1";
    write_file(dir / "t.lib", file);
    ASSERT_EQ(run("t.lib = REBUILD").status, 0);
    auto lib = read_library(dir / "t.lib");
    ASSERT_TRUE(lib.ok) << lib.messages;
    EXPECT_EQ(lib.comments, std::vector<std::string>{"link = a.obj"});

    module("a", 10);
    module("b", 300);
    fs::create_directory(dir / "second");
    // The objects are copied, not written anew, so a difference between the two libraries can only
    // come from the librarian.
    fs::copy(dir / "a.obj", dir / "second/a.obj");
    fs::copy(dir / "b.obj", dir / "second/b.obj");
    ASSERT_EQ(run("p.lib = +a.obj +b.obj -a REBUILD").status, 0);
    ASSERT_EQ(run_librarian(dir.path / "second", {"p.lib = +a.obj +b.obj -a REBUILD"}).status, 0);
    EXPECT_EQ(read_file(dir / "p.lib"), read_file(dir / "second/p.lib"));

    // The time comes from SOURCE_DATE_EPOCH.
    std::string saved = std::getenv("SOURCE_DATE_EPOCH");
    // 86399 is the last second of the first day, so the expected date also shows that the time is
    // given in UTC.
    setenv("SOURCE_DATE_EPOCH", "86399", 1);
    run("p.lib = REBUILD");
    // The environment belongs to the whole test process; without this, later tests that expect the
    // usual date would fail.
    setenv("SOURCE_DATE_EPOCH", saved.c_str(), 1);
    EXPECT_EQ(read_library(dir / "p.lib").date, "01/01/1970 23:59:59");
}

TEST_F(Library, BackupAndRebuildFileLieBesideTheLibrary) {
    module("a", 10);
    fs::create_directories(dir / "my.dir");
    std::set<std::string> seen;
    // Uses the interrupt check as a window into the run: it never asks for a stop, but notes the
    // files present whenever the librarian polls. The backup and the rebuild file are gone by the
    // end, so they can be seen only this way.
    auto watch = [&](LibContext& l) {
        l.interrupt_pending = [&] {
            for (auto& e : fs::recursive_directory_iterator(dir.path)) seen.insert(fs::relative(e.path(), dir.path));
            return false;
        };
    };
    // The dot in the folder's name must not pass for an extension: the library has none and still
    // becomes lib.lib.
    ASSERT_EQ(run("my.dir/lib = +a.obj REBUILD", watch).status, 0);
    EXPECT_TRUE(seen.count("my.dir/lib.bak"));
    EXPECT_TRUE(seen.count("my.dir/lib.$$$"));
    EXPECT_TRUE(read_library(dir / "my.dir/lib.lib").find("a.asm"));
    // Found along SEARCH PATH: changed where it lies.
    seen.clear();
    ASSERT_EQ(run("SEARCH PATH = my.dir lib.lib = -a", watch).status, 0);
    EXPECT_TRUE(seen.count("my.dir/lib.bak"));
    // The library found along the path is changed in place, and no second one appears in the
    // current folder.
    EXPECT_FALSE(fs::exists(dir / "lib.lib"));
    EXPECT_TRUE(read_library(dir / "my.dir/lib.lib").members[0].deleted);
    for (auto& e : fs::directory_iterator(dir / "my.dir")) EXPECT_EQ(e.path().extension(), ".lib") << e.path();
}

// The state of a library and its folder that an undone run must leave.
struct Snapshot {
    std::string bytes;
    std::set<std::string> files;
    // Takes the bytes of the one library but only the names of the other files. That is enough to
    // catch a backup or rebuild file left behind.
    static Snapshot of(const fs::path& folder, const std::string& lib) {
        Snapshot s;
        s.bytes = read_file(folder / lib);
        for (auto& e : fs::directory_iterator(folder)) s.files.insert(e.path().filename());
        return s;
    }
    bool operator==(const Snapshot&) const = default;
    // Prints the size and the names, since the raw bytes of a library would make a failed
    // comparison unreadable.
    friend std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
        out << s.bytes.size() << " bytes;";
        for (auto& f : s.files) out << " " << f;
        return out;
    }
};

TEST_F(Library, InterruptAtAnySafePointLeavesTheLibraryAsItWas) {
    module("a", 10);
    module("b", 20);
    module("c", 3000);
    ASSERT_EQ(run("x.lib = +a.obj +b.obj").status, 0);
    const Snapshot before = Snapshot::of(dir.path, "x.lib");
    int points = 0;
    // Round n lets n - 1 polls pass and interrupts at the next: round 1 stops at the first poll,
    // round 2 at the second. The loop ends with the first run that finishes, when fewer than n
    // polls were made, so no poll is skipped.
    for (int n = 1;; ++n) {
        int calls = 0;
        auto r = run("x.lib = -+a.obj +c.obj -b REBUILD",
                     [&](LibContext& l) { l.interrupt_pending = [&] { return ++calls >= n; }; });
        if (r.status == 0) break;
        ++points;
        EXPECT_EQ(exit_code(r.status), 255) << n;
        EXPECT_TRUE(r.output.ends_with("WARNING (605) --> User interrupt.\n")) << n << r.output;
        // This has to end the test on failure, because the next round starts from the library this
        // one leaves.
        ASSERT_EQ(Snapshot::of(dir.path, "x.lib"), before) << "interrupted at safe point " << n;
    }
    // Guards against a loop that proves little: were the check polled just once or twice, the
    // rounds above would pass without reaching the middle of a copy.
    EXPECT_GT(points, 20);  // between the commands and the copied blocks
    EXPECT_EQ(data_of("x.lib", *read_library(dir / "x.lib").find("c.asm")), stored(read_file(dir / "c.obj")));
}

TEST_F(Library, InterruptWithoutABackupFinishesTheChangeUnderWay) {
    module("a", 10);
    module("c", 3000);
    ASSERT_EQ(run("x.lib = +a.obj").status, 0);
    // A folder holds the backup's name. Without a backup a run cannot be taken back, so the rule
    // tested is a weaker one: the library must be readable after any interrupt, though it may have
    // changed.
    fs::create_directory(dir / "x.bak");  // no backup can be made
    for (int n = 1;; ++n) {
        int calls = 0;
        auto r = run("x.lib = +c.obj -a", [&](LibContext& l) { l.interrupt_pending = [&] { return ++calls >= n; }; });
        auto lib = read_library(dir / "x.lib");
        ASSERT_TRUE(lib.ok) << n << lib.messages;
        if (r.status == 0) break;
        // Interrupted in the middle of the add, the add was finished first.
        if (lib.find("c.asm")) {
            // Finding the name is not enough; a copy cut short would show up as differing bytes.
            EXPECT_EQ(data_of("x.lib", *lib.find("c.asm")), stored(read_file(dir / "c.obj")));
        }
        // Works from any state the interrupt left: a is added only if it is missing, and removing
        // an absent c gives just a note. The modules in use are the same again, though the file's
        // layout may differ.
        run("QUIET x.lib = +a.obj -c");  // back to the start
    }
    EXPECT_TRUE(fs::is_directory(dir / "x.bak"));
    EXPECT_NE(run("x.lib = LIST").output.find("WARNING (901)"), std::string::npos);
}

TEST_F(Library, FatalErrorLeavesTheLibraryAsItWas) {
    module("a", 10);
    std::string c = module("c", 100);
    write_file(dir / "trunc.obj", c.substr(0, 40));
    ASSERT_EQ(run("x.lib = +a.obj").status, 0);
    const Snapshot before = Snapshot::of(dir.path, "x.lib");
    // The add and the rebuild have already succeeded when the cut-off object fails, so the undo
    // must reach back over both, to the state before the run's first change.
    auto r = run("x.lib = +c.obj REBUILD x.lib = +trunc.obj");
    EXPECT_NE(exit_code(r.status), 0);
    EXPECT_NE(r.output.find("FATAL ERROR (1077) --> Read past EOF."), std::string::npos) << r.output;
    EXPECT_EQ(Snapshot::of(dir.path, "x.lib"), before);
    // A library the failed run created is removed again.
    r = run("y.lib = +a.obj +trunc.obj");
    EXPECT_NE(exit_code(r.status), 0);
    EXPECT_FALSE(fs::exists(dir / "y.lib"));
    // The snapshot lists the folder too, so a file left over from y.lib would fail here as well.
    EXPECT_EQ(Snapshot::of(dir.path, "x.lib"), before);
}

TEST_F(Library, AFileThatIsNoLibraryIsLeftAlone) {
    std::string a = module("a", 10);
    fs::copy(dir / "a.obj", dir / "a.lib");
    auto r = run("a.lib = +a.obj");
    EXPECT_EQ(exit_code(r.status), 255);
    EXPECT_NE(r.output.find("WARNING (606) --> Library file \"a.lib\" is a module and not a library."),
              std::string::npos)
        << r.output;
    // The refused file must keep its bytes, and no backup may appear beside it.
    EXPECT_EQ(read_file(dir / "a.lib"), a);
    EXPECT_FALSE(fs::exists(dir / "a.bak"));
    // An empty file is taken as an empty library.
    write_file(dir / "empty.lib", "");
    r = run("empty.lib = +a.obj");
    EXPECT_EQ(r.status, 0);
    // The file was there before, so it is not reported as created even though it was empty.
    EXPECT_EQ(r.output.find("created"), std::string::npos) << r.output;
    EXPECT_NE(read_library(dir / "empty.lib").find("a.asm"), nullptr);
    // A library named like its own backup gets none rather than be emptied.
    r = run("x.bak = +a.obj");
    EXPECT_NE(r.output.find("WARNING (901)"), std::string::npos) << r.output;
    EXPECT_NE(read_library(dir / "x.bak").find("a.asm"), nullptr);
    // Nor is a library whose directory puts a module past its end.
    ASSERT_EQ(run("QUIET d.lib = +a.obj").status, 0);
    std::string damaged = read_file(dir / "d.lib");
    // The header is 26 bytes here, not 28, since d.lib is two letters shorter than new.lib. W2
    // starts at 26 + 24 = 50 and its value 8 further on, at 58.
    size_t slot2 = 26 + 12 * 2 + 8;  // W2's value behind "d.lib"'s header: the block's offset
    size_t block = be32(damaged, slot2);
    // The added 1 steps over the byte in front of the number to its highest byte; 0x7F there makes
    // the length at least 2130706432, far past the end of the file.
    damaged[block + 17 + 1] = '\x7F';  // the module length, now about 2 GB
    write_file(dir / "d.lib", damaged);
    r = run("d.lib = +a.obj");
    EXPECT_NE(r.output.find("FATAL ERROR (1061)"), std::string::npos) << r.output;
    EXPECT_EQ(exit_code(r.status), 255);
    EXPECT_EQ(read_file(dir / "d.lib"), damaged);
    // A module that cannot be opened leaves the library as it is.
    ASSERT_EQ(run("QUIET l.lib = +a.obj").status, 0);
    std::string bytes = read_file(dir / "l.lib");
    r = run("l.lib = +none.obj");
    EXPECT_EQ(exit_code(r.status), 255);
    EXPECT_NE(r.output.find("(Module: l.lib) WARNING (610) --> Module \"none.obj\" not found."), std::string::npos)
        << r.output;
    EXPECT_EQ(read_file(dir / "l.lib"), bytes);
}

// Random runs of adds, removes, replaces and rebuilds against a model of
// what the library holds: after every run the library reads back with
// exactly the model's modules, each stored byte for byte.
TEST_F(Library, RandomChangesAgreeWithAModel) {
    // The fixed seed gives the same series of numbers on every run, so a failing round can be
    // repeated.
    std::mt19937 rng(20240611);
    std::map<std::string, std::string> files;  // name -> module bytes, two versions each
    const char* names[] = {"m0", "m1", "m2", "m3", "m4", "m5"};
    for (const char* name : names) {
        for (int v = 0; v < 2; ++v) {
            fs::create_directories(dir / ("v" + std::to_string(v)));
            // Size 0 is included, which gives a module without a load record; up to 900 bytes of
            // code spread the modules over different numbers of blocks.
            size_t size = std::uniform_int_distribution<size_t>(0, 900)(rng);
            // Version 0 is filled with the library's end byte and version 1 with 'b', so the two
            // versions of a module differ unless both are empty.
            char fill = v == 0 ? '\xE1' : static_cast<char>('a' + v);
            files[std::to_string(v) + name] = read_file(
                write_module(dir.path, "v" + std::to_string(v) + "/" + name + ".obj", std::string(name) + ".asm",
                             {std::string(name) + "_p"}, {"ext"}, std::string(size, fill)));
        }
    }
    std::map<std::string, std::string> model;  // module name -> stored bytes
    for (int round = 0; round < 60; ++round) {
        std::string text = "QUIET r.lib =";
        for (int k = std::uniform_int_distribution<int>(1, 4)(rng); k > 0; --k) {
            std::string name = names[rng() % 6];
            std::string version = std::to_string(rng() % 2);
            std::string file = "v" + version + "/" + name + ".obj";
            switch (rng() % 4) {
                case 0:
                    text += " +" + file;
                    // Adding a module already held is ignored, whichever version the file has, so
                    // the model keeps the old bytes.
                    if (!model.count(name)) model[name] = stored(files[version + name]);
                    break;
                case 1:
                    text += " -" + name;
                    // Erasing a name that is absent does nothing, just as removing it from the
                    // library is only noted and leaves the status at 0.
                    model.erase(name);
                    break;
                case 2:
                    text += " -+" + file;
                    // A replace also adds a module that is not there yet, so the model is set
                    // without a check.
                    model[name] = stored(files[version + name]);
                    break;
                // REBUILD is a command of its own, so the library is named again for the operators
                // that may follow. The model stays as it is: a rebuild must not change what is
                // held.
                default: text += " REBUILD " + std::to_string(rng() % 3) + " r.lib ="; break;
            }
        }
        auto r = run(text);
        ASSERT_EQ(r.status, 0) << text << "\n" << r.output;
        auto lib = read_library(dir / "r.lib");
        ASSERT_TRUE(lib.ok) << text << "\n" << lib.messages;
        std::map<std::string, std::string> held;
        // The header gives a name such as m0.asm while the model is keyed by m0; module_key brings
        // the two together.
        for (auto& m : lib.members)
            if (!m.deleted) held[module_key(m.module_name)] = data_of("r.lib", m);
        // Rounds build on one another in the same r.lib, so the test stops at the first difference
        // and prints the commands that led to it.
        ASSERT_EQ(held, model) << "after round " << round << ": " << text;
        EXPECT_EQ(read_file(dir / "r.lib").back(), '\xE1');
    }
}

}  // namespace
}  // namespace velmora::lib::test
