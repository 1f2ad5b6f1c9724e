/* x++ as a value: a temporary takes the old value. */
int next(int *p) { return (*p)++; }
