// Shared set-up of the build tests: an installation of the test's own (the
// build tree's data and tools, and a make of the test's choosing when it
// needs one), the headless IDE over it, and a project folder whose name
// holds a blank.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "buildnames.h"
#include "buildrun.h"
#include "composer.h"
#include "core_test_util.h"
#include "fileregistry.h"
#include "headless.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xstateregistry.h"
#include "xupath.h"

namespace buildtest {

namespace fs = std::filesystem;

// Every line the broker receives, by category; safe against the build's
// threads.
struct BuildLines : XIOutputBrokerListener {
    bool messagePosted(const std::string& category, const XOutputMessage& m) override {
        std::lock_guard<std::mutex> lock(mutex);
        (category == "Build" ? build : other) += m.text;
        return true;
    }
    void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}
    std::string buildText() {
        std::lock_guard<std::mutex> lock(mutex);
        return build;
    }
    std::string otherText() {
        std::lock_guard<std::mutex> lock(mutex);
        return other;
    }
    std::mutex mutex;
    std::string build, other;
};

class BuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path source = VELMORA_BUILD_DIR;
        install = fs::path(dir.path()) / "install";
        fs::create_directories(install / "bin");
        // The data folders are only read: links keep the set-up quick.
        for (const char* sub : {"config", "targets", "debugTools", "include", "lib"})
            if (fs::exists(source / sub)) fs::create_directory_symlink(source / sub, install / sub);
        for (const char* tool : {"vexaasm", "vexalink", "vexalib", "webembed"})
            if (fs::exists(source / "bin" / tool)) fs::create_symlink(source / "bin" / tool, install / "bin" / tool);
        home = std::getenv("VELMORA_HOME");
        ::setenv("VELMORA_HOME", install.c_str(), 1);
        ::setenv("VELMORA_CONFIG_HOME", (dir / "user").c_str(), 1);
        project = fs::path(dir.path()) / "work dir";
        fs::create_directories(project);
        ide = std::make_unique<HeadlessIde>();
        ide->config()->getOutputBroker()->addListener(&lines);
    }
    void TearDown() override {
        waitForBuilds(20000);
        if (HasFailure()) std::cerr << lines.buildText() << lines.otherText();
        ide->config()->getOutputBroker()->removeListener(&lines);
        ide.reset();
        ::setenv("VELMORA_HOME", home.c_str(), 1);
        XuPath::changeDirectory(VELMORA_BUILD_DIR);
    }

    // A program of the test's own in the installation's bin folder.
    void fakeTool(const std::string& name, const std::string& script) {
        const fs::path program = install / "bin" / name;
        fs::remove(program);
        std::ofstream(program) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(program, fs::perms::owner_all);
    }
    void fakeMake(const std::string& script) { fakeTool("make", script); }
    static bool building() {
        XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
        const bool on = states->isStateActive("building");
        XuSingleton<XStateRegistry>::release();
        return on;
    }
    std::string write(const std::string& name, const std::string& text) {
        return coretest::writeFile((project / name).string(), text);
    }
    // A new project of the templates in the project folder, active.
    Project* create(const std::string& name, const std::string& templateType, const std::string& buildType,
                    const std::string& cpu) {
        ProjectParams params(buildType, templateType);
        XProjectRegistry* projects = ide->config()->getProjectRegistry();
        if (!projects->createProject((project / name).string(), cpu, true, true, false, &params)) return nullptr;
        return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    }
    void addMember(Project* p, const std::string& name) {
        File f((project / name).string());
        p->getFileRegistry()->addFile(f, true);
    }
    std::string read(const std::string& relative) { return coretest::readFile((project / relative).string()); }
    // The files a build of the project at path makes, at least one.
    void buildOutputs(const std::string& path, std::vector<std::string>& outputs) {
        std::string out, work, command;
        bool generate = true;
        ASSERT_TRUE(getBuildOutputFileName(path, out, outputs, work, command, generate, ""));
        ASSERT_FALSE(outputs.empty());
    }

    coretest::FileDir dir;
    fs::path install, project;
    std::string home;
    std::unique_ptr<HeadlessIde> ide;
    BuildLines lines;
};

}  // namespace buildtest
