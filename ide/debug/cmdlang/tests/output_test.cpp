// The reporter, PRINT's formatter and the session log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "cmdlang_test_util.h"
#include "cmdoutput.h"
#include "printformat.h"
#include "sessionlog.h"
#include "test_util.h"
#include "xstateregistry.h"
#include "xversioninfo.h"

using cmdlangtest::InterpreterTest;
using cmdlangtest::Posted;
using Strings = std::vector<std::string>;

namespace {

class Output : public InterpreterTest {
protected:
    std::string file(const std::string& name) { return dir / name; }
    std::string read(const std::string& name) {
        // Binary mode keeps the line ends as written, so the tests can compare the log byte for
        // byte. A file that cannot be opened reads as empty text.
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    velmora::platform::test::TempDir dir;
};

}  // namespace

TEST_F(Output, ErrorsGoToCommandAndNoticeWithoutTrailingBlanks) {
    commandPrintf(COMMAND_ERROR, "bad %d  ", 5);
    const std::vector<Posted> all = broker.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].category, "Command");
    EXPECT_EQ(all[0].text, "bad 5");
    EXPECT_EQ(all[0].kind, 3);
    EXPECT_EQ(all[1].category, "Notice");
    EXPECT_EQ(all[1].text, "bad 5");
    EXPECT_EQ(all[1].kind, 3);
}

TEST_F(Output, OutputIsPlainAndOtherKindsAreRefused) {
    commandPrintf(COMMAND_OUTPUT, "%s  ", "out");
    // 8 is not an accepted kind. The text is dropped and an error is posted in its place, which
    // goes to both Command and Notice, so the two calls give three posts.
    commandPrintf(8, "%s", "never");
    const std::vector<Posted> all = broker.all();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].text, "out  ");
    EXPECT_EQ(all[0].kind, 1);
    EXPECT_EQ(all[1].text, "Invalid case defined in scrndrvr");
    EXPECT_EQ(all[2].category, "Notice");
    broker.clear();
    // A null text posts nothing. Of the four calls from here on, three leave a post, and the flag
    // chooses between kind 1 for output and kind 3 for an error.
    cmdPostResult(nullptr, true);
    cmdPostResult("result", false);
    cmdPostResult("failed", true);
    EXPECT_EQ(cmdNotSupported("anything"), 0);
    const std::vector<Posted> results = broker.all();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].kind, 1);
    EXPECT_EQ(results[1].kind, 3);
    EXPECT_EQ(results[2].text, "Command not supported.");
    EXPECT_EQ(results[2].kind, 3);
    broker.clear();
    // One message holds at most 4095 characters; the rest is cut without an error.
    commandPrintf(COMMAND_OUTPUT, "%s", std::string(5000, 'y').c_str());
    EXPECT_EQ(command(), Strings{std::string(4095, 'y')});
}

TEST_F(Output, PrintFormatsOverItsItemsOnly) {
    // Items are taken in order by the conversions the formatter knows. Once they run out, or where
    // a conversion is not known, the format text is copied as it stands. In the bracketed case the
    // first four conversions use up the four items, so %c and %.3i stay.
    const int32_t items[] = {-5, 255, 65, 7};
    const struct {
        const char* format;
        std::span<const int32_t> items;
        const char* text;
    } cases[] = {
        {"100%% done", {}, "100% done"},
        {"%s %n|", {}, "%s %n|"},
        {"%s %n|", items, "%s %n|"},
        {"%d", {}, "%d"},
        {"%d %u", items, "-5 255"},
        {"[%5d|%-4x|%04X|%o|%c|%.3i]", items, "[   -5|ff  |0041|7|%c|%.3i]"},
        {"%c%.3i%+d", std::span<const int32_t>(items + 2, 2), "A007%+d"},
        {"%x", std::span<const int32_t>(items, 1), "fffffffb"},
        {"%ld %hx %lu", items, "-5 ff 65"},
        {"%d %d %d %d %d", items, "-5 255 65 7 %d"},
        {"%*d %p %f %", items, "%*d %p %f %"},
        {"%99999d", std::span<const int32_t>(items, 1), nullptr},
    };
    for (const auto& c : cases) {
        const std::string out = formatPrintText(c.format, c.items);
        // A null text marks the case whose width is too large to spell out; there the length of
        // the cut result is compared instead.
        if (c.text) EXPECT_EQ(out, c.text) << c.format;
        else EXPECT_EQ(out.size(), 1023u) << c.format;
    }
}

TEST_F(Output, PrintWithAndWithoutASession) {
    // The parentheses make -1 an item of its own. Without them it would be subtracted from 255.
    run("PRINT \"sum=%d\" 5 :: PRINT \"%x %x\" 255 (-1)");
    EXPECT_EQ(command(), (Strings{"sum=5", "ff ffffffff"}));
    broker.clear();
    // Side by side, an operator continues the item before it.
    run("PRINT \"%x %x\" 255 -1");
    EXPECT_EQ(command(), Strings{"fe %x"});
    broker.clear();
    // Items need an active session, but a PRINT of a string alone does not, as the last line of
    // this test shows.
    recorder.sessionActive = false;
    run("PRINT \"sum=%d\" 5");
    EXPECT_EQ(command(), Strings{"Debugger Not Connected"});
    broker.clear();
    run("PRINT \"a\\tb\"");
    EXPECT_EQ(command(), Strings{"a\tb"});
}

TEST_F(Output, TheLogGetsCommandOutputWhileNoCommandsRun) {
    run("LOG ON");
    run("PRINT \"before the file\"");
    // The folder sub does not exist yet, so opening the log has to create it. The banner is off so
    // that the file holds just the printed lines.
    run("LOG \"" + file("sub/s.log") + "\" :: LOG BANNER OFF");
    // Command output that reads log off switches the log off by itself. Neither that text nor the
    // line after it reaches the file.
    run("PRINT \"first\" :: PRINT \"log off\" :: PRINT \"second\"");
    EXPECT_EQ(read("sub/s.log"), "first\n");
    // Logging on again continues the file; only the lower-case text ends it.
    run("LOG ON :: PRINT \"LOG OFF\" :: PRINT \"third\"");
    EXPECT_EQ(read("sub/s.log"), "first\nLOG OFF\nthird\n");
    // While commands run, the panes log what they show; the reporter does not.
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    {
        XStateGuard running = states->enterState("commands running");
        run("PRINT \"while running\"");
    }
    XuSingleton<XStateRegistry>::release();
    run("LOG OFF");
    EXPECT_EQ(read("sub/s.log"), "first\nLOG OFF\nthird\n");
    // LOG OFF shows this text in the Command pane, yet the file does not get it.
    EXPECT_EQ(command().back(), "log off");
}

TEST_F(Output, TheBannerOpensANewFile) {
    SessionLog& log = interp.sessionLog();
    log.cmdLogFile(file("b.log").c_str(), nullptr);
    log.cmdLogOn();
    log.setLogTimestamp(true);
    EXPECT_TRUE(log.isLogTimestampOn());
    // Blanks and line ends at the end of the text are cut and one newline is written, whichever
    // order the CR and LF come in.
    log.writeSessionLog("one  \r\n");
    log.writeSessionLog("two\n\r");
    const std::string version = VersionInfo::getVersionText("Velmora");
    const std::string rule(version.size(), '=');
    const std::string text = read("b.log");
    EXPECT_TRUE(std::regex_match(
        text, std::regex(rule + "\n" + "[^\n]*\n" + "[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} GMT\n" +
                         rule + "\n\none\ntwo\n")))
        << text;
    // The pattern accepts any second line, so the version is compared by position, right after the
    // first rule and its newline.
    EXPECT_EQ(text.substr(rule.size() + 1, version.size()), version);
    // Naming the file again starts it anew; "append" continues it.
    log.setLogTimestamp(false);
    log.cmdLogFile(file("b.log").c_str(), "APPEND");
    // Appending writes no second banner; the new line follows the old text directly.
    log.writeSessionLog("three");
    EXPECT_EQ(read("b.log"), text + "three\n");
    log.cmdLogFile(file("b.log").c_str(), nullptr);
    log.writeSessionLog("four");
    EXPECT_EQ(read("b.log"), rule + "\n" + version + "\n" + rule + "\n\nfour\n");
    log.cmdLogFile("", nullptr);  // an empty name changes nothing
    std::string name;
    EXPECT_TRUE(log.getSessionLogFile(name));
    EXPECT_EQ(name, file("b.log"));
}

TEST_F(Output, LogTabsChooseWhatThePanesLog) {
    SessionLog& log = interp.sessionLog();
    log.cmdLogFile(file("t.log").c_str(), nullptr);
    log.setLogBanner(false);
    // Naming a file does not start the log, so this text is lost.
    log.logOutputText(LOGTAB_BUILD, "not yet on");
    log.cmdLogOn();
    run("LOG TABS \"build,DEBUG\"");
    EXPECT_EQ(command(), Strings{"Log tabs set to [build, DEBUG]"});
    log.logOutputText(LOGTAB_BUILD, "build text");
    log.logOutputText(LOGTAB_COMMAND, "command text");
    log.logOutputText(LOGTAB_DEBUG, "debug text");
    EXPECT_EQ(read("t.log"), "build text\ndebug text\n");
    broker.clear();
    // Names are split at the commas without trimming, so the blank before debug makes it unknown,
    // while the empty entry is passed over silently. With no known name left the choice falls back
    // to all tabs.
    run("LOG TABS \" debug,,nothing\"");
    EXPECT_EQ(command(), (Strings{"Unknown/unsupported log tab ' debug'", "Unknown/unsupported log tab 'nothing'",
                                  "Log tabs set to [<all>]"}));
    log.logOutputText(LOGTAB_FIND_IN_FILES_2, "any tab");
    EXPECT_EQ(read("t.log"), "build text\ndebug text\nany tab\n");
    run("LOG TABS \"find in files 2,messages\"");
    EXPECT_TRUE(log.logsTab(LOGTAB_FIND_IN_FILES_2));
    EXPECT_TRUE(log.logsTab(LOGTAB_MESSAGES));
    // A tab name must match whole: choosing the second find pane does not switch on the first.
    EXPECT_FALSE(log.logsTab(LOGTAB_FIND_IN_FILES));
}

TEST_F(Output, AFileThatCannotBeOpenedIsSkipped) {
    SessionLog& log = interp.sessionLog();
    log.cmdLogFile(file("f").c_str(), nullptr);
    // A folder at the log's path makes the open fail. The write is then lost quietly and the log
    // stays on.
    std::filesystem::create_directories(file("f"));  // a folder, not a file
    log.cmdLogOn();
    log.writeSessionLog("lost");
    EXPECT_TRUE(log.isLogOn());
    EXPECT_FALSE(log.getLogAppend());
}
