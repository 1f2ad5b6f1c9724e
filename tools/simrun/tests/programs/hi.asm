; hi: writes "Hi" to UART0 and waits at done, where a breakpoint stops it.

UART0_DATA  EQU     0C0h

        XDEF    done

        SEGMENT CODE
        .ASSUME ADL=0
reset:  JP.LIL  start

        .ASSUME ADL=1
start:  LD      A, 'H'
        OUT0    (UART0_DATA), A
        LD      A, 'i'
        OUT0    (UART0_DATA), A
done:   JR      done                    ; at 00000Fh

        END
