// Shared pieces of the command language's tests: the core configuration
// held for the whole test program, a listener that keeps what the output
// broker receives, and a table of CommandOperations whose entries record
// their calls as text.
#pragma once
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "cmdinterpreter.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"

namespace cmdlangtest {

struct Posted {
    std::string category;
    std::string text;  // without its line ends
    int kind;
};

class BrokerRecorder : public XIOutputBrokerListener {
public:
    bool messagePosted(const std::string& category, const XOutputMessage& m) override {
        std::string text = m.text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::lock_guard<std::mutex> lock(mutex);
        posted.push_back({category, text, m.kind});
        return true;
    }
    void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}

    // The texts posted to one category, in order.
    std::vector<std::string> texts(const std::string& category = "Command") {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        for (const Posted& p : posted)
            if (p.category == category) out.push_back(p.text);
        return out;
    }
    std::vector<Posted> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return posted;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        posted.clear();
    }

    std::mutex mutex;
    std::vector<Posted> posted;
};

// Recorders for every entry of the table. The evaluator computes C's
// integer operators on integer constants (wrapping at 32 bits) so that
// expressions such as -1 or 1 ? 2 : 3 reach the forms as numbers; an
// identifier becomes a symbol record carrying its name.
class Recorder {
public:
    CommandOperations operations();
    std::vector<std::string> calls;
    bool sessionActive = true;
    // Names lookupIdentifier refuses ("not defined"), ending the line.
    std::vector<std::string> undefined;

    static std::string describe(const CmdOperand& o);
    static std::string describe(const CmdValue& v);
};

// A test with its own interpreter, the recorders installed and the broker's
// lines kept.
class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a line; returns the result text.
    std::string run(const std::string& line) { return interp.interpretCommand(line.c_str()); }
    std::vector<std::string> command() { return broker.texts("Command"); }
    std::vector<std::string> notice() { return broker.texts("Notice"); }

    CommandInterpreter interp;
    Recorder recorder;
    BrokerRecorder broker;
};

}  // namespace cmdlangtest
