// Shared libraries loaded at run time.
//
// A library is always opened by its full path, never through the loader's
// search path, so a name taken from a data file cannot pull in some other
// library. Names read from data files go through openInFolder, which refuses
// any name that could leave the folder.
#pragma once
#include <string>

namespace velmora::platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Opens the library at path, which must name a file by a path holding a
  // '/'. Closes a library opened before. False with error() set on failure.
  bool open(const std::string& path);
  // Opens folder/name; refuses a name that is empty, holds '/' or '\', or is
  // or holds "..".
  bool openInFolder(const std::string& folder, const std::string& name);
  void close();

  bool isOpen() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }
  // The address of an exported symbol; null (with error() set) when missing.
  void* symbol(const std::string& name);
  template <class F>
  F function(const std::string& name) {
    return reinterpret_cast<F>(symbol(name));
  }
  // Sets entry to the exported function; false (entry null) when missing.
  template <class F>
  bool bind(F& entry, const std::string& name) {
    entry = function<F>(name);
    return entry != nullptr;
  }
  // The reason of the last failure, naming the library's file.
  const std::string& error() const { return error_; }

  // True when name can be used as a library name inside a folder.
  static bool isPlainName(const std::string& name);

 private:
  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
};

}  // namespace velmora::platform
