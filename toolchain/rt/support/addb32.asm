; 32-bit add of an unsigned byte: E:HL + A, the result in E:HL. Only E, HL
; and the flags change.
        .ASSUME ADL=1
        XDEF    __ladd_b
        SEGMENT CODE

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
