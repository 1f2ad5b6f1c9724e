// The transfer log; see transferlog.h.
#include "transferlog.h"
#include "immortal.h"

#include "files.h"
#include "folders.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace velmora::driver {

namespace {

struct Log {
  std::mutex guard;
  std::atomic<bool> enabled{false};
  std::FILE* file = nullptr;
  std::string path;
  LogTime sendTime;
  LogTime receiveTime;
};

Log& theLog() {
  static Log* log = platform::makeImmortal<Log>();  // left alive: link threads may log during unload
  return *log;
}

LogTime now() {
  auto t = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
  return LogTime{ms / 1000, static_cast<uint16_t>(ms % 1000)};
}

std::string localTimeText(int64_t seconds, const char* format) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!::localtime_r(&t, &tm)) return {};
  char buf[80];
  size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

// The C library's 26-character date text ("Wed Jan 02 02:03:55 1980\n").
std::string dateText(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  char buf[64] = {};
  if (!::localtime_r(&t, &tm) || !::asctime_r(&tm, buf)) return std::string(26, ' ');
  std::string s(buf);
  s.resize(26, ' ');
  return s;
}

constexpr size_t kWrapColumn = 70;

void wrap(std::string& out, size_t& count) {
  if (count > kWrapColumn) {
    out += "\n\t";
    count = 0;
  }
}

std::string byteLine(const uint8_t* p, size_t n, bool hex) {
  std::string out = "\t";
  size_t count = 0;
  char buf[8];
  for (size_t i = 0; i < n; ++i) {
    wrap(out, count);
    if (hex) {
      std::snprintf(buf, sizeof buf, "%02X", p[i]);
      out += buf;
      count += 2;
    } else {
      out += static_cast<char>(p[i]);
      count += 1;
    }
  }
  return out;
}

// The reply-data coding made readable: escapes in parentheses, control
// bytes as numbers. An escape cut off by the end of the data shows what is
// there.
std::string dataStream(const uint8_t* p, size_t n) {
  std::string out = "\t";
  size_t count = 0;
  char buf[32];
  for (size_t i = 0; i < n; ++i) {
    wrap(out, count);
    uint8_t b = p[i];
    if (b == 0x81 || b == 0x82) {
      size_t operands = b == 0x81 ? 1 : 2;
      out += "(0x";
      std::snprintf(buf, sizeof buf, "%02x", b);
      out += buf;
      for (size_t k = 0; k < operands && i + 1 < n; ++k) {
        std::snprintf(buf, sizeof buf, "%02x", p[++i]);
        out += buf;
      }
      out += ")";
      count += 2 + operands;
    } else if (b <= 0x0F) {
      std::snprintf(buf, sizeof buf, "(0x%2x)", b);
      out += buf;
      count += 2;
    } else {
      out += static_cast<char>(b);
      count += 1;
    }
  }
  return out;
}

const char* kSeparator = "\n\t++++++++++++++++++++++++++++++++++++++++++++++\n";
const char* kStreamHeading = "\n\n\tReceiving Data Stream:\n";

}  // namespace

std::string logTimesText(const LogTime& send, const LogTime& receive) {
  std::string s = dateText(send.seconds), r = dateText(receive.seconds);
  char buf[256];
  std::string out;
  std::snprintf(buf, sizeof buf, "\n\tSend Time:\t%.8s %.4s %.11s.%hu\n", s.c_str(), s.c_str() + 20, s.c_str() + 8,
                send.millis);
  out += buf;
  std::snprintf(buf, sizeof buf, "\tReceive Time:\t%.8s %.4s %.11s.%hu.", r.c_str(), r.c_str() + 20, r.c_str() + 8,
                receive.millis);
  out += buf;
  double total = static_cast<double>(receive.seconds - send.seconds) * 1000.0 - send.millis + receive.millis;
  std::snprintf(buf, sizeof buf, "\n\tTotal time:\t%d milsecs\n\n", static_cast<int>(total));
  out += buf;
  return out;
}

std::string logRecordText(int kind, const void* data, size_t length, bool flag) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (!p) length = 0;
  switch (kind) {
    case LOG_REQUEST:
    case LOG_COMMAND: {
      std::string out;
      if (flag) out = std::string(kSeparator) + (kind == LOG_REQUEST ? "\n\tDTL Algorithm:\n" : "\n\tCommand: ");
      return out + byteLine(p, length, false) + "\n";
    }
    case LOG_HEX:
    case LOG_HEX_2: return byteLine(p, length, true) + "\n";
    case LOG_PACKET: {
      std::string out = "\n\tReceived Data Header:" + byteLine(p, length < 6 ? length : 6, true);
      if (length > 6) out += kStreamHeading + dataStream(p + 6, length - 6);
      return out + "\n";
    }
    case LOG_STREAM: return kStreamHeading + dataStream(p, length) + "\n";
    default: return {};
  }
}

std::string logCommandText(const std::string& name, int64_t seconds) {
  std::string out = "\n";
  std::string time = localTimeText(seconds, "%H:%M:%S");
  if (!time.empty()) out += "Time:" + time + "\n";
  return out + "Command: " + name + "\n";
}

bool setTransferLog(bool on) {
  Log& log = theLog();
  std::lock_guard<std::mutex> g(log.guard);
  log.enabled = on;
  if (!on) {
    if (log.file) std::fclose(log.file);
    log.file = nullptr;
    log.path.clear();
    return false;
  }
  if (log.file) return true;
  std::string folder = platform::installSubdir("logs");
  std::string time = localTimeText(now().seconds, "%y%m%d%H%M%S");
  // A folder that cannot be made means no log: say so.
  if (time.empty() || !platform::makeDirectories(folder)) return false;
  std::string path = folder + "/drvlog_" + time + ".txt";
  log.file = std::fopen(path.c_str(), "w+");
  if (!log.file) return false;
  log.path = path;
  return true;
}

void closeTransferLog() {
  Log& log = theLog();
  std::lock_guard<std::mutex> g(log.guard);
  if (log.file) std::fclose(log.file);
  log.file = nullptr;
  log.path.clear();
}

std::string transferLogPath() {
  Log& log = theLog();
  std::lock_guard<std::mutex> g(log.guard);
  return log.path;
}

void logRecord(int kind, const void* data, size_t length, bool flag) {
  Log& log = theLog();
  if (!log.enabled) return;
  std::lock_guard<std::mutex> g(log.guard);
  if (!log.file) return;
  std::string text;
  switch (kind) {
    case LOG_SEND_TIME: log.sendTime = now(); return;
    case LOG_RECEIVE_TIME: log.receiveTime = now(); return;
    case LOG_TIMES: text = logTimesText(log.sendTime, log.receiveTime); break;
    default: text = logRecordText(kind, data, length, flag); break;
  }
  std::fwrite(text.data(), 1, text.size(), log.file);
}

void logCommandName(const std::string& name) {
  Log& log = theLog();
  if (!log.enabled) return;
  std::lock_guard<std::mutex> g(log.guard);
  if (!log.file) return;
  std::string text = logCommandText(name, now().seconds);
  std::fwrite(text.data(), 1, text.size(), log.file);
}

}  // namespace velmora::driver
