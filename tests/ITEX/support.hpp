// The layer's records for tests: made from, and turned back into, plain dense values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ITEX/corelib/matrix/smat.hpp"
#include "support/matrices.hpp"
#include "tessolv/itex.h"

namespace tessolv::test {

using Dense = std::vector<Values>;  // by rows

inline itex::VecPtr to_vec(const Values& x, bool complex = false) {
  itex::VecPtr v = itex::make_vec(static_cast<Index>(x.size()), complex);
  std::ranges::copy(to_doubles(x, complex), v->v);
  return v;
}

inline Values to_values(const vec& x) {
  const auto all = itex::doubles(x);
  return from_doubles({all.begin(), all.end()}, x.is_complex);
}

// A record over the one-based arrays of the matrix. The types that store a triangle become symmetric, never Hermitian.
inline itex::Wrapper<smat> borrow(const Matrix& a) {
  const itex::Shape shape{a.n, a.n, stores_triangle(MatrixType{a.type}), a.complex()};
  return itex::borrow_smat(shape, a.ia.data(), a.ja.data(), a.a.data());
}

inline itex::SmatPtr to_smat(const Matrix& a) { return itex::copy_of(*borrow(a)); }

// The nonzeros of a dense matrix, under one of the layer's type codes; for a symmetric one, its upper triangle.
inline itex::SmatPtr sparse(const Dense& rows, int type = SMAT_GENERAL) {
  const bool symmetric = type == SMAT_SYMMETRIC || type == SMAT_COMPLEX_SYMMETRIC;
  const itex::Shape shape{Index(rows.size()), rows.empty() ? 0 : Index(rows[0].size()), symmetric};
  return with_scalar(type >= SMAT_COMPLEX_GENERAL, [&]<class T>(T) {
    itex::SmatBuilder<T> builder(shape, 0);
    for (Index i = 0; i < shape.rows; ++i, builder.end_row()) {
      for (Index j = symmetric ? i : 0; j < shape.columns; ++j) {
        if (rows[i][j] != 0.0) builder.add(j, *reinterpret_cast<const T*>(&rows[i][j]));
      }
    }
    return builder.finish_quietly();
  });
}

// The full matrix. The entries of a structure count as 1, and repeated entries add up.
inline Dense to_dense(const smat& A) {
  Dense rows(A.m, Values(A.n));
  for (Index i = 0; i < A.m; ++i) {
    for (Index k = A.ia[i]; k < A.ia[i + 1]; ++k) {
      const Complex value = !A.a ? 1.0 : A.is_complex ? Complex(A.a[2 * k], A.a[2 * k + 1]) : A.a[k];
      rows[i].at(A.ja[k]) += value;
      if (A.sym && A.ja[k] != i) rows.at(A.ja[k])[i] += value;
    }
  }
  return rows;
}

inline Values times(const Dense& rows, const Values& x) {
  Values y(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < x.size(); ++j) y[i] += rows[i].at(j) * x[j];
  }
  return y;
}

// What the action logs at the given level.
template <class Action>
std::string log_of(Action&& action, int level = itex::status_level) {
  const itex::ScopedLogLevel scope(level);
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

// What the action prints on standard output.
template <class Action>
std::string output_of(Action&& action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

}  // namespace tessolv::test
