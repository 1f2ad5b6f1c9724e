/* The binary interface of the editor control library bin/EditHost.so,
 * shared by the library and the IDE (plain C, so that nothing of either
 * side's classes crosses the boundary).
 *
 * The library makes "EditHostWindow" controls: child windows of the IDE's
 * editor views that take the messages numbered as the Scintilla editing
 * component publishes them as they are, the rich-edit text-range request
 * 1099 and the control's own extension messages 1901 to 1960, and that tell
 * their owner what happens through notifications 2000 to 2027 (the
 * published codes plus 2026, a click that carries a position and a margin,
 * and 2027, "apply the language again") and through the progress reports of
 * their identifier index.
 *
 * The IDE loads the library by its full path and binds the two exports; a
 * control exists only through EditHostCreate, so without the library no
 * editor window can be made.
 */
#ifndef VELMORA_EDITHOSTAPI_H
#define VELMORA_EDITHOSTAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EDITHOST_LIBRARY "EditHost.so"
#define EDITHOST_CLASS_NAME "EditHostWindow"
#define EDITHOST_CREATE "EditHostCreate"
#define EDITHOST_SEND "EditHostSend"

/* What a report to the owner is. */
enum { EDITHOST_NOTIFY = 0, EDITHOST_COMMAND = 1 };

/* The progress reports of the identifier index (EDITHOST_COMMAND codes). */
enum { EDITHOST_INDEXING_FILE = 0, EDITHOST_INDEXES_CREATED = 1, EDITHOST_INDEXES_UPDATED = 2 };

/* One report. For EDITHOST_NOTIFY the fields are those of the published
 * notification record; for EDITHOST_COMMAND, code is the report's number and
 * text the path of the file being indexed. */
typedef struct EditHostNotification {
    int kind;
    int code;
    intptr_t position;
    int ch;
    int modifiers;
    int modificationType;
    const char* text;
    intptr_t length;
    intptr_t linesAdded;
    int message;
    uintptr_t wParam;
    intptr_t lParam;
    intptr_t line;
    int foldLevelNow;
    int foldLevelPrev;
    int margin;
    int listType;
    int x;
    int y;
} EditHostNotification;

typedef void (*EditHostNotifyFn)(void* context, const EditHostNotification* notification);

/* Makes a control as a child of parent (the owner's window, a wxWindow of the
 * same process); its reports go to notify with context. The result is the
 * control's window (a wxWindow), null when it cannot be made. */
typedef void* (*EditHostCreateFn)(void* parent, int id, EditHostNotifyFn notify, void* context);
/* Sends one message to a control and returns its answer. */
typedef intptr_t (*EditHostSendFn)(void* control, unsigned message, uintptr_t wParam, intptr_t lParam);

/* Records passed by address. Character positions have the width of the
 * control's own (a long). */
typedef struct EditHostCharacterRange {
    long cpMin;
    long cpMax;
} EditHostCharacterRange;

/* 2162 and 1099: the range and a buffer for its text and a terminating zero. */
typedef struct EditHostTextRange {
    EditHostCharacterRange chrg;
    char* lpstrText;
} EditHostTextRange;

/* 2150: the range to search (cpMin > cpMax searches backwards), the text, and
 * the range of the match. */
typedef struct EditHostTextToFind {
    EditHostCharacterRange chrg;
    const char* lpstrText;
    EditHostCharacterRange chrgText;
} EditHostTextToFind;

typedef struct EditHostRectangle {
    int left;
    int top;
    int right;
    int bottom;
} EditHostRectangle;

/* 2151: the device contexts, the print and page rectangles (device units)
 * and the range to print. */
typedef struct EditHostRangeToFormat {
    void* hdc;
    void* hdcTarget;
    EditHostRectangle rc;
    EditHostRectangle rcPage;
    EditHostCharacterRange chrg;
} EditHostRangeToFormat;

/* 1941: folding as the general editor settings give it. */
typedef struct EditHostFoldRecord {
    int32_t foldMargin;
    int32_t foldStyle;
    uint8_t foldComments;
    uint8_t foldPreprocessor;
} EditHostFoldRecord;

/* 1957: 268 bytes, zeroed by the sender. position: in, a position inside the
 * word; out, the position of its definition. path: the file that holds it. */
enum { EDITHOST_DEFINITION_PATH = 260 };
typedef struct EditHostDefinitionRecord {
    int32_t reserved;
    int32_t position;
    char path[EDITHOST_DEFINITION_PATH];
} EditHostDefinitionRecord;

/* The search flags of 2150 and 2198. */
enum { EDITHOST_FIND_WHOLEWORD = 2, EDITHOST_FIND_MATCHCASE = 4, EDITHOST_FIND_REGEXP = 0x200000 };

/* Modification types of notification 2008 that the editor reads. */
enum { EDITHOST_MOD_INSERTTEXT = 1, EDITHOST_MOD_DELETETEXT = 2 };

/* The markers the control defines when it is made. */
enum {
    EDITHOST_MARKER_BOOKMARK = 0,
    EDITHOST_MARKER_CODELINE = 1,
    EDITHOST_MARKER_BREAKPOINT = 2,
    EDITHOST_MARKER_BREAKPOINT_OFF = 3,
    EDITHOST_MARKER_PC = 4,
    EDITHOST_MARKER_PC_LINE = 22
};

/* The margins: 0 the markers, 1 the line numbers, 3 folding. */
enum { EDITHOST_MARGIN_MARKERS = 0, EDITHOST_MARGIN_NUMBERS = 1, EDITHOST_MARGIN_FOLD = 3 };

#ifdef __cplusplus
}
#endif

#endif
