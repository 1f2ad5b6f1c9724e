; 32-bit complement: ~E:HL, the result in E:HL. Only E, HL and the flags
; change.
        .ASSUME ADL=1
        XDEF    __lnot
        SEGMENT CODE

__lnot: PUSH    AF
        LD      A,E
        CPL
        LD      E,A
        POP     AF
        PUSH    DE
        EX      DE,HL
        LD      HL,0FFFFFFh
        OR      A,A
        SBC     HL,DE
        POP     DE
        RET
        END
