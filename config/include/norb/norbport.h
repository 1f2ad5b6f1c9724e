/* norbport.h: the general-purpose ports A to D (library norbport; on the
   simulator, which has no port model, norbportsim keeps the latches in
   RAM). */
#ifndef NORBPORT_H
#define NORBPORT_H

#define PORT_A 0
#define PORT_B 1
#define PORT_C 2
#define PORT_D 3

/* directions: one bit per pin, 1 for an input, 0 for an output. */
void port_mode(int port, int directions);
void port_write(int port, int value);
int port_read(int port);

#endif
