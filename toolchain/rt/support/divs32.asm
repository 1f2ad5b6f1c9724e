; 32-bit signed divide and remainder: E:HL / A:BC, the quotient (__ldivs)
; or the remainder (__lrems) in E:HL. Quotients round towards zero and a
; remainder takes the dividend's sign. Division by 0 gives -1 (1 for a
; negative dividend) and the dividend as remainder; 80000000h / -1 gives
; 80000000h. Only E, HL and the flags change.
        .ASSUME ADL=1
        XDEF    __ldivs, __lrems
        XREF    __udiv32
        SEGMENT CODE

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
        CALL    __udiv32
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
