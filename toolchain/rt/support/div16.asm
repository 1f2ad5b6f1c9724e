; 16-bit divide and remainder: the low 16 bits of HL and BC, the quotient
; (__sdivu, __sdivs) or the remainder (__sremu, __srems) in HL's low 16
; bits. The values are widened to 24 bits (with their signs for the signed
; forms) and divided by the 24-bit cores, whose rules they share. Only HL
; and the flags change.
        .ASSUME ADL=1
        XDEF    __sdivu, __sdivs, __sremu, __srems
        XREF    __udiv24, __sdiv24
        SEGMENT CODE

__sdivu:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        CALL    zext
        CALL    __udiv24
        JR      done

__sremu:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        CALL    zext
        CALL    __udiv24
        EX      DE,HL
        JR      done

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

; HL and BC widened in place, with zeros or with their signs; DE and A
; change.
zext:   LD      DE,0
        LD      D,H
        LD      E,L
        LD      HL,0
        LD      H,B
        LD      L,C
        PUSH    HL
        POP     BC
        EX      DE,HL
        RET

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
