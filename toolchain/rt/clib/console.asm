; The console on UART0, as on a board: putch sends a character when the
; transmitter takes one, getch waits for a received character. The first
; call sets the line to 8 data bits, no parity, one stop bit, 115200 baud
; from the 20 MHz system clock (divisor 11), with the FIFOs on.
        INCLUDE "rt.inc"
        .ASSUME ADL=1
        XDEF    _putch, _getch
        SEGMENT BSS
ready:  DS      1
        SEGMENT CODE

UART0_DLL       EQU     0C0h
UART0_DLM       EQU     0C1h
UART0_FCTL      EQU     0C2h
UART0_LCTL      EQU     0C3h

setup:  LD      A,(ready)
        OR      A,A
        RET     NZ
        LD      A,80h                   ; the divisor latch
        OUT0    (UART0_LCTL),A
        LD      A,11
        OUT0    (UART0_DLL),A
        XOR     A,A
        OUT0    (UART0_DLM),A
        LD      A,03h                   ; 8N1, the latch closed
        OUT0    (UART0_LCTL),A
        LD      A,07h                   ; FIFOs on and emptied
        OUT0    (UART0_FCTL),A
        LD      A,1
        LD      (ready),A
        RET

; int putch(int c): c as an unsigned char.
_putch: CALL    setup
        LD      HL,3
        ADD     HL,SP
        LD      C,(HL)
pc1:    IN0     A,(UART0_LSR)
        AND     A,LSR_THRE
        JR      Z,pc1
        LD      A,C
        OUT0    (UART0_THR),A
        LD      HL,0
        LD      L,A
        RET

; int getch(void): the next received character.
_getch: CALL    setup
gc1:    IN0     A,(UART0_LSR)
        AND     A,LSR_DR
        JR      Z,gc1
        IN0     A,(UART0_RBR)
        LD      HL,0
        LD      L,A
        RET
        END
