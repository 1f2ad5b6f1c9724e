; 32-bit AND: E:HL AND A:BC, the result in E:HL: the low 24 bits by
; the 24-bit routine, the high bytes here. Only E, HL and the flags change.
        .ASSUME ADL=1
        XDEF    __land
        XREF    __iand
        SEGMENT CODE

__land: CALL    __iand
        PUSH    AF
        AND     A,E
        LD      E,A
        POP     AF
        RET
        END
