/* A char returned from a long function is widened here. */
long widen(char c) { return c; }
