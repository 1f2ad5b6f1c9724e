// The wizard's target and debug-tool page over the Debugger page's
// presenter, which it gives the project's CPU instead of a settings dialog.
#include "wizardtargetpage.h"

#include <memory>

#include "configuration.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xttargetregistry.h"

WizardPageTargetDebugger::WizardPageTargetDebugger() : WizardPageBase(IDD_WIZARD_TARGET_DEBUGGER) {
    page.buttonsUpdated = [this] { updateNavigation(); };
}

bool WizardPageTargetDebugger::load(Project* project, Configuration* configuration) {
    if (project) {
        page.cpuOverride = project->getCpu();
        CoreRef core;
        core->getTargetRegistry()->addSearchPath(project->getDirectory(true), "", true, false);
    }
    page.loadOptions(configuration);
    return true;
}

void WizardPageTargetDebugger::onInitDialog() {
    CoreRef core;
    if (page.cpuOverride.empty() || !core->getCpuRegistry()->getCpu(page.cpuOverride)) return;
    page.ready = false;
    page.fillTargetList();
    page.fillDebugToolCombo();
    page.ready = true;
    page.updateButtons();
    page.refreshView();
    initialised = true;
}

void WizardPageTargetDebugger::updateNavigation() {
    enableNavigation(!page.projectTargetName.empty() && !page.debugToolName.empty());
}

bool WizardPageTargetDebugger::canLeave() { return page.validate(); }

bool WizardPageTargetDebugger::store(Project* project, Configuration* configuration) {
    if (!configuration) return true;
    page.storeOptions(configuration);
    noteChangedOption("Debugger", "target");
    noteChangedOption("Debugger", "debugtool");
    if (project) {
        CoreRef core;
        core->getTargetRegistry()->removeSearchPath(project->getDirectory(true));
    }
    return true;
}

void registerWizardTargetPage() {
    setTargetDebuggerPageMaker([] { return std::make_unique<WizardPageTargetDebugger>(); });
}
