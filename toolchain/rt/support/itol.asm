; Widening with the sign: __itol takes the 24-bit value in BC to 32 bits in
; A:BC with its sign. Only A and the flags change.
        .ASSUME ADL=1
        XDEF    __itol
        SEGMENT CODE

__itol: PUSH    HL
        PUSH    BC
        POP     HL
        ADD     HL,HL
        SBC     A,A
        POP     HL
        RET
        END
