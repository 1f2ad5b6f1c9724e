// HeadlessIde: the part of the IDE's start-up that the project model needs
// when it runs without the desktop (developer tools, scripts and tests):
// the core configuration with the installation's description folders, the
// CPU family chosen by the family tools file present, the IDE's settings
// object with the project's flash settings registered, the project factory
// handed to the project registry, and the peripheral library's and the
// kernel's listeners (released again before the configuration goes).
//
// While it lives, a project that becomes active gets what the main frame
// and the workspace give it: its folder among the target folders, its
// target and debug tool selected, and its dependencies updated (forced).
// The desktop IDE, whose main frame and workspace bar do that themselves,
// makes it without following the active project.
#pragma once
#include <memory>
#include <string>

#include "xprojectregistry.h"

class XCoreConfig;
class ProjectFactory;

class HeadlessIde : public XIProjectRegistryListener {
public:
    explicit HeadlessIde(bool followActiveProject = true);
    ~HeadlessIde() override;
    HeadlessIde(const HeadlessIde&) = delete;
    HeadlessIde& operator=(const HeadlessIde&) = delete;

    XCoreConfig* config() const { return m_config; }
    ProjectFactory* factory() const { return m_factory.get(); }

    // The family group whose tools file the configuration folder holds
    // ("Draxi" when none does).
    static std::string detectCpuFamily();

    void projectActivated(const std::string& oldPath, const std::string& newPath) override;
    void projectReleasing(const std::string& path) override;

private:
    XCoreConfig* m_config;
    bool m_following;
    std::unique_ptr<ProjectFactory> m_factory;
};
