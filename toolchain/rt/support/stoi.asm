; Widening with the sign: __stoi takes the 16-bit value in BC to 24 bits in
; HL with its sign. Only HL and the flags change.
        .ASSUME ADL=1
        XDEF    __stoi
        SEGMENT CODE

__stoi: PUSH    AF
        LD      A,B
        RLA
        SBC     HL,HL
        LD      H,B
        LD      L,C
        POP     AF
        RET
        END
