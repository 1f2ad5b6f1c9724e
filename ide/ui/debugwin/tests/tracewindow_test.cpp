// The Trace window over a trace model of the test's own: "Get Frames:"
// with its refusals, the table and its message rows, the views, sorting,
// the Options menu and the program counter of a row.
#include <gtest/gtest.h>

#include "debugwin_fixture.h"
#include "tracebar.h"

using namespace debugwintest;

namespace {

class FakeModel : public TraceModel {
public:
    std::vector<int> uploads;
    int clears = 0;
    int max = 65536;
    TraceRows data;
    std::string view = "raw";
    bool sortableView = true;
    std::function<void()> changed;
    FakeModel() { TraceModel::setCurrent(this); }
    ~FakeModel() override { TraceModel::setCurrent(nullptr); }
    void clear() override {
        ++clears;
        data.clear();
        if (changed) changed();
    }
    bool upload(int frames) override {
        uploads.push_back(frames);
        data = {{"0003", "PC=0120"}, {"0001", "PC=0100"}, {"0002", "PC=0110"}};
        if (changed) changed();
        return true;
    }
    int maxFrames() override { return max; }
    bool isEmpty() override { return data.empty(); }
    bool rows(TraceRows& rows) override {
        rows = data;
        return true;
    }
    bool hasFilter() override { return true; }
    std::string filterName() override { return view; }
    std::vector<TraceColumn> columns() override {
        if (view == "disasm") return {{"Frame", 6}, {"Instruction", 20}};
        return {{"Frame", 6}, {"Bus", 0}};
    }
    int sortColumn() override { return view == "disasm" ? 1 : 0; }
    bool sortable() override { return sortableView; }
    int pcColumn() override { return 1; }
    uint32_t addressFromCell(const std::string& cell) override {
        return static_cast<uint32_t>(std::stoul(cell.substr(3), nullptr, 16));
    }
    bool setFilter(const std::string& name) override {
        view = name;
        return true;
    }
    unsigned frameCount() override { return static_cast<unsigned>(data.size()); }
    void traceStatus(bool& enabled, uint32_t& status, uint16_t& count) override {
        enabled = statusEnabled;
        status = statusWord;
        count = writePointer;
    }
    bool statusEnabled = true;
    uint32_t statusWord = 0x2B;
    uint16_t writePointer = 0xFFFF;
    void addListener(std::function<void()> f) override { changed = std::move(f); }
    void removeListener() override { changed = nullptr; }
};

struct TraceTest : ::testing::Test {
    FakeManager f;
    FakeModel model;
    std::vector<std::string> messages;
    std::vector<int> kinds;
    std::unique_ptr<TraceBar> bar;
    void SetUp() override {
        TraceBar::traceSupported = [] { return true; };
        bar = std::make_unique<TraceBar>(f.manager);
        bar->attachWindow(std::make_unique<FakeWindow>(f.queue), 38007);
        bar->message = [this](const std::string& text, int kind) {
            messages.push_back(text);
            kinds.push_back(kind);
        };
        bar->onCreated();
        bar->clearData();
    }
    void TearDown() override {
        bar.reset();
        TraceBar::traceSupported = nullptr;
    }
};

TEST_F(TraceTest, GetFramesAsksForAllTheMaximumOrRefusesWithTheTypedText) {
    struct Case {
        const char* text;
        int asked;  // 0: refused
    };
    // 0 and no digits: all (-1); negative: the maximum; up to the maximum as
    // typed.
    for (const Case& c : {Case{"0", -1}, Case{"x12", -1}, Case{"-5", 65536}, Case{"5000", 5000}, Case{"65536", 65536},
                          Case{"12abc", 12}, Case{"65537", 0}, Case{"", 0}, Case{"99999999999999999999", 0}}) {
        model.uploads.clear();
        messages.clear();
        EXPECT_EQ(bar->getFrames(c.text), c.asked != 0) << c.text;
        if (c.asked) {
            EXPECT_EQ(model.uploads, std::vector<int>{c.asked}) << c.text;
        } else {
            EXPECT_TRUE(model.uploads.empty()) << c.text;
            ASSERT_EQ(messages.size(), 1u) << c.text;
            const std::string ask =
                "Please enter the maximum number of frames to retrieve -- 1 to 65536.\nAlternatively, enter -1 to "
                "retrieve all frames from the most recent trace session.";
            if (*c.text)
                EXPECT_EQ(messages[0],
                          std::string("Error :: ") + c.text + " exceeds the maximum number of frames allowed \n" + ask);
            else EXPECT_EQ(messages[0], ask);
        }
    }
}

TEST_F(TraceTest, TheTableFollowsTheModelWithItsLastRowSelectedAndMessagesWithoutData) {
    bar->redisplay();
    EXPECT_EQ(bar->itemCount(), 1);
    EXPECT_EQ(bar->cellText(0, 0), TraceBar::kNoData);
    ASSERT_TRUE(bar->getFrames("100"));
    f.queue.pump();  // the model's notice posted a redisplay; the bar is not shown
    bar->redisplay();
    ASSERT_EQ(bar->itemCount(), 3);
    EXPECT_EQ(bar->cellText(1, 1), "PC=0100");
    EXPECT_EQ(bar->cellText(1, 7), "");
    EXPECT_EQ(bar->selectedRow(), 2);
    ASSERT_EQ(bar->columns().size(), 2u);
    uint32_t pc = 0;
    ASSERT_TRUE(bar->rowAddress(pc));
    EXPECT_EQ(pc, 0x110u);
    // Nothing changed: no rebuild.
    const int rebuilds = bar->rebuilds();
    bar->redisplay();
    EXPECT_EQ(bar->rebuilds(), rebuilds);

    bar->clearTrace();
    bar->redisplay();
    EXPECT_EQ(bar->cellText(0, 0), TraceBar::kNoData);

    // No trace support: the message, the buttons off.
    TraceBar::traceSupported = [] { return false; };
    bar->clearData();
    bar->redisplay();
    EXPECT_FALSE(bar->buttonsEnabled());
    EXPECT_EQ(bar->cellText(0, 0), TraceBar::kNoTrace);
}

TEST_F(TraceTest, SortingIsAscendingOnceAndRefusedWhenDisabledOrNotSortable) {
    bar->getFrames("3");
    bar->redisplay();
    EXPECT_FALSE(bar->sortByColumn(0));  // already the sort column
    ASSERT_TRUE(bar->sortByColumn(1));
    EXPECT_EQ(bar->cellText(0, 1), "PC=0100");
    EXPECT_EQ(bar->cellText(2, 1), "PC=0120");
    EXPECT_EQ(bar->highlightColumn(), 1);
    EXPECT_FALSE(bar->sortByColumn(1));  // a second click does not reverse
    ASSERT_TRUE(bar->sortByColumn(0));
    EXPECT_EQ(bar->cellText(0, 0), "0001");

    bar->runCommand(33030);  // Disable Trace Sorting
    EXPECT_FALSE(bar->sortingEnabled());
    EXPECT_FALSE(bar->sortByColumn(1));
    EXPECT_EQ(bar->cellText(0, 0), "0001");
    bar->runCommand(33030);
    model.sortableView = false;
    EXPECT_FALSE(bar->sortByColumn(1));
}

TEST_F(TraceTest, TheViewsAndTheOptionsMenu) {
    bar->getFrames("3");
    bar->redisplay();
    bar->runCommand(33015);  // disassembled
    bar->redisplay();
    EXPECT_EQ(bar->filterType(), 1);
    EXPECT_EQ(bar->highlightColumn(), 1);  // the view's own sort column
    EXPECT_EQ(bar->columns()[1].name, "Instruction");
    std::vector<std::string> texts;
    for (const TraceMenuItem& item : bar->optionsMenu())
        texts.push_back(item.id ? item.text + (item.checked ? "*" : "") : "-");
    EXPECT_EQ(texts, (std::vector<std::string>{"Show &Unfiltered Trace", "Show &Raw Trace", "Show &Disassembled Trace*",
                                               "-", "&Save Trace To File", "-", "Disa&ble Trace Sorting"}));
    bar->runCommand(33014);
    bar->redisplay();
    EXPECT_EQ(bar->filterType(), 0);
    EXPECT_EQ(bar->highlightColumn(), 0);
}

// The report commands: the model's frame count, the list's item count
// (the message row counts as one) and the emulator's trace state; the
// last two need the window's list.
TEST_F(TraceTest, TheReportCommandsTellFrameCountListItemsAndTraceStatus) {
    bar->runCommand(32935);
    bar->runCommand(33012);
    EXPECT_EQ(messages, (std::vector<std::string>{"No trace control!", "No trace control!"}));
    EXPECT_EQ(kinds, (std::vector<int>{1, 1}));
    messages.clear();
    kinds.clear();
    bar->setHasList(true);
    bar->redisplay();
    bar->runCommand(32935);
    bar->runCommand(32937);
    bar->getFrames("3");
    bar->redisplay();
    bar->runCommand(32937);
    bar->runCommand(32935);
    bar->runCommand(33012);
    model.statusEnabled = false;
    model.statusWord = 0;
    model.writePointer = 0x0102;
    bar->runCommand(33012);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Trace list item count: 1", "Frame count: 0", "Frame count: 3", "Trace list item count: 3",
                            "trace status: 2B\ntrace enabled: true\nwrite ptr: FFFF\nbuffer full: true",
                            "trace status: 0\ntrace enabled: false\nwrite ptr: 102\nbuffer full: false"}));
    EXPECT_EQ(kinds, std::vector<int>(6, 0));
}

}  // namespace
