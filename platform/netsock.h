// IPv4 sockets for the debug links and their fakes: a TCP stream that a
// second thread can stop while it connects or waits, UDP datagrams with
// time-outs, and ICMP echo requests.
//
// Failures are reported as the Winsock numbers of the same meaning
// (ECONNREFUSED is 10061, ETIMEDOUT 10060, ...), the numbers under which the
// drivers' error-text file describes socket errors.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "wakepipe.h"

namespace velmora::platform {

// The Winsock number of a system error number; 10107 (a system call that
// failed) for one without a counterpart.
uint32_t winsockCode(int systemError);

// The dotted IPv4 address of a host name or dotted text; false when it
// cannot be resolved.
bool resolveIPv4(const std::string& host, std::string& dotted);

class TcpStream {
 public:
  // What connect answers when stop() came first.
  static constexpr uint32_t kStopped = 1;

  TcpStream();
  ~TcpStream();
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  // Connects to ip:port with TCP_NODELAY, waiting until the peer answers,
  // the system gives up or stop() is called: 0, kStopped or a Winsock
  // number. Clears an earlier stop first.
  uint32_t connect(const std::string& ip, uint16_t port);
  // Makes a connect or wait in progress, and every later one, return.
  // Safe from any thread.
  void stop();
  bool stopped() const { return stopped_; }
  // Sends all bytes; false when the connection failed.
  bool send(const void* data, size_t size);
  // Waits until bytes (or the end of the stream) can be read; false once
  // stopped.
  bool waitReadable();
  // Reads what has arrived: the byte count (> 0), 0 when the peer closed
  // the connection, -1 with *code set on a failure, or -2 when nothing was
  // there yet.
  long read(char* buffer, size_t size, uint32_t* code);
  void close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  friend class TcpListener;
  int fd_ = -1;
  WakePipe wake_;
  std::atomic<bool> stopped_{false};
};

// A listening TCP socket, for the fakes of the debug hardware.
class TcpListener {
 public:
  TcpListener();
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;
  // Listens on ip:port (port 0: any free one); 0 or a Winsock number.
  uint32_t open(const std::string& ip, uint16_t port);
  uint16_t port() const;
  // Waits for a connection and hands it to stream; false once stopped.
  bool accept(TcpStream& stream);
  void stop();
  void close();

 private:
  int fd_ = -1;
  WakePipe wake_;
  std::atomic<bool> stopped_{false};
};

// A UDP socket on IPv4.
class UdpSocket {
 public:
  enum class Receive { Packet, Timeout, Failed };

  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Opens the socket, bound to ip:port when ip is given (port 0: any).
  // 0 or a Winsock number.
  uint32_t open(const std::string& ip = {}, uint16_t port = 0);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  uint16_t localPort() const;
  // The bytes sent (-1 with *code on a failure).
  long sendTo(const std::string& ip, uint16_t port, const void* data, size_t size, uint32_t* code);
  // Waits up to timeoutMs for one datagram and its sender.
  Receive receiveFrom(std::string& data, std::string& fromIp, uint16_t& fromPort, int timeoutMs, uint32_t* code);
  // Reads and drops every datagram already waiting.
  void drain();

 private:
  int fd_ = -1;
};

// The data of an ICMP echo reply in a packet as a socket received it: from
// a raw socket (withIpHeader) it starts with its IP header, whose length
// the packet itself gives and which is at least 20 bytes. True when it is
// an echo reply with the sequence number (and, from a raw socket, the
// identifier); anything else, or a packet shorter than it says, is no
// reply.
bool echoReplyData(const uint8_t* packet, size_t length, bool withIpHeader, uint16_t identifier, uint16_t sequence,
                   std::string& data);

// ICMP echo requests over a datagram ICMP socket, else a raw one.
class EchoSocket {
 public:
  EchoSocket() = default;
  ~EchoSocket();
  EchoSocket(const EchoSocket&) = delete;
  EchoSocket& operator=(const EchoSocket&) = delete;

  // False when the system gives this process neither kind of socket.
  bool open();
  // Sends one echo request with data and the time to live to a dotted
  // address and waits up to timeoutMs for its reply: true with the reply's
  // data.
  bool request(const std::string& ip, const std::string& data, int ttl, int timeoutMs, std::string& reply);

 private:
  int fd_ = -1;
  bool raw_ = false;
  uint16_t identifier_ = 0;
  uint16_t sequence_ = 0;
};

}  // namespace velmora::platform
