// ObUsbLink; see usblink.h.
#include "usblink.h"

#include <cstring>

#include "commands.h"
#include "device.h"
#include "dfu.h"
#include "protocol.h"
#include "settings.h"
#include "transferlog.h"

namespace velmora::driver {

namespace {
uint32_t setting(const char* key, int def) {
  return static_cast<uint32_t>(readDriverSetting(kSettingsSection, key, def));
}
}  // namespace

ObUsbLink::ObUsbLink()
    : baseTimeout_(setting("DTLiResponseTimeout", 10000)),
      writeTimeout_(setting("WriteTimeout", 5000)),
      currentTimeout_(baseTimeout_),
      retries_(setting("CommRetry", 3)),
      readPipe_(setting("UsbBulkReadEndPoint", 0)),
      writePipe_(setting("UsbBulkWriteEndPoint", 1)),
      receiveSize_(setting("UsbMaxBufferSize", 16384)) {
  kind_ = OB_LINK_USB;
}

ObUsbLink::~ObUsbLink() { close(); }

uint32_t ObUsbLink::open(const ObLinkParams* params) {
  status_ = 0;
  serial_ = params ? std::string(reinterpret_cast<const char*>(params->data),
                                 strnlen(reinterpret_cast<const char*>(params->data), 252))
                   : "";
  std::string guid = readDriverSettingText(kSettingsSection, "UsbDriverGUID");
  if (guid.empty()) return kLinkNoDriverGuid;
  std::vector<UsbDeviceRecord> cables;
  if (!UsbDevice::findDevices(guid, cables)) return kLinkNoReply;
  if (uint32_t rc = device_.open(guid, serial_.empty() ? cables.front().serialNumber : serial_))
    return kUsbErrorBase + rc;
  replyEvent_ = std::make_unique<platform::Event>(platform::Event::Reset::Manual);
  linkDown_ = false;
  reader_ = std::thread([this] { readerThread(); });
  return 0;
}

uint32_t ObUsbLink::close() {
  if (!replyEvent_) {
    device_.close();
    return 0;
  }
  if (status_ == 0) sendCommand("RF0=0", 0);
  linkDown_ = true;
  device_.cancel();
  if (reader_.joinable()) reader_.join();
  replyEvent_->set();
  {
    std::lock_guard<std::mutex> g(exchangeGuard_);
    replyEvent_.reset();
  }
  device_.close();
  return 0;
}

int ObUsbLink::abort() {
  device_.cancel();
  return 1;
}

uint32_t ObUsbLink::sendCommand(const std::string& request, uint32_t extraMs) {
  return exchange(request, nullptr, extraMs);
}

uint32_t ObUsbLink::sendQuery(const std::string& request, std::string& reply, uint32_t extraMs) {
  return exchange(request, &reply, extraMs);
}

uint32_t ObUsbLink::exchange(const std::string& request, std::string* reply, uint32_t extraMs) {
  if (linkDown_) return kLinkDown;
  try {
    std::lock_guard<std::mutex> g(exchangeGuard_);
    if (!replyEvent_) return kLinkNotOpen;
    if (extraMs) currentTimeout_ = baseTimeout_ + extraMs;
    logRecord(LOG_REQUEST, request, true);
    inSending_ = true;
    std::string packet = framePacket(request);
    replyEvent_->reset();
    logRecord(LOG_SEND_TIME, nullptr, 0);
    uint32_t written = 0;
    if (uint32_t rc = device_.writePipe(writePipe_, reinterpret_cast<const uint8_t*>(packet.data()),
                                        static_cast<uint32_t>(packet.size()), &written, writeTimeout_)) {
      inSending_ = false;
      return kUsbErrorBase + rc;
    }
    if (linkDown_) {
      inSending_ = false;
      return kLinkWentDown;
    }
    bool replied = false;
    for (uint32_t i = 0; i < retries_ && !replied; ++i) replied = replyEvent_->wait(currentTimeout_);
    inSending_ = false;
    if (!replied) return kLinkNoReply;
    logRecord(LOG_TIMES, nullptr, 0);
    uint32_t status;
    {
      std::lock_guard<std::mutex> r(replyGuard_);
      status = status_;
      if (status == 0 && reply) *reply = replyData_;
    }
    if (status == 0) replyEvent_->reset();
    return status;
  } catch (...) {
    inSending_ = false;
    return kLinkException;
  }
}

void ObUsbLink::readerThread() {
  std::string buffer;
  // A failed read ends the link: the status a waiting sender sees, and the
  // sender woken.
  auto fail = [this](uint32_t rc) {
    linkDown_ = true;
    status_ = kUsbErrorBase + rc;
    if (replyEvent_) replyEvent_->set();
  };
  while (!linkDown_) {
    buffer.assign(2 * receiveSize_, '\0');
    uint32_t got = 0;
    uint32_t rc =
        device_.readPipe(readPipe_, reinterpret_cast<uint8_t*>(buffer.data()), receiveSize_, &got, kUsbWaitForever);
    if (rc) {
      // The cable is gone when it no longer answers a descriptor request.
      if (device_.probe() != 0) broadcastSignal(OB_SIGNAL_NOT_RESPONDING);
      fail(rc);
      break;
    }
    logRecord(LOG_RECEIVE_TIME, nullptr, 0);
    // A packet is taken only when all its bytes have arrived: the cable may
    // send one in several transfers, each read bringing what came (a short
    // read is no end of the packet). Each further read asks for no more
    // than the packet still lacks, so none takes bytes of the next one.
    auto complete = [&](uint32_t want) {
      if (buffer.size() < want) buffer.resize(want, '\0');
      while (got < want && !linkDown_) {
        uint32_t more = 0;
        rc = device_.readPipe(readPipe_, reinterpret_cast<uint8_t*>(buffer.data()) + got, want - got, &more,
                              kUsbWaitForever);
        if (rc) {
          fail(rc);
          return false;
        }
        got += more;
      }
      return got >= want;
    };
    if (got == 0) continue;
    if (!complete(2)) break;
    uint32_t length = static_cast<uint8_t>(buffer[0]) | static_cast<uint8_t>(buffer[1]) << 8;
    if (!complete(length)) break;
    // A packet shorter than its length field and kind and status carries
    // nothing to act on.
    if (length < 5) continue;
    buffer.resize(length);
    status_ = 0;
    logRecord(LOG_PACKET, buffer);
    handlePacket(buffer);
  }
}

uint32_t replyStatusOf(const std::string& packet) {
  if (packet.size() < 5) return 0x2000000Fu;
  uint8_t s = static_cast<uint8_t>((hexCharValue(static_cast<uint8_t>(packet[3])) << 4) +
                                   hexCharValue(static_cast<uint8_t>(packet[4])));
  if (s == 0) return 0;
  return s <= 14 ? 0x20000000u + s : s <= 127 ? 0x2000000Fu : 0x20000080u;
}

void ObUsbLink::handlePacket(const std::string& packet) {
  status_ = 0;
  int kind = packetKind(packet);
  if (kind == 0) {
    uint32_t s = replyStatusOf(packet);
    if (s == 0) {
      std::string data = replyData(packet);
      decodeReplyData(data);
      std::lock_guard<std::mutex> r(replyGuard_);
      replyData_ = std::move(data);
    } else {
      std::lock_guard<std::mutex> r(replyGuard_);
      status_ = s;
    }
    if (replyEvent_) replyEvent_->set();
  } else if (kind == 1) {
    int8_t code = static_cast<int8_t>(packet[3]);
    if (code == OB_SIGNAL_NOT_RESPONDING && inSending_) {
      logCommandName("NOTRESP EVENT, m_inSending is true");
      status_ = kLinkDown;
    } else {
      if (code == OB_SIGNAL_NOT_RESPONDING) logCommandName("NOTRESP EVENT, calling EIDEventCallback");
      broadcastSignal(code);
    }
  }
}

uint32_t ObUsbLink::downloadFirmware(const ObLinkParams* params, const uint8_t* image, uint32_t length,
                                     uint32_t* bytesDone, const std::atomic<int32_t>* cancel, std::string& message) {
  std::string guid = readDriverSettingText(kSettingsSection, "UsbDriverGUID");
  std::string serial = params ? std::string(reinterpret_cast<const char*>(params->data),
                                            strnlen(reinterpret_cast<const char*>(params->data), 252))
                              : std::string();
  // A session on "any cable" upgrades the first one, as its link opened it.
  std::vector<UsbDeviceRecord> cables;
  if (serial.empty() && UsbDevice::findDevices(guid, cables)) serial = cables.front().serialNumber;
  uint32_t progress = 0;
  uint32_t rc = dfuDownload(device_, guid, serial, image, length, &progress, &message, cancel, 32767);
  if (bytesDone) *bytesDone = progress;
  return rc;
}

uint32_t ObUsbLink::setTargetClock(uint32_t clockHz) { return sendTargetRate(*this, clockHz); }

uint32_t ObUsbLink::synchronize() { return sendSynchronize(*this); }

}  // namespace velmora::driver
