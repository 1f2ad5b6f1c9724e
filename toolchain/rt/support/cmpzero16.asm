; Compares HL's low 16 bits with 0: the flags of the value minus 0 (Z when
; it is 0, S its sign, V and C clear). Only the flags change.
        .ASSUME ADL=1
        XDEF    __scmpzero
        SEGMENT CODE

__scmpzero:
        PUSH    HL
        PUSH    BC
        LD      BC,0
        OR      A,A
        SBC.SIS HL,BC
        POP     BC
        POP     HL
        RET
        END
