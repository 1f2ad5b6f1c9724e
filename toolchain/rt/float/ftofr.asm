; Single precision in E:HL to fractions, truncated towards zero and held
; to the fraction's range: __frftoi, __frftos: into HL's 24 or 16 bits,
; signed, with 23 or 15 fraction bits; __frftob: into A, signed, 7
; fraction bits; __frftoui, __frftous, __frftoub: the same unsigned, with
; 24, 16 and 8 fraction bits. 1.0 and more give the largest fraction, -1.0
; and less the smallest (an unsigned fraction: 0 for anything negative); a
; NaN gives 0. The HL forms change only HL and the flags, the A forms A
; and the flags.
        .ASSUME ADL=1
        XDEF    __frftoi, __frftos, __frftob, __frftoui, __frftous, __frftoub
        XREF    __fp_unpack, __fp_shr
        SEGMENT CODE

; The frame: the record at (IX+0), then the conversion's parameters: the
; fraction bits f (IX+9), and for the bound 2^k (k = f for unsigned, the
; width less one for signed) the byte k / 8 (IX+10) and the mask of its
; bits from k on (IX+11), the largest result (IX+12..14), signed (IX+15);
; then the saved IY (IX+16), IX, HL, DE, BC and AF (IX+31: F, IX+32: A).
FRAME   EQU     16

__frftoi:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    HL
        PUSH    IX
        PUSH    IY
        LD      IX,-FRAME
        ADD     IX,SP
        LD      SP,IX
        LD      (IX+9),23
        LD      (IX+10),2
        LD      (IX+11),80h
        LD      BC,7FFFFFh
        LD      (IX+12),BC
        LD      (IX+15),1
        CALL    convert
        JP      leaveHL

__frftos:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    HL
        PUSH    IX
        PUSH    IY
        LD      IX,-FRAME
        ADD     IX,SP
        LD      SP,IX
        LD      (IX+9),15
        LD      (IX+10),1
        LD      (IX+11),80h
        LD      BC,7FFFh
        LD      (IX+12),BC
        LD      (IX+15),1
        CALL    convert
        JP      leaveHL

__frftob:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    HL
        PUSH    IX
        PUSH    IY
        LD      IX,-FRAME
        ADD     IX,SP
        LD      SP,IX
        LD      (IX+9),7
        LD      (IX+10),0
        LD      (IX+11),80h
        LD      BC,7Fh
        LD      (IX+12),BC
        LD      (IX+15),1
        CALL    convert
        JP      leaveA

__frftoui:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    HL
        PUSH    IX
        PUSH    IY
        LD      IX,-FRAME
        ADD     IX,SP
        LD      SP,IX
        LD      (IX+9),24
        LD      (IX+10),3
        LD      (IX+11),0FFh
        LD      BC,0FFFFFFh
        LD      (IX+12),BC
        LD      (IX+15),0
        CALL    convert
        JP      leaveHL

__frftous:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    HL
        PUSH    IX
        PUSH    IY
        LD      IX,-FRAME
        ADD     IX,SP
        LD      SP,IX
        LD      (IX+9),16
        LD      (IX+10),2
        LD      (IX+11),0FFh
        LD      BC,0FFFFh
        LD      (IX+12),BC
        LD      (IX+15),0
        CALL    convert
        JP      leaveHL

__frftoub:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    HL
        PUSH    IX
        PUSH    IY
        LD      IX,-FRAME
        ADD     IX,SP
        LD      SP,IX
        LD      (IX+9),8
        LD      (IX+10),1
        LD      (IX+11),0FFh
        LD      BC,0FFh
        LD      (IX+12),BC
        LD      (IX+15),0
        CALL    convert
        JP      leaveA

leaveHL:
        LD      HL,(IX+0)
        LD      IY,FRAME
        ADD     IY,SP
        LD      SP,IY
        POP     IY
        POP     IX
        INC     SP                      ; the caller's HL: the answer takes its place
        INC     SP
        INC     SP
        POP     DE
        POP     BC
        POP     AF
        RET

leaveA: LD      A,(IX+0)
        LD      (IX+FRAME+16),A         ; into the saved A
        LD      IY,FRAME
        ADD     IY,SP
        LD      SP,IY
        POP     IY
        POP     IX
        POP     HL
        POP     DE
        POP     BC
        POP     AF
        RET

; The float E:HL times 2^f, truncated and held to the range, into the
; record's low three bytes. Changes A, BC, DE, HL, IY and the flags.
convert:
        LD      A,E
        PUSH    HL
        POP     BC
        LEA     IY,IX+0
        CALL    __fp_unpack
        LD      A,(IX+7)
        CP      A,3
        JR      Z,zero                  ; NaN
        OR      A,A
        JR      Z,zero
        CP      A,2
        JR      Z,over
        LD      HL,0                    ; e + f - 127: the bits above the point, less one
        LD      L,(IX+4)
        LD      H,(IX+5)
        LD      DE,0
        LD      E,(IX+9)
        ADD.SIS HL,DE
        LD      DE,127
        OR      A,A
        SBC.SIS HL,DE
        BIT     7,H
        JR      NZ,zero                 ; below 1
        LD      A,H
        OR      A,A
        JR      NZ,over
        LD      A,L
        CP      A,25
        JR      NC,over                 ; beyond every bound
        LD      A,31
        SUB     A,L
        CALL    __fp_shr
        LEA     HL,IX+0                 ; against the bound 2^k
        LD      DE,0
        LD      E,(IX+10)
        ADD     HL,DE
        LD      A,(HL)
        AND     A,(IX+11)
        JR      NZ,over
        LD      A,3
        SUB     A,(IX+10)
        JR      Z,within
        LD      B,A
cv1:    INC     HL
        LD      A,(HL)
        OR      A,A
        JR      NZ,over
        DJNZ    cv1
within: BIT     7,(IX+6)
        RET     Z
        LD      A,(IX+15)
        OR      A,A
        JR      Z,zero                  ; unsigned: nothing below 0
        LD      HL,(IX+0)
        EX      DE,HL
        LD      HL,0
        OR      A,A
        SBC     HL,DE
        LD      (IX+0),HL
        RET
over:   LD      HL,(IX+12)
        BIT     7,(IX+6)
        JR      Z,cv2
        LD      A,(IX+15)
        OR      A,A
        JR      Z,zero
        EX      DE,HL                   ; the smallest: -(largest + 1)
        LD      HL,0FFFFFFh
        OR      A,A
        SBC     HL,DE
cv2:    LD      (IX+0),HL
        RET
zero:   LD      HL,0
        LD      (IX+0),HL
        RET
        END
