// The serial link: against the fake cable on a pseudo-terminal (the link
// opens the terminal side as its COM port) and, for line errors, against a
// fake port behind the same seam.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>

#include "links_test_util.h"
#include "protocol.h"
#include "seriallink.h"

using namespace velmora;
using namespace velmora::driver;
using namespace velmora::links;
using namespace velmora::links::test;

namespace {

ObLinkParams serialParams(uint8_t port, uint32_t baud) {
  ObLinkParams p{};
  p.kind = OB_LINK_SERIAL;
  p.data[1] = port;
  std::memcpy(p.data + 4, &baud, 4);
  return p;
}

struct SerialOnPty : ::testing::Test {
  void SetUp() override {
    cable = startCable();
    server = std::make_unique<fakecable::PtyCableServer>(cable);
    ASSERT_TRUE(server->start());
    settings.addSettings("DTLiResponseTimeout=300\nSerialBreakOnTimeout=1\nSerialBreakOffTimeout=1");
    std::string ini = driver::test::readAll(settings / "driver.ini");
    settings.write("driver.ini", ini + "COM3=" + server->path() + "\nCOM9=" + settings.path() + "/no-such-port\n");
    serialTiming().switchMs = 10;
  }
  void TearDown() override {
    endCurrentLink();
    server->stop();
  }
  std::shared_ptr<SerialLink> openAt(uint32_t baud, uint32_t expect = 0) {
    auto link = std::make_shared<SerialLink>();
    ObLinkParams p = serialParams(3, baud);
    EXPECT_EQ(link->open(&p), expect);
    return link;
  }

  SettingsFolder settings;
  std::shared_ptr<fakecable::FakeCable> cable;
  std::unique_ptr<fakecable::PtyCableServer> server;
};

}  // namespace

TEST_F(SerialOnPty, OpensAtTheConfiguredRate) {
  struct Case {
    uint32_t baud;
    std::vector<std::string> sent;
  } cases[] = {
      {115200, {"RFE=01RFF=00", ".[]=AA$"}},
      {9600, {"RFE=0CRFF=00", ".[]=AA$"}},
      {57600, {}},
  };
  size_t seen = 0;
  for (const auto& c : cases) {
    auto link = openAt(c.baud);
    std::vector<std::string> all = cable->requests();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(seen), all.end()), c.sent) << c.baud;
    EXPECT_EQ(cable->lineRate(), c.baud == 57600 ? 9600u : c.baud);  // the last switch stays
    std::string reply;
    EXPECT_EQ(link->sendQuery("ID;", reply, 0), 0u);
    EXPECT_EQ(reply, std::string("\x53\x00\x01", 3));
    EXPECT_EQ(link->getLinkKind(), uint32_t{OB_LINK_SERIAL});
    link->close();
    seen = cable->requests().size();
  }
}

TEST_F(SerialOnPty, AFrameInThreeReads) {
  auto link = openAt(57600);
  cable->faults().replyPieces = {2, 5};  // 2, 5 and the last 9 of 16 bytes
  std::string reply;
  EXPECT_EQ(link->sendQuery("ID;", reply, 0), 0u);
  EXPECT_EQ(reply, std::string("\x53\x00\x01", 3));
  cable->faults().replyStatus = 0x0A;
  EXPECT_EQ(link->sendCommand("TS;", 0), 0x2000000Au);
}

TEST_F(SerialOnPty, TimeOutsAndResynchronisation) {
  auto link = openAt(57600);
  // A lost reply: the resynchronisation succeeds and the command goes again.
  size_t before = cable->requests().size();
  cable->faults().dropReplies = 1;
  EXPECT_EQ(link->sendCommand("TS;", 0), 0u);
  std::vector<std::string> all = cable->requests();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
            (std::vector<std::string>{"TS;", ".[]=AA$", "TS;"}));
  // No answer to the resynchronisation either: the command fails.
  cable->faults().dropReplies = 2;
  EXPECT_EQ(link->sendCommand("TS;", 0), kLinkNoReply);
}

TEST_F(SerialOnPty, PortsMissingInUseOrWithoutRate) {
  auto first = openAt(57600);
  openAt(57600, kSerialPortBusy);
  first->close();
  SerialLink link;
  for (uint8_t port : {uint8_t{9}, uint8_t{0}}) {
    ObLinkParams p = serialParams(port, 57600);
    EXPECT_EQ(link.open(&p), kSerialNoPort) << int{port};
  }
  EXPECT_EQ(serialDeviceOf(4), "/dev/ttyS3");
  size_t before = cable->requests().size();
  openAt(0, kSerialRateFailed);
  EXPECT_EQ(cable->requests().size(), before);
}

// --- line errors, through a fake port ----------------------------------------------

namespace {

// A port whose other side is a function of the test: it gets each frame
// written and answers bytes, or makes a line error.
class FakePort : public platform::SerialPort {
 public:
  struct Answer {
    std::string bytes;
    uint32_t lineErrors = 0;
  };
  std::function<Answer(const std::string& text)> peer;
  std::vector<bool> dtr;

  Open open(const std::string&) override {
    opened_ = true;
    return Open::Ok;
  }
  void close() override { opened_ = false; }
  bool isOpen() const override { return opened_; }
  bool configure(uint32_t) override { return true; }
  bool setBaud(uint32_t) override { return true; }
  bool purge() override {
    std::lock_guard<std::mutex> g(guard_);
    incoming_.clear();
    return true;
  }
  bool setBreak(bool) override { return true; }
  bool setDtr(bool on) override {
    dtr.push_back(on);
    return true;
  }
  uint32_t takeLineErrors() override {
    std::lock_guard<std::mutex> g(guard_);
    return std::exchange(errors_, 0);
  }
  Wait wait(int timeoutMs) override {
    std::unique_lock<std::mutex> g(guard_);
    bool ready = changed_.wait_for(g, std::chrono::milliseconds(timeoutMs),
                                   [&] { return stopped_ || !incoming_.empty() || errors_; });
    if (stopped_) return Wait::Stopped;
    return ready && !incoming_.empty() ? Wait::Data : Wait::Idle;
  }
  size_t read(std::string& out) override {
    std::lock_guard<std::mutex> g(guard_);
    size_t n = incoming_.size();
    out += incoming_;
    incoming_.clear();
    return n;
  }
  int write(const char* data, size_t size) override {
    std::string frame(data, size);
    Answer a = peer ? peer(frame.substr(3, frame.size() - 4)) : Answer{};
    {
      std::lock_guard<std::mutex> g(guard_);
      incoming_ += a.bytes;
      errors_ |= a.lineErrors;
    }
    changed_.notify_all();
    return 0;
  }
  void stop() override {
    {
      std::lock_guard<std::mutex> g(guard_);
      stopped_ = true;
    }
    changed_.notify_all();
  }
  // Bytes the cable sends of its own accord (an event frame).
  void deliver(const std::string& bytes) {
    {
      std::lock_guard<std::mutex> g(guard_);
      incoming_ += bytes;
    }
    changed_.notify_all();
  }
  bool allRead() {
    std::lock_guard<std::mutex> g(guard_);
    return incoming_.empty();
  }

 private:
  bool opened_ = false;
  std::mutex guard_;
  std::condition_variable changed_;
  std::string incoming_;
  uint32_t errors_ = 0;
  bool stopped_ = false;
};

// A good reply of the cable: status 00, then the coded data.
std::string replyFrame(const std::string& data) { return framePacket("000000" + fakecable::encodeReplyData(data)); }

struct SerialOnFakePort : ::testing::Test {
  void SetUp() override {
    settings.addSettings("DTLiResponseTimeout=1000\nSerialBreakOnTimeout=1\nSerialBreakOffTimeout=1");
    setSerialPortMaker([this] {
      auto p = std::make_unique<FakePort>();
      port = p.get();
      return p;
    });
    link = std::make_unique<SerialLink>();  // after the settings: it reads them
    ObLinkParams p = serialParams(1, 57600);
    ASSERT_EQ(link->open(&p), 0u);
  }
  void TearDown() override {
    link->close();
    setSerialPortMaker(nullptr);
  }
  SettingsFolder settings;
  FakePort* port = nullptr;
  std::unique_ptr<SerialLink> link;
};

}  // namespace

TEST_F(SerialOnFakePort, AnOverrunPulsesDtrAndTheCommandGoesAgain) {
  int sends = 0;
  port->peer = [&](const std::string& text) {
    if (text == "TS;" && ++sends == 1) return FakePort::Answer{"", platform::SerialPort::kOverrun};
    return FakePort::Answer{replyFrame("\x80")};
  };
  std::string reply;
  EXPECT_EQ(link->sendQuery("TS;", reply, 0), 0u);
  EXPECT_EQ(reply, "\x80");
  EXPECT_EQ(sends, 2);
  EXPECT_EQ(port->dtr, (std::vector<bool>{false, true}));
  // Another line error fails the command without a second try.
  sends = 0;
  port->peer = [&](const std::string&) {
    ++sends;
    return FakePort::Answer{"", platform::SerialPort::kFraming};
  };
  EXPECT_EQ(link->sendCommand("TS;", 0), kSerialLineError);
  EXPECT_EQ(sends, 1);
}

TEST_F(SerialOnFakePort, AResynchronisationAnsweredWrongly) {
  std::vector<std::string> seen;
  port->peer = [&](const std::string& text) {
    seen.push_back(text);
    if (text == ".[]=AA$") return FakePort::Answer{replyFrame("\x55")};
    return FakePort::Answer{};
  };
  EXPECT_EQ(link->sendCommand("TS;", 0), kLinkNoReply);
  EXPECT_EQ(seen, (std::vector<std::string>{"TS;", ".[]=AA$"}));
  // A cable that reports its target not responding ends the command.
  port->peer = [&](const std::string&) { return FakePort::Answer{std::string("\x05\x00\x01\x03\x00", 5)}; };
  EXPECT_EQ(link->sendCommand("TS;", 0), kLinkDown);
}

TEST_F(SerialOnFakePort, AnEventFrameArrivingAroundACommandKeepsTheFramesApart) {
  // The cable's target stops while a command goes out: the event frame's
  // length was read, its body comes before the command's reply.
  const std::string event("\x05\x00\x01\x01\x00", 5);
  port->deliver(event.substr(0, 2));
  for (int i = 0; i < 5000 && !port->allRead(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(port->allRead());
  port->peer = [&](const std::string&) { return FakePort::Answer{event.substr(2) + replyFrame("\x2A")}; };
  std::string reply;
  EXPECT_EQ(link->sendQuery("TS;", reply, 0), 0u);
  EXPECT_EQ(reply, "\x2A");
  // The next command finds no piece of either left behind.
  port->peer = [&](const std::string&) { return FakePort::Answer{replyFrame("\x01")}; };
  EXPECT_EQ(link->sendQuery("TS;", reply, 0), 0u);
  EXPECT_EQ(reply, "\x01");
}
