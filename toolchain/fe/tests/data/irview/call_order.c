/* The first argument is written last, so it lands at IX+6. */
void put(char c, int n, long l);
void f(void) { put('a', 2, 3L); }
