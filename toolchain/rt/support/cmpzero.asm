; Compares with 0: the flags of the value minus 0 (Z when it is 0, S its
; sign, V and C clear) for HL's low 16 bits (__scmpzero), HL
; (__icmpzero) and E:HL (__lcmpzero). Only the flags change.
        .ASSUME ADL=1
        XDEF    __scmpzero, __icmpzero, __lcmpzero
        SEGMENT CODE

__scmpzero:
        PUSH    HL
        PUSH    BC
        LD      BC,0
        OR      A,A
        SBC.SIS HL,BC
        POP     BC
        POP     HL
        RET

__icmpzero:
        PUSH    HL
        PUSH    BC
        LD      BC,0
        OR      A,A
        SBC     HL,BC
        POP     BC
        POP     HL
        RET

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
