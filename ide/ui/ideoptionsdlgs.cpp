// The advanced editor options and the page set-up dialogs.
#include "ideoptionsdlgs.h"

#include <algorithm>
#include <cstdlib>

#include "editorframe.h"

const char* const kPartLimitWarning = "Exceeding Limit";
const char* const kPartOneVariable = "Only one entry is allowed";

// ---------------------------------------------------------------------------
// Advanced editor options

PageEditorAdvanced::PageEditorAdvanced(void* parentWindow) : parent(parentWindow) {}

void PageEditorAdvanced::onInitDialog() {
    EditorLangConfig* config = EditorLangConfig::acquire();
    values = config->generalSettings;
    EditorLangConfig::release();
    wrapEnabled = !values.fold.foldMargin;
    columnsText = std::to_string(values.leftMargin);
    changed = false;
}

void PageEditorAdvanced::onFoldMarginClicked() {
    // Folding and wrapping exclude each other.
    if (values.fold.foldMargin) values.lineWrap = 0;
    wrapEnabled = !values.fold.foldMargin;
    changed = true;
}

void PageEditorAdvanced::onPickColor(bool picked, std::uint32_t colour) {
    if (!picked) return;
    values.highlightPClineColor = colour & 0xFFFFFF;
    changed = true;
}

bool PageEditorAdvanced::onOK() {
    rangeMessage.clear();
    if (!changed) return true;
    char* end = nullptr;
    const long columns = std::strtol(columnsText.c_str(), &end, 10);
    if (columnsText.empty() || *end != '\0' || columns < 1 || columns > 999) {
        rangeMessage = "Please enter an integer between 1 and 999.";
        return false;
    }
    EditorLangConfig* config = EditorLangConfig::acquire();
    EditorGeneralSettings settings = config->generalSettings;
    const int32_t autoIndentation = settings.autoIndentation;
    settings = values;
    settings.leftMargin = static_cast<int32_t>(columns);
    settings.autoIndentation = autoIndentation;
    config->saveGeneral(settings);
    EditorLangConfig::release();
    if (IEditorFrame* frame = editorFrame()) frame->updateAllViews(110, nullptr, false);
    return true;
}

// ---------------------------------------------------------------------------
// Page set-up

const std::array<std::pair<const char*, const char*>, 6>& PageSetup::variables() {
    static const std::array<std::pair<const char*, const char*>, 6> table = {{
        {"Date and Time", "$(DATE_TIME)"},
        {"File name", "$(FILE_NAME)"},
        {"Full file path name", "$(PATH_NAME)"},
        {"Page number", "$(PAGE_NUMBER)"},
        {"Long date", "$(LONG_DATE)"},
        {"Time", "$(TIME)"},
    }};
    return table;
}

const std::array<const char*, 6>& PageSetup::partLabels() {
    static const std::array<const char*, 6> labels = {
        "Header Left Part : ", "Header Middle Part : ", "Header Right Part : ",
        "Footer Left Part : ", "Footer Middle Part : ", "Footer Right Part : ",
    };
    return labels;
}

PageSetup::PageSetup(void* parentWindow) : parent(parentWindow) {}

void PageSetup::onInitDialog() {
    for (std::string& p : parts)
        if (p.size() > PAGE_PART_LIMIT) p.resize(PAGE_PART_LIMIT);
}

void PageSetup::onPartFocus(int partIndex) {
    focusedPart = partIndex;
    showPartInfo(partIndex);
}

void PageSetup::showPartInfo(int partIndex) {
    if (partIndex < 1 || partIndex > 6) return;
    infoText = std::string(partLabels()[static_cast<std::size_t>(partIndex - 1)]) + part(partIndex);
}

void PageSetup::onAddVariable() {
    if (variableIndex < 0 || variableIndex >= static_cast<int>(variables().size())) return;
    if (focusedPart < 1 || focusedPart > 6) return;  // a margin had the focus last
    const std::string token = variables()[static_cast<std::size_t>(variableIndex)].second;
    std::string& text = part(focusedPart);
    const bool header = focusedPart <= 3;
    if (text.size() + token.size() > PAGE_PART_LIMIT) {
        if (warn) warn(kPartLimitWarning, focusedPart == 2 ? "header" : header ? "Header" : "Footer");
    } else if (text.find("$(") != std::string::npos) {
        if (warn) warn(kPartOneVariable, header ? "Header" : "Footer");
    } else {
        const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(std::max(selectionEnd, 0)), text.size());
        text.insert(at, token);
    }
    showPartInfo(focusedPart);
    // The next part takes the next variable; the footer right part keeps it.
    const int next = focusedPart < 6 ? focusedPart + 1 : 6;
    if (focusPart) focusPart(next);
    onPartFocus(next);
    selectionStart = selectionEnd = static_cast<int>(part(next).size());
}

void PageSetup::onReset() {
    margins = {0.1f, 0.1f, 0.1f, 0.1f};
    parts = {"$(FILE_NAME)", "$(PAGE_NUMBER)", "$(DATE_TIME)", "$(PATH_NAME)", "", ""};
    showPartInfo(1);
}

bool PageSetup::acceptsChar(bool marginField, char c) {
    if (c == '$') return false;
    if (!marginField) return true;
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return true;  // control keys
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return false;
    if ((u >= 33 && u <= 45) || c == '/' || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126))
        return false;
    return true;
}
