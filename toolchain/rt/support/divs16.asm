; 16-bit signed divide and remainder: the low 16 bits of HL and BC, the
; quotient (__sdivs) or the remainder (__srems) in HL's low 16 bits. The
; values are widened to 24 bits with their signs and divided by the 24-bit
; core, whose rules they share. Only HL and the flags change.
        .ASSUME ADL=1
        XDEF    __sdivs, __srems
        XREF    __sdiv24
        SEGMENT CODE

__sdivs:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        CALL    sext
        CALL    __sdiv24
        JR      done

__srems:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        CALL    sext
        CALL    __sdiv24
        EX      DE,HL
done:   POP     DE
        POP     BC
        POP     AF
        RET

; HL and BC widened in place with their signs; DE and A change.
sext:   LD      D,H
        LD      E,L
        LD      A,H
        RLA
        SBC     HL,HL
        LD      H,D
        LD      L,E
        PUSH    HL
        LD      D,B
        LD      E,C
        LD      A,B
        RLA
        SBC     HL,HL
        LD      H,D
        LD      L,E
        PUSH    HL
        POP     BC
        POP     HL
        RET
        END
