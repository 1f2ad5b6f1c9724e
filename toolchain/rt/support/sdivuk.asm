; 16-bit unsigned divide by a constant byte through its reciprocal (see
; divk16core): the quotient in HL, whose upper byte is 0. Only HL and the
; flags change. The remainder is a module of its own (sremuk).
        .ASSUME ADL=1
        XDEF    __sdivu_k
        XREF    __sdivk_core
        SEGMENT CODE

__sdivu_k:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        CALL    __sdivk_core
        POP     DE
        POP     BC
        POP     AF
        RET
        END
