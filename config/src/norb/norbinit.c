/* norbinit.c: the set-up of the ports and UARTs this project's Norb
   options chose (the defines come from the options; see norb.h). This copy
   is the project's own: change the directions and the baud rate here. */
#include <norb.h>

#ifndef NORB_SYSTEM_CLOCK
#define NORB_SYSTEM_CLOCK 20000000L
#endif
#ifndef NORB_BAUD
#define NORB_BAUD 115200L
#endif

int norb_uart_divisor(long baud)
{
  long divisor = (NORB_SYSTEM_CLOCK + 8L * baud) / (16L * baud);
  return divisor < 1 ? 1 : (int)divisor;
}

void norb_init(void)
{
#ifdef _NORB_DEVINIT
#ifdef _NORB_PORTA
  port_mode(PORT_A, 0x00);
#endif
#ifdef _NORB_PORTB
  port_mode(PORT_B, 0x00);
#endif
#ifdef _NORB_PORTC
  port_mode(PORT_C, 0x00);
#endif
#ifdef _NORB_PORTD
  port_mode(PORT_D, 0x00);
#endif
#ifdef _NORB_UART0
  uart_open(UART_0, norb_uart_divisor(NORB_BAUD));
#endif
#ifdef _NORB_UART1
  uart_open(UART_1, norb_uart_divisor(NORB_BAUD));
#endif
#endif
}
