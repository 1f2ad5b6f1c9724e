; 24-bit compare: the flags of HL - BC: Z when equal, C when HL is below BC
; (unsigned), S and V of the signed subtraction. Only the flags change.
        .ASSUME ADL=1
        XDEF    __icmps, __icmpu
        SEGMENT CODE

__icmps:
__icmpu:
        PUSH    HL
        OR      A,A
        SBC     HL,BC
        POP     HL
        RET
        END
