// The project registry over a fake project model: creation, parking,
// loading, saving, activation and release, and what listeners and the
// "Notice" category hear.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>

#include "core_test_util.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xupath.h"

namespace fs = std::filesystem;

namespace {

// Points at the running test's list of deleted paths. It is null outside a test, so a project
// destroyed then is not recorded.
std::vector<std::string>* g_deleted = nullptr;

// Reports its path when destroyed, which is how the tests see that the registry freed it. The path
// is empty until a composer sets it.
class FakeProject : public XIProject {
public:
    ~FakeProject() override {
        if (g_deleted) g_deleted->push_back(path);
    }
    const std::string& getPathName() const override { return path; }
    bool isModified() const override { return modified; }
    void setModified(bool m) override { modified = m; }
    std::string path;
    bool modified = false;
};

struct Params : XIProjectParams {
    const std::string& getName() const override { return name; }
    const std::string& getPath() const override { return name; }
    const std::string& getType() const override { return name; }
    std::string name = "p";
};

// Serves as factory and persister at once. The persister base is private, so other code gets it
// through getPersister, which hands out the factory itself and not a new object to delete.
class FakeFactory : public XIProjectFactory, XIProjectPersister {
public:
    class Composer : public XIProjectComposer {
    public:
        explicit Composer(FakeFactory* f) : m_f(f) {}
        bool createProject(XIProject* project, const std::string& path, std::string type, XIProjectParams* params,
                           bool) override {
            // Refuses before touching the project, so what the registry has to clean up is a
            // project without a path.
            if (!params || type == "bad") return false;
            static_cast<FakeProject*>(project)->path = path;
            // Leaves the project modified, as fresh content would be. A flag that is clear
            // afterwards was therefore cleared by the registry and not by this fake.
            static_cast<FakeProject*>(project)->modified = true;
            return true;
        }
        bool loadProject(XIProject* project, std::string path) override {
            // The comparison here is exact. A path in another case would fail to load, so a test
            // that succeeds with one shows that the registry found the project already open.
            if (!m_f->files.count(path)) return false;
            static_cast<FakeProject*>(project)->path = path;
            return true;
        }

    private:
        FakeFactory* m_f;
    };
    XIProject* createProject() override { return noProject ? nullptr : new FakeProject; }
    // A new composer is made for each request and no pointer to it is kept, so it belongs to the
    // caller.
    XIProjectComposer* createComposer() override { return noComposer ? nullptr : new Composer(this); }
    XIProjectPersister* getPersister(std::string format) override {
        lastFormat = format;
        return this;
    }
    bool save(XIProject*, const std::string& path) override {
        // The attempt is noted even when the save is set to fail. The project's modified flag is
        // not touched here; that is left to the registry.
        saves.push_back(path);
        return saveWorks;
    }
    std::set<std::string> files;  // paths that load
    std::vector<std::string> saves;
    std::string lastFormat = "unset";
    bool noProject = false, noComposer = false, saveWorks = true;
};

// Hears both the registry and the broker but keeps two lists, so message lines do not disturb the
// checks on the order of registry events.
class Recorder : public XIProjectRegistryListener, public XIOutputBrokerListener {
public:
    void projectActivated(const std::string& o, const std::string& n) override {
        events.push_back("act " + o + ">" + n);
    }
    void projectCreated(const std::string& p) override { events.push_back("created " + p); }
    void projectLoaded(const std::string& p) override { events.push_back("loaded " + p); }
    void projectSaving() override { events.push_back("saving"); }
    void projectSaved(const std::string& p) override { events.push_back("saved " + p); }
    void projectReleasing(const std::string& p) override { events.push_back("releasing " + p); }
    void projectReleased(const std::string& p) override { events.push_back("released " + p); }
    bool messagePosted(const std::string& category, const XOutputMessage& m) override {
        notices.push_back(category + ":" + std::to_string(m.kind) + ":" + m.text);
        return true;
    }
    void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}
    // Returns the events since the last call and empties the list. Tests also call it just to
    // discard what their preparation caused.
    std::vector<std::string> take() {
        auto e = events;
        events.clear();
        return e;
    }
    std::vector<std::string> events, notices;
};

// Takes every question, notes its text and replies with the chosen answer, which is No unless a
// test changes it. It writes through the answer pointer unchecked, so callers must pass one.
class Answerer : public XPromptQuietHandler {
public:
    bool askQuestion(const std::string& text, int, int* a, bool) override {
        asked.push_back(text);
        *a = answer;
        return true;
    }
    int answer = XPROMPT_ANSWER_NO;
    std::vector<std::string> asked;
};

// Only remembers the parked projects. They stay with the registry until a test finishes or aborts
// them.
class Extender : public XIProjectCreationExtender {
public:
    void extend(XIProject* p) override { parked.push_back(p); }
    std::vector<XIProject*> parked;
};

class ProjectRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = coretest::perTestFolder("projreg");
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
        // Creating a project moves the process into the project's folder, so the old working
        // directory is kept here and restored before that folder is deleted.
        oldCwd = fs::current_path();
        g_deleted = &deleted;
        broker.addListener(&rec);
        router.addHandler(&answerer);
        reg = std::make_unique<XProjectRegistry>(&broker, &router);
        reg->setProjectFactory(&factory);
        reg->addListener(&rec);
    }
    void TearDown() override {
        // The registry goes first, because its destructor still tells listeners and deletes
        // projects. The recorder, the broker and the list of deleted paths must all be usable
        // then.
        reg.reset();
        g_deleted = nullptr;
        fs::current_path(oldCwd);
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) { return (dir / name).string(); }

    fs::path dir, oldCwd;
    std::vector<std::string> deleted;
    XOutputBroker broker;
    XPromptRouter router;
    Answerer answerer;
    Recorder rec;
    FakeFactory factory;
    Params params;
    std::unique_ptr<XProjectRegistry> reg;
};

}  // namespace

TEST_F(ProjectRegistryTest, CreateRegistersSavesAndActivates) {
    const std::string p = path("a/one.vxp");
    // The third argument asks for activation and the fifth for extension. The project is saved
    // before it is announced as created, and "act >" appears before "act >" with the path because
    // the active project is cleared first, even when there is none.
    EXPECT_TRUE(reg->createProject(p, "app", false, false, false, &params));
    // Not asked to activate, but nothing was active.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"saving", "saved " + p, "created " + p, "act >", "act >" + p}));
    EXPECT_EQ(reg->getActiveProjectPath(), p);
    EXPECT_EQ(factory.saves, std::vector<std::string>{p});
    EXPECT_EQ(factory.lastFormat, "");
    // The composer left the flag set, so the registry must have cleared it after the successful
    // save.
    EXPECT_FALSE(reg->getProject(p)->isModified());
    EXPECT_EQ(fs::current_path(), dir / "a");
    // Progress lines carry kind 1, and the failure lines below carry kind 3.
    EXPECT_EQ(rec.notices.front(), "Notice:1:Creating project '" + p + "'...\r\n");
    EXPECT_EQ(rec.notices.back(), "Notice:1:Project created.\r\n");

    // Failures: no project, no composer, the composer refuses.
    factory.noProject = true;
    EXPECT_FALSE(reg->createProject(path("a/two.vxp"), "app", true, false, false, &params));
    EXPECT_EQ(rec.notices.back(), "Notice:3:Unable to create requested project.\r\n");
    factory.noProject = false;
    factory.noComposer = true;
    EXPECT_FALSE(reg->createProject(path("a/two.vxp"), "app", true, false, false, &params));
    EXPECT_EQ(rec.notices.back(), "Notice:3:Unable to create requested project.\r\n");
    factory.noComposer = false;
    // Here a project and a composer both exist and the composer says no. That failure has its own
    // text, "the requested project" instead of "requested project".
    EXPECT_FALSE(reg->createProject(path("a/two.vxp"), "bad", true, false, false, &params));
    EXPECT_EQ(rec.notices.back(), "Notice:3:Unable to create the requested project.\r\n");
    // Without a project there was nothing to delete. The missing composer and the refusal each
    // left one behind: 0 + 1 + 1 = 2.
    EXPECT_EQ(deleted.size(), 2u);  // the half-made projects
    EXPECT_EQ(reg->getProject(path("a/two.vxp")), nullptr);
    // The failed attempts asked for activation but must leave the earlier project active.
    EXPECT_EQ(reg->getActiveProjectPath(), p);
}

// An open project at the same path is released before the new one takes its place. If it has
// unsaved changes the user is asked first, and anything but a Yes leaves it open and the creation
// fails.
TEST_F(ProjectRegistryTest, CreatingOverAnOpenProjectAsksBeforeDroppingChanges) {
    const std::string p = path("a/one.vxp");
    ASSERT_TRUE(reg->createProject(p, "app", true, false, false, &params));
    rec.take();
    // Unchanged: replaced without a question.
    EXPECT_TRUE(reg->createProject(p, "app", true, true, false, &params));
    EXPECT_TRUE(answerer.asked.empty());
    auto events = rec.take();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "releasing " + p);
    EXPECT_EQ(events[1], "released " + p);

    // Changed, and the user says no: nothing happens to it.
    XIProject* open = reg->getProject(p);
    open->setModified(true);
    EXPECT_FALSE(reg->createProject(p, "app", true, true, false, &params));
    ASSERT_EQ(answerer.asked.size(), 1u);
    // Comparing pointers shows that this is still the same object, not a replacement under the
    // same path.
    EXPECT_EQ(reg->getProject(p), open);
    EXPECT_TRUE(open->isModified());
    EXPECT_TRUE(rec.take().empty());

    // No handler takes the question: the changes are kept as well.
    router.removeHandler(&answerer);
    // An unanswered question must count as a No, otherwise unsaved work would be lost whenever no
    // handler is present.
    EXPECT_FALSE(reg->createProject(p, "app", true, true, false, &params));
    EXPECT_EQ(reg->getProject(p), open);

    // The user agrees: the open project goes.
    router.addHandler(&answerer);
    answerer.answer = XPROMPT_ANSWER_YES;
    EXPECT_TRUE(reg->createProject(p, "app", true, true, false, &params));
    // The old project may be freed and its address reused, so the release is
    // what shows it went; the new one starts unchanged.
    events = rec.take();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "releasing " + p);
    EXPECT_EQ(events[1], "released " + p);
    ASSERT_NE(reg->getProject(p), nullptr);
    EXPECT_FALSE(reg->getProject(p)->isModified());
}

// A parked project has been composed but is not registered: getProject does not find it and
// registry listeners hear nothing. It waits until it is finished or aborted through the pointer
// the extender was given.
TEST_F(ProjectRegistryTest, ParkedProjectsWaitForTheExtender) {
    Extender ext;
    reg->setCreationExtender(&ext);
    const std::string p1 = path("a/one.vxp"), p2 = path("b/two.vxp");
    EXPECT_TRUE(reg->createProject(p1, "app", false, false, true, &params));
    EXPECT_TRUE(reg->createProject(p2, "app", true, false, true, &params));
    ASSERT_EQ(ext.parked.size(), 2u);
    EXPECT_EQ(reg->getProject(p1), nullptr);
    EXPECT_TRUE(rec.take().empty());
    EXPECT_EQ(rec.notices.back(), "Notice:1:Pending project '" + p2 + "' for extension...\r\n");

    // Finishing the second project first shows that a parked project is found by its pointer and
    // not by its place in the queue.
    reg->finishPendingProject(ext.parked[1]);  // the second one, leaving the first parked
    EXPECT_EQ(reg->getProject(p2), ext.parked[1]);
    EXPECT_EQ(reg->getActiveProjectPath(), p2);
    EXPECT_EQ(reg->getProject(p1), nullptr);
    reg->finishPendingProject(ext.parked[1]);  // no longer parked: nothing
    // This project lives on the stack, so an abort that deleted it without looking it up among the
    // parked ones would corrupt memory.
    FakeProject stranger;
    reg->abortPendingProject(&stranger);
    reg->abortPendingProject(nullptr);
    rec.take();
    reg->abortPendingProject(ext.parked[0]);
    // An abort deletes the project. The list holds p1 alone, so the finished p2 and the unknown
    // project were not deleted.
    EXPECT_EQ(deleted, std::vector<std::string>{p1});
    EXPECT_TRUE(rec.take().empty());  // nobody is told

    reg->clearCreationExtender(nullptr);  // not the one set
    reg->clearCreationExtender(&ext);
    EXPECT_TRUE(reg->createProject(path("a/three.vxp"), "app", false, false, true, &params));
    EXPECT_NE(reg->getProject(path("a/three.vxp")), nullptr);  // registered at once
}

TEST_F(ProjectRegistryTest, LoadResolvesRelativePathsAndIgnoresCase) {
    const std::string p = path("b/proj.vxp");
    // Only the full path can be loaded, so the load of "proj.vxp" succeeds only if the registry
    // resolves it against the working directory before calling the composer.
    factory.files.insert(p);
    fs::current_path(dir / "b");
    EXPECT_TRUE(reg->loadProject("proj.vxp", false));
    // Activation was not requested, but nothing was active, so the project becomes active. A load
    // reports neither saving nor a clearing "act >" first, unlike a creation.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"loaded " + p, "act >" + p}));
    EXPECT_EQ(rec.notices.back(), "Notice:1:Project loaded.\r\n");
    std::string upper = p;
    // The last 8 characters are exactly "proj.vxp", so only the file name changes case and the
    // folder part stays as it was.
    upper.replace(upper.size() - 8, 8, "PROJ.VXP");
    EXPECT_TRUE(reg->loadProject(upper, true));  // already open: nothing else
    EXPECT_TRUE(rec.take().empty());
    EXPECT_EQ(reg->getProject(upper), reg->getProject(p));

    EXPECT_FALSE(reg->loadProject(path("b/missing.vxp"), true));
    EXPECT_EQ(rec.notices.back(), "Notice:3:Unable to load the requested project.\r\n");
    // The project made for the failed load was deleted and not kept.
    EXPECT_EQ(deleted.size(), 1u);
    factory.noComposer = true;
    factory.files.insert(path("a/x.vxp"));
    EXPECT_FALSE(reg->loadProject(path("a/x.vxp"), true));
}

TEST_F(ProjectRegistryTest, SavingKeepsTheFlagWhenTheWriteFails) {
    const std::string p = path("a/one.vxp");
    ASSERT_TRUE(reg->createProject(p, "app", true, false, false, &params));
    rec.take();
    // Creation has already saved the project once, and that entry would hide whether the next call
    // writes.
    factory.saves.clear();
    // Unchanged and not forced: the line, but no write and nobody told.
    EXPECT_TRUE(reg->saveProject(p, false));
    EXPECT_TRUE(factory.saves.empty());
    EXPECT_TRUE(rec.take().empty());
    EXPECT_EQ(rec.notices.back(), "Notice:1:Saving project '" + p + "'...\r\n");

    XIProject* project = reg->getProject(p);
    project->setModified(true);
    factory.saveWorks = false;
    EXPECT_FALSE(reg->saveProject(p, false));
    // "saving" is told before the write is tried, so a listener may hear it without a "saved" to
    // follow.
    EXPECT_EQ(rec.take(), std::vector<std::string>{"saving"});
    EXPECT_TRUE(project->isModified());  // the exit prompt still warns

    factory.saveWorks = true;
    EXPECT_TRUE(reg->saveProject(p, false));
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"saving", "saved " + p}));
    EXPECT_FALSE(project->isModified());
    // Forcing does not help here: a path that is not open cannot be saved.
    EXPECT_FALSE(reg->saveProject(path("a/none.vxp"), true));
}

TEST_F(ProjectRegistryTest, ReleaseAndActivation) {
    const std::string p1 = path("a/1.vxp"), p2 = path("a/2.vxp"), p3 = path("a/3.vxp");
    // The first project becomes active because nothing else is, and the later ones do not ask to
    // be. Creating 3 before 2 makes the last created differ from the last in sort order, which the
    // release below relies on.
    for (auto& p : {p1, p3, p2}) ASSERT_TRUE(reg->createProject(p, "app", false, false, false, &params));
    EXPECT_EQ(reg->getActiveProjectPath(), p1);
    rec.take();

    std::string upper = p1;
    // These three assignments turn the ending "vxp" into "VXP", so the match has to ignore case.
    upper.back() = 'P';
    upper[upper.size() - 2] = 'X';
    upper[upper.size() - 3] = 'V';
    EXPECT_TRUE(reg->activateProject(upper));  // already active: nobody told
    EXPECT_TRUE(rec.take().empty());
    EXPECT_FALSE(reg->activateProject(path("a/9.vxp")));

    // Releasing the active one activates the one that sorts last.
    reg->releaseProject(p1);
    // The next activation follows the release, so listeners hear the old path in "act" when that
    // project is already gone.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"releasing " + p1, "released " + p1, "act " + p1 + ">" + p3}));
    reg->releaseProject(p2);
    // p3 is the active one, so releasing p2 causes no activation event.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"releasing " + p2, "released " + p2}));
    reg->releaseProject(p3);
    // With no project left to take over, the new path is empty.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"releasing " + p3, "released " + p3, "act " + p3 + ">"}));
    EXPECT_EQ(reg->getActiveProjectPath(), "");
    reg->clearActiveProject();  // told even with nothing active
    EXPECT_EQ(rec.take(), std::vector<std::string>{"act >"});
    EXPECT_EQ(reg->getProject(""), nullptr);

    EXPECT_FALSE(reg->addListener(nullptr));
    EXPECT_TRUE(reg->addListener(&rec));  // once only
    reg->clearActiveProject();
    // The recorder was already added in SetUp. A second entry would have produced two events here.
    EXPECT_EQ(rec.take().size(), 1u);
    // Null is refused on removal as well, whereas the output broker accepts it.
    EXPECT_FALSE(reg->removeListener(nullptr));
    EXPECT_TRUE(reg->removeListener(&rec));
}

TEST_F(ProjectRegistryTest, DestructionClosesOpenAndDropsParkedProjects) {
    Extender ext;
    const std::string p1 = path("a/1.vxp"), p2 = path("a/2.vxp"), p3 = path("a/3.vxp");
    ASSERT_TRUE(reg->createProject(p1, "app", true, false, false, &params));
    ASSERT_TRUE(reg->createProject(p2, "app", false, false, false, &params));
    reg->setCreationExtender(&ext);
    ASSERT_TRUE(reg->createProject(p3, "app", false, false, true, &params));
    rec.take();
    // Runs the destructor while the recorder is still listening. TearDown resets the pointer
    // again, which does nothing once it is empty.
    reg.reset();
    // Open projects are released one by one as in a normal release: p1 hands the activation to p2,
    // and p2 leaves none. The parked p3 does not appear, since it was never announced.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"releasing " + p1, "released " + p1, "act " + p1 + ">" + p2,
                                                    "releasing " + p2, "released " + p2, "act " + p2 + ">"}));
    // The parked project is deleted too, after the open ones.
    EXPECT_EQ(deleted, (std::vector<std::string>{p1, p2, p3}));
}
