// The firmware transfer of the network cable: a TFTP client (octet mode)
// for one server, which writes a file to it and reads one back.
//
// Only packets from the server's address count. The server answers a
// request from a port of its own; the first answer fixes that port for the
// transfer, and a packet from any other port gets error 5 ("unknown
// transfer ID") and is otherwise ignored. Every failure leaves its text in
// the client (and a socket failure its Winsock number).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "netsock.h"

namespace velmora::links {

// A packet as the client reads it.
struct TftpPacket {
  enum Opcode : uint16_t { ReadRequest = 1, WriteRequest = 2, Data = 3, Ack = 4, Error = 5 };
  uint16_t opcode = 0;
  uint16_t number = 0;  // block number, or error code
  std::string data;     // data bytes; the text of an error; file name of a request
  std::string mode;     // of a request
};
// False for a datagram too short to hold an opcode and number (requests:
// without their two texts).
bool parseTftpPacket(const std::string& datagram, TftpPacket& packet);
std::string tftpRequest(uint16_t opcode, const std::string& file);
std::string tftpData(uint16_t block, const std::string& data);
std::string tftpAck(uint16_t block);
std::string tftpError(uint16_t code);
// The text of an error code; "Undefined error code" beyond 7.
const char* tftpErrorText(uint32_t code);

// Waits of the transfer, in ms.
struct TftpTiming {
  int replyMs = 5000;
};
TftpTiming& tftpTiming();

class TftpClient {
 public:
  explicit TftpClient(std::string serverIp, uint16_t port = 69);

  // Writes data as file; the bytes the server acknowledged.
  uint32_t upload(const uint8_t* data, uint32_t length, const std::string& file,
                  const std::atomic<int32_t>* cancel = nullptr);
  // Reads file into buffer, at most size bytes; the bytes stored.
  uint32_t download(uint8_t* buffer, uint32_t size, const std::string& file,
                    const std::atomic<int32_t>* cancel = nullptr);

  const std::string& errorText() const { return error_; }
  uint32_t socketError() const { return socketError_; }

 private:
  enum class Got { Packet, Timeout, Closed, Failed };
  bool begin();
  bool sendPacket(const std::string& packet);
  Got receive(TftpPacket& packet);
  void sendError(uint16_t code);
  void fail(const char* text) { error_ = text; }

  std::string ip_;
  uint16_t basePort_;
  uint16_t port_;
  bool portFixed_ = false;
  platform::UdpSocket socket_;
  std::string error_;
  uint32_t socketError_ = 0;
  uint32_t lastCode_ = 0;
};

}  // namespace velmora::links
