/* The marks that put a name into the library's dynamic symbol table. Everything else is hidden. */
#ifndef TESSOLV_EXPORT_H
#define TESSOLV_EXPORT_H

#if defined(__GNUC__)
#define TESSOLV_API __attribute__((visibility("default")))
#else
#define TESSOLV_API
#endif

/* A public variable is exported under its name. A constant one (a class template, a registry, a name table) binds to
 * the library itself, as its functions do: a program's global of the same name cannot divert the library, and a
 * program compiled without -fPIC that reads the table holds a copy made at load, with the same contents. The few that
 * the library and its callers both write (itexInfo, itexPars, precon, _itex_debug_level, METIS_dummy) are reached
 * through the dynamic linker, like those of any other module, so that they are one object in the process however the
 * program is compiled. A program must not define one of these for itself. */
#define TESSOLV_DATA TESSOLV_API

#ifdef __cplusplus
#define TESSOLV_BEGIN_C extern "C" {
#define TESSOLV_END_C }
#else
#define TESSOLV_BEGIN_C
#define TESSOLV_END_C
#endif

#endif
