// Pseudo-terminals: a terminal device this process keeps, whose other side
// any terminal program can open by its path (/dev/pts/N).
//
// What the terminal side types arrives through read(); what write() sends
// appears on the terminal side. The pair is in raw mode: bytes pass
// unchanged, one at a time, without echo. This process keeps the terminal
// side open too, so the pair stays usable while no terminal is attached
// (output waits in the terminal's queue until one reads it, or is dropped
// when that queue is full).
#pragma once
#include <cstddef>
#include <string>

namespace velmora::platform {

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Opens a new pair; false with error() set.
  bool open();
  void close();
  bool isOpen() const { return master_ >= 0; }
  // The path of the terminal side.
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

  // Sends bytes to the terminal side without waiting; answers how many it
  // took.
  size_t write(const char* data, size_t size);
  // Waits up to timeoutMs (negative: no limit) for bytes from the terminal
  // side and appends what came to out. False once wake() was called or the
  // pair is closed.
  bool read(std::string& out, int timeoutMs);
  // Makes a read that waits (now or later) return false. Safe from any
  // thread.
  void wake();

 private:
  int master_ = -1;
  int terminal_ = -1;  // our own handle on the terminal side
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::string path_;
  std::string error_;
};

}  // namespace velmora::platform
