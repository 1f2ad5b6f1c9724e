; atexit of the C library: atexit(f) keeps up to 32 functions, which exit
; calls, the last registered first, through the hook exit.asm keeps.
        .ASSUME ADL=1
        XDEF    _atexit
        XREF    __atexit_hook
        SEGMENT BSS
count:  DS      1
table:  DS      32 * 3
        SEGMENT CODE

; int atexit(void (*f)(void)): 0, or 1 when the table is full.
_atexit:
        LD      HL,3
        ADD     HL,SP
        LD      DE,(HL)                 ; f
        LD      A,(count)
        CP      A,32
        JR      NC,full
        CALL    slot
        LD      (HL),DE
        INC     A
        LD      (count),A
        LD      HL,run
        LD      (__atexit_hook),HL
        LD      HL,0
        RET
full:   LD      HL,1
        RET

; HL := the slot of entry A.
slot:   LD      HL,table
        LD      BC,0
        LD      C,A
        ADD     HL,BC
        ADD     HL,BC
        ADD     HL,BC
        RET

; Called by exit: every registered function, the last registered first.
run:    LD      A,(count)
        OR      A,A
        RET     Z
        DEC     A
        LD      (count),A
        CALL    slot
        LD      HL,(HL)
        CALL    jphl
        JR      run

jphl:   JP      (HL)
        END
