; 32-bit add and subtract: E:HL + A:BC, E:HL - A:BC and E:HL + A (A an
; unsigned byte), the result in E:HL. Only E, HL and the flags change.
        .ASSUME ADL=1
        XDEF    __ladd, __lsub, __ladd_b
        SEGMENT CODE

__ladd: ADD     HL,BC
        PUSH    BC
        LD      C,A
        LD      A,E
        ADC     A,C
        LD      E,A
        LD      A,C
        POP     BC
        RET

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

__ladd_b:
        PUSH    BC
        LD      BC,0
        LD      C,A
        ADD     HL,BC
        POP     BC
        RET     NC
        INC     E
        RET
        END
