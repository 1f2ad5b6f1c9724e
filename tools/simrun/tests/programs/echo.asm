; echo: a terminal program for UART0. Waits for a received byte (LSR bit 0),
; reads it and sends it back, lower-case letters made upper-case.
;
; The CPU leaves reset in 16-bit mode at address 0; the first instruction
; jumps to the program in 24-bit (ADL) mode.

UART0_DATA  EQU     0C0h
UART0_LSR   EQU     0C5h

        SEGMENT CODE
        .ASSUME ADL=0
reset:  JP.LIL  poll

        .ASSUME ADL=1
poll:   IN0     A, (UART0_LSR)
        BIT     0, A
        JR      Z, poll
        IN0     A, (UART0_DATA)
        CP      'a'
        JR      C, send
        CP      'z' + 1
        JR      NC, send
        SUB     'a' - 'A'
send:   OUT0    (UART0_DATA), A
        JR      poll

        END
