// Trigger events in project files: saved by projtool, reopened unchanged,
// bad elements refused; and when the emulator's events are supported.
#include <fstream>

#include "binarypersister.h"
#include "debugdata.h"
#include "iceevents.h"
#include "process.h"
#include "trace_fixture.h"

using namespace tracetest;

namespace {

// The fixture for tests that pass a project file between this process and projtool. The tool's
// output stays in the member text until the next run, so a test can search it or print it when a
// check fails.
class IceProject : public TraceTest {
protected:
    // Runs bin/projtool over the test installation; its exit code, output
    // into text.
    int projtool(const std::vector<std::string>& args) {
        velmora::platform::SpawnOptions options;
        options.argv = {targettest::buildPath("bin/projtool")};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        // Both variables point into this test's own installation, so the tool sees the same
        // configuration as the fixture and keeps its user settings under the same root.
        options.environment = {"VELMORA_HOME=" + env.install.root.string(),
                               "VELMORA_CONFIG_HOME=" + (env.install.root / "user").string()};
        options.mergeErrors = true;
        const auto result = velmora::platform::runProcess(options, 60000);
        text = result.output;
        // A tool that did not exit by itself gives -1. That also satisfies a check for "not 0", so
        // a test of a refusal must look at the message in text as well.
        return result.status.exited ? result.status.code : -1;
    }
    // The project file with the element put before the end tag.
    void writeProject(const std::string& path, const std::string& element) {
        std::string s = targettest::readText(env.projectPath);
        // The last end tag is the one that closes the file. The saved project must contain it,
        // because insert throws when rfind finds nothing.
        const std::size_t at = s.rfind("</project>");
        s.insert(at, element);
        // The unnamed stream is closed at the end of this statement, so the file is complete on
        // disk before the tool or the registry opens it.
        std::ofstream(path, std::ios::binary) << s;
    }
    // The active project is released first and the fixture's pointer cleared, so no test goes on
    // with the old object. A failed ASSERT leaves only this helper, with env.project still null;
    // the caller has to check it.
    void reopen(const std::string& path) {
        XProjectRegistry* projects = env.config->getProjectRegistry();
        projects->releaseProject(projects->getActiveProjectPath());
        env.project = nullptr;
        ASSERT_TRUE(projects->loadProject(path, true));
        env.project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    }
    std::string text;
};

}  // namespace

TEST_F(IceProject, TirraEventsKeptByProjtoolSave) {
    TraceSetup setup;
    setup.group = "Tirra";
    start(setup);
    ASSERT_TRUE(isIceSupported(true));
    IceEvents* events = IceEvents::acquire();
    ASSERT_EQ(events->count(), 4);
    TirraIceEvent* one = events->getTirraEvent(1);
    // Field 7 ends up in the last four of the twelve hex digits written: 1234 becomes 000000001234
    // and the mask FFFF becomes 00000000FFFF.
    ASSERT_TRUE(one->setDataField(7, "1234"));
    ASSERT_TRUE(one->setMaskField(7, "FFFF"));
    // Action 3 is the value the description spells out after the reload as "[TraceON] [Break]".
    one->setAction(3);
    events->setEnabled(true);
    std::string element;
    ASSERT_TRUE(events->writeXml(element));
    // Each acquire is paired with a release. The list is acquired anew after the reload instead of
    // keeping this pointer.
    IceEvents::release();
    EXPECT_EQ(element.substr(0, element.find('\n')), "<ice-events count=\"4\" enable=\"1\" breakOnFull=\"0\">");
    const std::string second =
        "<ice-event>\n<data>000000001234</data>\n<mask>00000000FFFF</mask>\n<action>3</action>\n"
        "</ice-event>\n";
    ASSERT_NE(element.find(second), std::string::npos);

    const std::string path = (env.install.root / "work" / "events.velmoraproj").string();
    writeProject(path, "\n<!-- ice event information -->\n" + element);
    ASSERT_EQ(projtool({"save", path}), 0) << text;
    const std::string saved = targettest::readText(path);
    // The element must come back character for character; only what surrounds it in the file may
    // differ after the tool's save.
    EXPECT_NE(saved.find(element), std::string::npos) << saved;

    reopen(path);
    ASSERT_NE(env.project, nullptr);
    // Loading fills the event list through the same objects an edit would change, yet neither the
    // project nor the list may count as modified afterwards.
    EXPECT_FALSE(env.project->isModified());
    events = IceEvents::acquire();
    EXPECT_FALSE(events->isModified());
    EXPECT_TRUE(events->isEnabled());
    const std::string description = events->getTirraEvent(1)->describe();
    // A search backwards from position 0 can match only at the start, so this is a prefix test.
    // The text between this prefix and the ending below is not checked.
    EXPECT_EQ(description.rfind("When PC 0x1234 Mask 0xFFFF ", 0), 0u) << description;
    const std::string end = "   Then [TraceON] [Break] ";
    EXPECT_EQ(description.substr(description.size() - end.size()), end) << description;
    IceEvents::release();
}

TEST_F(IceProject, BadElementsStopTheLoad) {
    TraceSetup setup;
    setup.group = "Tirra";
    start(setup);
    const struct {
        const char* what;
        // The four elements fail in different ways: a name in the wrong case, a data tag that is
        // never closed, a count far beyond the events present, and a count below zero. Each must
        // give the same message.
        const char* element;
    } cases[] = {{"misnamed event", "<ice-events count=\"1\"><Ice-Event><action>1</action></Ice-Event></ice-events>\n"},
                 {"unreadable", "<ice-events count=\"1\"><ice-event><data>00</ice-event></ice-events>\n"},
                 {"oversized", "<ice-events count=\"2000000000\"></ice-events>\n"},
                 {"negative", "<ice-events count=\"-1\"></ice-events>\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (env.install.root / "work" / "bad.velmoraproj").string();
        writeProject(path, c.element);
        EXPECT_NE(projtool({"open", path}), 0) << text;
        EXPECT_NE(text.find("Unable to load event information.  Project load aborted."), std::string::npos) << text;
    }
}

TEST_F(IceProject, WhenTheEmulatorsEventsAreSupported) {
    TraceSetup setup;
    setup.group = "Tirra";
    // The installation starts without the emulator's file. The same call gives false before the
    // file is written below and true after it, so the answer must not be kept from the first call.
    setup.tirraEmulatorFile = false;
    start(setup);
    EXPECT_FALSE(isIceSupported(false));
    env.install.write("config/tirra_emulator.xml", "<TirraEmulator/>\n");
    EXPECT_TRUE(isIceSupported(false));
    EXPECT_TRUE(isIceSupported(true));  // the USB emulator has trace
    // With the simulator chosen the argument makes the difference: true is refused and false is
    // accepted, while both were accepted for the emulator.
    ASSERT_TRUE(env.config->getDebugToolRegistry()->setCurrentTool("Simulator"));
    EXPECT_FALSE(isIceSupported(true));
    EXPECT_TRUE(isIceSupported(false));
    // Pella: the OTP device database decides; this installation has none.
    ASSERT_TRUE(env.cpus()->setCurrentFamilyGroup("Pella"));
    EXPECT_FALSE(isIceSupported(false));
    ASSERT_TRUE(env.cpus()->setCurrentFamilyGroup("Draxi"));
    EXPECT_FALSE(isIceSupported(false));
}

TEST_F(IceProject, PellaEventsNeedTheOtpDatabase) {
    TraceSetup setup;
    // The database is in place before the fixture starts, with a device entry named PellaCpu.
    // Without such a file the Pella group is refused, as the test above shows.
    env.install.write("config/OtpDevice.xml", "<OtpDevices><Device name=\"PellaCpu\"/></OtpDevices>\n");
    start(setup);
    EXPECT_TRUE(isIceSupported(true));
}

// The event list of an older project: records of a 4-byte length, most
// significant byte first, and a text.
TEST_F(IceProject, OlderProjectsEvents) {
    TraceSetup setup;
    setup.group = "Tirra";
    start(setup);
    std::string bytes;
    auto number = [&](std::uint32_t n) {
        // The shift runs 24, 16, 8, 0, so a length of 6 is written as the bytes 00 00 00 06
        // whatever the byte order of the machine.
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((n >> shift) & 0xFF);
    };
    auto record = [&](const std::string& text) {
        number(static_cast<std::uint32_t>(text.size()));
        bytes += text;
    };
    record("CELIST");
    // The count is a bare number after the tag record, not a record of its own.
    number(2);
    record("000000001234|00000000FFFF|83");
    // This record has no separators. It still counts as an event, and the reader must step over
    // its full length to reach what follows.
    record("bad");
    record("AFTER");
    const std::string path = (env.install.root / "work" / "events.bin").string();
    std::ofstream(path, std::ios::binary) << bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(BinaryProjectPersister::readIceEvents(f));
    // The records were read to their end.
    char next[9] = {};
    // Nine bytes are the 4-byte length and the five letters of AFTER. Any byte read too many or
    // too few would shift the text compared below.
    ASSERT_EQ(std::fread(next, 1, 9, f), 9u);
    EXPECT_EQ(std::string(next + 4, 5), "AFTER");
    std::fclose(f);
    IceEvents* events = IceEvents::acquire();
    EXPECT_EQ(events->count(), 2);
    EXPECT_EQ(events->getTirraEvent(0)->getDataFieldText(7), "1234");
    EXPECT_EQ(events->getTirraEvent(0)->getAction(), 0x83);
    EXPECT_FALSE(events->isModified());
    IceEvents::release();
}
