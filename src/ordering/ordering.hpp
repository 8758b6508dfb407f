// The fill-reducing orderings that rest on graph partitioning, as the rest of the library calls them.
//
// A graph lists each edge under both ends and has no loops. It may count from 0 or from 1 and is never written;
// results count from 0. An order depends on the graph and the options alone, never on the threads.
// Unless a routine says otherwise, a lack of memory is thrown as std::bad_alloc.
#pragma once

#include <vector>

#include "base/range.hpp"
#include "sparse/csr.hpp"

namespace tessolv {

inline constexpr int ordering_failed = 1;  // the code that goes with Error::reordering

struct Ordering {
  std::vector<Index> perm;   // the vertex at each position
  std::vector<Index> iperm;  // the position of each vertex
  // The positions of each independent subtree, ascending and not empty: no edge joins two of them. At least one for a
  // graph with a vertex, from the routines that are asked for subtrees; else none.
  std::vector<Range> ddist;
};

// The choices of a nested dissection, in the order of words 1 to 7 of a caller's option vector.
struct NDOptions {
  static constexpr int compress_flag = 1, components_flag = 2;

  int CType = 3;          // matching: 1 first fit, 2 heavy edge, 3 sorted heavy edge after a first fit, 4 sorted only
  int init_scheme = 1;    // first separator: from 1 a grown or 3 a plain edge bisection, or 2 grown directly
  int refine_scheme = 2;  // 1 two-sided, 2 one-sided, 3 and 4 both, 5 equal weights, 15 not even balancing
  int debug_bits = 0;
  int order_flags = compress_flag;
  int prune_factor = -1;  // if positive, vertices of at least this many tenths of the mean degree are numbered last
  int sep_trials = 1;

  // From a caller's eight words; the defaults if the first is 0.
  static NDOptions from_words(const int* words);
};

// For a graph with a vertex that is joined to an eighth of the others or more.
inline constexpr NDOptions dense_row_options{.prune_factor = 200};

// Nested dissection into at most `ndomains` subtrees, rounded up to a power of two, on at most `threads` threads.
// The first prunes if the options ask for it, else compresses, and always bisects the whole graph. The second never
// prunes, orders a small graph as a leaf, and returns at most 128 subtrees.
Ordering METIS41TESSOLV_NodeND_tessolv(const PatternView& graph, const NDOptions& options, int ndomains, int threads);
Ordering METIS_NodeND_tessolv(const PatternView& graph, const NDOptions& options, int ndomains, int threads);

// The nested dissection of the analysis: chooses the options by the longest row, and calls METIS_NodeND_tessolv if
// `threaded_entry`, else METIS41TESSOLV_NodeND_tessolv. A lack of memory is thrown as Error::reordering.
Ordering gepmetis_tessolv_(const PatternView& graph, int npart, bool threaded_entry, int threads);

// Minimum degree with the interface of a decomposition into `nproc` domains held back to the end. If `release`, the
// held-back vertices are then ordered by minimum degree too; else they follow in the decomposition's order.
// A failure of METIS other than a lack of memory is thrown as Error::reordering.
Ordering gepcmd_tessolv_(const PatternView& graph, int nproc, bool release = true);

// The nested dissection of METIS itself. It fails as gepcmd_tessolv_ does.
Ordering METIS41TESSOLV_NodeND(const PatternView& graph, const NDOptions& options);

}  // namespace tessolv
