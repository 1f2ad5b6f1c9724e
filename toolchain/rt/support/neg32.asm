; 32-bit negation: -E:HL, the result in E:HL. Only E, HL and the flags
; change.
        .ASSUME ADL=1
        XDEF    __lneg
        SEGMENT CODE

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
