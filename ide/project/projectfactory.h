// The project factory: the one place that makes empty projects, composers
// and the persisters of the project file formats ("xml", the default, and
// "binary", the read-only format of the previous generation). The
// application makes one at start-up and hands it to the project registry.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>

#include "xiproject.h"

class ProjectFactory : public XIProjectFactory {
public:
    ProjectFactory();
    ~ProjectFactory() override;
    ProjectFactory(const ProjectFactory&) = delete;
    ProjectFactory& operator=(const ProjectFactory&) = delete;

    // "" and any unregistered name give the "xml" persister; names compare
    // exactly.
    XIProjectPersister* getPersister(std::string format) override;
    const std::set<std::string>& getPersisterNames() const override { return m_names; }
    XIProjectComposer* createComposer() override;
    XIProject* createProject() override;
    const std::set<std::string>& listSecondaryNames() const override;
    void* findSecondary(std::string) override { return nullptr; }
    XIProjectFactory* clone() const override { return new ProjectFactory; }

private:
    std::map<std::string, std::unique_ptr<XIProjectPersister>> m_persisters;
    std::set<std::string> m_names;
};

// Makes the project model's pieces known to the core (the flash-programming
// settings' creator); the factory's constructor calls it.
void registerProjectModel();
