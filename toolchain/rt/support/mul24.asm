; 24-bit multiply: HL x BC, or in __imul_b HL x A (A an unsigned byte); the
; low 24 bits of the product in HL (the same for signed and unsigned
; factors). Only HL and the flags change.
        .ASSUME ADL=1
        XDEF    __imulu, __imuls, __imul_b
        SEGMENT CODE

; With the factors' bytes a0-a2 at (IY+0..2) and b0-b2 at (IY+3..5):
; product = a0b0 + (a0b1 + a1b0) << 8 + (a0b2 + a1b1 + a2b0) << 16.
__imulu:
__imuls:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    IY
        PUSH    BC
        PUSH    HL
        LD      IY,0
        ADD     IY,SP
        LD      D,(IY+0)
        LD      E,(IY+5)
        MLT     DE                      ; a0 b2
        LD      A,E
        LD      D,(IY+1)
        LD      E,(IY+4)
        MLT     DE                      ; a1 b1
        ADD     A,E
        LD      D,(IY+2)
        LD      E,(IY+3)
        MLT     DE                      ; a2 b0
        ADD     A,E                     ; the top byte's own part
        LD      D,(IY+0)
        LD      E,(IY+4)
        MLT     DE                      ; a0 b1
        LD      H,(IY+1)
        LD      L,(IY+3)
        MLT     HL                      ; a1 b0
        ADD     HL,DE                   ; the middle: its bit 16 falls off the top
        ADD     A,H
        LD      H,A
        LD      D,(IY+0)
        LD      E,(IY+3)
        MLT     DE                      ; a0 b0
        LD      A,D
        ADD     A,L
        LD      D,A
        LD      A,H
        ADC     A,0
        LD      (IY+2),A
        LD      (IY+1),D
        LD      (IY+0),E
        POP     HL
        POP     BC
        POP     IY
        POP     DE
        POP     BC
        POP     AF
        RET

; product = a0 m + (a1 m) << 8 + (a2 m) << 16.
__imul_b:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    IY
        PUSH    HL
        LD      IY,0
        ADD     IY,SP
        LD      C,A
        LD      B,(IY+2)
        MLT     BC                      ; a2 m
        LD      D,C
        LD      C,A
        LD      B,(IY+1)
        MLT     BC                      ; a1 m
        LD      E,C
        LD      H,B
        LD      C,A
        LD      B,(IY+0)
        MLT     BC                      ; a0 m
        LD      (IY+0),C
        LD      A,B
        ADD     A,E
        LD      (IY+1),A
        LD      A,H
        ADC     A,D
        LD      (IY+2),A
        POP     HL
        POP     IY
        POP     DE
        POP     BC
        POP     AF
        RET
        END
