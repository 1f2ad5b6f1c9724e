/* Members through a structure and a pointer; a bit-field store. */
struct s { char c; unsigned f : 3; long l; } v;
void set(struct s *p) { v.l = p->c; p->f = 5; }
