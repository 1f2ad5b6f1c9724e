// The two small dialogs of the editor's settings:
//
// PageEditorAdvanced, "Advanced Editor Options", the settings every file
// type shares (margins, folding, wrapping, completion, the program-counter
// line's colour). It stores them itself on OK, and only when something was
// changed; folding and wrapping exclude each other.
//
// PageSetup, "Page Setup", the six header and footer parts of a printed page
// (one variable each, at most 30 characters) and the four margins. The
// caller sets the values before the run and reads them back after OK.
//
// Both keep what their controls show as members; their windows exchange
// them with the real controls and pass the user's actions on.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "editorlangconfig.h"

enum : int {
    IDD_ADVANCED_EDITOR = 455,
    IDD_PAGE_SETUP = 463,
    PAGE_PART_LIMIT = 30,
};

extern const char* const kPartLimitWarning;  // "Exceeding Limit"
extern const char* const kPartOneVariable;   // "Only one entry is allowed"

class PageEditorAdvanced {
public:
    explicit PageEditorAdvanced(void* parent = nullptr);
    void onInitDialog();
    void onFoldMarginClicked();
    void onChanged() { changed = true; }
    // The colour dialog's answer (false: cancelled).
    void onPickColor(bool picked, std::uint32_t colour);
    // OK: true when the dialog closes; false keeps it open (the column
    // number is outside 1..999; rangeMessage says so).
    bool onOK();

    // The controls.
    EditorGeneralSettings values;
    std::string columnsText;  // "Number of C&haracters:"
    bool wrapEnabled = true;
    bool changed = false;
    std::string rangeMessage;
    void* parent;
};

class PageSetup {
public:
    // The variables as the list shows them and as a part stores them.
    static const std::array<std::pair<const char*, const char*>, 6>& variables();
    static const std::array<const char*, 6>& partLabels();

    explicit PageSetup(void* parent = nullptr);
    void onInitDialog();
    // A part field (1..6) or a margin field (7..10) got the focus.
    void onPartFocus(int part);
    void onMarginFocus(int field) { focusedPart = field; }
    // The selection of the part field that lost the focus.
    void rememberSelection(int start, int end) {
        selectionStart = start;
        selectionEnd = end;
    }
    void showPartInfo(int part);
    void onAddVariable();
    void onReset();
    // "$" never reaches a field: a variable enters only through "&Add".
    static bool acceptsChar(bool marginField, char c);

    int getFlags() const { return variableIndex; }
    void setFlags(int index) { variableIndex = index; }
    std::string& part(int index) { return parts[static_cast<std::size_t>(index - 1)]; }

    // The controls: the six parts in the order header left, middle, right,
    // footer left, middle, right; the margins left, right, top, bottom.
    std::array<std::string, 6> parts;
    std::array<float, 4> margins{0.1f, 0.1f, 0.1f, 0.1f};
    int variableIndex = -1;
    std::string infoText;
    int focusedPart = 0;
    int selectionStart = 0, selectionEnd = 0;
    // Set by the window: a warning box with its caption, and the focus
    // moved to a part field with the caret at its end.
    std::function<void(const std::string& text, const std::string& caption)> warn;
    std::function<void(int part)> focusPart;
    void* parent;
};
