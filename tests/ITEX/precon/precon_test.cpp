// The frontends and the adaptor, on a class that exists only here.
#include <gmock/gmock.h>

#include "ITEX/corelib/precon/precon_class.hpp"
#include "ITEX/support.hpp"

namespace tessolv::test {
namespace {

using namespace itex;

// x += the reverse of b: it starts from x, and would go wrong in place. iparam[0] makes it fail.
struct Reversal {
  // Heap memory taken at set-up, which goes back when the object is destroyed.
  std::vector<double> owned;
  bool failing = false;

  int setup(precon_t& self, smat& A) {
    owned.assign(A.m, 0.0);
    // Set ahead of the throw, so that an application after a failed set-up throws as well. With
    // iparam[0] = 1 only the application fails, with 2 both do.
    failing = self.iparam[0] != 0;
    if (self.iparam[0] == 2) throw Failure(Error::numerical, 7);
    return 1;
  }
  void apply(vec& x, const vec& b) {
    if (failing) throw std::bad_alloc();
    // With b = x = {1, 2, 3} this would give {4, 4, 7}, and from a stale {7, 7, 7} it would give
    // {10, 9, 8}, instead of {3, 2, 1}.
    for (Index i = 0; i < b.n; ++i) x.v[i] += b.v[b.n - 1 - i];
  }
};

PreconPtr reversal(int failure = 0) {
  const precon_t reversal_class = {.name = "REVERSAL",
                                   .apply = apply_slot<Reversal>,
                                   .setup = setup_slot<Reversal>,
                                   .free = free_slot<Reversal>,
                                   .iparam = {failure}};
  return adopt(create_slot<Reversal>(reversal_class));
}

TEST(Precon, NullAliasedAndStaleDestinationsAgree) {
  const PreconPtr M = reversal();
  const VecPtr b = to_vec({1, 2, 3}), stale = to_vec({7, 7, 7}), same = to_vec({1, 2, 3});
  const Values expected{3, 2, 1};
  EXPECT_EQ(to_values(*VecPtr(precon_solve(nullptr, M.get(), b.get()))), expected);
  // The result is the destination itself, so it is not wrapped in a VecPtr, which would free it
  // twice.
  EXPECT_EQ(to_values(*precon_solve(same.get(), M.get(), same.get())), expected);
  precondition(M.get(), *stale, *b);
  EXPECT_EQ(to_values(*stale), expected);
  // Without a preconditioner the solve is the identity, even a transposed one.
  EXPECT_EQ(to_values(*VecPtr(precon_solve_trans(nullptr, nullptr, b.get()))), to_values(*b));
  EXPECT_DEATH(precon_solve_trans(nullptr, M.get(), b.get()), "doesn't support transposed solution");
}

TEST(Precon, NullArgumentsAreReportedBeforeTheyAreRead) {
  EXPECT_DEATH(precon_new_by_name(nullptr), "precon_new_by_name: Assertion `name != NULL' failed");
  EXPECT_DEATH(precon_setup(nullptr, nullptr), "precon_setup: Assertion `precon != NULL' failed");
  const PreconPtr ilut(precon_new_by_name("ILUT"));
  EXPECT_DEATH(precon_setup(ilut.get(), smat_new_from(5, 5, nullptr, nullptr, nullptr, SMAT_GENERAL, 0)),
               "smat_new_from: Assertion `ia != NULL' failed");
  // These row pointers announce entries, so the column array is required. Those of empty announce
  // none, and null arrays are accepted.
  int ia[] = {1, 2, 3};
  EXPECT_DEATH(smat_new_from(2, 2, ia, nullptr, nullptr, SMAT_GENERAL, 1), "Assertion `ja != NULL");
  int empty[] = {1, 1, 1};
  smat* const borrowing = smat_new_from(2, 2, empty, nullptr, nullptr, SMAT_GENERAL, 1);
  EXPECT_EQ(borrowing->nnz, 0);
  std::free(borrowing);  // the record only: the arrays are ours
}

TEST(Precon, ExceptionsReachTheLibrarysCallersOnly) {
  const SmatPtr A = sparse({{1}});
  const VecPtr x = to_vec({0}), b = to_vec({1});
  const PreconPtr M = reversal(2);
  EXPECT_THROW(set_up(*M, *A), Failure);
  // Distinct and aliased vectors are both tried, since an aliased destination needs a detour that
  // the exception must also get through.
  EXPECT_THROW(precondition(M.get(), *x, *b), std::bad_alloc);
  EXPECT_THROW(precondition(M.get(), *b, *b), std::bad_alloc);
  // The C entry points turn the same exceptions into results: 0 from the set-up and a null vector
  // from the application.
  EXPECT_EQ(precon_setup(M.get(), A.get()), 0);
  EXPECT_EQ(M->apply(nullptr, M.get(), b.get()), nullptr);
}

}  // namespace
}  // namespace tessolv::test
