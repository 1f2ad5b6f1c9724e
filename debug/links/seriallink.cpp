// SerialLink; see seriallink.h.
#include "seriallink.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "device.h"
#include "immortal.h"
#include "makerslot.h"
#include "protocol.h"
#include "settings.h"
#include "transferlog.h"
#include "usblink.h"

namespace velmora::links {

using namespace velmora::driver;

namespace {

void pauseMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A negative value becomes 0, as the cast alone would turn -1 into a wait of 4294967295 ms.
uint32_t setting(const char* key, int def) {
  int v = readDriverSetting(kSettingsSection, key, def);
  return v < 0 ? 0u : static_cast<uint32_t>(v);
}

void logText(const std::string& text) { logRecord(LOG_REQUEST, text); }

MakerSlot<platform::SerialPort>& portMakers() {
  static auto* m = platform::makeImmortal<MakerSlot<platform::SerialPort>>();
  return *m;
}

std::unique_ptr<platform::SerialPort> makePort() {
  SerialPortMaker maker = portMakers().get();
  return maker ? maker() : std::make_unique<platform::SerialPort>();
}

}  // namespace

SerialTiming& serialTiming() {
  static SerialTiming timing;
  return timing;
}

void setSerialPortMaker(SerialPortMaker maker) { portMakers().set(std::move(maker)); }

// The settings win over the built-in name: without a key, 1 gives /dev/ttyS0. Number 0 has no
// built-in name and gives an empty string, which openSteps answers with kSerialNoPort.
std::string serialDeviceOf(uint32_t number) {
  std::string name = "COM" + std::to_string(number);
  std::string device = readDriverSettingText("SerialPorts", name);
  if (!device.empty()) return device;
  return number == 0 ? std::string() : "/dev/ttyS" + std::to_string(number - 1);
}

SerialLink::SerialLink()
    : responseMs_(setting("DTLiResponseTimeout", 5000)),
      serialTimeoutMs_(setting("SerialTimeout", 1000)),
      breakOnMs_(setting("SerialBreakOnTimeout", 500)),
      breakOffMs_(setting("SerialBreakOffTimeout", 500)),
      dtrWaitMs_(setting("DtrWait ", 500)),
      retries_(setting("CommRetry", 3)) {
  kind_ = OB_LINK_SERIAL;
}

SerialLink::~SerialLink() { close(); }

uint32_t SerialLink::open(const ObLinkParams* params) {
  if (!params) return kLinkNotOpen;
  // The reader of an earlier open must be joined before openSteps assigns reader_, since assigning
  // to a std::thread that is still joinable ends the program.
  close();
  uint32_t rc;
  try {
    rc = openSteps(*params);
  } catch (...) {
    rc = kLinkException;
  }
  // A port that failed to open as a link is not kept from other programs.
  if (rc != 0) close();
  return rc;
}

// Byte 1 of the parameters is the port number and bytes 4 to 7 are the rate in the host's byte
// order. The port starts at 57600 whatever rate is asked for.
uint32_t SerialLink::openSteps(const ObLinkParams& params) {
  uint32_t baud;
  std::memcpy(&baud, params.data + 4, 4);
  std::string device = serialDeviceOf(params.data[1]);
  {
    std::lock_guard<std::recursive_mutex> g(linkGuard_);
    port_ = makePort();
    if (device.empty()) return kSerialNoPort;
    switch (port_->open(device)) {
      case platform::SerialPort::Open::Missing: return kSerialNoPort;
      case platform::SerialPort::Open::Busy: return kSerialPortBusy;
      case platform::SerialPort::Open::Ok: break;
    }
    if (!port_->configure(57600)) return kSerialSetupFailed;
    {
      std::lock_guard<std::mutex> s(stateGuard_);
      // close leaves stopped_ set, and waitReply would answer kLinkWentDown at once if it stayed
      // so. The reader is not running yet, so nothing it reports can be lost here.
      stopped_ = replied_ = lineError_ = false;
      frames_.clear();
    }
    // The reader uses port_ without a null check, so it starts only once the port is open and
    // configured. It must run before the first command, whose reply comes through it.
    reader_ = std::thread([this] { readerThread(); });
  }
  pauseMs(serialTiming().startMs);
  if (uint32_t rc = breakPulse()) return rc;
  if (baud == 57600) return 0;
  // No rate to switch the cable to.
  if (baud == 0) return kSerialRateFailed;
  char text[32];
  // The rate is sent as a divisor of 115200 in two hex digits: 9600 gives 12 and the text
  // RFE=0CRFF=00.
  std::snprintf(text, sizeof text, "RFE=%02XRFF=%02X", (115200 / baud) & 0xFF, 0u);
  // The command and its reply still travel at 57600, so the port changes its rate only after the
  // reply is in.
  if (uint32_t rc = sendCommand(text, 0)) return rc;
  std::lock_guard<std::recursive_mutex> g(linkGuard_);
  if (!port_->setBaud(baud)) return kSerialRateFailed;
  pauseMs(serialTiming().switchMs);
  return resynchronize(responseMs_) ? 0 : kSerialRateFailed;
}

// The order matters. A waiting command holds linkGuard_ for its whole exchange, so stopped_ is set
// and announced first to make it let go. Then the port's stop ends the reader's wait, and the
// reader is joined before the port it reads is closed. A second call finds nothing to join. It
// must not run on the reader thread, which would be joining itself.
uint32_t SerialLink::close() {
  {
    std::lock_guard<std::mutex> s(stateGuard_);
    stopped_ = true;
  }
  changed_.notify_all();
  std::lock_guard<std::recursive_mutex> g(linkGuard_);
  if (port_) port_->stop();
  if (reader_.joinable()) reader_.join();
  if (port_) port_->close();
  return 0;
}

int SerialLink::abort() {
  close();
  return 1;
}

// Holds the break and then the pause after it, with the default settings 500 + 500 ms, so every
// open takes at least that second.
uint32_t SerialLink::breakPulse() {
  port_->takeLineErrors();
  if (!port_->setBreak(true)) return kSerialBreakFailed;
  pauseMs(breakOnMs_);
  if (!port_->setBreak(false)) return kSerialBreakFailed;
  pauseMs(breakOffMs_);
  if (!port_->purge()) return kSerialBreakFailed;
  port_->takeLineErrors();
  return 0;
}

uint32_t SerialLink::writeFrame(const std::string& frame) {
  if (!port_ || !port_->isOpen()) return kLinkNotOpen;
  port_->takeLineErrors();
  logText("\tRaw written data:\n");
  logRecord(LOG_HEX, frame);
  int rc = port_->write(frame.data(), frame.size());
  // EIO has a code of its own; another system error is added to the base, so EPIPE (32) gives
  // 0x10000020.
  if (rc == EIO) return kSerialWriteShort;
  return rc == 0 ? 0 : kSerialLineError + static_cast<uint32_t>(rc);
}

// The flags are tested before sleeping, so a reply that arrived right after the write is not
// missed. A stop outranks a line error, and a line error outranks a reply that came with it.
uint32_t SerialLink::waitReply(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> s(stateGuard_);
  bool woke =
      changed_.wait_for(s, std::chrono::milliseconds(timeoutMs), [&] { return stopped_ || lineError_ || replied_; });
  if (stopped_) return kLinkWentDown;
  if (lineError_) return kSerialLineError;
  return woke ? 0 : kLinkNoReply;
}

// The cable sends its event frames whenever its target stops, so bytes of
// one may be on their way while a command goes out: a command keeps what
// was received, as the frames' lengths are the stream's only boundaries and
// a dropped piece would run the frames after it together (the event and the
// command's reply lost). Only a resynchronisation, where the stream's state
// is unknown, drops what was received: the port's unread bytes and the
// frame begun go at once, the reader's reads held off meanwhile.
void SerialLink::resetForCommand(bool dropReceived) {
  std::lock_guard<std::mutex> s(stateGuard_);
  if (dropReceived) {
    port_->purge();
    frames_.clear();
  }
  // This must happen before the frame is written, or a quick reply would be wiped out and the
  // command would wait for its whole time-out. stopped_ is left alone so that a close still ends
  // the command.
  replied_ = lineError_ = false;
  replyText_.clear();
  replyError_ = 0;
  lineErrors_ = 0;
}

bool SerialLink::resynchronize(uint32_t timeoutMs) {
  resetForCommand(true);
  // The port's own read and write time-outs do not apply here: every wait
  // of this link has its own limit.
  if (writeFrame(framePacket(".[]=AA$")) != 0) return false;
  if (waitReply(timeoutMs) != 0) return false;
  std::lock_guard<std::mutex> s(stateGuard_);
  return replyText_.empty() || static_cast<uint8_t>(replyText_[0]) == 0xAA;
}

// linkGuard_ is held from the first write to the result, because there is room for just one reply.
// retries_ counts all attempts, not the extra ones: 3 means at most three writes, and 0 sends
// nothing and answers kLinkNoReply.
uint32_t SerialLink::sendCommand(const std::string& request, uint32_t extraMs) {
  std::lock_guard<std::recursive_mutex> g(linkGuard_);
  if (!port_ || !port_->isOpen()) return kLinkNotOpen;
  uint32_t timeout = responseMs_ + extraMs;
  logRecord(LOG_REQUEST, request, true);
  std::string frame = framePacket(request);
  uint32_t last = kLinkNoReply;
  for (uint32_t attempt = 0; attempt < retries_; ++attempt) {
    resetForCommand(false);
    logRecord(LOG_SEND_TIME, nullptr, 0);
    uint32_t rc = writeFrame(frame);
    if (rc == 0) {
      rc = waitReply(timeout);
      if (rc == 0) {
        logRecord(LOG_TIMES, nullptr, 0);
        std::lock_guard<std::mutex> s(stateGuard_);
        // An error status is still an answer from the cable, so it is returned without another
        // attempt.
        return replyError_;
      }
      if (rc == kLinkWentDown) {
        logText("\nCommunication terminated per user's request\n");
        return rc;
      }
      char text[96];
      std::snprintf(text, sizeof text, "\nCommunication error occured. EMULINK ErrorCode = %x\n", rc);
      logText(text);
      bool again;
      if (rc == kLinkNoReply) {
        // A failed resynchronisation ends the command, so a silent cable costs two waits, 10 s
        // with the default settings and no extraMs, rather than two for each attempt.
        again = resynchronize(timeout);
      } else {
        std::lock_guard<std::mutex> s(stateGuard_);
        // Of the line errors only an overrun is worth sending again; the others end the command
        // with kSerialLineError.
        again = (lineErrors_ & platform::SerialPort::kOverrun) != 0;
      }
      if (!again) return rc;
    }
    last = rc;
    std::lock_guard<std::mutex> s(stateGuard_);
    // A close during the resynchronisation or the write must not be held up by further attempts.
    if (stopped_) return rc;
  }
  return last;
}

uint32_t SerialLink::sendQuery(const std::string& request, std::string& reply, uint32_t extraMs) {
  // Taken here as well, which the recursive mutex allows, so that no other command can clear
  // replyText_ between the exchange and the move. On failure the caller's reply is left as it was.
  std::lock_guard<std::recursive_mutex> g(linkGuard_);
  uint32_t rc = sendCommand(request, extraMs);
  if (rc == 0) {
    std::lock_guard<std::mutex> s(stateGuard_);
    reply = std::move(replyText_);
    replyText_.clear();
  }
  return rc;
}

void SerialLink::readerThread() {
  platform::SerialPort& port = *port_;
  for (;;) {
    platform::SerialPort::Wait w = port.wait(serialTiming().lineCheckMs);
    if (w == platform::SerialPort::Wait::Stopped) break;
    // Checked after every wait, also one that ran out, so an error on an idle line is noticed
    // within lineCheckMs. Errors come before data: the bytes received with them are thrown away.
    if (uint32_t errors = port.takeLineErrors()) {
      char text[96];
      std::snprintf(text, sizeof text, "\nH/W Communication error occured. ClearCommError Code = %x\n", errors);
      logText(text);
      {
        std::lock_guard<std::mutex> s(stateGuard_);
        // The mask is stored before lineError_ wakes the command, which reads it to decide whether
        // to send again. The DTR pulse and its pause lie in between, so the command resumes on a
        // line already reset.
        lineErrors_ = errors;
      }
      if (errors & platform::SerialPort::kOverrun) {
        port.setDtr(false);
        port.setDtr(true);
        pauseMs(dtrWaitMs_);
      }
      port.takeLineErrors();
      port.purge();
      {
        std::lock_guard<std::mutex> s(stateGuard_);
        frames_.clear();
        lineError_ = true;
      }
      changed_.notify_all();
      continue;
    }
    if (w != platform::SerialPort::Wait::Data) continue;
    std::vector<std::string> complete;
    {
      std::lock_guard<std::mutex> s(stateGuard_);
      std::string bytes;
      // Reading and appending share one hold of stateGuard_, or the purge and clear of
      // resetForCommand could fall between them and leave stale bytes in frames_.
      if (port.read(bytes) == 0) continue;
      frames_.append(bytes);
      std::string frame;
      while (frames_.next(frame)) complete.push_back(frame);
    }
    // Done without stateGuard_, which processMessage takes itself and which is not recursive.
    for (const auto& frame : complete) {
      logRecord(LOG_RECEIVE_TIME, nullptr, 0);
      processMessage(frame);
    }
  }
}

// Kind 0 is a reply and completes the waiting command; kind 1 is an event and goes to the devices.
// Other kinds are only logged.
void SerialLink::processMessage(const std::string& frame) {
  logRecord(LOG_PACKET, frame);
  int kind = packetKind(frame);
  if (kind == 0) {
    std::string data;
    uint32_t status = readReplyFrame(frame, data);
    {
      std::lock_guard<std::mutex> s(stateGuard_);
      if (status == 0) replyText_ = std::move(data);
      replyError_ = status;
      replied_ = true;
    }
    changed_.notify_all();
  } else if (kind == 1) {
    // The signal byte is signed: 0xFF becomes -1.
    int32_t signal = static_cast<int8_t>(frame[3]);
    broadcastSignal(signal);
    // The target's silence also completes a waiting command, with kLinkDown. If none is waiting,
    // the next resetForCommand clears the flag again.
    if (signal == OB_SIGNAL_NOT_RESPONDING) {
      {
        std::lock_guard<std::mutex> s(stateGuard_);
        replyError_ = kLinkDown;
        replied_ = true;
      }
      changed_.notify_all();
    }
  }
}

}  // namespace velmora::links
