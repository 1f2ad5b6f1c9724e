// The system's TFTP server (tftpd-hpa's in.tftpd) as the real peer of the
// firmware tests: started in the foreground on 127.0.0.1, serving a folder
// of the test's own, ended with the test.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

#include "netsock.h"
#include "process.h"
#include "tftp.h"

namespace velmora::links::test {

class TftpServer {
 public:
  static std::string program() {
    for (const char* p : {"/usr/sbin/in.tftpd", "/usr/bin/in.tftpd"})
      if (std::filesystem::exists(p)) return p;
    return {};
  }
  // Why the server cannot be run here ("" when it can). It serves the test's
  // folder as its root and runs as root, as an installed one does, and only
  // root may do that (and listen on port 69).
  static std::string whyNot() {
    if (program().empty()) return "in.tftpd is not installed (tools/setup installs it)";
    if (::geteuid() != 0) return "the system's TFTP server takes a folder as its root, which needs root's rights";
    return {};
  }

  // port 0 takes a free port. False when the server does not come up.
  bool start(const std::string& root, uint16_t port = 0) {
    if (program().empty()) return false;
    if (port == 0) {
      platform::UdpSocket probe;
      if (probe.open("127.0.0.1", 0)) return false;
      port = probe.localPort();
    }
    port_ = port;
    platform::SpawnOptions options;
    options.argv = {program(), "-L", "-a", "127.0.0.1:" + std::to_string(port), "-c", "-p", "-U", "000", "-u",
                    "root",    "-s", root};
    options.output = options.errors = platform::SpawnOptions::Stream::Null;
    if (!child_.start(options)) return false;
    // Ready once it answers a request for a file that is not there.
    platform::UdpSocket client;
    if (client.open()) return false;
    std::string request = tftpRequest(TftpPacket::ReadRequest, "no-such-file");
    for (int i = 0; i < 50; ++i) {
      uint32_t code = 0;
      client.sendTo("127.0.0.1", port, request.data(), request.size(), &code);
      std::string answer, ip;
      uint16_t from = 0;
      if (client.receiveFrom(answer, ip, from, 100, &code) == platform::UdpSocket::Receive::Packet) return true;
    }
    return false;
  }
  uint16_t port() const { return port_; }

 private:
  platform::ChildProcess child_;
  uint16_t port_ = 0;
};

}  // namespace velmora::links::test
