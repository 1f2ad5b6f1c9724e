/* http.h: what the C files webembed writes need of the embedded web
   server: the record of one static page, its bytes and their count. A web
   server's own http.h, found first on the include path, takes its place. */
#ifndef HTTP_H
#define HTTP_H

struct staticpage {
  unsigned char *data; /* the page's bytes */
  unsigned int size;   /* how many */
};

#endif
