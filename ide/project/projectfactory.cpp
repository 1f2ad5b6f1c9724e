// The project factory.
#include "projectfactory.h"

#include "binarypersister.h"
#include "composer.h"
#include "flashdataext.h"
#include "project.h"
#include "xcore.h"
#include "xmlpersister.h"

// Builds the project model's objects for callers that know just the interfaces. The constructor
// registers the flash data creator and fills the persister map, which getPersister then searches.
// Persisters stay owned by the factory, while projects and composers are handed out without being
// kept.
void registerProjectModel() {
    Core::setFlashDataExtensionCreator([]() -> XIFlashDataExtension* { return new FlashDataExtension; });
}

ProjectFactory::ProjectFactory() {
    registerProjectModel();
    m_persisters["xml"] = std::make_unique<XmlProjectPersister>();
    m_names.insert("xml");
    m_persisters["binary"] = std::make_unique<BinaryProjectPersister>();
    m_names.insert("binary");
}

ProjectFactory::~ProjectFactory() = default;

XIProjectPersister* ProjectFactory::getPersister(std::string format) {
    if (format.empty()) format = "xml";
    auto it = m_persisters.find(format);
    // This second search cannot fail, since the constructor always adds "xml".
    if (it == m_persisters.end()) it = m_persisters.find("xml");
    return it->second.get();
}

XIProjectComposer* ProjectFactory::createComposer() { return new ProjectComposer; }

XIProject* ProjectFactory::createProject() { return new Project; }

const std::set<std::string>& ProjectFactory::listSecondaryNames() const {
    static const std::set<std::string> none;
    return none;
}
