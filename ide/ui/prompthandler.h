// MainFramePromptRouterHandler: the main frame's handler of the prompt
// router, which turns what model code asks of the user into message boxes,
// the common dialogs and the progress dialog. While command scripts run
// (the state "commands running") it keeps the IDE non-interactive: messages
// go to the "Command" output page and questions that are not forced keep
// the caller's preset answer. Every request is declined while the debugger
// ends a debug session.
#pragma once
#include <memory>

#include "xpromptrouter.h"

class ProgressDlg;

class MainFramePromptRouterHandler final : public XIPromptRouterHandler {
public:
    MainFramePromptRouterHandler();
    ~MainFramePromptRouterHandler();

    bool showMessage(const std::string& text, int kind) override;
    bool askQuestion(const std::string& text, int kind, int* answer, bool force) override;
    bool promptText(const std::string& prompt, std::string& text, bool& canceled) override;
    bool promptFileName(const std::string& title, bool mustExist, bool save, const XPromptFileFilters& filters,
                        std::string& path, bool& canceled) override;
    bool beginProgress(int id, int low, int high, const std::string& title, const std::string& text, bool cancelable,
                       bool flag) override;
    bool setProgressStep(int id, int step) override;
    bool stepProgress(int id, const std::string& text) override;
    bool setProgressPos(int id, int position, const std::string& text) override;
    bool setProgressText(int id, const std::string& text) override;
    bool isProgressCanceled(int id, bool& canceled) override;
    bool resetProgressCancel(int id) override;
    bool endProgress(int id) override;

    ProgressDlg* progressDialog() const { return m_progressDialog.get(); }

    // The filter text of a file prompt: "name\0patterns\0" per entry with a
    // name and patterns, else "All Files (*.*)\0*.*;*\0".
    static std::string filterText(const XPromptFileFilters& filters);

private:
    std::unique_ptr<ProgressDlg> m_progressDialog;
};

// isCommandsRunning() (true while "commands running" is active) comes from the command language.
#include "cmdoutput.h"
