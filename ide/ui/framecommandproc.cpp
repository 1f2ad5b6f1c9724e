// The main frame's Command Processor: the line typed into the command box
// (with its history list), the Stop button, command script files (named on
// the command line with "@" or imported as an exported project) and the
// command lines the debugger's listener hands over. The lines run through
// the command runner, whose answers appear on the Command page.
#include <thread>

#include "cmdinterpreter.h"
#include "cmdrunner.h"
#include "framemenus.h"
#include "mainframe.h"
#include "outputbar.h"
#include "uiseams.h"
#include "xcoreconfig.h"
#include "xinstall.h"
#include "xoutputbroker.h"
#include "xstateregistry.h"
#include "xupath.h"
#include "xustring.h"

CmdRunner* MainFrame::getCmdRunner() {
    if (!m_cmdRunner) m_cmdRunner = std::make_unique<CmdRunner>();
    return m_cmdRunner.get();
}

void MainFrame::runCommand() {
    ICommandComboView* combo = m_view ? m_view->commandCombo() : nullptr;
    if (!combo) return;
    const std::string text = combo->text();
    if (text.empty()) {
        CoreRef core;
        core->getOutputBroker()->postLine("Command", "No command was entered.  Please enter a command to run.", 1);
    } else {
        // The entry that begins with the text (any letter case) goes: the
        // search starts after the first entry and wraps round to it.
        const int n = combo->count();
        for (int step = 1; step <= n; ++step) {
            const int index = step % n;
            const std::string entry = combo->entry(index);
            if (entry.size() >= text.size() && XuString::equalsNoCase(entry.substr(0, text.size()), text)) {
                combo->remove(index);
                break;
            }
        }
        combo->insert(0, text);
        const int limit = getCmdRunner()->getHistoryLimit();
        while (combo->count() > limit && combo->count() > 0) combo->remove(combo->count() - 1);
        if (m_outputBar) m_outputBar->activatePane(PANE_COMMAND, false);
        getCmdRunner()->run(text);
        std::this_thread::yield();
    }
    if (!frameDestroyed && m_view && (combo = m_view->commandCombo()) && combo->exists()) combo->focus();
}

void MainFrame::stopCommand() {
    getCmdRunner()->stop();
    std::this_thread::yield();
}

void MainFrame::fillCommandCombo() {
    ICommandComboView* combo = m_view ? m_view->commandCombo() : nullptr;
    if (!combo || frameDestroyed) return;
    const std::string typed = combo->text();
    combo->clear();
    const std::deque<std::string> history = getCmdRunner()->getHistory();
    int index = 0;
    for (const std::string& line : history) combo->insert(index++, line);
    // Refilling the list leaves what the user is typing alone.
    combo->setText(typed);
}

void MainFrame::postRunCommandFile(const std::string& path) { post(FrameMessage{FM_RUN_COMMAND_FILE, 0, path}); }

void MainFrame::onRunCommandFile(const std::string& path) {
    // A test's own runner takes the file.
    if (ICommandRunner* runner = commandRunner()) {
        runner->runCommandFile(path);
        return;
    }
    CoreRef core;
    XOutputBroker* broker = core->getOutputBroker();
    // The path goes into the batch command between double quotes, which the
    // command language cannot escape: a quote or a line end in it would end
    // the name and run the rest as commands.
    if (path.find_first_of("\"\r\n") != std::string::npos) {
        broker->postLine("Command", "Unable to run command file [" + path + "] - the name holds a quote or a line end",
                         3);
        return;
    }
    std::string prefix;
    if (!XuFile::exists(path)) {
        prefix = installFolder(XFOLDER_BIN);
        if (!XuFile::exists(prefix + path)) {
            broker->postLine("Command", "Unable to run command file [" + path + "] - file not found", 3);
            return;
        }
    }
    if (m_outputBar) m_outputBar->activatePane(PANE_COMMAND, false);
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    XStateGuard commands = states->enterState("commands running");
    XuSingleton<XStateRegistry>::release();
    getCmdRunner()->run("batch \"" + prefix + path + "\"");
}

void MainFrame::onRunCommandText(const std::string& text) {
    if (ICommandRunner* runner = commandRunner()) {
        runner->runCommandText(text);
        return;
    }
    runCommandFromUi(text.c_str());
}
