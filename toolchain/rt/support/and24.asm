; 24-bit and 16-bit AND: HL AND BC, the result in HL. A 16-bit value is
; the low two bytes of its register, so the 24-bit routine serves it too.
; The operands are combined byte by byte on the stack, HL's bytes at
; (IY+0..2) and BC's at (IY+3..5). Only HL and the flags change.
        .ASSUME ADL=1
        XDEF    __sand, __iand
        SEGMENT CODE

__sand:
__iand:
        PUSH    AF
        PUSH    IY
        PUSH    BC
        PUSH    HL
        LD      IY,0
        ADD     IY,SP
        LD      A,(IY+0)
        AND     A,(IY+3)
        LD      (IY+0),A
        LD      A,(IY+1)
        AND     A,(IY+4)
        LD      (IY+1),A
        LD      A,(IY+2)
        AND     A,(IY+5)
        LD      (IY+2),A
        POP     HL
        POP     BC
        POP     IY
        POP     AF
        RET
        END
