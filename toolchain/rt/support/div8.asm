; 8-bit divide and remainder. __bdivu and __bdivs: B / C, the quotient in
; A; __bremu and __brems: A mod C, the remainder in A. Signed quotients
; round towards zero and a signed remainder takes the dividend's sign.
; Division by 0 gives a quotient of all ones (unsigned; signed: -1, or 1
; for a negative dividend) and the dividend as remainder. Only A and the
; flags change.
        .ASSUME ADL=1
        XDEF    __bdivu, __bdivs, __bremu, __brems
        SEGMENT CODE

; B / C unsigned: the quotient in B, the remainder in A; changes E.
udiv8:  XOR     A,A
        LD      E,8
ud1:    SLA     B
        RLA
        JR      C,ud2                   ; nine bits: above any divisor
        CP      A,C
        JR      C,ud3
ud2:    SUB     A,C
        INC     B
ud3:    DEC     E
        JR      NZ,ud1
        RET

__bdivu:
        PUSH    BC
        PUSH    DE
        CALL    udiv8
        LD      A,B
        POP     DE
        POP     BC
        RET

__bremu:
        PUSH    BC
        PUSH    DE
        LD      B,A
        CALL    udiv8
        POP     DE
        POP     BC
        RET

; Signed: the magnitudes divided, then the signs. D keeps the dividend's
; sign in bit 7 and the quotient's in bit 0.
sdiv8:  LD      A,B
        AND     A,80h
        LD      D,A
        LD      A,B
        XOR     A,C
        RLCA
        AND     A,1
        OR      A,D
        LD      D,A
        LD      A,B
        OR      A,A
        JP      P,sd1
        NEG
        LD      B,A
sd1:    LD      A,C
        OR      A,A
        JP      P,sd2
        NEG
        LD      C,A
sd2:    CALL    udiv8
        BIT     7,D
        JR      Z,sd3
        NEG                             ; the remainder takes the dividend's sign
sd3:    LD      E,A
        LD      A,B
        BIT     0,D
        JR      Z,sd4
        NEG
sd4:    LD      B,A
        LD      A,E
        RET

__bdivs:
        PUSH    BC
        PUSH    DE
        CALL    sdiv8
        LD      A,B
        POP     DE
        POP     BC
        RET

__brems:
        PUSH    BC
        PUSH    DE
        LD      B,A
        CALL    sdiv8
        POP     DE
        POP     BC
        RET
        END
