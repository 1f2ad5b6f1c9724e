// The network cable's whole firmware upgrade as the IDE starts it (control
// 266 of obVexaEthernet.so), against the system's TFTP server on its own
// port 69 of 127.0.0.1. Binds a fixed port: runs alone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "driver_binding.h"
#include "driver_test_util.h"
#include "dynlib.h"
#include "obrecords.h"
#include "tftp_server.h"
#include "tokens.h"

using namespace velmora;
using namespace velmora::driver;

TEST(FirmwareUpgrade, ThroughTheSystemsTftpServerOnPort69) {
  if (const std::string why = links::test::TftpServer::whyNot(); !why.empty()) GTEST_SKIP() << why;
  test::TempDir dir, root;
  for (const char* name : {"driver.ini", "ICEError.ini", "VexaFlash.ini"})
    dir.write(name, test::readAll(std::string(VELMORA_BUILD_DIR) + "/config/" + name));
  links::test::TftpServer server;
  ASSERT_TRUE(server.start(root.path(), 69)) << "in.tftpd did not start on 127.0.0.1:69";
  platform::DynamicLibrary lib;
  ASSERT_TRUE(lib.open(std::string(VELMORA_BUILD_DIR) + "/bin/obVexaEthernet.so")) << lib.error();
  test::DriverBinding driver;
  ASSERT_TRUE(driver.bind(lib));
  std::string script = dir / "VexaFlash.ini";
  ObConfigBlock config{};
  config.hostWord0 = 3;
  config.byteOrder = 2;
  config.scriptPath = platform::issueToken(script.c_str());
  config.linkKind = OB_LINK_NETWORK;
  std::strcpy(reinterpret_cast<char*>(config.linkData), "127.0.0.1");
  // The session runs on the fake cable; the upgrade closes it and sends the
  // image to the cable's address, where in.tftpd takes it on port 69.
  platform::ChildProcess cable;
  platform::SpawnOptions options;
  options.argv = {std::string(VELMORA_BUILD_DIR) + "/tests/fakecable", "--tcp", "0"};
  ASSERT_TRUE(cable.start(options));
  std::string out;
  for (int i = 0; i < 100 && out.find('\n') == std::string::npos; ++i)
    cable.readOutput(
        [&](const char* d, size_t n, bool isError) {
          if (!isError) out.append(d, n);
        },
        100);
  std::string line = out.substr(0, out.find('\n'));
  uint32_t port = static_cast<uint32_t>(std::stoul(line.substr(line.rfind(':') + 1)));
  std::memcpy(config.linkData + 16, &port, 4);
  int error = -1;
  ObHandle* h = driver.open(&config, nullptr, &error);
  ASSERT_NE(h, nullptr);

  std::vector<uint8_t> image(5000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 29 + 1);
  ObControlBlock b{};
  b.code = OB_CTL_UPGRADE_FIRMWARE;
  b.params[0] = platform::issueToken(image.data());
  b.params[1] = static_cast<uint32_t>(image.size());
  EXPECT_EQ(driver.control(h, b), 0);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root.path()))
    names.push_back(entry.path().filename().string());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("fw", 0), 0u);
  EXPECT_EQ(names[0].find_first_not_of("0123456789abcdef", 2), std::string::npos) << names[0];
  std::string stored = test::readAll(root / names[0]);
  EXPECT_EQ(stored, std::string(image.begin(), image.end()));
  EXPECT_EQ(driver.close(h), 0);
  cable.kill(SIGTERM);
}
