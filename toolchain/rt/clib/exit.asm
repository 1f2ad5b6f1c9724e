; exit and abort of the C library. exit(status) runs the functions atexit
; registered, when the program registered any (atexit.asm, linked only by a
; program that calls atexit, sets the hook to the routine that runs them),
; then halts the CPU with interrupts disabled and the status in HL, where a
; debugger or the simulator reads it.
        .ASSUME ADL=1
        XDEF    _exit, _abort, __atexit_hook
        SEGMENT BSS
__atexit_hook:
        DS      3                       ; 0 until atexit is called
        SEGMENT CODE

; void exit(int status)
_exit:  POP     BC                      ; the return address: exit does not return
        POP     HL                      ; the status
        PUSH    HL                      ; kept while the atexit functions run
        LD      HL,(__atexit_hook)
        ADD     HL,SP                   ; Z below exactly when HL is 0
        OR      A,A
        SBC     HL,SP
        JR      Z,ex1
        CALL    jphl
ex1:    POP     HL
        JR      halt

; void abort(void): ends at once, without the atexit functions, with the
; status 3.
_abort: LD      HL,3
halt:   DI
hl1:    HALT
        JR      hl1

jphl:   JP      (HL)
        END
