; 32-bit compare: the flags of E:HL - A:BC: Z when equal, C when E:HL is
; below A:BC (unsigned), S and V of the signed subtraction. Only the flags
; change.
        .ASSUME ADL=1
        XDEF    __lcmps, __lcmpu
        SEGMENT CODE

; The low 24 bits first; the high bytes' subtraction with the borrow gives
; S, V and C of the whole, and Z when the low bits were equal. The flags
; are then put under the caller's A through the stack.
__lcmps:
__lcmpu:
        PUSH    HL
        PUSH    BC
        PUSH    AF
        OR      A,A
        SBC     HL,BC
        LD      C,A
        LD      A,E
        JR      NZ,lc1
        SBC     A,C
        JR      lc2
lc1:    SBC     A,C
        JR      NZ,lc2
        PUSH    AF                      ; the high bytes are equal, the rest not:
        POP     BC                      ; clear Z
        RES     6,C
        PUSH    BC
        POP     AF
lc2:    PUSH    AF
        POP     BC                      ; C: the flags
        POP     HL                      ; L: the caller's flags, H: its A
        LD      L,C
        PUSH    HL
        POP     AF
        POP     BC
        POP     HL
        RET
        END
