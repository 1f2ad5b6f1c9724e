; 16-bit left shift: the low 16 bits of HL shifted by the count in BC (its
; low 16 bits) or, in the _b form, in A; the result in HL, whose upper byte
; is not part of the value. A count of 16 or more gives 0. Only HL and the
; flags change.
        .ASSUME ADL=1
        XDEF    __sshl, __sshl_b
        XREF    __scount16
        SEGMENT CODE

__sshl: PUSH    AF
        CALL    __scount16
        CALL    __sshl_b
        POP     AF
        RET

__sshl_b:
        PUSH    AF
        PUSH    BC
        CP      A,16
        JR      NC,zero
        CP      A,8
        JR      C,sl1
        LD      H,L                     ; eight places at once
        LD      L,0
        SUB     A,8
sl1:    LD      B,A
        INC     B
        JR      sl3
sl2:    ADD     HL,HL
sl3:    DJNZ    sl2
        POP     BC
        POP     AF
        RET
zero:   LD      HL,0
        POP     BC
        POP     AF
        RET
        END
