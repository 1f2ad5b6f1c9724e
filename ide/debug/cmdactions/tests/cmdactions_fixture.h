// Shared set-up of the command actions' tests: the debugger tests'
// installation and headless IDE, an interpreter of the test's own with the
// command actions in its table, and lines run in either output mode.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdactions.h"
#include "cmdinterpreter.h"
#include "debug_fixture.h"

namespace cmdactionstest {

class CommandTest : public debugtest::DebugTest {
protected:
    void SetUp() override {
        DebugTest::SetUp();
        clearBasicTypeSizes();
        CommandOperations operations;
        velmora::cmdactions::addExpressionOperations(operations);
        interp.setOperations(operations);
        // The process's interpreter too: the debugger's print command runs
        // there.
        installCommandActions(operations);
    }
    void TearDown() override {
        installCommandActions(CommandOperations());
        DebugTest::TearDown();
    }

    // The captured text of a line (the data tips' and watches' way).
    std::string captured(const std::string& line) {
        interp.setCommandOutputToWindow(false);
        interp.clearResultText();
        const std::string text = interp.interpretCommand(line.c_str());
        interp.setCommandOutputToWindow(true);
        return text;
    }
    // What a line posts to the Command page.
    std::vector<std::string> window(const std::string& line) {
        broker.clear();
        interp.setCommandOutputToWindow(true);
        interp.interpretCommand(line.c_str());
        return broker.texts("Command");
    }

    CommandInterpreter interp;
};

}  // namespace cmdactionstest
