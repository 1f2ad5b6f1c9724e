// File-system helpers over POSIX.
//
// Paths here are plain Linux paths with '/'. Files that replace a user's file
// are written to a temporary file in the same folder and renamed over the old
// one, so a failed write never leaves a half-written file behind. Installation
// data may be named in any letter case by older data files, so it is found by
// the exact name first and then by a case-insensitive match.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace velmora::platform {

bool pathExists(const std::string& path);  // any kind of entry
bool isRegularFile(const std::string& path);
bool isDirectory(const std::string& path);
// True when the file exists and its mode gives its owner no write bit (the
// owner's bit is asked, not access(): root may write anything).
bool isOwnerReadOnly(const std::string& path);

// Whole file into out; false (out emptied) when it cannot be read.
bool readFile(const std::string& path, std::string& out);

// Bytes of a file kept in memory, shared by the streams that read them.
using FileBytes = std::shared_ptr<const std::string>;
// A read-only stream over bytes held in memory: seeking back and forth and
// reading the same bytes again cost no system call. The stream keeps the
// bytes alive until it is closed. Null when no stream can be made.
std::FILE* openBytesStream(FileBytes bytes);
// The byte a read of the stream would give next when it is already in the
// stream's buffer, without taking it; -1 when the buffer holds no more (a
// read would have to fill it first).
int bufferedByte(std::FILE* f);
// All the bytes already in the stream's buffer (`n` of them), else null;
// they stay valid until the stream is next used, and skipBuffered(f, k)
// then takes the first k of them as a read would.
const uint8_t* bufferedSpan(std::FILE* f, size_t& n);
void skipBuffered(std::FILE* f, size_t n);
// Opens path for reading (mode "r" or "rb") as a stream over a copy of the
// whole file, handing the copy out through `bytes` so that the file can be
// read again later without the file system. A file that is not a regular
// file, or is larger than `largest`, and any other mode give an ordinary
// stream and leave `bytes` empty. Null when the file cannot be opened.
std::FILE* openFileImage(const std::string& path, const char* mode, FileBytes* bytes = nullptr,
                         size_t largest = size_t(64) << 20);
// Reads the files of a list into memory in list order on a few threads of
// its own, ahead of a reader that opens them in the same order: the system's
// work of opening and reading each file is done while the reader is busy
// with the ones before it. Only regular files of at most `largest` bytes are
// read. take() hands a file's bytes out once: a file no thread has read yet
// is read there and then by the caller, never waited for (one a thread is
// still reading is read again, the thread's copy dropped); it gives null
// for a path not in the list, a file that could not be read this way, or
// one already taken, and the caller then opens the file itself.
class FilePrefetch {
 public:
  explicit FilePrefetch(std::vector<std::string> paths, size_t largest = size_t(64) << 20);
  // Stops after the files being read and waits for the threads.
  ~FilePrefetch();
  FilePrefetch(const FilePrefetch&) = delete;
  FilePrefetch& operator=(const FilePrefetch&) = delete;
  FileBytes take(const std::string& path);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
// Writes data to a temporary file beside path and renames it over path. An
// existing file keeps its permission bits. On failure the old file is left
// as it was and error (when given) holds the reason.
bool writeFileAtomic(const std::string& path, const std::string& data, std::string* error = nullptr);
// The temporary a replacing write fills before it renames it over `target`:
// made private beside the regular file `path` (beside a symbolic link's
// target, so the link survives), then given the old file's permission bits
// (`oldMode`, when the file exists) or those a new file gets under the
// process's umask. The open descriptor, or -1 with errno set.
int createReplacement(const std::string& path, const unsigned* oldMode, std::string& temp, std::string& target);
bool removeFile(const std::string& path);
// Gives a file written in full beside path the name path. A regular file of
// that name goes first: a rename over it makes some file systems write the
// new file's blocks out, or free the old one's, before the rename returns. A
// link of that name is replaced by the rename itself, and a second name of
// the old file keeps its bytes. False when the rename failed (temp stays).
bool moveIntoPlace(const std::string& temp, const std::string& path);
// Copies a file. Without overwrite the copy fails when the target exists
// (nothing of it is touched); with overwrite the target is replaced through
// a temporary file beside it. On failure the system's error number goes to
// error (when given) and no partial target is left behind.
bool copyFile(const std::string& from, const std::string& to, bool overwrite, int* error = nullptr);
// Creates the folder and every missing parent; true when it exists afterwards.
bool makeDirectories(const std::string& path);

struct DirEntry {
  std::string name;
  bool isDirectory = false;
};
// The entries of a folder, "." and ".." left out, in ascending byte order of
// their names. False when the folder cannot be read.
bool listDirectory(const std::string& folder, std::vector<DirEntry>& out);

// Finds installation data: folder/name when it exists, else the entry whose
// name matches ignoring ASCII letter case, component by component (name may
// hold '/' or '\' between components). Empty when nothing matches. Among
// several case-insensitive matches the first in byte order wins.
std::string findInstallFile(const std::string& folder, const std::string& name);

// File times as 100-nanosecond ticks since 1 January 1601 (UTC), the unit in
// which stored time stamps are compared.
uint64_t fileTimeFromUnix(int64_t seconds, uint32_t nanoseconds = 0);
// The last-write time of path; false when it cannot be had.
bool fileWriteTime(const std::string& path, uint64_t& ticks);

// A file read back by position through a few windows of it, the one used
// least lately read anew; for files written once and then read out of
// order, where a read per request would cost a system call each. Reads do
// not move the file's own position. A window holds `window` bytes.
class WindowedReader {
 public:
  explicit WindowedReader(int fd, size_t windows = 4, size_t window = size_t(1) << 16);
  // The `n` bytes from `at` on, or null when they are not all in the file
  // or n is larger than a window. Valid until the next call.
  const uint8_t* bytes(int64_t at, size_t n);
  // Forgets what was read (the file has changed).
  void forget();

 private:
  struct Window {
    int64_t at = -1;
    std::vector<uint8_t> data;
    uint64_t used = 0;
  };
  int fd_;
  size_t size_;
  std::vector<Window> windows_;
  uint64_t uses_ = 0;
};

}  // namespace velmora::platform
