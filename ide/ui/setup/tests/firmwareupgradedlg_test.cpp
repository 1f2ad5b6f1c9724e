// The firmware dialog: configuration and file refusals, the DFU release
// number, the same-version question, the worker's outcome reported to
// Notice, and Cancel waiting for the worker's end without blocking.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <vector>

#include "firmwareupgradedlg.h"

namespace {

// Drives the firmware dialog without a window, a tool or a second thread. FakeView records what
// the dialog shows, FakeLink plays the tool's driver, and Files makes images on disk; the upgrade
// tests join the two fakes in a FirmwareUpgradeDlg, set fileText and call onOk. An accepted
// upgrade leaves its work in the view, where it waits until finishWorker runs it and then the
// calls it posted. Between those two steps the dialog is Running, and that is where tests tick the
// timer or cancel.
struct FakeView : FirmwareUpgradeView {
    std::vector<std::string> errors;
    std::vector<std::pair<std::string, int>> notices;
    std::vector<std::string> questions;
    bool answer = true;
    // closed holds the last result given to close; 0 stands for a dialog still open, since the
    // results expected here are 1 and 2.
    int closed = 0, timers = 0, stops = 0, progress = 0;
    bool upgradeEnabled = true, cancelEnabled = true, canStart = true;
    std::function<void()> worker;
    std::deque<std::function<void()>> posted;
    void showError(const std::string& t) override { errors.push_back(t); }
    bool askYesNo(const std::string& t) override {
        questions.push_back(t);
        return answer;
    }
    void postNotice(const std::string& t, int k) override { notices.emplace_back(t, k); }
    void setControlsEnabled(bool upgrade, bool, bool, bool cancel) override {
        upgradeEnabled = upgrade;
        cancelEnabled = cancel;
    }
    void setProgress(int p) override { progress = p; }
    void startTimer(int) override { ++timers; }
    void stopTimer() override { ++stops; }
    void close(int r) override { closed = r; }
    // Keeps the work instead of starting a thread, so a test chooses when the upgrade runs and can
    // act on the running dialog first.
    bool startWorker(std::function<void()> w) override {
        if (!canStart) return false;
        worker = std::move(w);
        return true;
    }
    void post(std::function<void()> w) override { posted.push_back(std::move(w)); }
    // The worker runs, then the user-interface thread takes its event.
    void finishWorker() {
        if (worker) worker();
        // Dropped once run, so that a second finishWorker does not repeat the upgrade.
        worker = nullptr;
        // A posted call may post another, so this goes on until the queue is empty; each call is
        // moved out and popped before it runs, which leaves the queue free to grow meanwhile.
        while (!posted.empty()) {
            auto w = std::move(posted.front());
            posted.pop_front();
            w();
        }
    }
};

struct FakeLink : FirmwareLink {
    bool configured = true, available = true, outcome = true;
    // A connectAnswer of 0 means connected; the test with 1 expects the upgrade to stop there.
    int kind = 2, connectAnswer = 0, connects = 0, cancels = 0;
    // Differs from the releases 1.05, 1.06 and 2.00 written by the tests, so the same-version
    // question appears only where a test sets this to match.
    std::string toolVersion = "1.04";
    std::vector<std::string> upgraded;
    bool hasConfiguration() override { return configured; }
    bool upgradeAvailable() override { return available; }
    int toolKind() override { return kind; }
    int connect() override {
        ++connects;
        return connectAnswer;
    }
    void disconnect() override {}
    std::string toolFirmware() override { return toolVersion; }
    bool runUpgrade(const std::string& path) override {
        upgraded.push_back(path);
        return outcome;
    }
    void cancel() override { ++cancels; }
};

// A folder for one test, named after the seed and the running test so that different tests do not
// share files. It must be made inside a test body, because the name comes from
// current_test_info().
struct Files {
    std::filesystem::path dir;
    Files() {
        dir = std::filesystem::temp_directory_path() /
              ("velmora-fw-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    ~Files() {
        // With an error code a failed removal is ignored; an exception leaving a destructor would
        // end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A DFU-like image: body, then a 16-byte suffix starting with the
    // release number.
    std::string dfu(const std::string& name, uint16_t release, size_t body = 64) {
        std::string bytes(body, '\x5A');
        // Low byte first: release 0x0105 becomes the bytes 05 01 at offsets 64 and 65 of an
        // 80-byte file.
        bytes += static_cast<char>(release & 0xFF);
        bytes += static_cast<char>(release >> 8);
        bytes += std::string(14, '\0');
        return write(name, bytes);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string p = (dir / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

TEST(FirmwareUpgradeDlgTest, RefusalsBeforeAnythingStarts) {
    Files files;
    // Ten bytes are fewer than the 16-byte suffix, so the file opens but holds no release number.
    const std::string shortDfu = files.write("short.dfu", "0123456789");
    struct Case {
        bool configured, available;
        std::string file, error;
        int closed;
    };
    // The first two rows name a file that is not there and still expect the configuration or
    // availability text, so those checks come before the file is opened. They also close the
    // dialog with 1, while a bad file leaves it open for another choice.
    const std::vector<Case> cases = {
        {false, true, "x.dfu", "Invalid or missing target configuration", 1},
        {true, false, "x.dfu", "Firmware upgrade is not available for the debug tool selected.", 1},
        {true, true, "", "No firmware file was specified", 0},
        {true, true, (files.dir / "missing.dfu").string(), "Unable to open file", 0},
        {true, true, files.dir.string(), "Unable to open file", 0},
        {true, true, shortDfu, "Unable to read version from file", 0},
    };
    for (const Case& c : cases) {
        FakeView view;
        FakeLink link;
        link.configured = c.configured;
        link.available = c.available;
        FirmwareUpgradeDlg d(view, link);
        d.fileText = c.file;
        d.onOk();
        ASSERT_EQ(view.errors.size(), 1u) << c.file;
        EXPECT_EQ(view.errors[0], c.error);
        EXPECT_EQ(view.closed, c.closed);
        EXPECT_EQ(d.state(), FirmwareUpgradeDlg::Idle);
        EXPECT_FALSE(view.worker);
        EXPECT_TRUE(view.notices.empty());
    }
}

TEST(FirmwareUpgradeDlgTest, ADfuReleaseIsAnnouncedAndTheOutcomeGoesToNotice) {
    Files files;
    FakeView view;
    FakeLink link;
    FirmwareUpgradeDlg d(view, link);
    d.fileText = files.dfu("veyl.DFU", 0x0105);  // capitals still a DFU file
    d.onOk();
    EXPECT_EQ(d.version(), 0x0105);
    EXPECT_TRUE(view.questions.empty());
    ASSERT_EQ(view.notices.size(), 2u);
    EXPECT_EQ(view.notices[0], std::make_pair(std::string("Upgrading USB Veyl firmware to version 1.05.\n"), 1));
    EXPECT_EQ(view.notices[1], std::make_pair(std::string("Please do not disconnect the USB Veyl until complete."), 2));
    EXPECT_EQ(d.state(), FirmwareUpgradeDlg::Running);
    EXPECT_EQ(view.timers, 1);  // started here, not by the worker
    EXPECT_FALSE(view.upgradeEnabled);
    EXPECT_EQ(view.progress, 1);
    d.onOk();  // a click while running does nothing
    EXPECT_EQ(view.closed, 0);
    // More ticks than the bar has room for: it starts at 1 and must hold at 100 instead of running
    // on.
    for (int i = 0; i < 120; ++i) d.onTimer();
    EXPECT_EQ(d.progress(), 100);  // the bar stops at its end

    // The outcome notice, the timer's stop and the close all wait for this call; until here the
    // dialog has shown just the two opening notices.
    view.finishWorker();
    EXPECT_EQ(link.upgraded, std::vector<std::string>{d.fileText});
    EXPECT_EQ(view.notices.back(), std::make_pair(std::string("Firmware upgrade complete."), 1));
    EXPECT_EQ(view.stops, 1);
    EXPECT_EQ(view.closed, 1);
    EXPECT_EQ(d.state(), FirmwareUpgradeDlg::Idle);
}

TEST(FirmwareUpgradeDlgTest, OtherFilesSkipTheVersionCheckAndFailuresAreReported) {
    Files files;
    FakeView view;
    FakeLink link;
    // Kind 12 changes the name in the notice to Draxi Veyl. As the file does not end in .dfu, no
    // tool version is needed and connect is not called.
    link.kind = 12;
    link.outcome = false;
    FirmwareUpgradeDlg d(view, link);
    d.fileText = files.write("veyl.bin", "abc");
    d.onOk();
    EXPECT_EQ(link.connects, 0);
    EXPECT_EQ(view.notices.at(0).first, "Upgrading Draxi Veyl firmware.\n");
    view.finishWorker();
    EXPECT_EQ(view.notices.back(), std::make_pair(std::string("Firmware uppgrade failed."), 3));
    EXPECT_EQ(view.closed, 1);
}

TEST(FirmwareUpgradeDlgTest, TheSameVersionAsksFirstAndNoClosesWithoutUpgrade) {
    Files files;
    // Both answers take the same file and tool. No closes the dialog with 1 but starts nothing and
    // posts no notice; Yes goes on to Running.
    for (bool yes : {false, true}) {
        FakeView view;
        view.answer = yes;
        FakeLink link;
        // Reads as 0x0105, the same number as the file's release, which is what brings up the
        // question.
        link.toolVersion = "1.05";
        FirmwareUpgradeDlg d(view, link);
        d.fileText = files.dfu("same.dfu", 0x0105);
        d.onOk();
        ASSERT_EQ(view.questions.size(), 1u);
        EXPECT_EQ(view.questions[0],
                  "The upgraded firmware file is the same version(1.05.) as the \nVeyl Firmware. Do you want to "
                  "continue?");
        EXPECT_EQ(d.state(), yes ? FirmwareUpgradeDlg::Running : FirmwareUpgradeDlg::Idle);
        EXPECT_EQ(view.closed, yes ? 0 : 1);
        EXPECT_EQ(view.notices.empty(), !yes);
    }
    // A link that does not connect stops quietly, the dialog open.
    FakeView view;
    FakeLink link;
    // The failed connection comes before any version can be compared, so neither a question's
    // answer nor the file decides the result.
    link.connectAnswer = 1;
    FirmwareUpgradeDlg d(view, link);
    d.fileText = files.dfu("v.dfu", 0x0200);
    d.onOk();
    EXPECT_TRUE(view.errors.empty());
    EXPECT_TRUE(view.notices.empty());
    EXPECT_EQ(view.closed, 0);
}

TEST(FirmwareUpgradeDlgTest, CancelAsksTheDriverAndTheWorkersEndReportsTheCancellation) {
    Files files;
    FakeView view;
    FakeLink link;
    FirmwareUpgradeDlg d(view, link);
    d.fileText = files.dfu("v.dfu", 0x0106);
    d.onOk();
    d.onCancel();
    EXPECT_EQ(link.cancels, 1);
    // The dialog keeps running its events, its buttons off, until the end.
    EXPECT_EQ(view.closed, 0);
    EXPECT_FALSE(view.cancelEnabled);
    // A second Cancel must not reach the driver again, so the count stays at 1.
    d.onCancel();
    EXPECT_EQ(link.cancels, 1);
    // FakeLink still returns true here, so the notice shows that a requested cancellation takes
    // precedence over the transfer's own result.
    view.finishWorker();  // the transfer still succeeded
    EXPECT_EQ(view.notices.back(), std::make_pair(std::string("Firmware uppgrade has been cancelled."), 1));
    EXPECT_EQ(view.closed, 1);

    FakeView idle;
    // With no worker to wait for, Cancel closes at once, with 2 rather than the 1 used after an
    // upgrade ends.
    FirmwareUpgradeDlg i(idle, link);
    i.onCancel();
    EXPECT_EQ(idle.closed, 2);
}

// Checks the static helpers without a dialog. An unlisted kind such as 3 gives an empty name. The
// tool's version text becomes a number of the same form as a DFU release, the part before the dot
// in the high byte and the part after it in the low byte, both read as hexadecimal: "2.1A" gives
// 0x02 and 0x1A, so 0x021A. An empty text gives 0.
TEST(FirmwareUpgradeDlgTest, NamesAndToolVersions) {
    struct Case {
        int kind;
        const char* name;
    };
    for (const Case& c : {Case{0, "Serial Veyl"}, Case{1, "Hollin II"}, Case{2, "USB Veyl"}, Case{5, "Ethernet Veyl"},
                          Case{10, "USB Veyl II"}, Case{12, "Draxi Veyl"}, Case{3, ""}})
        EXPECT_EQ(FirmwareUpgradeDlg::toolName(c.kind), c.name);
    EXPECT_EQ(FirmwareUpgradeDlg::parseToolVersion("1.05"), 0x0105);
    EXPECT_EQ(FirmwareUpgradeDlg::parseToolVersion("2.1A"), 0x021A);
    EXPECT_EQ(FirmwareUpgradeDlg::parseToolVersion(""), 0);
}

}  // namespace
