; 32-bit left shift: A:BC shifted left by the count in L, the result in
; A:BC. A count of 32 or more gives 0. Only A, BC and the flags change.
;
; The value's bytes are worked in D (bits 24-31), H, L and C (bits 0-7);
; BC's upper byte is reached through the stack as in shr32.asm.
        .ASSUME ADL=1
        XDEF    __lshl
        SEGMENT CODE

__lshl: PUSH    DE
        PUSH    HL
        LD      D,A
        LD      A,L                     ; the count
        PUSH    BC
        INC     SP
        POP     HL
        DEC     SP
        CP      A,32
        JR      C,sl1
        LD      A,32                    ; four byte steps leave zeros
sl1:    SUB     A,8                     ; whole bytes first
        JR      C,sl2
        LD      D,H
        LD      H,L
        LD      L,C
        LD      C,0
        JR      sl1
sl2:    ADD     A,8
        JR      Z,sl4
        LD      B,A
sl3:    SLA     C
        RL      L
        RL      H
        RL      D
        DJNZ    sl3
sl4:    LD      A,C
        PUSH    HL
        DEC     SP
        POP     BC
        INC     SP
        LD      C,A
        LD      A,D
        POP     HL
        POP     DE
        RET
        END
