// What the exported support routines share: their preconditions, and the AUXLTSLV_smat record as a view and as a
// result.
#pragma once

#include <span>

#include "base/failure.hpp"
#include "sparse/csr.hpp"
#include "sparse/owned.hpp"
#include "tessolv/kernels/sparse_matrix.h"

namespace tessolv::support {

// The preconditions of one module. Their wording in the report is part of the interface, so it is spelled out.
struct Contract {
  const char* module;

  void operator()(bool holds, const char* wording, int line = __builtin_LINE(),
                  const char* routine = __builtin_FUNCTION()) const {
    if (!holds) abort_on_broken_contract(wording, module, line, routine);
  }
};

// The body of a routine that returns a new record: null if it fails.
template <class Body>
auto* made(Body&& body) noexcept {
  using Pointer = decltype(body().release());
  return or_on_failure(Pointer{}, [&] { return body().release(); });
}

struct FreeMatrix {
  void operator()(AUXLTSLV_smat* matrix) const noexcept { AUXLTSLV_smat_free(matrix); }
};
using MatrixPtr = Owned<AUXLTSLV_smat, FreeMatrix>;

inline CsrView<double> view_of(const AUXLTSLV_smat& matrix) {
  return {{static_cast<Index>(matrix.m), static_cast<Index>(matrix.n), matrix.ia, matrix.ja}, matrix.a};
}

// A record with copies of the arrays of a view that counts from 0. The values may be null.
MatrixPtr copy_of(CsrView<double> matrix, int sym);

}  // namespace tessolv::support
