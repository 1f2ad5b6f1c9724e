// Helpers of the link tests: a settings folder with the installation's
// driver files, the fake cable on its network and serial faces in this
// process, a device that records the target events it is sent, and
// scripted echo channels.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "device.h"
#include "driver_test_util.h"
#include "event.h"
#include "fakecable.h"
#include "ping.h"
#include "settings.h"
#include "transports.h"

namespace velmora::links::test {

class SettingsFolder : public driver::test::TempDir {
 public:
  SettingsFolder() {
    for (const char* name : {"driver.ini", "ICEError.ini", "VexaFlash.ini"})
      std::filesystem::copy_file(std::string(VELMORA_BUILD_DIR) + "/config/" + name, *this / name,
                                 std::filesystem::copy_options::overwrite_existing);
    driver::setCommandScriptPath(*this / "VexaFlash.ini");
  }
  ~SettingsFolder() { driver::setCommandScriptPath(""); }
  void addSettings(const std::string& lines) const {
    std::string text = driver::test::readAll(*this / "driver.ini");
    text.insert(text.find("[EMULINK]") + 9, "\n" + lines);
    write("driver.ini", text);
  }
};

inline std::shared_ptr<fakecable::FakeCable> startCable() {
  auto cable =
      std::make_shared<fakecable::FakeCable>(fakecable::Identity{}, std::string(VELMORA_BUILD_DIR) + "/bin/vexasim.so");
  std::string error;
  EXPECT_TRUE(cable->start(&error)) << error;
  return cable;
}

// Receives the target events that the links post to the devices.
class SignalRecorder : public driver::ObDevice {
 public:
  SignalRecorder() { startEventThread(); }
  ~SignalRecorder() override { stopEventThread(); }
  int open(const ObConfigBlock*) override { return 0; }
  int close() override { return 0; }
  int32_t dispatchSignal(int32_t code) override {
    {
      std::lock_guard<std::mutex> g(guard_);
      codes_.push_back(code);
    }
    seen_.set();
    return -1;
  }
  bool waitFor(int32_t code, int timeoutMs = 5000) {
    for (;;) {
      {
        std::lock_guard<std::mutex> g(guard_);
        for (int32_t c : codes_)
          if (c == code) return true;
        seen_.reset();
      }
      if (!seen_.wait(timeoutMs)) return false;
    }
  }
  std::vector<int32_t> codes() {
    std::lock_guard<std::mutex> g(guard_);
    return codes_;
  }

 private:
  std::mutex guard_;
  std::vector<int32_t> codes_;
  platform::Event seen_{platform::Event::Reset::Manual};
};

// An echo channel that answers with fixed data, or not at all.
class ScriptedEcho : public EchoChannel {
 public:
  explicit ScriptedEcho(bool answers, std::string data = std::string(32, 'E'), int* count = nullptr)
      : answers_(answers), data_(std::move(data)), count_(count) {}
  bool echo(const std::string&, const std::string&, int, int, std::string& reply) override {
    if (count_) ++*count_;
    reply = data_;
    return answers_;
  }

 private:
  bool answers_;
  std::string data_;
  int* count_;
};

// Whether this process may send ICMP echo requests at all.
inline bool canPing() { return pingHost("127.0.0.1", 1, 1) != kPingNoHandle; }

}  // namespace velmora::links::test
