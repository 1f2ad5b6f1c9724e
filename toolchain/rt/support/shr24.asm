; 24-bit right shifts: HL shifted by the count in BC or, in the _b forms, in
; A; the result in HL. A count of 24 or more gives 0, or for the arithmetic
; shift the sign in every bit. Only HL and the flags change.
        .ASSUME ADL=1
        XDEF    __ishrs, __ishru, __ishrs_b, __ishru_b
        SEGMENT CODE

; A := the count in BC, 255 for any count above 255.
count24:
        PUSH    HL
        LD      HL,255
        OR      A,A
        SBC     HL,BC
        POP     HL
        LD      A,C
        RET     NC
        LD      A,255
        RET

__ishru:
        PUSH    AF
        CALL    count24
        CALL    __ishru_b
        POP     AF
        RET

__ishrs:
        PUSH    AF
        CALL    count24
        CALL    __ishrs_b
        POP     AF
        RET

; The right shifts work on the three bytes of HL in E (bits 16-23), H and
; L, with C the byte that moves in from the top: 0, or the sign's copies.
__ishru_b:
        PUSH    AF
        PUSH    BC
        LD      C,0
        JR      ishr
__ishrs_b:
        PUSH    AF
        PUSH    BC
        LD      C,1
ishr:   PUSH    DE
        PUSH    IY
        PUSH    HL
        LD      IY,0
        ADD     IY,SP
        LD      E,(IY+2)
        LD      B,A
        CP      A,24
        JR      C,ir1
        LD      B,24                    ; three byte steps leave the fill alone
ir1:    LD      A,C
        LD      C,0
        OR      A,A
        JR      Z,ir2
        BIT     7,E
        JR      Z,ir2
        DEC     C                       ; the arithmetic shift of a negative value
ir2:    LD      A,B
        SUB     A,8
        JR      C,ir3
        LD      B,A                     ; eight places at once
        LD      L,H
        LD      H,E
        LD      E,C
        JR      ir2
ir3:    ADD     A,8
        JR      Z,ir6
        LD      B,A
        INC     C
        JR      Z,ir5
ir4:    SRL     E
        RR      H
        RR      L
        DJNZ    ir4
        JR      ir6
ir5:    SRA     E
        RR      H
        RR      L
        DJNZ    ir5
ir6:    LD      (IY+2),E
        LD      (IY+1),H
        LD      (IY+0),L
        POP     HL
        POP     IY
        POP     DE
        POP     BC
        POP     AF
        RET
        END
