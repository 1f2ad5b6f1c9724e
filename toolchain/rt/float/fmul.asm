; Single-precision multiply: A:BC x E:HL, the product in A:BC, rounded to
; nearest with ties to even. A NaN operand gives itself made quiet (the
; first one when both are); infinity times zero gives the default NaN
; (FFC00000h). Only A, BC and the flags change.
        .ASSUME ADL=1
        XDEF    __fmul
        XREF    __fp_unpack, __fp_pack
        SEGMENT CODE

; The frame: record a at (IX+0), record b at (IX+9), the 48-bit product of
; the significands at (IX+18..23), a's float at (IX+24..27); then the saved
; IY (IX+28), IX, HL (b's low bytes, IX+34) and DE (E, b's high byte, at
; IX+37).
FRAME   EQU     28

__fmul: PUSH    DE
        PUSH    HL
        PUSH    IX
        PUSH    IY
        LD      IX,-FRAME
        ADD     IX,SP
        LD      SP,IX
        LD      (IX+24),BC
        LD      (IX+27),A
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
        LD      A,(IX+6)                ; the product's sign
        XOR     A,(IX+15)
        LD      (IX+6),A
        LD      A,(IX+7)
        CP      A,2
        JR      Z,infa
        LD      A,(IX+16)
        CP      A,2
        JR      Z,infb
        LD      A,(IX+7)                ; zeros
        AND     A,(IX+16)
        JR      NZ,finite
zero:   LD      A,(IX+6)
        LD      BC,0
        JR      done
infa:   LD      A,(IX+16)               ; infinity times zero
        OR      A,A
        JR      Z,dnan
inf:    LD      A,(IX+6)
        OR      A,7Fh
        LD      BC,800000h
        JR      done
infb:   LD      A,(IX+7)
        OR      A,A
        JR      NZ,inf
dnan:   LD      A,0FFh
        LD      BC,0C00000h
        JR      done
nana:   LD      A,(IX+27)
        LD      BC,(IX+24)
        JR      quiet
nanb:   LD      A,(IX+FRAME+9)
        LD      BC,(IX+FRAME+6)
quiet:  LD      (IX+24),BC              ; the quiet bit (22) set
        SET     6,(IX+26)
        LD      BC,(IX+24)
        JR      done

; The significands (the mantissas' bytes 1-3) multiplied into 48 bits,
; normalized so that bit 47 is set, the top 32 bits the mantissa and the
; rest sticky; e = ea + eb - 127, one more when the product reached 2^47.
finite: XOR     A,A
        LD      (IX+18),A
        LD      (IX+19),A
        LD      (IX+20),A
        LD      (IX+21),A
        LD      (IX+22),A
        LD      (IX+23),A
        LD      D,(IX+1)
        LD      E,(IX+10)
        MLT     DE
        LD      A,(IX+18)
        ADD     A,E
        LD      (IX+18),A
        LD      A,(IX+19)
        ADC     A,D
        LD      (IX+19),A
        JR      NC,m00
        INC     (IX+20)
        JR      NZ,m00
        INC     (IX+21)
        JR      NZ,m00
        INC     (IX+22)
        JR      NZ,m00
        INC     (IX+23)
        JR      NZ,m00
m00:
        LD      D,(IX+1)
        LD      E,(IX+11)
        MLT     DE
        LD      A,(IX+19)
        ADD     A,E
        LD      (IX+19),A
        LD      A,(IX+20)
        ADC     A,D
        LD      (IX+20),A
        JR      NC,m01
        INC     (IX+21)
        JR      NZ,m01
        INC     (IX+22)
        JR      NZ,m01
        INC     (IX+23)
        JR      NZ,m01
m01:
        LD      D,(IX+1)
        LD      E,(IX+12)
        MLT     DE
        LD      A,(IX+20)
        ADD     A,E
        LD      (IX+20),A
        LD      A,(IX+21)
        ADC     A,D
        LD      (IX+21),A
        JR      NC,m02
        INC     (IX+22)
        JR      NZ,m02
        INC     (IX+23)
        JR      NZ,m02
m02:
        LD      D,(IX+2)
        LD      E,(IX+10)
        MLT     DE
        LD      A,(IX+19)
        ADD     A,E
        LD      (IX+19),A
        LD      A,(IX+20)
        ADC     A,D
        LD      (IX+20),A
        JR      NC,m10
        INC     (IX+21)
        JR      NZ,m10
        INC     (IX+22)
        JR      NZ,m10
        INC     (IX+23)
        JR      NZ,m10
m10:
        LD      D,(IX+2)
        LD      E,(IX+11)
        MLT     DE
        LD      A,(IX+20)
        ADD     A,E
        LD      (IX+20),A
        LD      A,(IX+21)
        ADC     A,D
        LD      (IX+21),A
        JR      NC,m11
        INC     (IX+22)
        JR      NZ,m11
        INC     (IX+23)
        JR      NZ,m11
m11:
        LD      D,(IX+2)
        LD      E,(IX+12)
        MLT     DE
        LD      A,(IX+21)
        ADD     A,E
        LD      (IX+21),A
        LD      A,(IX+22)
        ADC     A,D
        LD      (IX+22),A
        JR      NC,m12
        INC     (IX+23)
        JR      NZ,m12
m12:
        LD      D,(IX+3)
        LD      E,(IX+10)
        MLT     DE
        LD      A,(IX+20)
        ADD     A,E
        LD      (IX+20),A
        LD      A,(IX+21)
        ADC     A,D
        LD      (IX+21),A
        JR      NC,m20
        INC     (IX+22)
        JR      NZ,m20
        INC     (IX+23)
        JR      NZ,m20
m20:
        LD      D,(IX+3)
        LD      E,(IX+11)
        MLT     DE
        LD      A,(IX+21)
        ADD     A,E
        LD      (IX+21),A
        LD      A,(IX+22)
        ADC     A,D
        LD      (IX+22),A
        JR      NC,m21
        INC     (IX+23)
        JR      NZ,m21
m21:
        LD      D,(IX+3)
        LD      E,(IX+12)
        MLT     DE
        LD      A,(IX+22)
        ADD     A,E
        LD      (IX+22),A
        LD      A,(IX+23)
        ADC     A,D
        LD      (IX+23),A
        LD      HL,0                    ; e
        LD      L,(IX+4)
        LD      H,(IX+5)
        LD      DE,0
        LD      E,(IX+13)
        LD      D,(IX+14)
        ADD.SIS HL,DE
        LD      DE,127
        OR      A,A
        SBC.SIS HL,DE
        BIT     7,(IX+23)
        JR      Z,fm3
        INC     HL
        JR      fm4
fm3:    SLA     (IX+18)
        RL      (IX+19)
        RL      (IX+20)
        RL      (IX+21)
        RL      (IX+22)
        RL      (IX+23)
fm4:    LD      (IX+4),L
        LD      (IX+5),H
        LD      HL,(IX+20)
        LD      (IX+0),HL
        LD      A,(IX+23)
        LD      (IX+3),A
        LD      A,(IX+18)
        OR      A,(IX+19)
        LD      (IX+8),A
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
