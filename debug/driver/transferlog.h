// The transfer log: a plain-text trace of the traffic between the driver and
// its debug hardware, for diagnosing a cable and its command scripts.
//
// Logging is process-wide: one switch and at most one open file,
// "drvlog_<yymmddHHMMSS>.txt" in the folder `logs` beside the host
// program's `bin`. Each record is written whole under one lock, so records
// of different threads never interleave, and the time stamps of an exchange
// are noted and read under the same lock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::driver {

enum LogKind : int {
  LOG_SEND_TIME = 0,     // note the send time
  LOG_RECEIVE_TIME = 1,  // note the receive time
  LOG_TIMES = 2,         // send, receive and total time
  LOG_REQUEST = 3,       // text, with the request heading when flagged
  LOG_HEX = 4,           // bytes in hexadecimal
  LOG_PACKET = 5,        // received packet: header and data stream
  LOG_HEX_2 = 6,
  LOG_COMMAND = 7,  // text, with the command heading when flagged
  LOG_STREAM = 8,   // data stream alone
};

struct LogTime {
  int64_t seconds = 0;  // since 1970
  uint16_t millis = 0;
};

// Switches logging on or off. On: opens a new file unless one is open and
// answers whether a file is usable. Off: closes the file, answers false.
bool setTransferLog(bool on);
// Closes the file and leaves the switch as it is.
void closeTransferLog();
// Writes one record; nothing while logging is off or no file is open.
void logRecord(int kind, const void* data, size_t length, bool flag = false);
inline void logRecord(int kind, const std::string& data, bool flag = false) {
  logRecord(kind, data.data(), data.size(), flag);
}
// A time line and the name of a looked-up command.
void logCommandName(const std::string& name);
// The open log file's path; "" when none is open.
std::string transferLogPath();

// The texts of the records, as written.
std::string logRecordText(int kind, const void* data, size_t length, bool flag);
std::string logTimesText(const LogTime& send, const LogTime& receive);
std::string logCommandText(const std::string& name, int64_t seconds);

}  // namespace velmora::driver
