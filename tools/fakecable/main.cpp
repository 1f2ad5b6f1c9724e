// fakecable: serves the fake debug cable, so that a host finds it as its
// debug hardware: as a USB cable on a local socket (a host whose environment
// names the socket in VELMORA_FAKE_USB), as a network cable on a TCP port
// of 127.0.0.1, as a serial cable on a pseudo-terminal (whose path it
// prints), and with a TFTP peer on a UDP port of 127.0.0.1 that takes its
// firmware. A test tool, built outside the installation: the target is the
// installation's bin/vexasim.so, the cable's identity fakecable.ini beside
// the program.
//
//   fakecable --usb <socket> | --tcp <port> | --pty | --tftp <port> ... [--identity <file>]
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "fakecable.h"
#include "transports.h"
#include "folders.h"

using namespace velmora;

int main(int argc, char** argv) {
  const char* usage =
      "usage: fakecable --usb <socket> | --tcp <port> | --pty | --tftp <port> ... [--identity <file>]\n";
  std::string socket;
  std::string identityFile =
      (std::filesystem::path(platform::executablePath()).parent_path() / "fakecable.ini").string();
  int tcpPort = -1, tftpPort = -1;
  bool pty = false;
  auto port = [&](const char* text) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    return *text && *end == '\0' && v >= 0 && v <= 65535 ? static_cast<int>(v) : -2;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--usb" && i + 1 < argc) socket = argv[++i];
    else if (a == "--tcp" && i + 1 < argc) tcpPort = port(argv[++i]);
    else if (a == "--tftp" && i + 1 < argc) tftpPort = port(argv[++i]);
    else if (a == "--pty") pty = true;
    else if (a == "--identity" && i + 1 < argc) identityFile = argv[++i];
    else {
      std::fprintf(stderr, "%s", usage);
      return 2;
    }
  }
  if ((socket.empty() && tcpPort == -1 && tftpPort == -1 && !pty) || tcpPort == -2 || tftpPort == -2) {
    std::fprintf(stderr, "%s", usage);
    return 2;
  }
  auto cable = std::make_shared<fakecable::FakeCable>(fakecable::readIdentity(identityFile),
                                                      platform::installSubdir("bin") + "/vexasim.so");
  std::string error;
  if (!cable->start(&error)) {
    std::fprintf(stderr, "fakecable: %s\n", error.c_str());
    return 1;
  }
  // Signals are taken by sigwait below, not by a handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  const std::string serial = fakecable::readIdentity(identityFile).serial;
  std::unique_ptr<platform::UsbSocketServer> usb;
  fakecable::TcpCableServer tcp(cable);
  fakecable::PtyCableServer serialLine(cable);
  fakecable::TftpPeer tftp(cable);
  auto failed = [&] {
    std::fprintf(stderr, "fakecable: %s\n", error.c_str());
    return 1;
  };
  if (!socket.empty()) {
    usb = std::make_unique<platform::UsbSocketServer>(cable, socket);
    if (!usb->start(&error)) return failed();
    std::printf("fakecable: cable %s on %s\n", serial.c_str(), socket.c_str());
  }
  if (tcpPort >= 0) {
    if (!tcp.start(static_cast<uint16_t>(tcpPort), &error)) return failed();
    std::printf("fakecable: cable %s on 127.0.0.1:%u\n", serial.c_str(), unsigned{tcp.port()});
  }
  if (pty) {
    if (!serialLine.start(&error)) return failed();
    std::printf("fakecable: cable %s on %s\n", serial.c_str(), serialLine.path().c_str());
  }
  if (tftpPort >= 0) {
    if (!tftp.start(static_cast<uint16_t>(tftpPort), &error)) return failed();
    std::printf("fakecable: firmware by TFTP on 127.0.0.1:%u\n", unsigned{tftp.port()});
  }
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  if (usb) usb->stop();
  tcp.stop();
  serialLine.stop();
  tftp.stop();
  return 0;
}
