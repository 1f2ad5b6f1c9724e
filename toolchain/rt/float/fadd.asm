; Single-precision add and subtract: A:BC + E:HL and A:BC - E:HL, the
; result in A:BC, rounded to nearest with ties to even. A NaN operand gives
; itself made quiet (the first one when both are); infinity minus
; infinity gives the default NaN (FFC00000h); an exact zero sum is +0 (or
; -0 when both operands are -0). Only A, BC and the flags change.
        .ASSUME ADL=1
        XDEF    __fadd, __fsub
        XREF    __fp_unpack, __fp_norm, __fp_shr, __fp_pack
        SEGMENT CODE

; The frame: record a at (IX+0), record b at (IX+9), at (IX+18) the sign
; that b's is turned by (80h for a subtraction), at (IX+19..22) a's float;
; then the saved IY (IX+23), IX, HL (b's low bytes, IX+29) and DE (E, b's
; high byte, at IX+32).
FRAME   EQU     23

__fadd: PUSH    DE
        LD      D,0
        JR      fa1
__fsub: PUSH    DE
        LD      D,80h
fa1:    PUSH    HL
        PUSH    IX
        PUSH    IY
        LD      IX,-FRAME
        ADD     IX,SP
        LD      SP,IX
        LD      (IX+18),D
        LD      (IX+19),BC
        LD      (IX+22),A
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
        LD      A,(IX+15)               ; b's sign as added
        XOR     A,(IX+18)
        LD      (IX+15),A
        LD      A,(IX+7)
        CP      A,2
        JR      NZ,fa2
        LD      A,(IX+16)               ; a infinite
        CP      A,2
        JR      NZ,reta
        LD      A,(IX+6)
        XOR     A,(IX+15)
        JR      Z,reta
        LD      A,0FFh                  ; infinity minus infinity
        LD      BC,0C00000h
        JR      done
fa2:    LD      A,(IX+16)
        CP      A,2
        JR      Z,retb
        LD      A,(IX+7)
        OR      A,A
        JR      NZ,fa3
        LD      A,(IX+16)               ; a zero
        OR      A,A
        JR      NZ,retb
        LD      A,(IX+6)                ; both zero
        AND     A,(IX+15)
        LD      BC,0
        JR      done
fa3:    LD      A,(IX+16)
        OR      A,A
        JR      Z,reta                  ; b zero
        JP      finite

nana:   LD      A,(IX+22)               ; a made quiet
        LD      BC,(IX+19)
        JR      quiet
nanb:   LD      A,(IX+FRAME+9)          ; b made quiet
        LD      BC,(IX+FRAME+6)
quiet:  LD      (IX+19),BC              ; the quiet bit (22) set
        SET     6,(IX+21)
        LD      BC,(IX+19)
        JR      done

reta:   LD      A,(IX+22)
        LD      BC,(IX+19)
        JR      done
retb:   LD      A,(IX+FRAME+9)          ; b with the sign it is added with
        AND     A,7Fh
        OR      A,(IX+15)
        LD      BC,(IX+FRAME+6)
        JP      done

; Both finite and not zero: a made the larger in magnitude, b shifted to
; a's exponent (its lost bits in its sticky), then added or subtracted.
finite: LD      HL,0
        LD      L,(IX+4)
        LD      H,(IX+5)
        LD      DE,0
        LD      E,(IX+13)
        LD      D,(IX+14)
        OR      A,A
        SBC.SIS HL,DE                   ; ea - eb
        BIT     7,H
        JR      NZ,swap
        LD      A,H
        OR      A,L
        JR      NZ,ordered
        LD      A,(IX+3)                ; the same exponent: the mantissas
        CP      A,(IX+12)
        JR      C,swap
        JR      NZ,ordered
        LD      A,(IX+2)
        CP      A,(IX+11)
        JR      C,swap
        JR      NZ,ordered
        LD      A,(IX+1)
        CP      A,(IX+10)
        JR      NC,ordered
swap:   LD      HL,(IX+0)               ; the records exchanged, three bytes at once
        LD      DE,(IX+9)
        LD      (IX+0),DE
        LD      (IX+9),HL
        LD      HL,(IX+3)
        LD      DE,(IX+12)
        LD      (IX+3),DE
        LD      (IX+12),HL
        LD      HL,(IX+6)
        LD      DE,(IX+15)
        LD      (IX+6),DE
        LD      (IX+15),HL
        JR      finite
ordered:
        LD      A,H                     ; HL: the shift of b
        OR      A,A
        LD      A,40
        JR      NZ,or1
        LD      A,L
or1:    LEA     IY,IX+9
        CALL    __fp_shr
        LD      A,(IX+17)
        LD      (IX+8),A
        LD      A,(IX+6)
        XOR     A,(IX+15)
        JR      NZ,subtr
        LD      HL,(IX+0)               ; the same signs: the sum
        LD      DE,(IX+9)
        ADD     HL,DE
        LD      (IX+0),HL
        LD      A,(IX+3)
        ADC     A,(IX+12)
        LD      (IX+3),A
        JR      NC,pack
        RR      (IX+3)                  ; 33 bits: one place down
        RR      (IX+2)
        RR      (IX+1)
        RR      (IX+0)
        JR      NC,ad1
        SET     0,(IX+8)
ad1:    INC     (IX+4)
        JR      NZ,pack
        INC     (IX+5)
        JR      pack
subtr:  LD      HL,(IX+0)               ; different signs: the difference
        LD      DE,(IX+9)
        OR      A,A
        SBC     HL,DE
        LD      (IX+0),HL
        LD      A,(IX+3)
        SBC     A,(IX+12)
        LD      (IX+3),A
        LD      A,(IX+8)
        OR      A,A
        JR      Z,sb1
        LD      HL,(IX+0)               ; b had more below: one less, and
        LD      DE,1                    ; the rest of a unit as sticky
        OR      A,A
        SBC     HL,DE
        LD      (IX+0),HL
        LD      A,(IX+3)
        SBC     A,0
        LD      (IX+3),A
        JR      sb2
sb1:    LD      A,(IX+0)
        OR      A,(IX+1)
        OR      A,(IX+2)
        OR      A,(IX+3)
        JR      NZ,sb2
        LD      BC,0                    ; an exact zero: +0
        JR      done
sb2:    LEA     IY,IX+0
        CALL    __fp_norm
pack:   LEA     IY,IX+0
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
