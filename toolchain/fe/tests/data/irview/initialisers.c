/* Static initialisers folded by C's rules. */
int cut = (int)2.9;
unsigned char wrap = 300;
float half = 1 / 2.0f;
int table[4] = { 1, [3] = 4 };
char *name = "vexa" + 1;
