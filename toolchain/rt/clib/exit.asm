; exit and atexit of the C library. atexit(f) keeps up to 32 functions;
; exit(status) calls them, the last registered first, then halts the CPU
; with interrupts disabled and the status in HL, where a debugger or the
; simulator reads it.
        .ASSUME ADL=1
        XDEF    _exit, _atexit, _abort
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

; void exit(int status)
_exit:  LD      HL,3
        ADD     HL,SP
        LD      HL,(HL)                 ; the status
        PUSH    HL
ex1:    LD      A,(count)
        OR      A,A
        JR      Z,ex2
        DEC     A
        LD      (count),A
        CALL    slot
        LD      HL,(HL)
        CALL    jphl
        JR      ex1
ex2:    POP     HL
        JR      halt

; void abort(void): ends at once, without the atexit functions, with the
; status 3.
_abort: LD      HL,3
halt:   DI
hl1:    HALT
        JR      hl1

jphl:   JP      (HL)
        END
