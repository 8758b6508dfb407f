// Shortest augmenting paths for a matching of rows to columns with the largest weight.
#pragma once

#include <limits>
#include <vector>

#include "sparse/csr.hpp"
#include "sparse/heap.hpp"

namespace tessolv {

// A matching with the duals that prove it best: the reduced cost u(i) + v(j) − w(i, j) is never negative, and it is 0
// on the matched entries.
struct Assignment {
  std::vector<Index> match;  // the row of each column, or none
  std::vector<double> u, v;  // by row, by column
};

// Dijkstra's method on the reduced costs. A search touches, and resets, only what it reaches, and it settles each
// column at most once, so it ends whatever the weights are.
class PathSearch {
 public:
  struct Rules {
    // When an entry is tight, that is costs nothing, so that the search takes it at once. ε is the machine epsilon.
    //   true:   where its reduced cost is at most ε times the distance reached. The rounding of u(i) + v(j) − w(i, j)
    //           grows with the duals, and they grow as a search goes out. kuhn_munkres searches so.
    //   false:  where the distance reached plus its cost is at most ε: only while the search is still at distance 0.
    //           maximum_matching searches so: where a search finds no free column, it still flips the path to the
    //           last tight column, which lies at the root's level.
    bool relative_tolerance = false;
    // A search gives up where a row's dual would fall below this. kuhn_munkres puts it below every dual that a matching
    // of all rows needs (see mps_tessolv), so that a search gives up only where the graph is structurally singular.
    double least_dual = -std::numeric_limits<double>::infinity();
  };

  PathSearch(CsrView<double> weights, Assignment& assignment, Rules rules);

  // The rows that have no column now, ascending.
  std::vector<Index> unmatched_rows() const;

  // The nearest free column from an unmatched row, or none. Moves the duals so that all paths walked cost nothing.
  Index search(Index root);

  // The last column that the last search reached without going through the heap, or none.
  Index last_tight_column() const { return last_tight_; }

  // Matches along the last search's path from its root to this column. A row that held the column loses it.
  void flip_path_to(Index column);

  // Goes on through the unmatched rows for about this many entries, and gives a column to each that has a path to a
  // free one. True once all have had their turn.
  bool match_rows(Offset entries);

 private:
  struct Settled {
    Index column;
    double distance;
  };

  bool is_free(Index column) const { return match_[column] == none; }
  bool is_tight(double cost) const;
  double reduced_cost(Index row, Index k) const { return u_[row] + v_[weights_.column(k)] - weights_.a[k]; }

  Index tight_free_column(Index row);
  Index scan(Index row);
  bool reach_next_distance();
  Index settle_nearest();
  void settle(Index column);
  void update_duals(Index root);

  const CsrView<double> weights_;
  const Rules rules_;
  const std::span<Index> match_;
  const std::span<double> u_, v_;
  std::vector<Index> column_of_;   // the inverse of the matching
  std::vector<Index> first_free_;  // by row: all its entries before this one are in matched columns

  const Owned<prioq> queue_;
  Heap heap_;                       // columns by negated distance; a settled one is dropped when it surfaces
  std::vector<Index> predecessor_;  // by column: the row that its best path comes from
  std::vector<char> is_settled_;
  std::vector<Settled> settled_;  // matched columns in the order reached, which is the order of scanning their rows
  double distance_ = 0;           // reached so far
  double nearest_free_ = 0;       // the shortest path to a free column seen so far
  double limit_ = 0;              // the farthest distance that keeps the dual of every row scanned at least
                                  // least_dual: the least of (its distance when scanned) + u(row) − least_dual
  Index last_tight_ = none;
  Index next_root_ = 0;  // of match_rows
  Offset entries_read_ = 0;
};

}  // namespace tessolv
