// What the source documents ask of the debugger's breakpoints: keeping the
// breakpoints' line numbers in step when a file is saved or closed with its
// edits discarded, and entering them again after a save. The debugger
// installs its implementation; without one nothing needs keeping.
#pragma once
#include <string>

class IEditorBreakpoints {
public:
    virtual ~IEditorBreakpoints() = default;
    // The current line numbers of the file's breakpoints become their saved
    // ones (the file is saved).
    virtual void saveLineNumbers(const std::string& path) = 0;
    // The saved line numbers come back (the edits are discarded).
    virtual void restoreLineNumbers(const std::string& path) = 0;
    virtual void activateAll() = 0;
};

IEditorBreakpoints* editorBreakpoints();
void setEditorBreakpoints(IEditorBreakpoints* breakpoints);
