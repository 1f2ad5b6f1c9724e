; abort of the C library: ends the program at once, without the functions
; atexit registered, halting the CPU with interrupts disabled and the
; status 3 in HL, where a debugger or the simulator reads it.
        .ASSUME ADL=1
        XDEF    _abort
        SEGMENT CODE

; void abort(void)
_abort: LD      HL,3
        DI
ab1:    HALT
        JR      ab1
        END
