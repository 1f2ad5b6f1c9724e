/* && and ! as values: branches and a temporary. */
int both(int a, int b) { return a && !b; }
