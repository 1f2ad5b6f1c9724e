; Fraction multiplies. __frbmuls: H x L, signed 8-bit fractions (7
; fraction bits), the product in A. __frsmulu and __frsmuls: HL x BC, 16-bit
; fractions (unsigned: 16 fraction bits, signed: 15), the product in HL.
; __frimulu and __frimuls: the same with 24-bit fractions (24 and 23
; fraction bits). The product keeps the bits at and above the fraction's
; lowest (rounding down); -1 x -1, whose product 1 a signed fraction cannot
; hold, gives the largest fraction. __frbmuls changes A and the flags, the
; others HL and the flags.
        .ASSUME ADL=1
        XDEF    __frbmuls, __frsmulu, __frsmuls, __frimulu, __frimuls
        SEGMENT CODE

; The unsigned product of the bytes, then for each negative factor the
; other one subtracted from the high byte; the result is bits 7 to 14.
__frbmuls:
        PUSH    HL
        PUSH    DE
        LD      A,H
        AND     A,L
        CP      A,80h
        JR      NZ,fb1
        LD      A,H
        XOR     A,L
        JR      NZ,fb1
        LD      A,7Fh                   ; -1 x -1
        JR      fb4
fb1:    LD      D,H
        LD      E,L
        MLT     DE
        LD      A,D
        BIT     7,H
        JR      Z,fb2
        SUB     A,L
fb2:    BIT     7,L
        JR      Z,fb3
        SUB     A,H
fb3:    SLA     E
        RLA
fb4:    POP     DE
        POP     HL
        RET

; The wider ones work in a frame: the first factor's bytes at (IY+0..2),
; the second's at (IY+3..5), the product's six at (IY+6..11), made from the
; byte products. A signed product subtracts, for each negative factor, the
; other one from the product's upper half.
__frsmulu:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    IY
        LD      DE,0
        PUSH    DE
        PUSH    DE
        PUSH    BC
        PUSH    HL
        LD      IY,0
        ADD     IY,SP
        LD      D,(IY+0)
        LD      E,(IY+3)
        MLT     DE
        LEA     HL,IY+6
        CALL    addprod
        LD      D,(IY+0)
        LD      E,(IY+4)
        MLT     DE
        LEA     HL,IY+7
        CALL    addprod
        LD      D,(IY+1)
        LD      E,(IY+3)
        MLT     DE
        LEA     HL,IY+7
        CALL    addprod
        LD      D,(IY+1)
        LD      E,(IY+4)
        MLT     DE
        LEA     HL,IY+8
        CALL    addprod
        LD      HL,0
        LD      L,(IY+8)
        LD      H,(IY+9)
        JP      leave

__frsmuls:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    IY
        LD      DE,0
        PUSH    DE
        PUSH    DE
        PUSH    BC
        PUSH    HL
        LD      IY,0
        ADD     IY,SP
        LD      HL,8000h
        OR      A,A
        SBC.SIS HL,BC
        JR      NZ,fs1
        LD      HL,(IY+0)
        LD      BC,8000h
        OR      A,A
        SBC.SIS HL,BC
        LD      HL,7FFFh                ; -1 x -1
        JP      Z,leave
fs1:
        LD      D,(IY+0)
        LD      E,(IY+3)
        MLT     DE
        LEA     HL,IY+6
        CALL    addprod
        LD      D,(IY+0)
        LD      E,(IY+4)
        MLT     DE
        LEA     HL,IY+7
        CALL    addprod
        LD      D,(IY+1)
        LD      E,(IY+3)
        MLT     DE
        LEA     HL,IY+7
        CALL    addprod
        LD      D,(IY+1)
        LD      E,(IY+4)
        MLT     DE
        LEA     HL,IY+8
        CALL    addprod
        BIT     7,(IY+1)
        JR      Z,fs2
        LD      A,(IY+8)
        SUB     A,(IY+3)
        LD      (IY+8),A
        LD      A,(IY+9)
        SBC     A,(IY+4)
        LD      (IY+9),A
fs2:    BIT     7,(IY+4)
        JR      Z,fs3
        LD      A,(IY+8)
        SUB     A,(IY+0)
        LD      (IY+8),A
        LD      A,(IY+9)
        SBC     A,(IY+1)
        LD      (IY+9),A
fs3:    SLA     (IY+7)                  ; bits 15 to 30
        RL      (IY+8)
        RL      (IY+9)
        LD      HL,0
        LD      L,(IY+8)
        LD      H,(IY+9)
        JP      leave

__frimulu:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    IY
        LD      DE,0
        PUSH    DE
        PUSH    DE
        PUSH    BC
        PUSH    HL
        LD      IY,0
        ADD     IY,SP
        LD      D,(IY+0)
        LD      E,(IY+3)
        MLT     DE
        LEA     HL,IY+6
        CALL    addprod
        LD      D,(IY+0)
        LD      E,(IY+4)
        MLT     DE
        LEA     HL,IY+7
        CALL    addprod
        LD      D,(IY+0)
        LD      E,(IY+5)
        MLT     DE
        LEA     HL,IY+8
        CALL    addprod
        LD      D,(IY+1)
        LD      E,(IY+3)
        MLT     DE
        LEA     HL,IY+7
        CALL    addprod
        LD      D,(IY+1)
        LD      E,(IY+4)
        MLT     DE
        LEA     HL,IY+8
        CALL    addprod
        LD      D,(IY+1)
        LD      E,(IY+5)
        MLT     DE
        LEA     HL,IY+9
        CALL    addprod
        LD      D,(IY+2)
        LD      E,(IY+3)
        MLT     DE
        LEA     HL,IY+8
        CALL    addprod
        LD      D,(IY+2)
        LD      E,(IY+4)
        MLT     DE
        LEA     HL,IY+9
        CALL    addprod
        LD      D,(IY+2)
        LD      E,(IY+5)
        MLT     DE
        LEA     HL,IY+10
        CALL    addprod
        LD      HL,(IY+9)
        JP      leave

__frimuls:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    IY
        LD      DE,0
        PUSH    DE
        PUSH    DE
        PUSH    BC
        PUSH    HL
        LD      IY,0
        ADD     IY,SP
        LD      DE,800000h
        OR      A,A
        SBC     HL,DE
        JR      NZ,fi1
        LD      HL,800000h
        OR      A,A
        SBC     HL,BC
        LD      HL,7FFFFFh              ; -1 x -1
        JP      Z,leave
fi1:
        LD      D,(IY+0)
        LD      E,(IY+3)
        MLT     DE
        LEA     HL,IY+6
        CALL    addprod
        LD      D,(IY+0)
        LD      E,(IY+4)
        MLT     DE
        LEA     HL,IY+7
        CALL    addprod
        LD      D,(IY+0)
        LD      E,(IY+5)
        MLT     DE
        LEA     HL,IY+8
        CALL    addprod
        LD      D,(IY+1)
        LD      E,(IY+3)
        MLT     DE
        LEA     HL,IY+7
        CALL    addprod
        LD      D,(IY+1)
        LD      E,(IY+4)
        MLT     DE
        LEA     HL,IY+8
        CALL    addprod
        LD      D,(IY+1)
        LD      E,(IY+5)
        MLT     DE
        LEA     HL,IY+9
        CALL    addprod
        LD      D,(IY+2)
        LD      E,(IY+3)
        MLT     DE
        LEA     HL,IY+8
        CALL    addprod
        LD      D,(IY+2)
        LD      E,(IY+4)
        MLT     DE
        LEA     HL,IY+9
        CALL    addprod
        LD      D,(IY+2)
        LD      E,(IY+5)
        MLT     DE
        LEA     HL,IY+10
        CALL    addprod
        BIT     7,(IY+2)
        JR      Z,fi2
        LD      HL,(IY+9)
        LD      BC,(IY+3)
        OR      A,A
        SBC     HL,BC
        LD      (IY+9),HL
fi2:    BIT     7,(IY+5)
        JR      Z,fi3
        LD      HL,(IY+9)
        LD      BC,(IY+0)
        OR      A,A
        SBC     HL,BC
        LD      (IY+9),HL
fi3:    SLA     (IY+8)                  ; bits 23 to 46
        RL      (IY+9)
        RL      (IY+10)
        RL      (IY+11)
        LD      HL,(IY+9)
leave:  POP     DE                      ; the frame
        POP     DE
        POP     DE
        POP     DE
        POP     IY
        POP     DE
        POP     BC
        POP     AF
        RET

; (HL) += E, (HL+1) += D, the carry on upwards; changes A.
addprod:
        PUSH    HL
        LD      A,(HL)
        ADD     A,E
        LD      (HL),A
        INC     HL
        LD      A,(HL)
        ADC     A,D
        LD      (HL),A
        JR      NC,ap2
ap1:    INC     HL
        INC     (HL)
        JR      Z,ap1
ap2:    POP     HL
        RET
        END
