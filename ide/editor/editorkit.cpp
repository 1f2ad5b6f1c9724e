// The read-only panes' language configurations.
#include "editorkit.h"

#include "editorlangconfig.h"

namespace {

struct Registry {
    std::map<std::string, KitLanguages::Maker> makers;
    std::map<std::string, std::unique_ptr<KitLanguageConfig>> configs;
    std::map<std::string, std::function<void(KitLanguageConfig&)>> handlers;
    std::map<int, std::pair<std::string, KitLanguages::Listener>> listeners;
    int nextListener = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void KitLanguageConfig::takeChanges() {
    ++changesTaken;
    KitLanguages::notify(*this);
}

void KitLanguages::registerMaker(const std::string& name, Maker maker) { registry().makers[name] = std::move(maker); }

KitLanguageConfig* KitLanguages::find(const std::string& name) {
    Registry& r = registry();
    auto it = r.configs.find(name);
    if (it != r.configs.end()) return it->second.get();
    auto maker = r.makers.find(name);
    if (maker == r.makers.end() || !maker->second) return nullptr;
    std::unique_ptr<KitLanguageConfig> made = maker->second(name);
    if (!made) return nullptr;
    KitLanguageConfig* config = made.get();
    r.configs[name] = std::move(made);
    return config;
}

void KitLanguages::registerChangeHandler(const std::string& name, std::function<void(KitLanguageConfig&)> handler) {
    registry().handlers[name] = std::move(handler);
}

void KitLanguages::runChangeHandler(const std::string& name) {
    Registry& r = registry();
    auto it = r.handlers.find(name);
    KitLanguageConfig* config = find(name);
    if (it != r.handlers.end() && it->second && config) it->second(*config);
}

int KitLanguages::addListener(const std::string& name, Listener listener) {
    Registry& r = registry();
    const int id = r.nextListener++;
    r.listeners[id] = {name, std::move(listener)};
    return id;
}

void KitLanguages::removeListener(int id) { registry().listeners.erase(id); }

void KitLanguages::reset() {
    Registry& r = registry();
    r.makers.clear();
    r.configs.clear();
    r.handlers.clear();
    r.listeners.clear();
}

void KitLanguages::notify(const KitLanguageConfig& config) {
    // A copy: a listener may add or remove listeners.
    const auto listeners = registry().listeners;
    for (const auto& [id, entry] : listeners)
        if (entry.first == config.name() && entry.second) entry.second(config);
}

std::unique_ptr<KitLanguageConfig> makeKitLanguageFromEditor(const std::string& section) {
    auto config = std::make_unique<KitLanguageConfig>(section);
    EditorLangConfig* editor = EditorLangConfig::acquire();
    auto it = editor->languages.find(section);
    if (it != editor->languages.end()) {
        const EditorLanguage& language = it->second;
        config->autoIndent = language.autoIndent;
        config->tabSize = language.tabSize;
        for (const EditorColorGroup& g : language.colorGroups) {
            config->items.push_back(
                {g.displayName, g.foreground, g.background, g.foregroundAutomatic, g.backgroundAutomatic});
            if (g.displayName == "Default") {
                config->faceName = g.fontFace;
                config->size = g.fontSize;
                config->bold = g.fontBold;
                config->italic = g.fontItalic;
            }
        }
    }
    EditorLangConfig::release();
    return config;
}
