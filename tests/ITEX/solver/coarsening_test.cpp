/*
 * Checks the set-up of algebraic multigrid on matrices small enough to work out by hand: the split
 * into coarse and fine points, the interpolation between them, and the grouping into aggregates
 * with a smoothed prolongation. The tested routines hand back raw pointers, which the two helpers
 * adopt, copy into plain containers and release. Where input is unusable, the log is searched for
 * the report.
 */
#include "ITEX/corelib/solver/coarsening.hpp"

#include <gmock/gmock.h>

#include "ITEX/support.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::ElementsAre;
using testing::HasSubstr;

class Coarsening : public testing::Test {
  ScopedLogLevel quiet_{silent_level};
};

// Takes ownership of p: the entries are copied into the result before owner is destroyed, so p
// must not belong to another owner.
std::vector<Index> listed(perm* p) {
  const PermPtr owner(p);
  return {p->p, p->p + p->n};
}

Dense dense(smat* A) { return to_dense(*SmatPtr(A)); }

TEST_F(Coarsening, CoarsePointsAreIndependentAndServeEveryFinePoint) {
  const Graph graph = random_graph(200, 4, 1);
  const std::vector<Index> marker = listed(aml_coarsen_rs(to_smat(random_matrix(11, graph)).get(), 0.25));
  std::vector<bool> served(graph.n);
  for (const auto& [i, j] : graph.edges) {
    EXPECT_FALSE(marker[i] == AML_COARSE && marker[j] == AML_COARSE);
    served[i] = served[i] || marker[j] == AML_COARSE;
    served[j] = served[j] || marker[i] == AML_COARSE;
  }
  // A point is fine exactly when it has a coarse neighbour. Together with the loop above this
  // makes the coarse set independent and maximal; a point without edges must be coarse, and one
  // left undecided fails.
  for (Index i = 0; i < graph.n; ++i) EXPECT_EQ(marker[i], served[i] ? AML_FINE : AML_COARSE);

  const SmatPtr star = sparse({{1, 0, 1}, {0, 1, 1}, {1, 1, 1}});
  EXPECT_THAT(listed(aml_coarsen_rs(star.get(), 0)), ElementsAre(AML_FINE, AML_FINE, AML_COARSE));
}

TEST_F(Coarsening, FinePointsComeFirst) {
  const PermPtr markers = new_perm(std::vector<Index>{AML_COARSE, AML_FINE, AML_COARSE});
  int nc = 0;
  EXPECT_THAT(listed(aml_get_coarse_set(markers.get())), ElementsAre(0, 2));
  EXPECT_THAT(listed(aml_get_coarsening_permutation(markers.get(), &nc)), ElementsAre(1, 0, 2));
  EXPECT_EQ(nc, 2);
  // Point i becomes the unknowns 2i and 2i + 1, so the order 1, 0, 2 expands to 2, 3, 0, 1, 4, 5,
  // and nc counts unknowns: 2 · 2 = 4.
  EXPECT_THAT(listed(aml_get_block_coarsening_permutation(markers.get(), &nc, 2)), ElementsAre(2, 3, 0, 1, 4, 5));
  EXPECT_EQ(nc, 4);
  markers->p[1] = AML_UNDECIDED;
  EXPECT_THAT(log_of([&] { listed(aml_get_coarsening_permutation(markers.get(), &nc)); }), HasSubstr("neither"));
}

TEST_F(Coarsening, ScalarInterpolationTakesTheStrongCouplings) {
  const SmatPtr ff = sparse({{7, -1.5}, {1, 4}}), fc = sparse({{-4, -2, -0.5, 1}, {-2, 0, 0, 3}});
  const VecPtr eta(neg_row_inf_norms(fc.get()));
  EXPECT_EQ(to_values(*eta), Values({4, 2}));
  EXPECT_EQ(to_values(*VecPtr(neg_col_inf_norms(fc.get()))), Values({4, 2, 0.5, 0}));

  // Row 0: α = 8/6, and the weak positive coupling joins the diagonal. Row 1 has a strong positive one.
  const SmatPtr P(rs_standard_interpolation(ff.get(), fc.get(), eta.get(), 0.25, 0.5));
  // The pattern is checked by itself because row 1 stores an entry in column 3 whose weight is 0,
  // which a dense comparison would not show.
  EXPECT_THAT(std::vector(P->ja, P->ja + P->nnz), ElementsAre(0, 1, 0, 3));
  EXPECT_LT(distance({P->a, P->a + P->nnz}, {2.0 / 3, 1.0 / 3, 0.5, 0}), 1e-15);
  // Each weight is a strong coupling over the sum of the strong ones, −4/−6 and −2/−6 in row 0, so
  // a row sums to 1.
  EXPECT_EQ(dense(exact_constant_interpolation(ff.get(), fc.get(), eta.get(), 0.25)),
            Dense({{2.0 / 3, 1.0 / 3, 0, 0}, {1, 0, 0, 0}}));
}

TEST_F(Coarsening, BlockInterpolationSpreadsAllCouplingsOverTheStrongBlocks) {
  // Block row 0: D = [2 1; 0 1], two strong blocks with S = −[2 0; 1 2], and a weak one; N = −[3 0; 1 2.5].
  // Block row 1 has no coarse neighbour, and the strong blocks of block row 2 cancel.
  Dense ff(6, Values(6)), fc(6, Values(6));
  for (Index i = 0; i < 6; ++i) ff[i][i] = 1;
  ff[0] = {2, 1, -1, 0, 0, 0};
  fc[0] = {-1, 0, -1, 0, 0, 0};
  fc[1] = {-1, -1, 0, -1, 0, -0.5};
  fc[4] = {1, 0, -1, 0, 0, 0};
  fc[5] = {0, 1, 0, -1, 0, 0};
  Dense W;
  const std::string log = log_of(
      [&] { W = dense(amg_block_interpolation(sparse(ff).get(), sparse(fc).get(), to_vec({2, 2, 2}).get(), 0.5, 2)); });
  // D⁻¹·N·S⁻¹ = [13/16 −5/8; −1/8 5/4]
  EXPECT_LT(distance(W[0], {3.0 / 16, -5.0 / 8, 13.0 / 16, -5.0 / 8, 0, 0}), 1e-15);
  EXPECT_LT(distance(W[1], {9.0 / 8, 5.0 / 4, -1.0 / 8, 5.0 / 4, 0, 0}), 1e-15);
  for (Index i = 2; i < 6; ++i) EXPECT_EQ(W[i], Values(6));
  EXPECT_THAT(log, HasSubstr("No interpolation block in row   1."));
  EXPECT_THAT(log, HasSubstr("No interpolation block in row   2."));
}

TEST_F(Coarsening, EveryPointGetsAnAggregate) {
  const auto aggregates = [](const SmatPtr& A, double epsilon) {
    int count = 0;
    const std::vector<Index> of_point = listed(aml_aggregate_vmb(A.get(), epsilon, &count));
    EXPECT_EQ(count, std::ranges::max(of_point) + 1);
    return of_point;
  };
  const SmatPtr path = to_smat(stencil(11, grid(6), 2));
  EXPECT_THAT(aggregates(path, 0.25), ElementsAre(0, 0, 1, 1, 1, 1));  // the last joins in the second pass
  EXPECT_THAT(aggregates(path, 0.26), ElementsAre(0, 0, 1, 1, 2, 2));  // nothing is strong
  EXPECT_THAT(aggregates(sparse({{1, 0}, {0, 0}}), 0.1), ElementsAre(0, 1));
}

TEST_F(Coarsening, TheProlongationIsSmoothedAlongStrongCouplings) {
  const PermPtr of_point = new_perm(std::vector<Index>{0, 1, 1});
  EXPECT_EQ(dense(aml_build_tentative_block_prolong(2, 2, new_perm(std::vector{1, 0}).get(), 2)),
            Dense({{0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}}));
  const SmatPtr tentative(aml_build_tentative_prolong(3, 2, of_point.get()));
  const SmatPtr A = sparse({{2, -1, 0}, {-0.1, 2, 0}, {1, 0, 0}});
  // Row 0 is [1 0] − 0.5·[2 −1]/2 = [0.5 0.25]. In row 1 the coupling −0.1 is weak and leaves no
  // entry in column 0. Row 2 has a zero diagonal to divide by, and keeps its tentative values.
  EXPECT_EQ(dense(aml_build_aggregate_vmb_prolong(A.get(), tentative.get(), 0.1, 0.5)),
            Dense({{0.5, 0.25}, {0, 0.5}, {0, 1}}));
}

}  // namespace
}  // namespace tessolv::test
