; 32-bit divide and remainder: E:HL / A:BC, the quotient (__ldivu, __ldivs)
; or the remainder (__lremu, __lrems) in E:HL. Signed quotients round
; towards zero and a signed remainder takes the dividend's sign. Division
; by 0 gives a quotient of all ones (unsigned; signed: -1, or 1 for a
; negative dividend) and the dividend as remainder; 80000000h / -1 gives
; 80000000h. Only E, HL and the flags change.
        .ASSUME ADL=1
        XDEF    __ldivu, __ldivs, __lremu, __lrems
        SEGMENT CODE

__ldivu:
        PUSH    AF
        PUSH    BC
        PUSH    IX
        PUSH    IY
        CALL    udiv32
        JR      quot
__lremu:
        PUSH    AF
        PUSH    BC
        PUSH    IX
        PUSH    IY
        CALL    udiv32
        JR      rem
__ldivs:
        PUSH    AF
        PUSH    BC
        PUSH    IX
        PUSH    IY
        CALL    sdiv32
        JR      quot
__lrems:
        PUSH    AF
        PUSH    BC
        PUSH    IX
        PUSH    IY
        CALL    sdiv32
rem:    LD      E,A
        JR      done
quot:   PUSH    IY
        POP     HL
done:   POP     IY
        POP     IX
        POP     BC
        POP     AF
        RET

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
udiv32: LD      IXH,A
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

; The magnitudes divided, then the signs; the quotient in E:IY, the
; remainder in A:HL. BC changes. The signs travel in IXL, pushed across the
; division: bit 0 the quotient's, bit 1 the remainder's.
sdiv32: LD      IXL,0
        BIT     7,E
        JR      Z,sd1
        LD      IXL,3
        PUSH    AF
        PUSH    BC
        PUSH    HL
        POP     BC
        LD      HL,0
        OR      A,A
        SBC     HL,BC
        LD      A,0
        SBC     A,E
        LD      E,A
        POP     BC
        POP     AF
sd1:    BIT     7,A
        JR      Z,sd3
        PUSH    AF
        LD      A,IXL
        XOR     A,1
        LD      IXL,A
        POP     AF
        PUSH    HL
        LD      HL,0
        OR      A,A
        SBC     HL,BC
        PUSH    HL
        POP     BC
        CPL
        JR      C,sd2
        INC     A
sd2:    POP     HL
sd3:    PUSH    IX
        CALL    udiv32
        POP     IX
        LD      IXH,A
        LD      A,IXL
        RRA
        JR      NC,sd4
        PUSH    HL
        PUSH    IY
        POP     BC
        LD      HL,0
        OR      A,A
        SBC     HL,BC
        PUSH    HL
        POP     IY
        LD      A,0
        SBC     A,E
        LD      E,A
        POP     HL
sd4:    LD      A,IXL
        AND     A,2
        LD      A,IXH
        RET     Z
        PUSH    HL
        POP     BC
        LD      HL,0
        OR      A,A
        SBC     HL,BC
        CPL
        RET     C
        INC     A
        RET
        END
