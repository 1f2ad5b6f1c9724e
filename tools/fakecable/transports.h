// The fake cable's network and serial faces: its frames over a TCP
// connection on 127.0.0.1 (as the network cable and the debug pod serve
// them), over a pseudo-terminal (as the serial cable does, the host opening
// the terminal side as its COM port), and a small TFTP peer that takes the
// cable's firmware the way the network cable does.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakecable.h"
#include "netsock.h"
#include "pty.h"

namespace velmora::fakecable {

// Cuts a byte stream into the cable's frames (16-bit little-endian length
// first) and hands each to the cable; sends the cable's outgoing frames.
class FrameServer {
 public:
  explicit FrameServer(std::shared_ptr<FakeCable> cable) : cable_(std::move(cable)) {}
  virtual ~FrameServer() = default;

 protected:
  void takeBytes(const std::string& bytes);
  // Runs until stopping_: each outgoing frame through send, in the pieces
  // the faults ask for.
  void pump(const std::function<bool(const std::string&)>& send);

  std::shared_ptr<FakeCable> cable_;
  std::string pending_;
  std::atomic<bool> stopping_{false};
};

class TcpCableServer : public FrameServer {
 public:
  using FrameServer::FrameServer;
  ~TcpCableServer() override;
  // Listens on 127.0.0.1:port (0: any free port).
  bool start(uint16_t port, std::string* error = nullptr);
  uint16_t port() const { return listener_.port(); }
  void stop();

 private:
  void serve();
  platform::TcpListener listener_;
  platform::TcpStream stream_;
  std::mutex sendGuard_;
  std::thread server_;
};

class PtyCableServer : public FrameServer {
 public:
  using FrameServer::FrameServer;
  ~PtyCableServer() override;
  bool start(std::string* error = nullptr);
  // The terminal side, the host's serial port.
  std::string path() const { return pty_.path(); }
  void stop();

 private:
  platform::PseudoTerminal pty_;
  std::thread reader_, writer_;
};

// What tests make the TFTP peer do wrong.
struct TftpFaults {
  Knob<int> staleAcks = 0;             // data blocks answered with the previous block's ACK (-1: always)
  Knob<int> errorCode = -1;            // a write request is answered with this error code
  Knob<bool> silent = false;           // nothing is answered
  Knob<bool> corruptReadBack = false;  // one byte of a file read back differs
  Knob<bool> strayPacket = false;      // the first answer is followed by a packet from another port
};

class TftpPeer {
 public:
  explicit TftpPeer(std::shared_ptr<FakeCable> cable = nullptr) : cable_(std::move(cable)) {}
  ~TftpPeer();
  bool start(uint16_t port, std::string* error = nullptr);
  uint16_t port() const { return socket_.localPort(); }
  void stop();

  TftpFaults& faults() { return faults_; }
  // The requests received (opcode and file name), the data blocks received
  // (block number and length), the files stored.
  std::vector<std::pair<int, std::string>> requests();
  std::vector<std::pair<uint16_t, size_t>> blocks();
  std::map<std::string, std::string> files();
  // Whether the stray packet's port was told "unknown transfer ID".
  bool strayAnswered() const { return strayAnswered_; }

 private:
  void serve();
  void receiveFile(const std::string& ip, uint16_t port, const std::string& name);
  void sendFile(const std::string& ip, uint16_t port, const std::string& name);

  std::shared_ptr<FakeCable> cable_;
  platform::UdpSocket socket_;
  std::thread server_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> strayAnswered_{false};
  TftpFaults faults_;
  std::mutex guard_;
  std::vector<std::pair<int, std::string>> requests_;
  std::vector<std::pair<uint16_t, size_t>> blocks_;
  std::map<std::string, std::string> files_;
};

}  // namespace velmora::fakecable
