/* Pointer arithmetic is scaled; pointers compare unsigned. */
int count(long *p, long *end) { int n = 0; while (p < end) { p += 2; n++; } return n; }
