// BinaryProjectPersister: the project file of the previous generation
// (".pro"), a file of length-prefixed key=value records. It is only read:
// a load converts the whole file into a project and saves it as an XML
// project file of the same base name in the same folder.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "xiproject.h"

class Project;

class BinaryProjectPersister : public XIProjectPersister {
public:
    // The end of the file where a record was expected.
    class EofEncountered {};

    std::string getFileExtension() const override { return ".pro"; }
    bool readProjectInfo(const std::string& path) override;
    bool load(XIProject* project, const std::string& path) override;
    bool save(XIProject*, const std::string&) override { return false; }
    XIProjectPersister* clone() const override { return new BinaryProjectPersister; }
    std::string getProjectType(const std::string&) override { return "Standard"; }
};
