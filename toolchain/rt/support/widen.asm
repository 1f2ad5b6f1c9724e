; Widening: __stoi and __stoiu take the 16-bit value in BC to 24 bits in HL,
; with its sign or with zeros; __itol takes the 24-bit value in BC to 32
; bits in A:BC, with its sign. __stoiu changes only HL, __stoi HL and the
; flags, __itol A and the flags.
        .ASSUME ADL=1
        XDEF    __stoi, __stoiu, __itol
        SEGMENT CODE

__stoiu:
        LD      HL,0
        LD      H,B
        LD      L,C
        RET

__stoi: PUSH    AF
        LD      A,B
        RLA
        SBC     HL,HL
        LD      H,B
        LD      L,C
        POP     AF
        RET

__itol: PUSH    HL
        PUSH    BC
        POP     HL
        ADD     HL,HL
        SBC     A,A
        POP     HL
        RET
        END
