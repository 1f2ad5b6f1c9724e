// A lock on a file's folder, held while the object lives.
//
// Writers that replace a file through a temporary file and a rename (the
// profile writers) take it, so that writers in other processes take turns:
// each reads the file as the one before left it.
#pragma once
#include <string>

namespace velmora::platform {

class FolderLock {
 public:
  // Waits for the lock on the folder of file (the current folder for a name
  // without one). A folder that cannot be opened is not locked.
  explicit FolderLock(const std::string& file);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace velmora::platform
