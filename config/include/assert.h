/* assert.h: assert(e) prints "Assertion failed: e, file f, line n" on the
   console and ends the program with exit status 1, unless NDEBUG is
   defined where assert.h is included. */
#undef assert
#ifdef NDEBUG
#define assert(e) ((void)0)
#else
__stackargs void __assert_fail(const char *expr, const char *file, int line);
#define assert(e) ((e) ? (void)0 : __assert_fail(#e, __FILE__, __LINE__))
#endif
