/*
 * Turns the cycles of a matching into an order of 1×1 and 2×2 pivots, and carries patterns between
 * single indices and pivot nodes. place_pivots yields the order and the bits of its 1×1 pivots;
 * node_starts turns such bits into the node boundaries that condense_pairs, expand_nodes and
 * pad_pairs work with. pad_pairs condenses the triangle to nodes and expands it again with full
 * blocks. join_small_pivots instead rearranges an existing order by the values on the diagonal.
 */
#include "sparse/pivot_blocks.hpp"

#include <algorithm>
#include <cmath>

#include "sparse/bitvec.hpp"
#include "sparse/cycles.hpp"
#include "sparse/permutation.hpp"
#include "sparse/structure.hpp"

namespace tessolv {

std::vector<Index> place_pivots(const permcycle& cycles, FixedPoints fixed_points, bitvec& singles) {
  std::vector<Index> order(cycles.n);
  Index front = 0, back = static_cast<Index>(cycles.n);
  clear_all(singles);
  const auto place_single = [&](Index position, Index index) {
    order[position] = index;
    set_bit(singles, position);
  };
  const auto place_left_over = [&](Index index) { place_single(--back, index); };
  const auto place_pair = [&](Index x, Index y) {
    order[front++] = x;
    order[front++] = y;
  };

  // With FixedPoints::first, the fixed points take the front before any pair does, and the loop
  // below passes over them.
  for (unsigned c = 0; c < cycles.ncycles && fixed_points == FixedPoints::first; ++c) {
    if (const auto members = cycle(cycles, c); members.size() == 1) place_single(front++, members[0]);
  }
  for (unsigned c = 0; c < cycles.ncycles; ++c) {
    if (const auto members = cycle(cycles, c); members.size() > 1) {
      cut_cycle(members, place_left_over, place_pair);
    } else if (fixed_points == FixedPoints::in_turn) {
      place_single(front++, members[0]);
    }
  }
  return order;
}

std::vector<Index> node_starts(const bitvec& singles) {
  std::vector<Index> starts{0};
  while (starts.back() < static_cast<Index>(singles.size)) {
    // For 5 positions with bits 0 and 3 set, the starts are 0, 1, 3, 4, 6: the clear last bit
    // steps past the end.
    starts.push_back(starts.back() + (is_set(singles, starts.back()) ? 1 : 2));
  }
  return starts;
}

Pattern condense_pairs(PatternView upper, std::span<const Index> node_start, std::span<const Index> position_of) {
  const auto nodes = static_cast<Index>(node_start.size()) - 1;
  // Sized by the last boundary, which may lie one beyond the matrix.
  std::vector<Index> node_at(node_start.back());
  for (Index node = 0; node < nodes; ++node) {
    std::fill(node_at.begin() + node_start[node], node_at.begin() + node_start[node + 1], node);
  }
  const auto position = [&](Index i) { return position_of.empty() ? i : position_of[i]; };

  Pattern graph = collect_rows(nodes, nodes, Sources::drop, [&](auto add) {
    for_each_entry(upper, [&](Index i, Index j, Index k) {
      const Index p = node_at[position(i)], q = node_at[position(j)];
      // With node_start 0, 2, 3, position 0 opens a pair as 1 < 2; positions 1 and 2 do not, so
      // their diagonal entries count.
      const bool opens_pair = i == j && position(i) + 1 < node_start[p + 1];
      if (j >= i && !opens_pair) add(std::min(p, q), std::max(p, q), k);
    });
  });
  // Several entries can fall on the same two nodes; this leaves one of them.
  sort_rows_uniquely(graph);
  return graph;
}

std::vector<Index> expand_nodes(std::span<const Index> nodes, std::span<const Index> node_start,
                                const bitvec& singles) {
  std::vector<Index> positions;
  positions.reserve(singles.size);
  for (const Index node : nodes) {
    positions.push_back(node_start[node]);
    // The bit decides, because node_start[node + 1] may be missing for the last node.
    if (!is_set(singles, node_start[node])) positions.push_back(node_start[node] + 1);
  }
  return positions;
}

// Two nodes that are joined at all are joined by a full block.
Pattern pad_pairs(PatternView upper, std::span<const Index> order, const bitvec& singles) {
  std::vector<Index> start = node_starts(singles);
  // Cuts short a pair opened by the last position, as `order` has no index for its second half.
  start.back() = upper.rows;
  const Pattern graph = condense_pairs(upper, start, inverse_of(order));

  Rearranged padded = collect_rows(upper.rows, upper.rows, Sources::drop, [&](auto add) {
    const auto add_block = [&](Index p, Index q) {
      for (Index x = start[p]; x < start[p + 1]; ++x) {
        // Starting at x limits a diagonal block to its upper half: positions 2 and 3 give (2, 2),
        // (2, 3) and (3, 3). For q > p the whole block is added.
        for (Index y = std::max(x, start[q]); y < start[q + 1]; ++y) {
          add(std::min(order[x], order[y]), std::max(order[x], order[y]), none);
        }
      }
    };
    for (Index p = 0; p < graph.rows(); ++p) {
      // The diagonal block is added even if the graph has no entry for it; the test below keeps it
      // from being added twice.
      add_block(p, p);
      for (const Index q : graph.row(p)) {
        if (q != p) add_block(p, q);
      }
    }
  });
  sort_rows(padded);
  return padded;
}

void locate_entries(PatternView a, PatternView wider, std::span<Index> places) {
  std::vector<Index> place_of_column(wider.columns, none);
  for (Index i = 0; i < a.rows; ++i) {
    // The table is not cleared between rows. A column that the wider row lacked would get a stale
    // place, so containment must hold row by row.
    for (Index k = wider.begin(i); k < wider.end(i); ++k) place_of_column[wider.column(k)] = k;
    for (Index k = a.begin(i); k < a.end(i); ++k) places[k] = place_of_column[a.column(k)];
  }
}

JoinedPivots join_small_pivots(CsrView<double> upper, const permcycle& pieces, double small,
                               std::span<Index> position_of) {
  const auto diagonal = [&](Index i) { return upper.length(i) > 0 ? std::abs(upper.a[upper.begin(i)]) : 0.0; };
  std::vector<Index> partner(upper.rows, none);
  for (unsigned c = 0; c < pieces.ncycles; ++c) {
    if (const auto members = cycle(pieces, c); members.size() == 2) {
      partner[members[0]] = members[1];
      partner[members[1]] = members[0];
    }
  }
  // The loop overwrites position_of, while the visiting order and `waits` need the positions as
  // they were.
  const std::vector<Index> old_position(position_of.begin(), position_of.end());
  // Only the earlier member of a pair can wait, so the two never wait for each other and each
  // index is placed once.
  const auto waits = [&](Index x) { return diagonal(x) < small && old_position[partner[x]] > old_position[x]; };

  JoinedPivots counts;
  for (const Index x : inverse_of(old_position)) {
    const Index y = partner[x], next = counts.placed();
    if (y == none) {
      position_of[x] = next;
      ++counts.singles;
    } else if (waits(y)) {
      // If y at old position 2 has diagonal 0.01, x at 5 has 3 and `small` is 0.1, y is passed
      // over at 2; at 5, x is placed and y right after it. On a tie x, the later one, goes first.
      const bool y_first = diagonal(y) > diagonal(x);
      position_of[y_first ? y : x] = next;
      position_of[y_first ? x : y] = next + 1;
      ++counts.couples;
    } else if (!waits(x)) {
      position_of[x] = next;
      ++counts.untouched;
    }
  }
  return counts;
}

}  // namespace tessolv
