// The entry handling both file registries (debug tools, targets) share: the
// rescan that builds the entries again from the files in the search folders,
// and the reload of the loaded objects from their files.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model_services.h"
#include "xustring.h"

// Rebuilds entries, keyed by the upper-cased name, from the files with the
// given extension in folders (earlier folders win). An entry whose object is
// loaded (entry.*loaded) is kept as it is while its file is still found in
// the same folder, so unsaved edits survive; any other file gets a new entry
// filled by describe(path of the file, entry), which answers false to skip
// the file. An entry's name is nameOf(file name).
template <class Entry, class Object, class NameOf, class Describe>
void rescanRegistryEntries(std::map<std::string, Entry>& entries, std::unique_ptr<Object> Entry::*loaded,
                           const std::vector<std::string>& folders, const std::string& extension, NameOf nameOf,
                           Describe describe) {
    std::map<std::string, Entry> aside;
    for (auto& [key, e] : entries)
        if (e.*loaded) aside[key] = std::move(e);
    entries.clear();
    for (const auto& folder : folders) {
        for (const auto& file : modelpath::listFiles(folder, extension)) {
            std::string name = nameOf(file);
            std::string key = XuString::upperCopy(name);
            if (entries.count(key)) continue;
            auto side = aside.find(key);
            if (side != aside.end()) {
                if (XuString::equalsNoCase(side->second.folder, folder)) {
                    entries[key] = std::move(side->second);
                    aside.erase(side);
                    continue;
                }
                aside.erase(side);
            }
            Entry e;
            if (!describe(folder + file, e)) continue;
            e.folder = folder;
            e.name = name;
            entries[key] = std::move(e);
        }
    }
}

// Drops every loaded object never saved, and loads again from its file every
// one that (entry.*loaded->*changed)() says was changed, or all with force.
// One that no longer loads (load(path) answers an invalid object) is dropped
// and told to failed(key).
template <class Entry, class Object, class Load, class Failed>
void reloadRegistryEntries(std::map<std::string, Entry>& entries, std::unique_ptr<Object> Entry::*loaded,
                           bool (Object::*changed)() const, bool force, Load load, Failed failed) {
    for (auto& [key, e] : entries) {
        std::unique_ptr<Object>& object = e.*loaded;
        if (!object) continue;
        if (object->isNew()) {
            object.reset();
        } else if ((*object.*changed)() || force) {
            std::string path = object->getFilePath();
            object = load(path);
            if (!object->isValid()) {
                object.reset();
                failed(key);
            }
        }
    }
}
