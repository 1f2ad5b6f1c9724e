// File-system helpers; see files.h.
#include "files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

std::string folderOf(const std::string& path) {
  auto pos = path.find_last_of('/');
  if (pos == std::string::npos) return ".";
  if (pos == 0) return "/";
  return path.substr(0, pos);
}

bool equalsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The process's umask, read without changing it (umask() itself would change
// it for other threads for a moment).
mode_t currentUmask() {
  std::string status;
  if (readFile("/proc/self/status", status)) {
    auto pos = status.find("\nUmask:");
    if (pos != std::string::npos) return static_cast<mode_t>(std::strtoul(status.c_str() + pos + 7, nullptr, 8));
  }
  return 022;
}

}  // namespace

bool pathExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isOwnerReadOnly(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool readFile(const std::string& path, std::string& out) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool copyFile(const std::string& from, const std::string& to, bool overwrite, int* error) {
  auto fail = [&](int err) {
    if (error) *error = err;
    return false;
  };
  std::string data;
  if (isDirectory(from)) return fail(EISDIR);
  errno = 0;
  if (!readFile(from, data)) return fail(errno != 0 ? errno : EIO);
  if (overwrite) {
    errno = 0;
    if (!writeFileAtomic(to, data)) return fail(errno != 0 ? errno : EIO);
    return true;
  }
  struct stat st;
  const mode_t mode = ::stat(from.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0666;
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (out < 0) return fail(errno);
  bool written = writeAll(out, data.data(), data.size());
  int err = errno;
  if (::close(out) != 0 && written) {
    written = false;
    err = errno;
  }
  if (!written) {
    ::unlink(to.c_str());
    return fail(err);
  }
  return true;
}

bool writeFileAtomic(const std::string& path, const std::string& data, std::string* error) {
  auto fail = [&](const std::string& what, int err) {
    if (error) *error = what + ": " + std::strerror(err);
    return false;
  };
  if (path.empty() || path.back() == '/') return fail(path, EINVAL);
  if (isDirectory(path)) return fail(path, EISDIR);
  // A device or a pipe is written in place: renaming over it would replace
  // the node itself. A symbolic link is followed so the link survives and
  // its target gets the new contents.
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    int out = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) return fail(path, errno);
    bool written = writeAll(out, data.data(), data.size());
    int werr = errno;
    if (::close(out) != 0 && written) {
      written = false;
      werr = errno;
    }
    return written ? true : fail(path, werr);
  }
  std::string tmp, target;
  const unsigned oldMode = exists ? st.st_mode : 0;
  int fd = createReplacement(path, exists ? &oldMode : nullptr, tmp, target);
  if (fd < 0) return fail(path, errno);
  bool ok = writeAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return fail(path, err);
  }
  return true;
}

int createReplacement(const std::string& path, const unsigned* oldMode, std::string& temp, std::string& target) {
  target = path;
  if (oldMode) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  std::string tmpl = target + ".tmpXXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // mkostemp makes the file private; give it the old file's bits, or what a
  // newly created file would get under the process's umask.
  const mode_t mode = oldMode ? (*oldMode & 07777) : (0666 & ~currentUmask());
  if (::fchmod(fd, mode) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(name.data());
    errno = err;
    return -1;
  }
  temp = name.data();
  return fd;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool moveIntoPlace(const std::string& temp, const std::string& path) {
  struct stat old;
  if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::unlink(path.c_str());
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

bool makeDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (isDirectory(path)) return true;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::string parent = folderOf(p);
  if (parent != p && parent != "." && !isDirectory(parent) && !makeDirectories(parent)) return false;
  if (::mkdir(p.c_str(), 0777) == 0) return true;
  return errno == EEXIST && isDirectory(p);
}

bool listDirectory(const std::string& folder, std::vector<DirEntry>& out) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return false;
  out.clear();
  while (struct dirent* e = ::readdir(dir.get())) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry{name, false};
    if (e->d_type == DT_DIR) entry.isDirectory = true;
    else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) entry.isDirectory = isDirectory(joinPath(folder, name));
    out.push_back(std::move(entry));
  }
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

std::string findInstallFile(const std::string& folder, const std::string& name) {
  std::string rel = name;
  std::replace(rel.begin(), rel.end(), '\\', '/');
  if (rel.empty()) return {};
  std::string exact = joinPath(folder, rel);
  if (pathExists(exact)) return exact;

  std::string at = folder;
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    std::string part = rel.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    std::string next = joinPath(at, part);
    if (!pathExists(next)) {
      std::vector<DirEntry> entries;
      if (!listDirectory(at.empty() ? "." : at, entries)) return {};
      auto it =
          std::find_if(entries.begin(), entries.end(), [&](const DirEntry& e) { return equalsNoCase(e.name, part); });
      if (it == entries.end()) return {};
      next = joinPath(at, it->name);
    }
    at = next;
  }
  return at;
}

uint64_t fileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
  // 369 years, 89 of them leap years, lie between 1601 and 1970.
  constexpr int64_t kEpochDifference = 11644473600LL;
  return static_cast<uint64_t>(seconds + kEpochDifference) * 10000000ULL + nanoseconds / 100;
}

bool fileWriteTime(const std::string& path, uint64_t& ticks) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  ticks = fileTimeFromUnix(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
  return true;
}

WindowedReader::WindowedReader(int fd, size_t windows, size_t window)
    : fd_(fd), size_(window), windows_(windows ? windows : 1) {}

const uint8_t* WindowedReader::bytes(int64_t at, size_t n) {
  if (at < 0 || n > size_) return nullptr;
  Window* pick = &windows_[0];
  for (Window& w : windows_) {
    if (w.at >= 0 && at >= w.at && at + int64_t(n) <= w.at + int64_t(w.data.size())) {
      w.used = ++uses_;
      return w.data.data() + (at - w.at);
    }
    if (w.used < pick->used) pick = &w;
  }
  pick->data.resize(size_);
  ssize_t got = ::pread(fd_, pick->data.data(), size_, at);
  pick->data.resize(got > 0 ? size_t(got) : 0);
  pick->at = got > 0 ? at : -1;
  pick->used = ++uses_;
  return pick->data.size() >= n && got > 0 ? pick->data.data() : nullptr;
}

void WindowedReader::forget() {
  for (Window& w : windows_) w.at = -1;
}

namespace {

// A stream's read position in the bytes it shares.
struct BytesCursor {
  FileBytes bytes;
  off64_t position = 0;
};

ssize_t cursor_read(void* cookie, char* to, size_t n) {
  auto* c = static_cast<BytesCursor*>(cookie);
  off64_t size = static_cast<off64_t>(c->bytes->size());
  if (c->position >= size) return 0;
  size_t take = std::min(n, static_cast<size_t>(size - c->position));
  std::memcpy(to, c->bytes->data() + c->position, take);
  c->position += static_cast<off64_t>(take);
  return static_cast<ssize_t>(take);
}

int cursor_seek(void* cookie, off64_t* offset, int whence) {
  auto* c = static_cast<BytesCursor*>(cookie);
  off64_t base = 0;
  if (whence == SEEK_CUR) base = c->position;
  else if (whence == SEEK_END) base = static_cast<off64_t>(c->bytes->size());
  else if (whence != SEEK_SET) base = -1 - *offset;
  off64_t to = base + *offset;
  if (to < 0) {
    errno = EINVAL;
    return -1;
  }
  c->position = *offset = to;
  return 0;
}

int cursor_close(void* cookie) {
  delete static_cast<BytesCursor*>(cookie);
  return 0;
}

}  // namespace

int bufferedByte(std::FILE* f) {
  // The C library's stream keeps its read buffer in these two fields.
  if (f && f->_IO_read_ptr < f->_IO_read_end) return static_cast<unsigned char>(*f->_IO_read_ptr);
  return -1;
}

const uint8_t* bufferedSpan(std::FILE* f, size_t& n) {
  n = f && f->_IO_read_ptr < f->_IO_read_end ? static_cast<size_t>(f->_IO_read_end - f->_IO_read_ptr) : 0;
  return n ? reinterpret_cast<const uint8_t*>(f->_IO_read_ptr) : nullptr;
}

void skipBuffered(std::FILE* f, size_t n) {
  if (f && f->_IO_read_end - f->_IO_read_ptr >= static_cast<std::ptrdiff_t>(n)) f->_IO_read_ptr += n;
}

std::FILE* openBytesStream(FileBytes bytes) {
  if (!bytes) return nullptr;
  auto cursor = std::make_unique<BytesCursor>();
  cursor->bytes = std::move(bytes);
  cookie_io_functions_t io{cursor_read, nullptr, cursor_seek, cursor_close};
  std::FILE* f = fopencookie(cursor.get(), "rb", io);
  if (f) cursor.release();
  return f;
}

namespace {

enum class ImageRead { kRead, kNotImage, kNoFile };

// A regular file of at most `largest` bytes whole into `out`; kNotImage for
// any other file and when the read fails (an ordinary stream may still read
// it), kNoFile when it cannot be opened or is a folder (which a stream
// would open and read as no bytes).
ImageRead readFileImage(const std::string& path, size_t largest, std::shared_ptr<std::string>& out) {
  out.reset();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ImageRead::kNoFile;
  // One look at what the file is answers both questions (a folder, a
  // regular file small enough): a system call less for each of the many
  // small files a link reads.
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return ImageRead::kNoFile;
  }
  if (!known || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > largest) {
    ::close(fd);
    return ImageRead::kNotImage;
  }
  // One read for at least the size the file has and a byte more, then reads until
  // the end when it has grown since. A read that gives less than it asked
  // for, having all the bytes the file said it had, has met the end: no
  // read more to see nothing. (Files of the kernel's own file systems tell
  // no size or a wrong one and give their text in pieces: they are read
  // until a read gives nothing.)
  const size_t size = static_cast<size_t>(st.st_size);
  size_t have = 0;
  bool failed = false;
  // Reads at most `asked` bytes to `at`; false once the end is met or the
  // read failed.
  auto more = [&](char* at, size_t asked) {
    for (;;) {
      const ssize_t n = ::read(fd, at, asked);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed = n < 0;
        return false;
      }
      have += static_cast<size_t>(n);
      return !(static_cast<size_t>(n) < asked && size > 0 && have >= size);
    }
  };
  // A small file is read to the stack and its bytes copied into the image:
  // an image made at the file's size first would have every byte cleared
  // only for the read to overwrite it. A larger file, or one that outgrows
  // the stack's room, is read on into the image itself.
  constexpr size_t kOnStack = 16384;
  char first[kOnStack];
  bool going = true;
  if (size < kOnStack)
    while (going && have < kOnStack) going = more(first + have, kOnStack - have);
  std::shared_ptr<std::string> copy;
  if (!failed) {
    copy = std::make_shared<std::string>(first, have);
    while (going) {
      if (have == copy->size()) copy->resize(copy->empty() ? size + 1 : copy->size() * 2);
      going = more(copy->data() + have, copy->size() - have);
    }
  }
  ::close(fd);
  if (failed) return ImageRead::kNotImage;
  copy->resize(have);
  out = std::move(copy);
  return ImageRead::kRead;
}

}  // namespace

std::FILE* openFileImage(const std::string& path, const char* mode, FileBytes* bytes, size_t largest) {
  if (bytes) bytes->reset();
  std::string m = mode ? mode : "";
  if (m != "r" && m != "rb") return std::fopen(path.c_str(), mode);
  std::shared_ptr<std::string> copy;
  switch (readFileImage(path, largest, copy)) {
    case ImageRead::kNoFile: return nullptr;
    case ImageRead::kNotImage: return std::fopen(path.c_str(), mode);
    case ImageRead::kRead: break;
  }
  std::FILE* f = openBytesStream(copy);
  if (f && bytes) *bytes = std::move(copy);
  return f;
}

struct FilePrefetch::State {
  // A file's state: not started, being read by a thread, read (its bytes in
  // `bytes`, written before the state says so), handed out.
  enum : uint8_t { kWaiting, kReading, kRead, kTaken };
  std::vector<std::string> paths;
  size_t largest = 0;
  std::unordered_map<std::string, size_t> index;  // a path's first place in the list
  std::unique_ptr<std::atomic<uint8_t>[]> state;
  std::vector<FileBytes> bytes;  // by place; a file's reader owns them until it is read
  std::atomic<size_t> next{0};   // the next place a thread looks at
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;

  // Reads the file at `place` when nobody has started on it; false when
  // somebody has. A copy read after take() gave up on it is dropped.
  bool read(size_t place) {
    uint8_t expected = kWaiting;
    if (!state[place].compare_exchange_strong(expected, kReading)) return false;
    std::shared_ptr<std::string> copy;
    readFileImage(paths[place], largest, copy);
    bytes[place] = std::move(copy);
    expected = kReading;
    if (!state[place].compare_exchange_strong(expected, kRead)) bytes[place].reset();
    return true;
  }
  void run() {
    for (;;) {
      const size_t place = next.fetch_add(1);
      if (place >= paths.size() || stop.load(std::memory_order_relaxed)) return;
      read(place);
    }
  }
};

FilePrefetch::FilePrefetch(std::vector<std::string> paths, size_t largest) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.paths = std::move(paths);
  s.largest = largest;
  s.state = std::make_unique<std::atomic<uint8_t>[]>(s.paths.size());
  for (size_t k = 0; k < s.paths.size(); ++k) s.state[k].store(State::kWaiting, std::memory_order_relaxed);
  s.bytes.resize(s.paths.size());
  s.index.reserve(s.paths.size());
  for (size_t k = 0; k < s.paths.size(); ++k) s.index.emplace(s.paths[k], k);
  // A few threads keep ahead of a reader of many small files, each file
  // being mostly the system's work; with few files one is plenty. A
  // thread that cannot be made leaves its share to the others, the last
  // to the reader itself.
  const size_t threads = s.paths.size() < 64 ? 1 : 3;
  for (size_t t = 0; t < threads && !s.paths.empty(); ++t) {
    try {
      s.threads.emplace_back([&s] { s.run(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

FilePrefetch::~FilePrefetch() {
  state_->stop = true;
  for (auto& t : state_->threads) t.join();
}

FileBytes FilePrefetch::take(const std::string& path) {
  State& s = *state_;
  auto at = s.index.find(path);
  if (at == s.index.end()) return nullptr;
  const size_t k = at->second;
  if (!s.read(k)) {
    // A file a thread is still reading is read here once more rather than
    // waited for: the thread may be far from done on a busy machine, where
    // the caller would sleep until it runs again, while the read takes the
    // caller a few system calls. The thread's copy is dropped.
    uint8_t expected = State::kReading;
    if (s.state[k].compare_exchange_strong(expected, State::kTaken)) {
      std::shared_ptr<std::string> copy;
      readFileImage(s.paths[k], s.largest, copy);
      return copy;
    }
  }
  uint8_t expected = State::kRead;
  if (!s.state[k].compare_exchange_strong(expected, State::kTaken)) return nullptr;
  return std::move(s.bytes[k]);
}

}  // namespace velmora::platform
