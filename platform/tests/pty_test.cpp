#include "pty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <thread>

using velmora::platform::PseudoTerminal;

namespace {

// Reads from a terminal-side descriptor until want bytes came or a second
// passed.
std::string readSome(int fd, size_t want) {
  std::string got;
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) break;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

}  // namespace

TEST(PseudoTerminal, BytesPassBothWaysUnchanged) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.open()) << pty.error();
  ASSERT_EQ(pty.path().rfind("/dev/pts/", 0), 0u) << pty.path();
  const int terminal = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);

  // Raw: no echo, no line editing, control characters and CR kept.
  const std::string typed = "ab\r\x03\x7f\n";
  ASSERT_EQ(::write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  std::string got;
  while (got.size() < typed.size() && pty.read(got, 1000)) {
  }
  EXPECT_EQ(got, typed);
  EXPECT_EQ(readSome(terminal, 1), "");  // nothing echoed

  EXPECT_EQ(pty.write("XY\n", 3), 3u);
  EXPECT_EQ(readSome(terminal, 3), "XY\n");
  ::close(terminal);
}

TEST(PseudoTerminal, OutputWaitsForATerminalAndWakeEndsAWaitingRead) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.open()) << pty.error();
  EXPECT_EQ(pty.write("early", 5), 5u);  // nobody attached yet
  const int terminal = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  EXPECT_EQ(readSome(terminal, 5), "early");

  std::string got;
  std::thread reader([&] { EXPECT_FALSE(pty.read(got, -1)); });
  pty.wake();
  reader.join();
  EXPECT_FALSE(pty.read(got, 0));
  ::close(terminal);
  pty.close();
  EXPECT_FALSE(pty.read(got, 0));
}
