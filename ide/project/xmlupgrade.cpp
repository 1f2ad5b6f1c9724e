// Reading the configurations of an XML project file and the upgrades that a
// loaded project of an earlier version needs.
#include "project.h"
#include "projectxml.h"
#include "xmlpersister.h"
#include "xustring.h"

bool XmlProjectPersister::readConfigurations(Project* project, const std::string& text, const std::string& modifiedBy,
                                             const std::string& createdBy) {
    project->getConfigurations()->clear();
    projectxml::Element e;
    if (!projectxml::open(text, "configurations", e)) return false;
    for (const XuXmlTextEntry& c : e.children) {
        if (!XuString::equalsNoCase(c.name, "configuration")) continue;
        Configuration configuration;
        if (!configuration.readXml(projectxml::child(text, c), modifiedBy, createdBy)) return false;
        mergeOptionDefaults(&configuration, project);
        project->getConfigurations()->add(configuration);
    }
    return true;
}

void XmlProjectPersister::upgradeLoadedProject(const std::string&, Project*) {}
