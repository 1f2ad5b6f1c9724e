// IPv4 sockets; see netsock.h.
#include "netsock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

namespace velmora::platform {

namespace {

// Resets the caller's descriptor to -1, so a second close does nothing and cannot hit a number the
// system has since given to another file.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Takes dotted text only; a host name fails here and has to go through resolveIPv4 first.
bool makeAddress(const std::string& ip, uint16_t port, sockaddr_in& a) {
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  return ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr) == 1;
}

// poll on fds, retried on EINTR; the count of ready descriptors, 0 on
// time-out, -1 on failure.
int pollFor(pollfd* fds, nfds_t count, int timeoutMs) {
  for (;;) {
    int n = ::poll(fds, count, timeoutMs);
    if (n >= 0 || errno != EINTR) return n;
  }
}

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A passed deadline gives 0, because poll takes a negative time as "wait without limit".
  return left < 0 ? 0 : static_cast<int>(left);
}

// The Internet checksum: 16-bit big-endian words are summed, carries are added back in at the
// bottom, and the result is inverted. The bytes 08 00 00 00 00 01 00 02 sum to 0x0803 and give
// 0xF7FC.
uint16_t checksum(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum += uint32_t{data[i]} << 8 | data[i + 1];
  // An odd last byte counts as the high half of a word whose low half is zero.
  if (size & 1) sum += uint32_t{data[size - 1]} << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

}  // namespace

// Never answers 0, not even for error number 0, so connect and open can keep 0 for success.
// Numbers that differ here may share a code: EACCES and EPERM both give 10013.
uint32_t winsockCode(int e) {
  switch (e) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES:
    case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET:
    case EPIPE: return 10054;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    default: return 10107;
  }
}

bool resolveIPv4(const std::string& host, std::string& dotted) {
  in_addr a{};
  // Dotted text is answered as it stands, without asking the resolver. On failure dotted keeps its
  // old value.
  if (::inet_pton(AF_INET, host.c_str(), &a) == 1) {
    dotted = host;
    return true;
  }
  addrinfo hints{};
  // Restricting the answer to AF_INET is what makes the cast to sockaddr_in below valid. Only the
  // first address found is used.
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
  ::freeaddrinfo(found);
  dotted = text;
  return true;
}

// --- TCP -----------------------------------------------------------------------

TcpStream::TcpStream() = default;

TcpStream::~TcpStream() { close(); }

void TcpStream::stop() {
  // The flag is set before the pipe is raised: a thread woken by the pipe looks at stopped_ to
  // learn why, and must find it set.
  stopped_ = true;
  wake_.raise();
}

uint32_t TcpStream::connect(const std::string& ip, uint16_t port) {
  // The old connection and any earlier stop are dropped first, so one object can connect
  // repeatedly; a stop() made before these lines has no effect on this attempt.
  close();
  stopped_ = false;
  wake_.clear();
  sockaddr_in a;
  if (!makeAddress(ip, port, a)) return winsockCode(EADDRNOTAVAIL);
  // Non-blocking, so that connect returns at once with EINPROGRESS and the waiting is done in
  // poll, where wake_ can end it. send and read count on this too.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return winsockCode(errno);
  int one = 1;
  if (::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
    // The code is taken before close(), which may overwrite errno.
    uint32_t code = winsockCode(errno);
    close();
    return code;
  }
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return stopped_ ? kStopped : 0;
  if (errno != EINPROGRESS) {
    uint32_t code = winsockCode(errno);
    close();
    return code;
  }
  pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_.fd(), POLLIN, 0}};
  for (;;) {
    int n = pollFor(fds, 2, -1);
    // Tested before the socket's own result, so a stop wins even if the connection was made at the
    // same moment. The descriptor stays open until close(), the next connect or the destructor.
    if (stopped_) return kStopped;
    if (n < 0) return winsockCode(errno);
    if (fds[0].revents) break;
  }
  // Writable only means that the attempt is over. SO_ERROR tells how it ended: 0 for connected, or
  // for example ECONNREFUSED, reported as 10061.
  int error = 0;
  socklen_t size = sizeof error;
  ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
  if (error != 0) {
    close();
    return winsockCode(error);
  }
  return 0;
}

bool TcpStream::send(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (fd_ >= 0 && size > 0) {
    // May take only part of the data: if 1000 of 3000 bytes go out, the loop continues with the
    // other 2000. MSG_NOSIGNAL turns a connection closed by the peer into an error instead of a
    // SIGPIPE that would end the process.
    ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
    if (n > 0) {
      p += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The system's send buffer is full: wait for room or for stop(). A false from here can
      // follow a part of the data that was already sent.
      pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_.fd(), POLLIN, 0}};
      if (pollFor(fds, 2, -1) < 0 || stopped_) return false;
    } else {
      return false;
    }
  }
  return fd_ >= 0;
}

bool TcpStream::waitReadable() {
  if (fd_ < 0) return false;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
  while (!stopped_) {
    int n = pollFor(fds, 2, -1);
    if (n < 0) return false;
    // Any event counts, including a hang-up or an error, so a broken connection also answers true
    // and the following read reports what happened.
    if (fds[0].revents) return !stopped_;
  }
  return false;
}

long TcpStream::read(char* buffer, size_t size, uint32_t* code) {
  if (fd_ < 0) {
    if (code) *code = winsockCode(ENOTSOCK);
    return -1;
  }
  for (;;) {
    ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    // Nothing has arrived yet: *code is left alone, and the caller can go back to waitReadable.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return -2;
    if (code) *code = winsockCode(errno);
    return -1;
  }
}

void TcpStream::close() {
  // shutdown ends the connection itself, so the peer sees its end even if another descriptor still
  // refers to the socket.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  closeFd(fd_);
}

// --- listening -------------------------------------------------------------------

TcpListener::TcpListener() = default;

TcpListener::~TcpListener() { close(); }

uint32_t TcpListener::open(const std::string& ip, uint16_t port) {
  close();
  stopped_ = false;
  sockaddr_in a;
  if (!makeAddress(ip, port, a)) return winsockCode(EADDRNOTAVAIL);
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return winsockCode(errno);
  // Lets the port be bound again while connections of an earlier listener linger in TIME_WAIT.
  int one = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0) {
    uint32_t code = winsockCode(errno);
    close();
    return code;
  }
  return 0;
}

// Asks the system rather than remembering the argument of open, since for port 0 the number is
// chosen at bind. 0 means not open.
uint16_t TcpListener::port() const {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
  return ntohs(a.sin_port);
}

bool TcpListener::accept(TcpStream& stream) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
  while (fd_ >= 0 && !stopped_) {
    if (pollFor(fds, 2, -1) < 0 || stopped_) return false;
    if (!fds[0].revents) continue;
    // Linux does not pass the listener's flags on to an accepted socket, so the non-blocking mode
    // that TcpStream relies on is requested here.
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The stream may have been used before: its old connection is closed and an earlier stop is
    // cleared before it takes over the new descriptor, which it then owns.
    stream.close();
    stream.wake_.clear();
    stream.stopped_ = false;
    stream.fd_ = fd;
    return true;
  }
  return false;
}

void TcpListener::stop() {
  stopped_ = true;
  wake_.raise();
}

void TcpListener::close() { closeFd(fd_); }

// --- UDP -----------------------------------------------------------------------

UdpSocket::~UdpSocket() { close(); }

uint32_t UdpSocket::open(const std::string& ip, uint16_t port) {
  close();
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return winsockCode(errno);
  // Without an address the socket stays unbound and port is ignored; the system picks a local port
  // at the first send.
  if (!ip.empty()) {
    sockaddr_in a;
    if (!makeAddress(ip, port, a)) {
      close();
      return winsockCode(EADDRNOTAVAIL);
    }
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      uint32_t code = winsockCode(errno);
      close();
      return code;
    }
  }
  return 0;
}

void UdpSocket::close() { closeFd(fd_); }

uint16_t UdpSocket::localPort() const {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
  return ntohs(a.sin_port);
}

long UdpSocket::sendTo(const std::string& ip, uint16_t port, const void* data, size_t size, uint32_t* code) {
  sockaddr_in a;
  if (!makeAddress(ip, port, a)) {
    if (code) *code = winsockCode(EADDRNOTAVAIL);
    return -1;
  }
  for (;;) {
    // A datagram goes out whole or not at all, so unlike TcpStream::send there is no remainder to
    // loop over.
    ssize_t n = ::sendto(fd_, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (code) *code = winsockCode(errno);
    return -1;
  }
}

UdpSocket::Receive UdpSocket::receiveFrom(std::string& data, std::string& fromIp, uint16_t& fromPort, int timeoutMs,
                                          uint32_t* code) {
  // data is emptied whatever the outcome; fromIp and fromPort change only when a packet is
  // returned.
  data.clear();
  pollfd fds[1] = {{fd_, POLLIN, 0}};
  int n = pollFor(fds, 1, timeoutMs);
  if (n == 0) {
    if (code) *code = winsockCode(ETIMEDOUT);
    return Receive::Timeout;
  }
  if (n < 0) {
    if (code) *code = winsockCode(errno);
    return Receive::Failed;
  }
  // Larger than the largest UDP payload over IPv4 (65507 bytes), so no datagram is cut short.
  char buffer[65536];
  sockaddr_in from{};
  socklen_t size = sizeof from;
  ssize_t got;
  do {
    got = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    if (code) *code = winsockCode(errno);
    return Receive::Failed;
  }
  // An empty datagram is valid: it gives Packet with empty data, not a failure.
  data.assign(buffer, static_cast<size_t>(got));
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
  fromIp = text;
  fromPort = ntohs(from.sin_port);
  return Receive::Packet;
}

void UdpSocket::drain() {
  char buffer[2048];
  // Each recv removes one whole datagram, dropping whatever exceeds the buffer. Zero-length ones
  // do not end the loop; with MSG_DONTWAIT an empty queue does, by failing.
  while (fd_ >= 0 && ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
  }
}

// --- ICMP echo -------------------------------------------------------------------

EchoSocket::~EchoSocket() { closeFd(fd_); }

bool EchoSocket::open() {
  closeFd(fd_);
  // Linux grants this kind of socket by group, through a system setting; the raw one tried next
  // needs a privilege. raw_ records which was obtained, as raw packets arrive with their IP
  // header.
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  raw_ = false;
  if (fd_ < 0) {
    fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    raw_ = true;
  }
  identifier_ = static_cast<uint16_t>(std::random_device{}());
  return fd_ >= 0;
}

bool EchoSocket::request(const std::string& ip, const std::string& data, int ttl, int timeoutMs, std::string& reply) {
  sockaddr_in to;
  if (fd_ < 0 || !makeAddress(ip, 0, to)) return false;
  ::setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
  // A new number for each request keeps a late reply to an earlier one from being taken for this
  // one. It wraps from 65535 to 0.
  uint16_t sequence = ++sequence_;
  // The 8-byte ICMP header: type, code, checksum, identifier and sequence, the last three as two
  // bytes each, high byte first.
  std::string packet(8, '\0');
  packet[0] = ICMP_ECHO;
  packet[4] = static_cast<char>(identifier_ >> 8);
  packet[5] = static_cast<char>(identifier_ & 0xFF);
  packet[6] = static_cast<char>(sequence >> 8);
  packet[7] = static_cast<char>(sequence & 0xFF);
  packet += data;
  // Computed while the checksum bytes are still zero, as the protocol requires, and over the data
  // too; so it comes after everything else is filled in.
  uint16_t sum = checksum(reinterpret_cast<const uint8_t*>(packet.data()), packet.size());
  packet[2] = static_cast<char>(sum >> 8);
  packet[3] = static_cast<char>(sum & 0xFF);
  if (::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) !=
      static_cast<ssize_t>(packet.size()))
    return false;
  // Fixed once, so that unrelated packets, which send the loop round again, do not extend the
  // wait.
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd fds[1] = {{fd_, POLLIN, 0}};
    if (pollFor(fds, 1, msLeft(deadline)) <= 0) return false;
    uint8_t buffer[2048];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    ssize_t got = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A raw socket also hears ICMP from other hosts; only the address that was asked counts.
    if (from.sin_addr.s_addr != to.sin_addr.s_addr) continue;
    if (echoReplyData(buffer, static_cast<size_t>(got), raw_, identifier_, sequence, reply)) return true;
  }
}

bool echoReplyData(const uint8_t* packet, size_t length, bool withIpHeader, uint16_t identifier, uint16_t sequence,
                   std::string& data) {
  const uint8_t* icmp = packet;
  if (withIpHeader) {
    // A raw socket hands over the IP header too, and every ICMP message
    // of the host (our own requests on loopback among them). A header
    // length below the 20 bytes of every IP header is no IP packet.
    if (length < 20) return false;
    // The low four bits give the header length in 32-bit words: a first byte of 0x45 means 5 * 4 =
    // 20 bytes, 0x46 means 24.
    size_t header = size_t{static_cast<uint8_t>(packet[0] & 0x0F)} * 4;
    if (header < 20 || length < header) return false;
    icmp += header;
    length -= header;
  }
  // length no longer includes the IP header here. At least 8 bytes must remain, or length - 8
  // below would wrap round; exactly 8 is a reply with empty data.
  if (length < 8 || icmp[0] != ICMP_ECHOREPLY) return false;
  uint16_t id = static_cast<uint16_t>(icmp[4] << 8 | icmp[5]);
  uint16_t seq = static_cast<uint16_t>(icmp[6] << 8 | icmp[7]);
  // A datagram socket's identifier is the kernel's choice; it delivers
  // only the replies to this socket.
  if ((withIpHeader && id != identifier) || seq != sequence) return false;
  data.assign(reinterpret_cast<const char*>(icmp + 8), length - 8);
  return true;
}

}  // namespace velmora::platform
