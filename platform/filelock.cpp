// A lock on a file's folder; see filelock.h.
#include "filelock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velmora::platform {

FolderLock::FolderLock(const std::string& file) {
  auto pos = file.find_last_of('/');
  std::string folder = pos == std::string::npos ? "." : (pos == 0 ? "/" : file.substr(0, pos));
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

}  // namespace velmora::platform
