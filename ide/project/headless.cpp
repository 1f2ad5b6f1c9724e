// The headless start-up of the project model.
#include "headless.h"

#include "featurelisteners.h"
#include "fileregistry.h"
#include "files.h"
#include "project.h"
#include "projectfactory.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xflashdata.h"
#include "xinstall.h"
#include "xttargetregistry.h"

// Brings the project model up and down without a desktop: it picks the CPU family, points the
// core's registries at the installation's folders, installs the project factory and, if asked,
// follows project activation. Activation selects target and debug tool and refreshes the
// dependencies; releasing the active project clears that selection. The destructor releases
// projects before it withdraws the factory and the feature listeners.
std::string HeadlessIde::detectCpuFamily() {
    static const std::pair<const char*, const char*> kFamilies[] = {{"tirra_tools.ini", "Tirra"},
                                                                    {"draxi_tools.ini", "Draxi"},
                                                                    {"morva_tools.ini", "Morva"},
                                                                    {"pella_tools.ini", "Pella"}};
    const std::string folder = installFolder(XFOLDER_CONFIG);
    // The first tools file found wins: with both the Tirra and the Draxi file present, the answer
    // is Tirra.
    for (const auto& [file, family] : kFamilies)
        if (!velmora::platform::findInstallFile(folder, file).empty()) return family;
    return "Draxi";
}

HeadlessIde::HeadlessIde(bool followActiveProject) : m_following(followActiveProject) {
    XCoreConfig::setDirectory(XCONFIG_DIRECTORY, installFolder(XFOLDER_CONFIG));
    XCoreConfig::setDirectory(XPROGRAMS_DIRECTORY, installFolder(XFOLDER_BIN));
    m_config = XCoreConfig::acquire();
    m_config->getCpuRegistry()->addSearchPath(installFolder(XFOLDER_CONFIG_TOO), std::string(), true);
    m_config->getTargetRegistry()->addSearchPath(installFolder(XFOLDER_TARGETS), std::string(), true, true);
    m_config->getDebugToolRegistry()->addSearchPath(installFolder(XFOLDER_DEBUG_TOOLS), true, true);
    m_config->getCpuRegistry()->setCurrentFamilyGroup(detectCpuFamily());
    m_factory = std::make_unique<ProjectFactory>();
    // The core reference acquired here is kept until the destructor releases it.
    m_config->getFlashData()->addExtension(Core::acquire()->getFlashDataExtension());
    m_config->getProjectRegistry()->setProjectFactory(m_factory.get());
    // The peripheral library's and the kernel's listeners come right after
    // the factory, so they are told of an activation before this object.
    acquireFeatureListeners();
    if (m_following) m_config->getProjectRegistry()->addListener(this);
}

HeadlessIde::~HeadlessIde() {
    XProjectRegistry* projects = m_config->getProjectRegistry();
    // Taken off before the projects are released, so projectReleasing does not reach an object
    // under destruction.
    projects->removeListener(this);
    while (!projects->getActiveProjectPath().empty()) projects->releaseProject(projects->getActiveProjectPath());
    // The registry holds a plain pointer to the factory, so it is cleared before m_factory is
    // destroyed below.
    projects->setProjectFactory(nullptr);
    releaseFeatureListeners();
    Core* core = Core::acquire();
    m_config->getFlashData()->removeExtension(core->getFlashDataExtension());
    // Two releases: one for the acquire just above, one for the reference the constructor kept.
    Core::release();
    Core::release();
    m_factory.reset();
    XCoreConfig::release();
}

void HeadlessIde::projectActivated(const std::string&, const std::string& newPath) {
    if (newPath.empty()) return;
    auto* project = dynamic_cast<Project*>(m_config->getProjectRegistry()->getProject(newPath));
    if (!project) return;
    // The project's folder joins the target folders before the selection, so that a target stored
    // there can be found.
    m_config->getTargetRegistry()->addSearchPath(project->getDirectory(true), std::string(), true, false);
    project->selectTargetAndDebugTool();
    project->getFileRegistry()->updateDependencies(true);
}

void HeadlessIde::projectReleasing(const std::string& path) {
    if (path != m_config->getProjectRegistry()->getActiveProjectPath()) return;
    // Target and tool are deselected while the project's folder is still a target folder; the
    // folder is withdrawn after that.
    m_config->getTargetRegistry()->setCurrentTarget(std::string());
    m_config->getDebugToolRegistry()->setCurrentTool(std::string());
    if (auto* project = dynamic_cast<Project*>(m_config->getProjectRegistry()->getProject(path)))
        m_config->getTargetRegistry()->removeSearchPath(project->getDirectory(true));
}
