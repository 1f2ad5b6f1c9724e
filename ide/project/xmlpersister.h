// XmlProjectPersister: the current project file (".velmoraproj"), an XML
// text file. The persister writes only the document's frame (the root
// element with its stamps, the CPU element and the comment lines); every
// other element comes from the model object that owns it. On load it checks
// the file's version stamps, refuses retired formats, warns about newer
// ones and, for files of the 4.9, 4.10 and 4.11 eras, keeps a copy of the
// old file (".velmorabak") and converts the data.
//
// A save writes a temporary file beside the project file and renames it
// over the old one, so a failed save leaves the old file as it was.
#pragma once
#include <string>

#include "xiproject.h"

class Configuration;
class Project;

class XmlProjectPersister : public XIProjectPersister {
public:
    static const char* const FILE_EXTENSION;    // ".velmoraproj"
    static const char* const BACKUP_EXTENSION;  // ".velmorabak"

    XmlProjectPersister() = default;
    ~XmlProjectPersister() override = default;

    std::string getFileExtension() const override { return FILE_EXTENSION; }
    bool readProjectInfo(const std::string& path) override;
    bool load(XIProject* project, const std::string& path) override;
    bool save(XIProject* project, const std::string& path) override;
    XIProjectPersister* clone() const override { return new XmlProjectPersister; }
    std::string getProjectType(const std::string& path) override;

    // The project's document as save writes it.
    static bool buildDocument(Project* project, std::string& out);
    static bool mergeOptionDefaults(Configuration* configuration, Project* project);
    static bool readConfigurations(Project* project, const std::string& text, const std::string& modifiedBy,
                                   const std::string& createdBy);
    static void upgradeLoadedProject(const std::string& modifiedBy, Project* project);

private:
    // The copy of an older file before its data is converted; false when
    // the user cancelled.
    static bool backupExchange(Project* project, bool withCancel);
};
