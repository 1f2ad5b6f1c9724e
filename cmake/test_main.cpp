// Entry point of every test executable. Tests run with the build tree as
// their installation and with a fixed SOURCE_DATE_EPOCH, so programs started
// by a test find their data and write reproducible dates. Values already in
// the environment win, so a person can point a test elsewhere. The user's
// settings (key store, options, clipboard ring) are a folder of the test
// program's own, whatever the environment says: a test that sets no folder
// of its own neither reads nor writes those of the person running it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    ::setenv("VELMORA_HOME", VELMORA_BUILD_DIR, 0);
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 0);
    ::testing::InitGoogleTest(&argc, argv);
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-test-user.XXXXXX";
    const bool own = ::mkdtemp(folder.data()) != nullptr;
    if (own) ::setenv("VELMORA_CONFIG_HOME", folder.c_str(), 1);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    if (own) std::filesystem::remove_all(folder, ec);
    return result;
}
