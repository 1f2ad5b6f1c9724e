; The core of the IEEE single-precision routines: unpacking a float into a
; working record, normalizing, shifting with a sticky bit, and rounding a
; record back into a float (to nearest, ties to even, with subnormals and
; overflow to infinity).
;
; A record is 9 bytes, addressed by IY:
;   +0..+3  the mantissa, 32 bits; a finite nonzero value has its leading 1
;           at bit 31 once normalized: value = mantissa / 2^31 x 2^(e - 127)
;   +4..+5  e, 16 bits, signed
;   +6      the sign, 0 or 80h
;   +7      the class: 0 zero, 1 finite, 2 infinity, 3 NaN
;   +8      sticky: not 0 when bits below the mantissa were lost
; A float's bytes: A (sign, exponent bits 7-1) and BC (exponent bit 0 at
; bit 23, the fraction in bits 22-0).
        .ASSUME ADL=1
        XDEF    __fp_unpack, __fp_norm, __fp_shr, __fp_pack
        SEGMENT CODE

; The float in A:BC into the record at IY, normalized. Changes A, DE, HL
; and the flags.
__fp_unpack:
        LD      D,A
        PUSH    BC
        LD      HL,2
        ADD     HL,SP
        LD      E,(HL)                  ; bits 16-23 of the float
        POP     BC
        LD      A,D
        AND     A,80h
        LD      (IY+6),A
        XOR     A,A
        LD      (IY+8),A
        LD      (IY+0),A
        LD      (IY+1),C
        LD      (IY+2),B
        LD      (IY+5),A
        LD      A,E
        RLA
        LD      A,D
        RLA                             ; the exponent field
        LD      (IY+4),A
        LD      H,A
        LD      A,E
        AND     A,7Fh
        LD      L,A                     ; the fraction's top bits
        LD      A,H
        OR      A,A
        JR      Z,up2
        INC     A
        JR      Z,up1
        LD      A,L                     ; normal: the leading 1
        OR      A,80h
        LD      (IY+3),A
        LD      (IY+7),1
        RET
up1:    LD      (IY+3),L                ; field 255: infinity or NaN
        LD      A,L
        OR      A,B
        OR      A,C
        LD      A,2
        JR      Z,up3
        INC     A
up3:    LD      (IY+7),A
        RET
up2:    LD      (IY+3),L                ; field 0: zero or subnormal
        LD      A,L
        OR      A,B
        OR      A,C
        LD      (IY+7),A
        RET     Z
        LD      (IY+4),1
        LD      (IY+7),1
        ; go on into __fp_norm

; Shifts the mantissa of the record at IY left until bit 31 is set,
; lowering e; the mantissa must not be 0. Changes A, HL and the flags.
__fp_norm:
        LD      HL,0
        LD      L,(IY+4)
        LD      H,(IY+5)
nm1:    LD      A,(IY+3)
        OR      A,A
        JR      NZ,nm2
        LD      A,(IY+2)                ; a byte at once
        LD      (IY+3),A
        LD      A,(IY+1)
        LD      (IY+2),A
        LD      A,(IY+0)
        LD      (IY+1),A
        LD      (IY+0),0
        LD      A,L
        SUB     A,8
        LD      L,A
        JR      NC,nm1
        DEC     H
        JR      nm1
nm2:    BIT     7,(IY+3)
        JR      NZ,nm3
        SLA     (IY+0)
        RL      (IY+1)
        RL      (IY+2)
        RL      (IY+3)
        DEC     HL
        JR      nm2
nm3:    LD      (IY+4),L
        LD      (IY+5),H
        RET

; Shifts the mantissa of the record at IY right by A places (any number),
; the bits shifted out joining sticky. Changes A, B and the flags.
__fp_shr:
        CP      A,32
        JR      C,sh1
        LD      A,(IY+0)                ; 32 or more: all of it sticky
        OR      A,(IY+1)
        OR      A,(IY+2)
        OR      A,(IY+3)
        OR      A,(IY+8)
        LD      (IY+8),A
        XOR     A,A
        LD      (IY+0),A
        LD      (IY+1),A
        LD      (IY+2),A
        LD      (IY+3),A
        RET
sh1:    CP      A,8
        JR      C,sh2
        SUB     A,8
        LD      B,A
        LD      A,(IY+0)
        OR      A,(IY+8)
        LD      (IY+8),A
        LD      A,(IY+1)
        LD      (IY+0),A
        LD      A,(IY+2)
        LD      (IY+1),A
        LD      A,(IY+3)
        LD      (IY+2),A
        LD      (IY+3),0
        LD      A,B
        JR      sh1
sh2:    OR      A,A
        RET     Z
        LD      B,A
sh3:    SRL     (IY+3)
        RR      (IY+2)
        RR      (IY+1)
        RR      (IY+0)
        JR      NC,sh4
        SET     0,(IY+8)
sh4:    DJNZ    sh3
        RET

; The finite, normalized record at IY rounded into the float A:BC. The
; significand is the mantissa's bits 31-8; bit 7 rounds, with bits 6-0 and
; sticky below it. Changes A, BC, DE, HL and the flags.
__fp_pack:
        LD      HL,0
        LD      L,(IY+4)
        LD      H,(IY+5)
        BIT     7,H
        JR      NZ,pk1
        LD      A,H
        OR      A,L
        JR      NZ,pk4
pk1:    EX      DE,HL                   ; e <= 0: a subnormal, shifted by 1 - e
        LD      HL,1
        OR      A,A
        SBC.SIS HL,DE
        LD      A,H
        OR      A,A
        LD      A,40
        JR      NZ,pk2
        LD      A,L
        CP      A,40
        JR      C,pk2
        LD      A,40
pk2:    CALL    __fp_shr
        LD      HL,0                    ; the field of a subnormal
        JR      pk5
pk4:    LD      A,H                     ; e >= 255: infinity
        OR      A,A
        JR      NZ,inf
        LD      A,L
        INC     A
        JR      Z,inf
pk5:    LD      A,(IY+0)                ; rounding
        BIT     7,A
        JR      Z,pk7
        AND     A,7Fh
        OR      A,(IY+8)
        JR      NZ,pk6
        BIT     0,(IY+1)
        JR      Z,pk7                   ; a tie: to even
pk6:    INC     (IY+1)
        JR      NZ,pk7
        INC     (IY+2)
        JR      NZ,pk7
        INC     (IY+3)
        JR      NZ,pk7
        LD      (IY+3),80h              ; 2^24: one place up
        INC     HL
        LD      A,L
        INC     A
        JR      Z,inf
pk7:    LD      A,L                     ; a subnormal rounded up into the
        OR      A,A                     ; smallest normal takes field 1
        JR      NZ,pk8
        BIT     7,(IY+3)
        JR      Z,pk8
        INC     L
pk8:    LD      A,(IY+3)                ; the float's bytes
        AND     A,7Fh
        SRL     L
        JR      NC,pk9
        OR      A,80h
pk9:    LD      (IY+3),A
        LD      BC,(IY+1)
        LD      A,L
        OR      A,(IY+6)
        RET
inf:    LD      A,(IY+6)
        OR      A,7Fh
        LD      BC,800000h
        RET
        END
