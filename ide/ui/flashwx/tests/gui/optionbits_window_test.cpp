// The Optionbits sheet on the test's virtual display over a part of its
// own: OK on the Configuration tab stores the ticked bits in the target
// (item i is bit i modulo 32, so item 32 sets bit 0), and the Device tab
// shows the bits read from a read-protected part with its note, Cancel
// storing nothing. Keys come from a thread while the sheet runs; each
// waits for the window it drives.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "guitest.h"
#include "optionbitssheet.h"
#include "optionbitswx.h"

namespace {

class PartBits : public OptionbitsSource {
public:
    bool descriptions(std::vector<std::string>& out) override {
        out.clear();
        for (int i = 0; i < 34; ++i) out.push_back("Option bit " + std::to_string(i));
        return true;
    }
    bool hasTarget() override { return true; }
    uint32_t targetMask() override { return stored; }
    void setTargetMask(uint32_t mask) override {
        stored = mask;
        ++stores;
    }
    bool programOptionBits(uint32_t) override { return true; }
    bool readOptionBits(uint32_t& mask) override {
        mask = device;
        return true;
    }
    bool targetStatus(int& status) override {
        status = OptionbitsPage::kReadProtected;
        return true;
    }
    uint32_t stored = 0x5, device = 0x6;
    int stores = 0;
};

// Runs the sheet while a thread waits for it, takes its picture and sends
// the key that ends it.
bool runWithKey(PartBits& part, const std::string& picture, const std::string& key, std::atomic<bool>& shown) {
    std::thread keys([&] {
        const std::string sheet = guitest::findWindow("^Optionbits$", 20000);
        if (sheet.empty()) return;
        shown = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        guitest::saveScreenshot(picture);
        guitest::xdotool({"windowfocus", "--sync", sheet});
        guitest::sendKeys(sheet, {key});
    });
    const bool ok = runOptionbitsSheet(nullptr, part);
    keys.join();
    return ok;
}

}  // namespace

TEST(OptionbitsWindowTest, OkStoresTheConfigurationAndTheDeviceTabShowsThePart) {
    PartBits part;
    // Items 0, 2 and 32 (bit 0 again) are ticked.
    part.stored = 0x5;
    OptionbitsSheet::rememberedPage() = 0;
    std::atomic<bool> shown{false};
    EXPECT_TRUE(runWithKey(part, "optionbits-01-configuration", "Return", shown));
    ASSERT_TRUE(shown);
    EXPECT_EQ(part.stores, 1);
    EXPECT_EQ(part.stored, 0x5u);

    // The device tab, remembered from a sheet that closed on it: the bits
    // read back and the read-protection note; Cancel stores nothing.
    OptionbitsSheet::rememberedPage() = 1;
    part.stores = 0;
    shown = false;
    EXPECT_FALSE(runWithKey(part, "optionbits-02-device", "Escape", shown));
    ASSERT_TRUE(shown);
    EXPECT_EQ(part.stores, 0);
}
