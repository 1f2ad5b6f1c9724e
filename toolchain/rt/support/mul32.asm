; 32-bit multiply: E:HL x A:BC, the low 32 bits of the product in E:HL (the
; same for signed and unsigned factors). Only E, HL and the flags change.
        .ASSUME ADL=1
        XDEF    __lmulu, __lmuls
        SEGMENT CODE

; Bytes a0-a3 (a3 = E) times b0-b3 (b3 = A): the product's bytes are
;   r0, r1 = a0b0,
;   + m1 << 8  with m1 = a0b1 + a1b0,
;   + m2 << 16 with m2 = a0b2 + a1b1 + a2b0,
;   + m3 << 24 with m3 = the low byte of a0b3 + a1b2 + a2b1 + a3b0.
; The frame: (IY+0..2) a0-a2, (IY+3..5) b0-b2, (IY+6) a3; the bytes still
; in L, H, C, B, E and A are taken from there while they last.
__lmulu:
__lmuls:
        PUSH    IY
        PUSH    AF
        PUSH    DE
        PUSH    BC
        PUSH    HL
        LD      IY,0
        ADD     IY,SP
        LD      D,C
        MLT     DE                      ; a3 b0, while a3 is still in E
        LD      D,A
        LD      A,E
        LD      E,L
        MLT     DE                      ; a0 b3
        ADD     A,E
        LD      D,H
        LD      E,(IY+5)
        MLT     DE                      ; a1 b2
        ADD     A,E
        LD      D,(IY+2)
        LD      E,B
        MLT     DE                      ; a2 b1
        ADD     A,E                     ; A: the top byte so far
        LD      D,H
        LD      E,B
        MLT     DE                      ; a1 b1
        LD      H,L
        LD      L,(IY+5)
        MLT     HL                      ; a0 b2
        ADD     HL,DE
        LD      D,(IY+2)
        LD      E,C
        MLT     DE                      ; a2 b0
        ADD     HL,DE                   ; m2; its bits 16 and up fall off the top
        ADD     A,H
        LD      B,L
        LD      H,(IY+0)
        LD      L,(IY+4)
        MLT     HL                      ; a0 b1
        LD      D,(IY+1)
        LD      E,C
        MLT     DE                      ; a1 b0
        ADD.SIS HL,DE                   ; m1; its bit 16 in the carry
        ADC     A,0
        LD      D,(IY+0)
        LD      E,C
        MLT     DE                      ; a0 b0
        LD      C,H
        LD      (IY+0),E
        LD      E,A
        LD      A,D
        ADD     A,L
        LD      (IY+1),A
        LD      A,C
        ADC     A,B
        LD      (IY+2),A
        LD      A,E
        ADC     A,0                     ; the top byte, for E once D is back
        POP     HL
        POP     BC
        POP     DE
        LD      E,A
        POP     AF
        POP     IY
        RET
        END
