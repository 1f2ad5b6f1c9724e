// Shared libraries by full path; see dynlib.h.
#include "dynlib.h"

#include <dlfcn.h>
#include <utility>

namespace velmora::platform {

DynamicLibrary::~DynamicLibrary() { close(); }

// Leaves other with a null handle, so its destructor does not unload the library this object now
// holds.
DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool DynamicLibrary::isPlainName(const std::string& name) {
  // The ".." test matches anywhere in the name, so "a..b" is refused too.
  return !name.empty() && name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

bool DynamicLibrary::open(const std::string& path) {
  // Unloads first, so a failed open leaves nothing loaded rather than the previous library.
  close();
  error_.clear();
  // Without a '/' the loader would search its path instead of opening this file.
  if (path.find('/') == std::string::npos) {
    error_ = "Cannot load \"" + path + "\": not a path to a file";
    return false;
  }
  dlerror();
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the library's symbols from resolving references in libraries loaded later.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = "Cannot load \"" + path + "\": " + (why ? why : "unknown error");
    return false;
  }
  path_ = path;
  return true;
}

bool DynamicLibrary::openInFolder(const std::string& folder, const std::string& name) {
  if (!isPlainName(name)) {
    close();
    error_ = "Refused library name \"" + name + "\"";
    return false;
  }
  // An empty folder with "x.so" gives "./x.so": open() demands the slash.
  std::string dir = folder.empty() ? "." : folder;
  if (dir.back() != '/') dir += '/';
  return open(dir + name);
}

void DynamicLibrary::close() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
}

void* DynamicLibrary::symbol(const std::string& name) {
  if (!handle_) {
    error_ = "No library is loaded";
    return nullptr;
  }
  // Drops any older message, so the one read below belongs to this lookup; it is null when the
  // symbol exists with a null address.
  dlerror();
  void* p = ::dlsym(handle_, name.c_str());
  if (!p) {
    const char* why = dlerror();
    error_ = "\"" + name + "\" not found in \"" + path_ + "\"" + (why ? std::string(": ") + why : "");
  }
  return p;
}

}  // namespace velmora::platform
