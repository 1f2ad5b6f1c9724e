// Shared set-up of the settings tests: an installation of the test's own,
// the headless IDE, a "Standard" VexaP53 project blinky with a main.c, and
// a prompt handler that records messages and answers questions.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "composer.h"
#include "configuration.h"
#include "fileregistry.h"
#include "headless.h"
#include "option.h"
#include "project.h"
#include "toolsettings.h"
#include "ui_fixture.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"

namespace settingstest {

namespace fs = std::filesystem;

class RecordingHandler : public XPromptQuietHandler {
public:
    bool showMessage(const std::string& text, int kind) override {
        messages.push_back(text);
        kinds.push_back(kind);
        return true;
    }
    bool askQuestion(const std::string& text, int, int* answer, bool) override {
        questions.push_back(text);
        if (answer) *answer = questionAnswer;
        return true;
    }
    bool beginProgress(int, int low, int high, const std::string&, const std::string& text, bool, bool) override {
        progressLow = low;
        progressHigh = high;
        progressText = text;
        return true;
    }
    bool setProgressPos(int, int position, const std::string&) override {
        positions.push_back(position);
        return true;
    }
    bool endProgress(int) override { return true; }
    std::vector<std::string> messages, questions;
    std::vector<int> kinds, positions;
    int questionAnswer = XPROMPT_ANSWER_NO;
    int progressLow = -1, progressHigh = -1;
    std::string progressText;
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Targets and debug tools of the test's own: OK saves changed ones.
        install.ownTargetsAndTools();
        ide = std::make_unique<HeadlessIde>(true);
        ide->config()->getPromptRouter()->addHandler(&prompts);
        folder = fs::path(install.dir.path()) / "work" / "blinky";
        fs::create_directories(folder);
        std::ofstream(folder / "main.c") << "int main(void) { return 0; }\n";
    }
    void TearDown() override {
        ide->config()->getPromptRouter()->removeHandler(&prompts);
        ide.reset();
    }
    // A project of the type, made active, with main.c when withFile.
    // Each case of a table gets a folder of its own (sub).
    Project* create(const std::string& type = "Standard", bool withFile = true, const std::string& sub = "") {
        ProjectParams params("Executable", type);
        XProjectRegistry* projects = ide->config()->getProjectRegistry();
        const fs::path where = sub.empty() ? folder : folder / sub;
        fs::create_directories(where);
        const std::string path = (where / "blinky.velmoraproj").string();
        if (!projects->createProject(path, "VexaP53", true, true, false, &params)) return nullptr;
        Project* p = project();
        if (p && withFile) {
            if (!fs::exists(where / "main.c")) fs::copy_file(folder / "main.c", where / "main.c");
            File f((where / "main.c").string());
            p->getFileRegistry()->addFile(f, true);
        }
        return p;
    }
    Project* project() {
        XProjectRegistry* projects = ide->config()->getProjectRegistry();
        return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    }
    // Adds (or sets) an option of a tool in a configuration.
    static void put(Configuration* c, const std::string& tool, const std::string& key, const std::string& value,
                    int type = OPTION_STRING, int action = CHANGE_COMPILE) {
        if (c->hasOption(tool, key)) {
            c->setOption(tool, key, value);
            return;
        }
        Tool* t = c->getToolList()->find(tool);
        ASSERT_NE(t, nullptr) << tool;
        Option o(key, "", type, action);
        o.setValue(value);
        t->getOptions()->add(o);
    }
    static void drop(Configuration* c, const std::string& tool, const std::string& key) {
        Tool* t = c->getToolList()->find(tool);
        if (!t) return;
        OptionList kept;
        for (const auto& o : t->getOptions()->options())
            if (o->getName() != key) kept.add(*o);
        *t->getOptions() = kept;
    }

    uitest::Installation install;
    uitest::ToolkitScope ui;
    std::unique_ptr<HeadlessIde> ide;
    RecordingHandler prompts;
    fs::path folder;
};

}  // namespace settingstest
