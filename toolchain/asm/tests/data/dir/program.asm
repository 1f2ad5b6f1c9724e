; Macros with local labels, conditionals, segments, structures and data
        XDEF    start
POINT   STRUCT
px      DS      2
py      DS      1
ptsize  ENDSTRUCT

WAITN   MACRO   count, reg
        LD      reg, count
$wait:  DJNZ    $wait
        IFMA    3
        NOP
        ENDIF
        ENDMACRO

DEBUG   EQU     1

        SEGMENT CODE
start:  WAITN   10, B
        WAITN   20, B
        IF DEBUG
        LD      A, ptsize
        ELSE
        LD      A, 0
        ENDIF
        LD      HL, where.py
        .$IF (A == 5)
        INC     A
        .$ENDIF
        NOCONDLIST
        IF 0
        DB      0EEh            ; dropped and not listed
        ENDIF
        CONDLIST
        IF 0
        DB      0DDh            ; dropped and listed
        ENDIF
        RET

        SEGMENT DATA
where   DS      ptsize
where   TAG     POINT
table:  DB      [3] 5
        DW      start, table
        DB      "ok", 0
        END     start
