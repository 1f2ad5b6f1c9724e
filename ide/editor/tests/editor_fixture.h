// Shared set-up of the editor's presenter tests: a frame and an application
// that record what the editor asks of them, a prompt handler that answers
// from a script, and a source window (document, view, fake control) wired
// as the wx layer wires the real one.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "editorframe.h"
#include "editorlangconfig.h"
#include "fakeedithost.h"
#include "findstate.h"
#include "idedoc.h"
#include "ideview.h"
#include "xcoreconfig.h"
#include "xinstall.h"
#include "xpromptrouter.h"
#include "xustring.h"

namespace edtest {

class RecordingFrame : public IEditorFrame {
public:
    void setStatusMessage(const std::string& t, bool) override { statuses.push_back(t); }
    void setLineCol(int column, int line) override { position = XuString::format("Ln %d, Col %d", line, column); }
    void resetLineCol() override { position = "Ln 1, Col 1"; }
    void updateAllViews(int, void*, bool) override {}
    void openSourceLocation(const std::string& path, bool) override { locations.push_back(path); }
    void updateTitle() override { ++titleUpdates; }
    void saveModifiedSources() override {}
    void addFindText(const std::string&) override {}
    void addClipboardText(const std::string&) override {}
    void trackDocumentFile(const std::string& p) override { tracked.push_back(p); }
    void touchDocumentFile(const std::string& p) override { touched.push_back(p); }
    void untrackDocumentFile(const std::string& p) override { untracked.push_back(p); }
    bool isTavikUsedByProject() override { return false; }
    bool canUseBreakpoints() override { return false; }
    int messageBox(const std::string& text, int style) override {
        boxes.push_back(text);
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return IEditorFrame::messageBox(text, style);
    }
    bool promptSaveFileName(std::string& path, const std::string& title) override {
        saveDialogs.push_back(title + "|" + path);
        if (saveAnswers.empty()) return false;
        path = saveAnswers.front();
        saveAnswers.pop_front();
        return true;
    }
    void addRecentFile(const std::string& p) override { recent.push_back(p); }
    void activateIncrementalSearch() override { ++incrementalSearches; }

    std::vector<std::string> statuses, locations, tracked, touched, untracked, boxes, saveDialogs, recent;
    std::deque<int> answers;
    std::deque<std::string> saveAnswers;
    std::string position;
    int titleUpdates = 0;
    int incrementalSearches = 0;
};

class TestApplication : public IEditorApplication {
public:
    std::string getEditorSection(const std::string& extension) const override {
        const std::string e = XuString::lowerCopy(extension);
        for (const char* c : {".c", ".cc", ".cpp", ".cxx", ".h", ".inl"})
            if (e == c) return EditorLangConfig::SECTION_C;
        for (const char* a : {".asm", ".s", ".src", ".inc"})
            if (e == a) return EditorLangConfig::SECTION_ASM;
        return EditorLangConfig::SECTION_DEFAULT;
    }
    bool openDocumentFile(const std::string& path) override {
        opened.push_back(path);
        return false;
    }
    std::vector<std::string> opened;
};

// Takes the model's messages and questions; questions answered from a script.
class ScriptedPrompts : public XPromptQuietHandler {
public:
    bool showMessage(const std::string& text, int kind) override {
        messages.push_back(text);
        kinds.push_back(kind);
        return true;
    }
    bool askQuestion(const std::string& text, int, int* answer, bool) override {
        questions.push_back(text);
        if (!answers.empty()) {
            *answer = answers.front();
            answers.pop_front();
        }
        return true;
    }
    std::vector<std::string> messages, questions;
    std::vector<int> kinds;
    std::deque<int> answers;
};

// One source window as the wx layer makes it.
class SourceWindow : public IEditorViewWindow, public IEditorDocSite {
public:
    SourceWindow() {
        doc = new IDEDoc;
        doc->setSite(this);
        view = std::make_unique<IDEView>();
        host.setNotify([this](const EditHostNotification& n) {
            if (view) view->onNotify(n);
        });
    }
    ~SourceWindow() override {
        view.reset();
        delete doc;
    }
    // The framework's creation of a window for a file: the view's window,
    // the document's open, the initial update; false when the open fails.
    bool open(const std::string& path) {
        if (!view->onCreate(this)) return false;
        doc->addView(view.get());
        if (!doc->onOpenDocument(path)) return false;
        doc->setPathName(path);
        view->onInitialUpdate();
        return true;
    }
    bool makeNew() {
        if (!view->onCreate(this)) return false;
        doc->addView(view.get());
        if (!doc->onNewDocument()) return false;
        view->onInitialUpdate();
        return true;
    }
    IEditHostEndpoint* createControl() override { return &host; }
    void setFrameTitle(const std::string& t) override { title = t; }
    bool isActiveView() override { return true; }
    void activateFrame() override {}
    void closeFrames() override {
        ++frameCloses;
        doc->onCloseDocument();
    }
    void destroy() override { destroyed = true; }

    FakeEditHost host;
    IDEDoc* doc;
    std::unique_ptr<IDEView> view;
    std::string title;
    int frameCloses = 0;
    bool destroyed = false;
};

// The editor's services installed for a test: frame, application, prompts,
// the installation's language files.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        setEditorFrame(&frame);
        setEditorApplication(&app);
        core = std::make_unique<CoreRef>();
        (*core)->getPromptRouter()->addHandler(&prompts);
        config = EditorLangConfig::acquire();
        config->languages.clear();
        const std::string folder = installFolder(XFOLDER_CONFIG);
        config->addLanguage(EditorLangConfig::SECTION_C, folder + "C.ini", "C");
        config->addLanguage(EditorLangConfig::SECTION_ASM, folder + "ASM.ini", "Assembly");
        config->addLanguage(EditorLangConfig::SECTION_DEFAULT, folder + "Default.ini", "Default");
        config->loadAll();
        FindState::instance().reset();
    }
    void TearDown() override {
        config->languages.clear();
        EditorLangConfig::release();
        (*core)->getPromptRouter()->removeHandler(&prompts);
        core.reset();
        setEditorApplication(nullptr);
        setEditorFrame(nullptr);
    }
    // Held for the test, as the application holds the core configuration.
    std::unique_ptr<CoreRef> core;
    RecordingFrame frame;
    TestApplication app;
    ScriptedPrompts prompts;
    EditorLangConfig* config = nullptr;
    coretest::FileDir dir;
};

}  // namespace edtest
