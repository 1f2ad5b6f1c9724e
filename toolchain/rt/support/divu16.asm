; 16-bit unsigned divide and remainder: the low 16 bits of HL and BC, the
; quotient (__sdivu) or the remainder (__sremu) in HL's low 16 bits. The
; values are widened to 24 bits and divided by the 24-bit core, whose rules
; they share. Only HL and the flags change. The signed forms are a module
; of their own (divs16).
        .ASSUME ADL=1
        XDEF    __sdivu, __sremu
        XREF    __udiv24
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
done:   POP     DE
        POP     BC
        POP     AF
        RET

; HL and BC widened in place with zeros; DE and A change.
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
        END
