// The C entries of tessolv/ordering.h. They translate the caller's numbering and failures, nothing more.
#include <algorithm>
#include <span>

#include "base/failure.hpp"
#include "base/team.hpp"
#include "ordering/dissection.hpp"
#include "ordering/domain_decomposition.hpp"
#include "ordering/metis_calls.hpp"
#include "ordering/named_arrays.hpp"
#include "sparse/permutation.hpp"
#include "sparse/structure.hpp"
#include "tessolv/kernels/dissection.h"
#include "tessolv/ordering.h"

namespace {

using tessolv::DissectionPolicy;
using tessolv::Index;
using tessolv::NDOptions;
using tessolv::Offset;
using tessolv::Ordering;
using tessolv::PatternView;

// Wraps the caller's arrays in a square pattern. A negative n counts as 0 rows, and a numflag
// other than 1 means counting from 0.
PatternView callers_graph(const int* n, const int* xadj, const int* adjncy, int numflag) {
  return {std::max(*n, 0), std::max(*n, 0), xadj, adjncy, numflag == 1 ? 1 : 0};
}

// Results are counted from 0 inside; adding the base returns them to the caller's counting. With
// base 1, the values 2, 0, 1 are written as 3, 1, 2.
void hand_over(std::span<const Index> values, Index base, int* out) {
  std::ranges::transform(values, out, [base](Index value) { return value + base; });
}

// Passes the ordering back, still counted from 0, so that dissect_with_table can go on to read its
// ddist.
Ordering hand_over(Ordering ordering, Index base, int* perm, int* iperm) {
  hand_over(ordering.perm, base, perm);
  hand_over(ordering.iperm, base, iperm);
  return ordering;
}

// NodeND_tessolv_2 needs no qualifier, because the type of its argument brings in the namespace
// tessolv.
Ordering dissect(const PatternView& graph, const DissectionPolicy& policy, int* perm, int* iperm) {
  return hand_over(NodeND_tessolv_2(graph, policy, tessolv::default_team()), graph.base, perm, iperm);
}

// Writes all of ddist, with −1 where there is no range, and returns the error word.
int dissect_with_table(const PatternView& graph, const DissectionPolicy& policy, int* perm, int* iperm,
                       std::span<int> ddist, int* npart) {
  // A body that ends normally yields 0; the 1 is the word for a failure.
  return tessolv::or_on_failure(1, [&] {
    const auto ranges = dissect(graph, policy, perm, iperm).ddist;
    // Words 2r and 2r + 1 hold the first and last of range r. With 3 ranges and 8 words, word 5 is
    // the last of range 2, while words 6 and 7 become -1, to which no base is added. A table
    // shorter than the ranges is filled to its end, yet npart still gives their full number.
    for (std::size_t k = 0; k < ddist.size(); ++k)
      ddist[k] = k / 2 < ranges.size() ? (k % 2 == 0 ? ranges[k / 2].first : ranges[k / 2].last) + graph.base : -1;
    *npart = static_cast<int>(ranges.size());
    return 0;
  });
}

// Two words for each of the 2^depth subtrees: a depth of 3 gives 2 << 3 = 16 words. The caller's
// array must have that length, as dissect_with_table writes the whole span.
std::span<int> whole_table(int* ddist, const DissectionPolicy& policy) {
  return {ddist, std::size_t{2} << policy.subtree_depth};
}

// Any leafmethod but 0 chooses minimum degree for the leaves.
void choose_leaves(DissectionPolicy& policy, int leafmethod, int leaf_size) {
  policy.minimum_degree_leaves = leafmethod != 0;
  policy.leaf_size = leaf_size;
}

// The body of an entry that has no error argument.
template <class Body>
void or_exit(Body body, const char* routine = __builtin_FUNCTION()) noexcept {
  // The handlers are tried in order, so the one that knows the array and its size comes first and
  // the general one last. As a default argument, __builtin_FUNCTION() yields the name of the
  // function that calls or_exit, so messages name the entry.
  try {
    body();
  } catch (const tessolv::ArrayShortage& shortage) {
    tessolv::exit_for_want_of(shortage.array(), static_cast<std::size_t>(shortage.bytes()));
  } catch (const tessolv::Failure&) {
    METIS_errexit("%s: the graph could not be partitioned.\n", routine);
  } catch (const std::exception&) {
    // Whatever else derives from std::exception ends here, the std::bad_alloc of call_metis
    // included.
    METIS_errexit("***Memory allocation failed for %s.\n", routine);
  }
}

}  // namespace

void METIS41TESSOLV_NodeND_tessolv(const int* n, const int* xadj, const int* adjncy, const int* numflag,
                                   const int* options, int* perm, int* iperm, const int* ndomains, int* ddist,
                                   int* npart, int* err) {
  // The policy must exist before the call, since its subtree_depth also fixes the length of ddist.
  const DissectionPolicy policy = default_policy(NDOptions::from_words(options), *ndomains);
  *err = dissect_with_table(callers_graph(n, xadj, adjncy, *numflag), policy, perm, iperm, whole_table(ddist, policy),
                            npart);
}

// Differs from METIS41TESSOLV_NodeND_tessolv in the policy alone: threaded_policy in place of
// default_policy.
void METIS_NodeND_tessolv(const int* n, const int* xadj, const int* adjncy, const int* numflag, const int* options,
                          int* perm, int* iperm, const int* ndomains, int* ddist, int* npart, int* err) {
  const DissectionPolicy policy = threaded_policy(NDOptions::from_words(options), *ndomains);
  *err = dissect_with_table(callers_graph(n, xadj, adjncy, *numflag), policy, perm, iperm, whole_table(ddist, policy),
                            npart);
}

void METIS_NodeND_tessolv_ord(const int* n, const int* xadj, const int* adjncy, const int* numflag, const int* options,
                              int* perm, int* iperm, const int* ndomains, int* ddist, int* npart, const int* leafmethod,
                              const int* leaf_size, int* err, const float* imbalance) {
  DissectionPolicy policy = threaded_policy(NDOptions::from_words(options), *ndomains);
  // Reads the ninth option word, so this entry needs a longer options array than the eight words
  // that i8metis_ puts together.
  policy.may_compress = options[8] != 0;
  choose_leaves(policy, *leafmethod, *leaf_size);
  // Its dissection by components keeps the imbalance of the other entries.
  if (!(policy.options.order_flags & NDOptions::components_flag)) policy.imbalance = *imbalance;
  *err = dissect_with_table(callers_graph(n, xadj, adjncy, *numflag), policy, perm, iperm, whole_table(ddist, policy),
                            npart);
}

void METIS_NodeND_ord(const int* n, const int* xadj, const int* adjncy, const int* numflag, const int* options,
                      int* perm, int* iperm, int leafmethod, int leaf_size, float imbalance) {
  // Just the options are given, so the other fields start at their defaults; the next lines then
  // replace the leaf choices and the imbalance. There is no ddist here, and the ranges of the
  // ordering are dropped.
  DissectionPolicy policy{NDOptions::from_words(options)};
  choose_leaves(policy, leafmethod, leaf_size);
  policy.imbalance = imbalance;
  or_exit([&] { dissect(callers_graph(n, xadj, adjncy, *numflag), policy, perm, iperm); });
}

void METIS41TESSOLV_NodeND_partinf2(const int* n, const int* xadj, const int* adjncy, const int* numflag,
                                    const int* options, int* perm, int* iperm, int* table, int levels) {
  // A full binary tree with levels + 1 layers: levels = 2 gives 2^3 - 1 = 7 nodes and a table of
  // 28 ints. Levels of -1 or less give 0 nodes and an empty table. The clamp also bounds the
  // shift, which is done in Offset.
  const Offset nodes = (Offset{1} << (std::clamp(levels, -1, 30) + 1)) - 1;
  const DissectionPolicy policy{.options = NDOptions::from_words(options),
                                .tree = {table, static_cast<std::size_t>(4 * nodes)}};
  // Must precede the dissection, so that table words it leaves alone read -1. The policy is const,
  // but its span still lets the words be written.
  std::ranges::fill(policy.tree, -1);
  or_exit([&] { dissect(callers_graph(n, xadj, adjncy, *numflag), policy, perm, iperm); });
}

// Counts from 1 without asking, ignores its second argument, and takes the length of ddist from
// the caller instead of from the policy. A negative length gives an empty table.
int i8metis_(const int* n, const int*, const int* xadj, const int* adjncy, const int* options, int* perm, int* iperm,
             const int* ndomains, const int* ddist_length, int* ddist, int* npart, int* err, const int* selector) {
  // Five words come from the caller; the last three are fixed here, so options may be as short as
  // five words.
  const int words[8] = {options[0], options[1], options[2], options[3], options[4], 1, 0, 1};
  // A selector of 1 picks the threaded policy, any other value the default one.
  const auto policy_of = *selector == 1 ? tessolv::threaded_policy : tessolv::default_policy;
  const int status =
      dissect_with_table(callers_graph(n, xadj, adjncy, 1), policy_of(NDOptions::from_words(words), *ndomains), perm,
                         iperm, {ddist, static_cast<std::size_t>(std::max(*ddist_length, 0))}, npart);
  if (err) *err = status;  // a caller written to an older header passes no word
  return status;
}

// Takes and returns arrays counted from 0.
void METIS41TESSOLV_MakeSymmetric(int n, const int* rowptr, const int* colind, int** xadj, int** adjncy) {
  or_exit([&] {
    const tessolv::Pattern graph = adjacency(callers_graph(&n, rowptr, colind, 0));
    const auto copy = [](const char* array, const std::vector<Index>& values) {
      // The size is multiplied in Offset, not in int, and goes along with the name so that a
      // shortage can be reported with both.
      return tessolv::named_array(array, std::ssize(values) * tessolv::Offset{sizeof(Index)},
                                  [&] { return tessolv::copy_array(values.data(), values.size()); });
    };
    *xadj = copy("METIS41TESSOLV_MakeSymmetric: xadj", graph.ia).release();
    *adjncy = copy("METIS41TESSOLV_MakeSymmetric: adjncy", graph.ja).release();
  });
}

// Has no numflag: input and results count from 0.
void METIS41TESSOLV_ddecomp_(const int* n, const int* xadj, const int* adjncy, const int* part_count, int* perm,
                             int* iperm, int* ptr, int* cut_weight) {
  or_exit([&] {
    // This is no recursion: the type of the graph brings in the overload from tessolv, which takes
    // two arguments.
    const auto domains = METIS41TESSOLV_ddecomp_(callers_graph(n, xadj, adjncy, 0), *part_count);
    std::ranges::copy(domains.perm, perm);
    tessolv::invert(domains.perm, {iperm, domains.perm.size()});
    // One start for each part and one end, so ptr needs room for part_count + 1 ints.
    std::copy_n(domains.ptr.begin(), *part_count + 1, ptr);
    *cut_weight = domains.cut_weight;
  });
}

void METIS41TESSOLV_NodeND(const int* n, const int* xadj, const int* adjncy, const int* numflag, const int* options,
                           int* perm, int* iperm) {
  const PatternView graph = callers_graph(n, xadj, adjncy, *numflag);
  // The call with two arguments reaches the function of metis_calls.cpp, again through the
  // namespace of its arguments.
  or_exit([&] { hand_over(METIS41TESSOLV_NodeND(graph, NDOptions::from_words(options)), graph.base, perm, iperm); });
}

void METIS41TESSOLV_PartGraphKway(const int* n, const int* xadj, const int* adjncy, const int* vwgt, const int* adjwgt,
                                  const int* wgtflag, const int* numflag, const int* nparts, const int* options,
                                  int* edgecut, int* part) {
  const PatternView graph = callers_graph(n, xadj, adjncy, *numflag);
  // Bit 2 of wgtflag admits vwgt and bit 1 admits adjwgt: 3 uses both, 0 neither. A null pointer
  // stands for weights of 1, so an array whose bit is off is never read.
  tessolv::KwayChoices choices{*wgtflag & 2 ? vwgt : nullptr, *wgtflag & 1 ? adjwgt : nullptr};
  // With options[0] at 0 the default matching stays and options[1] is not read.
  if (options[0] != 0) choices.CType = options[1];
  or_exit([&] {
    const auto partition = METIS41TESSOLV_PartGraphKway(graph, *nparts, choices);
    // Part numbers are shifted like vertex numbers: with base 1 they run from 1 to nparts.
    hand_over(partition.part, graph.base, part);
    *edgecut = partition.edgecut;
  });
}
