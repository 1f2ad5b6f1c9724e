// The project registry: the projects open in the IDE, keyed by their file
// path, and which one is active.
//
// It creates projects from a project type, loads, saves, activates and
// closes them, and tells its listeners of each event. Project content is
// the project model's business: the registry asks the project factory for
// an empty project, a composer to fill it and a persister to write it.
// Progress and failures go to the output broker's "Notice" category. A new
// project may be parked for an extension step of the user interface and is
// registered only when that step finishes.
//
// The registry takes no lock; it is used on one thread at a time.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "xiproject.h"

class XOutputBroker;
class XPromptRouter;

class XIProjectRegistryListener {
public:
    virtual ~XIProjectRegistryListener() = default;
    // The active project changed; newPath is empty when none is active.
    virtual void projectActivated(const std::string& oldPath, const std::string& newPath) = 0;
    virtual void projectCreated(const std::string& /*path*/) {}
    virtual void projectLoaded(const std::string& /*path*/) {}
    virtual void projectSaving() {}
    virtual void projectSaved(const std::string& /*path*/) {}
    virtual void projectReleasing(const std::string& /*path*/) {}
    virtual void projectReleased(const std::string& /*path*/) {}
};

// Runs the user interface's extension step of a new project, later calling
// finishPendingProject or abortPendingProject.
class XIProjectCreationExtender {
public:
    virtual void extend(XIProject* project) = 0;

protected:
    ~XIProjectCreationExtender() = default;
};

class XProjectRegistry {
public:
    // The broker receives progress and failures; the router is asked before
    // unsaved changes would be dropped. Either may be null.
    XProjectRegistry(XOutputBroker* broker = nullptr, XPromptRouter* router = nullptr);
    virtual ~XProjectRegistry();
    XProjectRegistry(const XProjectRegistry&) = delete;
    XProjectRegistry& operator=(const XProjectRegistry&) = delete;

    bool createProject(const std::string& path, const std::string& projectType, bool activate, bool overwrite,
                       bool useExtender, XIProjectParams* params);
    bool loadProject(const std::string& path, bool activate);
    // The open project whose path equals path ignoring letter case; null for
    // "" or when none does.
    XIProject* getProject(const std::string& path) const;
    const std::string& getActiveProjectPath() const { return m_activePath; }
    bool saveProject(const std::string& path, bool force);
    void releaseProject(const std::string& path);
    bool activateProject(const std::string& path);
    void clearActiveProject();
    void finishPendingProject(XIProject* project);
    void abortPendingProject(XIProject* project);

    bool addListener(XIProjectRegistryListener* listener);
    bool removeListener(XIProjectRegistryListener* listener);
    void setCreationExtender(XIProjectCreationExtender* extender) { m_extender = extender; }
    void clearCreationExtender(XIProjectCreationExtender* extender);
    void setProjectFactory(XIProjectFactory* factory) { m_factory = factory; }
    XIProjectFactory* getProjectFactory() const { return m_factory; }

private:
    struct Pending {
        XIProject* project;
        bool activate;
    };
    using ProjectMap = std::map<std::string, XIProject*>;

    ProjectMap::const_iterator find(const std::string& path) const;
    void registerProject(XIProject* project, bool activate);
    bool mayReplace(const std::string& path);
    void progress(const std::string& text);
    void error(const std::string& text);
    template <class Call>
    void tell(Call call);

    ProjectMap m_projects;
    std::string m_activePath;
    std::vector<Pending> m_pending;
    std::vector<XIProjectRegistryListener*> m_listeners;
    XIProjectCreationExtender* m_extender = nullptr;
    XIProjectFactory* m_factory = nullptr;
    XOutputBroker* m_broker;
    XPromptRouter* m_router;
};
