; 16-bit multiply: BC x HL, the low 16 bits of the product in HL (the same
; for signed and unsigned factors). Only HL and the flags change.
        .ASSUME ADL=1
        XDEF    __smulu, __smuls
        SEGMENT CODE

__smulu:
__smuls:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        LD      D,C
        LD      E,H
        MLT     DE                      ; C x H
        LD      A,E
        LD      D,B
        LD      E,L
        MLT     DE                      ; B x L
        ADD     A,E
        LD      B,C
        LD      C,L
        MLT     BC                      ; C x L
        ADD     A,B
        LD      H,A
        LD      L,C
        POP     DE
        POP     BC
        POP     AF
        RET
        END
