; 8-bit shifts: A shifted by the count in B, the result in A. A count of 8
; or more gives 0, or for the arithmetic right shift the sign in every bit.
; B and C are kept.
        .ASSUME ADL=1
        XDEF    __bshl, __bshrs, __bshru
        SEGMENT CODE

__bshl: PUSH    BC
        LD      C,A
        LD      A,B
        CP      8
        LD      A,C
        JR      NC,bzero
        INC     B
        JR      bl2
bl1:    ADD     A,A
bl2:    DJNZ    bl1
        POP     BC
        RET
bzero:  XOR     A,A
        POP     BC
        RET

__bshru:
        PUSH    BC
        LD      C,A
        LD      A,B
        CP      8
        LD      A,C
        JR      NC,bzero
        INC     B
        JR      br2
br1:    SRL     A
br2:    DJNZ    br1
        POP     BC
        RET

__bshrs:
        PUSH    BC
        LD      C,A
        LD      A,B
        CP      8
        LD      A,C
        JR      C,bs0
        LD      B,7                     ; 7 already fills every bit with the sign
bs0:    INC     B
        JR      bs2
bs1:    SRA     A
bs2:    DJNZ    bs1
        POP     BC
        RET
        END
