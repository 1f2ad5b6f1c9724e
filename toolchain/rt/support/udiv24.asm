; The 24-bit unsigned division core, shared by the 16- and 24-bit divide
; and remainder routines: HL / BC, the quotient in HL, the remainder in DE;
; it changes A and the flags.
        .ASSUME ADL=1
        XDEF    __udiv24
        SEGMENT CODE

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

        END
