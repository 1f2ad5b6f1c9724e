; int scale(int x): 3x + 1. Called from C: the argument on the stack above
; the return address, the result in HL.
        .ASSUME ADL=1
        XDEF    _scale
        SEGMENT CODE
_scale: LD      HL,3
        ADD     HL,SP
        LD      HL,(HL)                 ; x
        PUSH    HL
        POP     DE
        ADD     HL,HL
        ADD     HL,DE                   ; 3x
        INC     HL
        RET
        END
