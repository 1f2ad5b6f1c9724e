; 32-bit OR: E:HL OR A:BC, the result in E:HL: the low 24 bits by
; the 24-bit routine, the high bytes here. Only E, HL and the flags change.
        .ASSUME ADL=1
        XDEF    __lor
        XREF    __ior
        SEGMENT CODE

__lor:  CALL    __ior
        PUSH    AF
        OR      A,E
        LD      E,A
        POP     AF
        RET
        END
