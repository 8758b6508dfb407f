// Small matrices of every kind and storage, each beside its dense form. Their values are small integers, so that
// results can be compared exactly.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "ITEX/corelib/matrix/perm.hpp"
#include "ITEX/support.hpp"

namespace tessolv::test {

inline Values integers(Index n, bool complex, unsigned seed) {
  std::mt19937 random(seed);
  const auto draw = [&] { return (random() % 2 ? 1.0 : -1.0) * (1 + random() % 9); };
  Values x(n);
  for (Complex& value : x) value = {draw(), complex ? draw() : 0};
  return x;
}

// The matrix with f(i, j) in row i and column j.
template <class F>
Dense tabulate(Index rows, Index columns, F f) {
  Dense result(rows, Values(columns));
  for (Index i = 0; i < rows; ++i) {
    for (Index j = 0; j < columns; ++j) result[i][j] = f(i, j);
  }
  return result;
}

inline Dense flipped(const Dense& a) {
  return tabulate(Index(a[0].size()), Index(a.size()), [&](Index i, Index j) { return a[j][i]; });
}

struct Sample {
  Dense dense;
  itex::SmatPtr A;

  // With gaps, row 1 has no diagonal entry and row 3 no entry at all.
  Sample(int type, bool gaps, Index rows = 6, Index columns = 6, unsigned seed = 1) {
    const Values pool = integers(rows * columns, type >= SMAT_COMPLEX_GENERAL, seed);
    dense = tabulate(rows, columns, [&](Index i, Index j) {
      if (type % 2 == SMAT_SYMMETRIC && j < i) std::swap(i, j);
      const bool dropped = gaps && (i == 3 || (i == 1 && j == 1));
      return dropped || (i != j && (2 * i + j + seed) % 3 == 0) ? 0.0 : pool[i * columns + j];
    });
    A = sparse(dense, type);
  }
};

// Runs check(sample) for the four type codes, without and with gaps.
template <class Check>
void for_each_sample(Check check) {
  const itex::ScopedLogLevel quiet(itex::silent_level);
  for (int type = SMAT_GENERAL; type <= SMAT_COMPLEX_SYMMETRIC; ++type) {
    for (const bool gaps : {false, true}) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", gaps " << gaps);
      Sample sample(type, gaps);
      check(sample);
    }
  }
}

// The dense form of a matrix, which must keep the invariants of the record.
inline Dense checked(const smat& A) {
  EXPECT_EQ(A.ia[0], 0);
  EXPECT_EQ(A.ia[A.m], A.nnz);
  EXPECT_TRUE(smat_check_ja(&A) && smat_check_structural_symmetry(&A));
  EXPECT_TRUE(A.linop.data == &A && A.linop.m == A.m && A.linop.n == A.n && A.linop.magic == 0x25109500);
  return to_dense(A);
}

// These take over a result.
inline Dense checked(smat* made) { return checked(*itex::SmatPtr(made)); }
inline Values taken(vec* made) { return to_values(*itex::VecPtr(made)); }
inline std::vector<Index> taken(perm* made) {
  const itex::PermPtr p(made);
  return {p->p, p->p + p->n};
}

inline itex::PermPtr to_perm(const std::vector<Index>& p) { return new_perm(p); }

// The log of the given lines, each behind the prefix.
inline std::string lines(std::initializer_list<std::string> texts) {
  std::string log;
  for (const std::string& text : texts) log += "[TESSOLV/ML]>> " + text + "\n";
  return log;
}

}  // namespace tessolv::test
