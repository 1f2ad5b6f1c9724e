; Compares E:HL with 0: the flags of the value minus 0 (Z when it is 0, S its
; sign, V and C clear). Only the flags change.
        .ASSUME ADL=1
        XDEF    __lcmpzero
        SEGMENT CODE

; The high byte E alone when HL is 0; otherwise E with its low bit set, so
; that it cannot be 0. The flags are put under the caller's A through the
; stack.
__lcmpzero:
        PUSH    HL
        PUSH    BC
        PUSH    AF
        LD      BC,0
        OR      A,A
        SBC     HL,BC
        LD      A,E
        JR      Z,lz1
        OR      A,1
lz1:    SUB     A,0
        PUSH    AF
        POP     BC
        POP     HL
        LD      L,C
        PUSH    HL
        POP     AF
        POP     BC
        POP     HL
        RET
        END
