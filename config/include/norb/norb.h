/* norb.h: Norb, the peripheral library of the Vexa family.

   A project that uses the library (Project Settings, or the Middleware
   options "usenorb", "norbports" and "norbuarts") gets this folder on its
   include path, a copy of norbinit.c among its sources, and the defines of
   the ports and UARTs it chose:
     _NORB_PORTA .. _NORB_PORTD   a port is used
     _NORB_UART0, _NORB_UART1     a UART is used (each needs its port: UART0
                                  port D, UART1 port C)
     _NORB_DEVINIT                any of them; _NORB_PORT_USED and
                                  _NORB_UART_USED when a port or a UART is.
   norb_init() sets up what was chosen; call it once at the start of main. */
#ifndef NORB_H
#define NORB_H

#include "norbport.h"
#include "norbuart.h"

void norb_init(void);

/* The divisor for a baud rate at the system clock (norbinit.c). */
int norb_uart_divisor(long baud);

#endif
