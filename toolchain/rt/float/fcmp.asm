; Single-precision compare of E:HL with A:BC: Z when they are equal (+0
; and -0 are), S (M) when E:HL is the smaller, neither (NZ, P) when it is
; the larger or when either is a NaN, so that a branch on M is taken only
; for "less" and one on Z only for "equal". Only the flags change.
        .ASSUME ADL=1
        XDEF    __fcmp
        SEGMENT CODE

; The frame, from IX: the saved IX (+0), AF (+3: F, +4: A, b's high byte),
; BC (+6, b's low bytes), DE (+9: E, a's high byte), HL (+12, a's low
; bytes). The answer goes into the saved F.
__fcmp: PUSH    HL
        PUSH    DE
        PUSH    BC
        PUSH    AF
        PUSH    IX
        LD      IX,0
        ADD     IX,SP
        LD      D,(IX+9)
        LD      HL,(IX+12)
        CALL    isnan
        JR      Z,none
        LD      D,(IX+4)
        LD      HL,(IX+6)
        CALL    isnan
        JR      Z,none
        LD      A,(IX+4)                ; |a| - |b|
        AND     A,7Fh
        LD      E,A
        LD      A,(IX+9)
        AND     A,7Fh
        LD      D,A
        LD      HL,(IX+12)
        LD      BC,(IX+6)
        OR      A,A
        SBC     HL,BC
        LD      A,D
        JR      NZ,fc1
        SBC     A,E                     ; the low bytes equal: the high ones tell
        JR      fc2
fc1:    SBC     A,E
        JR      NZ,fc2
        INC     A                       ; the high ones equal, the low ones not
fc2:    JR      Z,fc6                   ; |a| = |b|
        LD      A,0                     ; C: |a| < |b|
        RLA
        LD      D,A
        LD      A,(IX+9)                ; the signs
        XOR     A,(IX+4)
        JP      M,fc4
        LD      A,(IX+9)                ; the same sign: a negative reverses
        RLCA
        XOR     A,D
        AND     A,1
        JR      fc5
fc4:    LD      A,(IX+9)                ; different signs: a < b when a is
        RLCA                            ; the negative one
        AND     A,1
fc5:    JR      Z,none
        LD      A,80h                   ; less
        JR      set
fc6:    LD      A,(IX+9)                ; equal magnitudes: equal when the
        XOR     A,(IX+4)                ; signs are, or both are zero
        JP      P,eq
        LD      HL,(IX+12)
        LD      A,(IX+9)
        AND     A,7Fh
        LD      D,A
        LD      BC,0
        OR      A,A
        SBC     HL,BC
        JR      NZ,fc7
        LD      A,D
        OR      A,A
        JR      Z,eq
fc7:    LD      A,(IX+9)                ; a negative: less
        RLCA
        AND     A,1
        JR      Z,none
        LD      A,80h
        JR      set
eq:     LD      A,40h
        JR      set
none:   XOR     A,A
set:    LD      (IX+3),A
        POP     IX
        POP     AF
        POP     BC
        POP     DE
        POP     HL
        RET

; Z when D:HL, a float, is a NaN: the exponent all ones and the fraction
; not 0. Changes A, BC, HL.
isnan:  LD      A,D
        AND     A,7Fh
        CP      A,7Fh
        JR      NZ,in1
        LD      BC,800000h              ; bit 23 (the exponent's lowest) and
        OR      A,A                     ; more: HL above 800000h
        SBC     HL,BC
        JR      C,in1
        JR      Z,in1
        XOR     A,A
        RET
in1:    OR      A,1
        RET
        END
