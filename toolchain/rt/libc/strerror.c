/* strerror: the text of an error number. */
#include <errno.h>
#include <string.h>

/* The texts are string literals, so callers must neither modify nor free them; unlisted numbers,
   negative ones included, share the default. */
__stackargs char *strerror(int errnum)
{
  switch (errnum) {
  case 0:
    return "no error";
  case EDOM:
    return "argument out of domain";
  case ERANGE:
    return "result out of range";
  case EINVAL:
    return "invalid argument";
  case ENOMEM:
    return "not enough memory";
  default:
    return "unknown error";
  }
}
