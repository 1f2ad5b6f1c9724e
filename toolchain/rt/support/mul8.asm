; 8-bit multiply: B x C, the low byte of the product in A (the same for
; signed and unsigned factors). Only A changes.
        .ASSUME ADL=1
        XDEF    __bmulu, __bmuls
        SEGMENT CODE

__bmulu:
__bmuls:
        PUSH    BC
        MLT     BC
        LD      A,C
        POP     BC
        RET
        END
