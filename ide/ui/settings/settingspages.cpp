// The pages this folder brings, and the dialog services that reach into
// particular pages (the define lists of the preprocessor and assembler
// pages, the memory model of the code generation page).
#include <memory>

#include "assemblerpage.h"
#include "configuration.h"
#include "cpages.h"
#include "generalpage.h"
#include "norbdata.h"
#include "tavikdata.h"

// Builds a new page on each call and hands its ownership to the caller. An id without a case here
// gives null, so the result has to be tested before use.
std::unique_ptr<ToolSettingsPage> makeOwnSettingsPage(int templateId) {
    switch (templateId) {
        case PAGE_GENERAL: return std::make_unique<GeneralPage>();
        case PAGE_ASSEMBLER: return std::make_unique<AssemblerPage>();
        case PAGE_CODEGEN: return std::make_unique<CodeGenPage>();
        case PAGE_LISTING: return std::make_unique<ListingPage>();
        case PAGE_PREPROCESS: return std::make_unique<PreprocessPage>();
        case PAGE_CADVANCED: return std::make_unique<CAdvancedPage>();
        case PAGE_CDEPRECATED: return std::make_unique<CDeprecatedPage>();
        case PAGE_LIBRARIAN: return std::make_unique<LibrarianPage>();
        default: return nullptr;
    }
}

namespace {

// Data is either of the two library data classes; it only has to offer updateCompilerDefines and
// updateAssemblerDefines, each taking the define list and the model letter.
template <class Data>
void refreshDefines(ToolSettings& dialog, Data& data) {
    // Stays empty when there is no current tool list, the compiler has no model option, the code
    // generation page is not there or its text is empty. Otherwise it is the first letter only, so
    // a text "Large" would give "L".
    std::string model;
    Configuration* copy = dialog.getCurrentToolList();
    if (copy && copy->hasOption("Compiler", "model"))
        if (auto* codegen = dynamic_cast<CodeGenPage*>(dialog.page(PAGE_CODEGEN))) {
            std::string text;
            if (codegen->getMemoryModelText(text) && !text.empty()) model = text.substr(0, 1);
        }
    // The list is read from the page and not from the stored option, so edits not yet stored are
    // carried through the update. A page that is not there is skipped without affecting the other
    // one.
    if (auto* preprocess = dynamic_cast<PreprocessPage*>(dialog.page(PAGE_PREPROCESS))) {
        std::string list = preprocess->getDefinesText();
        data.updateCompilerDefines(list, model);
        preprocess->setDefinesText(list);
    }
    if (auto* assembler = dynamic_cast<AssemblerPage*>(dialog.page(PAGE_ASSEMBLER))) {
        std::string list = assembler->getDefinesText();
        data.updateAssemblerDefines(list, model);
        assembler->setDefinesText(list);
    }
}

}  // namespace

void ToolSettings::refreshNorbDefinePages() { refreshDefines(*this, *getNorbData()); }
void ToolSettings::refreshTavikDefinePages() { refreshDefines(*this, *getTavikData()); }

void ToolSettings::setMultiThreadDefine(bool on) {
    auto* preprocess = dynamic_cast<PreprocessPage*>(page(PAGE_PREPROCESS));
    auto* codegen = dynamic_cast<CodeGenPage*>(page(PAGE_CODEGEN));
    // One page holds the list and the other one changes it, so without both there is nothing to
    // do.
    if (!preprocess || !codegen) return;
    std::string list = preprocess->getDefinesText();
    codegen->updateMultiThreadDefine(list, on);
    preprocess->setDefinesText(list);
}
