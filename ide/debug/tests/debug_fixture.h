// Shared set-up of the debugger tests: an installation of the test's own
// (the build tree's data linked, the tools a test runs), the headless IDE
// over it with the headless debugger listener, a project folder, a record
// of every line the output broker receives, and a writer of IEEE 695
// absolute files record by record for the reader's tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "basictypes.h"
#include "breakpointmanager.h"
#include "core_test_util.h"
#include "debugger.h"
#include "debuginfo.h"
#include "fileregistry.h"
#include "headless.h"
#include "headlesslistener.h"
#include "objlib.h"
#include "omfreader.h"
#include "process.h"
#include "project.h"
#include "projectfactory.h"
#include "composer.h"
#include "registertable.h"
#include "writer.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xupath.h"

namespace debugtest {

namespace fs = std::filesystem;
namespace ol = velmora::objlib;

// Every message the broker receives, from any thread.
struct BrokerLines : XIOutputBrokerListener {
    // One message as a test compares it: the trailing line ends are gone, and kind is the number
    // the poster gave.
    struct Line {
        std::string category, text;
        int kind;
    };
    bool messagePosted(const std::string& category, const XOutputMessage& m) override {
        // A copy, since the message is const; with its line ends trimmed, "text\r\n" is kept as
        // "text" and tests need not know how a line was ended.
        std::string text = m.text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back({category, text, m.kind});
        return true;
    }
    void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}
    // Gives the texts of one category in the order they arrived. The result is a copy, so it stays
    // valid while other threads go on posting.
    std::vector<std::string> texts(const std::string& category = "Debugger") {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        for (const Line& l : lines)
            if (l.category == category) out.push_back(l.text);
        return out;
    }
    // Copies the whole record under the lock; use it where the kind matters or the order across
    // categories.
    std::vector<Line> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        lines.clear();
    }
    // Guards lines. It is not recursive, so a method holding it must not call another one that
    // locks.
    std::mutex mutex;
    std::vector<Line> lines;
};

// A derived fixture that overrides these calls SetUp of the base first and TearDown of the base
// last, because the paths, the IDE and the broker record exist only between the two.
class DebugTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path source = VELMORA_BUILD_DIR;
        install = fs::path(dir.path()) / "install";
        // bin is a real folder filled with single links, so a derived fixture can add libraries to
        // it. The folders linked whole below lead into the build tree: a file written through them
        // would land there.
        fs::create_directories(install / "bin");
        for (const char* sub : {"targets", "debugTools", "include", "lib", "src"})
            if (fs::exists(source / sub)) fs::create_directory_symlink(source / sub, install / sub);
        // The configuration folder's files are links, but for the register
        // numbers, which a test may rewrite.
        fs::create_directories(install / "config");
        // The iterator throws if the build tree has no config folder, whereas the folders above
        // and the tools below are skipped when absent.
        for (const auto& entry : fs::directory_iterator(source / "config")) {
            const fs::path to = install / "config" / entry.path().filename();
            // A copy, because writing through a link would change the build tree's own file for
            // later tests.
            if (entry.path().filename() == "beregs.ini") fs::copy_file(entry.path(), to);
            else fs::create_symlink(entry.path(), to);
        }
        // The existence check matters: create_symlink would make a dangling link without
        // complaint.
        for (const char* tool : {"vexaasm", "vexalink", "vexacc", "vexafe", "vexaopt", "vexacg", "vexalib"})
            if (fs::exists(source / "bin" / tool)) fs::create_symlink(source / "bin" / tool, install / "bin" / tool);
        for (size_t n = 0; n < std::size(kSavedVariables); ++n) {
            const char* value = std::getenv(kSavedVariables[n]);
            // The value is copied into a string because the setenv calls below may invalidate
            // getenv's pointer. An empty optional means the variable was unset, which differs from
            // set but empty.
            savedEnvironment[n] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        ::setenv("VELMORA_HOME", install.c_str(), 1);
        ::setenv("VELMORA_CONFIG_HOME", (fs::path(dir.path()) / "user").c_str(), 1);
        work = fs::path(dir.path()) / "work";
        fs::create_directories(work);
        // Runs after the environment is set, so that anything read from it from here on finds this
        // test's folders.
        registerDebuggerParts();
        ide = std::make_unique<HeadlessIde>();
        // The broker belongs to the IDE's configuration, so lines posted while the IDE is being
        // constructed are not in the record.
        ide->config()->getOutputBroker()->addListener(&broker);
        listener = std::make_unique<HeadlessDebuggerListener>();
    }
    void TearDown() override {
        // Prints the recorded lines for a failed test only, before anything is taken down, so that
        // messages of the teardown do not mix in.
        if (HasFailure())
            for (const auto& l : broker.all()) std::cerr << l.category << ": " << l.text << "\n";
        // The debugger goes while its listener and the IDE still exist. The debug information,
        // register table and type sizes outlive a fixture object, so they are emptied here or the
        // next test would start with them.
        Debugger::destroyInstance();
        freeDebugInformation();
        clearRegisterTable();
        clearBasicTypeSizes();
        listener.reset();
        // Must come before the reset of ide, through which the broker is reached; the broker holds
        // a pointer to a member of this fixture.
        ide->config()->getOutputBroker()->removeListener(&broker);
        ide.reset();
        // The next test of this program finds the environment as it was,
        // not this test's installation and settings folder (both are gone).
        for (size_t n = 0; n < std::size(kSavedVariables); ++n) {
            if (savedEnvironment[n]) ::setenv(kSavedVariables[n], savedEnvironment[n]->c_str(), 1);
            else ::unsetenv(kSavedVariables[n]);
        }
        // Leaves the test's folder before dir, destroyed after TearDown, goes away, so the process
        // does not keep a vanished working directory.
        XuPath::changeDirectory(VELMORA_BUILD_DIR);
    }

    XProjectRegistry* projects() { return ide->config()->getProjectRegistry(); }
    // Null when no project is active or the active one is not a Project.
    Project* active() { return dynamic_cast<Project*>(projects()->getProject(projects()->getActiveProjectPath())); }
    // A new project of the templates in the work folder, active.
    Project* create(const std::string& name, const std::string& templateType = "Assembly Only",
                    const std::string& cpu = "VexaR26") {
        ProjectParams params("Executable", templateType);
        // On failure the result is null, even if another project is active, so a test can assert
        // on it at once.
        if (!projects()->createProject((work / name).string(), cpu, true, true, false, &params)) return nullptr;
        return active();
    }
    Project* open(const fs::path& path) { return projects()->loadProject(path.string(), true) ? active() : nullptr; }
    std::string write(const std::string& name, const std::string& text) {
        // The name may contain folders: "sub/a.c" first makes work/sub.
        fs::create_directories((work / name).parent_path());
        return coretest::writeFile((work / name).string(), text);
    }
    void addMember(const std::string& name) {
        File f((work / name).string());
        // Needs an active project, so create or open has to succeed first.
        active()->getFileRegistry()->addFile(f, true);
    }
    // A program of the build tree run in the work folder.
    velmora::platform::RunResult run(const std::string& program, const std::vector<std::string>& args,
                                     const fs::path& in = fs::path()) {
        velmora::platform::SpawnOptions options;
        // The program comes from the build tree's bin, not from the installation's links;
        // arguments follow it unchanged, with no shell to split or expand them.
        options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/" + program};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        options.workDir = (in.empty() ? work : in).string();
        // Error output joins the normal output, so a test finds messages of both in the result's
        // output.
        options.mergeErrors = true;
        options.environment = {"VELMORA_CONFIG_HOME=" + (fs::path(dir.path()) / "user").string()};
        return velmora::platform::runProcess(options, 120000);
    }
    // Reads a file's debug information as a session does.
    void load(const std::string& path) { loadDebugInfoFile(path); }
    std::vector<std::string> debuggerLines() { return broker.texts("Debugger"); }

    // Declared first and therefore destroyed last, after the members that may still use files
    // below it.
    coretest::FileDir dir;
    fs::path install, work;
    // The variables SetUp points at this test's folders, as they were.
    static constexpr const char* kSavedVariables[] = {"VELMORA_HOME", "VELMORA_CONFIG_HOME"};
    // Slot n belongs to name n of kSavedVariables; the size follows that list, so a new name needs
    // no change here.
    std::optional<std::string> savedEnvironment[std::size(kSavedVariables)];
    std::unique_ptr<HeadlessIde> ide;
    std::unique_ptr<HeadlessDebuggerListener> listener;
    BrokerLines broker;
};

// A writer of IEEE 695 absolute files record by record, through the
// object-module library's writer.
class OmfFile {
public:
    // Writes the opening records at once, so the caller starts with the first part. m_lib can take
    // m_host here because m_host is declared before it.
    explicit OmfFile(const std::string& path) : m_lib(m_host) {
        m_module = m_lib.open_module(1, path, "w+b");
        m_writer = std::make_unique<ol::ObjectWriter>(m_lib, m_module);
        w().module_begin("assembler", path);
        w().address_descriptor(8, 3, false);
        w().part_placeholders();
    }
    // Closes a file the test has not closed itself; a test that reads the file while this object
    // lives calls close first.
    ~OmfFile() { close(); }

    ol::ObjectWriter& w() { return *m_writer; }
    void close() {
        if (!m_module) return;
        m_lib.close_module(m_module);
        // Marks the file as closed, so a second call, such as the destructor's, returns early and
        // the module is not closed twice. No record may be written afterwards.
        m_module = nullptr;
    }
    // Like the other record methods it returns the object, so records chain in file order:
    // part(n).lines5("a.c").line(5, 0x100).be().
    OmfFile& part(int n) {
        w().begin_part(n);
        return *this;
    }
    OmfFile& byte(int b) {
        w().byte(b);
        return *this;
    }
    OmfFile& number(uint32_t n) {
        w().number(n);
        return *this;
    }
    OmfFile& name(const std::string& s) {
        w().name(s);
        return *this;
    }
    // --- debug records ---
    OmfFile& bb(int type) {
        // Opens a block that stays open until the caller writes a matching be; nothing here checks
        // that the two balance.
        w().block_begin(type, 0);
        return *this;
    }
    OmfFile& module3(const std::string& file) { return bb(3).name(file); }
    OmfFile& module10(const std::string& file) { return bb(10).name(file).number(0); }
    OmfFile& lines5(const std::string& file) { return bb(5).name(file); }
    OmfFile& section(const std::string& segment, uint32_t number, uint32_t start, char prefix = 'C') {
        // The cast to uint8_t keeps a negative char from turning into a huge number. With the
        // default prefix the last field is 67, the code of 'C'.
        return bb(11).name(segment).number(0).number(number).number(start).number(static_cast<uint8_t>(prefix));
    }
    OmfFile& function(const std::string& fn, uint32_t type, uint32_t start, char prefix = 'C') {
        // Same layout as section, but the third field is the type's number and the fourth the
        // start address.
        return bb(4).name(fn).number(0).number(type).number(start).number(static_cast<uint8_t>(prefix));
    }
    OmfFile& be() { return byte(ol::om::BE); }
    // The form with a number appends it to the end record; the caller picks the form that suits
    // the block being closed.
    OmfFile& be(uint32_t n) { return byte(ol::om::BE).number(n); }
    // Introduces a name under an index; the atn and asn that belong to it must repeat the same
    // index.
    OmfFile& nn(uint32_t index, const std::string& s) { return byte(ol::om::NN).number(index).name(s); }
    OmfFile& atn(uint32_t index, uint32_t type, uint32_t attribute, const std::vector<uint32_t>& fields = {}) {
        byte(ol::om::AT).byte(0xCE).number(index).number(type).number(attribute);
        // The extra fields follow in the order given; their number depends on the attribute, and
        // the caller must supply the right ones.
        for (uint32_t f : fields) number(f);
        return *this;
    }
    OmfFile& asn(uint32_t index, uint32_t value) { return byte(ol::om::AS).byte(0xCE).number(index).number(value); }
    // A line record: an unnamed variable with the line attribute.
    OmfFile& line(uint32_t line, uint32_t address, char prefix = 'C') {
        // Each call takes a fresh index. In a new file line(5, 0x100) takes 0x21 and writes an
        // empty name, attribute 7 with the fields 5, 0 and 67, and then the value 0x100.
        const uint32_t index = ++m_index;
        return nn(index, "").atn(index, 0, 7, {line, 0, static_cast<uint8_t>(prefix)}).asn(index, address);
    }
    // A named variable with attribute 19 (an address) and its value.
    OmfFile& label(const std::string& s, uint32_t address, uint32_t type = 0) {
        // Draws from the same counter as line, so labels and lines can be mixed without sharing an
        // index.
        const uint32_t index = ++m_index;
        return nn(index, s).atn(index, type, 19, {0, 1}).asn(index, address);
    }
    // For tests that write nn, atn and asn by hand: an index taken here does not collide with
    // those of line and label.
    uint32_t nextIndex() { return ++m_index; }
    // --- external records ---
    OmfFile& publicSymbol(uint32_t index, const std::string& s, uint32_t value, int prefix = 'C') {
        // The index is the caller's and does not come from m_index. These three records carry 0xC9
        // where atn and asn write 0xCE, and all must name the same index.
        byte(ol::om::NI).number(index).name(s);
        byte(ol::om::AT).byte(0xC9).number(index).number(0).number(19).number(static_cast<uint32_t>(prefix));
        return byte(ol::om::AS).byte(0xC9).number(index).number(value);
    }

private:
    // A host that ignores what the library reports: errors, warnings and exit requests do nothing,
    // so none of them ends the test program through it.
    struct Host : ol::OmHost {
        void fatal(ol::OmContext&, int) override {}
        void warning(ol::OmContext&, int, const char*) override {}
        void exit_program(int) override {}
        void data_run(ol::OmContext&, const ol::DataRun&) override {}
        uint32_t function5(uint32_t, uint32_t) override { return 0; }
        void place_attribute21(ol::OmContext&, ol::OmVariable*) override {}
    } m_host;
    // Members are destroyed in reverse order, the writer before the library and the library before
    // its host, so neither outlives what it was constructed with.
    ol::OmContext m_lib;
    ol::OmModule* m_module = nullptr;
    std::unique_ptr<ol::ObjectWriter> m_writer;
    // Raised before use, so the first index handed out is 0x21.
    uint32_t m_index = 0x20;
};

}  // namespace debugtest
