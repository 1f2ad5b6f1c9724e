; 16-bit compare: the flags of HL - BC on their low 16 bits: Z when equal,
; C when HL is below BC (unsigned), S and V of the signed subtraction.
; Only the flags change.
        .ASSUME ADL=1
        XDEF    __scmps, __scmpu
        SEGMENT CODE

__scmps:
__scmpu:
        PUSH    HL
        OR      A,A
        SBC.SIS HL,BC
        POP     HL
        RET
        END
