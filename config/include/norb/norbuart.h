/* norbuart.h: UART0 and UART1, polled (library norbuart). */
#ifndef NORBUART_H
#define NORBUART_H

#define UART_0 0
#define UART_1 1

/* 8 data bits, no parity, one stop bit; divisor from norb_uart_divisor. */
void uart_open(int uart, int divisor);
void uart_putc(int uart, int c);
int uart_getc(int uart);
/* 1 when a received character waits. */
int uart_ready(int uart);

#endif
