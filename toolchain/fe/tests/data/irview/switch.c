/* One CASE with its selections; default and break labels. */
int pick(char c) { switch (c) { case 'a': return 1; case 'z': return 26; } return 0; }
