/* The marks that put a name into the library's dynamic symbol table. Everything else is hidden. */
#ifndef TESSOLV_EXPORT_H
#define TESSOLV_EXPORT_H

#if defined(__GNUC__)
#define TESSOLV_API __attribute__((visibility("default")))
#else
#define TESSOLV_API
#endif

/* The library binds its references to itself, so a program must reach a public variable in place, not as a copy. */
#if defined(__has_attribute)
#if __has_attribute(nodirect_extern_access)
#define TESSOLV_DATA TESSOLV_API __attribute__((nodirect_extern_access))
#endif
#endif
#ifndef TESSOLV_DATA
#define TESSOLV_DATA TESSOLV_API
#endif

#ifdef __cplusplus
#define TESSOLV_BEGIN_C extern "C" {
#define TESSOLV_END_C }
#else
#define TESSOLV_BEGIN_C
#define TESSOLV_END_C
#endif

#endif
