// The presenters' toolkit on wxWidgets: message boxes, the common dialogs,
// the progress window, the wait cursor, the message pump and the hand-over
// of work to the user-interface thread (CallAfter).
#pragma once
#include <thread>

#include "uitoolkit.h"

class wxWindow;

class WxToolkit : public UiToolkit {
public:
    WxToolkit();
    int messageBox(const std::string& text, int style) override;
    bool runFileDialog(FileDialog& dialog) override;
    bool runBrowseDialog(BrowseDialog& dialog) override;
    bool runDirSelectDlg(DirSelectDlg& dialog) override;
    void runHtmDlg(HtmDlg& dialog) override;
    std::unique_ptr<IProgressView> createProgressView(ProgressDlg& dialog) override;
    void beginWaitCursor() override;
    void endWaitCursor() override;
    int pumpMessages(int count) override;
    void callAfter(std::function<void()> work) override;
    bool isUiThread() const override;
    void sleepMs(int milliseconds) override;

    // The window dialogs open over (the main frame once it is there).
    static wxWindow* topWindow();

private:
    std::thread::id m_uiThread;
    int m_waits = 0;
};

// The caption of the IDE's message boxes.
extern const char* const kMessageBoxCaption;
