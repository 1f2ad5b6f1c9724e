; 32-bit unsigned remainder: E:HL % A:BC in E:HL. Division by 0 leaves the
; dividend. Only E, HL and the flags change. The quotient is a module of
; its own (ldivu), and so are the signed forms (divs32).
;
; The core, __udiv32, is a module of its own (udiv32), shared with them.
        .ASSUME ADL=1
        XDEF    __lremu
        XREF    __udiv32
        SEGMENT CODE

__lremu:
        PUSH    AF
        PUSH    BC
        PUSH    IX
        PUSH    IY
        CALL    __udiv32
        LD      E,A
        POP     IY
        POP     IX
        POP     BC
        POP     AF
        RET
        END
