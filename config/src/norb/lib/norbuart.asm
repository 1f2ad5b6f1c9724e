; Norb UART driver: UART0 (ports C0h-C7h) and UART1 (D0h-D7h), polled.
;   void uart_open(int uart, int divisor)  8 data bits, no parity, one stop
;                                          bit, the baud-rate divisor, FIFOs on
;   void uart_putc(int uart, int c)        waits until the transmitter takes c
;   int  uart_getc(int uart)               waits for a received character
;   int  uart_ready(int uart)              1 when a received character waits
; A UART number other than 0 and 1 does nothing (uart_getc and uart_ready
; give -1 and 0).
        .ASSUME ADL=1
        XDEF    _uart_open, _uart_putc, _uart_getc, _uart_ready
        SEGMENT CODE

U0_RBR          EQU     0C0h            ; receive buffer, transmit holding, divisor low
U0_IER          EQU     0C1h            ; interrupt enable, divisor high
U0_FCTL         EQU     0C2h
U0_LCTL         EQU     0C3h
U0_LSR          EQU     0C5h
U1_RBR          EQU     0D0h
U1_IER          EQU     0D1h
U1_FCTL         EQU     0D2h
U1_LCTL         EQU     0D3h
U1_LSR          EQU     0D5h
LSR_DR          EQU     01h
LSR_THRE        EQU     20h
LCTL_LATCH      EQU     80h
LCTL_8N1        EQU     03h

; A = the UART number, DE = the second argument.
args:   LD      HL,9
        ADD     HL,SP
        LD      DE,(HL)
        DEC     HL
        DEC     HL
        DEC     HL
        LD      A,(HL)
        RET

_uart_open:
        CALL    args
        OR      A,A
        JR      NZ,op1
        LD      A,LCTL_LATCH
        OUT0    (U0_LCTL),A
        LD      A,E
        OUT0    (U0_RBR),A
        LD      A,D
        OUT0    (U0_IER),A
        LD      A,LCTL_8N1
        OUT0    (U0_LCTL),A
        LD      A,07h
        OUT0    (U0_FCTL),A
        RET
op1:    DEC     A
        RET     NZ
        LD      A,LCTL_LATCH
        OUT0    (U1_LCTL),A
        LD      A,E
        OUT0    (U1_RBR),A
        LD      A,D
        OUT0    (U1_IER),A
        LD      A,LCTL_8N1
        OUT0    (U1_LCTL),A
        LD      A,07h
        OUT0    (U1_FCTL),A
        RET

_uart_putc:
        CALL    args
        OR      A,A
        JR      NZ,pc1
pc0:    IN0     A,(U0_LSR)
        AND     A,LSR_THRE
        JR      Z,pc0
        LD      A,E
        OUT0    (U0_RBR),A
        RET
pc1:    DEC     A
        RET     NZ
pc2:    IN0     A,(U1_LSR)
        AND     A,LSR_THRE
        JR      Z,pc2
        LD      A,E
        OUT0    (U1_RBR),A
        RET

_uart_getc:
        LD      HL,3
        ADD     HL,SP
        LD      A,(HL)
        OR      A,A
        JR      NZ,gc1
gc0:    IN0     A,(U0_LSR)
        AND     A,LSR_DR
        JR      Z,gc0
        IN0     A,(U0_RBR)
        JR      gc3
gc1:    DEC     A
        JR      NZ,gc4
gc2:    IN0     A,(U1_LSR)
        AND     A,LSR_DR
        JR      Z,gc2
        IN0     A,(U1_RBR)
gc3:    LD      HL,0
        LD      L,A
        RET
gc4:    LD      HL,-1
        RET

_uart_ready:
        LD      HL,3
        ADD     HL,SP
        LD      A,(HL)
        OR      A,A
        JR      NZ,rd1
        IN0     A,(U0_LSR)
        JR      rd2
rd1:    DEC     A
        LD      A,0
        JR      NZ,rd3
        IN0     A,(U1_LSR)
rd2:    AND     A,LSR_DR
rd3:    LD      HL,0
        LD      L,A
        RET
        END
