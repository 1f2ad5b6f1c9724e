; 24-bit left shift: HL shifted by the count in BC or, in the _b form, in A;
; the result in HL. A count of 24 or more gives 0. __shl is __ishl. Only HL
; and the flags change.
        .ASSUME ADL=1
        XDEF    __ishl, __shl, __ishl_b
        SEGMENT CODE

; A := the count in BC, 255 for any count above 255.
count24:
        PUSH    HL
        LD      HL,255
        OR      A,A
        SBC     HL,BC
        POP     HL
        LD      A,C
        RET     NC
        LD      A,255
        RET

__shl:
__ishl: PUSH    AF
        CALL    count24
        CALL    __ishl_b
        POP     AF
        RET

__ishl_b:
        PUSH    AF
        PUSH    BC
        CP      A,24
        JR      C,il1
        LD      HL,0
        JR      il4
il1:    LD      B,A
        INC     B
        JR      il3
il2:    ADD     HL,HL
il3:    DJNZ    il2
il4:    POP     BC
        POP     AF
        RET
        END
