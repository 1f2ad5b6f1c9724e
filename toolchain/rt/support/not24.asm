; 24-bit and 16-bit complement: ~HL, the result in HL (a 16-bit value is the
; low two bytes of its register). Only HL and the flags change.
        .ASSUME ADL=1
        XDEF    __inot, __snot
        SEGMENT CODE

__snot:
__inot: PUSH    DE
        EX      DE,HL
        LD      HL,0FFFFFFh
        OR      A,A
        SBC     HL,DE
        POP     DE
        RET
        END
