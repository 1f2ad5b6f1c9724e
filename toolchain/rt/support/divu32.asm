; 32-bit unsigned divide and remainder: E:HL / A:BC, the quotient
; (__ldivu) or the remainder (__lremu) in E:HL. Division by 0 gives a
; quotient of all ones and the dividend as remainder. Only E, HL and the
; flags change. The signed forms are a module of their own (divs32).
;
; The core, __udiv32, is a module of its own (udiv32), shared with the
; signed forms.
        .ASSUME ADL=1
        XDEF    __ldivu, __lremu
        XREF    __udiv32
        SEGMENT CODE

__ldivu:
        PUSH    AF
        PUSH    BC
        PUSH    IX
        PUSH    IY
        CALL    __udiv32
        JR      quot
__lremu:
        PUSH    AF
        PUSH    BC
        PUSH    IX
        PUSH    IY
        CALL    __udiv32
rem:    LD      E,A
        JR      done
quot:   PUSH    IY
        POP     HL
done:   POP     IY
        POP     IX
        POP     BC
        POP     AF
        RET
        END
