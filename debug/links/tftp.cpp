// The TFTP client; see tftp.h.
#include "tftp.h"

#include <algorithm>
#include <chrono>

namespace velmora::links {

namespace {

// A block shorter than this ends a transfer, so both directions compare against it to know when to
// stop.
constexpr size_t kBlockSize = 512;
// Extra sends allowed for one packet after the first, so a packet goes out at most four times. The
// count starts afresh with the next packet.
constexpr int kRetries = 3;

// The index is the error code of the packet. Entry 0 also serves codes beyond the table, so it
// must stay first.
const char* const kErrorTexts[] = {
    "Undefined error code",   "File not found",      "Access violation",    "Disk full or allocation exceeded",
    "Illegal TFTP operation", "unknown transfer ID", "File already exists", "No such user",
};

// High byte first, as the protocol wants it: 0x0102 is appended as 01 02.
void put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v & 0xFF);
}

uint16_t get16(const std::string& s, size_t at) {
  // The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise
  // become negative and spoil the high bits. The caller makes sure that two bytes exist at the
  // position.
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) << 8 | static_cast<uint8_t>(s[at + 1]));
}

}  // namespace

// The result is reset first, so no field of an earlier packet survives. Requests need two
// zero-ended strings, and whatever follows the mode is ignored; other packets need four bytes. An
// unknown opcode is not refused here, so callers must check it.
bool parseTftpPacket(const std::string& d, TftpPacket& p) {
  p = TftpPacket{};
  if (d.size() < 2) return false;
  p.opcode = get16(d, 0);
  if (p.opcode == TftpPacket::ReadRequest || p.opcode == TftpPacket::WriteRequest) {
    size_t nameEnd = d.find('\0', 2);
    if (nameEnd == std::string::npos) return false;
    size_t modeEnd = d.find('\0', nameEnd + 1);
    if (modeEnd == std::string::npos) return false;
    p.data = d.substr(2, nameEnd - 2);
    p.mode = d.substr(nameEnd + 1, modeEnd - nameEnd - 1);
    return true;
  }
  if (d.size() < 4) return false;
  p.number = get16(d, 2);
  if (p.opcode == TftpPacket::Error) {
    size_t end = d.find('\0', 4);
    // An error text without its closing zero is accepted and runs to the end of the datagram.
    p.data = d.substr(4, end == std::string::npos ? std::string::npos : end - 4);
  } else {
    p.data = d.substr(4);
  }
  return true;
}

std::string tftpRequest(uint16_t opcode, const std::string& file) {
  std::string s;
  put16(s, opcode);
  s += file;
  s += '\0';
  s += "octet";
  s += '\0';
  return s;
}

std::string tftpData(uint16_t block, const std::string& data) {
  std::string s;
  put16(s, TftpPacket::Data);
  put16(s, block);
  return s + data;
}

std::string tftpAck(uint16_t block) {
  std::string s;
  put16(s, TftpPacket::Ack);
  put16(s, block);
  return s;
}

const char* tftpErrorText(uint32_t code) { return code < std::size(kErrorTexts) ? kErrorTexts[code] : kErrorTexts[0]; }

std::string tftpError(uint16_t code) {
  std::string s;
  put16(s, TftpPacket::Error);
  put16(s, code);
  s += tftpErrorText(code);
  s += '\0';
  return s;
}

// One object for the process. The client reads it at the start of each wait, so a change takes
// effect from the next wait on.
TftpTiming& tftpTiming() {
  static TftpTiming timing;
  return timing;
}

TftpClient::TftpClient(std::string serverIp, uint16_t port) : basePort_(port), port_(port) {
  // The address is later compared as text with the sender of each datagram, so the resolved form
  // is preferred; if resolving fails, the given text is kept as it is.
  if (!platform::resolveIPv4(serverIp, ip_)) ip_ = std::move(serverIp);
}

bool TftpClient::begin() {
  error_.clear();
  socketError_ = 0;
  // The last transfer left the port at the one the server chose for it. A new request must go to
  // the server's base port again.
  port_ = basePort_;
  portFixed_ = false;
  if (uint32_t rc = socket_.open()) {
    socketError_ = rc;
    return false;
  }
  return true;
}

bool TftpClient::sendPacket(const std::string& packet) {
  uint32_t code = 0;
  long n = socket_.sendTo(ip_, port_, packet.data(), packet.size(), &code);
  return n == static_cast<long>(packet.size());
}

void TftpClient::sendError(uint16_t code) { sendPacket(tftpError(code)); }

TftpClient::Got TftpClient::receive(TftpPacket& packet) {
  // One deadline covers the whole loop, so foreign packets cannot prolong the wait: with 200 ms
  // allowed and a stray after 150, about 50 remain.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(tftpTiming().replyMs);
  for (;;) {
    int left = static_cast<int>(std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
    std::string datagram, fromIp;
    uint16_t fromPort = 0;
    uint32_t code = 0;
    switch (socket_.receiveFrom(datagram, fromIp, fromPort, left, &code)) {
      case platform::UdpSocket::Receive::Timeout: lastCode_ = code; return Got::Timeout;
      case platform::UdpSocket::Receive::Failed: lastCode_ = code; return Got::Failed;
      case platform::UdpSocket::Receive::Packet: break;
    }
    // Anything not from the server is no answer of its.
    if (fromIp != ip_) continue;
    // The server may answer the request from a new port. The first datagram from its address fixes
    // the port for the rest of the transfer; later ones from another port get error 5 and are
    // skipped without ending it.
    if (!portFixed_) {
      port_ = fromPort;
      portFixed_ = true;
    } else if (fromPort != port_) {
      std::string e = tftpError(5);
      socket_.sendTo(fromIp, fromPort, e.data(), e.size(), &code);
      continue;
    }
    if (datagram.empty()) return Got::Closed;
    // An unreadable datagram still counts as a packet, with its fields reset, and the caller's
    // opcode checks decide what happens.
    if (!parseTftpPacket(datagram, packet)) packet = TftpPacket{};
    return Got::Packet;
  }
}

// Returns the bytes acknowledged, which after a failure or cancel may be only a part. Step 0 sends
// the request, answered by an acknowledgement of block 0, and step i sends block i. 1100 bytes go
// as 512, 512 and 76.
uint32_t TftpClient::upload(const uint8_t* data, uint32_t length, const std::string& file,
                            const std::atomic<int32_t>* cancel) {
  if (!begin()) return 0;
  uint32_t total = 0;
  for (uint32_t i = 0;; ++i) {
    std::string packet;
    uint32_t chunk = 0;
    if (i == 0) {
      packet = tftpRequest(TftpPacket::WriteRequest, file);
    } else {
      // The offset cannot pass the length, because another block follows only a full one. With
      // 1024 bytes, block 3 starts at 1024 and is empty, which ends the file.
      uint32_t offset = (i - 1) * kBlockSize;
      chunk = std::min<uint32_t>(kBlockSize, length - offset);
      packet = tftpData(static_cast<uint16_t>(i), std::string(reinterpret_cast<const char*>(data) + offset, chunk));
    }
    bool stop = false, done = false;
    int retries = kRetries;
    if (!sendPacket(packet)) {
      fail("error sending packet");
      stop = true;
    }
    while (!stop && !done) {
      TftpPacket reply;
      Got got = receive(reply);
      if (got == Got::Closed) {
        fail("connection closed");
        stop = true;
      } else if (got == Got::Timeout && retries >= 1) {
        // Only a timeout is retried; a failed receive goes straight to the next branch.
        --retries;
        if (!sendPacket(packet)) fail("error sending packet"), stop = true;
      } else if (got != Got::Packet) {
        socketError_ = lastCode_;
        fail("did not receive ACK packet");
        sendError(0);
        stop = true;
      } else if (reply.opcode != TftpPacket::Ack) {
        fail(tftpErrorText(reply.number));
        stop = true;
      } else if (reply.number == static_cast<uint16_t>(i)) {
        // Block numbers are 16 bits: after block 65535 the acknowledgement
        // of block 0 is the one awaited.
        done = true;
      } else if (reply.number == static_cast<uint16_t>(i - 1) && retries >= 1) {
        // Waiting copies of the old acknowledgement are dropped first, or each would cause another
        // send of the same block. These sends use the same retry count as the timeouts.
        socket_.drain();
        --retries;
        if (!sendPacket(packet)) fail("error sending packet"), stop = true;
      } else {
        fail("incorrect block number in ACK packet");
        sendError(0);
        stop = true;
      }
    }
    if (stop) break;
    // Counted only now that the block is acknowledged; the request itself adds 0.
    total += chunk;
    if (cancel && *cancel) {
      sendError(0);
      break;
    }
    // The request also has a chunk of 0, so step 0 is excepted or the upload would end before its
    // first block.
    if (i != 0 && chunk != kBlockSize) break;
  }
  socket_.drain();
  socket_.close();
  return total;
}

// The packet variable holds whatever was sent last, first the request and then an acknowledgement,
// so a repeat after a timeout asks for the block still expected.
uint32_t TftpClient::download(uint8_t* buffer, uint32_t size, const std::string& file,
                              const std::atomic<int32_t>* cancel) {
  if (!begin()) return 0;
  uint32_t total = 0;
  uint16_t expected = 1;
  bool failed = false, haveBlock = false;
  std::string packet = tftpRequest(TftpPacket::ReadRequest, file);
  for (;;) {
    int retries = kRetries;
    bool accepted = false;
    uint32_t stored = 0;
    if (!sendPacket(packet)) {
      fail("error sending packet");
      failed = true;
    }
    while (!failed && !accepted) {
      TftpPacket reply;
      Got got = receive(reply);
      auto again = [&] {
        --retries;
        if (!sendPacket(packet)) fail("error sending packet"), failed = true;
      };
      if (got == Got::Closed) {
        fail("connection closed");
        failed = true;
      } else if (got == Got::Timeout && retries >= 1) {
        again();
      } else if (got != Got::Packet) {
        socketError_ = lastCode_;
        fail("did not receive DATA packet");
        sendError(0);
        failed = true;
      } else if (reply.opcode == TftpPacket::Data && reply.number == expected) {
        // Data beyond the buffer is cut off. With room for 600 bytes, a full second block stores
        // 88, which also ends the loop below as a short block would. A caller that must notice a
        // longer file has to offer spare room.
        stored = std::min<uint32_t>(static_cast<uint32_t>(reply.data.size()), size - total);
        std::copy_n(reply.data.data(), stored, buffer + total);
        total += stored;
        accepted = true;
      } else if (reply.opcode == TftpPacket::Data && reply.number == static_cast<uint16_t>(expected - 1) &&
                 retries >= 1) {
        // The previous block came again, so the server may have missed its acknowledgement: queued
        // copies are dropped and it is sent once more.
        socket_.drain();
        again();
      } else if (reply.opcode == TftpPacket::Data) {
        fail("incorrect block number in DATA packet");
        sendError(0);
        failed = true;
      } else if (reply.opcode == TftpPacket::Error) {
        fail(tftpErrorText(reply.number));
        failed = true;
      } else if (retries >= 1) {
        // Other opcodes cost a retry here, whereas the upload ends on them.
        again();
      } else {
        fail("did not receive DATA packet");
        sendError(0);
        failed = true;
      }
    }
    if (failed) break;
    haveBlock = true;
    if (cancel && *cancel) {
      sendError(0);
      // Marked as failed so that no final acknowledgement follows the error packet; the bytes
      // already stored are still counted in the result.
      failed = true;
      break;
    }
    if (stored != kBlockSize) break;
    // Sent at the top of the next pass, where it both confirms this block and asks for the next.
    packet = tftpAck(expected);
    ++expected;
  }
  // The last block leaves the loop before its acknowledgement is sent, so that happens here, once
  // and without waiting for an answer.
  if (!failed && haveBlock) sendPacket(tftpAck(expected));
  socket_.drain();
  socket_.close();
  return total;
}

}  // namespace velmora::links
