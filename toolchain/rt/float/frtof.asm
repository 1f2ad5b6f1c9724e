; Fractions to single precision, the float in E:HL (exact: a fraction has
; at most 24 significant bits). __fritof, __frstof: HL's 24 or 16 bits,
; signed, with 23 or 15 fraction bits; __frbtof: A, signed, 7 fraction
; bits; __fruitof, __frustof, __frubtof: the same unsigned, with 24, 16 and
; 8 fraction bits. Only E, HL and the flags change.
        .ASSUME ADL=1
        XDEF    __fritof, __frstof, __frbtof, __fruitof, __frustof, __frubtof
        XREF    __fp_norm, __fp_pack
        SEGMENT CODE

; The frame: the record at (IX+0), then the saved IY, IX, DE (E at IX+15),
; BC and AF. Each entry puts the magnitude into the record's low bytes and
; the sign into it, and E holds the number of fraction bits.
__fritof:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    IX
        PUSH    IY
        LD      IX,-9
        ADD     IX,SP
        LD      SP,IX
        LD      (IX+6),0
        LD      (IX+0),HL
        PUSH    HL
        ADD     HL,HL
        POP     HL
        LD      E,23
        JR      NC,conv
        EX      DE,HL                   ; negative: the magnitude
        LD      HL,0
        OR      A,A
        SBC     HL,DE
        LD      (IX+0),HL
        LD      (IX+6),80h
        LD      E,23
        JR      conv
__frstof:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    IX
        PUSH    IY
        LD      IX,-9
        ADD     IX,SP
        LD      SP,IX
        LD      E,15
        LD      (IX+6),0
        LD      (IX+2),0
        LD      (IX+1),H
        LD      (IX+0),L
        BIT     7,H
        JR      Z,conv
        PUSH    DE                      ; negative: the magnitude
        LD      DE,0
        LD      D,H
        LD      E,L
        LD      HL,10000h
        OR      A,A
        SBC     HL,DE
        LD      (IX+0),HL
        POP     DE
        LD      (IX+6),80h
        JR      conv
__frbtof:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    IX
        PUSH    IY
        LD      IX,-9
        ADD     IX,SP
        LD      SP,IX
        LD      E,7
        LD      (IX+6),0
        LD      (IX+1),0
        LD      (IX+2),0
        LD      (IX+0),A
        OR      A,A
        JP      P,conv
        NEG
        LD      (IX+0),A                ; -1 gives 80h: 128
        LD      (IX+6),80h
        JR      conv
__fruitof:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    IX
        PUSH    IY
        LD      IX,-9
        ADD     IX,SP
        LD      SP,IX
        LD      E,24
        LD      (IX+6),0
        LD      (IX+0),HL
        JR      conv
__frustof:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    IX
        PUSH    IY
        LD      IX,-9
        ADD     IX,SP
        LD      SP,IX
        LD      E,16
        LD      (IX+6),0
        LD      (IX+2),0
        LD      (IX+1),H
        LD      (IX+0),L
        JR      conv
__frubtof:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    IX
        PUSH    IY
        LD      IX,-9
        ADD     IX,SP
        LD      SP,IX
        LD      E,8
        LD      (IX+6),0
        LD      (IX+1),0
        LD      (IX+2),0
        LD      (IX+0),A

; The magnitude over 2^E, normalized and rounded (exactly); 0 stays +0.
conv:   XOR     A,A
        LD      (IX+3),A
        LD      (IX+5),A
        LD      (IX+8),A
        LD      (IX+7),1
        LD      A,(IX+0)
        OR      A,(IX+1)
        OR      A,(IX+2)
        JR      Z,zero
        LD      A,158
        SUB     A,E
        LD      (IX+4),A
        LEA     IY,IX+0
        CALL    __fp_norm
        CALL    __fp_pack
        LD      E,A
        PUSH    BC
        POP     HL
        JR      out
zero:   LD      E,0
        LD      HL,0
out:    LD      (IX+15),E               ; into the saved DE
        LD      IY,9
        ADD     IY,SP
        LD      SP,IY
        POP     IY
        POP     IX
        POP     DE
        POP     BC
        POP     AF
        RET
        END
