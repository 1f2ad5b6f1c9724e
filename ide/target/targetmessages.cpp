// Messages and questions of target communication.
#include "targetmessages.h"

#include <mutex>

#include "coreref.h"
#include "xoutputbroker.h"
#include "xpromptrouter.h"

namespace velmora::target {

const char* const kTargetCategory = "Target Communication";

namespace {

struct StatusText {
    std::mutex guard;
    std::string text;
};

StatusText& statusText() {
    static StatusText s;
    return s;
}

}  // namespace

bool postTargetMessage(const std::string& text, int severity) {
    try {
        CoreRef core;
        core->getOutputBroker()->postLine(kTargetCategory, text, severity);
        return true;
    } catch (...) {
        return false;
    }
}

bool promptTarget(const std::string& text, int kind, int& answer) {
    try {
        CoreRef core;
        return core->getPromptRouter()->askQuestion(text, kind, &answer, false);
    } catch (...) {
        return false;
    }
}

void openStatusCallback(const char* text) {
    if (text == nullptr) return;
    std::string copy;
    {
        std::lock_guard<std::mutex> lock(statusText().guard);
        statusText().text = text;
        copy = statusText().text;
    }
    postTargetMessage(copy, 3);
}

std::string lastStatusText() {
    std::lock_guard<std::mutex> lock(statusText().guard);
    return statusText().text;
}

std::string takeLastStatusText() {
    std::lock_guard<std::mutex> lock(statusText().guard);
    std::string text;
    text.swap(statusText().text);
    return text;
}

}  // namespace velmora::target
