; Compares HL with 0: the flags of the value minus 0 (Z when it is 0, S its
; sign, V and C clear). Only the flags change.
        .ASSUME ADL=1
        XDEF    __icmpzero
        SEGMENT CODE

__icmpzero:
        PUSH    HL
        PUSH    BC
        LD      BC,0
        OR      A,A
        SBC     HL,BC
        POP     BC
        POP     HL
        RET
        END
