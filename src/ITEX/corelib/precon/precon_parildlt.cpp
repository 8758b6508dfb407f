// PARILDLT: 1×1 pivots over the parts of a nested-dissection tree. A separator is coupled only to its own subtree,
// whose rows precede it, so factoring the parts in the order of their rows gives each the updates that it needs.
#include <bit>
#include <cstdio>
#include <utility>

#include "ITEX/corelib/precon/condest.hpp"
#include "ITEX/corelib/precon/ildlt_pivoting.hpp"
#include "sparse/permutation.hpp"

namespace tessolv::itex {
namespace {

// Factors a symmetric matrix part by part and applies the result. A set-up turns the caller's
// table into parts, checks that their rows tile the matrix, prints the tree, and then drives a
// single LdltEngine through the parts in row order. The engine carries its step count from one
// part to the next, and the sums of the growth estimate share one array that each part hands on as
// zeros. Both the table and a permutation must be there, or the set-up stops. The functions at the
// end export the factor and list subtrees.
constexpr Dialect dialect{.name = "PARILDLT", .source = "src/ITEX/corelib/precon_parildlt"};

constexpr std::size_t record_length = 4;  // of the table
constexpr int unread_parameter_slot = 5;
constexpr double no_growth_limit = 1e32;

// A half-open range of rows, [first, end). The wide type lets end be one past the largest int; the
// empty part {0, 0} has a last() of -1.
struct Part {
  Offset first, end;
  int last() const { return static_cast<int>(end - 1); }
};

// The parts in heap order: the children of part q are 2q + 1 and 2q + 2.
std::vector<Part> parts_of(std::span<const Index> table, Index n) {
  // Two records are counted for each separator, and only the first half of them is read: 24
  // numbers are 6 records, 3 separators and 7 parts. Fewer than two records leave one part with
  // all n rows.
  const std::size_t separators = table.size() / record_length / 2;
  std::vector<Part> parts(2 * separators + 1, Part{0, n});
  // t must ascend, because an entry written as a child is replaced if the child is a separator
  // itself. Record (0, 40, 80, 99) gives [0, 40), [40, 80) and the separator [80, 100); a next
  // record (0, 15, 30, 39) then cuts the first child down to [30, 40).
  for (std::size_t t = 0; t < separators; ++t) {
    const auto record = table.subspan(record_length * t);
    parts[t] = {record[2], Offset{record[3]} + 1};
    parts[2 * t + 1] = {record[0], record[1]};
    parts[2 * t + 2] = {record[1], record[2]};
  }
  return parts;
}

// Sorts the parts by their rows.
bool sort_and_check_tiling(std::vector<Part>& parts, Index n) {
  // Comparing end as well puts an empty part before the one that starts at the same row, as [40,
  // 40) before [40, 80); the other way round the check below would fail.
  std::ranges::sort(parts, {}, [](const Part& part) { return std::pair(part.first, part.end); });
  Offset next = 0;
  for (const Part& part : parts) {
    if (part.first != next || part.end < part.first) return false;
    next = part.end;
  }
  return next == n;
}

// A part of the tree, or an empty one below a separator that has no children.
Part part_or_empty(std::span<const Part> parts, int q) { return q < std::ssize(parts) ? parts[q] : Part{0, 0}; }

void print_separator(std::span<const Part> parts, int q, Index n) {
  const Part part = parts[q];
  const int first = static_cast<int>(part.first);
  std::printf("unit prts %2d, %2d \n", 2 * q + 1, 2 * q + 2);
  std::printf("fact sepr %2d (%5d - %5d) (%.2f%%)\n\n", q, first, part.last(), percent(part.end - part.first, n));
  log_status("::  unit prts (%5d - %5d)", first, part.last());
  const int bound = static_cast<int>(parts.size());
  // Room for a full subtree: q = 1 of 7 parts gets 7 places for its 3 nodes. The printing starts
  // at 1 since the first entry is q itself.
  std::vector<int> subtree(2 * (bound / std::bit_floor(q + 1u)) + 1);
  int count = 0;
  build_subtree_list(q, bound, subtree.data(), &count);
  for (int i = 1; i < count; ++i) std::printf("%d ", subtree[i]);
  std::printf("\n");
  log_status(":: setup sepr (%5d - %5d) from (%5d - %5d)", first, part.last(),
             static_cast<int>(part_or_empty(parts, 2 * q + 1).first), part_or_empty(parts, 2 * q + 2).last());
}

// Level by level, from the leaves up. Only the last level holds leaves: above it even a part without children is
// a separator.
void print_tree(std::span<const Part> parts, Index n) {
  const int count = static_cast<int>(parts.size()), leaves = static_cast<int>(std::bit_floor(parts.size()));
  for (int width = leaves; width > 0; width /= 2) {
    for (int q = width - 1; q < std::min(2 * width - 1, count); ++q) {
      const int first = static_cast<int>(parts[q].first);
      if (width < leaves) {
        print_separator(parts, q, n);
      } else {
        std::printf("fact part %2d (%5d - %5d)\n", q, first, parts[q].last());
      }
      log_status("::  fact part (%5d - %5d)", first, parts[q].last());
      report_delays({});
    }
  }
}

// Factors the rows of one part, which has an estimate of its own: the sums x are zero before and after.
void factor_cols(LdltEngine<double>& engine, const Part& part, const LdltParameters& p, Offset max_fill,
                 std::vector<double>& x) {
  // No row is postponed in this loop, so the delay mode raises small pivots just as the perturb
  // mode does.
  const bool perturbs = p.small_pivot_mode == ITEX_SMALL_PIVOT_PERTURB || p.small_pivot_mode == ITEX_SMALL_PIVOT_DELAY;
  std::vector<Index> touched;
  double growth = 0;
  // Only end is looked at; the start is wherever the previous part stopped, so parts out of row
  // order would take the wrong rows.
  while (engine.step() < part.end) {
    const double pivot = floored(engine.assemble(), perturbs ? p.small_pivot() : 0);
    double reference = std::abs(pivot);
    if (p.inverse_based()) {
      const auto column = at_unit_size(engine.column(), p.unit_exponent);  // as in ILDLT_STPIV
      const auto estimate = estimate_single(column, times_power_of_two(engine.nonzero(pivot), -p.unit_exponent),
                                            x[engine.row()], x.data(), GrowthRule{p.condest_strat}, no_growth_limit);
      // Must come before commit, which changes x: a row is noted for the final clearing while its
      // sum is still zero.
      std::ranges::copy_if(engine.rows(), std::back_inserter(touched), [&](Index i) { return x[i] == 0; });
      commit(column, estimate.step, x.data());
      growth = std::max(growth, estimate.growth);
      // With a pivot of 4, a largest entry of 2 and a growth of 10, the reference at unit size 1
      // is 0.2. growth keeps its maximum within the part, so one bad row also tightens the limit
      // for those after it.
      reference = p.at_unit_size(reference / (engine.largest_entry() * growth));  // as in ILDLT_STPIV
    }
    engine.eliminate(pivot, {p.drop_tol * reference, max_fill});
  }
  for (const Index i : touched) x[i] = 0;
}

struct Parildlt : LdltFactor {
  // Borrowed from the caller, so the table must be alive at each set-up that reads it.
  const ::perm* ddist = nullptr;

  int setup(precon_t& self, const smat& A) {
    for (std::size_t t = 0; ddist && t < ddist->n / record_length; ++t) {
      const int* const record = ddist->p + record_length * t;
      std::printf(" %5d %5d %5d %5d \n", record[0], record[1], record[2], record[3]);
    }
    return factorize(self, A, ddist);
  }

  int factorize(precon_t& self, const smat& A, const ::perm* table) {
    discard_factor(*this);
    LdltParameters p = LdltParameters::of(self);
    p.condest_strat = std::exchange(p.compens_mode, ITEX_COMPENS_NONE);  // what this class keeps in that slot
    p.unit_exponent = unit_exponent(A);
    log_status("Setting up incomplete LDL^T PARILDLT (drop: %4.1e, %4.1e;  1x1: %4.1e;) ...", p.drop_tol, p.fill_ratio,
               p.thresh_1x1);
    const Stopwatch watch;
    const Offset max_fill = announce_dropping(dialect, p, A);
    require_known_drop_style(p.drop_style);
    if (!perm || !table) stop(Stop::no_partition, "Need a `metis_partinf2' reordering and partitioning!");
    if (!accepts_real_only(self, A)) return 0;

    const std::vector<Part> tree = parts_of(elements(*table), A.m);
    std::vector<Part> in_order = tree;
    if (!sort_and_check_tiling(in_order, A.m)) return log_error("The parts do not cover each row once."), 0;
    print_tree(tree, A.m);

    LdltEngine<double> engine(A, p.engine_options(*this));
    std::vector<double> x(A.m);
    for (const Part& part : in_order) factor_cols(engine, part, p, max_fill, x);
    engine.finish(*this);
    self.iparam[factor_entries_slot] = L->nnz;

    log_separator();
    log_status("[PARILDLT finished.  nnz(L): xxx,  mat: %d  (%7.2f%%).]", A.nnz, percent(1, A.nnz));
    log_status("PARILDLT took %f secs.", watch.seconds());
    return 1;
  }
};

// node is an Offset so that 2·node + 2 cannot overflow for a bound near the largest int. For node
// 1 and bound 7 the list gets 1 3 4 with node_first, and 3 4 1 without.
void append_subtree(Offset node, int bound, int* list, int& count, bool node_first) {
  if (node >= bound) return;
  if (node_first) list[count++] = static_cast<int>(node);
  append_subtree(2 * node + 1, bound, list, count, node_first);
  append_subtree(2 * node + 2, bound, list, count, node_first);
  if (!node_first) list[count++] = static_cast<int>(node);
}

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

const precon_t parildlt_class = {
    .name = "PARILDLT",
    .apply = precon_parildlt_apply,
    .apply_trans = precon_parildlt_apply,
    .create = precon_parildlt_create,
    .setup = precon_parildlt_setup,
    .free = precon_parildlt_free,
    .dparam = {1e-3, 10, 1e-8, 0.1},
    .iparam = {ITEX_DROP_DIAG, ITEX_FILL_MAX_AVERAGE, ITEX_SMALL_PIVOT_DELAY, ITEX_PIVOT_TRIDIAGONAL}};

// Leaves ddist null, so the ordinary set-up of such an M stops for want of a partition.
// precon_parildlt_factorize takes the table as an argument instead, but still needs perm in the
// object.
precon_t* precon_parildlt_create() { return create_slot<Parildlt>(parildlt_class); }
int precon_parildlt_setup(precon_t* self, smat* A) { return setup_slot<Parildlt>(self, A); }
vec* precon_parildlt_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<Parildlt>(x, self, b); }
void precon_parildlt_free(precon_t* self) { free_slot<Parildlt>(self); }

precon_t* precon_parildlt_create_param(const struct perm* ddist, int iparam5, int drop_style, double drop_tol,
                                       double thresh_1x1, int small_pivot_mode, double dparam3, int iparam3,
                                       int iparam4, double fill_ratio, int max_fill_strat, struct perm* p) {
  return create_slot<Parildlt>(parildlt_class, [&](precon_t& self) {
    LdltParameters{drop_tol,         drop_style, fill_ratio, max_fill_strat, thresh_1x1,
                   small_pivot_mode, dparam3,    iparam3,    iparam4}
        .store_in(self);
    self.iparam[unread_parameter_slot] = iparam5;
    object_of<Parildlt>(&self).ddist = ddist;
    object_of<Parildlt>(&self).perm = p;
  });
}

int precon_parildlt_factorize(precon_t* self, const smat* A, const struct perm* ddist) {
  // A failure comes back as 0. The table given here serves for this call alone, and the object's
  // own ddist is neither read nor changed.
  return or_on_failure(0, [&] { return object_of<Parildlt>(self).factorize(*self, *A, ddist); });
}

struct perm* precon_parildlt_get_perm(const precon_t* self) { return object_of<Parildlt>(self).perm; }
double precon_parildlt_get_mem(const precon_t*) { return -1; }
smat* precon_parildlt_get_D(const precon_t* self) { return export_matrix(block_diagonal, object_of<Parildlt>(self)); }

smat* precon_parildlt_get_L(const precon_t* self) {
  return export_matrix(unit_factor_transposed, object_of<Parildlt>(self));
}

void precon_parildlt_fact_free(ildlt_info* info) { free_factor(info); }

void parildlt_fw_bw_solve_ldlt(ildlt_info* info, vec* x, const vec* b, const struct perm* p) {
  solve_ldlt(*info, *x, *b, p);
}

// Appends at *count, which the caller has to set beforehand, and does not check the room in list.
void build_subtree_list(int node, int bound, int* list, int* count) { append_subtree(node, bound, list, *count, true); }

void build_subtree_list_postorder(int node, int bound, int* list, int* count) {
  append_subtree(node, bound, list, *count, false);
}
