#include "analysis/updates.hpp"

#include <algorithm>

#include "analysis/stages.hpp"

namespace tessolv {
namespace {

struct Update {
  Index target;
  Index columns;  // the source's rows within the target's columns
  Index rows;     // the source's rows from the first of those to its last
};

template <class Visit>
void for_each_update(const Supernodes& supernodes, Index source, Visit visit) {
  const std::span<const Index> below = supernodes.rows_below(source);
  const auto length = static_cast<Index>(below.size());
  for (Index begin = 0, end = 0; begin < length; begin = end) {
    const Index target = supernodes.snode[below[begin]], next_column = supernodes.xsuper[target + 1];
    while (end < length && below[end] < next_column) ++end;
    visit(Update{target, end - begin, length - begin});
  }
}

// The entries on and below the diagonal of a block.
Offset trapezoid(Offset rows, Offset columns) { return rows * columns - (columns - 1) * columns / 2; }

long double diagonal_block_operations(Offset width, bool triangle) {
  const long double cube = static_cast<long double>(width) * width * width;
  return triangle ? cube / 3 - (width * width / 4 - 5 * width / 12)
                  : 2 * cube / 3 - (width * width / 2 - 5 * width / 6);
}

}  // namespace

Offset fntz_tessolv_(const Supernodes& supernodes) {
  Offset largest = 0;
  // The large supernodes come last, and rule out the others unread.
  for (Index s = supernodes.count() - 1; s >= 0; --s) {
    const Offset below = supernodes.height(s) - supernodes.width(s);
    largest = std::max(largest, below * supernodes.width(s));
    if (trapezoid(below, below) <= largest) continue;
    for_each_update(supernodes, s, [&](Update u) { largest = std::max(largest, trapezoid(u.rows, u.columns)); });
  }
  return largest;
}

std::vector<Index> fnpmod_tessolv_(const Supernodes& supernodes) {
  std::vector<Index> nmod(supernodes.count(), 0);
  for (Index s = 0; s < supernodes.count(); ++s) for_each_update(supernodes, s, [&](Update u) { ++nmod[u.target]; });
  return nmod;
}

UpdateLists blkpre_tessolv_(const Supernodes& supernodes, std::span<const Index> nmod) {
  const Index count = supernodes.count();
  UpdateLists lists;
  // xmod[t + 1] is the cursor of target t, and so ends as the start of the next.
  lists.xmod.assign(count + 1, 0);
  Offset total = 0;
  for (Index t = 0; t < count; total += nmod[t++]) lists.xmod[t + 1] = total;
  lists.up.resize(total);
  lists.uplen.resize(total);
  for (Index s = 0; s < count; ++s) {
    for_each_update(supernodes, s, [&](Update u) {
      const Offset k = lists.xmod[u.target + 1]++;
      lists.up[k] = s;
      lists.uplen[k] = u.rows;
    });
  }
  return lists;
}

double flops_tessolv_(const Analysis& analysis, MatrixType type) {
  const Supernodes& supernodes = analysis.supernodes;
  const bool triangle = stores_triangle(type);
  long double total = 0;
  for (Index s = 0; s < supernodes.count(); ++s) {
    const Offset width = supernodes.width(s), below = supernodes.height(s) - width;
    Offset updated = 0;  // entries of L and U, each by a product of `width` terms
    for_each_update(supernodes, s, [&](Update u) {
      updated += Offset{u.columns} * u.rows + (triangle ? 0 : Offset{u.columns} * (u.rows - u.columns));
    });
    const Offset solved = (triangle ? 1 : 2) * below * width;
    total += diagonal_block_operations(width, triangle) + static_cast<long double>(solved + 2 * updated) * width;
  }
  return static_cast<double>(total / 1e6L * (has_complex_values(type) ? 4 : 1));
}

}  // namespace tessolv
