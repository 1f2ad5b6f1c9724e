/* Volatile locals and parameters: each read and write of them is made, at
   every level, so that a debugger or a longjmp sees them in memory. */
unsigned char sink, sink2;
int wsink, wsink2;

void locals(unsigned char x, int w)
{
    volatile unsigned char v;
    volatile int vw;
    v = x;
    vw = w;
    sink = v;
    sink2 = v;
    wsink = vw;
    wsink2 = vw;
}

void parameters(volatile unsigned char p, volatile int q)
{
    sink = p;
    sink2 = p;
    wsink = q;
    wsink2 = q;
}
