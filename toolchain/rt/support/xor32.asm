; 32-bit exclusive OR: E:HL XOR A:BC, the result in E:HL: the low 24 bits by
; the 24-bit routine, the high bytes here. Only E, HL and the flags change.
        .ASSUME ADL=1
        XDEF    __lxor
        XREF    __ixor
        SEGMENT CODE

__lxor: CALL    __ixor
        PUSH    AF
        XOR     A,E
        LD      E,A
        POP     AF
        RET
        END
