; Widening without the sign: __stoiu takes the 16-bit value in BC to 24 bits
; in HL with zeros. Only HL changes, not the flags.
        .ASSUME ADL=1
        XDEF    __stoiu
        SEGMENT CODE

__stoiu:
        LD      HL,0
        LD      H,B
        LD      L,C
        RET
        END
