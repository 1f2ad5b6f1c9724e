; status: writes "Bye" to UART0, then halts with interrupts disabled and
; the status 42 in HL's low byte, as a C program's exit does.

UART0_DATA  EQU     0C0h

        SEGMENT CODE
        .ASSUME ADL=0
reset:  JP.LIL  start

        .ASSUME ADL=1
start:  LD      A, 'B'
        OUT0    (UART0_DATA), A
        LD      A, 'y'
        OUT0    (UART0_DATA), A
        LD      A, 'e'
        OUT0    (UART0_DATA), A
        LD      HL, 1002Ah              ; only the low byte is the status
        DI
done:   HALT
        JR      done

        END
