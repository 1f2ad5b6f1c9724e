// The project model's access to the core configuration's services.
#include "projectservices.h"

#include "xcpuregistry.h"
#include "xoutputbroker.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"

namespace projectservices {

// Gives the project model short calls into the core's output, prompts, application states and CPU
// registry. Each call takes its reference on entry and gives it up before returning, so callers
// hold nothing between calls.
void post(const std::string& category, const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine(category, text, kind);
}

bool commandsRunning() {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    const bool active = states->isStateActive("commands running");
    XuSingleton<XStateRegistry>::release();
    return active;
}

void showMessage(const std::string& text, int kind) {
    CoreRef core;
    core->getPromptRouter()->showMessage(text, kind);
}

int ask(const std::string& text, int kind, int presetAnswer) {
    CoreRef core;
    // The router gets the address of this copy, so the preset is returned if no other answer is
    // written.
    int answer = presetAnswer;
    core->getPromptRouter()->askQuestion(text, kind, &answer, false);
    return answer;
}

int familyNumber() {
    CoreRef core;
    return core->getCpuRegistry()->getFamilyNumber();
}

}  // namespace projectservices
