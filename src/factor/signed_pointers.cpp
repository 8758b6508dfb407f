// blkldlooc1_tessolv_: the L·D·Lᵀ rule and its updates, on a caller's own arrays. Every number here counts from 1.
#include <cstdlib>

#include "base/config.hpp"
#include "base/failure.hpp"
#include "base/team.hpp"
#include "dense/lapack_style.hpp"
#include "factor/factorize.hpp"
#include "factor/rules.hpp"
#include "factor/update.hpp"
#include "tessolv/kernels/supernodal.h"

using namespace tessolv;

namespace {

constexpr int no_room = -2;

template <class T>
struct FromOne {
  T* first;
  T& operator()(Index i) const { return first[i - 1]; }
};

struct CallersEntries {
  FromOne<const double> a, scale;
  FromOne<const int> ja, xlmap, lmap, luperm, luprow, lupcol;
  bool scaled;

  void place_column(Index j, FromOne<double> lnz) const {
    for (Index k = xlmap(j); k < xlmap(j + 1); ++k) {
      double value = a(luperm(k));
      // The sign of lmap(k) decides only where the column's scale factor is looked up; its
      // magnitude is the place in lnz.
      if (scaled) value = value * scale(lmap(k) < 0 ? lupcol(j) : ja(luperm(k))) * scale(luprow(k));
      lnz(std::abs(lmap(k))) = value;
    }
  }
};

// Each finished source with rows left waits in one list, that of the supernode holding its next
// row, so a target finds its sources there. The lists run through link: a supernode's entry is the
// head of its own list until it is eliminated, and then its successor in another's.
struct CallersFactor {
  FromOne<const int> xsuper, snode, xlindx, lindx, xlnz, nmod;
  FromOne<double> lnz;
  FromOne<int> pivot;
  FromOne<int> link;    // by first column: the first source that waits for a target, or the next after a source
  FromOne<int> length;  // by source: its rows that are still to be applied
  Offset tsize;
  Ldl<double> rule;

  Panel<double> panel(Index s) const {
    const Index first = xsuper(s);
    // A start below 1 counts as 1, so the view does not begin before the array.
    const DenseView lower(&lnz(std::max(xlnz(first), 1)), xlindx(s + 1) - xlindx(s), xsuper(s + 1) - first);
    return {&lindx(xlindx(s)), lower, nullptr, &pivot(first)};
  }

  // Queues a source at the supernode of the first row that it has left.
  void pass_on(Index s, Index rows_left) const {
    length(s) = rows_left;
    if (rows_left == 0) return;
    // If the row list ends before place 16 and 2 rows are left, the next row is at place 14. The
    // source becomes the head of that row's supernode.
    int& head = link(xsuper(snode(lindx(xlindx(s + 1) - rows_left))));
    link(xsuper(s)) = std::exchange(head, xsuper(s));
  }

  // The caller grants room for the source's rows times D, and for the product too if that has to be scattered.
  bool has_room(const Panel<double>& target, std::span<const Index> rows, Offset columns, Index source_width) const {
    // The source's next row is one of the target's own columns, whose numbers have no gaps, so a
    // subtraction finds its place.
    const Index* const first = target.rows + (rows.front() - target.rows[0]);
    // Both lists ascend and the target has all of the source's rows, so if the last ones match,
    // all do: 6, 7, 9 is consecutive within 5, 6, 7, 9, 12, but 6, 9 is not.
    const bool consecutive = first[rows.size() - 1] == rows.back();
    const Offset scaled = columns * source_width, product = columns * std::ssize(rows);
    if (source_width == 1 && std::ssize(rows) != target.height()) return true;
    if (consecutive) return scaled <= tsize;
    // With tsize 100, a scaled size of 60 and a product of 30 fit on macOS, where they share the
    // room, but not elsewhere, where each gets half.
    return macos_variant ? scaled + product <= tsize : std::max(scaled, product) <= tsize / 2;
  }

  int eliminate(Index s, const CallersEntries& entries, Updater<Ldl<double>>& updater, PivotCounts& counts) const {
    const Panel<double> target = panel(s);
    // place_column writes only entries of the matrix, so the rest must be zero beforehand.
    std::fill_n(target.lower.data, Offset{target.height()} * target.width(), 0.0);
    for (Index j = xsuper(s); j < xsuper(s + 1); ++j) entries.place_column(j, lnz);
    updater.aim_at(target, target.whole());
    for (Index received = 0; received < nmod(s); ++received) {
      const Index k = snode(link(xsuper(s)));
      // This must precede pass_on, which reuses the source's link for its next list.
      link(xsuper(s)) = link(xsuper(k));
      const Panel<double> source = panel(k);
      const auto rows = std::span(source.rows, source.height()).last(length(k));
      // Counts the rows that are columns of this target: of 6, 7, 9, 12 in a target with columns 5
      // to 7 there are two, and the source moves on with 9 and 12.
      const auto columns = static_cast<Index>(std::ranges::lower_bound(rows, xsuper(s + 1)) - rows.begin());
      if (!has_room(target, rows, columns, source.width())) return no_room;
      updater.apply({&source, 1}, length(k));
      pass_on(k, length(k) - columns);
    }
    if (!rule.factor_diagonal(target, counts)) return pivot_failure;

    const Index below = target.height() - target.width();
    const bool bunch_kaufman = rule.pivoting == Pivoting::bunch_kaufman;
    if (macos_variant && bunch_kaufman && Offset{below} * target.width() > tsize) return no_room;
    rule.solve_below(target, target.below(target.whole()));
    // Later updates read only D and the signs of the pivots, which both of these leave alone.
    if (bunch_kaufman) to_product_form(target.diagonal_block(), target.pivots());
    // This comes last, since solve_below and to_product_form take the pivots as factor_diagonal
    // left them.
    count_from_one(target.pivots());
    pass_on(s, below);
    return 0;
  }
};

}  // namespace

void blkldlooc1_tessolv_(const int*, const int* ja, const double* a, const int* nsuper, const int*, const int* n,
                         const int*, const int*, const int* xlindx, const int* lindx, const int* xlnz, double* lnz,
                         int* pivot, int*, int*, double*, const int* tsize, const int*, const int* nmod, int* link,
                         const int* snode, const int* xsuper, int* length, int* error, int* nperturbed,
                         const double* eps, const int* diagonal_pivoting, int* npos, int* nneg, const int* xlmap,
                         const int* lmap, const double* scale, const int* luperm, const int* luprow, const int* lupcol,
                         const int*, const int* scaled) {
  const Ldl<double> rule{{*diagonal_pivoting ? Pivoting::diagonal : Pivoting::bunch_kaufman, *eps}};
  const CallersEntries entries{{a}, {scale}, {ja}, {xlmap}, {lmap}, {luperm}, {luprow}, {lupcol}, *scaled > 0};
  const CallersFactor factor{{xsuper}, {snode}, {xlindx}, {lindx},  {xlnz}, {nmod},
                             {lnz},    {pivot}, {link},   {length}, *tsize, rule};
  PivotCounts counts;
  // Zero marks an empty list. length needs no clearing, since pass_on sets it before a source can
  // be found.
  std::fill_n(link, *n, 0);
  *error = or_on_failure(no_room, [&] {
    const SerialBlas serial;
    // Row numbers run up to n here, so a map indexed by them needs n + 1 places.
    Updater updater(rule, *n + 1);
    int status = 0;
    for (Index s = 1; s <= *nsuper && status == 0; ++s) status = factor.eliminate(s, entries, updater, counts);
    return status;
  });
  *nperturbed = counts.nperturbed;
  *npos = counts.npospiv;
  *nneg = counts.nnegpiv;
}
