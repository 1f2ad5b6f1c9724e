// The editor's main frame as the option pages and dialogs talk to it: it
// keeps the hints they send for the views and does nothing else, so a test
// reads what a change told the views and needs no frame of the program.
#pragma once
#include <string>
#include <vector>

#include "editorframe.h"

namespace uitest {

class HintFrame : public IEditorFrame {
public:
    void setStatusMessage(const std::string&, bool) override {}
    void setLineCol(int, int) override {}
    void resetLineCol() override {}
    void updateAllViews(int hint, void*, bool) override { hints.push_back(hint); }
    void openSourceLocation(const std::string&, bool) override {}
    void updateTitle() override {}
    void saveModifiedSources() override {}
    void addFindText(const std::string&) override {}
    void addClipboardText(const std::string&) override {}
    void trackDocumentFile(const std::string&) override {}
    void touchDocumentFile(const std::string&) override {}
    void untrackDocumentFile(const std::string&) override {}
    bool isTavikUsedByProject() override { return false; }
    bool canUseBreakpoints() override { return false; }
    std::vector<int> hints;
};

}  // namespace uitest
