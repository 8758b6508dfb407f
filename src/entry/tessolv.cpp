/*
 * The solver's C entry points. A call is answered at once if it only identifies the library;
 * otherwise its pointers are gathered into a Call, which goes to the iterative path or the
 * ordinary one, and the result lands in *error.
 */
#include "tessolv.h"

#include "base/config.hpp"
#include "control/phases.hpp"
#include "entry/iterative_path.hpp"

using namespace tessolv;

namespace {

// Two phases that only identify the library.
constexpr int ask_interface = -2, ask_version = -3;
constexpr int interface_error = 18, interface_parameter = 23, version = macos_variant ? 330000 : 300000;

}  // namespace

void tessolvinit_(void* handle, const int* matrix_type, int* iparam) {
  Handle(handle).clear();
  Iparam(iparam).set_initial(MatrixType{*matrix_type});
}

void tessolv_(void* handle, const int* max_fac_store, const int* matrix_number, const int* matrix_type, const int* ido,
              const int* neqns, const void* a, const int* ia, const int* ja, int* perm, const int* nb, int* iparam,
              const int* message_level, void* b, void* x, int* error) {
  // These two queries return before a Call exists, so the other pointers are never read.
  if (*ido == ask_interface) Iparam{iparam}[Param::use_given] = interface_parameter;
  if (*ido == ask_interface || *ido == ask_version) {
    *error = *ido == ask_version ? version : interface_error;
    return;
  }

  Call call{Handle(handle), Phase{*ido}, Iparam(iparam)};
  // Arguments are dereferenced only as far as the phase needs them. At release_factor itself that
  // is the message level and matrix number; the sizes, arrays and max_fac_store are read only
  // above it.
  if (*ido >= Phase::release_factor) {
    call.message_level = *message_level;
    call.matrix_number = *matrix_number;
  }
  if (*ido > Phase::release_factor) {
    call.max_fac_store = *max_fac_store;
    call.matrix = {MatrixType{*matrix_type}, {*neqns, *neqns, ia, ja, 1}, a};
    call.perm = perm;
    call.nb = *nb;
    call.b = b;
    call.x = x;
  }
#if TESSOLV_ITERATIVE
  if (call.iparam[Param::iterative_path] == 1) {
    *error = serve(call, serve_iteratively);
    return;
  }
#endif
  *error = serve(call);
}

#if TESSOLV_THREADS
// The body is empty, so all this offers is its name, which exists only in a threaded build.
void tessolv_exist_parallel_() {}
#endif
