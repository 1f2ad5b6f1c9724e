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

; The quotient in E:IY, the remainder in A:HL; BC and IX change, D and
; the upper byte of DE come back.
;
; A quotient below 256 (gcd and most remainders of values of like size)
; takes few steps: the multiples d, 2d, 4d, ... up to the dividend go on
; the stack (eight at most), then come back largest first, each
; subtracted where it fits. Any other quotient (and division by 0) takes
; the long loop: d shifted up a byte is at most the dividend, which the
; test on the dividend shifted down a byte decides.
udiv32: PUSH    DE
        OR      A,A
        JR      NZ,ds0                  ; d of 25 bits or more: 256d is above any dividend
        PUSH    HL
        PUSH    DE
        PUSH    HL
        INC     SP
        POP     HL                      ; the dividend shifted down a byte: E, HLU, H
        INC     SP
        INC     SP
        SBC     HL,BC                   ; carry clear from the OR
        POP     HL
        JR      NC,long                 ; 256d fits: a quotient of 9 bits or more
ds0:    PUSH    BC
        LD      C,E                     ; C:DE: the dividend
        EX      DE,HL
        POP     HL                      ; A:HL: d, then its doublings
        LD      B,0                     ; the multiples stacked
ds1:    PUSH    HL
        LD      IXH,A
        SCF
        SBC     HL,DE
        SBC     A,C                     ; borrow: the multiple is at most the dividend
        LD      A,IXH
        POP     HL
        JR      NC,ds2
        PUSH    HL
        PUSH    AF                      ; its top byte as the pushed word's middle byte
        INC     B
        ADD     HL,HL
        ADC     A,A
        JR      NC,ds1                  ; a carry: beyond 32 bits, above the dividend
ds2:    LD      IY,0
        EX      DE,HL
        LD      A,B
        OR      A,A
        LD      IXL,A
        LD      A,C                     ; A:HL: the remainder
        JR      Z,ds5                   ; d above the dividend: quotient 0
ds3:    POP     DE                      ; the multiple's top byte in D
        POP     BC
        ADD     IY,IY
        OR      A,A
        SBC     HL,BC
        LD      E,A
        SBC     A,D
        JR      NC,ds4
        ADD     HL,BC
        LD      A,E
        DEC     IY                      ; undone below: the bit stays 0
ds4:    INC     IY
        DEC     IXL
        JR      NZ,ds3
ds5:    POP     DE
        LD      E,0
        RET

; Restoring division, one quotient bit a step. The dividend E:IY takes the
; quotient's bits from the right; A:HL is the partial remainder; the
; divisor is IXH:BC; IXL counts.
; A dividend's leading zero bytes give zero bits and leave the remainder 0:
; they are shifted out eight steps at a time, the last byte always
; stepped. Division by 0 (this path has d's top byte 0) takes every step:
; its quotient all ones.
long:   POP     DE
        LD      IXH,A
        LD      IXL,32
        PUSH    HL
        POP     IY
        OR      A,A
        SBC     HL,HL
        ADC     HL,BC
        JR      Z,lz3
lz1:    LD      A,E
        OR      A,A
        JR      NZ,lz3
        LD      A,IXL
        CP      A,9
        JR      C,lz3
        SUB     A,8
        LD      IXL,A
        LD      A,8
lz2:    ADD     IY,IY
        RL      E
        DEC     A
        JR      NZ,lz2
        JR      lz1
lz3:    XOR     A,A
        SBC     HL,HL
ud1:    ADD     IY,IY
        RL      E
        ADC     HL,HL
        RLA
        JR      C,ud2                   ; 33 bits: above any divisor
        SBC     HL,BC
        SBC     A,IXH
        JR      NC,ud3
        ADD     HL,BC
        ADC     A,IXH
        JR      ud4
ud2:    OR      A,A
        SBC     HL,BC
        SBC     A,IXH
ud3:    INC     IY
ud4:    DEC     IXL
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
