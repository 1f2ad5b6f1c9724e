; The 32-bit unsigned division core, shared by the 32-bit divide and
; remainder routines.
        .ASSUME ADL=1
        XDEF    __udiv32
        SEGMENT CODE

; Restoring division, one quotient bit a step: the dividend E:IY takes
; the quotient's bits from the right; A:HL is the partial remainder; the
; divisor is IXH:BC; IXL counts. The quotient in E:IY, the remainder in
; A:HL; BC and IX change.
;
; A quotient below 256 (n >> 8 below d: gcd and most remainders of values
; of like size) has 24 leading zero bits, whose steps would only shift the
; dividend's top three bytes into the remainder: the remainder starts as
; n >> 8 and the low byte takes the last eight steps. Any other quotient,
; and division by 0, takes all 32.
__udiv32:
        LD      IXH,A
        PUSH    HL
        PUSH    DE
        PUSH    HL
        INC     SP
        POP     HL                      ; n >> 8: E, HLU, H
        INC     SP
        INC     SP
        OR      A,A
        JR      NZ,us1                  ; d of 25 bits or more: above n >> 8
        SBC     HL,BC                   ; carry clear from the OR
        JR      NC,long
        ADD     HL,BC
us1:    POP     IY
        LD      E,IYL                   ; the low byte, the last eight steps
        LD      IY,0
        LD      IXL,8
        XOR     A,A
        JR      ud1
long:   POP     HL
        PUSH    HL
        POP     IY
        LD      IXL,32
        XOR     A,A
        SBC     HL,HL
ud1:    ADD     IY,IY
        RL      E
        ADC     HL,HL
        RLA
        JR      C,ud2                   ; 33 bits: above any divisor
        SBC     HL,BC
        SBC     A,IXH
        JR      NC,ud3
        ADD     HL,BC                   ; d does not fit: the bit stays 0
        ADC     A,IXH
        DEC     IXL
        JR      NZ,ud1
        RET
ud2:    OR      A,A
        SBC     HL,BC
        SBC     A,IXH
ud3:    INC     IY
        DEC     IXL
        JR      NZ,ud1
        RET

        END
