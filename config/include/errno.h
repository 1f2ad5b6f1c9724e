/* errno.h: the error number the library's functions set. */
#ifndef __ERRNO_H
#define __ERRNO_H

extern int errno;

#define EDOM 1
#define ERANGE 2
#define EINVAL 3
#define ENOMEM 4

#endif
