; 24-bit signed divide and remainder: HL / BC, the quotient (__idivs) or
; the remainder (__irems) in HL. Quotients round towards zero and a
; remainder takes the dividend's sign. Division by 0 gives -1 (1 for a
; negative dividend) and the dividend as remainder; 800000h / -1 gives
; 800000h. Only HL and the flags change.
;
; __sdiv24 is the core, shared with the 16-bit routines: quotient in HL,
; remainder in DE; it changes A, BC and the flags.
        .ASSUME ADL=1
        XDEF    __idivs, __irems, __sdiv24
        XREF    __udiv24
        SEGMENT CODE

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
