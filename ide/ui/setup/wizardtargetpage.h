// The new-project wizard's "Target and Debug Tool Selection" page: the
// Debugger page's target list and tool choice for the project's CPU, with
// the wizard's navigation off until a target is ticked and a tool chosen.
#pragma once
#include <string>

#include "debuggerpage.h"
#include "newprojectwizard.h"

enum : int { IDD_WIZARD_TARGET_DEBUGGER = 454 };

class WizardPageTargetDebugger : public WizardPageBase {
public:
    WizardPageTargetDebugger();
    bool load(Project* project, Configuration* configuration) override;
    bool store(Project* project, Configuration* configuration) override;
    std::string getHelpPage() const override { return "wizard_targetdebugger.html"; }
    bool canLeave() override;
    void onInitDialog() override;

    // Back, Next and Finish on exactly when a target and a tool are chosen.
    void updateNavigation();

    // The controls and their handlers (shared with the Debugger page).
    DebuggerPage page;
    bool initialised = false;
};

// Adds the page to the new-project wizard.
void registerWizardTargetPage();
