// fakecable: serves the fake debug cable on a local socket, so that a host
// whose environment names the socket in VELMORA_FAKE_USB finds the cable
// there. A developer tool: the target is bin/vexasim.so, the cable's
// identity bin/fakecable.ini.
//
//   fakecable --usb <socket> [--identity <file>]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "fakecable.h"
#include "folders.h"

using namespace velmora;

int main(int argc, char** argv) {
  std::string socket, identityFile = platform::installSubdir("bin") + "/fakecable.ini";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--usb" && i + 1 < argc) socket = argv[++i];
    else if (a == "--identity" && i + 1 < argc) identityFile = argv[++i];
    else {
      std::fprintf(stderr, "usage: fakecable --usb <socket> [--identity <file>]\n");
      return 2;
    }
  }
  if (socket.empty()) {
    std::fprintf(stderr, "usage: fakecable --usb <socket> [--identity <file>]\n");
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
  platform::UsbSocketServer server(cable, socket);
  if (!server.start(&error)) {
    std::fprintf(stderr, "fakecable: %s\n", error.c_str());
    return 1;
  }
  std::printf("fakecable: cable %s on %s\n", fakecable::readIdentity(identityFile).serial.c_str(), socket.c_str());
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  return 0;
}
