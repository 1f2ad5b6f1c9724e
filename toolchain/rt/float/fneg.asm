; Single-precision negation: the sign of A:BC turned (also of a NaN). Only
; A and the flags change.
        .ASSUME ADL=1
        XDEF    __fneg
        SEGMENT CODE

__fneg: XOR     A,80h
        RET
        END
