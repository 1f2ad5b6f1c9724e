; exit of the C library. exit(status) runs the functions atexit
; registered, when the program registered any (atexit.asm, linked only by a
; program that calls atexit, sets the hook to the routine that runs them),
; then halts the CPU with interrupts disabled and the status in HL, where a
; debugger or the simulator reads it. abort is a module of its own
; (abort.asm), linked only by the programs that call it.
        .ASSUME ADL=1
        XDEF    _exit, __atexit_hook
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
        CALL    NZ,jphl
        POP     HL
        DI
hl1:    HALT
        JR      hl1

jphl:   JP      (HL)
        END
