; mirror: sends back every byte UART0 receives, unchanged, until it has sent
; a 'q'; then halts with interrupts disabled and the status 0 in HL's low
; byte, which ends a run under the simulator driver. The line runs at
; 115,200 baud from the 20 MHz clock (divisor 11: 1,760 clocks a byte),
; as a real program's would, far slower than a host can send.

UART0_DATA  EQU     0C0h
UART0_DLM   EQU     0C1h
UART0_LCTL  EQU     0C3h
UART0_LSR   EQU     0C5h

        SEGMENT CODE
        .ASSUME ADL=0
reset:  JP.LIL  start

        .ASSUME ADL=1
start:  LD      A, 80h                  ; the divisor latch
        OUT0    (UART0_LCTL), A
        LD      A, 11
        OUT0    (UART0_DATA), A
        XOR     A
        OUT0    (UART0_DLM), A
        LD      A, 03h                  ; 8 data bits, the latch closed
        OUT0    (UART0_LCTL), A
poll:   IN0     A, (UART0_LSR)
        BIT     0, A
        JR      Z, poll
        IN0     A, (UART0_DATA)
        OUT0    (UART0_DATA), A
        CP      'q'
        JR      NZ, poll
        LD      HL, 0
        DI
done:   HALT
        JR      done

        END
