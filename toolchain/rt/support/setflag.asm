; After a signed compare: the sign flag alone tells the result (P greater
; or equal, M less). S becomes S xor V and V is cleared; only the flags
; change.
        .ASSUME ADL=1
        XDEF    __setflag
        SEGMENT CODE

__setflag:
        RET     PO                      ; no overflow: S tells already
        PUSH    AF
        EX      (SP),HL                 ; L: the flags, H: A
        LD      A,L
        XOR     A,84h                   ; S inverted, V cleared
        LD      L,A
        EX      (SP),HL
        POP     AF
        RET
        END
