/* The marks that put a name into the library's dynamic symbol table. Everything else is hidden. */
#ifndef TESSOLV_EXPORT_H
#define TESSOLV_EXPORT_H

#if defined(__GNUC__)
#define TESSOLV_API __attribute__((visibility("default")))
#else
#define TESSOLV_API
#endif

/* A public variable is an ordinary exported object. The library binds its calls of its own functions to itself, but
 * reaches its variables through the dynamic linker, like any other module: a program compiled without -fPIC keeps its
 * own copy of each variable that it names, and the library then reads and writes that copy. So the program and the
 * library always see one object, however the program is compiled. The price is the ordinary one: a program must not
 * define a variable of the same name. */
#define TESSOLV_DATA TESSOLV_API

#ifdef __cplusplus
#define TESSOLV_BEGIN_C extern "C" {
#define TESSOLV_END_C }
#else
#define TESSOLV_BEGIN_C
#define TESSOLV_END_C
#endif

#endif
