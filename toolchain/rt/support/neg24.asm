; 24-bit and 16-bit negation: -HL, the result in HL (a 16-bit value is the
; low two bytes of its register). Only HL and the flags change.
        .ASSUME ADL=1
        XDEF    __ineg, __sneg
        SEGMENT CODE

__sneg:
__ineg: PUSH    DE
        EX      DE,HL
        LD      HL,0
        OR      A,A
        SBC     HL,DE
        POP     DE
        RET
        END
