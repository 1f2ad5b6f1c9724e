// Shared set-up of the project tests: the build tree's installation with its
// core configuration, the Draxi family current, a project factory handed to
// the project registry, a folder of the test's own, and a record of what
// the output broker and the prompt router were told.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "composer.h"
#include "core_test_util.h"
#include "headless.h"
#include "project.h"
#include "projectfactory.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xttargetregistry.h"
#include "xupath.h"

namespace projecttest {

// Takes every message and question; questions get the answer set for them
// (the caller's preset answer when none is set).
struct Prompts : XPromptQuietHandler {
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<std::string> filePrompts;
    int answer = -1;
    std::string folderAnswer;  // taken by the text prompt when not empty
    bool showMessage(const std::string& text, int) override {
        messages.push_back(text);
        return true;
    }
    bool askQuestion(const std::string& text, int, int* a, bool) override {
        questions.push_back(text);
        if (answer >= 0) *a = answer;
        return true;
    }
    bool promptText(const std::string&, std::string& text, bool& canceled) override {
        if (folderAnswer.empty()) return false;
        text = folderAnswer;
        canceled = false;
        return true;
    }
    bool promptFileName(const std::string& title, bool, bool, const XPromptFileFilters&, std::string&,
                        bool& canceled) override {
        filePrompts.push_back(title);
        canceled = true;
        return true;
    }
};

struct Lines : XIOutputBrokerListener {
    std::vector<std::pair<std::string, std::string>> posted;  // category, text without the line end
    bool messagePosted(const std::string& category, const XOutputMessage& m) override {
        std::string text = m.text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        posted.emplace_back(category, text);
        return true;
    }
    void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}
    bool saw(const std::string& text) const {
        for (const auto& [c, t] : posted)
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
};

class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VELMORA_CONFIG_HOME", (dir / "user").c_str(), 1);
        XuPath::changeDirectory(dir.path());
        ide = std::make_unique<HeadlessIde>();
        config = ide->config();
        config->getOutputBroker()->addListener(&lines);
        config->getPromptRouter()->addHandler(&prompts);
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& [category, text] : lines.posted) std::cerr << category << ": " << text << "\n";
        config->getOutputBroker()->removeListener(&lines);
        config->getPromptRouter()->removeHandler(&prompts);
        ide.reset();
        XuPath::changeDirectory(VELMORA_BUILD_DIR);
    }

    // A project made by the registry from the shipped templates.
    Project* create(const std::string& name, const std::string& templateType, const std::string& buildType,
                    const std::string& cpu) {
        ProjectParams params(buildType, templateType);
        XProjectRegistry* projects = config->getProjectRegistry();
        if (!projects->createProject(dir / name, cpu, true, true, false, &params)) return nullptr;
        return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    }
    Project* load(const std::string& path) {
        XProjectRegistry* projects = config->getProjectRegistry();
        if (!projects->loadProject(path, true)) return nullptr;
        return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    }

    coretest::FileDir dir;
    std::unique_ptr<HeadlessIde> ide;
    XCoreConfig* config = nullptr;
    Lines lines;
    Prompts prompts;
};

}  // namespace projecttest
