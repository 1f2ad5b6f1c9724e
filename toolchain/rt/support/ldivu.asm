; 32-bit unsigned divide: E:HL / A:BC, the quotient in E:HL. Division by 0
; gives a quotient of all ones. Only E, HL and the flags change. The
; remainder is a module of its own (lremu), and so are the signed forms
; (divs32): a program links only the entries it calls.
;
; The core, __udiv32, is a module of its own (udiv32), shared with them.
        .ASSUME ADL=1
        XDEF    __ldivu
        XREF    __udiv32
        SEGMENT CODE

__ldivu:
        PUSH    AF
        PUSH    BC
        PUSH    IX
        PUSH    IY
        CALL    __udiv32
        PUSH    IY
        POP     HL
        POP     IY
        POP     IX
        POP     BC
        POP     AF
        RET
        END
