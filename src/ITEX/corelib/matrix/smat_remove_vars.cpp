// Removing variables from a system.
#include "ITEX/corelib/matrix/perm.hpp"
#include "ITEX/corelib/matrix/smat.hpp"
#include "sparse/index_list.hpp"
#include "tessolv/itex/smat_match.h"

using namespace tessolv;
using namespace tessolv::itex;

namespace {

constexpr char source[] = "src/ITEX/corelib/smat_symmatch";

// The new index of each kept variable, and −(k + 1) for the k-th removed one.
PermPtr index_map(Index n, std::span<const Index> removed) {
  PermPtr map = new_perm(n);
  // One pass suffices because removed is strictly ascending, and k counts the removals so far. For
  // n = 5 and removed = {1, 3} the map is 0, -1, 1, -2, 2. The shift by one keeps the first
  // removed variable apart from the kept index 0.
  for (Index i = 0, k = 0; i < n; ++i) map->p[i] = k < std::ssize(removed) && removed[k] == i ? -++k : i - k;
  return map;
}

SmatPtr removed_columns(const smat& A, Index rows, Index columns, const Index* map) {
  return with_scalar(A.is_complex, [&]<class T>(T) {
    const auto a = view<T>(A);
    SmatBuilder<T> R({rows, columns}, 0);
    for (Index i = 0; i < rows; ++i, R.end_row()) {
      for (Index k = a.begin(i); k < a.end(i); ++k) {
        // Undoes the encoding of index_map(): -2 becomes column 1.
        if (map[a.column(k)] < 0) R.add(-map[a.column(k)] - 1, a.value(k));
      }
    }
    return R.finish_quietly();
  });
}

void keep_variables(smat& A, vec& x, Index kept, const Index* map) {
  // Both the filter and the renaming below need old indices in A.ja, so entries of removed
  // variables go first; otherwise negative columns would be written.
  keep_if(A, [&](Index i, Index j, Index) { return map[i] >= 0 && map[j] >= 0; });
  for (Index& column : std::span(A.ja, A.nnz)) column = map[column];
  with_scalar(x.is_complex, [&]<class T>(T) {
    for (Index i = 0; i < A.m; ++i) {
      if (map[i] < 0) continue;
      // Rows of removed variables are empty by now, so moving the ends of the kept rows is enough.
      // Since map[i] <= i, going upwards overwrites no value that is still to be read.
      A.ia[map[i] + 1] = A.ia[i + 1];
      values<T>(x)[map[i]] = values<T>(x)[i];
    }
  });
  set_dimensions(A, kept, kept);
  x.n = kept;
}

}  // namespace

void smat_remove_vars(smat* A, vec* x, int nr, const jdxlist* list, smat** R) {
  const std::span<const Index> removed = items(*list);
  TESSOLV_REQUIRE(source, A->m == A->n && x->n == A->m && nr >= 0 && nr <= A->m);
  // Strictly ascending, so a repeated index such as in {1, 3, 3} is refused too.
  TESSOLV_REQUIRE(source, std::ranges::adjacent_find(removed, std::greater_equal()) == removed.end());
  TESSOLV_REQUIRE(source, removed.empty() || (removed.front() >= nr && removed.back() < A->m));
  or_abort([&] {
    const PermPtr map = index_map(A->m, removed);
    perm_print(map.get());
    // The removed columns must be copied out before keep_variables() drops them from A.
    if (R && *R) *R = removed_columns(*A, nr, list->count, map->p).release();
    keep_variables(*A, *x, A->m - list->count, map->p);
  });
}
