; Single-precision divide: A:BC / E:HL, the quotient in A:BC, rounded to
; nearest with ties to even. A NaN operand gives itself made quiet (the
; first one when both are); 0/0 and infinity/infinity give the default NaN
; (FFC00000h); a finite nonzero value divided by 0 gives infinity of the
; quotient's sign. Only A, BC and the flags change.
        .ASSUME ADL=1
        XDEF    __fdiv
        XREF    __fp_unpack, __fp_pack
        SEGMENT CODE

; The frame: record a at (IX+0), record b at (IX+9), a's float at
; (IX+18..21); then the saved IY (IX+22), IX, HL (b's low bytes, IX+28) and
; DE (E, b's high byte, at IX+31).
FRAME   EQU     22

__fdiv: PUSH    DE
        PUSH    HL
        PUSH    IX
        PUSH    IY
        LD      IX,-FRAME
        ADD     IX,SP
        LD      SP,IX
        LD      (IX+18),BC
        LD      (IX+21),A
        LEA     IY,IX+0
        CALL    __fp_unpack
        LEA     IY,IX+9
        LD      A,(IX+FRAME+9)
        LD      BC,(IX+FRAME+6)
        CALL    __fp_unpack
        LD      A,(IX+7)                ; NaNs first
        CP      A,3
        JR      Z,nana
        LD      A,(IX+16)
        CP      A,3
        JR      Z,nanb
        LD      A,(IX+6)                ; the quotient's sign
        XOR     A,(IX+15)
        LD      (IX+6),A
        LD      A,(IX+7)
        CP      A,2
        JR      NZ,fd1
        LD      A,(IX+16)               ; infinity / infinity
        CP      A,2
        JR      Z,dnan
        JR      inf
fd1:    LD      A,(IX+16)
        CP      A,2
        JR      Z,zero                  ; x / infinity
        OR      A,A
        JR      NZ,fd2
        LD      A,(IX+7)                ; x / 0
        OR      A,A
        JR      Z,dnan
        JR      inf
fd2:    LD      A,(IX+7)
        OR      A,A
        JR      NZ,finite
zero:   LD      A,(IX+6)
        LD      BC,0
        JR      done
inf:    LD      A,(IX+6)
        OR      A,7Fh
        LD      BC,800000h
        JR      done
dnan:   LD      A,0FFh
        LD      BC,0C00000h
        JR      done
nana:   LD      A,(IX+21)
        LD      BC,(IX+18)
        JR      quiet
nanb:   LD      A,(IX+FRAME+9)
        LD      BC,(IX+FRAME+6)
quiet:  LD      (IX+18),BC              ; the quiet bit (22) set
        SET     6,(IX+20)
        LD      BC,(IX+18)
        JR      done

; Long division of the significands, 26 quotient bits from a leading 1
; (the significand, a rounding bit and one more, with the remainder for
; sticky): the partial remainder in A:HL (25 bits), b's significand in BC,
; the quotient shifted in at the right of D:IY, E counting.
finite: LD      HL,0                    ; e = ea - eb + 127
        LD      L,(IX+4)
        LD      H,(IX+5)
        LD      DE,0
        LD      E,(IX+13)
        LD      D,(IX+14)
        OR      A,A
        SBC.SIS HL,DE
        LD      DE,127
        ADD.SIS HL,DE
        LD      (IX+4),L
        LD      (IX+5),H
        LD      HL,(IX+1)               ; a's significand
        LD      BC,(IX+10)              ; b's
        XOR     A,A
        SBC     HL,BC
        ADD     HL,BC                   ; carry: a's below b's
        JR      NC,fd3
        ADD     HL,HL                   ; twice it, one exponent less
        RLA
        PUSH    HL
        LD      HL,0
        LD      L,(IX+4)
        LD      H,(IX+5)
        DEC     HL
        LD      (IX+4),L
        LD      (IX+5),H
        POP     HL
fd3:    LD      IY,0
        LD      D,0
        LD      E,26
fd4:    OR      A,A
        SBC     HL,BC
        SBC     A,0
        JR      C,fd5
        ADD     IY,IY
        RL      D
        INC     IY
        JR      fd6
fd5:    ADD     HL,BC
        ADC     A,0
        ADD     IY,IY
        RL      D
fd6:    ADD     HL,HL
        RLA
        DEC     E
        JR      NZ,fd4
        LD      E,6                     ; the leading 1 up to bit 31
fd8:    ADD     IY,IY
        RL      D
        DEC     E
        JR      NZ,fd8
        LD      E,A                     ; sticky: the remainder not 0
        LD      BC,0
        OR      A,A
        SBC     HL,BC
        LD      A,E
        JR      Z,fd7
        LD      A,1
fd7:    LD      (IX+8),A
        LD      (IX+0),IY
        LD      (IX+3),D
        LEA     IY,IX+0
        CALL    __fp_pack

done:   LD      HL,FRAME
        ADD     HL,SP
        LD      SP,HL
        POP     IY
        POP     IX
        POP     HL
        POP     DE
        RET
        END
