#include "files.h"

#include "test_util.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace velmora::platform;
using velmora::platform::test::TempDir;

namespace {
std::vector<std::string> names(const std::string& folder) {
  std::vector<DirEntry> entries;
  EXPECT_TRUE(listDirectory(folder, entries));
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name + (e.isDirectory ? "/" : ""));
  return out;
}
}  // namespace

TEST(Files, AtomicWriteReplacesAndKeepsPermissions) {
  TempDir dir;
  std::string f = dir / "settings.ini";
  ASSERT_TRUE(writeFileAtomic(f, "one\n"));
  ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
  ASSERT_TRUE(writeFileAtomic(f, std::string("two\0bytes", 9)));
  std::string back;
  ASSERT_TRUE(readFile(f, back));
  EXPECT_EQ(back, std::string("two\0bytes", 9));
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(names(dir.path()), std::vector<std::string>{"settings.ini"});  // no temporary left
}

TEST(Files, FailedWriteLeavesOldFile) {
  TempDir dir;
  std::string f = dir / "project.xml";
  ASSERT_TRUE(writeFileAtomic(f, "old contents"));
  // A file-size limit makes the write of the new contents fail midway.
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  bool ok = writeFileAtomic(f, "much longer new contents", &error);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("project.xml"), std::string::npos);
  std::string back;
  ASSERT_TRUE(readFile(f, back));
  EXPECT_EQ(back, "old contents");
  EXPECT_EQ(names(dir.path()), std::vector<std::string>{"project.xml"});

  EXPECT_FALSE(writeFileAtomic(dir / "missing/x.txt", "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(readFile(dir / "missing.txt", back));
  EXPECT_FALSE(readFile(dir.path(), back));
}

TEST(Files, DirectoriesAndListing) {
  TempDir dir;
  ASSERT_TRUE(makeDirectories(dir / "a/b/c/"));
  EXPECT_TRUE(isDirectory(dir / "a/b/c"));
  EXPECT_TRUE(makeDirectories(dir / "a/b"));  // already there
  ASSERT_TRUE(writeFileAtomic(dir / "a/z.txt", ""));
  ASSERT_TRUE(writeFileAtomic(dir / "a/B.txt", ""));
  EXPECT_FALSE(makeDirectories(dir / "a/z.txt/d"));
  EXPECT_EQ(names(dir / "a"), (std::vector<std::string>{"B.txt", "b/", "z.txt"}));
  EXPECT_TRUE(isRegularFile(dir / "a/z.txt"));
  EXPECT_FALSE(isRegularFile(dir / "a/b"));
  EXPECT_TRUE(pathExists(dir / "a/b"));
  EXPECT_TRUE(removeFile(dir / "a/z.txt"));
  EXPECT_FALSE(pathExists(dir / "a/z.txt"));
  std::vector<DirEntry> entries;
  EXPECT_FALSE(listDirectory(dir / "nothing", entries));
}

TEST(Files, FindInstallFileTriesExactNameThenAnyCase) {
  TempDir dir;
  ASSERT_TRUE(makeDirectories(dir / "Targets/Boards"));
  ASSERT_TRUE(writeFileAtomic(dir / "Targets/Boards/EVB44.ttgt", ""));
  ASSERT_TRUE(writeFileAtomic(dir / "Tools.ini", ""));
  ASSERT_TRUE(writeFileAtomic(dir / "tools.INI", ""));
  struct Case {
    const char* name;
    const char* expect;  // relative to dir; "" for no match
  } cases[] = {
      {"Tools.ini", "Tools.ini"},
      {"tools.INI", "tools.INI"},
      {"TOOLS.ini", "Tools.ini"},  // first of several matches in byte order
      {"targets/boards/evb44.TTGT", "Targets/Boards/EVB44.ttgt"},
      {"targets\\BOARDS\\evb44.ttgt", "Targets/Boards/EVB44.ttgt"},
      {"targets/boards/evb45.ttgt", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string expect = *c.expect ? dir / c.expect : std::string();
    EXPECT_EQ(findInstallFile(dir.path(), c.name), expect) << c.name;
  }
}

TEST(Files, WriteTimesAsTicksSince1601) {
  EXPECT_EQ(fileTimeFromUnix(0), 116444736000000000ULL);
  EXPECT_EQ(fileTimeFromUnix(1700000000, 123456789), 116444736000000000ULL + 17000000000000000ULL + 1234567ULL);
  TempDir dir;
  std::string f = dir / "a.obj";
  ASSERT_TRUE(writeFileAtomic(f, "x"));
  struct timespec times[2] = {{1700000000, 500}, {1700000000, 987654300}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  uint64_t ticks = 0;
  ASSERT_TRUE(fileWriteTime(f, ticks));
  EXPECT_EQ(ticks, fileTimeFromUnix(1700000000, 987654300));
  EXPECT_FALSE(fileWriteTime(dir / "none", ticks));
}

// Replacing a file reached through a symbolic link keeps the link and
// updates its target.
TEST(Files, AtomicWriteFollowsSymbolicLinks) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("velmora_link_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string target = (dir / "real.txt").string();
  const std::string link = (dir / "link.txt").string();
  ASSERT_TRUE(velmora::platform::writeFileAtomic(target, "old"));
  fs::create_symlink(target, link);
  ASSERT_TRUE(velmora::platform::writeFileAtomic(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  std::string got;
  ASSERT_TRUE(velmora::platform::readFile(target, got));
  EXPECT_EQ(got, "new");
  fs::remove_all(dir);
}

// Reads by position through a few small windows: any place, in any order,
// across window edges and up to the file's end; what is not all there is
// refused; a file that changed is read anew once forgotten.
TEST(Files, WindowedReaderReadsAnyPlace) {
  TempDir dir;
  std::string f = dir / "spill";
  std::string data;
  for (int i = 0; i < 1000; ++i) data += char('A' + i * 7 % 26);
  ASSERT_TRUE(writeFileAtomic(f, data));
  int fd = ::open(f.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  WindowedReader reader(fd, 3, 64);
  for (int64_t at : {0, 5, 999, 500, 63, 64, 60, 130, 7, 936, 0, 400}) {
    size_t n = size_t(std::min<int64_t>(64, 1000 - at));
    const uint8_t* p = reader.bytes(at, n);
    ASSERT_NE(p, nullptr) << at;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), n), data.substr(size_t(at), n)) << at;
  }
  EXPECT_EQ(reader.bytes(990, 20), nullptr);  // past the end
  EXPECT_EQ(reader.bytes(1000, 1), nullptr);
  EXPECT_EQ(reader.bytes(0, 65), nullptr);  // more than a window
  EXPECT_EQ(reader.bytes(-1, 1), nullptr);
  ASSERT_NE(reader.bytes(0, 64), nullptr);
  ASSERT_EQ(::pwrite(fd, "zz", 2, 5), 2);
  EXPECT_EQ(*reader.bytes(5, 1), uint8_t(data[5]));  // still the window just read
  reader.forget();
  EXPECT_EQ(*reader.bytes(5, 1), uint8_t('z'));
  ::close(fd);
}

// A file read whole into memory: the stream seeks and reads like the file's
// own, the bytes outlive it and stay as they were read when the file changes
// on disk, and what is not a plain file read-only is opened as it is.
TEST(Files, FileImageReadsLikeTheFileAndOutlivesIt) {
  TempDir dir;
  std::string f = dir / "module.obj";
  std::string data;
  for (int i = 0; i < 5000; ++i) data += char(i * 13 % 251);
  ASSERT_TRUE(writeFileAtomic(f, data));
  FileBytes bytes;
  std::FILE* s = openFileImage(f, "rb", &bytes);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, data);
  std::string all(data.size() + 10, '\0');
  EXPECT_EQ(std::fread(all.data(), 1, all.size(), s), data.size());
  EXPECT_NE(std::feof(s), 0);
  struct Seek {
    long offset;
    int whence;
    long at;
  } seeks[] = {
      {0, SEEK_END, 5000}, {-1, SEEK_END, 4999}, {3000, SEEK_SET, 3000}, {-2991, SEEK_CUR, 10}, {7, SEEK_SET, 7}};
  for (const Seek& k : seeks) {
    ASSERT_EQ(std::fseek(s, k.offset, k.whence), 0) << k.at;
    EXPECT_EQ(std::ftell(s), k.at);
    if (k.at < 5000) EXPECT_EQ(std::fgetc(s), static_cast<unsigned char>(data[size_t(k.at)])) << k.at;
  }
  int c = std::fgetc(s);  // byte 8, handed back and read again
  EXPECT_EQ(std::ungetc(c, s), c);
  EXPECT_EQ(std::fgetc(s), static_cast<unsigned char>(data[8]));
  EXPECT_NE(std::fseek(s, -100, SEEK_SET), 0);
  EXPECT_EQ(std::fclose(s), 0);

  ASSERT_TRUE(writeFileAtomic(f, "changed"));
  std::FILE* again = openBytesStream(bytes);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(std::fseek(again, 4999, SEEK_SET), 0);
  EXPECT_EQ(std::fgetc(again), static_cast<unsigned char>(data[4999]));
  EXPECT_EQ(std::fgetc(again), EOF);
  std::fclose(again);
  EXPECT_EQ(openBytesStream(nullptr), nullptr);

  // Writing modes: ordinary streams, no bytes kept.
  for (std::string mode : {"r+b", "ab"}) {
    std::FILE* w = openFileImage(f, mode.c_str(), &bytes);
    ASSERT_NE(w, nullptr) << mode;
    EXPECT_FALSE(bytes) << mode;
    std::fclose(w);
  }
  // A folder is not opened for reading: a stream over it reads as an empty
  // file, so a folder named as an object or a command file looked like one.
  EXPECT_EQ(openFileImage(dir.path(), "r", &bytes), nullptr);
  EXPECT_FALSE(bytes);
  EXPECT_EQ(openFileImage(dir / "missing.obj", "rb", &bytes), nullptr);
  // Too large to keep: read from the file itself.
  std::FILE* big = openFileImage(f, "rb", &bytes, 3);
  ASSERT_NE(big, nullptr);
  EXPECT_FALSE(bytes);
  std::fclose(big);
  // No regular file (a device): read from the file itself, no bytes kept.
  std::FILE* device = openFileImage("/dev/null", "rb", &bytes);
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(bytes);
  EXPECT_EQ(std::fgetc(device), EOF);
  std::fclose(device);
}

// Files of every size around the room a small file is first read into
// come back whole and exact, empty ones included.
TEST(Files, FileImageOfEverySizeIsTheFile) {
  TempDir dir;
  for (size_t size : {0u, 1u, 4095u, 16383u, 16384u, 16385u, 32768u, 50001u}) {
    std::string data;
    for (size_t i = 0; i < size; ++i) data += char(i * 31 % 253 + 1);
    std::string name = "image";
    name += std::to_string(size);
    std::string f = dir / name;
    ASSERT_TRUE(writeFileAtomic(f, data));
    FileBytes bytes;
    std::FILE* s = openFileImage(f, "rb", &bytes);
    ASSERT_NE(s, nullptr) << size;
    ASSERT_TRUE(bytes) << size;
    EXPECT_EQ(*bytes, data) << size;
    std::string back(size + 1, '\0');
    EXPECT_EQ(std::fread(back.data(), 1, back.size(), s), size);
    back.resize(size);
    EXPECT_EQ(back, data) << size;
    std::fclose(s);
  }
}

// A file of the kernel's own file system tells the size 0 and gives its
// text a piece at a time: it is still read to its end, not only as far as
// its size or the first short read.
TEST(Files, FileImageOfAFileWithoutASizeIsReadToItsEnd) {
  FileBytes bytes;
  std::FILE* s = openFileImage("/proc/self/status", "rb", &bytes);
  if (!s) GTEST_SKIP() << "no /proc";
  std::fclose(s);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->rfind("Name:", 0), 0u);
  EXPECT_NE(bytes->find("\nnonvoluntary_ctxt_switches:"), std::string::npos);
  EXPECT_EQ(bytes->back(), '\n');
  // Longer than what one read of it gives: the process's own mappings.
  std::ifstream direct("/proc/self/maps");
  std::string text((std::istreambuf_iterator<char>(direct)), std::istreambuf_iterator<char>());
  if (text.size() <= 8192) GTEST_SKIP() << "a short map";
  std::FILE* maps = openFileImage("/proc/self/maps", "rb", &bytes);
  ASSERT_NE(maps, nullptr);
  std::fclose(maps);
  ASSERT_TRUE(bytes);
  EXPECT_GT(bytes->size(), 8192u);
  EXPECT_NE(bytes->find("[stack]"), std::string::npos);
  EXPECT_EQ(bytes->back(), '\n');
}

// Files read ahead on the prefetch thread: each listed regular file is
// handed out once with the bytes a direct read gives; what is not listed,
// not a regular file, too large, missing or already taken gives nothing,
// so that the reader opens it itself.
TEST(Files, FilesReadAheadAreHandedOutOnceAsTheyAre) {
  TempDir dir;
  std::vector<std::string> listed;
  std::vector<std::string> contents;
  for (int i = 0; i < 40; ++i) {
    std::string data;
    for (int k = 0; k < 100 + 97 * i; ++k) data += char((k * 7 + i) % 256);
    std::string f = dir / ("m" + std::to_string(i) + ".obj");
    ASSERT_TRUE(writeFileAtomic(f, data));
    listed.push_back(f);
    contents.push_back(data);
  }
  std::string big = dir / "big.obj", empty = dir / "empty.obj", unlisted = dir / "unlisted.obj";
  ASSERT_TRUE(writeFileAtomic(big, std::string(5000, 'x')));
  ASSERT_TRUE(writeFileAtomic(empty, ""));
  ASSERT_TRUE(writeFileAtomic(unlisted, "u"));
  std::string missing = dir / "missing.obj";
  listed.insert(listed.begin() + 5, {missing, dir.path(), big, empty, listed[3]});
  FilePrefetch ahead(listed, 4096);

  struct Case {
    std::string path;
    bool handed;
    std::string bytes;
  } cases[] = {
      {listed[0], true, contents[0]},
      {missing, false, ""},
      {dir.path(), false, ""},
      {big, false, ""},
      {empty, true, ""},
      {unlisted, false, ""},
      {listed[3], true, contents[3]},
      {listed[3], false, ""},  // the second time: already taken
      {listed[0], false, ""},
      {listed.back(), true, contents.back()},
  };
  for (const Case& c : cases) {
    FileBytes b = ahead.take(c.path);
    EXPECT_EQ(bool(b), c.handed) << c.path;
    if (b && c.handed) EXPECT_EQ(*b, c.bytes) << c.path;
  }
  // The files in between, taken in order as a reader would.
  for (size_t i = 1; i + 1 < contents.size(); ++i) {
    if (i == 3) continue;
    FileBytes b = ahead.take(dir / ("m" + std::to_string(i) + ".obj"));
    ASSERT_TRUE(b) << i;
    EXPECT_EQ(*b, contents[i]) << i;
  }
}

// A prefetch let go before its files are taken stops and gives its thread
// back; one of no files at all is fine too.
TEST(Files, FilesReadAheadCanBeLetGoUntaken) {
  TempDir dir;
  std::vector<std::string> listed;
  for (int i = 0; i < 200; ++i) {
    std::string f = dir / ("f" + std::to_string(i));
    ASSERT_TRUE(writeFileAtomic(f, std::string(size_t(300 + i), char('a' + i % 26))));
    listed.push_back(f);
  }
  for (int round = 0; round < 20; ++round) {
    FilePrefetch ahead(listed);
    if (round % 2) {
      FileBytes b = ahead.take(listed[size_t(round)]);
      ASSERT_TRUE(b);
      EXPECT_EQ(b->size(), size_t(300 + round));
    }
  }
  FilePrefetch none({});
  EXPECT_FALSE(none.take(listed[0]));
}

// Many files are read ahead on several threads. However the reader takes
// them, in the list's order, from its end (the files no thread has reached
// yet are read there and then by the reader), from both ends at once or at
// random, each is handed out once with the bytes it holds.
TEST(Files, FilesReadAheadOnSeveralThreadsAreHandedOutInAnyOrder) {
  TempDir dir;
  std::vector<std::string> listed, contents;
  for (int i = 0; i < 100; ++i) {
    std::string data(size_t(1 + (i * 37) % 3000), '\0');
    for (size_t k = 0; k < data.size(); ++k) data[k] = char((k * 13 + size_t(i)) % 251);
    listed.push_back(dir / ("m" + std::to_string(i) + ".obj"));
    std::ofstream(listed.back(), std::ios::binary) << data;
    contents.push_back(data);
  }
  std::mt19937 random(5);
  for (int order = 0; order < 4; ++order) {
    std::vector<size_t> places(listed.size());
    for (size_t k = 0; k < places.size(); ++k) places[k] = k;
    if (order == 1) std::reverse(places.begin(), places.end());
    if (order == 2)
      for (size_t k = 0; k < places.size(); ++k) places[k] = k % 2 ? places.size() - 1 - k / 2 : k / 2;
    if (order == 3) std::shuffle(places.begin(), places.end(), random);
    FilePrefetch ahead(listed);
    for (size_t k : places) {
      FileBytes b = ahead.take(listed[k]);
      ASSERT_TRUE(b) << "order " << order << ", file " << k;
      EXPECT_EQ(*b, contents[k]) << "order " << order << ", file " << k;
    }
    for (size_t k : {size_t(0), places.size() / 2, places.size() - 1})
      EXPECT_FALSE(ahead.take(listed[k])) << "order " << order << ", file " << k << " a second time";
  }
}
