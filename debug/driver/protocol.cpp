// The target protocol layer; see protocol.h.
#include "protocol.h"
#include "immortal.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "commands.h"
#include "device.h"
#include "flash.h"
#include "settings.h"
#include "transferlog.h"

namespace velmora::driver {

namespace {

struct ClockRange {
  uint32_t lowHz;
  uint32_t highHz;
  int32_t divider;
};

struct Layer {
  std::mutex guard;  // makers, init record, clock table, poll thread
  std::map<uint32_t, LinkMaker> makers;
  std::atomic<bool> linkBeingOpened{false};
  std::atomic<uint32_t> maxPacketLength{0};
  ObInitRecord initRecord{};
  std::vector<ClockRange> clockTable;
  std::thread pollThread;
  std::atomic<bool> pollStop{true};
  NetworkTargetProfile network;
};

Layer& layer() {
  static Layer* l = platform::makeImmortal<Layer>();  // left alive: link threads may still use it during unload
  return *l;
}

uint8_t byteAt(const std::string& s, size_t i) { return i < s.size() ? static_cast<uint8_t>(s[i]) : 0; }

uint32_t lookup(const char* name, std::string& templ) { return lookupCommandScript(name, templ); }

// One template exchanged as a query.
uint32_t query(const char* name, std::string& reply) {
  if (!currentLink()) return kLinkNotOpen;
  std::string templ;
  if (uint32_t rc = lookup(name, templ)) return rc;
  return sendQuery(templ, reply, 0);
}

uint32_t linkKind() {
  auto link = currentLink();
  return link ? link->getLinkKind() : OB_LINK_NONE;
}

}  // namespace

// --- link ------------------------------------------------------------------

void registerLinkMaker(uint32_t kind, LinkMaker maker) {
  std::lock_guard<std::mutex> g(layer().guard);
  layer().makers[kind] = std::move(maker);
}

static LinkMaker makerOf(uint32_t kind) {
  std::lock_guard<std::mutex> g(layer().guard);
  auto found = layer().makers.find(kind);
  return found == layer().makers.end() ? LinkMaker() : found->second;
}

uint32_t openLink(const ObLinkParams& params) {
  endCurrentLink();
  LinkMaker make = makerOf(params.kind);
  if (!make) return kLinkFactoryRefused;
  std::shared_ptr<ObLink> link = make();
  if (!link) return OB_OUT_OF_MEMORY;
  setCurrentLink(link);
  layer().linkBeingOpened = true;
  uint32_t rc = link->open(&params);
  layer().linkBeingOpened = false;
  return rc;
}

uint32_t closeLink() {
  stopPolling();
  uint32_t rc = endCurrentLink();
  closeTransferLog();
  while (layer().linkBeingOpened) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return rc;
}

bool linkBeingOpened() { return layer().linkBeingOpened; }

void setNetworkTargetProfile(const NetworkTargetProfile& profile) {
  std::lock_guard<std::mutex> g(layer().guard);
  layer().network = profile;
}

static NetworkTargetProfile networkProfile() {
  std::lock_guard<std::mutex> g(layer().guard);
  return layer().network;
}

uint32_t sendTargetRate(ObLink& link, uint32_t clockHz, uint32_t* rateOut) {
  // A clock below 9 Hz gives no rate to divide by.
  if (clockHz < 9) return 1;
  uint32_t rate = clockHz / 8 > 115200 ? 115200 : static_cast<uint32_t>(clockHz * 0.9 * 0.125);
  if (rate == 0) return 1;
  uint32_t delay = std::min<uint32_t>(10000000 / rate, 10000);
  std::string a, b, c, fa, fb, fc;
  if (lookupCommandScript("SET_TARGET_RESET_DELAY", a) || lookupCommandScript("SET_TARGET_COMWAIT", b) ||
      lookupCommandScript("SET_TARGET_BAUDRATE", c))
    return 1;
  if (formatCommand(fa, a, delay) || formatCommand(fb, b, delay) ||
      formatCommand(fc, c, (rate >> 16) & 0xFF, (rate >> 8) & 0xFF, rate & 0xFF))
    return kTemplateMismatch;
  uint32_t rc = link.sendCommand(fa + fb + fc, 0);
  if (rc == 0 && rateOut) *rateOut = rate;
  return rc;
}

uint32_t sendSynchronize(ObLink& link) {
  std::string templ;
  if (uint32_t rc = lookupCommandScript("SYNCHRONIZE_WDB", templ)) return rc;
  return link.sendCommand(templ, 0);
}

namespace {
// When the library unloads (or the process ends) with a link still open,
// the link is shut down first, so that none of its threads outlives the code.
struct ShutDownAtUnload {
  ~ShutDownAtUnload() { closeLink(); }
} shutDownAtUnload;
}  // namespace

uint32_t startFirmwareDownload(const ObLinkParams& params, const uint8_t* image, uint32_t length, uint32_t* bytesDone,
                               const std::atomic<int32_t>* cancel, std::string& message) {
  std::shared_ptr<ObLink> link = currentLink();
  if (!link) {
    // USB and network cables take their firmware without a session; a
    // temporary link of the kind (where the driver serves it) carries it.
    LinkMaker make = params.kind == OB_LINK_USB || params.kind == OB_LINK_NETWORK ? makerOf(params.kind) : LinkMaker();
    if (!make) return 0;
    link = make();  // not opened: the download opens the cable itself
    if (!link) return OB_OUT_OF_MEMORY;
  }
  return link->downloadFirmware(&params, image, length, bytesDone, cancel, message);
}

// --- packets ---------------------------------------------------------------

std::string framePacket(const std::string& text) {
  size_t length = text.size() + 4;
  std::string packet;
  packet += static_cast<char>(length & 0xFF);
  packet += static_cast<char>((length >> 8) & 0xFF);
  packet += '\0';
  packet += text;
  packet += '\0';
  return packet;
}

int packetKind(const std::string& packet) {
  return packet.empty() ? 255 : static_cast<int8_t>(packet.size() > 2 ? packet[2] : 0);
}

std::string replyData(const std::string& packet) { return packet.size() < 4 ? std::string() : packet.substr(3); }

int hexCharValue(uint8_t c) {
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - '0';
}

void decodeReplyData(std::string& data) {
  std::string out;
  auto pair = [&](size_t i) {
    return static_cast<char>(((hexCharValue(byteAt(data, i)) << 4) | hexCharValue(byteAt(data, i + 1))) & 0xFF);
  };
  for (size_t i = 6; i < data.size();) {
    uint8_t b = byteAt(data, i);
    if (b == 0x82) {
      size_t count = static_cast<size_t>(byteAt(data, i + 1)) << 8 | byteAt(data, i + 2);
      out.append(count, pair(i + 3));
      i += 5;
    } else if (b == 0x81) {
      out.append(byteAt(data, i + 1), pair(i + 2));
      i += 4;
    } else if (b >= 0x10 && b <= 0x7F) {
      out += pair(i);
      i += 2;
    } else {
      out.append(b, pair(i + 1));
      i += 3;
    }
  }
  data = std::move(out);
}

// --- set-up ----------------------------------------------------------------

uint32_t configureTarget() {
  std::string reply;
  if (uint32_t rc = query("GET_EMUL_CONFIG", reply)) return rc;
  uint32_t length = uint32_t{byteAt(reply, 3)} << 8 | byteAt(reply, 4);
  layer().maxPacketLength = length;
  // A packet too small for the transfers' own overhead (or no length at
  // all) would leave no room for data.
  if (length < 66) return OB_COMMAND_FAILED;
  std::string cpu, delay;
  if (uint32_t rc = lookup("SET_CPU_TYPE", cpu)) return rc;
  if (uint32_t rc = lookup("SET_TARGET_RESET_DELAY", delay)) return rc;
  return sendCommand(cpu + delay, 0);
}

uint32_t maxPacketLength() { return layer().maxPacketLength; }
uint32_t writeChunkLimit() { return layer().maxPacketLength - 3; }
uint32_t readChunkLimit() { return (layer().maxPacketLength - 10) >> 1; }

static uint32_t loadClockTable() {
  std::string text = readDriverSettingText(kSettingsSection, "WdiClockSettings");
  if (text.empty()) return kLinkNoClockTable;
  std::vector<std::string> entries, pieces;
  splitList(text, ';', entries);
  std::lock_guard<std::mutex> g(layer().guard);
  for (const auto& entry : entries) {
    splitList(entry, ':', pieces);
    long v[3] = {0, 0, 0};
    for (size_t i = 0; i < 3 && i < pieces.size(); ++i) v[i] = std::strtol(pieces[i].c_str(), nullptr, 0);
    layer().clockTable.push_back(
        {static_cast<uint32_t>(v[0] * 1000000), static_cast<uint32_t>(v[1] * 1000000), static_cast<int32_t>(v[2])});
  }
  return 0;
}

uint32_t clockDivider(uint32_t clockHz, uint32_t alternateDivider) {
  uint32_t kind = linkKind();
  if (kind == OB_LINK_NONE) return kLinkNotOpen;
  if (kind == OB_LINK_USB || (kind == OB_LINK_NETWORK && !networkProfile().dividerFromTable)) {
    int f = kind == OB_LINK_USB ? readDriverSetting(kSettingsSection, "UsbVeylFreq", 1)
                                : readDriverSetting(kSettingsSection, "EthernetVeylFreq", 16666666);
    readDriverSetting(kSettingsSection, kind == OB_LINK_USB ? "UsbAlternateFreqDiv" : "EthernetAlternateFreqDiv",
                      kind == OB_LINK_USB ? 10 : 3);
    double F = f < 0 ? 0.0 : static_cast<double>(f), C = clockHz;
    double d = alternateDivider ? std::ceil(F / (C / (C / F + 3))) - 2
                                : std::ceil(F / (C * static_cast<double>(0.16666667f))) - 1;
    if (!std::isfinite(d) || d < 1) return 1;
    return d > 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(d);
  }
  std::lock_guard<std::mutex> g(layer().guard);
  const ClockRange* match = nullptr;
  for (const auto& r : layer().clockTable)
    if (r.lowHz <= clockHz && clockHz <= r.highHz) {
      match = &r;
      if (!alternateDivider) break;
    }
  return match ? static_cast<uint32_t>(match->divider) : 8;
}

uint32_t initTarget(const ObInitRecord& record) {
  if (!currentLink()) return kLinkNotOpen;
  {
    std::lock_guard<std::mutex> g(layer().guard);
    layer().initRecord = record;
  }
  if (uint32_t rc = loadClockTable()) return rc;
  std::string templ, text, reply;
  if (uint32_t rc = lookup("INIT_TARGET", templ)) return rc;
  uint32_t divider = clockDivider(record.cpuClock, record.alternateDivider);
  if (uint32_t rc =
          formatCommand(text, templ, linkKind() != OB_LINK_NETWORK ? 1u : networkProfile().initValue, divider & 0xFF))
    return rc;
  if (uint32_t rc = sendQuery(text, reply, 0)) return rc;
  int8_t answer = static_cast<int8_t>(byteAt(reply, 0));
  if (answer >= 1 && answer <= 3) return static_cast<uint32_t>(answer);
  if (uint32_t rc = query("SELFTEST", reply)) return rc;
  return byteAt(reply, 0) == 0 ? 4 : 0;
}

uint32_t targetCpuClock() {
  std::lock_guard<std::mutex> g(layer().guard);
  return layer().initRecord.cpuClock;
}

uint32_t setDebugClock(uint32_t clockHz, uint32_t alternateDivider) {
  if (!currentLink()) return kLinkNotOpen;
  {
    std::lock_guard<std::mutex> g(layer().guard);
    layer().initRecord.cpuClock = clockHz;
  }
  uint32_t divider = clockDivider(clockHz, alternateDivider);
  std::string templ, text;
  if (uint32_t rc = lookup("SET_WDICLOCK_VALUE", templ)) return rc;
  if (uint32_t rc = formatCommand(text, templ, divider & 0xFF)) return rc;
  return sendCommand(text, 0);
}

uint32_t resetTarget(bool hard) {
  if (!currentLink()) return kLinkNotOpen;
  ObInitRecord r;
  {
    std::lock_guard<std::mutex> g(layer().guard);
    r = layer().initRecord;
  }
  uint32_t n = std::min<uint32_t>(r.chipSelectCount, 10);
  std::string block1, block2;
  for (uint32_t i = 0; i < n; ++i) {
    block1.append(reinterpret_cast<const char*>(r.chipSelects[i].values), 3);
    block2 += static_cast<char>(r.chipSelects[i].values[3]);
  }
  std::string initial, ramTempl, flashTempl, ram, flash, text;
  if (uint32_t rc = lookup("INITIAL_SETTING", initial)) return rc;
  uint32_t flag = 0, value = 0;
  if (r.bytes[1] || r.bytes[2]) {
    flag = (r.bytes[1] ? 0x80u : 0u) | (r.bytes[2] ? 0x40u : 0u);
    value = r.bytes[4];
  }
  if (uint32_t rc = lookup("SET_INTERNAL_RAM", ramTempl)) return rc;
  if (uint32_t rc = formatCommand(ram, ramTempl, flag, value)) return rc;
  if (uint32_t rc = lookup("SET_INTERNAL_FLASH", flashTempl)) return rc;
  uint32_t word20, word24, word28, word32;
  std::memcpy(&word20, r.bytes + 20, 4);
  std::memcpy(&word24, r.bytes + 24, 4);
  std::memcpy(&word28, r.bytes + 28, 4);
  std::memcpy(&word32, r.bytes + 32, 4);
  if (uint32_t rc =
          formatCommand(flash, flashTempl, word20, r.bytes[8] ? 1u : 0u, r.bytes[8] ? uint32_t{r.bytes[12]} : 0u))
    return rc;
  std::string settings;
  if (uint32_t rc = formatCommand(settings, initial, 3 * n, n, ram, flash, uint32_t{r.bytes[0]}, (word24 >> 16) & 0xFF,
                                  (word24 >> 8) & 0xFF, word24 & 0xFF, (word28 >> 16) & 0xFF, (word28 >> 8) & 0xFF,
                                  word28 & 0xFF, (word32 >> 8) & 0xFF, word32 & 0xFF))
    return rc;
  std::string resetTempl;
  uint32_t resetRc = lookup(hard ? "HARD RESET" : "SOFT RESET", resetTempl);
  text = resetTempl + settings;
  for (const auto& [marker, block] : {std::pair<const char*, const std::string*>{"#B1", &block1}, {"#B2", &block2}}) {
    size_t at = text.find(marker);
    if (at == std::string::npos) continue;
    logRecord(LOG_REQUEST, text.substr(0, at), true);
    logRecord(LOG_HEX, *block);
    logRecord(LOG_REQUEST, text.substr(at + 3));
    spliceBlock(text, marker, block->data(), block->size());
  }
  if (resetRc) return resetRc;
  return sendCommand(text, 0);
}

// --- run control and queries -------------------------------------------------

static uint32_t stepWith(const std::string& stepText, uint32_t* newPc) {
  std::string pcTempl, reply;
  if (uint32_t rc = lookupCommandScript(formatted("%s%d", cmd::kGetRegister, kProgramCounter), pcTempl)) return rc;
  if (uint32_t rc = sendQuery(stepText + pcTempl, reply, 0)) return rc;
  if (newPc) *newPc = uint32_t{byteAt(reply, 0)} | uint32_t{byteAt(reply, 1)} << 8 | uint32_t{byteAt(reply, 2)} << 16;
  return 0;
}

uint32_t stepOne(uint32_t* newPc) {
  if (!currentLink()) return kLinkNotOpen;
  std::string templ;
  if (uint32_t rc = lookup("STEP_ONE", templ)) return rc;
  return stepWith(templ, newPc);
}

uint32_t stepRange(uint32_t pc, uint32_t end, uint32_t* newPc) {
  if (!currentLink()) return kLinkNotOpen;
  std::string templ, text;
  if (uint32_t rc = lookup("STEPN", templ)) return rc;
  if (uint32_t rc = formatCommand(text, templ, pc, end)) return rc;
  return stepWith(text, newPc);
}

uint32_t goFromPc() {
  if (!currentLink()) return kLinkNotOpen;
  std::string templ;
  if (uint32_t rc = lookup("GO_FROM_PC", templ)) return rc;
  uint32_t rc = sendCommand(templ, 0);
  startPolling();
  return rc;
}

uint32_t stopTarget() {
  if (!currentLink()) return kLinkNotOpen;
  stopPolling();
  std::string templ;
  if (uint32_t rc = lookup("STOP", templ)) return rc;
  return sendCommand(templ, 0);
}

uint32_t queryHaltSleep(int32_t* halted) {
  std::string reply;
  if (uint32_t rc = query("HALT_SLP", reply)) return rc;
  if (halted) *halted = byteAt(reply, 0) != 0 ? 1 : 0;
  return 0;
}

uint32_t readTargetStatus(int32_t* status) {
  std::string reply;
  if (uint32_t rc = query("TARGET_STATUS", reply)) return rc;
  if (status) *status = static_cast<int8_t>(byteAt(reply, 0));
  return 0;
}

uint32_t readDeviceIdRev(uint16_t* id, uint16_t* revision) {
  std::string reply;
  if (uint32_t rc = query("DEVICE_ID_REV", reply)) return rc;
  if (id) *id = static_cast<uint16_t>(byteAt(reply, 0) | byteAt(reply, 1) << 8);
  if (revision) *revision = byteAt(reply, 2);
  return 0;
}

uint32_t readFirmwareVersion(uint8_t* major, uint8_t* minor) {
  std::string reply;
  if (uint32_t rc = query("FIRMWARE_VERSION", reply)) return rc;
  if (major) *major = byteAt(reply, 0);
  if (minor) *minor = byteAt(reply, 1);
  return 0;
}

uint32_t readHardwareVersion(uint8_t* version, uint8_t* second) {
  std::string reply;
  if (uint32_t rc = query("HARDWARE_VERSION", reply)) return rc;
  if (version) *version = byteAt(reply, 0);
  if (second) *second = 0;
  return 0;
}

// --- memory ------------------------------------------------------------------

namespace {

struct Access {
  std::string save, restore, access;
  uint32_t extraMs = 0;
};

// The texts that wrap a transfer of a space; the save text of memory
// spaces carries the address the access starts at.
uint32_t accessOf(const char* prefix, uint32_t space, uint32_t saveAddress, Access& a) {
  uint32_t rc = 0;
  std::string saveTempl;
  switch (space & 0xFF) {
    case 0:
    case 1:
      if ((rc = lookup("SAVE_SET_PC_ADL", saveTempl))) return rc;
      if ((rc = formatCommand(a.save, saveTempl, 1u, (saveAddress >> 16) & 0xFF, (saveAddress >> 8) & 0xFF,
                              saveAddress & 0xFF)))
        return rc;
      if ((rc = lookup("RESTORE_PC_ADL", a.restore))) return rc;
      return lookupCommandScript(std::string(prefix) + "1", a.access);
    case 2:
      if ((rc = lookup("SAVE_PC_AF_BC", a.save))) return rc;
      if ((rc = lookup("RESTORE_PC_AF_BC", a.restore))) return rc;
      a.extraMs = static_cast<uint32_t>(readDriverSetting(kSettingsSection, "ExtioMemTimeout", 5000));
      return lookupCommandScript(std::string(prefix) + "2", a.access);
    case 3:
    case 4:
      a.extraMs = static_cast<uint32_t>(readDriverSetting(kSettingsSection, "IntioMemTimeout", 5000));
      return lookupCommandScript(std::string(prefix) + std::to_string(space & 0xFF), a.access);
    default: return lookupCommandScript("", a.access);
  }
}

}  // namespace

uint32_t readMemoryBlock(uint32_t space, uint32_t address, uint32_t count, uint8_t* buffer) {
  if (!currentLink()) return kLinkNotOpen;
  if (count == 0) return 0;
  space &= 0xFF;
  Access a;
  if (uint32_t rc = accessOf("GET_MEM", space, address - 1, a)) return rc;
  std::string tail = a.access;
  while (!tail.empty() && tail.back() == '$') tail.pop_back();
  int64_t limit = static_cast<int64_t>(readChunkLimit()) - 27;
  if (limit <= 0) return OB_COMMAND_FAILED;
  bool memorySpace = space <= 1;
  uint32_t done = 0, position = address;
  bool saveSent = false;
  while (done < count) {
    uint32_t n = count - done;
    std::string text;
    if (n > limit) {
      n = static_cast<uint32_t>(limit);
      text = (saveSent ? std::string() : a.save) + a.access;
    } else {
      text = (saveSent ? std::string() : a.save) + tail + a.restore + "$";
    }
    saveSent = true;
    std::string formattedText, reply;
    uint32_t rc;
    if (memorySpace) rc = formatCommand(formattedText, text, n + 1);
    else if (space == 2)
      rc = formatCommand(formattedText, text, (position >> 16) & 0xFF, (position >> 8) & 0xFF, position & 0xFF, n);
    else rc = formatCommand(formattedText, text, position, n);
    if (rc) return rc;
    if ((rc = sendQuery(formattedText, reply, a.extraMs))) return rc;
    // A chunk's reply holds exactly its bytes (one more for memory reads,
    // which start a byte early); anything else would overrun the caller's
    // buffer or leave part of it unread.
    if (reply.size() != n + (memorySpace ? 1u : 0u)) return kReplyMissingData;
    std::memcpy(buffer + done, reply.data() + (memorySpace ? 1 : 0), n);
    done += n;
    position += n;
  }
  return 0;
}

static uint32_t writeInfoPageBlock(uint32_t address, uint32_t count, const uint8_t* data) {
  if (address > 512 || count > 512 - address) return OB_INVALID_PARAMETER;
  std::vector<uint8_t> image(512);
  if (uint32_t rc = readMemoryBlock(4, 0, 512, image.data())) return rc;
  saveTargetState();
  if (uint32_t rc = unprotectFlash()) return rc;
  if (uint32_t rc = erasePage(0x80)) return rc;
  std::memcpy(image.data() + address, data, count);
  uint32_t rc = 0;
  int first = -1, last = -1;
  for (int i = 0; i < 512; ++i)
    if (image[static_cast<size_t>(i)] != 0xFF) {
      if (first < 0) first = i;
      last = i;
    }
  if (first >= 0)
    rc = writeInfoPage(static_cast<uint32_t>(first), image.data() + first, static_cast<uint32_t>(last - first + 1));
  restoreTargetState();
  return rc;
}

uint32_t writeMemoryBlock(uint32_t space, uint32_t address, uint32_t count, const uint8_t* data) {
  if (!currentLink()) return kLinkNotOpen;
  space &= 0xFF;
  if (space == 4) return writeInfoPageBlock(address, count, data);
  Access a;
  if (uint32_t rc = accessOf("SET_MEM", space == 3 ? 3 : space, address, a)) return rc;
  if (space > 3) return kNoCommandScript;
  int64_t limit = static_cast<int64_t>(writeChunkLimit()) - 20;
  int64_t need = static_cast<int64_t>(a.save.size() + a.access.size() + a.restore.size() + count);
  uint32_t done = 0, position = address;
  bool last = false;
  while (done < count) {
    std::string text;
    uint32_t n;
    if (need > limit) {
      int64_t room =
          limit - static_cast<int64_t>(a.access.size()) - (done == 0 ? static_cast<int64_t>(a.save.size()) : 0);
      if (room <= 0) return OB_COMMAND_FAILED;
      text = (done == 0 ? a.save : std::string()) + a.access;
      n = static_cast<uint32_t>(std::min<int64_t>(count - done, room));
    } else {
      text = (done == 0 ? a.save : std::string()) + a.access + a.restore;
      n = count - done;
      last = true;
    }
    std::string formattedText;
    uint32_t rc;
    if (space <= 1) rc = formatCommand(formattedText, text, n);
    else if (space == 2)
      rc = formatCommand(formattedText, text, n, (position >> 16) & 0xFF, (position >> 8) & 0xFF, position & 0xFF, n);
    else rc = formatCommand(formattedText, text, n, position);
    if (rc) return rc;
    size_t at = formattedText.find("#B");
    if (at != std::string::npos) {
      logRecord(LOG_REQUEST, formattedText.substr(0, at), true);
      logRecord(LOG_HEX, data + done, n);
      std::string after = formattedText.substr(at + 2);
      if (!after.empty()) after.pop_back();
      logRecord(LOG_REQUEST, after);
    }
    spliceBlock(formattedText, "#B", data + done, n);
    if ((rc = sendCommand(formattedText, a.extraMs))) return rc;
    done += n;
    position += n;
    need = static_cast<int64_t>(count - done + a.access.size() + a.restore.size());
  }
  if (!last) return sendCommand(a.restore, 0);
  return 0;
}

// --- polling -----------------------------------------------------------------

static void pollThreadMain() {
  std::string templ;
  lookupCommandScript("POLL_FOR_EVENTS", templ);
  bool halted = false;
  Layer& l = layer();
  while (!l.pollStop) {
    std::string reply;
    if (sendQuery(templ, reply, 0)) {
      l.pollStop = true;
      break;
    }
    uint8_t status = byteAt(reply, 0);
    if ((status & 0x20) && !halted) {
      halted = true;
      broadcastSignal(OB_SIGNAL_HALTED);
    }
    if (status & 0x80) {
      broadcastSignal(OB_SIGNAL_STOPPED);
      l.pollStop = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void startPolling() {
  if (linkKind() != OB_LINK_SERIAL) return;
  Layer& l = layer();
  std::lock_guard<std::mutex> g(l.guard);
  if (l.pollThread.joinable()) l.pollThread.join();
  l.pollStop = false;
  l.pollThread = std::thread(pollThreadMain);
}

void stopPolling() {
  if (!currentLink()) return;
  Layer& l = layer();
  l.pollStop = true;
  std::lock_guard<std::mutex> g(l.guard);
  if (l.pollThread.joinable()) l.pollThread.join();
}

void resetProtocolState() {
  Layer& l = layer();
  std::lock_guard<std::mutex> g(l.guard);
  l.maxPacketLength = 0;
  l.initRecord = ObInitRecord{};
  l.clockTable.clear();
}

}  // namespace velmora::driver
