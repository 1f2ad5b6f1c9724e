// The real-time kernel Tavik as a project feature.
//
// The installation describes the kernel in "Tavik.config" (configuration
// folder): the CPUs it exists for, its components with their features, and
// for each scope (the kernel as a whole, a component, a feature) and each
// state of that scope (selected or not) the lists a project receives:
// sources copied into the project or used where they are, C and assembler
// defines, include folders, objects and libraries.
//
// Each build configuration carries the kernel settings as options of the
// tool "Middleware" ("usetavik", "tavikconfigpi", "tavikconfigmini",
// "tavikcomps"). TavikData is the handle through which the IDE reads them for
// one CPU, edits them, writes them back and applies them to a project. Every
// user builds its own handle; nothing is shared between handles.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xuxml.h"

class Configuration;
class Project;

// Component name to feature names.
using TavikComponentMap = std::map<std::string, std::vector<std::string>>;

// True when "Tavik.config" is in the configuration folder.
bool isTavikInstalled();
// True when the kernel is installed and lists the CPU (upper-cased; "" means
// the current CPU). Reads the description afresh on every call.
bool isTavikAvailableForCpu(const std::string& cpuName);

// The loaded description with one configuration's kernel settings.
class TavikDataImpl {
public:
    explicit TavikDataImpl(const std::string& cpu);
    virtual ~TavikDataImpl();
    TavikDataImpl(const TavikDataImpl&) = delete;
    TavikDataImpl& operator=(const TavikDataImpl&) = delete;

    // Loads the description once and builds both catalogues; true when it
    // is (or already was) loaded.
    bool load();
    // Evaluates the option lists of one kind of a scope's "enabled" or
    // "disabled" options into list (extended or shortened in place).
    void collectOptionValues(const XuXmlElement& scope, std::vector<std::string>& list, const std::string& kind,
                             bool enabled) const;
    bool isComponentSelected(const std::string& component) const;
    bool isFeatureSelected(const std::string& component, const std::string& feature) const;
    // Parses a "tavikcomps" text into the selection (kept when the text or
    // the catalogue is empty).
    void parseSelection(const std::string& text);
    std::string selectionText() const;

    void addProjectFiles(Project* project);
    void removeProjectFiles(Project* project);
    void updateCompilerDefines(std::string& defineList);
    void updateAssemblerDefines(std::string& defineList);
    void getIncludePaths(std::vector<std::string>& list) const;
    void getLibraries(std::vector<std::string>& list) const;

    // Every list of a kind for the selection: the kernel, then each component
    // and after it each of its features.
    void collectSelected(const std::string& kind, std::vector<std::string>& list, bool withTop) const;

    XuXml document;
    std::string cpuName;
    bool createNew = false;
    bool enabled = false;
    bool configPi = true;
    bool configMini = false;
    TavikComponentMap availableComponents;
    TavikComponentMap selectedComponents;
    std::vector<std::string> cpuNames;

private:
    // The top element, then each component followed by its features.
    std::vector<XuXmlElement> scopes() const;
    // The text of a child of the top element's "enabled" options.
    std::string enabledOptionText(const char* name) const;
    void removeDefines(std::string& defineList, const char* kind) const;
};

class TavikData {
public:
    // For the current CPU.
    TavikData();
    // For the named CPU ("" means the current CPU).
    explicit TavikData(const std::string& cpuName);
    ~TavikData();
    TavikData(const TavikData&) = delete;
    TavikData& operator=(const TavikData&) = delete;

    std::string getCpu() const;
    // Another name (compared exactly) empties the loaded description, so
    // the next query reads it again; selection and flags stay.
    void setCpu(const std::string& cpuName);

    // True only when all five options exist.
    bool readConfiguration(const Configuration* configuration);
    // True only when all four written options were set.
    bool writeConfiguration(Configuration* configuration) const;

    void setEnabled(bool on);
    bool isEnabled() const;
    void setConfigPi(bool on);
    bool getConfigPi() const;
    void setConfigMini(bool on);
    bool getConfigMini() const;
    void setCreateNewLinkFile(bool on);
    bool getCreateNewLinkFile() const;

    void addFeature(const std::string& component, const std::string& feature);
    void removeFeature(const std::string& component, const std::string& feature);
    void getSelectedComponents(TavikComponentMap& out);
    void getAvailableComponents(TavikComponentMap& out);
    // The names the settings pages use for the four above.
    void selectFeature(const std::string& component, const std::string& feature) { addFeature(component, feature); }
    void deselectFeature(const std::string& component, const std::string& feature) {
        removeFeature(component, feature);
    }
    void getSelectedFeatures(TavikComponentMap& out) { getSelectedComponents(out); }
    void getComponents(TavikComponentMap& out) { getAvailableComponents(out); }

    // Adds the kernel's files to the project when the kernel is used, else
    // takes every file any scope names out again; null configuration means
    // the project's active one (nothing without one).
    void updateProjectFiles(Project* project, Configuration* configuration = nullptr);
    // Recompute the kernel's defines in a define list ("," separated). The
    // memory model does not change them.
    void updateCompilerDefines(std::string& defineList, const std::string& model = std::string());
    void updateAssemblerDefines(std::string& defineList, const std::string& model = std::string());
    // Empties list, then the kernel's include folders when it is used.
    void getIncludePaths(std::vector<std::string>& list) const;
    // Appends the kernel's objects and libraries when it is used.
    void getLibraries(std::vector<std::string>& list) const;

    TavikDataImpl* getImpl() const { return impl.get(); }

private:
    std::unique_ptr<TavikDataImpl> impl;
};

// Recomputes the kernel defines of a configuration for a CPU ("" means the
// current CPU; nothing without one) and writes the kernel options back.
void updateTavikDefines(Configuration* configuration, const std::string& cpuName);
