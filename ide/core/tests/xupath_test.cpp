// Paths: normal form, splitting, relative forms and folder operations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core_test_util.h"
#include "xupath.h"

namespace fs = std::filesystem;

namespace {

// Runs each test in a fresh folder as the current directory.
class PathTest : public ::testing::Test {
protected:
    // The current directory belongs to the whole process, so it is saved before anything changes
    // it. The folders must exist before fs::canonical can resolve them; that call also removes
    // symbolic links, so root as text matches what the current directory reports.
    void SetUp() override {
        saved = fs::current_path();
        root = coretest::freshTestFolder("xupath");
        fs::create_directories(root / "Top" / "Proj");
        root = fs::canonical(root);
        fs::current_path(root / "Top" / "Proj");
        r = root.string();
    }
    // Leaves the test tree before deleting it, because the current directory lies inside it. This
    // also undoes a move made by a test through changeDirectory.
    void TearDown() override {
        fs::current_path(saved);
        fs::remove_all(root);
    }
    // Creates missing parent folders first, because ofstream does not. The temporary stream closes
    // at the end of its statement, so the file is complete for the next call.
    void touch(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    fs::path saved, root;
    std::string r;  // the test's root folder as text
};

// The by-value parameter gives normalize a modifiable string of its own for each literal in the
// table.
std::string normalized(std::string p, bool trailing) { return XuPath::normalize(p, trailing); }

}  // namespace

// Both kinds of slash separate names and come out as "/", runs shrink to one and inner "." steps
// vanish, so "a//b\.\c\" gives "a/b/c/". Leading ".." steps stay, as a relative path has no folder
// to cancel them against. The flag asks for a closing separator: "x" becomes "x/".
TEST(XuPathText, NormalizeAndSeparators) {
    struct Case {
        const char* in;
        bool trailing;
        const char* out;
    } cases[] = {
        {"a//b\\.\\c\\", false, "a/b/c/"},
        {"/a/b/../c", false, "/a/c"},
        {"../../x", false, "../../x"},
        {"a/../../b", false, "./b"},
        {"./", false, "./"},
        {".\\", false, "./"},
        {"", false, ""},
        {"x", true, "x/"},
        {"//srv//x", false, "/srv/x"},
        {"/../x", false, "/x"},  // ".." at the root stays at the root
        {"/a/..", true, "/"},
        {"/a/..", false, "/a/.."},
        {"a./b", false, "a./b"},
        {"../a/../b", false, "../a/../b"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalized(c.in, c.trailing), c.out) << c.in;

    std::string s;
    // An empty string becomes "/", which names the root folder, so a caller that means "no folder"
    // has to test for empty first.
    EXPECT_EQ(XuPath::addTrailingSeparator(s), "/");
    s = "a/";
    EXPECT_EQ(XuPath::addTrailingSeparator(s), "a/");
    // A closing backslash already counts as a separator, so nothing is added and it is not
    // converted either.
    s = "a\\";
    EXPECT_EQ(XuPath::addTrailingSeparator(s), "a\\");
    s = "a\\b\\c";
    // Whatever the name suggests, the result carries forward slashes.
    EXPECT_EQ(XuPath::toBackslashes(s), "a/b/c");
    // Converts the slashes and closes the folder with one. Empty input stays empty here, unlike
    // with addTrailingSeparator.
    EXPECT_EQ(XuPath::forMakefile("out\\obj"), "out/obj/");
    EXPECT_EQ(XuPath::forMakefile(""), "");
}

TEST(XuPathText, PartsExtensionsAndAbsolute) {
    std::string drive, dir, name, ext;
    // A final ".." names a folder, so it goes whole into dir instead of being cut at its dots into
    // name and extension.
    XuPath::splitParts("..", drive, dir, name, ext);
    EXPECT_EQ(dir, "..");
    EXPECT_EQ(name + ext, "");
    XuPath::splitParts("a\\..", drive, dir, name, ext);
    EXPECT_EQ(dir, "a\\..");
    // Only the last dot starts the extension, so "x.tar.gz" splits into "x.tar" and ".gz".
    XuPath::splitParts("/p/x.tar.gz", drive, dir, name, ext);
    EXPECT_EQ(drive, "");
    EXPECT_EQ(dir, "/p/");
    EXPECT_EQ(name, "x.tar");
    EXPECT_EQ(ext, ".gz");
    // A name ending in '.' is a distinct file here and keeps its dot.
    XuPath::splitParts("foo.", drive, dir, name, ext);
    EXPECT_EQ(dir, "");
    EXPECT_EQ(name + ext, "foo.");

    // A dot in a folder name does not count: the search covers the part after the last separator,
    // which here is "c". A backslash ends a folder name too, as the "dir\f.Ttgt" case shows, and
    // the letter case is kept.
    EXPECT_EQ(XuPath::extensionOf("a.b/c"), "");
    EXPECT_EQ(XuPath::extensionOf("x."), ".");
    EXPECT_EQ(XuPath::extensionOf(".profile"), ".profile");
    EXPECT_EQ(XuPath::extensionOf("dir\\f.Ttgt"), ".Ttgt");

    EXPECT_TRUE(XuPath::isAbsolute("/a.c"));
    EXPECT_TRUE(XuPath::isAbsolute("\\a.c", true, true, true));
    EXPECT_FALSE(XuPath::isAbsolute("a.c"));
    // The optional arguments narrow the answer, so a leading slash alone is not enough: "/dir/" is
    // refused with the second argument set, "/dir/a" with only the third set.
    EXPECT_FALSE(XuPath::isAbsolute("/dir/", true));
    EXPECT_FALSE(XuPath::isAbsolute("/dir/a", false, true));
    EXPECT_EQ(XuPath::currentDrive(), "");
}

// Relative input is resolved against Top/Proj, the folder SetUp made current, and the folder part
// comes back absolute with a closing slash.
TEST_F(PathTest, SplitAgainstTheCurrentFolder) {
    std::string dir, file;
    // Empty input succeeds with two empty parts; splitShort, further down, reports failure for the
    // same input.
    EXPECT_TRUE(XuPath::split("", dir, file));
    EXPECT_EQ(dir + file, "");
    EXPECT_TRUE(XuPath::split(".", dir, file));
    EXPECT_EQ(dir, r + "/Top/Proj/");
    EXPECT_EQ(file, "");
    EXPECT_TRUE(XuPath::split("../lib/x.c", dir, file));
    EXPECT_EQ(dir, r + "/Top/lib/");
    EXPECT_EQ(file, "x.c");
    EXPECT_TRUE(XuPath::split("main.c", dir, file));
    EXPECT_EQ(dir, r + "/Top/Proj/");
    EXPECT_EQ(file, "main.c");
    EXPECT_TRUE(XuPath::split("\\tools\\y.h", dir, file));
    EXPECT_EQ(dir, "/tools/");
    EXPECT_EQ(file, "y.h");

    // Climbing above the root fails.
    std::string up;
    // One "../" per character of the current path is more than enough, since a folder level takes
    // at least two characters: "/a/b" has two levels but yields four steps up.
    for (std::size_t i = 0; i < fs::current_path().string().size(); ++i) up += "../";
    EXPECT_FALSE(XuPath::splitFull(up + "x.c", dir, file));
    // Two steps up from Top/Proj end exactly at the test's root folder, which is still allowed.
    EXPECT_TRUE(XuPath::splitFull("../../x.c", dir, file));
    EXPECT_EQ(dir, r + "/");

    EXPECT_EQ(XuPath::directoryOf("sub/a b.c", false), r + "/Top/Proj/sub/");
    // The last argument decides whether the extension is kept: without it "a.c" gives "a".
    EXPECT_EQ(XuPath::fileNameOf("/x/a.c", false, false), "a");
    EXPECT_EQ(XuPath::fileNameOf("/x/a b.c", false, true), "a b.c");
    EXPECT_EQ(XuPath::canonical("./sub/../a.c"), r + "/Top/Proj/a.c");
    EXPECT_EQ(XuPath::canonical(""), "");
    EXPECT_EQ(XuPath::combine("/base", "x/../y.c"), "/base/y.c");
    // An empty base gives an empty result and not the bare file name.
    EXPECT_EQ(XuPath::combine("", "y.c"), "");
    EXPECT_EQ(XuPath::shortForm("/a b/c d.e"), "/a b/c d.e");
    EXPECT_EQ(XuPath::shortForm("./rel"), "./rel");
    EXPECT_EQ(XuPath::currentDirectory(), r + "/Top/Proj/");

    std::string longForm;
    // The return value is the length of the result, and "/Top" adds 4 characters to the root. Zero
    // reports a path that does not exist.
    EXPECT_EQ(XuPath::longPathName(r + "/Top", longForm), r.size() + 4);
    EXPECT_EQ(longForm, r + "/Top");
    EXPECT_EQ(XuPath::longPathName(r + "/missing", longForm), 0u);
    EXPECT_FALSE(XuPath::splitShort("", dir, file));

    // This really moves the process, so later relative paths in this test would resolve against
    // Top.
    EXPECT_TRUE(XuPath::changeDirectory(r + "\\Top"));
    EXPECT_EQ(XuPath::currentDirectory(), r + "/Top/");
    EXPECT_FALSE(XuPath::changeDirectory(r + "/missing"));
}

TEST_F(PathTest, MakeAbsolute) {
    const std::string proj = r + "/Top/Proj/";
    struct Case {
        std::string path;
        bool ok;
        std::string out;
    } cases[] = {
        {"src\\a.c", true, proj + "src/a.c"},
        {"../lib/b.c", true, r + "/Top/lib/b.c"},
        {"./a.c", true, proj + "a.c"},
        {".", true, proj},
        {"..", true, r + "/Top/"},
        {"/tools/t.c", true, "/tools/t.c"},
        {"\\tools\\t.c", true, "/tools/t.c"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // The junk start value proves that a failed call empties the output instead of leaving the
        // old text.
        std::string out = "junk";
        EXPECT_EQ(XuPath::makeAbsolute(c.path, proj, out), c.ok) << c.path;
        EXPECT_EQ(out, c.out) << c.path;
    }
    std::string out = "junk";
    // "/Proj/" is one level deep, so two steps up would pass the root and fail, while the single
    // step below lands on "/x.c".
    EXPECT_FALSE(XuPath::makeAbsolute("../../x.c", "/Proj/", out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(XuPath::makeAbsolute("../x.c", "/Proj/", out));
    EXPECT_EQ(out, "/x.c");
    EXPECT_FALSE(XuPath::makeAbsolute("a.c", "", out));
}

// The shared leading folders are dropped and each base folder left over becomes "..":
// "/Proj/y/d.c" from "/Proj/x/" shares "/Proj/" and gives "../y/d.c". A file directly in the base
// gets "./", the base itself is ".", and a path that shares only the root with "/Proj/" stays
// absolute.
TEST_F(PathTest, MakeRelativeAndContainment) {
    struct Case {
        const char* path;
        const char* base;
        const char* rel;
    } cases[] = {
        {"/Proj/a.c", "/Proj/", "./a.c"},
        {"/Proj/sub/b.c", "/Proj/", "sub/b.c"},
        {"/Other/c.c", "/Proj/", "/Other/c.c"},
        {"/Proj/y/d.c", "/Proj/x/", "../y/d.c"},
        {"/Proj/x/", "/Proj/x/", "."},
        {"/sub/f.c", "/", "./sub/f.c"},
        {"\\Proj\\sub\\b.c", "\\Proj\\", "sub/b.c"},
    };
    for (const Case& c : cases) EXPECT_EQ(XuPath::makeRelative(c.path, c.base), c.rel) << c.path;
    // Round trip through the stored form.
    std::string back;
    // ASSERT stops the test here, because the comparison after it means nothing without a
    // converted path.
    ASSERT_TRUE(XuPath::makeAbsolute(XuPath::makeRelative("/Proj/y/d.c", "/Proj/x/"), "/Proj/x/", back));
    EXPECT_EQ(back, "/Proj/y/d.c");
    EXPECT_EQ(XuPath::makeRelativeChecked("/Proj/sub/b.c", "/Proj/"), "sub/b.c");
    EXPECT_EQ(XuPath::makeRelativeChecked("/Other/c.c", "/Proj/"), "/Other/c.c");

    EXPECT_TRUE(XuPath::isWithin("/Proj/sub/", "/Proj/"));
    EXPECT_TRUE(XuPath::isWithin("/Proj/sub/deeper", "/Proj"));
    // Containment is strict, so a folder is not within itself. The base may come with or without
    // its closing slash.
    EXPECT_FALSE(XuPath::isWithin("/Proj/", "/Proj/"));
    EXPECT_FALSE(XuPath::isWithin("/Other/", "/Proj/"));
    // Whole folder names are compared: "/Proj2/" begins with the text "/Proj" but is a different
    // folder.
    EXPECT_FALSE(XuPath::isWithin("/Proj2/", "/Proj/"));

    EXPECT_TRUE(XuPath::isSameFile("/proj/./a.c", "/proj/sub/../a.c"));
    EXPECT_FALSE(XuPath::isSameFile("/PROJ/A.C", "/proj/a.c"));  // names are case-sensitive
    // Only the folder parts are compared; the file names may differ.
    EXPECT_TRUE(XuPath::isSameDirectory("/p/a.c", "/p/b.h"));
    EXPECT_FALSE(XuPath::isSameDirectory("/p/a.c", "/q/a.c"));
}

TEST_F(PathTest, FolderOperations) {
    touch(root / "list" / "a.c");
    touch(root / "list" / "a.cpp");
    touch(root / "list" / "B.C");
    touch(root / "list" / "Makefile");
    fs::create_directories(root / "list" / "dir.c");
    // The old entry shows that a successful listing replaces the vector instead of adding to it.
    std::vector<std::string> names{"old"};
    ASSERT_TRUE(XuPath::listFiles(r + "/list", "*.c", names, false));
    // The pattern ignores letter case, so "*.c" finds "B.C", but the order is by character code,
    // which puts "B" before "a". The folder "dir.c" is left out until the last argument is true.
    EXPECT_EQ(names, (std::vector<std::string>{"B.C", "a.c"}));
    ASSERT_TRUE(XuPath::listFiles(r + "/list/", "*.*", names, false));
    // "*.*" matches names without a dot as well, hence "Makefile".
    EXPECT_EQ(names, (std::vector<std::string>{"B.C", "Makefile", "a.c", "a.cpp"}));
    ASSERT_TRUE(XuPath::listFiles(r + "/list", "*.c", names, true));
    EXPECT_EQ(names, (std::vector<std::string>{"B.C", "a.c", "dir.c"}));
    names = {"kept"};
    EXPECT_FALSE(XuPath::listFiles(r + "/none", "*", names, false));
    // A folder that cannot be listed leaves the vector untouched.
    EXPECT_EQ(names, std::vector<std::string>{"kept"});

    const std::string before = XuPath::currentDirectory();
    // The text after the last separator is taken as a file name and is not created; only the
    // folders before it are.
    EXPECT_TRUE(XuPath::createDirectories(r + "\\a\\b\\c\\file.txt"));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
    EXPECT_FALSE(fs::exists(root / "a" / "b" / "c" / "file.txt"));
    // Folders that already exist count as success, so the call can be repeated.
    EXPECT_TRUE(XuPath::createDirectories(r + "/a/b/c/"));
    EXPECT_TRUE(XuPath::createDirectories("rel/dir/x"));
    EXPECT_TRUE(fs::is_directory(root / "Top" / "Proj" / "rel" / "dir"));
    EXPECT_EQ(XuPath::currentDirectory(), before);
    // A plain file where a folder is needed makes the creation fail.
    touch(root / "blocker");
    EXPECT_FALSE(XuPath::createDirectories(r + "/blocker/sub/x"));

    // As with createDirectories, the last part is ignored unless the path ends in a separator, so
    // only "/a/b/" is looked up.
    EXPECT_TRUE(XuPath::directoryExists(r + "/a/b/file-that-need-not-exist"));
    EXPECT_TRUE(XuPath::directoryExists(r + "/a/b/"));
    EXPECT_FALSE(XuPath::directoryExists(r + "/nope/x"));
    EXPECT_TRUE(XuFile::exists(r + "/list/a.c"));
    EXPECT_TRUE(XuFile::exists(r + "\\list\\a.c"));
    // A folder does not count as an existing file, even with a file-like name.
    EXPECT_FALSE(XuFile::exists(r + "/list/dir.c"));
    EXPECT_FALSE(XuFile::exists(r + "/list/zz"));
    EXPECT_FALSE(XuFile::exists(""));
}
