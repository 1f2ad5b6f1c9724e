// The two feature listeners: process-wide objects that keep a project's
// kernel part (Tavik) and peripheral-library part (Norb) in step with what
// happens while the IDE runs. When a project becomes active, and when a
// project changes its active configuration, each applies its feature's files
// for the configuration now active; when the current debug tool changes or
// is cleared, the library's listener switches the simulation defines of the
// active configuration and recomputes the library's defines.
//
// The start-up of every program that hosts the project model calls
// acquireFeatureListeners() right after it has given the project registry
// its project factory, before it registers listeners of its own: registries
// tell their listeners in registration order, so the library is applied
// before the kernel and both before the rest. The desktop IDE keeps them for
// the life of the process; a host that ends its core configuration first
// (the headless IDE) calls releaseFeatureListeners() before it does.
//
// The registry and project listener objects hold no pointer to their owner:
// each handler acquires the owner's singleton, calls it and releases it.
// Handlers run on the notifying thread and never throw.
#pragma once
#include <memory>
#include <string>

#include "project.h"
#include "xdebugtoolregistry.h"
#include "xprojectregistry.h"
#include "xumutex.h"

void acquireFeatureListeners();
void releaseFeatureListeners();

class TavikDataProjectRegistryListener : public XIProjectRegistryListener {
public:
    void projectActivated(const std::string& oldPath, const std::string& newPath) override;
};

class TavikDataProjectListener : public IProjectListener {
public:
    void activeConfigurationChanged(const std::string& projectPath, const std::string& oldName,
                                    const std::string& newName) override;
};

class TavikDataListener : public XuSingleton<TavikDataListener> {
public:
    virtual ~TavikDataListener();
    TavikDataListener(const TavikDataListener&) = delete;
    TavikDataListener& operator=(const TavikDataListener&) = delete;

    void onProjectActivated(const std::string& oldPath, const std::string& newPath);
    // Adds the kernel's files for the active configuration, or removes them.
    void updateProject(Project* project);

private:
    friend class XuSingleton<TavikDataListener>;
    TavikDataListener();
    void registerListeners();

    std::unique_ptr<TavikDataProjectRegistryListener> projectRegistryListener;
    std::unique_ptr<TavikDataProjectListener> projectListener;
    std::string listenedProject;  // the path of the project projectListener is registered with
};

class NorbDataProjectRegistryListener : public XIProjectRegistryListener {
public:
    void projectActivated(const std::string& oldPath, const std::string& newPath) override;
};

class NorbDataProjectListener : public IProjectListener {
public:
    void activeConfigurationChanged(const std::string& projectPath, const std::string& oldName,
                                    const std::string& newName) override;
};

class NorbDataDebugToolRegistryListener : public XIDebugToolRegistryListener {
public:
    void currentToolChanged(const std::string& name) override;
    void currentToolCleared() override;
};

class NorbDataListener : public XuSingleton<NorbDataListener> {
public:
    virtual ~NorbDataListener();
    NorbDataListener(const NorbDataListener&) = delete;
    NorbDataListener& operator=(const NorbDataListener&) = delete;

    void onProjectActivated(const std::string& oldPath, const std::string& newPath);
    // Copies and adds the library's sources when the active configuration
    // uses the library, else takes them out of the project.
    void updateProject(Project* project);
    // "_SIMULATE" (Compiler) and "_SIMULATE=1" (Assembler) in the active
    // configuration exactly while the current debug tool is a simulator.
    void updateSimulateDefine();

private:
    friend class XuSingleton<NorbDataListener>;
    NorbDataListener();
    void registerListeners();

    std::unique_ptr<NorbDataProjectRegistryListener> projectRegistryListener;
    std::unique_ptr<NorbDataProjectListener> projectListener;
    std::unique_ptr<NorbDataDebugToolRegistryListener> debugToolRegistryListener;
    std::string listenedProject;
};
