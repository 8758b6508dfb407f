// The classes by name. The order of the rows is part of the interface.
#include <strings.h>

#include "tessolv/itex.h"

const precon_kind preconditioners[ITEX_PRECON_KINDS] = {
    {"DUMMY", nullptr},     {"XFSAI", nullptr},     {"MFSAI", nullptr},    {"AUGBLOCK", nullptr},
    {"CP_DIRECT", nullptr}, {"SPAINDIAG", nullptr}, {"SPAIONE", nullptr},  {"ILUT", nullptr},
    {"ILU0", nullptr},      {"ILUC", nullptr},      {"LU", nullptr},       {"DIAG", nullptr},
    {"SOR", nullptr},       {"AML", nullptr},       {"AMG", nullptr},      {"BLOCKLU", nullptr},
    {"BLOCKGS", nullptr},   {"ICHOL", nullptr},     {"PARILDLT", nullptr}, {"ILDLT_CP", nullptr},
    {"ILDLT_SP", nullptr},  {"ILDLT_WS", nullptr},  {"ILDLT_BK", nullptr}, {"ILDLT", nullptr},
    {"MILDLT", nullptr},    {"SAINV", nullptr},     {"BAINV", nullptr},    {"SCHILDERS", nullptr},
    {"SMAGGR", nullptr},
};

precon_t* precon_new_by_name(const char* name) {
  for (const precon_kind& kind : preconditioners) {
    if (kind.create && strcasecmp(name, kind.name) == 0) return kind.create();
  }
  return nullptr;
}
