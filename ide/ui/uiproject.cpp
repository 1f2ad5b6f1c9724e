// The open project.
#include "uiproject.h"

#include "project.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"

Project* activeProject() {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
}

bool isProjectOpen() { return activeProject() != nullptr; }
