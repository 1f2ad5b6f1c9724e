; 32-bit add: E:HL + A:BC, the result in E:HL. Only E, HL and the flags
; change. The subtraction and the addition of a byte are modules of their
; own (sub32, addb32): a program links only what it calls.
        .ASSUME ADL=1
        XDEF    __ladd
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
        END
