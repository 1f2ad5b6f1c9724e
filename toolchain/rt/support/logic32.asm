; Logic on 32-bit values: E:HL and A:BC, or E:HL alone, the result in E:HL.
; Only E, HL and the flags change.
        .ASSUME ADL=1
        XDEF    __land, __lor, __lxor, __lnot, __lneg
        XREF    __iand, __ior, __ixor
        SEGMENT CODE

__land: CALL    __iand
        PUSH    AF
        AND     A,E
        LD      E,A
        POP     AF
        RET

__lor:  CALL    __ior
        PUSH    AF
        OR      A,E
        LD      E,A
        POP     AF
        RET

__lxor: CALL    __ixor
        PUSH    AF
        XOR     A,E
        LD      E,A
        POP     AF
        RET

__lnot: PUSH    AF
        LD      A,E
        CPL
        LD      E,A
        POP     AF
        PUSH    DE
        EX      DE,HL
        LD      HL,0FFFFFFh
        OR      A,A
        SBC     HL,DE
        POP     DE
        RET

__lneg: PUSH    AF
        PUSH    BC
        LD      A,E
        PUSH    HL
        POP     BC
        LD      HL,0
        OR      A,A
        SBC     HL,BC
        LD      C,A
        LD      A,0
        SBC     A,C
        LD      E,A
        POP     BC
        POP     AF
        RET
        END
