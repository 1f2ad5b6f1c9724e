// Raw USB access; see usb.h.
#include "usb.h"
#include "immortal.h"

#include <libusb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace velmora::platform {

namespace {

// --- libusb -------------------------------------------------------------------

UsbResult resultOf(int libusbError) {
  switch (libusbError) {
    case LIBUSB_SUCCESS: return UsbResult::Ok;
    case LIBUSB_ERROR_TIMEOUT: return UsbResult::Timeout;
    case LIBUSB_ERROR_PIPE: return UsbResult::Stalled;
    case LIBUSB_ERROR_NO_DEVICE: return UsbResult::NoDevice;
    default: return UsbResult::Failed;
  }
}

std::string pathOf(libusb_device* dev) {
  uint8_t ports[8];
  int n = libusb_get_port_numbers(dev, ports, sizeof ports);
  std::string path = std::to_string(libusb_get_bus_number(dev));
  for (int i = 0; i < n; ++i) path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
  return path;
}

std::string stringOf(libusb_device_handle* h, uint8_t index) {
  if (!h || index == 0) return {};
  unsigned char buf[256];
  int n = libusb_get_string_descriptor_ascii(h, index, buf, sizeof buf);
  return n > 0 ? std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)) : std::string();
}

class LibusbHandle : public UsbHandle {
 public:
  LibusbHandle(libusb_context* ctx, libusb_device_handle* h) : ctx_(ctx), h_(h) {}
  ~LibusbHandle() override {
    libusb_release_interface(h_, 0);
    libusb_close(h_);
  }
  UsbResult control(const UsbSetup& s, uint8_t* data, uint32_t* transferred, uint32_t timeoutMs) override {
    int n = libusb_control_transfer(h_, s.requestType, s.request, s.value, s.index, data, s.length, timeoutMs);
    if (transferred) *transferred = n > 0 ? static_cast<uint32_t>(n) : 0;
    return n >= 0 ? UsbResult::Ok : resultOf(n);
  }
  UsbResult bulk(uint8_t endpoint, uint8_t* data, uint32_t length, uint32_t* transferred, uint32_t timeoutMs) override {
    if (transferred) *transferred = 0;
    if (aborted_) return UsbResult::Cancelled;
    // Asynchronous, so that abort() can cancel a transfer that waits.
    struct Done {
      int completed = 0;
    } done;
    libusb_transfer* t = libusb_alloc_transfer(0);
    if (!t) return UsbResult::Failed;
    libusb_fill_bulk_transfer(
        t, h_, endpoint, data, static_cast<int>(length),
        [](libusb_transfer* x) { static_cast<Done*>(x->user_data)->completed = 1; }, &done, timeoutMs);
    if (libusb_submit_transfer(t) != 0) {
      libusb_free_transfer(t);
      return UsbResult::Failed;
    }
    bool cancelled = false;
    while (!done.completed) {
      timeval tv{0, 100000};
      libusb_handle_events_timeout_completed(ctx_, &tv, &done.completed);
      if (aborted_ && !cancelled) {
        libusb_cancel_transfer(t);
        cancelled = true;
      }
    }
    UsbResult r;
    switch (t->status) {
      case LIBUSB_TRANSFER_COMPLETED: r = UsbResult::Ok; break;
      case LIBUSB_TRANSFER_TIMED_OUT: r = UsbResult::Timeout; break;
      case LIBUSB_TRANSFER_CANCELLED: r = UsbResult::Cancelled; break;
      case LIBUSB_TRANSFER_STALL: r = UsbResult::Stalled; break;
      case LIBUSB_TRANSFER_NO_DEVICE: r = UsbResult::NoDevice; break;
      default: r = UsbResult::Failed; break;
    }
    if (transferred) *transferred = static_cast<uint32_t>(t->actual_length);
    libusb_free_transfer(t);
    return r;
  }
  void abort() override { aborted_ = true; }
  UsbResult setConfiguration(int value) override { return resultOf(libusb_set_configuration(h_, value)); }
  UsbResult reset() override { return resultOf(libusb_reset_device(h_)); }

 private:
  libusb_context* ctx_;
  libusb_device_handle* h_;
  std::atomic<bool> aborted_{false};
};

class LibusbBackend : public UsbBackend {
 public:
  LibusbBackend() {
    if (libusb_init(&ctx_) != 0) ctx_ = nullptr;
  }
  ~LibusbBackend() override {
    if (ctx_) libusb_exit(ctx_);
  }
  bool list(std::vector<UsbDeviceInfo>& out) override {
    out.clear();
    if (!ctx_) return false;
    libusb_device** devices = nullptr;
    ssize_t n = libusb_get_device_list(ctx_, &devices);
    if (n < 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
      libusb_device_descriptor d{};
      if (libusb_get_device_descriptor(devices[i], &d) != 0) continue;
      UsbDeviceInfo info;
      info.vendorId = d.idVendor;
      info.productId = d.idProduct;
      info.bcdDevice = d.bcdDevice;
      info.path = pathOf(devices[i]);
      libusb_device_handle* h = nullptr;
      if (libusb_open(devices[i], &h) == 0) {
        info.serial = stringOf(h, d.iSerialNumber);
        libusb_config_descriptor* c = nullptr;
        if (libusb_get_active_config_descriptor(devices[i], &c) == 0) {
          if (c->bNumInterfaces > 0 && c->interface[0].num_altsetting > 0)
            info.interfaceText = stringOf(h, c->interface[0].altsetting[0].iInterface);
          libusb_free_config_descriptor(c);
        }
        libusb_close(h);
      }
      out.push_back(std::move(info));
    }
    libusb_free_device_list(devices, 1);
    return true;
  }
  std::unique_ptr<UsbHandle> open(const std::string& path) override {
    if (!ctx_) return nullptr;
    libusb_device** devices = nullptr;
    ssize_t n = libusb_get_device_list(ctx_, &devices);
    if (n < 0) return nullptr;
    libusb_device_handle* h = nullptr;
    for (ssize_t i = 0; i < n && !h; ++i)
      if (pathOf(devices[i]) == path && libusb_open(devices[i], &h) != 0) h = nullptr;
    libusb_free_device_list(devices, 1);
    if (!h) return nullptr;
    libusb_set_auto_detach_kernel_driver(h, 1);
    if (libusb_claim_interface(h, 0) != 0) {
      libusb_close(h);
      return nullptr;
    }
    return std::make_unique<LibusbHandle>(ctx_, h);
  }

 private:
  libusb_context* ctx_ = nullptr;
};

// --- the socket protocol ---------------------------------------------------------
//
// One request per connection: a length-prefixed message out, one back. A
// message is a sequence of 32-bit numbers and length-prefixed byte strings.

enum Op : uint32_t { OP_LIST = 1, OP_OPEN, OP_CONTROL, OP_BULK, OP_SETCONF, OP_RESET };

struct Writer {
  std::string out;
  Writer& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  Writer& bytes(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    out += s;
    return *this;
  }
};

struct Reader {
  const std::string& in;
  size_t at = 0;
  bool ok = true;
  uint32_t u32() {
    if (at + 4 > in.size()) {
      ok = false;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(in[at + i])} << (8 * i);
    at += 4;
    return v;
  }
  std::string bytes() {
    uint32_t n = u32();
    if (!ok || at + n > in.size()) {
      ok = false;
      return {};
    }
    std::string s = in.substr(at, n);
    at += n;
    return s;
  }
};

bool sendAll(int fd, const std::string& data) {
  for (size_t done = 0; done < data.size();) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool recvAll(int fd, char* data, size_t size) {
  for (size_t done = 0; done < size;) {
    ssize_t n = ::recv(fd, data + done, size - done, 0);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool sendMessage(int fd, const std::string& message) {
  return sendAll(fd, Writer().u32(static_cast<uint32_t>(message.size())).out + message);
}

bool recvMessage(int fd, std::string& message) {
  char head[4];
  if (!recvAll(fd, head, 4)) return false;
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= uint32_t{static_cast<uint8_t>(head[i])} << (8 * i);
  if (n > (64u << 20)) return false;
  message.assign(n, '\0');
  return recvAll(fd, message.data(), n);
}

int connectTo(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    ::close(fd);
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

class SocketHandle : public UsbHandle {
 public:
  SocketHandle(std::string socketPath, std::string devicePath)
      : socketPath_(std::move(socketPath)), devicePath_(std::move(devicePath)) {}

  UsbResult control(const UsbSetup& s, uint8_t* data, uint32_t* transferred, uint32_t timeoutMs) override {
    bool in = s.requestType & 0x80;
    Writer w;
    w.u32(OP_CONTROL).bytes(devicePath_).u32(s.requestType).u32(s.request).u32(s.value).u32(s.index).u32(s.length);
    w.u32(timeoutMs).bytes(in || !data ? std::string() : std::string(reinterpret_cast<char*>(data), s.length));
    return exchange(w.out, data, s.length, transferred, false);
  }
  UsbResult bulk(uint8_t endpoint, uint8_t* data, uint32_t length, uint32_t* transferred, uint32_t timeoutMs) override {
    if (transferred) *transferred = 0;
    if (aborted_) return UsbResult::Cancelled;
    bool in = endpoint & 0x80;
    Writer w;
    w.u32(OP_BULK).bytes(devicePath_).u32(endpoint).u32(length).u32(timeoutMs);
    w.bytes(in ? std::string() : std::string(reinterpret_cast<char*>(data), length));
    return exchange(w.out, data, length, transferred, true);
  }
  void abort() override {
    std::lock_guard<std::mutex> g(guard_);
    aborted_ = true;
    for (int fd : active_) ::shutdown(fd, SHUT_RDWR);
  }
  UsbResult setConfiguration(int value) override {
    return exchange(Writer().u32(OP_SETCONF).bytes(devicePath_).u32(static_cast<uint32_t>(value)).out, nullptr, 0,
                    nullptr, false);
  }
  UsbResult reset() override {
    return exchange(Writer().u32(OP_RESET).bytes(devicePath_).out, nullptr, 0, nullptr, false);
  }

 private:
  UsbResult exchange(const std::string& request, uint8_t* data, uint32_t room, uint32_t* transferred, bool abortable) {
    int fd = connectTo(socketPath_);
    if (fd < 0) return UsbResult::NoDevice;
    if (abortable) {
      std::lock_guard<std::mutex> g(guard_);
      if (aborted_) {
        ::close(fd);
        return UsbResult::Cancelled;
      }
      active_.insert(fd);
    }
    std::string reply;
    bool ok = sendMessage(fd, request) && recvMessage(fd, reply);
    if (abortable) {
      std::lock_guard<std::mutex> g(guard_);
      active_.erase(fd);
    }
    ::close(fd);
    if (!ok) return aborted_ && abortable ? UsbResult::Cancelled : UsbResult::NoDevice;
    Reader r{reply};
    auto status = static_cast<UsbResult>(r.u32());
    uint32_t moved = r.u32();
    std::string in = r.bytes();
    if (!r.ok) return UsbResult::Failed;
    if (data && !in.empty()) std::memcpy(data, in.data(), std::min<size_t>(in.size(), room));
    if (transferred) *transferred = std::min(moved, room);
    return status;
  }

  std::string socketPath_, devicePath_;
  std::mutex guard_;
  std::set<int> active_;
  std::atomic<bool> aborted_{false};
};

class SocketBackend : public UsbBackend {
 public:
  explicit SocketBackend(std::string path) : path_(std::move(path)) {}
  bool list(std::vector<UsbDeviceInfo>& out) override {
    out.clear();
    std::string reply;
    if (!request(Writer().u32(OP_LIST).out, reply)) return false;
    Reader r{reply};
    uint32_t n = r.u32();
    for (uint32_t i = 0; i < n && r.ok; ++i) {
      UsbDeviceInfo d;
      d.vendorId = static_cast<uint16_t>(r.u32());
      d.productId = static_cast<uint16_t>(r.u32());
      d.bcdDevice = static_cast<uint16_t>(r.u32());
      d.serial = r.bytes();
      d.interfaceText = r.bytes();
      d.path = r.bytes();
      if (r.ok) out.push_back(std::move(d));
    }
    return r.ok;
  }
  std::unique_ptr<UsbHandle> open(const std::string& path) override {
    std::string reply;
    if (!request(Writer().u32(OP_OPEN).bytes(path).out, reply)) return nullptr;
    Reader r{reply};
    if (static_cast<UsbResult>(r.u32()) != UsbResult::Ok) return nullptr;
    return std::make_unique<SocketHandle>(path_, path);
  }

 private:
  bool request(const std::string& message, std::string& reply) {
    int fd = connectTo(path_);
    if (fd < 0) return false;
    bool ok = sendMessage(fd, message) && recvMessage(fd, reply);
    ::close(fd);
    return ok;
  }
  std::string path_;
};

struct Backends {
  std::mutex guard;
  std::shared_ptr<UsbBackend> installed;
  std::shared_ptr<UsbBackend> fallback;
};

Backends& backends() {
  static Backends* b = makeImmortal<Backends>();
  return *b;
}

std::shared_ptr<UsbBackend> backend() {
  Backends& b = backends();
  std::lock_guard<std::mutex> g(b.guard);
  if (b.installed) return b.installed;
  const char* fake = std::getenv("VELMORA_FAKE_USB");
  if (fake && *fake) return std::make_shared<SocketBackend>(fake);
  if (!b.fallback) b.fallback = std::make_shared<LibusbBackend>();
  return b.fallback;
}

}  // namespace

bool usbListDevices(std::vector<UsbDeviceInfo>& out) { return backend()->list(out); }

std::unique_ptr<UsbHandle> usbOpen(const std::string& path) { return backend()->open(path); }

void setUsbBackend(std::shared_ptr<UsbBackend> b) {
  std::lock_guard<std::mutex> g(backends().guard);
  backends().installed = std::move(b);
}

std::shared_ptr<UsbBackend> makeSocketUsbBackend(const std::string& socketPath) {
  return std::make_shared<SocketBackend>(socketPath);
}

// --- the server ------------------------------------------------------------------

struct UsbSocketServer::State {
  std::shared_ptr<UsbBackend> backend;
  std::string path;
  int listenFd = -1;
  std::atomic<bool> running{false};
  std::thread acceptor;
  std::mutex guard;
  std::condition_variable idle;
  int connections = 0;
  std::map<std::string, std::unique_ptr<UsbHandle>> handles;
  // Data read from a device's in pipe for a client that hung up meanwhile
  // (its transfer aborted while a slice waited): the next read gets it, so
  // nothing the device sent is lost between two clients.
  std::map<std::string, std::string> unclaimed;

  UsbHandle* handleOf(const std::string& devicePath) {
    std::lock_guard<std::mutex> g(guard);
    auto found = handles.find(devicePath);
    if (found != handles.end()) return found->second.get();
    auto h = backend->open(devicePath);
    if (!h) return nullptr;
    UsbHandle* raw = h.get();
    handles[devicePath] = std::move(h);
    return raw;
  }

  static bool hungUp(int fd) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0;
  }

  std::string serve(int fd, const std::string& request) {
    Reader r{request};
    Writer w;
    uint32_t op = r.u32();
    if (op == OP_LIST) {
      std::vector<UsbDeviceInfo> list;
      backend->list(list);
      w.u32(static_cast<uint32_t>(list.size()));
      for (const auto& d : list)
        w.u32(d.vendorId).u32(d.productId).u32(d.bcdDevice).bytes(d.serial).bytes(d.interfaceText).bytes(d.path);
      return w.out;
    }
    std::string devicePath = r.bytes();
    UsbHandle* h = r.ok ? handleOf(devicePath) : nullptr;
    if (!h) return w.u32(static_cast<uint32_t>(UsbResult::NoDevice)).u32(0).bytes("").out;
    UsbResult result = UsbResult::Failed;
    uint32_t moved = 0;
    std::string data;
    switch (op) {
      case OP_OPEN: result = UsbResult::Ok; break;
      case OP_CONTROL: {
        UsbSetup s{};
        s.requestType = static_cast<uint8_t>(r.u32());
        s.request = static_cast<uint8_t>(r.u32());
        s.value = static_cast<uint16_t>(r.u32());
        s.index = static_cast<uint16_t>(r.u32());
        s.length = static_cast<uint16_t>(r.u32());
        uint32_t timeout = r.u32();
        data = r.bytes();
        data.resize(s.length);
        result = h->control(s, reinterpret_cast<uint8_t*>(data.data()), &moved, timeout);
        if (!(s.requestType & 0x80)) data.clear();
        break;
      }
      case OP_BULK: {
        uint8_t endpoint = static_cast<uint8_t>(r.u32());
        uint32_t length = r.u32(), timeout = r.u32();
        data = r.bytes();
        if (!(endpoint & 0x80)) {
          result = h->bulk(endpoint, reinterpret_cast<uint8_t*>(data.data()), static_cast<uint32_t>(data.size()),
                           &moved, timeout);
          data.clear();
          break;
        }
        // A waiting read is served in slices, so that a client that gave
        // up (its transfer aborted) is noticed before data is taken for it;
        // what a slice took as the client hung up waits for the next read.
        auto takeUnclaimed = [&] {
          std::lock_guard<std::mutex> g(guard);
          std::string& kept = unclaimed[devicePath];
          if (kept.empty()) return false;
          data = kept.substr(0, length);
          kept.erase(0, data.size());
          moved = static_cast<uint32_t>(data.size());
          return true;
        };
        auto start = std::chrono::steady_clock::now();
        for (;;) {
          if (hungUp(fd) || !running) {
            result = UsbResult::Cancelled;
            break;
          }
          if (takeUnclaimed()) return w.u32(static_cast<uint32_t>(UsbResult::Ok)).u32(moved).bytes(data).out;
          data.assign(length, '\0');
          result = h->bulk(endpoint, reinterpret_cast<uint8_t*>(data.data()), length, &moved, 50);
          if (result == UsbResult::Ok && hungUp(fd)) {
            std::lock_guard<std::mutex> g(guard);
            unclaimed[devicePath].append(data.data(), moved);
            result = UsbResult::Cancelled;
            moved = 0;
            break;
          }
          if (result != UsbResult::Timeout) break;
          auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
          if (timeout != 0 && waited.count() >= timeout) break;
        }
        data.resize(result == UsbResult::Ok ? moved : 0);
        break;
      }
      case OP_SETCONF: result = h->setConfiguration(static_cast<int>(r.u32())); break;
      case OP_RESET: result = h->reset(); break;
      default: break;
    }
    return w.u32(static_cast<uint32_t>(result)).u32(moved).bytes(data).out;
  }

  void connection(int fd) {
    std::string request;
    if (recvMessage(fd, request)) sendMessage(fd, serve(fd, request));
    ::close(fd);
    std::lock_guard<std::mutex> g(guard);
    --connections;
    idle.notify_all();
  }
};

UsbSocketServer::UsbSocketServer(std::shared_ptr<UsbBackend> backend, std::string socketPath)
    : state_(std::make_shared<State>()) {
  state_->backend = std::move(backend);
  state_->path = std::move(socketPath);
}

UsbSocketServer::~UsbSocketServer() { stop(); }

bool UsbSocketServer::start(std::string* error) {
  State& s = *state_;
  s.listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (s.listenFd < 0 || s.path.size() >= sizeof addr.sun_path) {
    if (error) *error = "cannot make a socket at " + s.path;
    return false;
  }
  std::memcpy(addr.sun_path, s.path.c_str(), s.path.size() + 1);
  ::unlink(s.path.c_str());
  if (::bind(s.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s.listenFd, 16) != 0) {
    if (error) *error = "cannot listen on " + s.path + ": " + std::strerror(errno);
    ::close(s.listenFd);
    s.listenFd = -1;
    return false;
  }
  s.running = true;
  std::shared_ptr<State> keep = state_;
  s.acceptor = std::thread([keep] {
    for (;;) {
      int fd = ::accept4(keep->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (!keep->running) return;
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      {
        std::lock_guard<std::mutex> g(keep->guard);
        ++keep->connections;
      }
      std::thread([keep, fd] { keep->connection(fd); }).detach();
    }
  });
  return true;
}

void UsbSocketServer::stop() {
  State& s = *state_;
  if (!s.running.exchange(false)) return;
  ::shutdown(s.listenFd, SHUT_RDWR);
  if (s.acceptor.joinable()) s.acceptor.join();
  ::close(s.listenFd);
  s.listenFd = -1;
  ::unlink(s.path.c_str());
  std::unique_lock<std::mutex> g(s.guard);
  s.idle.wait(g, [&] { return s.connections == 0; });
  s.handles.clear();
}

}  // namespace velmora::platform
