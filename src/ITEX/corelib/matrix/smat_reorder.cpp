// Orderings by independent sets, by the coupling between blocks and by equations, and the entries without an ordering.
#include "ITEX/corelib/matrix/smat_reorder.hpp"

#include <array>
#include <numeric>
#include <utility>
#include <vector>

#include "ITEX/corelib/matrix/contract.hpp"
#include "tessolv/itex/smat_match.h"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/smat_reorder";

// What the permutation holds for an index that has no position yet.
constexpr Index undecided = -3, outside = -2;

// The entries of p, once it is known to suit A.
std::span<Index> positions(const smat& A, perm* p) {
  require(source, "perm", p);
  TESSOLV_REQUIRE(source, A.m == A.n);
  require(source, "A->m == perm->n", std::cmp_equal(p->n, A.m));
  return elements(*p);
}

// Continues the numbering in index order: with next = 2, outside indices 1 and 3 get positions 2
// and 3.
void number_the_outside(std::span<Index> position, Index next) {
  for (Index& entry : position) {
    if (entry == outside) entry = next++;
  }
}

// The block of each index, for consecutive blocks of the given sizes.
std::vector<Index> blocks_by_size(const smat& A, std::span<const Index> sizes) {
  // The callers read A.a[k] as one double for each entry, which holds only for real values.
  TESSOLV_REQUIRE(source, !A.is_complex);
  TESSOLV_REQUIRE(source, std::ranges::all_of(sizes, [](Index size) { return size >= 0; }));
  TESSOLV_REQUIRE(source, std::accumulate(sizes.begin(), sizes.end(), Offset{0}) == A.m);
  std::vector<Index> block;
  // Sizes {2, 0, 1} give 0, 0, 2; an empty block keeps its number but owns no index.
  for (Index b = 0; b < std::ssize(sizes); ++b) block.insert(block.end(), sizes[b], b);
  return block;
}

// Orders the indices by their new blocks, each in index order. Returns the sizes of these blocks, from malloc.
Index* order_by_block(std::span<const Index> block, Index blocks, std::span<Index> position) {
  // Made before the raw array below, so that a failed allocation here cannot lose that array.
  std::vector<Index> next(blocks);
  const std::span sizes(allocate_zeroed<Index>(blocks), blocks);
  for (const Index b : block) ++sizes[b];
  // next[b] starts at the first position of block b and advances with each index placed. Blocks 1,
  // 0, 1, 0 give sizes 2, 2, starts 0, 2 and positions 2, 0, 3, 1.
  std::exclusive_scan(sizes.begin(), sizes.end(), next.begin(), 0);
  std::ranges::transform(block, position.begin(), [&](Index b) { return next[b]++; });
  for (Index b = 0; b < blocks; ++b) log_status("block %d: %d", b, sizes[b]);
  return sizes.data();
}

// Equation equation_of(t) of every node goes into the t-th group. The indices after the last whole node stay.
template <class EquationOf>
void group_equations(std::span<Index> position, Index equations, EquationOf equation_of) {
  TESSOLV_REQUIRE(source, equations >= 1);
  const Index nodes = static_cast<Index>(position.size()) / equations;
  // Gives the leftover indices their final positions: with 7 indices and 3 equations there are 2
  // nodes, and index 6 stays at 6.
  set_identity(position);
  for (Index t = 0; t < equations; ++t) {
    const Index equation = equation_of(t);
    TESSOLV_REQUIRE(source, equation >= 0 && equation < equations);
    // With 6 indices and 2 equations in natural order, the 3 nodes give positions 0, 3, 1, 4, 2,
    // 5: first equation 0 of each node, then equation 1.
    for (Index node = 0; node < nodes; ++node) position[node * equations + equation] = t * nodes + node;
  }
}

}  // namespace

// Grows blocks greedily and puts the undecided neighbours of each finished block outside, so no
// later block can take them. The blocks are numbered first and the outside follows; the result is
// the number of indices in blocks. For a tridiagonal matrix of 5 rows and largest_block = 2, the
// blocks are {0, 1} and {3, 4}, p becomes 0, 1, 4, 2, 3, and 4 is returned.
Index order_independent_blocks(const smat& A, perm& p, Index largest_block) {
  const std::span<Index> position = positions(A, &p);
  const PatternView a = pattern(A);
  std::vector<Index> members;
  Index fine = 0;
  // fine is both the next free position and the count of indices placed in blocks.
  const auto join = [&](Index i) {
    position[i] = fine++;
    members.push_back(i);
  };
  const auto recruit_from = [&](Index member) {
    for (Index k = a.begin(member); k < a.end(member) && std::ssize(members) < largest_block; ++k) {
      if (position[a.column(k)] == undecided) join(a.column(k));
    }
  };

  std::ranges::fill(position, undecided);
  for (Index seed = 0; seed < A.m; ++seed) {
    if (position[seed] != undecided) continue;
    members.clear();
    join(seed);
    recruit_from(seed);
    // Recruits from the neighbours that the seed brought in, last one first. The start is fixed
    // before the loop, so members that join during it do not recruit in turn, and the seed at 0
    // has already had its turn.
    for (std::size_t t = members.size() - 1; t > 0; --t) recruit_from(members[t]);
    for (const Index member : members) {
      for (Index k = a.begin(member); k < a.end(member); ++k) {
        // Has to wait until the block is closed, as an index marked outside could no longer join
        // it.
        if (position[a.column(k)] == undecided) position[a.column(k)] = outside;
      }
    }
  }
  number_the_outside(position, fine);
  log_debug(source, "fine_size: %d\n", fine);
  return fine;
}

// Unlike order_independent_blocks(), returns the number of indices outside the set. A tridiagonal
// matrix of 5 rows puts 0, 2 and 4 in the set, p becomes 0, 3, 1, 4, 2, and the result is 2.
Index order_independent_set(const smat& A, perm& p) {
  const std::span<Index> position = positions(A, &p);
  const PatternView a = pattern(A);
  Index fine = 0;
  std::ranges::fill(position, undecided);
  for (Index i = 0; i < A.m; ++i) {
    if (position[i] != undecided) continue;
    position[i] = fine++;
    for (Index k = a.begin(i); k < a.end(i); ++k) {
      // Indices beyond i have no position in the set yet, so marking one again does no harm. The
      // diagonal is skipped, which keeps i in the set.
      if (a.column(k) > i) position[a.column(k)] = outside;
    }
  }
  number_the_outside(position, fine);
  return A.m - fine;
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

int smat_reordering_identity(const smat* A, perm* p) {
  log_debug(source, "Returning IDENTITY reordering ...");
  set_identity(positions(*A, p));
  return 1;
}

void smat_reordering_equations(const smat* A, perm* p, int k) { group_equations(positions(*A, p), k, std::identity()); }

// Group t holds equation order[t], so order must name each of the k equations once. For 4 indices,
// k = 2 and order = {1, 0}, p becomes 2, 0, 3, 1.
void smat_reordering_equations_expl(const smat* A, perm* p, int k, const int* order) {
  group_equations(positions(*A, p), k, [&](Index t) { return order[t]; });
}

void smat_reordering_block_coupling(const smat* A, int num_blocks, const int* sizes, int** new_sizes, double tol,
                                    perm* p) {
  log_debug(source, "Block coupling reordering ...");
  const std::span<Index> position = positions(*A, p);
  *new_sizes = or_abort([&] {
    const std::vector<Index> block = blocks_by_size(*A, std::span(sizes, num_blocks));
    std::vector<Index> new_block = block;
    for_each_stored(*A, [&](Index i, Index j, Index k) {
      // Compares with the original blocks, so moves do not chain. If indices 0, 1, 2 lie in blocks
      // 0, 1, 2 and entries (0,1) and (1,2) exceed tol, index 1 moves to block 0 but index 2 only
      // to block 1.
      if (std::abs(A->a[k]) > tol) new_block[j] = std::min(new_block[j], block[i]);
    });
    return order_by_block(new_block, num_blocks, position);
  });
}

void smat_reordering_blocknorm_coupling(const smat* A, int num_blocks, const int* sizes, int** new_sizes, double t1,
                                        double t2, double t3, perm* p) {
  // The norm arrays have three places, and the score below names blocks 0, 1 and 2.
  TESSOLV_REQUIRE(source, num_blocks == 3);
  const std::span<Index> position = positions(*A, p);
  *new_sizes = or_abort([&] {
    std::vector<Index> block = blocks_by_size(*A, std::span(sizes, num_blocks));
    std::vector<std::array<double, 3>> row_norms(A->m), column_norms(A->m);  // of each index within each block
    for_each_stored(*A, [&](Index i, Index j, Index k) {
      row_norms[i][block[j]] += std::abs(A->a[k]);
      column_norms[j][block[i]] += std::abs(A->a[k]);
    });
    for (Index i = 0; i < A->m; ++i) {
      const auto coupling = [&](Index b) { return row_norms[i][b] + column_norms[i][b]; };
      // With couplings 2, 1 and 4 to blocks 0, 1 and 2 and t3 = 0.5, the score is 5 - 0.5 * (1 +
      // 0) = 4.5.
      const double score = (coupling(2) + 1) - t3 * ((coupling(0) - 1) + (coupling(1) - 1));
      // own keeps the original block while block[i] changes. The loop goes on after a move, so the
      // highest earlier block that qualifies wins, and indices of block 0 stay. All norms are
      // complete by now, so a move does not affect later indices.
      for (Index b = 0, own = block[i]; b < own; ++b) {
        if (std::max(row_norms[i][b], column_norms[i][b]) > t1 && score > t2) block[i] = b;
      }
    }
    return order_by_block(block, num_blocks, position);
  });
}

int smat_reordering_block_indset(const smat* A, perm* p, int bs) {
  require(source, "perm", p);
  return or_abort([&] { return order_independent_blocks(*A, *p, bs); });
}

int smat_reordering_indset_greedy(const smat* A, perm* p) {
  require(source, "perm", p);
  return order_independent_set(*A, *p);
}

// Provides no ordering: p is checked and filled with zeros, and then the requirement fails on
// every call that gets there.
void smat_reordering_indset_decreasing(const smat* A, perm* p) {
  constexpr bool is_provided = false;
  std::ranges::fill(positions(*A, p), 0);
  TESSOLV_REQUIRE(source, is_provided);
}

// This function and the four after it log an error and return with their arguments untouched, so p
// holds no new ordering. The two metis_partinf functions call stop() instead.
void smat_reordering_amd(const smat*, perm*) { log_error("AMD reordering not available!"); }
void smat_reordering_rcm(const smat*, perm*) { log_error("RCM reordering not available!"); }
void smat_reordering_mc13(const smat*, perm*) { log_error("MC13 reordering not available!"); }
void smat_unsym_reordering_mc64(const smat*, perm*, vec*, vec*) { log_error("MC64 reordering not available!"); }
void smat_unsym_reordering_mps_alt(const smat*, perm*, vec*, vec*) { log_error("MPS_ALT reordering not available."); }
void smat_reordering_metis_partinf(const smat*, perm*) { stop(Stop::unavailable, "metis_partinf not available."); }
void smat_reordering_metis_partinf2(const smat*, perm*) { stop(Stop::unavailable, "metis_partinf2 not available."); }
