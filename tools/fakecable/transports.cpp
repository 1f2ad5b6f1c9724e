// The fake cable's network, serial and TFTP faces; see transports.h.
#include "transports.h"

#include <chrono>

#include "tftp.h"

namespace velmora::fakecable {

namespace {
// Carries the fake cable's frames over TCP or a pseudo-terminal, and answers TFTP requests from
// files held in memory. Host bytes go through takeBytes(), which gives whole frames to the cable,
// while pump() takes the cable's replies on another thread and writes them back. The TFTP peer
// uses no frames: one thread takes a request, runs that transfer to its end and only then looks
// for the next. In each server start() opens the endpoint before its threads run, and stop() sets
// stopping_ and joins them before the final close.
void pauseMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

// --- frames ----------------------------------------------------------------------

void FrameServer::takeBytes(const std::string& bytes) {
  // A read may end inside a frame or hold several, so the rest stays in pending_ until later bytes
  // complete it.
  pending_ += bytes;
  while (pending_.size() >= 2) {
    // The length counts its own two bytes: 2C 01 gives 0x012C, a frame of 300 bytes in all. The
    // casts keep bytes from 0x80 up from turning negative.
    size_t length = static_cast<uint8_t>(pending_[0]) | size_t{static_cast<uint8_t>(pending_[1])} << 8;
    // A length of 0 would erase nothing below and loop without end.
    if (length < 2) length = 2;
    if (pending_.size() < length) return;
    std::string frame = pending_.substr(0, length);
    pending_.erase(0, length);
    cable_->handleFrame(frame);
  }
}

void FrameServer::pump(const std::function<bool(const std::string&)>& send) {
  while (!stopping_) {
    std::string frame;
    if (!cable_->takeOutgoing(frame, 50)) continue;
    // With pieces 3 and 4, a frame of 10 bytes goes out as 3, 4 and the remaining 3. With no
    // pieces it goes out whole.
    const std::vector<size_t> pieces = cable_->faults().replyPieces.take();
    size_t at = 0;
    for (size_t piece : pieces) {
      if (at >= frame.size()) break;
      if (!send(frame.substr(at, piece))) return;
      at += piece;
      pauseMs(20);
    }
    if (at < frame.size() && !send(frame.substr(at))) return;
  }
}

// --- TCP -------------------------------------------------------------------------

TcpCableServer::~TcpCableServer() { stop(); }

bool TcpCableServer::start(uint16_t port, std::string* error) {
  if (uint32_t rc = listener_.open("127.0.0.1", port)) {
    if (error) *error = "cannot listen on port " + std::to_string(port) + " (error " + std::to_string(rc) + ")";
    return false;
  }
  stopping_ = false;
  server_ = std::thread([this] { serve(); });
  return true;
}

void TcpCableServer::serve() {
  while (!stopping_ && listener_.accept(stream_)) {
    // A reply or half a frame left by the previous connection must not reach this one: old bytes
    // in pending_ would shift every frame boundary after them.
    cable_->clearOutgoing();
    pending_.clear();
    std::atomic<bool> connected{true};
    std::thread writer([&] {
      pump([&](const std::string& bytes) {
        // The writer tests connected under the same lock that covers the close below, so it cannot
        // send on a stream already closed.
        std::lock_guard<std::mutex> g(sendGuard_);
        return connected && stream_.send(bytes.data(), bytes.size());
      });
    });
    char buffer[8192];
    while (!stopping_ && stream_.waitReadable()) {
      uint32_t code = 0;
      long n = stream_.read(buffer, sizeof buffer, &code);
      if (n == -2) continue;
      if (n <= 0) break;
      // The exchange makes this fault work once; the bytes just read are dropped with the
      // connection.
      if (cable_->faults().closeConnection.exchange(false)) {
        break;
      }
      takeBytes(std::string(buffer, static_cast<size_t>(n)));
    }
    connected = false;
    {
      std::lock_guard<std::mutex> g(sendGuard_);
      stream_.close();
    }
    // The writer ends with the server; a next connection gets a new one.
    bool wasStopping = stopping_;
    stopping_ = true;
    writer.join();
    stopping_ = wasStopping;
  }
}

void TcpCableServer::stop() {
  stopping_ = true;
  listener_.stop();
  stream_.stop();
  // The destructor calls stop() too, so a second call must find nothing to join.
  if (server_.joinable()) server_.join();
  listener_.close();
}

// --- pseudo-terminal -------------------------------------------------------------

PtyCableServer::~PtyCableServer() { stop(); }

bool PtyCableServer::start(std::string* error) {
  if (!pty_.open()) {
    if (error) *error = pty_.error();
    return false;
  }
  stopping_ = false;
  reader_ = std::thread([this] {
    while (!stopping_) {
      std::string bytes;
      if (!pty_.read(bytes, 100)) break;
      if (!bytes.empty()) takeBytes(bytes);
    }
  });
  writer_ = std::thread([this] {
    pump([this](const std::string& bytes) {
      pty_.write(bytes.data(), bytes.size());
      // A failed write does not end the pump; only stopping_ does.
      return true;
    });
  });
  return true;
}

void PtyCableServer::stop() {
  stopping_ = true;
  pty_.wake();
  if (reader_.joinable()) reader_.join();
  if (writer_.joinable()) writer_.join();
  pty_.close();
}

// --- TFTP ------------------------------------------------------------------------

using links::TftpPacket;

TftpPeer::~TftpPeer() { stop(); }

bool TftpPeer::start(uint16_t port, std::string* error) {
  if (uint32_t rc = socket_.open("127.0.0.1", port)) {
    if (error) *error = "cannot bind UDP port " + std::to_string(port) + " (error " + std::to_string(rc) + ")";
    return false;
  }
  stopping_ = false;
  server_ = std::thread([this] { serve(); });
  return true;
}

void TftpPeer::stop() {
  stopping_ = true;
  if (server_.joinable()) server_.join();
  socket_.close();
}

std::vector<std::pair<int, std::string>> TftpPeer::requests() {
  // The caller gets a copy made under the lock, as the server thread may be adding entries
  // meanwhile.
  std::lock_guard<std::mutex> g(guard_);
  return requests_;
}

std::vector<std::pair<uint16_t, size_t>> TftpPeer::blocks() {
  std::lock_guard<std::mutex> g(guard_);
  return blocks_;
}

std::map<std::string, std::string> TftpPeer::files() {
  std::lock_guard<std::mutex> g(guard_);
  return files_;
}

void TftpPeer::serve() {
  while (!stopping_) {
    std::string datagram, ip;
    uint16_t port = 0;
    uint32_t code = 0;
    if (socket_.receiveFrom(datagram, ip, port, 50, &code) != platform::UdpSocket::Receive::Packet) continue;
    TftpPacket p;
    if (!links::parseTftpPacket(datagram, p)) continue;
    {
      std::lock_guard<std::mutex> g(guard_);
      // Logged before the silent fault is looked at, so a test can still count requests that got
      // no answer.
      requests_.emplace_back(p.opcode, p.data);
    }
    if (faults_.silent) continue;
    if (p.opcode == TftpPacket::WriteRequest) receiveFile(ip, port, p.data);
    else if (p.opcode == TftpPacket::ReadRequest) sendFile(ip, port, p.data);
  }
}

// Each transfer runs from a port of its own, as a TFTP server's do.
void TftpPeer::receiveFile(const std::string& ip, uint16_t port, const std::string& name) {
  platform::UdpSocket s;
  if (s.open("127.0.0.1", 0)) return;
  uint32_t code = 0;
  auto send = [&](const std::string& packet) { s.sendTo(ip, port, packet.data(), packet.size(), &code); };
  // Any negative value means no fault, since 0 is itself a valid TFTP error code.
  if (faults_.errorCode >= 0) {
    send(links::tftpError(static_cast<uint16_t>(faults_.errorCode)));
    return;
  }
  send(links::tftpAck(0));
  if (faults_.strayPacket) {
    platform::UdpSocket stray;
    if (stray.open("127.0.0.1", 0) == 0) {
      std::string ack = links::tftpAck(0);
      // Repeats the ACK of block 0 from a second port. The host should refuse it with error 5;
      // data it sends to the real port meanwhile waits in that socket.
      stray.sendTo(ip, port, ack.data(), ack.size(), &code);
      std::string answer, fromIp;
      uint16_t fromPort = 0;
      TftpPacket p;
      if (stray.receiveFrom(answer, fromIp, fromPort, 2000, &code) == platform::UdpSocket::Receive::Packet &&
          links::parseTftpPacket(answer, p) && p.opcode == TftpPacket::Error && p.number == 5)
        strayAnswered_ = true;
    }
  }
  std::string file;
  uint16_t expected = 1;
  while (!stopping_) {
    std::string datagram, fromIp;
    uint16_t fromPort = 0;
    if (s.receiveFrom(datagram, fromIp, fromPort, 3000, &code) != platform::UdpSocket::Receive::Packet) return;
    TftpPacket p;
    if (!links::parseTftpPacket(datagram, p) || p.opcode != TftpPacket::Data) return;
    {
      std::lock_guard<std::mutex> g(guard_);
      blocks_.emplace_back(p.number, p.data.size());
    }
    if (faults_.staleAcks != 0) {
      faults_.staleAcks.takeOne();
      // Block 5 is answered with ACK 4 and its data is not kept, so the host has to send it again.
      // It is in blocks_ all the same.
      send(links::tftpAck(static_cast<uint16_t>(p.number - 1)));
      continue;
    }
    // A repeated block is acknowledged again below but not added twice.
    if (p.number == expected) {
      file += p.data;
      ++expected;
    }
    // The file is kept before its last block is acknowledged: the host
    // may look for it as soon as the acknowledgement arrives.
    bool last = p.data.size() < 512;
    if (last) {
      std::lock_guard<std::mutex> g(guard_);
      files_[name] = file;
    }
    send(links::tftpAck(p.number));
    if (last) return;
  }
}

void TftpPeer::sendFile(const std::string& ip, uint16_t port, const std::string& name) {
  platform::UdpSocket s;
  if (s.open("127.0.0.1", 0)) return;
  uint32_t code = 0;
  auto send = [&](const std::string& packet) { s.sendTo(ip, port, packet.data(), packet.size(), &code); };
  std::string file;
  {
    std::lock_guard<std::mutex> g(guard_);
    if (name == "reboot") {
      // The cable restarts into the newest firmware it was given.
      std::string newest;
      for (const auto& [n, content] : files_)
        if (n.rfind("fw", 0) == 0 && n > newest) newest = n;
      if (cable_ && !newest.empty()) cable_->installFirmware(files_[newest]);
    }
    // A "reboot" request comes through here as well, and gets error 1 unless a file of that name
    // was stored.
    auto found = files_.find(name);
    if (found == files_.end()) {
      send(links::tftpError(1));
      return;
    }
    file = found->second;
  }
  // Only the local copy changes: in a file of 10 bytes, the lowest bit of byte 5 flips.
  if (faults_.corruptReadBack && !file.empty()) file[file.size() / 2] ^= 0x01;
  for (uint16_t block = 1;; ++block) {
    size_t offset = size_t{static_cast<uint16_t>(block - 1)} * 512;
    // For 1024 bytes, block 3 starts at offset 1024 and is empty, which tells the host the file is
    // over.
    std::string chunk = offset < file.size() ? file.substr(offset, 512) : std::string();
    std::string packet = links::tftpData(block, chunk);
    bool acked = false;
    // The same block goes out up to four times; a wrong or unreadable answer uses up an attempt
    // just as silence does.
    for (int attempt = 0; attempt < 4 && !acked; ++attempt) {
      send(packet);
      std::string datagram, fromIp;
      uint16_t fromPort = 0;
      TftpPacket p;
      if (s.receiveFrom(datagram, fromIp, fromPort, 2000, &code) == platform::UdpSocket::Receive::Packet &&
          links::parseTftpPacket(datagram, p) && p.opcode == TftpPacket::Ack && p.number == block)
        acked = true;
    }
    if (!acked || chunk.size() < 512) return;
  }
}

}  // namespace velmora::fakecable
