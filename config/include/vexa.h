/* vexa.h: the Vexa extensions of the C compiler.

   Intrinsics: __ei() and __di() enable and disable interrupts in line;
   __SET_VECTOR(vector, handler) puts a jump to handler at the vector's
   place of the vector table.

   Interrupt functions take no arguments and return void:
     __interrupt void isr(void)        saves the registers it uses
     __fast_interrupt void isr(void)   switches to the other register bank
     __nmi                             a non-maskable interrupt's handler

   Objects in I/O space: __INTIO (internal I/O, ports 00h-FFh, reached with
   IN0 and OUT0) and __EXTIO (external I/O, 16-bit ports reached through
   BC), placed with __at(port):
     volatile unsigned char __INTIO port_b __at(0x9A);
   The special function registers of the Vexa family (Vexa.treg) below are
   internal I/O objects; the read-only ones are const.

   Inline assembly: asm("ld a,\\count"); names the variable count (the
   backslash doubled, as in every C string literal). */
#ifndef __VEXA_H
#define __VEXA_H

__intrinsic void __ei(void);
__intrinsic void __di(void);
__intrinsic void __SET_VECTOR(unsigned int vector, void (*handler)(void));

#define EI() __ei()
#define DI() __di()
#define SET_VECTOR(vector, handler) __SET_VECTOR((vector), (handler))

/* UART0 */
#define UART0_RBR   (*(volatile unsigned char __INTIO *)0xC0)
#define UART0_IER   (*(volatile unsigned char __INTIO *)0xC1)
#define UART0_IIR   (*(volatile unsigned char __INTIO *)0xC2)
#define UART0_LCTL  (*(volatile unsigned char __INTIO *)0xC3)
#define UART0_MCTL  (*(volatile unsigned char __INTIO *)0xC4)
#define UART0_LSR   (*(volatile const unsigned char __INTIO *)0xC5)
#define UART0_MSR   (*(volatile const unsigned char __INTIO *)0xC6)
#define UART0_SPR   (*(volatile unsigned char __INTIO *)0xC7)

/* UART1 */
#define UART1_RBR   (*(volatile unsigned char __INTIO *)0xD0)
#define UART1_IER   (*(volatile unsigned char __INTIO *)0xD1)
#define UART1_IIR   (*(volatile unsigned char __INTIO *)0xD2)
#define UART1_LCTL  (*(volatile unsigned char __INTIO *)0xD3)
#define UART1_MCTL  (*(volatile unsigned char __INTIO *)0xD4)
#define UART1_LSR   (*(volatile const unsigned char __INTIO *)0xD5)
#define UART1_MSR   (*(volatile const unsigned char __INTIO *)0xD6)
#define UART1_SPR   (*(volatile unsigned char __INTIO *)0xD7)

/* TMR0 */
#define TMR0_CTL    (*(volatile unsigned char __INTIO *)0x60)
#define TMR0_IER    (*(volatile unsigned char __INTIO *)0x61)
#define TMR0_IIR    (*(volatile const unsigned char __INTIO *)0x62)
#define TMR0_DRL    (*(volatile unsigned char __INTIO *)0x63)
#define TMR0_DRH    (*(volatile unsigned char __INTIO *)0x64)

/* TMR1 */
#define TMR1_CTL    (*(volatile unsigned char __INTIO *)0x65)
#define TMR1_IER    (*(volatile unsigned char __INTIO *)0x66)
#define TMR1_IIR    (*(volatile const unsigned char __INTIO *)0x67)
#define TMR1_DRL    (*(volatile unsigned char __INTIO *)0x68)
#define TMR1_DRH    (*(volatile unsigned char __INTIO *)0x69)

/* TMR2 */
#define TMR2_CTL    (*(volatile unsigned char __INTIO *)0x6F)
#define TMR2_IER    (*(volatile unsigned char __INTIO *)0x70)
#define TMR2_IIR    (*(volatile const unsigned char __INTIO *)0x71)
#define TMR2_DRL    (*(volatile unsigned char __INTIO *)0x72)
#define TMR2_DRH    (*(volatile unsigned char __INTIO *)0x73)

/* TMR3 */
#define TMR3_CTL    (*(volatile unsigned char __INTIO *)0x74)
#define TMR3_IER    (*(volatile unsigned char __INTIO *)0x75)
#define TMR3_IIR    (*(volatile const unsigned char __INTIO *)0x76)
#define TMR3_DRL    (*(volatile unsigned char __INTIO *)0x77)
#define TMR3_DRH    (*(volatile unsigned char __INTIO *)0x78)

#endif
