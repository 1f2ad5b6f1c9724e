; 32-bit subtract: E:HL - A:BC, the result in E:HL. Only E, HL and the
; flags change.
        .ASSUME ADL=1
        XDEF    __lsub
        SEGMENT CODE

__lsub: OR      A,A
        SBC     HL,BC
        PUSH    BC
        LD      C,A
        LD      A,E
        SBC     A,C
        LD      E,A
        LD      A,C
        POP     BC
        RET
        END
