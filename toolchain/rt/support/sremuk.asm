; 16-bit unsigned remainder by a constant byte through its reciprocal (see
; divk16core): x - q * d, below d (one byte product), in HL, whose upper
; byte is 0. Only HL and the flags change. The quotient is a module of its
; own (sdivuk).
        .ASSUME ADL=1
        XDEF    __sremu_k
        XREF    __sdivk_core
        SEGMENT CODE

__sremu_k:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    HL                      ; x
        CALL    __sdivk_core            ; L: the quotient's low byte
        POP     BC                      ; C: x's low byte
        POP     DE                      ; D: d
        PUSH    DE
        LD      H,D
        MLT     HL                      ; L: the low byte of q * d
        LD      A,C
        SUB     A,L                     ; x - q * d fits a byte
        UEXT    HL
        LD      L,A
        POP     DE
        POP     BC
        POP     AF
        RET
        END
