; 24-bit divide and remainder: HL / BC, the quotient (__idivu, __idivs) or
; the remainder (__iremu, __irems) in HL. Signed quotients round towards
; zero and a signed remainder takes the dividend's sign. Division by 0
; gives a quotient of all ones (unsigned; signed: -1, or 1 for a negative
; dividend) and the dividend as remainder; 800000h / -1 gives 800000h.
; Only HL and the flags change.
;
; __udiv24 and __sdiv24 are the cores, shared with the 16-bit routines:
; quotient in HL, remainder in DE; they change A, BC (the signed one) and
; the flags.
        .ASSUME ADL=1
        XDEF    __idivu, __idivs, __iremu, __irems, __udiv24, __sdiv24
        SEGMENT CODE

__idivu:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        CALL    __udiv24
        JR      done

__iremu:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        CALL    __udiv24
        EX      DE,HL
        JR      done

__idivs:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        CALL    __sdiv24
        JR      done

__irems:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        CALL    __sdiv24
        EX      DE,HL
done:   POP     DE
        POP     BC
        POP     AF
        RET

; Restoring division, one quotient bit a step: DE holds the dividend and
; takes the quotient's bits from the right, HL the partial remainder. A
; dividend below 10000h (every 16-bit division) by a divisor other than 0
; starts eight steps in: the upper byte's steps would give 0 bits and
; leave the remainder 0, so the low 16 bits move up a byte and 16 steps
; are left. Division by 0 takes every step (its quotient all ones).
;
; A divisor below 128 keeps the remainder in A, below the divisor, so a
; step is a byte compare that never overflows: HL holds the dividend and
; takes the quotient's bits, B counts (it is 0 with such a divisor, and the
; count ends there).
__udiv24:
        EX      DE,HL
        OR      A,A
        SBC     HL,HL
        ADC     HL,BC                   ; Z: division by 0
        LD      A,24
        JR      Z,ud1                   ; HL is 0
        PUSH    DE
        INC     SP
        POP     AF                      ; A: the dividend's upper byte
        DEC     SP
        LD      HL,0
        OR      A,A
        LD      A,24
        JR      NZ,ud0
        PUSH    DE
        DEC     SP
        POP     DE                      ; the low 16 bits up a byte
        INC     SP
        LD      E,L                     ; L is 0
        LD      A,16
ud0:    LD      HL,0FFFF80h
        ADD     HL,BC                   ; carry: a divisor of 8 bits or more
        LD      HL,0
        JR      C,ud1
        EX      DE,HL
        LD      B,A
        XOR     A,A
ub1:    ADD     HL,HL
        RLA
        CP      A,C
        JR      C,ub2
        SUB     A,C
        INC     L
ub2:    DJNZ    ub1
        LD      E,A
        RET
ud1:    EX      DE,HL
        ADD     HL,HL
        EX      DE,HL
        ADC     HL,HL
        JR      C,ud2                   ; 25 bits: above any divisor
        SBC     HL,BC
        JR      NC,ud3
        ADD     HL,BC
        JR      ud4
ud2:    OR      A,A
        SBC     HL,BC
ud3:    INC     DE
ud4:    DEC     A
        JR      NZ,ud1
        EX      DE,HL
        RET

; The magnitudes divided, then the signs: A's bit 0 negates the quotient,
; bit 1 the remainder.
__sdiv24:
        XOR     A,A
        PUSH    HL
        ADD     HL,HL
        POP     HL
        JR      NC,sd1
        LD      A,3
        EX      DE,HL
        LD      HL,0
        OR      A,A
        SBC     HL,DE
sd1:    PUSH    HL
        PUSH    BC
        POP     HL
        ADD     HL,HL
        POP     HL
        JR      NC,sd2
        XOR     A,1
        PUSH    HL
        LD      HL,0
        OR      A,A
        SBC     HL,BC
        PUSH    HL
        POP     BC
        POP     HL
sd2:    PUSH    AF
        CALL    __udiv24
        POP     AF
        BIT     0,A
        JR      Z,sd3
        PUSH    DE
        EX      DE,HL
        LD      HL,0
        OR      A,A
        SBC     HL,DE
        POP     DE
sd3:    BIT     1,A
        RET     Z
        PUSH    HL
        LD      HL,0
        OR      A,A
        SBC     HL,DE
        EX      DE,HL
        POP     HL
        RET
        END
